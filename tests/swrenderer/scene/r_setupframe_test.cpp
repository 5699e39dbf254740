// The view of a frame: the camera, the interpolation between the last two
// tics (also along a path through portals), the eye kept in its sector or
// moved through a linked portal, quakes, the sector's blend, the renderer's
// calls and the optional clearing of the view.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/a_quake.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/grid_level.h"
#include "support/state_table_driver.h"
#include "support/test_framebuffer.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, cl_capfps)
EXTERN_CVAR(Bool, cl_noprediction)

namespace
{

// Keeps the view set-up's calls of the renderer.
class SetupFrameRecorder : public FSoftwareRenderer
{
public:
	void CopyStackedViewParameters() override { Calls.push_back("CopyStackedViewParameters"); }
	void SetupFrame(player_t *player) override
	{
		Calls.push_back("SetupFrame " + std::to_string(player != nullptr ? int(player - players) : -1));
		ValidCountSeen = validcount;
	}
	void ClearBuffer(int color) override { Calls.push_back("ClearBuffer " + std::to_string(color)); }

	std::vector<std::string> Calls;
	int ValidCountSeen = 0;
};

// A level of 3 x 2 rooms of 128 units (floor 0, ceiling 128), a player
// with a pawn, and a clock the test moves tic by tic.
class SetupFrameFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		Thing = NewActorClass(RootActorClass(), "SetupFrameThing");
		PawnClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "SetupFramePawn");
		Grid = std::make_unique<GridLevel>();
		SavedRenderer = Renderer;
		Renderer = &Recorder;
		SavedTarget = RenderTarget;
		RenderTarget = nullptr;
		R_FreePastViewers();
		NoInterpolateView = false;
		r_NoInterpolate = false;
		paused = 0;
		consoleplayer = 0;
		netgame = false;
		demoplayback = false;
		gamestate = 0;
		LocalViewAngle = LocalViewPitch = 0;
		LocalKeyboardTurner = false;
		cl_capfps = false;
		cl_noprediction = false;
		r_clearbuffer = 0;
		r_deathcamera = false;
		r_quakeintensity = 1.f;
		R_OldBlend = -1;
		ClockMS = 7000000;
		NextTic(0);
	}

	static void EndQuakes()
	{
		FThinkerIterator it(RUNTIME_CLASS(DEarthquake), STAT_EARTHQUAKE);
		while (DThinker *quake = it.Next())
			quake->Destroy();
	}

	void TearDown() override
	{
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		for (player_t &player : players)
		{
			player.mo = nullptr;
			player.camera = nullptr;
			player.cheats = 0;
		}
		Grid.reset();
		Displacements.Reset(1);
		Renderer = SavedRenderer;
		RenderTarget = SavedTarget;
		R_FreePastViewers();
		NoInterpolateView = false;
		r_NoInterpolate = false;
		EndQuakes();
		cl_capfps = false;
		r_clearbuffer = 0;
		r_quakeintensity = 1.f;
		R_OldBlend = -1;
		BaseBlendR = BaseBlendG = BaseBlendB = 0;
		BaseBlendA = 0.f;
		NormalLight.LightMaps = nullptr;
		camera = nullptr;
		viewsector = nullptr;
		I_ReleaseMSTime();
		ResetWorldStandIns();
	}

	// Links the actor into the level at the point.
	static void Place(AActor *actor, double x, double y, double z = 0.)
	{
		if (actor->radius == 0)
			actor->radius = 16;
		if (actor->Height == 0)
			actor->Height = 56;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, z, false);
	}

	// Player 0's pawn in the middle of the room at (0, 0), eyes at 41.
	AActor *Pawn()
	{
		AActor *pawn = MakePlayer(0, PawnClass, "pawn");
		Place(pawn, Grid->CenterX(0), Grid->CenterY(0));
		players[0].viewz = 41.;
		players[0].playerstate = EPlayerState::Live;
		players[0].MinPitch = -90.;
		players[0].MaxPitch = 90.;
		return pawn;
	}

	// The next tic starts, and the frame is drawn into it after ms
	// milliseconds (at most 7, which keeps it inside the tic).
	void NextTic(uint32_t ms)
	{
		I_SetMSTime(ClockMS);
		const int tic = I_GetTime(false);
		do
		{
			I_SetMSTime(++ClockMS);
		} while (I_GetTime(false) == tic);
		I_GetTime(true);
		I_SetMSTime(ClockMS + ms);
	}

	static double Frac() { return I_GetTimeFrac(nullptr); }

	std::unique_ptr<GridLevel> Grid;
	PClassActor *Thing = nullptr;
	PClassActor *PawnClass = nullptr;
	SetupFrameRecorder Recorder;
	FRenderer *SavedRenderer = nullptr;
	DCanvas *SavedTarget = nullptr;
	uint32_t ClockMS = 0;
};

TEST_F(SetupFrameFixture, ANullActorIsAnError)
{
	try
	{
		R_SetupFrame(nullptr);
		FAIL() << "no error";
	}
	catch (CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Tried to render from a NULL actor.");
	}
}

TEST_F(SetupFrameFixture, TheCameraIsThePlayersOrTheActorItself)
{
	AActor *pawn = Pawn();
	AActor *other = MakeActor(Thing, "other");
	Place(other, Grid->CenterX(1), Grid->CenterY(1), 8.);

	// The pawn of a player without a camera becomes it.
	R_SetupFrame(pawn);
	EXPECT_EQ(camera, pawn);
	EXPECT_EQ(players[0].camera, pawn);
	// A player watching another actor sees from there.
	players[0].camera = other;
	R_SetupFrame(pawn);
	EXPECT_EQ(camera, other);
	EXPECT_EQ(ViewPos, DVector3(other->pos.X, other->pos.Y, 8. + other->GetCameraHeight()));
	EXPECT_EQ(viewsector, Grid->Cell(1, 1));
	// A destroyed camera goes back to the pawn.
	other->Destroy();
	R_SetupFrame(pawn);
	EXPECT_EQ(camera, pawn);
	EXPECT_EQ(players[0].camera, pawn);
	// Any other actor is its own camera.
	AActor *thing = MakeActor(Thing, "thing");
	Place(thing, Grid->CenterX(2), Grid->CenterY(0));
	R_SetupFrame(thing);
	EXPECT_EQ(camera, thing);
}

TEST_F(SetupFrameFixture, ANewCameraStartsStillAndThenMovesBetweenTics)
{
	AActor *pawn = Pawn();
	const DVector3 start(pawn->pos.X, pawn->pos.Y, 41.);
	NextTic(5);
	R_SetupFrame(pawn);
	EXPECT_EQ(ViewPos, start) << "the first frame of a camera is not interpolated";
	ASSERT_EQ(ViewerHistory.Size(), 1u);
	EXPECT_EQ(ViewerHistory[0].actor, pawn);
	EXPECT_EQ(ViewerHistory[0].lastTic, I_GetTime(false));
	EXPECT_FALSE(NoInterpolateView);

	// One tic later the pawn has moved 32 units east and its eyes 8 up.
	NextTic(5);
	Place(pawn, start.X + 32., start.Y);
	players[0].viewz = 49.;
	R_SetupFrame(pawn);
	const double frac = Frac();
	ASSERT_GT(frac, 0.);
	ASSERT_LT(frac, 1.);
	EXPECT_EQ(r_TicFracF, frac);
	EXPECT_DOUBLE_EQ(ViewPos.X, start.X + 32. * frac);
	EXPECT_EQ(ViewPos.Y, start.Y);
	EXPECT_DOUBLE_EQ(ViewPos.Z, 41. + 8. * frac);
	EXPECT_EQ(ViewPath[0], DVector3(start.X + 32., start.Y, 49.));
	EXPECT_EQ(ViewPath[1], ViewPath[0]);

	// A second frame in the same tic comes from the same two positions.
	I_SetMSTime(ClockMS + 6);
	R_SetupFrame(pawn);
	EXPECT_DOUBLE_EQ(ViewPos.X, start.X + 32. * Frac());
}

TEST_F(SetupFrameFixture, TeleportsWholeTicsAndCappedFramesShowTheLastTic)
{
	struct Case
	{
		const char *what;
		std::function<void()> set;
		bool fracOne;
	} cases[] = {
	    {"teleport", [] { R_ResetViewInterpolation(); }, false},
	    {"no interpolation this tic", [] { r_NoInterpolate = true; }, true},
	    {"frame rate capped", [] { cl_capfps = true; }, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *pawn = Pawn();
		R_SetupFrame(pawn);
		NextTic(5);
		Place(pawn, pawn->pos.X + 48., pawn->pos.Y + 16.);
		c.set();
		R_SetupFrame(pawn);
		EXPECT_EQ(ViewPos, DVector3(pawn->pos.X, pawn->pos.Y, 41.));
		EXPECT_EQ(r_TicFracF == 1., c.fracOne);
		EXPECT_FALSE(NoInterpolateView);
		pawn->Destroy();
		R_FreePastViewers();
		r_NoInterpolate = false;
		cl_capfps = false;
	}
}

TEST_F(SetupFrameFixture, TheEyeStaysFourUnitsInsideItsSector)
{
	AActor *pawn = Pawn();
	struct Case
	{
		double viewz;
		double seen;
	} cases[] = {{200., 124.}, {126., 124.}, {124., 124.}, {64., 64.}, {4., 4.}, {1., 4.}, {-30., 4.}};
	for (const Case &c : cases)
	{
		players[0].viewz = c.viewz;
		R_ResetViewInterpolation();
		R_SetupFrame(pawn);
		EXPECT_EQ(ViewPos.Z, c.seen) << c.viewz;
	}
}

// An eye above the plane of a linked ceiling portal is moved into the space
// above before drawing; the portal's plane does not hold it down.
TEST_F(SetupFrameFixture, AnEyeAboveALinkedCeilingPortalGoesThrough)
{
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), 256., 128., 100.);
	AActor *pawn = Pawn();
	players[0].viewz = 110.;
	R_SetupFrame(pawn);
	EXPECT_EQ(viewsector, Grid->Cell(2, 1));
	EXPECT_EQ(ViewPos, DVector3(Grid->CenterX(0) + 256., Grid->CenterY(0) + 128., 110.));

	// Below the plane it stays.
	players[0].viewz = 90.;
	R_ResetViewInterpolation();
	R_SetupFrame(pawn);
	EXPECT_EQ(viewsector, Grid->Cell(0, 0));
	EXPECT_EQ(ViewPos.Z, 90.);
}

TEST_F(SetupFrameFixture, QuakesShakeTheViewInTheirOrder)
{
	AActor *pawn = Pawn();
	pawn->angle = DAngle(90.);
	const DVector3 eye(pawn->pos.X, pawn->pos.Y, 41.);
	// Wave quakes only: offsets, nothing random. One shakes along the map's
	// axes, one along the view and rolls (the last wave quake's roll wins).
	new DEarthquake(pawn, 1, 2, 3, 100, 0, 1000, FSoundID(), QF_WAVE, 1, 2, 3, 0, 0, 0, 0);
	new DEarthquake(pawn, 3, 2, 1, 100, 0, 1000, FSoundID(), QF_WAVE | QF_RELATIVE, 2, 1, 3, 0, 0, 1.5, 1);
	r_quakeintensity = 0.5f;
	R_SetupFrame(pawn);
	FQuakeJiggers j;
	ASSERT_EQ(DEarthquake::StaticGetQuakeIntensities(pawn, j), 2);
	ASSERT_NE(j.WaveOffset.X, 0.);
	ASSERT_NE(j.RelativeWaveOffset.Y, 0.);
	ASSERT_NE(j.RollWaveOffset, 0.);
	// Relative x along the yaw (north), relative y along yaw + 90 (west).
	const DAngle yaw(90.), side(180.);
	EXPECT_NEAR(ViewPos.X,
	    eye.X + yaw.Cos() * 0.5 * j.RelativeWaveOffset.X + side.Cos() * 0.5 * j.RelativeWaveOffset.Y +
	        0.5 * j.WaveOffset.X,
	    1e-9);
	EXPECT_NEAR(ViewPos.Y,
	    eye.Y + yaw.Sin() * 0.5 * j.RelativeWaveOffset.X + side.Sin() * 0.5 * j.RelativeWaveOffset.Y +
	        0.5 * j.WaveOffset.Y,
	    1e-9);
	EXPECT_NEAR(ViewPos.Z, eye.Z + 0.5 * j.RelativeWaveOffset.Z + 0.5 * j.WaveOffset.Z, 1e-9);
	EXPECT_NEAR(ViewRoll.Degrees, 0.5 * j.RollWaveOffset, 1e-9);

	// No quake reaches a paused game's view, nor one with no quakes.
	for (int quakes : {1, 0})
	{
		if (quakes == 0)
			EndQuakes();
		paused = quakes;
		R_ResetViewInterpolation();
		R_SetupFrame(pawn);
		EXPECT_EQ(ViewPos, eye) << quakes;
		EXPECT_EQ(ViewRoll.Degrees, 0.) << quakes;
	}
	paused = 0;

	// An intensity shakes by up to its size either way: twice the quake's.
	new DEarthquake(pawn, 0, 0, 2, 100, 0, 1000, FSoundID(), 0, 0, 0, 0, 0, 0, 0, 0);
	r_quakeintensity = 1.f;
	R_ResetViewInterpolation();
	R_SetupFrame(pawn);
	EXPECT_EQ(ViewPos.X, eye.X);
	EXPECT_EQ(ViewPos.Y, eye.Y);
	EXPECT_GE(ViewPos.Z, eye.Z - 4.);
	EXPECT_LE(ViewPos.Z, eye.Z + 4.);
	EXPECT_NE(ViewPos.Z, eye.Z);
}

TEST_F(SetupFrameFixture, TheRendererIsToldAndTheGenerationAdvances)
{
	AActor *pawn = Pawn();
	players[0].extralight = 3;
	const int before = validcount;
	R_SetupFrame(pawn);
	EXPECT_EQ(Recorder.Calls, (std::vector<std::string>{"CopyStackedViewParameters", "SetupFrame 0"}));
	EXPECT_EQ(validcount, before + 1);
	EXPECT_EQ(Recorder.ValidCountSeen, before) << "the generation advances after the renderer's set-up";
	EXPECT_EQ(extralight, 3);
	players[0].extralight = 0;

	// A thing without a player has no extra light and no player.
	AActor *thing = MakeActor(Thing, "thing");
	Place(thing, Grid->CenterX(1), Grid->CenterY(0));
	extralight = 5;
	Recorder.Calls.clear();
	R_SetupFrame(thing);
	EXPECT_EQ(extralight, 0);
	EXPECT_EQ(Recorder.Calls.back(), "SetupFrame -1");
}

// Scripts and savegames may write any extra light: the frame's is bounded,
// and only the request for the inverse colormap passes as it is.
TEST_F(SetupFrameFixture, ThePlayersExtraLightIsBoundedForTheFrame)
{
	AActor *pawn = Pawn();
	struct Case
	{
		int player, frame;
	};
	const Case cases[] = {
		{2, 2},
		{-3, -3},
		{ExtraLightLimit, ExtraLightLimit},
		{ExtraLightLimit + 1, ExtraLightLimit},
		{0x07FFFFFF, ExtraLightLimit},
		{INT_MAX, ExtraLightLimit},
		{-ExtraLightLimit - 1, -ExtraLightLimit},
		{INT_MIN + 1, -ExtraLightLimit},
		{INT_MIN, INT_MIN},
	};
	for (const Case &c : cases)
	{
		players[0].extralight = c.player;
		R_SetupFrame(pawn);
		EXPECT_EQ(extralight, c.frame) << c.player;
	}
	players[0].extralight = 0;
}

TEST_F(SetupFrameFixture, TheBufferIsClearedOnlyOnTheScreen)
{
	AActor *pawn = Pawn();
	GPalette.NearestBlack = 7;
	GPalette.NearestWhite = 250;
	RenderTarget = screen;
	struct Case
	{
		int mode;
		uint32_t ms;
		int color;
	} cases[] = {
	    {0, 0, -1},
	    {1, 0, 7},
	    {2, 0, 250},
	    {3, 127, 7},
	    {3, 128, 250},
	    {3, 256, 7},
	    {4, 32 * 300, 300 % 256},
	    {4, 31, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.mode << " " << c.ms);
		r_clearbuffer = c.mode;
		// The clock's raw value sets the colour of modes 3 and 4.
		I_SetMSTime(c.ms + 1024 * 1024);
		I_GetTime(true);
		Recorder.Calls.clear();
		R_SetupFrame(pawn);
		const std::string last = Recorder.Calls.back();
		if (c.color < 0)
		{
			EXPECT_EQ(last, "SetupFrame 0");
		}
		else
		{
			EXPECT_EQ(last, "ClearBuffer " + std::to_string(c.color));
		}
	}
	// Any other mode draws a random colour.
	r_clearbuffer = 9;
	Recorder.Calls.clear();
	R_SetupFrame(pawn);
	EXPECT_EQ(Recorder.Calls.back().rfind("ClearBuffer ", 0), 0u);

	// Rendering into a camera texture never clears.
	auto *other = new TestFrameBuffer(16, 16);
	RenderTarget = other;
	Recorder.Calls.clear();
	R_SetupFrame(pawn);
	EXPECT_EQ(Recorder.Calls.back(), "SetupFrame 0");
	RenderTarget = nullptr;
	other->Destroy();
	GPalette.NearestBlack = GPalette.NearestWhite = 0;
}

// The light bands of a sector with 3D floors: the first band whose lower
// plane is below the eye gives the blend.
TEST_F(SetupFrameFixture, ABandsBlendTintsTheView)
{
	AActor *pawn = Pawn();
	sector_t *room = Grid->Cell(0, 0);
	extsector_t *saved = room->e;
	extsector_t ext;
	room->e = &ext;
	ext.XFloor.lightlist.Resize(2);
	ext.XFloor.lightlist[0].blend = 0x40102030;
	// The second band starts at height 60 and has a colour without alpha.
	ext.XFloor.lightlist[1].plane.set(0., 0., 1., -60.);
	ext.XFloor.lightlist[1].blend = 0x00FF0000;

	struct Case
	{
		double viewz;
		int blend;
	} cases[] = {{100., 0x40102030}, {60. + 1. / 65536. + 1e-9, 0x40102030}, {60., int(0x80FF0000)},
	    {30., int(0x80FF0000)}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.viewz);
		players[0].viewz = c.viewz;
		R_ResetViewInterpolation();
		R_SetupFrame(pawn);
		EXPECT_EQ(R_OldBlend, c.blend);
		EXPECT_EQ(BaseBlendR, (c.blend >> 16) & 0xFF);
		EXPECT_EQ(BaseBlendG, (c.blend >> 8) & 0xFF);
		EXPECT_EQ(BaseBlendB, c.blend & 0xFF);
		EXPECT_EQ(BaseBlendA, float(uint32_t(c.blend) >> 24) / 255.f);
		EXPECT_EQ(NormalLight.LightMaps, realcolormaps.Data());
	}
	// A band without a blend gives none.
	ext.XFloor.lightlist[0].blend = 0;
	players[0].viewz = 100.;
	R_ResetViewInterpolation();
	R_SetupFrame(pawn);
	EXPECT_EQ(R_OldBlend, 0);
	EXPECT_EQ(BaseBlendA, 0.f);
	room->e = saved;
}

// A height-transfer sector: its bottom, middle and top maps by the eye's
// place; a colormap number out of range is none.
TEST_F(SetupFrameFixture, AHeightSectorsMapsTintTheView)
{
	AActor *pawn = Pawn();
	sector_t *room = Grid->Cell(0, 0);
	sector_t *control = Grid->Cell(2, 1);
	room->heightsec = control;
	control->floorplane.set(0., 0., 1., -20.);
	control->ceilingplane.set(0., 0., -1., 100.);
	control->bottommap = 0x20304050;
	control->midmap = 0;
	control->topmap = numfakecmaps;
	ASSERT_NE(room->GetHeightSec(), nullptr);

	struct Case
	{
		double viewz;
		int blend;
	} cases[] = {{10., 0x20304050}, {50., 0}, {110., 0}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.viewz);
		players[0].viewz = c.viewz;
		R_ResetViewInterpolation();
		R_OldBlend = -1;
		R_SetupFrame(pawn);
		EXPECT_EQ(R_OldBlend, c.blend);
	}
	// An unchanged blend leaves the base blend alone.
	players[0].viewz = 10.;
	R_ResetViewInterpolation();
	R_SetupFrame(pawn);
	BaseBlendR = 99;
	R_SetupFrame(pawn);
	EXPECT_EQ(BaseBlendR, 99);
	room->heightsec = nullptr;
}

// The console player's own view turns with input not sent yet; any one of
// the conditions unmet, it is interpolated between the tics.
TEST_F(SetupFrameFixture, OnlyTheConsolePlayersOwnViewTurnsAhead)
{
	struct Case
	{
		const char *what;
		std::function<void(AActor *)> set;
		std::function<void(AActor *)> reset;
	} cases[] = {
	    {"predicted", [](AActor *) {}, [](AActor *) {}},
	    {"smooth view flag", [](AActor *) { players[0].cheats |= CHEAT_INTERPVIEW; },
	        [](AActor *) { players[0].cheats = 0; }},
	    {"not the console player", [](AActor *) { consoleplayer = 1; }, [](AActor *) { consoleplayer = 0; }},
	    {"demo playback", [](AActor *) { demoplayback = true; }, [](AActor *) { demoplayback = false; }},
	    {"frozen", [](AActor *) { players[0].cheats |= CHEAT_FROZEN; }, [](AActor *) { players[0].cheats = 0; }},
	    {"totally frozen", [](AActor *) { players[0].cheats |= CHEAT_TOTALLYFROZEN; },
	        [](AActor *) { players[0].cheats = 0; }},
	    {"dead", [](AActor *) { players[0].playerstate = EPlayerState::Dead; },
	        [](AActor *) { players[0].playerstate = EPlayerState::Live; }},
	    {"reacting", [](AActor *pawn) { pawn->reactiontime = 3; }, [](AActor *pawn) { pawn->reactiontime = 0; }},
	    {"paused", [](AActor *) { paused = 1; }, [](AActor *) { paused = 0; }},
	    {"network game without prediction",
	        [](AActor *) {
		        netgame = true;
		        cl_noprediction = true;
	        },
	        [](AActor *) {
		        netgame = false;
		        cl_noprediction = false;
	        }},
	    {"keyboard turning", [](AActor *) { LocalKeyboardTurner = true; },
	        [](AActor *) { LocalKeyboardTurner = false; }},
	};
	AActor *pawn = Pawn();
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		pawn->angle = DAngle(10.);
		pawn->pitch = DAngle(0.);
		R_ResetViewInterpolation();
		R_SetupFrame(pawn);
		NextTic(5);
		pawn->angle = DAngle(30.);
		pawn->pitch = DAngle(20.);
		// A quarter turn left and 0x0800xxxx units down, not yet sent; the
		// low 16 bits do not count.
		LocalViewAngle = 0x40001234;
		LocalViewPitch = 0x08005678;
		c.set(pawn);
		R_SetupFrame(pawn);
		const bool predicted = std::string(c.what) == "predicted";
		const double frac = Frac();
		if (predicted)
		{
			// Within the rounding to a 32-bit angle.
			EXPECT_NEAR(ViewAngle.Degrees, 120., 1e-7);
			EXPECT_NEAR(ViewPitch.Degrees, 20. - 0x08000000 * (360. / 4294967296.), 1e-7);
		}
		else
		{
			EXPECT_NEAR(ViewAngle.Degrees, 10. + 20. * frac, 1e-7);
			EXPECT_NEAR(ViewPitch.Degrees, 20. * frac, 1e-7);
		}
		c.reset(pawn);
		LocalViewAngle = LocalViewPitch = 0;
	}
}

TEST_F(SetupFrameFixture, APredictedPitchStaysInThePlayersRange)
{
	AActor *pawn = Pawn();
	players[0].MinPitch = -30.;
	players[0].MaxPitch = 40.;
	struct Case
	{
		int look;
		bool centering;
		double pitch;
	} cases[] = {{int(0xE0000000), false, 40.}, {int(0xF0000000), false, 32.5}, {0x20000000, false, -30.},
	    {0x20000000, true, 10.}};
	for (const Case &c : cases)
	{
		pawn->pitch = DAngle(10.);
		LocalViewPitch = c.look;
		players[0].centering = c.centering;
		R_ResetViewInterpolation();
		R_SetupFrame(pawn);
		EXPECT_NEAR(ViewPitch.Degrees, c.pitch, 1e-7) << c.look;
	}
	players[0].centering = false;
	LocalViewPitch = 0;
}

// Angles are kept in -180..180 through a 32-bit binary angle; one beyond
// what 64 bits hold, or not finite, is 0.
TEST_F(SetupFrameFixture, ViewAnglesWrapIntoHalfTurns)
{
	AActor *pawn = Pawn();
	players[0].cheats |= CHEAT_INTERPVIEW;
	struct Case
	{
		double yaw;
		double seen;
	} cases[] = {
	    {190., -170.},
	    {-540., -180.},
	    {720. + 45., 45.},
	    // 10^9 degrees is 280 degrees past whole turns.
	    {1e9, -80.},
	    // Beyond 2^63 binary units.
	    {1e12, 0.},
	    {1e300, 0.},
	    {std::nan(""), 0.},
	    {HUGE_VAL, 0.},
	};
	for (const Case &c : cases)
	{
		pawn->angle = DAngle(c.yaw);
		R_ResetViewInterpolation();
		R_SetupFrame(pawn);
		EXPECT_NEAR(ViewAngle.Degrees, c.seen, 1e-6) << c.yaw;
		EXPECT_EQ(ViewSin, ViewAngle.Sin());
		EXPECT_EQ(ViewTanCos, FocalTangent * ViewAngle.Cos());
	}
}

// A camera that walked through a portal turning by 90 degrees during the
// tic: the view follows the path on both sides instead of cutting across.
TEST_F(SetupFrameFixture, APathThroughAPortalIsFollowedOnBothSides)
{
	AActor *pawn = Pawn();
	players[0].cheats |= CHEAT_INTERPVIEW;
	const double x0 = Grid->CenterX(0), y0 = Grid->CenterY(0);
	R_SetupFrame(pawn);
	ASSERT_EQ(ViewPos, DVector3(x0, y0, 41.));

	// Out through a line 10 units east, in 100 units north of it 6 units
	// higher with a turn of 90, then 30 units west to the new spot.
	NextTic(5);
	const DVector3 exitPoint(x0 + 10., y0, 0.);
	const DVector3 entryPoint(x0 + 10., y0 + 100., 6.);
	R_AddInterpolationPoint({exitPoint, DAngle(0.)});
	R_AddInterpolationPoint({entryPoint, DAngle(90.)});
	Place(pawn, x0 - 20., y0 + 100.);
	players[0].viewz = 47.;
	pawn->angle = DAngle(90.);
	R_SetupFrame(pawn);
	ASSERT_EQ(ViewerHistory[0].from.pos, DVector3(x0, y0, 41.));
	ASSERT_EQ(ViewerHistory[0].to.pos, DVector3(x0 - 20., y0 + 100., 47.));

	// The two segments: 10 units to the portal, then from the entry point
	// (height 6) to the new spot at height 0: 30 across and 6 down.
	const double second = std::sqrt(30. * 30. + 6. * 6.);
	const double length = 10. + second;
	for (double frac : {0.2, 0.6})
	{
		SCOPED_TRACE(frac);
		R_InterpolateView(&players[0], frac, &ViewerHistory[0]);
		const double along = frac * length;
		if (along < 10.)
		{
			EXPECT_DOUBLE_EQ(ViewPos.X, x0 + along);
			EXPECT_EQ(ViewPos.Y, y0);
			// Old height 41, new height 47 less the 6 still to come.
			EXPECT_DOUBLE_EQ(ViewPos.Z, 41. + frac * (41. - 41.));
			EXPECT_DOUBLE_EQ(ViewAngle.Degrees, DAngle(0. + frac * 0.).Normalized180().Degrees);
		}
		else
		{
			const double g = (along - 10.) / second;
			EXPECT_DOUBLE_EQ(ViewPos.X, x0 + 10. - 30. * g);
			EXPECT_DOUBLE_EQ(ViewPos.Y, y0 + 100.);
			EXPECT_DOUBLE_EQ(ViewPos.Z, 47.);
			// The old yaw turned with the portal: no turn left to make.
			EXPECT_DOUBLE_EQ(ViewAngle.Degrees, 90.);
		}
		EXPECT_EQ(PortalPathPoints.Size(), 2u) << "the end point is only borrowed";
		EXPECT_EQ(ViewPath[0], DVector3(x0, y0, 41.));
		EXPECT_DOUBLE_EQ(ViewPath[1].X, x0 + length);
		EXPECT_EQ(ViewPath[1].Y, y0);
		EXPECT_EQ(ViewPath[1].Z, 41.);
	}

	// A first point on the old spot gives no direction for the view's
	// path: it stays a point, never a number that is none.
	PortalPathPoints[0].point = DVector3(x0, y0, 0.);
	R_InterpolateView(&players[0], 0.5, &ViewerHistory[0]);
	EXPECT_EQ(ViewPath[1], ViewPath[0]);
	EXPECT_FALSE(std::isnan(ViewPos.X));
}

// A chase camera with a portal path moves plainly, across the groups'
// displacement, so that it never freezes for the rest of a tic.
TEST_F(SetupFrameFixture, AChaseCameraOverAPathMovesPlainly)
{
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), 256., 128., 100.);
	AActor *pawn = Pawn();
	InterpolationViewer &iview = *FindPastViewer(pawn);
	iview.from.pos = DVector3(Grid->CenterX(0), Grid->CenterY(0), 41.);
	iview.to.pos = DVector3(Grid->CenterX(2) + 8., Grid->CenterY(1), 41.);
	R_AddInterpolationPoint({DVector3(1., 2., 0.), DAngle(0.)});
	R_AddInterpolationPoint({DVector3(3., 4., 0.), DAngle(0.)});
	r_showviewer = true;
	R_InterpolateView(nullptr, 0.5, &iview);
	r_showviewer = false;
	EXPECT_DOUBLE_EQ(ViewPos.X, iview.from.pos.X + (iview.to.pos.X - iview.from.pos.X - 256.) * 0.5);
	EXPECT_DOUBLE_EQ(ViewPos.Y, iview.from.pos.Y + (iview.to.pos.Y - iview.from.pos.Y - 128.) * 0.5);
	EXPECT_EQ(ViewPath[0], iview.to.pos);
}

// A chase camera that comes out in another portal group than the one it
// was in at the last tic is shown there at once.
TEST_F(SetupFrameFixture, AChaseCameraJumpIsNotInterpolated)
{
	Grid->LinkCeilingPortal(Grid->Cell(1, 1), Grid->Cell(2, 1), 0., 0., 100.);
	AActor *pawn = Pawn();
	players[0].cheats |= CHEAT_CHASECAM | CHEAT_INTERPVIEW;
	R_SetupFrame(pawn);
	EXPECT_TRUE(r_showviewer);
	EXPECT_NE(ViewPos, DVector3(pawn->pos.X, pawn->pos.Y, 41.)) << "the chase camera is behind the pawn";
	const DVector3 placed = ViewerHistory[0].to.pos;

	struct Case
	{
		int column;
		bool jump;
	} cases[] = {{1, false}, {2, true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.column);
		// Where the camera was at the last tic.
		NextTic(5);
		ViewerHistory[0].to.pos = DVector3(Grid->CenterX(c.column), Grid->CenterY(1), 41.);
		r_NoInterpolate = false;
		R_SetupFrame(pawn);
		EXPECT_EQ(r_NoInterpolate, c.jump);
		EXPECT_EQ(r_TicFracF == 1., c.jump);
		EXPECT_EQ(ViewerHistory[0].to.pos, placed);
		if (c.jump)
		{
			EXPECT_EQ(ViewerHistory[0].from.pos, placed);
		}
		else
		{
			EXPECT_NE(ViewPos, placed);
		}
	}
	r_NoInterpolate = false;

	// Without the cheat the view is the pawn's own again.
	players[0].cheats = 0;
	R_ResetViewInterpolation();
	R_SetupFrame(pawn);
	EXPECT_FALSE(r_showviewer);
}

} // namespace
