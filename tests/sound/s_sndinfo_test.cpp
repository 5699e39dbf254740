// The sound definitions as a mod ships them: SNDINFO lumps of two files,
// RFF sound descriptors and voices, read into the sound table, the player
// sounds, the ambient table and the music tables.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_ambient.h"
#include "sound/s_musictables.h"
#include "sound/s_playersounds.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "video/gi.h"
#include "video/mediaimports.h"

namespace
{

// An RFF sound descriptor: format, loop start and the raw lump's name, or
// any bytes for the damaged ones.
Bytes Descriptor(uint32_t format, uint32_t loopstart, const std::string &rawname)
{
	// Layout: 20 zero bytes, the format as little-endian at offset 12, the loop start at 16, then
	// the name and a terminating zero.
	Bytes bytes(20, 0);
	PutLittle32(bytes, 12, format);
	PutLittle32(bytes, 16, loopstart);
	bytes.insert(bytes.end(), rawname.begin(), rawname.end());
	bytes.push_back(0);
	return bytes;
}

// A script error names the lump and its line.
bool Positioned(std::string error)
{
	// The text is lowercased first, so the check holds whatever case the reader uses for "Script
	// error", the lump name or "line".
	for (char &c : error)
		c = char(tolower(static_cast<unsigned char>(c)));
	return error.find("script error") != std::string::npos && error.find("sndinfo") != std::string::npos &&
	       error.find(" line ") != std::string::npos;
}

class SndInfoTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// SetUp saves the globals that reading changes, and TearDown restores them after clearing
		// the sound table, skin sounds and loaded files, so no test sees another's definitions.
		SavedGame = gameinfo.gametype;
		SavedEmpty = sfx_empty;
		SavedRolloff = S_Rolloff;
		SavedOrsek = MediaImports.OrsekMusic;
		// The reader writes $map entries through this pointer, so the MusicTables test finds them
		// in its OrsekMusic table.
		MediaImports.OrsekMusic = &OrsekMusic;
		gameinfo.gametype = GAME_Yelk;
	}
	void TearDown() override
	{
		S_ClearSoundData();
		SkinPlayerSounds.Clear();
		Wads.DeleteAll();
		gameinfo.gametype = SavedGame;
		sfx_empty = SavedEmpty;
		S_Rolloff = SavedRolloff;
		MediaImports.OrsekMusic = SavedOrsek;
	}

	// Loads the files in order and reads every definition.
	void Load(const std::vector<std::pair<std::string, Bytes>> &files)
	{
		TArray<FString> paths;
		for (const auto &file : files)
		{
			Dir.Write(file.first, std::string(file.second.begin(), file.second.end()));
			// Files are loaded in the order given, so the lumps of a later file are read later and
			// redefine earlier names.
			paths.Push(FString(Dir.File(file.first).c_str()));
		}
		Wads.InitMultipleFiles(paths);
		// False drops skin player sounds, while true keeps them, as
		// SkinSoundsSurviveARedefinitionOnly shows.
		S_ParseSndInfo(false);
	}
	// One zip with the definitions and a few sound lumps.
	void LoadText(const std::string &sndinfo)
	{
		// The dsempty lump gives the empty sound a lump, and the tests bind names to the bang and
		// hiss lumps.
		Load({{"defs.zip", ZipBuilder()
		                       .Stored("sndinfo.txt", TextBytes(sndinfo))
		                       .Stored("sounds/dsempty.lmp", Bytes{0x80})
		                       .Stored("sounds/bang.lmp", Bytes{1, 2, 3})
		                       .Stored("sounds/hiss.lmp", Bytes{4, 5})
		                       .Build()}});
	}
	// The error message of a reading that must fail.
	std::string LoadError(const std::string &sndinfo)
	{
		// Only CYelkError is caught; any other exception escapes and fails the test.
		try
		{
			LoadText(sndinfo);
		}
		catch (const CYelkError &error)
		{
			return error.what();
		}
		return "no error";
	}
	static int Id(const char *name)
	{
		// An unknown name gives index 0, which the tests use as "not defined".
		return S_FindSound(name).GetIndex();
	}
	static const sfxinfo_t &Sfx(const char *name)
	{
		const int id = S_FindSound(name).GetIndex();
		// A missing name fails the expectation here, though entry 0 is still returned.
		EXPECT_NE(id, 0) << name;
		return S_sfx[id];
	}

	TempDir Dir;
	int32_t SavedGame = 0;
	int SavedEmpty = -1;
	FRolloffInfo SavedRolloff = {};
	TMap<int, FString> *SavedOrsek = nullptr;
};

TEST_F(SndInfoTest, PlainDefinitionsBindLumpsAndLaterFilesRedefine)
{
	const Bytes first = ZipBuilder()
	                        .Stored("sndinfo.txt", TextBytes("misc/bang bang\nmisc/hiss hiss\nmisc/gone nolump\n"))
	                        .Stored("sounds/dsempty.lmp", Bytes{0x80})
	                        .Stored("sounds/bang.lmp", Bytes{1})
	                        .Stored("sounds/hiss.lmp", Bytes{2})
	                        .Build();
	// A wad holds a lump named SNDINFO directly, while the zip uses sndinfo.txt.
	const Bytes second = WadBuilder().Lump("SNDINFO", TextBytes("MISC/BANG hiss\n")).Build();
	Load({{"first.zip", first}, {"second.wad", second}});

	// Entry 0 is the named empty sound, bound to the dsempty lump, and sfx_empty records the same
	// lump.
	EXPECT_EQ(S_sfx[0].Name, "{ no sound }");
	EXPECT_EQ(S_sfx[0].LumpNum, Wads.CheckNumForName("dsempty", NAMESPACE_SOUNDS));
	EXPECT_EQ(sfx_empty, Wads.CheckNumForName("dsempty", NAMESPACE_SOUNDS));
	const int hiss = Wads.CheckNumForName("hiss", NAMESPACE_SOUNDS);
	ASSERT_GE(hiss, 0);
	// The second file's line, read later, redefines the name whatever its case.
	EXPECT_EQ(Sfx("misc/bang").LumpNum, hiss);
	EXPECT_EQ(Sfx("misc/hiss").LumpNum, hiss);
	EXPECT_EQ(Sfx("misc/gone").LumpNum, -1);
	// One for entry 0 plus the three names; the uppercase redefinition added no entry.
	EXPECT_EQ(S_sfx.Size(), 4u);
}

TEST_F(SndInfoTest, SettingsFollowTheirKeywords)
{
	LoadText(R"(
$limit lim0 0
$limit lim300 300
$limit lim4 4 64
$pitchshift ps3 3
$pitchshift ps9 9
$pitchshift psneg -1
$singular single
$volume loud 2.5
$attenuation far -1
$rolloff * log 100 1
$rolloff near linear 200 1200
$rolloff near 50 60
$registered
$edfoverride
$archivepath some/where
$EndIf
$whatever
lim0 bang
)");
	// The numbers: a limit of 300 clamps to 255, and a range of 64 is stored squared, 4096;
	// without a range, 65536, which is 256 squared. A pitch shift of 3 gives mask 7, 9 is capped
	// at 127, and -1 gives 0.
	EXPECT_EQ(Sfx("lim0").NearLimit, 0);
	EXPECT_EQ(Sfx("lim300").NearLimit, 255);
	EXPECT_EQ(Sfx("lim4").NearLimit, 4);
	EXPECT_EQ(Sfx("lim4").LimitRange, 4096.f);
	EXPECT_EQ(Sfx("lim0").LimitRange, 65536.f);
	EXPECT_EQ(Sfx("ps3").PitchMask, 7);
	EXPECT_EQ(Sfx("ps9").PitchMask, 127);
	EXPECT_EQ(Sfx("psneg").PitchMask, 0);
	EXPECT_TRUE(Sfx("single").IsSingular);
	EXPECT_EQ(Sfx("loud").Volume, 2.5f);
	EXPECT_EQ(Sfx("far").Attenuation, -1.f);
	// A rolloff on * sets the global S_Rolloff: log is kind 2, with distances 100 and 1.
	EXPECT_EQ(S_Rolloff.CurveKind, 2);
	EXPECT_EQ(S_Rolloff.NearDist, 100.f);
	EXPECT_EQ(S_Rolloff.FarDist, 1.f);
	// A number in place of the kind leaves the kind and sets the distances.
	EXPECT_EQ(Sfx("near").Rolloff.CurveKind, 1);
	EXPECT_EQ(Sfx("near").Rolloff.NearDist, 50.f);
	EXPECT_EQ(Sfx("near").Rolloff.FarDist, 60.f);
	// The settings came before the definition and survive it; the ignored
	// words consumed nothing of the definition after them.
	EXPECT_EQ(Sfx("lim0").LumpNum, Wads.CheckNumForName("bang", NAMESPACE_SOUNDS));
	EXPECT_FALSE(Sfx("lim0").IsTentative);
	// Names that appear only in settings are tentative and have no lump until a definition
	// follows, as lim0's does.
	EXPECT_TRUE(Sfx("lim300").IsTentative);
	EXPECT_EQ(Sfx("lim300").LumpNum, -1);
}

TEST_F(SndInfoTest, PitchShiftRangeAppliesToSoundsMentionedAfterIt)
{
	LoadText(R"(
early bang
$pitchshiftrange 4
$singular referenced
defined hiss
$pitchshiftrange 1
referenced bang
)");
	// early was defined before the range, so it keeps mask 0, while range 4 gives 2^4 - 1 = 15 to
	// the names mentioned after it.
	EXPECT_EQ(Sfx("early").PitchMask, 0);
	EXPECT_EQ(Sfx("referenced").PitchMask, 15);
	EXPECT_EQ(Sfx("defined").PitchMask, 15);
	// The later range of 1 changes only the default mask, to 1; referenced was first mentioned
	// under range 4 and keeps 15.
	EXPECT_EQ(DefaultPitchMask, 1);
}

TEST_F(SndInfoTest, RandomListsAndAliases)
{
	FPrintCapture print;
	LoadText(R"(
one bang
two hiss
$random self { self }
$random single { one }
$random pair { one two self }
$alias shout two
)");
	const std::string said = print.Text();
	EXPECT_NE(said.find("Definition of random sound 'self' refers to itself recursively.\n"), std::string::npos)
	    << said;
	const sfxinfo_t &self = Sfx("self");
	// The self-referring list is reported and left empty: no link, no lump, no random flag.
	EXPECT_EQ(self.Link, sfxinfo_t::NO_LINK);
	EXPECT_EQ(self.LumpNum, -1);
	EXPECT_FALSE(self.IsRandomList);

	const sfxinfo_t &single = Sfx("single");
	// A list of a single choice becomes a plain link to that choice, not a random list.
	EXPECT_FALSE(single.IsRandomList);
	EXPECT_EQ(single.Link, unsigned(Id("one")));
	EXPECT_EQ(single.NearLimit, -1);

	const sfxinfo_t &pair = Sfx("pair");
	ASSERT_TRUE(pair.IsRandomList);
	EXPECT_EQ(pair.NearLimit, -1);
	// For a random list, Link indexes RandomSoundLists; for an alias it is the target's sound
	// index.
	ASSERT_LT(pair.Link, RandomSoundLists.Size());
	const FRandomSoundList &list = RandomSoundLists[pair.Link];
	EXPECT_EQ(list.Owner, Id("pair"));
	ASSERT_EQ(list.NumChoices, 3);
	EXPECT_EQ(list.Choices[0], Id("one"));
	EXPECT_EQ(list.Choices[1], Id("two"));
	// Choices keep their written order, and naming self is allowed because self is a separate
	// sound, not pair.
	EXPECT_EQ(list.Choices[2], Id("self"));

	EXPECT_EQ(Sfx("shout").Link, unsigned(Id("two")));
	// Aliases and random lists get a near limit of -1.
	EXPECT_EQ(Sfx("shout").NearLimit, -1);
}

// A choice numbered above what a list can hold would play another sound.
TEST_F(SndInfoTest, ARandomChoiceAbove65535IsLeftOut)
{
	// The lump is named BIGSND, not SNDINFO, so Load skips it; it is read below, once the numbered
	// sounds exist.
	Load({{"big.wad", WadBuilder().Lump("BIGSND", TextBytes("$random big { n65536 n2 n3 }\n")).Build()}});
	// Entry 0 already exists, so n1 is at least 1 and n65536 gets a number of at least 65536.
	for (int i = 1; i <= 65536; i++)
		S_AddSoundLump(("n" + std::to_string(i)).c_str(), -1);
	FPrintCapture print;
	S_AddLocalSndInfo(Wads.CheckNumForName("BIGSND"));
	const std::string said = print.Text();
	EXPECT_NE(said.find("Random sound 'big': 'n65536' cannot be a choice (sound number above 65535)\n"),
	    std::string::npos)
	    << said;
	const sfxinfo_t &big = Sfx("big");
	ASSERT_TRUE(big.IsRandomList);
	const FRandomSoundList &list = RandomSoundLists[big.Link];
	ASSERT_EQ(list.NumChoices, 2);
	EXPECT_EQ(list.Choices[0], Id("n2"));
	EXPECT_EQ(list.Choices[1], Id("n3"));
}

TEST_F(SndInfoTest, AmbientDefinitions)
{
	FPrintCapture print;
	LoadText(R"(
$ambient 1 amb/hum surround continuous 0.5
$ambient 2 amb/drip point 0 random 1.5 3 2
$ambient 3 amb/tick point 0.25 periodic 2 -1
$ambient 4 amb/hum world periodic 1 0.75
$ambient 5 amb/hum wobbly 0.5
$ambient 6 amb/drip continuous 1
amb/hum bang
)");
	const std::string said = print.Text();
	ASSERT_NE(Ambients.CheckKey(1), nullptr);
	const FAmbientSound &surround = Ambients[1];
	// surround sets attenuation to -1, while point and world take the number that follows.
	EXPECT_EQ(surround.Type, AMB_SURROUND | AMB_CONTINUOUS);
	EXPECT_EQ(surround.Attenuation, -1.f);
	EXPECT_EQ(surround.Volume, 0.5f);
	EXPECT_EQ(surround.Sound.GetIndex(), Id("amb/hum"));

	const FAmbientSound &drip = Ambients[2];
	EXPECT_EQ(drip.Type, AMB_POSITIONAL | AMB_RANDOM);
	EXPECT_EQ(drip.Attenuation, 1.f);
	// Seconds become tics at 35 per second: 1.5 gives 52.5, cut to 52; 3 gives 105; 2 gives 70; 1
	// gives 35.
	EXPECT_EQ(drip.PeriodMin, 52);
	EXPECT_EQ(drip.PeriodMax, 105);
	// A volume of 2 clamps to 1, and -1 clamps to 0, as tick shows.
	EXPECT_EQ(drip.Volume, 1.f);

	const FAmbientSound &tick = Ambients[3];
	EXPECT_EQ(tick.Type, AMB_POSITIONAL | AMB_PERIODIC);
	EXPECT_EQ(tick.Attenuation, 0.25f);
	EXPECT_EQ(tick.PeriodMin, 70);
	EXPECT_EQ(tick.Volume, 0.f);

	const FAmbientSound &world = Ambients[4];
	// world adds no placement flag, leaving only the timing kind.
	EXPECT_EQ(world.Type, AMB_PERIODIC);
	EXPECT_EQ(world.Attenuation, 0.f);
	EXPECT_EQ(world.PeriodMin, 35);

	// An unknown type word is reported and reading goes on with the volume.
	EXPECT_NE(said.find("Unknown ambient type (wobbly)\n"), std::string::npos) << said;
	EXPECT_EQ(Ambients[5].Type, 0);
	EXPECT_EQ(Ambients[5].Volume, 0.5f);
	// With no placement word, the type is just the timing kind, and the next number is the volume.
	EXPECT_EQ(Ambients[6].Type, AMB_CONTINUOUS);
	EXPECT_EQ(Ambients[6].Volume, 1.f);
	EXPECT_EQ(Ambients.CountUsed(), 6u);
}

TEST_F(SndInfoTest, PlayerSoundCommands)
{
	LoadText(R"(
$playersound player male *pain bang
$playersound player female *pain hiss
$playersound player male *quiet dsempty
$playersounddup player male *hurt *pain
$playercompat player male *pain oldpain
$playeralias player female *grunt misc/grunt
misc/grunt hiss
$alias oldpain misc/grunt
)");
	const int pain = Id("*pain");
	ASSERT_NE(pain, 0);
	// Naming *pain through $playersound reserves it for players, and the lookups below take gender
	// 0 for male and 1 for female.
	EXPECT_TRUE(S_sfx[pain].IsPlayerReserved);
	const int male = S_LookupPlayerSound("player", 0, "*pain");
	const int female = S_LookupPlayerSound("player", 1, "*pain");
	EXPECT_EQ(S_sfx[female].LumpNum, Wads.CheckNumForName("hiss", NAMESPACE_SOUNDS));
	// Binding a player sound to the dsempty lump marks it silent.
	EXPECT_TRUE(S_sfx[S_LookupPlayerSound("player", 0, "*quiet")].IsPlayerSilent);
	EXPECT_FALSE(S_sfx[male].IsPlayerSilent);
	// $playersounddup makes *hurt resolve to the same entry as male *pain.
	EXPECT_EQ(S_LookupPlayerSound("player", 0, "*hurt"), male);
	// $playeralias may point at misc/grunt before misc/grunt is defined.
	EXPECT_EQ(S_LookupPlayerSound("player", 1, "*grunt"), Id("misc/grunt"));

	// The compatibility name stood for the male pain sound; "$alias" on it
	// redefines that sound as an alias, without its lump.
	const sfxinfo_t &compat = Sfx("oldpain");
	EXPECT_TRUE(compat.IsPlayerCompat);
	EXPECT_EQ(compat.Link, unsigned(male));
	EXPECT_EQ(S_sfx[male].Link, unsigned(Id("misc/grunt")));
	EXPECT_EQ(S_sfx[male].LumpNum, -1);
	EXPECT_EQ(S_sfx[male].NearLimit, -1);
	// Player classes are sorted once reading ends.
	EXPECT_TRUE(PlayerSoundClassesSorted);
}

TEST_F(SndInfoTest, GameConditionsSkipOtherGamesBlocks)
{
	const std::string text = R"(
$ifyelk
yelkonly bang
$endif
$ifcalvur
calvuronly bang
$limit calvuronly 3
$endif
$ifvaltrin
valtrinonly bang
)";
	struct Case
	{
		int Game;
		bool Yelk, Calvur;
	};
	// Quon counts as Yelk here, and $ifvaltrin matches none of these games, so valtrinonly stays
	// undefined.
	const Case cases[] = {
	    {GAME_Yelk, true, false},
	    {GAME_Quon, true, false},
	    {GAME_Calvur, false, true},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.Game;
		// A lump that ends inside a skipped block leaves the next lump alone.
		Load({{"game" + std::to_string(c.Game) + ".wad",
		    WadBuilder()
		        .Lump("SNDINFO", TextBytes(text))
		        .Lump("SNDINFO", TextBytes("after bang\n"))
		        .Lump("BANG", Bytes{1})
		        .Build()}});
		EXPECT_EQ(Id("yelkonly") != 0, c.Yelk) << c.Game;
		EXPECT_EQ(Id("calvuronly") != 0, c.Calvur) << c.Game;
		EXPECT_EQ(Id("valtrinonly"), 0) << c.Game;
		EXPECT_NE(Id("after"), 0) << c.Game;
		S_ClearSoundData();
		Wads.DeleteAll();
	}
}

TEST_F(SndInfoTest, MusicTables)
{
	OrsekMusic.Clear();
	OrsekMusic[9] = "stale";
	const Bytes first = ZipBuilder()
	                        .Stored("sndinfo.txt", TextBytes(R"(
$musicvolume song1 0.5
$musicvolume SONG1 0.25
$mididevice song1 opl
$mididevice song2 opl , 3
$mididevice song3 fluidsynth,soft.sf2
$musicalias song1 song2
$musicalias shipped song2
$musicalias quiet None
$musicalias bad nosuchmusic
$map 0 ignored
$map 7 song2
)"))
	                        .Stored("music/song1.mid", Bytes{1})
	                        .Stored("music/song2.mid", Bytes{2})
	                        .Build();
	const Bytes second = ZipBuilder().Stored("music/shipped.mid", Bytes{3}).Build();
	Load({{"first.zip", first}, {"second.zip", second}});

	// Volume keys ignore case: SONG1 replaced song1's 0.5, and "Song1" finds it.
	EXPECT_EQ(S_GetMusicVolume("Song1"), 0.25f);
	ASSERT_NE(MidiDevices.CheckKey(FName("song1")), nullptr);
	// opl is device 1 with no arguments; text after a comma becomes the arguments, with spaces
	// trimmed; fluidsynth is device 4.
	EXPECT_EQ(MidiDevices[FName("song1")].Device, 1);
	EXPECT_EQ(MidiDevices[FName("song1")].Args, "");
	EXPECT_EQ(MidiDevices[FName("song2")].Device, 1);
	EXPECT_EQ(MidiDevices[FName("song2")].Args, "3");
	EXPECT_EQ(MidiDevices[FName("song3")].Device, 4);
	EXPECT_EQ(MidiDevices[FName("song3")].Args, "soft.sf2");

	ASSERT_NE(MusicAliases.CheckKey(FName("song1")), nullptr);
	EXPECT_EQ(MusicAliases[FName("song1")], FName("song2"));
	// Music of a later file wins over the older alias of its name.
	EXPECT_EQ(MusicAliases.CheckKey(FName("shipped")), nullptr);
	ASSERT_NE(MusicAliases.CheckKey(FName("quiet")), nullptr);
	// "None" stores NAME_None, an alias to no music.
	EXPECT_EQ(MusicAliases[FName("quiet")], NAME_None);
	// The alias to nosuchmusic, which no file holds, is not recorded.
	EXPECT_EQ(MusicAliases.CheckKey(FName("bad")), nullptr);

	// Reading started from empty tables, the numbered map music included.
	EXPECT_EQ(OrsekMusic.CheckKey(9), nullptr);
	// $map 0 is not stored; only 7 is.
	EXPECT_EQ(OrsekMusic.CheckKey(0), nullptr);
	ASSERT_NE(OrsekMusic.CheckKey(7), nullptr);
	EXPECT_EQ(OrsekMusic[7], "song2");

	S_ClearSoundData();
	// Clearing empties all three tables and frees the volume list.
	EXPECT_EQ(OrsekMusic.CountUsed(), 0u);
	EXPECT_EQ(MusicAliases.CountUsed(), 0u);
	EXPECT_EQ(MidiDevices.CountUsed(), 0u);
	EXPECT_EQ(MusicVolumeList, nullptr);
}

TEST_F(SndInfoTest, RffDescriptorsAndVoicesBecomeSounds)
{
	// Twenty bytes end just where the name would begin.
	Bytes shortone(20, 0); // no room for a name at all
	Bytes unended = Descriptor(3, 0, "");
	// Dropping the zero and appending TAILRAW leaves the name with no terminator, yet it is still
	// read.
	unended.pop_back();
	const std::string longname = "TAILRAW";
	unended.insert(unended.end(), longname.begin(), longname.end()); // the name runs to the lump's end
	const Bytes rff = RffBuilder()
	                      .Lump("FIVE", "SFX", Descriptor(5, 100, "FIVERAW"), false, 11)
	                      .Lump("NINE", "SFX", Descriptor(9, 0xFFFFFFFF, "NINERAW"), true, 12)
	                      .Lump("THREE", "SFX", Descriptor(3, 7, "THREERAW"), false, 13)
	                      .Lump("LOST", "SFX", Descriptor(5, 0, "NOSUCH"), false, 14)
	                      .Lump("SHORT", "SFX", shortone, false, 15)
	                      .Lump("TAIL", "SFX", unended, false, 16)
	                      .Lump("FIVERAW", "RAW", Bytes(8, 0x80))
	                      .Lump("NINERAW", "RAW", Bytes(8, 0x80))
	                      .Lump("THREERAW", "RAW", Bytes(8, 0x80))
	                      .Lump("TAILRAW", "RAW", Bytes(8, 0x80))
	                      .Build();
	const Bytes voices = WadBuilder()
	                         .Marker("V_START")
	                         .Lump("VOX1", Bytes{1, 2})
	                         .Marker("V_END")
	                         .Lump("DSEMPTY", Bytes{0x80})
	                         .Build();
	Load({{"effects.rff", rff}, {"voices.wad", voices}});

	struct Case
	{
		const char *Name;
		const char *Raw;
		int Rate;
		int Loop;
		int Index;
	};
	// Formats 5, 9 and 3 give 22050, 44100 and 11025. A loop start of 0xFFFFFFFF reads as -1. The
	// last number of each lump is its ambient key.
	const Case cases[] = {
	    {"FIVE.SFX", "FIVERAW", 22050, 100, 11},
	    {"NINE.SFX", "NINERAW", 44100, -1, 12},
	    {"THREE.SFX", "THREERAW", 11025, 7, 13},
	    {"TAIL.SFX", "TAILRAW", 11025, 0, 16},
	};
	for (const Case &c : cases)
	{
		const int id = Id(c.Name);
		ASSERT_NE(id, 0) << c.Name;
		const sfxinfo_t &sfx = S_sfx[id];
		EXPECT_EQ(sfx.LumpNum, Wads.CheckNumForName(c.Raw, NAMESPACE_RFF_RAW)) << c.Name;
		EXPECT_TRUE(sfx.IsRawSample) << c.Name;
		EXPECT_EQ(sfx.RawSampleRate, c.Rate) << c.Name;
		EXPECT_EQ(sfx.LoopStartSample, c.Loop) << c.Name;
		const FAmbientSound *ambient = Ambients.CheckKey(c.Index);
		ASSERT_NE(ambient, nullptr) << c.Name;
		// Each descriptor also becomes a continuous ambient at full volume with attenuation 1 that
		// plays its sound.
		EXPECT_EQ(ambient->Type, AMB_CONTINUOUS);
		EXPECT_EQ(ambient->PeriodMin, 0);
		EXPECT_EQ(ambient->Volume, 1.f);
		EXPECT_EQ(ambient->Attenuation, 1.f);
		EXPECT_EQ(ambient->Sound.GetIndex(), id);
	}
	// A missing raw lump, and a descriptor too short for a name, are skipped.
	EXPECT_EQ(Id("LOST.SFX"), 0);
	EXPECT_EQ(Id("SHORT.SFX"), 0);
	EXPECT_EQ(Ambients.CheckKey(14), nullptr);
	EXPECT_EQ(Ambients.CheckKey(15), nullptr);

	const int vox = Id("svox/VOX1");
	ASSERT_NE(vox, 0);
	// A lump between V_START and V_END becomes a sound named svox/ followed by the lump name.
	EXPECT_EQ(S_sfx[vox].LumpNum, Wads.CheckNumForName("VOX1", NAMESPACE_VOICES));
}

TEST_F(SndInfoTest, ScriptErrorsStopTheReadingAtTheirLine)
{
	struct Case
	{
		const char *Text;
		const char *Message;
	};
	const Case cases[] = {
	    {"$playersound player male *pain bang\n$alias *pain bang\n",
	        "Sounds that are reserved for players cannot be reassigned"},
	    {"plain bang\n$playersound player male plain bang\n", "plain has already been used for a non-player sound."},
	    {"plain bang\n$playersound player male *pain bang\n$playersounddup player male *hurt plain\n",
	        "plain is not a player sound"},
	    {"$rolloff s bogus 1 2\n", "Unknown rolloff type 'bogus'"},
	    {"$mididevice song xyz\n", "Unknown MIDI device xyz\n"},
	    {"$random list one two }\n", "Expected '{', got 'one'."},
	    {"$limit onlyname\n", "line"},
	    {"$ambient 1 amb/hum point random 1\n", "line"},
	    {"$pitchshift name notanumber\n", "line"},
	};
	for (const Case &c : cases)
	{
		const std::string error = LoadError(c.Text);
		EXPECT_NE(error.find(c.Message), std::string::npos) << c.Text << error;
		EXPECT_TRUE(Positioned(error)) << c.Text << error;
		// LoadText writes defs.zip again, so the loaded files must go before the next case.
		S_ClearSoundData();
		Wads.DeleteAll();
	}
	// A plain definition of a reserved name fails without a position.
	EXPECT_NE(LoadError("$playersound player male *pain bang\n*pain bang\n")
	              .find("Sounds that are reserved for players cannot be reassigned"),
	    std::string::npos);
}

// Hostile texts end in the reader's errors or in harmless tables, never in
// a crash or a hang.
TEST_F(SndInfoTest, HostileTextsAreHandled)
{
	// Extreme numbers, unclosed braces, self and mutual aliases, unbalanced conditions and empty
	// texts. Each must end in a positioned error or in a table whose entry 0 is intact.
	const char *const texts[] = {
	    "$ambient -2147483648 x point -5 random 1e30 -1e30 1e30\n",
	    "$limit x 2147483647 1e30\n",
	    "$pitchshift x -2147483648\n$pitchshiftrange 2147483647\n",
	    "$random r {\n",
	    "$random r { r r r }\n",
	    "$alias a a\n$alias b c\n$alias c b\n",
	    "$map -1 x\n$map 2147483647 y\n",
	    "$ifyelk\n",
	    "$endif $endif $endif\n",
	    "$",
	    "",
	};
	for (const char *text : texts)
	{
		FPrintCapture print;
		try
		{
			LoadText(text);
			EXPECT_EQ(S_sfx[0].Name, "{ no sound }") << text;
		}
		catch (const CYelkError &error)
		{
			EXPECT_TRUE(Positioned(error.what())) << text << error.what();
		}
		S_ClearSoundData();
		Wads.DeleteAll();
	}
	// Cycles of aliases are broken when the reading ends.
	FPrintCapture print;
	LoadText("$alias b c\n$alias c b\n");
	// At the end of reading, the cycle is broken by setting b's link to 0 and reporting b as
	// disabled.
	EXPECT_EQ(Sfx("b").Link, 0u);
	EXPECT_NE(print.Text().find("Sound b has been disabled"), std::string::npos);
}

TEST_F(SndInfoTest, SkinSoundsSurviveARedefinitionOnly)
{
	LoadText("$playersound player male *pain bang\n");
	const int pain = Id("*pain");
	// The skin sound binds class skinny, gender 0, *pain to the hiss lump.
	S_AddPlayerSound("skinny", 0, pain, Wads.CheckNumForName("hiss", NAMESPACE_SOUNDS), true);
	S_ParseSndInfo(true);
	EXPECT_EQ(S_sfx[S_LookupPlayerSound("skinny", 0, "*pain")].LumpNum, Wads.CheckNumForName("hiss", NAMESPACE_SOUNDS));
	S_ParseSndInfo(false);
	// Reading with false removes the skin sounds and their class.
	EXPECT_EQ(SkinPlayerSounds.Size(), 0u);
	EXPECT_EQ(S_FindPlayerClass("skinny"), -1);
}

TEST_F(SndInfoTest, ALocalLumpAddsOverTheGlobalDefinitions)
{
	const Bytes wad = WadBuilder()
	                      .Lump("SNDINFO", TextBytes("misc/bang bang\n"))
	                      .Lump("MAPSND", TextBytes("misc/bang hiss\nmisc/new bang\n$alias x y\n$alias y x\n"))
	                      .Lump("BANG", Bytes{1})
	                      .Lump("HISS", Bytes{2})
	                      .Lump("DSEMPTY", Bytes{0x80})
	                      .Build();
	Load({{"local.wad", wad}});
	const int empty = sfx_empty;
	// The odd value shows whether the local reading resets sfx_empty.
	sfx_empty = 12345;
	FPrintCapture print;
	// MAPSND is read over the global definitions: misc/bang is redefined and misc/new is added.
	S_AddLocalSndInfo(Wads.CheckNumForName("MAPSND"));
	EXPECT_EQ(Sfx("misc/bang").LumpNum, Wads.CheckNumForName("HISS"));
	EXPECT_EQ(Sfx("misc/new").LumpNum, Wads.CheckNumForName("BANG"));
	// Hashed and checked, with the empty sound's lump left as it was.
	EXPECT_EQ(Sfx("x").Link, 0u);
	EXPECT_EQ(sfx_empty, 12345);
	// sfx_empty is restored by hand, because TearDown only restores the value saved in SetUp.
	sfx_empty = empty;
}

} // namespace
