// Spawning the converted things of a map: the order of the calls for each
// thing, the dump of spawned things, and the user variables of text maps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "maploader/mapthing.h"
#include "objects/objects_testing.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "playsim/p_spawnmapthing.h"
#include "quilletscript/qs_script.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/developer_level.h"

EXTERN_CVAR(Bool, dumpspawnedthings)

namespace
{

// What the spawner stand-in makes: the actor per thing index, and for each
// call how many things the scripts had been handed before it.
std::vector<AActor *> ActorsToSpawn;
std::vector<unsigned> HandedBeforeSpawn;

AActor *SpawnFromList(FMapThing *mthing, int)
{
	HandedBeforeSpawn.push_back(SpawnedThingsStandIn.Things.Size());
	unsigned index = unsigned(mthing - &MapThingsConverted[0]);
	return index < ActorsToSpawn.size() ? ActorsToSpawn[index] : nullptr;
}

int ClassCounter;

class SpawnThingsTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		Reset();
		SpawnMapThingStandIn.Spawner = SpawnFromList;
	}

	void TearDown() override
	{
		for (AActor *actor : ActorsToSpawn)
		{
			if (actor != nullptr)
				actor->Destroy();
		}
		Reset();
		dumpspawnedthings = false;
		ObjectTest::TearDown();
	}

	static void Reset()
	{
		SpawnMapThingStandIn.Calls.Clear();
		SpawnMapThingStandIn.Spawner = nullptr;
		SpawnedThingsStandIn.Things.Clear();
		ActorsToSpawn.clear();
		HandedBeforeSpawn.clear();
		MapThingsConverted.Clear();
		MapThingsUserData.Clear();
		MapThingsUserDataIndex.Clear();
	}

	static FMapThing Thing(double x, double y, double z, int16_t type, uint32_t flags)
	{
		FMapThing mt = {};
		mt.pos = DVector3(x, y, z);
		mt.type = type;
		mt.flags = flags;
		return mt;
	}

	// A script-derived actor class of its own, with a fresh name.
	static PClass *DeriveActor(PClass *parent, const char *stem)
	{
		FName name = (std::string(stem) + std::to_string(ClassCounter++)).c_str();
		return parent->CreateDerivedClass(name, parent->Size);
	}

	static void AddUserData(unsigned thing, const std::vector<FMapThingUserData> &values)
	{
		MapThingsUserDataIndex.Insert(thing, MapThingsUserData.Size());
		for (const FMapThingUserData &value : values)
			MapThingsUserData.Push(value);
		MapThingsUserData.Push({NAME_None, 0});
	}

	template<class T> static T &FieldOf(AActor *actor, PField *field)
	{
		return *reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(actor) + field->FieldOffset);
	}
};

TEST_F(SpawnThingsTest, EachThingIsSpawnedThenHandedToTheScriptsInOrder)
{
	for (int i = 0; i < 3; i++)
		MapThingsConverted.Push(Thing(i, 0, 0, int16_t(100 + i), 0));
	AActor *middle = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	ActorsToSpawn = {nullptr, middle, nullptr};

	P_SpawnThings(4);

	ASSERT_EQ(SpawnMapThingStandIn.Calls.Size(), 3u);
	for (unsigned i = 0; i < 3; i++)
	{
		EXPECT_EQ(SpawnMapThingStandIn.Calls[i].Thing, &MapThingsConverted[i]) << i;
		EXPECT_EQ(SpawnMapThingStandIn.Calls[i].Position, 4) << i;
	}
	// Thing i is spawned after the scripts got things 0 to i - 1, and
	// before they get thing i.
	EXPECT_EQ(HandedBeforeSpawn, (std::vector<unsigned>{0, 1, 2}));
	ASSERT_EQ(SpawnedThingsStandIn.Things.Size(), 3u);
	EXPECT_EQ(SpawnedThingsStandIn.Things[0], nullptr);
	EXPECT_EQ(SpawnedThingsStandIn.Things[1], middle);
	EXPECT_EQ(SpawnedThingsStandIn.Things[2], nullptr);
}

TEST_F(SpawnThingsTest, SpawnMapThingReturnsTheActorWithoutUserVariables)
{
	PClass *cls = DeriveActor(RUNTIME_CLASS(AActor), "SpawnOne");
	PField *count = cls->AddField("user_count", TypeSInt32);
	MapThingsConverted.Push(Thing(0, 0, 0, 1, 0));
	AddUserData(0, {{"user_count", 5}});
	AActor *actor = static_cast<AActor *>(cls->CreateNew());
	ActorsToSpawn = {actor};

	EXPECT_EQ(SpawnMapThing(0, &MapThingsConverted[0], 0), actor);
	EXPECT_EQ(FieldOf<int32_t>(actor, count), 0);
	EXPECT_EQ(SpawnedThingsStandIn.Things.Size(), 1u);
}

TEST_F(SpawnThingsTest, TheDumpListsEveryThingWhenAsked)
{
	MapThingsConverted.Push(Thing(1.5, -2, 0, 3001, 0x7E0));
	MapThingsConverted.Push(Thing(-64, 128.25, 16, 42, 0x2008));
	ActorsToSpawn = {nullptr, static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew())};

	{
		PrintCapture quiet;
		P_SpawnThings(0);
		EXPECT_EQ(quiet.Text(), "");
	}
	dumpspawnedthings = true;
	PrintCapture capture;
	P_SpawnThings(0);
	EXPECT_EQ(capture.Text(),
		"    0: (1.500000, -2.000000, 0.000000), yelkednum =  3001, flags = 07e0, type = (none)\n"
		"    1: (-64.000000, 128.250000, 16.000000), yelkednum =    42, flags = 2008, type = Actor\n");
}

TEST_F(SpawnThingsTest, UserVariablesSetPlainScalarFieldsOfTheClassAndItsParents)
{
	PClass *parent = DeriveActor(RUNTIME_CLASS(AActor), "UserParent");
	PField *inherited = parent->AddField("user_inherited", TypeSInt32);
	PClass *cls = DeriveActor(parent, "UserChild");
	PField *count = cls->AddField("user_count", TypeSInt32);
	PField *speed = cls->AddField("user_speed", TypeFloat64);
	PField *fixed = cls->AddField("user_fixed", TypeSInt32, VFLAG_ReadOnly);
	PField *hidden = cls->AddField("user_hidden", TypeSInt32, VFLAG_Private);
	PField *place = cls->AddField("user_place", TypeVector2);
	ASSERT_TRUE(inherited && count && speed && fixed && hidden && place);

	for (int i = 0; i < 2; i++)
		MapThingsConverted.Push(Thing(0, 0, 0, 1, 0));
	AddUserData(0, {{"user_count", 7}, {"user_speed", -3}, {"user_fixed", 9}, {"user_hidden", 4},
		{"user_place", 1}, {"user_inherited", 5}, {"user_missing", 2}});
	// Thing 1 spawns nothing, so its values go nowhere and say nothing.
	AddUserData(1, {{"user_missing", 3}});
	AActor *actor = static_cast<AActor *>(cls->CreateNew());
	ActorsToSpawn = {actor, nullptr};

	DeveloperLevel developing(2);
	PrintCapture capture;
	P_SpawnThings(0);

	EXPECT_EQ(FieldOf<int32_t>(actor, count), 7);
	EXPECT_EQ(FieldOf<double>(actor, speed), -3.0);
	EXPECT_EQ(FieldOf<int32_t>(actor, fixed), 9);
	EXPECT_EQ(FieldOf<int32_t>(actor, hidden), 0);
	EXPECT_EQ(FieldOf<int32_t>(actor, inherited), 5);
	EXPECT_EQ(FieldOf<DVector2>(actor, place), DVector2(0, 0));
	const std::string cname = cls->TypeIdent.GetChars();
	EXPECT_EQ(capture.Text(), "user_hidden is not a user variable in class " + cname + "\n"
	                          "user_place is not a user variable in class " + cname + "\n"
	                          "user_missing is not a user variable in class " + cname + "\n");
}

TEST_F(SpawnThingsTest, UnknownUserVariablesAreOnlyReportedToDevelopers)
{
	PClass *cls = DeriveActor(RUNTIME_CLASS(AActor), "UserQuiet");
	MapThingsConverted.Push(Thing(0, 0, 0, 1, 0));
	AddUserData(0, {{"user_missing", 2}});
	ActorsToSpawn = {static_cast<AActor *>(cls->CreateNew())};

	DeveloperLevel developing(1);
	PrintCapture capture;
	P_SpawnThings(0);
	EXPECT_EQ(capture.Text(), "");
}

} // namespace
