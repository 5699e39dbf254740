// Directories as archives: which files become lumps and under what names,
// hidden folders, links, empty trees, and files that change after the walk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "resourcefiles_testing.h"
#include "video/gi.h"

namespace
{

// ShortName can fill all eight bytes with no terminator, so strnlen caps the read at 8 and an
// eight-character name comes back whole without running past the field.
std::string NameOf(const FResourceLump *lump)
{
	return std::string(lump->ShortName, strnlen(lump->ShortName, 8));
}

// Gathers PathName for each lump in index order, so comparing against a list also checks the order
// the walk produced.
std::vector<std::string> DirectoryPathsOf(FResourceFile *archive)
{
	std::vector<std::string> paths;
	for (uint32_t i = 0; i < archive->LumpCount; i++)
		paths.push_back(archive->GetLump(int(i))->PathName.GetChars());
	return paths;
}

// Takes ownership of the raw pointer from OpenDirectory so every test frees its archive. Quiet
// defaults to true, and only tests that check printed output pass false.
std::unique_ptr<FResourceFile> OpenDir(const std::string &path, bool quiet = true)
{
	return std::unique_ptr<FResourceFile>(FResourceFile::OpenDirectory(path.c_str(), quiet));
}

// Runs the test body in another working folder.
class WorkingFolder
{
public:
	// Saves the current folder before switching; the destructor switches back, so an ASSERT that
	// leaves the test early still restores the working folder.
	explicit WorkingFolder(const std::string &path) : Saved(std::filesystem::current_path())
	{
		std::filesystem::current_path(path);
	}
	~WorkingFolder() { std::filesystem::current_path(Saved); }

private:
	std::filesystem::path Saved;
};

// The tree mixes plain files, a hidden file, version-control folders, an empty folder, a link to
// its own folder, a file link, a link to a folder outside the tree and a dangling link; only six
// lumps come out.
TEST(DirectoryTest, RegularFilesBecomeLumps)
{
	TempDir outside;
	outside.Write("linked/inside.txt", "through a link");

	TempDir dir;
	dir.Write("mod/Sprites/Foo.png", "sprite");
	dir.Write("mod/MAPINFO.txt", "map info");
	dir.Write("mod/.hidden", "hidden file");
	dir.Write("mod/.git/config", "version control");
	dir.Write("mod/sounds/.svn/entries", "version control");
	dir.Write("mod/nested/deep/x.txt", "deep");
	std::filesystem::create_directories(dir.File("mod/empty"));
	// A link back to "." would give endless paths if followed; the expected list has no "loop/"
	// entries.
	std::filesystem::create_directory_symlink(".", dir.File("mod/loop"));
	std::filesystem::create_symlink("MAPINFO.txt", dir.File("mod/link.txt"));
	std::filesystem::create_directory_symlink(outside.File("linked"), dir.File("mod/outside"));
	std::filesystem::create_symlink("nowhere", dir.File("mod/dangling"));

	PrintCapture capture;
	auto archive = OpenDir(dir.File("mod"), false);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->Stream, nullptr);
	// Paths are lower-cased and sorted. The root ".hidden" file stays, but .git and .svn folders
	// are skipped. The empty folder and the dangling link add nothing, link.txt is read through
	// its target, and the outside folder is reached through its link.
	EXPECT_EQ(DirectoryPathsOf(archive.get()), (std::vector<std::string>{ ".hidden", "link.txt", "mapinfo.txt",
										   "nested/deep/x.txt", "outside/inside.txt", "sprites/foo.png" }));
	// The progress line reports the six lumps exactly once.
	EXPECT_EQ(capture.Count(", 6 lumps\n"), 1) << capture.Text();

	struct Expected
	{
		int lump;
		const char *shortname;
		int space;
		const char *data;
	};
	// Files in folders with no namespace, such as nested/deep and outside, get an empty short name
	// and NAMESPACE_HIDDEN. "sprites/" gives NAMESPACE_SPRITES with the base name upper-cased to
	// FOO, and ".hidden" has no base name, so its short name is empty.
	const Expected expected[] = {
		{ 0, "", NAMESPACE_GLOBAL, "hidden file" },
		{ 1, "LINK", NAMESPACE_GLOBAL, "map info" },
		{ 2, "MAPINFO", NAMESPACE_GLOBAL, "map info" },
		{ 3, "", NAMESPACE_HIDDEN, "deep" },
		{ 4, "", NAMESPACE_HIDDEN, "through a link" },
		{ 5, "FOO", NAMESPACE_SPRITES, "sprite" },
	};
	for (const Expected &e : expected)
	{
		FResourceLump *lump = archive->GetLump(e.lump);
		SCOPED_TRACE(lump->PathName.GetChars());
		EXPECT_EQ(NameOf(lump), e.shortname);
		EXPECT_EQ(lump->Space, e.space);
		EXPECT_EQ(lump->Flags, 0);
		EXPECT_EQ(lump->Size, int(strlen(e.data)));
		EXPECT_EQ(AsString(LumpBytes(lump)), e.data);
		// Directory lumps have no shared reader and no offset (-1), because each lump reads its
		// own file.
		EXPECT_EQ(lump->GetReader(), nullptr);
		EXPECT_EQ(lump->GetFileOffset(), -1);
	}
	// Asking for one past the last lump returns null rather than failing.
	EXPECT_EQ(archive->GetLump(6), nullptr);
}

// A plain path, a trailing slash, a doubled slash and a "..", step all give the same lumps.
// FilePath always ends in '/', whichever form was passed.
TEST(DirectoryTest, AnyFormOfThePathGivesTheSameLumps)
{
	TempDir dir;
	dir.Write(".mod/A.txt", "a");
	dir.Write(".mod/sub/B.txt", "b");
	dir.Write("other/x", "");
	const std::vector<std::string> expected = { "a.txt", "sub/b.txt" };

	// "other" is created so that "other/../.mod" resolves to a real folder.
	for (const std::string &path : { dir.File(".mod"), dir.File(".mod/"), dir.File(".mod//"), dir.File("other/../.mod") })
	{
		SCOPED_TRACE(path);
		auto archive = OpenDir(path);
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(DirectoryPathsOf(archive.get()), expected);
		EXPECT_EQ(archive->FilePath[strlen(archive->FilePath) - 1], '/');
	}

	// Relative roots that begin with '.' are walked too.
	{
		WorkingFolder cwd(dir.Path());
		auto archive = OpenDir("./.mod");
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(DirectoryPathsOf(archive.get()), expected);
		// A relative root keeps its given form in FilePath, with only the '/' added.
		EXPECT_STREQ(archive->FilePath, "./.mod/");
	}
	{
		WorkingFolder cwd(dir.File("other"));
		// A root starting with ".." is walked too, from the sibling folder.
		auto archive = OpenDir("../.mod");
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(DirectoryPathsOf(archive.get()), expected);
	}
}

// A tree holding only an empty subfolder opens as an archive with zero lumps and still prints the
// ", 0 lumps" line.
TEST(DirectoryTest, EmptyDirectories)
{
	TempDir dir;
	std::filesystem::create_directories(dir.File("empty/sub"));
	PrintCapture capture;
	auto archive = OpenDir(dir.File("empty"), false);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->LumpCount, 0u);
	EXPECT_EQ(capture.Count(", 0 lumps\n"), 1);

	// It still counts as a loaded file.
	FWadCollection wads;
	// The collection counts it as one loaded wad that adds no lumps.
	wads.AddFile(dir.File("empty").c_str());
	EXPECT_EQ(wads.GetNumWads(), 1);
	EXPECT_EQ(wads.GetNumLumps(), 0);
}

TEST(DirectoryTest, QuietOpensSayNothing)
{
	TempDir dir;
	dir.Write("d/a.txt", "a");
	PrintCapture capture;
	auto archive = OpenDir(dir.File("d"), true);
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(capture.Text(), "");
}

// With an empty path, the open still returns an archive, with zero lumps, and prints the traversal
// error once.
TEST(DirectoryTest, AWalkThatCannotStart)
{
	PrintCapture capture;
	auto archive = OpenDir("");
	ASSERT_NE(archive, nullptr);
	EXPECT_EQ(archive->LumpCount, 0u);
	EXPECT_EQ(capture.Count("Failed to start directory traversal: No such file or directory\n"), 1) << capture.Text();
}

// Lumps record only path and size at the walk, and contents are read at load time. Deleting or
// shrinking a file afterwards shows up only when a lump is loaded.
TEST(DirectoryTest, FilesThatChangeAfterTheWalk)
{
	TempDir dir;
	dir.Write("d/gone.txt", "soon gone");
	dir.Write("d/shrunk.txt", "0123456789");
	dir.Write("d/stays.txt", "here");
	auto archive = OpenDir(dir.File("d"));
	ASSERT_NE(archive, nullptr);
	ASSERT_EQ(DirectoryPathsOf(archive.get()), (std::vector<std::string>{ "gone.txt", "shrunk.txt", "stays.txt" }));
	FResourceLump *gone = archive->GetLump(0);
	FResourceLump *shrunk = archive->GetLump(1);

	FileReader *reader = archive->GetLump(2)->NewReader();
	ASSERT_NE(reader, nullptr);
	char text[8] = {};
	// Asking for 8 bytes from the 4-byte file returns 4; the zeroed buffer keeps the text
	// terminated.
	EXPECT_EQ(reader->Read(text, 8), 4);
	EXPECT_STREQ(text, "here");
	delete reader;

	std::filesystem::remove(dir.File("d/gone.txt"));
	dir.Write("d/shrunk.txt", "0123");

	// Once the file is gone, NewReader returns null instead of a reader.
	EXPECT_EQ(gone->NewReader(), nullptr);
	{
		PrintCapture capture;
		// CacheLump on the missing file still returns a buffer of the recorded Size, 9 bytes of
		// zeros. CacheRefs stays 0, and the message names the file once.
		const char *data = gone->CacheLump();
		ASSERT_NE(data, nullptr);
		EXPECT_EQ(Bytes(data, data + gone->Size), Bytes(9, 0));
		EXPECT_EQ(gone->CacheRefs, 0);
		EXPECT_EQ(capture.Count("gone.txt"), 1) << capture.Text();
		// The zeros stay until the archive goes.
		EXPECT_EQ(gone->ReleaseCache(), 0);
		EXPECT_EQ(gone->CacheData, data);
	}
	{
		PrintCapture capture;
		// The recorded size is 10 but the file now holds 4 bytes: the four are read, the other six
		// are zeros, and the warning gives both counts.
		EXPECT_EQ(LumpBytes(shrunk), TextBytes(std::string("0123") + std::string(6, '\0')));
		EXPECT_EQ(capture.Count("only 4 of 10 bytes of lump shrunk.txt"), 1) << capture.Text();
	}
}

// A file one byte past INT_MAX cannot be a lump and is left out, while its neighbour is kept.
TEST(DirectoryTest, FilesTooLargeForALumpAreSkipped)
{
	TempDir dir;
	dir.Write("d/small.txt", "s");
	dir.Write("d/huge.bin", "");
	// Sparse: no disk space is used.
	std::filesystem::resize_file(dir.File("d/huge.bin"), uintmax_t(INT_MAX) + 1);
	// The skip happens in both modes; only the message depends on quiet.
	for (bool quiet : { false, true })
	{
		SCOPED_TRACE(quiet ? "quiet" : "not quiet");
		PrintCapture capture;
		auto archive = OpenDir(dir.File("d"), quiet);
		ASSERT_NE(archive, nullptr);
		EXPECT_EQ(DirectoryPathsOf(archive.get()), (std::vector<std::string>{ "small.txt" }));
		if (quiet)
		{
			// The scan for base games opens folders quietly.
			EXPECT_EQ(capture.Text(), "");
		}
		else
		{
			// The message starts with the "\034K" prefix and names the folder path with its
			// trailing '/'.
			EXPECT_EQ(capture.Count("\034K\n" + dir.File("d/") + ": 'huge.bin' is larger than 2 GiB. This is not supported.\n"), 1)
				<< capture.Text();
		}
	}
}

TEST(DirectoryTest, FilterFoldersApply)
{
	// The game type is set only around the open and restored before any assertion, so a failing
	// check cannot leave it changed for later tests.
	int saved = gameinfo.gametype;
	gameinfo.gametype = 1;
	TempDir dir;
	dir.Write("d/x.txt", "plain");
	dir.Write("d/filter/game-Yelk/x.txt", "yelk");
	dir.Write("d/filter/game-Quon/x.txt", "quon");
	auto archive = OpenDir(dir.File("d"));
	gameinfo.gametype = saved;
	ASSERT_NE(archive, nullptr);
	// Three lumps remain in index order. One path is emptied, and the other two both read x.txt.
	// Lump 2, the later one, holds the game-Yelk contents, so the folder for the current game
	// comes last under the shared name.
	EXPECT_EQ(DirectoryPathsOf(archive.get()), (std::vector<std::string>{ "", "x.txt", "x.txt" }));
	EXPECT_EQ(AsString(LumpBytes(archive->GetLump(2))), "yelk");
}

} // namespace
