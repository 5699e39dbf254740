#include "core/fstring.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace
{
FStringData *FstringNull()
{
	return &FString::NullString;
}

std::string Text(const FString &s)
{
	return std::string(s.GetChars(), s.Len());
}

// Characters of a buffer of the given length are laid out exactly as the
// block sizes promise: 12-byte header, characters, NUL, block rounded down
// to 8.
TEST(FString, ExactFitCapacities)
{
	const struct { size_t length; uint32_t capacity; size_t block; } cases[] = {
		{ 0, 3, 16 },  { 1, 3, 16 },   { 3, 3, 16 },   { 4, 11, 24 },
		{ 11, 11, 24 }, { 12, 19, 32 }, { 19, 19, 32 }, { 20, 27, 40 },
		{ 100, 107, 120 },
	};
	const std::string source(200, 'x');
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.length);
		FString s(source.c_str(), c.length);
		EXPECT_EQ(s.Len(), c.length);
		EXPECT_EQ(s.Data()->Capacity, c.capacity);
		EXPECT_EQ(s.Data()->RefCount, 1);
		EXPECT_GE(malloc_usable_size(s.Data()), c.block);
		EXPECT_EQ(s[c.length], '\0');
		// The header sits right before the characters.
		EXPECT_EQ(reinterpret_cast<char *>(s.Data()) + 12, s.GetChars());
	}
}

TEST(FString, NullStringIsTheSharedEmptyBuffer)
{
	EXPECT_EQ(FString::NullString.Length, 0u);
	EXPECT_EQ(FString::NullString.Capacity, 2u);
	EXPECT_GE(FString::NullString.RefCount, 2);
	EXPECT_EQ(FString::NullString.Nothing[0], '\0');

	int before = FString::NullString.RefCount;
	{
		FString empty;
		FString fromNull(static_cast<const char *>(nullptr));
		FString fromEmptyText("");
		FString fromNul('\0');
		FString copied(empty);
		FString moved(std::move(copied));
		for (const FString *s : { &empty, &fromNull, &fromEmptyText, &fromNul, &copied, &moved })
		{
			EXPECT_EQ(s->Data(), FstringNull());
			EXPECT_TRUE(s->IsEmpty());
			EXPECT_STREQ(s->GetChars(), "");
		}
		// Every empty string holds one reference.
		EXPECT_EQ(FString::NullString.RefCount, before + 6);
	}
	EXPECT_EQ(FString::NullString.RefCount, before);
}

TEST(FString, CountedConstructorAlwaysAllocates)
{
	FString none("", size_t(0));
	EXPECT_NE(none.Data(), FstringNull());
	EXPECT_EQ(none.Len(), 0u);
	EXPECT_EQ(none.Data()->Capacity, 3u);

	// Embedded NULs are kept by the counted form; C-string users stop there.
	FString padded("WALL01\0\0", 8);
	EXPECT_EQ(padded.Len(), 8u);
	EXPECT_EQ(strlen(padded.GetChars()), 6u);
}

TEST(FString, OneCharacterConstructor)
{
	FString c('x');
	EXPECT_STREQ(c.GetChars(), "x");
	EXPECT_EQ(c.Len(), 1u);
	EXPECT_EQ(c.Data()->Capacity, 3u);
}

TEST(FString, ConcatenationBuildsOneExactBuffer)
{
	const FString abc("abc"), de("de"), empty;
	const struct { FString result; const char *expected; } cases[] = {
		{ FString(abc, de), "abcde" },
		{ abc + de, "abcde" },
		{ abc + "defghijk", "abcdefghijk" },
		{ "xy" + de, "xyde" },
		{ abc + 'z', "abcz" },
		{ 'z' + abc, "zabc" },
		{ FString("left", "right"), "leftright" },
		{ abc + static_cast<const char *>(nullptr), "abc" },
		{ static_cast<const char *>(nullptr) + de, "de" },
		{ empty + empty, "" },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.expected);
		EXPECT_STREQ(c.result.GetChars(), c.expected);
		EXPECT_EQ(c.result.Len(), strlen(c.expected));
		// Exact fit for the total, in a buffer of its own.
		EXPECT_EQ(c.result.Data()->Capacity, ((strlen(c.expected) + 20) & ~7u) - 13);
		EXPECT_EQ(c.result.Data()->RefCount, 1);
	}
	EXPECT_STREQ(abc.GetChars(), "abc");
	EXPECT_STREQ(de.GetChars(), "de");
}

TEST(FString, CopiesShareUntilWritten)
{
	FString a("hello");
	FString b;
	b = a;
	EXPECT_EQ(a.Data(), b.Data());
	EXPECT_EQ(a.Data()->RefCount, 2);

	a += '!';
	EXPECT_NE(a.Data(), b.Data());
	EXPECT_STREQ(a.GetChars(), "hello!");
	EXPECT_STREQ(b.GetChars(), "hello");
	EXPECT_EQ(a.Data()->RefCount, 1);
	EXPECT_EQ(b.Data()->RefCount, 1);
}

TEST(FString, AppendingGrowsByHalfAgain)
{
	FString s("abc");
	EXPECT_EQ(s.Data()->Capacity, 3u);
	s += 'd';
	EXPECT_STREQ(s.GetChars(), "abcd");
	EXPECT_EQ(s.Data()->Capacity, 11u);
	EXPECT_GE(malloc_usable_size(s.Data()), 24u);

	// A block that fills up grows to half as much again, rounded as every
	// block is.
	const struct { size_t length; uint32_t capacity; } steps[] = {
		{ 5, 11 }, { 11, 11 }, { 12, 19 }, { 19, 19 }, { 20, 35 }, { 35, 35 }, { 36, 59 },
	};
	for (auto &step : steps)
	{
		while (s.Len() < step.length)
			s += 'x';
		SCOPED_TRACE(step.length);
		EXPECT_EQ(s.Data()->Capacity, step.capacity);
	}

	// An append longer than the growth takes exactly what it needs.
	FString big("ab");
	big += "0123456789012345678901234567890123456789";
	EXPECT_EQ(big.Data()->Capacity, ((42 + 20) & ~7u) - 13);

	// Room left over is used in place.
	FString roomy("abcd");
	FStringData *before = roomy.Data();
	roomy += "efg";
	EXPECT_EQ(roomy.Data(), before);
	EXPECT_STREQ(roomy.GetChars(), "abcdefg");
}

TEST(FString, AManyPiecedAppendResizesLogarithmicallyOften)
{
	// A file read in 4 KB pieces, and a text built a character at a time:
	// the block is resized a few dozen times, not once per piece.
	const struct
	{
		size_t piece;
		size_t total;
	} cases[] = {{4096, 8 << 20}, {1, 1 << 20}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.piece);
		const std::string piece(c.piece, 'p');
		FString text;
		int resizes = 0;
		uint32_t capacity = text.Data()->Capacity;
		while (text.Len() < c.total)
		{
			text.AppendCStrPart(piece.data(), piece.size());
			if (text.Data()->Capacity != capacity)
			{
				resizes++;
				capacity = text.Data()->Capacity;
			}
		}
		EXPECT_EQ(text.Len(), c.total);
		EXPECT_LT(resizes, 50);
		EXPECT_EQ(text.IndexOfAny("x"), -1);
		EXPECT_EQ(text[c.total - 1], 'p');
	}
}

TEST(FString, AppendForms)
{
	FString s("ab");
	s += FString("cd");
	s += "ef";
	s += 'g';
	s.AppendCStrPart("hijk", 2);
	s.AppendCStrPart("zzz", 0);
	s += static_cast<const char *>(nullptr);
	EXPECT_STREQ(s.GetChars(), "abcdefghi");
	EXPECT_EQ(s.Len(), 9u);

	// Appending to the shared empty string gives a buffer of its own.
	FString e;
	e += "x";
	EXPECT_NE(e.Data(), FstringNull());
	EXPECT_STREQ(e.GetChars(), "x");

	// The counted append copies exactly count bytes.
	FString counted("a");
	counted.AppendCStrPart("b\0c", 3);
	EXPECT_EQ(counted.Len(), 4u);
	EXPECT_EQ(memcmp(counted.GetChars(), "ab\0c", 5), 0);
}

TEST(FString, AppendingToItself)
{
	// Fits in place, needs a reallocation, and shared with another string.
	FString roomy("abcd");
	roomy.Truncate(2);
	roomy += roomy;
	EXPECT_STREQ(roomy.GetChars(), "abab");

	FString tight("abc");
	tight += tight;
	EXPECT_STREQ(tight.GetChars(), "abcabc");

	FString part("0123456789");
	part.AppendCStrPart(part.GetChars() + 3, 4);
	EXPECT_STREQ(part.GetChars(), "01234567893456");

	FString shared("xyz");
	FString other = shared;
	shared += shared;
	EXPECT_STREQ(shared.GetChars(), "xyzxyz");
	EXPECT_STREQ(other.GetChars(), "xyz");
}

TEST(FString, AssignmentFromText)
{
	FString s("first text");
	s = "second";
	EXPECT_STREQ(s.GetChars(), "second");

	int before = FString::NullString.RefCount;
	s = "";
	EXPECT_EQ(s.Data(), FstringNull());
	EXPECT_EQ(FString::NullString.RefCount, before + 1);
	s = "again";
	s = static_cast<const char *>(nullptr);
	EXPECT_EQ(s.Data(), FstringNull());

	// The string's own pointer changes nothing.
	FString same("same");
	FStringData *buffer = same.Data();
	same = same.GetChars();
	EXPECT_EQ(same.Data(), buffer);
	EXPECT_STREQ(same.GetChars(), "same");
}

TEST(FString, AssigningOwnSuffix)
{
	FString s("hello world");
	s = s.GetChars() + 6;
	EXPECT_STREQ(s.GetChars(), "world");
	EXPECT_EQ(s.Len(), 5u);

	// Shared: the other owner keeps the whole text.
	FString a("prefix-suffix");
	FString b = a;
	a = a.GetChars() + 7;
	EXPECT_STREQ(a.GetChars(), "suffix");
	EXPECT_STREQ(b.GetChars(), "prefix-suffix");
	EXPECT_EQ(b.Data()->RefCount, 1);
}

TEST(FString, CopyAndMoveAssignment)
{
	FString a("text");
	FStringData *buffer = a.Data();
	a = a;
	EXPECT_EQ(a.Data(), buffer);
	EXPECT_EQ(a.Data()->RefCount, 1);

	FString b("other");
	b = std::move(a);
	EXPECT_EQ(b.Data(), buffer);
	EXPECT_EQ(a.Data(), FstringNull());
	EXPECT_STREQ(b.GetChars(), "text");

	b = std::move(b);
	EXPECT_STREQ(b.GetChars(), "text");

	// Assigning a copy that already shares the buffer keeps the count right.
	FString c = b;
	c = b;
	EXPECT_EQ(b.Data()->RefCount, 2);
}

TEST(FString, CopyCStrPartStopsAtNul)
{
	// Each source lives in a block of exactly count bytes, so that reading
	// one byte past count is caught.
	const struct { const char *bytes; size_t count; const char *expected; } cases[] = {
		{ "WALL01\0\0", 8, "WALL01" },
		{ "ABCDEFGH", 8, "ABCDEFGH" },
		{ "ABCDEFGH", 3, "ABC" },
		{ "\0BCDEFGH", 8, "" },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.expected);
		auto field = std::make_unique<char[]>(c.count);
		memcpy(field.get(), c.bytes, c.count);
		FString s("previous");
		s.CopyCStrPart(field.get(), c.count);
		EXPECT_STREQ(s.GetChars(), c.expected);
		EXPECT_EQ(s.Len(), strlen(c.expected));
		if (s.IsEmpty())
		{
			EXPECT_EQ(s.Data(), FstringNull());
		}
	}

	FString zero("something");
	zero.CopyCStrPart("abc", 0);
	EXPECT_EQ(zero.Data(), FstringNull());
}

TEST(FString, CopyCStrPartReusesAnUnsharedBuffer)
{
	FString s("a longer text than needed");
	FStringData *buffer = s.Data();
	s.CopyCStrPart("short", 5);
	EXPECT_EQ(s.Data(), buffer);
	EXPECT_STREQ(s.GetChars(), "short");

	// Growing past the capacity resizes to exact fit.
	FString small("ab");
	small.CopyCStrPart("abcdefghij", 10);
	EXPECT_STREQ(small.GetChars(), "abcdefghij");
	EXPECT_EQ(small.Data()->Capacity, 11u);

	// A piece of itself.
	FString self("0123456789");
	self.CopyCStrPart(self.GetChars() + 4, 3);
	EXPECT_STREQ(self.GetChars(), "456");

	FString shared("shared text");
	FString other = shared;
	shared.CopyCStrPart("new", 3);
	EXPECT_STREQ(shared.GetChars(), "new");
	EXPECT_STREQ(other.GetChars(), "shared text");
}

TEST(FString, Truncate)
{
	FString s("abcdefgh");
	FStringData *buffer = s.Data();
	s.Truncate(8);
	s.Truncate(100);
	EXPECT_EQ(s.Data(), buffer);
	EXPECT_STREQ(s.GetChars(), "abcdefgh");

	s.Truncate(3);
	EXPECT_EQ(s.Data(), buffer);
	EXPECT_STREQ(s.GetChars(), "abc");
	EXPECT_EQ(s.Len(), 3u);
	EXPECT_EQ(s.Data()->Capacity, 11u); // not reduced

	FString other = s;
	s.Truncate(1);
	EXPECT_STREQ(s.GetChars(), "a");
	EXPECT_EQ(s.Data()->Capacity, 3u);
	EXPECT_STREQ(other.GetChars(), "abc");

	s.Truncate(0);
	EXPECT_EQ(s.Data(), FstringNull());
	other.Truncate(0);
	EXPECT_EQ(other.Data(), FstringNull());
	FString empty;
	empty.Truncate(0);
	EXPECT_EQ(empty.Data(), FstringNull());
}

TEST(FString, LockingASharedBufferCopiesIt)
{
	FString a("text");
	FString b = a;
	char *p = a.LockBuffer();
	EXPECT_NE(a.Data(), b.Data());
	EXPECT_EQ(p, a.GetChars());
	EXPECT_EQ(a.Data()->RefCount, -1);
	EXPECT_EQ(b.Data()->RefCount, 1);
	p[0] = 'T';
	a.UnlockBuffer();
	EXPECT_EQ(a.Data()->RefCount, 1);
	EXPECT_STREQ(a.GetChars(), "Text");
	EXPECT_STREQ(b.GetChars(), "text");
}

TEST(FString, NestedLocksCountDown)
{
	FString s("text");
	FStringData *buffer = s.Data();
	const struct { bool lock; int count; } steps[] = {
		{ true, -1 }, { true, -2 }, { false, -1 }, { false, 1 },
	};
	for (auto &step : steps)
	{
		if (step.lock)
			EXPECT_EQ(s.LockBuffer(), buffer->Chars());
		else
			s.UnlockBuffer();
		EXPECT_EQ(s.Data(), buffer);
		EXPECT_EQ(s.Data()->RefCount, step.count);
	}
}

TEST(FString, CopiesOfALockedStringGetTheirOwnBuffer)
{
	FString a("locked");
	char *p = a.LockBuffer();
	FString copy = a;
	FString assigned;
	assigned = a;
	EXPECT_NE(copy.Data(), a.Data());
	EXPECT_NE(assigned.Data(), a.Data());
	EXPECT_EQ(copy.Data()->RefCount, 1);
	EXPECT_EQ(a.Data()->RefCount, -1);
	p[0] = 'L';
	a.UnlockBuffer();
	EXPECT_STREQ(a.GetChars(), "Locked");
	EXPECT_STREQ(copy.GetChars(), "locked");
	EXPECT_STREQ(assigned.GetChars(), "locked");
}

TEST(FString, LockingTheEmptyStringGivesAPrivateBuffer)
{
	FString empty;
	empty.LockBuffer();
	EXPECT_NE(empty.Data(), FstringNull());
	EXPECT_EQ(empty.Data()->RefCount, -1);
	empty.UnlockBuffer();
	EXPECT_EQ(empty.Data()->RefCount, 1);
	EXPECT_GE(FString::NullString.RefCount, 2);
}

TEST(FString, LockNewBuffer)
{
	FString a("old text");
	FString b = a;
	char *p = a.LockNewBuffer(5);
	EXPECT_EQ(a.Data()->RefCount, -1);
	EXPECT_EQ(a.Len(), 5u);
	EXPECT_EQ(a.Data()->Capacity, 11u);
	memcpy(p, "fresh", 5);
	p[5] = '\0';
	a.UnlockBuffer();
	EXPECT_EQ(a.Data()->RefCount, 1);
	EXPECT_STREQ(a.GetChars(), "fresh");
	EXPECT_STREQ(b.GetChars(), "old text");
	EXPECT_EQ(b.Data()->RefCount, 1);
}

TEST(FString, FormatStartsWithA144ByteBuffer)
{
	FString s("previous");
	EXPECT_EQ(s.Format("%d", 5), 1);
	EXPECT_STREQ(s.GetChars(), "5");
	EXPECT_EQ(s.Len(), 1u);
	EXPECT_EQ(s.Data()->Capacity, 131u);
	EXPECT_EQ(s.Data()->RefCount, 1);
	EXPECT_GE(malloc_usable_size(s.Data()), 144u);
}

TEST(FString, FormattingGrowsIn128Steps)
{
	const std::string text200(200, 'q');
	FString s;
	EXPECT_EQ(s.Format("%s", text200.c_str()), 200);
	EXPECT_EQ(s.Len(), 200u);
	EXPECT_EQ(s.Data()->Capacity, 259u);
	EXPECT_EQ(Text(s), text200);

	// Many small pieces end at the same size.
	FString pieces;
	pieces.Format("%s", "");
	for (int i = 0; i < 40; ++i)
		pieces.AppendFormat("%05d", i);
	EXPECT_EQ(pieces.Len(), 200u);
	EXPECT_EQ(pieces.Data()->Capacity, 259u);
	EXPECT_EQ(pieces.GetChars()[199], '9');

	// Appending to the empty string starts at 128 + 3.
	FString empty;
	EXPECT_EQ(empty.AppendFormat("%s-%d", "ab", 7), 4);
	EXPECT_STREQ(empty.GetChars(), "ab-7");
	EXPECT_EQ(empty.Data()->Capacity, 131u);

	// An exact-fit string with room for the text is appended to in place.
	FString exact("abcd");
	FStringData *buffer = exact.Data();
	exact.AppendFormat("%c", 'e');
	EXPECT_EQ(exact.Data(), buffer);
	EXPECT_STREQ(exact.GetChars(), "abcde");
	exact.AppendFormat("%s", "0123456789");
	EXPECT_STREQ(exact.GetChars(), "abcde0123456789");
	EXPECT_EQ(exact.Data()->Capacity, 131u);
}

TEST(FString, AppendFormatNeverWritesASharedBuffer)
{
	// b has room in the buffer it shares with a; writing there would change
	// a's length and text as well.
	FString a("abcd");
	FString b = a;
	EXPECT_EQ(b.AppendFormat("%d", 5), 1);
	EXPECT_STREQ(b.GetChars(), "abcd5");
	EXPECT_STREQ(a.GetChars(), "abcd");
	EXPECT_EQ(a.Len(), 4u);
	EXPECT_NE(a.Data(), b.Data());
	EXPECT_EQ(a.Data()->RefCount, 1);
	EXPECT_EQ(b.Data()->Capacity, 131u);
}

TEST(FString, FormatArgumentsMayComeFromTheStringItself)
{
	FString path("base/dir");
	path.Format("%s/%s", path.GetChars(), "file.txt");
	EXPECT_STREQ(path.GetChars(), "base/dir/file.txt");

	FString grow;
	grow.Format("%s", std::string(100, 'a').c_str());
	grow.AppendFormat("%s", grow.GetChars());
	EXPECT_EQ(Text(grow), std::string(200, 'a'));
}

TEST(FString, FormatOfAnEmptyResult)
{
	FString s("previous");
	EXPECT_EQ(s.Format("%s", ""), 0);
	EXPECT_TRUE(s.IsEmpty());
	EXPECT_STREQ(s.GetChars(), "");
	// Field width with an empty string writes spaces.
	EXPECT_EQ(s.AppendFormat("%*s|", 4, ""), 5);
	EXPECT_STREQ(s.GetChars(), "    |");
}

TEST(FString, FStringfFormatsAtConstruction)
{
	FStringf s("%s:%03d:%x", "map", 7, 255);
	EXPECT_STREQ(s.GetChars(), "map:007:ff");
	EXPECT_EQ(s.Data()->Capacity, 131u);
	FString copy = s;
	EXPECT_EQ(copy.Data(), s.Data());
}

TEST(FString, FormatHelperAppendsCountBytes)
{
	FString s("ab");
	EXPECT_EQ(FString::FormatHelper(&s, "cdef", 2), 2);
	EXPECT_STREQ(s.GetChars(), "abcd");
	EXPECT_EQ(FString::FormatHelper(&s, "", 0), 0);
	EXPECT_STREQ(s.GetChars(), "abcd");
}

TEST(FString, ComparisonsAreByUnsignedBytes)
{
	const FString abc("abc");
	EXPECT_TRUE(abc == "abc");
	EXPECT_TRUE("abc" == abc);
	EXPECT_TRUE(abc == FString("abc"));
	EXPECT_FALSE(abc == "ABC");
	EXPECT_TRUE(abc != "abd");
	EXPECT_TRUE(abc < "abd");
	EXPECT_TRUE(abc < FString("abcd"));
	EXPECT_TRUE("abb" < abc);
	EXPECT_TRUE(FString("\x80") > "a");
	EXPECT_TRUE(FString() < abc);

	EXPECT_EQ(abc.CompareNoCase("ABC"), 0);
	EXPECT_EQ(abc.CompareNoCase(FString("AbC")), 0);
	EXPECT_LT(abc.CompareNoCase("ABD"), 0);
	EXPECT_GT(abc.Compare("ABC"), 0);
}

TEST(FString, Accessors)
{
	FString s("hello");
	EXPECT_EQ(s.Len(), 5u);
	EXPECT_FALSE(s.IsEmpty());
	EXPECT_TRUE(s.IsNotEmpty());
	EXPECT_EQ(s[0], 'h');
	EXPECT_EQ(s[long(4)], 'o');
	EXPECT_EQ(s[size_t(5)], '\0');
	s[0] = 'j';
	EXPECT_STREQ(s, "jello");
	const char *c = s;
	EXPECT_EQ(c, s.GetChars());
}

// A request too long for the 32-bit header fails like any other allocation,
// and the string keeps the buffer it had.
TEST(FString, HopelessRequestsThrowBadAlloc)
{
	const size_t huge = size_t(1) << 33;
	FString s("keep");
	FString other = s;
	FStringData *buffer = s.Data();
	EXPECT_THROW(s.LockNewBuffer(huge), std::bad_alloc);
	EXPECT_THROW(s.AppendCStrPart("x", huge), std::bad_alloc);
	EXPECT_THROW(FString("x", huge), std::bad_alloc);
	EXPECT_EQ(s.Data(), buffer);
	EXPECT_EQ(s.Data()->RefCount, 2);
	EXPECT_STREQ(s.GetChars(), "keep");
}

// Global strings are built before main; the shared empty buffer must be
// ready by then.
FString GlobalEmpty;
FString GlobalText("global");

TEST(FString, GlobalsAreUsable)
{
	EXPECT_EQ(GlobalEmpty.Data(), FstringNull());
	EXPECT_STREQ(GlobalText.GetChars(), "global");
}
}
