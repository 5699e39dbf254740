// A mod's script reaches the player record and its weapon layers through
// the engine archive's declarations: PlayerInfo's fields and natives and
// PSprite's fields and natives.

#include "ycc_compiler_testing.h"

#include <string>

#include "gameflow/g_players.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmframe.h"
#include "support/archive_builder.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

// Loads a script archive whose class has two static functions, calls them through the VM stack on
// players[0], and checks both their return values and what they write back into the C++ player
// record. Probe packs several checks into one integer, scaling each part so it lands in its own
// digits. Commands does the same with every member of both tic commands. A third test compiles a
// script that writes to a command member and expects the compiler to reject it. The fixture resets
// the player fields these tests touch after each one.
constexpr const char *PlayerNativesScript =
    "version \"2.4\"\n"
    "class LayerProbe : Actor\n"
    "{\n"
    "\tstatic int Probe(PlayerInfo p)\n"
    "\t{\n"
    "\t\tp.SetLogText(\"probed\");\n"
    "\t\tp.health = 55;\n"
    "\t\tPSprite made = p.GetPSprite(7);\n"
    "\t\tif (made == null) return -1;\n"
    "\t\tmade.x = 7.5;\n"
    "\t\tmade.bFlip = true;\n"
    "\t\tPSprite found = p.FindPSprite(7);\n"
    "\t\tif (found == null || p.FindPSprite(8) != null) return -2;\n"
    "\t\treturn found.ID * 1000 + p.frags[2] * 10 + p.GetTeam() + p.psprites.ID;\n"
    "\t}\n"
    // Every member of both commands, each at its own scale, so that a
    // member read from the wrong place shows.
    "\tstatic int Commands(PlayerInfo p)\n"
    "\t{\n"
    "\t\treturn p.cmd.buttons + p.cmd.pitch * 2 + p.cmd.yaw * 4 + p.cmd.roll * 8\n"
    "\t\t\t+ p.cmd.forwardmove * 16 + p.cmd.sidemove * 32 + p.cmd.upmove * 64\n"
    "\t\t\t+ p.original_cmd.buttons * 1000 + p.original_cmd.upmove * 100000;\n"
    "\t}\n"
    "}\n";

class YScriptPlayerNativesTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		// Both script classes derive from Actor, so the actor classes are readied before any test
		// loads its archive.
		EnsureActorClasses();
	}
	void TearDown() override
	{
		// Layers are destroyed while the weapon pointer is still set, and the player fields are
		// cleared so later tests on players[0] start from zero.
		players[0].DestroyPSprites();
		players[0].ReadyWeapon = nullptr;
		players[0].LogText = "";
		players[0].health = 0;
		players[0].frags[2] = 0;
		players[0].cmd = {};
		players[0].original_cmd = {};
		testing::internal::CaptureStdout();
		// Pending functions are built with their console output captured and dropped, before the
		// archives that declared them are deleted.
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(YScriptPlayerNativesTest, AScriptReadsAndChangesThePlayerAndItsLayers)
{
	LoadScriptArchive(Dir, "probe.wad", PlayerNativesScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	VMFunction *probe = PClass::FindFunction(FName("LayerProbe"), FName("Probe"));
	ASSERT_NE(probe, nullptr);

	// The test checks that the new layer's Caller is this weapon, so GetPSprite ties the layers it
	// makes to ReadyWeapon.
	auto *weapon = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	players[0].ReadyWeapon = weapon;
	players[0].frags[2] = 4;
	VMValue params[1] = {VMValue(static_cast<void *>(&players[0]))};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	// The expected 7302 is built as 7000 from the found layer's ID, 40 from frags[2], 255 from
	// GetTeam, and 7 from the list's head.
	GlobalVMStack.Call(probe, params, 1, &ret, 1);

	// 7 the layer, 4 frags, 255 no team, 7 the list's head.
	EXPECT_EQ(result, 7000 + 40 + 255 + 7);
	EXPECT_EQ(players[0].health, 55);
	EXPECT_STREQ(players[0].LogText.GetChars(), "probed");
	DPSprite *layer = players[0].FindPSprite(7);
	ASSERT_NE(layer, nullptr);
	EXPECT_EQ(layer->Caller, weapon);
	EXPECT_EQ(layer->x, 7.5);
	// The script's bFlip write shows up as PSPF_FLIP added to the flags the new layer starts with.
	EXPECT_EQ(layer->Flags, 0xF | PSPF_FLIP);

	// Without a ready weapon the script sees no layer made.
	players[0].DestroyPSprites();
	players[0].ReadyWeapon = nullptr;
	// With no ready weapon, GetPSprite returns null, so Probe returns -1 right after the health
	// and log writes and makes no layer.
	GlobalVMStack.Call(probe, params, 1, &ret, 1);
	EXPECT_EQ(result, -1);
	EXPECT_EQ(players[0].psprites, nullptr);
	weapon->Destroy();
}

TEST_F(YScriptPlayerNativesTest, AScriptReadsBothTicCommandsAndSeesTheUserSettingsInPlace)
{
	LoadScriptArchive(Dir, "probe.wad", PlayerNativesScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	VMFunction *commands = PClass::FindFunction(FName("LayerProbe"), FName("Commands"));
	ASSERT_NE(commands, nullptr);

	// Brace order is buttons, pitch, yaw, roll, forwardmove, sidemove, upmove. Summed:
	// 1+4+12+32+80+192-448 = -127, then 9000 and 300000 are added for 308873.
	players[0].cmd.ucmd = {1, 2, 3, 4, 5, 6, -7};
	// The network's consistency word after the user command stays unseen.
	players[0].cmd.consistancy = 0x7777;
	// Only buttons (9) and upmove (3) of this command are read, each at a scale that no other term
	// reaches.
	players[0].original_cmd = {9, 0, 0, 0, 0, 0, 3};
	VMValue params[1] = {VMValue(static_cast<void *>(&players[0]))};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	GlobalVMStack.Call(commands, params, 1, &ret, 1);
	EXPECT_EQ(result, 1 + 2 * 2 + 3 * 4 + 4 * 8 + 5 * 16 + 6 * 32 - 7 * 64 + 9 * 1000 + 3 * 100000);

	// The user settings are declared over the record's own map, read-only.
	auto *info = dyn_cast<PStruct>(
	    dyn_cast<PSymbolType>(Namespaces.RootNamespace->NamespaceSymbols.FindSymbol(FName("PlayerInfo"), true))
	        ->NamedType);
	ASSERT_NE(info, nullptr);
	auto *userinfo = dyn_cast<PField>(info->TypeSymbols.FindSymbol(FName("userinfo"), false));
	ASSERT_NE(userinfo, nullptr);
	// Equal offset and size show the field lies directly over player_t's own userinfo, not over a
	// copy.
	EXPECT_EQ(userinfo->FieldOffset, offsetof(player_t, userinfo));
	EXPECT_EQ(userinfo->FieldType->Size, sizeof(userinfo_t));
	EXPECT_NE(userinfo->FieldFlags & VFLAG_ReadOnly, 0u);
	auto *cmd = dyn_cast<PField>(info->TypeSymbols.FindSymbol(FName("cmd"), false));
	ASSERT_NE(cmd, nullptr);
	EXPECT_NE(cmd->FieldFlags & VFLAG_ReadOnly, 0u);
}

TEST_F(YScriptPlayerNativesTest, TheCommandsAreReadOnlyToScripts)
{
	LoadScriptArchive(Dir, "probe.wad",
	    "version \"2.4\"\n"
	    "class CommandWriter : Actor\n"
	    "{\n"
	    "\tstatic void Write(PlayerInfo p) { p.cmd.buttons = 1; }\n"
	    "}\n",
	    Error, Printed);
	EXPECT_NE(Error, "");
	// The read-only flag checked above shows here as an assignment error at compile time.
	EXPECT_NE(Printed.find("Expression must be a modifiable value"), std::string::npos) << Printed;
}

} // namespace
