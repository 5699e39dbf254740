/*
 * Tests FConsoleBuffer, the store of console text. Each AddText appends or continues a stored line
 * prefixed by \034 and a letter chosen by the message level. The static WriteLineToLog copies text
 * to a FILE with its escapes stripped. FormatText breaks stored lines into rows for a font and a
 * pixel width. It reuses rows already broken unless the width changes or the last line was
 * continued. Lines and Rows read the two views back, and LogOf round-trips one log write through a
 * temporary file.
 */
#include "console/c_consolebuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "video/v_font.h"

namespace
{

// Every character one pixel wide.
class OnePixelFont : public FFont
{
public:
	// With SpaceWidth set to 1, the test treats every character as one pixel wide, so a width of 6
	// holds six characters.
	OnePixelFont() { SpaceWidth = 1; }
};

std::vector<std::string> Lines(const FConsoleBuffer &buffer)
{
	std::vector<std::string> lines;
	for (unsigned i = 0; i < buffer.GetTextLineCount(); i++)
		lines.push_back(buffer.GetTextLine(i).GetChars());
	return lines;
}

std::vector<std::string> Rows(const FConsoleBuffer &buffer)
{
	std::vector<std::string> rows;
	for (int i = 0; i < buffer.GetFormattedLineCount(); i++)
		rows.push_back(buffer.GetLines()[i]->Text.GetChars());
	return rows;
}

std::string LogOf(const char *text)
{
	// tmpfile gives an anonymous file that fclose deletes; rewind is needed before reading back
	// what was written.
	FILE *file = tmpfile();
	FConsoleBuffer::WriteLineToLog(file, text);
	std::string out;
	rewind(file);
	int c;
	while ((c = fgetc(file)) != EOF)
		out += char(c);
	fclose(file);
	return out;
}

TEST(ConsoleBuffer, LevelPrefixes)
{
	const struct
	{
		int level;
		const char *line;
	} cases[] = {
		{MSG_HIGH, "\034Bx"}, {MSG_LOW, "\034Gx"}, {MSG_MEDIUM, "\034Fx"}, {MSG_CHAT, "\034Dx"},
		{MSG_TEAMCHAT, "\034Dx"}, {MSG_BOLD, "\034Dx"}, {MSG_ECHO, "\034Bx"}, {MSG_FORCENOTIFY, "\034Bx"},
		{MSG_LOGONLY, "\034Bx"}, {-1, "\034Bx"},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.level);
		FConsoleBuffer buffer;
		buffer.AddText(c.level, "x\n");
		EXPECT_EQ(Lines(buffer), std::vector<std::string>{c.line});
	}
}

TEST(ConsoleBuffer, OpenLinesContinue)
{
	FConsoleBuffer buffer;
	buffer.AddText(MSG_HIGH, "abc");
	// Text without a trailing newline leaves the line open, and the next AddText appends to it,
	// whatever its own level.
	buffer.AddText(MSG_HIGH, "def\n");
	buffer.AddText(MSG_HIGH, "ghi\n");
	EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"\034Babcdef", "\034Bghi"}));

	// The continuation keeps the colour of the line it continues.
	FConsoleBuffer colored;
	colored.AddText(MSG_LOW, "abc");
	colored.AddText(MSG_BOLD, "def\n");
	EXPECT_EQ(Lines(colored), std::vector<std::string>{"\034Gabcdef"});
}

TEST(ConsoleBuffer, CarriageReturnOverwrites)
{
	FConsoleBuffer buffer;
	buffer.AddText(MSG_HIGH, "first\n");
	buffer.AddText(MSG_HIGH, "10%\r");
	buffer.AddText(MSG_HIGH, "20%\r");
	// A line ending in \r is replaced by the next text, and the replacement takes the level of the
	// text that replaces it, here MSG_LOW.
	buffer.AddText(MSG_LOW, "done\n");
	EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"\034Bfirst", "\034Gdone"}));
}

TEST(ConsoleBuffer, LineEndsInsideTheTextStay)
{
	FConsoleBuffer buffer;
	// Only the final newline ends a stored line; inner ones stay inside the one line.
	buffer.AddText(MSG_HIGH, "one\ntwo\n");
	EXPECT_EQ(Lines(buffer), std::vector<std::string>{"\034Bone\ntwo"});
}

TEST(ConsoleBuffer, WritesTheWholeTextToTheLog)
{
	FILE *log = tmpfile();
	FConsoleBuffer buffer;
	buffer.AddText(MSG_LOW, "\034Gred\n", log);
	buffer.AddText(MSG_HIGH, "progress\r", log);
	rewind(log);
	char text[64] = {};
	ASSERT_GT(fread(text, 1, sizeof(text) - 1, log), 0u);
	// The log gets the text as given, less its colour escape, with the newline and the \r kept;
	// the level prefix is never written.
	EXPECT_STREQ(text, "red\nprogress\r");
	fclose(log);
}

TEST(ConsoleBuffer, LogTextHasNoEscapes)
{
	const struct
	{
		const char *text;
		const char *log;
	} cases[] = {
		{"\034[Red]x\034-y\n", "xy\n"},
		{"\034Gplain", "plain"},
		{"cut\034", "cut"},
		{"a\034[no end", "a"},
		{"\035\036\036\037", "<-->"},
		{"\r\n\t", "\r\n\t"},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(LogOf(c.text), c.log);
	}
}

TEST(ConsoleBuffer, FormatsIncrementally)
{
	OnePixelFont font;
	FConsoleBuffer buffer;
	buffer.AddText(MSG_HIGH, "aaaa bbbb\n");
	// At 6 pixels, "aaaa bbbb" needs 9, so it breaks at the space into two rows, each with the
	// line's prefix.
	buffer.FormatText(&font, 6);
	EXPECT_EQ(Rows(buffer), (std::vector<std::string>{"\034Baaaa", "\034Bbbbb"}));
	FBrokenLines *first = buffer.GetLines()[0];

	buffer.AddText(MSG_HIGH, "cc\n");
	buffer.FormatText(&font, 6);
	EXPECT_EQ(Rows(buffer), (std::vector<std::string>{"\034Baaaa", "\034Bbbbb", "\034Bcc"}));
	// The first row keeps its address, so lines already broken are not broken again when new text
	// is added.
	EXPECT_EQ(buffer.GetLines()[0], first);

	// A continued last line is broken again, and only it.
	buffer.AddText(MSG_HIGH, "dd");
	buffer.FormatText(&font, 6);
	buffer.AddText(MSG_HIGH, "ee\n");
	buffer.FormatText(&font, 6);
	// "dd" was formatted while still open. After "ee" closes it, only that line is re-broken into
	// one row, "ddee", and earlier rows stay as they were.
	EXPECT_EQ(Rows(buffer), (std::vector<std::string>{"\034Baaaa", "\034Bbbbb", "\034Bcc", "\034Bddee"}));
	EXPECT_EQ(buffer.GetLines()[0], first);

	// Another width starts over.
	buffer.FormatText(&font, 100);
	// At 100 pixels every line fits in one row, so there are 3 rows for 3 lines.
	EXPECT_EQ(Rows(buffer), (std::vector<std::string>{"\034Baaaa bbbb", "\034Bcc", "\034Bddee"}));
	EXPECT_EQ(buffer.GetFormattedLineCount(), 3);
}

TEST(ConsoleBuffer, ResizeKeepsTheNewestLines)
{
	OnePixelFont font;
	FConsoleBuffer buffer;
	for (const char *line : {"1\n", "2\n", "3\n"})
		buffer.AddText(MSG_HIGH, line);
	buffer.FormatText(&font, 100);
	// Growing the buffer past its line count drops nothing. Shrinking it to 2 drops the oldest
	// line.
	buffer.ResizeBuffer(5);
	EXPECT_EQ(buffer.GetTextLineCount(), 3u);
	buffer.ResizeBuffer(2);
	EXPECT_EQ(Lines(buffer), (std::vector<std::string>{"\034B2", "\034B3"}));
	// Re-formatting after the resize yields rows only for the lines kept.
	buffer.FormatText(&font, 100);
	EXPECT_EQ(Rows(buffer), (std::vector<std::string>{"\034B2", "\034B3"}));
}

TEST(ConsoleBuffer, ClearEmptiesTheStore)
{
	OnePixelFont font;
	FConsoleBuffer buffer;
	buffer.AddText(MSG_HIGH, "x\n");
	buffer.FormatText(&font, 100);
	buffer.Clear();
	// After Clear, FormatText yields no rows, so no old rows survive.
	buffer.FormatText(&font, 100);
	EXPECT_EQ(buffer.GetTextLineCount(), 0u);
	EXPECT_EQ(buffer.GetFormattedLineCount(), 0);
}

} // namespace
