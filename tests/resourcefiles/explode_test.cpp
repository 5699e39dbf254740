// Implode and shrink decoders, against test-only encoders of both methods.
//
// The encoders' output was checked once with an independent zip tool
// ("unzip -t" decodes both methods); the zips in data/ are that output and
// are decoded here against the sizes and CRCs in their headers. To rewrite
// them, run this test with --gtest_also_run_disabled_tests and
// THYRREL_WRITE_ZIPS set to a folder.

#include "resourcefiles/explode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/files.h"
#include "platform/i_system.h"
#include "support/source_dir.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes bits low first, as both methods read them.
class BitWriter
{
public:
	void Put(unsigned int value, int bits)
	{
		for (int i = 0; i < bits; ++i)
			PutBit((value >> i) & 1);
	}
	// Shannon-Fano codes go out from their top bit down.
	void PutCode(unsigned int code, int bits)
	{
		for (int i = bits - 1; i >= 0; --i)
			PutBit((code >> i) & 1);
	}
	void PutByte(uint8_t byte)
	{
		EXPECT_EQ(count, 0) << "bytes are only written before the bits";
		out.push_back(byte);
	}
	Bytes Finish()
	{
		if (count > 0)
			out.push_back(static_cast<uint8_t>(acc));
		acc = 0;
		count = 0;
		return out;
	}

private:
	void PutBit(unsigned int bit)
	{
		acc |= bit << count;
		if (++count == 8)
		{
			out.push_back(static_cast<uint8_t>(acc));
			acc = 0;
			count = 0;
		}
	}
	Bytes out;
	unsigned int acc = 0;
	int count = 0;
};

Bytes Ascii(const std::string &text)
{
	return Bytes(text.begin(), text.end());
}

MemoryReader ReaderOver(const Bytes &bytes)
{
	return MemoryReader(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
}

// Data with long and short repeats, near and far (beyond 4 KiB), runs of one
// byte, and noise.
Bytes SampleData(size_t size, uint32_t seed)
{
	std::mt19937 rng(seed);
	Bytes data;
	while (data.size() < size)
	{
		switch (rng() % 5)
		{
		case 0: // noise
			for (int i = 0; i < 200; ++i)
				data.push_back(static_cast<uint8_t>(rng()));
			break;
		case 1: // a word
		{
			static const char *const words[] = { "sector ", "linedef ", "sidedef ", "thing\n", "vertex " };
			for (const char *w = words[rng() % 5]; *w; ++w)
				data.push_back(static_cast<uint8_t>(*w));
			break;
		}
		case 2: // a run
			data.insert(data.end(), 20 + rng() % 500, static_cast<uint8_t>(rng()));
			break;
		default: // a copy of something earlier, near or far
			if (data.size() > 100)
			{
				size_t from = data.size() - 1 - rng() % std::min<size_t>(data.size() - 1, 8000);
				size_t length = 3 + rng() % 100;
				for (size_t i = 0; i < length; ++i)
					data.push_back(data[from + i]);
			}
			break;
		}
	}
	data.resize(size);
	return data;
}

//==========================================================================
//
// Test implode encoder
//
//==========================================================================

// Bit lengths per symbol; each tree here is complete.
using Tree = std::vector<int>;

Tree Uniform(int symbols, int bits)
{
	return Tree(symbols, bits);
}

// Lengths 1 to 10, then 10 of 15 bits and 44 of 16 bits: codes reaching
// every sub-table depth.
Tree SkewedLengths()
{
	Tree tree;
	for (int bits = 1; bits <= 10; ++bits)
		tree.push_back(bits);
	tree.insert(tree.end(), 10, 15);
	tree.insert(tree.end(), 44, 16);
	return tree;
}

// 1 of 1 bit, 1 of 6, 62 of 7, shuffled over the symbols.
Tree SkewedDistances()
{
	Tree tree(64, 7);
	tree[40] = 1;
	tree[3] = 6;
	return tree;
}

// 64 of 7 bits, 64 of 8, 128 of 9, scattered over the byte values.
Tree ScatteredLiterals()
{
	Tree tree(256);
	for (int i = 0; i < 256; ++i)
	{
		int symbol = (i * 37 + 11) % 256;
		tree[symbol] = i < 64 ? 7 : i < 128 ? 8 : 9;
	}
	return tree;
}

// The stored form: a count byte, then runs of equal lengths, 16 at most.
void StoreTree(BitWriter &bits, const Tree &tree)
{
	Bytes runs;
	for (size_t i = 0; i < tree.size();)
	{
		size_t run = 1;
		while (i + run < tree.size() && run < 16 && tree[i + run] == tree[i])
			run++;
		runs.push_back(static_cast<uint8_t>(((run - 1) << 4) | (tree[i] - 1)));
		i += run;
	}
	bits.PutByte(static_cast<uint8_t>(runs.size() - 1));
	for (uint8_t run : runs)
		bits.PutByte(run);
}

// Codes as PKWARE's note assigns them: sorted by length and symbol, counted
// up from the last; each code is the top bits of a 16-bit value.
std::vector<unsigned int> AssignCodes(const Tree &tree)
{
	std::vector<int> order(tree.size());
	std::iota(order.begin(), order.end(), 0);
	std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tree[a] < tree[b]; });
	std::vector<unsigned int> codes(tree.size());
	unsigned int code = 0, increment = 0;
	int last = 0;
	for (size_t i = order.size(); i-- > 0;)
	{
		int symbol = order[i];
		code = (code + increment) & 0xFFFF;
		if (tree[symbol] != last)
		{
			last = tree[symbol];
			increment = 1u << (16 - last);
		}
		codes[symbol] = code >> (16 - tree[symbol]);
	}
	return codes;
}

struct Token
{
	bool literal;
	uint8_t byte;
	unsigned int distance; // 1 = the previous byte
	unsigned int length;
};

Token Literal(uint8_t byte)
{
	return { true, byte, 0, 0 };
}

Token Match(unsigned int distance, unsigned int length)
{
	return { false, 0, distance, length };
}

struct ImplodeTrees
{
	Tree literals; // empty: literals are stored as 8 plain bits
	Tree lengths;
	Tree distances;
};

int ImplodeFlags(bool bigWindow, const ImplodeTrees &trees)
{
	return (bigWindow ? 2 : 0) | (trees.literals.empty() ? 0 : 4);
}

unsigned int MinMatch(const ImplodeTrees &trees)
{
	return trees.literals.empty() ? 2 : 3;
}

Bytes ImplodeTokens(const std::vector<Token> &tokens, bool bigWindow, const ImplodeTrees &trees)
{
	BitWriter bits;
	if (!trees.literals.empty())
		StoreTree(bits, trees.literals);
	StoreTree(bits, trees.lengths);
	StoreTree(bits, trees.distances);
	auto literalCodes = AssignCodes(trees.literals);
	auto lengthCodes = AssignCodes(trees.lengths);
	auto distanceCodes = AssignCodes(trees.distances);

	const int lowBits = bigWindow ? 7 : 6;
	const unsigned int minMatch = MinMatch(trees);
	for (const Token &t : tokens)
	{
		if (t.literal)
		{
			bits.Put(1, 1);
			if (trees.literals.empty())
				bits.Put(t.byte, 8);
			else
				bits.PutCode(literalCodes[t.byte], trees.literals[t.byte]);
			continue;
		}
		bits.Put(0, 1);
		unsigned int d = t.distance - 1;
		bits.Put(d & ((1u << lowBits) - 1), lowBits);
		unsigned int high = d >> lowBits;
		bits.PutCode(distanceCodes[high], trees.distances[high]);
		unsigned int l = t.length - minMatch;
		unsigned int symbol = std::min(l, 63u);
		bits.PutCode(lengthCodes[symbol], trees.lengths[symbol]);
		if (symbol == 63)
			bits.Put(l - 63, 8);
	}
	return bits.Finish();
}

// Greedy: the longest match within the window, else a literal.
std::vector<Token> Tokenize(const Bytes &data, bool bigWindow, unsigned int minMatch)
{
	const size_t window = bigWindow ? 8192 : 4096;
	const size_t maxLength = 63 + 255 + minMatch;
	std::map<uint32_t, std::vector<size_t>> seen; // 3-byte prefix -> positions
	auto key = [&](size_t p) { return static_cast<uint32_t>(data[p] | data[p + 1] << 8 | data[p + 2] << 16); };

	std::vector<Token> tokens;
	for (size_t pos = 0; pos < data.size();)
	{
		size_t bestLength = 0, bestDistance = 0;
		if (pos + 3 <= data.size())
		{
			auto &candidates = seen[key(pos)];
			for (size_t i = candidates.size(); i-- > 0;)
			{
				size_t from = candidates[i];
				if (pos - from > window)
					break;
				size_t length = 0;
				while (length < maxLength && pos + length < data.size() && data[from + length] == data[pos + length])
					length++;
				if (length > bestLength)
				{
					bestLength = length;
					bestDistance = pos - from;
				}
			}
		}
		size_t step = bestLength >= minMatch ? bestLength : 1;
		if (step > 1)
			tokens.push_back(Match(static_cast<unsigned int>(bestDistance), static_cast<unsigned int>(bestLength)));
		else
			tokens.push_back(Literal(data[pos]));
		for (size_t i = 0; i < step; ++i, ++pos)
		{
			if (pos + 3 <= data.size())
				seen[key(pos)].push_back(pos);
		}
	}
	return tokens;
}

Bytes Implode(const Bytes &data, bool bigWindow, const ImplodeTrees &trees)
{
	return ImplodeTokens(Tokenize(data, bigWindow, MinMatch(trees)), bigWindow, trees);
}

struct ExplodeResult
{
	int code;
	Bytes out;
};

ExplodeResult Explode(const Bytes &packed, size_t outsize, int flags, size_t insize = SIZE_MAX)
{
	MemoryReader reader = ReaderOver(packed);
	ExplodeResult result{ 0, Bytes(outsize, 0xEE) };
	FZipExploder exploder;
	result.code = exploder.Explode(result.out.data(), static_cast<unsigned int>(outsize), &reader,
		static_cast<unsigned int>(std::min(insize, packed.size())), flags);
	return result;
}

const ImplodeTrees PlainTrees = { {}, Uniform(64, 6), Uniform(64, 6) };
const ImplodeTrees SkewedTrees = { {}, SkewedLengths(), SkewedDistances() };
const ImplodeTrees LiteralTrees = { ScatteredLiterals(), SkewedLengths(), Uniform(64, 6) };

//==========================================================================
//
// Test shrink encoder: LZW that keeps the decoder's dictionary exactly,
// including its lag of one code in defining entries
//
//==========================================================================

class ShrinkEncoder
{
public:
	explicit ShrinkEncoder(bool prune) : pruneWhenFull(prune)
	{
		for (int i = 0; i < 8192; ++i)
			entries[i] = { i < 256 ? -1 : FREE, static_cast<uint8_t>(i) };
	}

	Bytes Encode(const Bytes &data)
	{
		int prev = -1;
		for (size_t pos = 0; pos < data.size();)
		{
			if (prev >= 0 && pruneWhenFull && NextFree() < 0)
			{
				Control(2);
				Prune();
			}
			// The longest string in the dictionary.
			int code = data[pos];
			size_t length = 1;
			for (;;)
			{
				if (pos + length >= data.size())
					break;
				auto child = children.find({ code, data[pos + length] });
				if (child == children.end())
					break;
				code = child->second;
				length++;
			}
			while (code >= (1 << codeSize))
			{
				Control(1);
				codeSize++;
			}
			bits.Put(code, codeSize);
			if (prev >= 0)
				Define(prev, data[pos]);
			prev = code;
			pos += length;
		}
		return bits.Finish();
	}

	static constexpr int FREE = -2;

private:
	struct Entry
	{
		int parent; // -1 for roots
		uint8_t ch;
	};

	void Control(int what)
	{
		bits.Put(256, codeSize);
		bits.Put(what, codeSize);
	}

	int NextFree() const
	{
		for (int i = search + 1; i < 8192; ++i)
			if (entries[i].parent == FREE)
				return i;
		return -1;
	}

	void Define(int parent, uint8_t ch)
	{
		int slot = NextFree();
		if (slot < 0)
		{
			search = 8191;
			return;
		}
		entries[slot] = { parent, ch };
		children[{ parent, ch }] = slot;
		search = slot;
	}

	void Prune()
	{
		std::vector<bool> isParent(8192, false);
		for (int i = 257; i < 8192; ++i)
			if (entries[i].parent > 256)
				isParent[entries[i].parent] = true;
		for (int i = 257; i < 8192; ++i)
		{
			if (entries[i].parent == FREE || isParent[i])
				continue;
			auto child = children.find({ entries[i].parent, entries[i].ch });
			if (child != children.end() && child->second == i)
				children.erase(child);
			entries[i].parent = FREE;
		}
		search = 256;
	}

	bool pruneWhenFull;
	Entry entries[8192];
	std::map<std::pair<int, uint8_t>, int> children;
	int codeSize = 9;
	int search = 256;
	BitWriter bits;
};

Bytes Shrink(const Bytes &data, bool prune = true)
{
	return ShrinkEncoder(prune).Encode(data);
}

// Builds a shrink stream from (code, bits) pairs.
Bytes ShrinkCodes(const std::vector<std::pair<unsigned int, int>> &codes)
{
	BitWriter bits;
	for (auto [code, size] : codes)
		bits.Put(code, size);
	return bits.Finish();
}

struct ShrinkResult
{
	int code;
	Bytes out;
};

ShrinkResult Unshrink(const Bytes &packed, size_t outsize, size_t insize = SIZE_MAX)
{
	MemoryReader reader = ReaderOver(packed);
	ShrinkResult result{ 0, Bytes(outsize, 0xEE) };
	result.code = ShrinkLoop(result.out.data(), static_cast<unsigned int>(outsize), &reader,
		static_cast<unsigned int>(std::min(insize, packed.size())));
	return result;
}

//==========================================================================
//
// Implode
//
//==========================================================================

TEST(ExplodeTest, RoundTripsEveryWindowAndTreeForm)
{
	struct Case
	{
		const char *name;
		bool bigWindow;
		const ImplodeTrees &trees;
	};
	const Case cases[] = {
		{ "4 KiB, plain literals", false, PlainTrees },
		{ "8 KiB, plain literals", true, PlainTrees },
		{ "4 KiB, long codes", false, SkewedTrees },
		{ "8 KiB, long codes", true, SkewedTrees },
		{ "4 KiB, literal tree", false, LiteralTrees },
		{ "8 KiB, literal tree", true, LiteralTrees },
	};
	for (uint32_t seed : { 1u, 2u })
	{
		Bytes data = SampleData(24000, seed);
		for (const Case &c : cases)
		{
			SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
			Bytes packed = Implode(data, c.bigWindow, c.trees);
			ExplodeResult result = Explode(packed, data.size(), ImplodeFlags(c.bigWindow, c.trees));
			EXPECT_EQ(result.code, 0);
			EXPECT_TRUE(result.out == data);
		}
	}
}

TEST(ExplodeTest, WindowFlagSelectsTheLowDistanceBits)
{
	// A copy 6,000 bytes back needs the 8 KiB window's 7 low bits.
	Bytes data = SampleData(6000, 3);
	data.insert(data.end(), data.begin() + 10, data.begin() + 110);
	Bytes packed = Implode(data, true, PlainTrees);

	EXPECT_TRUE(Explode(packed, data.size(), ImplodeFlags(true, PlainTrees)).out == data);
	// Read with 6 low bits, the same stream decodes to something else.
	try
	{
		EXPECT_FALSE(Explode(packed, data.size(), ImplodeFlags(false, PlainTrees)).out == data);
	}
	catch (const CExplosionError &)
	{
	}
}

TEST(ExplodeTest, LongestLengthTakesAnExtraByte)
{
	for (const ImplodeTrees *trees : { &PlainTrees, &LiteralTrees })
	{
		unsigned int min = MinMatch(*trees);
		unsigned int longest = 63 + 255 + min; // symbol 63, then byte 0xFF
		std::vector<Token> tokens = { Literal('A'), Match(1, longest), Literal('B'), Match(2, 63 + min) };
		Bytes packed = ImplodeTokens(tokens, false, *trees);

		size_t size = 1 + longest + 1 + 63 + min;
		ExplodeResult result = Explode(packed, size, ImplodeFlags(false, *trees));
		ASSERT_EQ(result.code, 0);
		Bytes expected(1 + longest, 'A');
		expected.push_back('B');
		for (unsigned int i = 0; i < 63 + min; ++i)
			expected.push_back(i % 2 ? 'B' : 'A');
		EXPECT_TRUE(result.out == expected) << "min " << min;
	}
}

TEST(ExplodeTest, BytesBeforeTheOutputStartAreZeros)
{
	std::vector<Token> tokens = { Literal('a'), Literal('b'), Match(4, 5), Match(100, 3) };
	Bytes packed = ImplodeTokens(tokens, false, PlainTrees);
	ExplodeResult result = Explode(packed, 10, ImplodeFlags(false, PlainTrees));
	ASSERT_EQ(result.code, 0);
	EXPECT_EQ(result.out, (Bytes{ 'a', 'b', 0, 0, 'a', 'b', 0, 0, 0, 0 }));
}

TEST(ExplodeTest, MatchPastTheOutputRaises)
{
	std::vector<Token> tokens = { Literal('a'), Match(1, 10) };
	Bytes packed = ImplodeTokens(tokens, false, PlainTrees);
	try
	{
		Explode(packed, 5, ImplodeFlags(false, PlainTrees));
		FAIL() << "no error raised";
	}
	catch (const CExplosionError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Not enough output space");
	}
	// The same stream fits an output of 11 bytes exactly.
	EXPECT_EQ(Explode(packed, 11, ImplodeFlags(false, PlainTrees)).out, Bytes(11, 'a'));
}

TEST(ExplodeTest, MalformedTreesReturnOne)
{
	auto storedTree = [](std::vector<uint8_t> runs) {
		Bytes out = { static_cast<uint8_t>(runs.size() - 1) };
		out.insert(out.end(), runs.begin(), runs.end());
		return out;
	};
	Bytes uniform64 = storedTree({ 0xF5, 0xF5, 0xF5, 0xF5 });
	Bytes literals255 = storedTree(Bytes(15, 0xF7));
	literals255.push_back(0xE7); // the 16th run covers 15: 255 symbols
	literals255[0] = 15;
	// 16 runs of 16: 256 symbols for a 64-symbol tree, past its end.
	Bytes overlong = storedTree(Bytes(16, 0xF5));
	Bytes short63 = storedTree({ 0xF5, 0xF5, 0xF5, 0xE5 });

	struct Case
	{
		const char *name;
		Bytes stream;
		int flags;
	};
	const Case cases[] = {
		{ "literal tree of 255 symbols", literals255, 4 },
		{ "length tree running past 64", overlong, 0 },
		{ "length tree of 63", short63, 0 },
		{ "distance tree running past 64", [&] { Bytes b = uniform64; b.insert(b.end(), overlong.begin(), overlong.end()); return b; }(), 0 },
		{ "literal tree of 4,096 symbols", storedTree(Bytes(256, 0xFF)), 4 },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Bytes stream = c.stream;
		stream.resize(stream.size() + 64, 0xAA);
		ExplodeResult result = Explode(stream, 16, c.flags);
		EXPECT_EQ(result.code, 1);
		EXPECT_EQ(result.out, Bytes(16, 0xEE)); // nothing written
	}
}

TEST(ExplodeTest, InputPastTheCompressedSizeReadsAsZeros)
{
	// Noise: nearly all literals of 9 bits, so the cut falls about as far
	// into the output as into the input.
	std::mt19937 rng(4);
	Bytes data(3000);
	for (uint8_t &b : data)
		b = static_cast<uint8_t>(rng());
	Bytes packed = Implode(data, false, SkewedTrees);
	unsigned int cut = static_cast<unsigned int>(packed.size() * 2 / 3);

	// What follows the member in the file must not matter.
	Bytes followedByGarbage(packed.begin(), packed.begin() + cut);
	followedByGarbage.resize(packed.size() + 300, 0x5C);
	Bytes followedByZeros(packed.begin(), packed.begin() + cut);
	followedByZeros.resize(packed.size() + 300, 0);
	Bytes fileEndsThere(packed.begin(), packed.begin() + cut);

	// Zero bits decode as matches; the last may not fit the output.
	auto decode = [&](const Bytes &stream) {
		Bytes out(data.size(), 0xEE);
		MemoryReader reader = ReaderOver(stream);
		try
		{
			FZipExploder().Explode(out.data(), static_cast<unsigned int>(out.size()), &reader, cut, 0);
		}
		catch (const CExplosionError &)
		{
		}
		return out;
	};
	Bytes garbage = decode(followedByGarbage);
	EXPECT_TRUE(garbage == decode(followedByZeros));
	EXPECT_TRUE(garbage == decode(fileEndsThere));
	// What lies before the cut decodes as it should.
	EXPECT_TRUE(std::equal(data.begin(), data.begin() + data.size() / 2, garbage.begin()));
}

//==========================================================================
//
// Shrink
//
//==========================================================================

TEST(ShrinkTest, RoundTripsWithGrowingCodesAndPartialClears)
{
	std::mt19937 rng(9);
	Bytes smallAlphabet(90000);
	for (uint8_t &b : smallAlphabet)
		b = static_cast<uint8_t>('a' + rng() % 6);

	struct Case
	{
		const char *name;
		Bytes data;
	};
	const Case cases[] = {
		{ "text", Ascii("TOBEORNOTTOBEORTOBEORNOT#") },
		{ "one byte", Ascii("x") },
		{ "a long run", Bytes(5000, 'q') },
		{ "mixed", SampleData(30000, 5) },
		// Fills the dictionary several times over.
		{ "small alphabet", smallAlphabet },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ShrinkResult result = Unshrink(Shrink(c.data), c.data.size());
		EXPECT_EQ(result.code, 0);
		EXPECT_TRUE(result.out == c.data);
	}
}

TEST(ShrinkTest, FullDictionaryStopsDefiningEntries)
{
	std::mt19937 rng(10);
	Bytes data(60000);
	for (uint8_t &b : data)
		b = static_cast<uint8_t>('a' + rng() % 6);
	ShrinkResult result = Unshrink(Shrink(data, false), data.size());
	EXPECT_EQ(result.code, 0);
	EXPECT_TRUE(result.out == data);
}

TEST(ShrinkTest, ControlCodesRaiseTheCodeSize)
{
	// 256,1 three times: the codes after them have 12 bits.
	Bytes packed = ShrinkCodes({ { 'x', 9 }, { 256, 9 }, { 1, 9 }, { 256, 10 }, { 1, 10 }, { 256, 11 }, { 1, 11 },
		{ 'y', 12 }, { 257, 12 }, { 258, 12 }, { 256, 12 }, { 7, 12 }, { 'z', 12 } });
	// 257 = "xy", 258 = "yx"; the unknown control 7 is skipped.
	ShrinkResult result = Unshrink(packed, 7);
	EXPECT_EQ(result.code, 0);
	EXPECT_EQ(std::string(result.out.begin(), result.out.end()), "xyxyyxz");
}

TEST(ShrinkTest, CodeBeingDefinedIsThePreviousStringPlusItsFirstByte)
{
	// 'a', then 257 before it exists: "a" + "a"; then 258 = "aa" + "a".
	Bytes packed = ShrinkCodes({ { 'a', 9 }, { 257, 9 }, { 258, 9 }, { 'b', 9 } });
	ShrinkResult result = Unshrink(packed, 7);
	EXPECT_EQ(result.code, 0);
	EXPECT_EQ(std::string(result.out.begin(), result.out.end()), "aaaaaab");
}

TEST(ShrinkTest, PartialClearFreesLeavesForReuse)
{
	// Entries: 257 "ab", 258 "bc", 259 "ca", 260 "abc" (its parent is 257).
	// The clear frees the leaves 258 to 260; 257 stays, and the next free
	// entry is 258 again.
	Bytes packed = ShrinkCodes({ { 'a', 9 }, { 'b', 9 }, { 'c', 9 }, { 257, 9 }, { 'c', 9 }, { 256, 9 }, { 2, 9 },
		{ 'd', 9 }, { 258, 9 }, { 257, 9 } });
	// After the clear: 'd' defines 258 = "c" + "d"; then 258 is "cd".
	ShrinkResult result = Unshrink(packed, 11);
	EXPECT_EQ(result.code, 0);
	EXPECT_EQ(std::string(result.out.begin(), result.out.end()), "abcabcdcdab");
}

TEST(ShrinkTest, MalformedStreamsAreReportedAndBounded)
{
	struct Case
	{
		const char *name;
		std::vector<std::pair<unsigned int, int>> codes;
		size_t outsize;
		std::string decodedFirst; // what stays in the output
	};
	const Case cases[] = {
		{ "code size past 13 bits",
			{ { 'a', 9 }, { 256, 9 }, { 1, 9 }, { 256, 10 }, { 1, 10 }, { 256, 11 }, { 1, 11 }, { 256, 12 }, { 1, 12 },
				{ 256, 13 }, { 1, 13 } },
			4, "a" },
		{ "free code that is not being defined", { { 'a', 9 }, { 'b', 9 }, { 300, 9 } }, 4, "ab" },
		{ "first code not a byte", { { 300, 9 } }, 4, "" },
		{ "data longer than the output", { { 'a', 9 }, { 'b', 9 }, { 257, 9 } }, 3, "aba" },
		{ "pruned entry named again", { { 'a', 9 }, { 'b', 9 }, { 'c', 9 }, { 256, 9 }, { 2, 9 }, { 258, 9 } }, 8, "abc" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ShrinkResult result = Unshrink(ShrinkCodes(c.codes), c.outsize);
		EXPECT_EQ(result.code, 1);
		EXPECT_EQ(std::string(result.out.begin(), result.out.begin() + c.decodedFirst.size()), c.decodedFirst);
	}
}

TEST(ShrinkTest, SelfReferencingEntryEndsTheWalk)
{
	// 257 is defined as "aa" and sent; the clear frees it (a leaf); then 'c'
	// defines the lowest free entry, 257, with the previous code 257 as its
	// parent: a chain through itself that must not be walked forever.
	Bytes packed = ShrinkCodes({ { 'a', 9 }, { 257, 9 }, { 256, 9 }, { 2, 9 }, { 'c', 9 }, { 257, 9 } });
	ShrinkResult result = Unshrink(packed, 64);
	EXPECT_EQ(result.code, 1);
	EXPECT_EQ(std::string(result.out.begin(), result.out.begin() + 4), "aaac");
}

TEST(ShrinkTest, SmallOutputsAndTruncatedInput)
{
	Bytes packed = Shrink(Ascii("hello hello hello"));
	EXPECT_EQ(Unshrink(packed, 0).out, Bytes());
	EXPECT_EQ(Unshrink(packed, 1).out, Ascii("h"));

	// Past the compressed size every bit is zero: code 0 over and over.
	Bytes data = SampleData(2000, 6);
	Bytes full = Shrink(data);
	size_t cut = full.size() / 2;
	Bytes followedByGarbage = full;
	std::fill(followedByGarbage.begin() + cut, followedByGarbage.end(), 0x77);
	ShrinkResult garbage = Unshrink(followedByGarbage, data.size(), cut);
	ShrinkResult original = Unshrink(full, data.size(), cut);
	EXPECT_EQ(garbage.code, original.code);
	EXPECT_TRUE(garbage.out == original.out);
	EXPECT_TRUE(std::equal(data.begin(), data.begin() + data.size() / 3, original.out.begin()));
}

//==========================================================================
//
// Zips checked by an independent tool
//
//==========================================================================

struct ZipMember
{
	std::string name;
	int method;
	int flags;
	Bytes data;
	Bytes packed;
};

void Put16(Bytes &out, unsigned int v)
{
	out.push_back(static_cast<uint8_t>(v));
	out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes &out, uint32_t v)
{
	Put16(out, v & 0xFFFF);
	Put16(out, v >> 16);
}

uint32_t Crc(const Bytes &data)
{
	return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

Bytes WriteZip(const ZipMember &m)
{
	Bytes zip;
	auto header = [&](bool central) {
		if (central)
			Put16(zip, 20); // made by
		Put16(zip, 10);     // needed to extract
		Put16(zip, m.flags);
		Put16(zip, m.method);
		Put16(zip, 0);      // time
		Put16(zip, 0x21);   // date: 1980-01-01
		Put32(zip, Crc(m.data));
		Put32(zip, static_cast<uint32_t>(m.packed.size()));
		Put32(zip, static_cast<uint32_t>(m.data.size()));
		Put16(zip, static_cast<unsigned int>(m.name.size()));
		Put16(zip, 0); // extra
	};
	Put32(zip, 0x04034b50);
	header(false);
	zip.insert(zip.end(), m.name.begin(), m.name.end());
	zip.insert(zip.end(), m.packed.begin(), m.packed.end());

	uint32_t central = static_cast<uint32_t>(zip.size());
	Put32(zip, 0x02014b50);
	header(true);
	Put16(zip, 0); // comment
	Put16(zip, 0); // disk
	Put16(zip, 0); // internal attributes
	Put32(zip, 0); // external attributes
	Put32(zip, 0); // local header offset
	zip.insert(zip.end(), m.name.begin(), m.name.end());
	uint32_t centralSize = static_cast<uint32_t>(zip.size()) - central;

	Put32(zip, 0x06054b50);
	Put16(zip, 0);
	Put16(zip, 0);
	Put16(zip, 1);
	Put16(zip, 1);
	Put32(zip, centralSize);
	Put32(zip, central);
	Put16(zip, 0);
	return zip;
}

std::vector<ZipMember> FixtureMembers()
{
	std::vector<ZipMember> members;
	Bytes data = SampleData(20000, 11);
	struct Form
	{
		const char *name;
		bool bigWindow;
		const ImplodeTrees &trees;
	};
	const Form forms[] = {
		{ "implode_4k", false, PlainTrees },
		{ "implode_8k_longcodes", true, SkewedTrees },
		{ "implode_4k_literals", false, LiteralTrees },
		{ "implode_8k_literals", true, LiteralTrees },
	};
	for (const Form &f : forms)
	{
		members.push_back({ f.name, 6, ImplodeFlags(f.bigWindow, f.trees), data, Implode(data, f.bigWindow, f.trees) });
	}
	std::mt19937 rng(12);
	Bytes smallAlphabet(60000);
	for (uint8_t &b : smallAlphabet)
		b = static_cast<uint8_t>('a' + rng() % 6);
	members.push_back({ "shrink_text", 1, 0, data, Shrink(data) });
	members.push_back({ "shrink_cleared", 1, 0, smallAlphabet, Shrink(smallAlphabet) });
	return members;
}

std::filesystem::path FixtureFolder()
{
	return TestSourceDir() / "tests" / "resourcefiles" / "data";
}

TEST(ZipFixtureTest, DISABLED_WriteZips)
{
	const char *folder = getenv("THYRREL_WRITE_ZIPS");
	ASSERT_NE(folder, nullptr) << "set THYRREL_WRITE_ZIPS to the folder to write to";
	for (const ZipMember &m : FixtureMembers())
	{
		Bytes zip = WriteZip(m);
		std::ofstream out(std::filesystem::path(folder) / (m.name + ".zip"), std::ios::binary);
		out.write(reinterpret_cast<const char *>(zip.data()), static_cast<std::streamsize>(zip.size()));
		ASSERT_TRUE(out.good());
	}
}

// Every committed zip decodes to the size and CRC its header gives.
TEST(ZipFixtureTest, CheckedZipsDecode)
{
	int checked = 0;
	for (const ZipMember &m : FixtureMembers())
	{
		SCOPED_TRACE(m.name);
		std::string path = (FixtureFolder() / (m.name + ".zip")).string();
		FileReader reader(path.c_str());
		uint8_t header[30];
		ASSERT_EQ(reader.Read(header, 30), 30);
		auto get16 = [&](int at) { return static_cast<unsigned int>(header[at] | header[at + 1] << 8); };
		auto get32 = [&](int at) { return get16(at) | get16(at + 2) << 16; };
		ASSERT_EQ(get32(0), 0x04034b50u);
		int flags = static_cast<int>(get16(6));
		int method = static_cast<int>(get16(8));
		uint32_t crc = get32(14);
		unsigned int packedSize = get32(18);
		unsigned int size = get32(22);
		ASSERT_EQ(reader.Seek(30 + get16(26) + get16(28), SEEK_SET), 0);

		Bytes out(size);
		int code = -1;
		if (method == 6)
			code = FZipExploder().Explode(out.data(), size, &reader, packedSize, flags);
		else if (method == 1)
			code = ShrinkLoop(out.data(), size, &reader, packedSize);
		EXPECT_EQ(code, 0);
		EXPECT_EQ(Crc(out), crc);
		EXPECT_EQ(method, m.method);
		checked++;
	}
	EXPECT_EQ(checked, 6);
}
}
