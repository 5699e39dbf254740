// The script scanner's interface: opening texts, the push-back rule, typed
// reads, positions, copies, error reporting, FScriptPosition messages and
// VersionInfo.

#include "core/sc_man.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"
#include "support/temp_dir.h"

namespace
{

// Opens a scanner on the text under the script name "test", which every message built by
// ScanScriptErrorText quotes. The scanner is returned by value, so this helper needs FScanner to
// be copyable or movable.
FScanner Open(const std::string &text)
{
	FScanner sc;
	sc.OpenMem("test", text.data(), text.size());
	return sc;
}

// Returns the message of the CRecoverableError that f throws, or an empty string when f returns
// normally. Any other exception passes through and fails the test. So "" means "raised nothing",
// and EXPECT_NE against "" only checks that an error was raised.
template <class F> std::string ScanErrorOf(F f)
{
	try
	{
		f();
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "";
}

std::string ScanScriptErrorText(int line, const std::string &message)
{
	return "Script error, \"test\" line " + std::to_string(line) + ":\n" + message + "\n";
}

// --- Opening -----------------------------------------------------------------

TEST(ScannerOpen, EmptyTextIsOneLineFeed)
{
	// With empty text, the first failed read leaves AtEnd false and only the second failed read
	// sets it. So AtEnd marks a read past the end, not the act of reaching it.
	FScanner sc = Open("");
	EXPECT_TRUE(sc.IsOpen);
	EXPECT_EQ(sc.Line, 1);
	EXPECT_FALSE(sc.GetString());
	EXPECT_FALSE(sc.AtEnd);
	EXPECT_FALSE(sc.GetString());
	EXPECT_TRUE(sc.AtEnd);
}

TEST(ScannerOpen, FinalNulIsReplacedNotFollowed)
{
	// Were a line feed appended after the NUL, token mode would stop at it.
	FScanner sc = Open(std::string("abc\0", 4));
	EXPECT_TRUE(sc.isText());
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "abc");
	// Past "abc" the replaced NUL gives no further token, and the line count stays at 1.
	EXPECT_FALSE(sc.GetToken());
	EXPECT_EQ(sc.Line, 1);
}

TEST(ScannerOpen, FinalLineFeedIsNotCounted)
{
	for (const char *text : {"a\n", "a"})
	{
		FScanner sc = Open(text);
		ASSERT_TRUE(sc.GetString());
		EXPECT_FALSE(sc.GetString());
		EXPECT_EQ(sc.Line, 1) << text;
		EXPECT_FALSE(sc.CrossedLine) << text;
	}
}

TEST(ScannerOpen, OpenStringAndNames)
{
	FString text = "x y";
	FScanner sc;
	// OpenString keeps the given name as ScriptName, and TextLump -1 marks a script that was not
	// read from a lump.
	sc.OpenString("strname", text);
	EXPECT_EQ(sc.ScriptName, "strname");
	EXPECT_EQ(sc.TextLump, -1);
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "x");
	// The caller's string is untouched by the final line feed.
	EXPECT_EQ(text, "x y");
}

TEST(ScannerOpen, OpenFile)
{
	TempDir dir;
	dir.Write("script.txt", "alpha\nbeta");
	const std::string path = dir.File("script.txt");
	FScanner sc;
	// OpenFile uses the path it was given as the ScriptName.
	sc.OpenFile(path.c_str());
	EXPECT_EQ(sc.ScriptName, path.c_str());
	EXPECT_EQ(sc.TextLump, -1);
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "alpha");
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "beta");
	// Line is 2 after "beta" because the line feed between the two words was crossed.
	EXPECT_EQ(sc.Line, 2);

	const std::string missing = dir.File("missing.txt");
	// A path that cannot be read raises "Couldn't read file" followed by the path and leaves the
	// scanner closed. A directory path fails in the same way.
	EXPECT_EQ(ScanErrorOf([&] { sc.OpenFile(missing.c_str()); }), "Couldn't read file " + missing);
	EXPECT_FALSE(sc.IsOpen);
	EXPECT_EQ(ScanErrorOf([&] { sc.OpenFile(dir.Path().c_str()); }), "Couldn't read file " + dir.Path());
}

// A WAD file holding the given lumps, in order.
std::string MakeWad(const std::vector<std::pair<std::string, std::string>> &lumps)
{
	// Appends v as four bytes, least significant first.
	auto le32 = [](std::string &out, uint32_t v) {
		for (int i = 0; i < 4; i++)
			out += char((v >> (8 * i)) & 0xFF);
	};
	std::string data, directory;
	// Offsets start at 12, the size of the header: the "PWAD" tag, the lump count and the
	// directory offset, each four bytes.
	uint32_t pos = 12;
	// Each lump adds a 16-byte directory entry: offset, size, then the name cut or padded with
	// NULs to exactly 8 bytes.
	for (auto &[name, contents] : lumps)
	{
		le32(directory, pos);
		le32(directory, uint32_t(contents.size()));
		std::string padded = name;
		padded.resize(8, '\0');
		directory += padded;
		data += contents;
		pos += uint32_t(contents.size());
	}
	std::string wad = "PWAD";
	le32(wad, uint32_t(lumps.size()));
	// After the loop pos is the end of the lump data, which is where the directory begins.
	le32(wad, pos);
	// The layout is header, lump data back to back, then directory. For {"MYSCRIPT","alpha
	// beta"},{"EMPTY",""} the offsets are 12 and 22, the sizes are 10 and 0, and the directory
	// sits at 22.
	return wad + data + directory;
}

TEST(ScannerOpen, OpenLumps)
{
	TempDir dir;
	dir.Write("scripts.wad", MakeWad({{"MYSCRIPT", "alpha beta"}, {"EMPTY", ""}}));
	TArray<FString> files;
	files.Push(FString(dir.File("scripts.wad").c_str()));
	// The WAD goes into the global Wads, and DeleteAll at the end of the test removes it again.
	Wads.InitMultipleFiles(files);
	int lump = Wads.CheckNumForName("MYSCRIPT");
	ASSERT_GE(lump, 0);

	// Opening by lump number records that number. The name joins the file name and the lump name
	// with a colon.
	FScanner sc(lump);
	EXPECT_EQ(sc.TextLump, lump);
	EXPECT_EQ(sc.ScriptName, "scripts.wad:MYSCRIPT");
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "alpha");
	// The lump's closing NUL became the final line feed.
	EXPECT_TRUE(sc.isText());

	// Open by name finds the lump whatever the case, so "myscript" matches MYSCRIPT.
	sc.Open("myscript");
	EXPECT_EQ(sc.TextLump, lump);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "alpha");

	// An empty lump opens normally but yields no string.
	sc.Open("EMPTY");
	EXPECT_FALSE(sc.GetString());
	EXPECT_EQ(ScanErrorOf([&] { sc.Open("NOSCRIPT"); }), "Could not find script lump 'NOSCRIPT'\n");
	EXPECT_FALSE(sc.IsOpen);
	// GetNumLumps is one past the last valid lump number; the test checks only that it raises.
	EXPECT_NE(ScanErrorOf([&] { sc.OpenLumpNum(Wads.GetNumLumps()); }), "");
	Wads.DeleteAll();
}

TEST(ScannerOpen, ReopeningResetsAllButTheLanguageVersion)
{
	// Sets the version, C mode, no escapes and state mode, and leaves a token pushed back.
	// Reopening must clear every one of these except the version.
	FScanner sc = Open("a b");
	sc.LanguageVersion = "1.0";
	sc.SetCMode(true);
	sc.SetEscape(false);
	sc.SetStateMode(true);
	ASSERT_TRUE(sc.GetString());
	sc.UnGet();

	std::string text = "action \"x\\\"y\" a;b";
	sc.OpenMem("second", text.data(), text.size());
	EXPECT_EQ(sc.ScriptName, "second");
	EXPECT_EQ(sc.Line, 1);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_Action); // still version 1.0; not state mode
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "x\"y"); // escapes on again
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "a");    // plain mode again: ; is a comment
	// The ';' makes the rest of the line a comment, so "b" is never read. Nothing pushed back from
	// the first text survives either.
	EXPECT_FALSE(sc.GetString());
}

TEST(ScannerOpen, ClosedScannerIsFatal)
{
	// EXPECT_EXIT runs the block in a child process. Reading from a scanner that was never opened
	// must exit with code 255 and print that message.
	EXPECT_EXIT(
		{
			FScanner sc;
			sc.GetString();
		},
		testing::ExitedWithCode(255), "SC_ call before SC_Open\\(\\)\\.");
	// The same fatal exit happens after Close, and it covers SavePos as well as reads.
	EXPECT_EXIT(
		{
			FScanner sc = Open("x");
			sc.Close();
			sc.SavePos();
		},
		testing::ExitedWithCode(255), "SC_ call before SC_Open\\(\\)\\.");
}

// --- Lines and push-back -------------------------------------------------------

TEST(ScannerLines, CountsAndCrossedLine)
{
	FScanner sc = Open("a b\nc\n\n/* x\ny */ d // e\n f");
	// Each row gives a token, the Line after reading it, and whether the scan before it crossed a
	// line feed.
	const struct
	{
		const char *text;
		int line;
		bool crossed;
	} expected[] = {{"a", 1, false}, {"b", 1, false}, {"c", 2, true}, {"d", 5, true}, {"f", 6, true}};
	for (auto &e : expected)
	{
		ASSERT_TRUE(sc.GetString());
		EXPECT_STREQ(sc.TokenText, e.text);
		EXPECT_EQ(sc.Line, e.line) << e.text;
		EXPECT_EQ(sc.CrossedLine, e.crossed) << e.text;
	}
}

TEST(ScannerPushBack, StringThenTokenRescans)
{
	// String mode takes "a+b" as one word while token mode splits it at '+'. After UnGet, a read
	// in the other mode rescans from where the pushed-back read began.
	FScanner sc = Open("a+b c");
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "a+b");
	sc.UnGet();
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_Identifier);
	EXPECT_STREQ(sc.TokenText, "a");
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, '+');
}

TEST(ScannerPushBack, TokenThenStringReturnsTheSameToken)
{
	FScanner sc = Open("a+b c");
	ASSERT_TRUE(sc.GetToken());
	sc.UnGet();
	// However many UnGet calls follow one read, only that one token is pushed back.
	sc.UnGet(); // twice is once
	// Unlike the opposite order, GetString here returns the pushed-back token "a" as it is, and
	// then goes on in string mode with "+b".
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "a");
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "+b");
}

TEST(ScannerPushBack, MessageLineIsWhereTheScanBegan)
{
	FScanner sc = Open("x\n\n y");
	ASSERT_TRUE(sc.GetString());
	ASSERT_TRUE(sc.GetString());
	EXPECT_EQ(sc.Line, 3);
	// With nothing pushed back, GetMessageLine equals Line.
	EXPECT_EQ(sc.GetMessageLine(), 3);
	// After UnGet it reports the line of the previous token, and ScriptError uses that line.
	sc.UnGet();
	EXPECT_EQ(sc.GetMessageLine(), 1);
	EXPECT_EQ(ScanErrorOf([&] { sc.ScriptError("at %s", "y"); }), ScanScriptErrorText(1, "at y"));
	ASSERT_TRUE(sc.GetString());
	EXPECT_EQ(sc.GetMessageLine(), 3);
}

TEST(ScannerPushBack, UnGetBeforeAnyScanReadsTheFirstToken)
{
	// UnGet before any read neither skips nor repeats a token.
	FScanner sc = Open("a b");
	sc.UnGet();
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "a");
}

// --- String reads ----------------------------------------------------------------

TEST(ScannerStrings, MustAndCheckForms)
{
	FScanner sc = Open("Alpha beta");
	// CheckString ignores case and, on a mismatch, leaves the word for the next read.
	EXPECT_FALSE(sc.CheckString("beta"));
	EXPECT_TRUE(sc.CheckString("ALPHA"));
	// Compare tests the current token, again ignoring case.
	EXPECT_TRUE(sc.Compare("alpha"));
	// MustGetStringName reads "beta" and reports both the wanted and the found word.
	EXPECT_EQ(ScanErrorOf([&] { sc.MustGetStringName("gamma"); }), ScanScriptErrorText(1, "Expected 'gamma', got 'beta'."));
	EXPECT_EQ(ScanErrorOf([&] { sc.MustGetString(); }),
	          ScanScriptErrorText(1, "Missing string (unexpected end of file)."));
	// At the end CheckString simply returns false and does not raise.
	EXPECT_FALSE(sc.CheckString("x"));
}

// --- Numbers in string mode --------------------------------------------------------

TEST(ScannerNumbers, GetNumber)
{
	// These rows cover the MAXINT keyword in capitals, hex, a leading zero meaning octal,
	// 4294967295 coming out as -1, and a quoted number. FloatValue must always equal the int.
	const struct
	{
		const char *text;
		int value;
	} cases[] = {
		{"MAXINT", INT_MAX}, {"0x10", 16}, {"010", 8}, {"-5", -5}, {"4294967295", -1}, {"\"12\"", 12},
	};
	for (auto &c : cases)
	{
		FScanner sc = Open(c.text);
		ASSERT_TRUE(sc.GetNumber()) << c.text;
		EXPECT_EQ(sc.IntValue, c.value) << c.text;
		EXPECT_EQ(sc.FloatValue, double(c.value)) << c.text;
	}
	// Lowercase maxint, trailing letters and a decimal point are each rejected, and the message
	// quotes the text.
	for (const char *bad : {"maxint", "12x", "1.5"})
	{
		FScanner sc = Open(bad);
		EXPECT_EQ(ScanErrorOf([&] { sc.GetNumber(); }),
		          ScanScriptErrorText(1, std::string("SC_GetNumber: Bad numeric constant \"") + bad + "\"."));
	}
	FScanner end = Open("");
	// At the end GetNumber returns false, while MustGetNumber raises.
	EXPECT_FALSE(end.GetNumber());
	EXPECT_EQ(ScanErrorOf([&] { end.MustGetNumber(); }), ScanScriptErrorText(1, "Missing integer (unexpected end of file)."));
}

TEST(ScannerNumbers, CheckNumberPutsBackWhatIsNoNumber)
{
	// On anything that is not a number, CheckNumber puts it back, so the next GetString reads it.
	// The empty quoted string has length 0 and is no number.
	FScanner sc = Open("maxint \"\" MAXINT 7");
	EXPECT_FALSE(sc.CheckNumber());
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "maxint");
	EXPECT_FALSE(sc.CheckNumber());
	ASSERT_TRUE(sc.GetString());
	EXPECT_EQ(sc.TokenLength, 0);
	EXPECT_TRUE(sc.CheckNumber());
	EXPECT_EQ(sc.IntValue, INT_MAX);
	EXPECT_TRUE(sc.CheckNumber());
	EXPECT_EQ(sc.IntValue, 7);
	EXPECT_FALSE(sc.CheckNumber());
}

TEST(ScannerNumbers, GetFloat)
{
	// Each row gives the text, the expected double and the IntValue. In range the int is truncated
	// toward zero: 2.9 gives 2, -2.9 gives -2, 2147483647.5 gives INT_MAX.
	const struct
	{
		const char *text;
		double value;
		int intValue;
	} cases[] = {
		{"2.9", 2.9, 2}, {"-2.9", -2.9, -2}, {"1e3", 1000.0, 1000}, {".5", 0.5, 0},
		// Out of the int range the integer is the processor's indefinite
		// value, at either end.
		{"1e300", 1e300, INT_MIN}, {"-1e300", -1e300, INT_MIN}, {"3e9", 3e9, INT_MIN},
		{"2147483647.5", 2147483647.5, INT_MAX}, {"-2147483648.5", -2147483648.5, INT_MIN},
	};
	for (auto &c : cases)
	{
		FScanner sc = Open(c.text);
		ASSERT_TRUE(sc.GetFloat()) << c.text;
		EXPECT_EQ(sc.FloatValue, c.value) << c.text;
		EXPECT_EQ(sc.IntValue, c.intValue) << c.text;
	}
	// A trailing letter makes the whole word a bad float.
	FScanner bad = Open("2.5q");
	EXPECT_EQ(ScanErrorOf([&] { bad.GetFloat(); }), ScanScriptErrorText(1, "SC_GetFloat: Bad numeric constant \"2.5q\"."));
	FScanner end = Open("");
	EXPECT_EQ(ScanErrorOf([&] { end.MustGetFloat(); }),
	          ScanScriptErrorText(1, "Missing floating-point number (unexpected end of file)."));
}

TEST(ScannerNumbers, CheckFloatSetsOnlyTheFloat)
{
	FScanner sc = Open("2.5 x");
	// IntValue is preset to 77 to show that CheckFloat writes only FloatValue. A failed CheckFloat
	// keeps the old FloatValue and puts "x" back.
	sc.IntValue = 77;
	ASSERT_TRUE(sc.CheckFloat());
	EXPECT_EQ(sc.FloatValue, 2.5);
	EXPECT_EQ(sc.IntValue, 77);
	EXPECT_FALSE(sc.CheckFloat());
	EXPECT_EQ(sc.FloatValue, 2.5);
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "x");
}

// --- Token reads ------------------------------------------------------------------

TEST(ScannerTokens, MustAndCheckForms)
{
	FScanner sc = Open("class foo \"abc\" 5");
	// A failed CheckToken consumes nothing, so CheckToken(TK_Class) still sees "class".
	EXPECT_FALSE(sc.CheckToken(TK_Struct));
	EXPECT_TRUE(sc.CheckToken(TK_Class));
	// MustGetToken's message names the expected and the actual token in TokenName's wording.
	EXPECT_EQ(ScanErrorOf([&] { sc.MustGetToken(TK_Class); }),
	          ScanScriptErrorText(1, "Expected 'class' but got identifier 'foo' instead."));
	EXPECT_EQ(ScanErrorOf([&] { sc.MustGetToken(';'); }),
	          ScanScriptErrorText(1, "Expected ';' but got string constant \"abc\" instead."));
	sc.MustGetAnyToken();
	EXPECT_EQ(sc.TokenKind, TK_IntConst);
	// TokenMustBe checks the token already read, without reading another.
	EXPECT_EQ(ScanErrorOf([&] { sc.TokenMustBe(TK_FloatConst); }),
	          ScanScriptErrorText(1, "Expected float constant but got integer constant '5' instead."));
	// At the end both MustGetAnyToken and MustGetToken raise the same missing-token message.
	EXPECT_FALSE(sc.CheckToken(TK_IntConst));
	EXPECT_EQ(ScanErrorOf([&] { sc.MustGetAnyToken(); }), ScanScriptErrorText(1, "Missing token (unexpected end of file)."));
	EXPECT_EQ(ScanErrorOf([&] { sc.MustGetToken(';'); }), ScanScriptErrorText(1, "Missing token (unexpected end of file)."));
}

TEST(ScannerTokens, BoolTokens)
{
	// Bool words are matched whatever the case and set IntValue and FloatValue to 1 or 0.
	FScanner sc = Open("true FALSE 5");
	ASSERT_TRUE(sc.CheckBoolToken());
	EXPECT_EQ(sc.IntValue, 1);
	EXPECT_EQ(sc.FloatValue, 1.0);
	sc.MustGetBoolToken();
	EXPECT_EQ(sc.IntValue, 0);
	EXPECT_EQ(sc.FloatValue, 0.0);
	EXPECT_FALSE(sc.CheckBoolToken());
	EXPECT_EQ(ScanErrorOf([&] { sc.MustGetBoolToken(); }), ScanScriptErrorText(1, "Expected true or false"));
	// Neither the failed CheckBoolToken nor the raising MustGetBoolToken used up "5", so it is
	// still read here.
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.IntValue, 5);
}

TEST(ScannerTokens, SignedValues)
{
	// Each row gives the text, whether floats are allowed, and the expected int and float. An int
	// of 0 and a float of NAN mean that field is not checked. A sign may be separated from its
	// number by whitespace.
	const struct
	{
		const char *text;
		bool allowFloat;
		int intValue;
		double floatValue;
	} good[] = {
		{"- 5", false, -5, -5.0},     {"-5", false, -5, -5.0},
		{"+5", false, 5, 5.0},        {"-2147483648", false, INT_MIN, NAN},
		{"-2.5", true, 0, -2.5},      {"7", true, 7, 7.0},
	};
	for (auto &c : good)
	{
		FScanner sc = Open(c.text);
		sc.MustGetValue(c.allowFloat);
		if (!std::isnan(c.floatValue))
		{
			EXPECT_EQ(sc.FloatValue, c.floatValue) << c.text;
		}
		if (c.intValue != 0)
		{
			EXPECT_EQ(sc.IntValue, c.intValue) << c.text;
		}
	}

	// Unsigned suffixes, floats when only ints are allowed, and a sign before something that is
	// not a number are rejected. The message depends only on allowFloat.
	const struct
	{
		const char *text;
		bool allowFloat;
		const char *message;
	} bad[] = {
		{"5u", false, "Integer constant expected"},   {"2.5", false, "Integer constant expected"},
		{"-x", false, "Integer constant expected"},   {"x", true, "Numeric constant expected"},
		{"-5u", true, "Numeric constant expected"},   {"- -5", true, "Numeric constant expected"},
		{"", false, "Integer constant expected"},
	};
	for (auto &c : bad)
	{
		FScanner sc = Open(c.text);
		EXPECT_EQ(ScanErrorOf([&] { sc.MustGetValue(c.allowFloat); }), ScanScriptErrorText(1, c.message)) << c.text;
	}
}

TEST(ScannerTokens, CheckValueRestoresThePosition)
{
	FScanner sc = Open("- x 5");
	// A failure after reading '-' and "x" restores the position to before the '-'.
	EXPECT_FALSE(sc.CheckValue(true));
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, '-');
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "x");
	EXPECT_TRUE(sc.CheckValue(false));
	EXPECT_EQ(sc.IntValue, 5);
}

// A token put back before a failed CheckValue must still be there after it.
TEST(ScannerTokens, CheckValueKeepsAPushedToken)
{
	FScanner sc = Open("\n x \n y");
	ASSERT_TRUE(sc.GetToken());
	sc.UnGet();
	EXPECT_FALSE(sc.CheckValue(false));
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "x");
	// The restored position includes the line count as well as the token.
	EXPECT_EQ(sc.Line, 2);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "y");
}

// --- Tables, positions, text test ----------------------------------------------------

TEST(ScannerTables, MatchString)
{
	// MatchString gives the index of the current token in a null-terminated list, ignoring case,
	// or -1 if the token is absent.
	const char *const plain[] = {"zero", "One", "two", nullptr};
	FScanner sc = Open("one three");
	ASSERT_TRUE(sc.GetString());
	EXPECT_EQ(sc.MatchString(plain), 1);
	// MustMatchString also matches the current token without reading a new one.
	EXPECT_EQ(sc.MustMatchString(plain), 1);

	struct Entry
	{
		const char *Name;
		int Value;
		double Extra;
	};
	const Entry records[] = {{"two", 2, 0}, {"ONE", 1, 0}, {nullptr, 0, 0}};
	// The stride form takes the first name's address and the record size, so it can look up names
	// held inside structs.
	EXPECT_EQ(sc.MatchString(&records[0].Name, sizeof(Entry)), 1);
	// A stride that is no multiple of a pointer is rounded down.
	EXPECT_EQ(sc.MatchString(&records[0].Name, sizeof(Entry) + 3), 1);

	ASSERT_TRUE(sc.GetString());
	EXPECT_EQ(sc.MatchString(plain), -1);
	// MustMatchString raises on a word not in the list and quotes that word.
	EXPECT_EQ(ScanErrorOf([&] { sc.MustMatchString(plain); }), ScanScriptErrorText(1, "Unknown keyword 'three'"));
}

TEST(ScannerPositions, SaveAndRestore)
{
	FScanner sc = Open("a\nb\nc");
	ASSERT_TRUE(sc.GetString());
	FScanner::SavedPos pos = sc.SavePos();
	ASSERT_TRUE(sc.GetString());
	ASSERT_TRUE(sc.GetString());
	EXPECT_EQ(sc.Line, 3);
	// RestorePos drops this pushback, so the next read is "b" rather than "c" again.
	sc.UnGet();
	sc.RestorePos(pos);
	EXPECT_EQ(sc.Line, 1);
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "b");
	EXPECT_EQ(sc.Line, 2);

	ASSERT_TRUE(sc.GetString());
	EXPECT_FALSE(sc.GetString());
	EXPECT_FALSE(sc.GetString());
	ASSERT_TRUE(sc.AtEnd);
	// A position saved at the end has a null cursor. Restoring it sets AtEnd again, and restoring
	// an earlier position clears it.
	FScanner::SavedPos end = sc.SavePos();
	EXPECT_EQ(end.SavedCursor, nullptr);
	sc.RestorePos(pos);
	EXPECT_FALSE(sc.AtEnd);
	sc.RestorePos(end);
	EXPECT_TRUE(sc.AtEnd);
}

TEST(ScannerText, IsText)
{
	// Tab, CR, LF, printable bytes and 0x7f count as text. Other control bytes, bytes from 0x80
	// up, and a NUL before the last byte do not; a NUL as the final byte does not spoil the text.
	const struct
	{
		std::string text;
		bool isText;
	} cases[] = {
		{"abc\t\r\n~", true}, {"\x7f", true}, {"a\x01", false}, {"\x80", false}, {"\xff", false},
		{std::string("a\0b", 3), false}, {std::string("ab\0", 3), true},
	};
	for (auto &c : cases)
		EXPECT_EQ(Open(c.text).isText(), c.isText) << c.text;
}

// --- Copies -----------------------------------------------------------------------

TEST(ScannerCopies, CopyContinuesWithItsOwnToken)
{
	const std::string longWord(200, 'w');
	FScanner sc = Open("a\nb " + longWord + " c");
	// The version and TextLump are set so the test can show whether a copy carries them.
	sc.LanguageVersion = "2.4";
	sc.TextLump = 12;
	ASSERT_TRUE(sc.GetString());
	ASSERT_TRUE(sc.GetString());

	// The copy has its own TokenText buffer, the same name and the same line. Its version is reset
	// to the default and TextLump to -1.
	FScanner copy(sc);
	EXPECT_TRUE(copy.IsOpen);
	EXPECT_EQ(copy.ScriptName, "test");
	EXPECT_STREQ(copy.TokenText, "b");
	EXPECT_NE(copy.TokenText, sc.TokenText);
	EXPECT_EQ(copy.Line, 2);
	EXPECT_EQ(copy.LanguageVersion, VersionInfo());
	EXPECT_EQ(copy.TextLump, -1);

	ASSERT_TRUE(sc.GetString());
	FScanner assigned = Open("zzz");
	assigned.LanguageVersion = "1.0";
	// Assignment keeps the target's own version 1.0, not the 2.4 of sc, and copies the whole
	// 200-character token.
	assigned = sc;
	EXPECT_EQ(assigned.LanguageVersion, (VersionInfo{1, 0, 0}));
	EXPECT_EQ(assigned.TokenText, longWord);
	EXPECT_NE(assigned.TokenText, sc.TokenText);

	// Each goes on by itself from the same place.
	ASSERT_TRUE(copy.GetString());
	EXPECT_EQ(copy.TokenText, longWord);
	ASSERT_TRUE(assigned.GetString());
	EXPECT_STREQ(assigned.TokenText, "c");
	ASSERT_TRUE(sc.GetString());
	EXPECT_STREQ(sc.TokenText, "c");
	EXPECT_EQ(assigned.TokenText, std::string("c"));
	EXPECT_EQ(copy.TokenText, longWord);
}

TEST(ScannerCopies, CopyOfAClosedScannerIsClosed)
{
	FScanner closed;
	// Copying a scanner that was never opened gives a closed one, and assigning it closes an open
	// target.
	FScanner copy(closed);
	EXPECT_FALSE(copy.IsOpen);
	FScanner open = Open("x");
	open = closed;
	EXPECT_FALSE(open.IsOpen);
}

// --- Messages ----------------------------------------------------------------------

TEST(ScannerMessages, TokenName)
{
	// Each row gives a token code, its text or null, and the expected name. Kinds with text quote
	// it, null text gives the kind alone, and codes with no name print as Unknown(n).
	const struct
	{
		int code;
		const char *text;
		const char *expected;
	} cases[] = {
		{258, "abc", "string constant \"abc\""},
		{257, "abc", "identifier 'abc'"},
		{261, "10u", "unsigned constant '10u'"},
		{263, "x", "non-whitespace"},
		{258, nullptr, "string constant"},
		{262, nullptr, "float constant"},
		{300, nullptr, "'else'"},
		{264, "::", "'::'"},
		{378, nullptr, "'include'"},
		{403, "x", "'let'"},
		{59, nullptr, "';'"},
		{33, nullptr, "'!'"},
		{255, nullptr, "'\xff'"},
		{256, nullptr, "Unknown(256)"},
		{32, nullptr, "Unknown(32)"},
		{404, nullptr, "Unknown(404)"},
		{-1, nullptr, "Unknown(-1)"},
	};
	for (auto &c : cases)
		EXPECT_EQ(FScanner::TokenName(c.code, c.text), c.expected) << c.code;
}

TEST(ScannerMessages, ScriptErrorAndMessage)
{
	FScanner sc = Open("\nx");
	ASSERT_TRUE(sc.GetString());
	// A null format gives "Bad syntax.", and other formats work like printf.
	EXPECT_EQ(ScanErrorOf([&] { sc.ScriptError(nullptr); }), ScanScriptErrorText(2, "Bad syntax."));
	EXPECT_EQ(ScanErrorOf([&] { sc.ScriptError("%d apples", 3); }), ScanScriptErrorText(2, "3 apples"));

	testing::internal::CaptureStdout();
	// ScriptMessage prints the message instead of raising. Scanning goes on, and "x" was the only
	// token.
	sc.ScriptMessage("%s here", "trouble");
	// Standard output shows the text without its colour escapes.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Script error, \"test\" line 2:\ntrouble here\n");
	ASSERT_FALSE(sc.GetString());
}

class ScriptPositionMessages : public testing::Test
{
protected:
	// Resets the static counters and flags of FScriptPosition before each test, and TearDown
	// repeats this and clears strictdecorate, so no test sees state left by another.
	void SetUp() override
	{
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
		FScriptPosition::StrictErrors = false;
		FScriptPosition::errorout = false;
	}
	void TearDown() override
	{
		SetUp();
		SetStrict(false);
	}

	static void SetStrict(bool on)
	{
		// Sets the strictdecorate console variable through ForceSet. A failed ASSERT here returns
		// only from this helper.
		FBaseCVar *var = FindCVar("strictdecorate");
		ASSERT_NE(var, nullptr);
		UCVarValue value;
		value.AsBool = on;
		var->ForceSet(value, CVT_Bool);
	}

	// The printed text of one message.
	static std::string Output(int severity, const char *message)
	{
		testing::internal::CaptureStdout();
		FScriptPosition("file.txt", 7).Message(severity, "%s", message);
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(ScriptPositionMessages, WarningsErrorsAndNotes)
{
	// Only warnings and errors raise their counters. Notes and the log-only kinds leave them
	// unchanged.
	EXPECT_EQ(Output(SEVERITY_WARNING, "w"), "Script warning, \"file.txt\" line 7:\nw\n");
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);
	EXPECT_EQ(Output(SEVERITY_ERROR, "e"), "Script error, \"file.txt\" line 7:\ne\n");
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	EXPECT_EQ(Output(SEVERITY_NOTE, "n"), "Script message, \"file.txt\" line 7:\nn\n");
	// The log-only kinds never reach standard output.
	EXPECT_EQ(Output(SEVERITY_LOG, "l"), "");
	EXPECT_EQ(Output(10, "x"), "");
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);

	testing::internal::CaptureStdout();
	// A null format again becomes "Bad syntax.".
	FScriptPosition("f", 1).Message(SEVERITY_WARNING, nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Script warning, \"f\" line 1:\nBad syntax.\n");
}

TEST_F(ScriptPositionMessages, DeveloperMessagesNeedADeveloperLevel)
{
	// Each row gives the developer level, the severity, the printed text and the expected warning
	// count. DEV1 and DEV2 print as counted warnings from levels 1 and 2, and DEV3 prints as an
	// uncounted message from level 3.
	const struct
	{
		int developerLevel;
		int severity;
		const char *printed;
		int warnings;
	} cases[] = {
		{0, SEVERITY_DEV1, "", 0},
		{0, SEVERITY_DEV2, "", 0},
		{0, SEVERITY_DEV3, "", 0},
		{0, SEVERITY_DEVLOG, "", 0},
		{1, SEVERITY_DEV1, "Script warning, \"file.txt\" line 7:\nd\n", 1},
		{1, SEVERITY_DEV2, "", 0},
		{2, SEVERITY_DEV2, "Script warning, \"file.txt\" line 7:\nd\n", 1},
		{2, SEVERITY_DEV3, "", 0},
		{3, SEVERITY_DEV3, "Script message, \"file.txt\" line 7:\nd\n", 0},
		{3, SEVERITY_DEVLOG, "", 0}, // log file only
	};
	for (auto &c : cases)
	{
		// developer is a global, so the loop sets it for each row and resets it to 0 afterwards.
		developer = c.developerLevel;
		FScriptPosition::WarnCounter = 0;
		EXPECT_EQ(Output(c.severity, "d"), c.printed) << c.developerLevel << " " << c.severity;
		EXPECT_EQ(FScriptPosition::WarnCounter, c.warnings) << c.developerLevel << " " << c.severity;
	}
	developer = 0;
}

TEST_F(ScriptPositionMessages, StrictMessages)
{
	// A strict message is a warning by default. Either the strictdecorate variable or StrictErrors
	// turns it into a counted error.
	EXPECT_EQ(Output(SEVERITY_STRICT, "s"), "Script warning, \"file.txt\" line 7:\ns\n");
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);

	SetStrict(true);
	EXPECT_EQ(Output(SEVERITY_STRICT, "s"), "Script error, \"file.txt\" line 7:\ns\n");
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	SetStrict(false);

	FScriptPosition::StrictErrors = true;
	EXPECT_EQ(Output(SEVERITY_STRICT, "s"), "Script error, \"file.txt\" line 7:\ns\n");
	EXPECT_EQ(FScriptPosition::ErrorCounter, 2);
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);
}

TEST_F(ScriptPositionMessages, FatalAndErrorOut)
{
	// FATAL always raises. errorout makes ERROR raise, and StrictErrors makes STRICT raise. Raised
	// messages leave ErrorCounter at 0.
	const std::string raised = "Script error, \"file.txt\" line 7:\nbang\n";
	FScriptPosition pos("file.txt", 7);
	EXPECT_EQ(ScanErrorOf([&] { pos.Message(SEVERITY_FATAL, "%s", "bang"); }), raised);
	FScriptPosition::errorout = true;
	EXPECT_EQ(ScanErrorOf([&] { pos.Message(SEVERITY_ERROR, "%s", "bang"); }), raised);
	FScriptPosition::StrictErrors = true;
	EXPECT_EQ(ScanErrorOf([&] { pos.Message(SEVERITY_STRICT, "%s", "bang"); }), raised);
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
}

TEST_F(ScriptPositionMessages, PositionFromAScanner)
{
	FScanner sc = Open("a\n\nb");
	ASSERT_TRUE(sc.GetString());
	ASSERT_TRUE(sc.GetString());
	sc.UnGet();
	FScriptPosition pos(sc);
	EXPECT_EQ(pos.ScriptFile, "test");
	EXPECT_EQ(pos.Line, 1);
	ASSERT_TRUE(sc.GetString());
	pos = sc;
	EXPECT_EQ(pos.Line, 3);
}

TEST(ScannerVariables, StrictDecorate)
{
	// strictdecorate must exist as a bool variable whose default is false.
	FBaseCVar *var = FindCVar("strictdecorate");
	ASSERT_NE(var, nullptr);
	EXPECT_EQ(var->GetRealType(), CVT_Bool);
	EXPECT_EQ(var->GetFlags() & ~uint32_t(CVF_ATDEFAULT), 0x401u);
	EXPECT_FALSE(FBaseCVar::ToBool(var->GetGenericRepDefault(CVT_Bool), CVT_Bool));
}

// --- VersionInfo -------------------------------------------------------------------

TEST(VersionInfoTest, FromText)
{
	const struct
	{
		const char *text;
		uint16_t major, minor;
		uint32_t revision;
	} cases[] = {
		{"2.4", 2, 4, 0},
		{"3", 3, 0, 0},
		{"1.2.3", 1, 2, 3},
		{"70000.1", 65535, 1, 0},
		{"1.2.32767", 1, 2, 32767},
		{"1.2.40000", 1, 2, 0xFFFF9C40},
		{"1.2.65535", 1, 2, 0xFFFFFFFF},
		{"1.2.99999999999", 1, 2, 0xFFFFFFFF},
		{"2.4.1.7", 65535, 4, 1},
		{"1.2.3.", 65535, 2, 3},
		{"2.", 65535, 0, 0},
		{"-1", 65535, 0, 0},
		{"+1", 65535, 0, 0},
		{"1.x", 65535, 0, 0},
		{"1a", 65535, 0, 0},
		{"", 65535, 0, 0},
	};
	for (auto &c : cases)
	{
		VersionInfo v;
		v = c.text;
		EXPECT_EQ(v.Major, c.major) << c.text;
		EXPECT_EQ(v.Minor, c.minor) << c.text;
		EXPECT_EQ(v.Revision, c.revision) << c.text;
	}
}

TEST(VersionInfoTest, Order)
{
	// Comparison goes by Major, then Minor, then Revision, and compares revisions as unsigned, so
	// c's revision outranks d's.
	VersionInfo a{2, 4, 0}, b{2, 3, 9}, c{2, 4, 0xFFFF9C40}, d{2, 4, 32767};
	EXPECT_TRUE(a >= a);
	EXPECT_TRUE(a >= b);
	EXPECT_FALSE(b >= a);
	EXPECT_TRUE(c >= d); // revisions compare unsigned
	EXPECT_TRUE((VersionInfo{3, 0, 0}) >= c);
	// A Minor of 65535 cannot make up for a lower Major.
	EXPECT_FALSE((VersionInfo{1, 65535, 0}) >= (VersionInfo{2, 0, 0}));
}

} // namespace
