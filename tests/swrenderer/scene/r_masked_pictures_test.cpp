// Whole frames with things and a masked grate through the real software
// renderer. Two rooms side by side share a two-sided line whose middle
// texture is a grate with holes; coded sprites stand in front of it, behind
// it and sunk into the floor. Per pixel, a ray cast in double decides what
// is nearest along it: a sprite's opaque texel, the grate's opaque texel or
// the level behind; the frame must show that texel. Texels name their
// column (low five bits) and their band of eight rows (high three bits).

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/sprites.h"
#include "playstate_digest.h"
#include "scene_driver_testing.h"
#include "scene_oracle.h"
#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_sprites.h"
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

// A thing of the scene: its position on the floor and how deep it is sunk.
struct MaskedThing
{
	double x, y;
	double floorclip;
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

class MaskedPicturesFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		State = std::make_unique<SceneDriverState>();
		EnsureActorClasses();
		ResetWorldStandIns();
		CameraClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "MaskedCamera");
		ThingClass = NewActorClass(RootActorClass(), "MaskedThing");
		R_FreePastViewers();
		r_NoInterpolate = false;
		NoInterpolateView = false;
		IgnoreSectorColor = r_fullbrightignoresectorcolor;
		r_fullbrightignoresectorcolor = false;
		Threaded = r_multithreaded;
		ThreadCount = DrawerCommandQueue::ThreadCount;
		I_SetMSTime(7000000);
		Renderer = &Software;
		Screen = SceneDriverMakeScreen(MaskedWidth, MaskedHeight);
		Screen->Lock(true);
		RenderTarget = screen;
		setblocks = 12;
		FieldOfView = DAngle(90.);
		R_ExecuteSetViewSize();
		viewactive = true;
		SavedPlayer = players[0];
		SavedSprites = sprites;
		SavedFrames = SpriteFrames;
	}

	void TearDown() override
	{
		if (Camera != nullptr)
			Camera->player = nullptr;
		players[0] = SavedPlayer;
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		Walls.reset();
		Room.reset();
		R_FreePastViewers();
		I_ReleaseMSTime();
		r_fullbrightignoresectorcolor = IgnoreSectorColor;
		r_multithreaded = Threaded;
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = ThreadCount;
		Renderer = nullptr;
		Screen->Unlock();
		SceneDriverFreeCanvas(Screen);
		State.reset();
		ResetWorldStandIns();
	}

	// Two cells of 256 side by side (west, east), the grate on the line
	// between them standing on the floor, the eye at (x, y, 41) looking east.
	void Build(double x, double y)
	{
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		Room = std::make_unique<GridLevel>(desc);
		Walls = std::make_unique<SceneDriverDrawableWalls>();
		for (int i = 0; i < numsegs; i++)
		{
			line_t *line = segs[i].linedef;
			if (line == nullptr || line->backsector == nullptr)
				continue;
			line->flags |= ML_TWOSIDED;
			segs[i].backsector = segs[i].frontsector == line->frontsector ? line->backsector : line->frontsector;
		}
		for (unsigned i = 256; i < realcolormaps.Size(); i++)
			realcolormaps[i] = uint8_t((i & 255) ^ 0x5a);
		MaskedCodeTexture("WALL", TEXUSE_Wall, MaskedWallPixels());
		MaskedCodeTexture("FLOOR", TEXUSE_Flat, MaskedWallPixels());
		MaskedCodeTexture("CEILING", TEXUSE_Flat, MaskedWallPixels());

		Grate = Room->Between(Room->Cell(0, 0), Room->Cell(1, 0));
		EXPECT_NE(Grate, nullptr);
		const FTextureID grate = TexMan.AddTexture(
		    new FTestTexture("GRATE", TEXUSE_Wall, GrateSize, GrateSize, MaskedPixels(GrateSize, GrateSize, GrateHole)));
		for (side_t *side : Grate->sidedef)
			side->SetTexture(side_t::mid, grate);
		// Lower-unpegged: the grate's bottom row stands on the floor.
		Grate->flags |= SceneOracleLowerUnpegged;
		Grate->alpha = 1;

		Picture = new FTestTexture("TMSKA0", TEXUSE_Sprite, SpriteWidth, SpriteHeight,
		                           MaskedPixels(SpriteWidth, SpriteHeight, SpriteHole));
		Picture->OffsetX = SpriteWidth / 2;
		Picture->OffsetY = SpriteHeight;
		const FTextureID picture = TexMan.AddTexture(Picture);
		SpriteIndex = GetSpriteIndex("TMSK");
		spriteframe_t frame = {};
		for (FTextureID &id : frame.rotations)
			id = picture;
		sprites[unsigned(SpriteIndex)].firstFrame = uint16_t(SpriteFrames.Push(frame));
		sprites[unsigned(SpriteIndex)].numFrames = 1;

		Camera = static_cast<APlayerPawn *>(MakeActor(CameraClass, "camera"));
		Camera->radius = 16;
		Camera->Height = 56;
		Camera->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Camera->SetOrigin(x, y, 0., false);
		Camera->SetAngle(DAngle(0.), false);
		Camera->Prev = Camera->pos;
		Camera->PrevAngles = DRotator(Camera->pitch, Camera->angle, Camera->roll);
		// The camera's own sprite is never drawn from its eyes.
		Camera->sprite = 0;
		Camera->renderflags |= RF_INVISIBLE;
		player_t &player = players[0];
		player.mo = Camera;
		player.camera = Camera;
		player.viewz = 41;
		player.fixedlightlevel = 0;
		player.fixedcolormap = -1;
		Camera->player = &player;
	}

	void AddThing(const MaskedThing &spec)
	{
		AActor *thing = MakeActor(ThingClass, "thing");
		thing->radius = 8;
		thing->Height = 56;
		thing->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		thing->SetOrigin(spec.x, spec.y, 0., false);
		thing->Prev = thing->pos;
		thing->sprite = SpriteIndex;
		thing->frame = 0;
		thing->picnum = FTextureID();
		thing->Scale = DVector2(1, 1);
		thing->Alpha = 1;
		thing->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		thing->renderflags = 0;
		thing->Floorclip = spec.floorclip;
		thing->angle = DAngle(0.);
		Things.push_back(spec);
	}

	std::vector<uint8_t> Frame()
	{
		const uint64_t before = PlayStateOf();
		Software.RenderView(&players[0]);
		EXPECT_EQ(PlayStateOf(), before) << "the frame changed the play state";
		std::vector<uint8_t> pixels(size_t(MaskedWidth) * MaskedHeight);
		const uint8_t *buffer = Screen->GetBuffer();
		for (int y = 0; y < MaskedHeight; y++)
			std::copy(buffer + size_t(y) * Screen->GetPitch(), buffer + size_t(y) * Screen->GetPitch() + MaskedWidth,
			          pixels.begin() + size_t(y) * MaskedWidth);
		return pixels;
	}

	std::vector<uint8_t> FrameOnEveryThreadSetting(const char *what)
	{
		const std::pair<bool, int> settings[] = {{false, 0}, {true, 1}, {true, 4}};
		std::vector<std::vector<uint8_t>> frames;
		for (const auto &setting : settings)
		{
			r_multithreaded = setting.first;
			DrawerCommandQueue::Instance()->StopThreads();
			DrawerCommandQueue::ThreadCount = setting.second;
			frames.push_back(Frame());
		}
		EXPECT_EQ(frames[0], frames[1]) << what << ": one drawing thread";
		EXPECT_EQ(frames[0], frames[2]) << what << ": four drawing threads";
		return frames[0];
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
		double nearest = SceneOracleCast(Camera->Sector, px, py).distance;
		if (nearest <= 0)
			nearest = 1e30;
		// The grate: the line x = grate's x from the floor to 64.
		const double gx = Grate->v1->x;
		const double gt = gx - ViewPos.X;
		if (gt > 0 && gt < nearest)
		{
			const double wy = ViewPos.Y + gt * dy, wz = ViewPos.Z + gt * dz;
			const double ylo = std::min(Grate->v1->y, Grate->v2->y), yhi = std::max(Grate->v1->y, Grate->v2->y);
			if (wy >= ylo && wy <= yhi && wz >= 0 && wz < GrateSize)
			{
				// Along the side from its first vertex; the camera sees the
				// west cell's side.
				const line_t *l = Grate;
				const bool front = l->frontsector == Camera->Sector;
				const vertex_t *origin = front ? l->v1 : l->v2;
				const double u = std::fabs(wy - origin->y);
				const double v = GrateSize - wz;
				if (!GrateHole(int(std::floor(u)) % GrateSize, int(std::floor(v))))
				{
					best = {MaskedExpect::Grate, -1, u, v};
					nearest = gt;
				}
			}
		}
		for (size_t i = 0; i < Things.size(); i++)
		{
			const MaskedThing &t = Things[i];
			const double depth = t.x - ViewPos.X;
			if (depth <= 0 || depth >= nearest)
				continue;
			// Screen right is south: the picture's column 0 is at its north.
			const double lateral = (ViewPos.Y - rx * depth) - t.y;
			const double u = SpriteWidth / 2.0 - lateral;
			const double z = ViewPos.Z + dz * depth + t.floorclip;
			const double v = SpriteHeight - z;
			if (u < 0 || u >= SpriteWidth || v < 0 || v >= SpriteHeight || z < t.floorclip)
				continue;
			if (SpriteHole(int(u), int(v)))
				continue;
			best = {MaskedExpect::Sprite, int(i), u, v};
			nearest = depth;
		}
		return best;
	}

	struct Counts
	{
		int sprite[3] = {0, 0, 0};
		int grate = 0;
	};

	// Every pixel whose ray and its four neighbours' meet the same sprite or
	// the grate shows the texel the ray gives, within one texel.
	Counts Check(const std::vector<uint8_t> &pixels, const char *what)
	{
		const int w = MaskedWidth, h = MaskedHeight;
		std::vector<MaskedExpect> expect(size_t(w) * h);
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				expect[size_t(y) * w + x] = Expect(x + 0.5, y + 0.5);
		Counts counts;
		int wrong = 0;
		for (int y = 1; y < h - 1; y++)
			for (int x = 1; x < w - 1; x++)
			{
				const MaskedExpect &e = expect[size_t(y) * w + x];
				if (e.kind == MaskedExpect::Level)
					continue;
				bool edge = false;
				for (const auto &d : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
				{
					const MaskedExpect &n = expect[size_t(y + d.second) * w + x + d.first];
					edge |= n.kind != e.kind || n.which != e.which;
				}
				if (edge)
					continue;
				const uint8_t p = pixels[size_t(y) * w + x];
				bool good = false;
				for (double du : {-1., 0., 1.})
					for (double dv : {-1., 0., 1.})
						good |= p == MaskedCode(int(std::floor(e.u + du)), int(std::floor(e.v + dv)));
				if (e.kind == MaskedExpect::Sprite)
					counts.sprite[e.which]++;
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

	static void Keep(const std::vector<uint8_t> &pixels, const char *name)
	{
		const uLong crc = crc32(0, pixels.data(), uInt(pixels.size()));
		std::printf("%s frame CRC-32 %08lx\n", name, crc);
		DrawerCanvas canvas(MaskedWidth, MaskedHeight, MaskedWidth);
		std::copy(pixels.begin(), pixels.end(), canvas.Pixels());
		canvas.SavePng(name);
	}

	std::unique_ptr<SceneDriverState> State;
	std::unique_ptr<GridLevel> Room;
	std::unique_ptr<SceneDriverDrawableWalls> Walls;
	PClassActor *CameraClass = nullptr;
	PClassActor *ThingClass = nullptr;
	FSoftwareRenderer Software;
	TestFrameBuffer *Screen = nullptr;
	APlayerPawn *Camera = nullptr;
	player_t SavedPlayer;
	TArray<spritedef_t> SavedSprites;
	TArray<spriteframe_t> SavedFrames;
	FTestTexture *Picture = nullptr;
	int SpriteIndex = 0;
	line_t *Grate = nullptr;
	std::vector<MaskedThing> Things;
	bool Threaded = false, IgnoreSectorColor = false;
	int ThreadCount = 0;
};

TEST_F(MaskedPicturesFixture, SpritesInFrontOfBehindAndSunkNextToAGrateShowTheirTexels)
{
	Build(0, 0);
	const double eyeX = Room->CenterX(0) - 60, eyeY = Room->CenterY(0);
	Camera->SetOrigin(eyeX, eyeY, 0., false);
	Camera->Prev = Camera->pos;
	const double gx = Grate->v1->x;
	// In front of the grate, half across its left part; behind it on the
	// right; sunk 16 rows into the floor on the left, nearer.
	AddThing({gx - 40, eyeY + 10, 0});
	AddThing({gx + 60, eyeY - 30, 0});
	AddThing({gx - 110, eyeY + 40, 16});
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("things and grate");
	const Counts counts = Check(frame, "things and grate");
	EXPECT_GT(counts.sprite[0], 500);
	EXPECT_GT(counts.sprite[1], 20); // mostly behind the grate's bars
	EXPECT_GT(counts.sprite[2], 500);
	EXPECT_GT(counts.grate, 1000);
	Keep(frame, "things_and_grate");
}

} // namespace
