#include "core/name.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/m_alloc.h"
#include "core/superfasthash.h"

namespace
{
// Most tests use a table of their own, so that names the rest of the
// engine adds while starting up do not shift the indices they look at.
class NameTable : public testing::Test
{
protected:
	std::unique_ptr<FName::NameManager> Table = std::make_unique<FName::NameManager>();

	int Find(const char *text, bool noCreate = false) { return Table->FindName(text, noCreate); }
	const char *Text(int index) const { return Table->NameArray[index].Text; }
};

TEST_F(NameTable, PredefinedNamesHaveFixedIndices)
{
	const struct { const char *text; int index; } cases[] = {
		{ "None", 0 }, { "Null", 1 }, { "Actor", 4 }, { "Untranslated", 7 }, { "Lava", 49 },
		{ "Water", 50 }, { "ArtiPoisonBag2", 100 }, { "autousemode", 137 }, { "Disintegrate", 200 },
		{ "MDK", 250 }, { "Log10", 261 }, { "Sqrt", 299 }, { "Texturetop", 350 }, { "Dm", 399 },
		{ "Translucent", 400 }, { "Monsterpush", 450 }, { "portal_ceil_blocksound", 487 },
		{ "offsetx_top", 499 }, { "offsety_top", 500 }, { "Log", 550 }, { "Name", 557 },
		{ "Team", 585 }, { "Color", 586 }, { "Skin", 590 }, { "Aldevices", 599 },
		{ "CustomizeControls", 600 }, { "res_0", 617 }, { "UnMorphFlash", 649 }, { "Powerup", 650 },
		{ "let", 698 }, { "Min", 699 }, { "Max", 700 }, { "Min_Normal", 701 },
		{ "__decorate_internal_int__", 715 }, { "a", 746 }, { "r", 747 }, { "g", 748 }, { "b", 749 },
		{ "RainPillar1", 750 }, { "Player1", 758 }, { "Player8", 765 },
	};
	for (auto &c : cases)
	{
		EXPECT_EQ(Find(c.text, true), c.index) << c.text;
		EXPECT_STREQ(Text(c.index), c.text);
	}
	EXPECT_EQ(Table->NumNames, 766);
	EXPECT_EQ(NUM_PREDEFINED_NAMES, 766);
	EXPECT_EQ(NAME_Actor, 4);
	EXPECT_EQ(NAME_Player8, 765);
	EXPECT_EQ(NAME___decorate_internal_int__, 715);
}

TEST_F(NameTable, EveryPredefinedNameIsDistinctIgnoringCase)
{
	Find(nullptr);
	for (int i = 0; i < NUM_PREDEFINED_NAMES; i++)
	{
		std::string upper = Text(i);
		for (char &c : upper)
			c = char(toupper(static_cast<unsigned char>(c)));
		ASSERT_EQ(Find(upper.c_str(), true), i) << Text(i);
	}
	EXPECT_EQ(Table->NumNames, NUM_PREDEFINED_NAMES);
}

TEST_F(NameTable, FirstLookupLoadsThePredefinedNames)
{
	EXPECT_FALSE(Table->Inited);
	EXPECT_EQ(Find(nullptr), 0);  // even a null text loads them
	EXPECT_TRUE(Table->Inited);
	EXPECT_EQ(Table->NumNames, 766);
	EXPECT_EQ(Table->MaxNames, 1022);

	EXPECT_EQ(Find("FirstRuntimeName"), 766);
	EXPECT_EQ(Find("SecondRuntimeName"), 767);
	EXPECT_EQ(Table->NumNames, 768);
}

TEST_F(NameTable, LookupIgnoresCaseAndKeepsTheFirstSpelling)
{
	int index = Find("MyName");
	EXPECT_EQ(Find("MYNAME"), index);
	EXPECT_EQ(Find("myname", true), index);
	EXPECT_STREQ(Text(index), "MyName");
	EXPECT_EQ(Find("ACTOR"), NAME_Actor);
	EXPECT_STREQ(Text(NAME_Actor), "Actor");
}

TEST_F(NameTable, NoCreateAddsNothing)
{
	Find(nullptr);
	EXPECT_EQ(Find("NeverAdded", true), 0);
	EXPECT_EQ(Table->FindName("NeverAdded", 5, true), 0);
	EXPECT_EQ(Table->NumNames, 766);
	EXPECT_EQ(Find("NeverAdded", true), 0);
}

TEST_F(NameTable, EmptyTextIsANameOfItsOwn)
{
	int empty = Find("");
	EXPECT_NE(empty, 0);
	EXPECT_STREQ(Text(empty), "");
	EXPECT_EQ(Find(""), empty);
	EXPECT_EQ(Table->FindName("abc", 0, false), empty);
	EXPECT_EQ(Table->FindName(nullptr, 3, false), 0);
}

TEST_F(NameTable, CountedLookupUsesExactlyThoseCharacters)
{
	int scope = Table->FindName("Scope::State", 5, false);
	EXPECT_STREQ(Text(scope), "Scope");
	EXPECT_EQ(Find("Scope"), scope);
	EXPECT_EQ(Table->FindName("SCOPE and more", 5, true), scope);
	EXPECT_EQ(Table->FindName("Actor::Pain", 5, false), NAME_Actor);
	// A stored name that only begins with the counted characters is no match.
	EXPECT_EQ(Table->FindName("Scop", 4, true), 0);
	EXPECT_EQ(Table->FindName("Playe", 5, true), 0);
}

// A NUL-padded fixed-size field names the text before the padding; it must
// not add a new, unreachable name on every lookup.
TEST_F(NameTable, CountedLookupStopsAtANul)
{
	const char field[8] = { 'W', 'A', 'L', 'L', '0', '1', 0, 0 };
	int first = Table->FindName(field, sizeof(field), false);
	int count = Table->NumNames;
	EXPECT_EQ(Table->FindName(field, sizeof(field), false), first);
	EXPECT_EQ(Find("wall01"), first);
	EXPECT_EQ(Table->NumNames, count);
}

TEST_F(NameTable, NewestNameHeadsItsChain)
{
	Find(nullptr);
	// Two new texts that fall into the same chain.
	int bucket = -1;
	std::string first, second;
	for (int i = 0; second.empty(); i++)
	{
		std::string text = "ChainProbe" + std::to_string(i);
		int b = MakeKey(text.c_str()) & (FName::NameManager::HASH_SIZE - 1);
		if (bucket < 0)
			bucket = b, first = text;
		else if (b == bucket)
			second = text;
	}
	int firstIndex = Find(first.c_str());
	int secondIndex = Find(second.c_str());
	EXPECT_EQ(Table->Buckets[bucket], secondIndex);
	EXPECT_EQ(Table->NameArray[secondIndex].NextHash, firstIndex);
	EXPECT_EQ(Table->NameArray[secondIndex].Hash, MakeKey(second.c_str()));
	EXPECT_EQ(Find(first.c_str(), true), firstIndex);
}

TEST_F(NameTable, EntryArrayGrowsBy256)
{
	Find(nullptr);
	char text[32];
	for (int i = 766; i < 1022; i++)
	{
		snprintf(text, sizeof(text), "GrowthName%d", i);
		ASSERT_EQ(Find(text), i);
	}
	EXPECT_EQ(Table->MaxNames, 1022);
	EXPECT_EQ(Find("TheName1023"), 1022);
	EXPECT_EQ(Table->MaxNames, 1278);
	// Texts survived the move of the entry array.
	EXPECT_STREQ(Text(1000), "GrowthName1000");
	EXPECT_EQ(Find("GROWTHNAME800", true), 800);
}

// A table of a large mod's size: the chains multiply as names are added,
// and every name keeps the index it was given, whatever the case and form
// of the lookup; each chain still holds only its own names, newest first.
TEST_F(NameTable, ChainsGrowWithTheTableAndKeepEveryIndex)
{
	Find(nullptr);
	EXPECT_EQ(Table->NumBuckets, int(FName::NameManager::HASH_SIZE));
	constexpr int added = 20000;
	char text[32];
	for (int i = 0; i < added; i++)
	{
		snprintf(text, sizeof(text), "ModClass%d_Tic", i);
		ASSERT_EQ(Find(text), NUM_PREDEFINED_NAMES + i);
	}
	EXPECT_GT(Table->NumBuckets, int(FName::NameManager::HASH_SIZE));
	EXPECT_LE(Table->NumNames, 2 * Table->NumBuckets);
	for (int i = 0; i < added; i++)
	{
		snprintf(text, sizeof(text), "MODCLASS%d_TIC", i);
		EXPECT_EQ(Find(text, true), NUM_PREDEFINED_NAMES + i) << text;
		// The counted form, stopping before the suffix.
		EXPECT_EQ(Table->FindName(text, strlen(text) - 4, true), 0) << text;
	}
	EXPECT_EQ(Find("actor", true), int(NAME_Actor));
	EXPECT_EQ(Table->NumNames, NUM_PREDEFINED_NAMES + added);

	int chained = 0;
	for (int b = 0; b < Table->NumBuckets; b++)
	{
		int newer = Table->NumNames;
		for (int i = Table->Buckets[b]; i >= 0; i = Table->NameArray[i].NextHash, chained++)
		{
			EXPECT_EQ(int(Table->NameArray[i].Hash & uint32_t(Table->NumBuckets - 1)), b);
			EXPECT_LT(i, newer);
			newer = i;
		}
	}
	EXPECT_EQ(chained, Table->NumNames);
}

TEST_F(NameTable, StandardBlocksNeverUseTheirLastByte)
{
	Find(nullptr);
	FName::NameBlock *block = Table->Blocks;
	size_t fill = block->NextAlloc;
	ASSERT_LT(fill, size_t(FName::NameManager::BLOCK_LIMIT) - 1);

	// Fills the block up to byte 4,094 exactly.
	std::string exact(FName::NameManager::BLOCK_LIMIT - fill - 1, 'q');
	Find(exact.c_str());
	EXPECT_EQ(Table->Blocks, block);
	EXPECT_EQ(block->NextAlloc, size_t(FName::NameManager::BLOCK_LIMIT));

	// Even the one byte of an empty text would take the last byte.
	int empty = Find("");
	EXPECT_NE(Table->Blocks, block);
	EXPECT_EQ(Table->Blocks->NextBlock, block);
	EXPECT_EQ(block->NextAlloc, size_t(FName::NameManager::BLOCK_LIMIT));
	EXPECT_STREQ(Text(empty), "");
	EXPECT_EQ(Text(empty), reinterpret_cast<char *>(Table->Blocks) + sizeof(FName::NameBlock));
}

TEST_F(NameTable, LongNameGetsABlockOfItsOwn)
{
	Find(nullptr);
	FName::NameBlock *standard = Table->Blocks;
	size_t standardFill = standard->NextAlloc;

	std::string longText(5000, 'L');
	int index = Find(longText.c_str());
	FName::NameBlock *own = Table->Blocks;
	EXPECT_NE(own, standard);
	EXPECT_EQ(own->NextBlock, standard);
	EXPECT_EQ(own->NextAlloc, sizeof(FName::NameBlock) + 5001);
	EXPECT_EQ(Text(index), reinterpret_cast<char *>(own) + sizeof(FName::NameBlock));

	// Only the newest block is ever filled: a short name now opens a new
	// standard block, and the rest of the older one stays unused.
	int shortIndex = Find("AfterTheLongOne");
	EXPECT_EQ(Table->Blocks->NextBlock, own);
	EXPECT_EQ(Table->Blocks->NextAlloc, sizeof(FName::NameBlock) + 16);
	EXPECT_EQ(standard->NextAlloc, standardFill);
	EXPECT_STREQ(Text(shortIndex), "AfterTheLongOne");
	EXPECT_EQ(Find(longText.c_str(), true), index);
}

TEST_F(NameTable, ManyNamesStayIntact)
{
	char text[32];
	for (int i = 0; i < 5000; i++)
	{
		snprintf(text, sizeof(text), "Bulk_%d_Name", i);
		ASSERT_EQ(Find(text), 766 + i);
	}
	for (int i = 0; i < 5000; i += 7)
	{
		snprintf(text, sizeof(text), "Bulk_%d_Name", i);
		ASSERT_STREQ(Text(766 + i), text);
		ASSERT_EQ(Find(text, true), 766 + i);
	}
}

TEST(NameTableMemory, EverythingIsGivenBack)
{
	size_t before = GC::AllocBytes;
	{
		FName::NameManager table;
		std::string longText(6000, 'z');
		table.FindName(longText.c_str(), false);
		for (int i = 0; i < 300; i++)
			table.FindName(std::to_string(i).c_str(), false);
		EXPECT_GT(GC::AllocBytes, before);
	}
	EXPECT_EQ(GC::AllocBytes, before);
}

TEST(FName, GlobalTable)
{
	EXPECT_EQ(FName("Actor"), NAME_Actor);
	EXPECT_EQ(FName("actor").GetIndex(), 4);
	EXPECT_STREQ(FName("PLAYER8").GetChars(), "Player8");
	EXPECT_STREQ(FName(NAME_None).GetChars(), "None");
	EXPECT_EQ(FName(), NAME_None);
	EXPECT_EQ(FName(nullptr), NAME_None);
	EXPECT_EQ(FName(765), NAME_Player8);
	EXPECT_EQ(FName("Scope::State", 5, false), FName("Scope"));

	FName made("GlobalTableTestName");
	EXPECT_EQ(FName("globaltabletestname", true), made);
	EXPECT_STREQ(made.GetChars(), "GlobalTableTestName");

	int result = 0;
	switch (FName("Ice"))
	{
	case NAME_Ice: result = 1; break;
	case NAME_Water: result = 2; break;
	default: break;
	}
	EXPECT_EQ(result, 1);
}

TEST(FName, NumNamesCountsTheGlobalTable)
{
	FName("");  // makes sure the table is loaded
	int count = FName::NameData.NumNames;
	EXPECT_GE(count, 766);
	FName added("NumNamesTestName");
	EXPECT_EQ(FName::NameData.NumNames, count + 1);
	EXPECT_EQ(added.GetIndex(), count);
	FName("NUMNAMESTESTNAME");
	EXPECT_EQ(FName("NumNamesUnknown", true), NAME_None);
	EXPECT_EQ(FName::NameData.NumNames, count + 1);
}

// Reading the text of a predefined constant needs no lookup first. The
// global table is emptied the way exit empties it, in a child process.
TEST(FName, TextOfAConstantLoadsTheTable)
{
	EXPECT_EXIT(
		{
			FName::NameData.~NameManager();
			if (FName::NameData.Inited || FName::NameData.NumNames != 0)
				_exit(1);
			fputs(FName(NAME_Player8).GetChars(), stderr);
			_exit(FName::NameData.NumNames == 766 ? 0 : 2);
		},
		testing::ExitedWithCode(0), "Player8");
}

void RecordExit()
{
	fputs("tab commands cleared\n", stderr);
	_exit(42);
}

bool LocalHookCalled = false;

TEST(FName, ExitClearsTheConsoleFirst)
{
	EXPECT_EXIT(
		{
			NameTableExitHook = RecordExit;
			FName("BeforeExit");
			exit(0);
		},
		testing::ExitedWithCode(42), "tab commands cleared");

	// A table of one's own is not the console's business.
	void (*consoleHook)() = NameTableExitHook;
	NameTableExitHook = [] { LocalHookCalled = true; };
	{
		FName::NameManager table;
		table.FindName("x", false);
	}
	NameTableExitHook = consoleHook;
	EXPECT_FALSE(LocalHookCalled);
}
}
