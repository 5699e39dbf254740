// The console's music commands, run as the console runs them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "music/musinfo.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"
#include "support/music_requests.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// Each test starts from a known state. SetUp saves gamestate, gameinfo.flags and wadlevelinfos,
// installs three levels and the two cheat messages, and TearDown puts everything back. TearDown
// also deletes any playlist and turns music on again, so no test sees another's ActivePlayList or
// nomusic.
class MusicCommandTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Commands typed before the game runs wait for it.
		SavedState = gamestate;
		gamestate = FullConsole;
		SavedFlags = gameinfo.flags;
		SavedInfos = wadlevelinfos;
		wadlevelinfos.Clear();
		// MAP07 gives the map-number cases a song with a nonzero order, E2M3 covers the
		// episode-and-map digits, and MAP08 is a map whose music is empty.
		AddLevel("MAP07", "D_SEVEN", 2);
		AddLevel("E2M3", "D_E2M3", 0);
		AddLevel("MAP08", "", 0);
		// Known texts let the torqe cases compare output exactly: "Music Change" on success,
		// "IMPOSSIBLE SELECTION" for a number of 100 or more.
		GStrings.SetString("STSTR_MUS", "Music Change");
		GStrings.SetString("STSTR_NOMUS", "IMPOSSIBLE SELECTION");
	}
	void TearDown() override
	{
		// Several tests leave ActivePlayList set, and the next one checks it against nullptr.
		S_DeletePlayList();
		gameinfo.flags = SavedFlags;
		gamestate = SavedState;
		wadlevelinfos = SavedInfos;
		// nomusic is not saved in SetUp, so it goes back to false, the value every test assumes.
		nomusic = false;
	}
	static void AddLevel(const char *map, const char *music, int order)
	{
		// Reserve(1) appends one entry and returns its index, so the levels keep the order they
		// were added in.
		level_info_t &info = wadlevelinfos[wadlevelinfos.Reserve(1)];
		info.MapName = map;
		info.Music = music;
		info.musicorder = order;
	}
	// The capture collects everything printed while it lives, so the result is only this command's
	// output.
	static std::string Run(const char *command)
	{
		FPrintCapture print;
		C_DoCommand(command);
		return print.Text();
	}

	int SavedState = 0;
	uint32_t SavedFlags = 0;
	TArray<level_info_t> SavedInfos;
};

TEST_F(MusicCommandTest, TorqePlaysAMapsMusic)
{
	struct Case
	{
		const char *What;
		bool MapNumbers;
		bool NoMusic;
		const char *Command;
		const char *Name;
		int Order;
		const char *Printed;
	};
	// Cases with MapNumbers set GI_MAPxx. There "torqe 07" looks up MAP07 and asks for D_SEVEN
	// with order 2, and "torqe 09" falls to the default level, which has no music, so nothing is
	// asked and nothing is printed. Without the flag, "torqe 23" means episode 2, map 3, giving
	// E2M3 and D_E2M3.
	const Case cases[] = {
	    {"a map number", true, false, "torqe 07", "D_SEVEN", 2, "Music Change\n"},
	    {"a map without music", true, false, "torqe 08", "", 0, ""},
	    {"no such map: the default has none", true, false, "torqe 09", "", 0, ""},
	    {"100 and more", true, false, "torqe 100", "", 0, "IMPOSSIBLE SELECTION\n"},
	    {"episode and map digits", false, false, "torqe 23", "D_E2M3", 0, "Music Change\n"},
	    {"one digit is not enough", false, false, "torqe 2", "", 0, ""},
	    {"nor is nothing", false, false, "torqe \"\"", "", 0, ""},
	    {"no argument", true, false, "torqe", "", 0, ""},
	    {"music off", true, true, "torqe 07", "", 0, ""},
	};
	for (const Case &c : cases)
	{
		// A fresh recorder each round, so Name and Order report only this case's request, or empty
		// and 0 when none was made.
		FMusicRequests requests({"D_SEVEN", "D_E2M3"});
		gameinfo.flags = c.MapNumbers ? GI_MAPxx : 0;
		nomusic = c.NoMusic;
		EXPECT_EQ(Run(c.Command), c.Printed) << c.What;
		EXPECT_EQ(requests.Name(), c.Name) << c.What;
		EXPECT_EQ(requests.Order(), c.Order) << c.What;
		// Looping is only meaningful when a song was actually requested.
		if (*c.Name != '\0')
		{
			EXPECT_TRUE(requests.Looping()) << c.What;
		}
	}
}

TEST_F(MusicCommandTest, ChangemusPlaysOrTellsWhatPlays)
{
	FMusicRequests requests({"D_ONE"});
	EXPECT_EQ(Run("changemus"), "no music playing\n");
	// Setting a song prints nothing; the number after the name becomes the order.
	EXPECT_EQ(Run("changemus D_ONE 3"), "");
	EXPECT_EQ(requests.Name(), "D_ONE");
	EXPECT_EQ(requests.Order(), 3);
	EXPECT_TRUE(requests.Looping());
	EXPECT_EQ(Run("changemus"), "currently playing D_ONE\n");
	// It ends a playlist and so is not refused by it.
	requests.BlockUnforced(true);
	Run("changemus D_ONE");
	EXPECT_EQ(ActivePlayList, nullptr);
	// The order falls back to 0 when the command gives none.
	EXPECT_EQ(requests.Order(), 0);
	nomusic = true;
	// With nomusic set, even the bare query prints nothing.
	EXPECT_EQ(Run("changemus"), "");
	requests.BlockUnforced(true);
	Run("changemus D_ONE");
	EXPECT_NE(ActivePlayList, nullptr) << "with music off nothing is done";
}

TEST_F(MusicCommandTest, StopmusEndsThePlaylistAndForgetsTheMusic)
{
	FMusicRequests requests({"D_ONE"});
	Run("changemus D_ONE");
	requests.BlockUnforced(true);
	// stopmus clears the playlist, the current name and PreviousMusic even while unforced requests
	// are blocked.
	Run("stopmus");
	EXPECT_EQ(ActivePlayList, nullptr);
	EXPECT_EQ(requests.Name(), "");
	EXPECT_TRUE(PreviousMusic.IsEmpty());
}

TEST_F(MusicCommandTest, CDCommandsAskForTracksAndPressTheButtons)
{
	FMusicRequests requests;
	Run("cd_play");
	// CD music is requested under the ",CD," name, followed by the track number when one is given.
	EXPECT_EQ(requests.Name(), ",CD,");
	EXPECT_TRUE(requests.Looping());
	Run("cd_play 4");
	EXPECT_EQ(requests.Name(), ",CD,4");
	// The empty CD layer does nothing, and says nothing.
	for (const char *command : {"cd_stop", "cd_eject", "cd_close", "cd_pause", "cd_resume"})
		EXPECT_EQ(Run(command), "") << command;
}

TEST_F(MusicCommandTest, PlaylistCommands)
{
	TempDir dir;
	dir.Write("p.m3u", "one\ntwo\nthree\n");
	dir.Write("empty.m3u", "# none\n");
	for (const char *song : {"one", "two", "three"})
		dir.Write(song, "song");
	const std::string list = dir.File("p.m3u");
	FMusicRequests requests;

	for (const char *command : {"playlistpos 1", "playlistnext", "playlistprev", "playliststatus"})
		EXPECT_EQ(Run(command), "No playlist is playing.\n") << command;
	// Both no arguments and too many arguments print the usage line.
	EXPECT_EQ(Run("playlist"), "playlist <playlist.m3u> [<position>|shuffle]\n");
	EXPECT_EQ(Run(("playlist " + list + " 1 2").c_str()), "playlist <playlist.m3u> [<position>|shuffle]\n");

	struct Case
	{
		std::string Command;
		const char *Playing;
		std::string Printed;
	};
	// The playlist command's position counts from 0, so 1 plays "two", shown as "Song 2 of 3".
	// playlistpos counts from 1, so "playlistpos 1" plays "one". next and prev wrap around, going
	// three, one, three. playlistpos with no number changes nothing, and position 9 of 3 starts at
	// "one".
	const Case cases[] = {
	    {"playlist " + list + " 1", "two", ""},
	    {"playliststatus", "two", "Song 2 of 3:\n" + dir.File("two") + "\n"},
	    {"playlistnext", "three", ""},
	    {"playlistnext", "one", ""},
	    {"playlistprev", "three", ""},
	    {"playlistpos 1", "one", ""},
	    {"playlistpos", "one", ""},
	    {"playlist " + list + " 9", "one", ""},
	    {"playlistpos 2", "two", ""},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Run(c.Command.c_str()), c.Printed) << c.Command;
		EXPECT_EQ(requests.Name(), dir.File(c.Playing)) << c.Command;
		EXPECT_FALSE(requests.Looping()) << c.Command;
	}

	// The shuffled order is not known beforehand, so the song is compared with whatever is now at
	// position 0.
	Run(("playlist " + list + " SHUFFLE").c_str());
	ASSERT_NE(ActivePlayList, nullptr);
	EXPECT_EQ(ActivePlayList->GetPosition(), 0);
	EXPECT_EQ(requests.Name(), ActivePlayList->GetSong(0));

	Run(("playlist " + dir.File("empty.m3u")).c_str());
	EXPECT_EQ(ActivePlayList, nullptr) << "an empty playlist is deleted";
}

TEST_F(MusicCommandTest, PlaylistIsRefusedFromScriptsAndMenus)
{
	TempDir dir;
	dir.Write("p.m3u", "one\n");
	// Inside this scope the command counts as coming from a script or menu, so it is refused with
	// the printed message and no playlist starts.
	FUnsafeScope unsafe(true);
	const std::string said = Run(("playlist " + dir.File("p.m3u")).c_str());
	EXPECT_EQ(said, "\034GCannot execute unsafe command \034Fplaylist\n");
	EXPECT_EQ(ActivePlayList, nullptr);
}

} // namespace
