// The real program on the test game: a mod's KEYCONF slot commands, a
// weapon's own default slot and the configuration file's weapon section
// make up the local player's slots once the first map starts, as "setslot"
// without arguments lists them. KEYCONF naming classes that do not exist or
// are not weapons, or a slot out of range, is refused with a message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

TEST(WeaponSlotProgramTest, KeyConfWeaponsAndTheConfigurationMakeTheListedSlots)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/slots.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
	                                               "class SlotProgramGun : Weapon\n"
	                                               "{\n"
	                                               "\tDefault { Weapon.SlotNumber 3; }\n"
	                                               "\tstates { Ready: Select: Deselect: Fire: TNT1 A 1; loop; }\n"
	                                               "}\n"
	                                               "class SlotProgramRifle : SlotProgramGun { Default { Weapon.SlotNumber -1; } }\n"
	                                               "class SlotProgramCannon : SlotProgramGun { Default { Weapon.SlotNumber 10; } }\n"))
	                    .Lump("KEYCONF", TextBytes("setslot 4 NoSuchGunAnywhere Actor SlotProgramRifle\n"
	                                               "setslot 10 SlotProgramRifle\n"
	                                               "addslotdefault 2147483648 SlotProgramRifle\n"
	                                               "addslotdefault 6 NoSuchGunAnywhere\n"
	                                               "addslotdefault 6 SlotProgramCannon\n"))
	                    .Build());
	const std::string configdir = sandbox.Home() + "/.config/thyrrel";
	std::filesystem::create_directories(configdir);
	std::ofstream(configdir + "/thyrrel.ini") << "[TestPlayer.Weapons]\nSlot[8]=SlotProgramGun\nSlot[12]=SlotProgramGun\n";

	const ProgramResult result = sandbox.Run(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-file", mod, "-warp", "1", "+wait 5;setslot;wait 5;quit"},
	    {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
	EXPECT_EQ(result.termsignal, 0);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	const std::string &out = result.out;
	// While KEYCONF runs only the slot numbers and names are checked.
	EXPECT_NE(out.find("Usage: addslotdefault <slot> <weapon>\n"), std::string::npos) << out;
	EXPECT_NE(out.find("NoSuchGunAnywhere is not a weapon\n"), std::string::npos) << out;
	// Replayed when the pawn starts: the unknown name is passed over, the
	// class that is no weapon refused.
	EXPECT_NE(out.find("Can't add non-weapon Actor to weapon slots\n"), std::string::npos) << out;
	// The test game's own weapon keeps its slot 2 beside the mod's.
	EXPECT_NE(out.find("[TestPlayer.Weapons]\n"
	                   "Slot[2]=Tapper \n"
	                   "Slot[3]=SlotProgramGun \n"
	                   "Slot[4]=SlotProgramRifle \n"
	                   "Slot[6]=SlotProgramCannon \n"
	                   "Slot[8]=SlotProgramGun \n"),
	    std::string::npos)
	    << out;
}

} // namespace
