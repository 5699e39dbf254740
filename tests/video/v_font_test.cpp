#include "video/v_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Every character one pixel wide, with an optional kerning.
class OnePixelFont : public FFont
{
public:
	explicit OnePixelFont(int kerning = 0)
	{
		SpaceWidth = 1;
		Kerning = kerning;
	}
};

std::vector<std::string> Break(const char *text, int width, bool preservecolor = false)
{
	OnePixelFont font;
	unsigned count = 99;
	FBrokenLines *lines = V_BreakLines(&font, width, reinterpret_cast<const uint8_t *>(text), preservecolor, &count);
	std::vector<std::string> rows;
	for (FBrokenLines *row = lines; row->Width != -1; row++)
	{
		EXPECT_EQ(row->Width, font.StringWidth(row->Text.GetChars()));
		rows.push_back(row->Text.GetChars());
	}
	EXPECT_EQ(count, rows.size());
	V_FreeBrokenLines(lines);
	return rows;
}

TEST(Font, StringWidth)
{
	OnePixelFont font;
	EXPECT_EQ(font.StringWidth("abc"), 3);
	EXPECT_EQ(font.StringWidth("\034Gab\034[Red]c"), 3);
	EXPECT_EQ(font.StringWidth("ab\nabcd\nx"), 4);
	EXPECT_EQ(font.StringWidth("ab\034"), 2);
	EXPECT_EQ(font.StringWidth("ab\034[unended"), 2);
	OnePixelFont kerned(1);
	EXPECT_EQ(kerned.StringWidth("abc"), 6);
}

TEST(Font, BreakLines)
{
	using Rows = std::vector<std::string>;
	const struct
	{
		const char *name;
		const char *text;
		int width;
		Rows rows;
	} cases[] = {
		{"fits", "hello world", 20, {"hello world"}},
		{"breaks at the last blank", "aaaa bbbb", 6, {"aaaa", "bbbb"}},
		{"narrower than any character", "abc", 0, {"a", "b", "c"}},
		{"a long word is split", "abcdefgh", 3, {"abc", "def", "gh"}},
		{"line feeds force breaks", "a\nb", 20, {"a", "b"}},
		{"two line feeds make an empty line", "a\n\nb", 20, {"a", "", "b"}},
		{"whitespace after the last line feed", "a\n   ", 20, {"a"}},
		{"trailing blanks of a last line stay", "ab  ", 20, {"ab  "}},
		{"an escape alone at the end counts", "ab\n\034", 20, {"ab", "\034"}},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Break(c.text, c.width), c.rows);
	}
}

TEST(Font, BreakLinesCarriesColours)
{
	using Rows = std::vector<std::string>;
	EXPECT_EQ(Break("\034Gab\ncd", 20, false), (Rows{"\034Gab", "cd"}));
	EXPECT_EQ(Break("\034Gab\ncd", 20, true), (Rows{"\034Gab", "\034Gcd"}));
	// Across a wrap the colour is always carried.
	EXPECT_EQ(Break("\034[Red]aaaa bbbb", 6, false), (Rows{"\034[Red]aaaa", "\034[Red]bbbb"}));
	// An escape inside a word that moves on is carried and also stays in place.
	EXPECT_EQ(Break("aaa b\034Hbb", 5, false), (Rows{"aaa", "\034Hb\034Hbb"}));
}

} // namespace
