/*
 * Tests FRandom, the SFMT-607 generator: its published outputs, array fills, how the word index
 * moves on 32- and 64-bit draws, and the byte, bounded and difference draws. It then checks the
 * global list that every generator joins (unnamed ones at the head, named ones by ascending name
 * CRC), lookup by name, reseeding of all generators from rngseed through StaticClearRandom, and
 * writing and reading the state as a JSON savegame. rngseed, the list and the global generators
 * such as pr_spawnmobj are shared by all tests, so each test that depends on a stream sets rngseed
 * and calls StaticClearRandom first.
 */
#include "core/m_random.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "objects/rapidjson_config.h"
#include "objects/serializer.h"
#include "support/compressed_text.h"
#include "support/program_runner.h"

namespace
{

// Walks the list from its head through GetNext, giving generators in stored order.
std::vector<FRandom *> ListOrder()
{
	std::vector<FRandom *> list;
	for (FRandom *rng = FRandom::RNGList; rng != nullptr; rng = rng->GetNext())
		list.push_back(rng);
	return list;
}

bool InList(const FRandom *wanted)
{
	for (FRandom *rng : ListOrder())
	{
		if (rng == wanted)
			return true;
	}
	return false;
}

// Copies every state word, so two generators can be compared by value.
std::vector<uint32_t> StateOf(const FRandom &rng)
{
	std::vector<uint32_t> words;
	for (int i = 0; i < SFMT::N32; i++)
		words.push_back(rng.GetStateWord(i));
	return words;
}

// zlib's CRC-32 of the name's bytes without the terminator, starting from 0, to match GetNameCRC.
uint32_t Crc(const char *name)
{
	return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(name), uInt(strlen(name))));
}

//===========================================================================
// The generator itself
//===========================================================================

// The reference output published with SFMT-607.
TEST(SFMT607, MatchesThePublishedOutput)
{
	FRandom rng;
	rng.InitGenRand(4321);
	EXPECT_EQ(rng.GenRand64(), 2057530549844848623ull);
	EXPECT_EQ(rng.GenRand64(), 13048562677020070454ull);
	EXPECT_EQ(rng.GenRand64(), 4925347748766473243ull);

	const uint32_t key[] = {5, 4, 3, 2, 1};
	rng.InitByArray(key, 5);
	EXPECT_EQ(rng.GenRand64(), 17916376008136406634ull);
	EXPECT_EQ(rng.GenRand64(), 10374147845387565056ull);
	EXPECT_EQ(rng.GenRand64(), 5374907714212087223ull);
}

TEST(SFMT607, FillingArraysContinuesTheSameSequence)
{
	// One state block is 20 32-bit words, the same as 10 64-bit words.
	EXPECT_EQ(FRandom::GetMinArraySize32(), 20);
	EXPECT_EQ(FRandom::GetMinArraySize64(), 10);

	// A filler and a twin that draws one word at a time give the same
	// stream, across the fill and after it.
	for (int size : {10, 12, 24})
	{
		FRandom filler, drawer;
		filler.InitGenRand(4321);
		drawer.InitGenRand(4321);
		std::vector<uint64_t> array(size);
		filler.FillArray64(array.data(), size);
		// An index of 20 means the whole block has been handed out.
		EXPECT_EQ(filler.GetIndex(), 20);
		for (int i = 0; i < size; i++)
			EXPECT_EQ(array[i], drawer.GenRand64()) << size << " " << i;
		// The filler's block is used up: its next draw regenerates from
		// the last blocks of the array, where the drawer stands too
		// (arrays of a whole number of state blocks).
		if (size % 10 == 0)
		{
			EXPECT_EQ(filler.GenRand64(), drawer.GenRand64()) << size;
		}
	}

	FRandom filler, drawer;
	const uint32_t key[] = {5, 4, 3, 2, 1};
	filler.InitByArray(key, 5);
	drawer.InitByArray(key, 5);
	std::vector<uint32_t> words(40);
	// Forty words are two whole blocks, so the filler's next draw lines up with the drawer's.
	filler.FillArray32(words.data(), 40);
	EXPECT_EQ(filler.GetIndex(), 20);
	for (int i = 0; i < 40; i++)
		EXPECT_EQ(words[i], drawer.GenRand32()) << i;
	EXPECT_EQ(filler.GenRand32(), drawer.GenRand32());
}

TEST(SFMT607DeathTest, FillingTooSmallOrUnevenArraysIsMisuse)
{
	FRandom rng;
	uint32_t words[24];
	uint64_t pairs[12];
	// 16 and 8 are below the minimums of 20 and 10; 22 and 11 pass the minimum yet still end the
	// program.
	EXPECT_EXIT(rng.FillArray32(words, 16), testing::ExitedWithCode(255), "FillArray32");
	EXPECT_EXIT(rng.FillArray32(words, 22), testing::ExitedWithCode(255), "FillArray32");
	EXPECT_EXIT(rng.FillArray64(pairs, 8), testing::ExitedWithCode(255), "FillArray64");
	EXPECT_EXIT(rng.FillArray64(pairs, 11), testing::ExitedWithCode(255), "FillArray64");
}

TEST(SFMT607, DrawRules)
{
	FRandom rng("DrawRulesTest"), twin("DrawRulesTest");

	// Twenty words from one block, the 21st from a regenerated one.
	uint32_t first = rng.GenRand32();
	// An index of 1 after one draw means word 0 was taken.
	EXPECT_EQ(rng.GetIndex(), 1);
	for (int i = 1; i < 20; i++)
		rng.GenRand32();
	EXPECT_EQ(rng.GetIndex(), 20);
	std::vector<uint32_t> block = StateOf(rng);
	uint32_t twentyfirst = rng.GenRand32();
	EXPECT_EQ(rng.GetIndex(), 1);
	EXPECT_NE(StateOf(rng), block);
	// The 21st draw is word 0 of the new block, after which the index is 1 again.
	EXPECT_EQ(twentyfirst, rng.GetStateWord(0));

	// A 64-bit draw after one 32-bit draw takes words 0 and 1 again.
	EXPECT_EQ(twin.GenRand32(), first);
	uint64_t pair = twin.GenRand64();
	EXPECT_EQ(twin.GetIndex(), 3);
	// From index 1 the pair is words 0 and 1 (low half, then high half), yet the index advances by
	// two to 3.
	EXPECT_EQ(uint32_t(pair), twin.GetStateWord(0));
	EXPECT_EQ(uint32_t(pair >> 32), twin.GetStateWord(1));
	// At 19 the pair is 18 and 19 and the index goes to 21, which then
	// counts as used up.
	while (twin.GetIndex() < 19)
		twin.GenRand32();
	pair = twin.GenRand64();
	EXPECT_EQ(uint32_t(pair), twin.GetStateWord(18));
	EXPECT_EQ(twin.GetIndex(), 21);
	twin.GenRand32();
	EXPECT_EQ(twin.GetIndex(), 1);
}

TEST(SFMT607, BoundedAndByteDraws)
{
	FRandom a("BoundedDrawTest"), b("BoundedDrawTest");
	a.Init(99);
	b.Init(99);
	for (int i = 0; i < 50; i++)
	{
		uint32_t word = b.GenRand32();
		// A bare call gives the low byte of the next 32-bit word, so 0 to 255.
		EXPECT_EQ(a(), int(word & 255));
	}
	struct Case
	{
		int bound;
	};
	for (Case c : {Case{1}, Case{7}, Case{256}, Case{1000003}, Case{-5}})
	{
		uint32_t word = b.GenRand32();
		// A bound is a plain modulo of the word; -5 is taken as unsigned, 4294967291, so the
		// result can exceed any small range.
		EXPECT_EQ(a(c.bound), int(word % unsigned(c.bound))) << c.bound;
	}
	// A bound of 0 draws nothing and gives 0.
	EXPECT_EQ(a(0), 0);
	// Both twins stand at the same index, which confirms a(0) took no word.
	EXPECT_EQ(a.GetIndex(), b.GetIndex());
}

TEST(SFMT607, Random2IsFirstMinusSecond)
{
	FRandom a("Random2Test"), b("Random2Test");
	a.Init(5);
	b.Init(5);
	for (int mask : {255, 15, 1})
	{
		for (int i = 0; i < 20; i++)
		{
			int first = b();
			int second = b();
			// With mask 15, a first draw of 200 and a second of 73 give 8 - 9 = -1; results range
			// from -mask to mask.
			int expected = (first & mask) - (second & mask);
			// A call without a mask uses 255.
			EXPECT_EQ(mask == 255 ? a.Random2() : a.Random2(mask), expected) << mask;
		}
	}
}

//===========================================================================
// Names, the list and seeding
//===========================================================================

TEST(FRandomList, NameCRCs)
{
	struct Case
	{
		const char *name;
		uint32_t crc;
	};
	const Case cases[] = {
	    {"SpawnActor", 0x05EC38A2}, {"Chase", 0x573C149D}, {"EX_Random", 0x81075D8B},
	    {"ACS", 0xA72F226D}, {"ActorTakeDamage", 0xDAE49B5A}, {"", 0},
	};
	for (const Case &c : cases)
	{
		FRandom rng(c.name);
		// An empty name gives CRC 0, the same value the list uses for unnamed generators.
		EXPECT_EQ(rng.GetNameCRC(), c.crc) << c.name;
	}
	// The global generators carry the CRCs of the names SpawnActor and EX_Random.
	EXPECT_EQ(pr_spawnmobj.GetNameCRC(), 0x05EC38A2u);
	EXPECT_EQ(pr_exrandom.GetNameCRC(), 0x81075D8Bu);
}

TEST(FRandomList, UnnamedFirstThenAscendingCRC)
{
	FRandom unnamed;
	FRandom named("ListOrderTest");
	std::vector<FRandom *> list = ListOrder();
	ASSERT_FALSE(list.empty());
	// Although made before the named one, the unnamed generator sits at the head: unnamed
	// generators are put in front.
	EXPECT_EQ(list.front(), &unnamed);
	EXPECT_TRUE(InList(&M_Random));
	size_t i = 0;
	// Skips the leading CRC-0 entries; the loop below then compares each named generator with the
	// one before it.
	while (i < list.size() && list[i]->GetNameCRC() == 0)
		i++;
	for (i++; i < list.size(); i++)
		EXPECT_LE(list[i - 1]->GetNameCRC(), list[i]->GetNameCRC()) << i;

	// Destruction takes out only the generator itself.
	size_t size = list.size();
	{
		FRandom shortlived("ListOrderTest");
		EXPECT_EQ(ListOrder().size(), size + 1);
	}
	EXPECT_EQ(ListOrder().size(), size);
	EXPECT_TRUE(InList(&named));
}

TEST(FRandomList, FindRNG)
{
	// An empty name finds pr_exrandom rather than making a generator.
	EXPECT_EQ(FRandom::StaticFindRNG(""), &pr_exrandom);
	EXPECT_EQ(FRandom::StaticFindRNG("SpawnActor"), &pr_spawnmobj);

	// An unknown name makes a new generator and links it, and a second lookup returns that same
	// object.
	FRandom *found = FRandom::StaticFindRNG("FindRNGTest");
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->GetNameCRC(), Crc("FindRNGTest"));
	EXPECT_EQ(FRandom::StaticFindRNG("FindRNGTest"), found);
	EXPECT_TRUE(InList(found));
	// Made with the seed {CRC, 0}, like a static generator of that name.
	FRandom twin("FindRNGTest");
	EXPECT_EQ(found->GenRand32(), twin.GenRand32());

	// In order among the others.
	std::vector<FRandom *> list = ListOrder();
	for (size_t i = 1; i < list.size(); i++)
	{
		if (list[i - 1]->GetNameCRC() != 0)
		{
			EXPECT_LE(list[i - 1]->GetNameCRC(), list[i]->GetNameCRC());
		}
	}
}

TEST(FRandomSeeding, KnownStreams)
{
	FRandom spawn("SpawnActor");
	EXPECT_EQ(spawn.GenRand32(), 0x407139E4u);

	rngseed = 12345;
	FRandom::StaticClearRandom();
	EXPECT_EQ(FRandom::StaticSumSeeds(), 0xD7BAC083u);
	// The local twin of pr_spawnmobj is reseeded too, because StaticClearRandom reseeds every
	// generator in the list.
	EXPECT_EQ(spawn.GenRand32(), 0x00AE2413u);
	EXPECT_EQ(spawn.GenRand32(), 0x420402A1u);
	EXPECT_EQ(spawn.GenRand32(), 0x7980CE09u);
	// pr_spawnmobj's first draw after the reseed is the same word as spawn's, 0x00AE2413, whose
	// low byte 0x13 is 19.
	EXPECT_EQ(pr_spawnmobj(), 19);

	// The sum follows the index as well as the first word (which the first
	// draw after seeding regenerates).
	pr_chase.GenRand32();
	uint32_t before = FRandom::StaticSumSeeds();
	pr_chase.GenRand32();
	// One more draw raises the sum by exactly 1, so the index counts in it.
	EXPECT_EQ(FRandom::StaticSumSeeds(), before + 1);
}

TEST(FRandomSeeding, ClearReseedsEveryGenerator)
{
	FRandom a("TwinTest"), b("TwinTest");
	a.GenRand32();
	a.GenRand32();
	FRandom unnamed;
	unnamed.GenRand32();
	rngseed = 777;
	FRandom::StaticClearRandom();
	for (int i = 0; i < 30; i++)
		EXPECT_EQ(a.GenRand32(), b.GenRand32()) << i;

	FRandom expected;
	const uint32_t key[2] = {0, 777};
	// After the clear an unnamed generator is seeded from the key {0, rngseed}.
	expected.InitByArray(key, 2);
	EXPECT_EQ(unnamed.GenRand32(), expected.GenRand32());
	// Reseeding used up the block, so one draw regenerates it and leaves index 1.
	EXPECT_EQ(unnamed.GetIndex(), 1);
}

TEST(RNGSeedCommand, StartupOption)
{
	// Runs the program as a separate process; start-up stops with code 255 at the base game
	// search.
	ProgramSandbox sandbox;
	// No base game is there (nor beside the program): start-up ends at its
	// search, after the seed.
	ProgramResult fixed = sandbox.Run({"-rngseed", "1234"}, {}, sandbox.BareProgramArgv0());
	EXPECT_EQ(fixed.exitcode, 255) << fixed.err;
	// The seed line appears only when -rngseed is given.
	EXPECT_NE(fixed.out.find("D_YelkInit: Static RNGseed 1234 set.\n"), std::string::npos) << fixed.out;

	ProgramResult free = sandbox.Run({}, {}, sandbox.BareProgramArgv0());
	EXPECT_EQ(free.exitcode, 255) << free.err;
	EXPECT_EQ(free.out.find("Static RNGseed"), std::string::npos) << free.out;
}

//===========================================================================
// Savegames
//===========================================================================

std::string WriteState()
{
	// Serializes the state, unpacks the compressed output to text and releases its payload with
	// delete[].
	FSerializer arc;
	EXPECT_TRUE(arc.OpenWriter(false));
	FRandom::StaticWriteRNGState(arc);
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	arc.Close();
	return text;
}

void ReadState(const std::string &text)
{
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
	FRandom::StaticReadRNGState(arc);
	arc.Close();
}

// For example, (3, 1000) gives "[1000,1001,1002]".
std::string MRandomWords(int count, uint32_t first)
{
	std::string out = "[";
	for (int i = 0; i < count; i++)
		out += (i > 0 ? "," : "") + std::to_string(first + i);
	return out + "]";
}

TEST(FRandomSavegame, WrittenDocument)
{
	rngseed = 31337;
	FRandom::StaticClearRandom();
	pr_spawnmobj.GenRand32();
	pr_chase.GenRand64();
	// Made after the clear; being unnamed, it must not appear among the saved elements.
	FRandom unnamed;

	std::string text = WriteState();
	rapidjson::Document doc;
	doc.Parse(text.c_str());
	ASSERT_FALSE(doc.HasParseError()) << text;
	ASSERT_TRUE(doc.HasMember("rngseed"));
	EXPECT_EQ(doc["rngseed"].GetUint(), 31337u);
	ASSERT_TRUE(doc["rngs"].IsArray());

	std::vector<FRandom *> named;
	for (FRandom *rng : ListOrder())
	{
		if (rng->GetNameCRC() != 0)
			named.push_back(rng);
	}
	const rapidjson::Value &rngs = doc["rngs"];
	// One element per named generator, in list order, so unnamed generators are left out.
	ASSERT_EQ(rngs.Size(), named.size());
	for (rapidjson::SizeType i = 0; i < rngs.Size(); i++)
	{
		const rapidjson::Value &element = rngs[i];
		ASSERT_TRUE(element.IsObject());
		// Exactly the members crc, index and u.
		EXPECT_EQ(element.MemberCount(), 3u);
		EXPECT_EQ(element["crc"].GetUint(), named[i]->GetNameCRC()) << i;
		EXPECT_EQ(element["index"].GetInt(), named[i]->GetIndex()) << i;
		const rapidjson::Value &u = element["u"];
		ASSERT_EQ(u.Size(), 20u);
		for (rapidjson::SizeType w = 0; w < 20; w++)
			EXPECT_EQ(u[w].GetUint(), named[i]->GetStateWord(int(w))) << i << " " << w;
	}
}

TEST(FRandomSavegame, RoundTrip)
{
	rngseed = 2024;
	FRandom::StaticClearRandom();
	for (int i = 0; i < 7; i++)
		pr_spawnmobj();
	// Brings pr_chase to index 19, where a 64-bit draw leaves 21, to show that this index survives
	// the round trip.
	while (pr_chase.GetIndex() != 19)
		pr_chase();
	pr_chase.GenRand64();
	ASSERT_EQ(pr_chase.GetIndex(), 21);
	std::vector<uint32_t> spawnstate = StateOf(pr_spawnmobj);
	std::vector<uint32_t> expected;
	{
		// Repeats pr_spawnmobj's history with the same name, Init(2024) and seven draws, giving
		// the next five words it should produce after the restore.
		FRandom copy("SpawnActor");
		copy.Init(2024);
		for (int i = 0; i < 7; i++)
			copy();
		for (int i = 0; i < 5; i++)
			expected.push_back(copy.GenRand32());
	}
	std::string text = WriteState();

	// Another seed and a draw change the state, so the read must overwrite both.
	rngseed = 1;
	FRandom::StaticClearRandom();
	pr_spawnmobj.GenRand32();
	ReadState(text);
	// Reading also restores rngseed.
	EXPECT_EQ(rngseed, 2024u);
	EXPECT_EQ(pr_spawnmobj.GetIndex(), 7);
	EXPECT_EQ(StateOf(pr_spawnmobj), spawnstate);
	EXPECT_EQ(pr_chase.GetIndex(), 21);
	for (uint32_t word : expected)
		EXPECT_EQ(pr_spawnmobj.GenRand32(), word);
}

TEST(FRandomSavegame, HostileAndPartialDocuments)
{
	// What pr_spawnmobj holds right after reading a seed of 99. The twin
	// must be gone before reading: the first generator of a CRC takes the
	// saved state.
	std::vector<uint32_t> seeded;
	{
		FRandom fresh("SpawnActor");
		fresh.Init(99);
		seeded = StateOf(fresh);
	}
	const std::string spawn = std::to_string(Crc("SpawnActor"));

	struct Case
	{
		std::string name;
		std::string element;
		int index;          // of pr_spawnmobj afterwards
		int firstword;      // the first word read from "u", or -1 for none
		int words;          // how many words "u" replaced
	};
	// A negative index or one past 21 becomes 20, while 21 and values up to 20 are kept. A short u
	// replaces only its words, and words beyond 20 are ignored. A CRC that is unknown, 0 or
	// missing changes nothing.
	const Case cases[] = {
	    {"negative index", "{\"crc\":" + spawn + ",\"index\":-5}", 20, -1, 0},
	    {"index past the end", "{\"crc\":" + spawn + ",\"index\":25}", 20, -1, 0},
	    {"index after a 64-bit draw", "{\"crc\":" + spawn + ",\"index\":21}", 21, -1, 0},
	    {"index kept", "{\"crc\":" + spawn + ",\"index\":4}", 4, -1, 0},
	    {"short u", "{\"crc\":" + spawn + ",\"index\":3,\"u\":" + MRandomWords(3, 1000) + "}", 3, 1000, 3},
	    {"long u", "{\"crc\":" + spawn + ",\"index\":3,\"u\":" + MRandomWords(30, 5000) + "}", 3, 5000, 20},
	    {"empty u", "{\"crc\":" + spawn + ",\"index\":3,\"u\":[]}", 3, -1, 0},
	    {"unknown crc", "{\"crc\":12345,\"index\":3,\"u\":" + MRandomWords(20, 7) + "}", 20, -1, 0},
	    {"crc 0", "{\"crc\":0,\"index\":3,\"u\":" + MRandomWords(20, 7) + "}", 20, -1, 0},
	    {"no crc", "{\"index\":3,\"u\":" + MRandomWords(20, 7) + "}", 20, -1, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		rngseed = 5;
		FRandom::StaticClearRandom();
		pr_spawnmobj.GenRand32();
		FRandom unnamed;
		unnamed.GenRand32();
		std::vector<uint32_t> unnamedSeeded;
		{
			FRandom expect;
			expect.Init(99);
			unnamedSeeded = StateOf(expect);
		}

		// The read reseeds from 99 before applying the elements, which is why untouched words
		// match seeded.
		ReadState("{\"rngseed\":99,\"rngs\":[" + c.element + "]}");
		EXPECT_EQ(rngseed, 99u);
		EXPECT_EQ(pr_spawnmobj.GetIndex(), c.index);
		std::vector<uint32_t> state = StateOf(pr_spawnmobj);
		for (int w = 0; w < 20; w++)
		{
			// In the "short u" case, words 0 to 2 must be 1000, 1001 and 1002, and words 3 to 19
			// the seeded ones.
			uint32_t want = w < c.words ? uint32_t(c.firstword + w) : seeded[w];
			EXPECT_EQ(state[w], want) << w;
		}
		// Unnamed generators are re-seeded and never overwritten.
		EXPECT_EQ(StateOf(unnamed), unnamedSeeded);
		EXPECT_EQ(unnamed.GetIndex(), 20);
		// Every draw stays inside the state, whatever the index was.
		for (int i = 0; i < 45; i++)
		{
			pr_spawnmobj.GenRand64();
			// 45 draws of 64 bits regenerate the block several times, whatever index was read.
			EXPECT_LE(pr_spawnmobj.GetIndex(), 21);
		}
	}

	// Generators the savegame does not mention keep the re-seeded state.
	rngseed = 5;
	FRandom::StaticClearRandom();
	pr_chase.GenRand32();
	ReadState("{\"rngseed\":99,\"rngs\":[]}");
	FRandom chase("Chase");
	chase.Init(99);
	// pr_chase, absent from rngs, matches a fresh Chase generator seeded with 99.
	EXPECT_EQ(StateOf(pr_chase), StateOf(chase));
	EXPECT_EQ(pr_chase.GetIndex(), 20);

	// Without "rngs" only the seed is read.
	ReadState("{\"rngseed\":7}");
	EXPECT_EQ(rngseed, 7u);
}

} // namespace
