// The collected object base: construction, destruction, the pointer walks
// of the collector and of pointer substitution, the script natives of
// Object and the class-dump console commands.

#include "objects/dobject.h"

#include <cstring>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "objects/dobjtype.h"
#include "platform/i_timer.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"

ClassReg DObject::RegistrationInfo = {
	nullptr, "DObject", nullptr, nullptr, nullptr, &DObject::InPlaceConstructor, nullptr,
	ClassReg::SizeAndMeta(sizeof(DObject), DObject::MetaClassNum), nullptr};
CREG_RECORD(DObject)

void DObject::InPlaceConstructor(void *mem)
{
	::new (mem) DObject;
}

void *DObject::operator new(size_t size)
{
	void *mem = M_Malloc(size);
	memset(mem, 0, size);
	return mem;
}

FScriptVirtual DObject::OnDestroyVirtual = {"OnDestroy"};

namespace
{

// The virtual slot of a script-overridable hook that the declaring class's
// own table (not its ancestors') holds under the name; ~0u while the scripts
// declare no such function.
unsigned LookupScriptVirtual(PClass *declaring, const char *name)
{
	const int index = GetVirtualIndex(declaring, name);
	return index < 0 ? ~0u : unsigned(index);
}

DObject **PointerAt(DObject *obj, uint32_t offset)
{
	return reinterpret_cast<DObject **>(reinterpret_cast<uint8_t *>(obj) + offset);
}

TArray<DObject *> &PointerArrayAt(DObject *obj, uint32_t offset)
{
	return *reinterpret_cast<TArray<DObject *> *>(reinterpret_cast<uint8_t *>(obj) + offset);
}

} // namespace

FScriptVirtual *FScriptVirtual::CachedList;

namespace
{

// Hooks that no compiled script declares: remembered from the first failed
// lookup after the scripts were compiled until the class shutdown, so that
// the lookup by name is not repeated for every object (every thinker on
// every tic). At most one entry per hook.
TArray<FScriptVirtual *> UndeclaredHooks;

bool IsUndeclared(const FScriptVirtual *hook)
{
	for (const FScriptVirtual *undeclared : UndeclaredHooks)
	{
		if (undeclared == hook)
			return true;
	}
	return false;
}

} // namespace

VMFunction *FScriptVirtual::Find(DObject *self, PClass *declaring)
{
	if (VIndex == ~0u)
	{
		if (IsUndeclared(this))
			return nullptr;
		VIndex = LookupScriptVirtual(declaring, Name);
		if (VIndex == ~0u)
		{
			// Before the scripts are compiled a later compile may still
			// declare it; after, the declarations stay until the shutdown.
			if (PClass::bVMOperational)
				UndeclaredHooks.Push(this);
			return nullptr;
		}
		if (!Cached)
		{
			Cached = true;
			NextCached = CachedList;
			CachedList = this;
		}
	}
	PClass *cls = self->GetClass();
	if (cls == nullptr || VIndex >= cls->VirtualTable.Size())
		return nullptr;
	return cls->VirtualTable[VIndex];
}

void FScriptVirtual::ForgetAll()
{
	FScriptVirtual *next;
	for (FScriptVirtual *hook = CachedList; hook != nullptr; hook = next)
	{
		next = hook->NextCached;
		hook->VIndex = ~0u;
		hook->NextCached = nullptr;
		hook->Cached = false;
	}
	CachedList = nullptr;
	UndeclaredHooks.Clear();
}

DObject::DObject()
    : ClassPtr(nullptr), NextObject(GC::Root), NextGray(nullptr), ObjFlags(GC::CurrentWhite & ObjWhiteBits)
{
	// At the head of the list the sweep has either passed already or will
	// reach later; the current white lets the object survive the running
	// cycle either way.
	GC::Root = this;
}

DObject::DObject(PClass *inClass) : DObject()
{
	ClassPtr = inClass;
}

DObject::~DObject()
{
	if (PClass::bShutdown)
		return;

	// Runs with the object already reduced to a DObject: an unknown class
	// comes out as Object.
	PClass *type = GetClass();
	if (!(ObjFlags & ObjCollecting))
	{
		if (!(ObjFlags & (ObjDeleteAllowed | ObjReleased)))
		{
			Printf("Warning: '%s' is freed outside the GC process.\n",
			    type != nullptr ? type->TypeIdent.GetChars() : "==some object==");
		}
		if (!(ObjFlags & ObjReleased))
		{
			StaticPointerSubstitution(this, nullptr);
			Release();
		}
	}
	if (type != nullptr)
		type->DestroySpecials(this);
}

bool DObject::IsKindOf(const PClass *base) const
{
	const PClass *cls = GetClass();
	return cls != nullptr && base != nullptr && cls->InheritsFrom(base);
}

void DObject::Destroy()
{
	if (PClass::bVMOperational)
	{
		if (VMFunction *func = OnDestroyVirtual.Find(this, RUNTIME_CLASS(DObject)))
		{
			if (FoundationImports.VM.CallObjectHook != nullptr)
				FoundationImports.VM.CallObjectHook(func, this);
		}
	}
	OnDestroy();
	ObjFlags = (ObjFlags & ~ObjFixed) | ObjDestroyed;
}

void DObject::Release()
{
	DObject **probe;

	for (probe = &GC::Root; *probe != nullptr && *probe != this; probe = &(*probe)->NextObject)
	{
	}
	if (*probe == this)
	{
		*probe = NextObject;
		// The sweep cursor must not be left inside an unlinked object.
		if (GC::SweepPos == &NextObject)
			GC::SweepPos = probe;
	}

	if (IsGray())
	{
		for (probe = &GC::Gray; *probe != nullptr && *probe != this; probe = &(*probe)->NextGray)
		{
		}
		if (*probe == this)
			*probe = NextGray;
	}

	NextObject = nullptr;
	NextGray = nullptr;
	ObjFlags |= ObjReleased;
}

size_t DObject::PropagateMark()
{
	if (PClass::bShutdown)
		return 0;

	PClass *info = GetClass();
	if (info == nullptr)
		return sizeof(DObject);

	info->BuildFlatPointers();
	for (const uint32_t *offset = info->FlatPointerOffsets; *offset != ~0u; ++offset)
		GC::Mark(PointerAt(this, *offset));

	info->BuildArrayPointers();
	for (const uint32_t *offset = info->ArrayPointerOffsets; *offset != ~0u; ++offset)
	{
		TArray<DObject *> &array = PointerArrayAt(this, *offset);
		GC::MarkArray(array.Data(), array.Size());
	}
	return info->Size;
}

int DObject::PointerSubstitution(DObject *old, DObject *notOld)
{
	PClass *info = GetClass();
	if (info == nullptr)
		return 0;

	int changed = 0;
	info->BuildFlatPointers();
	for (const uint32_t *offset = info->FlatPointerOffsets; *offset != ~0u; ++offset)
	{
		DObject **slot = PointerAt(this, *offset);
		if (*slot == old)
		{
			*slot = notOld;
			changed++;
		}
	}

	info->BuildArrayPointers();
	for (const uint32_t *offset = info->ArrayPointerOffsets; *offset != ~0u; ++offset)
	{
		for (DObject *&element : PointerArrayAt(this, *offset))
		{
			if (element == old)
			{
				element = notOld;
				changed++;
			}
		}
	}
	return changed;
}

int DObject::StaticPointerSubstitution(DObject *old, DObject *notOld, bool scandefaults)
{
	int changed = 0;
	for (DObject *probe = GC::Root; probe != nullptr; probe = probe->NextObject)
		changed += probe->PointerSubstitution(old, notOld);

	for (int slot = 0; slot < NUM_SUBST_SLOTS; slot++)
	{
		FSubstitutionHook substitute = FoundationImports.WorldObjects.PointerSubstitution[slot];
		if (substitute == nullptr)
			continue;
		int count = substitute(old, notOld, scandefaults);
		if (slot != SUBST_ActorDefaults)
			changed += count;
	}
	return changed;
}

//===========================================================================
// Script natives of Object
//===========================================================================

namespace
{

DObject *SelfArg(VMValue *params)
{
	return static_cast<DObject *>(params[0].a);
}

int DObject_MSTime(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(int(I_MSTime()));
	return 1;
}

int DObject_GetClassName(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	PClass *cls = SelfArg(params)->GetClass();
	rets[0].SetInt(cls != nullptr ? cls->TypeIdent.GetIndex() : int(NAME_None));
	return 1;
}

int DObject_Destroy(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	SelfArg(params)->Destroy();
	return 0;
}

VMNativeFunction *DObject_MSTime_VMPtr;
VMNativeFunction *DObject_GetClassName_VMPtr;
VMNativeFunction *DObject_Destroy_VMPtr;
const AFuncDesc DObject_MSTime_Desc = {"DObject", "MSTime", DObject_MSTime, &DObject_MSTime_VMPtr};
const AFuncDesc DObject_GetClassName_Desc = {"DObject", "GetClassName", DObject_GetClassName,
    &DObject_GetClassName_VMPtr};
const AFuncDesc DObject_Destroy_Desc = {"DObject", "Destroy", DObject_Destroy, &DObject_Destroy_VMPtr};

} // namespace

AREG_RECORD(DObject_MSTime_Desc);
AREG_RECORD(DObject_GetClassName_Desc);
AREG_RECORD(DObject_Destroy_Desc);

//===========================================================================
// Class dumps
//===========================================================================

namespace
{

// Indexed by the low five bits of an actor class's game-filter byte.
const char *const FilterNames[32] = {
	"0:All", "1:Yelk", "2:Valtrin", "3:YelkValtrin", "4:Orsek", "5:YelkOrsek", "6:Sorle", "7:KySorle",
	"8:Calvur", "9:YelkCalvur", "10:ValtrinCalvur", "11:YelkValtrinCalvur", "12:OrsekCalvur",
	"13:YelkOrsekCalvur", "14:SorleCalvur", "15:NotQuon", "16:Quon", "17:YelkQuon", "18:ValtrinQuon",
	"19:YelkValtrinQuon", "20:OrsekQuon", "21:YelkOrsekQuon", "22:SorleQuon", "23:NotCalvur", "24:CalvurQuon",
	"25:YelkCalvurQuon", "26:ValtrinCalvurQuon", "27:NotOrsek", "28:OrsekCalvurQuon", "29:NotValtrin",
	"30:NotYelk", "31:All",
};

// One class of the "dumpclasses" tree; nodes refer to each other by index.
struct FClassTreeNode
{
	PClass *Class;
	int Sibling;
	int Child;
};

class FClassTree
{
public:
	explicit FClassTree(PClass *root) : Root(root) { AddNode(root); }

	// Adds the class under its parent, adding missing ancestors first. A new
	// child goes in front of its siblings.
	int AddNode(PClass *cls)
	{
		if (int *known = Index.CheckKey(cls))
			return *known;
		int parent = cls != Root && cls->Parent != nullptr ? AddNode(cls->Parent) : -1;
		int node = int(Nodes.Push(FClassTreeNode{cls, -1, -1}));
		Index.Insert(cls, node);
		if (parent >= 0)
		{
			Nodes[node].Sibling = Nodes[parent].Child;
			Nodes[parent].Child = node;
		}
		return node;
	}

	void Print(int node = 0, int level = 0) const
	{
		for (; node >= 0; node = Nodes[node].Sibling)
		{
			Printf("%*c%s\n", 2 + level * 2, ' ', Nodes[node].Class->TypeIdent.GetChars());
			Print(Nodes[node].Child, level + 1);
		}
	}

private:
	PClass *Root;
	TArray<FClassTreeNode> Nodes;
	TMap<PClass *, int> Index;
};

} // namespace

CCMD(dumpactors)
{
	Printf("%i object class types total\nActor\tEd Num\tSpawnID\tFilter\tSource\n", int(PClass::AllClasses.Size()));
	for (unsigned i = 0; i < PClass::AllClasses.Size(); i++)
	{
		PClass *cls = PClass::AllClasses[i];
		FActorColumns columns;
		if (cls == nullptr)
		{
			Printf("Type %i is not an object class\n", int(i));
		}
		else if (cls->GetActorColumns(columns))
		{
			Printf("%s\t%i\t%i\t%s\t%s\n", cls->TypeIdent.GetChars(), int(int16_t(columns.EditorNum)),
			    int(uint16_t(columns.SpawnID)), FilterNames[columns.Filter & 31], columns.SourceLump.GetChars());
		}
		else
		{
			Printf("%s\tn/a\tn/a\tn/a\tEngine (not an actor type)\n", cls->TypeIdent.GetChars());
		}
	}
}

CCMD(dumpclasses)
{
	PClass *root = RUNTIME_CLASS(DObject);
	if (argv.argc() > 1)
	{
		root = PClass::FindClass(argv[1]);
		if (root == nullptr)
		{
			Printf("Class '%s' not found\n", argv[1]);
			return;
		}
	}
	if (root == nullptr)
		return;

	FClassTree tree(root);
	int shown = 0, omitted = 0;
	for (PClass *cls : PClass::AllClasses)
	{
		if (cls != nullptr && cls->InheritsFrom(root))
		{
			tree.AddNode(cls);
			shown++;
		}
		else
		{
			omitted++;
		}
	}
	tree.Print();
	Printf("%d classes shown, %d omitted\n", shown, omitted);
}
