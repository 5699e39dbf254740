// A game session on the project's test game, in-process: the engine
// archive's classes and map definitions with the test game's maps (and any
// files a test adds after them), read as start-up reads them. The game
// itself starts from the console, as a person would start it.

#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../scripting/frontends/yscript/ycc_compiler_testing.h"
#include "console/g_state.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "network/d_net.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor_virtual.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "statusbar/sbar.h"
#include "support/program_runner.h"
#include "support/state_table_driver.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

class TestGameSessionTest : public YCCCompilerTest
{
protected:
	// Files loaded after the test game, as a player's mods would be.
	virtual std::vector<std::string> ExtraFiles() { return {}; }

	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		// The game's scripts fill the native classes' virtual tables; the
		// classes outlive the session, so later cases get them back as they
		// were.
		for (PClass *cls : PClass::AllClasses)
			SavedVirtualTables.push_back({cls, cls->VirtualTable});
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		files.Push(FString(ProgramSandbox::TestGamePath().c_str()));
		for (const std::string &file : ExtraFiles())
			files.Push(FString(file.c_str()));
		Wads.InitMultipleFiles(files);

		YCCMessageSink sink;
		try
		{
			LoadActors();
			PClass::bVMOperational = true;
			G_ParseMapInfo("mapinfo/testgame.txt");
			SetupPlayerClasses();
			InitActorNumsFromMapinfo();
		}
		catch (const CRecoverableError &err)
		{
			Error = err.GetMessage();
		}
		for (const std::string &line : sink.Lines())
			Printed += line + "\n";
		TexMan.Init();
		// The colormaps are not built here: the game's own table is taken as
		// installed already, so the level keeps it.
		AddedColormap = fakecmaps.Size() == 0;
		if (AddedColormap)
		{
			fakecmaps.Resize(1);
			memcpy(fakecmaps[0].name, "COLORMAP", 8);
		}
		gamestate = FullConsole;
		gameaction = EGameAction::Nothing;
		// The wall code keeps the network alive between walls, and that
		// reads the tic clock: a stopped clock, as inside a tic.
		I_SetMSTime(7000000);
	}

	void TearDown() override
	{
		I_ReleaseMSTime();
		for (auto &slot : netcmds)
		{
			for (ticcmd_t &cmd : slot)
				cmd = ticcmd_t{};
		}
		ST_Clear();
		for (player_t &player : players)
			player.mo = nullptr;
		P_FreeLevelData();
		if (AddedColormap)
			fakecmaps.Clear();
		gamestate = Startup;
		gameaction = EGameAction::Nothing;
		level.info = nullptr;
		level.MapName = "";
		ClearMapinfo();
		YelkEdMap.Clear();
		PlayerClasses.Clear();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		for (auto &[cls, table] : SavedVirtualTables)
			cls->VirtualTable = table;
		ForgetVirtualSlots();
		YCCCompilerTest::TearDown();
	}

	std::string Error;
	std::string Printed;
	bool AddedColormap = false;
	std::vector<std::pair<PClass *, TArray<VMFunction *>>> SavedVirtualTables;
};

} // namespace
