// Class descriptors: registration of the native classes at start-up, lookup
// by name, instance creation and the flattened pointer maps.

#include "objects/dobjtype.h"

#include <algorithm>
#include <cstring>

#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "platform/i_system.h"

IMPLEMENT_CLASS(PClass, false, false)

TArray<PClass *> PClass::AllClasses;
TArray<VMFunction **> PClass::FunctionPtrList;
bool PClass::bShutdown;
bool PClass::bVMOperational;

FMemArena ClassDataAllocator(32768);

namespace
{

ClassReg *MetaClassRecord(unsigned index)
{
	switch (index)
	{
	case 0: return &PClass::RegistrationInfo;
	case 1: return FoundationImports.ActorClass.MetaClass;
	default: return nullptr;
	}
}

} // namespace

//===========================================================================
// Registration
//===========================================================================

PClass *ClassReg::RegisterClass()
{
	if (RegClass != nullptr)
		return RegClass;

	ClassReg *metareg = MetaClassRecord(RegSizeAndMeta >> 28);
	if (metareg == nullptr)
		I_Error("Class '%s' has no metaclass.\n", RegName + 1);
	PClass *metaclass = metareg->RegisterClass();

	// Registering the metaclass registers its ancestors, which may include
	// this record.
	if (RegClass != nullptr)
		return RegClass;

	auto *cls = static_cast<PClass *>(metaclass->CreateNew());
	SetupClass(cls);
	cls->InsertIntoHash();
	if (RegParent != nullptr)
		cls->Parent = RegParent->RegisterClass();
	return cls;
}

void ClassReg::SetupClass(PClass *cls)
{
	RegClass = cls;
	// Scripts, savegames and lookups know a class without its prefix letter.
	cls->TypeIdent = FName(RegName + 1);
	cls->Size = RegSizeAndMeta & 0x0FFFFFFF;
	cls->NativePointerOffsets = RegPointers;
	cls->NativeConstructor = RegConstructor;
	cls->NativeDefaultsCopy = RegCopyDefaults;
	cls->NativeSize = cls->Size;
	cls->DescriptiveText.Format("Class<%s>", cls->TypeIdent.GetChars());
}

PClass::PClass()
{
	Size = sizeof(DObject);
	DescriptiveText = "Class";
	AllClasses.Push(this);
}

PClass::~PClass()
{
	M_Free(DefaultInstance);
	M_Free(MetaBlock);
}

void PClass::InsertIntoHash()
{
	// Every class is filed under the descriptor of PClass, whatever its
	// metaclass; classes have no scope.
	size_t bucket;
	PClass *metatype = RUNTIME_CLASS(PClass);
	if (TypeTable.FindType(metatype, 0, uintptr_t(TypeIdent.GetIndex()), &bucket) != nullptr)
		I_Error("Tried to register class '%s' more than once.\n", TypeIdent.GetChars());
	TypeTable.AddType(this, metatype, 0, uintptr_t(TypeIdent.GetIndex()), bucket);
}

void PClass::StaticBootstrap()
{
	// There is no metaclass descriptor yet to create this one with.
	auto *cls = new PClass;
	RegistrationInfo.SetupClass(cls);
	cls->InsertIntoHash();
	cls->Parent = RegistrationInfo.RegParent->RegisterClass();
}

void PClass::StaticInit()
{
	addterm(StaticShutdown, "StaticShutdown");
	StaticBootstrap();
	Namespaces.RootNamespace = Namespaces.NewNamespace(0);

	ClassReg::ForEach([](ClassReg *reg) {
		if (reg->RegClass == nullptr)
			reg->RegisterClass();
	});

	std::sort(AllClasses.begin(), AllClasses.end(), [](const PClass *a, const PClass *b) {
		return strcmp(a->TypeIdent.GetChars(), b->TypeIdent.GetChars()) < 0;
	});

	// Member lookup falls through to the ancestors.
	for (PClass *cls : AllClasses)
	{
		if (cls->Parent != nullptr)
			cls->TypeSymbols.SetParentTable(&cls->Parent->TypeSymbols);
	}
}

void PClass::StaticShutdown()
{
	// Before anything else: the functions go next, and the collection below
	// runs OnDestroy hooks, which must not call a script through a
	// destroyed function.
	bVMOperational = false;

	for (VMFunction **function : FunctionPtrList)
		*function = nullptr;
	FunctionPtrList.Clear();
	// The slots the hooks cached belong to the functions that go now.
	FScriptVirtual::ForgetAll();

	if (FoundationImports.VM.DestroyAllFunctions != nullptr)
		FoundationImports.VM.DestroyAllFunctions();

	GC::FullGC();
	bVMOperational = false;
	if (FoundationImports.WorldObjects.ClearPendingWeapons != nullptr)
		FoundationImports.WorldObjects.ClearPendingWeapons();
	bShutdown = true;

	// The script-declared fields (strings, arrays) of the objects that
	// survive the collection are released while the types that know how
	// still live: freed later, without a class, an object would leave them
	// behind.
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
	{
		if (obj->ClassPtr != nullptr)
			obj->ClassPtr->DestroySpecials(obj);
	}

	// The parent of a class may be deleted before it, and the types its
	// special values need go with the type table: every default block is
	// taken down while the whole ancestry still lives.
	for (PClass *cls : AllClasses)
		cls->DestroyDefaults();

	// Objects that outlive the class system (the frame buffer, the argument
	// list, the fixed soft-root head, the thinkers of the kept status lists)
	// would otherwise keep pointers to the descriptors deleted below; they
	// find their class again through StaticType once the classes are
	// registered anew.
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		obj->ClassPtr = nullptr;

	TypeTable.Clear();
	ClearBuiltinTypes();
	Namespaces.ReleaseSymbols();
	ClassDataAllocator.FreeAllBlocks();
	AllClasses.Clear();
	if (FoundationImports.ActorClass.ClearAllActorClasses != nullptr)
		FoundationImports.ActorClass.ClearAllActorClasses();

	ClassReg::ForEach([](ClassReg *reg) { reg->RegClass = nullptr; });
}

//===========================================================================
// Lookup
//===========================================================================

PClass *PClass::FindClass(FName name)
{
	if (name == NAME_None)
		return nullptr;
	PClass *metatype = RUNTIME_CLASS(PClass);
	if (metatype == nullptr)
		return nullptr;
	return static_cast<PClass *>(TypeTable.FindType(metatype, 0, uintptr_t(name.GetIndex()), nullptr));
}

PClass *PClass::FindClass(const char *name)
{
	if (name == nullptr)
		return nullptr;
	return FindClass(FName(name, true));
}

PClass *PClass::FindParentClass(FName name)
{
	for (PClass *cls = this; cls != nullptr; cls = cls->Parent)
	{
		if (cls->TypeIdent == name)
			return cls;
	}
	return nullptr;
}

PClass *PClass::NativeClass()
{
	PClass *cls = this;
	while (cls != nullptr && cls->IsScriptDerived)
		cls = cls->Parent;
	return cls;
}
