// Spawning actors: placement, the random draws of one spawn, counting, and
// spawning by class name.

#include <cfloat>

#include "core/i_error.h"
#include "maploader/r_defs.h"
#include "playsim/actor_random.h"
#include "playsim/p_spawn.h"
#include "scripting/vm/vm.h"
#include "support/native_records.h"
#include "support/self_destroyer.h"
#include "spawn_testing.h"
#include "support/net_command_runner.h"

namespace
{

// One looping Spawn state of 5 tics, for classes that only need to exist.
std::vector<StateRow> StandRows()
{
	return {{.Label = "Spawn", .Frames = "TNT1 A 5", .Loop = true, .UseFlags = SUF_ACTOR}};
}

TEST_F(SpawnTest, AMonsterIsPlacedLinkedAndCounted)
{
	GridLevelDesc desc;
	// Cell 0 has its floor at 16 and its ceiling at 144; the other five cells run from 0 to 128.
	desc.heights = {{16, 144}, {0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	Load(desc);
	PClassActor *cls = Class("Walker", StandRows());
	AActor *defaults = Defaults(cls);
	defaults->flags |= MF_COUNTKILL;
	defaults->flags3 |= MF3_ISMONSTER;
	// A gravity of 0 in the defaults is checked below to come out as MF_NOGRAVITY on the actor.
	defaults->Gravity = 0;
	defaults->reactiontime = 8;

	const double x = Grid->CenterX(0), y = Grid->CenterY(0);
	AActor *actor = Spawn(cls, DVector3(x, y, ZPOS_FLOOR));
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(actor->GetClass(), cls);
	EXPECT_EQ(actor->Sector, Grid->Cell(0, 0));
	EXPECT_EQ(actor->floorz, 16.);
	EXPECT_EQ(actor->dropoffz, 16.);
	EXPECT_EQ(actor->ceilingz, 144.);
	EXPECT_EQ(actor->pos, DVector3(x, y, 16.));
	EXPECT_EQ(actor->SpawnPoint.X, x);
	EXPECT_EQ(actor->SpawnPoint.Y, y);
	EXPECT_EQ(actor->curstate, defaults->SpawnState);
	EXPECT_EQ(actor->tics, 5);
	EXPECT_EQ(actor->picnum.GetIndex(), -1);
	// Each axis of the render list position starts at FLT_MAX; the next check gives that value as
	// a double.
	EXPECT_EQ(actor->RenderListPos, DVector3(FLT_MAX, FLT_MAX, FLT_MAX));
	EXPECT_EQ(actor->RenderListPos.X, 3.4028234663852886e38);
	EXPECT_TRUE(actor->flags & MF_NOGRAVITY);
	EXPECT_TRUE(actor->flags8 & MF8_CARRYPENDING);
	EXPECT_EQ(actor->reactiontime, 8);
	// The interpolation start is taken before the height is placed.
	EXPECT_EQ(actor->Prev, DVector3(x, y, ZPOS_FLOOR));
	EXPECT_EQ(level.total_monsters, 1);
	EXPECT_EQ(Grid->Cell(0, 0)->thinglist, actor);

	// Hanging from the ceiling, and an explicit height kept above the floor.
	AActor *hanging = Spawn(cls, DVector3(x, y, ZPOS_CEILING));
	// The actor's height of 32 is taken off the ceiling at 144.
	EXPECT_EQ(hanging->pos.Z, 144. - 32.);
	AActor *raised = Spawn(cls, DVector3(x, y, 64.));
	EXPECT_EQ(raised->pos.Z, 64.);
	// The spawn point keeps the height above the floor: 64 less the floor at 16 is 48.
	EXPECT_EQ(raised->SpawnPoint.Z, 48.);
	// The floor, ceiling and raised spawns each add one monster.
	EXPECT_EQ(level.total_monsters, 3);
}

TEST_F(SpawnTest, CountersFollowTheFlags)
{
	Load();
	PClassActor *cls = Class("Counted", StandRows());
	const DVector3 at(Grid->CenterX(1), Grid->CenterY(1), ZPOS_FLOOR);
	struct Case
	{
		uint32_t flags, flags5, levelflags;
		int monsters, items, secrets;
		bool friendly;
	} cases[] = {
	    {MF_COUNTKILL, 0, 0, 1, 0, 0, false},
	    {MF_COUNTKILL | MF_FRIENDLY, 0, 0, 0, 0, 0, true},
	    // Without allies a friend becomes an enemy and counts.
	    {MF_COUNTKILL | MF_FRIENDLY, 0, LEVEL_NOALLIES, 1, 0, 0, false},
	    {MF_COUNTITEM, MF5_COUNTSECRET, 0, 0, 1, 1, false},
	};
	for (const Case &c : cases)
	{
		// The game is reset in each case so that the totals count only that case's spawn.
		ResetGame();
		level.flags = c.levelflags;
		Defaults(cls)->flags = c.flags;
		Defaults(cls)->flags5 = c.flags5;
		AActor *actor = Spawn(cls, at);
		EXPECT_EQ(level.total_monsters, c.monsters) << c.flags;
		EXPECT_EQ(level.total_items, c.items) << c.flags;
		EXPECT_EQ(level.total_secrets, c.secrets) << c.flags;
		EXPECT_EQ((actor->flags & MF_FRIENDLY) != 0, c.friendly) << c.flags;
	}
}

TEST_F(SpawnTest, RandomHeightNeedsMoreThan48UnitsOfSpace)
{
	struct Case
	{
		int16_t ceiling;
		bool raised;
	} cases[] = {{48 + 32, false}, {49 + 32, true}};
	for (const Case &c : cases)
	{
		GridLevelDesc desc;
		desc.ceiling = c.ceiling;
		Load(desc);
		PClassActor *cls = Class("Floater", StandRows());
		AActor *actor = Spawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), ZPOS_RANDOM));
		if (c.raised)
		{
			EXPECT_GE(actor->pos.Z, 40.);
			EXPECT_LE(actor->pos.Z, 40. + 9. * 255. / 256.);
		}
		else
			EXPECT_EQ(actor->pos.Z, 0.);
		// The actor is destroyed and the fixture's list and grid are dropped by hand so the next
		// case loads a new level.
		actor->Destroy();
		Made.clear();
		Grid.reset();
	}
}

TEST_F(SpawnTest, TheDrawsOfOneSpawnComeInOrder)
{
	GridLevelDesc desc;
	desc.ceiling = 200;
	Load(desc);
	PClassActor *cls = Class("Drawer", {{.Label = "Spawn", .Frames = "TNT1 A 3", .Loop = true, .UseFlags = SUF_ACTOR}});
	Label(cls, "Spawn")->TicRange = 6;
	AActor *defaults = Defaults(cls);
	defaults->flags3 |= MF3_ISMONSTER;
	defaults->FloatBobPhase = 255;

	// The draws are made here in the order the spawn is expected to make them: the look number,
	// the extra tics, the height and the bob phase; seeding both generators again before the spawn
	// makes them repeat, so any change in that order fails the test.
	pr_spawnmobj.Init(77);
	FState::pr_statetics.Init(78);
	const int look = pr_spawnmobj() & 7;
	const int extra = int(FState::pr_statetics.GenRand32() % 7);
	const int height = pr_spawnmobj() & 255;
	const int phase = int(pr_spawnmobj.GenRand32() & 255);

	pr_spawnmobj.Init(77);
	FState::pr_statetics.Init(78);
	AActor *actor = Spawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), ZPOS_RANDOM));
	EXPECT_EQ(actor->LastLookPlayerNumber, look);
	// A tic range of 6 adds 0 to 6 tics to the state's 3.
	EXPECT_EQ(actor->tics, 3 + extra);
	// With the ceiling at 200 and a height of 32 the room above 40 is 128 units, scaled by the
	// draw over 256.
	EXPECT_EQ(actor->pos.Z, 40. + height * (200. - 32. - 40.) / 256.);
	EXPECT_EQ(actor->FloatBobPhase, phase);
}

TEST_F(SpawnTest, InstantReactionAndFastSpeed)
{
	Load();
	PClassActor *cls = Class("Reactor", StandRows());
	Defaults(cls)->flags3 |= MF3_ISMONSTER;
	Defaults(cls)->reactiontime = 8;
	Defaults(cls)->Speed = 10;
	Defaults(cls)->TIDtoHate = 5;
	const DVector3 at(Grid->CenterX(0), Grid->CenterY(0), ZPOS_FLOOR);

	// The class's TIDtoHate of 5 comes out as 0 on the spawned actor.
	AActor *slow = Spawn(cls, at);
	EXPECT_EQ(slow->reactiontime, 8);
	EXPECT_EQ(slow->TIDtoHate, 0);
	// Instant reaction from the server flags takes the reaction time to 0, and so does the skill
	// set next.
	SetServerVar(dmflags, DF_INSTANT_REACTION);
	EXPECT_EQ(Spawn(cls, at)->reactiontime, 0);
	SetServerVar(dmflags, 0);
	UseSkill(false, false, true);
	EXPECT_EQ(Spawn(cls, at)->reactiontime, 0);

	// A fast skill takes the class's fast speed when it is not negative.
	PField *field = cls->AddField(NAME_FastSpeed, TypeFloat64);
	ASSERT_NE(field, nullptr);
	UseSkill(true, false);
	*reinterpret_cast<double *>(cls->DefaultInstance + field->FieldOffset) = 25.;
	EXPECT_EQ(Spawn(cls, at)->Speed, 25.);
	*reinterpret_cast<double *>(cls->DefaultInstance + field->FieldOffset) = -1.;
	EXPECT_EQ(Spawn(cls, at)->Speed, 10.);
}

TEST_F(SpawnTest, ReplacementOnlyWhenAllowed)
{
	Load();
	PClassActor *original = Class("Original", StandRows());
	PClassActor *substitute = Class("Substitute", StandRows());
	original->Replacement = substitute;
	substitute->Replacee = original;
	const DVector3 at(Grid->CenterX(2), Grid->CenterY(1), 0.);
	// The replacement is followed only when the spawn allows it.
	EXPECT_EQ(Spawn(original, at, ALLOW_REPLACE)->GetClass(), substitute);
	EXPECT_EQ(Spawn(original, at, NO_REPLACE)->GetClass(), original);
	// The links are undone so no later spawn of these classes is replaced.
	original->Replacement = nullptr;
	substitute->Replacee = nullptr;
}

TEST_F(SpawnTest, AnActorDestroyedByBeginPlayIsNotCounted)
{
	Load();
	auto *cls = static_cast<PClassActor *>(RUNTIME_CLASS(ASelfDestroyer));
	if (cls->DefaultInstance == nullptr)
		cls->InitializeDefaults();
	AActor *defaults = Defaults(cls);
	ASSERT_NE(defaults, nullptr);
	defaults->flags = MF_COUNTKILL;
	// The actor is gone by the time the spawn returns, so the spawn gives nullptr and no monster
	// is counted.
	EXPECT_EQ(Spawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.)), nullptr);
	EXPECT_EQ(level.total_monsters, 0);
	// From a map thing BeginPlay waits.
	AActor *kept = Spawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), NO_REPLACE, true);
	ASSERT_NE(kept, nullptr);
	EXPECT_EQ(level.total_monsters, 1);
}

TEST_F(SpawnTest, SpawnErrors)
{
	// The message is checked inside the handler and the error thrown again, so EXPECT_THROW still
	// sees it.
	EXPECT_THROW(
	    {
		    try
		    {
			    AActor::StaticSpawn(nullptr, DVector3(0., 0., 0.), NO_REPLACE);
		    }
		    catch (const CRecoverableError &error)
		    {
			    EXPECT_STREQ(error.GetMessage(), "Tried to spawn a class-less actor\n");
			    throw;
		    }
	    },
	    CRecoverableError);

	struct Case
	{
		const char *name;
		const char *message;
	} cases[] = {
	    {"NoSuchThingAnywhere", "Attempt to spawn actor of unknown type 'NoSuchThingAnywhere'\n"},
	    {"Thinker", "Attempt to spawn non-actor of type 'Thinker'\n"},
	};
	for (const Case &c : cases)
	{
		try
		{
			// Reaching ADD_FAILURE means the name was accepted instead of raising the error.
			ClassForSpawn(FName(c.name));
			ADD_FAILURE() << c.name;
		}
		catch (const CRecoverableError &error)
		{
			EXPECT_STREQ(error.GetMessage(), c.message);
		}
	}
	EXPECT_EQ(ClassForSpawn(NAME_Actor), RUNTIME_CLASS(AActor));
}

// The script native Spawn, called through its record.
int CallSpawn(std::vector<VMValue> params, AActor **result)
{
	// Without the record the test fails and returns -1 rather than calling through nullptr.
	const AFuncDesc *record = FindNative("AActor", "Spawn");
	if (record == nullptr)
	{
		ADD_FAILURE() << "no native Spawn";
		return -1;
	}
	TArray<VMValue> defaults;
	VMReturn ret;
	// The function writes the actor it spawns into *result; the return value is the count of
	// results it set, which the test expects to be 1.
	ret.PointerAt(reinterpret_cast<void **>(result));
	return record->Function(params.data(), defaults, int(params.size()), &ret, 1);
}

TEST_F(SpawnTest, TheScriptNativeSpawns)
{
	Load();
	PClassActor *original = Class("Scripted", StandRows());
	PClassActor *substitute = Class("ScriptedSubstitute", StandRows());
	original->Replacement = substitute;
	AActor *result = nullptr;
	const double x = Grid->CenterX(1), y = Grid->CenterY(0);
	// The arguments are the class, x, y, z and the replacement switch: 1 gives the substitute, 0
	// the original class.
	EXPECT_EQ(CallSpawn({VMValue(static_cast<void *>(original)), VMValue(x), VMValue(y), VMValue(8.), VMValue(1)}, &result), 1);
	ASSERT_NE(result, nullptr);
	Made.push_back(result);
	EXPECT_EQ(result->GetClass(), substitute);
	EXPECT_EQ(result->pos, DVector3(x, y, 8.));
	EXPECT_EQ(CallSpawn({VMValue(static_cast<void *>(original)), VMValue(x), VMValue(y), VMValue(8.), VMValue(0)}, &result), 1);
	Made.push_back(result);
	EXPECT_EQ(result->GetClass(), original);
	original->Replacement = nullptr;

	// A null class aborts the call with a message that names the type.
	try
	{
		CallSpawn({VMValue(static_cast<void *>(nullptr)), VMValue(x), VMValue(y), VMValue(8.), VMValue(0)}, &result);
		ADD_FAILURE();
	}
	catch (const CVMAbortException &error)
	{
		EXPECT_NE(std::string(error.GetMessage()).find("type"), std::string::npos) << error.GetMessage();
	}
}

} // namespace
