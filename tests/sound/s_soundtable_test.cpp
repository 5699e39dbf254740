// The table of logical sounds: records, hash, lookups, definitions, random
// lists, the integrity check, loop tags and the listings.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "core/sc_man.h"
#include "core/superfasthash.h"
#include "sound/s_sound.h"
#include "support/print_capture.h"

namespace
{

// Each case starts from an empty table with entry 0 and gets the table,
// the random lists and the default pitch mask back afterwards.
class SoundTableTest : public testing::Test
{
protected:
	// DefaultPitchMask is zeroed before entry 0 is added, so every record a case adds gets
	// PitchMask 0 unless the case sets the mask first, which the listing test relies on.
	void SetUp() override
	{
		SavedSounds = S_sfx;
		SavedLists = RandomSoundLists;
		SavedPitchMask = DefaultPitchMask;
		SavedRolloff = S_Rolloff;
		S_sfx.Clear();
		RandomSoundLists.Clear();
		DefaultPitchMask = 0;
		// Entry 0 takes index 0 and has no lump, so the first sound a case adds gets index 1 and a
		// lookup for lump -1 never lands on a real record.
		S_AddSoundLump("{ no sound }", -1);
	}
	void TearDown() override
	{
		// The lists built by SoundTableRandom own arrays made with new[], and they are freed here
		// before the saved lists are assigned back. A list emptied by a redefinition has a null
		// Choices, which delete[] accepts.
		for (FRandomSoundList &list : RandomSoundLists)
			delete[] list.Choices;
		S_sfx = SavedSounds;
		RandomSoundLists = SavedLists;
		DefaultPitchMask = SavedPitchMask;
		S_Rolloff = SavedRolloff;
	}

	TArray<sfxinfo_t> SavedSounds;
	TArray<FRandomSoundList> SavedLists;
	int SavedPitchMask = 0;
	FRolloffInfo SavedRolloff = {};
};

// A random sound as the definitions make it: its own list, and the near
// limit of whatever it picks.
int SoundTableRandom(const char *name, std::initializer_list<int> choices)
{
	// The record has no lump; what makes it a random sound is its Link to the list's slot,
	// together with IsRandomList. The choices are stored as uint16_t, so each index must fit in 16
	// bits.
	int id = S_AddSoundLump(name, -1);
	FRandomSoundList list;
	list.Owner = uint16_t(id);
	list.NumChoices = uint16_t(choices.size());
	list.Choices = new uint16_t[choices.size()];
	unsigned n = 0;
	for (int choice : choices)
		list.Choices[n++] = uint16_t(choice);
	// Push returns the index of the new slot, and that index is what the record's Link holds.
	S_sfx[id].Link = RandomSoundLists.Push(list);
	S_sfx[id].IsRandomList = true;
	S_sfx[id].NearLimit = -1;
	return id;
}

// An alias is a plain record whose Link holds the target's index while IsRandomList stays false.
// The test therefore has to build it by hand.
int SoundTableAlias(const char *name, int target)
{
	int id = S_AddSoundLump(name, -1);
	S_sfx[id].Link = unsigned(target);
	S_sfx[id].NearLimit = -1;
	return id;
}

// The number of the bit that setting one flag changes in the record's bytes.
// Both records are built in zeroed storage, so that padding compares equal.
int SoundTableFlagBit(void (*set)(sfxinfo_t &))
{
	// Say the flags begin at byte 12 and the flag sits third from the bottom. The one differing
	// bit is then found at 12 * 8 + 2 = 98. No differing bit leaves -1, and a second differing bit
	// gives -2.
	alignas(sfxinfo_t) unsigned char a[sizeof(sfxinfo_t)];
	alignas(sfxinfo_t) unsigned char b[sizeof(sfxinfo_t)];
	std::memset(a, 0, sizeof a);
	std::memset(b, 0, sizeof b);
	sfxinfo_t *clear = new (a) sfxinfo_t;
	sfxinfo_t *marked = new (b) sfxinfo_t;
	set(*marked);
	int found = -1;
	for (unsigned i = 0; i < sizeof a && found != -2; i++)
	{
		for (int bit = 0; bit < 8; bit++)
		{
			if (((a[i] ^ b[i]) >> bit) & 1)
			{
				// The first differing bit is recorded. Any later one marks the result -2, and the
				// outer loop's condition then stops the scan.
				found = found == -1 ? int(i) * 8 + bit : -2;
			}
		}
	}
	// Both objects were made with placement new in local storage, so they are destroyed by hand
	// and never deleted.
	clear->~sfxinfo_t();
	marked->~sfxinfo_t();
	return found;
}

} // namespace

TEST_F(SoundTableTest, AddedRecordHasTheDefaults)
{
	DefaultPitchMask = 15;
	int id = S_AddSoundLump("monster/pain", 7);
	const sfxinfo_t &sfx = S_sfx[id];
	EXPECT_EQ(id, 1);
	EXPECT_STREQ(sfx.Name.GetChars(), "monster/pain");
	EXPECT_EQ(sfx.LumpNum, 7);
	EXPECT_FALSE(sfx.Sample.isValid());
	EXPECT_FALSE(sfx.Sample3D.isValid());
	EXPECT_EQ(sfx.Volume, 1.f);
	EXPECT_EQ(sfx.PitchMask, 15);
	EXPECT_EQ(sfx.NearLimit, 2);
	EXPECT_EQ(sfx.LimitRange, 65536.f);
	EXPECT_EQ(sfx.RawSampleRate, 0);
	EXPECT_EQ(sfx.LoopStartSample, -1);
	EXPECT_EQ(sfx.Link, 0xFFFFFFFFu);
	EXPECT_EQ(sfx.Rolloff.CurveKind, 0);
	EXPECT_EQ(sfx.Rolloff.NearDist, 0.f);
	EXPECT_EQ(sfx.Rolloff.FarDist, 0.f);
	EXPECT_EQ(sfx.Attenuation, 1.f);
	EXPECT_FALSE(sfx.IsRandomList || sfx.IsPlayerReserved || sfx.IsRawSample || sfx.IsPlayerCompat || sfx.IsUsed ||
		sfx.IsSingular || sfx.IsTentative || sfx.IsPlayerSilent);
}

// Bits are counted byte by byte from the record's start. Measuring each flag against IsRandomList
// gives its place within the word, and base % 16 == 0 puts IsRandomList at the word's lowest bit.
// IsUsed is set through MarkUsed rather than directly.
TEST_F(SoundTableTest, FlagsSitInTheirBitsOfOneWord)
{
	struct Case
	{
		const char *name;
		void (*set)(sfxinfo_t &);
		int bit;
	};
	// Lambdas that capture nothing convert to the plain function pointer that SoundTableFlagBit
	// takes.
	const int base = SoundTableFlagBit([](sfxinfo_t &s) { s.IsRandomList = true; });
	const Case cases[] = {
		{"IsRandomList", [](sfxinfo_t &s) { s.IsRandomList = true; }, 0},
		{"IsPlayerReserved", [](sfxinfo_t &s) { s.IsPlayerReserved = true; }, 1},
		{"IsRawSample", [](sfxinfo_t &s) { s.IsRawSample = true; }, 2},
		{"IsPlayerCompat", [](sfxinfo_t &s) { s.IsPlayerCompat = true; }, 3},
		{"IsUsed", [](sfxinfo_t &s) { s.MarkUsed(); }, 5},
		{"IsSingular", [](sfxinfo_t &s) { s.IsSingular = true; }, 6},
		{"IsTentative", [](sfxinfo_t &s) { s.IsTentative = true; }, 7},
		{"IsPlayerSilent", [](sfxinfo_t &s) { s.IsPlayerSilent = true; }, 8},
	};
	ASSERT_GE(base, 0);
	EXPECT_EQ(base % 16, 0);
	for (const Case &c : cases)
		EXPECT_EQ(SoundTableFlagBit(c.set) - base, c.bit) << c.name;
}

TEST_F(SoundTableTest, HashFindsNamesWithoutRegardToCase)
{
	int pain = S_AddSoundLump("Monster/Pain", 1);
	int death = S_AddSoundLump("monster/death", 2);
	// Lookups through S_FindSound use the hash, so it has to be rebuilt after records are added.
	// Before that, a new name is not found.
	S_HashSounds();
	EXPECT_EQ(S_FindSound("monster/pain").GetIndex(), pain);
	EXPECT_EQ(S_FindSound("MONSTER/PAIN").GetIndex(), pain);
	EXPECT_EQ(S_FindSound("monster/DEATH").GetIndex(), death);
	EXPECT_EQ(S_FindSound("monster/idle").GetIndex(), 0);
	EXPECT_EQ(S_FindSound(nullptr).GetIndex(), 0);
	// Entry 0 is never hashed.
	EXPECT_EQ(S_FindSound("{ no sound }").GetIndex(), 0);
	// FSoundID converts to int implicitly, and the result is the record's index.
	int asint = S_FindSound("monster/death");
	EXPECT_EQ(asint, death);
	EXPECT_STREQ(FSoundID(death).GetChars(), "monster/death");
	EXPECT_EQ(FSoundID("monster/pain"), FSoundID(pain));
}

// Grow(64) leaves spare capacity before hashing, so the check below shows that hashing trims the
// array to its size. The bucket count is then the record count: 1 + 20 + 1 = 22, and each name
// goes to bucket MakeKey(name) % 22.
TEST_F(SoundTableTest, HashUsesTheRecordsAsBuckets)
{
	S_sfx.Grow(64);
	for (int i = 0; i < 20; i++)
		S_AddSoundLump(FStringf("sound/%d", i).GetChars(), i);
	// A later record of the same name comes first in its chain.
	int later = S_AddSoundLump("SOUND/7", 99);
	S_HashSounds();
	EXPECT_EQ(S_sfx.Max(), S_sfx.Size());
	EXPECT_EQ(S_FindSound("sound/7").GetIndex(), later);
	for (int i = 0; i < 20; i++)
	{
		if (i != 7)
		{
			// Entry 0 comes before sound/0, so sound/i sits at index i + 1.
			EXPECT_EQ(S_FindSound(FStringf("sound/%d", i).GetChars()).GetIndex(), i + 1) << i;
		}
	}
	// Every record from 1 is in exactly the chain of its name's bucket.
	unsigned reached = 0;
	for (unsigned b = 0; b < S_sfx.Size(); b++)
	{
		unsigned previous = ~0u;
		// Index 0 works as the end of a chain because entry 0 is never hashed. Each record's
		// HashHead starts the chain of the bucket with that record's number.
		for (unsigned i = S_sfx[b].HashHead; i != 0; i = S_sfx[i].HashNext)
		{
			EXPECT_EQ(MakeKey(S_sfx[i].Name.GetChars()) % S_sfx.Size(), b);
			// Chains run from higher to lower index, which is why the later "SOUND/7" shadows
			// sound/7.
			EXPECT_LT(i, previous);
			previous = i;
			reached++;
		}
	}
	// Each of the 21 records after entry 0 is reached exactly once.
	EXPECT_EQ(reached, S_sfx.Size() - 1);
}

TEST_F(SoundTableTest, EmptyTableFindsNothing)
{
	// Even entry 0 is removed here, so every lookup has to cope with a table of size 0, and a name
	// for an index outside the table is null.
	S_sfx.Clear();
	EXPECT_EQ(S_FindSound("anything").GetIndex(), 0);
	EXPECT_EQ(S_FindSoundNoHash("anything"), 0);
	EXPECT_EQ(FSoundID(3).GetChars(), nullptr);
}

TEST_F(SoundTableTest, LinearLookups)
{
	int first = S_AddSoundLump("door/open", 5);
	S_AddSoundLump("DOOR/OPEN", 6);
	int other = S_AddSoundLump("door/close", 5);
	// The linear scan is case-insensitive and returns the lowest matching index, so "DOOR/OPEN" at
	// index 2 is never found by name.
	EXPECT_EQ(S_FindSoundNoHash("Door/Open"), first);
	EXPECT_EQ(S_FindSoundNoHash("door/stop"), 0);
	EXPECT_EQ(S_FindSoundNoHash("{ no sound }"), 0);
	EXPECT_EQ(S_FindSoundByLump(5), first);
	// A lump lookup likewise returns the first record in index order that uses the lump.
	EXPECT_EQ(S_FindSoundByLump(6), 2);
	EXPECT_EQ(S_FindSoundByLump(8), 0);
	// Entry 0 has no lump, and -1 is no lump at all.
	EXPECT_EQ(S_FindSoundByLump(-1), 0);
	(void)other;

	unsigned count = S_sfx.Size();
	// When the name exists, its record is returned and nothing is added. An unknown name is
	// appended at the old size with no lump and marked tentative.
	EXPECT_EQ(S_FindSoundTentative("door/close"), other);
	EXPECT_EQ(S_sfx.Size(), count);
	int tentative = S_FindSoundTentative("door/lock");
	EXPECT_EQ(unsigned(tentative), count);
	EXPECT_EQ(S_sfx[tentative].LumpNum, -1);
	EXPECT_TRUE(S_sfx[tentative].IsTentative);
}

TEST_F(SoundTableTest, DefiningAPlainSound)
{
	// An unknown name is appended, and entry 0 makes that index 1.
	int fresh = S_DefineSound("lift/start", 4, nullptr);
	EXPECT_EQ(fresh, 1);
	EXPECT_EQ(S_sfx[fresh].LumpNum, 4);

	// A plain sound keeps a limit given before its redefinition, and its
	// other flags.
	S_sfx[fresh].NearLimit = 5;
	S_sfx[fresh].LimitRange = 100;
	S_sfx[fresh].IsSingular = true;
	S_sfx[fresh].IsTentative = true;
	// The name is matched without regard to case. The lump is replaced and IsTentative is cleared,
	// while the limit, the range and IsSingular are kept. No second record is made.
	EXPECT_EQ(S_DefineSound("LIFT/START", 9, nullptr), fresh);
	EXPECT_EQ(S_sfx[fresh].LumpNum, 9);
	EXPECT_EQ(S_sfx[fresh].NearLimit, 5);
	EXPECT_EQ(S_sfx[fresh].LimitRange, 100.f);
	EXPECT_TRUE(S_sfx[fresh].IsSingular);
	EXPECT_FALSE(S_sfx[fresh].IsTentative);
	EXPECT_EQ(S_sfx.Size(), 2u);
}

TEST_F(SoundTableTest, RedefiningAnAliasOrRandomSound)
{
	int target = S_AddSoundLump("plat/target", 3);
	int alias = SoundTableAlias("plat/alias", target);
	int other = S_AddSoundLump("plat/other", 4);
	int random = SoundTableRandom("plat/random", {target, other});
	S_sfx[alias].LimitRange = 9;

	// Redefining an alias cuts its link. It also puts NearLimit and LimitRange back to 2 and
	// 65536, the values of a fresh record.
	EXPECT_EQ(S_DefineSound("plat/alias", 11, nullptr), alias);
	EXPECT_EQ(S_sfx[alias].Link, sfxinfo_t::NO_LINK);
	EXPECT_EQ(S_sfx[alias].LumpNum, 11);
	EXPECT_EQ(S_sfx[alias].NearLimit, 2);
	EXPECT_EQ(S_sfx[alias].LimitRange, 65536.f);

	unsigned list = S_sfx[random].Link;
	// A random sound loses its list flag and link. Its list is emptied in place rather than
	// removed, so the array keeps its size and the slot indexes held by other Links do not move.
	EXPECT_EQ(S_DefineSound("plat/random", 12, nullptr), random);
	EXPECT_FALSE(S_sfx[random].IsRandomList);
	EXPECT_EQ(S_sfx[random].Link, sfxinfo_t::NO_LINK);
	EXPECT_EQ(S_sfx[random].NearLimit, 2);
	// The list's slot stays, empty.
	ASSERT_EQ(RandomSoundLists.Size(), 1u);
	EXPECT_EQ(RandomSoundLists[list].Choices, nullptr);
	EXPECT_EQ(RandomSoundLists[list].NumChoices, 0);
	EXPECT_EQ(RandomSoundLists[list].Owner, 0);
}

TEST_F(SoundTableTest, RedefiningACompatibilityNameRedefinesItsPlayerSound)
{
	// The compatibility record's Link names the player record. The 17 put in the player record's
	// Link only shows that the redefinition resets it.
	int player = S_AddSoundLump("*pain", -1);
	int compat = S_AddSoundLump("player/pain", -1);
	S_sfx[compat].IsPlayerCompat = true;
	S_sfx[compat].Link = unsigned(player);
	S_sfx[player].Link = 17;

	// The lump goes to the linked player record, and that record's Link returns to NO_LINK. The
	// compatibility record itself keeps its link and stays without a lump.
	EXPECT_EQ(S_DefineSound("player/pain", 21, nullptr), compat);
	EXPECT_EQ(S_sfx[player].LumpNum, 21);
	EXPECT_EQ(S_sfx[player].Link, sfxinfo_t::NO_LINK);
	EXPECT_TRUE(S_sfx[compat].IsPlayerCompat);
	EXPECT_EQ(S_sfx[compat].Link, unsigned(player));
	EXPECT_EQ(S_sfx[compat].LumpNum, -1);
}

TEST_F(SoundTableTest, PlayerReservedNamesCannotBeRedefined)
{
	int reserved = S_AddSoundLump("*grunt", -1);
	S_sfx[reserved].IsPlayerReserved = true;
	S_sfx[reserved].Link = 3;

	try
	{
		// Defining over a reserved name throws CRecoverableError. Without a scanner, the message
		// is only the reason.
		S_DefineSound("*grunt", 5, nullptr);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.what(), "Sounds that are reserved for players cannot be reassigned");
	}

	FScanner sc;
	sc.OpenString("SOUNDDEFS", "first\nsecond\n");
	sc.MustGetString();
	sc.MustGetString();
	try
	{
		S_DefineSound("*GRUNT", 5, &sc);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		std::string text = error.what();
		EXPECT_NE(text.find("\"SOUNDDEFS\" line 2"), std::string::npos) << text;
		EXPECT_NE(text.find("Sounds that are reserved for players cannot be reassigned"), std::string::npos) << text;
	}
	// Neither failed attempt changed the record.
	EXPECT_EQ(S_sfx[reserved].LumpNum, -1);
	EXPECT_EQ(S_sfx[reserved].Link, 3u);
}

TEST_F(SoundTableTest, PickReplacementDrawsOneBytePerList)
{
	int a = S_AddSoundLump("a", 1), b = S_AddSoundLump("b", 2), c = S_AddSoundLump("c", 3);
	int inner = SoundTableRandom("inner", {b, c});
	int outer = SoundTableRandom("outer", {a, inner, inner});

	// A sound that is not a random list, and entry 0, come back unchanged without a draw.
	EXPECT_EQ(S_PickReplacement(FSoundID(a)).GetIndex(), a);
	EXPECT_EQ(S_PickReplacement(FSoundID(0)).GetIndex(), 0);

	FRandom *rng = FRandom::StaticFindRNG("RandSound");
	ASSERT_NE(rng, nullptr);
	for (uint32_t seed = 1; seed <= 40; seed++)
	{
		rng->Init(seed);
		int first = (*rng)();
		int second = (*rng)();
		// One value is drawn per list, and the choice is value % NumChoices. With first = 4, 4 % 3
		// = 1 picks inner; then second = 6 gives 6 % 2 = 0, which is b. Reseeding makes the call
		// below see the same two values.
		int expected = first % 3 == 0 ? a : (second % 2 == 0 ? b : c);
		rng->Init(seed);
		EXPECT_EQ(S_PickReplacement(FSoundID(outer)).GetIndex(), expected) << seed;
	}
}

TEST_F(SoundTableTest, IntegrityReportsTheRandomListAndItsAlias)
{
	// R is a random list of {A, X}, and A is an alias of R.
	int random = S_AddSoundLump("R", -1);
	int alias = SoundTableAlias("A", random);
	int plain = S_AddSoundLump("X", 4);
	FRandomSoundList list;
	list.Owner = uint16_t(random);
	list.NumChoices = 2;
	list.Choices = new uint16_t[2]{uint16_t(alias), uint16_t(plain)};
	S_sfx[random].Link = RandomSoundLists.Push(list);
	S_sfx[random].IsRandomList = true;

	FPrintCapture capture;
	S_CheckIntegrity();
	// Each record on the cycle is reported in index order, with the chain that leads back to it.
	// Only then is each one disabled.
	EXPECT_EQ(capture.Text(),
		"\034Grecursive sound $alias found for R:\n"
		"\034I    -> A\n"
		"\034Grecursive sound $random found for A:\n"
		"\034I    -> R\n"
		"\034GSound R has been disabled\n"
		"\034GSound A has been disabled\n");
	for (int id : {random, alias})
	{
		EXPECT_FALSE(S_sfx[id].IsRandomList);
		// A disabled record loses its list flag and has Link 0. That points it at entry 0, while
		// X, which is off the cycle, keeps NO_LINK.
		EXPECT_EQ(S_sfx[id].Link, 0u);
	}
	EXPECT_EQ(S_sfx[plain].Link, sfxinfo_t::NO_LINK);
}

TEST_F(SoundTableTest, IntegrityReportsOnlyCyclesThroughTheStart)
{
	// lead -> loop1 -> loop2 -> loop1: the cycle is not lead's.
	int lead = SoundTableAlias("lead", 0);
	int loop1 = SoundTableAlias("loop1", 0);
	int loop2 = SoundTableAlias("loop2", loop1);
	S_sfx[lead].Link = unsigned(loop1);
	S_sfx[loop1].Link = unsigned(loop2);
	int self = SoundTableAlias("self", 0);
	S_sfx[self].Link = unsigned(self);
	// The list's first choice is made to be the list itself, so its report has no chain lines,
	// like that of the alias that names itself.
	int selflist = SoundTableRandom("selflist", {1, 0});
	RandomSoundLists[S_sfx[selflist].Link].Choices[0] = uint16_t(selflist);
	// A player reference name ends the search.
	int reserved = SoundTableAlias("*ref", lead);
	S_sfx[reserved].IsPlayerReserved = true;

	FPrintCapture capture;
	S_CheckIntegrity();
	// lead reaches the loop1/loop2 cycle without being on it, so it is neither reported nor cut.
	// The search from *ref stops at the reserved record, so *ref is never reported.
	EXPECT_EQ(capture.Text(),
		"\034Grecursive sound $alias found for loop1:\n"
		"\034I    -> loop2\n"
		"\034Grecursive sound $alias found for loop2:\n"
		"\034I    -> loop1\n"
		"\034Grecursive sound $alias found for self:\n"
		"\034Grecursive sound $random found for selflist:\n"
		"\034GSound loop1 has been disabled\n"
		"\034GSound loop2 has been disabled\n"
		"\034GSound self has been disabled\n"
		"\034GSound selflist has been disabled\n");
	EXPECT_EQ(S_sfx[lead].Link, unsigned(loop1));
	EXPECT_EQ(S_sfx[reserved].Link, unsigned(lead));
}

TEST_F(SoundTableTest, IntegrityCopesWithLongChainsAndWideLists)
{
	// A chain of 5,000 aliases,
	// with a cycle at its far end, and 60 levels of lists that each choose
	// the next level twice over.
	const int chain = 5000;
	S_sfx.Grow(chain + 200);
	int first = S_AddSoundLump("chain0", -1);
	for (int i = 1; i < chain; i++)
		SoundTableAlias(FStringf("chain%d", i).GetChars(), first + i - 1);
	// chain0 and the last link both point at loop, and loop points back at the last link. The only
	// cycle is therefore loop and chain4999; every other chain record merely leads into it.
	int loop = SoundTableAlias("loop", 0);
	S_sfx[loop].Link = unsigned(first + chain - 1);
	S_sfx[first].Link = unsigned(loop);
	S_sfx[first + chain - 1].Link = unsigned(loop);
	int bottom = S_AddSoundLump("bottom", 1);
	int level = bottom;
	// Each level chooses the one below twice. Following every path would mean 2^60 of them, yet
	// the check must finish and report no list.
	for (int i = 0; i < 60; i++)
		level = SoundTableRandom(FStringf("level%d", i).GetChars(), {level, level});

	FPrintCapture capture;
	S_CheckIntegrity();
	std::string text = capture.Text();
	EXPECT_NE(text.find("\034Grecursive sound $alias found for loop:\n"), std::string::npos);
	EXPECT_NE(text.find("\034GSound loop has been disabled\n"), std::string::npos);
	EXPECT_EQ(text.find("found for chain1:"), std::string::npos);
	EXPECT_EQ(text.find("level"), std::string::npos);
	EXPECT_TRUE(S_sfx[level].IsRandomList);
}

TEST_F(SoundTableTest, IntegrityBreaksAHugeCycleWithOneReport)
{
	// A mod's cycle of 100,000 aliases. Each record is reported once as
	// disabled; the cycle itself is reported once, at its first record,
	// with its chain cut short.
	const int count = 100000;
	S_sfx.Grow(count + 10);
	// first is 1 because of entry 0, and c_i links to c_(i+1) modulo count, so the whole range
	// forms one cycle.
	const int first = int(S_sfx.Size());
	for (int i = 0; i < count; i++)
		SoundTableAlias(FStringf("c%d", i).GetChars(), first + (i + 1) % count);

	FPrintCapture capture;
	S_CheckIntegrity();
	std::string expected = "\034Grecursive sound $alias found for c0:\n";
	for (int i = 1; i <= 64; i++)
		expected += FStringf("\034I    -> c%d\n", i).GetChars();
	// The report lists 64 records after c0. The cycle has 99,999 others, which leaves 99,999 - 64
	// = 99,935 unnamed.
	expected += "\034I    -> ... (99935 more)\n";
	for (int i = 0; i < count; i++)
		expected += FStringf("\034GSound c%d has been disabled\n", i).GetChars();
	// Compared as a whole, without printing megabytes on a failure.
	const std::string text = capture.Text();
	EXPECT_TRUE(text == expected) << text.substr(0, 2000);
	int linked = 0;
	for (int i = 0; i < count; i++)
		linked += S_sfx[first + i].Link != 0 ? 1 : 0;
	// Every record of the cycle ends with Link 0.
	EXPECT_EQ(linked, 0);
}

TEST(SoundTableTimeTag, ParsesCountsAndTimes)
{
	struct Case
	{
		const char *text;
		bool valid;
		bool samples;
		unsigned value;
	};
	// Bare digits are a sample count, and the empty string is a count of 0. Colon forms are times
	// in milliseconds: "1:02.5" is 62.5 s, or 62500; "1:2:3" is 3723 s; "0:00.1234" keeps only
	// whole milliseconds, giving 123. A dot without a colon, four fields, a fraction before the
	// last field, two dots or a letter are all rejected.
	const Case cases[] = {
		{"90", true, true, 90},
		{"", true, true, 0},
		{"1:02.5", true, false, 62500},
		{"0:00.1234", true, false, 123},
		{"1:2:3", true, false, 3723000},
		{"1.5", false, false, 0},
		{"1:2:3:4", false, false, 0},
		{"1:2.3:4", false, false, 0},
		{"1:2.3.4", false, false, 0},
		{"1a", false, false, 0},
	};
	for (const Case &c : cases)
	{
		// Both outputs start at values the parse would not give, so a write is noticed on success
		// and a stray write on failure.
		bool samples = !c.samples;
		unsigned value = 77777;
		EXPECT_EQ(S_ParseTimeTag(c.text, &samples, &value), c.valid) << c.text;
		if (c.valid)
		{
			EXPECT_EQ(samples, c.samples) << c.text;
			EXPECT_EQ(value, c.value) << c.text;
		}
		else
		{
			EXPECT_EQ(samples, !c.samples) << c.text;
			EXPECT_EQ(value, 77777u) << c.text;
		}
	}
}

TEST_F(SoundTableTest, ListingsShowEveryKindOfRecord)
{
	int plain = S_AddSoundLump("plain", -1);
	int alias = SoundTableAlias("alias", plain);
	int random = SoundTableRandom("random", {plain, alias});
	int reserved = S_AddSoundLump("*ref", -1);
	S_sfx[reserved].IsPlayerReserved = true;
	S_sfx[reserved].Link = 4;
	S_sfx[random].PitchMask = 7;
	// Commands wait while the game starts.
	const int savedstate = gamestate;
	// A full console runs the command at once, and the saved state is put back afterwards.
	gamestate = FullConsole;

	{
		FPrintCapture capture;
		C_DoCommand("soundlist");
		// Each record prints its index and then its kind: no lump gives **not present**, an alias
		// its target, a random sound its list number and choices, and a reserved name its Link as
		// a player sound number. A PitchMask line follows every record.
		EXPECT_EQ(capture.Text(),
			"  0. { no sound } **not present**\n"
			"    PitchMask = 0\n"
			"  1. plain **not present**\n"
			"    PitchMask = 0\n"
			"  2. alias -> plain\n"
			"    PitchMask = 0\n"
			"  3. random -> #0 { plain  alias }\n"
			"    PitchMask = 7\n"
			"  4. *ref <<player sound 4>>\n"
			"    PitchMask = 0\n");
	}
	{
		FPrintCapture capture;
		C_DoCommand("soundlinks");
		// Only aliases are listed here; random and reserved records are not.
		EXPECT_EQ(capture.Text(), "alias -> plain\n");
	}
	gamestate = savedstate;
}

TEST_F(SoundTableTest, ClearingEmptiesTheTablesButKeepsTheRolloff)
{
	S_AddSoundLump("one", 1);
	SoundTableRandom("two", {1, 1});
	S_Rolloff = {1, 100.f, 900.f};
	// The table is emptied completely, entry 0 included, and so is the list array, but the rolloff
	// keeps its values. A lookup then finds nothing.
	S_ClearSoundData();
	EXPECT_EQ(S_sfx.Size(), 0u);
	EXPECT_EQ(RandomSoundLists.Size(), 0u);
	EXPECT_EQ(S_Rolloff.CurveKind, 1);
	EXPECT_EQ(S_Rolloff.NearDist, 100.f);
	EXPECT_EQ(S_FindSound("one").GetIndex(), 0);
}
