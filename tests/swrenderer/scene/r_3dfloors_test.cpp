// The 3D-floor state: the sorted height list, the clip copies, the skybox
// stack; and the passes of the walk that draw 3D floors' surfaces and the
// sides of a back sector's 3D floors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bsp_testing.h"

namespace
{

std::vector<double> ThreeDHeights()
{
	std::vector<double> heights;
	const HeightLevel *prev = nullptr;
	for (const HeightLevel *level = height_top; level != nullptr; level = level->next)
	{
		EXPECT_EQ(level->prev, prev);
		heights.push_back(level->height);
		prev = level;
	}
	EXPECT_EQ(height_cur, prev);
	EXPECT_EQ(height_max, int(heights.size()) - 1);
	return heights;
}

secplane_t ThreeDFlat(double z)
{
	secplane_t plane;
	plane.set(0, 0, 1, -z);
	return plane;
}

class ThreeDHeightTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Room = &Map.AddSector(0, 128);
		Room->centerspot = DVector2(0, 0);
		R_3D_DeleteHeights();
		fakeActive = 0;
	}

	BspWalkState State;
	BspLevel Map;
	sector_t *Room = nullptr;
};

TEST_F(ThreeDHeightTest, HeightsInsideTheSectorAreKeptSortedAndUnique)
{
	EXPECT_EQ(ThreeDHeights(), std::vector<double>{});
	struct Case
	{
		double z;
		bool active;
		std::vector<double> after;
	} cases[] = {
	    {128, false, {}}, // at the ceiling: outside
	    {0, false, {}},   // at the floor: outside
	    {200, false, {}},
	    {64, true, {64}},
	    {32, true, {32, 64}},
	    {96, true, {32, 64, 96}},
	    {64, true, {32, 64, 96}}, // a duplicate still counts as active
	    {50, true, {32, 50, 64, 96}},
	    {-5, false, {32, 50, 64, 96}},
	    {127.5, true, {32, 50, 64, 96, 127.5}},
	};
	for (const Case &c : cases)
	{
		fakeActive = 0;
		secplane_t plane = ThreeDFlat(c.z);
		R_3D_AddHeight(&plane, Room);
		EXPECT_EQ(fakeActive, c.active ? 1 : 0) << c.z;
		EXPECT_EQ(ThreeDHeights(), c.after) << c.z;
	}
	EXPECT_EQ(height_top->height, 32);
	EXPECT_EQ(height_cur->height, 127.5);

	R_3D_DeleteHeights();
	EXPECT_EQ(height_top, nullptr);
	EXPECT_EQ(height_cur, nullptr);
	EXPECT_EQ(height_max, -1);
}

TEST_F(ThreeDHeightTest, TheHeightIsTakenAtTheEyeTheSpaceAtTheCentreSpot)
{
	// A slope that is 96 at the centre but 140 under the eye.
	secplane_t slope;
	slope.set(-0.44, 0, 1, -96);
	ViewPos = DVector3(100, 0, 41);
	ASSERT_NEAR(slope.ZatPoint(100, 0), 140, 1e-9);
	R_3D_AddHeight(&slope, Room);
	EXPECT_EQ(ThreeDHeights(), std::vector<double>{});
	// Under an eye at -50 it is 74.
	ViewPos = DVector3(-50, 0, 41);
	R_3D_AddHeight(&slope, Room);
	ASSERT_EQ(ThreeDHeights().size(), 1u);
	EXPECT_NEAR(height_top->height, 74, 1e-9);
}

TEST_F(ThreeDHeightTest, ClipCopiesFollowTheirFloorUntilReset)
{
	F3DFloor one, two;
	for (int x = 0; x < MAXWIDTH; x++)
	{
		floorclip[x] = int16_t(x % 200);
		ceilingclip[x] = int16_t(-1 - x % 7);
	}
	fakeFloor = &one;
	R_3D_NewClip();
	ASSERT_NE(one.floorClip, nullptr);
	ASSERT_NE(one.ceilingClip, nullptr);
	EXPECT_TRUE(std::equal(floorclip, floorclip + MAXWIDTH, one.floorClip));
	EXPECT_TRUE(std::equal(ceilingclip, ceilingclip + MAXWIDTH, one.ceilingClip));
	EXPECT_EQ(clip_top, clip_cur);
	EXPECT_EQ(clip_top->ffloor, &one);

	// A copy, not the arrays: later clipping leaves it.
	floorclip[5] = 77;
	EXPECT_EQ(one.floorClip[5], 5);
	fakeFloor = &two;
	R_3D_NewClip();
	EXPECT_EQ(two.floorClip[5], 77);
	EXPECT_EQ(clip_top->ffloor, &one);
	EXPECT_EQ(clip_top->next, clip_cur);
	EXPECT_EQ(clip_cur->ffloor, &two);

	R_3D_ResetClip();
	EXPECT_EQ(one.floorClip, nullptr);
	EXPECT_EQ(one.ceilingClip, nullptr);
	EXPECT_EQ(two.floorClip, nullptr);
	EXPECT_EQ(clip_top, nullptr);
	EXPECT_EQ(clip_cur, nullptr);
}

TEST_F(ThreeDHeightTest, SkyboxPassesKeepTheOuterHeights)
{
	const int depth = CurrentSkybox;
	for (double z : {20., 10.})
	{
		secplane_t plane = ThreeDFlat(z);
		R_3D_AddHeight(&plane, Room);
	}
	HeightLevel *const top = height_top, *const cur = height_cur;
	R_3D_EnterSkybox();
	EXPECT_EQ(CurrentSkybox, depth + 1);
	EXPECT_EQ(ThreeDHeights(), std::vector<double>{});
	secplane_t inner = ThreeDFlat(5);
	R_3D_AddHeight(&inner, Room);
	R_3D_EnterSkybox();
	EXPECT_EQ(CurrentSkybox, depth + 2);
	EXPECT_EQ(ThreeDHeights(), std::vector<double>{});
	R_3D_LeaveSkybox();
	EXPECT_EQ(ThreeDHeights(), std::vector<double>{5});
	R_3D_DeleteHeights();
	R_3D_LeaveSkybox();
	EXPECT_EQ(CurrentSkybox, depth);
	EXPECT_EQ(height_top, top);
	EXPECT_EQ(height_cur, cur);
	EXPECT_EQ(ThreeDHeights(), (std::vector<double>{10, 20}));

	// Leaving with nothing saved: an empty list, one level less.
	R_3D_DeleteHeights();
	R_3D_LeaveSkybox();
	EXPECT_EQ(CurrentSkybox, depth - 1);
	EXPECT_EQ(ThreeDHeights(), std::vector<double>{});
	CurrentSkybox = depth;
}

TEST(ThreeDCvarTest, TheSwitchesAreOnAndFlatShadingOffWithoutFlags)
{
	EXPECT_EQ(r_3dfloors.GetDefault(), 1);
	EXPECT_EQ(r_3dfloors.GetFlags() & ~uint32_t(CVF_ATDEFAULT), 0u);
	EXPECT_FALSE(r_drawflat.GetDefault());
	EXPECT_EQ(r_drawflat.GetFlags() & ~uint32_t(CVF_ATDEFAULT), 0u);
}

//==========================================================================
// The passes of the walk
//==========================================================================

// A room from 0 to 128 with a one-sided wall ahead, holding one 3D floor:
// its model sector spans 48 to 64, the top being the model's ceiling.
class ThreeDPassTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Room = &Map.AddSector(0, 128, 160);
		Room->centerspot = DVector2(0, 0);
		Model = &Map.AddSector(48, 64, 100);
		Model->planes[sector_t::floor].Texture = FTextureID(50);
		Model->planes[sector_t::ceiling].Texture = FTextureID(51);
		Model->planes[sector_t::floor].xOffset = 3;
		Model->planes[sector_t::ceiling].xOffset = 4;
		Rover.model = Model;
		Rover.top.plane = &Model->ceilingplane;
		Rover.bottom.plane = &Model->floorplane;
		Rover.flags = F3D_EXISTS | F3D_DRAWPLANES | F3D_DRAWSIDES;
		Rover.alpha = 255;
		Extra.XFloor.ffloors.Push(&Rover);
		Room->e = &Extra;
		Wall = &Map.AddLine(-50, 100, 50, 100, Room);
		Map.AddSubsector(Room, {Map.MakeSeg(*Wall, 0)});
		Map.Install();
		Sub = &Map.SubArray[0];
		R_3D_DeleteHeights();
		validcount = 1000;
	}

	void TearDown() override
	{
		R_3D_ResetClip();
		Room->e = nullptr;
	}

	struct Seen
	{
		std::string call;
		int fake3d;
		bool floorplane, ceilingplane;
	};

	// The calls with the pass state at each.
	std::vector<Seen> Walk()
	{
		static std::vector<Seen> *seen;
		std::vector<Seen> calls;
		seen = &calls;
		CallTrace.Start();
		CallTrace.Observer = [](const char *call) {
			seen->push_back(Seen{call, fake3D, floorplane != nullptr, ceilingplane != nullptr});
		};
		R_Subsector(Sub);
		CallTrace.Stop();
		CallTrace.Observer = nullptr;
		return calls;
	}

	static std::vector<std::string> Only(const std::vector<Seen> &calls, const char *prefix)
	{
		std::vector<std::string> found;
		for (const Seen &seen : calls)
		{
			if (seen.call.rfind(prefix, 0) == 0)
				found.push_back(seen.call);
		}
		return found;
	}

	BspWalkState State;
	BspLevel Map;
	sector_t *Room = nullptr;
	sector_t *Model = nullptr;
	F3DFloor Rover;
	extsector_t Extra;
	line_t *Wall = nullptr;
	subsector_t *Sub = nullptr;
};

TEST_F(ThreeDPassTest, AboveTheTopItsTopIsAFloorWithTheCeilingTexture)
{
	ViewPos = DVector3(0, 0, 100);
	const std::vector<Seen> calls = Walk();
	// The room's ceiling and floor, the 3D floor's top, then its segs in a
	// floor pass, things, and the real wall.
	ASSERT_EQ(calls.size(), 6u);
	EXPECT_EQ(calls[2].call, "R_FindPlane 0 0 -1 64 tex 51 light 160 alpha 0 add 0 sky 0 portal 0");
	EXPECT_EQ(calls[2].fake3d, 1);
	EXPECT_FALSE(calls[2].ceilingplane);
	EXPECT_EQ(calls[3].call, "R_StoreWallRange 80 240 seg 0");
	EXPECT_EQ(calls[3].fake3d, 1);
	EXPECT_TRUE(calls[3].floorplane);
	EXPECT_EQ(calls[4].call, "R_AddSprites sector 0 light 160 side 0");
	EXPECT_EQ(calls[4].fake3d, 0);
	// The planes of the room are back for things and walls.
	EXPECT_TRUE(calls[4].ceilingplane);
	EXPECT_EQ(calls[5].call, "R_StoreWallRange 80 240 seg 0");
	EXPECT_EQ(calls[5].fake3d, 0);
	EXPECT_EQ(fakeFloor, nullptr);
	EXPECT_EQ(frontsector, Room);
	EXPECT_EQ(fakeAlpha, 65536);
	// Both surfaces' heights are in the list; the clip copy was taken.
	EXPECT_EQ(ThreeDHeights(), (std::vector<double>{48, 64}));
	EXPECT_EQ(fakeActive, 1);
	EXPECT_EQ(Rover.validCount, 1000);
	EXPECT_NE(Rover.floorClip, nullptr);
	// The model is not changed by the swap on its copy.
	EXPECT_EQ(Model->GetTexture(sector_t::floor).GetIndex(), 50);
}

TEST_F(ThreeDPassTest, BelowTheBottomItsBottomIsACeilingWithTheFloorTexture)
{
	ViewPos = DVector3(0, 0, 20);
	Rover.alpha = 128;
	const std::vector<Seen> calls = Walk();
	ASSERT_EQ(calls.size(), 6u);
	EXPECT_EQ(calls[2].call, "R_FindPlane 0 0 1 -48 tex 50 light 160 alpha 0 add 0 sky 0 portal 0");
	EXPECT_EQ(calls[2].fake3d, 2);
	EXPECT_FALSE(calls[2].floorplane);
	EXPECT_EQ(calls[3].fake3d, 2);
	EXPECT_EQ(fakeAlpha, 128 * 65536 / 255);
}

TEST_F(ThreeDPassTest, TheSkipRulesOfBothPasses)
{
	const unsigned base = F3D_EXISTS | F3D_DRAWPLANES | F3D_DRAWSIDES;
	struct Case
	{
		const char *what;
		unsigned flags;
		int alpha;
		bool model;
		bool slopedTop, slopedBottom;
		int switched;
		double eye;
		int fake3d; // the pass drawn, 0 none
		size_t heights;
	} cases[] = {
	    {"drawn from above", base, 255, true, false, false, 1, 100, 1, 2},
	    {"drawn from below", base, 255, true, false, false, 1, 20, 2, 2},
	    {"inside the slab: neither", base, 255, true, false, false, 1, 56, 0, 2},
	    {"not existing", base & ~F3D_EXISTS, 255, true, false, false, 1, 100, 0, 0},
	    {"no model", base, 255, false, false, false, 1, 100, 0, 0},
	    {"3D floors off", base, 255, true, false, false, 0, 100, 0, 0},
	    {"planes not drawn", F3D_EXISTS | F3D_DRAWSIDES, 255, true, false, false, 1, 100, 0, 2},
	    {"only no-shade: no heights", F3D_EXISTS | F3D_NOLIGHT, 255, true, false, false, 1, 100, 0, 0},
	    {"no-shade drawn planes add heights", base | F3D_NOLIGHT, 255, true, false, false, 1, 100, 1, 2},
	    {"invisible", base, 0, true, false, false, 1, 100, 0, 2},
	    {"inverted and inside: no floor", base | F3D_UPSIDEDOWN | F3D_INSIDE, 255, true, false, false, 1, 100, 0, 2},
	    {"inverted and inside: a ceiling", base | F3D_UPSIDEDOWN | F3D_INSIDE, 255, true, false, false, 1, 20, 2, 2},
	    {"inverted swimmable: no ceiling", base | F3D_UPSIDEDOWN | F3D_LIQUID, 255, true, false, false, 1, 20, 0, 2},
	    {"inverted swimmable: a floor", base | F3D_UPSIDEDOWN | F3D_LIQUID, 255, true, false, false, 1, 100, 1, 2},
	    // A sloped bottom skips the floor pass, a sloped top the ceiling
	    // pass, each with its height.
	    {"sloped bottom, from above", base, 255, true, false, true, 1, 100, 0, 1},
	    {"sloped bottom, from below", base, 255, true, false, true, 1, 20, 2, 1},
	    {"sloped top, from below", base, 255, true, true, false, 1, 20, 0, 1},
	};
	secplane_t slopedtop, slopedbottom;
	slopedtop.set(0.01, 0, -1, 64);
	slopedbottom.set(0.01, 0, 1, -48);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		R_3D_DeleteHeights();
		R_3D_ResetClip();
		Rover.flags = c.flags;
		Rover.alpha = c.alpha;
		Rover.model = c.model ? Model : nullptr;
		Rover.top.plane = c.slopedTop ? &slopedtop : &Model->ceilingplane;
		Rover.bottom.plane = c.slopedBottom ? &slopedbottom : &Model->floorplane;
		r_3dfloors = c.switched;
		ViewPos = DVector3(0, 0, c.eye);
		int drawn = 0;
		for (const Seen &seen : Walk())
		{
			if (seen.fake3d != 0 && seen.call.rfind("R_FindPlane", 0) == 0)
				drawn = seen.fake3d;
		}
		EXPECT_EQ(drawn, c.fake3d);
		EXPECT_EQ(ThreeDHeights().size(), c.heights);
	}
}

TEST_F(ThreeDPassTest, TheTextureSwapAndTransformFollowTheInsideAndInvertFlags)
{
	const unsigned base = F3D_EXISTS | F3D_DRAWPLANES | F3D_DRAWSIDES;
	struct Case
	{
		unsigned flags;
		double eye;
		int texture;
	} cases[] = {
	    {base, 100, 51},                   // floor pass: ceiling texture
	    {base | F3D_INSIDE, 100, 50},  // ... kept
	    {base | F3D_UPSIDEDOWN, 100, 50}, // ... kept
	    {base, 20, 50},                    // ceiling pass, neither: floor texture
	    {base | F3D_INSIDE | F3D_UPSIDEDOWN, 20, 50}, // both: floor texture
	    {base | F3D_INSIDE, 20, 51},   // one: its own
	};
	for (const Case &c : cases)
	{
		Rover.flags = c.flags;
		ViewPos = DVector3(0, 0, c.eye);
		const std::vector<Seen> calls = Walk();
		ASSERT_GE(calls.size(), 3u);
		EXPECT_NE(calls[2].call.find(" tex " + std::to_string(c.texture) + " "), std::string::npos)
		    << calls[2].call << " flags " << c.flags << " eye " << c.eye;
	}
	// The additive flag is the 3D floor's.
	Rover.flags = base | F3D_ADDITIVE;
	ViewPos = DVector3(0, 0, 100);
	EXPECT_NE(Walk()[2].call.find(" add 1 "), std::string::npos);
}

TEST_F(ThreeDPassTest, TheCeilingPassLooksUpTheLightJustUnderTheSurface)
{
	// A band starting 1/131072 under the 3D floor's bottom: the surface's
	// own height is in the band above; just under it, the new band.
	int16_t under = 90, above = 140;
	extsector_t &extra = Extra;
	lightentry_t top, band;
	top.plane = Room->ceilingplane;
	top.lightLevel = &above;
	band.plane.set(0, 0, -1, 48 - 1. / 131072);
	band.lightLevel = &under;
	extra.XFloor.lightlist.Push(top);
	extra.XFloor.lightlist.Push(band);
	ViewPos = DVector3(0, 0, 20);
	const std::vector<Seen> calls = Walk();
	ASSERT_GE(calls.size(), 3u);
	EXPECT_EQ(calls[2].call, "R_FindPlane 0 0 1 -48 tex 50 light 90 alpha 0 add 0 sky 0 portal 0");
	// The plane handed over is the surface itself.
	EXPECT_EQ(Model->floorplane.D, -48);
}

TEST_F(ThreeDPassTest, TwoFloorsAtOneHeightGiveOneRecordAndEachPassCopiesTheClips)
{
	F3DFloor second = Rover;
	Extra.XFloor.ffloors.Push(&second);
	ViewPos = DVector3(0, 0, 100);
	Walk();
	EXPECT_EQ(ThreeDHeights(), (std::vector<double>{48, 64}));
	ASSERT_NE(Rover.floorClip, nullptr);
	ASSERT_NE(second.floorClip, nullptr);
	EXPECT_NE(Rover.floorClip, second.floorClip);
	// Met again in the same pass: the same copy.
	int16_t *const copy = Rover.floorClip;
	Walk();
	EXPECT_EQ(Rover.floorClip, copy);
	// The next pass takes a fresh copy.
	R_3D_ResetClip();
	EXPECT_EQ(Rover.floorClip, nullptr);
	validcount++;
	Walk();
	EXPECT_NE(Rover.floorClip, nullptr);
	EXPECT_EQ(Rover.validCount, validcount);
}

TEST_F(ThreeDPassTest, ABackSectorsFloorsAreOfferedBeforeTheRealWall)
{
	// The wall becomes a window into a sector holding the 3D floor.
	sector_t &beyond = Map.AddSector(16, 128, 160);
	extsector_t beyondextra;
	beyondextra.XFloor.ffloors.Push(&Rover);
	beyond.e = &beyondextra;
	Extra.XFloor.ffloors.Clear();
	Wall->backsector = &beyond;
	Sub->firstseg->backsector = &beyond;
	ViewPos = DVector3(0, 0, 41);
	struct Case
	{
		int switched;
		std::vector<int> passes;
	} cases[] = {{1, {4, 0}}, {0, {0}}};
	for (const Case &c : cases)
	{
		r_3dfloors = c.switched;
		R_ClearClipSegs(0, 320);
		std::vector<int> passes;
		for (const Seen &seen : Walk())
		{
			if (seen.call.rfind("R_StoreWallRange", 0) == 0)
			{
				passes.push_back(seen.fake3d);
				// No planes are marked by the 3D floor's sides.
				if (seen.fake3d != 0)
				{
					EXPECT_FALSE(seen.floorplane || seen.ceilingplane);
				}
			}
		}
		EXPECT_EQ(passes, c.passes);
		EXPECT_EQ(fakeFloor, nullptr);
		EXPECT_EQ(fake3D, 0);
		EXPECT_EQ(backsector, &beyond);
		EXPECT_EQ(Rover.floorClip != nullptr, c.switched == 1);
		R_3D_ResetClip();
	}
	beyond.e = nullptr;
}

TEST_F(ThreeDPassTest, ThingsTakeTheirOwnSectorsFakeSideNotTheLastBackSectors)
{
	// Beyond the wall, deep water whose fake ceiling the eye is above. The
	// floor pass offers the wall first and fakes the back sector on the
	// way; the room's things are still seen from the room's side (none).
	sector_t &control = Map.AddSector(20, 40, 160);
	sector_t &deep = Map.AddSector(0, 128, 160);
	deep.heightsec = &control;
	Room->heightsec = &control;
	viewsector = Room;
	Wall->backsector = &deep;
	Sub->firstseg->backsector = &deep;
	Particles.Resize(1);
	Particles[0].NextInSubsector = NO_PARTICLE;
	ParticlesInSubsec.Resize(1);
	ParticlesInSubsec[0] = 0;
	ViewPos = DVector3(0, 0, 100);
	const std::vector<Seen> calls = Walk();
	EXPECT_EQ(Only(calls, "R_AddSprites"), (std::vector<std::string>{"R_AddSprites sector 0 light 160 side 0"}));
	ASSERT_EQ(Only(calls, "R_ProjectParticle").size(), 1u);
	EXPECT_NE(Only(calls, "R_ProjectParticle")[0].find(" side 0"), std::string::npos);
	// The back sector itself was seen from above its fake ceiling.
	EXPECT_EQ(FakeFlatSide, 2);
}

} // namespace
