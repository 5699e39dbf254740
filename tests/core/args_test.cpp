// The command-line argument list: lookups, edits, file collection, and its
// life as a collected object.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/dargs.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"

namespace
{

using Words = std::vector<std::string>;

// A list from words; the program name "prog" is put in front.
DArgs *MakeArgs(const Words &words)
{
	// Index 0 holds the program name, as in argv. Lookups start at 1, so the words begin there.
	std::vector<std::string> all = {"prog"};
	all.insert(all.end(), words.begin(), words.end());
	std::vector<char *> argv;
	for (std::string &word : all)
		argv.push_back(word.data());
	return new DArgs(int(argv.size()), argv.data());
}

// The words after the program name.
Words WordsOf(const DArgs &args, int from = 1)
{
	Words out;
	for (int i = from; i < args.NumArgs(); i++)
		out.push_back(args.GetArg(i));
	return out;
}

// Every list made through Make is recorded, and TearDown calls Destroy on each one rather than
// delete.
class ArgsTest : public ::testing::Test
{
protected:
	DArgs *Make(const Words &words)
	{
		DArgs *args = MakeArgs(words);
		Made.push_back(args);
		return args;
	}
	void TearDown() override
	{
		for (DArgs *args : Made)
			args->Destroy();
	}
	std::vector<DArgs *> Made;
};

} // namespace

TEST_F(ArgsTest, CheckParmFindsFromStartIgnoringCase)
{
	// CheckParm returns the index of the first match, and 0 means absent. A start of 2 skips the
	// -file at 1 and finds the one at 5.
	DArgs *args = Make({"-file", "a.wad", "-SKILL", "3", "-file"});
	EXPECT_EQ(args->CheckParm("-skill"), 3);
	EXPECT_EQ(args->CheckParm("-file"), 1);
	EXPECT_EQ(args->CheckParm("-file", 2), 5);
	EXPECT_EQ(args->CheckParm("-nomonsters"), 0);
	// The program name is never found from the default start.
	EXPECT_EQ(args->CheckParm("prog"), 0);
	// A start of 0 does not find the name at index 0 either, because 0 is the value used for "not
	// found".
	EXPECT_EQ(args->CheckParm("prog", 0), 0) << "index 0 reads as absent";
}

TEST_F(ArgsTest, CheckValueNeedsAPlainArgumentAfterTheName)
{
	struct Case
	{
		Words words;
		const char *expected;
	};
	// The value must follow the name and must not begin with - or +, so "+map" and "-1" give null.
	// The first occurrence wins, whatever its case.
	const Case cases[] = {
		{{"-skill", "3"}, "3"},
		{{"-skill"}, nullptr},
		{{"-skill", "+map", "x"}, nullptr},
		{{"-skill", "-1"}, nullptr},
		{{"-warp"}, nullptr},
		{{"-SKILL", "4", "-skill", "5"}, "4"},
	};
	for (const Case &c : cases)
	{
		DArgs *args = Make(c.words);
		const char *value = args->CheckValue("-skill");
		if (c.expected == nullptr)
			EXPECT_EQ(value, nullptr) << c.words.size();
		else
			EXPECT_STREQ(value, c.expected);
	}
}

TEST_F(ArgsTest, CheckParmListCountsValuesUpToTheNextOptionOrCommand)
{
	// Values run from the name up to the next word starting with + or -, so "+map" ends the list
	// after "a" and "b". The pointer points into the list's own storage.
	DArgs *args = Make({"-file", "a", "b", "+map", "x"});
	FString *values = nullptr;
	EXPECT_EQ(args->CheckParmList("-file", &values), 2);
	ASSERT_NE(values, nullptr);
	EXPECT_STREQ(values[0].GetChars(), "a");
	EXPECT_STREQ(values[1].GetChars(), "b");

	// An absent name gives 0 and sets the pointer to null.
	EXPECT_EQ(args->CheckParmList("-deh", &values), 0);
	EXPECT_EQ(values, nullptr);

	// Without values the pointer stands just behind the name.
	DArgs *bare = Make({"-file", "-nomonsters"});
	EXPECT_EQ(bare->CheckParmList("-file", &values), 0);
	EXPECT_EQ(values, bare->GetArgList(2));
	DArgs *last = Make({"x", "-file"});
	EXPECT_EQ(last->CheckParmList("-file", &values), 0);
	// With the name last, the pointer stands at index 3, one past the last entry. Callers must use
	// the count before reading through it.
	EXPECT_EQ(values, last->GetArgList(2) + 1);
	EXPECT_EQ(last->CheckParmList("-file", nullptr), 0);
}

TEST_F(ArgsTest, TakeValueRemovesTheNameAndItsValue)
{
	// The name and its one value are both removed, and the value is returned.
	DArgs *args = Make({"-iwad", "x.wad", "-file", "y"});
	EXPECT_STREQ(args->TakeValue("-iwad").GetChars(), "x.wad");
	EXPECT_EQ(WordsOf(*args), (Words{"-file", "y"}));

	DArgs *bare = Make({"-iwad", "-file", "y"});
	// With no plain value after it, the name is still removed and an empty string is returned.
	EXPECT_STREQ(bare->TakeValue("-iwad").GetChars(), "");
	EXPECT_EQ(WordsOf(*bare), (Words{"-file", "y"}));

	DArgs *absent = Make({"-file", "y"});
	EXPECT_STREQ(absent->TakeValue("-iwad").GetChars(), "");
	EXPECT_EQ(WordsOf(*absent), (Words{"-file", "y"}));

	DArgs *alone = Make({});
	// Index 0 is not searched, so the program name cannot be taken and the count stays at 1.
	EXPECT_STREQ(alone->TakeValue("prog").GetChars(), "");
	EXPECT_EQ(alone->NumArgs(), 1);
}

TEST_F(ArgsTest, RemoveArgsTakesTheFirstOccurrenceWithItsValues)
{
	struct Case
	{
		Words before;
		Words after;
	};
	// Only the first occurrence goes, with its values up to the next option or command. The third
	// case keeps the later "-file c". When the name is absent, nothing changes.
	const Case cases[] = {
		{{"-skill", "3", "-file", "a", "b"}, {"-skill", "3"}},
		{{"-nomonsters", "-file"}, {"-nomonsters"}},
		{{"-file", "a", "+map", "x", "-file", "c"}, {"+map", "x", "-file", "c"}},
		{{"-skill", "3"}, {"-skill", "3"}},
	};
	for (const Case &c : cases)
	{
		DArgs *args = Make(c.before);
		args->RemoveArgs("-file");
		EXPECT_EQ(WordsOf(*args), c.after);
	}
}

TEST_F(ArgsTest, CollectFilesGathersLooseArgumentsAndEveryOccurrence)
{
	struct Case
	{
		const char *param;
		const char *extension;
		Words before;
		Words after;
	};
	// Loose words before the first option, then the values of every occurrence, are moved to the
	// end under a single param name, in that order. In the first case: a.wad, b.wad, c.wad.
	const Case cases[] = {
		{"-file", nullptr, {"a.wad", "-file", "b.wad", "-skill", "3", "-file", "c.wad", "+map", "x"},
		    {"-skill", "3", "+map", "x", "-file", "a.wad", "b.wad", "c.wad"}},
		{"-deh", ".deh", {"x.deh", "y.wad", "-deh", "z"}, {"y.wad", "-deh", "x.deh", "z"}},
		// The extension compares without case; a shorter argument never matches.
		{"-deh", ".deh", {"A.DEH", "eh", ".deh"}, {"eh", "-deh", "A.DEH", ".deh"}},
		// After the first option, only the parameter's values move.
		{"-deh", ".deh", {"-skill", "3", "late.deh"}, {"-skill", "3", "late.deh"}},
		// Nothing to collect: unchanged, nothing appended.
		{"-file", nullptr, {"-skill", "3", "+map", "x"}, {"-skill", "3", "+map", "x"}},
		{"-file", nullptr, {}, {}},
	};
	for (const Case &c : cases)
	{
		DArgs *args = Make(c.before);
		args->CollectFiles(c.param, c.extension);
		EXPECT_EQ(WordsOf(*args), c.after) << c.param << " " << c.before.size();
		// The program name stays at index 0 whatever is moved.
		EXPECT_STREQ(args->GetArg(0), "prog");
	}
}

TEST_F(ArgsTest, GatherFilesCopiesTheFirstOccurrencesValues)
{
	DArgs *args = Make({"-exec", "a.cfg", "b.cfg", "-exec", "c.cfg"});
	// The result holds only the first occurrence's values, with no program name at index 0, which
	// is why it is read from 0. The caller must dispose of it, so it is recorded in Made.
	DArgs *gathered = args->GatherFiles("-exec");
	Made.push_back(gathered);
	EXPECT_EQ(WordsOf(*gathered, 0), (Words{"a.cfg", "b.cfg"}));
	// 6 counts the program name plus the five words.
	EXPECT_EQ(args->NumArgs(), 6) << "the source list is unchanged";

	DArgs *none = args->GatherFiles("-deh");
	Made.push_back(none);
	EXPECT_EQ(none->NumArgs(), 0);
}

TEST_F(ArgsTest, EditingAndReadingBounds)
{
	DArgs *args = Make({"a"});
	args->AppendArg("b");
	FString more[] = {"c", "d"};
	// A count of 0 or a null array appends nothing.
	args->AppendArgs(2, more);
	args->AppendArgs(0, more);
	args->AppendArgs(2, nullptr);
	EXPECT_EQ(WordsOf(*args), (Words{"a", "b", "c", "d"}));

	// Index 2 is "b", because index 0 holds the program name.
	args->RemoveArg(2);
	// An index past the end is ignored.
	args->RemoveArg(99);
	EXPECT_EQ(WordsOf(*args), (Words{"a", "c", "d"}));
	// After the removal the list holds four entries, so 4 is one past the end and reads as null.
	EXPECT_EQ(args->GetArg(4), nullptr);
	EXPECT_EQ(args->GetArg(-1), nullptr);
	EXPECT_EQ(args->GetArgList(4), nullptr);

	// Appending a list to itself copies before the storage can move.
	args->AppendArgs(args->NumArgs(), args->GetArgList(0));
	EXPECT_EQ(WordsOf(*args, 0), (Words{"prog", "a", "c", "d", "prog", "a", "c", "d"}));

	char first[] = "x";
	char second[] = "y";
	char *argv[] = {first, second};
	// SetArgs replaces the whole list, including index 0.
	args->SetArgs(2, argv);
	EXPECT_EQ(WordsOf(*args, 0), (Words{"x", "y"}));
	// FlushArgs empties the list completely, program name included.
	args->FlushArgs();
	EXPECT_EQ(args->NumArgs(), 0);
}

TEST_F(ArgsTest, CopiesHoldTheirOwnStrings)
{
	DArgs *args = Make({"-file", "a"});
	// Appending to the original afterwards leaves the copy unchanged.
	auto *copy = new DArgs(*args);
	Made.push_back(copy);
	args->AppendArg("b");
	EXPECT_EQ(WordsOf(*copy), (Words{"-file", "a"}));

	DArgs *other = Make({"x"});
	*other = *args;
	EXPECT_EQ(WordsOf(*other), (Words{"-file", "a", "b"}));
	*other = *other;
	EXPECT_EQ(WordsOf(*other), (Words{"-file", "a", "b"}));
	// Editing the source after assignment does not reach the assigned list.
	args->RemoveArg(1);
	EXPECT_EQ(WordsOf(*other), (Words{"-file", "a", "b"}));

	FString strings[] = {"p", "q"};
	auto *fromStrings = new DArgs(2, strings);
	Made.push_back(fromStrings);
	EXPECT_EQ(WordsOf(*fromStrings, 0), (Words{"p", "q"}));
}

TEST(ArgsObject, IsARegisteredClassAndAnObjectOfTheCollector)
{
	// Runs the class setup only when no earlier test has done it, so the registry is not built
	// twice.
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	PClass *cls = RUNTIME_CLASS(DArgs);
	ASSERT_NE(cls, nullptr);
	EXPECT_EQ(cls->Parent, RUNTIME_CLASS(DObject));

	DObject *made = cls->CreateNew();
	EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(DArgs)));
	// An object made through the class registry starts with no words at all, not even a program
	// name.
	EXPECT_EQ(static_cast<DArgs *>(made)->NumArgs(), 0);
	made->Destroy();
}

TEST(ArgsObject, TheGlobalListIsARootOfTheCollector)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	auto inObjectList = [](const DObject *obj) {
		// Walks every object the collector knows, from GC::Root along NextObject.
		for (DObject *probe = GC::Root; probe != nullptr; probe = probe->NextObject)
		{
			if (probe == obj)
				return true;
		}
		return false;
	};

	DArgs *saved = Args;
	Args = MakeArgs({"-file", "kept"});
	// Nothing refers to this list and it is never destroyed here, so the collection below removes
	// it from the object list.
	DArgs *loose = MakeArgs({"-file", "lost"});
	GC::FullGC();
	GC::FullGC();
	EXPECT_TRUE(inObjectList(Args));
	EXPECT_STREQ(Args->GetArg(2), "kept");
	EXPECT_FALSE(inObjectList(loose));

	// Once Args is restored, nothing refers to the old global list, and the next collection
	// removes it too.
	DArgs *old = Args;
	Args = saved;
	GC::FullGC();
	GC::FullGC();
	EXPECT_FALSE(inObjectList(old));
}
