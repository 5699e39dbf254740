// The sound core's life cycle: start-up, every level start and shutdown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calltrace.h"
#include "core/standinlog.h"
#include "gameflow/g_level.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"
#include "support/archive_builder.h"
#include "support/music_requests.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace
{

class SoundLevelTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Sound.Playable({"level/one"});
		SavedInfo = level.info;
		SavedMusic = level.Music;
		SavedOrder = level.musicorder;
		SavedTrack = level.CDTrack;
		SavedId = level.CDId;
		level.info = &Info;
		level.Music = "D_LEVEL";
		level.musicorder = 3;
		level.CDTrack = 0;
		level.CDId = 0;
		Info.MapName = "TESTMAP";
		LastLevelSndInfo = "";
		LastLevelSndSeq = "";
		MusicIsPaused = false;
		StandInLog.Calls.Clear();
		// Done last, so the sequence list holds nothing but the marker when a test starts.
		MarkSequences();
	}
	void TearDown() override
	{
		level.info = SavedInfo;
		level.Music = SavedMusic;
		level.musicorder = SavedOrder;
		level.CDTrack = SavedTrack;
		level.CDId = SavedId;
		// Reset here because the music test sets it.
		savegamerestore = false;
		// Drops the marker and any sequences that a reading defined.
		S_ClearSndSeq();
		LastLevelSndInfo = "";
		LastLevelSndSeq = "";
		MusicIsPaused = false;
		StandInLog.Calls.Clear();
	}
	// The definition readers' calls, in order. The sequences are read last,
	// and only their result shows: a reading drops the marker that
	// MarkSequences left, and the level's lump defines "LevelSeq".
	static std::vector<std::string> Readers()
	{
		std::vector<std::string> out;
		for (const FString &call : StandInLog.Calls)
		{
			const std::string line = call.GetChars();
			// A prefix test: only the S_Parse and S_AddLocal lines are kept, and any other logged
			// call is ignored.
			if (line.rfind("S_Parse", 0) == 0 || line.rfind("S_AddLocal", 0) == 0)
				out.push_back(line);
		}
		// The marker is gone only after a sequence reading. An entry for that reading is then
		// appended last, whatever its place among the logged calls.
		if (S_FindSequence(FName("ReadMarker")) < 0)
		{
			// The entry names the level's sequence lump, for example S_ParseSndSeq(<its number>),
			// when "LevelSeq" is now defined. Otherwise it names -1.
			const int level = S_FindSequence(FName("LevelSeq")) >= 0
			                      ? Wads.CheckNumForFullName("sounds/levelseq.lmp")
			                      : -1;
			out.push_back("S_ParseSndSeq(" + std::to_string(level) + ")");
		}
		return out;
	}
	// Empties the sequence list and pushes a single sequence named ReadMarker that has no data.
	static void MarkSequences()
	{
		S_ClearSndSeq();
		Sequences.Push(FSoundSequence::Create(FName("ReadMarker"), NAME_None, 0, nullptr, 0));
	}
	FSoundHarness Sound;
	level_info_t Info;
	level_info_t *SavedInfo = nullptr;
	FString SavedMusic;
	int SavedOrder = 0, SavedTrack = 0;
	uint32_t SavedId = 0;
};

TEST_F(SoundLevelTest, ALevelRereadsOnlyTheDefinitionsItChanges)
{
	// The level's own lump defines the sound again, so a rereading leaves
	// it there without its sample; its sample is the level's sequence lump.
	FSoundLumps lumps({{"levelsnd", TextBytes("level/one levelseq\n")}, {"levelseq", TextBytes(":LevelSeq\nend\n")}});
	// The lumps of FSoundLumps are found under sounds/ with a .lmp extension.
	const int sndinfo = Wads.CheckNumForFullName("sounds/levelsnd.lmp");
	const int sndseq = Wads.CheckNumForFullName("sounds/levelseq.lmp");
	ASSERT_GE(sndinfo, 0);
	ASSERT_GE(sndseq, 0);
	struct Case
	{
		const char *What;
		const char *SndInfo;
		const char *SndSeq;
		std::vector<std::string> Readers;
		bool Unloaded;
	};
	// The entry expected when the level's own sequence lump is read.
	const std::string seq = "S_ParseSndSeq(" + std::to_string(sndseq) + ")";
	// The cases run in order, and each is compared with the names the case before it left behind.
	// "the same, other case" repeats the previous name in lower case and expects nothing read, so
	// the names compare case-insensitively. Reading a level's own or missing sound info rereads
	// the global info (true) and the sequences (-1), and drops the sample.
	const Case cases[] = {
	    {"same names", "", "", {}, false},
	    {"another sequence lump", "", "sounds/levelseq.lmp", {seq}, false},
	    {"same again, other case", "", "sounds/levelseq.lmp", {}, false},
	    {"a level's own definitions", "SOUNDS/LEVELSND.LMP", "",
	        {"S_ParseSndInfo(true)", "S_AddLocalSndInfo(" + std::to_string(sndinfo) + ")", "S_ParseSndSeq(-1)"}, true},
	    {"the same, other case", "sounds/levelsnd.lmp", "", {}, false},
	    {"a missing lump", "sounds/nothere.lmp", "", {"S_ParseSndInfo(true)", "S_ParseSndSeq(-1)"}, true},
	};
	// Only its address is used, as a non-null sample handle. It is static so that the address
	// stays the same across every pass.
	static int sample;
	for (const Case &c : cases)
	{
		// Defined by the level's lump, or put back where a rereading
		// without it removed it.
		Sound.Playable({"level/one"});
		const int before = S_FindSound("level/one").GetIndex();
		ASSERT_NE(before, 0) << c.What;
		// Gives the sound a sample so that the check can see whether a rereading dropped it.
		S_sfx[before].Sample = SoundHandle{&sample};
		StandInLog.Calls.Clear();
		MarkSequences();
		Info.SoundInfo = c.SndInfo;
		Info.SndSeq = c.SndSeq;
		S_Start();
		EXPECT_EQ(Readers(), c.Readers) << c.What;
		const int after = S_FindSound("level/one").GetIndex();
		// Counts as unloaded either when the sound is gone (index 0) or when its sample handle is
		// invalid.
		const bool loaded = after != 0 && S_sfx[after].Sample.isValid();
		EXPECT_EQ(loaded, !c.Unloaded) << c.What;
		// The remembered name always ends up as the case's name, including the missing lump and
		// the empty name.
		EXPECT_STREQ(LastLevelSndInfo.GetChars(), c.SndInfo) << c.What;
		// Clears the handle to the static int before the next pass sets it again.
		if (after != 0)
			S_sfx[after].Sample = SoundHandle{};
	}
	// The level's definition was read over the global ones.
	LastLevelSndInfo = "";
	Info.SoundInfo = "sounds/levelsnd.lmp";
	S_Start();
	const int defined = S_FindSound("level/one").GetIndex();
	ASSERT_NE(defined, 0);
	// The level's definition "level/one levelseq" binds the sound to the sequence lump's number.
	EXPECT_EQ(S_sfx[defined].LumpNum, sndseq);
}

TEST_F(SoundLevelTest, WithoutLevelInformationOnlyOtherDefinitionsAreRead)
{
	// With no level information, remembering only a sequence name leads to no reading. Remembering
	// a sound info name rereads the global info and the sequences, and both names are emptied
	// afterwards.
	level.info = nullptr;
	LastLevelSndSeq = "sounds/levelseq.lmp";
	S_Start();
	EXPECT_EQ(Readers(), std::vector<std::string>{});
	LastLevelSndInfo = "sounds/levelsnd.lmp";
	S_Start();
	EXPECT_EQ(Readers(), (std::vector<std::string>{"S_ParseSndInfo(true)", "S_ParseSndSeq(-1)"}));
	EXPECT_TRUE(LastLevelSndInfo.IsEmpty());
	EXPECT_TRUE(LastLevelSndSeq.IsEmpty());
}

TEST_F(SoundLevelTest, TheLevelsMusicStartsUnlessASaveOrHubRestoresIt)
{
	struct Case
	{
		const char *What;
		bool Restoring;
		bool Snapshot;
		int Track;
		uint32_t Id;
		bool LevelMusicThere;
		const char *Music;
		int Order;
	};
	// This platform has no CD audio: a CD track is asked for first, and the
	// level's music then plays in its place. Without that music the CD's
	// name stays as the last one asked for.
	const Case cases[] = {
	    {"plain", false, false, 0, 0, true, "D_LEVEL", 3},
	    {"savegame", true, false, 0, 0, true, "", 0},
	    {"hub revisit", false, true, 0, 0, true, "", 0},
	    {"cd track", false, false, 5, 0xbeef, false, ",CD,5,beef", 0},
	    {"cd track, no disc id", false, false, 7, 0, false, ",CD,7", 0},
	    {"cd track, then the level's music", false, false, 7, 0, true, "D_LEVEL", 3},
	};
	// A fresh request log is made on each pass, and D_LEVEL exists only where the case says so. A
	// savegame or hub revisit requests nothing. A CD request is named ",CD,<track>" with the disc
	// id appended in hex when it is not zero.
	for (const Case &c : cases)
	{
		FMusicRequests requests;
		if (c.LevelMusicThere)
			requests.Add("D_LEVEL");
		savegamerestore = c.Restoring;
		level.CDTrack = c.Track;
		level.CDId = c.Id;
		char payload = 0;
		// A non-null snapshot payload marks a hub revisit. It points at a local char and is reset
		// right after S_Start so that it is not left dangling.
		Info.Snapshot.Payload = c.Snapshot ? &payload : nullptr;
		S_Start();
		Info.Snapshot.Payload = nullptr;
		EXPECT_EQ(requests.Name(), c.Music) << c.What;
		EXPECT_EQ(requests.Order(), c.Order) << c.What;
		// Looping is checked only where something was requested.
		if (*c.Music != '\0')
		{
			EXPECT_TRUE(requests.Looping()) << c.What;
		}
	}
}

TEST_F(SoundLevelTest, APausedSongIsStoppedAtTheNextLevel)
{
	MusicIsPaused = true;
	// Starting a level clears the paused-music flag.
	S_Start();
	EXPECT_FALSE(MusicIsPaused);
}

TEST_F(SoundLevelTest, StartUpReadsTheDefinitionsAfresh)
{
	LastLevelSndInfo = "X";
	LastLevelSndSeq = "Y";
	// Start-up empties both remembered names and reads the global info with false, then the
	// sequences with -1.
	S_InitData();
	EXPECT_TRUE(LastLevelSndInfo.IsEmpty());
	EXPECT_TRUE(LastLevelSndSeq.IsEmpty());
	EXPECT_EQ(Readers(), (std::vector<std::string>{"S_ParseSndInfo(false)", "S_ParseSndSeq(-1)"}));
}

TEST_F(SoundLevelTest, InitLoadsTheCurveAndShutdownFreesEverything)
{
	TempDir dir;
	ZipBuilder zip;
	// A three-byte curve lump in a stored zip entry. S_Init is expected to load it with size 3 and
	// keep the byte values.
	zip.Stored("sndcurve.lmp", Bytes{127, 64, 0});
	const Bytes bytes = zip.Build();
	dir.Write("curve.zip", std::string(bytes.begin(), bytes.end()));
	TArray<FString> files;
	files.Push(FString(dir.File("curve.zip").c_str()));
	Wads.InitMultipleFiles(files);

	// A record started before S_Init lets the check see start-up empty the channel list.
	S_Sound(2, FSoundID("level/one"), 1, 0);
	MusicIsPaused = true;
	S_Init();
	EXPECT_EQ(Channels, nullptr);
	EXPECT_FALSE(MusicIsPaused);
	ASSERT_EQ(S_SoundCurveSize, 3);
	EXPECT_EQ(S_SoundCurve[1], 64);
	// A second S_Init leaves the size at 3 rather than adding to the old curve.
	S_Init(); // a second start-up replaces the curve
	EXPECT_EQ(S_SoundCurveSize, 3);

	// One playing, one evicted, one free record.
	S_Sound(2, FSoundID("level/one"), 1, 0);
	S_GetChannel(nullptr)->ChanFlags = SCF_EVICTED;
	S_ReturnChannel(S_GetChannel(nullptr));
	CurrentMusic.Name = "D_LEVEL";
	PreviousMusic = "D_OLD";
	CallTrace.Start();
	S_Shutdown();
	CallTrace.Stop();
	// Shutdown empties both the playing and free lists, frees the curve, and clears the current
	// and previous music names.
	EXPECT_EQ(Channels, nullptr);
	EXPECT_EQ(FreeChannels, nullptr);
	EXPECT_EQ(S_SoundCurve, nullptr);
	EXPECT_EQ(S_SoundCurveSize, 0);
	EXPECT_TRUE(CurrentMusic.Name.IsEmpty());
	EXPECT_TRUE(PreviousMusic.IsEmpty());
	// Removes the archive, so the next S_Init finds no curve lump.
	Wads.DeleteAll();

	// Without the lump there is no curve.
	S_Init();
	EXPECT_EQ(S_SoundCurve, nullptr);
}

} // namespace
