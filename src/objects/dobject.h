#pragma once
// The collected object base. Users never delete a collected object:
// Destroy marks it dead, every stored pointer to it then reads as null, and
// the collector frees it once nothing reachable refers to it.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/foundationimports.h"
#include "core/m_alloc.h"
#include "core/name.h"
#include "core/tarray.h"
#include "objects/dobjgc.h"

class DObject;
class FSerializer;
class PClass;
class PType;
class VMFunction;

// The flag word of every object.
enum EObjectFlags : uint32_t
{
	ObjWhite0 = 0x1,
	ObjWhite1 = 0x2,
	ObjBlack = 0x4,
	ObjFixed = 0x8,           // never freed by the sweep
	ObjRooted = 0x10,         // soft root
	ObjDestroyed = 0x20,      // dead, waiting to be freed
	ObjCollecting = 0x40,     // being freed by the sweep
	ObjDeleteAllowed = 0x80,  // the owner may delete it directly
	ObjJustSpawned = 0x100,   // thinker not ticked yet
	ObjSerialised = 0x200,
	ObjSentinel = 0x400,      // sentinel of a thinker list
	ObjTransient = 0x800,     // never saved
	ObjBegunPlay = 0x1000,    // the thinker's post-spawn hook has run
	ObjReleased = 0x2000,     // outside the collector; its owner deletes it
	ObjAbstract = 0x4000,     // class descriptors only
	ObjUiScope = 0x8000,      // class descriptors only
	ObjPlayScope = 0x10000,   // class descriptors only

	ObjWhiteBits = ObjWhite0 | ObjWhite1,
	ObjMarkBits = ObjWhiteBits | ObjBlack,
};

// The static registration record of a native class. The records of all
// native classes are gathered by the linker into the section "creg"; class
// registration at start-up walks them.
struct ClassReg
{
	PClass *RegClass;            // the descriptor; null while not registered
	const char *RegName;         // with its prefix letter, such as "AActor"
	ClassReg *RegParent;         // null for DObject
	void *RegUnused;             // always null
	const uint32_t *RegPointers; // own object-pointer members, ended by ~0u
	void (*RegConstructor)(void *mem); // null for abstract classes
	void (*RegInit)();           // called by the script machine's start-up; null here
	// Low 28 bits the instance size, high 4 bits the metaclass index (0 PClass,
	// 1 PClassActor). Kept 32-bit as every record of the program has it.
	uint32_t RegSizeAndMeta;
	// Copies the native members of one default instance of exactly this
	// class into another object of it or of a class derived from it, each
	// member by its own copy; null for classes without default instances
	// (any but the actor classes) and for those that cannot be copied.
	void (*RegCopyDefaults)(void *dest, const void *source);

	static constexpr uint32_t SizeAndMeta(size_t size, unsigned meta) { return uint32_t(size) | (meta << 28); }

	PClass *RegisterClass();
	void SetupClass(PClass *cls);

	// Calls func with every record of the program, null slots skipped.
	template<class Func>
	static void ForEach(Func func);

	// A program that loads the engine as a shared library has a "creg"
	// section of its own, which the engine's bounds do not cover; it adds
	// it here before the classes are registered. Adding one twice is a no-op.
	static void AddSection(ClassReg *const *head, ClassReg *const *tail);

	struct Section
	{
		ClassReg *const *Head;
		ClassReg *const *Tail;
	};
	// The engine's own section first, then the added ones.
	static const std::vector<Section> &Sections();
};

// The bounds of the engine's own "creg" section. They are variables set in
// the engine's code, not the linker's symbols, so that code outside the
// engine's library still sees the engine's records.
extern ClassReg *const *const CRegHead;
extern ClassReg *const *const CRegTail;

template<class Func>
void ClassReg::ForEach(Func func)
{
	for (const Section &section : Sections())
	{
		for (ClassReg *const *reg = section.Head; reg < section.Tail; ++reg)
		{
			if (*reg != nullptr)
				func(*reg);
		}
	}
}

#define CREG_RECORD(cls) \
	extern ClassReg *const cls##_CReg; \
	__attribute__((section("creg"), used)) ClassReg *const cls##_CReg = &cls::RegistrationInfo;

// Inside the class body, first thing.
#define DECLARE_CLASS(cls, parent) \
public: \
	typedef parent Super; \
	typedef cls ThisClass; \
	static ClassReg RegistrationInfo; \
	PClass *StaticType() const override { return RegistrationInfo.RegClass; } \
	static void InPlaceConstructor(void *mem); \
\
private:

// A class whose records list the offsets of its own object-pointer members
// declares this, and lists them between IMPLEMENT_POINTERS_START and _END.
#define HAS_OBJECT_POINTERS \
public: \
	static const uint32_t PointerOffsets[]; \
\
private:

// offsetof on a class with virtual functions is conditionally supported; GCC
// computes it exactly for classes without virtual bases, which collected
// classes never have.
#define IMPLEMENT_POINTERS_START(cls) \
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
	const uint32_t cls::PointerOffsets[] = {
#define IMPLEMENT_POINTER(field) uint32_t(offsetof(ThisClass, field)),
#define IMPLEMENT_POINTERS_END \
	~0u \
	} \
	; \
	_Pragma("GCC diagnostic pop")

#define CLASSREG_POINTERS_true(cls) cls::PointerOffsets
#define CLASSREG_POINTERS_false(cls) nullptr
#define CLASSREG_CONSTRUCTOR_true(cls) nullptr
#define CLASSREG_CONSTRUCTOR_false(cls) &cls::InPlaceConstructor
#define CLASSREG_BUILDER_true(cls)
#define CLASSREG_BUILDER_false(cls) \
	void cls::InPlaceConstructor(void *mem) { ::new (mem) cls; }

// At namespace scope in the class's source file. isabstract: the class
// cannot be instantiated through its record; ptrs: it has HAS_OBJECT_POINTERS.
#define IMPLEMENT_CLASS(cls, isabstract, ptrs) \
	CLASSREG_BUILDER_##isabstract(cls) \
	static_assert(sizeof(cls) < (1u << 28), "instance size must fit the record"); \
	ClassReg cls::RegistrationInfo = { \
		nullptr, #cls, &cls::Super::RegistrationInfo, nullptr, CLASSREG_POINTERS_##ptrs(cls), \
		CLASSREG_CONSTRUCTOR_##isabstract(cls), nullptr, ClassReg::SizeAndMeta(sizeof(cls), cls::MetaClassNum), \
		NativeDefaultsCopier<cls>()}; \
	CREG_RECORD(cls)

// The default copier of an actor class (metaclass 1): the class's own copy
// assignment, which copies strings and arrays by reference count and
// duplicate instead of by their bytes. The object header is the collector's
// bookkeeping of each object, not a value, and stays as it was.
template<class T>
void CopyNativeDefaults(void *dest, const void *source)
{
	auto *to = static_cast<T *>(dest);
	PClass *const cls = to->ClassPtr;
	DObject *const next = to->NextObject;
	DObject *const gray = to->NextGray;
	const uint32_t flags = to->ObjFlags;
	*to = *static_cast<const T *>(source);
	to->ClassPtr = cls;
	to->NextObject = next;
	to->NextGray = gray;
	to->ObjFlags = flags;
}

template<class T>
constexpr void (*NativeDefaultsCopier())(void *, const void *)
{
	if constexpr (T::MetaClassNum == 1 && std::is_copy_assignable_v<T>)
		return &CopyNativeDefaults<T>;
	else
		return nullptr;
}

#define RUNTIME_CLASS(cls) (cls::RegistrationInfo.RegClass)

// A native hook that scripts may override. The virtual index is looked up by
// name once; each call then looks in the object's class's script virtual
// table.
struct FScriptVirtual
{
	const char *Name;
	unsigned VIndex = ~0u;
	// Link in the list of hooks holding a slot, which the class shutdown
	// forgets: the scripts of the next start may number the slots anew.
	FScriptVirtual *NextCached = nullptr;
	bool Cached = false;

	// The script function that overrides the hook for this object, or null.
	// declaring is the native class that declares the hook.
	VMFunction *Find(DObject *self, PClass *declaring);

	// Every hook looks its slot up again on its next call.
	static void ForgetAll();
	static FScriptVirtual *CachedList;
};

class DObject
{
public:
	typedef DObject ThisClass;
	static ClassReg RegistrationInfo;
	static constexpr unsigned MetaClassNum = 0;
	virtual PClass *StaticType() const { return RegistrationInfo.RegClass; }
	static void InPlaceConstructor(void *mem);

	DObject();
	explicit DObject(PClass *inClass);
	virtual ~DObject();

	// Writes or reads the object's keys; every override calls its Super
	// first, so that the chain reaches this one.
	virtual void Serialize(FSerializer &arc);
	virtual void OnDestroy() {}
	// Replaces every pointer to old in the object; returns how many.
	virtual int PointerSubstitution(DObject *old, DObject *notOld);
	// Marks what the object refers to; returns the work done, in bytes.
	virtual size_t PropagateMark();

	// The class, filled in from StaticType on first use; null before the
	// class is registered.
	PClass *GetClass() const
	{
		if (ClassPtr == nullptr)
			ClassPtr = StaticType();
		return ClassPtr;
	}
	void SetClass(PClass *cls) { ClassPtr = cls; }
	// Whether the object's class is base or derives from it.
	bool IsKindOf(const PClass *base) const;
	bool IsA(const PClass *type) const { return GetClass() == type; }

	// Runs the script and native OnDestroy hooks and marks the object dead.
	// Frees nothing.
	void Destroy();
	// Takes the object out of the collector; its owner deletes it.
	void Release();

	// Replaces every known pointer to old by notOld: objects, then the
	// places of the world (FoundationImports.WorldObjects). With
	// scandefaults, the default instances of the actor classes too (not
	// counted).
	static int StaticPointerSubstitution(DObject *old, DObject *notOld, bool scandefaults = false);

	// The fields scripts declare, not the native ones.
	void SerializeUserVars(FSerializer &arc);
	// The address of a script-declared field of this object, or of its
	// class's metadata for a meta field; a null type accepts any. A missing
	// or mistyped field is fatal.
	void *ScriptVar(FName field, PType *type);
	// Fatal when the Serialize chain did not reach DObject::Serialize.
	void CheckIfSerialized() const;

	// Zero-filled, as an instance of a class without defaults is: native data
	// members have no initialisers (an instance made from defaults keeps the
	// default values that way). Out of line, so that the compiler cannot
	// drop the filling as a store before the constructor.
	void *operator new(size_t size);
	void operator delete(void *mem) { M_Free(mem); }

	bool IsWhite() const { return (ObjFlags & ObjWhiteBits) != 0; }
	bool IsBlack() const { return (ObjFlags & ObjBlack) != 0; }
	bool IsGray() const { return (ObjFlags & ObjMarkBits) == 0; }
	void MakeWhite() { ObjFlags = (ObjFlags & ~ObjMarkBits) | (GC::CurrentWhite & ObjWhiteBits); }
	void White2Gray() { ObjFlags &= ~ObjWhiteBits; }
	void Black2Gray() { ObjFlags &= ~ObjBlack; }
	void Gray2Black() { ObjFlags |= ObjBlack; }

	static FScriptVirtual OnDestroyVirtual;

	// The header, in this order.
	mutable PClass *ClassPtr;
	DObject *NextObject;
	DObject *NextGray;
	uint32_t ObjFlags;
};

template<class T> struct IsRelocatable<TGCPtr<T>> : std::true_type {};

// The target's class may be only declared where a holder is copied (the
// defaults of an actor class copy its inventory pointer), so the object is
// reached by its layout: T starts with its DObject part, as Mark expects too.
template<class T>
bool TGCPtr<T>::IsDestroyed() const
{
	return (reinterpret_cast<const DObject *>(Ptr)->ObjFlags & ObjDestroyed) != 0;
}

template<class T>
void TGCPtr<T>::Barrier() const
{
	GC::WriteBarrier(reinterpret_cast<DObject *>(Ptr));
}

namespace GC
{
inline void WriteBarrier(DObject *holder, DObject *obj)
{
	if (obj != nullptr && obj->IsWhite() && holder->IsBlack())
		Barrier(holder, obj);
}

inline void WriteBarrier(DObject *obj)
{
	if (State == GCS_Propagate && obj != nullptr && obj->IsWhite())
		Barrier(nullptr, obj);
}

// Stores into a growable array of object pointers (the script machine's
// dynamic arrays among them). The array does not know the object that holds
// it, so the root form of the barrier applies: it grays whatever the holder
// form would.
template<class T>
void ArrayStore(TArray<T *> &array, unsigned index, T *obj)
{
	static_assert(std::is_base_of_v<DObject, T>, "only collected objects take the barrier");
	array[index] = obj;
	WriteBarrier(obj);
}

// Appends; returns the new element's index.
template<class T>
unsigned ArrayPush(TArray<T *> &array, T *obj)
{
	static_assert(std::is_base_of_v<DObject, T>, "only collected objects take the barrier");
	const unsigned index = array.Push(obj);
	WriteBarrier(obj);
	return index;
}

template<class T>
void ArrayInsert(TArray<T *> &array, unsigned index, T *obj)
{
	static_assert(std::is_base_of_v<DObject, T>, "only collected objects take the barrier");
	array.Insert(index, obj);
	WriteBarrier(obj);
}
} // namespace GC

// dyn_cast and exact_cast are in objects/dobjtype.h, next to the class
// descriptor they need.
