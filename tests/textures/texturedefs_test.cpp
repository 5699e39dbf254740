/*
 * Tests the TEXTURES text definitions read during TexMan.Init. It covers texture kinds and
 * properties, patch parts with rotations, translations, blends, alpha and styles, error reports,
 * remaps, defines and hires replacements. TextureDefsTest builds a WAD with two patches, PNAMES
 * and a TEXTURES lump from the given text, and its helpers run the start-up and look results up
 * through TexMan. Part wraps patch properties in a one-part texture T, so each property can be
 * read back from Parts[0].
 */
#include "core/i_error.h"
#include "textures/multipatchtexture.h"
#include "textures_testing.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"

namespace
{

class TextureDefsTest : public RegistryInitTest
{
protected:
	// The patches PA (4 x 4 of 1) and PB (2 x 2 of 2) and the definitions.
	WadBuilder Base(const std::string &textures)
	{
		// PA's last two arguments give it the offsets (3, 5), which useoffsets subtracts later.
		return WadBuilder()
			.Lump("PA", SolidPatch(4, 4, 1, 3, 5))
			.Lump("PB", SolidPatch(2, 2, 2))
			.Lump("PNAMES", PnamesLump({"PA", "PB"}))
			.Lump("TEXTURES", TextBytes(textures));
	}

	// The error that ends the start-up; empty for none.
	std::string InitError(const std::string &textures)
	{
		Load(Base(textures));
		try
		{
			// An error thrown as CRecoverableError stops Init, and its message is returned for the
			// test to search.
			TexMan.Init();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	FTexture *Find(const char *name, int usetype = TEXUSE_Any)
	{
		// Looks the name up for the given use type and returns the texture at the resulting ID.
		return TexMan[TexMan.CheckForTexture(name, usetype, 0)];
	}

	FMultiPatchTexture &Composite(const char *name, int usetype = TEXUSE_Any)
	{
		auto *tex = dynamic_cast<FMultiPatchTexture *>(Find(name, usetype));
		EXPECT_NE(tex, nullptr) << name;
		return *tex;
	}

	// The first part of a texture T with the patch properties given.
	FMultiPatchTexture::TexPart Part(const std::string &properties)
	{
		// T is 8 x 8 with PA placed at (1, 2), so a part's origin without useoffsets reads (1, 2).
		InitWith(Base("texture T, 8, 8 { patch PA, 1, 2 { " + properties + " } }"));
		FMultiPatchTexture &tex = Composite("T");
		EXPECT_EQ(tex.NumParts, 1) << properties;
		// Without a part, a default TexPart comes back so that an empty Parts is not indexed.
		return tex.NumParts > 0 ? tex.Parts[0] : FMultiPatchTexture::TexPart{};
	}
};

TEST_F(TextureDefsTest, KindsGiveTheirUseTypes)
{
	InitWith(Base("texture TEX, 8, 8 {}\nsprite SPR, 8, 8\nwalltexture WAL, 8, 8\nflat FLA, 8, 8\n"
				  "graphic GRA, 8, 8\n"));
	const struct
	{
		const char *name;
		int usetype;
	} cases[] = {{"TEX", TEXUSE_Override}, {"SPR", TEXUSE_Sprite}, {"WAL", TEXUSE_Wall}, {"FLA", TEXUSE_Flat},
		{"GRA", TEXUSE_MiscPatch}};
	for (const auto &c : cases)
	{
		FMultiPatchTexture &tex = Composite(c.name);
		EXPECT_EQ(tex.UseType, c.usetype) << c.name;
		// Every kind gives CompositeKind 2, and a definition without parts has NumParts 0.
		EXPECT_EQ(tex.CompositeKind, 2);
		EXPECT_EQ(tex.NumParts, 0);
	}
	// Without parts the composite is transparent.
	FMultiPatchTexture &tex = Composite("WAL");
	for (int i = 0; i < 64; i++)
		EXPECT_EQ(tex.GetPixels()[i], 0);
}

TEST_F(TextureDefsTest, TextureProperties)
{
	InitWith(Base("walltexture \"lower\", 16, 8 {\n XScale 2\n YScale 0.5\n WorldPanning\n NoDecals\n"
				  " Offset 3, -4\n Patch PA, 0, 0\n Sprite NOSPR, 1, 1\n Graphic PB, 4, 4\n}\n"
				  "walltexture NULLED, 8, 8 { NullTexture }\n"));
	// The quoted name is upper-cased like any other.
	FMultiPatchTexture &tex = Composite("LOWER");
	EXPECT_EQ(tex.Name, "LOWER");
	EXPECT_EQ(tex.ScaleX, 2.0);
	EXPECT_EQ(tex.ScaleY, 0.5);
	EXPECT_TRUE(tex.WorldPanning);
	EXPECT_TRUE(tex.NoDecals);
	EXPECT_EQ(tex.OffsetX, 3);
	EXPECT_EQ(tex.OffsetY, -4);
	// The sprite is missing and dropped with a message at its line.
	ASSERT_EQ(tex.NumParts, 2);
	// Parts[1] is the graphic PB placed at x 4.
	EXPECT_EQ(tex.Parts[1].OriginX, 4);
	// NullTexture makes the name resolve to index 0.
	EXPECT_EQ(TexMan.CheckForTexture("NULLED", TEXUSE_Wall, 0).GetIndex(), 0);
}

TEST_F(TextureDefsTest, TinyScalesGiveTheLargestSizesNotNegativeOnes)
{
	InitWith(Base("walltexture TINY, 16, 8 {\n XScale 0.000000001\n YScale 0.0000000001\n}\n"));
	FMultiPatchTexture &tex = Composite("TINY");
	// 16 and 8 divided by tiny scales exceed int, and both scaled sizes come out at 1073741824,
	// which is 2^30.
	EXPECT_EQ(tex.GetScaledWidth(), 1073741824);
	EXPECT_EQ(tex.GetScaledHeight(), 1073741824);
}

TEST_F(TextureDefsTest, OptionalNamesOrSilencesTheTexture)
{
	{
		PrintCapture capture;
		// Optional before a name silences unknown-patch messages for that texture only, while
		// optional followed by a comma is taken as the name itself.
		InitWith(Base("texture optional QUIET, 8, 8 { patch NOPE, 0, 0 }\ntexture LOUD, 8, 8 { patch NOPE, 0, 0 }\n"
					  "texture optional, 4, 4\n"));
		EXPECT_EQ(capture.Count("Unknown patch 'NOPE' in texture 'QUIET'"), 0);
		EXPECT_EQ(capture.Count("Unknown patch 'NOPE' in texture 'LOUD'"), 1);
		EXPECT_EQ(Composite("OPTIONAL").Width, 4);
		EXPECT_EQ(Composite("QUIET").NumParts, 0);
	}
}

TEST_F(TextureDefsTest, ScriptErrors)
{
	const struct
	{
		const char *text, *message;
	} cases[] = {
		{"wall W, 8, 8", "Texture definition expected, found 'wall'"},
		{"texture T, 8, 8 { XScale 0 }", "Texture T is defined with null x-scale\n"},
		{"texture T, 8, 8 { YScale 0 }", "Texture T is defined with null y-scale\n"},
		{"texture T, 8, 8 { XScale -1 }", "Texture T is defined with null x-scale\n"},
		{"texture T, 8, 8 { YScale -0.5 }", "Texture T is defined with null y-scale\n"},
		{"texture T, 8, 8 { XScale 1e999 }", "Texture T is defined with null x-scale\n"},
		{"texture T, 8, 8 { Shiny }", "Unknown texture property 'Shiny'"},
		{"texture T, 8, 8 { patch PA, 0, 0 { rotate 45 } }", "Rotation must be a multiple of 90 degrees."},
		{"texture T, 8, 8 { patch PA, 0, 0 { style glow } }", "glow"},
	};
	for (const auto &c : cases)
	{
		const std::string error = InitError(c.text);
		EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
		// Each message must also name the TEXTURES lump. Scales of zero, below zero, or beyond
		// double range (1e999) all count as null.
		EXPECT_NE(error.find("TEXTURES"), std::string::npos) << error;
	}
}

TEST_F(TextureDefsTest, InvalidDimensionsMakeANullTexture)
{
	for (const char *text : {"texture ODD, 0, 8", "texture ODD, 8, -5", "texture ODD, 65536, 8"})
	{
		PrintCapture capture;
		InitWith(Base(text));
		// A zero, negative or 65536 width or height prints one message and leaves the name at
		// index 0.
		EXPECT_EQ(capture.Count("Texture ODD has invalid dimensions ("), 1) << text;
		EXPECT_EQ(TexMan.CheckForTexture("ODD", TEXUSE_Any, 0).GetIndex(), 0) << text;
	}
}

TEST_F(TextureDefsTest, Rotations)
{
	const struct
	{
		// Steps of 90 degrees give 1 to 3, with negative angles counted back and 360 returning 0.
		// Flipx is 4, flipy is 6, both together give 2, and rotate 90 then flipx gives 5; an
		// unknown word such as bogus is skipped.
		const char *properties;
		int rotate;
	} cases[] = {
		{"rotate 90", 1}, {"rotate -90", 3}, {"rotate 270", 3}, {"rotate -180", 2}, {"rotate 360", 0},
		{"flipx", 4}, {"flipy", 6}, {"flipx flipy", 2}, {"rotate 90 flipx", 5}, {"bogus flipx", 4},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Part(c.properties).Rotate, c.rotate) << c.properties;
}

TEST_F(TextureDefsTest, TranslationsAndBlends)
{
	auto blend = [](const FMultiPatchTexture::TexPart &part) {
		// Packs alpha, red, green and blue into one number, so named translations (small codes
		// with zero alpha) and colour blends compare alike.
		return uint32_t(part.Blend.a) << 24 | part.Blend.r << 16 | part.Blend.g << 8 | part.Blend.b;
	};
	const struct
	{
		// DESATURATE gives its amount plus 1, clamped: 10 gives 11, 99 gives 32, 0 gives 2. A
		// blend alpha of 0.5 gives 0x7F, 1.0 gives 0xFE, 0.001 gives 1, and 0 clears the whole
		// value; a later Blend replaces an earlier Translation.
		const char *properties;
		uint32_t blend;
	} cases[] = {
		{"Translation inverse", 33}, {"Translation gold", 34}, {"Translation red", 35}, {"Translation green", 36},
		{"Translation blue", 37}, {"Translation ICE", 1}, {"Translation DESATURATE, 10", 11},
		{"Translation DESATURATE, 99", 32}, {"Translation DESATURATE, 0", 2},
		{"Blend 255, 0, 0", 0xFFFF0000}, {"Blend 255, 0, 0, 0.5", 0x7FFF0000}, {"Blend 255, 0, 0, 0", 0},
		{"Blend 255, 0, 0, 1.0", 0xFEFF0000}, {"Blend 1, 2, 3, 0.001", 0x01010203},
		{"Blend \"#102030\"", 0xFF102030}, {"Blend \"#102030\", 0.5", 0x7F102030},
		{"Translation ICE Blend 0, 0, 255", 0xFF0000FF},
	};
	for (const auto &c : cases)
	{
		FMultiPatchTexture::TexPart part = Part(c.properties);
		EXPECT_EQ(blend(part), c.blend) << c.properties;
		// Any translation or blend makes the texture Complex.
		EXPECT_TRUE(Composite("T").Complex) << c.properties;
	}

	FMultiPatchTexture::TexPart ranged = Part("Translation \"1:1=5:5\", \"2:2=6:6\"");
	ASSERT_NE(ranged.Translation, nullptr);
	// Ranges name colours through the drawing remap.
	EXPECT_EQ(ranged.Translation->Remap[Remapped(1)], Remapped(5));
	EXPECT_EQ(ranged.Translation->Remap[Remapped(2)], Remapped(6));
	EXPECT_EQ(ranged.Translation->Remap[3], 3);
	EXPECT_EQ(blend(ranged), 0u);
	// A later Blend or named Translation drops the range translation.
	EXPECT_EQ(Part("Translation \"1:1=5:5\" Blend 1, 2, 3").Translation, nullptr);
	EXPECT_EQ(Part("Translation \"1:1=5:5\" Translation ICE").Translation, nullptr);

	const unsigned before = SpecialColormaps.Size();
	// Each Colormap adds one SpecialColormaps entry, and the blend code is 33 plus its index. With
	// three numbers they are the end colour and the start is 0; with six, the first three are the
	// start.
	FMultiPatchTexture::TexPart mapped = Part("Colormap 0.5, 0.25, 1.0");
	ASSERT_EQ(SpecialColormaps.Size(), before + 1);
	EXPECT_EQ(blend(mapped), 33 + before);
	EXPECT_FLOAT_EQ(SpecialColormaps[before].ColorizeStart[0], 0);
	EXPECT_FLOAT_EQ(SpecialColormaps[before].ColorizeEnd[1], 0.25f);
	Part("Colormap 0.5, 0.25, 1.0, 0.1, 0.2, 0.3");
	EXPECT_FLOAT_EQ(SpecialColormaps.Last().ColorizeStart[0], 0.5f);
	EXPECT_FLOAT_EQ(SpecialColormaps.Last().ColorizeEnd[2], 0.3f);
	// Resizing back keeps the entries added here out of later tests.
	SpecialColormaps.Resize(before);
}

TEST_F(TextureDefsTest, AlphaStylesAndOffsets)
{
	// Alpha is clamped to 0..1 and kept in 16.16 fixed point, so 0.5 becomes 32768.
	EXPECT_EQ(Part("alpha 1.5").Alpha, 65536);
	EXPECT_EQ(Part("alpha -1").Alpha, 0);
	EXPECT_EQ(Part("alpha 0.5").Alpha, 32768);
	const char *styles[] = {"copy", "translucent", "add", "subtract", "reversesubtract", "modulate", "copyalpha",
		"copynewalpha", "overlay"};
	for (int i = 0; i < 9; i++)
	{
		// Op is the style's position in this list, and every style except copy makes the texture
		// Complex.
		EXPECT_EQ(Part(std::string("style ") + styles[i]).Op, i) << styles[i];
		EXPECT_EQ(bool(Composite("T").Complex), i != 0) << styles[i];
	}
	// PA's own offsets are (3, 5).
	FMultiPatchTexture::TexPart moved = Part("useoffsets");
	// Useoffsets subtracts PA's offsets from the placement (1, 2).
	EXPECT_EQ(moved.OriginX, 1 - 3);
	EXPECT_EQ(moved.OriginY, 2 - 5);
	EXPECT_EQ(Part("").OriginX, 1);
}

TEST_F(TextureDefsTest, UnknownPartsAreReportedAtTheirLine)
{
	PrintCapture capture;
	InitWith(Base("texture T, 8, 8\n{\n patch PA, 0, 0\n patch NOPE, 0, 0\n}\n"));
	const std::string text = capture.Text();
	EXPECT_NE(text.find("TEXTURES"), std::string::npos) << text;
	// The message carries the lump name and the line of the failing part.
	EXPECT_NE(text.find("line 4"), std::string::npos) << text;
	EXPECT_NE(text.find("Unknown patch 'NOPE' in texture 'T'"), std::string::npos) << text;
	EXPECT_EQ(Composite("T").NumParts, 1);
}

TEST_F(TextureDefsTest, ARingOfBlendedPartsIsCutAtItsLastMember)
{
	// A blend style makes even the 8-bit pixels go through the true-colour
	// copy of the parts, which would ask TA for its own copy again.
	PrintCapture capture;
	InitWith(Base("texture TA, 8, 8 { patch PA, 0, 0 patch TB, 0, 0 { style add } }\n"
				  "texture TB, 8, 8\n{\n patch TA, 2, 2 { style add }\n}\n"));
	const std::string text = capture.Text();
	EXPECT_NE(text.find("Texture 'TA' references itself as patch"), std::string::npos) << text;
	EXPECT_NE(text.find("line 4"), std::string::npos) << text;
	FMultiPatchTexture &ta = Composite("TA");
	FMultiPatchTexture &tb = Composite("TB");
	ASSERT_EQ(ta.NumParts, 2);
	EXPECT_EQ(ta.Parts[1].Texture, &tb);
	EXPECT_EQ(tb.NumParts, 0);
	for (FMultiPatchTexture *tex : {&ta, &tb})
	{
		EXPECT_NE(tex->GetPixels(), nullptr);
		EXPECT_NE(tex->GetColumn(7, nullptr), nullptr);
		FBitmap bitmap;
		bitmap.Allocate(8, 8);
		tex->CopyTrueColorPixels(&bitmap, 0, 0);
	}
	// Beyond PA nothing was kept to draw.
	EXPECT_EQ(ta.GetColumn(7, nullptr)[7], 0);
	EXPECT_EQ(tb.GetColumn(0, nullptr)[0], 0);
}

TEST_F(TextureDefsTest, RemapKeepsIndexNameAndDrawnSize)
{
	// NEWPIC is twice as large as STONE, whose drawn size it takes.
	PrintCapture capture;
	InitWith(Base("walltexture STONE, 4, 4 { Offset 2, 3 patch PA, 0, 0 }\n"
				  "remap wall STONE NEWPIC\nremap NOTHERE NEWPIC\nremap STONE NOLUMP\n")
			.Lump("NEWPIC", SolidPatch(8, 8, 7)));
	EXPECT_EQ(capture.Count("Attempting to remap non-existent texture NOTHERE to NEWPIC\n"), 1);
	EXPECT_EQ(capture.Count("Attempting to remap texture STONE to non-existent lump NOLUMP\n"), 1);
	FTextureID id = TexMan.CheckForTexture("STONE", TEXUSE_Wall, 0);
	FTexture *wall = TexMan[id];
	EXPECT_EQ(wall->CompositeKind, 0);
	EXPECT_EQ(wall->Name, "STONE");
	EXPECT_EQ(wall->UseType, TEXUSE_Wall);
	// NEWPIC takes STONE's place but keeps STONE's ID, name and use type. Its width of 8 gets
	// scale 2, so the drawn size stays 4 x 4; the offsets 2, 3 double to 4, 6 and world panning is
	// set.
	EXPECT_EQ(wall->Width, 8);
	EXPECT_EQ(wall->GetScaledWidth(), 4);
	EXPECT_EQ(wall->GetScaledHeight(), 4);
	EXPECT_TRUE(wall->WorldPanning);
	EXPECT_EQ(wall->OffsetX, 4);
	EXPECT_EQ(wall->OffsetY, 6);
	EXPECT_EQ(wall->Id, id);

	// A sprite remap leaves walls alone.
	InitWith(Base("walltexture STONE, 4, 4\nremap sprite STONE NEWPIC\n").Lump("NEWPIC", SolidPatch(8, 8, 7)));
	// CompositeKind 2 shows STONE is still the defined composite.
	EXPECT_EQ(TexMan[TexMan.CheckForTexture("STONE", TEXUSE_Wall, 0)]->CompositeKind, 2);
}

TEST_F(TextureDefsTest, DefineMakesOrReplacesATexture)
{
	InitWith(Base("define \"pics/LONGNAMED.png\" 4 4\ndefine NEWPIC force32bit 16 2\ndefine PA 2 2\n")
			.Lump("NEWPIC", SolidPatch(8, 8, 7)));
	FTexture *pic = Find("NEWPIC", TEXUSE_Override);
	ASSERT_NE(pic, nullptr);
	EXPECT_EQ(pic->UseType, TEXUSE_Override);
	// NEWPIC's 8 x 8 is scaled to the 16 x 2 drawn size.
	EXPECT_EQ(pic->GetScaledWidth(), 16);
	EXPECT_EQ(pic->GetScaledHeight(), 2);
	EXPECT_TRUE(pic->WorldPanning);
	// The patch PA is replaced in its place.
	FTextureID pa = TexMan.CheckForTexture("PA", TEXUSE_Override, 0);
	ASSERT_GT(pa.GetIndex(), 0);
	EXPECT_EQ(TexMan[pa]->GetScaledWidth(), 2);

	// A size of 0 keeps that axis's scale.
	InitWith(Base("define NEWPIC 0 4\n").Lump("NEWPIC", SolidPatch(8, 8, 7)));
	pic = Find("NEWPIC", TEXUSE_Override);
	ASSERT_NE(pic, nullptr);
	// With size 0 4, the width keeps scale 1.0, and the height gets 8 / 4 = 2.
	EXPECT_EQ(pic->ScaleX, 1.0);
	EXPECT_EQ(pic->ScaleY, 2.0);
}

TEST_F(TextureDefsTest, HiresLumpsReplaceOrAddTextures)
{
	ZipBuilder zip;
	zip.Stored("hires/PA.lmp", SolidPatch(8, 8, 9));
	zip.Stored("hires/FRESH.lmp", SolidPatch(2, 2, 9));
	// Zip entries under hires/ are loaded alongside the WAD.
	Load(WadBuilder().Lump("PA", SolidPatch(4, 4, 1)).Lump("PNAMES", PnamesLump({"PA"})), &zip);
	TexMan.Init();
	FTexture *pa = Find("PA", TEXUSE_WallPatch);
	ASSERT_NE(pa, nullptr);
	EXPECT_EQ(pa->UseType, TEXUSE_WallPatch);
	EXPECT_EQ(pa->Width, 8);
	// The replacement keeps PA's use type and drawn width 4, though the new patch is 8 wide. A
	// hires name with no texture is added with TEXUSE_Override.
	EXPECT_EQ(pa->GetScaledWidth(), 4);
	FTexture *fresh = Find("FRESH");
	ASSERT_NE(fresh, nullptr);
	EXPECT_EQ(fresh->UseType, TEXUSE_Override);
}

class TextureDefsColorTest : public ImageTextureTest
{
};

TEST_F(TextureDefsColorTest, BlendedPartsComposeThroughTrueColour)
{
	// A part with a blend style composes in true colour and comes back
	// through the 18-bit colour table.
	Load(WadBuilder()
			.Lump("PA", SolidPatch(2, 2, 100))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURES", TextBytes("texture T, 3, 2 { patch PA, 1, 0 { style add } }")));
	TexMan.Init();
	FMultiPatchTexture *tex = dynamic_cast<FMultiPatchTexture *>(TexMan[TexMan.CheckForTexture("T", TEXUSE_Any, 0)]);
	ASSERT_NE(tex, nullptr);
	EXPECT_TRUE(tex->Complex);
	EXPECT_EQ(tex->GetFormat(), TEXFMT_RGB);
	// PA's pixels are 155 after the draw remap; colour 155 is (155, 155, 255).
	const uint8_t opaque = Rgb256(155 >> 2, 155 >> 2, 255 >> 2);
	// Pixels run column by column, 2 rows each: PA at x 1 fills columns 1 and 2, and column 0
	// stays 0.
	const std::vector<uint8_t> expected = {0, 0, opaque, opaque, opaque, opaque};
	EXPECT_EQ(std::vector<uint8_t>(tex->GetPixels(), tex->GetPixels() + 6), expected);

	int result = 0;
	auto pixels = TrueColor(*tex, &result);
	// The true-colour copy returns -1. Pixel 0 has alpha 0, and pixel 1 carries 155 and 255 in its
	// colour bytes with full alpha.
	EXPECT_EQ(result, -1);
	EXPECT_EQ(pixels[0][3], 0);
	EXPECT_EQ(pixels[1][0], 155);
	EXPECT_EQ(pixels[1][2], 255);
	EXPECT_EQ(pixels[1][3], 255);
}

} // namespace
