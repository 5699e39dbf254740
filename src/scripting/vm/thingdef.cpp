// Native registration: turns the record sections into sorted tables and
// native function objects, and declares the engine's native structs, their
// hand-made fields, the script-visible globals and the actor flag fields.

#include "scripting/vm/thingdef.h"

#include <cstdlib>
#include <strings.h>

#include "console/c_bind.h"
#include "core/foundationimports.h"
#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/serializer.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "scripting/vm/vmfunction.h"

TArray<AFuncDesc> NativeFunctionTable;
TArray<FieldDesc> NativeFieldTable;
TArray<const FPropertyInfo *> PropertyTable;
FScriptNatives ScriptNatives;

namespace
{

// The marker scripts see as WP_NOCHANGE: the weapon class descriptor itself.
void *NoChangeWeapon;

// Record class names carry a one-character prefix that scripts do not see.
int CompareMember(const char *typeName, const char *memberName, const char *recordClass, const char *recordMember)
{
	const int cmp = strcasecmp(typeName, recordClass + 1);
	return cmp != 0 ? cmp : strcasecmp(memberName, recordMember);
}

const char *MemberName(const AFuncDesc *record)
{
	return record->FuncName;
}

const char *MemberName(const FieldDesc *record)
{
	return record->FieldName;
}

template<class Record>
int CompareRecords(const void *a, const void *b)
{
	const Record *ra = static_cast<const Record *>(a);
	const Record *rb = static_cast<const Record *>(b);
	return CompareMember(ra->ClassName + 1, MemberName(ra), rb->ClassName, MemberName(rb));
}

int ComparePropertyPointers(const void *a, const void *b)
{
	return strcasecmp((*static_cast<const FPropertyInfo *const *>(a))->name,
	    (*static_cast<const FPropertyInfo *const *>(b))->name);
}

// Halving search of a sorted record table; no allocation.
template<class Record>
const Record *FindMember(const TArray<Record> &table, PStruct *type, const char *name)
{
	if (type == nullptr || table.Size() == 0)
		return nullptr;
	const char *typeName = type->TypeIdent.GetChars();
	int low = 0;
	int high = int(table.Size()) - 1;
	while (low <= high)
	{
		const int mid = (low + high) / 2;
		const Record &record = table.Data()[mid];
		const int cmp = CompareMember(typeName, name, record.ClassName, MemberName(&record));
		if (cmp == 0)
			return &record;
		if (cmp > 0)
			low = mid + 1;
		else
			high = mid - 1;
	}
	return nullptr;
}

// How a pointer to a map structure or a player is saved and read: through
// the serializer's reference of that kind, with no default.
template<class T>
void SaveNativePointer(FSerializer &ar, const char *key, const void *addr)
{
	Serialize(ar, key, *static_cast<T **>(const_cast<void *>(addr)), static_cast<T **>(nullptr));
}

template<class T>
bool LoadNativePointer(FSerializer &ar, const char *key, void *addr)
{
	Serialize(ar, key, *static_cast<T **>(addr), static_cast<T **>(nullptr));
	return true;
}

template<class T>
void InstallPointerHooks(PStruct *type)
{
	PPointer *pointer = NewPointer(type);
	pointer->SaveHook = &SaveNativePointer<T>;
	pointer->LoadHook = &LoadNativePointer<T>;
}

PStruct *NativeStruct(const char *name, const FNativeLayout &layout)
{
	PStruct *type = NewNativeStruct(FName(name), nullptr);
	if (layout.Size != 0)
	{
		type->Size = layout.Size;
		type->Align = layout.Align;
	}
	return type;
}

struct FNativeStructs
{
	PStruct *Secplane, *Sector, *Line, *Side, *Vertex, *SectorPortal, *PlayerClass, *PlayerSkin, *Team, *PlayerInfo,
	    *FFont;
};

// Step 1.
FNativeStructs DeclareNativeStructs()
{
	const FScriptNatives &rows = ScriptNatives;
	FNativeStructs s;
	s.Secplane = NativeStruct("Secplane", rows.Secplane);
	s.Sector = NativeStruct("Sector", rows.Sector);
	InstallPointerHooks<sector_t>(s.Sector);
	s.Line = NativeStruct("Line", rows.Line);
	InstallPointerHooks<line_t>(s.Line);
	s.Side = NativeStruct("Side", rows.Side);
	InstallPointerHooks<side_t>(s.Side);
	s.Vertex = NativeStruct("Vertex", rows.Vertex);
	InstallPointerHooks<vertex_t>(s.Vertex);
	s.SectorPortal = NativeStruct("SectorPortal", rows.SectorPortal);
	s.PlayerClass = NativeStruct("PlayerClass", rows.PlayerClass);
	s.PlayerSkin = NativeStruct("PlayerSkin", rows.PlayerSkin);
	s.Team = NativeStruct("Team", rows.Team);
	s.PlayerInfo = NativeStruct("PlayerInfo", rows.PlayerInfo);
	InstallPointerHooks<player_t>(s.PlayerInfo);
	const FScriptGlobalImports &media = FoundationImports.ScriptGlobal;
	s.FFont = NativeStruct("FFont", {media.FontSize(), media.FontAlign()});
	InstallPointerHooks<FFont>(s.FFont);
	return s;
}

void AddHandField(PStruct *type, const char *name, PType *fieldtype, ptrdiff_t offset, uint32_t flags)
{
	if (offset >= 0)
		type->AddNativeField(FName(name), fieldtype, uintptr_t(offset), flags);
}

// A growable engine array of structures. The seven backing kinds of script
// dynamic arrays hold numbers, pointers and strings only, so an array of
// structures is the type system's resizable array.
PType *NativeArrayOf(PType *element)
{
	return element->VmRegKind == 128 ? static_cast<PType *>(NewResizableArray(element)) : NewDynArray(element);
}

// Step 2.
void AddSectorFields(const FNativeStructs &s)
{
	const FScriptNatives &rows = ScriptNatives;
	// The sector's lines live in the level's line-pointer buffer as a data
	// pointer followed by a count, the layout of a resizable array: scripts
	// index and size it, and no array method can grow it out of that buffer.
	// Read-only: the buffer is shared by all sectors, and the engine's
	// walks over a sector's lines trust what map loading put there.
	AddHandField(s.Sector, "lines", NewPointer(NewResizableArray(NewPointer(s.Line))), rows.SectorLines,
	    VFLAG_Native | VFLAG_ReadOnly);
	AddHandField(s.Sector, "ceilingplane", s.Secplane, rows.SectorCeilingPlane, VFLAG_Native | VFLAG_ReadOnly);
	AddHandField(s.Sector, "floorplane", s.Secplane, rows.SectorFloorPlane, VFLAG_Native | VFLAG_ReadOnly);
}

void AddGlobal(const char *name, PType *type, const void *address, bool readonly)
{
	if (address == nullptr)
		return;
	uint32_t flags = VFLAG_Static | VFLAG_Native | (readonly ? VFLAG_ReadOnly : 0u);
	auto *field = new PField(FName(name), type, flags, reinterpret_cast<uintptr_t>(address));
	if (Namespaces.RootNamespace->NamespaceSymbols.AddSymbol(field) == nullptr)
		field->Destroy();
}

constexpr bool Writable = false;
constexpr bool ReadOnly = true;

PStruct *LevelLocalsStruct(const FNativeStructs &s)
{
	const FScriptNatives &rows = ScriptNatives;
	PStruct *level = NewNativeStruct(FName("LevelLocals"), nullptr);
	AddHandField(level, "sectors", NewPointer(NativeArrayOf(s.Sector)), rows.LevelSectors, VFLAG_Native);
	AddHandField(level, "lines", NewPointer(NativeArrayOf(s.Line)), rows.LevelLines, VFLAG_Native);
	AddHandField(level, "sides", NewPointer(NativeArrayOf(s.Side)), rows.LevelSides, VFLAG_Native);
	AddHandField(level, "vertexes", NewPointer(NativeArrayOf(s.Vertex)), rows.LevelVertexes,
	    VFLAG_Native | VFLAG_ReadOnly);
	AddHandField(level, "sectorportals", NewPointer(NativeArrayOf(s.SectorPortal)), rows.LevelSectorPortals,
	    VFLAG_Native);
	return level;
}

PType *ClassPointerTo(const char *classname, bool asclass)
{
	PClass *cls = PClass::FindClass(classname);
	if (cls == nullptr)
		return nullptr;
	return asclass ? static_cast<PType *>(NewClassPointer(cls)) : NewPointer(cls);
}

// Step 3, in the order scripts have always seen them.
void DeclareGlobals(const FNativeStructs &s)
{
	const FScriptNatives &rows = ScriptNatives;
	const FScriptGlobalImports &imports = FoundationImports.ScriptGlobal;
	AddGlobal("validcount", TypeSInt32, rows.validcount, Writable);
	AddGlobal("multiplayer", TypeBool, rows.multiplayer, ReadOnly);
	AddGlobal("level", LevelLocalsStruct(s), rows.level, Writable);
	if (PType *actorclass = ClassPointerTo("Actor", true))
		AddGlobal("AllActorClasses", NewPointer(NewDynArray(actorclass), true), imports.AllActorClasses, ReadOnly);
	AddGlobal("PlayerClasses", NewPointer(NativeArrayOf(s.PlayerClass)), rows.PlayerClasses, ReadOnly);
	AddGlobal("PlayerSkins", NewPointer(NativeArrayOf(s.PlayerSkin)), rows.Skins, ReadOnly);
	AddGlobal("Teams", NewPointer(NativeArrayOf(s.Team)), rows.Teams, ReadOnly);
	PStruct *bindings = NewNativeStruct(FName("KeyBindings"), nullptr);
	AddGlobal("Bindings", bindings, &Bindings, Writable);
	AddGlobal("AutomapBindings", bindings, &AutomapBindings, Writable);
	AddGlobal("deh", NewNativeStruct(FName("DehInfo"), nullptr), imports.deh, Writable);
	AddGlobal("gameinfo", NewNativeStruct(FName("GameInfoStruct"), nullptr), rows.gameinfo, ReadOnly);
	AddHandField(s.PlayerInfo, "weapons", NewNativeStruct(FName("WeaponSlots"), nullptr), rows.PlayerWeapons,
	    VFLAG_Native);
	AddGlobal("players", NewArray(s.PlayerInfo, 8), rows.players, Writable);
	AddGlobal("playeringame", NewArray(TypeBool, 8), rows.playeringame, ReadOnly);
	AddGlobal("gameaction", TypeUInt32, rows.gameaction, Writable);
	AddGlobal("gamestate", TypeSInt32, rows.gamestate, ReadOnly);
	AddGlobal("skyflatnum", TypeTextureID, rows.skyflatnum, ReadOnly);
	AddGlobal("globalfreeze", TypeUInt8, rows.globalfreeze, ReadOnly);
	AddGlobal("consoleplayer", TypeSInt32, rows.consoleplayer, ReadOnly);
	PPointer *font = NewPointer(NewNativeStruct(FName("Font"), nullptr));
	AddGlobal("smallfont", font, imports.SmallFont, ReadOnly);
	AddGlobal("smallfont2", font, imports.SmallFont2, ReadOnly);
	AddGlobal("bigfont", font, imports.BigFont, ReadOnly);
	AddGlobal("confont", font, imports.ConFont, ReadOnly);
	AddGlobal("intermissionfont", font, imports.IntermissionFont, ReadOnly);
	AddGlobal("CleanXFac", TypeSInt32, imports.CleanXfac, ReadOnly);
	AddGlobal("CleanYFac", TypeSInt32, imports.CleanYfac, ReadOnly);
	AddGlobal("CleanWidth", TypeSInt32, imports.CleanWidth, ReadOnly);
	AddGlobal("CleanHeight", TypeSInt32, imports.CleanHeight, ReadOnly);
	AddGlobal("CleanXFac_1", TypeSInt32, imports.CleanXfac_1, ReadOnly);
	AddGlobal("CleanYFac_1", TypeSInt32, imports.CleanYfac_1, ReadOnly);
	AddGlobal("CleanWidth_1", TypeSInt32, imports.CleanWidth_1, ReadOnly);
	AddGlobal("CleanHeight_1", TypeSInt32, imports.CleanHeight_1, ReadOnly);
	AddGlobal("menuactive", TypeSInt32, rows.menuactive, Writable);
	AddGlobal("OptionMenuSettings", NewStruct(FName("FOptionMenuSettings"), nullptr), rows.OptionSettings, ReadOnly);
	AddGlobal("gametic", TypeSInt32, rows.gametic, ReadOnly);
	AddGlobal("demoplayback", TypeBool, rows.demoplayback, ReadOnly);
	AddGlobal("BackbuttonTime", TypeSInt32, rows.BackbuttonTime, Writable);
	AddGlobal("BackbuttonAlpha", TypeFloat32, rows.BackbuttonAlpha, ReadOnly);
	if (PClass *weapon = PClass::FindClass("Weapon"))
	{
		NoChangeWeapon = weapon;
		AddGlobal("WP_NOCHANGE", NewPointer(weapon), &NoChangeWeapon, ReadOnly);
	}
}

// Step 4: scripts read and write the flags as bool fields "b<name>".
void AddFlagFields()
{
	for (const FFlagList &group : ActorFlagGroups)
	{
		if (!(group.Use & DEPF_SCRIPTFIELD) || group.Type == nullptr || group.Type->RegClass == nullptr)
			continue;
		PClass *cls = group.Type->RegClass;
		for (int i = 0; i < group.NumDefs; i++)
		{
			const FFlagDef &def = group.Defs[i];
			if (def.WordOffset <= 0)
				continue;
			FString name;
			name.Format("b%s", def.Name);
			cls->AddNativeField(FName(name.GetChars()), def.WordSize == 4 ? TypeSInt32 : TypeSInt16,
			    uintptr_t(def.WordOffset), def.FieldFlags, int(def.Bit));
		}
	}
}

// Step 7: the records are constant, so the table outlives restarts.
void GatherProperties()
{
	if (PropertyTable.Size() != 0)
		return;
	FRecordSections<FPropertyInfo>::ForEach([](const FPropertyInfo *prop) { PropertyTable.Push(prop); });
	PropertyTable.ShrinkToFit();
	if (PropertyTable.Size() > 1)
		qsort(PropertyTable.Data(), PropertyTable.Size(), sizeof(PropertyTable[0]), ComparePropertyPointers);
}

// Step 8.
void BuildFunctionTable()
{
	NativeFunctionTable.Clear();
	FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) {
		auto *func = new VMNativeFunction(record->Function, FName(record->FuncName));
		func->PrintableName.Format("%s.%s [Native]", record->ClassName + 1, record->FuncName);
		*record->VMPointer = func;
		NativeFunctionTable.Push(*record);
	});
	NativeFunctionTable.ShrinkToFit();
	if (NativeFunctionTable.Size() > 1)
		qsort(NativeFunctionTable.Data(), NativeFunctionTable.Size(), sizeof(AFuncDesc), CompareRecords<AFuncDesc>);
}

// Step 9: a script struct whose constructor and destructor are natives.
void DeclareCheckPosition(const FNativeLayout &layout)
{
	PStruct *type = NewStruct(FName("FCheckPosition"), nullptr);
	const AFuncDesc *ctor = FindFunction(type, "_Constructor");
	const AFuncDesc *dtor = FindFunction(type, "_Destructor");
	if (ctor == nullptr || dtor == nullptr)
	{
		// The engine always defines both; missing ones are a build defect.
		I_FatalError("FCheckPosition has no native constructor or destructor");
		return;
	}
	type->mConstructor = *ctor->VMPointer;
	type->mDestructor = *dtor->VMPointer;
	type->Size = layout.Size;
	type->Align = layout.Align;
}

// With step 9: a script struct that only holds the engine's structure in
// place, so that a native field of that structure can be declared with it.
void DeclareOpaqueStruct(const char *name, const FNativeLayout &layout)
{
	if (layout.Size == 0)
		return;
	PStruct *type = NewStruct(FName(name), nullptr);
	type->Size = layout.Size;
	type->Align = layout.Align;
}

// Step 10.
void BuildFieldTable()
{
	NativeFieldTable.Clear();
	FRecordSections<FieldDesc>::ForEach([](const FieldDesc *record) { NativeFieldTable.Push(*record); });
	NativeFieldTable.ShrinkToFit();
	if (NativeFieldTable.Size() > 1)
		qsort(NativeFieldTable.Data(), NativeFieldTable.Size(), sizeof(FieldDesc), CompareRecords<FieldDesc>);
}

} // namespace

void InitThingdef()
{
	const FNativeStructs structs = DeclareNativeStructs();
	AddSectorFields(structs);
	DeclareGlobals(structs);
	SetupFlagTables();
	AddFlagFields();
	ClassReg::ForEach([](ClassReg *reg) {
		if (reg->RegInit != nullptr)
			reg->RegInit();
	});
	SortFlagTables();
	GatherProperties();
	BuildFunctionTable();
	DeclareCheckPosition(ScriptNatives.CheckPosition);
	DeclareOpaqueStruct("UserInfo", ScriptNatives.UserInfo);
	DeclareOpaqueStruct("LookExParams", ScriptNatives.LookExParams);
	// The level's results hold the players' records by value.
	DeclareOpaqueStruct("WBPlayerStruct", ScriptNatives.WBPlayerStruct);
	DeclareOpaqueStruct("WBStartStruct", ScriptNatives.WBStartStruct);
	BuildFieldTable();
}

const AFuncDesc *FindFunction(PStruct *cls, const char *funcname)
{
	return FindMember(NativeFunctionTable, cls, funcname);
}

const FieldDesc *FindField(PStruct *type, const char *name)
{
	return FindMember(NativeFieldTable, type, name);
}

VMFunction *FindVMFunction(PClass *cls, const char *name)
{
	// A text that is no name yet names no symbol either.
	const FName symname(name, true);
	if (cls == nullptr || symname == NAME_None)
		return nullptr;
	PSymbol *symbol = cls->TypeSymbols.FindSymbol(symname, true);
	auto *func = dyn_cast<PFunction>(symbol);
	if (func == nullptr || func->VariantList.Size() == 0)
		return nullptr;
	return func->VariantList[0].Impl;
}

const FPropertyInfo *FindProperty(const char *name)
{
	int low = 0;
	int high = int(PropertyTable.Size()) - 1;
	while (low <= high)
	{
		const int mid = (low + high) / 2;
		const int cmp = strcasecmp(name, PropertyTable[mid]->name);
		if (cmp == 0)
			return PropertyTable[mid];
		if (cmp > 0)
			low = mid + 1;
		else
			high = mid - 1;
	}
	return nullptr;
}
