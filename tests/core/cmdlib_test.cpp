/*
 * Exercises the path, string, escape-sequence, environment, wildcard, natural-order, file and
 * formatting helpers from core/cmdlib.h through gtest. Most tests walk a table of cases, run the
 * function on each input and tag any failure with that input, so one bad row is easy to spot.
 * Tests that change process-wide state (environment variables, progdir, umask, the working
 * directory, resource limits, a signal handler) save it first and put it back, either through the
 * scoped helpers in the anonymous namespace or by explicit calls before checking results. Each
 * file test works inside its own TempDir, so no case sees another's files.
 */
#include "core/cmdlib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <sys/resource.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "console/c_cvars.h"
#include "core/sc_man.h"
#include "platform/i_system.h"
#include "support/temp_dir.h"

namespace
{

// Copies exactly Len() characters rather than stopping at the first zero, so embedded zero bytes
// such as those strbin1 can produce survive into the comparison.
std::string Str(const FString &s)
{
	return std::string(s.GetChars(), s.Len());
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
	// Records whether the variable existed at all, not just its text, so the destructor can tell
	// an unset variable from one set to the empty string; a null value unsets the variable for the
	// test's duration.
	ScopedEnv(const char *name, const char *value) : Name(name)
	{
		const char *old = getenv(name);
		HadOld = old != nullptr;
		if (HadOld)
			Old = old;
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	// Restores the prior state exactly: the saved text is set again, or the variable is removed if
	// it was absent before.
	~ScopedEnv()
	{
		if (HadOld)
			setenv(Name.c_str(), Old.c_str(), 1);
		else
			unsetenv(Name.c_str());
	}

private:
	std::string Name, Old;
	// Separates "absent" from "empty"; Old is only meaningful when this is true.
	bool HadOld;
};

// Swaps the global progdir for one scope. The old value is copied in the initializer list before
// the assignment, and the destructor puts it back so later tests see the original.
class ScopedProgdir
{
public:
	explicit ScopedProgdir(const char *dir) : Old(progdir) { progdir = dir; }
	~ScopedProgdir() { progdir = Old; }

private:
	FString Old;
};

// Turns a getpwuid or getpwnam result into its home folder, giving an empty string when no entry
// was found so callers can assert on emptiness instead of dereferencing null.
std::string HomeOf(const passwd *pw)
{
	return pw != nullptr ? std::string(pw->pw_dir) : std::string();
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits; a failed stat returns mode_t(-1), which matches none of the expected modes.
mode_t ModeOf(const std::string &path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// Runs the whole FFileReplacement cycle as a caller would: open, write every byte, commit. If any
// step fails it returns false and the object leaves scope uncommitted, which the uncommitted-file
// test below checks keeps the old file intact.
bool Replace(const std::string &path, const std::string &contents)
{
	FFileReplacement replacement(path.c_str());
	if (replacement.File() == nullptr)
		return false;
	if (fwrite(contents.data(), 1, contents.size(), replacement.File()) != contents.size())
		return false;
	return replacement.Commit();
}

} // namespace

//==========================================================================
// Names and paths
//==========================================================================

TEST(CmdlibPaths, DefaultExtension)
{
	struct Case
	{
		const char *path, *ext, *expected;
	};
	// The rows expect the extension to be added only when the last path component holds no dot
	// after its first character: "dir.d/file" gets ".wad" because its dot lies before the last
	// '/', while "a.." keeps its name.
	const Case cases[] = {
		{"maps/e1m1", ".wad", "maps/e1m1.wad"},
		{"game2.wad", ".wad", "game2.wad"},
		{"dir.d/file", ".wad", "dir.d/file.wad"},
		{".cfg", ".wad", ".cfg.wad"},       // the first character is not examined
		{"a..", ".wad", "a.."},
		{"x", ".txt", "x.txt"},
		{"dir/.cfg", ".wad", "dir/.cfg"},   // a dot after a '/' counts
		{"/abs/name", ".lmp", "/abs/name.lmp"},
	};
	// Both overloads, the char buffer and the FString one, run on each row and must agree; 64
	// bytes holds every path plus its extension.
	for (const Case &c : cases)
	{
		char buffer[64];
		strcpy(buffer, c.path);
		DefaultExtension(buffer, c.ext);
		EXPECT_STREQ(buffer, c.expected) << c.path;

		FString name(c.path);
		DefaultExtension(name, c.ext);
		EXPECT_EQ(Str(name), c.expected) << c.path;
	}
}

TEST(CmdlibPaths, ExtractFilePathAndBase)
{
	struct Case
	{
		const char *path, *dir, *base, *baseWithExt;
	};
	// The rows expect the folder part to keep its trailing '/', and ExtractFileBase to drop only
	// the last extension ("archive.tar.gz" gives "archive.tar") unless its second argument keeps
	// it; a lone "/" counts as a name, not a folder.
	const Case cases[] = {
		{"/usr/games/x", "/usr/games/", "x", "x"},
		{"x", "", "x", "x"},
		{"dir/archive.tar.gz", "dir/", "archive.tar", "archive.tar.gz"},
		{"file", "", "file", "file"},
		{"dir.d/file", "dir.d/", "file", "file"},
		{"a/b/", "a/", "b/", "b/"},   // a final '/' is part of the last component
		{"/x", "/", "x", "x"},
		{"/", "", "/", "/"},
		{"", "", "", ""},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Str(ExtractFilePath(c.path)), c.dir) << c.path;
		EXPECT_EQ(Str(ExtractFileBase(c.path)), c.base) << c.path;
		EXPECT_EQ(Str(ExtractFileBase(c.path, true)), c.baseWithExt) << c.path;
	}
}

TEST(CmdlibPaths, FixPathSeperatorTurnsBackslashesAndReturnsTheEnd)
{
	char text[] = "c:\\games\\yelk\\x.wad";
	// The returned pointer must sit on the terminating zero of the converted text, as the two
	// checks below require.
	char *end = FixPathSeperator(text);
	EXPECT_STREQ(text, "c:/games/yelk/x.wad");
	EXPECT_EQ(end, text + strlen(text));
	EXPECT_EQ(*end, '\0');
}

TEST(CmdlibStrings, CopystringAndReplaceString)
{
	// A null source still gives an owned empty string, released with delete[] at the end like the
	// other copies.
	char *empty = copystring(nullptr);
	EXPECT_STREQ(empty, "");

	char *s = copystring("first");
	const char *before = s;
	ReplaceString(&s, s); // the very same text: nothing happens
	EXPECT_EQ(s, before);

	ReplaceString(&s, "second");
	EXPECT_STREQ(s, "second");

	// The new text lies inside the old array; it must be copied before the
	// old array is freed.
	ReplaceString(&s, s + 3);
	EXPECT_STREQ(s, "ond");

	// A null target is accepted; the new text is then just copied in.
	char *null = nullptr;
	ReplaceString(&null, "new");
	EXPECT_STREQ(null, "new");

	delete[] null;
	delete[] s;
	delete[] empty;
}

TEST(CmdlibStrings, CleanseString)
{
	struct Case
	{
		const char *text, *expected;
	};
	// The rows expect an incomplete trailing \034 escape to be cut off: the byte alone, or
	// followed by '[' with no closing ']'. A closed bracketed escape or a one-letter one such as
	// "\034A" stays.
	const Case cases[] = {
		{"abc\034", "abc"},
		{"abc\034[red", "abc"},
		{"abc\034[red]", "abc\034[red]"},
		{"abc\034Ade", "abc\034Ade"},
		{"a\034[x]b\034", "a\034[x]b"},
		{"a\034[b\034c", "a\034[b\034c"}, // only the last escape is examined
		{"a\034[", "a"},
		{"plain", "plain"},
		{"", ""},
	};
	for (const Case &c : cases)
	{
		char buffer[32];
		strcpy(buffer, c.text);
		// The buffer pointer itself comes back, which lets the call be used inline.
		EXPECT_EQ(CleanseString(buffer), buffer);
		EXPECT_STREQ(buffer, c.expected) << c.text;
	}
}

TEST(CmdlibStrings, IsNum)
{
	struct Case
	{
		const char *text;
		bool expected;
	};
	// The rows expect IsNum to accept any run of digits and '-' signs in any order, even the empty
	// string and "--"; a dot, letter, space or '+' makes it false.
	const Case cases[] = {
		{"12", true}, {"-1", true}, {"", true}, {"1-2", true}, {"--", true},
		{"1.5", false}, {"12a", false}, {" 1", false}, {"+1", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(IsNum(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CmdlibStrings, ParseHexValues)
{
	struct Case
	{
		const char *text;
		int expected;
	};
	// Values build up in a 32-bit int: "ffffffff" wraps to -1, and a ninth digit pushes the top
	// nibble out, so "123456789" gives 0x23456789.
	const Case cases[] = {
		{"", 0},
		{"ff", 255},
		{"FF", 255},
		{"aBc", 0xabc},
		{"7fffffff", 0x7fffffff},
		{"ffffffff", -1},
		{"123456789", 0x23456789}, // a ninth digit shifts the first out
	};
	// Stdout is captured to prove that valid input prints no bad-digit message.
	testing::internal::CaptureStdout();
	for (const Case &c : cases)
		EXPECT_EQ(ParseHex(c.text), c.expected) << c.text;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(CmdlibStrings, ParseHexReportsABadDigit)
{
	testing::internal::CaptureStdout();
	// One bad character zeroes the whole result and prints one line naming the input; "0x10" fails
	// because 'x' is not a hex digit, so no prefix is accepted.
	EXPECT_EQ(ParseHex("12g4"), 0);
	EXPECT_EQ(ParseHex("0x10"), 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad hex number: 12g4\nBad hex number: 0x10\n");
}

TEST(CmdlibStrings, ParseHexWarnsAtTheScriptPosition)
{
	// With a script position the complaint takes the script-warning path instead: it must name the
	// file and line, start with "Script warning" and raise the global WarnCounter by exactly one.
	FScriptPosition pos(FString("colors.txt"), 7);
	int warnings = FScriptPosition::WarnCounter;
	testing::internal::CaptureStdout();
	EXPECT_EQ(ParseHex("zz", &pos), 0);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_THAT(out, testing::HasSubstr("\"colors.txt\" line 7"));
	EXPECT_THAT(out, testing::HasSubstr("Bad hex number: zz"));
	EXPECT_THAT(out, testing::StartsWith("Script warning"));
	EXPECT_EQ(FScriptPosition::WarnCounter, warnings + 1);
}

//==========================================================================
// Escape sequences
//==========================================================================

TEST(CmdlibEscapes, DecodeInPlaceAndIntoAString)
{
	struct Case
	{
		const char *text;
		std::string expected;
	};
	// Expected results are std::string so embedded zero bytes count. The rows fix the numeric
	// rules: \x reads up to two hex digits and gives a zero byte when none follow; an octal escape
	// reads its leading digit plus up to two more, but the leading digit adds no value, so "\101"
	// gives 1 and "\7777" gives 077 followed by '7'.
	const Case cases[] = {
		{"a\\nb", "a\nb"},
		{"a\\x41", "aA"},
		{"\\x4g", std::string("\x04g")},
		{"\\X7f", "\x7f"},
		{"\\x123", "\x12" "3"},           // at most two digits
		{"\\xz", std::string("\0z", 2)},  // no digit: a zero byte
		{"\\x", std::string("\0", 1)},
		{"\\012", "\n"},
		{"\\101", "\x01"},                // the first octal digit carries no value
		{"\\0", std::string("\0", 1)},
		{"\\08", std::string("\0" "8", 2)},
		{"\\7777", std::string("\077" "7")},
		{"abc\\", "abc"},                 // a final backslash is dropped
		{"a\\\nb", "ab"},                 // line continuation
		{"\\a\\b\\c\\f\\n\\r\\t\\v", "\a\b\034\f\n\r\t\v"},
		{"\\?", "?"},
		{"\\\\", "\\"},
		{"\\\"q\\\"", "\"q\""},
		{"\\q", "q"},
		{"", ""},
	};
	// strbin1 builds a new string, while strbin rewrites the buffer in place and returns the
	// decoded length, which must be followed by a zero; no row decodes longer than its source, so
	// the 32-byte buffer holds both.
	for (const Case &c : cases)
	{
		EXPECT_EQ(Str(strbin1(c.text)), c.expected) << c.text;

		char buffer[32];
		strcpy(buffer, c.text);
		size_t length = strbin(buffer);
		EXPECT_EQ(std::string(buffer, length), c.expected) << c.text;
		EXPECT_EQ(buffer[length], '\0') << c.text;
	}
}

//==========================================================================
// Environment references and home directories
//==========================================================================

TEST(CmdlibEnv, ExpandEnvVars)
{
	// HOME, an unset variable, an empty variable and progdir are all pinned so the results do not
	// depend on the machine running the test.
	ScopedEnv home("HOME", "/home/u");
	ScopedEnv unset("THYRREL_UNSET_VAR", nullptr);
	ScopedEnv empty("THYRREL_EMPTY_VAR", "");
	ScopedProgdir dir("/opt/game/");

	struct Case
	{
		const char *text, *expected;
	};
	// The rows expect "$progdir" in any letter case to come from the global progdir rather than
	// the environment, a name to end at the first character that is not part of a name ('/', '.',
	// '$'), an unset or empty variable to expand to nothing, and a '$' with no name after it to
	// stay literal, so "$$HOME" gives "$/home/u".
	const Case cases[] = {
		{"$HOME/x", "/home/u/x"},
		{"$progdir/a", "/opt/game//a"},
		{"$PROGDIR", "/opt/game/"},
		{"$ProgDir.wad", "/opt/game/.wad"},
		{"cost: $", "cost: $"},
		{"$THYRREL_UNSET_VAR", ""},
		{"[$THYRREL_EMPTY_VAR]", "[]"},
		{"a$HOME$HOME", "a/home/u/home/u"},
		{"$$HOME", "$/home/u"},
		{"x$-y", "x$-y"},
		{"pre $HOME mid $HOME post", "pre /home/u mid /home/u post"},
		{"no references", "no references"},
		{"", ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Str(ExpandEnvVars(c.text)), c.expected) << c.text;
	// A null input gives an empty string rather than failing.
	EXPECT_EQ(Str(ExpandEnvVars(nullptr)), "");
}

TEST(CmdlibEnv, NicePathExpandsTheUsersHomeFromHome)
{
	ScopedEnv home("HOME", "/elsewhere");

	// A leading "~" alone or before '/' becomes HOME, and $ references are expanded after it, so
	// "~/$HOME" gives HOME, '/', HOME.
	EXPECT_EQ(Str(NicePath("~/games")), "/elsewhere/games");
	EXPECT_EQ(Str(NicePath("~")), "/elsewhere");
	EXPECT_EQ(Str(NicePath("~/$HOME")), "/elsewhere//elsewhere");
	EXPECT_EQ(Str(NicePath("$HOME/x")), "/elsewhere/x");
	EXPECT_EQ(Str(NicePath("plain/path")), "plain/path");
	EXPECT_EQ(Str(NicePath("")), "");
	EXPECT_EQ(Str(NicePath(nullptr)), "");
}

TEST(CmdlibEnv, NicePathFallsBackToThePasswordDatabaseWithoutHome)
{
	// The expected folder comes from the password entry for the running user; with HOME empty or
	// unset, NicePath must use that same entry.
	const std::string mine = HomeOf(getpwuid(getuid()));
	ASSERT_FALSE(mine.empty());
	// Both an empty and a missing HOME are tried, each in its own ScopedEnv, so HOME is restored
	// after every pass.
	for (const char *value : {"", static_cast<const char *>(nullptr)})
	{
		ScopedEnv home("HOME", value);
		EXPECT_EQ(Str(NicePath("~/games")), mine + "/games");
		EXPECT_EQ(Str(NicePath("~")), mine);
	}
}

TEST(CmdlibEnv, NicePathExpandsOtherUsersHomes)
{
	// The test needs a root entry in the password database and stops early when there is none.
	const std::string root = HomeOf(getpwnam("root"));
	ASSERT_FALSE(root.empty());
	ScopedEnv home("HOME", "/h");

	EXPECT_EQ(Str(NicePath("~root")), root);
	EXPECT_EQ(Str(NicePath("~root/x/$HOME")), root + "/x//h");
	// An unknown user leaves the '~' in place; references still expand.
	EXPECT_EQ(Str(NicePath("~no_such_user_thyrrel/a$HOME")), "~no_such_user_thyrrel/a/h");
	EXPECT_EQ(Str(NicePath("~no_such_user_thyrrel")), "~no_such_user_thyrrel");
}

//==========================================================================
// Wildcards and natural order
//==========================================================================

TEST(CmdlibMatch, CheckWildcards)
{
	struct Case
	{
		const char *pattern, *text;
		bool expected;
	};
	// The rows expect case-blind matching, '?' to need exactly one character and '*' to match none
	// or more; the last two rows pair long texts with patterns that fail only at the end.
	const Case cases[] = {
		{"*.WAD", "game2.wad", true},
		{"g?me*", "GAME2", true},
		{"*?x", "abx", true},
		{"a?c", "ac", false},
		{"*", "", true},
		{"", "", true},
		{"", "a", false},
		{"?", "", false},
		{"a*", "a", true},
		{"*ab", "aab", true},
		{"*a*b", "xaxxb", true},
		{"a*b*c", "abXbc", true},
		{"*.wad", "game.wad.bak", false},
		{"*.wad", "wad", false},
		{"**x**", "x", true},
		{"m?p*", "map01", true},
		{"map0?", "map010", false},
		{"*a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
		{"a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(CheckWildcards(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
	// A null pattern or a null text counts as a match.
	EXPECT_TRUE(CheckWildcards(nullptr, "x"));
	EXPECT_TRUE(CheckWildcards("x", nullptr));
}

TEST(CmdlibMatch, NaturalOrderComparisons)
{
	struct Case
	{
		const char *a, *b;
		int caseless, exact;
	};
	// Digit runs compare by value ("x9" before "x10"), but a run with a leading zero compares like
	// a fraction, which puts "map01" before "map2" and "file007" before "file7"; in these rows
	// strnatcmp differs from the caseless form only where letters differ in case.
	const Case cases[] = {
		{"map01", "MAP2", -1, 1},     // 'm' > 'M' when case counts
		{"MAP2", "map10", -1, -1},
		{"map01", "map2", -1, -1},    // a leading zero compares as a fraction
		{"x9", "x10", -1, -1},
		{"a", "A", 0, 1},
		{"x 1", "x1", 0, 0},          // whitespace is skipped
		{"file007", "file7", -1, -1},
		{"abc", "abcd", -1, -1},
		{"a100b", "a100c", -1, -1},
		{"a2b", "a10a", -1, -1},
		{"", "", 0, 0},
		{"same", "same", 0, 0},
	};
	// Each row is checked both ways round, and results must be exactly -1, 0 or 1: swapping the
	// arguments must negate the result, not just flip its sign.
	for (const Case &c : cases)
	{
		EXPECT_EQ(strnatcasecmp(c.a, c.b), c.caseless) << c.a << " / " << c.b;
		EXPECT_EQ(strnatcasecmp(c.b, c.a), -c.caseless) << c.b << " / " << c.a;
		EXPECT_EQ(strnatcmp(c.a, c.b), c.exact) << c.a << " / " << c.b;
		EXPECT_EQ(strnatcmp(c.b, c.a), -c.exact) << c.b << " / " << c.a;
	}
}

TEST(CmdlibMatch, NaturalOrderSortsMapNames)
{
	// The sorted order mixes upper and lower case names freely and puts a bare "map" before any
	// numbered map.
	std::vector<std::string> names = {"map10", "MAP2", "map01", "e1m10", "E1M9", "map1", "map"};
	std::sort(names.begin(), names.end(),
		[](const std::string &a, const std::string &b) { return strnatcasecmp(a.c_str(), b.c_str()) < 0; });
	EXPECT_THAT(names, testing::ElementsAre("E1M9", "e1m10", "map", "map01", "map1", "MAP2", "map10"));
}

//==========================================================================
// Files and directories
//==========================================================================

TEST(CmdlibFiles, ExistenceTests)
{
	TempDir tmp;
	tmp.Write("file.txt", "x");
	std::filesystem::create_directory(tmp.File("dir"));

	struct Case
	{
		std::string path;
		bool file, entry;
	};
	// The table expects FileExists to be true only for a regular file and DirEntryExists for any
	// entry including a folder; an empty path gives false for both.
	const Case cases[] = {
		{tmp.File("file.txt"), true, true},
		{tmp.File("dir"), false, true},
		{tmp.File("missing"), false, false},
		{"", false, false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(FileExists(c.path.c_str()), c.file) << c.path;
		EXPECT_EQ(DirEntryExists(c.path.c_str()), c.entry) << c.path;
	}
	EXPECT_FALSE(FileExists(nullptr));
	EXPECT_FALSE(DirEntryExists(nullptr));
}

TEST(CmdlibFiles, FileLengthKeepsThePosition)
{
	TempDir tmp;
	tmp.Write("data.bin", std::string(1234, 'z'));
	FILE *f = fopen(tmp.File("data.bin").c_str(), "rb");
	ASSERT_NE(f, nullptr);
	// Seeking to 10 first shows the length is measured without moving the position: it is neither
	// left at the end nor reset to zero.
	fseek(f, 10, SEEK_SET);
	EXPECT_EQ(Q_filelength(f), 1234);
	EXPECT_EQ(ftell(f), 10);
	fclose(f);
}

TEST(CmdlibFiles, CreatePathMakesEveryMissingDirectory)
{
	TempDir tmp;
	std::filesystem::create_directory(tmp.File("have"));
	// The umask is cleared while the paths are made, so the 0755 checked below is the mode
	// CreatePath asks for, not one trimmed by the caller's mask; it is restored before any ASSERT
	// can return.
	mode_t oldmask = umask(0);
	CreatePath(tmp.File("have/a/b/c").c_str());
	// A trailing '/' and a doubled '/' must neither fail nor create empty-named folders.
	CreatePath(tmp.File("trailing/x/").c_str());
	CreatePath(tmp.File("dbl//slash").c_str());
	umask(oldmask);

	for (const char *dir : {"have/a", "have/a/b", "have/a/b/c", "trailing", "trailing/x", "dbl", "dbl/slash"})
	{
		struct stat info;
		ASSERT_EQ(stat(tmp.File(dir).c_str(), &info), 0) << dir;
		EXPECT_TRUE(S_ISDIR(info.st_mode)) << dir;
		EXPECT_EQ(info.st_mode & 0777, 0755u) << dir;
	}
}

TEST(CmdlibFiles, CreatePathStopsSilentlyAtAFile)
{
	TempDir tmp;
	tmp.Write("blocker", "x");
	// A regular file in the way ends the walk: nothing below it is made and no error is reported.
	CreatePath(tmp.File("blocker/sub/deeper").c_str());
	EXPECT_TRUE(FileExists(tmp.File("blocker").c_str()));
	EXPECT_FALSE(DirEntryExists(tmp.File("blocker/sub").c_str()));

	// "/" and "" must return without making anything.
	CreatePath("/"); // nothing to do
	CreatePath("");
}

TEST(CmdlibFiles, CreatePathTakesRelativePaths)
{
	TempDir tmp;
	char *cwd = getcwd(nullptr, 0);
	ASSERT_EQ(chdir(tmp.Path().c_str()), 0);
	CreatePath("rel/one/two");
	// The result is stored and the old working folder restored before the EXPECT, so a failing
	// check cannot leave the process inside the temporary folder.
	bool made = std::filesystem::is_directory("rel/one/two");
	ASSERT_EQ(chdir(cwd), 0);
	free(cwd);
	EXPECT_TRUE(made);
}

TEST(CmdlibFiles, ScanDirectoryListsTheTreeEachDirectoryBeforeItsContents)
{
	TempDir tmp;
	tmp.Write("top/a.txt", "a");
	tmp.Write("top/.hidden", "h");
	tmp.Write("top/.hiddendir/x", "x");
	tmp.Write("top/sub/b.txt", "b");
	tmp.Write("top/sub/.h2", "h");
	tmp.Write("top/sub/deeper/c.txt", "c");
	std::filesystem::create_directory(tmp.File("top/sub/empty"));
	// A link back to an ancestor, and a link to a file: both are listed as
	// entries of their own, never descended into.
	std::filesystem::create_directory_symlink(tmp.File("top"), tmp.File("top/sub/loop"));
	std::filesystem::create_symlink(tmp.File("top/a.txt"), tmp.File("top/filelink"));

	TArray<FFileList> list;
	// An entry pushed beforehand must survive, showing ScanDirectory appends to the list instead
	// of clearing it.
	list.Push({FString("kept"), false});
	// The base ends in '/' and every listed name must start with it exactly; it is stripped to
	// compare relative names.
	const std::string base = tmp.File("top/");
	ScanDirectory(list, base.c_str());

	ASSERT_GE(list.Size(), 1u);
	EXPECT_EQ(Str(list[0].Filename), "kept");

	std::map<std::string, bool> found;
	std::vector<std::string> order;
	for (unsigned i = 1; i < list.Size(); i++)
	{
		std::string name = Str(list[i].Filename);
		ASSERT_EQ(name.compare(0, base.size(), base), 0) << name;
		name = name.substr(base.size());
		// emplace fails on a repeated key, which catches an entry listed twice.
		EXPECT_TRUE(found.emplace(name, list[i].isDirectory).second) << "listed twice: " << name;
		order.push_back(name);
	}
	// Hidden entries, whose names start with '.', are expected to be skipped along with everything
	// beneath them, and both links are listed with isDirectory false.
	const std::map<std::string, bool> expected = {
		{"a.txt", false}, {"filelink", false}, {"sub", true}, {"sub/b.txt", false},
		{"sub/deeper", true}, {"sub/deeper/c.txt", false}, {"sub/empty", true}, {"sub/loop", false},
	};
	EXPECT_EQ(found, expected);

	// A directory's contents follow it at once, before any of its siblings.
	for (size_t i = 0; i < order.size(); i++)
	{
		if (!found[order[i]])
			continue;
		std::string prefix = order[i] + "/";
		// j walks past the run of entries under this folder that follow it directly; any entry
		// still under it after that run would mean its contents were split by a sibling.
		size_t j = i + 1;
		while (j < order.size() && order[j].compare(0, prefix.size(), prefix) == 0)
			j++;
		for (size_t k = j; k < order.size(); k++)
			EXPECT_NE(order[k].compare(0, prefix.size(), prefix), 0) << order[k] << " apart from " << order[i];
	}
}

TEST(CmdlibFiles, ScanDirectoryOfAMissingDirectoryAddsNothing)
{
	TempDir tmp;
	TArray<FFileList> list;
	// A missing folder leaves the list empty rather than failing.
	ScanDirectory(list, tmp.File("nowhere/").c_str());
	EXPECT_EQ(list.Size(), 0u);
}

// A name a writer might have used for its temporary file, planted as a link,
// is neither written through nor touched.
TEST(CmdlibFiles, FileReplacementDoesNotFollowAPlantedLink)
{
	TempDir tmp;
	tmp.Write("victim", "untouched");
	tmp.Write("save", "old");
	// Both a fixed ".tmp" name and an unfilled mkstemp-style pattern are planted as links to
	// victim before the write.
	for (const char *planted : {"save.tmp", "save.XXXXXX"})
		ASSERT_EQ(symlink(tmp.File("victim").c_str(), tmp.File(planted).c_str()), 0) << planted;

	ASSERT_TRUE(Replace(tmp.File("save"), "new"));
	EXPECT_EQ(tmp.Read("victim"), "untouched");
	EXPECT_EQ(tmp.Read("save"), "new");
	struct stat info;
	ASSERT_EQ(lstat(tmp.File("save").c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	// The planted links remain and no other temporary file is left: the folder holds only these
	// four names.
	EXPECT_EQ(FolderEntries(tmp.Path()), (std::vector<std::string>{"save", "save.XXXXXX", "save.tmp", "victim"}));
}

// A file reached through a link is replaced where the link points, and the
// link stays a link.
TEST(CmdlibFiles, FileReplacementReplacesWhereALinkPoints)
{
	TempDir tmp;
	tmp.Write("real/save", "old");
	ASSERT_EQ(symlink(tmp.File("real/save").c_str(), tmp.File("link").c_str()), 0);

	ASSERT_TRUE(Replace(tmp.File("link"), "new"));
	struct stat info;
	ASSERT_EQ(lstat(tmp.File("link").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	EXPECT_EQ(tmp.Read("real/save"), "new");
	// Only save remains in real/, so no temporary file is left beside the target either.
	EXPECT_EQ(FolderEntries(tmp.File("real")), std::vector<std::string>{"save"});
}

TEST(CmdlibFiles, FileReplacementKeepsTheOldPermissions)
{
	// Modes such as 0640 and 0604 are not what a usual umask gives a new file, so the result can
	// only match if the old mode is copied.
	for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604), mode_t(0750)})
	{
		TempDir tmp;
		tmp.Write("save", "old");
		ASSERT_EQ(chmod(tmp.File("save").c_str(), mode), 0);
		ASSERT_TRUE(Replace(tmp.File("save"), "new"));
		EXPECT_EQ(ModeOf(tmp.File("save")), mode) << std::oct << mode;
		EXPECT_EQ(tmp.Read("save"), "new");
	}
}

// A new file gets what open(..., 0666) would have given it, not mkstemp's
// private 0600.
TEST(CmdlibFiles, FileReplacementGivesANewFileTheUmaskMode)
{
	struct Case
	{
		mode_t mask, expected;
	};
	// Each expected mode is 0666 with the mask bits cleared: 0666 & ~022 is 0644, 0666 & ~077 is
	// 0600. The mask is restored before ASSERT can return.
	for (const Case &c : {Case{022, 0644}, Case{027, 0640}, Case{077, 0600}, Case{002, 0664}})
	{
		TempDir tmp;
		mode_t old = umask(c.mask);
		bool written = Replace(tmp.File("fresh"), "new");
		umask(old);
		ASSERT_TRUE(written) << std::oct << c.mask;
		EXPECT_EQ(ModeOf(tmp.File("fresh")), c.expected) << std::oct << c.mask;
		EXPECT_EQ(FolderEntries(tmp.Path()), std::vector<std::string>{"fresh"});
	}
}

// However the writing ends short of a commit, the old file stays as it was,
// no temporary file is left and errno still names the cause.
TEST(CmdlibFiles, FileReplacementLeftUncommittedKeepsTheOldFile)
{
	TempDir tmp;
	tmp.Write("save", "old");
	std::string path = tmp.File("save");

	{
		// Dropped without Commit or Discard, so the destructor alone must clean up.
		FFileReplacement dropped(path.c_str());
		ASSERT_NE(dropped.File(), nullptr);
		fputs("half", dropped.File());
	}
	EXPECT_EQ(tmp.Read("save"), "old");
	EXPECT_EQ(FolderEntries(tmp.Path()), std::vector<std::string>{"save"});

	FFileReplacement discarded(path.c_str());
	ASSERT_NE(discarded.File(), nullptr);
	fputs("half", discarded.File());
	// errno is set by hand just before Discard to check that the cleanup does not overwrite it.
	errno = ENOSPC;
	discarded.Discard();
	EXPECT_EQ(errno, ENOSPC);
	// Discard also closes the stream, so File() is null afterwards.
	EXPECT_EQ(discarded.File(), nullptr);
	EXPECT_EQ(tmp.Read("save"), "old");
	EXPECT_EQ(FolderEntries(tmp.Path()), std::vector<std::string>{"save"});
}

TEST(CmdlibFiles, FileReplacementFailuresKeepTheOldFileAndTheError)
{
	TempDir tmp;
	tmp.Write("save", "old");
	tmp.Write("folder/inside", "x");

	// The folder is missing: nothing is made.
	errno = 0;
	// The constructor fails when the folder is missing, leaving File() null and errno at ENOENT.
	FFileReplacement nowhere(tmp.File("missing/save").c_str());
	EXPECT_EQ(nowhere.File(), nullptr);
	EXPECT_EQ(errno, ENOENT);

	// The rename fails: a file cannot replace a folder.
	errno = 0;
	// Writing the temporary file succeeds, so EISDIR comes from the final rename, and the folder's
	// contents are left alone.
	EXPECT_FALSE(Replace(tmp.File("folder"), "new"));
	EXPECT_EQ(errno, EISDIR);
	EXPECT_EQ(tmp.Read("folder/inside"), "x");

	// The last bytes cannot be written (a full disk, here the file size
	// limit): the flush in the commit fails.
	auto oldhandler = signal(SIGXFSZ, SIG_IGN);
	rlimit oldlimit;
	getrlimit(RLIMIT_FSIZE, &oldlimit);
	rlimit limit = oldlimit;
	// Only the soft limit drops to 2 bytes, below the length of the text; with SIGXFSZ ignored,
	// going over it makes the write fail with EFBIG instead of ending the process.
	limit.rlim_cur = 2;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	bool committed;
	int error;
	{
		FFileReplacement full(tmp.File("save").c_str());
		// Each step runs only if the one before succeeded; stdio can buffer the text so fputs
		// still succeeds, leaving the failure to the flush in Commit. errno is read before the
		// destructor's cleanup runs.
		committed = full.File() != nullptr && fputs("longer than the limit", full.File()) >= 0 && full.Commit();
		error = errno;
	}
	// The limit and handler are put back before the EXPECTs so a failed check cannot leave later
	// tests limited.
	setrlimit(RLIMIT_FSIZE, &oldlimit);
	signal(SIGXFSZ, oldhandler);
	EXPECT_FALSE(committed);
	EXPECT_EQ(error, EFBIG);

	EXPECT_EQ(tmp.Read("save"), "old");
	EXPECT_EQ(FolderEntries(tmp.Path()), (std::vector<std::string>{"folder", "save"}));
}

TEST(CmdlibFiles, TempFileNameIsUniqueAndRemovedAtTheEnd)
{
	TempDir tmp;
	// TMPDIR points at the test's own folder so the made names can be checked against it.
	ScopedEnv env("TMPDIR", tmp.Path().c_str());
	std::string first, second;
	{
		// Two names with the same prefix, alive at once, must differ.
		FTempFileName a("ymid"), b("ymid");
		ASSERT_NE(a.GetName(), nullptr);
		ASSERT_NE(b.GetName(), nullptr);
		first = a.GetName();
		second = b.GetName();
		EXPECT_NE(first, second);
		EXPECT_EQ(Str(ExtractFilePath(first.c_str())), tmp.Path() + "/");
		EXPECT_THAT(Str(ExtractFileBase(first.c_str(), true)), testing::StartsWith("ymid"));

		// The object converts to a path for fopen; the file written here must be removed by the
		// destructor, as must the unused second name.
		FILE *f = fopen(a, "wb");
		ASSERT_NE(f, nullptr);
		fputs("music", f);
		fclose(f);
	}
	EXPECT_FALSE(DirEntryExists(first.c_str()));
	EXPECT_FALSE(DirEntryExists(second.c_str()));
}

TEST(CmdlibFiles, TempFileNameWithoutAUsableTmpdirUsesTheSystemDirectory)
{
	// A TMPDIR that does not exist is passed over and the name is placed in P_tmpdir instead.
	ScopedEnv env("TMPDIR", "/nonexistent/thyrrel");
	FTempFileName name("tst");
	ASSERT_NE(name.GetName(), nullptr);
	EXPECT_EQ(Str(ExtractFilePath(name.GetName())), std::string(P_tmpdir) + "/");
}

//==========================================================================
// Formatting
//==========================================================================

TEST(CmdlibFormat, FormatGUID)
{
	// Data1 prints as eight hex digits, Data2 and Data3 as four each, and the eight bytes as a
	// group of two and a group of six, lowercase, in braces: 38 characters with the dashes.
	const _GUID guid = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
	char buffer[64];
	EXPECT_EQ(FormatGUID(buffer, sizeof(buffer), guid), 38);
	EXPECT_STREQ(buffer, "{01234567-89ab-cdef-0123-456789abcdef}");

	// Small values are zero-padded to their full width.
	const _GUID small = {0x1, 0x2, 0x3, {0, 1, 2, 3, 4, 5, 6, 7}};
	FormatGUID(buffer, sizeof(buffer), small);
	EXPECT_STREQ(buffer, "{00000001-0002-0003-0001-020304050607}");

	// A 10-byte buffer keeps nine characters and the terminator, so the output is cut but still
	// terminated.
	char tiny[10];
	EXPECT_EQ(FormatGUID(tiny, sizeof(tiny), guid), 38); // the full length, as mysnprintf reports it
	EXPECT_STREQ(tiny, "{01234567");
}

TEST(CmdlibFormat, MyasctimeGivesTheLocalTime)
{
	// Every second between the two time() readings is formatted with strftime, so the result
	// matches whichever second the call saw, even if the clock ticks over during it.
	time_t before = time(nullptr);
	const char *text = myasctime();
	time_t after = time(nullptr);

	EXPECT_THAT(text, testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
	std::vector<std::string> expected;
	for (time_t t = before; t <= after; t++)
	{
		char buf[50];
		strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", localtime(&t));
		expected.push_back(buf);
	}
	EXPECT_THAT(expected, testing::Contains(std::string(text)));
	EXPECT_EQ(myasctime(), text); // one static buffer
}
