// Class layout and instances: the fields a class adds, its default instance
// and metadata block, creating objects from the defaults, the special values
// (strings, dynamic arrays) of script fields, and the flattened maps of
// object-pointer offsets that the collector walks.

#include <cstring>

#include "core/m_alloc.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "objects/symbols.h"
#include "objects/varflags.h"
#include "platform/i_system.h"

namespace
{

// The pointer list of a class without object pointers.
const uint32_t NoPointers[] = {~0u};

size_t CountOffsets(const uint32_t *offsets)
{
	size_t count = 0;
	if (offsets != nullptr)
	{
		while (offsets[count] != ~0u)
			count++;
	}
	return count;
}

// A block whose recorded size grew keeps pace with it, the new bytes zero:
// instances and derived defaults copy the recorded size from it.
void GrowBlock(uint8_t *&block, size_t oldsize, size_t newsize)
{
	if (block == nullptr || newsize <= oldsize)
		return;
	block = static_cast<uint8_t *>(M_Realloc(block, newsize));
	memset(block + oldsize, 0, newsize - oldsize);
}

// Joins a parent's list, native entries and collected entries into one
// list ended by the end value, kept until the class data is freed.
const uint32_t *JoinOffsets(const uint32_t *inherited, const uint32_t *native, const TArray<uint32_t> &collected)
{
	const size_t ninherited = CountOffsets(inherited);
	const size_t nnative = CountOffsets(native);
	const size_t total = ninherited + nnative + collected.Size();
	auto *list = static_cast<uint32_t *>(ClassDataAllocator.Alloc((total + 1) * sizeof(uint32_t)));
	if (ninherited > 0)
		memcpy(list, inherited, ninherited * sizeof(uint32_t));
	if (nnative > 0)
		memcpy(list + ninherited, native, nnative * sizeof(uint32_t));
	for (unsigned i = 0; i < collected.Size(); i++)
		list[ninherited + nnative + i] = collected[i];
	list[total] = ~0u;
	return list;
}

// Fills size bytes of dest from the first count bytes of source, the rest
// zero.
void CopyThenZero(uint8_t *dest, const uint8_t *source, size_t count, size_t size)
{
	const size_t copied = count < size ? count : size;
	memcpy(dest, source, copied);
	memset(dest + copied, 0, size - copied);
}

// A meta field lies in the metadata block, which no collector walk covers:
// its offset means nothing in an instance.
bool IsScriptInstanceField(const PField *field)
{
	return !(field->FieldFlags & (VFLAG_Native | VFLAG_Meta));
}

bool IsActorMetaclass(const PClass *descriptor)
{
	ClassReg *meta = FoundationImports.ActorClass.MetaClass;
	return meta != nullptr && meta->RegClass != nullptr && descriptor->IsKindOf(meta->RegClass);
}

} // namespace

//===========================================================================
// Fields
//===========================================================================

PField *PClass::PlaceMetaField(FName name, PType *type, uint32_t flags)
{
	const unsigned offset = (MetaBlockSize + type->Align - 1) & ~(type->Align - 1);
	auto *field = new PField(name, type, flags, offset);
	field->BitIndex = -1;

	const uint32_t oldsize = MetaBlockSize;
	MetaBlockSize = offset + type->Size;
	if (type->Align > Align)
		Align = type->Align;
	GrowBlock(MetaBlock, oldsize, MetaBlockSize);

	if (TypeSymbols.AddSymbol(field) == nullptr)
	{
		field->Destroy();
		return nullptr;
	}
	FieldList.Push(field);
	return field;
}

PField *PClass::AddField(FName name, PType *type, uint32_t flags)
{
	if (flags & VFLAG_Meta)
		return PlaceMetaField(name, type, flags);

	const uint32_t oldsize = Size;
	PField *field = PStruct::AddField(name, type, flags);
	// The size grows even when the name is refused; so does the block.
	GrowBlock(DefaultInstance, oldsize, Size);
	// A class extended after its objects were first marked: maps built
	// without the field would leave the pointers it holds unmarked.
	if (field != nullptr && IsScriptInstanceField(field))
		ForgetPointerMaps();
	return field;
}

void PClass::ForgetPointerMaps()
{
	// Maps are built parent first and forgotten for a whole subtree, so a
	// class without maps has no descendant with maps either: nothing to walk,
	// which is every class the start-up compile extends.
	if (FlatPointerOffsets == nullptr && ArrayPointerOffsets == nullptr)
		return;
	for (PClass *cls : AllClasses)
	{
		if (cls->InheritsFrom(this))
		{
			cls->FlatPointerOffsets = nullptr;
			cls->ArrayPointerOffsets = nullptr;
		}
	}
}

PField *PClass::AddMetaField(FName name, PType *type, uint32_t flags)
{
	// Everything that reads a field (the defaults, the pointer maps, saving,
	// ScriptVar) tells the metadata block from the instance by this flag.
	return PlaceMetaField(name, type, flags | VFLAG_Meta);
}

//===========================================================================
// Instances
//===========================================================================

DObject *PClass::CreateNew()
{
	// A placeholder (its size all bits set) names a class that no script has
	// defined yet; allocating its size would ask for 4 GiB.
	if (Size == ~0u)
		I_Error("Attempt to instantiate abstract class %s.", TypeIdent.GetChars());
	auto *mem = static_cast<uint8_t *>(M_Malloc(Size));
	if (DefaultInstance != nullptr)
		memcpy(mem, DefaultInstance, Size);
	else
		memset(mem, 0, Size);

	if (NativeConstructor == nullptr)
	{
		M_Free(mem);
		I_Error("Attempt to instantiate abstract class %s.", TypeIdent.GetChars());
	}
	try
	{
		NativeConstructor(mem);
	}
	catch (...)
	{
		M_Free(mem);
		throw;
	}

	auto *obj = reinterpret_cast<DObject *>(mem);
	obj->SetClass(this);
	if (DefaultInstance != nullptr)
		CheckConstructedDefaults(obj);
	InitializeSpecials(mem, DefaultInstance, &PClass::ObjectInitList);
	return obj;
}

void PClass::CheckConstructedDefaults(const DObject *obj) const
{
	// The constructor runs over the copied defaults, so a native member it
	// sets (an initialiser in the class, an assignment in the constructor)
	// would silently replace the class's default. Only the object header
	// and a thinker's list links are the constructor's to set.
	const size_t first = dyn_cast<DThinker>(obj) != nullptr ? sizeof(DThinker) : sizeof(DObject);
	const size_t end = NativeSize < Size ? NativeSize : Size;
	const auto *made = reinterpret_cast<const uint8_t *>(obj);
	for (size_t i = first; i < end; i++)
	{
		if (made[i] != DefaultInstance[i])
		{
			I_FatalError("The native constructor of class %s changes its default at byte %zu", TypeIdent.GetChars(), i);
			return;
		}
	}
}

void PClass::InitializeSpecials(void *addr, void *defaults, TArray<FTypeAndOffset> PClass::*inits)
{
	// Native classes construct their own instance members.
	if (inits == &PClass::ObjectInitList && !IsScriptDerived)
		return;
	if (Parent == nullptr)
		return;
	Parent->InitializeSpecials(addr, defaults, inits);
	for (const FTypeAndOffset &special : this->*inits)
	{
		const void *def = defaults != nullptr ? static_cast<uint8_t *>(defaults) + special.Offset : nullptr;
		special.Type->InitializeValue(static_cast<uint8_t *>(addr) + special.Offset, def);
	}
}

void PClass::DestroySpecials(void *addr)
{
	// Native classes destroy their own members.
	if (!IsScriptDerived)
		return;
	if (Parent != nullptr)
		Parent->DestroySpecials(addr);
	for (const FTypeAndOffset &special : ObjectInitList)
		special.Type->DestroyValue(static_cast<uint8_t *>(addr) + special.Offset);
}

void PClass::DestroySpecialValues()
{
	if (DefaultInstance != nullptr)
		DestroySpecials(DefaultInstance);
	if (MetaBlock != nullptr)
	{
		for (const PClass *cls = this; cls != nullptr && cls->Parent != nullptr; cls = cls->Parent)
		{
			for (const FTypeAndOffset &special : cls->MetaInitList)
				special.Type->DestroyValue(MetaBlock + special.Offset);
		}
	}
}

void PClass::InitializeDefaults()
{
	// The compiler sets the defaults up again once it has added the fields:
	// the values of the first pass go, and the lists start afresh, so that
	// no special value is constructed twice.
	DestroySpecialValues();
	ObjectInitList.Clear();
	MetaInitList.Clear();
	M_Free(MetaBlock);
	MetaBlock = nullptr;

	if (IsActorMetaclass(this))
	{
		// Set up again, the defaults keep their object but take the size the
		// class has now; everything after the header is written anew below.
		if (DefaultInstance == nullptr)
			ConstructDefaultInstance();
		else
			DefaultInstance = static_cast<uint8_t *>(M_Realloc(DefaultInstance, Size));

		// The native members each keep what they own; the inherited values
		// come by the members' own copies, so that every string and array is
		// released once by each of the defaults holding it. The
		// script-declared fields after them are plain bytes here; their
		// special values are copied properly below.
		const size_t native = NativeSize < Size ? NativeSize : Size;
		if (Parent != nullptr && Parent->DefaultInstance != nullptr)
		{
			if (Parent->NativeDefaultsCopy == nullptr)
				I_FatalError("The native defaults of class %s cannot be copied", Parent->TypeIdent.GetChars());
			Parent->NativeDefaultsCopy(DefaultInstance, Parent->DefaultInstance);
			// A parent may be larger than this class (a size given too
			// small, or a parent that grew later); only this class's bytes
			// are filled.
			const size_t parentsize = Parent->Size > native ? Parent->Size - native : 0;
			CopyThenZero(DefaultInstance + native, Parent->DefaultInstance + native, parentsize, Size - native);
		}
		else
		{
			memset(DefaultInstance + native, 0, Size - native);
		}

		if (MetaBlockSize != 0)
		{
			MetaBlock = static_cast<uint8_t *>(M_Malloc(MetaBlockSize));
			if (Parent != nullptr && Parent->MetaBlock != nullptr)
				CopyThenZero(MetaBlock, Parent->MetaBlock, Parent->MetaBlockSize, MetaBlockSize);
			else
				memset(MetaBlock, 0, MetaBlockSize);
		}
	}

	if (IsScriptDerived)
	{
		if (DefaultInstance != nullptr)
			Parent->InitializeSpecials(DefaultInstance, Parent->DefaultInstance, &PClass::ObjectInitList);
		for (const PField *field : FieldList)
		{
			if (IsScriptInstanceField(field))
				field->FieldType->SetDefaultValue(DefaultInstance, unsigned(field->FieldOffset), &ObjectInitList);
		}
	}

	if (MetaBlock != nullptr && Parent != nullptr)
		Parent->InitializeSpecials(MetaBlock, Parent->MetaBlock, &PClass::MetaInitList);
	for (const PField *field : FieldList)
	{
		if ((field->FieldFlags & (VFLAG_Native | VFLAG_Meta)) == VFLAG_Meta)
			field->FieldType->SetDefaultValue(MetaBlock, unsigned(field->FieldOffset), &MetaInitList);
	}
}

void PClass::ConstructDefaultInstance()
{
	DefaultInstance = static_cast<uint8_t *>(M_Malloc(Size));
	memset(DefaultInstance, 0, Size);

	const bool serialoverride = DThinker::bSerialOverride;
	// The thinker constructor must not put the defaults into a list.
	DThinker::bSerialOverride = true;
	NativeConstructor(DefaultInstance);
	DThinker::bSerialOverride = serialoverride;

	auto *defaults = reinterpret_cast<DObject *>(DefaultInstance);
	defaults->SetClass(this);
	// The defaults are no collected object; the constructor put them at the
	// head of the list.
	GC::Root = defaults->NextObject;
	defaults->NextObject = nullptr;
}

void PClass::DestroyDefaults()
{
	DestroySpecialValues();
	if (DefaultInstance != nullptr)
	{
		// With bShutdown set the object base skips its own teardown; the
		// native members still go.
		if (NativeConstructor != nullptr)
			reinterpret_cast<DObject *>(DefaultInstance)->~DObject();
		M_Free(DefaultInstance);
		DefaultInstance = nullptr;
	}
	M_Free(MetaBlock);
	MetaBlock = nullptr;
}

//===========================================================================
// Pointer maps
//===========================================================================

void PClass::BuildFlatPointers()
{
	if (FlatPointerOffsets != nullptr)
		return;

	if (Parent == nullptr)
	{
		FlatPointerOffsets = NativePointerOffsets != nullptr ? NativePointerOffsets : NoPointers;
		return;
	}

	Parent->BuildFlatPointers();
	TArray<uint32_t> collected;
	for (const PField *field : FieldList)
	{
		if (IsScriptInstanceField(field))
			field->FieldType->SetPointer(DefaultInstance, unsigned(field->FieldOffset), &collected);
	}

	// Sharing the parent's list keeps one list per distinct layout.
	if (CountOffsets(NativePointerOffsets) == 0 && collected.Size() == 0)
		FlatPointerOffsets = Parent->FlatPointerOffsets;
	else
		FlatPointerOffsets = JoinOffsets(Parent->FlatPointerOffsets, NativePointerOffsets, collected);
}

void PClass::BuildArrayPointers()
{
	if (ArrayPointerOffsets != nullptr)
		return;

	if (Parent == nullptr)
	{
		ArrayPointerOffsets = NoPointers;
		return;
	}

	// Native classes mark their own arrays; only script fields add entries.
	Parent->BuildArrayPointers();
	TArray<uint32_t> collected;
	for (const PField *field : FieldList)
	{
		if (IsScriptInstanceField(field))
			field->FieldType->SetPointerArray(DefaultInstance, unsigned(field->FieldOffset), &collected);
	}

	if (collected.Size() == 0)
		ArrayPointerOffsets = Parent->ArrayPointerOffsets;
	else
		ArrayPointerOffsets = JoinOffsets(Parent->ArrayPointerOffsets, nullptr, collected);
}
