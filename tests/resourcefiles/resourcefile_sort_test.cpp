// Sorting of path-based archives and their "filter/" folders.

#include "resourcefiles/resourcefile_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/d_lumpfilter.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/zip_builder.h"
#include "video/gi.h"

namespace
{

// A lump that remembers where it stood before the sort.
class TestLump : public FResourceLump
{
public:
	// Tests the step that sorts a path-named archive and applies its "filter/<name>/" folders.
	// Lumps named from paths are sorted by path ignoring case. A folder chosen by the running game
	// type or by the base game's dotted filter name is cut from its lumps' paths. Folders matching
	// neither are hidden, with an empty path and the hidden namespace. TestLump carries its
	// original index through the in-place sort, and GameFilters sets and restores the two globals
	// the folders are chosen from. Process turns a list of paths into the Seen snapshot each case
	// compares. The last tests cover FindPrefixRange, FilterLumps and a real zip archive.
	TestLump() = default;
	// Moving goes through the assignment below, which the vector and the sort use to relocate
	// lumps; MoveLumpBase moves the base fields and Id travels with them, so each slot still shows
	// its lump's original index.
	TestLump(TestLump &&other) noexcept { *this = std::move(other); }
	TestLump &operator=(TestLump &&other) noexcept
	{
		MoveLumpBase(*this, other);
		Id = other.Id;
		return *this;
	}

	int Id = 0;

protected:
	// Returns no data: these lumps are only named and sorted, never read.
	int FillCache() override { return 0; }
};

// Sets the running game and the base game's filter name for one test.
class GameFilters
{
public:
	// The initializer list saves both globals before the body overwrites them, so the destructor
	// can put back whatever was set before this test.
	GameFilters(int gametype, const char *filter) : SavedType(gameinfo.gametype), SavedFilter(LumpFilterIWAD)
	{
		gameinfo.gametype = gametype;
		LumpFilterIWAD = filter;
	}
	// Restoring here keeps one case's game and filter name from reaching the next case or test.
	~GameFilters()
	{
		gameinfo.gametype = SavedType;
		LumpFilterIWAD = SavedFilter;
	}

private:
	int SavedType;
	FString SavedFilter;
};

// One slot after post-processing; a hidden lump shows an empty path, Space -1 and an empty short
// name.
struct Seen
{
	std::string Path;
	int Id;
	int Space;
	std::string ShortName;

	// The defaulted comparison checks all four fields, so EXPECT_EQ on vectors of Seen fails if
	// any one of them differs.
	bool operator==(const Seen &) const = default;
};

// Lets gtest print a mismatching slot readably.
std::ostream &operator<<(std::ostream &out, const Seen &s)
{
	return out << "{" << s.Path << " #" << s.Id << " ns " << s.Space << " '" << s.ShortName << "'}";
}

// Names the lumps by the paths in order, post-processes them and returns
// what each slot holds afterwards.
std::vector<Seen> Process(const std::vector<std::string> &paths)
{
	std::vector<TestLump> lumps(paths.size());
	for (size_t i = 0; i < paths.size(); i++)
	{
		// LumpNameSetup fills PathName, ShortName and Space from the path; Id records the position
		// before PostProcessArchive reorders the vector in place.
		lumps[i].LumpNameSetup(paths[i].c_str());
		lumps[i].Id = int(i);
	}
	PostProcessArchive(FLumpArrayRef(lumps.data(), unsigned(lumps.size())));

	std::vector<Seen> seen;
	for (const TestLump &lump : lumps)
		seen.push_back({ lump.PathName.GetChars(), lump.Id, lump.Space, std::string(lump.ShortName) });
	return seen;
}

// The last lump of the path wins in the lump directory.
int Winner(const std::vector<Seen> &seen, const std::string &path)
{
	// Stays -1 when no slot holds the path, for example when every lump of it was hidden.
	int id = -1;
	for (const Seen &s : seen)
	{
		if (s.Path == path)
			id = s.Id;
	}
	return id;
}

TEST(PostProcessArchiveTest, EdgeCases)
{
	struct Case
	{
		const char *name;
		int gametype;
		const char *filter;
		std::vector<std::string> paths;
		std::vector<Seen> expected;
	};
	// In the second case the game-Yelk lump is hidden and its empty path sorts ahead of x.txt. In
	// the fourth, game type 1 applies all three game folders: the plain z.txt (Id 3) comes first,
	// then the longer shared folders, and game-Yelk's lump (Id 0) is left last, so it wins. In the
	// eighth, game type 4 applies both game-Sorle and game-Orsek, and the game-Orsek lump, listed
	// second, stays last.
	const Case cases[] = {
		{ "a game-Yelk filter wins over the plain lump in the first game", 1, "",
			{ "x.txt", "filter/game-Yelk/x.txt" },
			{ { "x.txt", 0, 0, "X" }, { "x.txt", 1, 0, "X" } } },
		{ "a game-Yelk filter is hidden in the second game", 2, "",
			{ "x.txt", "filter/game-Yelk/x.txt" },
			{ { "", 1, -1, "" }, { "x.txt", 0, 0, "X" } } },
		{ "nested dotted filters: alpha.beta wins", 0, "alpha.beta.",
			{ "filter/alpha.beta/y.txt", "filter/alpha/y.txt", "y.txt" },
			{ { "y.txt", 2, 0, "Y" }, { "y.txt", 1, 0, "Y" }, { "y.txt", 0, 0, "Y" } } },
		{ "the game's own folder wins over the shared ones", 1, "",
			{ "filter/game-Yelk/z.txt", "filter/game-YelkQuon/z.txt", "filter/game-YelkCalvurQuon/z.txt", "z.txt" },
			{ { "z.txt", 3, 0, "Z" }, { "z.txt", 2, 0, "Z" }, { "z.txt", 1, 0, "Z" }, { "z.txt", 0, 0, "Z" } } },
		{ "an archive without filters keeps its sorted order", 1, "yelk.",
			{ "b.txt", "sprites/a0.png", "a.txt" },
			{ { "a.txt", 2, 0, "A" }, { "b.txt", 0, 0, "B" }, { "sprites/a0.png", 1, 1, "A0" } } },
		{ "another game's folder is hidden", 1, "",
			{ "filter/game-Calvur/sprites/x.png", "a.txt" },
			{ { "a.txt", 1, 0, "A" }, { "", 0, -1, "" } } },
		{ "game type 0 applies no game folder", 0, "",
			{ "filter/game-Yelk/x.txt", "x.txt" },
			{ { "", 0, -1, "" }, { "x.txt", 1, 0, "X" } } },
		{ "game-Sorle serves the second and third games", 4, "",
			{ "filter/game-Sorle/s.txt", "filter/game-Orsek/s.txt" },
			{ { "s.txt", 0, 0, "S" }, { "s.txt", 1, 0, "S" } } },
		{ "a filtered path gets the namespace of its folder", 16, "",
			{ "filter/game-Quon/sprites/trooa1.png" },
			{ { "sprites/trooa1.png", 0, 1, "TROOA1" } } },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Declared inside the loop, so each case restores the globals before the next case sets
		// them.
		GameFilters game(c.gametype, c.filter);
		EXPECT_EQ(Process(c.paths), c.expected);
	}
}

TEST(PostProcessArchiveTest, EachDottedPrefixFiltersInTurn)
{
	// alpha, alpha.beta and alpha.beta.gamma all apply; alpha.beta.gamma.delta does not.
	GameFilters game(0, "alpha.beta.gamma.");
	std::vector<Seen> seen = Process({
		"filter/alpha.beta.gamma/w.txt", "filter/alpha.beta/w.txt", "filter/alpha/w.txt", "filter/alpha/only.txt",
		"filter/alpha.beta.gamma.delta/w.txt", "w.txt" });

	// The three filter copies of w.txt outrank the plain one, and the alpha.beta.gamma copy (Id 0)
	// is the one left last.
	EXPECT_EQ(Winner(seen, "w.txt"), 0);
	// only.txt exists only under filter/alpha, so that copy is the sole lump of its path.
	EXPECT_EQ(Winner(seen, "only.txt"), 3);
	// A longer name than the chosen game's is some other edition's.
	EXPECT_EQ(seen[0], (Seen{ "", 4, -1, "" }));
	// The filtered lumps lie behind the unfiltered ones, the longest name
	// last.
	std::vector<int> order;
	for (const Seen &s : seen)
		order.push_back(s.Id);
	// only.txt (Id 3) lands after the plain w.txt (Id 5), though its name sorts earlier, because
	// it came from a filter folder.
	EXPECT_EQ(order, (std::vector<int>{ 4, 5, 3, 2, 1, 0 }));
}

TEST(PostProcessArchiveTest, PathsEqualIgnoringCaseKeepTheirOrder)
{
	GameFilters game(0, "");
	// Enough lumps that a sort which is not stable would show it.
	std::vector<std::string> paths;
	// Odd indices differ only in case, so all 40 paths compare equal.
	for (int i = 0; i < 40; i++)
		paths.push_back(i % 2 ? "Same.TXT" : "same.txt");
	paths.push_back("a.txt");
	std::vector<Seen> seen = Process(paths);

	ASSERT_EQ(seen.size(), paths.size());
	// a.txt sorts before same.txt, and the 40 equal paths keep Ids 0 to 39 in order behind it.
	EXPECT_EQ(seen[0].Id, 40);
	for (size_t i = 1; i < seen.size(); i++)
		EXPECT_EQ(seen[i].Id, int(i - 1));
}

TEST(PostProcessArchiveTest, UnknownGameTypesHaveNoFolderOfTheirOwn)
{
	// None of these game types selects either folder, so both lumps must end up hidden.
	for (int gametype : { 3, 17, 64, -1 })
	{
		SCOPED_TRACE(gametype);
		GameFilters game(gametype, "");
		std::vector<Seen> seen = Process({ "filter/game-/a.txt", "filter/game-(null)/b.txt" });
		for (const Seen &s : seen)
			EXPECT_EQ(s.Path, "");
	}
}

TEST(FindPrefixRangeTest, FindsTheWholeRangeIgnoringCase)
{
	// Listed in sorted order so that each prefix's matches are contiguous.
	std::vector<std::string> paths = { "a.txt", "filter/a/1", "filter/a/2", "filter/a/3", "filter/b/1", "g.txt", "z/1" };
	std::vector<TestLump> lumps(paths.size());
	for (size_t i = 0; i < paths.size(); i++)
		lumps[i].LumpNameSetup(paths[i].c_str());
	FLumpArrayRef ref(lumps.data(), unsigned(lumps.size()));

	struct Case
	{
		const char *prefix;
		unsigned max;
		bool found;
		unsigned start, end;
	};
	// start and end form a half-open range. max limits the search to the first max lumps, so "z/"
	// at index 6 is missed with max 6, and "filter/a/" with max 2 yields only index 1. A miss sets
	// both to 0; "0" and "zz" fall before and after every path.
	const Case cases[] = {
		{ "filter/", 7, true, 1, 5 },
		{ "FILTER/A/", 7, true, 1, 4 },
		{ "filter/b/", 7, true, 4, 5 },
		{ "a", 7, true, 0, 1 },
		{ "z/", 7, true, 6, 7 },
		{ "z/", 6, false, 0, 0 },
		{ "filter/a/", 2, true, 1, 2 },
		{ "filter/c/", 7, false, 0, 0 },
		{ "0", 7, false, 0, 0 },
		{ "zz", 7, false, 0, 0 },
		{ "a.txt", 0, false, 0, 0 },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.prefix);
		// 99 shows that both outputs are written, even on a miss.
		unsigned start = 99, end = 99;
		EXPECT_EQ(FindPrefixRange(c.prefix, ref, c.max, start, end), c.found);
		EXPECT_EQ(start, c.start);
		EXPECT_EQ(end, c.end);
	}
}

TEST(FilterLumpsTest, EmptyNameFiltersNothing)
{
	std::vector<TestLump> lumps(1);
	lumps[0].LumpNameSetup("filter//a.txt");
	// An empty filter name does not match the "filter//" folder: the call returns 0 and the path
	// is left unchanged.
	EXPECT_EQ(FilterLumps("", FLumpArrayRef(lumps.data(), 1), 1), 0);
	EXPECT_STREQ(lumps[0].PathName.GetChars(), "filter//a.txt");
}

// The same rules reach a real archive: the zip reader post-processes its
// lumps, and the filtered lump is the one whose data the directory serves.
TEST(PostProcessArchiveTest, ZipArchivesAreSortedAndFiltered)
{
	// Game type 1 selects game-Yelk and the filter name selects yelk; game-Calvur matches neither.
	GameFilters game(1, "yelk.");
	Bytes zip = ZipBuilder()
					.Stored("x.txt", TextBytes("plain"))
					.Stored("filter/game-Yelk/x.txt", TextBytes("game"))
					.Stored("filter/yelk/x.txt", TextBytes("edition"))
					.Stored("filter/game-Calvur/x.txt", TextBytes("other"))
					.Stored("B.txt", TextBytes("b"))
					.Build();
	auto archive = OpenFromMemory(zip, "mod.pk3", true);
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(archive->LumpCount, 5u);

	std::vector<std::string> paths;
	for (unsigned i = 0; i < archive->LumpCount; i++)
		paths.push_back(archive->GetLump(int(i))->PathName.GetChars());
	// Paths come back in lower case, so B.txt sorts first as b.txt; the hidden Calvur lump is
	// next, then the three x.txt lumps.
	EXPECT_EQ(paths, (std::vector<std::string>{ "b.txt", "", "x.txt", "x.txt", "x.txt" }));
	// The yelk copy ends after the game-Yelk copy, so here the base filter name's folder wins over
	// the game folder.
	EXPECT_EQ(AsString(LumpBytes(archive->GetLump(4))), "edition");
	EXPECT_EQ(AsString(LumpBytes(archive->GetLump(3))), "game");
	// A hidden lump keeps its data; it is only taken out of the namespaces.
	EXPECT_EQ(AsString(LumpBytes(archive->GetLump(1))), "other");
	EXPECT_EQ(archive->GetLump(1)->Space, NAMESPACE_HIDDEN);
}

} // namespace
