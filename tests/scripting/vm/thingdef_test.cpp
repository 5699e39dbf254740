// Native registration: the record sections, the sorted tables and their
// lookups, the native function objects, the native structs, the globals and
// the flag fields, across a restart of the type system.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "actors/d_dehacked.h"
#include "actors/info.h"
#include "console/c_bind.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "menu/menu.h"
#include "network/b_bot.h"
#include "objects/namespaces.h"
#include "objects/objects_testing.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_checkposition.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sky.h"
#include "textures/r_sprites.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// Two classes with a member of the same name.
int TestAlpha_Shared(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// Follows the native calling convention: the first return slot is written only when the caller
	// asked for at least one result, and the count written (0 or 1) is returned. The value 1 here,
	// and 2 in the Beta function, tells the two records apart.
	if (numrets > 0)
		rets[0].SetInt(1);
	return numrets > 0;
}

int TestBeta_Shared(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets > 0)
		rets[0].SetInt(2);
	return numrets > 0;
}

// InitThingdef stores the native function object made for each record in these slots, reached
// through the record's VMPointer.
VMNativeFunction *TestAlpha_Shared_VMPtr;
VMNativeFunction *TestBeta_Shared_VMPtr;
// The two class names differ only in their first character. The lookups drop that character, so
// FindFunction reaches these records through structs named TestAlpha and TestBeta.
const AFuncDesc TestAlpha_Shared_Desc = {"_TestAlpha", "Shared", TestAlpha_Shared, &TestAlpha_Shared_VMPtr};
const AFuncDesc TestBeta_Shared_Desc = {"ATestBeta", "Shared", TestBeta_Shared, &TestBeta_Shared_VMPtr};

// Fields with bit values on words of 1, 2 and 4 bytes, and a whole field.
struct FTestFlagHolder
{
	// The three flag members have sizes of 1, 2 and 4 bytes, so the field records below can pair
	// each word size with a bit inside it. Count carries a BitValue of 0, which marks a whole
	// field rather than a bit.
	uint8_t Small;
	uint16_t Middle;
	uint32_t Large;
	int Count;
};

const FieldDesc TestFlags_Small_Desc = {"ATestFlags", "bSmall", unsigned(offsetof(FTestFlagHolder, Small)), 1, 0x10};
const FieldDesc TestFlags_Middle_Desc = {"ATestFlags", "bMiddle", unsigned(offsetof(FTestFlagHolder, Middle)), 2,
    0x100};
// BitValue is an int, so the top bit of the 4-byte word goes through an int cast. The FieldRecords
// test compares it the same way.
const FieldDesc TestFlags_Large_Desc = {"ATestFlags", "bLarge", unsigned(offsetof(FTestFlagHolder, Large)), 4,
    int(0x80000000u)};
const FieldDesc TestFlags_Count_Desc = {"ATestFlags", "Count", unsigned(offsetof(FTestFlagHolder, Count)), 4, 0};

// Property records are looked up by their full name, dot included. A leading part such as
// "TestProp" alone is not a property.
const FPropertyInfo TestProp_Speed = {"TestProp.Speed", "F", "ATestProp", nullptr, 0};
const FPropertyInfo TestProp_Game = {"testgame", "S", "AActor", nullptr, 1};

} // namespace

// These macros register the records so that FRecordSections<...>::ForEach visits them. The native
// tables are built from those visits, and TheTablesHoldEveryRecord checks the counts.
AREG_RECORD(TestAlpha_Shared_Desc);
AREG_RECORD(TestBeta_Shared_Desc);
FREG_RECORD(TestFlags_Small_Desc);
FREG_RECORD(TestFlags_Middle_Desc);
FREG_RECORD(TestFlags_Large_Desc);
FREG_RECORD(TestFlags_Count_Desc);
GREG_RECORD(TestProp_Speed);
GREG_RECORD(TestProp_Game);

// A native class whose registration asks for an initialisation call.
class DTestInitCounted : public DObject
{
	// The fixture points this class's RegInit at CountInit before each InitThingdef. The restart
	// test then expects exactly one call per InitThingdef: InitCalls goes from 1 to 2.
	DECLARE_CLASS(DTestInitCounted, DObject)
};
IMPLEMENT_CLASS(DTestInitCounted, false, false)

namespace
{

// Reset to 0 in SetUp before InitThingdef, so each test starts from one call.
int InitCalls;

void CountInit()
{
	InitCalls++;
}

// Scans every function record, comparing names exactly and with case. Unlike FindFunction, it
// takes the full ClassName including its first character, for example "DObject". It returns the
// last match, or null.
const AFuncDesc *RecordOf(const char *classname, const char *funcname)
{
	const AFuncDesc *found = nullptr;
	FRecordSections<AFuncDesc>::ForEach([&](const AFuncDesc *record) {
		if (strcmp(record->ClassName, classname) == 0 && strcmp(record->FuncName, funcname) == 0)
			found = record;
	});
	return found;
}

PField *GlobalField(const char *name)
{
	// dyn_cast yields null both when no symbol has the name and when the symbol is not a field.
	// The restart test relies on this to see that the globals are gone.
	return dyn_cast<PField>(Namespaces.RootNamespace->NamespaceSymbols.FindSymbol(FName(name), false));
}

PField *ClassField(PClass *cls, const char *name)
{
	return dyn_cast<PField>(cls->TypeSymbols.FindSymbol(FName(name), false));
}

// Class registration comes before the basic types. StaticInit runs only while TypeSInt32 is still
// null, so repeated calls within one process do nothing.
void StartTypeSystem()
{
	EnsureClassesRegistered();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
}

// The function objects own their printable names; the class system's
// shutdown would destroy them, which a test program never reaches.
void ForgetNativeFunctions()
{
	// The same order as in the flags fixture: slots are nulled first, then the objects are
	// destroyed, so no record points at a freed function.
	FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
	VMFunction::DestroyAll();
}

// The engine's restart: every function record's slot is nulled before the
// class system goes.
void RestartTypeSystem()
{
	FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
	// After RestartClasses and StaticInit, the slots, global fields and class fields stay empty
	// until InitThingdef is called again, as the restart test shows.
	RestartClasses();
	PType::StaticInit();
}

class ThingdefTest : public ObjectTest
{
protected:
	// RegInit and the counter are set before InitThingdef so that its initialisation call is
	// counted. The order is required: setting them afterwards would miss the call.
	void SetUp() override
	{
		ObjectTest::SetUp();
		StartTypeSystem();
		DTestInitCounted::RegistrationInfo.RegInit = CountInit;
		InitCalls = 0;
		InitThingdef();
	}
	void TearDown() override
	{
		ForgetNativeFunctions();
		ObjectTest::TearDown();
	}
};

// Registration lasts for the life of the process (the property table even
// through restarts), so the lookups are watched in a new process of this
// program that runs only this test: the thread-safe death test style starts
// one afresh rather than forking this one.
TEST(ThingdefLookups, FindNothingBeforeRegistration)
{
	// The current death test style is saved and restored below, so tests after this one keep
	// whatever style was chosen for the run.
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child starts only the type system and never calls InitThingdef, so every lookup must
	// miss. fflush comes before _exit because _exit skips the stdio flush. The exit code is 1 if
	// any expectation in the child failed, which the ExitedWithCode(0) matcher then reports. The
	// empty pattern accepts any stderr.
	EXPECT_EXIT(
	    {
		    StartTypeSystem();
		    EXPECT_EQ(FindFunction(TypeStringStruct, "Mid"), nullptr);
		    EXPECT_EQ(FindField(TypeStringStruct, "Size"), nullptr);
		    EXPECT_EQ(FindProperty("TestProp.Speed"), nullptr);
		    EXPECT_EQ(FindFlag(RUNTIME_CLASS(AActor), "SOLID", nullptr, false), nullptr);
		    EXPECT_EQ(FindFlag(RUNTIME_CLASS(AActor), "Actor", "SOLID", false), nullptr);
		    EXPECT_STREQ(GetFlagName(0, 0), "(unknown)");
		    EXPECT_EQ(FindVMFunction(RUNTIME_CLASS(AActor), "NoSuchFunctionAnywhere"), nullptr);
		    fflush(stdout);
		    _exit(testing::Test::HasFailure() ? 1 : 0);
	    },
	    testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, style.c_str());
}

TEST_F(ThingdefTest, FunctionLookupIgnoresCaseAndThePrefix)
{
	// The member name matches ignoring case, while the record keeps its ClassName with its first
	// character. "Middle" shows there is no prefix match on member names, and a null or unknown
	// type finds nothing.
	const AFuncDesc *mid = FindFunction(TypeStringStruct, "mid");
	ASSERT_NE(mid, nullptr);
	EXPECT_STREQ(mid->ClassName, "FStringStruct");
	EXPECT_STREQ(mid->FuncName, "Mid");
	EXPECT_EQ(FindFunction(TypeStringStruct, "Middle"), nullptr);
	EXPECT_EQ(FindFunction(NewStruct(FName("NoSuchType"), nullptr), "Mid"), nullptr);
	EXPECT_EQ(FindFunction(nullptr, "Mid"), nullptr);
}

TEST_F(ThingdefTest, SharedMemberNamesAreFoundOnlyThroughTheirOwnType)
{
	// The member name alone cannot tell the two records apart. Only the struct name does, and
	// TestGamma has no record at all.
	const AFuncDesc *alpha = FindFunction(NewStruct(FName("TestAlpha"), nullptr), "SHARED");
	const AFuncDesc *beta = FindFunction(NewStruct(FName("TestBeta"), nullptr), "shared");
	ASSERT_NE(alpha, nullptr);
	ASSERT_NE(beta, nullptr);
	EXPECT_EQ(alpha->Function, &TestAlpha_Shared);
	EXPECT_EQ(beta->Function, &TestBeta_Shared);
	EXPECT_EQ(FindFunction(NewStruct(FName("TestGamma"), nullptr), "Shared"), nullptr);
}

TEST_F(ThingdefTest, TablesAreSortedByTypeThenMember)
{
	ASSERT_GT(NativeFunctionTable.Size(), 1u);
	for (unsigned i = 1; i < NativeFunctionTable.Size(); i++)
	{
		const AFuncDesc &a = NativeFunctionTable[i - 1];
		const AFuncDesc &b = NativeFunctionTable[i];
		// The sort key is ClassName from its second character, ignoring case, then FuncName
		// ignoring case. The strict comparison also proves that no two records share both.
		int cmp = strcasecmp(a.ClassName + 1, b.ClassName + 1);
		EXPECT_TRUE(cmp < 0 || (cmp == 0 && strcasecmp(a.FuncName, b.FuncName) < 0))
		    << a.ClassName << "." << a.FuncName << " before " << b.ClassName << "." << b.FuncName;
	}
	for (unsigned i = 1; i < PropertyTable.Size(); i++)
		EXPECT_LT(strcasecmp(PropertyTable[i - 1]->name, PropertyTable[i]->name), 0);
}

TEST_F(ThingdefTest, TheTablesHoldEveryRecord)
{
	unsigned functions = 0, fields = 0, properties = 0;
	FRecordSections<AFuncDesc>::ForEach([&](const AFuncDesc *) { functions++; });
	FRecordSections<FieldDesc>::ForEach([&](const FieldDesc *) { fields++; });
	FRecordSections<FPropertyInfo>::ForEach([&](const FPropertyInfo *) { properties++; });
	EXPECT_EQ(NativeFunctionTable.Size(), functions);
	EXPECT_EQ(NativeFieldTable.Size(), fields);
	EXPECT_EQ(PropertyTable.Size(), properties);
	// This issue's own: 9 string methods, Localize, GameType, BAM, 91 array
	// methods and 7 Size fields.
	EXPECT_GE(functions, 103u);
	EXPECT_GE(fields, 7u);
}

TEST_F(ThingdefTest, ARecordNothingReferencesIsRegistered)
{
	const AFuncDesc *ping = FindFunction(NewStruct(FName("TestUnreferenced"), nullptr), "Ping");
	ASSERT_NE(ping, nullptr);
	ASSERT_NE(*ping->VMPointer, nullptr);
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	// Calls through the VM stack with no arguments and one int return. Call returns the number of
	// results written (1), and the native sets result to 4711.
	EXPECT_EQ(GlobalVMStack.Call(*ping->VMPointer, nullptr, 0, &ret, 1), 1);
	EXPECT_EQ(result, 4711);
}

// FindField matches field names ignoring case ("bsmall", "BMIDDLE") and returns the offset, size
// and bit exactly as declared above. "bNone" was never registered.
TEST_F(ThingdefTest, FieldRecordsKeepOffsetSizeAndBit)
{
	struct Case
	{
		const char *Name;
		unsigned Offset;
		unsigned Size;
		int Bit;
	} cases[] = {
		{"bsmall", unsigned(offsetof(FTestFlagHolder, Small)), 1, 0x10},
		{"BMIDDLE", unsigned(offsetof(FTestFlagHolder, Middle)), 2, 0x100},
		{"bLarge", unsigned(offsetof(FTestFlagHolder, Large)), 4, int(0x80000000u)},
		{"count", unsigned(offsetof(FTestFlagHolder, Count)), 4, 0},
	};
	PStruct *type = NewStruct(FName("TestFlags"), nullptr);
	for (const Case &c : cases)
	{
		const FieldDesc *field = FindField(type, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldOffset, c.Offset) << c.Name;
		EXPECT_EQ(field->FieldSize, c.Size) << c.Name;
		EXPECT_EQ(field->BitValue, c.Bit) << c.Name;
	}
	EXPECT_EQ(FindField(type, "bNone"), nullptr);
}

// Scripts read a team's name from the engine's record.
TEST_F(ThingdefTest, TeamNameField)
{
	const FieldDesc *field = FindField(NewNativeStruct(FName("Team"), nullptr), "mName");
	ASSERT_NE(field, nullptr);
	EXPECT_EQ(field->FieldOffset, unsigned(offsetof(FTeam, mName)));
	// The field spans a whole FString, at the offset where FTeam keeps it.
	EXPECT_EQ(field->FieldSize, unsigned(sizeof(FString)));
}

// For each of the seven array kinds, the Size field covers the 4 bytes at offset 8 of the array
// object. Reading those bytes from a TArray<int> with two elements gives 2. memcpy is used rather
// than a cast to read the count.
TEST_F(ThingdefTest, DynamicArraySizeIsTheCountInTheHeader)
{
	TArray<int> array;
	array.Push(5);
	array.Push(6);
	for (const char *kind : {"DynArray_I8", "DynArray_I16", "DynArray_I32", "DynArray_F32", "DynArray_F64",
	         "DynArray_Ptr", "DynArray_String"})
	{
		const FieldDesc *size = FindField(NewNativeStruct(FName(kind), nullptr), "Size");
		ASSERT_NE(size, nullptr) << kind;
		EXPECT_EQ(size->FieldOffset, 8u);
		EXPECT_EQ(size->FieldSize, 4u);
		EXPECT_EQ(size->BitValue, 0);
		unsigned count;
		memcpy(&count, reinterpret_cast<const char *>(&array) + size->FieldOffset, sizeof(count));
		EXPECT_EQ(count, 2u);
	}
}

TEST_F(ThingdefTest, PropertiesAreFoundByNameIgnoringCase)
{
	// Only the full name matches, with any case. "TestProp" alone is a leading part of
	// "TestProp.Speed", not a name, so it gives null.
	EXPECT_EQ(FindProperty("testprop.speed"), &TestProp_Speed);
	EXPECT_EQ(FindProperty("TESTGAME"), &TestProp_Game);
	EXPECT_EQ(FindProperty("TestProp"), nullptr);
}

TEST_F(ThingdefTest, EachRecordGetsANativeFunctionObject)
{
	// Every record gets one VMNativeFunction: safe, native only, no implicit arguments, no virtual
	// index (~0u), no defaults and no prototype. Its native call is the record's Function. The
	// printable name drops the class's first character and appends " [Native]", so
	// DObject.GameType becomes "Object.GameType [Native]". The object is listed in AllFunctions.
	const AFuncDesc *record = RecordOf("DObject", "GameType");
	ASSERT_NE(record, nullptr);
	VMNativeFunction *func = *record->VMPointer;
	ASSERT_NE(func, nullptr);
	EXPECT_FALSE(func->Unsafe);
	EXPECT_EQ(func->VarFlags, uint32_t(VFLAG_Native));
	EXPECT_EQ(func->ImplicitArgs, 0);
	EXPECT_EQ(func->VirtualIndex, ~0u);
	EXPECT_EQ(func->Name, FName("GameType"));
	EXPECT_EQ(func->DefaultArgs.Size(), 0u);
	EXPECT_STREQ(func->PrintableName.GetChars(), "Object.GameType [Native]");
	EXPECT_EQ(func->Proto, nullptr);
	EXPECT_EQ(func->NativeCall, record->Function);
	EXPECT_NE(VMFunction::AllFunctions.Find(func), VMFunction::AllFunctions.Size());

	unsigned missing = 0;
	// Counts the records whose slot is still null after InitThingdef; there must be none.
	FRecordSections<AFuncDesc>::ForEach([&](const AFuncDesc *rec) { missing += *rec->VMPointer == nullptr; });
	EXPECT_EQ(missing, 0u);
}

TEST_F(ThingdefTest, ARestartMakesEverythingAnewButThePropertyTable)
{
	// The property table's buffer and size are captured before the restart, so they can be
	// compared after it. The expectations below require that buffer to be kept, not rebuilt.
	const FPropertyInfo *const *properties = PropertyTable.Data();
	const unsigned propertyCount = PropertyTable.Size();
	const unsigned functionCount = NativeFunctionTable.Size();
	ASSERT_EQ(InitCalls, 1);

	// Right after the restart, a record's slot is null and both a global field and an actor flag
	// field are gone. They return only once InitThingdef runs again.
	RestartTypeSystem();
	const AFuncDesc *record = RecordOf("DObject", "BAM");
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(*record->VMPointer, nullptr);
	EXPECT_EQ(GlobalField("CleanXFac"), nullptr);
	EXPECT_EQ(ClassField(RUNTIME_CLASS(AActor), "bSOLID"), nullptr);

	// RegInit is set again before the second InitThingdef, so CountInit is called and InitCalls
	// rises from 1 to 2.
	DTestInitCounted::RegistrationInfo.RegInit = CountInit;
	InitThingdef();
	EXPECT_EQ(InitCalls, 2);
	ASSERT_NE(*record->VMPointer, nullptr);
	EXPECT_STREQ((*record->VMPointer)->PrintableName.GetChars(), "Object.BAM [Native]");
	// The slot is filled again with a function object registered in AllFunctions. The function
	// table keeps the size it had before the restart.
	EXPECT_NE(VMFunction::AllFunctions.Find(*record->VMPointer), VMFunction::AllFunctions.Size());
	EXPECT_EQ(NativeFunctionTable.Size(), functionCount);
	EXPECT_EQ(PropertyTable.Data(), properties);
	EXPECT_EQ(PropertyTable.Size(), propertyCount);
	EXPECT_NE(GlobalField("CleanXFac"), nullptr);
	EXPECT_NE(ClassField(RUNTIME_CLASS(AActor), "bSOLID"), nullptr);
	EXPECT_NE(FindFunction(TypeStringStruct, "Mid"), nullptr);
}

TEST_F(ThingdefTest, GlobalsPointAtTheEngineVariables)
{
	// Every global is static and native. RO adds the read-only flag.
	constexpr uint32_t RW = VFLAG_Static | VFLAG_Native;
	constexpr uint32_t RO = RW | VFLAG_ReadOnly;
	struct Case
	{
		const char *Name;
		const char *Type;
		uint32_t Flags;
		const void *Address;
	} cases[] = {
		{"validcount", "SInt4", RW, &validcount},
		{"multiplayer", "Bool", RO, &multiplayer},
		{"level", "NativeStruct<LevelLocals>", RW, &level},
		{"AllActorClasses", "Pointer<readonly DynArray<ClassPointer<Actor>>>", RO, &PClassActor::AllActorClasses},
		{"PlayerClasses", "Pointer<ResizableArray<NativeStruct<PlayerClass>>>", RO, &PlayerClasses},
		{"PlayerSkins", "Pointer<ResizableArray<NativeStruct<PlayerSkin>>>", RO, &Skins},
		{"Teams", "Pointer<ResizableArray<NativeStruct<Team>>>", RO, &Teams},
		{"Bindings", "NativeStruct<KeyBindings>", RW, &Bindings},
		{"deh", "NativeStruct<DehInfo>", RW, &deh},
		{"AutomapBindings", "NativeStruct<KeyBindings>", RW, &AutomapBindings},
		{"gameinfo", "NativeStruct<GameInfoStruct>", RO, &gameinfo},
		{"players", "Array<NativeStruct<PlayerInfo>>[8]", RW, &players},
		{"playeringame", "Array<Bool>[8]", RO, &playeringame},
		{"gameaction", "UInt4", RW, &gameaction},
		{"gamestate", "SInt4", RO, &gamestate},
		{"globalfreeze", "UInt1", RO, &bglobal.Freeze},
		{"skyflatnum", "TextureID", RO, &skyflatnum},
		{"consoleplayer", "SInt4", RO, &consoleplayer},
		{"smallfont", "Pointer<NativeStruct<Font>>", RO, &SmallFont},
		{"smallfont2", "Pointer<NativeStruct<Font>>", RO, &SmallFont2},
		{"bigfont", "Pointer<NativeStruct<Font>>", RO, &BigFont},
		{"confont", "Pointer<NativeStruct<Font>>", RO, &ConFont},
		{"intermissionfont", "Pointer<NativeStruct<Font>>", RO, &IntermissionFont},
		{"CleanXFac", "SInt4", RO, &CleanXfac},
		{"CleanYFac", "SInt4", RO, &CleanYfac},
		{"CleanWidth", "SInt4", RO, &CleanWidth},
		{"CleanHeight", "SInt4", RO, &CleanHeight},
		{"CleanXFac_1", "SInt4", RO, &CleanXfac_1},
		{"CleanYFac_1", "SInt4", RO, &CleanYfac_1},
		{"CleanWidth_1", "SInt4", RO, &CleanWidth_1},
		{"CleanHeight_1", "SInt4", RO, &CleanHeight_1},
		{"menuactive", "SInt4", RW, &menuactive},
		{"OptionMenuSettings", "Struct<FOptionMenuSettings>", RO, &OptionSettings},
		{"gametic", "SInt4", RO, &gametic},
		{"demoplayback", "Bool", RO, &demoplayback},
		{"BackbuttonTime", "SInt4", RW, &BackbuttonTime},
		{"BackbuttonAlpha", "Float4", RO, &BackbuttonAlpha},
	};
	for (const Case &c : cases)
	{
		PField *field = GlobalField(c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_STREQ(field->FieldType->DescriptiveName(), c.Type) << c.Name;
		EXPECT_EQ(field->FieldFlags, c.Flags) << c.Name;
		// A global field's FieldOffset holds the engine variable's absolute address rather than an
		// offset into an object.
		EXPECT_EQ(field->FieldOffset, reinterpret_cast<uintptr_t>(c.Address)) << c.Name;
	}
}

TEST_F(ThingdefTest, NoWeaponChangeHoldsTheWeaponClassItself)
{
	PField *field = GlobalField("WP_NOCHANGE");
	ASSERT_NE(field, nullptr);
	EXPECT_EQ(field->FieldFlags, uint32_t(VFLAG_Static | VFLAG_Native | VFLAG_ReadOnly));
	EXPECT_STREQ(field->FieldType->DescriptiveName(), "Pointer<Class<Weapon>>");
	// The address stored in the field holds a pointer equal to AWeapon's class object.
	EXPECT_EQ(*reinterpret_cast<void **>(field->FieldOffset), RUNTIME_CLASS(AWeapon));
}

// Size and alignment come straight from the C++ type. Hooks says whether a pointer to the struct
// carries both a save hook and a load hook; for every entry the two must agree.
TEST_F(ThingdefTest, NativeStructsTakeTheEngineLayout)
{
	struct Case
	{
		const char *Name;
		unsigned Size;
		unsigned Align;
		bool Hooks;
	} cases[] = {
		{"Secplane", sizeof(secplane_t), alignof(secplane_t), false},
		{"Sector", sizeof(sector_t), alignof(sector_t), true},
		{"Line", sizeof(line_t), alignof(line_t), true},
		{"Side", sizeof(side_t), alignof(side_t), true},
		{"Vertex", sizeof(vertex_t), alignof(vertex_t), true},
		{"PlayerInfo", sizeof(player_t), alignof(player_t), true},
		{"FFont", sizeof(FFont), alignof(FFont), true},
		{"SectorPortal", sizeof(FSectorPortal), alignof(FSectorPortal), false},
		{"PlayerClass", sizeof(FPlayerClass), alignof(FPlayerClass), false},
		{"PlayerSkin", sizeof(FPlayerSkin), alignof(FPlayerSkin), false},
		{"Team", sizeof(FTeam), alignof(FTeam), false},
	};
	for (const Case &c : cases)
	{
		PStruct *type = NewNativeStruct(FName(c.Name), nullptr);
		EXPECT_EQ(type->Size, c.Size) << c.Name;
		EXPECT_EQ(type->Align, c.Align) << c.Name;
		PPointer *pointer = NewPointer(type);
		EXPECT_EQ(pointer->SaveHook != nullptr, c.Hooks) << c.Name;
		EXPECT_EQ(pointer->LoadHook != nullptr, c.Hooks) << c.Name;
	}
}

TEST_F(ThingdefTest, CheckPositionIsBuiltByItsNatives)
{
	PStruct *type = NewStruct(FName("FCheckPosition"), nullptr);
	const AFuncDesc *ctor = FindFunction(type, "_Constructor");
	const AFuncDesc *dtor = FindFunction(type, "_Destructor");
	ASSERT_NE(ctor, nullptr);
	ASSERT_NE(dtor, nullptr);
	// The struct's constructor and destructor are the very function objects InitThingdef put in
	// the _Constructor and _Destructor records' slots.
	EXPECT_EQ(type->mConstructor, *ctor->VMPointer);
	EXPECT_EQ(type->mDestructor, *dtor->VMPointer);
	EXPECT_EQ(type->Size, sizeof(FCheckPosition));
	EXPECT_EQ(type->Align, alignof(FCheckPosition));
}

TEST_F(ThingdefTest, SectorsHaveHandMadeFields)
{
	PStruct *sector = NewNativeStruct(FName("Sector"), nullptr);
	struct Case
	{
		const char *Name;
		const char *Type;
		size_t Offset;
		uint32_t Flags;
	} cases[] = {
		{"lines", "Pointer<ResizableArray<Pointer<NativeStruct<Line>>>>", offsetof(sector_t, Lines),
		    VFLAG_Native | VFLAG_ReadOnly},
		{"floorplane", "NativeStruct<Secplane>", offsetof(sector_t, floorplane), VFLAG_Native | VFLAG_ReadOnly},
		{"ceilingplane", "NativeStruct<Secplane>", offsetof(sector_t, ceilingplane), VFLAG_Native | VFLAG_ReadOnly},
	};
	for (const Case &c : cases)
	{
		PField *field = dyn_cast<PField>(sector->TypeSymbols.FindSymbol(FName(c.Name), false));
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_STREQ(field->FieldType->DescriptiveName(), c.Type) << c.Name;
		EXPECT_EQ(field->FieldOffset, c.Offset) << c.Name;
		// The transient flag is masked out, so the comparison holds whether or not that bit is
		// set.
		EXPECT_EQ(field->FieldFlags & ~uint32_t(VFLAG_Transient), c.Flags) << c.Name;
	}
}

TEST_F(ThingdefTest, PlayersHaveTheirWeaponSlots)
{
	PStruct *player = NewNativeStruct(FName("PlayerInfo"), nullptr);
	PField *field = dyn_cast<PField>(player->TypeSymbols.FindSymbol(FName("weapons"), false));
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field->FieldType->DescriptiveName(), "NativeStruct<WeaponSlots>");
	EXPECT_EQ(field->FieldOffset, offsetof(player_t, weapons));
	// The weapon slots are a native field but, unlike the sector fields above, not read-only.
	EXPECT_EQ(field->FieldFlags & ~uint32_t(VFLAG_Transient), uint32_t(VFLAG_Native));
}

TEST_F(ThingdefTest, LevelArraysAreFieldsOfLevelLocals)
{
	PStruct *levelType = NewNativeStruct(FName("LevelLocals"), nullptr);
	struct Case
	{
		const char *Name;
		size_t Offset;
		bool ReadOnly;
	} cases[] = {
		{"sectors", offsetof(FLevelLocals, sectors), false},
		{"lines", offsetof(FLevelLocals, lines), false},
		{"sides", offsetof(FLevelLocals, sides), false},
		{"vertexes", offsetof(FLevelLocals, vertexes), true},
		{"sectorportals", offsetof(FLevelLocals, sectorPortals), false},
	};
	for (const Case &c : cases)
	{
		PField *field = dyn_cast<PField>(levelType->TypeSymbols.FindSymbol(FName(c.Name), false));
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldOffset, c.Offset) << c.Name;
		// Of these five arrays, only vertexes is read-only.
		EXPECT_EQ((field->FieldFlags & VFLAG_ReadOnly) != 0, c.ReadOnly) << c.Name;
	}
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Flag bit b of the word at offset o becomes a Bool field at byte o + b/8 with BitIndex b%8. Thus
// bCANPASS (bit 12 of flags2) sits at flags2+1 with index 4, and bDONTINTERPOLATE (bit 26) at
// renderflags+3 with index 2. bINCHASE gets a field although FindFlag never returns group 2.
TEST_F(ThingdefTest, FlagsBecomeBoolFieldsOfTheirWords)
{
	struct Case
	{
		PClass *Class;
		const char *Name;
		size_t WordOffset;
		int Bit;
		uint32_t Flags;
	} cases[] = {
		{RUNTIME_CLASS(AActor), "bSOLID", offsetof(AActor, flags), 1, VFLAG_Native},
		{RUNTIME_CLASS(AActor), "bNOSECTOR", offsetof(AActor, flags), 3, VFLAG_Native | VFLAG_ReadOnly | VFLAG_Internal},
		{RUNTIME_CLASS(AActor), "bINCHASE", offsetof(AActor, flags), 13, VFLAG_Native},
		{RUNTIME_CLASS(AActor), "bCANPASS", offsetof(AActor, flags2), 12, VFLAG_Native},
		{RUNTIME_CLASS(AActor), "bFRIGHTENING", offsetof(AActor, flags8), 0, VFLAG_Native},
		{RUNTIME_CLASS(AActor), "bVISIBILITYPULSE", offsetof(AActor, effects), 6, VFLAG_Native},
		{RUNTIME_CLASS(AActor), "bDONTBOUNCEONSHOOTABLES", offsetof(AActor, bounceflags), 15, VFLAG_Native},
		{RUNTIME_CLASS(AActor), "bDONTINTERPOLATE", offsetof(AActor, renderflags), 26, VFLAG_Native},
		{RUNTIME_CLASS(AInventory), "bQUIET", offsetof(AInventory, ItemFlags), 3, VFLAG_Native},
		{RUNTIME_CLASS(AWeapon), "bEXPLOSIVE", offsetof(AWeapon, WeaponFlags), 30, VFLAG_Native},
	};
	for (const Case &c : cases)
	{
		PField *field = ClassField(c.Class, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldType, TypeBool) << c.Name;
		// The expected byte offset and bit index are derived from Bit, which here is the bit's
		// position rather than a mask.
		EXPECT_EQ(field->FieldOffset, c.WordOffset + c.Bit / 8) << c.Name;
		EXPECT_EQ(field->BitIndex, c.Bit % 8) << c.Name;
		EXPECT_EQ(field->FieldFlags & ~uint32_t(VFLAG_Transient), c.Flags) << c.Name;
	}
	// Names kept only for compatibility have no storage and no field.
	for (const char *name : {"bFIREDAMAGE", "bDONTHURTSPECIES", "bNOTRAIL", "bPICKUPFLASH"})
	{
		// Each name is checked on both AActor and AInventory.
		EXPECT_EQ(ClassField(RUNTIME_CLASS(AActor), name), nullptr) << name;
		EXPECT_EQ(ClassField(RUNTIME_CLASS(AInventory), name), nullptr) << name;
	}
}

// FindField takes a class type and matches member names ignoring case ("POS" finds pos). An AActor
// member such as health is not found through AInventory.
TEST_F(ThingdefTest, ActorFieldRecordsTakeTheMembersLayout)
{
	struct Case
	{
		PClass *Class;
		const char *Name;
		size_t Offset;
		size_t Size;
	} cases[] = {
		{RUNTIME_CLASS(AActor), "health", offsetof(AActor, health), sizeof(int)},
		{RUNTIME_CLASS(AActor), "POS", offsetof(AActor, pos), sizeof(DVector3)},
		{RUNTIME_CLASS(AActor), "Inv", offsetof(AActor, Inv), sizeof(void *)},
		{RUNTIME_CLASS(AInventory), "Amount", offsetof(AInventory, Amount), sizeof(int)},
		{RUNTIME_CLASS(AWeapon), "WeaponFlags", offsetof(AWeapon, WeaponFlags), sizeof(uint32_t)},
		{RUNTIME_CLASS(APlayerPawn), "PlayerFlags", offsetof(APlayerPawn, PlayerFlags), sizeof(uint32_t)},
	};
	for (const Case &c : cases)
	{
		const FieldDesc *field = FindField(c.Class, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldOffset, c.Offset) << c.Name;
		EXPECT_EQ(field->FieldSize, c.Size) << c.Name;
		EXPECT_EQ(field->BitValue, 0) << c.Name;
	}
	EXPECT_EQ(FindField(RUNTIME_CLASS(AInventory), "health"), nullptr);
}
#pragma GCC diagnostic pop

TEST_F(ThingdefTest, FindVMFunctionSearchesTheClassAndItsAncestors)
{
	PClass *base = RUNTIME_CLASS(DTestNode);
	PClass *child = RUNTIME_CLASS(DTestNodeA);
	// The variant's implementation is what FindVMFunction must return, both from the base class
	// and from DTestNodeA.
	VMFunction *impl = new VMNativeFunction(nullptr, FName("Probe"));
	auto *func = new PFunction(base, FName("Probe"));
	TArray<uint32_t> flags;
	TArray<FName> names;
	func->AddVariant(nullptr, flags, names, impl, 0, 0);
	base->TypeSymbols.AddSymbol(func);
	// A numeric constant with a function-like name shows that non-function symbols are skipped and
	// give null.
	base->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("NotAFunction"), TypeSInt32, 3));

	EXPECT_EQ(FindVMFunction(base, "Probe"), impl);
	// The name matches ignoring case and is found through the child. "Nothing" and DTestOther both
	// give null.
	EXPECT_EQ(FindVMFunction(child, "probe"), impl);
	EXPECT_EQ(FindVMFunction(child, "NotAFunction"), nullptr);
	EXPECT_EQ(FindVMFunction(child, "Nothing"), nullptr);
	EXPECT_EQ(FindVMFunction(RUNTIME_CLASS(DTestOther), "Probe"), nullptr);
}

} // namespace
