// The interpreter's life in the engine: the global scope made at the first
// level load and closed on restart, the level script prepared and run at
// level start, one run of a script, and the console's way to start one.

#include "quilletscript/qs_script.h"

#include <climits>
#include <cstdlib>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "objects/dobjgc.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "quilletscript/qs_functions.h"
#include "quilletscript/qs_parser.h"
#include "quilletscript/qs_thinker.h"

void T_Init()
{
	if (global_script != nullptr)
		return;
	global_script = new DQsScript;
	global_script->scriptnum = -1;
	GC::AddSoftRoot(global_script);
	init_functions();
}

void QS_Close()
{
	if (global_script == nullptr)
		return;
	GC::DelSoftRoot(global_script);
	global_script->Destroy();
	global_script = nullptr;
}

void T_PreprocessScripts()
{
	DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
	if (thinker == nullptr)
		return;
	DQsScript *levelscript = thinker->levelscript;
	if (levelscript == nullptr)
		return;
	levelscript->trigger = players[0].mo;
	// A mistake in a map's script text must not end the program while the
	// level loads: it is reported as a run's error is, and the level goes
	// on without its script.
	try
	{
		try
		{
			levelscript->Preprocess();
		}
		catch (const CQsError &error)
		{
			QS_Error("Script -1, line 0: %s", error.GetMessage());
		}
	}
	catch (const CQuilletScriptError &error)
	{
		Printf("%s\n", error.GetMessage());
		return;
	}
	levelscript->ParseScript(nullptr);
}

//===========================================================================
// One run of a script
//===========================================================================

void DQsScript::ParseScript(const char *position)
{
	if (position == nullptr)
	{
		lastiftrue = false;
		position = data;
	}
	else if (data == nullptr || position < data || position > data + len)
	{
		Printf("script %d: trying to continue from point outside script!\n", scriptnum);
		return;
	}

	trigger_obj = trigger;
	if (data != nullptr)
	{
		try
		{
			FParser parse(this);
			parse.Run(position, data, data + len);
		}
		catch (const CQuilletScriptError &error)
		{
			Printf("%s\n", error.GetMessage());
		}
	}

	if (scriptnum != -1)
		ClearVariables();
	lastiftrue = false;
}

void DQsScript::ParseScriptAt(int32_t offset)
{
	// A saved offset may point anywhere; no pointer is formed outside the
	// text.
	if (data == nullptr || offset < 0 || offset > len)
	{
		Printf("script %d: trying to continue from point outside script!\n", scriptnum);
		return;
	}
	ParseScript(data + offset);
}

//===========================================================================
// Includes
//===========================================================================

void DQsScript::ParseInclude(const char *lumpname)
{
	// A lump that includes itself, directly or through others, would
	// recurse until the stack ran out.
	if (includedepth >= MAX_INCLUDEDEPTH)
		script_error("include nesting too deep: '%s'\n", lumpname);
	FQsInclude include(this, lumpname);
	FParser parse(this, include.Buffer.get(), include.Length, include.Sections, include.Index);
	includedepth++;
	try
	{
		parse.Run(include.Buffer.get(), include.Buffer.get(), include.Buffer.get() + include.Length);
	}
	catch (...)
	{
		includedepth--;
		throw;
	}
	includedepth--;
}

//===========================================================================
// The console
//===========================================================================

CCMD(qpuke)
{
	if (argv.argc() < 2)
	{
		Printf(" qpuke <script>\n");
		return;
	}
	// Read as a decimal number held to the 32-bit range, so that a huge one
	// is out of range rather than wrapped into it.
	long number = strtol(argv[1], nullptr, 10);
	if (number > INT_MAX)
		number = INT_MAX;
	else if (number < INT_MIN)
		number = INT_MIN;
	const player_t &player = players[consoleplayer];
	T_RunScript(int(number), player.mo);
}
