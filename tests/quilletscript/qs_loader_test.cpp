// Loading a map's legacy script header: the blocks of the text, the script
// thinker made only for a scripts block, the level-information keys, the
// drowning rule, the map options and the legacy line-translation swap.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "maploader/mapdata.h"
#include "maploader/xlat.h"
#include "objects/objects_testing.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_loader.h"
#include "quilletscript/qs_testing.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "support/map_builder.h"
#include "support/music_requests.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "support/zip_builder.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "actors/worldimports.h"
#include "video/gi.h"

namespace
{

// Tests for the map-load step of legacy scripts. Each load builds a temporary WAD with MAP01, runs
// T_LoadScripts on it, and then inspects the level, the level information, and
// DQuilletThinker::ActiveThinker.
class QsLoaderTest : public ObjectTest
{
protected:
	// The level fields the loader may write are saved here. The map type is then fixed, air supply
	// is set to 700 so that a change to drowning shows up, and the loader is pointed at the
	// fixture's own Info.
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureClassesRegistered();
		SavedLevel.gravity = level.gravity;
		SavedLevel.airsupply = level.airsupply;
		SavedLevel.maptype = level.maptype;
		SavedLevel.info = level.info;
		SavedGameType = gameinfo.gametype;
		level.maptype = MAPTYPE_YELK;
		level.airsupply = 700;
		level.info = &Info;
	}
	// The thinker is destroyed before QS_Close. Line translations and loaded WADs are cleared so
	// that the next test starts without them.
	void TearDown() override
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		QS_Close();
		level.gravity = SavedLevel.gravity;
		level.airsupply = SavedLevel.airsupply;
		level.maptype = SavedLevel.maptype;
		level.info = SavedLevel.info;
		gameinfo.gametype = SavedGameType;
		SimpleLineTranslations.Clear();
		Wads.DeleteAll();
		ObjectTest::TearDown();
	}

	// Loads a WAD of MAP01 with the header text (none when empty) and, when
	// given, a "QSGLOBAL" lump; then runs the loader on MAP01. Whether a
	// script thinker came of it.
	bool Load(const std::string &header, const char *global = nullptr, const char *extra = nullptr)
	{
		// A thinker from the previous load is removed first, so the return value reflects only
		// this load.
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		MapDesc map = SingleRoomMap(0, 0, 64, 64);
		map.header = TextBytes(header);
		WadBuilder wad;
		map.AddTo(wad, "MAP01");
		if (global != nullptr)
			wad.Lump("QSGLOBAL", TextBytes(global));
		// The content is only a music signature, so the lump can be found by name as a tune.
		if (extra != nullptr)
			wad.Lump(extra, TextBytes("MThd"));
		const Bytes bytes = wad.Build();
		// The counter gives every load its own file name in the same temporary folder.
		const std::string name = "scripts" + std::to_string(Loaded++) + ".wad";
		Dir.Write(name, std::string(bytes.begin(), bytes.end()));
		TArray<FString> names;
		names.Push(FString(Dir.File(name).c_str()));
		// The zip is loaded after the WAD, so its "music/…" lumps are available to the music
		// lookups.
		if (!ZipLumps.empty())
		{
			ZipBuilder zip;
			for (const auto &[path, data] : ZipLumps)
				zip.Stored(path, data);
			const Bytes zipped = zip.Build();
			const std::string zipname = "music" + std::to_string(Loaded) + ".zip";
			Dir.Write(zipname, std::string(zipped.begin(), zipped.end()));
			names.Push(FString(Dir.File(zipname).c_str()));
		}
		Wads.InitMultipleFiles(names);
		std::unique_ptr<MapData> data(P_OpenMapData("MAP01", false));
		EXPECT_NE(data, nullptr);
		// A malformed key makes the loader throw, and the error propagates out of Load to the
		// caller.
		T_LoadScripts(data.get());
		return DQuilletThinker::ActiveThinker != nullptr;
	}

	// The level script's collected text.
	static std::string Source()
	{
		DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
		// "none" stands for both "no thinker" and "no collected text".
		if (thinker == nullptr || thinker->levelscript->data == nullptr)
			return "none";
		return thinker->levelscript->data;
	}

	// The loader writes into this level information: the exit picture, the translator name, and
	// the option data.
	level_info_t Info;
	TempDir Dir;
	// Lumps of a zip loaded after the map's WAD, by their paths.
	std::vector<std::pair<std::string, Bytes>> ZipLumps;
	int Loaded = 0;
	// A plain aggregate, zero-initialised, filled in by SetUp.
	struct
	{
		double gravity;
		int airsupply, maptype;
		level_info_t *info;
	} SavedLevel = {};
	int SavedGameType = 0;
};

} // namespace

TEST_F(QsLoaderTest, TheBlocksOfTheHeaderText)
{
	struct Case
	{
		const char *name;
		std::string header;
		const char *global;
		bool thinker;
		std::string source;
	};
	// Worked examples. One newline is added after the block ("int g;\n" becomes "int g;\n\n"),
	// while text with no final newline gets only that one ("int h;" becomes "int h;\n"). A CR
	// becomes a space. Tab, \x01 and the two high bytes become four spaces. A map header wins over
	// the global lump. Header names match by prefix: ten characters for "level info", seven for
	// "scripts".
	const Case cases[] = {
	    {"no header and no global lump", "", nullptr, false, "none"},
	    {"a header without any block header", "int a = 1;\nint b;\n", nullptr, false, "none"},
	    {"only the global lump", "", "[scripts]\nint g;\n", true, "int g;\n\n"},
	    {"the header before the global lump", "[scripts]\nint h;", "[scripts]\nint g;\n", true, "int h;\n"},
	    {"a scripts header in capitals", "[SCRIPTS]\n\n  int a;\r\n", nullptr, true, "\n  int a; \n\n"},
	    {"another block inside the scripts block is dropped", "[scripts]\nint a;\n[intertext]\nint b;\n", nullptr,
	        true, "int a;\nint b;\n\n"},
	    {"an indented header inside the scripts block is script text", "[scripts]\n [level info]\nint b;\n",
	        nullptr, true, " [level info]\nint b;\n\n"},
	    {"an indented header outside it is a header", "  [scripts]\nint c;\n", nullptr, true, "int c;\n\n"},
	    {"control codes and high bytes become spaces", "[scripts]\nint\td;\x01\xC3\xA9\n", nullptr, true,
	        "int d;   \n\n"},
	    {"an ignore key skips a later scripts block", "[level info]\nignore = 1\n[scripts]\nint e;\n", nullptr,
	        false, "none"},
	    {"the information header in capitals", "[LEVEL INFO]\nIGNORE = 1\n[scripts]\nint e;\n", nullptr, false,
	        "none"},
	    {"only the first ten characters of the information header count",
	        "[level information]\nignore = 1\n[scripts]\nint e;\n", nullptr, false, "none"},
	    {"only the first seven characters of the scripts header count", "[Scripts of the map]\nint f;\n", nullptr,
	        true, "int f;\n\n"},
	    {"a shorter header is another block", "[script]\nint f;\n", nullptr, false, "none"},
	    {"ignore 0 skips nothing", "[level info]\nignore = 0\n[scripts]\nint e;\n", nullptr, true, "int e;\n\n"},
	};
	// The same fixture loads every case in turn. Each Load starts by removing the last thinker.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Load(c.header, c.global), c.thinker);
		EXPECT_EQ(Source(), c.source);
	}
}

TEST_F(QsLoaderTest, LevelInformationKeys)
{
	level.gravity = 0;
	level.partime = 0;
	level.LevelName = "";
	level.NextMap = "";
	level.NextSecretMap = "";
	level.FadeColor = PalEntry{};
	Info.ExitPic = "";
	// The request recorder knows only "PLAYING", which is started first so that a stop can be
	// observed.
	FMusicRequests requests({"PLAYING"});
	S_ChangeMusic("PLAYING");
	// Comment lines starting with //, # or ; are skipped before any block. Load returns false
	// because there is no scripts block.
	ASSERT_FALSE(Load("// a comment\n# another\n; and one more\n"
	                  "[level info]\n"
	                  "  levelname =   The Pit // of the old map\n"
	                  "partime = 150\n"
	                  "Gravity = 100\n"
	                  "nextlevel = MAP07\n"
	                  "NEXTSECRET = MAP31\n"
	                  "interpic = INTERPIC\n"
	                  "consolecmd = gr_fogcolor 102030 // a fog\n"
	                  "unknownkey = 5\n"
	                  "music = nosuchtune\n"
	                  "[other]\n"
	                  "partime = 99\n"));
	// Leading spaces and the trailing "//" comment are cut, but the space before the comment
	// stays.
	EXPECT_EQ(level.LevelName, "The Pit ");
	// The header of another block leaves the information block going.
	EXPECT_EQ(level.partime, 99);
	// A key value of 100 gives a gravity of 800.0.
	EXPECT_EQ(level.gravity, 800.0);
	EXPECT_EQ(level.NextMap, "MAP07");
	EXPECT_EQ(level.NextSecretMap, "MAP31");
	EXPECT_EQ(Info.ExitPic, "INTERPIC");
	// consolecmd runs its line with the comment stripped, and the fog colour changes. The unknown
	// key is skipped without an error.
	EXPECT_EQ(ArgbOf(level.FadeColor), 0x102030u);
	// No music lump of that name: the music stops.
	EXPECT_EQ(requests.Name(), "");
	// Without a scripts block nothing else changes.
	EXPECT_EQ(level.airsupply, 700);
}

TEST_F(QsLoaderTest, MusicByTheOldNames)
{
	// Only the old "D_" name exists: that lump plays.
	FMusicRequests requests({"LEVELTUNE"});
	// "tune" is found as the D_TUNE lump. The name played is "D_" followed by the name as given,
	// with order 1 and looping.
	EXPECT_FALSE(Load("[level info]\nmusic = tune\n", nullptr, "D_TUNE"));
	EXPECT_EQ(requests.Name(), "D_tune");
	EXPECT_EQ(requests.Order(), 1);
	EXPECT_TRUE(requests.Looping());
	// The pending request is cleared, so the next TakeChange reports only what follows.
	requests.TakeChange();
	// Not forced: a playlist keeps its music.
	requests.BlockUnforced(true);
	// The call still reports success when the change is blocked.
	EXPECT_TRUE(QS_ChangeMusic("tune"));
	EXPECT_FALSE(requests.TakeChange());
	requests.BlockUnforced(false);
	EXPECT_TRUE(QS_ChangeMusic("tune"));
	// None at all: the music stops, and the level's own starts again.
	level.Music = "LEVELTUNE";
	level.musicorder = 3;
	// The direct call only stops the music. It does not restart the level's own tune.
	EXPECT_FALSE(QS_ChangeMusic("other"));
	EXPECT_EQ(requests.Name(), "");
	// Loading with an unknown name falls back to the level's own tune and keeps its order of 3.
	EXPECT_FALSE(Load("[level info]\nmusic = other\n", nullptr, "D_TUNE"));
	EXPECT_EQ(requests.Name(), "LEVELTUNE");
	EXPECT_EQ(requests.Order(), 3);
	level.Music = "";
	level.musicorder = 0;
}

TEST_F(QsLoaderTest, KeyLinesWithoutTheirValue)
{
	// "levelname" and "consolecmd" without "=" are ignored.
	level.LevelName = "kept";
	EXPECT_FALSE(Load("[level info]\nlevelname The Pit\nconsolecmd gr_fogcolor 102030\n"));
	EXPECT_EQ(level.LevelName, "kept");
	// Each of these lines throws a recoverable error tagged "LEVELINFO": a missing "=", a value
	// that is not a number, or an empty value.
	for (const char *line : {"partime 150", "gravity = high", "drown ="})
	{
		SCOPED_TRACE(line);
		try
		{
			// The throw comes from inside Load, so the line after it runs only if the text was
			// accepted.
			Load(std::string("[level info]\n") + line + "\n");
			ADD_FAILURE() << "accepted";
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_NE(std::string(err.GetMessage()).find("LEVELINFO"), std::string::npos) << err.GetMessage();
		}
	}
}

TEST_F(QsLoaderTest, DrowningFollowsTheKeyTheSourceAndTheMapType)
{
	struct Case
	{
		const char *name;
		std::string header;
		const char *global;
		int maptype;
		int airsupply;
	};
	// Drowning is turned off (airsupply 0) only when the key is 0, or when the key is absent and
	// the scripts come from the map's own header on a YELK-layout map. A global lump, another
	// layout, or drown = 1 keeps 700.
	const Case cases[] = {
	    {"a binary map's own scripts without the key", "[scripts]\n", nullptr, MAPTYPE_YELK, 0},
	    {"the same text from the global lump", "", "[scripts]\n", MAPTYPE_YELK, 700},
	    {"a map of another layout", "[scripts]\n", nullptr, MAPTYPE_ORSEK, 700},
	    {"drown 1", "[level info]\ndrown = 1\n[scripts]\n", nullptr, MAPTYPE_YELK, 700},
	    {"drown 0 from the global lump", "", "[level info]\ndrown = 0\n[scripts]\n", MAPTYPE_YELK, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Reset for each case so that a 0 from the previous case does not carry over.
		level.airsupply = 700;
		level.maptype = c.maptype;
		EXPECT_TRUE(Load(c.header, c.global));
		EXPECT_EQ(level.airsupply, c.airsupply);
	}
}

TEST_F(QsLoaderTest, TheMapOptionsReachTheThinker)
{
	// With no option data on the map, both flags are false on the new thinker.
	EXPECT_TRUE(Load("[scripts]\n"));
	EXPECT_FALSE(DQuilletThinker::ActiveThinker->nocheckposition);
	EXPECT_FALSE(DQuilletThinker::ActiveThinker->setcolormaterial);
	FQsOptions *options = Info.GetOptData<FQsOptions>("quilletscript");
	options->nocheckposition = true;
	// The option set on Info before this load reaches the thinker. The other flag stays false.
	EXPECT_TRUE(Load("[scripts]\n"));
	EXPECT_TRUE(DQuilletThinker::ActiveThinker->nocheckposition);
	EXPECT_FALSE(DQuilletThinker::ActiveThinker->setcolormaterial);
	// A copied definition has its own copy.
	level_info_t copy = Info;
	// With false, nothing is created: the copy must already hold an option object of its own, with
	// the same value.
	FQsOptions *copied = copy.GetOptData<FQsOptions>("quilletscript", false);
	ASSERT_NE(copied, nullptr);
	EXPECT_NE(copied, options);
	EXPECT_TRUE(copied->nocheckposition);
}

TEST_F(QsLoaderTest, TheScriptLineTypeMovesWithTheMapsScripts)
{
	gameinfo.gametype = GAME_Yelk;
	SimpleLineTranslations.Clear();
	// 273 entries, each tagged 1000 + i so that a moved entry can be recognised. Entry 270 holds
	// the script special 158 with argument 7.
	SimpleLineTranslations.Resize(273);
	for (int i = 0; i < 273; i++)
		SimpleLineTranslations[i].special = 1000 + i;
	SimpleLineTranslations[270].special = 158;
	SimpleLineTranslations[270].args[0] = 7;
	const auto at = [](int i) { return SimpleLineTranslations[i].special; };

	// Without scripts the translation stays where it is.
	EXPECT_FALSE(Load(""));
	EXPECT_EQ(at(270), 158);
	// A map with scripts swaps entries 270 and 272. 272 takes 158 and its argument, and 270 takes
	// 272's old 1272.
	EXPECT_TRUE(Load("[scripts]\n"));
	EXPECT_EQ(at(272), 158);
	EXPECT_EQ(SimpleLineTranslations[272].args[0], 7);
	EXPECT_EQ(at(270), 1272);
	// A second map with scripts keeps it.
	EXPECT_TRUE(Load("[scripts]\n"));
	EXPECT_EQ(at(272), 158);
	// A map without a scripts block swaps them back.
	EXPECT_FALSE(Load("[level info]\n"));
	EXPECT_EQ(at(270), 158);
	EXPECT_EQ(at(272), 1272);

	// Other games, map layouts and translators leave the table alone.
	struct Case
	{
		const char *name;
		int gametype, maptype;
		const char *translator;
	};
	// The table is back in its original order here, so entry 270 staying 158 means no swap
	// happened.
	const Case cases[] = {
	    {"another game", GAME_Orsek, MAPTYPE_YELK, ""},
	    {"another layout", GAME_Yelk, MAPTYPE_ORSEK, ""},
	    {"a translator of the map's own", GAME_Valtrin, MAPTYPE_YELK, "MYXLAT"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		gameinfo.gametype = c.gametype;
		level.maptype = c.maptype;
		Info.Translator = c.translator;
		EXPECT_TRUE(Load("[scripts]\n"));
		EXPECT_EQ(at(270), 158);
	}
	Info.Translator = "";
	// The second game kind swaps as the first does.
	gameinfo.gametype = GAME_Valtrin;
	level.maptype = MAPTYPE_YELK;
	EXPECT_TRUE(Load("[scripts]\n"));
	EXPECT_EQ(at(272), 158);
	EXPECT_FALSE(Load(""));
	EXPECT_EQ(at(270), 158);
	// Without the script special at the entry nothing moves.
	SimpleLineTranslations[270].special = 5;
	EXPECT_TRUE(Load("[scripts]\n"));
	EXPECT_EQ(at(270), 5);
	EXPECT_EQ(at(272), 1272);
	SimpleLineTranslations[270].special = 158;
	// A table too short for the entries is not touched.
	SimpleLineTranslations.Resize(272);
	gameinfo.gametype = GAME_Yelk;
	level.maptype = MAPTYPE_YELK;
	EXPECT_TRUE(Load("[scripts]\n"));
	EXPECT_EQ(at(270), 158);
}

namespace
{

// MAPINFO text read from a generated WAD: the error text, or "".
std::string ReadMapInfo(TempDir &dir, const std::string &text)
{
	ClearMapinfo();
	Wads.DeleteAll();
	TArray<FString> names;
	WadBuilder wad;
	wad.Lump("MAPINFO", TextBytes(text));
	const Bytes bytes = wad.Build();
	dir.Write("mapinfo.wad", std::string(bytes.begin(), bytes.end()));
	names.Push(FString(dir.File("mapinfo.wad").c_str()));
	Wads.InitMultipleFiles(names);
	FMapInfoParser parser;
	level_info_t gamedefaults;
	level_info_t defaults;
	FPrintCapture capture;
	try
	{
		parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO"), gamedefaults, defaults);
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "";
}

} // namespace

TEST_F(QsLoaderTest, TheMapOptionsAreReadFromTheNewFormatOnly)
{
	struct Case
	{
		const char *text;
		bool nocheckposition, setcolormaterial;
	};
	// A bare key sets a flag. "= 0" clears it, and any other number (7 here) sets it. Key names
	// are read case-insensitively.
	const Case cases[] = {
	    {"map MAP01 \"x\" { qs_nocheckposition qs_setcolormaterial }", true, true},
	    {"map MAP01 \"x\" { qs_nocheckposition = 0 qs_setcolormaterial = 7 }", false, true},
	    {"map MAP01 \"x\" { QS_NOCHECKPOSITION }", true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		ASSERT_EQ(ReadMapInfo(Dir, c.text), "");
		level_info_t *info = FindLevelInfo("MAP01", false);
		ASSERT_NE(info, nullptr);
		FQsOptions *options = info->GetOptData<FQsOptions>("quilletscript", false);
		ASSERT_NE(options, nullptr);
		EXPECT_EQ(options->nocheckposition, c.nocheckposition);
		EXPECT_EQ(options->setcolormaterial, c.setcolormaterial);
	}
	// A map without them has no option object.
	ASSERT_EQ(ReadMapInfo(Dir, "map MAP01 \"x\" { par = 30 }"), "");
	EXPECT_EQ(FindLevelInfo("MAP01", false)->GetOptData<FQsOptions>("quilletscript", false), nullptr);
	// Without braces the entry is in the old format, and either key there is an error.
	for (const char *text : {"map MAP01 \"x\"\nqs_nocheckposition\n", "map MAP01 \"x\"\nqs_setcolormaterial\n"})
	{
		SCOPED_TRACE(text);
		EXPECT_NE(ReadMapInfo(Dir, text).find("requires the new MAPINFO format"), std::string::npos);
	}
	ClearMapinfo();
}

namespace
{
// Counts calls to the sky-map hook that replaces R_InitSkyMap.
int SkyMapInits = 0;
void CountSkyMapInit()
{
	SkyMapInits++;
}
} // namespace

TEST_F(QsLoaderTest, SkyNameSetsBothSkiesOfTheLevelAndTheView)
{
	TexMan.Init();
	const FTextureID sky = TexMan.AddTexture(new FTestTexture("QSSKY", TEXUSE_Wall, 64, 64));
	// A flat of the name is not a wall: the lookup passes it by.
	TexMan.AddTexture(new FTestTexture("QSFLOOR", TEXUSE_Flat, 64, 64));
	const FTextureID saved1 = sky1texture, saved2 = sky2texture;
	// The hook is saved so it can be restored at the end.
	auto *savedInit = WorldImports.LevelLoad.R_InitSkyMap;
	WorldImports.LevelLoad.R_InitSkyMap = CountSkyMapInit;
	SkyMapInits = 0;
	// All four skies are nulled so that the test can see each one being set.
	for (FTextureID *id : {&level.Sky1Texture, &level.Sky2Texture, &sky1texture, &sky2texture})
		id->SetNull();

	// The lowercase name finds the wall texture "QSSKY". The level skies and the view skies are
	// all set, and the sky map is rebuilt once.
	EXPECT_FALSE(Load("[level info]\nskyname = qssky\n"));
	EXPECT_EQ(level.Sky1Texture, sky);
	EXPECT_EQ(level.Sky2Texture, sky);
	EXPECT_EQ(sky1texture, sky);
	EXPECT_EQ(sky2texture, sky);
	EXPECT_EQ(SkyMapInits, 1);
	// Only a flat has this name, so the lookup finds nothing and the skies become invalid. The
	// hook still runs, bringing the count to 2.
	EXPECT_FALSE(Load("[level info]\nskyname = QSFLOOR\n"));
	EXPECT_FALSE(level.Sky1Texture.isValid());
	EXPECT_FALSE(sky2texture.isValid());
	EXPECT_EQ(SkyMapInits, 2);
	try
	{
		// "skyname" without a value throws a LEVELINFO error.
		Load("[level info]\nskyname\n");
		ADD_FAILURE() << "accepted";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_NE(std::string(err.GetMessage()).find("LEVELINFO"), std::string::npos) << err.GetMessage();
	}

	WorldImports.LevelLoad.R_InitSkyMap = savedInit;
	sky1texture = saved1;
	sky2texture = saved2;
	TexMan.DeleteAll();
}

TEST_F(QsLoaderTest, MusicFromTheMusicFolderAndItsOldPrefixes)
{
	// Both lumps sit in the music folder of the zip, one plain and one with the "o_" prefix.
	ZipLumps = {{"music/song.lmp", TextBytes("MThd")}, {"music/o_theme.lmp", TextBytes("MThd")}};
	struct Case
	{
		const char *Name;
		bool Found;
		const char *Played; // "" stops the music
		int Order;
	};
	// Lookup order: the plain music-folder name first, then the "O_" prefix in the folder, then
	// the old "D_" lump. The name played keeps the case it was given in ("SONG").
	const Case cases[] = {
	    // The music folder first, even where an old "D_" lump exists too.
	    {"song", true, "song", 1},
	    {"SONG", true, "SONG", 1},
	    {"theme", true, "O_theme", 1},
	    {"tune", true, "D_tune", 1},
	    {"none", false, "", 0},
	};
	FMusicRequests requests;
	// No header, only the D_TUNE lump, so later lookups can find "tune".
	EXPECT_FALSE(Load("", nullptr, "D_TUNE"));
	for (const Case &c : cases)
	{
		// Music is stopped before each case so that every case produces its own request.
		S_StopMusic(true);
		EXPECT_EQ(QS_ChangeMusic(c.Name), c.Found) << c.Name;
		EXPECT_EQ(requests.Name(), c.Played) << c.Name;
		EXPECT_EQ(requests.Order(), c.Order) << c.Name;
		if (c.Found)
		{
			EXPECT_TRUE(requests.Looping()) << c.Name;
			// Not forced: a playlist keeps its music.
			S_StopMusic(true);
			requests.TakeChange();
			requests.BlockUnforced(true);
			QS_ChangeMusic(c.Name);
			EXPECT_FALSE(requests.TakeChange()) << c.Name;
			requests.BlockUnforced(false);
		}
	}
	// The key of the level information takes the same way.
	S_StopMusic(true);
	// The level-information key "music" goes through the same lookup as QS_ChangeMusic.
	EXPECT_FALSE(Load("[level info]\nmusic = theme\n"));
	EXPECT_EQ(requests.Name(), "O_theme");
	ZipLumps.clear();
}

TEST_F(QsLoaderTest, LoadingStartsTheGlobalScopeFirst)
{
	// Every map load makes sure the global scope and its built-ins exist,
	// with scripts or without.
	for (const char *header : {"", "[scripts]\nint a;\n"})
	{
		SCOPED_TRACE(header);
		// Closing drops the global scope. The load that follows has to make it again.
		QS_Close();
		ASSERT_EQ(global_script, nullptr);
		Load(header);
		ASSERT_NE(global_script, nullptr);
		// -1 is the script number of the global scope, set both with and without a scripts block.
		EXPECT_EQ(global_script->scriptnum, -1);
	}
	// The level script of the new thinker finds the built-ins there.
	EXPECT_NE(DQsScript::FindVariable(DQuilletThinker::ActiveThinker->levelscript, "trigger"), nullptr);
}
