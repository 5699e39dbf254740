// How deep an actor stands in water and how far its feet sink into liquid
// floors.

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "spawn_testing.h"

namespace
{

class WaterLevelTest : public SpawnTest
{
protected:
	void SetUp() override
	{
		SpawnTest::SetUp();
		SavedTerrains = Terrains;
		Terrains.Clear();
		Terrains.Push(FTerrainDef());  // 0: solid ground
		Terrains.Push(Liquid(10.));    // 1
		Terrains.Push(Liquid(4.));     // 2
		Load();
		Body = Class("Wader", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
		Defaults(Body)->Height = 56;
		Defaults(Body)->flags2 |= MF2_FLOORCLIP;
	}
	void TearDown() override
	{
		SpawnTest::TearDown();
		Terrains = SavedTerrains;
	}

	static FTerrainDef Liquid(double footclip)
	{
		FTerrainDef terrain;
		terrain.FootClip = footclip;
		terrain.IsLiquid = true;
		return terrain;
	}
	static void SetFloor(sector_t *sector, double height) { sector->floorplane.set(0, 0, 1, -height); }
	static void SetCeiling(sector_t *sector, double height) { sector->ceilingplane.set(0, 0, -1, height); }

	AActor *At(double x, double y, double z) { return Spawn(Body, DVector3(x, y, z)); }

	TArray<FTerrainDef> SavedTerrains;
	PClassActor *Body = nullptr;
};

TEST_F(WaterLevelTest, FeetSinkIntoTheShallowestLiquidFloorTouched)
{
	sector_t *pool = Grid->Cell(0, 0);
	pool->terrainnum[sector_t::floor] = 1;
	AActor *standing = At(Grid->CenterX(0), Grid->CenterY(0), ZPOS_FLOOR);
	EXPECT_EQ(standing->Floorclip, 10.);
	AActor *above = At(Grid->CenterX(0), Grid->CenterY(0), 1.);
	EXPECT_EQ(above->Floorclip, 0.);

	// Across the line to a shallower liquid, the shallower one counts.
	Grid->Cell(1, 0)->terrainnum[sector_t::floor] = 2;
	const double edge = Grid->Desc.originx + Grid->Desc.cellsize;
	AActor *between = At(edge, Grid->CenterY(0), 0.);
	EXPECT_EQ(between->Floorclip, 4.);

	// A sector under a control sector does not clip; no clip without the flag.
	Grid->Cell(1, 0)->heightsec = Grid->Cell(2, 1);
	between->AdjustFloorClip();
	EXPECT_EQ(between->Floorclip, 10.);
	Defaults(Body)->flags2 &= ~MF2_FLOORCLIP;
	EXPECT_EQ(At(Grid->CenterX(0), Grid->CenterY(0), 0.)->Floorclip, 0.);
	Grid->Cell(1, 0)->heightsec = nullptr;

	// SPECIALFLOORCLIP leaves the clip to the actor itself.
	standing->flags3 |= MF3_SPECIALFLOORCLIP;
	standing->Floorclip = 3;
	standing->AdjustFloorClip();
	EXPECT_EQ(standing->Floorclip, 3.);
}

TEST_F(WaterLevelTest, APlayersViewDropsWithTheClip)
{
	Grid->Cell(0, 0)->terrainnum[sector_t::floor] = 1;
	PClassActor *pawnclass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Swimmer");
	DefineStates(pawnclass, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
	Defaults(pawnclass)->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	Defaults(pawnclass)->flags2 |= MF2_FLOORCLIP;
	Defaults(pawnclass)->radius = 16;
	Defaults(pawnclass)->Height = 56;
	AActor *actor = Spawn(pawnclass, DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.));
	auto *pawn = static_cast<APlayerPawn *>(actor);
	player_t player;
	player.mo = pawn;
	player.viewheight = 41;
	player.crouchviewdelta = -2;
	actor->player = &player;
	pawn->ViewHeight = 41;
	actor->SetOrigin(Grid->CenterX(0), Grid->CenterY(0), 0., false);
	actor->AdjustFloorClip();
	EXPECT_EQ(actor->Floorclip, 10.);
	// The eyes are drawn clip units lower; viewheight takes the step back at
	// once and the bounce then lowers the view toward its height.
	EXPECT_EQ(player.viewheight, 41. - (0. - 10.));
	EXPECT_EQ(player.deltaviewheight, (41. - 2. - 51.) / 8.);
	actor->player = nullptr;
}

TEST_F(WaterLevelTest, DepthUnderAControlSector)
{
	sector_t *deep = Grid->Cell(0, 0);
	sector_t *control = Grid->Cell(2, 1);
	deep->heightsec = control;
	SetFloor(control, 40);
	SetCeiling(control, 100);
	const double x = Grid->CenterX(0), y = Grid->CenterY(0);
	AActor *actor = At(x, y, 0.);

	// Only a control sector marked as water makes water.
	actor->UpdateWaterLevel(false);
	EXPECT_EQ(actor->waterlevel, 0);

	struct Case
	{
		uint16_t moreflags;
		double z;
		int level;
	} cases[] = {
	    {0x20, 30., 1},   // feet below the surface, middle above
	    {0x20, 0., 2},    // middle below, top above
	    {0x40, -20., 3},  // top at the surface
	    {0x20, 40., 0},   // standing on the surface
	    {0x20, 50., 3},   // top above the control ceiling
	    {0x20 | 0x2, 50., 0},
	};
	for (const Case &c : cases)
	{
		control->MoreFlags = c.moreflags;
		actor->pos.Z = c.z;
		EXPECT_FALSE(actor->UpdateWaterLevel(false));
		EXPECT_EQ(actor->waterlevel, c.level) << c.moreflags << " " << c.z;
	}
	control->MoreFlags = 0;
	deep->heightsec = nullptr;

	// A sector that is all water.
	deep->MoreFlags = 0x20;
	actor->UpdateWaterLevel(false);
	EXPECT_EQ(actor->waterlevel, 3);
	deep->MoreFlags = 0;
}

} // namespace
