// Spawning the converted things of a map: each thing spawned in map order
// and handed to the scripts, the dump of spawned things, and the user
// variables of text maps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "maploader/mapthing.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "playsim/mapthing_testing.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"
#include "quilletscript/qs_scriptobj.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/developer_level.h"

// The switch that makes P_SpawnThings print one line per converted thing; TearDown sets it back to
// false so the dump never leaks into a later test.
EXTERN_CVAR(Bool, dumpspawnedthings)

namespace
{

class SpawnThingsTest : public MapThingTest
{
protected:
	// The base fixture is set up first, then the global thing tables are cleared before the script
	// thinker is created, so each test starts with an empty spawn list.
	void SetUp() override
	{
		MapThingTest::SetUp();
		// The built-in types are created only once, and only while TypeSInt32 is still null; the
		// user-variable tests need them because they add fields of TypeSInt32, TypeFloat64 and
		// TypeVector2.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		Reset();
		// The script thinker keeps the map's things.
		new DQuilletThinker;
	}

	// Teardown runs in a fixed order: the live actors are copied into Made, then the thinker is
	// destroyed. Things() reads through ActiveThinker, so copying after the destroy would find
	// nothing.
	void TearDown() override
	{
		for (AActor *actor : Things())
		{
			if (actor != nullptr)
				Made.push_back(actor);
		}
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Reset();
		dumpspawnedthings = false;
		MapThingTest::TearDown();
	}

	// Empties the three global tables that P_SpawnThings reads: the converted things, the flat
	// list of user values, and the index from thing number to that list.
	static void Reset()
	{
		MapThingsConverted.Clear();
		MapThingsUserData.Clear();
		MapThingsUserDataIndex.Clear();
	}

	// Converted things point at their editor-number entries once the table
	// is complete.
	static void Convert(std::vector<FMapThing> things)
	{
		// Each thing's editor-number entry is looked up at this point, so every EdNum call a test
		// needs must come before Convert.
		for (FMapThing &mt : things)
		{
			mt.edentry = YelkEdMap.CheckKey(mt.type);
			MapThingsConverted.Push(mt);
		}
	}

	// Values are stored flat. The index maps a thing number to the position of that thing's first
	// value, and each run of values ends with a NAME_None entry. For example, two values for thing
	// 0 fill slots 0 and 1, the end marker takes slot 2, and the next thing's values start at slot
	// 3.
	static void AddUserData(unsigned thing, const std::vector<FMapThingUserData> &values)
	{
		MapThingsUserDataIndex.Insert(thing, MapThingsUserData.Size());
		for (const FMapThingUserData &value : values)
			MapThingsUserData.Push(value);
		MapThingsUserData.Push({NAME_None, 0});
	}

	// The thinker's list, as plain pointers.
	static std::vector<AActor *> Things()
	{
		std::vector<AActor *> things;
		// With no active thinker the list is simply empty, so TearDown can call this safely.
		if (DQuilletThinker::ActiveThinker != nullptr)
		{
			// Entries can be null. A thing that spawned no actor, such as a player start, still
			// holds its slot, so index i here matches MapThingsConverted[i].
			for (TGCPtr<AActor> &thing : DQuilletThinker::ActiveThinker->spawnedthings)
				things.push_back(thing.Get());
		}
		return things;
	}

	// Reads a field by adding its FieldOffset to the actor's address. T must match the field's
	// type: int32_t for TypeSInt32, double for TypeFloat64 and DVector2 for TypeVector2.
	template<class T> static T &FieldOf(AActor *actor, PField *field)
	{
		return *reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(actor) + field->FieldOffset);
	}
};

TEST_F(SpawnThingsTest, EachThingIsSpawnedThenHandedToTheScriptsInOrder)
{
	PClassActor *lamp = Shown("Lamp");
	EdNum(100, lamp);
	EdNum(101, nullptr, 1); // player 1's start
	EdNum(102, nullptr, 2); // player 2's start
	std::vector<FMapThing> things = {Thing(100, -236, -136), Thing(101, -100, -136), Thing(100, 0, -100),
		Thing(102, 64, -136)};
	things[1].args[0] = 4;
	things[3].args[0] = 3;
	Convert(things);

	// The argument 4 is compared with each start's first argument. Thing 1 carries 4, so it
	// becomes player 1's start. Thing 3 carries 3, so player 2's slot is left at type 0.
	P_SpawnThings(4);

	ASSERT_EQ(Things().size(), 4u);
	// Things 0 and 2 are the lamps; each one is spawned at its own map position.
	for (unsigned i : {0u, 2u})
	{
		AActor *actor = Things()[i];
		ASSERT_NE(actor, nullptr) << i;
		EXPECT_EQ(actor->GetClass(), lamp) << i;
		EXPECT_EQ(actor->pos.XY(), MapThingsConverted[i].pos.XY()) << i;
	}
	// Starts spawn no actor of their own; only the start whose first
	// argument is the position given is taken.
	EXPECT_EQ(Things()[1], nullptr);
	EXPECT_EQ(Things()[3], nullptr);
	EXPECT_EQ(playerstarts[0].type, 1);
	EXPECT_EQ(playerstarts[0].pos, MapThingsConverted[1].pos);
	EXPECT_EQ(playerstarts[1].type, 0);
}

TEST_F(SpawnThingsTest, SpawnMapThingReturnsTheActorWithoutUserVariables)
{
	PClassActor *cls = Shown("SpawnOne");
	PField *count = cls->AddField("user_count", TypeSInt32);
	EdNum(1, cls);
	Convert({Thing(1, 0, 0)});
	AddUserData(0, {{"user_count", 5}});

	AActor *actor = SpawnMapThing(0, &MapThingsConverted[0], 0);
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(actor->GetClass(), cls);
	// Thing 0 has a user_count of 5 registered, yet the field is still 0. This call therefore
	// applies no user values; only P_SpawnThings sets them.
	EXPECT_EQ(FieldOf<int32_t>(actor, count), 0);
	ASSERT_EQ(Things().size(), 1u);
	// The call also appends the actor to the thinker's list.
	EXPECT_EQ(Things()[0], actor);
}

TEST_F(SpawnThingsTest, TheDumpListsEveryThingWhenAsked)
{
	PClassActor *lamp = Shown("DumpLamp");
	EdNum(3001, nullptr);
	EdNum(42, lamp);
	std::vector<FMapThing> things = {Thing(3001, 1.5, -2), Thing(42, -64, 28.25, 16)};
	things[0].flags = 0x7E0;
	things[1].flags = 0x2108;
	Convert(things);

	{
		PrintCapture quiet;
		P_SpawnThings(0);
		// With the switch off, spawning prints nothing at all.
		EXPECT_EQ(quiet.Text(), "");
	}
	dumpspawnedthings = true;
	PrintCapture capture;
	P_SpawnThings(0);
	// Each line gives the index right-aligned in five columns, the position with six decimals (z
	// is 0 when a thing is given no third coordinate), the editor number in five columns, the
	// flags as four lowercase hex digits, and the class name, or "(none)" when the entry has no
	// class.
	EXPECT_EQ(capture.Text(),
		"    0: (1.500000, -2.000000, 0.000000), yelkednum =  3001, flags = 07e0, type = (none)\n"
		"    1: (-64.000000, 28.250000, 16.000000), yelkednum =    42, flags = 2108, type = " +
			std::string(lamp->TypeIdent.GetChars()) + "\n");
}

TEST_F(SpawnThingsTest, UserVariablesSetPlainScalarFieldsOfTheClassAndItsParents)
{
	PClassActor *parent = Shown("UserParent");
	PField *inherited = parent->AddField("user_inherited", TypeSInt32);
	PClassActor *cls = Shown("UserChild", parent);
	PField *count = cls->AddField("user_count", TypeSInt32);
	PField *speed = cls->AddField("user_speed", TypeFloat64);
	PField *fixed = cls->AddField("user_fixed", TypeSInt32, VFLAG_ReadOnly);
	PField *hidden = cls->AddField("user_hidden", TypeSInt32, VFLAG_Private);
	PField *place = cls->AddField("user_place", TypeVector2);
	ASSERT_TRUE(inherited && count && speed && fixed && hidden && place);

	EdNum(1, cls);
	EdNum(2, nullptr);
	Convert({Thing(1, 0, 0), Thing(2, 0, 0)});
	// Four values are accepted: user_count, user_speed (the integer -3 is stored as -3.0), the
	// read-only user_fixed, and user_inherited, which is declared on the parent class. The private
	// field, the vector field and the unknown name are each refused.
	AddUserData(0, {{"user_count", 7}, {"user_speed", -3}, {"user_fixed", 9}, {"user_hidden", 4},
		{"user_place", 1}, {"user_inherited", 5}, {"user_missing", 2}});
	// Thing 1 spawns nothing, so its values go nowhere and say nothing.
	AddUserData(1, {{"user_missing", 3}});

	// Refused names are printed only from developer level 2 upward; the next test shows that level
	// 1 prints nothing.
	DeveloperLevel developing(2);
	PrintCapture capture;
	P_SpawnThings(0);

	ASSERT_EQ(Things().size(), 2u);
	AActor *actor = Things()[0];
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(FieldOf<int32_t>(actor, count), 7);
	EXPECT_EQ(FieldOf<double>(actor, speed), -3.0);
	EXPECT_EQ(FieldOf<int32_t>(actor, fixed), 9);
	EXPECT_EQ(FieldOf<int32_t>(actor, hidden), 0);
	EXPECT_EQ(FieldOf<int32_t>(actor, inherited), 5);
	EXPECT_EQ(FieldOf<DVector2>(actor, place), DVector2(0, 0));
	const std::string cname = cls->TypeIdent.GetChars();
	// One message is printed per refused value, in the order the values were listed; thing 1's
	// user_missing gives no message because that thing spawned no actor.
	EXPECT_EQ(capture.Text(), "user_hidden is not a user variable in class " + cname + "\n"
	                          "user_place is not a user variable in class " + cname + "\n"
	                          "user_missing is not a user variable in class " + cname + "\n");
}

TEST_F(SpawnThingsTest, UnknownUserVariablesAreOnlyReportedToDevelopers)
{
	EdNum(1, Shown("UserQuiet"));
	Convert({Thing(1, 0, 0)});
	AddUserData(0, {{"user_missing", 2}});

	DeveloperLevel developing(1);
	PrintCapture capture;
	P_SpawnThings(0);
	ASSERT_EQ(Things().size(), 1u);
	// A refused value still leaves the actor spawned.
	EXPECT_NE(Things()[0], nullptr);
	EXPECT_EQ(capture.Text(), "");
}

} // namespace
