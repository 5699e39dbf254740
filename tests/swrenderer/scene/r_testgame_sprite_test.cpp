// The test game's own sprite picture through the real archives: the engine
// archive and the test game loaded as start-up loads them, the game's
// palette in use, and the player's picture "WAYFA0" read from the game's
// sprite lumps by the engine's patch reader. A thing showing it stands in
// front of the camera; every pixel well inside its projection shows the
// texel of the lump there, every pixel well outside is the frame without
// the thing.
//
// The palette matters: a patch's bytes are read through the palette's
// remap of colour 0, and with no palette loaded every byte reads as 0, so
// the picture has no posts and draws nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actors/sprites.h"
#include "resourcefiles/w_wad.h"
#include "scene_frame_session.h"
#include "support/program_runner.h"
#include "swrenderer/scene/r_things.h"
#include "textures/r_sprites.h"
#include "video/v_palette.h"

namespace
{

constexpr int TestGameSpriteWidth = 320;
constexpr int TestGameSpriteHeight = 200;

// A patch lump read by hand, byte by byte from its format: per texel the
// lump's byte, or -1 where no post covers it.
struct TestGamePatch
{
	int width = 0, height = 0, offsetX = 0, offsetY = 0;
	std::vector<int> texels; // column-major

	int At(int u, int v) const
	{
		if (u < 0 || v < 0 || u >= width || v >= height)
			return -1;
		return texels[size_t(u) * height + v];
	}
};

TestGamePatch ReadTestGamePatch(const std::vector<uint8_t> &lump)
{
	TestGamePatch patch;
	auto i16 = [&](size_t at) { return int(int16_t(lump.at(at) | lump.at(at + 1) << 8)); };
	auto u32 = [&](size_t at) {
		return size_t(lump.at(at)) | size_t(lump.at(at + 1)) << 8 | size_t(lump.at(at + 2)) << 16 |
		       size_t(lump.at(at + 3)) << 24;
	};
	patch.width = i16(0);
	patch.height = i16(2);
	patch.offsetX = i16(4);
	patch.offsetY = i16(6);
	patch.texels.assign(size_t(patch.width) * patch.height, -1);
	for (int x = 0; x < patch.width; x++)
	{
		size_t post = u32(8 + 4 * size_t(x));
		while (lump.at(post) != 0xFF)
		{
			const int top = lump.at(post), length = lump.at(post + 1);
			for (int y = 0; y < length && top + y < patch.height; y++)
				patch.texels[size_t(x) * patch.height + top + y] = lump.at(post + 3 + y);
			post += size_t(length) + 4;
		}
	}
	return patch;
}

class TestGameSpriteFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		Session.Begin();
		Session.Open("TestGameSpriteCamera");
		ThingClass = NewActorClass(RootActorClass(), "TestGameSpriteThing");
		SavedSprites = sprites;
		SavedFrames = SpriteFrames;
		LoadTestGame();
	}

	// The engine archive and the test game, as start-up loads them, and the
	// game's palette, as start-up sets it (the session puts the one before
	// back); the light tables stay the scene's own.
	static void LoadTestGame()
	{
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		files.Push(FString(ProgramSandbox::TestGamePath().c_str()));
		Wads.InitMultipleFiles(files);
		const int playpal = Wads.GetNumForName("PLAYPAL");
		FString data = Wads.ReadLump(playpal).GetString();
		uint8_t rgb[768] = {};
		memcpy(rgb, data.GetChars(), std::min<size_t>(768, size_t(data.Len())));
		GPalette.SetPalette(rgb);
		GPalette.MakeGoodRemap();
	}

	void TearDown() override
	{
		Session.ClosePlay();
		sprites = SavedSprites;
		SpriteFrames = SavedFrames;
		Wads.DeleteAll();
		Session.CloseRenderer();
		Session.End();
	}

	// One hall of 512 by 512, walls, floor and ceiling of one colour; the
	// eye 41 above the floor at (-236, 56) looking east.
	void Build()
	{
		GridLevelDesc desc;
		desc.columns = 1;
		desc.rows = 1;
		desc.cellsize = 512;
		// The level is read from an archive of its own, which the test
		// game's then replace.
		Session.Load(desc);
		LoadTestGame();
		const char *const names[] = {"WALL", "FLOOR", "CEILING"};
		const int uses[] = {TEXUSE_Wall, TEXUSE_Flat, TEXUSE_Flat};
		for (int i = 0; i < 3; i++)
		{
			auto *tex = static_cast<FTestTexture *>(TexMan[TexMan.CheckForTexture(names[i], uses[i])]);
			ASSERT_NE(tex, nullptr) << names[i];
			tex->Width = 64;
			tex->Height = 64;
			tex->Pixels.assign(64 * 64, uint8_t(0x21 + i));
			tex->CalcBitSize();
		}
		Camera = Session.PlaceCamera(-236, 56, 0, 41);
		Camera->sprite = 0;
		Camera->renderflags |= RF_INVISIBLE;
	}

	// The game's picture as its sprite of one frame seen from every side.
	int AddGameSprite(const char *lumpname)
	{
		const int lump = Wads.CheckNumForName(lumpname, NAMESPACE_SPRITES);
		EXPECT_GE(lump, 0) << lumpname;
		if (lump < 0)
			return -1;
		FTexture *picture = FTexture::CreateTexture(lump, TEXUSE_Sprite);
		EXPECT_NE(picture, nullptr) << lumpname;
		if (picture == nullptr)
			return -1;
		Picture = picture;
		const FTextureID id = TexMan.AddTexture(picture);
		const int index = GetSpriteIndex(std::string(lumpname, 4).c_str());
		spriteframe_t frame = {};
		for (FTextureID &rotation : frame.rotations)
			rotation = id;
		sprites[unsigned(index)].firstFrame = SpriteFrames.Push(frame);
		sprites[unsigned(index)].numFrames = 1;
		const FString bytes = Wads.ReadLump(lump).GetString();
		const auto *start = reinterpret_cast<const uint8_t *>(bytes.GetChars());
		Patch = ReadTestGamePatch(std::vector<uint8_t>(start, start + bytes.Len()));
		return index;
	}

	AActor *AddThing(int sprite, double x, double y)
	{
		AActor *thing = MakeActor(ThingClass, "thing");
		thing->radius = 16;
		thing->Height = 56;
		thing->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		thing->SetOrigin(x, y, 0., false);
		thing->Prev = thing->pos;
		thing->sprite = sprite;
		thing->frame = 0;
		thing->picnum = FTextureID();
		thing->Scale = DVector2(1, 1);
		thing->Alpha = 1;
		thing->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		thing->renderflags = 0;
		return thing;
	}

	SceneFrameSession Session{TestGameSpriteWidth, TestGameSpriteHeight};
	PClassActor *ThingClass = nullptr;
	APlayerPawn *Camera = nullptr;
	FTexture *Picture = nullptr;
	TestGamePatch Patch;
	TArray<spritedef_t> SavedSprites;
	TArray<spriteframe_t> SavedFrames;
};

TEST_F(TestGameSpriteFixture, PlayerPictureHasItsPostsWithTheGamePalette)
{
	ASSERT_GE(AddGameSprite("WAYFA0"), 0);
	ASSERT_EQ(int(Picture->Width), Patch.width);
	ASSERT_EQ(int(Picture->Height), Patch.height);
	EXPECT_EQ(Picture->OffsetX, Patch.offsetX);
	EXPECT_EQ(Picture->OffsetY, Patch.offsetY);
	// Per column, the texture's spans are the rows whose remapped byte is
	// not 0, and its pixels are the lump's bytes through the remap.
	const uint8_t *pixels = Picture->GetPixels();
	int opaque = 0;
	for (int u = 0; u < Patch.width; u++)
	{
		const FTexture::Span *spans = nullptr;
		Picture->GetColumn(unsigned(u), &spans);
		std::vector<bool> covered(size_t(Patch.height), false);
		for (; spans->Length != 0; spans++)
			for (int v = spans->Top; v < spans->Top + spans->Length; v++)
				covered[size_t(v)] = true;
		for (int v = 0; v < Patch.height; v++)
		{
			const int byte = Patch.At(u, v);
			const int want = byte < 0 ? 0 : GPalette.DrawRemap[byte];
			EXPECT_EQ(covered[size_t(v)], want != 0) << "column " << u << " row " << v;
			EXPECT_EQ(pixels[size_t(u) * Patch.height + v], want) << "column " << u << " row " << v;
			opaque += want != 0;
		}
	}
	// Most of the figure is solid: a palette that was not read shows here.
	EXPECT_GT(opaque, Patch.width * Patch.height / 2);
}

TEST_F(TestGameSpriteFixture, PlayerSpriteDrawsAtItsProjectionInItsOwnColours)
{
	Build();
	const int sprite = AddGameSprite("WAYFA0");
	ASSERT_GE(sprite, 0);
	AActor *thing = AddThing(sprite, -108, 56);
	thing->renderflags |= RF_INVISIBLE;
	const std::vector<uint8_t> without = Session.FrameOnEveryThreadSetting("without the thing");
	thing->renderflags &= ~RF_INVISIBLE;
	const std::vector<uint8_t> with = Session.FrameOnEveryThreadSetting("with the thing");
	Session.Keep(with, "testgame_sprite");

	// Per pixel centre, where its ray meets the thing's plane (depth 128
	// along the view): u across from the picture's left, v down from its
	// top, which stands offsetY above the thing's feet.
	const double depth = thing->pos.X - ViewPos.X;
	int inside = 0, outside = 0, wrong = 0;
	for (int y = 0; y < TestGameSpriteHeight; y++)
	{
		for (int x = 0; x < TestGameSpriteWidth; x++)
		{
			const double rx = (x + 0.5 - CenterX) / FocalLengthX;
			const double dz = -(y + 0.5 - CenterY) / FocalLengthY;
			const double lateral = ViewPos.Y - rx * depth - thing->pos.Y;
			const double u = Patch.offsetX - lateral;
			const double v = Patch.offsetY - (ViewPos.Z + dz * depth - thing->pos.Z);
			// The texels within a pixel and a bit of the ray's: the pixel
			// shows one of them.
			std::vector<int> near;
			for (double du : {-0.75, 0., 0.75})
				for (double dv : {-0.75, 0., 0.75})
					near.push_back(Patch.At(int(std::floor(u + du)), int(std::floor(v + dv))));
			const uint8_t got = with[size_t(y) * TestGameSpriteWidth + x];
			const uint8_t behind = without[size_t(y) * TestGameSpriteWidth + x];
			bool allClear = true, allOpaque = true, nearColour = false;
			for (int texel : near)
			{
				const int colour = texel < 0 ? 0 : GPalette.DrawRemap[texel];
				allClear = allClear && colour == 0;
				allOpaque = allOpaque && colour != 0;
				nearColour = nearColour || (colour != 0 && got == colour);
			}
			if (allClear)
			{
				outside++;
				wrong += got != behind;
				EXPECT_EQ(got, behind) << "outside the sprite at " << x << "," << y;
			}
			else if (allOpaque)
			{
				inside++;
				wrong += !nearColour;
				EXPECT_TRUE(nearColour) << "texel " << u << "," << v << " (colour "
				                        << int(GPalette.DrawRemap[near[4]]) << ") at " << x << "," << y << " shows "
				                        << int(got);
			}
			if (wrong > 20)
				FAIL() << "too many wrong pixels";
		}
	}
	// Most of the picture's projected area, less the hole beside the head
	// and the rims, lies inside its edges.
	const double area = Patch.width * FocalLengthX / depth * (Patch.height * FocalLengthY / depth);
	EXPECT_GT(inside, 0.75 * area);
	EXPECT_GT(outside, TestGameSpriteWidth * TestGameSpriteHeight / 2);
}

} // namespace
