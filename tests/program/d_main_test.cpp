// The start-up sequence seen from outside: the real program in a sandbox,
// up to the checks of the actor classes, which stop every start until a
// script front end declares the engine's native actor classes.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_game.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "player/d_player.h"
#include "program/d_display.h"
#include "program/d_main.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_scriptobj.h"
#include "scripting/frontends/yscript/ycc_driver.h"
#include "scripting/vm/thingdef_compile.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/map_builder.h"
#include "support/palette_builder.h"
#include "support/one_mode_video.h"
#include "support/program_runner.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "support/xvfb.h"
#include "support/zip_builder.h"
#include "video/gi.h"
#include "video/v_video.h"

namespace
{

// The engine archive's scripts give every actor class its defaults, so the
// actor checks pass; a game whose map definitions name no usable class
// stops at the player classes.
bool StopsAtThePlayerClasses(const std::string &err)
{
	return err == "No player classes defined\n";
}

// The engine's own map definitions give every recognised game the engine's
// player class, so start-up runs to its end, where "-norun" stops it.
bool EndsStartUp(const ProgramResult &result)
{
	return result.exitcode == 255 && result.err.empty();
}

// A base game whose map definitions name no usable player class.
Bytes BaseGameWithoutPlayerClass()
{
	return BaseGameWad(BaseGameKind::MapNumbered, {{"MAPINFO", TextBytes("gameinfo { playerclasses = \"Nobody\" }")}});
}

// Every text appears in out, each after the one before it.
void ExpectInOrder(const std::string &out, const std::vector<std::string> &texts)
{
	size_t at = 0;
	for (const std::string &text : texts)
	{
		size_t found = out.find(text, at);
		ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << out;
		at = found + text.size();
	}
}

class StartupProgramTest : public ::testing::Test
{
protected:
	StartupProgramTest()
	{
		basegame = sandbox.WorkDir() + "/yelk2.wad";
		WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered));
	}

	ProgramResult Start(std::vector<std::string> args) const
	{
		args.insert(args.begin(), {"-iwad", basegame});
		return sandbox.Run(args);
	}

	std::string Work(const std::string &name) const { return sandbox.WorkDir() + "/" + name; }

	static std::string ReadFile(const std::string &path)
	{
		std::string contents;
		FILE *file = fopen(path.c_str(), "rb");
		if (file == nullptr)
			return "(missing)";
		char buffer[4096];
		for (size_t got; (got = fread(buffer, 1, sizeof(buffer), file)) > 0;)
			contents.append(buffer, got);
		fclose(file);
		return contents;
	}

	ProgramSandbox sandbox;
	std::string basegame;
};

TEST_F(StartupProgramTest, EveryStepBeforeThePlayerClassesRunsInOrder)
{
	WriteBytes(basegame, BaseGameWithoutPlayerClass());
	ProgramResult result = Start({"-norun"});
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_TRUE(StopsAtThePlayerClasses(result.err)) << result.err;
	ExpectInOrder(result.out, {
		"M_LoadDefaults: Load system defaults.\n",
		"W_Init: Init WADfiles.\n",
		"I_Init: Setting up machine state.\n",
		"V_Init: allocate screen.\n",
		"S_Init: Setting up sound.\n",
		"ST_Init: Init startup screen.\n",
		"Checking cmd-line parameters...\n",
		"S_InitData: Load sound definitions.\n",
		"G_ParseMapInfo: Load map definitions.\n",
		"Texman.Init: Init texture manager.\n",
		"ParseTeamInfo: Load team definitions.\n",
		"LoadActors: Load actor definitions.\n",
	});
	EXPECT_EQ(result.out.find("R_Init:"), std::string::npos);
	// Compiling the engine's scripts leaves every object to the collector.
	EXPECT_EQ(result.out.find("is freed outside the GC process"), std::string::npos) << result.out;
	// The version line goes to the log alone.
	EXPECT_EQ(result.out.find("Thyrrel version"), std::string::npos);
}

TEST_F(StartupProgramTest, AMissingEngineArchiveIsFatal)
{
	// The program's folder, as argument 0 names it, holds no engine archive.
	ProgramResult result = sandbox.Run({"-iwad", basegame}, {}, sandbox.WorkDir() + "/bin/thyrrel");
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_EQ(result.err, "Cannot find thyrrel.pk3\n");
	EXPECT_EQ(result.out.find("W_Init"), std::string::npos);
}

TEST_F(StartupProgramTest, AMissingSavegameIsFatal)
{
	struct Case
	{
		const char *arg;
		const char *message;
	};
	const Case cases[] = {
		{"lost", "Cannot find savegame lost.qvs\n"},
		{"saves\\slot1", "Cannot find savegame saves/slot1.qvs\n"},
		{"old.sav", "Cannot find savegame old.sav\n"},
	};
	for (const Case &c : cases)
	{
		ProgramResult result = Start({"-loadgame", c.arg});
		EXPECT_EQ(result.exitcode, 255) << c.arg;
		EXPECT_EQ(result.err, c.message) << c.arg;
		EXPECT_EQ(result.out.find("W_Init"), std::string::npos) << c.arg;
	}

	WriteBytes(Work("found.qvs"), Bytes{'P', 'K'});
	ProgramResult result = Start({"-loadgame", "found", "-norun"});
	EXPECT_TRUE(EndsStartUp(result)) << result.err;
}

TEST_F(StartupProgramTest, ErrorLogAppendsAndSilencesTheProgress)
{
	std::string log = Work("errors.log");
	WriteBytes(log, Bytes{'o', 'l', 'd', '\n'});
	// The error log makes a batch run, which ends after start-up.
	ProgramResult result = Start({"-errorlog", log});
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_TRUE(EndsStartUp(result)) << result.err;
	for (const char *progress : {"M_LoadDefaults", "W_Init", "I_Init", "V_Init", "ST_Init", "Texman.Init", "Checking cmd-line"})
		EXPECT_EQ(result.out.find(progress), std::string::npos) << progress;

	std::string contents = ReadFile(log);
	EXPECT_EQ(contents.rfind("old\n", 0), 0u) << contents;
	EXPECT_NE(contents.find("Command line: " + ProgramSandbox::ProgramPath() + " -iwad " + basegame + " -errorlog " + log +
	                        " \n"),
	    std::string::npos)
	    << contents;
	EXPECT_EQ(contents.find("Thyrrel version"), std::string::npos) << contents;
}

TEST_F(StartupProgramTest, LogfileWinsOverErrorLog)
{
	std::string log = Work("run.log");
	std::string errors = Work("errors.log");
	WriteBytes(log, Bytes{'o', 'l', 'd', '\n'});
	ProgramResult result = Start({"+logfile", log, "-errorlog", errors, "-norun"});
	EXPECT_TRUE(EndsStartUp(result)) << result.err;
	EXPECT_NE(result.out.find("W_Init: Init WADfiles.\n"), std::string::npos) << "batch mode stays off";
	std::string contents = ReadFile(log);
	EXPECT_EQ(contents.find("old\n"), std::string::npos) << contents;
	ExpectInOrder(contents, {"Log started: ", "Thyrrel version", "W_Init: Init WADfiles.\n"});
	EXPECT_EQ(ReadFile(errors), "(missing)");
}

TEST_F(StartupProgramTest, HashFilesListsTheLoadedContent)
{
	ProgramResult result = Start({"-hashfiles", "-norun"});
	EXPECT_TRUE(EndsStartUp(result)) << result.err;
	ExpectInOrder(result.out, {"Hashing loaded content to: fileinfo.txt\n",
	                              "Notice: File hashing is incredibly verbose. Expect loading files to take much longer "
	                              "than usual.\n",
	                              "W_Init: Init WADfiles.\n"});
	std::string hashes = ReadFile(Work("fileinfo.txt"));
	EXPECT_EQ(hashes.rfind("Thyrrel version ", 0), 0u) << hashes;
	ExpectInOrder(hashes, {"Compiler version: ",
	                          "Command line: " + ProgramSandbox::ProgramPath() + " -iwad " + basegame + " -hashfiles -norun\n",
	                          "thyrrel.pk3", "yelk2.wad", "lump: PLAYPAL"});
}

TEST_F(StartupProgramTest, ResponseFilesExpandBeforeTheFilesAreGathered)
{
	WriteBytes(Work("mod.wad"), WadBuilder().Lump("MODLUMP", 4).Build());
	WriteBytes(Work("args.rsp"), Bytes{'-', 'f', 'i', 'l', 'e', ' ', 'm', 'o', 'd', '.', 'w', 'a', 'd', '\n'});
	ProgramResult result = Start({"@args.rsp", "-rngseed", "1234", "-norun"});
	EXPECT_TRUE(EndsStartUp(result)) << result.err;
	ExpectInOrder(result.out, {"D_YelkInit: Static RNGseed 1234 set.\n", "M_LoadDefaults", "yelk2.wad", "mod.wad"});
}

// The user's own files come after the autoloaded ones in the lump
// directory, so that their lumps of the same name win.
TEST_F(StartupProgramTest, AutoloadFilesComeBeforeTheFilesOfTheCommandLine)
{
	WriteBytes(Work("auto.wad"), WadBuilder().Lump("SHARED", 4).Build());
	WriteBytes(Work("mod.wad"), WadBuilder().Lump("SHARED", 8).Build());
	std::filesystem::create_directories(sandbox.Home() + "/.config/thyrrel");
	WriteBytes(sandbox.Home() + "/.config/thyrrel/thyrrel.ini",
	    TextBytes("[Global.Autoload]\nPath=" + Work("auto.wad") + "\n"));
	ProgramResult result = Start({"-file", Work("mod.wad"), "-hashfiles", "-norun"});
	EXPECT_TRUE(EndsStartUp(result)) << result.err;
	const std::string hashes = ReadFile(Work("fileinfo.txt"));
	ExpectInOrder(hashes, {"yelk2.wad, lump: PLAYPAL", "auto.wad, lump: SHARED", "mod.wad, lump: SHARED"});
}

// The game options of the command line, read by the real start-up after
// the files are loaded, so that the base game's map naming is known.
TEST_F(StartupProgramTest, GameOptionsAreReadAfterTheFilesLoaded)
{
	struct Case
	{
		std::vector<std::string> args;
		std::vector<std::string> printed;
	};
	const Case cases[] = {
		{{"-turbo", "150"}, {"Checking cmd-line parameters...\n", "turbo scale: 150%\n"}},
		{{"-timer", "1"}, {"Levels will end after 1 minute.\n"}},
		{{"-timer", "2.5"}, {"Levels will end after 2.5 minutes.\n"}},
		{{"+map", "NOPE"}, {"Can't find map NOPE\n"}},
		{{"-devparm"}, {"Development mode is on.\n"}},
	};
	for (const Case &c : cases)
	{
		std::vector<std::string> args = c.args;
		args.push_back("-norun");
		ProgramResult result = Start(args);
		EXPECT_TRUE(EndsStartUp(result)) << result.err << c.args[0];
		ExpectInOrder(result.out, c.printed);
		EXPECT_LT(result.out.find(c.printed.back()), result.out.find("S_InitData")) << c.args[0];
	}
	ProgramResult found = Start({"+map", "MAP01", "-norun"});
	EXPECT_EQ(found.out.find("Can't find map"), std::string::npos) << found.out;
}

// Only a class under the engine's pawn counts as a player class.
TEST_F(StartupProgramTest, APlayerClassOfTheGameTakesStartUpToItsEnd)
{
	struct Case
	{
		const char *mapinfo;
		bool passes;
	};
	const Case cases[] = {
		{"", true},
		{"gameinfo { playerclasses = \"Nobody\" }", false},
		{"gameinfo { playerclasses = \"NotAPlayer\" }", false},
		{"gameinfo { playerclasses = \"NotAPlayer\" addplayerclasses = \"TestWalker\" }", true},
	};
	for (const Case &c : cases)
	{
		std::vector<std::pair<std::string, Bytes>> lumps = BaseGamePlayerClass();
		lumps.push_back({"YSCRIPT", TextBytes("class NotAPlayer : Actor {}\n")});
		lumps.push_back({"MAPINFO", TextBytes(c.mapinfo)});
		WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered, lumps));
		ProgramResult result = Start({"-norun"});
		EXPECT_EQ(result.exitcode, 255) << c.mapinfo;
		EXPECT_EQ(StopsAtThePlayerClasses(result.err), !c.passes) << c.mapinfo << "\n" << result.err;
		if (c.passes)
		{
			EXPECT_EQ(result.err, "") << c.mapinfo;
			ExpectInOrder(result.out, {"LoadActors: Load actor definitions.\n", "R_Init: Init Yelk refresh subsystem.\n",
			                              "M_Init: Init menus.\n", "P_Init: Init Playloop state.\n",
			                              "D_CheckNetGame: Checking network game status.\n"});
		}
	}
}

//===========================================================================
// Past the actor checks and the player classes: the same start-up in a
// forked child of this test, which gives the native actor classes their
// defaults as a script front end would and whose map definitions name the
// engine's own pawn as the player class.
//===========================================================================

// Passes that reached their end, counted by the title loop's start; the
// restart test ends the child after the second.
int TitleStarts;
int EndAfterTitleStarts;
// Whether each title start reports the legacy scripts' global scope and
// then makes it, with a level script under it, as a level load would.
bool ReportScriptScope;

} // namespace

// The map definitions of the engine archive name the player classes; here
// the engine's own pawn is the one, on every pass, with the display name a
// player class needs.
void G_ParseMapInfo(FString)
{
	static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn))->DisplayName = "Engine Pawn";
	gameinfo.PlayerClassList.Push(FName("PlayerPawn"));
	// Start-up stops without the automap's arrow, which the archive's
	// definitions name.
	gameinfo.maparrow = "automap/arrow.txt";
}

// The main loop of a child: a restart's loop returns at once, as the real
// one does when the restart was asked for before it began; any other run
// reports what start-up left for the loop and ends.
void D_YelkLoop()
{
	if (wantToRestart)
	{
		wantToRestart = false;
		return;
	}
	printf("loop: action %d singledemo %d singletics %d recording %d nowipe %d map %s\n", int(gameaction),
	    int(singledemo), int(singletics), int(demorecording), NoWipe, startmap.GetChars());
	exit(0);
}

void D_StartTitle()
{
	++TitleStarts;
	if (ReportScriptScope)
	{
		printf("global script %s\n", global_script != nullptr ? "open" : "closed");
		T_Init();
		auto *levelscript = new DQsScript;
		levelscript->parent = global_script;
		levelscript->SetText("int a = 1;");
		levelscript->ParseScript();
		printf("level script ran: %s\n", DQsScript::FindVariable(levelscript, "a") != nullptr ? "yes" : "no");
	}
	printf("title loop started\n");
	if (TitleStarts == EndAfterTitleStarts)
		exit(0);
	advancedemo = true;
}

namespace
{

// The child's sounds are heard by a recording back end, put in after the
// program's own is set up (scripts compile after it) and kept to the end.
FSoundHarness *ChildSound;

// The real compile, so the menus find the engine archive's item classes;
// it gives the engine's pawn its scripted defaults, so the display name the
// map definitions' stand-in set is set again.
void CompileScriptsAndHearSounds()
{
	ParseScripts();
	static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn))->DisplayName = "Engine Pawn";
	if (ChildSound == nullptr)
	{
		ChildSound = new FSoundHarness;
		ChildSound->Playable({"misc/startupdone"});
		// Runs before the engine's exit functions, registered earlier: the
		// program's own back end is back for the sound shutdown to delete.
		atexit([] {
			delete ChildSound;
			ChildSound = nullptr;
		});
	}
}

void ReportArgsAtExit()
{
	printf("argument list %s at exit\n", Args == nullptr ? "released" : "kept");
	fflush(stdout);
}

class StartupInProcessTest : public StartupProgramTest
{
protected:
	// Runs start-up as the program's entry does, in the forked child, with
	// standard output going to out.txt of the sandbox.
	[[noreturn]] void RunChild(std::vector<std::string> args)
	{
		args.insert(args.begin(), {ProgramSandbox::ProgramPath(), "-iwad", basegame});
		std::string program = ProgramSandbox::ProgramPath();
		progdir = program.substr(0, program.rfind('/') + 1).c_str();
		setenv("HOME", sandbox.Home().c_str(), 1);
		if (chdir(sandbox.WorkDir().c_str()) != 0)
			_exit(3);
		if (freopen(Work("out.txt").c_str(), "w", stdout) == nullptr)
			_exit(4);

		std::vector<FString> strings;
		for (const std::string &arg : args)
			strings.emplace_back(arg.c_str());
		Args = new DArgs(int(strings.size()), strings.data());
		atexit(call_terms);
		addterm(I_Quit, "I_Quit");
		// Runs after every exit function that start-up registers.
		addterm(ReportArgsAtExit, "ReportArgsAtExit");
		C_InitConsole(640, 200, false);
		S_sfx.Resize(2);
		S_sfx[1].Name = "misc/startupdone";
		S_HashSounds();
		// The display's shutdown at exit deletes the provider.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		Video = new OneModeVideo(1024, 768);
		FoundationImports.ScriptCompile.ParseScripts = CompileScriptsAndHearSounds;
		try
		{
			D_YelkMain();
		}
		catch (const CYelkError &error)
		{
			if (ChildSound != nullptr)
			{
				for (const FSoundStart &start : ChildSound->Sounds())
					printf("sound %d %s %g %g\n", start.Channel, start.Sound.GetChars(), start.Volume,
					    start.Attenuation);
			}
			printf("game flags %d\n", gameinfo.flags);
			fflush(stdout);
			if (error.GetMessage()[0] != '\0')
				fprintf(stderr, "%s\n", error.GetMessage());
			exit(-1);
		}
		exit(5);
	}
};

TEST_F(StartupInProcessTest, NoRunRunsEveryStepAndEndsWithoutAWindow)
{
	WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered,
	                         {{"LANGUAGE", TextBytes("[enu default]\nSTARTUP1 = \"First note\";\nSTARTUP2 = \"\";\n"
	                                                 "STARTUP5 = \"Last note\";\n")}}));
	EXPECT_EXIT(RunChild({"-norun"}), testing::ExitedWithCode(255), "^$");
	std::string out = ReadFile(Work("out.txt"));
	ExpectInOrder(out, {
		"ParseTeamInfo: Load team definitions.\n",
		"R_Init: Init Yelk refresh subsystem.\n",
		"DecalLibrary: Load decals.\n",
		"M_Init: Init menus.\n",
		"P_Init: Init Playloop state.\n",
		"First note\nLast note\n",
		"D_CheckNetGame: Checking network game status.\n",
		"sound 4 misc/startupdone 1 0\n",
		"argument list released at exit\n",
	});
	EXPECT_EQ(out.find("title loop started"), std::string::npos);
	EXPECT_EQ(out.find("Resolution:"), std::string::npos) << "no window opens";
}

TEST_F(StartupInProcessTest, ErrorLogRunsPastThePlayerClassesSilently)
{
	std::string log = Work("errors.log");
	EXPECT_EXIT(RunChild({"-errorlog", log}), testing::ExitedWithCode(255), "^$");
	std::string out = ReadFile(Work("out.txt"));
	for (const char *progress : {"R_Init", "DecalLibrary", "M_Init", "P_Init", "D_CheckNetGame"})
		EXPECT_EQ(out.find(progress), std::string::npos) << progress;
	EXPECT_NE(out.find("sound 4 misc/startupdone 1 0\n"), std::string::npos) << out;
}

TEST_F(StartupInProcessTest, AFirstStartEndsInTheTitleLoop)
{
	EndAfterTitleStarts = 1;
	EXPECT_EXIT(RunChild({}), testing::ExitedWithCode(0), "^$");
	std::string out = ReadFile(Work("out.txt"));
	ExpectInOrder(out, {"D_CheckNetGame", "Resolution: ", "title loop started\n"});
}

TEST_F(StartupInProcessTest, RestartRunsThePerPassStepsAgainWithTheSameBaseGame)
{
	FILE *cfg = fopen(Work("restart.cfg").c_str(), "w");
	ASSERT_NE(cfg, nullptr);
	fprintf(cfg, "restart\n");
	fclose(cfg);
	EndAfterTitleStarts = 2;
	EXPECT_EXIT(RunChild({"-exec", "restart.cfg"}), testing::ExitedWithCode(0), "^$");
	std::string out = ReadFile(Work("out.txt"));
	size_t first = out.find("title loop started\n");
	ASSERT_NE(first, std::string::npos) << out;
	std::string firstPass = out.substr(0, first);
	std::string secondPass = out.substr(first);
	ExpectInOrder(secondPass, {
		"W_Init: Init WADfiles.\n",
		"yelk2.wad",
		"V_Init: allocate screen.\n",
		"S_Init: Setting up sound.\n",
		"ST_Init: Init startup screen.\n",
		"Texman.Init: Init texture manager.\n",
		"R_Init: Init Yelk refresh subsystem.\n",
		"P_Init: Init Playloop state.\n",
		"title loop started\n",
	});
	// What a process does once is not done again.
	for (const char *once : {"M_LoadDefaults", "I_Init:", "D_CheckNetGame", "Resolution:"})
	{
		EXPECT_NE(firstPass.find(once), std::string::npos) << once;
		EXPECT_EQ(secondPass.find(once), std::string::npos) << once;
	}
	EXPECT_TRUE(std::filesystem::exists(sandbox.Home() + "/.config/thyrrel/thyrrel.ini")) << "saved on restart";
}

TEST_F(StartupInProcessTest, RestartClosesTheLegacyScriptsGlobalScope)
{
	FILE *cfg = fopen(Work("restart.cfg").c_str(), "w");
	ASSERT_NE(cfg, nullptr);
	fprintf(cfg, "restart\n");
	fclose(cfg);
	EndAfterTitleStarts = 2;
	ReportScriptScope = true;
	EXPECT_EXIT(RunChild({"-exec", "restart.cfg"}), testing::ExitedWithCode(0), "^$");
	ReportScriptScope = false;
	const std::string out = ReadFile(Work("out.txt"));
	const std::string pass = "global script closed\nlevel script ran: yes\ntitle loop started\n";
	const size_t first = out.find(pass);
	ASSERT_NE(first, std::string::npos) << out;
	EXPECT_NE(out.find(pass, first + pass.size()), std::string::npos) << out;
	EXPECT_EQ(out.find("global script open"), std::string::npos) << out;
}

TEST_F(StartupInProcessTest, RestartBuildsTheTextureRegistryFromTheGameDataAgain)
{
	WriteBytes(Work("walls.wad"), WadBuilder()
			.Lump("PA", SolidPatch(2, 2, 1))
			.Lump("PNAMES", PnamesLump({"PA"}))
			.Lump("TEXTURE1", TextureDirectory({TextureRecord{"FIRST", 2, 2, {{0, 0, 0}}},
										  TextureRecord{"ODD", 0, 2, {{0, 0, 0}}}}))
			.Build());
	FILE *cfg = fopen(Work("restart.cfg").c_str(), "w");
	ASSERT_NE(cfg, nullptr);
	// A restart gives the files anew.
	fprintf(cfg, "restart -file %s\n", Work("walls.wad").c_str());
	fclose(cfg);
	EndAfterTitleStarts = 2;
	EXPECT_EXIT(RunChild({"-file", Work("walls.wad"), "-exec", "restart.cfg"}), testing::ExitedWithCode(0), "^$");
	std::string out = ReadFile(Work("out.txt"));
	const std::string message = "Texture ODD has invalid dimensions (0, 2)\n";
	ExpectInOrder(out, {"Texman.Init: Init texture manager.\n", message, "title loop started\n",
						   "Texman.Init: Init texture manager.\n", message, "title loop started\n"});
}

TEST_F(StartupInProcessTest, MapNamingFollowsTheBaseGame)
{
	EXPECT_EXIT(RunChild({"-norun"}), testing::ExitedWithCode(255), "^$");
	EXPECT_NE(ReadFile(Work("out.txt")).find("game flags 1\n"), std::string::npos);

	WriteBytes(basegame, BaseGameWad(BaseGameKind::Episodic));
	EXPECT_EXIT(RunChild({"-norun"}), testing::ExitedWithCode(255), "^$");
	EXPECT_NE(ReadFile(Work("out.txt")).find("game flags 0\n"), std::string::npos);

	// A zip base game whose first map is a WAD of its own.
	basegame = Work("yelk2.pk3");
	WriteBytes(basegame, ZipBuilder()
	                         .Stored("playpal.lmp", DistinctPalette())
	                         .Stored("dbigfont.lmp", BaseGameBigFont())
	                         .Stored("maps/map01.wad", WadBuilder().Marker("MAP01").Build())
	                         .Build());
	EXPECT_EXIT(RunChild({"-norun"}), testing::ExitedWithCode(255), "^$");
	EXPECT_NE(ReadFile(Work("out.txt")).find("game flags 1\n"), std::string::npos) << ReadFile(Work("out.txt"));
}

TEST_F(StartupInProcessTest, DefaultPatchesApplyOnlyWithoutPatchOptions)
{
	std::string patch = Work("fix.deh");
	WriteBytes(patch, TextBytes("Patch File for DeHackEd\n"));
	std::string ini = sandbox.Home() + "/.config/thyrrel/thyrrel.ini";
	std::filesystem::create_directories(sandbox.Home() + "/.config/thyrrel");
	FILE *file = fopen(ini.c_str(), "w");
	ASSERT_NE(file, nullptr);
	fprintf(file, "[Yelk.DefaultDehacked]\nPath=%s\nPath=%s\n", Work("missing.deh").c_str(), patch.c_str());
	fclose(file);

	EXPECT_EXIT(RunChild({"-norun"}), testing::ExitedWithCode(255), "^$");
	std::string out = ReadFile(Work("out.txt"));
	ExpectInOrder(out, {"DecalLibrary: Load decals.\n", "Applying patch " + patch + "\n", "M_Init: Init menus.\n"});
	EXPECT_EQ(out.find("missing.deh"), std::string::npos);

	EXPECT_EXIT(RunChild({"-norun", "-deh", "fix"}), testing::ExitedWithCode(255), "^$");
	EXPECT_EQ(ReadFile(Work("out.txt")).find("Applying patch"), std::string::npos);
}

class RestartCommandTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedArgs = Args;
		const char *words[] = {"thyrrel", "-iwad", "base.wad", "-file", "a.wad", "b.wad", "-nomonsters", "-skill", "3",
		    "-deh", "fix.deh", "+logfile", "x.log"};
		std::vector<FString> strings(std::begin(words), std::end(words));
		Args = new DArgs(int(strings.size()), strings.data());
		wantToRestart = false;
		// During start-up commands wait for the first tic.
		gamestate = FullConsole;
	}
	void TearDown() override
	{
		Args->Destroy();
		Args = SavedArgs;
		wantToRestart = false;
		gamestate = Startup;
	}

	static std::string ArgList()
	{
		std::string list;
		for (int i = 0; i < Args->NumArgs(); i++)
			list += std::string(i > 0 ? " " : "") + Args->GetArg(i);
		return list;
	}

	DArgs *SavedArgs = nullptr;
};

TEST_F(RestartCommandTest, TheFileAndGameOptionsMakeWayForTheCommandsOwn)
{
	AddCommandString("restart -file c.wad -fast");
	EXPECT_TRUE(wantToRestart);
	EXPECT_EQ(ArgList(), "thyrrel -nomonsters +logfile x.log -file c.wad -fast");
}

TEST_F(RestartCommandTest, MenusAndScriptsCannotRestart)
{
	FUnsafeScope unsafe(true);
	AddCommandString("restart");
	EXPECT_FALSE(wantToRestart);
	EXPECT_EQ(ArgList(), "thyrrel -iwad base.wad -file a.wad b.wad -nomonsters -skill 3 -deh fix.deh +logfile x.log");
}

TEST_F(StartupInProcessTest, TheFirstStartHandsTheLoopWhatTheCommandLineAsks)
{
	WriteBytes(Work("slot.qvs"), Bytes{'P', 'K'});
	// The maps a warp starts a new game on, which loads them.
	WadBuilder maps;
	FirstTestMap().AddTo(maps, "MAP02");
	FirstTestMap().AddTo(maps, "MAP03");
	// The bare base game names no status bar script; the new game's bar
	// is then the one the file's own script describes.
	maps.Lump("SBARINFO", TextBytes("height 0;\nstatusbar normal { }\n"));
	WriteBytes(Work("maps.wad"), maps.Build());
	struct Case
	{
		std::vector<std::string> args;
		const char *loop;
	};
	const Case cases[] = {
		{{"-file", "maps.wad", "-warp", "3"}, "loop: action 0 singledemo 0 singletics 0 recording 0 nowipe 35 map MAP03\n"},
		{{"-file", "maps.wad", "-warp", "3", "-warpwipe"}, "loop: action 0 singledemo 0 singletics 0 recording 0 nowipe 0 map MAP03\n"},
		{{"-file", "maps.wad", "-record", "take", "-warp", "2"}, "loop: action 0 singledemo 0 singletics 0 recording 1 nowipe 35 map MAP02\n"},
		{{"-playdemo", "run"}, "loop: action 11 singledemo 1 singletics 0 recording 0 nowipe 0 map MAP01\n"},
		{{"-timedemo", "run"}, "loop: action 11 singledemo 0 singletics 1 recording 0 nowipe 0 map MAP01\n"},
		{{"-loadgame", "slot"}, "loop: action 5 singledemo 0 singletics 0 recording 0 nowipe 0 map MAP01\n"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EXIT(RunChild(c.args), testing::ExitedWithCode(0), "^$") << c.args[0];
		std::string out = ReadFile(Work("out.txt"));
		EXPECT_NE(out.find(c.loop), std::string::npos) << c.args[0] << "\n" << out;
		EXPECT_EQ(out.find("title loop started"), std::string::npos) << c.args[0];
	}
}

TEST_F(StartupInProcessTest, ARestartWithAModWhoseGameInfoNamesAnotherBaseGameSwitchesToIt)
{
	WriteBytes(Work("yelk.wad"), BaseGameWad(BaseGameKind::Episodic));
	WriteBytes(Work("mod.wad"), WadBuilder().Lump("GAMEINFO", TextBytes("IWAD = \"yelk.wad\"\n")).Build());
	FILE *cfg = fopen(Work("restart.cfg").c_str(), "w");
	ASSERT_NE(cfg, nullptr);
	fprintf(cfg, "restart -file mod.wad\n");
	fclose(cfg);
	EndAfterTitleStarts = 2;
	EXPECT_EXIT(RunChild({"-exec", "restart.cfg"}), testing::ExitedWithCode(0), "^$");
	std::string out = ReadFile(Work("out.txt"));
	size_t first = out.find("title loop started\n");
	ASSERT_NE(first, std::string::npos) << out;
	EXPECT_EQ(out.find("mod.wad"), out.find("mod.wad", first)) << "the mod comes with the restart";
	ExpectInOrder(out.substr(first),
	    {"W_Init: Init WADfiles.\n", " adding yelk.wad", " adding mod.wad", "title loop started\n"});
	EXPECT_EQ(out.find("yelk2.wad", first), std::string::npos) << out.substr(first);
}

int Count(const std::string &text, const std::string &piece)
{
	int count = 0;
	for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
		count++;
	return count;
}

// A restart among the commands every start-up runs (the command line's "+"
// commands, an exec file) restarts once; the start-up it begins refuses it
// and goes on to the title loop.
TEST(RestartProgram, ARestartDuringStartUpRestartsOnce)
{
	FXvfb server("640x480x24");
	ASSERT_XSERVER(server);
	const std::string refused = "\"restart\" ignored: start-up has restarted once already.\n";
	for (bool fromfile : {false, true})
	{
		SCOPED_TRACE(fromfile ? "-exec" : "+restart");
		ProgramSandbox sandbox;
		const std::string basegame = sandbox.WorkDir() + "/yelk2.wad";
		WriteBytes(basegame, BaseGameWad(BaseGameKind::MapNumbered, BaseGamePlayerClass()));
		const std::string cfg = sandbox.WorkDir() + "/again.cfg";
		WriteBytes(cfg, TextBytes("restart\n"));
		std::vector<std::string> args = {"-iwad", basegame};
		if (fromfile)
			args.insert(args.end(), {"-exec", cfg});
		else
			args.push_back("+restart");
		std::unique_ptr<RunningProgram> program = sandbox.Start(args,
		    {
		        {"DISPLAY", server.Name()},
		        {"SDL_VIDEODRIVER", "x11"},
		        // SDL's X11 back end leaves buffers behind in libraries it has
		        // unloaded, which the leak checker can neither name nor
		        // suppress.
		        {"ASAN_OPTIONS", "detect_leaks=0"},
		    });
		for (int attempt = 0; attempt < 900 && program->Running(); attempt++)
		{
			if (program->OutputSoFar().find(refused) != std::string::npos)
				break;
			usleep(100 * 1000);
		}
		// Long enough for a start-up pass more, were there one.
		sleep(2);
		ProgramResult result = program->Stop(SIGTERM);
		EXPECT_EQ(result.exitcode, 0) << result.err;
		EXPECT_EQ(Count(result.out, refused), 1) << result.out;
		EXPECT_EQ(Count(result.out, "W_Init: Init WADfiles.\n"), 2) << result.out;
	}
}

} // namespace
