// Floors and ceilings drawn through the real span drawers into an 8-bit
// canvas: every pixel of a coded flat (each texel holds its own u and v,
// modulo 16) must decode to within one texel of where the pixel's ray meets
// the plane, computed here in double. Also the light, blend and drawer
// choices, the flat-colour mode and hostile planes.

#include "swrenderer/scene/plane_testing.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_thread.h"
#include "support/texture_builder.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

namespace
{

constexpr int PlaneDrawWidth = 320;
constexpr int PlaneDrawHeight = 200;

// A flat whose texel (u, v) holds (u mod 16) << 4 | (v mod 16).
std::vector<uint8_t> PlaneDrawCodedPixels(int width, int height)
{
	std::vector<uint8_t> pixels(size_t(width) * height);
	for (int u = 0; u < width; u++)
		for (int v = 0; v < height; v++)
			pixels[size_t(u) * height + v] = uint8_t((u & 15) << 4 | (v & 15));
	return pixels;
}

int PlaneDrawWrapDistance(int a, int b)
{
	const int d = ((a - b) % 16 + 16) % 16;
	return std::min(d, 16 - d);
}

class PlaneDrawFixture : public testing::Test
{
protected:
	PlaneStateGuard Guard;
	DrawerCanvas Canvas{PlaneDrawWidth, PlaneDrawHeight, PlaneDrawWidth + 8};
	FTextureID Coded;
	FTestTexture *CodedTex = nullptr;

	PlaneDrawFixture()
	{
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		CodedTex = new FTestTexture("CODED", TEXUSE_Flat, 64, 64, PlaneDrawCodedPixels(64, 64));
		Coded = TexMan.AddTexture(CodedTex);
		skyflatnum = TexMan.AddTexture(new FTestTexture("SKYFLAT", TEXUSE_Flat, 64, 64, PlaneDrawCodedPixels(64, 64)));
		PlaneSetView(PlaneDrawWidth, PlaneDrawHeight);
		// Every texel shows as itself.
		fixedcolormap = swrenderer::identitymap;
		fixedlightlev = -1;
		basecolormap = &NormalLight;
		MirrorFlags = 0;
		CurrentPortalUniq = 0;
		CurrentSkybox = 0;
		fake3D = 0;
		tilt = false;
		r_drawflat = false;
		swrenderer::spanfunc = swrenderer::R_DrawSpan;
		ViewPos = DVector3(10.25, -20.75, 41);
		ViewAngle = DAngle(37);
		Canvas.Fill(0);
	}

	~PlaneDrawFixture() override { TexMan.DeleteAll(); }

	// The floor (or ceiling) of the whole view below (above) the horizon.
	visplane_s *FloorPlane(const secplane_t &height, const FTransform &xf = {}, FTextureID pic = FTextureID())
	{
		const bool ceiling = height.normal.Z < 0;
		visplane_s *pl = R_FindPlane(height, pic.Exists() ? pic : Coded, 160, 1, false, xf, 0, nullptr);
		pl = R_CheckPlane(pl, 0, viewwidth);
		for (int x = 0; x < viewwidth; x++)
		{
			pl->top[x] = uint16_t(ceiling ? 0 : centery + 1);
			pl->bottom[x] = uint16_t(ceiling ? centery - 1 : viewheight);
		}
		return pl;
	}

	// The texel (u, v) the ray of pixel (x, y) meets on the plane, or false
	// when it runs off to the horizon or finer than half a texel a pixel.
	// Flat spans sample each pixel at its centre; the sloped drawer at its
	// top-left corner (offset 0).
	static bool Oracle(const secplane_t &plane, const FTransform &xf, int x, int y, double &u, double &v,
	                   double at = 0.5)
	{
		const double va = ViewAngle.Radians();
		const DVector3 forward(std::cos(va), std::sin(va), 0);
		const DVector3 right(std::sin(va), -std::cos(va), 0);
		const double rx = (x + at - CenterX) / FocalLengthX;
		const double ry = -(y + at - CenterY) / FocalLengthY;
		const DVector3 dir(forward.X + rx * right.X, forward.Y + rx * right.Y, ry);
		// Solve n.(eye + t dir) + D = 0.
		const double denom = plane.normal.X * dir.X + plane.normal.Y * dir.Y + plane.normal.Z * dir.Z;
		if (denom == 0)
			return false;
		const double t = -(plane.normal.X * ViewPos.X + plane.normal.Y * ViewPos.Y + plane.normal.Z * ViewPos.Z +
		                   plane.D) / denom;
		if (!(t > 0) || t / FocalLengthX > 0.5 || t > 2000)
			return false;
		const double wx = ViewPos.X + t * dir.X, wy = ViewPos.Y + t * dir.Y;
		const double a = (xf.Angle + xf.baseAngle) * (M_PI / 180);
		if (a != 0)
		{
			u = xf.xOffset + std::cos(a) * wx - std::sin(a) * wy;
			v = xf.yOffset + xf.baseyOffset - (std::sin(a) * wx + std::cos(a) * wy);
		}
		else
		{
			u = xf.xOffset + wx;
			v = xf.yOffset - wy;
		}
		u *= xf.xScale;
		v *= xf.yScale;
		return true;
	}

	// Every pixel of the plane's rows meets the oracle; returns how many
	// were checked.
	int CheckAgainstOracle(const visplane_s *pl, const FTransform &xf, const char *what, bool sloped = false)
	{
		int checked = 0, wrong = 0;
		for (int x = pl->left; x < pl->right; x++)
		{
			for (int y = pl->top[x]; y < pl->bottom[x]; y++)
			{
				double u, v;
				if (!Oracle(pl->height, xf, x, y, u, v, sloped ? 0 : 0.5))
					continue;
				checked++;
				const uint8_t p = Canvas.At(x, y);
				const int du = PlaneDrawWrapDistance(p >> 4, int(std::floor(u)) & 15);
				const int dv = PlaneDrawWrapDistance(p & 15, int(std::floor(v)) & 15);
				if (du > 1 || dv > 1)
				{
					if (wrong++ < 5)
						ADD_FAILURE() << what << " pixel " << x << "," << y << " shows " << (p >> 4) << ","
						              << (p & 15) << " for " << u << "," << v;
				}
			}
		}
		EXPECT_EQ(wrong, 0) << what;
		return checked;
	}
};

TEST_F(PlaneDrawFixture, FloorsAndCeilingsMeetTheRayOracle)
{
	struct Case
	{
		const char *name;
		bool ceiling;
		FTransform xf;
		bool tilted;
		double angle;
	};
	FTransform rotated;
	rotated.Angle = 20;
	rotated.baseAngle = 10;
	rotated.baseyOffset = 5;
	// The sloped drawer places the texture by the plain offsets alone.
	FTransform rotatedTilted = rotated;
	rotatedTilted.baseyOffset = 0;
	FTransform offset;
	offset.xOffset = 7;
	offset.yOffset = -3;
	FTransform scaled;
	scaled.xScale = 2;
	scaled.yScale = 0.5;
	const Case cases[] = {
	    {"floor", false, {}, false, 37},
	    {"ceiling", true, {}, false, 37},
	    {"floor facing west", false, {}, false, 180},
	    {"rotated floor", false, rotated, false, 37},
	    {"offset floor", false, offset, false, 37},
	    {"scaled floor", false, scaled, false, 37},
	    {"tilted floor", false, {}, true, 37},
	    {"tilted ceiling", true, {}, true, 37},
	    {"tilted rotated floor", false, rotatedTilted, true, 37},
	    {"tilted offset floor", false, offset, true, 37},
	};
	for (const Case &c : cases)
	{
		R_ClearPlanes(true);
		Canvas.Fill(0);
		tilt = c.tilted;
		ViewAngle = DAngle(c.angle);
		const secplane_t height = c.ceiling ? PlaneAt(60, true) : PlaneAt(0);
		visplane_s *pl = FloorPlane(height, c.xf);
		R_DrawSinglePlane(pl, 0x10000, false, false);
		Canvas.SavePng(c.name);
		EXPECT_GT(CheckAgainstOracle(pl, c.xf, c.name, c.tilted), 5000) << c.name;
	}
}

TEST_F(PlaneDrawFixture, SlopedFloorMeetsTheRayOracle)
{
	// Rising to the north-east by 1 in 4 and 1 in 8.
	secplane_t slope;
	slope.set(-0.25, -0.125, 1, -0);
	visplane_s *pl = FloorPlane(slope);
	R_DrawSinglePlane(pl, 0x10000, false, false);
	Canvas.SavePng("slope");
	EXPECT_GT(CheckAgainstOracle(pl, {}, "slope", true), 5000);
}

TEST_F(PlaneDrawFixture, MirroredViewsRunTheTextureTheOtherWay)
{
	for (bool tilted : {false, true})
	{
		tilt = tilted;
		R_ClearPlanes(true);
		visplane_s *pl = FloorPlane(PlaneAt(0));
		R_DrawSinglePlane(pl, 0x10000, false, false);
		std::vector<uint8_t> plain(Canvas.Pixels(), Canvas.Pixels() + Canvas.Pitch() * PlaneDrawHeight);
		MirrorFlags = 1;
		Canvas.Fill(0);
		R_DrawSinglePlane(pl, 0x10000, false, false);
		MirrorFlags = 0;
		int compared = 0, same = 0;
		for (int y = centery + 20; y < PlaneDrawHeight; y++)
		{
			for (int x = 0; x < PlaneDrawWidth; x++)
			{
				compared++;
				const uint8_t mirrored = Canvas.At(PlaneDrawWidth - 1 - x, y);
				const uint8_t original = plain[size_t(y) * Canvas.Pitch() + x];
				same += PlaneDrawWrapDistance(mirrored >> 4, original >> 4) <= 1 &&
				        PlaneDrawWrapDistance(mirrored & 15, original & 15) <= 1;
			}
		}
		EXPECT_GT(same, compared * 95 / 100) << (tilted ? "tilted" : "flat");
	}
}

TEST_F(PlaneDrawFixture, SpanDrawerFollowsAlphaAdditiveAndMasked)
{
	using namespace swrenderer;
	struct Case
	{
		const char *name;
		int alpha;
		bool additive, masked, texMasked;
		void (*expected)();
		const uint32_t *src, *dest;
	};
	const Case cases[] = {
	    {"opaque", 0x10000, false, false, false, R_DrawSpan, nullptr, nullptr},
	    {"translucent masked call on a solid texture", 0x8000, false, true, false, R_DrawSpanTranslucent,
	     Col2RGB8[32], Col2RGB8[32]},
	    {"masked translucent", 0x4000, false, true, true, R_DrawSpanMaskedTranslucent, Col2RGB8[16], Col2RGB8[48]},
	    {"masked opaque", 0x10000, false, true, true, R_DrawSpanMasked, nullptr, nullptr},
	    {"additive", 0x8000, true, false, false, R_DrawSpanAddClamp, Col2RGB8_LessPrecision[32],
	     Col2RGB8_LessPrecision[64]},
	    {"masked additive", 0x8000, true, true, true, R_DrawSpanMaskedAddClamp, Col2RGB8_LessPrecision[32],
	     Col2RGB8_LessPrecision[64]},
	    {"not masked, not additive: opaque", 0x4000, false, false, true, R_DrawSpan, nullptr, nullptr},
	};
	for (const Case &c : cases)
	{
		R_ClearPlanes(true);
		CodedTex->Masked = c.texMasked;
		spanfunc = R_DrawSpan;
		drawerargs::dc_srcblend = nullptr;
		drawerargs::dc_destblend = nullptr;
		R_DrawSinglePlane(FloorPlane(PlaneAt(0)), c.alpha, c.additive, c.masked);
		EXPECT_EQ(spanfunc, c.expected) << c.name;
		EXPECT_EQ(drawerargs::dc_srcblend, c.src) << c.name;
		EXPECT_EQ(drawerargs::dc_destblend, c.dest) << c.name;
	}
	// The flat-colour fill of the frame is never replaced.
	spanfunc = R_FillSpan;
	R_DrawSinglePlane(FloorPlane(PlaneAt(0)), 0x8000, true, false);
	EXPECT_EQ(spanfunc, R_FillSpan);
}

TEST_F(PlaneDrawFixture, ShadedPlanesDarkenWithDistance)
{
	// A colormap whose level n maps every index to n.
	static uint8_t levels[32 * 256];
	for (int level = 0; level < 32; level++)
		std::fill_n(levels + level * 256, 256, uint8_t(level));
	FDynamicColormap map;
	map.LightMaps = levels;
	fixedcolormap = nullptr;
	fixedlightlev = -1;
	// Light values from about 0.3 at the horizon to 20 at the bottom row.
	r_FloorVisibility = 8;
	basecolormap = &map;
	visplane_s *pl = FloorPlane(PlaneAt(0));
	pl->colormap = &map;
	R_DrawSinglePlane(pl, 0x10000, false, false);
	EXPECT_EQ(planeshade, (244 - 160) * 16384);
	EXPECT_TRUE(plane_shade);
	// Farther rows (nearer the horizon) are darker: higher levels.
	int previous = 99;
	for (int y = centery + 1; y < PlaneDrawHeight; y += 8)
	{
		const int level = Canvas.At(160, y);
		EXPECT_LE(level, previous) << y;
		previous = level;
	}
	EXPECT_GT(Canvas.At(160, centery + 1), Canvas.At(160, PlaneDrawHeight - 1));

	// A fixed light level: one level everywhere, no shading.
	fixedlightlev = 5 * 256;
	Canvas.Fill(99);
	R_DrawSinglePlane(pl, 0x10000, false, false);
	EXPECT_FALSE(plane_shade);
	EXPECT_EQ(Canvas.At(160, centery + 1), 5);
	EXPECT_EQ(Canvas.At(10, PlaneDrawHeight - 1), 5);
}

TEST_F(PlaneDrawFixture, DrawPlanesDrawsOnlyThisPassAndCounts)
{
	visplane_s *mine = FloorPlane(PlaneAt(0));
	CurrentPortalUniq = 1;
	visplane_s *other = FloorPlane(PlaneAt(8));
	CurrentPortalUniq = 0;
	fake3D = 1;
	visplane_s *fake = FloorPlane(PlaneAt(16));
	fake3D = 0;
	EXPECT_NE(mine, other);
	EXPECT_LT(fake->sky, 0);
	swrenderer::drawerargs::ds_color = 0;
	EXPECT_EQ(R_DrawPlanes(), 1);
	EXPECT_EQ(swrenderer::drawerargs::ds_color, 3);
	// Only the floor at 0 was drawn.
	double u, v;
	ASSERT_TRUE(Oracle(mine->height, {}, 100, 199, u, v));
	const uint8_t p = Canvas.At(100, 199);
	EXPECT_LE(PlaneDrawWrapDistance(p >> 4, int(std::floor(u)) & 15), 1);
	EXPECT_LE(PlaneDrawWrapDistance(p & 15, int(std::floor(v)) & 15), 1);
}

TEST_F(PlaneDrawFixture, FlatColourModeFillsEachPlaneWithTheNextColour)
{
	r_drawflat = true;
	swrenderer::drawerargs::ds_color = 3;
	visplane_s *pl = FloorPlane(PlaneAt(0));
	R_DrawSinglePlane(pl, 0x10000, false, false);
	EXPECT_EQ(swrenderer::drawerargs::ds_color, 7);
	for (int y = centery + 1; y < PlaneDrawHeight; y += 7)
		for (int x = 0; x < PlaneDrawWidth; x += 13)
			ASSERT_EQ(Canvas.At(x, y), 7) << x << "," << y;
}

TEST_F(PlaneDrawFixture, HostilePlanesDrawNothingOrStayInside)
{
	// Null and pixel-less textures draw nothing.
	const FTextureID empty = TexMan.AddTexture(new FTestTexture("EMPTY", TEXUSE_Flat, 0, 0));
	R_DrawSinglePlane(FloorPlane(PlaneAt(0), {}, FTextureID(0)), 0x10000, false, false);
	R_DrawSinglePlane(FloorPlane(PlaneAt(4), {}, empty), 0x10000, false, false);
	for (int y = 0; y < PlaneDrawHeight; y++)
		for (int x = 0; x < PlaneDrawWidth; x++)
			ASSERT_EQ(Canvas.At(x, y), 0);

	// Huge and tiny scales and a floor at eye height: drawn, inside the view.
	struct Case
	{
		double xscale, yscale, z;
	};
	const Case cases[] = {{1e12, 1e12, 0}, {1e-12, 1e-12, 0}, {0, 0, 0}, {1, 1, 41}, {-1e30, 1e30, 0}};
	for (bool tilted : {false, true})
	{
		for (const Case &c : cases)
		{
			R_ClearPlanes(true);
			tilt = tilted;
			FTransform xf;
			xf.xScale = c.xscale;
			xf.yScale = c.yscale;
			R_DrawSinglePlane(FloorPlane(PlaneAt(c.z), xf), 0x10000, false, false);
		}
	}
}

// A frame's planes (a coded floor and a sky ceiling in column mode) give the
// same bytes drawn at once, on one drawing thread and on four: every value
// a queued command needs is taken when it is queued.
TEST_F(PlaneDrawFixture, AFrameOfPlanesIsTheSameOnAnyNumberOfThreads)
{
	const bool savedThreaded = r_multithreaded;
	const int savedCount = DrawerCommandQueue::ThreadCount;
	const int savedRows = DrawerCommandQueue::MinBandRows;
	sky1texture = TexMan.AddTexture(new FTestTexture("SKYTEX", TEXUSE_Wall, 128, 128, PlaneDrawCodedPixels(128, 128)));
	sky1cyl = 512;
	r_skymode = 2;
	struct Setting
	{
		const char *name;
		bool threaded;
		int threads;
	};
	const Setting settings[] = {{"immediate", false, 0}, {"1 thread", true, 1}, {"4 threads", true, 4}};
	std::vector<std::vector<uint8_t>> frames;
	for (const Setting &setting : settings)
	{
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = setting.threads;
		// Bands of a single row at least: the threads split even a small
		// frame.
		DrawerCommandQueue::MinBandRows = 1;
		r_multithreaded = setting.threaded;
		Canvas.Fill(0);
		R_ClearPlanes(true);
		FloorPlane(PlaneAt(0));
		visplane_s *sky = R_FindPlane(PlaneAt(128, true), skyflatnum, 160, 1, false, {}, 0, nullptr);
		sky = R_CheckPlane(sky, 0, viewwidth);
		for (int x = 0; x < viewwidth; x++)
		{
			sky->top[x] = 0;
			sky->bottom[x] = uint16_t(centery + 1);
		}
		R_BeginDrawerCommands();
		EXPECT_EQ(R_DrawPlanes(), 2) << setting.name;
		R_EndDrawerCommands();
		if (setting.threaded)
		{
			// With workers, they draw while the planes are queued, one band
			// each.
			EXPECT_EQ(DrawerCommandQueue::Instance()->LastRunBands(), std::max(setting.threads - 1, 1)) << setting.name;
		}
		Canvas.SavePng(setting.name);
		frames.emplace_back(Canvas.Pixels(), Canvas.Pixels() + Canvas.Pitch() * PlaneDrawHeight);
		printf("planes frame, %s: CRC-32 %08x\n", setting.name,
		       unsigned(crc32(0, frames.back().data(), uInt(frames.back().size()))));
	}
	EXPECT_EQ(frames[1], frames[0]);
	EXPECT_EQ(frames[2], frames[0]);
	DrawerCommandQueue::Instance()->StopThreads();
	DrawerCommandQueue::ThreadCount = savedCount;
	DrawerCommandQueue::MinBandRows = savedRows;
	r_multithreaded = savedThreaded;
}

// An odd view height puts one row's centre exactly on the horizon, where
// the row slope is infinite: a floor reaching it draws, with defined values.
TEST_F(PlaneDrawFixture, AFloorOnTheHorizonRowOfAnOddViewDraws)
{
	PlaneSetView(PlaneDrawWidth, PlaneDrawHeight - 1);
	ASSERT_TRUE(std::isinf(yslope[99]));
	for (bool tilted : {false, true})
	{
		R_ClearPlanes(true);
		tilt = tilted;
		visplane_s *pl = FloorPlane(PlaneAt(0));
		for (int x = 0; x < viewwidth; x++)
			pl->top[x] = 99;
		R_DrawSinglePlane(pl, 0x10000, false, false);
		EXPECT_NE(Canvas.At(5, 150), 0);
	}
}

TEST_F(PlaneDrawFixture, ASpanOutsideTheViewIsFatal)
{
	// Drawing threads of earlier cases may be running: the dying child is
	// started afresh rather than forked.
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	visplane_s *pl = FloorPlane(PlaneAt(0));
	pl->bottom[5] = uint16_t(PlaneDrawHeight + 1);
	EXPECT_EXIT(R_DrawSinglePlane(pl, 0x10000, false, false), testing::ExitedWithCode(255),
	            "R_MapPlane: 5, 5 at 200");
	EXPECT_EXIT(
	    {
		    swrenderer::spanend[3] = 400;
		    R_MapPlane(3, 2);
	    },
	    testing::ExitedWithCode(255), "R_MapPlane: 2, 400 at 3");
	// The last column of the view is viewwidth - 1: a span ending one past
	// it is as fatal as one far outside.
	EXPECT_EXIT(
	    {
		    swrenderer::spanend[3] = int16_t(PlaneDrawWidth);
		    R_MapPlane(3, 2);
	    },
	    testing::ExitedWithCode(255), "R_MapPlane: 2, 320 at 3");
	GTEST_FLAG_SET(death_test_style, style.c_str());
}

TEST_F(PlaneDrawFixture, HeightPlanesDrawTheTranslucentThreeDFloorsAtThatHeight)
{
	fake3D = 1;
	fakeAlpha = 0x8000;
	stacked_viewpos = ViewPos;
	stacked_angle = ViewAngle;
	visplane_s *at16 = FloorPlane(PlaneAt(16));
	visplane_s *at32 = FloorPlane(PlaneAt(32));
	fake3D = 0;
	ASSERT_LT(at16->sky, 0);
	ASSERT_NE(at16, at32);
	ViewPos = DVector3(0, 0, 0);
	CodedTex->Masked = false;
	swrenderer::spanfunc = swrenderer::R_DrawSpan;
	R_DrawHeightPlanes(16);
	EXPECT_EQ(ViewPos, DVector3(0, 0, 0));
	// Drawn from the plane's own view, translucent.
	EXPECT_EQ(swrenderer::spanfunc, swrenderer::R_DrawSpanTranslucent);
	EXPECT_EQ(swrenderer::drawerargs::dc_srcblend, Col2RGB8[32]);
}

} // namespace
