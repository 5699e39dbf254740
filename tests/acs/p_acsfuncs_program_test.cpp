// Built-in functions in the real program: enter scripts of a mod's library
// call them on the entering player with the engine's own item classes and
// the test game's ammunition. A script whose check holds keeps waiting, so
// the script list shows which checks held.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"
#include "support/testgame_mod_run.h"
#include "writers/acs_assembler.h"

namespace
{

TEST(ACSFunctionsProgram, EnterScriptsCallTheBuiltInFunctionsOnThePlayer)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/funcs.wad";
	AcsAssembler library(AcsAssembler::Header::Enhanced);
	library.String("Pellets").String("None").String("Plating");
	auto call = [&](int function, int argc) -> AcsAssembler & {
		return library.Op(351).Index(uint32_t(argc)).Int(function);
	};
	auto push = [&](int32_t value) -> AcsAssembler & { return library.Op(3).Int(value); };
	auto pushString = [&](int32_t index) -> AcsAssembler & { return library.Op(3).Int(index).Op(225); };
	auto waitIfTrue = [&](const char *wait) {
		library.Op(79).LabelRef("end").Label(wait).Op(56).Int(1).Op(52).LabelRef(wait);
	};

	// Script 20: air supply of player 0, set and read in one tic.
	library.Label("air");
	push(0);
	push(100);
	call(17, 2);
	push(0);
	call(16, 1);
	library.Op(14);
	push(101);
	library.Op(19);
	waitIfTrue("wait20");

	// Script 21: the test game's ammunition has a maximum above 0.
	library.Label("max");
	library.Op(144).Int(0).Int(5);
	push(0);
	pushString(0);
	call(93, 2);
	push(0);
	library.Op(22);
	waitIfTrue("wait21");

	// Script 22: the player drops the test game's ammunition as an item
	// of the level; a name that is no class drops nothing.
	library.Label("drop");
	push(0);
	pushString(0);
	call(74, 2);
	push(0);
	pushString(1);
	call(74, 2);
	library.Op(14);
	push(1);
	library.Op(19);
	waitIfTrue("wait22");

	// Script 23: a new player wears no armour: kind 0 reads "None".
	library.Label("armor");
	push(0);
	call(81, 1);
	pushString(1);
	call(63, 2);
	push(0);
	library.Op(19);
	waitIfTrue("wait23");

	// Script 24: the player's class is an actor class by name, and a name
	// nobody uses is none.
	library.Label("class");
	push(0);
	call(68, 1);
	call(200, 1);
	push(0x7FFFF00);
	call(200, 1);
	library.Op(14);
	push(1);
	library.Op(19);
	waitIfTrue("wait24");

	// Script 25: the test game's plating worn (50 points at half): kind 2
	// reads 32768 and kind 1 50, and 19 gives player 0's amount for the
	// armour's type, which the plating leaves unnamed.
	library.Label("worn");
	library.Op(144).Int(2).Int(1);
	push(2);
	call(81, 1);
	push(1);
	call(81, 1);
	library.Op(14);
	pushString(1);
	push(0);
	call(19, 2);
	library.Op(14);
	push(32768 + 50 + 50);
	library.Op(19);
	waitIfTrue("wait25");

	// Script 26, after 25: no amount for another type's name.
	library.Label("other");
	library.Op(56).Int(2);
	pushString(2);
	push(0);
	call(19, 2);
	push(0);
	library.Op(19);
	push(2);
	call(81, 1);
	push(32768);
	library.Op(19);
	library.Op(70);
	waitIfTrue("wait26");

	library.Label("end").Op(1);
	library.Script(20, 4, 0, "air")
	    .Script(21, 4, 0, "max")
	    .Script(22, 4, 0, "drop")
	    .Script(23, 4, 0, "armor")
	    .Script(24, 4, 0, "class")
	    .Script(25, 4, 0, "worn")
	    .Script(26, 4, 0, "other");
	WriteBytes(mod, WadBuilder()
	                    .Marker("A_START")
	                    .Lump("FUNCLIB", library.Build())
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("FUNCLIB\n"))
	                    .Build());
	const ModRun run = RunTestGameWithMod(sandbox, mod, {"-warp", "1", "+wait 20;scriptstat;quit"});
	const std::string &said = run.Said;
	EXPECT_TRUE(EndedCleanly(run));
	for (const char *script : {"script 20: Delayed", "script 21: Delayed", "script 22: Delayed", "script 23: Delayed",
	         "script 24: Delayed", "script 25: Delayed", "script 26: Delayed"})
		EXPECT_NE(said.find(script), std::string::npos) << script << "\n" << said;
}

} // namespace
