// The fog boundary in whole frames: looking out of a fogged area through a
// two-sided line into a clear one, what lies beyond the line is darkened by
// the fog's light tables, column by column, and nothing else changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "scene_frame_session.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_colormaps.h"
#include "video/v_scale.h"

EXTERN_CVAR(Bool, r_fogboundary)

namespace
{

// Fog table L shifts every colour index by 7 L: from a pixel before and
// after, the table that changed it can be read back.
constexpr int FogShift = 7;

class FogBoundaryFrameTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Session = std::make_unique<SceneFrameSession>(320, 200);
		Session->Begin();
		Session->Open("FogBoundaryCamera");
		SavedAspect = vid_aspect;
		vid_aspect = 3;
		R_ExecuteSetViewSize();
		// Two areas of 256 x 256 side by side, open to each other; the
		// camera in the western one, 128 units from the line between them.
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		Session->Load(desc);
		for (int level = 0; level < 32; level++)
			for (int i = 0; i < 256; i++)
				FogTables[size_t(level) * 256 + i] = uint8_t(i + FogShift * level);
		Fog.LightMaps = FogTables.data();
		Fog.FadeColor = PalEntry{0, 64, 64, 64};
		Session->Room->Cell(0, 0)->ColorMap = &Fog;
		for (sector_t &sector : level.sectors)
			sector.lightlevel = 100;
		Session->PlaceCamera(Session->Room->CenterX(0), Session->Room->CenterY(0), 0, 41)->renderflags |= RF_INVISIBLE;
		SavedFogBoundary = *r_fogboundary;
	}

	void TearDown() override
	{
		r_fogboundary = SavedFogBoundary;
		Session->ClosePlay();
		Session->CloseRenderer();
		vid_aspect = SavedAspect;
		Session->End();
	}

	std::vector<uint8_t> Render() { return Session->ClearedFrame(); }

	std::vector<uint8_t> Frames(const std::string &what) { return Session->ClearedFrameOnEveryThreadSetting(what); }

	std::unique_ptr<SceneFrameSession> Session;
	std::vector<uint8_t> FogTables = std::vector<uint8_t>(256 * 32);
	FDynamicColormap Fog;
	int SavedAspect = 0;
	bool SavedFogBoundary = true;
};

TEST_F(FogBoundaryFrameTest, WhatLiesBeyondTheLineIsDarkenedByTheFogsTableOfItsColumn)
{
	r_fogboundary = false;
	const std::vector<uint8_t> clear = Frames("without the boundary");
	r_fogboundary = true;
	const std::vector<uint8_t> fogged = Frames("with the boundary");
	ASSERT_NE(fogged, clear);

	// Each column: one run of rows, the opening through the line, each of
	// its pixels the fog table of one level (1 .. 31) applied to the pixel
	// beneath; every other pixel untouched.
	for (int x = 0; x < 320; x++)
	{
		int level = -1, first = -1, last = -1;
		for (int y = 0; y < 200; y++)
		{
			const size_t at = size_t(y) * 320 + x;
			if (fogged[at] == clear[at])
				continue;
			const int shift = (fogged[at] - clear[at] + 256) % 256;
			ASSERT_EQ(shift % FogShift, 0) << x << "," << y;
			const int found = shift / FogShift;
			ASSERT_GE(found, 1) << x << "," << y;
			ASSERT_LE(found, 31) << x << "," << y;
			if (level < 0)
				level = found;
			ASSERT_EQ(found, level) << "one level per column: " << x << "," << y;
			if (first < 0)
				first = y;
			ASSERT_TRUE(last < 0 || last == y - 1) << "one run per column: " << x << "," << y;
			last = y;
		}
		// The line spans the whole view: every column sees through it,
		// between the ceiling and the floor about the horizon.
		ASSERT_GE(first, 0) << x;
		EXPECT_LT(first, 100) << x;
		EXPECT_GT(last, 100) << x;
	}
	Session->Keep(fogged, "fog_boundary_320x200");

	// The same fade on both sides: no boundary.
	Session->Room->Cell(1, 0)->ColorMap = &Fog;
	r_fogboundary = false;
	const std::vector<uint8_t> bothFogged = Render();
	r_fogboundary = true;
	EXPECT_EQ(Render(), bothFogged);
}

} // namespace
