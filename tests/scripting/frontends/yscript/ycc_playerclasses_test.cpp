// A mod's script reaches the player classes and pawns through the engine
// archive's declarations: the natives of PlayerClass, the display name of a
// pawn class, and a pawn's fields and natives.

#include "ycc_compiler_testing.h"

#include <string>

#include "player/d_player.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmframe.h"
#include "support/archive_builder.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

// The function objects the script compiler made for the struct's natives.
extern VMNativeFunction *_PlayerClass_CheckSkin_VMPtr;
extern VMNativeFunction *_PlayerClass_EnumColorSets_VMPtr;
extern VMNativeFunction *_PlayerClass_GetColorSetName_VMPtr;

namespace
{

// Two pawn classes and a probe class. The colour sets are declared as 4 and then 1, and the first
// test expects them listed as 1 and then 4, so the listing does not follow the declaration order.
// Body puts each check at its own decimal place. The health sum goes in the hundreds, plus
// MaxHealth. ForwardMove adds 100000 and ResetAirSupply adds 1000000. Body also writes JumpZ and a
// Slot entry, which the C++ side reads back.
constexpr const char *PlayerClassesProbeScript =
    "version \"2.4\"\n"
    "class PlayerClassesProbePawn : PlayerPawn\n"
    "{\n"
    "\tdefault\n\t{\n\t\tPlayer.DisplayName \"Probe Pawn\";\n"
    "\t\tPlayer.ColorSet 4, \"Four\", 0x70, 0x7f, 0x72;\n"
    "\t\tPlayer.ColorSet 1, \"One\", 0x70, 0x7f, 0x72;\n\t}\n"
    "}\n"
    "class PlayerClassesProbeBody : PlayerPawn\n"
    "{\n"
    "\tdefault\n\t{\n\t\tPlayer.DisplayName \"Probe Body\";\n\t\tPlayer.MaxHealth 90;\n"
    "\t\tPlayer.ForwardMove 0.5, 0.25;\n\t}\n"
    "}\n"
    "class PlayerClassesProbe : Actor\n"
    "{\n"
    // The pawn's fields and natives, each at its own scale.
    "\tstatic int Body(PlayerPawn p)\n"
    "\t{\n"
    "\t\tp.JumpZ = 9;\n"
    "\t\tp.Slot[3] = 'Third';\n"
    "\t\tint result = p.GetMaxHealth(true) * 100 + p.MaxHealth;\n"
    "\t\tif (p.ForwardMove1 == 0.5 && p.ForwardMove2 == 0.25) result += 100000;\n"
    "\t\tif (!p.ResetAirSupply(false)) result += 1000000;\n"
    "\t\treturn result;\n"
    "\t}\n"
    "\tstatic String Display()\n"
    "\t{\n"
    "\t\treturn PlayerPawn.GetPrintableDisplayName('PlayerClassesProbePawn');\n"
    "\t}\n"
    "}\n";

class YScriptPlayerClassesTest : public YCCCompilerTest
{
protected:
	// The player-class and colour-set lists are global. They are saved and emptied before the
	// archive loads, so only what this script adds is in them. TearDown puts the saved lists back.
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		SavedClasses = PlayerClasses;
		SavedColorSets = ColorSets;
		PlayerClasses.Clear();
		ColorSets.Clear();
	}
	void TearDown() override
	{
		PlayerClasses = SavedClasses;
		ColorSets = SavedColorSets;
		// Building the pending function list may print, so its output is captured and dropped.
		// After that, the archive is unloaded and the VM is marked not operational, so the next
		// case loads from scratch.
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	TempDir Dir;
	std::string Error;
	std::string Printed;
	TArray<FPlayerClass> SavedClasses;
	TArray<FPlayerClassColorSet> SavedColorSets;
};

// The natives the archive declares on PlayerClass are bound to the
// engine's, and answer for the entry they are called on.
TEST_F(YScriptPlayerClassesTest, TheArchiveBindsTheClassNativesAndADisplayNameReachesAScript)
{
	// The test loads the archive itself, and every later lookup depends on it. Loading it reports
	// an empty Error only when the script compiled, and Printed then holds what the load printed.
	LoadScriptArchive(Dir, "probe.wad", PlayerClassesProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	auto *pawn = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass("PlayerClassesProbePawn")));
	ASSERT_NE(pawn, nullptr);
	ASSERT_NE(_PlayerClass_CheckSkin_VMPtr, nullptr);
	ASSERT_NE(_PlayerClass_EnumColorSets_VMPtr, nullptr);
	ASSERT_NE(_PlayerClass_GetColorSetName_VMPtr, nullptr);

	// This entry is for the probe pawn and lists only skin 6, so CheckSkin should answer 1 for
	// skin 6 and 0 for skin 7.
	FPlayerClass entry{pawn, PCLASS_NOMENU};
	entry.Skins.Push(6);
	for (int skin : {6, 7})
	{
		// The entry is the native's first parameter, passed by address, and the skin number
		// follows it. One int comes back.
		VMValue params[2] = {VMValue(static_cast<void *>(&entry)), VMValue(skin)};
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(_PlayerClass_CheckSkin_VMPtr, params, 2, &ret, 1);
		EXPECT_EQ(result, skin == 6 ? 1 : 0) << skin;
	}
	// The class's colour sets, from its "player.colorset" properties.
	TArray<int> sets;
	{
		// EnumColorSets returns nothing. It fills the array whose address is passed with the
		// numbers of the colour sets the pawn declared.
		VMValue params[2] = {VMValue(static_cast<void *>(&entry)), VMValue(static_cast<void *>(&sets))};
		GlobalVMStack.Call(_PlayerClass_EnumColorSets_VMPtr, params, 2, nullptr, 0);
	}
	ASSERT_EQ(sets.Size(), 2u);
	EXPECT_EQ(sets[0], 1);
	EXPECT_EQ(sets[1], 4);
	// Set 4 is declared with the name Four. Set 2 is not declared, so its name comes back as
	// NAME_None.
	for (int set : {4, 2})
	{
		VMValue params[2] = {VMValue(static_cast<void *>(&entry)), VMValue(set)};
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(_PlayerClass_GetColorSetName_VMPtr, params, 2, &ret, 1);
		// The native returns the name's index as an int, which is turned back into an FName for
		// the comparison.
		EXPECT_EQ(FName(ENamedName(result)), set == 4 ? FName("Four") : FName(NAME_None)) << set;
	}

	VMFunction *display = PClass::FindFunction(FName("PlayerClassesProbe"), FName("Display"));
	ASSERT_NE(display, nullptr);
	FString name;
	VMReturn ret;
	ret.StringAt(&name);
	// Display is static and takes no parameters. It returns the pawn class's display name as a
	// string.
	GlobalVMStack.Call(display, nullptr, 0, &ret, 1);
	EXPECT_STREQ(name.GetChars(), "Probe Pawn");
}

TEST_F(YScriptPlayerClassesTest, AScriptReadsAndWritesAPawnsFieldsAndCallsItsNatives)
{
	LoadScriptArchive(Dir, "probe.wad", PlayerClassesProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	auto *bodyclass = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass("PlayerClassesProbeBody")));
	ASSERT_NE(bodyclass, nullptr);
	VMFunction *probe = PClass::FindFunction(FName("PlayerClassesProbe"), FName("Body"));
	ASSERT_NE(probe, nullptr);
	// This is a new pawn of the body class, with MaxHealth 90 from its defaults. Stamina 3 and
	// BonusHealth 4 are set here, so GetMaxHealth(true) should give 90 + 3 + 4 = 97.
	auto *body = static_cast<APlayerPawn *>(bodyclass->CreateNew());
	body->stamina = 3;
	body->BonusHealth = 4;
	VMValue params[1] = {VMValue(static_cast<DObject *>(body))};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	// With these values, the health gives 97 * 100 + 90 = 9790. Both forward-move values add
	// 100000, and a false ResetAirSupply adds 1000000, for 1109790 in all.
	GlobalVMStack.Call(probe, params, 1, &ret, 1);
	// A body without a player was not drowning.
	EXPECT_EQ(result, 1000000 + 100000 + 97 * 100 + 90);
	// The script's writes to the pawn show up in the C++ object.
	EXPECT_EQ(body->JumpZ, 9.);
	EXPECT_EQ(body->Slot[3], FName("Third"));
	// The pawn belongs to this case alone, so it is destroyed before the fixture tears down.
	body->Destroy();
}

} // namespace
