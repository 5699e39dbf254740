// The sky's placement from the level's sky textures and the view: the
// texture row at the horizon, stretching for free look, the scales, the
// turn of each layer, the placeholder for a missing sky, and scrolling.

#include <gtest/gtest.h>

#include <cmath>

#include "gameflow/g_level.h"
#include "support/print_capture.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"

namespace
{

class SkyMapFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		// Callbacks are switched off so that setting r_skymode and testskyoffset here and in the
		// tests does not rerun the sky setup; VariablesSetTheSkyUpAgain switches them on to check
		// that it does.
		Callbacks = FBaseCVar::m_UseCallback;
		FBaseCVar::m_UseCallback = false;
		Sky1 = sky1texture;
		Sky2 = sky2texture;
		Flags = level.flags;
		Speeds[0] = level.Sky1Speed;
		Speeds[1] = level.Sky2Speed;
		Width = viewwidth;
		Height = viewheight;
		Freelook = freelookviewheight;
		Fov = FieldOfView;
		Mode = r_skymode;
		Offset = testskyoffset;
		// The texture manager starts empty for each test, and TearDown's DeleteAll clears the
		// textures that AddSky registered.
		TexMan.Init();
		level.flags = 0;
		viewwidth = 320;
		viewheight = 200;
		freelookviewheight = 200;
		FieldOfView = DAngle(90.);
		r_skymode = 2;
		testskyoffset = 0;
	}

	void TearDown() override
	{
		TexMan.DeleteAll();
		sky1texture = Sky1;
		sky2texture = Sky2;
		level.flags = Flags;
		level.Sky1Speed = Speeds[0];
		level.Sky2Speed = Speeds[1];
		viewwidth = Width;
		viewheight = Height;
		freelookviewheight = Freelook;
		FieldOfView = Fov;
		r_skymode = Mode;
		testskyoffset = Offset;
		FBaseCVar::m_UseCallback = Callbacks;
	}

	// Registers a wall texture with the given scales and sky offset and returns its id; the
	// fixture never deletes the pointer itself.
	FTextureID AddSky(const char *name, int width, int height, double scalex = 1, double scaley = 1,
	    int skyoffset = 0)
	{
		auto *tex = new FTestTexture(name, TEXUSE_Wall, width, height);
		tex->ScaleX = scalex;
		tex->ScaleY = scaley;
		// SkyOffset is 16 bits wide, so offsets outside the int16_t range would wrap.
		tex->SkyOffset = int16_t(skyoffset);
		return TexMan.AddTexture(tex);
	}

	bool Callbacks = false;
	FTextureID Sky1, Sky2;
	uint32_t Flags = 0;
	float Speeds[2] = {};
	int Width = 0, Height = 0, Freelook = 0;
	DAngle Fov;
	int Mode = 0, Offset = 0;
};

TEST_F(SkyMapFixture, TextureRowAtTheHorizonFollowsTheSkyHeight)
{
	struct Case
	{
		int height;
		double scaley;
		int skyoffset;
		int testoffset;
		int mode;
		uint32_t flags;
		double mid;
	};
	// Heights from 128 to 199 units give -28, while shorter skies and skies exactly 200 high give
	// 0. The height in units is texels divided by y scale, so 256 texels at scale 2 acts like 128.
	// In the last case, 0.5 x (200 - 602) + 4 = -197.
	const Case cases[] = {
		{128, 1, 0, 0, 2, 0, -28},
		{199, 1, 0, 0, 2, 0, -28},
		{100, 1, 0, 0, 2, 0, 0},
		{127, 1, 0, 0, 2, 0, 0},
		{200, 1, 0, 0, 2, 0, 0},
		// 256 texels: 200 - 256, plus both offsets in mode 2 only, and
		// never when the level forbids stretching.
		{256, 1, 0, 0, 0, 0, -56},
		{256, 1, 12, 3, 2, 0, -56 + 15},
		{256, 1, 12, 3, 1, 0, -56},
		{256, 1, 12, 3, 2, LEVEL_FORCENOSKYSTRETCH, -56},
		// A 256-texel sky at y scale 2 is 128 units high.
		{256, 2, 0, 0, 2, 0, -28},
		// 300 texels at scale 1.5: t = 400, height 200.
		{300, 1.5, 0, 0, 2, 0, 0},
		// 301 texels at scale 0.5: height 602, mid 0.5 x (200 - 602).
		{301, 0.5, 4, 0, 2, 0, 0.5 * (200 - 602) + 4},
	};
	for (const Case &c : cases)
	{
		sky1texture = AddSky("SKYTEST", 256, c.height, 1, c.scaley, c.skyoffset);
		sky2texture = sky1texture;
		testskyoffset = c.testoffset;
		r_skymode = c.mode;
		level.flags = c.flags;
		// Setting an unlikely value means a call that left skytexturemid untouched fails instead
		// of passing with the previous case's result.
		skytexturemid = 1234;
		R_InitSkyMap();
		EXPECT_DOUBLE_EQ(skytexturemid, c.mid) << c.height << " at " << c.scaley << " mode " << c.mode;
		// No case sets LEVEL_FREELOOK_YES, so none of them stretches.
		EXPECT_FALSE(skystretch) << c.height;
	}
}

TEST_F(SkyMapFixture, ScalesFollowTheViewAndTheFieldOfView)
{
	sky1texture = sky2texture = AddSky("SKYTEST", 256, 128);
	freelookviewheight = 400;
	FieldOfView = DAngle(120.);
	R_InitSkyMap();
	// Worked: skyiscale = 0.5 x 1.333 = 0.667 and skyscale = 400 x 0.005 x 0.75 = 1.5.
	EXPECT_FLOAT_EQ(skyiscale, float((200. / 400) * (120. / 90)));
	EXPECT_DOUBLE_EQ(skyscale, 400 * 0.005 * (90. / 120));

	// A view of no size keeps the last scales.
	viewwidth = 0;
	freelookviewheight = 100;
	// With a zero view width the scales stay at 0.667 even though freelookviewheight changed to
	// 100.
	R_InitSkyMap();
	EXPECT_FLOAT_EQ(skyiscale, float((200. / 400) * (120. / 90)));
}

TEST_F(SkyMapFixture, ModeOneStretchesAShortSkyWhenFreeLookIsAllowed)
{
	sky1texture = sky2texture = AddSky("SKYTEST", 256, 160);
	r_skymode = 1;
	level.flags = LEVEL_FREELOOK_YES;
	R_InitSkyMap();
	ASSERT_TRUE(skystretch);
	const double scale = 200 * 0.005;
	// A 160-unit sky is stretched to 228. Worked: skyscale = 1 x 228 / 160 = 1.425, skyiscale =
	// 160 / 228 = 0.702, and the mid is scaled the same way, 160 x -28 / 228 = -19.65.
	EXPECT_DOUBLE_EQ(skyscale, scale * 228 / 160);
	EXPECT_FLOAT_EQ(skyiscale, float(160 * 1.f * float(1 / 228.)));
	EXPECT_DOUBLE_EQ(skytexturemid, 160 * -28. / 228);

	// The level's no-stretch flag overrides free look, and the mid goes back to the unstretched
	// -28.
	level.flags = LEVEL_FREELOOK_YES | LEVEL_FORCENOSKYSTRETCH;
	R_InitSkyMap();
	EXPECT_FALSE(skystretch);
	EXPECT_DOUBLE_EQ(skytexturemid, -28);

	level.flags = LEVEL_FREELOOK_NO;
	R_InitSkyMap();
	EXPECT_FALSE(skystretch);

	level.flags = LEVEL_FREELOOK_YES;
	r_skymode = 2;
	R_InitSkyMap();
	EXPECT_FALSE(skystretch);
}

// Every expected turn equals max(1024 x scale, width). For example, 256 wide at x scale 2 gives
// 2048, and at y scale 0.5 it gives 512.
TEST_F(SkyMapFixture, EachLayerTurnsOnceOverItsCylinder)
{
	struct Case
	{
		int width;
		double scalex, scaley;
		int cyl1, cyl2;
	};
	// The first layer turns by its x scale, the second by its y scale.
	const Case cases[] = {
		{256, 1, 1, 1024, 1024},
		{2048, 1, 1, 2048, 2048},
		{256, 2, 0.5, 2048, 512},
		{1024, 0.25, 1.5, 1024, 1536},
	};
	for (const Case &c : cases)
	{
		sky1texture = sky2texture = AddSky("SKYTEST", c.width, 128, c.scalex, c.scaley);
		R_InitSkyMap();
		EXPECT_EQ(sky1cyl, c.cyl1) << c.width << " " << c.scalex;
		EXPECT_EQ(sky2cyl, c.cyl2) << c.width << " " << c.scaley;
	}
}

TEST_F(SkyMapFixture, NullSkiesBecomeThePlaceholder)
{
	// A null id for either layer is replaced by the texture named "-noflat-". It is 128 high, so
	// the mid is -28.
	const FTextureID placeholder = AddSky("-noflat-", 64, 128);
	sky1texture = FTextureID(0);
	sky2texture = FTextureID(0);
	R_InitSkyMap();
	EXPECT_EQ(sky1texture, placeholder);
	EXPECT_EQ(sky2texture, placeholder);
	EXPECT_DOUBLE_EQ(skytexturemid, -28);
}

// The second sky is 256 texels at y scale 2, which is 128 units, yet the warning still fires. This
// shows the check compares texel heights.
TEST_F(SkyMapFixture, SkiesOfDifferentHeightsWarnOnlyWithTwoLayers)
{
	const FTextureID first = AddSky("SKYONE", 256, 128);
	const FTextureID second = AddSky("SKYTWO", 512, 256, 1, 2);
	for (uint32_t flags : {0u, uint32_t(LEVEL_DOUBLESKY)})
	{
		sky1texture = first;
		sky2texture = second;
		level.flags = flags;
		FPrintCapture capture;
		R_InitSkyMap();
		if (flags != 0)
		{
			EXPECT_EQ(capture.Text(), "\034+Both sky textures must be the same height.\034-\n");
			EXPECT_EQ(sky2texture, first);
		}
		else
		{
			EXPECT_EQ(capture.Text(), "");
			EXPECT_EQ(sky2texture, second);
		}
		// The second layer's turn still comes from the texture it named.
		EXPECT_EQ(sky2cyl, 2048);
	}
}

TEST_F(SkyMapFixture, ASecondSkyThatNamesNoTextureBecomesTheFirst)
{
	const FTextureID first = AddSky("SKYONE", 256, 128);
	// Both -1 and 99999 name no texture. Either way the second layer takes the first sky, its turn
	// of 1024, and no warning, with or without LEVEL_DOUBLESKY.
	for (int missing : {-1, 99999})
	{
		for (uint32_t flags : {0u, uint32_t(LEVEL_DOUBLESKY)})
		{
			sky1texture = first;
			sky2texture = FTextureID(missing);
			level.flags = flags;
			FPrintCapture capture;
			R_InitSkyMap();
			EXPECT_EQ(sky2texture, first) << missing << " " << flags;
			EXPECT_EQ(sky2cyl, 1024) << missing;
			EXPECT_EQ(capture.Text(), "") << missing;
		}
	}

	// A missing first sky leaves everything as it was.
	sky1texture = FTextureID(99999);
	// When the first sky names no texture, R_InitSkyMap changes nothing, so the sentinel 77 and
	// the second sky survive.
	sky2texture = first;
	skytexturemid = 77;
	R_InitSkyMap();
	EXPECT_EQ(skytexturemid, 77);
	EXPECT_EQ(sky2texture, first);
}

TEST_F(SkyMapFixture, VariablesSetTheSkyUpAgain)
{
	// 256 texels high with sky offset 10 in mode 2: -56 + 10 = -46.
	sky1texture = sky2texture = AddSky("SKYTEST", 256, 256, 1, 1, 10);
	R_InitSkyMap();
	ASSERT_DOUBLE_EQ(skytexturemid, -46);
	// From here, each assignment reruns the setup: a test offset of 5 gives -56 + 15 = -41, and
	// mode 1 drops both offsets, giving -56.
	FBaseCVar::m_UseCallback = true;
	testskyoffset = 5;
	EXPECT_DOUBLE_EQ(skytexturemid, -41);
	r_skymode = 1;
	EXPECT_DOUBLE_EQ(skytexturemid, -56);
	// r_skymode is saved with the configuration, while testskyoffset is not.
	EXPECT_EQ(r_skymode.GetFlags() & CVF_ARCHIVE, unsigned(CVF_ARCHIVE));
	EXPECT_EQ(testskyoffset.GetFlags() & CVF_ARCHIVE, 0u);
}

TEST_F(SkyMapFixture, ScrollPositionsFollowTheClock)
{
	struct Case
	{
		uint32_t ms;
		float speed1, speed2;
	};
	// The position is ms x 65536 x speed, so 1000 ms at 0.5 gives 32768000. The 0xFFFFFFFF case
	// exceeds 32 bits once multiplied, which is why the expected values are computed in long
	// double.
	const Case cases[] = {{0, 1, 2}, {1000, 0.5f, -0.25f}, {0xFFFFFFFFu, 0.1f, 3.75f}, {123456, 0, 1}};
	for (const Case &c : cases)
	{
		level.Sky1Speed = c.speed1;
		level.Sky2Speed = c.speed2;
		R_UpdateSky(c.ms);
		EXPECT_EQ(sky1pos, double((long double)c.ms * 65536 * c.speed1)) << c.ms;
		EXPECT_EQ(sky2pos, double((long double)c.ms * 65536 * c.speed2)) << c.ms;
	}
	// The same time gives the same place: nothing accumulates.
	level.Sky1Speed = 0.3f;
	R_UpdateSky(5000);
	const double once = sky1pos;
	R_UpdateSky(9000);
	R_UpdateSky(5000);
	EXPECT_EQ(sky1pos, once);
}

} // namespace
