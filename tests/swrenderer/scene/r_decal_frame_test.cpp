// Wall decals in whole frames: a decal over the whole of a two-sided line
// shows on its upper and lower parts and never in the opening between them,
// a mirrored decal on the one-sided wall seen through that opening samples
// its picture from the other end, and every decal texel lands where the
// geometry puts it, with the same bytes at every thread setting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "combat/a_decals.h"
#include "scene_frame_session.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_scale.h"

namespace
{

// Decal texels: bit 7 set, the column in the low five bits and the band of
// eight rows in bits 5 and 6. The walls' texel (96) has bit 7 clear.
uint8_t DecalFrameTexel(int column, int row)
{
	return uint8_t(0x80 | (column & 31) | (((row / 8) & 3) << 5));
}

// A decal on a side: its picture's size in texels, where it sits (the
// fraction of the side from its left end as seen from its front, and its
// top), its scale, and whether it is mirrored across.
struct DecalFrameCase
{
	const char *what;
	int height;                // texels; every picture is 32 across
	double fraction, top, scale;
	bool mirrored;
};

// Two areas of 256 x 256 side by side; the eastern one has its floor at 32
// and its ceiling at 96, so that the line between them has an upper part
// (96 to 128) and a lower part (0 to 32) about an opening. The camera
// stands in the western one 128 units from that line, looking east with
// its eye at 41, and sees the eastern area's far wall, 384 units away,
// through the opening.
class DecalFrameTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Session = std::make_unique<SceneFrameSession>(320, 200);
		Session->Begin();
		Session->Open("DecalFrameCamera");
		SavedAspect = vid_aspect;
		vid_aspect = 3;
		R_ExecuteSetViewSize();
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		desc.heights = {{0, 128}, {32, 96}};
		Session->Load(desc);
		for (sector_t &sector : level.sectors)
			sector.lightlevel = 255;
		const FTextureID wall = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
		sector_t *west = Session->Room->Cell(0, 0), *east = Session->Room->Cell(1, 0);
		line_t *between = Session->Room->Between(east, west);
		ASSERT_NE(between, nullptr);
		// The side the camera sees is the western area's.
		TwoSided = between->sidedef[between->frontsector == west ? 0 : 1];
		TwoSided->SetTexture(side_t::top, wall);
		TwoSided->SetTexture(side_t::bottom, wall);
		line_t *far = nullptr;
		for (line_t &line : level.lines)
		{
			// The eastern area's outer wall across the view.
			if (line.backsector == nullptr && line.frontsector == east && line.v1->x == line.v2->x &&
			    line.v1->x > Session->Room->CenterX(1))
				far = &line;
		}
		ASSERT_NE(far, nullptr);
		OneSided = far->sidedef[0];
		BoundaryX = Session->Room->CenterX(0) + 128;
		CameraY = Session->Room->CenterY(0);
		SideTopY = CameraY + 128;
		Session->PlaceCamera(BoundaryX - 128, CameraY, 0, 41)->renderflags |= RF_INVISIBLE;
	}

	void TearDown() override
	{
		for (auto it = Made.rbegin(); it != Made.rend(); ++it)
			(*it)->Destroy();
		Session->ClosePlay();
		Session->CloseRenderer();
		vid_aspect = SavedAspect;
		Session->End();
	}

	std::vector<uint8_t> Frames(const std::string &what) { return Session->ClearedFrameOnEveryThreadSetting(what); }

	DBaseDecal *AddDecal(side_t *side, const DecalFrameCase &c)
	{
		std::vector<uint8_t> pixels(size_t(32) * c.height);
		for (int x = 0; x < 32; x++)
			for (int y = 0; y < c.height; y++)
				pixels[size_t(x) * c.height + y] = DecalFrameTexel(x, y);
		const std::string name = "DFRM" + std::to_string(Made.size());
		const FTextureID pic = TexMan.AddTexture(new FTestTexture(name.c_str(), TEXUSE_Decal, 32, c.height, pixels));
		auto *decal = new DBaseDecal(c.top);
		decal->PicNum = pic;
		decal->LeftDistance = c.fraction;
		decal->RenderFlags = c.mirrored ? uint32_t(RF_DECAL_XFLIP) : 0u;
		decal->ScaleX = decal->ScaleY = c.scale;
		decal->Alpha = 1;
		decal->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		decal->Side = side;
		decal->WallNext = side->FirstDecal;
		if (side->FirstDecal != nullptr)
			side->FirstDecal->WallPrev = decal;
		side->FirstDecal = decal;
		Made.push_back(decal);
		return decal;
	}

	// Where the ray through the middle of a screen column meets a wall
	// across the view at distance d, and the height the middle of a row
	// shows there.
	double HitY(int x, double d) const { return CameraY - (x + 0.5 - CenterX) * d * ViewTanCos / CenterX; }
	double HitZ(int y, double d) const { return 41 - (y + 0.5 - CenterY) * d * ViewTanCos / InvZtoScale; }

	// Checks the pixels of one decal at distance d against the geometry: every
	// pixel surely inside the picture and surely on a part that shows decals
	// holds the texel the ray and height give (column within one, its band of
	// rows, mirrored across when asked); every pixel surely inside the picture
	// but surely on a part that does not is the scene's. Returns how many
	// decal pixels it checked.
	template <typename PartShows>
	int CheckDecalTexels(const std::vector<uint8_t> &frame, const std::vector<uint8_t> &scene,
	    const DecalFrameCase &c, double d, double leftY, const PartShows &shows, int &hidden)
	{
		auto column = [&](int x) { return (leftY - HitY(x, d)) / c.scale; };
		auto row = [&](int y) { return (c.top - HitZ(y, d)) / c.scale; };
		int seen = 0, failures = 0;
		for (int y = 0; y < 200 && failures < 5; y++)
		{
			for (int x = 0; x < 320 && failures < 5; x++)
			{
				const double c0 = column(x - 1), c1 = column(x + 1), r0 = row(y - 1), r1 = row(y + 1);
				if (!(c0 > 0 && c1 < 32 && r0 > 0 && r1 < c.height))
					continue;
				const double z = HitZ(y, d);
				const int part = shows(z), above = shows(z + 2 * d / 128), below = shows(z - 2 * d / 128);
				if (part != above || part != below)
					continue;
				const size_t at = size_t(y) * 320 + size_t(x);
				const uint8_t pixel = frame[at];
				if (part == 0)
				{
					if (pixel != scene[at])
					{
						ADD_FAILURE() << c.what << ": column " << x << " row " << y << " at height " << z
						              << " is on no decal's part but holds " << int(pixel);
						failures++;
					}
					hidden++;
					continue;
				}
				seen++;
				int wantColumn = int(std::floor(column(x)));
				if (c.mirrored)
					wantColumn = 31 - wantColumn;
				const int wantRow = int(std::floor(row(y)));
				const int gotColumn = pixel & 31, gotBand = (pixel >> 5) & 3;
				const int bandLow = (int(std::floor(r0)) / 8) & 3, bandHigh = (int(std::floor(r1)) / 8) & 3;
				const bool bandFits = gotBand == ((wantRow / 8) & 3) || gotBand == bandLow || gotBand == bandHigh;
				if (!(pixel & 0x80) || std::abs(gotColumn - wantColumn) > 1 || !bandFits)
				{
					ADD_FAILURE() << c.what << ": column " << x << " row " << y << " holds " << int(pixel)
					              << ", the geometry gives texel column " << wantColumn << " row " << wantRow;
					failures++;
				}
			}
		}
		return seen;
	}

	std::unique_ptr<SceneFrameSession> Session;
	side_t *TwoSided = nullptr, *OneSided = nullptr;
	double BoundaryX = 0, CameraY = 0, SideTopY = 0;
	std::vector<DBaseDecal *> Made;
	int SavedAspect = 0;
};

TEST_F(DecalFrameTest, DecalsOnAOneSidedAndATwoSidedWallSampleTheirTexelsWhereTheGeometryPutsThem)
{
	const std::vector<uint8_t> scene = Frames("without decals");
	// The wall parts are drawn: the line's upper and lower parts and the far
	// wall through the opening show the walls' texel.
	EXPECT_EQ(scene[size_t(5) * 320 + 100], 96);
	EXPECT_EQ(scene[size_t(140) * 320 + 100], 96);
	EXPECT_EQ(scene[size_t(90) * 320 + 100], 96);

	// Over the whole line, from above its upper part to below the floor:
	// 40 columns left of the middle. On the far wall, three times the size,
	// mirrored, right of the middle within the opening's view.
	const DecalFrameCase twoSided = {"whole two-sided line", 128, 0.375, 124, 1, false};
	const DecalFrameCase oneSided = {"mirrored on the far wall", 32, 0.5, 92, 3, true};
	AddDecal(TwoSided, twoSided);
	AddDecal(OneSided, oneSided);
	const std::vector<uint8_t> frame = Frames("with decals");
	ASSERT_NE(frame, scene);

	// The line's side runs from its left end at SideTopY to the right, as
	// the far wall's does: the left edge of a decal is that fraction of the
	// 256 units along.
	const double twoLeft = SideTopY - 256 * twoSided.fraction, oneLeft = SideTopY - 256 * oneSided.fraction;
	int hidden = 0;
	// 1 upper, 2 lower, 0 the opening (and anything off the line).
	const int onLine = CheckDecalTexels(frame, scene, twoSided, 128,
	    twoLeft, [](double z) { return z > 96 && z < 128 ? 1 : z > 0 && z < 32 ? 2 : 0; }, hidden);
	EXPECT_GT(onLine, 40 * 40) << "decal pixels on the upper and lower parts";
	EXPECT_GT(hidden, 40 * 20) << "decal rows in the opening left alone";
	int offWall = 0;
	// The far wall from the eastern area's floor to its ceiling.
	const int onFar = CheckDecalTexels(frame, scene, oneSided, 384, oneLeft,
	    [](double z) { return z > 32 && z < 96 ? 1 : 0; }, offWall);
	EXPECT_GT(onFar, 30 * 20) << "decal pixels on the far wall";

	// Away from both decals the frame is the scene.
	auto near = [&](const DecalFrameCase &c, double d, double leftY, int x, int y) {
		// Columns and rows grow rightward and downward.
		const double c0 = (leftY - HitY(x - 1, d)) / c.scale, c1 = (leftY - HitY(x + 1, d)) / c.scale;
		const double r0 = (c.top - HitZ(y - 1, d)) / c.scale, r1 = (c.top - HitZ(y + 1, d)) / c.scale;
		return c1 > -1 && c0 < 33 && r1 > -1 && r0 < c.height + 1;
	};
	for (int y = 0; y < 200; y++)
	{
		for (int x = 0; x < 320; x++)
		{
			if (!near(twoSided, 128, twoLeft, x, y) && !near(oneSided, 384, oneLeft, x, y))
			{
				ASSERT_EQ(frame[size_t(y) * 320 + x], scene[size_t(y) * 320 + x]) << x << "," << y;
			}
		}
	}
	Session->Keep(frame, "decals_320x200");
}

} // namespace
