// The wildcard directory search.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/i_findfile.h"
#include "support/temp_dir.h"

namespace
{

// One search result: the name, and whether its attribute was FA_DIREC.
struct Entry
{
	std::string name;
	bool directory;
	bool operator==(const Entry &other) const { return name == other.name && directory == other.directory; }
};

// A directory prints with a trailing "/", so a failed comparison shows which entries were folders.
std::ostream &operator<<(std::ostream &out, const Entry &entry)
{
	return out << entry.name << (entry.directory ? "/" : "");
}

// Collects results in the order the search gives them. I_FIND_NONE means no match, and closing
// that handle must still return 0. Once the search has ended, one more I_FindNext must return -1
// again.
std::vector<Entry> Find(const std::string &pattern)
{
	std::vector<Entry> found;
	findstate_t state;
	void *handle = I_FindFirst(pattern.c_str(), &state);
	if (handle == I_FIND_NONE)
	{
		EXPECT_EQ(I_FindClose(handle), 0);
		return found;
	}
	do
		found.push_back({ I_FindName(&state), I_FindAttr(&state) == FA_DIREC });
	while (I_FindNext(handle, &state) == 0);
	EXPECT_EQ(I_FindNext(handle, &state), -1);
	I_FindClose(handle);
	return found;
}

TEST(FindFileTest, MatchesAlphabetically)
{
	TempDir dir;
	dir.Write("b.wad", "");
	dir.Write("a.wad", "");
	dir.Write("B.txt", "");
	dir.Write("maps/x.wad", "");
	dir.Write("\\odd", "");
	std::string p = dir.Path() + "/";

	EXPECT_EQ(Find(p + "*.wad"), (std::vector<Entry>{ { "a.wad", false }, { "b.wad", false } }));
	// The order is byte order: "B" (0x42) and the backslash (0x5C) sort before "a" (0x61). "." and
	// ".." are listed as directories.
	EXPECT_EQ(Find(p + "*"), (std::vector<Entry>{ { ".", true }, { "..", true }, { "B.txt", false }, { "\\odd", false },
	                             { "a.wad", false }, { "b.wad", false }, { "maps", true } }));
	// Without FNM_PERIOD a leading dot is an ordinary character.
	EXPECT_EQ(Find(p + "?.*"), (std::vector<Entry>{ { "..", true }, { "B.txt", false }, { "a.wad", false }, { "b.wad", false } }));
	// A pattern without wildcards matches only that name, and a folder is reported as a directory.
	EXPECT_EQ(Find(p + "maps"), (std::vector<Entry>{ { "maps", true } }));
	// No backslash escapes: the backslash is a character of the name.
	EXPECT_EQ(Find(p + "\\*"), (std::vector<Entry>{ { "\\odd", false } }));
	EXPECT_TRUE(Find(p + "*.lmp").empty());
	// A folder that does not exist gives the same empty result as no match.
	EXPECT_TRUE(Find(p + "missing/*").empty());
}

TEST(FindFileTest, PatternWithoutDirectorySearchesTheWorkingDirectory)
{
	TempDir dir;
	dir.Write("only.cfg", "");
	// The working directory is shared by the whole process, so it is saved here and restored after
	// the search.
	char old[4096];
	ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
	ASSERT_EQ(chdir(dir.Path().c_str()), 0);
	EXPECT_EQ(Find("*.cfg"), (std::vector<Entry>{ { "only.cfg", false } }));
	ASSERT_EQ(chdir(old), 0);
}

// The attribute comes from the searched folder, whatever the working folder
// holds under the same names.
TEST(FindFileTest, AttributesComeFromTheSearchedFolder)
{
	TempDir dir;
	dir.Write("dir/b.wad", "");
	dir.Write("dir/A.wad", "");
	dir.Write("dir/c.txt", "");
	dir.Write("dir/sub.wad/inner.lmp", "");
	dir.Write("b.wad/decoy", ""); // a folder where the search holds a file
	char old[4096];
	ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
	ASSERT_EQ(chdir(dir.Path().c_str()), 0);
	// sub.wad is a directory. b.wad stays a file even though the working folder holds a folder of
	// that name.
	EXPECT_EQ(Find("dir/*.wad"), (std::vector<Entry>{ { "A.wad", false }, { "b.wad", false }, { "sub.wad", true } }));
	ASSERT_EQ(chdir(old), 0);
}

TEST(FindFileTest, NothingFoundIsThePointerSizedMinusOne)
{
	findstate_t state;
	void *handle = I_FindFirst("/nonexistent-folder/*", &state);
	// A failed search returns -1 at pointer width, not a null pointer.
	EXPECT_EQ(reinterpret_cast<intptr_t>(handle), intptr_t(-1));
	EXPECT_EQ(sizeof(handle), sizeof(intptr_t));
}

} // namespace
