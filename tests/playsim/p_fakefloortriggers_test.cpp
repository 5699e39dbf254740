// Sector actions fired by crossing the fake floor and ceiling of a control
// sector.

#include <string>
#include <vector>

#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "playsim/p_fakefloortriggers.h"
#include "core/standinlog.h"
#include "spawn_testing.h"
#include "support/sector_action_recorder.h"
#include "support/sound_harness.h"

namespace
{

class FakeFloorTest : public SpawnTest
{
protected:
	void SetUp() override
	{
		SpawnTest::SetUp();
		Load();
		Deep = Grid->Cell(0, 0);
		Control = Grid->Cell(2, 1);
		Deep->heightsec = Control;
		Control->floorplane.set(0, 0, 1, -40.);
		Control->ceilingplane.set(0, 0, -1, 100.);
		Watcher = AddRecordingSectorAction(Deep, Made);
		PClassActor *cls = Class("Diver", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
		Defaults(cls)->Height = 20;
		Mover = Spawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.));
		HeardLog().Clear();
	}
	void TearDown() override
	{
		Deep->heightsec = nullptr;
		Deep->SecActTarget = nullptr;
		HeardLog().Clear();
		SpawnTest::TearDown();
	}

	// The activation kinds fired moving the mover from oldz to newz.
	std::vector<int> Fired(double oldz, double newz, bool oldz_has_viewheight = false)
	{
		HeardLog().Clear();
		Mover->pos.Z = newz;
		P_CheckFakeFloorTriggers(Mover, oldz, oldz_has_viewheight);
		std::vector<int> kinds;
		for (int kind : {64, 128, 256, 512, 1024})
		{
			for (const FString &call : HeardLog())
			{
				if (call == StandInCall("SectorAction.TriggerAction", Deep->sectornum, Mover, kind))
					kinds.push_back(kind);
			}
		}
		return kinds;
	}
	// The kinds in the order they were fired.
	static std::vector<std::string> Order()
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
			calls.emplace_back(call.GetChars());
		return calls;
	}

	sector_t *Deep = nullptr, *Control = nullptr;
	AActor *Watcher = nullptr, *Mover = nullptr;
};

TEST_F(FakeFloorTest, CrossingThePlanesFiresTheirKinds)
{
	// The mover is 20 tall and has no player: its eyes are its top. The fake
	// floor is at 40, the fake ceiling at 100.
	struct Case
	{
		const char *what;
		double oldz, newz;
		bool hasview;
		uint16_t moreflags;
		std::vector<int> kinds;
	} cases[] = {
	    {"falling through the floor", 50, 15, false, 0, {64, 1024}},
	    {"landing exactly on it", 41, 40, false, 0, {1024}},
	    {"starting on it", 40, 30, false, 0, {}},
	    {"eyes rising through the floor", 10, 30, false, 0, {128}},
	    {"eyes exactly at the floor rise", 20, 30, false, 0, {128}},
	    {"eyes rising to the floor stay below", 10, 20, false, 0, {}},
	    {"eyes rising through the ceiling", 70, 90, false, 0, {512}},
	    {"eyes going below the ceiling", 90, 70, false, 0, {256}},
	    {"no fake ceiling", 70, 90, false, 0x2, {}},
	    {"the old z is already the eye height", 35, 30, true, 0, {128}},
	};
	for (const Case &c : cases)
	{
		Control->MoreFlags = c.moreflags;
		EXPECT_EQ(Fired(c.oldz, c.newz, c.hasview), c.kinds) << c.what;
	}
	Control->MoreFlags = 0;

	// Landing comes first, then the eyes.
	Fired(50, 15);
	const std::vector<std::string> expected = {
	    StandInCall("SectorAction.TriggerAction", Deep->sectornum, Mover, 1024).GetChars(),
	    StandInCall("SectorAction.TriggerAction", Deep->sectornum, Mover, 64).GetChars()};
	EXPECT_EQ(Order(), expected);
}

TEST_F(FakeFloorTest, APlayersEyesAreAtItsViewHeight)
{
	player_t player;
	player.viewheight = 10;
	Mover->player = &player;
	// Eyes 10 above the feet cross the fake floor, where the actor's top
	// would not.
	EXPECT_EQ(Fired(45, 25), (std::vector<int>{64, 1024}));
	// A predicted move fires nothing.
	player.cheats = CHEAT_PREDICTING;
	EXPECT_EQ(Fired(45, 25), std::vector<int>());
	Mover->player = nullptr;
	// Without the player the top, 20 above the feet, stays above the floor.
	EXPECT_EQ(Fired(45, 25), std::vector<int>{1024});
}

TEST_F(FakeFloorTest, NothingWithoutAControlSectorOrALiveActionThing)
{
	Deep->heightsec = nullptr;
	EXPECT_EQ(Fired(50, 15), std::vector<int>());
	Deep->heightsec = Control;

	Deep->SecActTarget = nullptr;
	EXPECT_EQ(Fired(50, 15), std::vector<int>());

	// A destroyed action thing fires nothing and is let go.
	Deep->SecActTarget = Watcher;
	Watcher->Destroy();
	EXPECT_EQ(Fired(50, 15), std::vector<int>());
	EXPECT_EQ(Deep->SecActTarget.ForceGet(), nullptr);
}

} // namespace
