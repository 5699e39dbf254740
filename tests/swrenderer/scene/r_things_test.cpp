// Projected things: the record pool, the walk of a sector's things, and the
// projection of a thing onto the screen with its picture, rotation, extent,
// texture mapping, culls and light table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "mapspecials/p_3dfloors.h"
#include "platform/i_timer.h"
#include "playsim/playsim_testing.h"
#include "support/developer_level.h"
#include "support/print_capture.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "textures/r_sprites.h"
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
		CurrentPortal = SavedPortal;
		CurrentPortalInSkybox = SavedInSkybox;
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
	PortalDrawseg *SavedPortal = CurrentPortal;
	bool SavedInSkybox = CurrentPortalInSkybox;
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
	// Only this variable's callback: enabling them all would run every
	// other variable's too and change what later tests find.
	for (const Case &c : cases)
	{
		r_spritedistancecull = c.cull;
		r_spritedistancecull.Callback();
		AActor *thing = Thing(c.x, c.y);
		EXPECT_EQ(Project(thing) != nullptr, c.drawn) << c.what;
		thing->Destroy();
	}
	r_spritedistancecull = 0.f;
	r_spritedistancecull.Callback();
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

TEST_F(SpriteProjectionTest, AWallSpriteStandsAcrossItsFacingAsAShortWall)
{
	// The picture is 16 wide with its offset 8 at the middle, the thing 100
	// units ahead. A wall sprite is seen from the side its facing points
	// to: facing the view (yaw 180) it runs south to north across the
	// view, its columns those of its two ends.
	struct Case
	{
		const char *what;
		double x, y, yaw, scalex;
		int left, right; // window
		bool drawn;
	};
	const Case cases[] = {
		{"facing the view", -180, -100, 180, 1, 0, 320, true},
		{"turned to the side", -180, -100, 135, 1, 0, 320, true},
		{"twice as wide", -180, -100, 180, 2, 0, 320, true},
		{"seen from behind", -180, -100, 0, 1, 0, 320, false},
		{"seen edge-on", -180, -100, 90, 1, 0, 320, false},
		{"nearer than 0.75", -279.5, -100, 180, 1, 0, 320, false},
		{"off to the side", -250, 40, 180, 1, 0, 320, false},
		{"window ends just after its start", -180, -100, 180, 1, 0, 148, true},
		{"window ends at its start", -180, -100, 180, 1, 0, 147, false},
		{"window starts just before its end", -180, -100, 180, 1, 172, 320, true},
		{"window starts at its end", -180, -100, 180, 1, 173, 320, false},
	};
	SpriteShadeLevel = (244 - 160) << 14;
	r_SpriteVisibility = 400;
	for (const Case &c : cases)
	{
		WindowLeft = c.left;
		WindowRight = c.right;
		AActor *thing = Thing(c.x, c.y);
		thing->renderflags = RF_WALLSPRITE;
		thing->angle = DAngle(c.yaw);
		thing->Scale = DVector2(c.scalex, 1.5);
		vissprite_t *vis = Project(thing);
		ASSERT_EQ(vis != nullptr, c.drawn) << c.what;
		if (vis == nullptr)
		{
			thing->Destroy();
			continue;
		}
		// The ends in view space: x across (south positive), y the depth.
		const double a = (c.yaw + 90) * M_PI / 180;
		const DVector2 rel(c.x + 280, c.y + 100);
		const DVector2 start = rel - DVector2(std::cos(a), std::sin(a)) * (8 * c.scalex);
		const DVector2 end = start + DVector2(std::cos(a), std::sin(a)) * (16 * c.scalex);
		const int first = int(std::lround(160 - 160 * start.Y / start.X));
		const int last = int(std::lround(160 - 160 * end.Y / end.X));
		EXPECT_EQ(vis->wallCoords.firstColumn, first) << c.what;
		EXPECT_EQ(vis->wallCoords.endColumn, last) << c.what;
		EXPECT_NEAR(vis->wallCoords.leftDepth, start.X, 1e-3) << c.what;
		EXPECT_NEAR(vis->wallCoords.rightDepth, end.X, 1e-3) << c.what;
		EXPECT_EQ(vis->x1, std::max(first, c.left)) << c.what;
		EXPECT_EQ(vis->x2, std::min(last, c.right)) << c.what;
		EXPECT_TRUE(vis->isWallSprite) << c.what;
		EXPECT_FALSE(vis->isVoxel) << c.what;
		EXPECT_EQ(vis->picture, Picture) << c.what;
		EXPECT_EQ(vis->depth, float(c.x + 280)) << c.what;
		EXPECT_FLOAT_EQ(vis->invDepth, float(1 / (c.x + 280))) << c.what;
		EXPECT_EQ(vis->yScale, 1.5f) << c.what;
		// 32 rows above the origin at 1.5 times the height.
		EXPECT_EQ(vis->topZ, 48.f) << c.what;
		EXPECT_EQ(vis->bottomZ, 0.f) << c.what;
		EXPECT_EQ(vis->deltaX, float(c.x + 280)) << c.what;
		EXPECT_EQ(int(vis->renderFlags), int(RF_WALLSPRITE)) << c.what;
		EXPECT_EQ(vis->heightSector, nullptr) << c.what;
		EXPECT_EQ(vis->fakeFloor, nullptr) << c.what;
		EXPECT_EQ(vis->fakeSide, 0) << c.what;
		EXPECT_EQ(vis->sector, thing->Sector) << c.what;
		thing->Destroy();
	}
	WindowLeft = 0;
	WindowRight = 320;

	// Only the diminished light of its depth: full brightness and a fixed
	// colormap are the drawer's to apply.
	AActor *thing = Thing(-180, -100);
	thing->renderflags = RF_WALLSPRITE;
	thing->angle = DAngle(180.);
	thing->flags5 |= MF5_BRIGHT;
	uint8_t fixedmap[256];
	fixedcolormap = fixedmap;
	fixedlightlev = 256 * 3;
	vissprite_t *vis = Project(thing, 2);
	ASSERT_NE(vis, nullptr);
	const int level = int(((244 - 160) * 16384 - 4 * 65536) >> 16);
	EXPECT_EQ(vis->colormapNum, level);
	EXPECT_EQ(vis->colormap, Maps.data() + 256 * level);
	EXPECT_EQ(int(vis->renderFlags), int(RF_WALLSPRITE | RF_FULLBRIGHT));
	// The side of a height sector's planes is not the wall's concern.
	EXPECT_EQ(vis->fakeSide, 0);
}

TEST_F(SpriteProjectionTest, AHugeScaleNearTheViewIsCulledNotOverflowed)
{
	// Columns beyond any integer convert to the processor's marker value,
	// far left of the window: the picture ends before it starts.
	for (double scale : {1e30, 1e300})
	{
		// Raised so that the picture crosses the view's centre line.
		AActor *thing = Thing(-280 + 1. / 64, -100, 20);
		thing->Scale = DVector2(scale, 1);
		EXPECT_EQ(Project(thing), nullptr) << scale;
		thing->Destroy();
	}
}

TEST_F(SpriteProjectionTest, ThingsBehindThePortalsDestinationLineAreCulled)
{
	// The destination line runs north along x = -200; things west of it
	// lie behind it, seen from the portal's side.
	vertex_t start;
	start.x = -200;
	start.y = -200;
	line_t line;
	line.v1 = &start;
	line.dx = 0;
	line.dy = 200;
	PortalDrawseg portal;
	portal.destLine = &line;
	struct Case
	{
		const char *what;
		double x;
		bool inportal, skybox, drawn;
	};
	const Case cases[] = {
		{"in front of the line", -180, true, false, true},
		{"behind the line", -220, true, false, false},
		{"on the line", -200, true, false, true},
		{"a hair behind it", -200 - 1. / 1024, true, false, false},
		{"behind it at the root of a skybox", -220, true, true, true},
		{"behind it without a portal", -220, false, false, true},
	};
	for (const Case &c : cases)
	{
		CurrentPortal = c.inportal ? &portal : nullptr;
		CurrentPortalInSkybox = c.skybox;
		AActor *thing = Thing(c.x, -100);
		EXPECT_EQ(Project(thing) != nullptr, c.drawn) << c.what;
		thing->Destroy();
	}
	// A portal without a usable destination culls nothing.
	portal.destLine = nullptr;
	CurrentPortal = &portal;
	CurrentPortalInSkybox = false;
	AActor *thing = Thing(-220, -100);
	EXPECT_NE(Project(thing), nullptr);
}

TEST_F(SpriteProjectionTest, AddSpritesGivesEachThingTheSolidFloorsBelowAndAboveIt)
{
	// The thing stands at 0 and is 40 tall. Each rover: flags, alpha, top
	// and bottom height, and whether the top is sloped.
	struct Rover
	{
		unsigned flags;
		int alpha;
		double top, bottom;
		bool slopedtop = false;
	};
	const unsigned ok = F3D_EXISTS | F3D_DRAWPLANES | F3D_SOLID;
	struct Case
	{
		const char *what;
		std::vector<Rover> rovers;
		int floor, ceiling; // indices, -1 for none
	};
	const Case cases[] = {
		{"none", {}, -1, -1},
		{"the first floor below and the last ceiling above",
			{{ok, 255, -20, -30}, {ok, 255, -8, -10}, {ok, 255, 60, 50}, {ok, 255, 90, 80}}, 0, 3},
		{"touching planes count", {{ok, 255, 0, -10}, {ok, 255, 50, 40}}, 0, 1},
		{"planes inside the thing do not", {{ok, 255, 0.5, -10}, {ok, 255, 50, 39.5}}, -1, -1},
		{"not existing", {{ok & ~F3D_EXISTS, 255, -5, -10}, {ok & ~F3D_EXISTS, 255, 60, 50}}, -1, -1},
		{"not drawing planes", {{ok & ~F3D_DRAWPLANES, 255, -5, -10}, {ok & ~F3D_DRAWPLANES, 255, 60, 50}}, -1, -1},
		{"not solid", {{ok & ~F3D_SOLID, 255, -5, -10}, {ok & ~F3D_SOLID, 255, 60, 50}}, -1, -1},
		{"translucent", {{ok, 254, -5, -10}, {ok, 254, 60, 50}}, -1, -1},
		{"a sloped top is no floor, its level bottom a ceiling",
			{{ok, 255, -5, 50, true}, {ok, 255, -8, -10}}, 1, 0},
		{"skipped rovers leave the first floor to a later one",
			{{ok & ~F3D_SOLID, 255, -5, -10}, {ok, 255, -9, -10}, {ok, 255, -2, -3}}, 1, -1},
	};
	AActor *thing = Thing(-180, -100);
	thing->Height = 40;
	sector_t *sector = thing->Sector;
	extsector_t *savedextra = sector->e;
	for (const Case &c : cases)
	{
		extsector_t extra;
		std::vector<F3DFloor> rovers(c.rovers.size());
		std::vector<secplane_t> tops(c.rovers.size()), bottoms(c.rovers.size());
		for (size_t i = 0; i < c.rovers.size(); i++)
		{
			const Rover &r = c.rovers[i];
			if (r.slopedtop)
				tops[i].set(0.6, 0, 0.8, -0.8 * r.top);
			else
				tops[i].set(0, 0, 1, -r.top);
			bottoms[i].set(0, 0, 1, -r.bottom);
			rovers[i].top.plane = &tops[i];
			rovers[i].bottom.plane = &bottoms[i];
			rovers[i].flags = r.flags;
			rovers[i].alpha = r.alpha;
			extra.XFloor.ffloors.Push(&rovers[i]);
		}
		sector->e = &extra;
		R_ClearSprites();
		validcount++;
		R_AddSprites(sector, 160, 0);
		sector->e = savedextra;
		ASSERT_EQ(vissprite_p - firstvissprite, 1) << c.what;
		vissprite_t *vis = *firstvissprite;
		EXPECT_EQ(vis->fakeFloor, c.floor < 0 ? nullptr : &rovers[size_t(c.floor)]) << c.what;
		EXPECT_EQ(vis->fakeCeiling, c.ceiling < 0 ? nullptr : &rovers[size_t(c.ceiling)]) << c.what;
	}
}

TEST_F(SpriteProjectionTest, AClassesDistanceCheckDropsItsFarThingsIn3D)
{
	// The view is 41 units up; the things stand at z.
	struct Case
	{
		const char *what;
		int limit;
		double dx, z;
		bool drawn;
	};
	const Case cases[] = {
		{"no check", -1, 150, 0, true},
		{"within the limit", 100, 80, 0, true},
		{"nearer than the limit across the floor, not in 3D", 100, 95, 0, false},
		{"exactly at the limit", 50, 40, 11, false},
		{"just inside it", 50, 39.9, 11, true},
		{"a limit of 0 drops everything", 0, 10, 0, false},
	};
	FIntCVar limit("test_spritedistancecheck", 0, 0);
	for (const Case &c : cases)
	{
		AActor *thing = Thing(-280 + c.dx, -100, c.z);
		auto *cls = static_cast<PClassActor *>(thing->GetClass());
		FIntCVar *saved = cls->DistanceCheck;
		limit = c.limit;
		cls->DistanceCheck = c.limit < 0 ? nullptr : &limit;
		R_ClearSprites();
		validcount++;
		R_AddSprites(thing->Sector, 160, 0);
		cls->DistanceCheck = saved;
		EXPECT_EQ(vissprite_p - firstvissprite, c.drawn ? 1 : 0) << c.what;
		// Walked either way: a second sector holding it does not try again.
		EXPECT_EQ(thing->validcount, validcount) << c.what;
		thing->Destroy();
	}
}

TEST_F(SpriteProjectionTest, AVoxelTurnsByTheSpinOfItsKindWithTheFrameClock)
{
	FVoxel model;
	model.NumMips = 1;
	model.Mips[0].SizeZ = 4;
	model.Mips[0].Pivot = DVector3(1, 1, 3);
	FVoxelDef def;
	def.Voxel = &model;
	def.Scale = 1;
	def.AngleOffset = 90;
	SpriteFrames[sprites[unsigned(Sprite)].firstFrame].voxelDef = &def;
	struct Case
	{
		int placed, dropped;
		bool isdropped;
		double angle;
	};
	// 30 degrees of yaw and the 90 of the offset, at 2.5 seconds.
	const Case cases[] = {
		{0, 0, false, 120},
		{10, 0, false, 120 - 25},
		{10, 0, true, 120},
		{10, -20, true, 120 + 50},
		{-4, 7, false, 120 + 10},
	};
	I_SetMSTime(2500);
	for (const Case &c : cases)
	{
		def.PlacedSpin = c.placed;
		def.DroppedSpin = c.dropped;
		AActor *thing = Thing(-180, -100);
		thing->angle = DAngle(30.);
		if (c.isdropped)
			thing->flags |= MF_DROPPED;
		vissprite_t *vis = Project(thing);
		ASSERT_NE(vis, nullptr);
		EXPECT_TRUE(vis->isVoxel);
		EXPECT_DOUBLE_EQ(vis->angle, c.angle) << c.placed << " " << c.dropped << " " << c.isdropped;
		thing->Destroy();
	}
	I_ReleaseMSTime();
}

TEST_F(SpriteProjectionTest, TheLightTableFollowsTheStyleFogAndFixedLight)
{
	// A coloured sector light with a grey fade.
	Light.LightColor = MakePalEntry(0x123456);
	Light.FadeColor = MakePalEntry(0x404040);
	Light.Desaturation = 7;
	// The maps the style asks for, with tables of their own where the
	// renderer made none.
	std::vector<std::vector<uint8_t>> blocks;
	std::vector<FDynamicColormap *> lent;
	struct LightTablesLent
	{
		std::vector<FDynamicColormap *> &maps;
		~LightTablesLent()
		{
			for (FDynamicColormap *map : maps)
				map->LightMaps = nullptr;
		}
	} restore{lent};
	auto special = [&](uint32_t fade) {
		FDynamicColormap *map = GetSpecialLights(Light.LightColor, MakePalEntry(fade), 7);
		if (map->LightMaps == nullptr)
		{
			blocks.emplace_back(256 * 32);
			map->LightMaps = blocks.back().data();
			lent.push_back(map);
		}
		return map->LightMaps;
	};
	uint8_t *const black = special(0), *const white = special(0xFFFFFF), *const inverse = special(0xBFBFBF);
	uint8_t fixedmap[256];

	const FRenderStyle normal = LegacyRenderStyles[STYLE_Normal];
	const FRenderStyle add = LegacyRenderStyles[STYLE_Add];
	auto with = [](FRenderStyle style, uint8_t flags) {
		style.Flags = uint8_t(style.Flags | flags);
		return style;
	};
	struct Case
	{
		const char *what;
		FRenderStyle style;
		bool bright, fog, fixedmap;
		int fixedlev;
		uint8_t *table; // the first of the tables it is taken from
		int level;      // -1: the first table as it is, no level
	};
	const int dim = int(((244 - 160) * 16384 - 4 * 65536) >> 16);
	const Case cases[] = {
		{"the sector's light", normal, false, false, false, -1, Maps.data(), dim},
		{"added things fade to black", add, false, false, false, -1, black, dim},
		{"an inverted overlay inverts the fade", with(normal, STYLEF_InvertOverlay), false, false, false, -1, inverse, dim},
		{"so does an inverted source", with(normal, STYLEF_InvertFill), false, false, false, -1, inverse, dim},
		{"both cancel out", with(normal, STYLEF_InvertOverlay | STYLEF_InvertFill), false, false, false, -1, Maps.data(), dim},
		{"fading to black", with(normal, STYLEF_FadeToBlack), false, false, false, -1, black, dim},
		{"fading inverted fades to white", with(normal, STYLEF_FadeToBlack | STYLEF_InvertOverlay), false, false, false, -1, white, dim},
		{"a fixed colormap wins over the fade", with(normal, STYLEF_FadeToBlack), false, false, true, -1, fixedmap, -1},
		{"a fixed colormap wins over inverting", with(normal, STYLEF_InvertOverlay), false, false, true, -1, fixedmap, -1},
		{"a fixed colormap wins over brightness", normal, true, false, true, -1, fixedmap, -1},
		{"full bright", normal, true, false, false, -1, FullMaps.data(), -1},
		{"full bright in fog is lit by distance", normal, true, true, false, -1, Maps.data(), dim},
		{"a fixed light level wins over brightness", normal, true, false, false, 256 * 5, Maps.data() + 256 * 5, -1},
		{"a fixed light level in a faded style", add, false, false, false, 256 * 2, black + 256 * 2, -1},
	};
	SpriteShadeLevel = (244 - 160) << 14;
	r_SpriteVisibility = 400;
	for (const Case &c : cases)
	{
		AActor *thing = Thing(-180, -100);
		thing->RenderStyle = c.style;
		thing->Alpha = 0.5;
		if (c.bright)
			thing->flags5 |= MF5_BRIGHT;
		foggy = c.fog;
		fixedcolormap = c.fixedmap ? fixedmap : nullptr;
		fixedlightlev = c.fixedlev;
		vissprite_t *vis = Project(thing);
		ASSERT_NE(vis, nullptr) << c.what;
		EXPECT_EQ(vis->colormap, c.table + 256 * std::max(c.level, 0)) << c.what;
		if (c.level >= 0)
		{
			EXPECT_EQ(vis->colormapNum, c.level) << c.what;
		}
		EXPECT_EQ(vis->style.alpha, 0.5f) << c.what;
		thing->Destroy();
	}
	foggy = false;
	fixedcolormap = nullptr;
	fixedlightlev = -1;

	// The level is clamped to the tables there are.
	AActor *thing = Thing(-180, -100);
	for (auto [shade, level] : {std::pair<int, int>{(244 - 0) << 14, 31}, {-(20 << 16), 0}})
	{
		SpriteShadeLevel = shade;
		vissprite_t *vis = Project(thing);
		ASSERT_NE(vis, nullptr);
		EXPECT_EQ(vis->colormapNum, level) << shade;
		EXPECT_EQ(vis->colormap, Maps.data() + 256 * level) << shade;
	}
}

} // namespace
