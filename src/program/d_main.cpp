// The start-up sequence: everything from the command line to the main loop,
// once per process and then once per pass, and the restart that tears the
// game down and runs the per-pass steps again.

#include "program/d_main.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <strings.h>

#include "actors/d_dehacked.h"
#include "actors/info.h"
#include "combat/decallib.h"
#include "console/c_alias.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_deferred.h"
#include "console/c_dispatch.h"
#include "console/c_execfile.h"
#include "console/c_keysections.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "console/gameconfigfile.h"
#include "core/cmdlib.h"
#include "core/m_random.h"
#include "core/stringtable.h"
#include "core/version.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/teaminfo.h"
#include "maploader/compatibility.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_lnspec.h"
#include "menu/menu.h"
#include "menu/videomenu.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "objects/dargs.h"
#include "objects/dobjgc.h"
#include "objects/dthinker.h"
#include "objects/namespaces.h"
#include "objects/types.h"
#include "platform/d_cvarinfo.h"
#include "platform/d_datafiles.h"
#include "platform/d_gameinfo.h"
#include "platform/d_hashfile.h"
#include "platform/d_lumpfilter.h"
#include "platform/display/i_video.h"
#include "platform/i_language.h"
#include "platform/i_system.h"
#include "platform/i_timer.h"
#include "platform/m_config.h"
#include "platform/m_misc.h"
#include "platform/st_start.h"
#include "player/d_player.h"
#include "program/d_display.h"
#include "quilletscript/qs_script.h"
#include "resourcefiles/d_iwad.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "screens/intermission.h"
#include "scripting/vm/events.h"
#include "scripting/vm/vm.h"
#include "sound/s_sound.h"
#include "statusbar/sbar.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_font.h"
#include "video/v_textcolors.h"
#include "video/v_video.h"

namespace
{

// From the start of each pass until its main loop begins. Commands met
// during start-up run there too, at the first thinker run.
bool StartingUp;
// Set by a restart asked for during start-up; the start-up it begins may not
// ask again.
bool StartupRestarted;

// The option values that "restart" takes out of the argument list, so that
// the next pass loads only what the command itself names.
const char *const RestartRemovedOptions[] = {
	"-iwad", "-deh", "-bex", "-playdemo", "-file", "-altdeath", "-deathmatch", "-skill", "-savedir", "-xlat",
	"-oldsprites",
};

// "+logfile" wins over "-errorlog": with it the log starts afresh and the
// run is an ordinary one.
void OpenLogs()
{
	FString logfile = Args->TakeValue("+logfile");
	if (!logfile.IsEmpty())
	{
		execLogfile(logfile.GetChars());
		return;
	}
	const char *errorlog = Args->CheckValue("-errorlog");
	if (errorlog != nullptr && errorlog[0] != '\0')
	{
		batchrun = true;
		execLogfile(errorlog, true);
		Printf("Command line: ");
		for (int i = 0; i < Args->NumArgs(); i++)
			Printf("%s ", Args->GetArg(i));
		Printf("\n");
	}
}

void OpenHashFile()
{
	if (Args->CheckParm("-hashfiles") == 0)
		return;
	const char *filename = "fileinfo.txt";
	Printf("Hashing loaded content to: %s\n", filename);
	hashfile = fopen(filename, "w");
	if (hashfile == nullptr)
		return;
	fprintf(hashfile, "%s version %s (%s)\n", "Thyrrel", GetVersionString(), GetGitHash());
	fprintf(hashfile, "Compiler version: %s\n", __VERSION__);
	fprintf(hashfile, "Command line:");
	for (int i = 0; i < Args->NumArgs(); i++)
		fprintf(hashfile, " %s", Args->GetArg(i));
	fprintf(hashfile, "\n");
}

// "-rngseed" fixes the seed of every game; without it each run starts from
// a seed of its own.
void SetupRNGSeed()
{
	const char *v = Args->CheckValue("-rngseed");
	if (v != nullptr)
	{
		// A 32-bit strtol saturates; so does this, whatever the width of long.
		staticrngseed = int(std::clamp<long>(strtol(v, nullptr, 10), INT32_MIN, INT32_MAX));
		rngseed = uint32_t(staticrngseed);
		use_staticrng = true;
		if (!batchrun)
			Printf("D_YelkInit: Static RNGseed %d set.\n", staticrngseed);
	}
	else
	{
		rngseed = I_MakeRNGSeed();
		use_staticrng = false;
	}
	FRandom::StaticClearRandom();
}

// The last collection frees every object, the argument list included.
void FinalGC()
{
	Args = nullptr;
	GC::FinalGC = true;
	GC::FullGC();
	GC::DelSoftRootHead();
}

// The savegame that "-loadgame" names, with "/" for "\" and ".qvs" added
// when it has no extension; empty without the option.
FString LoadGameName()
{
	const char *v = Args->CheckValue("-loadgame");
	if (v == nullptr)
		return FString();
	FString file = v;
	file.ReplaceChars('\\', '/');
	DefaultExtension(file, ".qvs");
	return file;
}

// Bit 0 of the game flags: the base game's maps are named MAPxx.
void CheckMapNaming()
{
	constexpr int BaseGameFile = 1;
	if (Wads.CheckNumForName("MAP01", NAMESPACE_GLOBAL, BaseGameFile, true) >= 0 ||
	    Wads.CheckNumForFullName("maps/map01.wad", BaseGameFile) >= 0 ||
	    Wads.CheckNumForFullName("maps/map01.map", BaseGameFile) >= 0)
	{
		gameinfo.flags |= GI_MAPxx;
	}
}

// The patch files that follow an option, each found as ".deh", else as
// ".bex"; files that cannot be found are skipped.
void ApplyPatchFiles(const char *option)
{
	FString *values;
	int count = Args->CheckParmList(option, &values);
	for (int i = 0; i < count; i++)
	{
		const char *file = FindDataFile(values[i].GetChars(), ".deh", false);
		if (file == nullptr)
			file = FindDataFile(values[i].GetChars(), ".bex", false);
		if (file != nullptr)
			D_LoadDehFile(file);
	}
}

void ApplyDefaultPatches()
{
	if (GameConfig == nullptr || !GameConfig->SetSection("Yelk.DefaultDehacked"))
		return;
	const char *key;
	const char *value;
	while (GameConfig->NextInSection(key, value))
	{
		if (strcasecmp(key, "Path") != 0 || !FileExists(value))
			continue;
		if (!batchrun)
			Printf("Applying patch %s\n", value);
		D_LoadDehFile(value);
	}
}

void ApplyPatches()
{
	D_LoadDehLumps(FromIWAD);
	ApplyPatchFiles("-deh");
	ApplyPatchFiles("-bex");
	if (Args->CheckParm("-deh") == 0 && Args->CheckParm("-bex") == 0 && gameinfo.gametype == 1)
		ApplyDefaultPatches();
	D_LoadDehLumps(FromPWADs);
	FinishDehPatch();
}

void PrintStartupNotes()
{
	static const char *const notes[] = {"STARTUP1", "STARTUP2", "STARTUP3", "STARTUP4", "STARTUP5"};
	for (const char *id : notes)
	{
		const char *text = GStrings[id];
		if (text != nullptr && text[0] != '\0' && !batchrun)
			Printf("%s\n", text);
	}
}

void SetupBots()
{
	bglobal.SpawnNames.Clear();
	FString *names;
	int count = Args->CheckParmList("-bots", &names);
	for (int i = 0; i < count; i++)
		bglobal.SpawnNames.Push(names[i]);
	bglobal.WantedBots = int(bglobal.SpawnNames.Size());
	bglobal.SpawnIndex = 0;
}

void PrintProgress(const char *message)
{
	if (!batchrun)
		Printf("%s", message);
}

// The type system, the base game, the configuration of the game and every
// game data file, then what reads the loaded files first. Returns the chosen
// base game's description, which lives as long as the manager.
const FIWadEntry *LoadGameData(FIWadManager &iwad_man, const char *basewad)
{
	PClass::StaticInit();
	PType::StaticInit();
	if (restart != 0)
		C_InitConsole(screen->GetWidth(), screen->GetHeight(), false);

	nospriterename = false;
	TArray<FString> pwads;
	const FIWadEntry *iwad_info = D_ChooseBaseGame(iwad_man, pwads, basewad);
	gameinfo.gametype = iwad_info->GameType;
	gameinfo.flags = iwad_info->CompatFlags;
	gameinfo.ConfigName = iwad_info->ConfigName;
	if (allwads.Size() > 1)
		lastIWAD = allwads[1];

	FBaseCVar::DisableCallbacks();
	GameConfig->DoGameSetup(gameinfo.ConfigName.GetChars());
	LumpFilterIWAD.Format("%s.", iwad_info->AutoName.GetChars());

	D_AddAutoloadFiles(allwads);

	FExecList *exec = nullptr;
	if (Args->CheckParm("-noautoexec") == 0)
	{
		// Collected objects, both lists: dropped here, freed by the collector.
		DArgs *autoexec = new DArgs;
		GameConfig->AddAutoexec(autoexec, gameinfo.ConfigName.GetChars());
		exec = D_MultiExec(autoexec, exec);
		autoexec->Destroy();
	}
	DArgs *execfiles = Args->GatherFiles("-exec");
	exec = D_MultiExec(execfiles, exec);
	execfiles->Destroy();
	exec = C_ParseCmdLineParams(exec);

	for (FString &file : pwads)
		allwads.Push(file);
	if (exec != nullptr)
		exec->AddPullins(allwads);

	if (hashfile != nullptr)
		Printf("Notice: File hashing is incredibly verbose. Expect loading files to take much longer than usual.\n");
	PrintProgress("W_Init: Init WADfiles.\n");
	Wads.InitMultipleFiles(allwads);
	allwads.Clear();
	allwads.ShrinkToFit();
	CheckMapNaming();

	GameConfig->DoKeySetup(gameinfo.ConfigName.GetChars());
	ParseCVarInfo();
	if (exec != nullptr)
	{
		exec->ExecCommands();
		delete exec;
	}

	GStrings.LoadStrings(false);
	V_InitFontColors();
	CT_Init();
	return iwad_info;
}

// Machine, screen, sound, the start-up screen and the definitions that the
// actor classes need.
void InitSystems(const FIWadEntry &iwad_info)
{
	if (restart == 0)
	{
		PrintProgress("I_Init: Setting up machine state.\n");
		I_Init();
		I_CreateRenderer();
	}
	PrintProgress("V_Init: allocate screen.\n");
	V_Init(restart != 0);
	FBaseCVar::EnableCallbacks();

	PrintProgress("S_Init: Setting up sound.\n");
	S_Init();

	PrintProgress("ST_Init: Init startup screen.\n");
	if (restart == 0)
		StartScreen = FStartupScreen::CreateInstance(TexMan.GuesstimateNumTextures() + 5);
	else
		StartScreen = new FStartupScreen(0);

	ParseCompatibility();
	D_DoGameOptions();

	S_ParseReverbDef();
	PrintProgress("S_InitData: Load sound definitions.\n");
	S_InitData();

	PrintProgress("G_ParseMapInfo: Load map definitions.\n");
	G_ParseMapInfo(iwad_info.MapInfo);
	ReadStatistics();
	S_ParseMusInfo();

	PrintProgress("Texman.Init: Init texture manager.\n");
	TexMan.Init();
	C_InitConback();
	StartScreen->Progress();
	V_InitFonts();

	PrintProgress("ParseTeamInfo: Load team definitions.\n");
	TeamLibrary.ParseTeamInfo();
	R_ParseTrnslate();
}

// The actor classes and everything built on them.
void InitPlay()
{
	PClassActor::StaticInit();
	SetupPlayerClasses();
	D_LoadWadSettings();
	if (PlayerClasses.Size() == 0)
		I_FatalError("No player classes defined");

	StartScreen->Progress();
	if (!batchrun)
		Printf("R_Init: Init %s refresh subsystem.\n", gameinfo.ConfigName.GetChars());
	StartScreen->LoadingStatus("Loading graphics", 0x3f);
	R_Init();

	PrintProgress("DecalLibrary: Load decals.\n");
	DecalLibrary.ReadAllDecals();

	ApplyPatches();

	PrintProgress("M_Init: Init menus.\n");
	M_Init();
	RemoveUnusedSymbols();
	InitActorNumsFromMapinfo();
	InitSpawnablesFromMapinfo();
	PClassActor::StaticSetActorNums();

	SetupBots();

	PrintProgress("P_Init: Init Playloop state.\n");
	StartScreen->LoadingStatus("Init game engine", 0x3f);
	AM_StaticInit();
	P_Init();
	P_SetupWeapons_ntohton();
	SBarInfo::Load();
	HUD_InitHud();

	PrintStartupNotes();

	if (restart == 0)
	{
		PrintProgress("D_CheckNetGame: Checking network game status.\n");
		StartScreen->LoadingStatus("Checking network game status.", 0x3f);
		D_CheckNetGame();
	}
}

// A pending savegame, a new game at the start map, or the title loop.
void StartGameOrTitle()
{
	if (gameaction == EGameAction::LoadGame || gameaction == EGameAction::LoadGameHideConsole)
	{
		if (demorecording)
			G_BeginRecording(nullptr);
		return;
	}
	if (!autostart && !netgame)
	{
		// A game that a start-up command asked for ("map" on the command
		// line) is not given up for the title loop, which yields to it.
		const EGameAction asked = gameaction;
		D_StartTitle();
		gameaction = asked;
		return;
	}
	if (Args->CheckParm("-warpwipe") == 0)
		NoWipe = TICRATE;
	CheckWarpTransMap(startmap, true);
	if (demorecording)
		G_BeginRecording(startmap.GetChars());
	G_InitNew(startmap.GetChars(), false);
	if (!StoredWarp.IsEmpty())
	{
		FString warp = StoredWarp;
		StoredWarp = "";
		AddCommandString(warp.GetChars());
	}
}

// The end of the first start: a demo, a savegame, a new game or the title
// loop, unless the run ends here.
void StartFirstGame(const FString &loadgame)
{
	const char *v = Args->CheckValue("-record");
	if (v != nullptr)
	{
		G_RecordDemo(v);
		autostart = true;
	}

	delete StartScreen;
	StartScreen = nullptr;
	S_Sound(4, FSoundID("misc/startupdone"), 1, 0);

	if (Args->CheckParm("-norun") != 0 || batchrun)
		throw CNoRunExit();

	V_Init2();
	UpdateJoystickMenu(nullptr);

	if (!loadgame.IsEmpty())
		G_LoadGame(loadgame.GetChars(), false);

	// A demo from the command line goes straight to the main loop.
	if ((v = Args->CheckValue("-playdemo")) != nullptr)
	{
		singledemo = true;
		G_DeferedPlayDemo(v);
		return;
	}
	if ((v = Args->CheckValue("-timedemo")) != nullptr)
	{
		G_TimeDemo(v);
		return;
	}
	StartGameOrTitle();
	addterm(D_QuitNetGame, "D_QuitNetGame");
}

void EndRestartPass()
{
	screen->GameRestart();
	C_NewModeAdjust();
	M_InitVideoModesMenu();
	if (Renderer != nullptr)
		Renderer->RemapVoxels();
	D_StartTitle();
	setmodeneeded = false;
}

void ClearNativeFunctionCache()
{
	for (const AFuncDesc *const *desc = ARegHead; desc < ARegTail; desc++)
	{
		if ((*desc)->VMPointer != nullptr)
			*(*desc)->VMPointer = nullptr;
	}
}

void TearDownForRestart()
{
	S_StopMusic(true);
	S_StopAllChannels();
	M_ClearMenus();
	F_EndFinale();
	AM_ClearColorsets();
	ST_Clear();

	D_ErrorCleanup();
	C_ClearStartupWaits();

	DThinker::DestroyThinkersInList(STAT_STATIC);
	P_FreeLevelData();
	P_FreeExtraLevelData();
	// While their classes still stand, so that the static handlers leave
	// through their own scripts instead of surviving the class teardown as
	// bare natives.
	E_Shutdown(false);

	M_SaveDefaults(nullptr);

	V_ClearFonts();
	ColorSets.Clear();
	PainFlashes.Clear();
	R_DeinitTranslationTables();

	gameinfo = gameinfo_t();

	S_Shutdown();
	C_ClearAliases();
	DestroyCVarsFlagged(CVF_MODDEFINED);
	QS_Close();
	DeinitMenus();

	GC::FullGC();
	ClearNativeFunctionCache();
	GC::DelSoftRootHead();
	PClass::StaticShutdown();
	GC::FullGC();
	// What is left was made from classes that are gone now.
	for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		obj->SetClass(nullptr);

	restart++;
	PClass::bShutdown = false;
	PClass::bVMOperational = false;
}

} // namespace

void I_CreateRenderer()
{
	if (Renderer != nullptr)
		return;
	Renderer = R_NewSoftwareRenderer();
	addterm(I_DeleteRenderer, "I_DeleteRenderer");
}

void I_DeleteRenderer()
{
	delete Renderer;
	Renderer = nullptr;
}

void D_YelkMain()
{
	OpenLogs();
	OpenHashFile();
	if (!batchrun)
		Printf(MSG_LOGONLY, "%s version %s\n", "Thyrrel", GetVersionString());
	// The x87 precision control is left alone: on x86_64 doubles are
	// computed in SSE2, which is 53-bit already.
	M_FindResponseFile();
	addterm(FinalGC, "FinalGC");

	Args->CollectFiles("-deh", ".deh");
	Args->CollectFiles("-bex", ".bex");
	Args->CollectFiles("-exec", ".cfg");
	Args->CollectFiles("-playdemo", ".lmp");
	Args->CollectFiles("-file", nullptr);

	gamestate = Startup;
	SetLanguageIDs();
	SetupRNGSeed();

	PrintProgress("M_LoadDefaults: Load system defaults.\n");
	M_LoadDefaults();

	const char *found = FindDataFile("thyrrel.pk3", nullptr, true);
	if (found == nullptr)
		I_FatalError("Cannot find thyrrel.pk3");
	FString basewad = found;

	auto iwad_man = std::make_unique<FIWadManager>();
	iwad_man->ParseIWadInfos(basewad.GetChars());
	GameConfig->DoAutoloadSetup(iwad_man.get());

	FString loadgame = LoadGameName();
	if (!loadgame.IsEmpty() && !FileExists(loadgame.GetChars()))
		I_FatalError("Cannot find savegame %s", loadgame.GetChars());

	for (;;)
	{
		StartingUp = true;
		if (iwad_man == nullptr)
		{
			iwad_man = std::make_unique<FIWadManager>();
			iwad_man->ParseIWadInfos(basewad.GetChars());
		}
		const FIWadEntry *iwad_info = LoadGameData(*iwad_man, basewad.GetChars());
		InitSystems(*iwad_info);
		InitPlay();

		FBaseCVar::EnableNoSet();
		iwad_man.reset();

		gamestate = FullConsole;
		Net_NewMakeTic();
		DThinker::RunThinkers();
		gamestate = Startup;

		if (restart == 0)
			StartFirstGame(loadgame);
		else
			EndRestartPass();

		// A pass that starts up without asking for a restart may be
		// restarted from its own start-up again later.
		StartingUp = false;
		if (!wantToRestart)
			StartupRestarted = false;
		D_YelkLoop();
		TearDownForRestart();
	}
}

UNSAFE_CCMD(restart)
{
	// Every pass runs the exec files and the "+" commands again: a restart
	// among them would restart every pass without end. One is honoured.
	if (StartingUp)
	{
		if (StartupRestarted)
		{
			Printf("\"restart\" ignored: start-up has restarted once already.\n");
			return;
		}
		StartupRestarted = true;
	}
	for (const char *option : RestartRemovedOptions)
		Args->RemoveArgs(option);
	for (int i = 1; i < argv.argc(); i++)
		Args->AppendArg(argv[i]);
	wantToRestart = true;
}
