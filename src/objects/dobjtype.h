#pragma once
// Class descriptors and the registration of native classes. Every class of
// collected objects is described by a PClass (or, for actor classes, by a
// PClassActor); the descriptors of the native classes are made at start-up
// from their ClassReg records.

#include <cstdint>

#include "core/foundationimports.h"
#include "core/fstring.h"
#include "core/memarena.h"
#include "core/name.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "objects/types.h"

class PClassActor;
class VMFunction;

// What "dumpactors" prints for an actor class.
struct FActorColumns
{
	int EditorNum;   // signed 16-bit
	int SpawnID;     // unsigned 16-bit
	int Filter;      // the game-filter byte
	FString SourceLump;
};

class PClass : public PNativeStruct
{
	DECLARE_CLASS(PClass, PNativeStruct)
public:
	PClass();
	~PClass();

	TArray<FTypeAndOffset> MetaInitList;
	TArray<FTypeAndOffset> ObjectInitList;
	PClass *Parent = nullptr;
	const uint32_t *NativePointerOffsets = nullptr;
	const uint32_t *FlatPointerOffsets = nullptr;  // inherited ones included; built on demand
	const uint32_t *ArrayPointerOffsets = nullptr; // TArrays of object pointers; built on demand
	uint8_t *DefaultInstance = nullptr;
	uint8_t *MetaBlock = nullptr;
	uint32_t MetaBlockSize = 0;
	bool IsScriptDerived = false;
	bool DefinedInScript = false;
	bool DefinedByActorParser = false;
	TArray<VMFunction *> VirtualTable;
	void (*NativeConstructor)(void *mem) = nullptr;
	// From the record, or inherited by derived classes, as the constructor
	// is: the copier of the native members of the defaults, and the size of
	// the native part, after which the script-declared fields begin.
	void (*NativeDefaultsCopy)(void *dest, const void *source) = nullptr;
	uint32_t NativeSize = sizeof(DObject);

	// Copies the class data of this class into one derived from it.
	virtual void DeriveData(PClass *) {}
	// The actor columns of "dumpactors"; false for a class that is no actor
	// class.
	virtual bool GetActorColumns(FActorColumns &) const { return false; }

	static void StaticInit();
	static void StaticShutdown();
	static void StaticBootstrap();

	// Files the descriptor under its name; a name that is taken is an error.
	void InsertIntoHash();

	// Instance fields lay out like struct members; meta fields (VFLAG_Meta)
	// go to the metadata block. Null when the name is taken.
	PField *AddField(FName name, PType *type, uint32_t flags = 0) override;
	PField *AddMetaField(FName name, PType *type, uint32_t flags = 0);

	// An object's script fields, as one "class:<name>" object per class of
	// the ancestry that declares savable ones.
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;

	// A new instance of exactly this class.
	DObject *CreateNew();
	// Constructs the special values of one list (ObjectInitList or
	// MetaInitList) along the ancestry, copying them from defaults when
	// given.
	void InitializeSpecials(void *addr, void *defaults, TArray<FTypeAndOffset> PClass::*inits);
	// Destroys the script-managed values of an instance.
	void DestroySpecials(void *addr);
	// Builds DefaultInstance and MetaBlock and fills the init lists.
	void InitializeDefaults();
	// Destroys the values held by DefaultInstance and MetaBlock and frees
	// both; at shutdown, while every descriptor of the ancestry still lives.
	void DestroyDefaults();
	void BuildFlatPointers();
	void BuildArrayPointers();

	// A script-derived subclass of this class with that instance size, or
	// the completion of the placeholder of that name; null when a complete
	// class has the name. A size with all bits set makes a placeholder.
	PClass *CreateDerivedClass(FName name, unsigned int size);
	// The class of that name, or a new placeholder deriving from this class;
	// null for None.
	PClass *FindClassTentative(FName name);
	// Makes newclass a script-derived subclass of this class.
	void Derive(PClass *newclass, FName name);
	// The index in VirtualTable of the function of that name and signature
	// (self aside), or -1.
	int FindVirtualIndex(FName name, PPrototype *proto);
	// The first variant's implementation of a function of the class, or
	// null. The second form stores it and clears the variable at shutdown;
	// it leaves the variable alone when nothing is found.
	static VMFunction *FindFunction(FName cls, FName func);
	static void FindFunction(VMFunction **pptr, FName cls, FName func);
	// The fields that scripts declare in the class and its ancestors, root
	// class first. Reading expects the object's "classtype" key first.
	void WriteAllFields(FSerializer &arc, const void *addr) const;
	bool ReadAllFields(FSerializer &arc, void *addr) const;

	bool InheritsFrom(const PClass *ancestor) const
	{
		for (const PClass *cls = this; cls != nullptr; cls = cls->Parent)
		{
			if (cls == ancestor)
				return true;
		}
		return false;
	}
	// This class or the nearest ancestor of that name.
	PClass *FindParentClass(FName name);
	// The nearest class, from this one up, that is not script-derived.
	PClass *NativeClass();

	// Null for None and for a name no class has. The text form never makes a
	// new name.
	static PClass *FindClass(FName name);
	static PClass *FindClass(const char *name);
	// The class of that name when it is an actor class, else null. Defined
	// with the actor classes, which link above.
	static PClassActor *FindActor(FName name);
	static PClassActor *FindActor(const char *name);

	static TArray<PClass *> AllClasses;

private:
	PField *PlaceMetaField(FName name, PType *type, uint32_t flags);
	// Allocates DefaultInstance and constructs its native part outside the
	// collector and the thinker lists.
	void ConstructDefaultInstance();
	// Destroys the special values that DefaultInstance and MetaBlock hold.
	void DestroySpecialValues();
	// Drops the pointer maps of this class and of every class derived from
	// it, so that they are built again with the fields they have now.
	void ForgetPointerMaps();
	// Fatal when constructing obj over the defaults changed a native member.
	void CheckConstructedDefaults(const DObject *obj) const;

public:
	// Addresses of VMFunction pointers filled from scripts.
	static TArray<VMFunction **> FunctionPtrList;
	static bool bShutdown;
	static bool bVMOperational;
};

// Holds the flattened pointer maps and compiler data; emptied at shutdown.
extern FMemArena ClassDataAllocator;

// The object as a T when its class is T's or derives from it; null for a
// null object, and while T is not registered.
template<class T>
T *dyn_cast(DObject *obj)
{
	return obj != nullptr && obj->IsKindOf(RUNTIME_CLASS(T)) ? static_cast<T *>(obj) : nullptr;
}

template<class T>
const T *dyn_cast(const DObject *obj)
{
	return dyn_cast<T>(const_cast<DObject *>(obj));
}

// The object when its class is exactly T's, else null.
template<class T>
T *exact_cast(DObject *obj)
{
	return obj != nullptr && RUNTIME_CLASS(T) != nullptr && obj->GetClass() == RUNTIME_CLASS(T) ? static_cast<T *>(obj)
	                                                                                              : nullptr;
}

template<class T>
const T *exact_cast(const DObject *obj)
{
	return exact_cast<T>(const_cast<DObject *>(obj));
}
