// The DEHSUPP lump: where it may come from, its sections and checks, and
// the lifetime of the tables read from it.

#include "dehacked_testing.h"

namespace
{

// Tests reading the DEHSUPP support lump. Each test loads archives and then either calls
// ReadDehSupport through Read or runs a patch through Apply, and inspects the global tables
// afterwards. A direct read takes a reference, so each such test ends with ReleaseDehSupport.
// Patches take and drop their own reference, and DehSupportRefs shows whether it came back to 0.
class DehSuppTest : public DehackedTest
{
protected:
	// Takes a reference as a patch does; what it printed.
	std::string Read(bool &ok)
	{
		testing::internal::CaptureStdout();
		ok = ReadDehSupport();
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(DehSuppTest, BrokenLumps)
{
	// DehHeir derives from the monster class but defines no states, so mapping its Spawn label
	// yields an invalid range.
	PClassActor *heir = NewActorClass(C.Monster, "DehHeir");
	DefineStates(heir, {});
	const std::string monster = ClassName(C.Monster);
	struct Case
	{
		std::string Lump;
		std::string Message;
	};
	// Each lump holds one fault: an unknown name, a sprite name that is not 4 characters, a state
	// label or count that does not fit the class, bit values 32 and -1, flag word 3, a wrong item
	// kind, an unknown section, or a second section with no ';' after the first closing brace.
	const Case cases[] = {
		{"ActionList { Nonexistent };", "Unknown code pointer 'Nonexistent'"},
		{"OrgSprNames { \"ABC\" };", "Invalid sprite name 'ABC' (must be 4 characters)"},
		{"OrgSprNames { \"ABCDE\" };", "Invalid sprite name 'ABCDE' (must be 4 characters)"},
		{"StateMap { NoSuchClass, Spawn, 1 };", "Can't find type NoSuchClass"},
		{"StateMap { Thinker, Spawn, 1 };", "Thinker is not an actor"},
		{"StateMap { " + monster + ", Nowhere, 1 };", "Invalid state 'Nowhere' in '" + monster + "'"},
		{"StateMap { " + monster + ", Spawn, 4 };", "Invalid state range in '" + monster + "'"},
		{"StateMap { " + monster + ", See, -1 };", "Invalid state range in '" + monster + "'"},
		{"StateMap { " + ClassName(heir) + ", Spawn, 1 };", "Invalid state range in '" + ClassName(heir) + "'"},
		{"InfoNames { Nothing };", "Unknown actor type 'Nothing'"},
		{"ThingBits { 32, 0, X };", "Invalid bit value 32"},
		{"ThingBits { -1, 0, X };", "Invalid bit value -1"},
		{"ThingBits { 1, 3, X };", "Invalid flag word 3"},
		{"AmmoNames { " + monster + " };", "Unknown ammo type '" + monster + "'"},
		{"WeaponNames { " + monster + " };", "Unknown weapon type '" + monster + "'"},
		{"Weird { };", "Unknown section 'Weird'"},
		{"InfoNames { } Aliases { };", "Expected ';'"},
	};
	for (const Case &c : cases)
	{
		LoadFiles(c.Lump);
		bool applied = true;
		std::string out = Apply(Bex("Misc 0\nInitial Health = 120\n"), &applied);
		EXPECT_FALSE(applied) << c.Lump;
		EXPECT_TRUE(Has(out, c.Message)) << c.Lump << "\n" << out;
		// A failed read must print the load failure, leave health at 100, drop the reference and
		// empty any table it had started to fill.
		EXPECT_TRUE(Has(out, "Could not load DEH support data\n")) << out;
		EXPECT_EQ(deh.StartHealth, 100) << c.Lump;
		EXPECT_EQ(DehSupportRefs, 0);
		EXPECT_EQ(InfoNames.Size(), 0u);
		// The archives are cleared so that the next case loads only its own lump.
		Wads.DeleteAll();
	}
}

TEST_F(DehSuppTest, IncompatiblePointersWarnButStayListed)
{
	// The NULL entry becomes a null slot, and every named pointer keeps its position, including
	// the two that only warn.
	LoadFiles("ActionList { NULL, NeedsArg, Virtual, Scream, };\nAliases { };");
	bool ok = false;
	std::string out = Read(ok);
	EXPECT_TRUE(ok);
	EXPECT_TRUE(Has(out, "Incompatible code pointer 'NeedsArg'")) << out;
	EXPECT_TRUE(Has(out, "Incompatible code pointer 'Virtual'")) << out;
	EXPECT_FALSE(Has(out, "'Scream'")) << out;
	ASSERT_EQ(ActionList.Size(), 4u);
	EXPECT_EQ(ActionList[0], nullptr);
	// Entries are looked up under the listed name with an A_ prefix.
	EXPECT_EQ(ActionList[1]->Ident, FName("A_NeedsArg"));
	EXPECT_EQ(ActionList[3]->Ident, FName("A_Scream"));
	ReleaseDehSupport();
}

TEST_F(DehSuppTest, AModsOwnLumpDisablesEveryPatch)
{
	// A DEHSUPP lump inside a loaded mod is enough to refuse every patch.
	Bytes mod = WadBuilder().Lump("DEHSUPP", TextBytes(SmallDehSupport(C))).Build();
	LoadSmall({mod});
	bool applied = true;
	std::string out = Apply(Bex("Misc 0\nInitial Health = 120\n"), &applied);
	EXPECT_FALSE(applied);
	EXPECT_TRUE(Has(out, "Warning: DEHSUPP no longer supported. DEHACKED patch disabled.\n")) << out;
	EXPECT_EQ(deh.StartHealth, 100);
}

TEST_F(DehSuppTest, TablesOfTheSmallLump)
{
	LoadSmall();
	bool ok = false;
	Read(ok);
	ASSERT_TRUE(ok);
	EXPECT_EQ(InfoNames.Size(), 3u);
	EXPECT_EQ(InfoNames[1], C.Pickup);
	ASSERT_EQ(StateMap.Size(), 2u);
	EXPECT_EQ(StateMap[0].Count, 3);
	EXPECT_FALSE(StateMap[0].OwnerIsItem);
	EXPECT_TRUE(StateMap[1].OwnerIsItem);
	ASSERT_EQ(SoundMap.Size(), 3u);
	EXPECT_EQ(SoundMap[1].GetIndex(), S_FindSound("test/two"));
	ASSERT_EQ(ThingBits.Size(), 14u);
	EXPECT_STREQ(ThingBits[2].Mnemonic, "STEALTH");
	EXPECT_EQ(ThingBits[2].BitIndex, 30);
	EXPECT_EQ(ThingBits[4].Word, 2);
	ASSERT_EQ(RenderStyles.Size(), 4u);
	EXPECT_EQ(RenderStyles[1].StyleNumber, 6);
	EXPECT_STREQ(OrgSprNames[2].c, "WEAP");
	EXPECT_EQ(AmmoNames.Size(), 6u);
	EXPECT_EQ(AmmoNames[5], nullptr);
	EXPECT_EQ(WeaponNames[1], C.Looping);
	ASSERT_EQ(Aliases.Size(), 9u);
	EXPECT_STREQ(Aliases[4].AliasName, "A_Alias4");
	EXPECT_EQ(Aliases[4].Function, FName("A_Mbf4"));
	EXPECT_EQ(Aliases[4].ArgCount, 2);
	EXPECT_NE(PristineStrings, nullptr);
	// The unchanged-sprite count is taken from the sprite table as it stands when the lump is
	// read.
	EXPECT_EQ(NumUnchangedSprites, int(sprites.Size()));
	ReleaseDehSupport();
}

TEST_F(DehSuppTest, FramesCountFromOneAcrossRows)
{
	LoadSmall();
	bool ok = false;
	Read(ok);
	ASSERT_TRUE(ok);
	struct Case
	{
		int Frame;
		FState *State;
	};
	// Frame numbers start at 1. The monster row's 3 states take frames 1 to 3 and the item row
	// starts at 4, so frame 7 is its fourth state and frame 8 is past the end. Frames 0 and -1
	// find nothing.
	const Case cases[] = {
		{0, nullptr},
		{-1, nullptr},
		{1, &C.Monster->StateArray[0]},
		{3, &C.Monster->StateArray[2]},
		{4, &C.Pickup->StateArray[0]},
		{7, &C.Pickup->StateArray[3]},
		{8, nullptr},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FindDehState(c.Frame), c.State) << c.Frame;
	// Item frames touch their class, once.
	EXPECT_EQ(TouchedActors.Size(), 1u);
	// Looking up another item frame must not add the class a second time.
	FindDehState(5);
	ASSERT_EQ(TouchedActors.Size(), 1u);
	EXPECT_EQ(TouchedActors[0], C.Pickup);
	ReleaseDehSupport();
}

TEST_F(DehSuppTest, StylesByName)
{
	LoadSmall();
	bool ok = false;
	Read(ok);
	DeveloperLevel level(1);
	// Style names match regardless of case.
	EXPECT_EQ(FindStyle("translucent"), 6);
	EXPECT_EQ(FindStyle("Beyond"), 20);
	testing::internal::CaptureStdout();
	// An unknown name returns -1 and, at developer level 1, prints a notice.
	EXPECT_EQ(FindStyle("Nope"), -1);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown render style Nope\n");
	ReleaseDehSupport();
}

TEST_F(DehSuppTest, ReleaseKeepsWhatPatchCompletionNeeds)
{
	LoadSmall();
	Apply(Bex("Frame 5\nDuration = 9\n"));
	// After the patch the reference count is back to 0 and the lookup tables are emptied. The
	// frame map, the weapon names and the touched classes stay filled.
	EXPECT_EQ(DehSupportRefs, 0);
	for (unsigned size : {InfoNames.Size(), SoundMap.Size(), ThingBits.Size(), RenderStyles.Size(),
	         OrgSprNames.Size(), OrgHeights.Size(), CodePConv.Size(), ActionList.Size(), AmmoNames.Size(),
	         Aliases.Size()})
		EXPECT_EQ(size, 0u);
	EXPECT_EQ(PristineStrings, nullptr);
	EXPECT_EQ(UnchangedSpriteNames, nullptr);
	EXPECT_EQ(StateMap.Size(), 2u);
	EXPECT_EQ(WeaponNames.Size(), 2u);
	EXPECT_EQ(TouchedActors.Size(), 1u);
}

TEST_F(DehSuppTest, ASecondPatchKeepsTheFrameNumbers)
{
	LoadSmall();
	Apply(Bex("Frame 5\nDuration = 9\n"));
	// Frames 5 and 6 land on the item's second and third states, so the second patch numbers
	// frames the same way the first one did.
	Apply(Bex("Frame 6\nDuration = 11\n"));
	EXPECT_EQ(StateMap.Size(), 2u);
	EXPECT_EQ(C.Pickup->StateArray[1].Tics, 9);
	EXPECT_EQ(C.Pickup->StateArray[2].Tics, 11);
}

} // namespace

namespace
{

TEST_F(DehSuppTest, APatchedLabelDoesNotBreakTheNextPatch)
{
	LoadSmall();
	// Setting a thing's initial frame changes a state label. The next patch must still map frame 4
	// to the item's first state.
	Apply(Bex("Thing 2\nInitial frame = 2\n"));
	bool applied = false;
	std::string out = Apply(Bex("Frame 4\nDuration = 13\n"), &applied);
	EXPECT_TRUE(applied) << out;
	EXPECT_EQ(C.Pickup->StateArray[0].Tics, 13);
}

} // namespace

#include "support/program_runner.h"

namespace
{

// The engine's own archive carries a DEHSUPP that reads cleanly and names
// the engine's render styles.
TEST_F(DehSuppTest, TheEngineArchivesLumpReads)
{
	// Only the engine archive is loaded, so its DEHSUPP is the one that is read.
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	bool ok = false;
	std::string out = Read(ok);
	EXPECT_TRUE(ok) << out;
	EXPECT_FALSE(Has(out, "Script error")) << out;
	// The engine's lump lists 14 render styles, while the item and frame tables stay empty.
	EXPECT_EQ(RenderStyles.Size(), 14u);
	EXPECT_EQ(FindStyle("Translucent"), 6);
	EXPECT_EQ(FindStyle("AddShaded"), 13);
	EXPECT_EQ(InfoNames.Size(), 0u);
	EXPECT_EQ(StateMap.Size(), 0u);
	ReleaseDehSupport();
}

} // namespace
