// The search-path file opener: lumps by full path, the disk, and the search
// directories, in the order of each open mode.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "core/files.h"
#include "core/pathexpander.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/zip_builder.h"

namespace
{

// Each test runs from a fresh temporary folder that holds disk files and one zip archive loaded as
// lumps. The same names exist on disk and as lumps with different contents, so the text read back
// shows which source was opened.
class PathExpanderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Relative names are opened from the working folder.
		ASSERT_NE(getcwd(SavedDir, sizeof(SavedDir)), nullptr);
		// Relative names resolve inside Dir from here on. SavedDir lets TearDown change back to
		// the previous folder.
		ASSERT_EQ(chdir(Dir.Path().c_str()), 0);

		Dir.Write("patch.cfg", "disk");
		Dir.Write("diskonly.cfg", "disk only");
		Dir.Write("dirA/inst.pat", "disk A");
		Dir.Write("dirB/inst.pat", "disk B");
		Dir.Write("win/sub/font.sf2", "disk font");

		// patch.cfg exists both on disk and as a lump, so its text tells the two apart. inst.pat
		// sits at the archive root and in two lump folders. dsfoo.lmp exists only under its folder
		// path.
		Bytes zip = ZipBuilder()
						.Stored("patch.cfg", TextBytes("lump"))
						.Stored("lumpdir/inst.pat", TextBytes("lump A"))
						.Stored("other/inst.pat", TextBytes("lump B"))
						.Stored("inst.pat", TextBytes("lump plain"))
						.Stored("lumpdir/only.pat", TextBytes("only in a lump folder"))
						.Stored("sounds/dsfoo.lmp", TextBytes("short name only"))
						.Build();
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "data.zip", zip).c_str()));
		Wads.InitMultipleFiles(files);
	}
	void TearDown() override
	{
		// Unloading the archive keeps one test's lumps out of the next test, which loads its own.
		Wads.DeleteAll();
		EXPECT_EQ(chdir(SavedDir), 0);
	}

	// The reader's whole text, or "(null)"; the reader is released.
	static std::string Open(PathExpander &paths, const char *name, int *lumpnum)
	{
		// The unique_ptr owns the returned reader and frees it when Open returns. The lump number
		// written through lumpnum is left for the caller to check.
		std::unique_ptr<FileReader> reader(paths.openFileReader(name, lumpnum));
		if (reader == nullptr)
			return "(null)";
		// The whole window is read in one call, so the result is the file's complete text.
		std::string text(size_t(reader->GetWindowLength()), '\0');
		reader->Read(text.data(), long(text.size()));
		return text;
	}

	TempDir Dir;
	char SavedDir[4096];
};

TEST_F(PathExpanderTest, NoNameOpensNothing)
{
	PathExpander paths;
	// Modes 0, 1 and 2 all reject a null or empty name without writing the lump number, so 77 must
	// survive.
	for (int mode : { 0, 1, 2 })
	{
		paths.OpenMode = mode;
		int lump = 77;
		EXPECT_EQ(paths.openFileReader(nullptr, &lump), nullptr);
		EXPECT_EQ(paths.openFileReader("", &lump), nullptr);
		EXPECT_EQ(lump, 77);
	}
}

TEST_F(PathExpanderTest, ModesChooseBetweenLumpsAndTheDisk)
{
	struct Case
	{
		int Mode;
		const char *Name;
		const char *Text;
		bool FromLump; // else the lump number is -1, or unchanged for null
	};
	// Each row pairs a mode with a name that exists as a lump, on disk, or both, and the expected
	// text shows which source won. For example, OM_LUMP and OM_LUMPONLY read "lump" for patch.cfg,
	// OM_FILE reads "disk", and only OM_LUMPONLY gives up on a name that exists only on disk.
	const Case cases[] = {
		{ PathExpander::OM_LUMP, "patch.cfg", "lump", true },
		{ PathExpander::OM_LUMPONLY, "patch.cfg", "lump", true },
		{ PathExpander::OM_FILE, "patch.cfg", "disk", false },
		{ PathExpander::OM_LUMP, "diskonly.cfg", "disk only", false },
		{ PathExpander::OM_FILE, "diskonly.cfg", "disk only", false },
		{ PathExpander::OM_LUMPONLY, "diskonly.cfg", "(null)", false },
		// Full lump paths only: no short-name fallback.
		{ PathExpander::OM_LUMP, "sounds/dsfoo.lmp", "short name only", true },
		{ PathExpander::OM_LUMPONLY, "DSFOO", "(null)", false },
		{ PathExpander::OM_LUMP, "DSFOO", "(null)", false },
		// Backslashes in the name are slashes.
		{ PathExpander::OM_LUMPONLY, "lumpdir\\inst.pat", "lump A", true },
		{ PathExpander::OM_FILE, "win\\sub\\font.sf2", "disk font", false },
	};
	for (const Case &c : cases)
	{
		PathExpander paths;
		paths.OpenMode = c.Mode;
		int lump = 12345;
		EXPECT_EQ(Open(paths, c.Name, &lump), c.Text) << c.Mode << " " << c.Name;
		// The lump number is compared with a lookup of the name after backslashes become slashes,
		// since that is the form under which full lump paths are found.
		FString path = c.Name;
		path.ReplaceChars('\\', '/');
		// A lump hit reports that lump's number and a disk hit reports -1. Only a failed
		// OM_LUMPONLY open leaves the caller's 12345 in place.
		if (c.FromLump)
			EXPECT_EQ(lump, Wads.CheckNumForFullName(path)) << c.Name;
		else if (std::string(c.Text) == "(null)" && c.Mode == PathExpander::OM_LUMPONLY)
			EXPECT_EQ(lump, 12345) << c.Name;
		else
			EXPECT_EQ(lump, -1) << c.Mode << " " << c.Name;
	}
}

TEST_F(PathExpanderTest, LumpsOnlySearchesTheDirectoriesAsLumpPaths)
{
	PathExpander paths;
	paths.OpenMode = PathExpander::OM_LUMPONLY;
	int lump = -5;

	// The name itself comes first.
	paths.addToPathlist("lumpdir");
	// inst.pat exists at the archive root, so the bare name is found before lumpdir is tried.
	EXPECT_EQ(Open(paths, "inst.pat", &lump), "lump plain");

	paths.clearPathlist();
	EXPECT_EQ(paths.Paths.Size(), 0u);
	paths.addToPathlist("lumpdir");
	paths.addToPathlist("other/");
	Dir.Write("onlyondisk/font.sf2", "disk");
	paths.addToPathlist("onlyondisk");
	// onlyondisk holds font.sf2 only on disk, and lump-only mode never looks at the disk.
	EXPECT_EQ(Open(paths, "font.sf2", &lump), "(null)"); // never the disk

	// The replacement archive has no root inst.pat, so the search must fall through to the
	// directories. The later-added other/ is tried first, so the result is "lump B".
	Wads.DeleteAll();
	Bytes zip = ZipBuilder()
					.Stored("lumpdir/inst.pat", TextBytes("lump A"))
					.Stored("other/inst.pat", TextBytes("lump B"))
					.Build();
	TArray<FString> files;
	files.Push(FString(WriteArchive(Dir, "dirs.zip", zip).c_str()));
	Wads.InitMultipleFiles(files);
	EXPECT_EQ(Open(paths, "inst.pat", &lump), "lump B");
	EXPECT_EQ(lump, Wads.CheckNumForFullName("other/inst.pat"));

	paths.clearPathlist();
	paths.addToPathlist("other");
	// A trailing backslash is stored as a trailing slash.
	paths.addToPathlist("lumpdir\\");
	EXPECT_EQ(paths.Paths[1], FString("lumpdir/"));
	EXPECT_EQ(Open(paths, "inst.pat", &lump), "lump A");
	EXPECT_EQ(lump, Wads.CheckNumForFullName("lumpdir/inst.pat"));

}

TEST_F(PathExpanderTest, DiskModesSearchTheDirectoriesNewestFirst)
{
	// In both disk modes the later-added dirB is tried before dirA. OM_LUMP still finds the root
	// lump inst.pat before any directory.
	for (int mode : { int(PathExpander::OM_LUMP), int(PathExpander::OM_FILE) })
	{
		PathExpander paths;
		paths.OpenMode = mode;
		int lump = 3;
		paths.addToPathlist("dirA");
		paths.addToPathlist("dirB/");
		EXPECT_EQ(Open(paths, "inst.pat", &lump), mode == PathExpander::OM_FILE ? "disk B" : "lump plain");
		EXPECT_EQ(Open(paths, "font.sf2", &lump), "(null)") << mode;

		// Windows-style directories are searched with slashes.
		paths.addToPathlist("win\\sub");
		EXPECT_EQ(paths.Paths.Last(), FString("win/sub"));
		EXPECT_EQ(Open(paths, "font.sf2", &lump), "disk font") << mode;
		// A file found on disk sets the lump number to -1, replacing the 3.
		EXPECT_EQ(lump, -1);
	}

	// Mode 0 looks for lumps by the name alone; its directories are disk
	// directories.
	PathExpander paths;
	// In mode 0, lumpdir names a disk folder, so lumpdir/only.pat is never looked up as a lump.
	// Switching to OM_LUMPONLY makes the same entry a lump path, and the file is found.
	paths.addToPathlist("lumpdir");
	int lump = 3;
	EXPECT_EQ(Open(paths, "only.pat", &lump), "(null)");
	paths.OpenMode = PathExpander::OM_LUMPONLY;
	EXPECT_EQ(Open(paths, "only.pat", &lump), "only in a lump folder");
}

TEST_F(PathExpanderTest, AbsoluteNamesAreNotCombinedWithDirectories)
{
	PathExpander paths;
	paths.OpenMode = PathExpander::OM_FILE;
	paths.addToPathlist("dirA");
	int lump = 0;
	// "dirA//inst.pat" would open; an absolute name never gets there.
	EXPECT_EQ(Open(paths, "/inst.pat", &lump), "(null)");
	EXPECT_EQ(Open(paths, "\\inst.pat", &lump), "(null)");
	// A full absolute path still opens directly.
	EXPECT_EQ(Open(paths, (Dir.Path() + "/dirA/inst.pat").c_str(), &lump), "disk A");
}

} // namespace
