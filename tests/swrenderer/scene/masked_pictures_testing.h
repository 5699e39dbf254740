#pragma once
// The whole-frame scenes of things through the real software renderer: coded
// sprite pictures with holes, a masked grate, one-colour pictures, and a
// per-pixel oracle that casts each pixel's ray in double to find the
// nearest opaque texel of a thing or of the grate. Texels name their column
// (low five bits) and their band of eight rows (high three bits).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/sprites.h"
#include "scene_frame_session.h"
#include "scene_oracle.h"
#include "video/v_palette.h"
#include "video/v_video.h"
#include "textures/r_sprites.h"
#include "swrenderer/scene/r_things.h"

namespace
{

constexpr int MaskedWidth = 320;
constexpr int MaskedHeight = 200;
constexpr int SpriteWidth = 32, SpriteHeight = 64;
constexpr int GrateSize = 64;

uint8_t MaskedCode(int u, int v)
{
	return uint8_t((u & 31) | (((v / 8) & 7) << 5));
}

// The holes: a sprite's checks of four columns by eight rows, the grate's
// bars of eight by eight. Code 0 is a hole anyway.
bool SpriteHole(int u, int v)
{
	return (u / 4 + v / 8) % 3 == 0 || MaskedCode(u, v) == 0;
}

bool GrateHole(int u, int v)
{
	return ((u / 8) + (v / 8)) % 2 == 1 || MaskedCode(u, v) == 0;
}

std::vector<uint8_t> MaskedPixels(int width, int height, bool (*hole)(int, int))
{
	std::vector<uint8_t> pixels(size_t(width) * height);
	for (int u = 0; u < width; u++)
		for (int v = 0; v < height; v++)
			pixels[size_t(u) * height + v] = hole(u, v) ? 0 : MaskedCode(u, v);
	return pixels;
}

std::vector<uint8_t> MaskedWallPixels()
{
	std::vector<uint8_t> pixels(64 * 64);
	for (int u = 0; u < 64; u++)
		for (int v = 0; v < 64; v++)
			pixels[size_t(u) * 64 + v] = MaskedCode(u, v);
	return pixels;
}

void MaskedCodeTexture(const char *name, int usetype, std::vector<uint8_t> pixels)
{
	auto *tex = static_cast<FTestTexture *>(TexMan[TexMan.CheckForTexture(name, usetype)]);
	ASSERT_NE(tex, nullptr) << name;
	tex->Width = 64;
	tex->Height = 64;
	tex->Pixels = std::move(pixels);
	tex->CalcBitSize();
}

// The blend scene's pictures are one colour each: the sprite's and the
// level's, chosen far apart in the formula palette.
constexpr uint8_t BlendSpriteColor = 0xE4, BlendLevelColor = 0x1B;

std::vector<uint8_t> OneColourPixels(int width, int height, uint8_t color)
{
	return std::vector<uint8_t>(size_t(width) * height, color);
}

// The pictures a thing can show: the coded one with holes, or one colour.
enum class MaskedPicture
{
	Coded,
	OneColour
};

// A thing of the scene: its position on the floor and how deep it is sunk;
// a wall sprite stands along its angle.
struct MaskedThing
{
	double x, y;
	double floorclip = 0;
	bool wall = false;
	double angle = 0;
	bool xflip = false;
	MaskedPicture picture = MaskedPicture::Coded;
};

// What the ray of one pixel meets first.
struct MaskedExpect
{
	enum Kind
	{
		Level,
		Sprite,
		Grate
	} kind = Level;
	int which = -1; // the thing
	double u = 0, v = 0;
};

// How a thing is drawn.
struct MaskedLook
{
	int style = STYLE_Normal;
	double alpha = 1;
};

class MaskedPicturesFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		Session.Begin();
		Session.Open("MaskedCamera");
		ThingClass = NewActorClass(RootActorClass(), "MaskedThing");
		SavedSprites = sprites;
		SavedFrames = SpriteFrames;
	}

	void TearDown() override
	{
		Session.ClosePlay();
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		Session.CloseRenderer();
		Session.End();
	}

	// Cells of 256 side by side from west to east, the grate (when asked
	// for) on the line between the first two standing on the floor, the
	// eye at (x, y, 41) looking east.
	// Extra sectors, numbered after the cells, hold no place of the level:
	// 3D floors take their planes from them.
	void Build(double x, double y, int columns = 2, bool grate = true, int extraSectors = 0)
	{
		GridLevelDesc desc;
		desc.columns = columns;
		desc.rows = 1;
		desc.cellsize = 256;
		desc.extraSectors = extraSectors;
		Session.Load(desc);
		Room = Session.Room.get();
		MaskedCodeTexture("WALL", TEXUSE_Wall, MaskedWallPixels());
		MaskedCodeTexture("FLOOR", TEXUSE_Flat, MaskedWallPixels());
		MaskedCodeTexture("CEILING", TEXUSE_Flat, MaskedWallPixels());

		if (grate)
		{
			Grate = Room->Between(Room->Cell(0, 0), Room->Cell(1, 0));
			EXPECT_NE(Grate, nullptr);
			const FTextureID id = TexMan.AddTexture(new FTestTexture(
			    "GRATE", TEXUSE_Wall, GrateSize, GrateSize, MaskedPixels(GrateSize, GrateSize, GrateHole)));
			for (side_t *side : Grate->sidedef)
				side->SetTexture(side_t::mid, id);
			// Lower-unpegged: the grate's bottom row stands on the floor.
			Grate->flags |= SceneOracleLowerUnpegged;
			Grate->alpha = 1;
		}

		SpriteIndex[int(MaskedPicture::Coded)] =
		    AddSpritePicture("TMSK", MaskedPixels(SpriteWidth, SpriteHeight, SpriteHole));
		SpriteIndex[int(MaskedPicture::OneColour)] =
		    AddSpritePicture("TONE", OneColourPixels(SpriteWidth, SpriteHeight, BlendSpriteColor));

		Camera = Session.PlaceCamera(x, y, 0, 41);
		// The camera's own sprite is never drawn from its eyes.
		Camera->sprite = 0;
		Camera->renderflags |= RF_INVISIBLE;
	}

	// A sprite of one frame showing the picture from every side, standing
	// on its bottom row with its middle column over the thing.
	static int AddSpritePicture(const char *name, std::vector<uint8_t> pixels)
	{
		auto *picture = new FTestTexture((std::string(name) + "A0").c_str(), TEXUSE_Sprite, SpriteWidth, SpriteHeight,
		                                 std::move(pixels));
		picture->OffsetX = SpriteWidth / 2;
		picture->OffsetY = SpriteHeight;
		const FTextureID id = TexMan.AddTexture(picture);
		const int index = GetSpriteIndex(name);
		spriteframe_t frame = {};
		for (FTextureID &rotation : frame.rotations)
			rotation = id;
		sprites[unsigned(index)].firstFrame = uint16_t(SpriteFrames.Push(frame));
		sprites[unsigned(index)].numFrames = 1;
		return index;
	}

	AActor *AddThing(const MaskedThing &spec, const MaskedLook &look = {})
	{
		AActor *thing = MakeActor(ThingClass, "thing");
		thing->radius = 8;
		thing->Height = 56;
		thing->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		thing->SetOrigin(spec.x, spec.y, 0., false);
		thing->Prev = thing->pos;
		thing->sprite = SpriteIndex[int(spec.picture)];
		thing->frame = 0;
		thing->picnum = FTextureID();
		thing->Scale = DVector2(1, 1);
		thing->Alpha = look.alpha;
		thing->RenderStyle = LegacyRenderStyles[look.style];
		thing->renderflags = (spec.wall ? uint32_t(RF_WALLSPRITE) : 0u) | (spec.xflip ? uint32_t(RF_XFLIP) : 0u);
		thing->Floorclip = spec.floorclip;
		thing->angle = DAngle(spec.angle);
		Things.push_back(spec);
		return thing;
	}

	std::vector<uint8_t> FrameOnEveryThreadSetting(const char *what) { return Session.FrameOnEveryThreadSetting(what); }

	// Where the ray (per unit of depth: dy across, dz up) meets the thing
	// at a depth in (nearer, farther), and which texel it shows there.
	bool MeetThing(const MaskedThing &t, double dy, double dz, double nearer, double farther, double &depth, double &u,
	               double &v) const
	{
		if (t.wall)
		{
			// The wall runs from its left end along angle + 90 for the
			// picture's width; the ray is eye + s (1, dy).
			const double a = (t.angle + 90) * M_PI / 180;
			const double ax = std::cos(a), ay = std::sin(a);
			const double lx = t.x - ax * SpriteWidth / 2.0 - ViewPos.X, ly = t.y - ay * SpriteWidth / 2.0 - ViewPos.Y;
			const double det = dy * ax - ay;
			if (std::fabs(det) < 1e-9)
				return false;
			depth = (ax * ly - ay * lx) / det;
			u = (ly - dy * lx) / det;
		}
		else
		{
			depth = t.x - ViewPos.X;
			// Screen right is south: the picture's column 0 is at its north.
			const double lateral = (ViewPos.Y + dy * depth) - t.y;
			u = SpriteWidth / 2.0 - lateral;
		}
		if (depth <= nearer || depth >= farther)
			return false;
		const double z = ViewPos.Z + dz * depth + t.floorclip;
		v = SpriteHeight - z;
		if (u < 0 || u >= SpriteWidth || v < 0 || v >= SpriteHeight || z < t.floorclip)
			return false;
		if (t.xflip)
			u = SpriteWidth - u;
		return t.picture == MaskedPicture::OneColour || !SpriteHole(int(u), int(v));
	}

	// The nearest opaque texel of a sprite or of the grate along the ray
	// through (px, py), or the level.
	MaskedExpect Expect(double px, double py) const
	{
		// Looking east, so depth runs along x; these are per unit of depth.
		const double rx = (px - CenterX) / FocalLengthX;
		const double dz = -(py - CenterY) / FocalLengthY;
		const double dy = -rx;
		MaskedExpect best;
		const SceneOracleHit level = SceneOracleCast(Camera->Sector, px, py);
		double nearest = level.distance > 0 ? level.distance : 1e30;
		if (Grate != nullptr)
		{
			// The grate: the line x = grate's x from the floor to 64.
			const double gt = Grate->v1->x - ViewPos.X;
			if (gt > 0 && gt < nearest)
			{
				const double wy = ViewPos.Y + gt * dy, wz = ViewPos.Z + gt * dz;
				const double ylo = std::min(Grate->v1->y, Grate->v2->y), yhi = std::max(Grate->v1->y, Grate->v2->y);
				if (wy >= ylo && wy <= yhi && wz >= 0 && wz < GrateSize)
				{
					// Along the side from its first vertex; the camera sees
					// the west cell's side.
					const bool front = Grate->frontsector == Camera->Sector;
					const vertex_t *origin = front ? Grate->v1 : Grate->v2;
					const double u = std::fabs(wy - origin->y);
					const double v = GrateSize - wz;
					if (!GrateHole(int(std::floor(u)) % GrateSize, int(std::floor(v))))
					{
						best = {MaskedExpect::Grate, -1, u, v};
						nearest = gt;
					}
				}
			}
		}
		double farther = nearest;
		for (size_t i = 0; i < Things.size(); i++)
		{
			double depth, u, v;
			if (!MeetThing(Things[i], dy, dz, 0, farther, depth, u, v))
				continue;
			best = {MaskedExpect::Sprite, int(i), u, v};
			farther = depth;
		}
		return best;
	}

	std::vector<MaskedExpect> ExpectFrame() const
	{
		std::vector<MaskedExpect> expect(size_t(MaskedWidth) * MaskedHeight);
		for (int y = 0; y < MaskedHeight; y++)
			for (int x = 0; x < MaskedWidth; x++)
				expect[size_t(y) * MaskedWidth + x] = Expect(x + 0.5, y + 0.5);
		return expect;
	}

	// Whether a pixel's four neighbours' rays meet something else than its
	// own: there the Parts' rounding may put either.
	static bool Edge(const std::vector<MaskedExpect> &expect, int x, int y)
	{
		const MaskedExpect &e = expect[size_t(y) * MaskedWidth + x];
		for (const auto &d : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
		{
			const MaskedExpect &n = expect[size_t(y + d.second) * MaskedWidth + x + d.first];
			if (n.kind != e.kind || n.which != e.which)
				return true;
		}
		return false;
	}

	struct Counts
	{
		std::vector<int> sprite;
		int grate = 0;
	};

	// Every pixel whose ray and its four neighbours' meet the same sprite or
	// the grate shows the texel the ray gives, within one texel.
	Counts Check(const std::vector<uint8_t> &pixels, const char *what)
	{
		const int w = MaskedWidth, h = MaskedHeight;
		const std::vector<MaskedExpect> expect = ExpectFrame();
		Counts counts;
		counts.sprite.assign(Things.size(), 0);
		int wrong = 0;
		for (int y = 1; y < h - 1; y++)
			for (int x = 1; x < w - 1; x++)
			{
				const MaskedExpect &e = expect[size_t(y) * w + x];
				if (e.kind == MaskedExpect::Level || Edge(expect, x, y))
					continue;
				const uint8_t p = pixels[size_t(y) * w + x];
				bool good = false;
				for (double du : {-1., 0., 1.})
					for (double dv : {-1., 0., 1.})
						good |= p == MaskedCode(int(std::floor(e.u + du)), int(std::floor(e.v + dv)));
				if (e.kind == MaskedExpect::Sprite)
					counts.sprite[size_t(e.which)]++;
				else
					counts.grate++;
				if (!good && wrong++ < 5)
					ADD_FAILURE() << what << ": pixel " << x << "," << y << " shows " << int(p) << " (column "
					              << (p & 31) << " band " << (p >> 5) << "), expected "
					              << (e.kind == MaskedExpect::Sprite ? "sprite " : "grate ") << e.which << " u "
					              << e.u << " v " << e.v;
			}
		EXPECT_EQ(wrong, 0) << what;
		return counts;
	}

	void Keep(const std::vector<uint8_t> &pixels, const char *name) const { Session.Keep(pixels, name); }

	SceneFrameSession Session{MaskedWidth, MaskedHeight};
	GridLevel *Room = nullptr;
	APlayerPawn *Camera = nullptr;
	PClassActor *ThingClass = nullptr;
	TArray<spritedef_t> SavedSprites;
	TArray<spriteframe_t> SavedFrames;
	int SpriteIndex[2] = {0, 0};
	line_t *Grate = nullptr;
	std::vector<MaskedThing> Things;
};

} // namespace
