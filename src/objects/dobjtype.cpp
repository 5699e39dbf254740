// Class descriptors: registration of the native classes at start-up, lookup
// by name, instance creation and the flattened pointer maps.

#include "objects/dobjtype.h"

#include <algorithm>
#include <cstring>

#include "platform/i_system.h"

IMPLEMENT_CLASS(PClass, false, false)

TArray<PClass *> PClass::AllClasses;
TArray<VMFunction **> PClass::FunctionPtrList;
bool PClass::bShutdown;
bool PClass::bVMOperational;

FMemArena ClassDataAllocator(32768);

FActorClassHooks ActorClassHooks = {nullptr, nullptr};

namespace
{

// Stands in for the type table until the type system files its own
// descriptors: every class descriptor by name.
TMap<FName, PClass *> &ClassNames()
{
	static TMap<FName, PClass *> names;
	return names;
}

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

ClassReg *MetaClassRecord(unsigned index)
{
	switch (index)
	{
	case 0: return &PClass::RegistrationInfo;
	case 1: return ActorClassHooks.MetaClass;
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
	if (ClassNames().CheckKey(TypeIdent) != nullptr)
		I_Error("Tried to register class '%s' more than once.\n", TypeIdent.GetChars());
	ClassNames().Insert(TypeIdent, this);
	TableMetatype = RUNTIME_CLASS(PClass);
	// Descriptors belong to their table, not to the collector.
	Release();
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

	ClassReg::ForEach([](ClassReg *reg) {
		if (reg->RegClass == nullptr)
			reg->RegisterClass();
	});

	std::sort(AllClasses.begin(), AllClasses.end(), [](const PClass *a, const PClass *b) {
		return strcmp(a->TypeIdent.GetChars(), b->TypeIdent.GetChars()) < 0;
	});
}

void PClass::StaticShutdown()
{
	for (VMFunction **function : FunctionPtrList)
		*function = nullptr;
	FunctionPtrList.Clear();

	if (VMHooks.DestroyAllFunctions != nullptr)
		VMHooks.DestroyAllFunctions();

	GC::FullGC();
	bVMOperational = false;
	bShutdown = true;

	TArray<PClass *> descriptors;
	for (auto &pair : ClassNames())
		descriptors.Push(pair.Value);
	ClassNames().Clear();
	for (PClass *cls : descriptors)
		delete cls;

	ClassDataAllocator.FreeAllBlocks();
	AllClasses.Clear();
	if (ActorClassHooks.ClearAllActorClasses != nullptr)
		ActorClassHooks.ClearAllActorClasses();

	ClassReg::ForEach([](ClassReg *reg) { reg->RegClass = nullptr; });

	// Objects that outlive the class system (the frame buffer, the fixed
	// soft-root head, the thinkers of the kept status lists) would otherwise
	// keep pointers to the descriptors just deleted; they find their class
	// again through StaticType once the classes are registered anew.
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		obj->ClassPtr = nullptr;
}

//===========================================================================
// Lookup
//===========================================================================

PClass *PClass::FindClass(FName name)
{
	if (name == NAME_None)
		return nullptr;
	PClass **cls = ClassNames().CheckKey(name);
	return cls != nullptr ? *cls : nullptr;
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

//===========================================================================
// Instances and pointer maps
//===========================================================================

DObject *PClass::CreateNew()
{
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
	// Native classes construct their own members; only script-derived
	// classes have special values to initialise from the defaults.
	return obj;
}

void PClass::DestroySpecials(void *addr)
{
	// Native classes destroy their own members.
	if (!IsScriptDerived)
		return;
	if (Parent != nullptr)
		Parent->DestroySpecials(addr);
}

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
	size_t native = CountOffsets(NativePointerOffsets);
	if (native == 0)
	{
		// Sharing the parent's list keeps one list per distinct layout.
		FlatPointerOffsets = Parent->FlatPointerOffsets;
		return;
	}

	size_t inherited = CountOffsets(Parent->FlatPointerOffsets);
	auto *flat = static_cast<uint32_t *>(ClassDataAllocator.Alloc((inherited + native + 1) * sizeof(uint32_t)));
	memcpy(flat, Parent->FlatPointerOffsets, inherited * sizeof(uint32_t));
	memcpy(flat + inherited, NativePointerOffsets, native * sizeof(uint32_t));
	flat[inherited + native] = ~0u;
	FlatPointerOffsets = flat;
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
	ArrayPointerOffsets = Parent->ArrayPointerOffsets;
}
