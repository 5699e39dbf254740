// Span commands against the per-pixel evaluator: textured, masked and
// translucent spans, fills, the fog-boundary line, and the sloped span with
// its light ramp.

#include <gtest/gtest.h>

#include <cmath>

#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/drawers/drawer_kinds.h"
#include "video/v_colormaps.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

using namespace DrawerRef;

class SpanPalFixture : public testing::Test
{
protected:
	DrawerRef::StateGuard Guard;
	DrawerCanvas Canvas{70, 24, 75};
	DrawerRef::Textures Tex;
	DrawerRef::Colormaps Maps;
	std::array<uint8_t, 64 * 64> Holes64;

	SpanPalFixture()
	{
		for (int i = 0; i < 64 * 64; i++)
			Holes64[i] = i % 5 == 0 ? 0 : Tex.Flat64[i];
	}

	void SetGlobals(const SpanSetup &s) { SetSpanGlobals(s); }

	void Reference(std::vector<uint8_t> &picture, const SpanSetup &s, const SpanKind &kind, int c = 0, int n = 1,
	               int ps = 0, int pe = MAXHEIGHT)
	{
		SpanReference(picture, Canvas.Pitch(), s, kind, c, n, ps, pe);
	}

	// Spans over the 64 x 64 flat (through the 6/6 shortcut), the 100 x 60
	// flat with 6/5 bits, a 1-texel-high flat and one with holes; positions
	// and steps wrap.
	std::vector<SpanSetup> Setups()
	{
		const uint32_t *src = Col2RGB8_LessPrecision[30], *dst = Col2RGB8_LessPrecision[50];
		return {
		    {5, 0, 69, 0x12345678, 0xF0000000, 0x04000000, 0x01800000, 6, 6, Tex.Flat64.data(), Maps.PlusOne.data(), src, dst, 0x1C3},
		    {6, 3, 60, 0xFFF00000, 0x00100000, 0xFC100000, 0x03300000, 6, 5, Tex.Flat100x60.data(), Maps.Reverse.data(), src, dst, 0x44},
		    {7, 10, 10, 0, 0, 0, 0, 6, 6, Tex.Flat64.data(), Maps.Identity.data(), src, dst, 0x99},
		    {8, 2, 40, 0x80000000, 0x7FFFFFFF, 0x0C000000, 0x55555555, 5, 0, Tex.Flat64.data(), Maps.PlusOne.data(), src, dst, 0x1},
		    {9, 0, 69, 0x00000000, 0x40000000, 0x02000000, 0x00400000, 6, 6, Holes64.data(), Maps.Reverse.data(), src, dst, 0x10},
		};
	}
};

TEST_F(SpanPalFixture, EveryCommandGivesTheEvaluatorsPicture)
{
	for (const SpanKind &kind : SpanKinds)
	{
		for (SpanSetup s : Setups())
		{
			FitBlend(kind.Name, s.SrcBlend, s.DestBlend);
			for (int n = 1; n <= 8; n++)
			{
				DrawerRef::Gradient(Canvas);
				std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
				SetGlobals(s);
				auto command = kind.Make();
				DrawerRef::RunAllCores(*command, n);
				Reference(expected, s, kind);
				EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << kind.Name << " row " << s.Y << " n " << n;
			}
		}
	}
}

TEST_F(SpanPalFixture, ASpanOfAnotherThreadsRowOrOutsideThePassChangesNothing)
{
	const struct
	{
		int Core, Cores, PassStart, PassEnd;
	} cases[] = {{0, 2, 0, MAXHEIGHT}, {1, 2, 0, MAXHEIGHT}, {5, 8, 0, MAXHEIGHT}, {0, 1, 6, 20}, {0, 1, 0, 5}};
	for (const SpanKind &kind : SpanKinds)
	{
		for (const auto &c : cases)
		{
			SpanSetup s = Setups()[0];
			FitBlend(kind.Name, s.SrcBlend, s.DestBlend);
			DrawerRef::Gradient(Canvas);
			std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
			SetGlobals(s);
			auto command = kind.Make();
			DrawerRef::RunCore(*command, c.Core, c.Cores, c.PassStart, c.PassEnd);
			Reference(expected, s, kind, c.Core, c.Cores, c.PassStart, c.PassEnd);
			EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << kind.Name << " core " << c.Core << "/" << c.Cores;
		}
	}
}

TEST_F(SpanPalFixture, TheTexelIndexTilesTheFlat)
{
	// Column c, row r of a 64 x 64 flat at position (c + 64 k, r + 64 k).
	EXPECT_EQ(DrawerRef::SpanTexel(uint32_t(3) << 26, uint32_t(5) << 26, 6, 6), 3u * 64 + 5);
	EXPECT_EQ(DrawerRef::SpanTexel((uint32_t(3) << 26) + (uint32_t(1) << 25), uint32_t(63) << 26, 6, 6), 3u * 64 + 63);
	// 6/5 bits: 32 rows per column.
	EXPECT_EQ(DrawerRef::SpanTexel(uint32_t(2) << 26, uint32_t(7) << 27, 6, 5), 2u * 32 + 7);
	// One texel high: the y shift by 32 gives 0.
	EXPECT_EQ(DrawerRef::SpanTexel(uint32_t(9) << 27, 0xFFFFFFFF, 5, 0), 9u);

	// Through a command: one pixel of a span, on both forms of the index.
	for (int bits : {5, 6})
	{
		Canvas.Fill(0);
		ds_y = 2;
		ds_x1 = ds_x2 = 4;
		ds_xbits = 6;
		ds_ybits = bits;
		ds_xfrac = uint32_t(3) << 26;
		ds_yfrac = uint32_t(5) << (32 - bits);
		ds_xstep = ds_ystep = 0;
		ds_source = Tex.Flat64.data();
		ds_colormap = Maps.Identity.data();
		auto command = DrawerRef::Build<DrawSpanPalCommand>();
		command->Execute(DrawerRef::Thread(0, 1).get());
		EXPECT_EQ(Canvas.At(4, 2), Tex.Flat64[(3 << bits) + 5]);
		EXPECT_EQ(Canvas.At(3, 2), 0);
		EXPECT_EQ(Canvas.At(5, 2), 0);
	}
}

TEST_F(SpanPalFixture, MaskedSpansOverZerosLeaveTheRow)
{
	for (const SpanKind &kind : SpanKinds)
	{
		if (std::string(kind.Name).find("Masked") == std::string::npos)
			continue;
		DrawerRef::Gradient(Canvas);
		std::vector<uint8_t> before = DrawerRef::Copy(Canvas);
		SpanSetup s = Setups()[0];
		s.Source = Tex.Zeros.data();
		s.XBits = 0;
		s.YBits = 7;
		SetGlobals(s);
		auto command = kind.Make();
		command->Execute(DrawerRef::Thread(0, 1).get());
		EXPECT_TRUE(DrawerRef::SamePicture(Canvas, before)) << kind.Name;
	}
}

TEST_F(SpanPalFixture, ColouredSpansAndFogLines)
{
	for (int n : {1, 3})
	{
		DrawerRef::Gradient(Canvas);
		std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
		ds_color = 0x2AB;
		auto colored = DrawerRef::Build<DrawColoredSpanPalCommand>(4, 10, 30);
		dc_colormap = Maps.Reverse.data();
		auto fog = DrawerRef::Build<DrawFogBoundaryLinePalCommand>(5, 0, 69);
		dc_colormap = Maps.PlusOne.data();
		auto one = DrawerRef::Build<DrawFogBoundaryLinePalCommand>(6, 9, int16_t(9));
		DrawerRef::RunAllCores(*colored, n);
		DrawerRef::RunAllCores(*fog, n);
		DrawerRef::RunAllCores(*one, n);
		for (int x = 10; x <= 30; x++)
			expected[4 * Canvas.Pitch() + x] = 0xAB;
		for (int x = 0; x <= 69; x++)
			expected[5 * Canvas.Pitch() + x] = uint8_t(255 - expected[5 * Canvas.Pitch() + x]);
		expected[6 * Canvas.Pitch() + 9]++;
		EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << n;
	}
}

// The sloped span: the evaluator works pixel by pixel from the gradients,
// with the runs of 16, the remainder run and the single pixel as the rule
// lays them out.
class TiltedPalFixture : public SpanPalFixture
{
protected:
	struct Tilt
	{
		int Y, X1, X2;
		TVector3<float> Sz, Su, Sv;
		bool Shade;
		int PlaneShade;
		float LightFactor;
		int ViewX, ViewY;
		int CenterX, CenterY;
	};

	static uint32_t T(double value)
	{
		if (std::isnan(value) || std::isinf(value) || std::fabs(value) >= 9.2233720368547758e18)
			return 0;
		return uint32_t(uint64_t(int64_t(std::trunc(value))));
	}

	// The (u, v) of pixel i: the run it is in starts at a perspective-correct
	// point and steps linearly to the next one.
	static std::pair<uint32_t, uint32_t> TiltUV(const Tilt &t, int i)
	{
		const double dx = t.X1 - t.CenterX, dy = t.CenterY - t.Y;
		const double szx = t.Sz.X, sux = t.Su.X, svx = t.Sv.X;
		double iz = t.Sz.Z + t.Sz.Y * dy + szx * dx;
		double uz = t.Su.Z + t.Su.Y * dy + sux * dx;
		double vz = t.Sv.Z + t.Sv.Y * dy + svx * dx;
		const int pixels = t.X2 - t.X1 + 1;
		double startu = uz * (1 / iz), startv = vz * (1 / iz);
		int runStart = 0;
		// Whole runs of 16 before pixel i.
		while (pixels - runStart >= 16 && i >= runStart + 16)
		{
			iz += 16 * szx;
			uz += 16 * sux;
			vz += 16 * svx;
			startu = uz * (1 / iz);
			startv = vz * (1 / iz);
			runStart += 16;
		}
		const int left = pixels - runStart;
		uint32_t stepu = 0, stepv = 0;
		if (left >= 16)
		{
			const double endz = 1 / (iz + 16 * szx);
			stepu = T(((uz + 16 * sux) * endz - startu) * 0.0625);
			stepv = T(((vz + 16 * svx) * endz - startv) * 0.0625);
		}
		else if (left >= 2)
		{
			const double endz = 1 / (iz + left * szx);
			stepu = T(((uz + left * sux) * endz - startu) * (1. / left));
			stepv = T(((vz + left * svx) * endz - startv) * (1. / left));
		}
		const uint32_t k = uint32_t(i - runStart);
		return {T(startu) + uint32_t(t.ViewX) + k * stepu, T(startv) + uint32_t(t.ViewY) + k * stepv};
	}

	std::unique_ptr<DrawTiltedSpanPalCommand> Make(const Tilt &t)
	{
		::centerx = t.CenterX;
		::centery = t.CenterY;
		return DrawerRef::Build<DrawTiltedSpanPalCommand>(t.Y, t.X1, t.X2, t.Sz, t.Su, t.Sv, t.Shade, t.PlaneShade,
		                                                  t.LightFactor, t.ViewX, t.ViewY);
	}
};

TEST_F(TiltedPalFixture, TexelsFollowThePerspectiveRuns)
{
	const Tilt cases[] = {
	    // 17 pixels: a run of 16 and one single pixel; 18: 16 and 2.
	    {3, 10, 26, {0.001f, 0.0005f, 0.02f}, {40.f, 3.f, 9000.f}, {-7.f, 60.f, 123456.f}, false, 0, 0, 0, 0, 35, 12},
	    {4, 10, 27, {0.001f, 0.0005f, 0.02f}, {40.f, 3.f, 9000.f}, {-7.f, 60.f, 123456.f}, false, 0, 0, 1 << 20, 5, 35, 12},
	    {5, 0, 69, {-0.0002f, 0.001f, 0.03f}, {1e5f, -2e4f, 3e6f}, {5e4f, 1e4f, -2e6f}, false, 0, 0, 77, -99, 35, 12},
	    {6, 20, 20, {0.f, 0.f, 0.05f}, {1.f, 1.f, 1e6f}, {1.f, 1.f, 2e6f}, false, 0, 0, 0, 0, 35, 12},
	    // The horizon: iz 0 turns every position into 0.
	    {7, 0, 40, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, {1.f, 1.f, 1.f}, false, 0, 0, 3 << 26, 0, 35, 12},
	};
	for (const Tilt &t : cases)
	{
		for (int bits : {5, 6})
		for (int n = 1; n <= 8; n++)
		{
			DrawerRef::Gradient(Canvas);
			std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
			ds_colormap = Maps.PlusOne.data();
			ds_source = Tex.Flat64.data();
			ds_xbits = 6;
			ds_ybits = bits;
			auto command = Make(t);
			DrawerRef::RunAllCores(*command, n);
			for (int i = 0; i <= t.X2 - t.X1; i++)
			{
				auto [u, v] = TiltUV(t, i);
				const uint32_t texel = ((u >> (32 - bits - 6)) & (63u << bits)) | (v >> (32 - bits));
				expected[size_t(t.Y) * Canvas.Pitch() + t.X1 + i] = Maps.PlusOne[Tex.Flat64[texel]];
			}
			EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << "row " << t.Y << " bits " << bits << " n " << n;
		}
	}
}

// The light table of every entry of a ramp: base + 256 * the index.
class TiltLightFixture : public TiltedPalFixture
{
protected:
	std::vector<int> Ramp(double lstart, double lend, int count, int shade)
	{
		FDynamicColormap lights;
		lights.LightMaps = Base.data();
		basecolormap = &lights;
		Tilt t{0, 0, count, {}, {}, {}, true, shade, 1.f, 0, 0, 0, 0};
		auto command = Make(t);
		auto thread = DrawerRef::Thread(0, 1);
		for (auto &entry : thread->slope_lights)
			entry = nullptr;
		command->CalcTiltedLighting(lstart, lend, count, thread.get());
		std::vector<int> levels;
		for (int i = 0; i <= count; i++)
		{
			const uint8_t *entry = thread->slope_lights[i];
			EXPECT_NE(entry, nullptr) << i;
			levels.push_back(entry == nullptr ? -1 : int(entry - Base.data()) / 256);
			EXPECT_EQ((entry - Base.data()) % 256, 0);
		}
		EXPECT_EQ(thread->slope_lights[count + 1], nullptr) << "nothing past the span";
		return levels;
	}

	// The level of a light value by the rule of the light lookup.
	static int Level(double vis, int shade)
	{
		const int64_t fixed = int64_t(std::nearbyint(std::min(vis, 24.) * 65536));
		return int(std::clamp<int64_t>((shade - fixed) >> 16, 0, 31));
	}

	std::array<uint8_t, 32 * 256> Base{};
};

TEST_F(TiltLightFixture, RampsClampAndFlatEndsKeepOneTable)
{
	const int shade = 20 << 16;
	// count 0, or equal ends: one table.
	EXPECT_EQ(Ramp(3.0, 9.0, 0, shade), std::vector<int>{Level(3.0, shade)});
	EXPECT_EQ(Ramp(4.0, 4.0, 5, shade), std::vector<int>(6, Level(4.0, shade)));
	// Both ends at 24 or more: the table of 24 throughout.
	EXPECT_EQ(Ramp(30.0, 25.0, 8, 40 << 16), std::vector<int>(9, Level(24.0, 40 << 16)));

	// Rising visibility: the index falls from shade - lstart and stops at 0.
	std::vector<int> falling = Ramp(2.0, 23.0, 21, shade);
	for (int i = 0; i <= 21; i++)
	{
		const double l = 20.0 - 2.0 + i * (20.0 - 23.0 - 18.0) / 21;
		EXPECT_EQ(falling[i], l >= 0 ? std::min<int>(int(std::nearbyint(l)), 31) : 0) << i;
	}
	// Above 31 at the left end: held at 31 until it falls below 32.
	std::vector<int> high = Ramp(-20.0, 10.0, 10, shade);
	EXPECT_EQ(high[0], 31);
	EXPECT_EQ(high[10], int(std::nearbyint(20.0 + 20.0 + 10 * (20.0 - 10.0 - 40.0) / 10)));

	// Falling visibility: the index rises from below 0 (held at 0) and
	// stops at 31.
	std::vector<int> rising = Ramp(22.0, -15.0, 37, shade);
	for (int i = 0; i <= 37; i++)
	{
		const double l = 20.0 - 22.0 + i * (20.0 + 15.0 + 2.0) / 37;
		EXPECT_EQ(rising[i], l < 0 ? 0 : l >= 31 ? 31 : int(std::nearbyint(l))) << i;
	}
	// One end at 24 or more: that end keeps the table of 24.
	std::vector<int> farEnd = Ramp(10.0, 40.0, 30, 30 << 16);
	EXPECT_EQ(farEnd.back(), Level(24.0, 30 << 16));
	EXPECT_EQ(farEnd[0], Level(10.0, 30 << 16));
}

TEST_F(TiltLightFixture, AShadedSpanLightsEachPixelFromItsRamp)
{
	for (int i = 0; i < 32; i++)
		for (int j = 0; j < 256; j++)
			Base[i * 256 + j] = uint8_t(i * 8 + (j & 7));
	FDynamicColormap lights;
	lights.LightMaps = Base.data();
	const Tilt t{2, 3, 50, {0.0004f, 0.0002f, 0.01f}, {30.f, 2.f, 500.f}, {-3.f, 20.f, 900.f}, true, 24 << 16,
	             900.f, 0, 0, 35, 12};
	for (int n = 1; n <= 8; n++)
	{
		DrawerRef::Gradient(Canvas);
		std::vector<uint8_t> expected = DrawerRef::Copy(Canvas);
		ds_source = Tex.Flat64.data();
		ds_xbits = ds_ybits = 6;
		basecolormap = &lights;
		auto command = Make(t);
		DrawerRef::RunAllCores(*command, n);

		const double dx = t.X1 - t.CenterX, dy = t.CenterY - t.Y;
		const double iz = t.Sz.Z + t.Sz.Y * dy + double(t.Sz.X) * dx;
		const double lstart = iz * t.LightFactor, lend = (iz + double(t.Sz.X) * (t.X2 - t.X1)) * t.LightFactor;
		basecolormap = &lights;
		auto ramp = Make(t);
		auto thread = DrawerRef::Thread(0, 1);
		ramp->CalcTiltedLighting(lstart, lend, t.X2 - t.X1, thread.get());
		for (int i = 0; i <= t.X2 - t.X1; i++)
		{
			auto [u, v] = TiltUV(t, i);
			const uint32_t texel = ((u >> 20) & (63u << 6)) | (v >> 26);
			expected[size_t(t.Y) * Canvas.Pitch() + t.X1 + i] = thread->slope_lights[i][Tex.Flat64[texel]];
		}
		EXPECT_TRUE(DrawerRef::SamePicture(Canvas, expected)) << n;
	}
}

} // namespace
