// The program refuses, at start-up, a mod's weapon class that has some but
// not all of the four states every weapon needs, naming the first missing
// one; a class with all four, or none, loads.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

// Writes a base game WAD and a mod WAD whose YSCRIPT lump declares seven Weapon classes, runs the
// program on both with -norun in a sandbox, and reads its combined output. Four classes have some
// but not all of Ready, Select, Deselect and Fire, and each must get one error naming the first
// missing state in that order; for example, OnlyReady is missing Select. NoneOfThem, AllFour and
// Inherits, which takes its other states from AllFour, must get none.
TEST(WeaponProgramTest, AWeaponClassWithSomeOfTheFourStatesNeedsAll)
{
	ProgramSandbox sandbox;
	const std::string base = sandbox.WorkDir() + "/yelk2.wad";
	WriteBytes(base, BaseGameWad(BaseGameKind::MapNumbered, BaseGamePlayerClass()));
	const std::string mod = sandbox.WorkDir() + "/mod.wad";
	WriteBytes(mod,
	    WadBuilder()
	        .Lump("YSCRIPT", TextBytes("version \"2.4\"\n"
	                                   "class NoneOfThem : Weapon { states { Spawn: TNT1 A -1; stop; } }\n"
	                                   "class OnlyReady : Weapon { states { Ready: TNT1 A 1; loop; } }\n"
	                                   "class LacksReady : Weapon { states { Select: Deselect: Fire: TNT1 A 1; loop; } }\n"
	                                   "class LacksDeselect : Weapon { states { Ready: Select: Fire: TNT1 A 1; loop; } }\n"
	                                   "class LacksFire : Weapon { states { Ready: Select: Deselect: TNT1 A 1; loop; } }\n"
	                                   "class AllFour : Weapon { states { Ready: Select: Deselect: Fire: TNT1 A 1; loop; } }\n"
	                                   "class Inherits : AllFour { states { Fire: TNT1 B 1; goto Ready; } }\n"))
	        .Build());
	const ProgramResult result = sandbox.Run({"-iwad", base, "-file", mod, "-norun"});
	// The program must end by exiting, not by a signal.
	EXPECT_EQ(result.termsignal, 0);
	// Start-up ends with the compiler's errors.
	EXPECT_NE(result.exitcode, 0);
	// Messages may go to either stream, so both are searched.
	const std::string said = result.out + result.err;
	for (const char *message :
	    {"Weapon OnlyReady doesn't define a select state.", "Weapon LacksReady doesn't define a ready state.",
	        "Weapon LacksDeselect doesn't define a deselect state.", "Weapon LacksFire doesn't define a fire state."})
	{
		EXPECT_NE(said.find(message), std::string::npos) << message << "\n" << said;
	}
	for (const char *fine : {"NoneOfThem", "AllFour", "Inherits"})
	{
		// The class name followed by a space after "Weapon " would start an error line for it.
		EXPECT_EQ(said.find(std::string("Weapon ") + fine + " "), std::string::npos) << fine;
	}
	// The total must be four, one error for each incomplete class.
	EXPECT_NE(result.err.find("4 errors"), std::string::npos) << result.err;
}

} // namespace
