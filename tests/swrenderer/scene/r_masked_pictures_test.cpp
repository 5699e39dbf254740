// Whole frames with things through the real software renderer. Coded
// sprites stand in front of a masked grate, behind it and sunk into the
// floor; a translucent sprite blends over one-colour walls; a fuzzy one
// darkens the level behind it; and wall sprites stand along their angles.
// Per pixel, a ray cast in double decides what is nearest along it: a
// sprite's opaque texel, the grate's opaque texel or the level behind; the
// frame must show that texel (or the blend the tables give).

#include "masked_pictures_testing.h"

namespace
{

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

TEST_F(MaskedPicturesFixture, TranslucentSpriteBlendsItsColourWithTheWallByTheAddRule)
{
	// The formula palette, so that the blend tables tell colours apart.
	uint8_t rgb[768];
	for (int i = 0; i < 256; i++)
	{
		const PalEntry color = DrawerCanvas::FormulaColor(i);
		rgb[i * 3] = color.r;
		rgb[i * 3 + 1] = color.g;
		rgb[i * 3 + 2] = color.b;
	}
	GPalette.SetPalette(rgb);
	V_BuildTransTables(GPalette.Colors);

	Build(0, 0, 1, false);
	MaskedCodeTexture("WALL", TEXUSE_Wall, OneColourPixels(64, 64, BlendLevelColor));
	MaskedCodeTexture("FLOOR", TEXUSE_Flat, OneColourPixels(64, 64, BlendLevelColor));
	MaskedCodeTexture("CEILING", TEXUSE_Flat, OneColourPixels(64, 64, BlendLevelColor));
	const double eyeX = Room->CenterX(0) - 60, eyeY = Room->CenterY(0);
	Camera->SetOrigin(eyeX, eyeY, 0., false);
	Camera->Prev = Camera->pos;
	MaskedThing thing{eyeX + 80, eyeY + 6};
	thing.picture = MaskedPicture::OneColour;
	AddThing(thing, {STYLE_Translucent, 0.5});
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("translucent sprite");

	// Alpha one half: both colours through the blend table of weight 32 of
	// 64, added, each channel's guard bits cleared of its carries.
	uint32_t v = Col2RGB8[32][BlendSpriteColor] + Col2RGB8[32][BlendLevelColor];
	v |= 0x01F07C1F;
	const uint8_t blended = RGB32k.All[v & (v >> 15)];
	ASSERT_NE(blended, BlendLevelColor);
	ASSERT_NE(blended, BlendSpriteColor);

	const std::vector<MaskedExpect> expect = ExpectFrame();
	int covered = 0, wrong = 0;
	for (int y = 1; y < MaskedHeight - 1; y++)
		for (int x = 1; x < MaskedWidth - 1; x++)
		{
			if (Edge(expect, x, y))
				continue;
			const bool sprite = expect[size_t(y) * MaskedWidth + x].kind == MaskedExpect::Sprite;
			const uint8_t want = sprite ? blended : BlendLevelColor;
			covered += sprite;
			const uint8_t p = frame[size_t(y) * MaskedWidth + x];
			if (p != want && wrong++ < 5)
				ADD_FAILURE() << "pixel " << x << "," << y << " shows " << int(p) << ", expected " << int(want);
		}
	EXPECT_EQ(wrong, 0);
	EXPECT_GT(covered, 2000);
	Keep(frame, "translucent_sprite");
}

TEST_F(MaskedPicturesFixture, FuzzySpriteDarkensPixelsOfItsOwnColumn)
{
	Build(0, 0, 1, false);
	const double eyeX = Room->CenterX(0) - 60, eyeY = Room->CenterY(0);
	Camera->SetOrigin(eyeX, eyeY, 0., false);
	Camera->Prev = Camera->pos;
	// The level alone, then with the fuzzy thing in it.
	const std::vector<uint8_t> before = FrameOnEveryThreadSetting("level without the thing");
	AddThing({eyeX + 70, eyeY - 4}, {STYLE_Fuzzy});
	// The fuzz pattern runs on from frame to frame: each starts it afresh
	// here, so that the frames are comparable.
	const std::vector<std::vector<uint8_t>> frames = Session.FramesOnEveryThreadSetting([] { swrenderer::fuzzpos = 0; });
	EXPECT_EQ(frames[0], frames[1]) << "one drawing thread";

	// The fuzz reads the screen a row away, or at the edge of a drawing
	// thread's band of rows its own row, and writes it through light table
	// 6; so four threads give other bytes at the band edges by the rule
	// itself.
	const uint8_t *dark = NormalLight.LightMaps + 256 * 6;
	const std::vector<MaskedExpect> expect = ExpectFrame();
	const int strides[] = {1, 1, 1};
	for (size_t f = 0; f < frames.size(); f++)
	{
		const std::vector<uint8_t> &after = frames[f];
		const int n = strides[f];
		auto at = [&](const std::vector<uint8_t> &pixels, int x, int y) { return pixels[size_t(y) * MaskedWidth + x]; };
		int fuzzed = 0, wrong = 0;
		for (int y = 1; y < MaskedHeight - 1; y++)
			for (int x = 1; x < MaskedWidth - 1; x++)
			{
				if (Edge(expect, x, y))
					continue;
				const uint8_t p = at(after, x, y);
				bool good;
				if (expect[size_t(y) * MaskedWidth + x].kind == MaskedExpect::Sprite)
				{
					good = false;
					for (int d = -2 * n; d <= 2 * n; d += n)
					{
						const int row = y + d;
						if (row >= 0 && row < MaskedHeight)
							good |= p == dark[at(before, x, row)] || p == dark[at(after, x, row)];
					}
					fuzzed += p != at(before, x, y);
				}
				else
				{
					good = p == at(before, x, y);
				}
				if (!good && wrong++ < 5)
					ADD_FAILURE() << "threads setting " << f << ": pixel " << x << "," << y << " shows " << int(p)
					              << ", the level there " << int(at(before, x, y));
			}
		EXPECT_EQ(wrong, 0) << "threads setting " << f;
		EXPECT_GT(fuzzed, 1000) << "threads setting " << f;
	}
	Keep(frames[0], "fuzzy_sprite");
}

TEST_F(MaskedPicturesFixture, WallSpriteShowsItsTexelsAlongItsAngle)
{
	Build(0, 0, 1, false);
	const double eyeX = Room->CenterX(0) - 60, eyeY = Room->CenterY(0);
	Camera->SetOrigin(eyeX, eyeY, 0., false);
	Camera->Prev = Camera->pos;
	// A frame of sunk things first: its records are handed out again to
	// the wall sprites, which must not keep their floor clip.
	AActor *sunk[] = {AddThing({eyeX + 80, eyeY + 20, 16}), AddThing({eyeX + 90, eyeY - 20, 16})};
	Session.Frame();
	for (AActor *thing : sunk)
		thing->Destroy();
	Things.clear();
	// Turned 30 degrees off facing the eye, so that its columns narrow from
	// the near end to the far one; and one turned the other way and drawn
	// flipped across beside it.
	MaskedThing wall{eyeX + 70, eyeY + 24};
	wall.wall = true;
	wall.angle = 150;
	AddThing(wall);
	MaskedThing flipped{eyeX + 90, eyeY - 30};
	flipped.wall = true;
	flipped.angle = 210;
	flipped.xflip = true;
	AddThing(flipped);
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("wall sprites");
	const Counts counts = Check(frame, "wall sprites");
	EXPECT_GT(counts.sprite[0], 500);
	EXPECT_GT(counts.sprite[1], 300);
	Keep(frame, "wall_sprites");
}

} // namespace
