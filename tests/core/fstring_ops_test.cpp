/*
 * Exercises FString's text operations: pieces, searching, character edits, stripping,
 * substitution, insertion, removal, splitting and number parsing, plus how FStrings behave inside
 * a TArray. Besides the resulting text, the tests check buffer identity and bookkeeping. Comparing
 * Data() with the shared empty buffer shows whether a result reused it. Reference counts and
 * capacities show when a buffer is copied, reused or sized to fit. ExpectEdit runs each mutating
 * call twice, once on a string that owns its buffer and once on a string whose buffer is shared
 * with a keeper copy, so copy-on-write is checked for every edit.
 */
#include "core/fstring.h"
#include "core/tarray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Tests compare Data() with this address to tell whether an operation handed back the shared empty
// buffer or allocated one of its own.
FStringData *Null()
{
	return &FString::NullString;
}

// Each std::string is built from the pointer and Len rather than from GetChars alone, so embedded
// NUL bytes still take part when whole token lists are compared.
std::vector<std::string> Pieces(const TArray<FString> &array)
{
	std::vector<std::string> out;
	for (const FString &s : array)
		out.emplace_back(s.GetChars(), s.Len());
	return out;
}

//==========================================================================
// Pieces

TEST(FStringOps, LeftRightMid)
{
	const FString s("abcdef");
	// Each piece is built once, when the array is initialized. The huge counts check clamping: in
	// Mid(2, ~size_t(0) - 1), 2 plus the count wraps to 0 in size_t, yet the expected result is
	// "cdef", so the count must be cut to the remaining length rather than added to the position.
	const struct { FString piece; const char *expected; } cases[] = {
		{ s.Left(3), "abc" },
		{ s.Left(6), "abcdef" },
		{ s.Left(100), "abcdef" },
		{ s.Left(0), "" },
		{ s.Right(2), "ef" },
		{ s.Right(100), "abcdef" },
		{ s.Right(0), "" },
		{ s.Mid(2, 2), "cd" },
		{ s.Mid(2), "cdef" },
		{ s.Mid(2, ~size_t(0)), "cdef" },
		{ s.Mid(2, ~size_t(0) - 1), "cdef" }, // position + count overflows
		{ s.Mid(5, 1), "f" },
		{ s.Mid(6, 1), "" },
		{ s.Mid(100, 3), "" },
		{ s.Mid(0, 0), "" },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.expected);
		EXPECT_STREQ(c.piece.GetChars(), c.expected);
		EXPECT_EQ(c.piece.Len(), strlen(c.expected));
		// Even pieces whose text equals the whole string, such as Left(6) or Right(100), must come
		// back in a buffer different from s's.
		EXPECT_NE(c.piece.Data(), s.Data());
	}
	// Left and Right always build a buffer; Mid past the end gives the
	// shared empty string.
	EXPECT_NE(s.Left(0).Data(), Null());
	EXPECT_NE(s.Right(0).Data(), Null());
	EXPECT_EQ(s.Mid(6, 3).Data(), Null());
	// Position 0 equals the length of an empty string, so this is also the past-the-end case.
	EXPECT_EQ(FString().Mid(0).Data(), Null());
}

//==========================================================================
// Searching

TEST(FStringOps, IndexOf)
{
	const FString s("abcabc");
	// A miss gives -1, and so does a start at or past the end for characters. Searching for '\0'
	// finds the terminator at index Len, which is 0 on the empty string. An empty pattern matches
	// at the start position.
	const struct { long got, expected; } cases[] = {
		{ s.IndexOf('b'), 1 },
		{ s.IndexOf('b', 2), 4 },
		{ s.IndexOf('b', 5), -1 },
		{ s.IndexOf('b', 6), -1 },
		{ s.IndexOf('b', 100), -1 },
		{ s.IndexOf('z'), -1 },
		{ s.IndexOf('\0'), 6 },
		{ s.IndexOf("ca"), 2 },
		{ s.IndexOf("bc", 2), 4 },
		{ s.IndexOf(FString("abc"), 1), 3 },
		{ s.IndexOf("abcd"), -1 },
		{ s.IndexOf("", 0), 0 },
		{ s.IndexOf("c", 6), -1 },
		{ FString().IndexOf(""), 0 },
		{ FString().IndexOf('\0'), 0 },
		{ FString().IndexOf('a'), -1 },
		{ s.IndexOfAny("xc"), 2 },
		{ s.IndexOfAny(FString("cb"), 3), 4 },
		{ s.IndexOfAny("xyz"), -1 },
		{ s.IndexOfAny("a", 6), -1 },
	};
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		// The table holds only numbers, so the index is what identifies a failing row.
		SCOPED_TRACE(i);
		EXPECT_EQ(cases[i].got, cases[i].expected);
	}
}

TEST(FStringOps, LastIndexOf)
{
	const FString s("abcabc");
	// The character forms search strictly before the given position: ('a', 3) skips index 3 and
	// finds 0, positions past the end are clamped, and positions of 0 or below give -1. For the
	// text forms, the match must end before the position. ("abc", 5) rejects the match at 3..5 and
	// reports 2; ("abz", 6, 2) uses only "ab" and reports 4. An empty pattern gives -1 here,
	// unlike IndexOf.
	const struct { long got, expected; } cases[] = {
		{ s.LastIndexOf('a'), 3 },
		{ s.LastIndexOf('a', 3), 0 },
		{ s.LastIndexOf('a', 4), 3 },
		{ s.LastIndexOf('c', 100), 5 },
		{ s.LastIndexOf('a', 0), -1 },
		{ s.LastIndexOf('a', -5), -1 },
		{ s.LastIndexOf('z'), -1 },
		{ s.LastIndexOfAny("ab"), 4 },
		{ s.LastIndexOfAny(FString("xa")), 3 },
		{ s.LastIndexOfAny("c", 5), 2 },
		{ s.LastIndexOfAny("xyz"), -1 },
		{ s.LastIndexOfAny(""), -1 },
		// The text forms report the index of the match's last character.
		{ s.LastIndexOf("ab"), 4 },
		{ s.LastIndexOf("bc"), 5 },
		{ s.LastIndexOf(FString("abc")), 5 },
		{ s.LastIndexOf("abc", 5), 2 },
		{ s.LastIndexOf("abc", 6), 5 },
		{ s.LastIndexOf("abc", 2), -1 },
		{ s.LastIndexOf(FString("ca"), 100), 3 },
		{ s.LastIndexOf("abcabcd"), -1 },
		{ s.LastIndexOf("cx"), -1 },
		{ s.LastIndexOf("abz", 6, 2), 4 },
		{ s.LastIndexOf(""), -1 },
		{ FString().LastIndexOf("a"), -1 },
	};
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(cases[i].got, cases[i].expected);
	}

	// A NUL inside the string is not taken for the set's terminator.
	FString embedded("a\0b", 3);
	// The search covers Len bytes, so the NUL at index 1 is examined, but it does not match, and
	// the 'a' at index 0 is reported.
	EXPECT_EQ(embedded.LastIndexOfAny("a"), 0);
}

//==========================================================================
// Case and character replacement

// Runs an edit on an unshared string and on one that shares its buffer; both
// must give the same text, and the sharer must keep the original.
template <class Edit> void ExpectEdit(const char *before, const char *expected, Edit edit)
{
	// The trace names the transformation, so the loops in the callers show which row failed.
	SCOPED_TRACE(std::string(before) + " -> " + expected);
	FString alone(before);
	edit(alone);
	EXPECT_STREQ(alone.GetChars(), expected);
	EXPECT_EQ(alone.Len(), strlen(expected));

	FString shared(before);
	// The keeper shares the buffer, so the edit must copy before writing, or the keeper would see
	// the change.
	FString keeper = shared;
	edit(shared);
	EXPECT_STREQ(shared.GetChars(), expected);
	EXPECT_EQ(shared.Len(), strlen(expected));
	EXPECT_STREQ(keeper.GetChars(), before);
	// A count below 1 would mean the edit left a buffer locked, since locking makes the count
	// negative.
	EXPECT_GE(shared.Data()->RefCount, 1);
	EXPECT_GE(keeper.Data()->RefCount, 1);
}

TEST(FStringOps, CaseChanges)
{
	// Digits, punctuation, spaces and the non-ASCII byte \xC4 must come out unchanged; only ASCII
	// letters change case.
	ExpectEdit("Hello, World 9\xC4", "HELLO, WORLD 9\xC4", [](FString &s) { s.ToUpper(); });
	ExpectEdit("Hello, World 9\xC4", "hello, world 9\xC4", [](FString &s) { s.ToLower(); });
	ExpectEdit("Hello, World 9\xC4", "hELLO, wORLD 9\xC4", [](FString &s) { s.SwapCase(); });

	FString empty;
	empty.ToUpper();
	// Editing the empty string must not allocate; it stays on the shared empty buffer.
	EXPECT_EQ(empty.Data(), Null());
}

TEST(FStringOps, EditsUnlockTheBuffer)
{
	FString s("abc");
	s.ToUpper();
	// Each edit must leave the count at exactly 1, so any internal lock is released. The text goes
	// "ABC", then "AxxC", then "AC".
	EXPECT_EQ(s.Data()->RefCount, 1);
	s.Substitute("B", "xx");
	EXPECT_EQ(s.Data()->RefCount, 1);
	s.StripChars('x');
	EXPECT_EQ(s.Data()->RefCount, 1);
	EXPECT_STREQ(s.GetChars(), "AC");
}

TEST(FStringOps, ReplaceStripAndMergeChars)
{
	ExpectEdit("a.b.c", "a/b/c", [](FString &s) { s.ReplaceChars('.', '/'); });
	// A NUL, an empty set or a null set replaces nothing.
	ExpectEdit("a.b.c", "a.b.c", [](FString &s) { s.ReplaceChars('\0', '/'); });
	ExpectEdit("a.b,c", "a_b_c", [](FString &s) { s.ReplaceChars(".,", '_'); });
	ExpectEdit("a.b,c", "a.b,c", [](FString &s) { s.ReplaceChars("", '_'); });
	ExpectEdit("a.b,c", "a.b,c", [](FString &s) { s.ReplaceChars(static_cast<const char *>(nullptr), '_'); });

	// Every occurrence is removed, not just the runs at the ends.
	ExpectEdit("a b  c ", "abc", [](FString &s) { s.StripChars(' '); });
	ExpectEdit("a b", "a b", [](FString &s) { s.StripChars('\0'); });
	ExpectEdit("a-b_c-", "abc", [](FString &s) { s.StripChars("-_"); });
	ExpectEdit("----", "", [](FString &s) { s.StripChars('-'); });
	ExpectEdit("a-b", "a-b", [](FString &s) { s.StripChars(""); });

	// Each run becomes one replacement character, including runs at the start and end.
	ExpectEdit("a   b", "a_b", [](FString &s) { s.MergeChars(' ', '_'); });
	ExpectEdit("  a b  ", "_a_b_", [](FString &s) { s.MergeChars(' ', '_'); });
	// With one argument, each run collapses to a single copy of the character itself.
	ExpectEdit("a//b///c", "a/b/c", [](FString &s) { s.MergeChars('/'); });
	// Spaces and tabs mixed in one run still count as a single run.
	ExpectEdit("a \t b\t", "a_b_", [](FString &s) { s.MergeChars(" \t", '_'); });
	ExpectEdit("abc", "abc", [](FString &s) { s.MergeChars(" ", '_'); });
}

TEST(FStringOps, ShorteningInPlaceKeepsTheBuffer)
{
	FString s("a   b   c");
	FStringData *buffer = s.Data();
	s.MergeChars(' ', '_');
	EXPECT_EQ(s.Data(), buffer);
	// "a   b   c" has 9 characters and an exact-fit capacity of 11. Merging shortens it to 5 in
	// place, and the capacity is not reduced.
	EXPECT_EQ(s.Data()->Capacity, 11u);
	s.StripChars('_');
	EXPECT_EQ(s.Data(), buffer);
	EXPECT_STREQ(s.GetChars(), "abc");
}

//==========================================================================
// Stripping at the ends

TEST(FStringOps, StripWhitespace)
{
	// The columns give the result of StripLeft, StripRight and StripLeftRight for each input.
	const struct { const char *before, *left, *right, *both; } cases[] = {
		{ "  a b  ", "a b  ", "  a b", "a b" },
		{ "\t\n\v\f\rx\r\n", "x\r\n", "\t\n\v\f\rx", "x" },
		{ "   ", "", " ", "" },   // StripRight never looks at the first character
		{ "a  ", "a  ", "a", "a" },
		{ " ", "", " ", "" },
		{ "a", "a", "a", "a" },
		{ "ab", "ab", "ab", "ab" },
		{ "", "", "", "" },
	};
	for (auto &c : cases)
	{
		ExpectEdit(c.before, c.left, [](FString &s) { s.StripLeft(); });
		ExpectEdit(c.before, c.right, [](FString &s) { s.StripRight(); });
		ExpectEdit(c.before, c.both, [](FString &s) { s.StripLeftRight(); });
	}
}

TEST(FStringOps, StripSets)
{
	ExpectEdit("--a-b--", "a-b--", [](FString &s) { s.StripLeft("-"); });
	ExpectEdit("--a-b--", "--a-b", [](FString &s) { s.StripRight(FString("-")); });
	ExpectEdit("-_a-b_-", "a-b", [](FString &s) { s.StripLeftRight("_-"); });
	// As with whitespace, StripRight leaves the first character alone, so one '-' remains, while
	// StripLeftRight empties the string.
	ExpectEdit("----", "-", [](FString &s) { s.StripRight("-"); });
	ExpectEdit("----", "", [](FString &s) { s.StripLeftRight(FString("-")); });
	ExpectEdit("--a--", "--a--", [](FString &s) { s.StripLeftRight(""); });
	ExpectEdit("  a  ", "  a  ", [](FString &s) { s.StripLeft(static_cast<const char *>(nullptr)); });
}

TEST(FStringOps, StrippingNothingChangesNothing)
{
	FString s("abc");
	FString other = s;
	s.StripLeftRight();
	// When nothing is stripped, no copy is made, and both owners still hold the same buffer.
	EXPECT_EQ(s.Data(), other.Data());
	EXPECT_EQ(s.Data()->RefCount, 2);
}

TEST(FStringOps, StrippingAnUnsharedStringShiftsInPlace)
{
	FString s("   some text   ");
	FStringData *buffer = s.Data();
	uint32_t capacity = buffer->Capacity;
	s.StripLeftRight();
	EXPECT_EQ(s.Data(), buffer);
	// For an unshared buffer, the text is moved to the front of the same block.
	EXPECT_EQ(s.Data()->Capacity, capacity);
	EXPECT_STREQ(s.GetChars(), "some text");

	// A shared one gets an exact-fit buffer.
	FString t("   some text   ");
	FString keeper = t;
	t.StripLeftRight();
	// "some text" has 9 characters, whose exact-fit capacity is 11, not the 15-character
	// original's size.
	EXPECT_EQ(t.Data()->Capacity, 11u);
	EXPECT_STREQ(keeper.GetChars(), "   some text   ");
}

//==========================================================================
// Substitution

TEST(FStringOps, Substitute)
{
	// Matching runs left to right without overlaps, and inserted text is not rescanned. "aaa" with
	// a→aa yields six a's, and with aa→b yields "ba". The longer replacements force the buffer to
	// grow.
	const struct { const char *before, *from, *to, *after; } cases[] = {
		{ "aaa", "a", "aa", "aaaaaa" },
		{ "aaaa", "aa", "a", "aa" },
		{ "abcabc", "bc", "", "aa" },
		{ "abcabc", "abc", "xyz", "xyzxyz" },
		{ "the cat sat", "at", "og", "the cog sog" },
		{ "aaa", "aa", "b", "ba" },
		{ "nothing here", "xyz", "abc", "nothing here" },
		{ "$HOME/dir", "$HOME", "/home/user/longer", "/home/user/longer/dir" },
		{ "x", "x", "0123456789012345678901234567890123456789", "0123456789012345678901234567890123456789" },
		{ "", "a", "b", "" },
	};
	for (auto &c : cases)
	{
		// Each row is checked through all four combinations of C-string and FString arguments.
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Substitute(c.from, c.to); });
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Substitute(FString(c.from), FString(c.to)); });
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Substitute(FString(c.from), c.to); });
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Substitute(c.from, FString(c.to)); });
	}
	// The counted form takes the lengths as given.
	ExpectEdit("a-b-c", "a+-b+-c", [](FString &s) { s.Substitute("-x", "+-y", 1, 2); });
}

TEST(FStringOps, SubstituteWithAnEmptyPatternDoesNothing)
{
	FString s("abc");
	// An empty pattern changes nothing and must not leave the buffer locked.
	s.Substitute("", "x");
	EXPECT_STREQ(s.GetChars(), "abc");
	EXPECT_EQ(s.Data()->RefCount, 1);
}

TEST(FStringOps, SubstituteWithTextsFromTheStringItself)
{
	FString s("ab-ab");
	// The pattern points into s's own buffer, with a count of 2 giving "ab". The expected "x-x"
	// requires the pattern to be read correctly even though the buffer is rewritten during the
	// call.
	s.Substitute(s.GetChars(), "x", 2, 1);
	EXPECT_STREQ(s.GetChars(), "x-x");

	FString t("ab");
	// The replacement is t itself, so "b" becomes "ab" as it was before the edit, giving "aab".
	t.Substitute("b", t);
	EXPECT_STREQ(t.GetChars(), "aab");

	FString u("abcabc");
	u.Substitute(u, u);
	EXPECT_STREQ(u.GetChars(), "abcabc");
}

//==========================================================================
// Insertion and removal

TEST(FStringOps, Insert)
{
	// An index past the end appends, and an empty text changes nothing. The 40-character text
	// cannot fit the old block.
	const struct { const char *before; size_t index; const char *text, *after; } cases[] = {
		{ "abcdef", 3, "XY", "abcXYdef" },
		{ "abcdef", 0, "XY", "XYabcdef" },
		{ "abcdef", 5, "XY", "abcdeXYf" },
		{ "abcdef", 6, "XY", "abcdefXY" },
		{ "abcdef", 100, "xyz", "abcdefxyz" },
		{ "abcdef", 2, "", "abcdef" },
		{ "", 0, "new", "new" },
		{ "ab", 1, "0123456789012345678901234567890123456789", "a0123456789012345678901234567890123456789b" },
	};
	for (auto &c : cases)
	{
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Insert(c.index, c.text); });
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Insert(c.index, FString(c.text)); });
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Insert(c.index, c.text, strlen(c.text)); });
	}
	FString s("abc");
	// A null text inserts nothing.
	s.Insert(1, static_cast<const char *>(nullptr));
	EXPECT_STREQ(s.GetChars(), "abc");
}

TEST(FStringOps, InsertingAStringIntoItself)
{
	FString s("abcd");
	// The inserted text is the original "abcd", placed between "ab" and "cd".
	s.Insert(2, s);
	EXPECT_STREQ(s.GetChars(), "ababcdcd");

	FString t("0123456789");
	// The source is t's own "789". It must be read before the text shifts, giving "0" + "789" +
	// "123456789".
	t.Insert(1, t.GetChars() + 7, 3);
	EXPECT_STREQ(t.GetChars(), "0789123456789");
}

TEST(FStringOps, Remove)
{
	// Counts are clamped to what remains, including ~size_t(0), where index plus count would wrap.
	// An index at or past the end removes nothing.
	const struct { const char *before; size_t index, count; const char *after; } cases[] = {
		{ "abcdefg", 2, 3, "abfg" },
		{ "abcdefg", 0, 1, "bcdefg" },
		{ "abcdefg", 6, 1, "abcdef" },
		{ "abcdefg", 3, 100, "abc" },
		{ "abcdefg", 3, ~size_t(0), "abc" },
		{ "abcdefg", 7, 1, "abcdefg" },
		{ "abcdefg", 100, 1, "abcdefg" },
		{ "abcdefg", 2, 0, "abcdefg" },
		{ "0123456789", 0, 100, "" },
	};
	for (auto &c : cases)
		ExpectEdit(c.before, c.after, [&c](FString &s) { s.Remove(c.index, c.count); });

	FString all("0123456789");
	all.Remove(0, 100);
	// Removing every character gives the shared empty buffer, not an empty private block.
	EXPECT_EQ(all.Data(), Null());

	// In place, the bytes freed at the end become NULs.
	FString s("abcdefg");
	FStringData *buffer = s.Data();
	s.Remove(2, 3);
	EXPECT_EQ(s.Data(), buffer);
	// Eight bytes are compared: the four remaining characters, then NULs over the old length and
	// its terminator.
	EXPECT_EQ(memcmp(s.GetChars(), "abfg\0\0\0\0", 8), 0);
}

//==========================================================================
// Splitting

TEST(FStringOps, Split)
{
	using V = std::vector<std::string>;
	// The columns give the tokens with empty ones skipped and with them kept. Kept, "" yields one
	// empty token and "," yields two.
	const struct { const char *text, *delimiter; V skipping, keeping; } cases[] = {
		{ "a,,b", ",", { "a", "b" }, { "a", "", "b" } },
		{ "a,", ",", { "a" }, { "a", "" } },
		{ ",a", ",", { "a" }, { "", "a" } },
		{ "a", ",", { "a" }, { "a" } },
		{ "", ",", {}, { "" } },
		{ ",", ",", {}, { "", "" } },
		{ "one::two::", "::", { "one", "two" }, { "one", "two", "" } },
		{ "a:b:c", ":", { "a", "b", "c" }, { "a", "b", "c" } },
		// An empty delimiter splits nothing.
		{ "abc", "", { "abc" }, { "abc" } },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.text) + " on " + c.delimiter);
		const FString s(c.text);
		EXPECT_EQ(Pieces(s.Split(c.delimiter, FString::SkipEmptyTokens)), c.skipping);
		EXPECT_EQ(Pieces(s.Split(FString(c.delimiter), FString::KeepEmptyTokens)), c.keeping);
		// With no mode given, empty tokens are kept.
		EXPECT_EQ(Pieces(s.Split(c.delimiter)), c.keeping);
		// Any mode other than keeping skips.
		EXPECT_EQ(Pieces(s.Split(c.delimiter, FString::EmptyTokenType(7))), c.skipping);
	}
}

TEST(FStringOps, SplitAppendsToTheGivenArray)
{
	TArray<FString> tokens;
	tokens.Push(FString("first"));
	// This overload appends to the array it is given, so "first" stays in front.
	FString("x y").Split(tokens, " ");
	FString("z").Split(tokens, FString(" "), FString::SkipEmptyTokens);
	EXPECT_EQ(Pieces(tokens), (std::vector<std::string>{ "first", "x", "y", "z" }));
}

//==========================================================================
// Conversion

TEST(FStringOps, IsInt)
{
	// As with octal, "017" passes and "09" fails. Whitespace is accepted only at the ends, and
	// thirteen digits still count as an integer.
	const struct { const char *text; bool isInt; } cases[] = {
		{ "12", true },   { "-7", true },    { "+7", true },    { "0x1F", true },
		{ "0X1f", true }, { "017", true },   { "00", true },    { "42   ", true },
		{ "  42", true }, { "\t-0x0\n", true }, { "1234567890123", true },
		{ "0", false },   { "-0", false },   { "+0", false },   { "0x", false },
		{ "09", false },  { "08", false },   { "1.5", false },  { "12a", false },
		{ "", false },    { "   ", false },  { "-", false },    { "+-1", false },
		{ "1 2", false }, { "0x1G", false }, { "a1", false },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(FString(c.text).IsInt(), c.isInt);
	}
	// The check covers all Len bytes, so a NUL inside the counted length makes the text fail.
	EXPECT_FALSE(FString("12\0", 3).IsInt());
}

TEST(FStringOps, IsFloat)
{
	// D and d are accepted as exponent letters, and an exponent may lack its digits. A decimal
	// point must be followed by a digit, and only one point is allowed, before any exponent.
	const struct { const char *text; bool isFloat; } cases[] = {
		{ "1.5", true },   { "-.25", true },  { "3e10", true },   { "2.5D-3", true },
		{ "7", true },     { "", true },      { "   ", true },    { "-", true },
		{ "1e", true },    { "1E+", true },   { " 1.5 ", true },  { "+0.0d5", true },
		{ "5.", false },   { ".", false },    { "1.5x", false },  { "e5", false },
		{ "-e5", false },  { ".e5", false },  { "1.5.5", false }, { "1 5", false },
		{ "x", false },    { "1e5.5", false },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(FString(c.text).IsFloat(), c.isFloat);
	}
}

TEST(FStringOps, NumberConversions)
{
	// Base 0 detects a "0x" prefix as hex and a leading 0 as octal. Parsing stops at the first
	// invalid character ("  -42xyz" gives -42), no digits give 0, and values that are too large
	// saturate at INT64_MAX.
	const struct { const char *text; int base; int64_t value; } longs[] = {
		{ "123", 10, 123 },      { "  -42xyz", 10, -42 },  { "0x1F", 0, 31 },
		{ "0x1F", 16, 31 },      { "1F", 16, 31 },         { "017", 0, 15 },
		{ "017", 10, 17 },       { "abc", 10, 0 },         { "", 10, 0 },
		{ "9223372036854775807", 10, INT64_MAX },
		{ "99999999999999999999", 10, INT64_MAX },
	};
	for (auto &c : longs)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(FString(c.text).ToLong(c.base), c.value);
	}
	// The default base parses "55" as decimal.
	EXPECT_EQ(FString("55").ToLong(), 55);
	EXPECT_EQ(FString("18446744073709551615").ToULong(), UINT64_MAX);
	EXPECT_EQ(FString("0xFFFFFFFF").ToULong(16), 0xFFFFFFFFu);
	// Conversion stops at the first character that cannot continue the number.
	EXPECT_DOUBLE_EQ(FString(" 2.5e3junk").ToDouble(), 2500.0);
	EXPECT_DOUBLE_EQ(FString("-.125").ToDouble(), -0.125);
	EXPECT_EQ(FString("none").ToDouble(), 0.0);
}

//==========================================================================
// Strings inside the containers

TEST(FStringOps, StringsSurviveByteMovesInArrays)
{
	TArray<FString> array;
	FString shared("shared");
	for (int i = 0; i < 100; ++i)
	{
		FString s;
		s.Format("item %d", i);
		array.Push(s);
		array.Push(shared);
	}
	// Inserting at index 0 shifts all 200 existing elements. Every string must still read
	// correctly and keep its reference afterwards.
	array.Insert(0, FString("front"));
	EXPECT_EQ(array.Size(), 201u);
	EXPECT_STREQ(array[0].GetChars(), "front");
	EXPECT_STREQ(array[1].GetChars(), "item 0");
	EXPECT_STREQ(array[199].GetChars(), "item 99");
	// One reference comes from shared itself, and 100 come from the array's copies.
	EXPECT_EQ(shared.Data()->RefCount, 101);
	array.Clear();
	// Clearing destroys each element, so every array copy gives its reference back.
	EXPECT_EQ(shared.Data()->RefCount, 1);
}
}
