// How deep an actor stands in water and how far its feet sink into liquid
// floors.

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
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

	// A 3D floor of the sector between the heights, its top taking the
	// terrain of model's floor.
	struct XFloor
	{
		secplane_t top, bottom;
		FTextureID texture;
		F3DFloor rover;

		XFloor(sector_t *model, double bottomz, double topz, unsigned flags)
		{
			top.set(0, 0, 1, -topz);
			bottom.set(0, 0, -1, bottomz);
			texture.SetInvalid();
			rover.top = {&top, &texture, model, nullptr, 0};
			rover.bottom = {&bottom, &texture, model, nullptr, 1};
			rover.flags = flags;
		}
	};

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

TEST_F(WaterLevelTest, DepthInASwimmable3DFloor)
{
	sector_t *sec = Grid->Cell(0, 0);
	// The first floor does not exist, the second is solid, the third is not
	// swimmable: only the fourth, water from 0 to 64, counts.
	XFloor ghost(sec, 0, 64, 0x10), solid(sec, 0, 64, 0x13), dry(sec, 0, 64, 0x1), water(sec, 0, 64, 0x11);
	for (XFloor *x : {&ghost, &solid, &dry, &water})
		sec->e->XFloor.ffloors.Push(&x->rover);
	AActor *actor = At(Grid->CenterX(0), Grid->CenterY(0), 0.);

	// The actor is 56 tall: its middle is 28 above its feet.
	struct Case
	{
		double z;
		int level;
	} cases[] = {
	    {36., 1}, // the middle exactly at the surface
	    {40., 1},
	    {20., 2}, // middle under, top above
	    {8., 3},  // the top exactly at the surface
	    {64., 0}, // standing on the surface
	    {70., 0},
	};
	for (const Case &c : cases)
	{
		actor->pos.Z = c.z;
		EXPECT_FALSE(actor->UpdateWaterLevel(false));
		EXPECT_EQ(actor->waterlevel, c.level) << c.z;
	}

	// A player's eyes under the surface make it level 3 before its top is.
	player_t player;
	player.viewheight = 41;
	actor->player = &player;
	actor->pos.Z = 20;
	actor->UpdateWaterLevel(false);
	EXPECT_EQ(actor->waterlevel, 3);
	actor->pos.Z = 24;
	actor->UpdateWaterLevel(false);
	EXPECT_EQ(actor->waterlevel, 2);
	actor->player = nullptr;

	// Water whose bottom is above the actor's middle does not reach it.
	water.bottom.set(0, 0, -1, 30);
	actor->pos.Z = 0;
	actor->UpdateWaterLevel(false);
	EXPECT_EQ(actor->waterlevel, 0);
	sec->e->XFloor.ffloors.Clear();
}

TEST_F(WaterLevelTest, FeetSinkIntoASolid3DFloorsTop)
{
	sector_t *sec = Grid->Cell(0, 0);
	sector_t *model = Grid->Cell(2, 1);
	model->terrainnum[sector_t::floor] = 1;
	model->terrainnum[sector_t::ceiling] = 2;
	XFloor ledge(model, 16, 32, 0x3);
	sec->e->XFloor.ffloors.Push(&ledge.rover);
	const double x = Grid->CenterX(0), y = Grid->CenterY(0);

	EXPECT_EQ(At(x, y, 32.)->Floorclip, 10.);
	EXPECT_EQ(At(x, y, 33.)->Floorclip, 0.);
	// On the sector's own floor the 3D floor's top does not count.
	EXPECT_EQ(At(x, y, 0.)->Floorclip, 0.);

	// A top formed by the model's ceiling takes the ceiling's terrain.
	ledge.rover.top.isCeiling = true;
	EXPECT_EQ(At(x, y, 32.)->Floorclip, 4.);

	// A floor that does not stop actors is no ground.
	ledge.rover.flags = 0x1;
	EXPECT_EQ(At(x, y, 32.)->Floorclip, 0.);
	sec->e->XFloor.ffloors.Clear();
}

} // namespace
