// Playlist files as users write them, stepping through a list, and playing
// from it past songs that fail.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"
#include "support/music_requests.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

// Walks indexes 0 up to GetNumSongs and collects each GetSong result in order, so a whole list can
// be checked with one comparison.
std::vector<std::string> Songs(const FPlayList &list)
{
	std::vector<std::string> out;
	for (int i = 0; i < list.GetNumSongs(); i++)
		out.push_back(list.GetSong(i));
	return out;
}

TEST(PlayListTest, FilesAreReadAsPlainListsOrPlsFiles)
{
	// Each case overwrites the same p.m3u in this folder, so every expected path begins with the
	// folder and a slash.
	TempDir dir;
	const std::string folder = dir.Path() + "/";
	const std::string longLine(600, 'a');
	struct Case
	{
		const char *What;
		std::string Text;
		std::vector<std::string> Songs;
	};
	// The expectations show the reading rules. In a pls file, File= and FileN= lines are taken,
	// other keys and an empty path are skipped, and only an exact "[playlist]" header makes a pls.
	// Plain lines lose CRs, leading blanks, leading high-bit bytes and # comments, but keep
	// trailing spaces. Backslashes become slashes. A 600-character line comes out as 511 plus 89
	// characters, so one read takes at most 511.
	const Case cases[] = {
	    {"plain", "one.ogg\ntwo.ogg\n", {folder + "one.ogg", folder + "two.ogg"}},
	    {"no line end at the end", "one.ogg", {folder + "one.ogg"}},
	    {"pls", "[playlist]\nFile1=one.ogg\nTitle1=One\nFile=two.ogg\nFile2x=three.ogg\nNumberOfEntries=2\n",
	        {folder + "one.ogg", folder + "two.ogg"}},
	    {"pls with CRLF", "[playlist]\r\nFile1=one.ogg\r\n", {folder + "one.ogg"}},
	    {"a pls entry without a path", "[playlist]\nFile1=\nFile2=two.ogg\n", {folder + "two.ogg"}},
	    {"the header is case-sensitive", "[Playlist]\nFile1=one.ogg\n",
	        {folder + "[Playlist]", folder + "File1=one.ogg"}},
	    {"CRLF, blanks and comments", "# mine\r\n\r\n  \t one.ogg \r\n#two.ogg\n", {folder + "one.ogg "}},
	    {"high bytes lead in", "\xEF\xBB\xBFone.ogg\n\x80\xFFtwo.ogg\n", {folder + "one.ogg", folder + "two.ogg"}},
	    {"backslashes", "sub\\one.ogg\n", {folder + "sub/one.ogg"}},
	    {"absolute paths and locations", "/abs/x.ogg\nhttp://h/x.ogg\nhttp:x/y.ogg\n",
	        {"/abs/x.ogg", "http://h/x.ogg", folder + "http:x/y.ogg"}},
	    {"lines past the buffer are split", longLine + "\n", {folder + std::string(511, 'a'), folder + std::string(89, 'a')}},
	};
	// A new list is built from each text, and it must start at position 0 whatever it holds.
	for (const Case &c : cases)
	{
		dir.Write("p.m3u", c.Text);
		FPlayList list(dir.File("p.m3u").c_str());
		EXPECT_EQ(Songs(list), c.Songs) << c.What;
		EXPECT_EQ(list.GetPosition(), 0) << c.What;
	}
}

// The relative line is joined to lists/, the folder of the list file, so the result does not
// depend on the working directory.
TEST(PlayListTest, RelativePathsAreTakenFromTheListsFolder)
{
	TempDir dir;
	dir.Write("lists/p.m3u", "music/song.ogg\n");
	FPlayList list(dir.File("lists/p.m3u").c_str());
	EXPECT_EQ(Songs(list), std::vector<std::string>{dir.Path() + "/lists/music/song.ogg"});
}

TEST(PlayListTest, ChangeListReportsWhatItFound)
{
	TempDir dir;
	dir.Write("empty.m3u", "# nothing\n\n");
	dir.Write("one.m3u", "/a.ogg\n");
	FPlayList list(dir.File("one.m3u").c_str());
	list.SetPosition(0);
	// A file holding only comments and blanks opens, but ChangeList still reports false and leaves
	// the list empty.
	EXPECT_FALSE(list.ChangeList(dir.File("empty.m3u").c_str()));
	EXPECT_EQ(list.GetNumSongs(), 0);
	EXPECT_TRUE(list.ChangeList(dir.File("one.m3u").c_str()));
	// Capture starts only after the successful calls, so the text must hold nothing but the
	// missing file's message.
	FPrintCapture print;
	const std::string missing = dir.File("missing.m3u");
	EXPECT_FALSE(list.ChangeList(missing.c_str()));
	EXPECT_EQ(list.GetNumSongs(), 0);
	// The path sits between the \034+ and \034- sequences and is followed by the system's error
	// text.
	EXPECT_EQ(print.Text(), "Could not open \034+" + missing + "\034-: No such file or directory\n");
}

TEST(PlayListTest, PositionsWrapAndStayInside)
{
	TempDir dir;
	dir.Write("p.m3u", "/a\n/b\n/c\n");
	FPlayList list(dir.File("p.m3u").c_str());
	struct Case
	{
		const char *Step;
		int Argument;
		int Position;
	};
	// Trace over three songs: set 2 gives 2; advancing from 2 wraps to 0, then gives 1; backing up
	// gives 0, then wraps to 2; set 3 and set -1 are out of range and give 0; set 1 gives 1. Each
	// step returns the new position.
	const Case cases[] = {
	    {"set", 2, 2}, {"advance", 0, 0}, {"advance", 0, 1}, {"backup", 0, 0}, {"backup", 0, 2},
	    {"set", 3, 0}, {"set", -1, 0}, {"set", 1, 1},
	};
	for (const Case &c : cases)
	{
		const std::string step = c.Step;
		const int got = step == "set" ? list.SetPosition(c.Argument) : step == "advance" ? list.Advance() : list.Backup();
		EXPECT_EQ(got, c.Position) << c.Step << " " << c.Argument;
		EXPECT_EQ(list.GetPosition(), c.Position) << c.Step << " " << c.Argument;
	}
	EXPECT_STREQ(list.GetSong(2), "/c");
	// Indexes outside 0 to 2 give null rather than a song.
	EXPECT_EQ(list.GetSong(3), nullptr);
	EXPECT_EQ(list.GetSong(-1), nullptr);
}

TEST(PlayListTest, ShuffleSwapsEachSongWithARandomLaterOne)
{
	TempDir dir;
	dir.Write("p.m3u", "/a\n/b\n/c\n/d\n/e\n");
	FPlayList list(dir.File("p.m3u").c_str());
	// Advance moves the position to 1 first, so the last check shows that Shuffle resets it to 0.
	list.Advance();
	// The same draws over the same list.
	srand(7);
	std::vector<std::string> expected = Songs(list);
	for (size_t i = 0; i < expected.size(); i++)
		std::swap(expected[i], expected[i + size_t(rand()) % (expected.size() - i)]);
	srand(7);
	list.Shuffle();
	EXPECT_EQ(Songs(list), expected);
	EXPECT_EQ(list.GetPosition(), 0);
}

class PlayFromListTest : public testing::Test
{
protected:
	// ActivePlayList is global, so deleting it here keeps a test that stops early from handing its
	// list to the next one.
	void TearDown() override
	{
		S_DeletePlayList();
	}
};

TEST_F(PlayFromListTest, SongsThatFailAreSkippedUntilTheSearchComesRound)
{
	struct Case
	{
		const char *What;
		bool Backwards;
		int Start;
		const char *Playing; // null: the list was given up
		int Position;
	};
	// The list is bad0, good1, bad2, good2. Going forward from 0 skips bad0 and lands on 1. Going
	// backward from 2 skips bad2 and lands on 1. Going backward from 0 wraps to 3.
	const Case cases[] = {
	    {"the current song plays", false, 1, "good1", 1},
	    {"forward past a failing song", false, 0, "good1", 1},
	    {"backward past a failing song", true, 2, "good1", 1},
	    {"backward wraps to the end", true, 0, "good2", 3},
	};
	for (const Case &c : cases)
	{
		FMusicRequests requests({"good1", "good2"});
		TempDir dir;
		dir.Write("p.m3u", "bad0\ngood1\nbad2\ngood2\n");
		ActivePlayList = new FPlayList(dir.File("p.m3u").c_str());
		// Songs of the list are full paths; the playable ones are beside it.
		dir.Write("good1", "song");
		dir.Write("good2", "song");
		ActivePlayList->SetPosition(c.Start);
		S_PlayFromPlayList(c.Backwards);
		// The assert stops the case before ActivePlayList is dereferenced if the search gave the
		// list up.
		ASSERT_NE(ActivePlayList, nullptr) << c.What;
		EXPECT_EQ(requests.Name(), dir.File(c.Playing)) << c.What;
		EXPECT_EQ(ActivePlayList->GetPosition(), c.Position) << c.What;
		// A song started from the list must not loop; otherwise it never ends and the list never
		// advances.
		EXPECT_FALSE(requests.Looping()) << c.What;
		S_DeletePlayList();
	}
}

TEST_F(PlayFromListTest, AListOfNothingPlayableIsDeleted)
{
	FMusicRequests requests({"D_OLD"});
	// D_OLD plays first, so the empty name afterwards shows that the failed search stopped it.
	S_ChangeMusic("D_OLD");
	TempDir dir;
	dir.Write("p.m3u", "bad0\nbad1\n");
	ActivePlayList = new FPlayList(dir.File("p.m3u").c_str());
	FPrintCapture print;
	S_PlayFromPlayList(false);
	// Once every song has failed, the list is deleted and the global pointer is set back to null.
	EXPECT_EQ(ActivePlayList, nullptr);
	const std::string text = print.Text();
	EXPECT_NE(text.find("Cannot play anything in the playlist.\n"), std::string::npos) << text;
	EXPECT_EQ(requests.Name(), "") << "the music was stopped first";
}

TEST_F(PlayFromListTest, TheUpdateMovesOnWhenTheSongHasEnded)
{
	FMusicRequests requests;
	TempDir dir;
	dir.Write("p.m3u", "one\ntwo\n");
	dir.Write("two", "song");
	ActivePlayList = new FPlayList(dir.File("p.m3u").c_str());
	std::vector<std::string> calls;
	auto *song = new FRecordingSong(&calls); // owned by CurrentMusic
	CurrentMusic.Name = dir.File("one").c_str();
	CurrentMusic.Song = song;
	// While the song reports that it is playing, an update must leave it untouched.
	S_UpdateSounds(nullptr);
	EXPECT_EQ(calls, std::vector<std::string>{}) << "still playing";
	song->Playing = false;
	S_UpdateSounds(nullptr);
	// When the song has ended, the update stops it and then deletes it, then requests the next
	// song, "two", which exists beside the list.
	EXPECT_EQ(calls, (std::vector<std::string>{"Stop", "delete"}));
	EXPECT_EQ(requests.Name(), dir.File("two"));
	EXPECT_EQ(ActivePlayList->GetPosition(), 1);
}

} // namespace
