// Projected things: the record pool, the walk of a sector's things, and the
// projection of a thing onto the screen with its picture, rotation, extent,
// texture mapping, culls and light table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/sprites.h"
#include "console/c_console.h"
#include "playsim/playsim_testing.h"
#include "support/developer_level.h"
#include "support/print_capture.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_sprites.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "playsim/p_playdefs.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

TEST(VisSpritePoolTest, GrowsByDoublingAndRecordsKeepTheirAddresses)
{
	R_DeinitSprites();
	R_ClearSprites();
	DeveloperLevel developer(3);
	FPrintCapture capture;
	std::vector<vissprite_t *> made;
	for (int i = 0; i < 129; i++)
		made.push_back(R_NewVisSprite());
	EXPECT_EQ(MaxVisSprites, 256);
	EXPECT_EQ(lastvissprite - vissprites, 256);
	EXPECT_EQ(vissprite_p - vissprites, 129);
	for (int i = 0; i < 129; i++)
		EXPECT_EQ(vissprites[i], made[size_t(i)]) << i;
	const std::string printed = capture.Text();
	EXPECT_NE(printed.find("MaxVisSprites increased to 128\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("MaxVisSprites increased to 256\n"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("MaxVisSprites increased to 512\n"), std::string::npos) << printed;

	// A new pass reuses the records.
	DrewAVoxel = true;
	R_ClearSprites();
	EXPECT_FALSE(DrewAVoxel);
	EXPECT_EQ(R_NewVisSprite(), made[0]);

	// A nested pass starts after the records of its parent.
	firstvissprite = vissprite_p;
	R_ClearSprites();
	EXPECT_EQ(R_NewVisSprite(), made[1]);

	R_DeinitSprites();
	EXPECT_EQ(vissprites, nullptr);
	EXPECT_EQ(vissprite_p, nullptr);
	EXPECT_EQ(MaxVisSprites, 0);
	EXPECT_EQ(SortedSpritesSize, 0);
	EXPECT_EQ(OffscreenBufferWidth, 0);
}

// The view looks east from (-280, -100, 41) across a grid level, with a
// focal tangent of 1: depth is the distance east, screen x grows south.
class SpriteProjectionTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		Load();
		Picture = new FTestTexture("TPRJA0", TEXUSE_Sprite, 16, 32);
		Picture->OffsetX = 8;
		Picture->OffsetY = 32;
		PictureId = TexMan.AddTexture(Picture);
		Sprite = GetSpriteIndex("TPRJ");
		spriteframe_t frame = {};
		for (FTextureID &id : frame.rotations)
			id = PictureId;
		sprites[unsigned(Sprite)].firstFrame = uint16_t(SpriteFrames.Push(frame));
		sprites[unsigned(Sprite)].numFrames = 1;

		ViewPos = DVector3(-280, -100, 41);
		ViewAngle = DAngle(0.);
		ViewSin = 0;
		ViewCos = 1;
		ViewTanSin = 0;
		ViewTanCos = 1;
		CenterX = 160;
		centerx = 160;
		WindowLeft = 0;
		WindowRight = 320;
		globaluclip = -1;
		globaldclip = 1;
		InvZtoScale = 200;
		MirrorFlags = 0;
		CurrentPortal = nullptr;
		CurrentPortalInSkybox = false;
		r_TicFracF = 1;
		r_actualextralight = 0;
		r_SpriteVisibility = 0;
		foggy = false;
		fixedcolormap = nullptr;
		fixedlightlev = -1;
		for (size_t i = 0; i < Maps.size(); i++)
			Maps[i] = uint8_t(i);
		Light.LightMaps = Maps.data();
		basecolormap = &Light;
		FullNormalLight.LightMaps = FullMaps.data();
		SpriteShadeLevel = 0;
		r_spritedistancecull = 0.f;
		R_DeinitSprites();
		R_ClearSprites();
	}

	void TearDown() override
	{
		R_DeinitSprites();
		r_spritedistancecull = 0.f;
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		ViewPos = Pos;
		ViewAngle = Angle;
		ViewSin = Sin;
		ViewCos = Cos;
		ViewTanSin = TanSin;
		ViewTanCos = TanCos;
		CenterX = SavedCenterX;
		centerx = SavedCenterx;
		WindowLeft = Left;
		WindowRight = Right;
		globaluclip = UClip;
		globaldclip = DClip;
		InvZtoScale = ZtoScale;
		MirrorFlags = Mirror;
		r_TicFracF = TicFrac;
		r_SpriteVisibility = Visibility;
		r_actualextralight = ExtraLight;
		basecolormap = Base;
		fixedcolormap = Fixed;
		fixedlightlev = FixedLev;
		foggy = Foggy;
		FullNormalLight.LightMaps = FullLightMaps;
		GridLevelTest::TearDown();
	}

	// A thing of the test sprite at the point, facing east.
	AActor *Thing(double x, double y, double z = 0)
	{
		AActor *thing = Place(x, y, 20., z);
		thing->Prev = thing->pos;
		thing->sprite = Sprite;
		thing->frame = 0;
		thing->picnum = FTextureID();
		thing->Scale = DVector2(1, 1);
		thing->Alpha = 1;
		thing->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		thing->renderflags = 0;
		thing->angle = DAngle(0.);
		return thing;
	}

	// The one record projected for the thing, or null.
	vissprite_t *Project(AActor *thing, int fakeside = 0)
	{
		R_ClearSprites();
		R_ProjectSprite(thing, fakeside, nullptr, nullptr, thing->Sector);
		return vissprite_p - firstvissprite == 1 ? *firstvissprite : nullptr;
	}

	FTestTexture *Picture = nullptr;
	FTextureID PictureId;
	int Sprite = 0;
	std::vector<uint8_t> Maps = std::vector<uint8_t>(256 * 32);
	std::vector<uint8_t> FullMaps = std::vector<uint8_t>(256 * 32);
	FDynamicColormap Light;

	TArray<spritedef_t> SavedSprites = sprites;
	TArray<spriteframe_t> SavedFrames = SpriteFrames;
	DVector3 Pos = ViewPos;
	DAngle Angle = ViewAngle;
	double Sin = ViewSin, Cos = ViewCos, TanSin = ViewTanSin, TanCos = ViewTanCos;
	double SavedCenterX = CenterX;
	int SavedCenterx = centerx;
	int Left = WindowLeft, Right = WindowRight;
	double UClip = globaluclip, DClip = globaldclip, ZtoScale = InvZtoScale;
	int16_t Mirror = MirrorFlags;
	double TicFrac = r_TicFracF, Visibility = r_SpriteVisibility;
	int ExtraLight = r_actualextralight;
	FDynamicColormap *Base = basecolormap;
	uint8_t *Fixed = fixedcolormap;
	int FixedLev = fixedlightlev;
	bool Foggy = foggy;
	uint8_t *FullLightMaps = FullNormalLight.LightMaps;
};

// The texture column (in 16.16) that screen column x's centre shows of a
// picture whose left edge is left screen columns from centerx at xscale
// columns per texel.
double SpriteProjectionColumn(int x, double left, double xscale)
{
	return ((x + 0.5 - 160) - left) / xscale * 65536;
}

TEST_F(SpriteProjectionTest, APictureStraightAheadCoversItsWidthAtItsDepth)
{
	AActor *thing = Thing(-180, -100);
	vissprite_t *vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	// 100 units deep: 1.6 screen columns per texel, the picture's 8-texel
	// left offset 12.8 columns left of the centre.
	EXPECT_EQ(vis->x1, 147);
	EXPECT_EQ(vis->x2, 173);
	EXPECT_EQ(vis->depth, 100.f);
	EXPECT_FLOAT_EQ(vis->invDepth, 0.01f);
	EXPECT_NEAR(vis->xScale, 1.6 * 65536, 1);
	EXPECT_FLOAT_EQ(vis->yScale, 2.f);
	EXPECT_EQ(vis->xStep, int32_t(65536 / 1.6));
	EXPECT_NEAR(vis->startFrac, SpriteProjectionColumn(147, -12.8, 1.6), 2);
	// The view's centre line is 41 units up: 9 rows below the picture's top.
	EXPECT_DOUBLE_EQ(vis->textureMid, -41 + 32);
	EXPECT_EQ(vis->topZ, 32.f);
	EXPECT_EQ(vis->bottomZ, 0.f);
	EXPECT_EQ(vis->picture, Picture);
	EXPECT_FALSE(vis->isVoxel);
	EXPECT_FALSE(vis->isWallSprite);
	EXPECT_EQ(vis->sector, thing->Sector);
	EXPECT_EQ(vis->deltaX, 100.f);
	EXPECT_EQ(vis->renderFlags, 0);
}

TEST_F(SpriteProjectionTest, NegativeScalesMirrorAndTurnThePictureOver)
{
	AActor *thing = Thing(-180, -100);
	thing->Scale = DVector2(-1, -1);
	vissprite_t *vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->renderFlags & (RF_XFLIP | RF_YFLIP), RF_XFLIP | RF_YFLIP);
	EXPECT_GT(vis->yScale, 0.f);
	EXPECT_GT(vis->xScale, 0);
	// Mirrored, the picture's right edge comes first: column x shows
	// texel 16 less what it would show unmirrored, the offset taken from
	// the other side.
	EXPECT_EQ(vis->x1, 160 + int(std::lround(1.6 * -7)));
	EXPECT_LT(vis->xStep, 0);
	EXPECT_NEAR(vis->startFrac, 16 * 65536 - SpriteProjectionColumn(vis->x1, 1.6 * -7, 1.6), 2);

	// A mirrored scene mirrors once more and marks the record.
	thing->Scale = DVector2(1, 1);
	MirrorFlags = 1;
	ViewSin = 0;
	vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	EXPECT_TRUE(vis->inMirror);
	EXPECT_EQ(vis->renderFlags & RF_XFLIP, RF_XFLIP);
}

TEST_F(SpriteProjectionTest, TheViewAngleChoosesTheRotationAndItsFlip)
{
	// Sixteen pictures, and a frame of eight whose rotation 8 is rotation
	// 2 mirrored.
	spriteframe_t sixteen = {}, eight = {};
	std::vector<FTestTexture *> pics;
	for (int r = 0; r < 16; r++)
	{
		auto *tex = new FTestTexture(("TPRR" + std::to_string(r)).c_str(), TEXUSE_Sprite, 16, 32);
		pics.push_back(tex);
		sixteen.rotations[r] = TexMan.AddTexture(tex);
	}
	for (int r = 0; r < 16; r++)
		eight.rotations[r] = sixteen.rotations[(r / 2) * 2];
	eight.rotations[14] = eight.rotations[15] = sixteen.rotations[2];
	eight.flipBits = 0xC000;
	const int sprite = GetSpriteIndex("TPRR");
	sprites[unsigned(sprite)].firstFrame = uint16_t(SpriteFrames.Push(sixteen));
	SpriteFrames.Push(eight);
	sprites[unsigned(sprite)].numFrames = 2;

	AActor *thing = Thing(-180, -100);
	thing->sprite = sprite;
	for (int k = 0; k < 16; k++)
	{
		// The viewer k steps of 22.5 degrees and 5 more round from the
		// thing's front, looking at it.
		const double a = (k * 22.5 + 5) * M_PI / 180;
		ViewPos = DVector3(thing->pos.X + 100 * std::cos(a), thing->pos.Y + 100 * std::sin(a), 41);
		ViewSin = std::sin(a + M_PI);
		ViewCos = std::cos(a + M_PI);
		ViewTanSin = ViewSin;
		ViewTanCos = ViewCos;

		thing->frame = 0;
		vissprite_t *vis = Project(thing);
		ASSERT_NE(vis, nullptr) << k;
		EXPECT_EQ(vis->picture, pics[size_t(k)]) << k;
		EXPECT_EQ(vis->renderFlags & RF_XFLIP, 0) << k;

		// Eight rotations are centred on the main directions: the sixteen
		// sectors start half a sector earlier.
		thing->frame = 1;
		vis = Project(thing);
		ASSERT_NE(vis, nullptr) << k;
		const int index = (k + 1) % 16;
		EXPECT_EQ(vis->picture, TexMan[eight.rotations[index]]) << k;
		EXPECT_EQ((vis->renderFlags & RF_XFLIP) != 0, index >= 14) << k;
	}

	// Straight ahead both bases give the first rotation.
	ViewPos = DVector3(-280, -100, 41);
	ViewSin = 0;
	ViewCos = ViewTanCos = 1;
	ViewTanSin = 0;
	thing->angle = DAngle(180.);
	for (int frame = 0; frame < 2; frame++)
	{
		thing->frame = uint8_t(frame);
		vissprite_t *vis = Project(thing);
		ASSERT_NE(vis, nullptr);
		EXPECT_EQ(vis->picture, pics[0]) << frame;
	}
}

TEST_F(SpriteProjectionTest, CullsDropThingsBeforeAnyRecordIsMade)
{
	struct Case
	{
		const char *what;
		double x, y;
		float cull;
		bool drawn;
	};
	// The level is at most 384 units wide: a limit of 100 is enough to show
	// the cull.
	const Case cases[] = {
		{"near, no limit", -180, -100, 0, true},
		{"far, no limit", 60, -100, 0, true},
		{"within the limit", -190, -100, 100, true},
		{"beyond the limit", -170, -100, 100, false},
		{"behind the view", -290, -100, 0, false},
		{"closer than 1/128", -280 + 1. / 256, -100, 0, false},
		{"off the screen to the side", -270, -190, 0, false},
	};
	FBaseCVar::EnableCallbacks();
	for (const Case &c : cases)
	{
		r_spritedistancecull = c.cull;
		AActor *thing = Thing(c.x, c.y);
		EXPECT_EQ(Project(thing) != nullptr, c.drawn) << c.what;
		thing->Destroy();
	}
	r_spritedistancecull = 0.f;
	EXPECT_EQ(sprite_distance_cull, 1e16);

	AActor *thing = Thing(-180, -100);
	thing->renderflags = RF_INVISIBLE;
	EXPECT_EQ(Project(thing), nullptr);
	thing->renderflags = 0;
	thing->RenderStyle = LegacyRenderStyles[STYLE_None];
	EXPECT_EQ(Project(thing), nullptr);
	thing->RenderStyle = LegacyRenderStyles[STYLE_Normal];

	// A frame the sprite does not have, and a sprite number beyond the
	// table, which says so to developers.
	thing->frame = 5;
	EXPECT_EQ(Project(thing), nullptr);
	thing->frame = 0;
	thing->sprite = int(sprites.Size()) + 3;
	DeveloperLevel developer(1);
	FPrintCapture capture;
	EXPECT_EQ(Project(thing), nullptr);
	EXPECT_EQ(capture.Text(), "R_ProjectSprite: invalid sprite number " + std::to_string(sprites.Size() + 3) + "\n");
}

TEST_F(SpriteProjectionTest, AVoxelFrameMakesAVoxelRecordEvenVeryNearTheView)
{
	FVoxel model;
	model.NumMips = 1;
	model.Mips[0].SizeZ = 4;
	model.Mips[0].Pivot = DVector3(1, 1, 3);
	FVoxelDef def;
	def.Voxel = &model;
	def.Scale = 2;
	def.PlacedSpin = 10;
	def.DroppedSpin = 0;
	def.AngleOffset = 45;
	SpriteFrames[sprites[unsigned(Sprite)].firstFrame].voxelDef = &def;

	AActor *thing = Thing(-180, -100);
	thing->Floorclip = 1;
	thing->flags |= MF_DROPPED;
	thing->angle = DAngle(30.);
	DrewAVoxel = false;
	vissprite_t *vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	EXPECT_TRUE(vis->isVoxel);
	EXPECT_TRUE(DrewAVoxel);
	EXPECT_EQ(vis->voxel, &model);
	EXPECT_EQ(vis->invDepth, 128.f);
	EXPECT_EQ(vis->x1, 0);
	EXPECT_EQ(vis->x2, 320);
	EXPECT_EQ(vis->xScale, 2 * 65536);
	EXPECT_EQ(vis->yScale, 2.f);
	// Pivot 3 of 4 voxels up at twice the size, less the floor clip.
	EXPECT_EQ(vis->topZ, 2 * 3 - 1.f);
	EXPECT_EQ(vis->bottomZ, 2 * (3 - 4.f));
	EXPECT_EQ(vis->worldPos[2], -1.f);
	EXPECT_EQ(vis->floorClip, 1.);
	// A dropped thing turns by its dropped spin, here none.
	EXPECT_EQ(vis->angle, 30. + 45.);
	EXPECT_EQ(vis->viewPos[0], -280.f);

	// Closer than any sprite may come, the voxel is still kept.
	AActor *near = Thing(-280 + 1. / 256, -100);
	EXPECT_NE(Project(near), nullptr);
	// With voxels off the frame's picture is drawn instead.
	r_drawvoxels = false;
	vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	EXPECT_FALSE(vis->isVoxel);
	EXPECT_EQ(vis->picture, Picture);
	r_drawvoxels = true;
}

TEST_F(SpriteProjectionTest, AHeightSectorHidesWhatLiesOnTheOtherSideOfItsPlanes)
{
	// The picture spans heights 0 to 32.
	struct Case
	{
		int fakeside;
		double floor, ceiling;
		bool flooronly, drawn;
	};
	const Case cases[] = {
		{0, -10, 100, false, true},
		{0, 40, 100, false, false},   // the fake floor is above the picture
		{0, -10, -5, false, false},   // the fake ceiling is below it
		{0, -10, -5, true, true},     // unless the control fakes the floor only
		{1, 0, 100, false, false},    // seen from below: at or under the floor
		{1, 10, 100, false, true},
		{2, -10, 40, false, false},   // seen from above: over the ceiling
		{2, -10, 20, false, true},
	};
	AActor *thing = Thing(-180, -100);
	sector_t *control = Grid->Cell(2, 1);
	ASSERT_NE(control, thing->Sector);
	const secplane_t floor = control->floorplane, ceiling = control->ceilingplane;
	const uint16_t flags = control->MoreFlags;
	thing->Sector->heightsec = control;
	for (const Case &c : cases)
	{
		control->floorplane.set(0, 0, 1, -c.floor);
		control->ceilingplane.set(0, 0, -1, c.ceiling);
		control->MoreFlags = c.flooronly ? SECMF_FAKEFLOORONLY : 0;
		vissprite_t *vis = Project(thing, c.fakeside);
		EXPECT_EQ(vis != nullptr, c.drawn) << c.fakeside << " " << c.floor << " " << c.ceiling;
		if (vis != nullptr)
		{
			EXPECT_EQ(vis->heightSector, control);
			EXPECT_EQ(vis->fakeSide, c.fakeside);
		}
	}
	thing->Sector->heightsec = nullptr;
	control->floorplane = floor;
	control->ceilingplane = ceiling;
	control->MoreFlags = flags;
}

TEST_F(SpriteProjectionTest, ThePositionIsInterpolatedUnlessTheThingSaysNot)
{
	AActor *thing = Thing(-180, -100);
	thing->Prev = DVector3(-200, -100, 0);
	r_TicFracF = 0.5;
	vissprite_t *vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->worldPos[0], -190.f);
	EXPECT_EQ(vis->depth, 90.f);
	thing->renderflags = RF_DONTINTERPOLATE;
	vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	EXPECT_EQ(vis->worldPos[0], -180.f);
}

TEST_F(SpriteProjectionTest, TheLightTableFollowsTheFixedMapsBrightnessAndDistance)
{
	AActor *thing = Thing(-180, -100);
	// Diminished light: the sector's shade less the visibility at the
	// depth, one table of 256 bytes per level.
	SpriteShadeLevel = (244 - 160) << 14;
	r_SpriteVisibility = 400;
	vissprite_t *vis = Project(thing);
	ASSERT_NE(vis, nullptr);
	const int expected = int(((244 - 160) * 16384 - 4 * 65536) >> 16);
	EXPECT_EQ(vis->colormapNum, expected);
	EXPECT_EQ(vis->colormap, Maps.data() + 256 * expected);

	// Full bright: the plain full-light table, or the sector's first.
	thing->flags5 |= MF5_BRIGHT;
	vis = Project(thing);
	EXPECT_EQ(vis->colormap, FullMaps.data());
	EXPECT_EQ(vis->renderFlags & RF_FULLBRIGHT, RF_FULLBRIGHT);
	r_fullbrightignoresectorcolor = false;
	vis = Project(thing);
	EXPECT_EQ(vis->colormap, Maps.data());
	r_fullbrightignoresectorcolor = true;

	// A fixed light level, and a fixed colormap before everything.
	fixedlightlev = 256 * 3;
	vis = Project(thing);
	EXPECT_EQ(vis->colormap, Maps.data() + 256 * 3);
	uint8_t fixedmap[256];
	fixedcolormap = fixedmap;
	vis = Project(thing);
	EXPECT_EQ(vis->colormap, fixedmap);
}

TEST_F(SpriteProjectionTest, AddSpritesWalksEachSectorAndThingOncePerPass)
{
	// One thing inside a cell, one on the corner of four.
	AActor *inside = Thing(-240, -140);
	AActor *border = Thing(-172, -72);
	ASSERT_NE(inside->Sector, nullptr);
	sector_t *first = inside->Sector;
	sector_t *second = Grid->Cell(1, 1);
	ASSERT_NE(first, second);
	R_ClearSprites();
	validcount++;
	R_AddSprites(first, 160, 0);
	const ptrdiff_t afterFirst = vissprite_p - firstvissprite;
	R_AddSprites(first, 160, 0);
	EXPECT_EQ(vissprite_p - firstvissprite, afterFirst);
	R_AddSprites(second, 160, 0);
	EXPECT_EQ(SpriteShadeLevel, (244 - 160) << 14);
	EXPECT_EQ(vissprite_p - firstvissprite, 2);
	EXPECT_EQ(inside->validcount, validcount);
	EXPECT_EQ(border->validcount, validcount);
	EXPECT_EQ(first->validcount, validcount);
}

} // namespace
