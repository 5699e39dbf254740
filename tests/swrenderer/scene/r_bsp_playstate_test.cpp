// Rendering changes nothing of the play simulation: a full frame of a level
// with deep water and two 3D floors, through the real software renderer,
// leaves every field the play simulation reads as it was. Only the seen
// marks and the walk's stamps change.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "playstate_digest.h"
#include "scene_driver_testing.h"
#include "mapspecials/p_3dfloors.h"

namespace
{

size_t PlayStateCount(const char *prefix)
{
	size_t count = 0;
	for (const FString &call : CallTrace.Calls)
		count += strncmp(call.GetChars(), prefix, strlen(prefix)) == 0;
	return count;
}

class PlayStateFrameTest : public testing::Test
{
protected:
	void SetUp() override
	{
		State = std::make_unique<SceneDriverState>();
		EnsureActorClasses();
		ResetWorldStandIns();
		CameraClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "PlayStateCamera");
		WaderClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)), "PlayStateWader");
		// Three rooms in a row: the camera's, deep water, and the water's
		// control sector, which also models two 3D floors in the first.
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		desc.cellsize = 256;
		desc.heights = {{0, 128}, {0, 128}, {48, 64}};
		Room = std::make_unique<GridLevel>(desc);
		Walls = std::make_unique<SceneDriverDrawableWalls>();
		sector_t *dry = Room->Cell(0, 0), *water = Room->Cell(1, 0), *control = Room->Cell(2, 0);
		water->heightsec = control;
		for (F3DFloor &floor : Floors)
		{
			floor.model = control;
			floor.top.plane = &control->ceilingplane;
			floor.top.texture = &control->planes[sector_t::ceiling].Texture;
			floor.top.model = control;
			floor.top.isCeiling = true;
			floor.bottom.plane = &control->floorplane;
			floor.bottom.texture = &control->planes[sector_t::floor].Texture;
			floor.bottom.model = control;
			floor.flags = F3D_EXISTS | F3D_SOLID | F3D_DRAWPLANES | F3D_DRAWSIDES;
			floor.alpha = 255;
			dry->e->XFloor.ffloors.Push(&floor);
		}
		R_FreePastViewers();
		r_NoInterpolate = false;
		NoInterpolateView = false;
		I_SetMSTime(7000000);
		Renderer = &Software;
		Screen = SceneDriverMakeScreen(320, 200);
		RenderTarget = screen;
		setblocks = 12;
		FieldOfView = DAngle(90.);
		R_ExecuteSetViewSize();
		viewactive = true;
		Camera = static_cast<APlayerPawn *>(MakeActor(CameraClass, "camera"));
		Camera->radius = 16;
		Camera->Height = 56;
		Camera->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Camera->SetOrigin(Room->CenterX(0) - 100, Room->CenterY(0), 0., false);
		Wader = MakeActor(WaderClass, "wader");
		Wader->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Wader->flags2 |= MF2_FLOORCLIP;
		Wader->radius = 20;
		Wader->Height = 40;
		// In the control sector: the 3D floors' scratch copies of it hold
		// its thing list.
		Wader->SetOrigin(Room->CenterX(2), Room->CenterY(0), 48., false);
		Wader->AdjustFloorClip();
	}

	void TearDown() override
	{
		Room->Cell(0, 0)->e->XFloor.ffloors.Clear();
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		Walls.reset();
		Room.reset();
		R_FreePastViewers();
		I_ReleaseMSTime();
		Renderer = nullptr;
		SceneDriverFreeCanvas(Screen);
		State.reset();
		ResetWorldStandIns();
	}

	std::unique_ptr<SceneDriverState> State;
	std::unique_ptr<GridLevel> Room;
	std::unique_ptr<SceneDriverDrawableWalls> Walls;
	F3DFloor Floors[2];
	PClassActor *CameraClass = nullptr;
	PClassActor *WaderClass = nullptr;
	FSoftwareRenderer Software;
	TestFrameBuffer *Screen = nullptr;
	APlayerPawn *Camera = nullptr;
	AActor *Wader = nullptr;
};

TEST_F(PlayStateFrameTest, AFrameWithDeepWaterAnd3DFloorsLeavesThePlayStateAlone)
{
	struct Case
	{
		const char *what;
		double eye; // the camera's height in the dry room
		double angle;
	} cases[] = {
	    {"above the 3D floors, looking at the water", 80, 0},
	    {"below them", 0, 0},
	    {"looking away", 0, 180},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Camera->SetOrigin(Room->CenterX(0) - 100, Room->CenterY(0), c.eye, false);
		Camera->SetAngle(DAngle(c.angle), false);
		for (sector_t &sector : level.sectors)
			sector.MoreFlags &= ~0x80;
		const uint64_t before = PlayStateOf();
		const double floorclip = Wader->Floorclip;
		DSimpleCanvas *canvas = new DSimpleCanvas(320, 200);
		canvas->Lock(true);
		CallTrace.Start();
		R_RenderViewToCanvas(Camera, canvas, 0, 0, 320, 200);
		const size_t walls = PlayStateCount("R_StoreWallRange");
		const size_t floorpasses = PlayStateCount("R_FindPlane 0 0 -1 64 ");
		CallTrace.Stop();
		canvas->Unlock();
		canvas->Destroy();
		EXPECT_EQ(PlayStateOf(), before);
		EXPECT_EQ(Wader->Floorclip, floorclip);
		// The frame did walk the level and saw the dry room.
		EXPECT_GT(walls, 0u);
		EXPECT_EQ(Room->Cell(0, 0)->MoreFlags & 0x80, 0x80);
		if (c.eye > 64)
		{
			EXPECT_EQ(floorpasses, 2u);
		}
		for (const F3DFloor &floor : Floors)
		{
			EXPECT_EQ(floor.floorClip, nullptr);
			EXPECT_EQ(floor.ceilingClip, nullptr);
		}
	}
}

} // namespace
