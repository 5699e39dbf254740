/*
 * Tests a 16 by 16 picture of the palette: its pixels are palette indices laid out row by row,
 * GetColumn wraps at 16 and returns one span per column, and SetTranslation rebuilds the pixels
 * through a standard translation table. The fixture swaps the global standard tables for an
 * identity table and a reversing one, then restores them and frees its own after each test.
 */
#include "video/v_palettetester.h"

#include <gtest/gtest.h>

#include "video/r_translate.h"

namespace
{

class PaletteTesterTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Standard table 1 reverses the palette.
		for (int i = 0; i < 2; i++)
		{
			auto *table = new FRemapTable(256);
			for (int c = 0; c < 256; c++)
				table->Remap[c] = uint8_t(i == 1 ? 255 - c : c);
			Saved.Push(table);
		}
		// The real tables are kept so TearDown can put them back before it deletes the two tables
		// this fixture owns.
		SavedTables = translationtables[TRANSLATION_Standard];
		translationtables[TRANSLATION_Standard] = Saved;
	}
	void TearDown() override
	{
		translationtables[TRANSLATION_Standard] = SavedTables;
		for (FRemapTable *table : Saved)
			delete table;
	}
	TArray<FRemapTable *> Saved, SavedTables;
};

TEST_F(PaletteTesterTest, ShowsThePaletteRowByRow)
{
	FPaletteTester tester;
	EXPECT_EQ(tester.Width, 16);
	EXPECT_EQ(tester.Height, 16);
	const FTexture::Span *spans = nullptr;
	const uint8_t *column = tester.GetColumn(3, &spans);
	EXPECT_EQ(column[0], 3);
	EXPECT_EQ(column[5], 5 * 16 + 3);
	ASSERT_NE(spans, nullptr);
	EXPECT_EQ(spans[0].Top, 0);
	EXPECT_EQ(spans[0].Length, 16);
	EXPECT_EQ(spans[1].Length, 0);
	// Columns wrap at 16.
	EXPECT_EQ(tester.GetColumn(16 + 2, nullptr)[0], 2);
}

TEST_F(PaletteTesterTest, TranslationsRebuildThePixels)
{
	FPaletteTester tester;
	EXPECT_FALSE(tester.CheckModified());
	tester.SetTranslation(3);
	EXPECT_TRUE(tester.CheckModified());
	EXPECT_EQ(tester.GetPixels()[0], 255);
	// Pixels are stored column by column: offset 1 * 16 + 2 is column 1, row 2, which holds
	// palette index 2 * 16 + 1 = 33, reversed to 222.
	EXPECT_EQ(tester.GetPixels()[1 * 16 + 2], 255 - (2 * 16 + 1));
	EXPECT_FALSE(tester.CheckModified());

	// Here translations 0, 10 and -1 leave the picture unmodified.
	for (int refused : {0, 10, -1})
	{
		tester.SetTranslation(refused);
		EXPECT_FALSE(tester.CheckModified()) << refused;
	}
	tester.SetTranslation(1);
	EXPECT_EQ(tester.GetColumn(0, nullptr)[1], 16);
	// A standard table that does not exist shows the plain palette.
	tester.SetTranslation(9);
	EXPECT_EQ(tester.GetPixels()[1], 16);
}

} // namespace
