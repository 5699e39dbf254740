// The weapon layers of the view through the real software renderer: a coded
// picture whose texels must land where the layer's position, the picture's
// offsets and the view's scales put them, the layers a view leaves out, the
// mirroring, the overlay that follows the weapon, a special colormap, and
// the layers kept for the 2D drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actors/sprites.h"
#include "gameflow/g_players.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "scene_frame_session.h"
#include "support/developer_level.h"
#include "support/print_capture.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_playersprite.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sprites.h"
#include "video/v_colormaps.h"
#include "video/v_scale.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, cl_capfps)

namespace
{

constexpr int WeaponWidth = 64, WeaponHeight = 32;
// Centred, and low on the screen: the layer's x of 0 puts the picture's
// middle on the view's centre line.
constexpr int WeaponLeftOffset = -128, WeaponTopOffset = -118;

// Column in the low six bits, band of eight rows in the high two; code 0
// is a hole.
uint8_t WeaponCode(int u, int v)
{
	return uint8_t((u & 63) | (((v / 8) & 3) << 6));
}

std::vector<uint8_t> WeaponPixels(bool oneColour, uint8_t colour)
{
	std::vector<uint8_t> pixels(size_t(WeaponWidth) * WeaponHeight);
	for (int u = 0; u < WeaponWidth; u++)
		for (int v = 0; v < WeaponHeight; v++)
			pixels[size_t(u) * WeaponHeight + v] = oneColour ? colour : WeaponCode(u, v);
	return pixels;
}

// Where the Part's formulas put a layer at (sx, sy): its column range and,
// per screen pixel, the texel shown.
struct WeaponPlacement
{
	int x1, x2;          // unclamped
	double top, yscale;  // screen row of the picture's top, rows per texel
	double xstep;        // texels per screen column

	static WeaponPlacement Of(double sx, double sy)
	{
		WeaponPlacement p;
		double tx = sx - 160 - WeaponLeftOffset;
		p.x1 = int(std::lround(CenterX + tx * pspritexscale));
		tx += WeaponWidth;
		p.x2 = int(std::lround(CenterX + tx * pspritexscale));
		const double mid = (100 - (sy + 0.375)) + WeaponTopOffset;
		p.yscale = pspriteyscale;
		p.top = viewheight / 2 - mid * p.yscale;
		p.xstep = std::trunc(pspritexiscale * 65536) / 65536;
		return p;
	}

	int Column(int x, bool mirrored) const
	{
		const int32_t step = int32_t(pspritexiscale * 65536);
		const int first = std::max(x1, 0);
		int32_t frac = mirrored ? (WeaponWidth << 16) - 1 : 0;
		const int32_t s = mirrored ? -step : step;
		frac += (first - x1) * s + (x - first) * s;
		return frac >> 16;
	}
};

class PlayerSpriteTest : public testing::Test
{
protected:
	void Start(int width, int height)
	{
		Session = std::make_unique<SceneFrameSession>(width, height);
		Session->Begin();
		Session->Open("WeaponCamera");
		// 4:3, so that the reference frame's 320 columns span the view.
		SavedAspect = vid_aspect;
		vid_aspect = 3;
		R_ExecuteSetViewSize();
		SavedSprites = sprites;
		SavedFrames = SpriteFrames;
		GridLevelDesc desc;
		desc.columns = 1;
		desc.rows = 1;
		desc.cellsize = 256;
		Session->Load(desc);
		for (sector_t &sector : level.sectors)
			sector.lightlevel = 255;
		Camera = Session->PlaceCamera(Session->Room->CenterX(0) - 60, Session->Room->CenterY(0), 0, 41);
		Camera->sprite = 0;
		Camera->renderflags |= RF_INVISIBLE;
		Camera->Alpha = 1;
		Camera->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		players[0].cheats = 0;
		consoleplayer = 0;
		CodedSprite = AddWeaponPicture("TWPN", WeaponPixels(false, 0), 0);
		FlippedSprite = AddWeaponPicture("TWPF", WeaponPixels(false, 0), 1);
		PlainSprite = AddWeaponPicture("TWPO", WeaponPixels(true, OverlayColour), 0);
	}

	void TearDown() override
	{
		if (Session == nullptr)
			return;
		screen->Hardware2D = false;
		vispspindex = 0;
		vispsprites.Clear();
		Session->ClosePlay();
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		Session->CloseRenderer();
		vid_aspect = SavedAspect;
		Session->End();
	}

	static int AddWeaponPicture(const char *name, std::vector<uint8_t> pixels, int flipBits)
	{
		auto *picture = new FTestTexture((std::string(name) + "A0").c_str(), TEXUSE_Sprite, WeaponWidth,
		                                 WeaponHeight, std::move(pixels));
		picture->OffsetX = WeaponLeftOffset;
		picture->OffsetY = WeaponTopOffset;
		const FTextureID id = TexMan.AddTexture(picture);
		const int index = GetSpriteIndex(name);
		spriteframe_t frame = {};
		for (FTextureID &rotation : frame.rotations)
			rotation = id;
		frame.flipBits = uint16_t(flipBits);
		sprites[unsigned(index)].firstFrame = SpriteFrames.Push(frame);
		sprites[unsigned(index)].numFrames = 1;
		return index;
	}

	// A layer standing still at (x, y).
	DPSprite *AddLayer(int id, int sprite, double x, double y, int flags = 0)
	{
		auto *layer = new DPSprite(&players[0], Camera, id);
		layer->Sprite = sprite;
		layer->Frame = 0;
		layer->x = layer->oldx = x;
		layer->y = layer->oldy = y;
		layer->firstTic = false;
		layer->Flags = flags;
		return layer;
	}

	std::vector<uint8_t> Render() { return Session->ClearedFrame(); }

	std::vector<uint8_t> Frame(const char *what) { return Session->FrameOnEveryThreadSetting(what); }

	std::vector<uint8_t> FrameWithoutLayers()
	{
		r_drawplayersprites = false;
		std::vector<uint8_t> frame = Render();
		r_drawplayersprites = true;
		return frame;
	}

	// Every pixel of the placement shows its texel (holes show the scene),
	// and every pixel outside it is the scene's.
	void CheckPlacement(const std::vector<uint8_t> &frame, const std::vector<uint8_t> &scene,
	                    const WeaponPlacement &p, bool mirrored, const uint8_t *table, const char *what)
	{
		const int w = Session->Width, h = Session->Height;
		int wrong = 0, drawn = 0;
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
			{
				const uint8_t got = frame[size_t(y) * w + x];
				uint8_t want = scene[size_t(y) * w + x];
				const double row = (y + 0.5 - p.top) / p.yscale;
				bool nearRowEdge = false;
				if (x >= std::max(p.x1, 0) && x < std::min(p.x2, viewwidth) && row >= 0 && row < WeaponHeight)
				{
					const int v = int(std::floor(row));
					nearRowEdge = std::fabs(row - std::round(row)) < 0.01;
					const uint8_t code = WeaponCode(p.Column(x, mirrored), v);
					if (code != 0)
					{
						want = table[code];
						drawn++;
					}
				}
				if (got != want && !nearRowEdge && wrong++ < 5)
					ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << int(got) << ", expected "
					              << int(want);
			}
		EXPECT_EQ(wrong, 0) << what;
		EXPECT_GT(drawn, 0) << what;
	}

	std::unique_ptr<SceneFrameSession> Session;
	APlayerPawn *Camera = nullptr;
	TArray<spritedef_t> SavedSprites;
	TArray<spriteframe_t> SavedFrames;
	int SavedAspect = 0;
	int CodedSprite = 0, FlippedSprite = 0, PlainSprite = 0;
	static constexpr uint8_t OverlayColour = 0xE4;
};

uint8_t IdentityTable[256];
const bool IdentityTableBuilt = [] {
	for (int i = 0; i < 256; i++)
		IdentityTable[i] = uint8_t(i);
	return true;
}();

TEST_F(PlayerSpriteTest, WeaponTexelsLandWhereThePositionAndOffsetsPutThemAtBothSizes)
{
	struct Size
	{
		int width, height;
		const char *name;
	};
	for (const Size size : {Size{320, 200, "weapon_320x200"}, Size{640, 400, "weapon_640x400"}})
	{
		Start(size.width, size.height);
		AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
		const std::vector<uint8_t> scene = FrameWithoutLayers();
		const std::vector<uint8_t> frame = Frame(size.name);
		EXPECT_DOUBLE_EQ(pspritexscale, size.width / 320.0);
		CheckPlacement(frame, scene, WeaponPlacement::Of(0, 32), false, IdentityTable, size.name);
		Session->Keep(frame, size.name);
		TearDown();
		Session.reset();
	}
}

TEST_F(PlayerSpriteTest, ViewsThatShowNoLayersDrawNone)
{
	struct Case
	{
		const char *what;
		bool drawLayers, chaseCam, deathCam;
		int health;
	};
	const Case cases[] = {
	    {"layers off", false, false, false, 100},
	    {"chase camera", true, true, false, 100},
	    {"death camera, dead camera", true, false, true, 0},
	};
	Start(320, 200);
	AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
	const std::vector<uint8_t> scene = FrameWithoutLayers();
	for (const Case &c : cases)
	{
		// The chase and death cameras move the view: the scene is the frame
		// of that view without layers.
		players[0].cheats = c.chaseCam ? CHEAT_CHASECAM : 0;
		r_deathcamera = c.deathCam;
		Camera->health = c.health;
		const std::vector<uint8_t> view = FrameWithoutLayers();
		r_drawplayersprites = c.drawLayers;
		EXPECT_EQ(Render(), view) << c.what;
	}
	r_drawplayersprites = true;
	players[0].cheats = 0;
	r_deathcamera = false;
	// The death camera with a live camera still shows the weapon.
	r_deathcamera = true;
	Camera->health = 100;
	EXPECT_NE(Render(), scene);
	r_deathcamera = false;
}

TEST_F(PlayerSpriteTest, LayerIsMirroredWhenItsFlipDiffersFromTheFrames)
{
	struct Case
	{
		bool frameFlip, layerFlip;
	};
	Start(320, 200);
	DPSprite *layer = AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
	const std::vector<uint8_t> scene = FrameWithoutLayers();
	for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}})
	{
		layer->Sprite = c.frameFlip ? FlippedSprite : CodedSprite;
		layer->Flags = c.layerFlip ? PSPF_FLIP : 0;
		const std::string what = std::string("frame flip ") + (c.frameFlip ? "1" : "0") + ", layer flip " +
		                         (c.layerFlip ? "1" : "0");
		CheckPlacement(Render(), scene, WeaponPlacement::Of(0, 32), c.frameFlip != c.layerFlip, IdentityTable,
		               what.c_str());
	}
}

TEST_F(PlayerSpriteTest, OffScreenLayersAreNotDrawnAndPartlyVisibleOnesAreCut)
{
	Start(320, 200);
	DPSprite *layer = AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
	const std::vector<uint8_t> scene = FrameWithoutLayers();
	// The picture is 64 wide and centred at x = 0 on column 160: it ends at
	// column 0 for x = -192 and starts past the view for x > 192.
	for (double x : {-192., -400., 193., 400.})
	{
		layer->x = layer->oldx = x;
		EXPECT_EQ(Render(), scene) << "x " << x;
	}
	for (double x : {-170., 170.})
	{
		layer->x = layer->oldx = x;
		CheckPlacement(Render(), scene, WeaponPlacement::Of(x, 32), false, IdentityTable, "cut at an edge");
	}
}

TEST_F(PlayerSpriteTest, OverlayWithAddWeaponFollowsTheWeaponLayersInterpolatedPosition)
{
	Start(320, 200);
	// Part way into a tic, drawn between the tics' positions.
	const bool capfps = cl_capfps;
	cl_capfps = false;
	uint32_t clock = 7000000;
	I_SetMSTime(clock);
	const int tic = I_GetTime(false);
	do
		I_SetMSTime(++clock);
	while (I_GetTime(false) == tic);
	I_GetTime(true);
	I_SetMSTime(clock + 7);
	DPSprite *weapon = AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
	weapon->oldx = -60;
	weapon->oldy = 20;
	// The overlay: one colour, 20 units right of the weapon, lower.
	DPSprite *overlay = AddLayer(2, PlainSprite, 20, 40, PSPF_ADDWEAPON);
	// A layer without a caller is skipped: the frame shows the weapon only.
	overlay->SetCaller(nullptr);
	const std::vector<uint8_t> weaponOnly = Render();
	overlay->SetCaller(Camera);
	const std::vector<uint8_t> frame = Render();
	const double f = r_TicFracF;
	ASSERT_GT(f, 0.);
	ASSERT_LT(f, 1.);
	const double wx = -60 + f * 60, wy = 20 + f * 12;
	const WeaponPlacement p = WeaponPlacement::Of(20 + wx, 40 + wy);
	// The overlay's leftmost column and its top row are where the weapon's
	// interpolated offset moves them.
	int left = viewwidth, top = viewheight;
	for (int y = 0; y < viewheight; y++)
		for (int x = 0; x < viewwidth; x++)
			if (frame[size_t(y) * 320 + x] != weaponOnly[size_t(y) * 320 + x])
			{
				EXPECT_EQ(frame[size_t(y) * 320 + x], OverlayColour);
				left = std::min(left, x);
				top = std::min(top, y);
			}
	EXPECT_EQ(left, std::max(p.x1, 0));
	EXPECT_EQ(top, int(std::floor(p.top + 0.5)));
	// The weapon layer is not moved by its own offset.
	const std::vector<uint8_t> scene = FrameWithoutLayers();
	overlay->SetCaller(nullptr);
	CheckPlacement(Render(), scene, WeaponPlacement::Of(wx, wy), false, IdentityTable, "weapon layer");
	cl_capfps = capfps;
}

TEST_F(PlayerSpriteTest, SpecialColormapGivesItsOwnTableWhateverTheSectorsLight)
{
	Start(320, 200);
	const unsigned saved = SpecialColormaps.Size();
	if (SpecialColormaps.Size() == 0)
		SpecialColormaps.Push(FSpecialColormap{});
	const FSpecialColormap kept = SpecialColormaps[0];
	for (int i = 0; i < 256; i++)
		SpecialColormaps[0].Colormap[i] = uint8_t(255 - i);
	AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
	for (int light : {255, 40})
	{
		for (sector_t &sector : level.sectors)
			sector.lightlevel = int16_t(light);
		players[0].fixedcolormap = 0;
		const std::vector<uint8_t> scene = FrameWithoutLayers();
		CheckPlacement(Render(), scene, WeaponPlacement::Of(0, 32), false, SpecialColormaps[0].Colormap,
		               "special colormap");
		players[0].fixedcolormap = -1;
	}
	SpecialColormaps[0] = kept;
	SpecialColormaps.Resize(saved);
}

TEST_F(PlayerSpriteTest, InvalidSpriteAndFrameAreReportedAtDeveloperLevelOneAndSkipped)
{
	Start(320, 200);
	DPSprite *layer = AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
	const std::vector<uint8_t> scene = FrameWithoutLayers();
	DeveloperLevel developer(1);
	struct Case
	{
		int sprite, frame;
		std::string message;
	};
	const int count = int(sprites.Size());
	const Case cases[] = {
	    {count, 0, "R_DrawPSprite: invalid sprite number " + std::to_string(count) + "\n"},
	    {-1, 0, "R_DrawPSprite: invalid sprite number -1\n"},
	    {CodedSprite, 1, "R_DrawPSprite: invalid sprite frame " + std::to_string(CodedSprite) + " : 1\n"},
	};
	for (const Case &c : cases)
	{
		layer->Sprite = c.sprite;
		layer->Frame = c.frame;
		FPrintCapture capture;
		EXPECT_EQ(Render(), scene) << c.message;
		EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.message;
	}
}

TEST_F(PlayerSpriteTest, AcceleratedTwoDKeepsLayersWithStableRecordsAndDrawsThemAfter)
{
	Start(320, 200);
	// More layers than the records' first capacity, so the records grow
	// while earlier ones are kept.
	constexpr int Layers = 20;
	for (int i = 0; i < Layers; i++)
		AddLayer(LAYER_WEAPON + i, CodedSprite, -100 + i * 10, 32);
	const std::vector<uint8_t> scene = FrameWithoutLayers();
	screen->Hardware2D = true;
	const std::vector<uint8_t> frame = Render();
	EXPECT_EQ(frame, scene) << "kept layers are not drawn into the scene";
	ASSERT_EQ(vispspindex, Layers);
	ASSERT_EQ(vispsprites.Size(), unsigned(Layers));
	for (int i = 0; i < Layers; i++)
	{
		const WeaponPlacement p = WeaponPlacement::Of(-100 + i * 10, 32);
		EXPECT_EQ(vispsprites[unsigned(i)].x1, p.x1) << i;
		EXPECT_EQ(vispsprites[unsigned(i)].vis->x1, std::max(p.x1, 0)) << i;
		EXPECT_EQ(vispsprites[unsigned(i)].vis->picture, TexMan(SpriteFrames[sprites[unsigned(CodedSprite)].firstFrame].rotations[0]));
	}

	DCanvas::RecordDrawCalls = true;
	screen->ClearDrawCalls();
	R_DrawRemainingPlayerSprites();
	DCanvas::RecordDrawCalls = false;
	EXPECT_EQ(vispspindex, 0);
	const std::vector<FDrawCall> calls = DrawCallsOfKind(DRAWCALL_Texture);
	ASSERT_EQ(calls.size(), size_t(Layers));
	for (int i = 0; i < Layers; i++)
	{
		const FDrawCall &call = calls[size_t(i)];
		const WeaponPlacement p = WeaponPlacement::Of(-100 + i * 10, 32);
		EXPECT_DOUBLE_EQ(call.X, viewwindowx + p.x1) << i;
		EXPECT_NEAR(call.Y, viewwindowy + p.top - 0.5, 1e-4) << i;
		EXPECT_NEAR(call.TagValue(DTA_DestWidthF), WeaponWidth * pspritexscale, 1e-3) << i;
		EXPECT_NEAR(call.TagValue(DTA_DestHeightF), WeaponHeight * pspriteyscale, 1e-3) << i;
		EXPECT_EQ(call.TagValue(DTA_FlipX, -1), 0) << i;
		EXPECT_EQ(call.TagValue(DTA_ClipLeft, -1), viewwindowx);
		EXPECT_EQ(call.TagValue(DTA_ClipTop, -1), viewwindowy);
		EXPECT_EQ(call.TagValue(DTA_ClipRight, -1), viewwindowx + viewwidth);
		EXPECT_EQ(call.TagValue(DTA_ClipBottom, -1), viewwindowy + viewheight);
		EXPECT_EQ(call.TagValue(DTA_Alpha, -1), 1.);
		EXPECT_EQ(uint32_t(call.TagValue(DTA_RenderStyle)), Camera->RenderStyle.PackedValue);
		// White light, full brightness, black fade: no overlay.
		EXPECT_EQ(call.TagValue(DTA_ColorOverlay, -1), 0.);
	}
}

TEST_F(PlayerSpriteTest, LayersAreDrawnOnceWhenTheViewShowsAMirror)
{
	Start(320, 200);
	line_t *mirror = nullptr;
	for (line_t &line : level.lines)
		if (line.backsector == nullptr && line.v1->x == line.v2->x && (mirror == nullptr || line.v1->x > mirror->v1->x))
			mirror = &line;
	ASSERT_NE(mirror, nullptr);
	mirror->special = 182; // the mirror line
	AddLayer(LAYER_WEAPON, CodedSprite, 0, 32);
	// Kept for the 2D drawing, each layer drawn is counted: the mirror's
	// own pass must not add one.
	screen->Hardware2D = true;
	Render();
	EXPECT_EQ(vispspindex, 1);
	R_DrawRemainingPlayerSprites();
	screen->Hardware2D = false;
	// Drawn into the scene, the layer shows its texels over the mirrored
	// view.
	const std::vector<uint8_t> scene = FrameWithoutLayers();
	CheckPlacement(Render(), scene, WeaponPlacement::Of(0, 32), false, IdentityTable, "over a mirror");
}

} // namespace
