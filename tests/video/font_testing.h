#pragma once
// The colour world of the font tests: a palette of greys (index i is grey i)
// and twelve text colour ranges of one segment each, range i (11 being the
// untranslated one) running from black to grey 20 i + offset, in both the
// normal and the console lists. Restored when the test ends.

#include <gtest/gtest.h>

#include "core/colormatcher.h"
#include "support/palette_builder.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"

class GreyRangesTest : public ::testing::Test
{
protected:
	explicit GreyRangesTest(int offset = 0) : Offset(offset) {}

	void SetUp() override
	{
		PaletteBytes pal(768);
		for (int i = 0; i < 256; i++)
			SetColor(pal, i, {uint8_t(i), uint8_t(i), uint8_t(i)});
		GPalette.SetPalette(pal.data());
		ColorMatcher.SetPalette(GPalette.Colors);
		SavedCount = NumTextColors;
		for (int list = 0; list < 2; list++)
		{
			Saved[list] = RangeParms[list];
			RangeParms[list].Clear();
			for (int i = 0; i < 11; i++)
			{
				const uint8_t top = uint8_t(20 * i + Offset);
				RangeParms[list].Push({0, 256, {0, 0, 0}, {top, top, top}});
			}
			RangeParms[list].Push({-1, 0, {0, 0, 0}, {0, 0, 0}});
		}
		NumTextColors = 12;
	}
	void TearDown() override
	{
		NumTextColors = SavedCount;
		RangeParms[0] = Saved[0];
		RangeParms[1] = Saved[1];
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

private:
	int Offset;
	int SavedCount = 0;
	TArray<TextRangeParm> Saved[2];
};
