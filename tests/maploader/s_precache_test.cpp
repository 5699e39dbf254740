// Precaching a level's sounds: what is marked, what is loaded and what is
// unloaded.

#include <gtest/gtest.h>

#include "gameflow/g_level.h"
#include "maploader/s_precache.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/sound_harness.h"
#include "video/gi.h"

namespace
{

// A table of entry 0 and the given sounds, all on the one lump of a
// loaded file unless a case moves them, with the recording back end.
class SoundPrecacheTest : public testing::Test
{
protected:
	// Saves the globals the tests change, then starts a sound table holding only entry 0, with no
	// lump, and empties the game list, level info and playing channels.
	void SetUp() override
	{
		SavedSounds = S_sfx;
		SavedGameList = gameinfo.PrecacheSounds;
		SavedInfo = level.info;
		SavedChannels = Channels;
		S_sfx.Clear();
		S_AddSoundLump("{ no sound }", -1);
		gameinfo.PrecacheSounds.Clear();
		level.info = nullptr;
		Channels = nullptr;
	}
	void TearDown() override
	{
		// Restores the saved globals so later tests see the table and lists as they were.
		S_sfx = SavedSounds;
		gameinfo.PrecacheSounds = SavedGameList;
		level.info = SavedInfo;
		Channels = SavedChannels;
	}

	FSoundHarness Sound;
	// Two lumps with distinct bytes, so the back end's recorded loads show which lump was read.
	FSoundLumps Files{{{"one", Bytes{1, 2, 3}}, {"two", Bytes{4, 5, 6, 7}}}};
	TArray<sfxinfo_t> SavedSounds;
	TArray<FSoundID> SavedGameList;
	level_info_t *SavedInfo = nullptr;
	FSoundChan *SavedChannels = nullptr;
};

} // namespace

TEST_F(SoundPrecacheTest, TheListsAndThePlayingRecordsChooseWhatStays)
{
	// Traced: only two lumps load, one for game and one for map. playing names game's lump and
	// links to it instead of loading. stale, in no list and no channel, is unmarked and its
	// payload goes to Unloads.
	const int lump = Files.Lump("one");
	const int game = S_AddSoundLump("game", lump);
	const int map = S_AddSoundLump("map", Files.Lump("two"));
	const int playing = S_AddSoundLump("playing", lump);
	const int stale = S_AddSoundLump("stale", -1);
	gameinfo.PrecacheSounds.Push(FSoundID(game));
	level_info_t info;
	info.PrecacheSounds.Push(FSoundID(map));
	level.info = &info;
	FSoundChan chan = {};
	chan.SoundID = FSoundID(playing);
	Channels = &chan;
	S_sfx[stale].IsUsed = true;
	// A non-null payload makes the sample count as loaded; the same value is checked in Unloads.
	S_sfx[stale].Sample.Payload = reinterpret_cast<void *>(uintptr_t(0x1000));

	S_PrecacheLevel();
	for (int id : {game, map, playing})
		EXPECT_TRUE(S_sfx[id].IsUsed) << S_sfx[id].Name.GetChars();
	EXPECT_FALSE(S_sfx[stale].IsUsed);
	EXPECT_FALSE(S_sfx[stale].Sample.isValid());
	ASSERT_EQ(Sound.Renderer.Loads.size(), 2u);
	EXPECT_EQ(Sound.Renderer.Loads[0].Bytes, (Bytes{1, 2, 3}));
	EXPECT_EQ(Sound.Renderer.Loads[1].Bytes, (Bytes{4, 5, 6, 7}));
	EXPECT_EQ(S_sfx[playing].Link, unsigned(game));
	ASSERT_EQ(Sound.Renderer.Unloads.size(), 1u);
	EXPECT_EQ(Sound.Renderer.Unloads[0].Payload, reinterpret_cast<void *>(uintptr_t(0x1000)));
}

TEST_F(SoundPrecacheTest, TheSampleAUsedSoundSharesStaysLoaded)
{
	// The owner was loaded for an earlier level; the sound this level uses
	// names the same lump and comes to share its sample.
	const int owner = S_AddSoundLump("owner", Files.Lump("one"));
	const int user = S_AddSoundLump("user", Files.Lump("one"));
	// Only the owner has a sample, so the used sound links to it and nothing is loaded or
	// unloaded.
	S_sfx[owner].Sample.Payload = reinterpret_cast<void *>(uintptr_t(0x1000));
	gameinfo.PrecacheSounds.Push(FSoundID(user));

	S_PrecacheLevel();
	EXPECT_EQ(S_sfx[user].Link, unsigned(owner));
	EXPECT_TRUE(S_sfx[owner].IsUsed);
	EXPECT_TRUE(S_sfx[owner].Sample.isValid());
	EXPECT_TRUE(Sound.Renderer.Loads.empty());
	EXPECT_TRUE(Sound.Renderer.Unloads.empty());
}

TEST_F(SoundPrecacheTest, ListsAreCachedChoiceByChoice)
{
	const int a = S_AddSoundLump("a", Files.Lump("one"));
	const int b = S_AddSoundLump("b", Files.Lump("two"));
	const int list = S_AddSoundLump("list", -1);
	FRandomSoundList choices;
	choices.Owner = uint16_t(list);
	choices.NumChoices = 2;
	choices.Choices = new uint16_t[2]{uint16_t(a), uint16_t(b)};
	TArray<FRandomSoundList> savedLists = RandomSoundLists;
	RandomSoundLists.Clear();
	// Link holds the list's index in RandomSoundLists, and IsRandomList makes precaching go
	// through its choices.
	S_sfx[list].Link = RandomSoundLists.Push(choices);
	S_sfx[list].IsRandomList = true;
	gameinfo.PrecacheSounds.Push(FSoundID(list));

	S_PrecacheLevel();
	// The choices are freed and the global lists restored right after precaching, so the global
	// state is back before any check runs.
	delete[] choices.Choices;
	RandomSoundLists = savedLists;
	EXPECT_TRUE(S_sfx[a].Sample.isValid());
	EXPECT_TRUE(S_sfx[b].Sample.isValid());
	EXPECT_TRUE(S_sfx[a].IsUsed);
	EXPECT_TRUE(S_sfx[b].IsUsed);
}

TEST_F(SoundPrecacheTest, NothingHappensWithoutABackEnd)
{
	const int kept = S_AddSoundLump("kept", Files.Lump("one"));
	S_sfx[kept].IsUsed = true;
	S_sfx[kept].Sample.Payload = reinterpret_cast<void *>(uintptr_t(0x1000));
	SoundRenderer *saved = GSnd;
	// With no back end nothing is unmarked or unloaded; GSnd is restored before the checks.
	GSnd = nullptr;
	S_PrecacheLevel();
	GSnd = saved;
	EXPECT_TRUE(S_sfx[kept].IsUsed);
	EXPECT_TRUE(S_sfx[kept].Sample.isValid());
}
