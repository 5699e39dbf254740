/*
 * Checks that an FImageCollection built from a list of names holds, at each index, the texture for
 * that name, and null for an unknown name or any index outside the list. It then checks that Init
 * replaces the list, Add appends to it and Uninit empties it. The fixture registers one test
 * texture and loads a WAD with a patch lump, so both kinds of name resolve.
 */
#include "video/v_imagecollection.h"

#include <gtest/gtest.h>

#include <vector>

#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/texture_builder.h"

namespace
{

class ImageCollectionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TArray<FString> files;
		// The patch is two columns of two pixels, so the texture found through the lump name has
		// width 2.
		Bytes patch = EncodePatch(2, 2, 0, 0, {{{0, {5, 6}}}, {{0, {7, 8}}}});
		files.Push(FString(WriteArchive(Dir, "pics.wad", WadBuilder().Lump("LUMPPIC", patch).Build()).c_str()));
		Wads.InitMultipleFiles(files);
		TexMan.Init();
		Pic = TexMan.AddTexture(new FTestTexture("PIC", TEXUSE_MiscPatch, 2, 2, std::vector<uint8_t>(4, 7)));
	}
	void TearDown() override
	{
		// TexMan is reset here as well as in SetUp, so the texture registered for this test does
		// not carry over to other tests.
		TexMan.Init();
		Wads.DeleteAll();
	}

	TempDir Dir;
	FTextureID Pic;
};

TEST_F(ImageCollectionTest, NamesBecomeTexturesOrNothing)
{
	const char *names[] = {"PIC", "NOPE", "LUMPPIC"};
	FImageCollection images(names, 3);
	EXPECT_EQ(images[0], TexMan[Pic]);
	EXPECT_EQ(images[1], nullptr);
	ASSERT_NE(images[2], nullptr);
	EXPECT_EQ(images[2]->Width, 2);
	// Outside the list, negative indices included.
	EXPECT_EQ(images[3], nullptr);
	EXPECT_EQ(images[-1], nullptr);

	// Init starts over; Add appends.
	const char *more[] = {"LUMPPIC"};
	images.Init(more, 1);
	EXPECT_NE(images[0], nullptr);
	EXPECT_EQ(images[1], nullptr);
	images.Add(names, 1);
	EXPECT_EQ(images[1], TexMan[Pic]);
	images.Uninit();
	EXPECT_EQ(images[0], nullptr);
}

} // namespace
