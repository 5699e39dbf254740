// Dropping held items and reading worn armour through the built-in
// functions in the real program: enter scripts of a mod's library act on
// the entering player with the test game's ammunition and items of the
// mod's own script. A script whose checks all hold keeps waiting, so the
// script list shows which held.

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

// A charm its holder may not drop, a census of the items lying in the
// level, and a mail that, picked up, makes the wearer's armour of its own
// named type with every absorption field set.
constexpr const char *ItemScript = R"(version "2.4"

class StuckCharm : Inventory
{
	default
	{
		Inventory.MaxAmount 5;
		+INVENTORY.UNDROPPABLE
	}
	states
	{
	Spawn:
		PLAT A -1;
		stop;
	}
}

// What of an item class lies in the level, out of anyone's hands: the
// amounts of its items added up.
class ItemCensus
{
	static int Lying(Name cls)
	{
		int total = 0;
		let it = ThinkerIterator.Create("Inventory");
		for (Thinker t = it.Next(); t != null; t = it.Next())
		{
			let item = Inventory(t);
			if (item != null && item.Owner == null && item.GetClassName() == cls)
				total += item.Amount;
		}
		return total;
	}
}

class TestMail : Inventory
{
	states
	{
	Spawn:
		PLAT A -1;
		stop;
	}
	override bool TryPickup(Actor toucher)
	{
		let armor = BasicArmor(toucher.FindInventory("BasicArmor"));
		if (armor == null)
			return false;
		armor.Amount = 80;
		armor.MaxAmount = 100;
		armor.SavePercent = 0.375;
		armor.ArmorType = 'TestMail';
		armor.MaxAbsorb = 12;
		armor.MaxFullAbsorb = 34;
		armor.ActualSaveAmount = 56;
		Destroy();
		return true;
	}
}
)";

TEST(ACSFunctionsProgram, ItemsAreDroppedAndNamedArmourIsRead)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/items.wad";
	AcsAssembler library(AcsAssembler::Header::Enhanced);
	// 0 Pellets, 1 StuckCharm, 2 TestMail, 3 SquareKey, 4 Plating, 5 and 6
	// the census.
	library.String("Pellets").String("StuckCharm").String("TestMail").String("SquareKey").String("Plating");
	library.String("ItemCensus").String("Lying");
	auto call = [&](int function, int argc) -> AcsAssembler & {
		return library.Op(351).Index(uint32_t(argc)).Int(function);
	};
	auto push = [&](int32_t value) -> AcsAssembler & { return library.Op(3).Int(value); };
	auto pushString = [&](int32_t index) -> AcsAssembler & { return library.Op(3).Int(index).Op(225); };
	auto held = [&](int32_t index) -> AcsAssembler & { return library.Op(148).Int(index); };
	// The amount of the class lying in the level.
	auto inWorld = [&](int32_t index) -> AcsAssembler & {
		pushString(5);
		pushString(6);
		pushString(index);
		return call(210, 3);
	};
	auto store = [&](uint32_t var) { library.Op(25).Index(var); };
	auto load = [&](uint32_t var) -> AcsAssembler & { return library.Op(28).Index(var); };
	// The value on the stack must equal expected, else the script ends.
	auto check = [&](int32_t expected) {
		push(expected);
		library.Op(19).Op(79).LabelRef("end");
	};
	auto waitForever = [&](const char *wait) { library.Label(wait).Op(56).Int(1).Op(52).LabelRef(wait); };

	// Script 30: the player drops its whole stack of pellets: none left
	// held, and all it held now lies in the level; the result is 0.
	library.Label("drop");
	library.Op(144).Int(0).Int(7);
	held(0);
	store(1);
	load(1);
	push(7);
	library.Op(24).Op(79).LabelRef("end"); // at least the 7 given
	inWorld(0);
	store(0);
	push(0);
	pushString(0);
	call(82, 2);
	check(0);
	held(0);
	check(0);
	inWorld(0);
	load(0);
	library.Op(15); // subtract
	load(1);
	library.Op(19).Op(79).LabelRef("end");
	waitForever("wait30");

	// Script 31: an item that may not be dropped stays held, all of it.
	library.Label("stuck");
	library.Op(144).Int(1).Int(2);
	held(1);
	check(2);
	push(0);
	pushString(1);
	call(82, 2);
	check(0);
	held(1);
	check(2);
	inWorld(1);
	check(0);
	waitForever("wait31");

	// Script 32: an item the player does not hold drops nothing.
	library.Label("none");
	inWorld(3);
	store(0);
	push(0);
	pushString(3);
	call(82, 2);
	check(0);
	inWorld(3);
	load(0);
	library.Op(15);
	check(0);
	waitForever("wait32");

	// Script 33, a world script: no activator, nothing to drop from.
	library.Label("world");
	push(0);
	pushString(0);
	call(82, 2);
	check(0);
	waitForever("wait33");

	// Script 34: the mail's named armour, read through every kind and the
	// amount for its type's name; another name gives none.
	library.Label("mail");
	library.Op(144).Int(2).Int(1);
	push(0);
	call(81, 1);
	pushString(2);
	call(63, 2);
	check(0);
	const int32_t kinds[] = {100, 24576, 12, 34, 56};
	for (int kind = 1; kind <= 5; kind++)
	{
		push(kind);
		call(81, 1);
		check(kinds[kind - 1]);
	}
	pushString(2);
	push(0);
	call(19, 2);
	check(80);
	pushString(4);
	push(0);
	call(19, 2);
	check(0);
	waitForever("wait34");

	library.Label("end").Op(1);
	library.Script(30, 4, 0, "drop")
	    .Script(31, 4, 0, "stuck")
	    .Script(32, 4, 0, "none")
	    .Script(33, 1, 0, "world")
	    .Script(34, 4, 0, "mail");
	WriteBytes(mod, WadBuilder()
	                    .Lump("YSCRIPT", TextBytes(ItemScript))
	                    .Marker("A_START")
	                    .Lump("ITEMLIB", library.Build())
	                    .Marker("A_END")
	                    .Lump("LOADACS", TextBytes("ITEMLIB\n"))
	                    .Build());
	const ModRun run = RunTestGameWithMod(sandbox, mod, {"-warp", "1", "+wait 20;scriptstat;quit"});
	const std::string &said = run.Said;
	EXPECT_TRUE(EndedCleanly(run));
	for (const char *script :
	    {"script 30: Delayed", "script 31: Delayed", "script 32: Delayed", "script 33: Delayed", "script 34: Delayed"})
		EXPECT_NE(said.find(script), std::string::npos) << script << "\n" << said;
}

} // namespace
