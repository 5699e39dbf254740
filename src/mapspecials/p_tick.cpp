// The play tic driver. The order of the steps is what the rest of the game
// relies on: players think before the world tick event, the status bar
// sees the players' new state, and the thinkers run after the level has
// cleared its per-tic accumulators.

#include "mapspecials/p_tick.h"

#include <cfloat>
#include <cstdint>

#include "actors/worldimports.h"
#include "combat/p_effects.h"
#include "combat/p_sight.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "objects/dthinker.h"
#include "platform/d_gamecvars.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_interpolate.h"
#include "swrenderer/view/r_pastviewer.h"
#include "swrenderer/view/r_viewpoint.h"

namespace
{

// viewz holds the largest single-precision float until the first tic of a
// level has placed the view.
constexpr double TickViewNotSetUp = double(FLT_MAX);

// Menu states that leave play running.
constexpr int TickMenuOff = 0;
constexpr int TickMenuOnNoPause = 3;

// The level counters are 32-bit registers: they wrap rather than overflow.
void TickAdvance(int &counter)
{
	counter = static_cast<int>(static_cast<uint32_t>(counter) + 1u);
}

bool TickAnyTimeFreezer()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].timefreezer != 0)
			return true;
	}
	return false;
}

// A bot that is being destroyed no longer counts as the player's bot.
bool TickHasLiveBot(player_t &player)
{
	if (player.Bot != nullptr && (player.Bot->ObjFlags & ObjDestroyed))
		player.Bot = nullptr;
	return player.Bot != nullptr;
}

} // namespace

bool P_CheckTickerPaused()
{
	const int menuactive = *WorldImports.Menu.menuactive;
	if (!netgame && gamestate != TitleLevel &&
	    ((menuactive != TickMenuOff && menuactive != TickMenuOnNoPause) || ConsoleState == CON_LOWERED ||
	        ConsoleState == CON_LOWERING) &&
	    !demoplayback && !demorecording && players[consoleplayer].viewz != TickViewNotSetUp &&
	    *WorldImports.Display.wipegamestate == gamestate)
	{
		S_PauseSound(!(level.flags2 & LEVEL2_PAUSEMUSICINMENUS), false);
		return true;
	}
	return false;
}

void P_Ticker()
{
	interpolator.UpdateInterpolations();
	r_NoInterpolate = true;

	if (paused || P_CheckTickerPaused())
		return;

	DPSprite::NewTick();

	// The freeze cheat takes effect on a tic boundary that every machine of
	// a network game agrees on.
	if ((level.maptime & 3) == 0 && bglobal.FreezePending)
	{
		bglobal.Freeze ^= true;
		bglobal.FreezePending = false;
	}

	if (!TickAnyTimeFreezer())
		S_ResumeSound(false);

	P_ResetSightCounters(false);
	R_ClearInterpolationPath();
	r_NoInterpolate = false;

	P_ThinkParticles();

	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && (!bglobal.Freeze || !TickHasLiveBot(players[i])))
			P_PlayerThink(&players[i]);
	}

	E_WorldTick();
	WorldImports.StatusBar.Tick();
	level.Tick();
	DThinker::RunThinkers();

	if (!bglobal.Freeze && !(level.flags2 & LEVEL2_FROZEN))
	{
		P_UpdateSpecials();
		P_RunEffects();
	}

	TickAdvance(level.time);
	TickAdvance(level.maptime);
	TickAdvance(level.totaltime);
}

void P_UpdateSpecials()
{
	if (*deathmatch == 0 || *timelimit == 0.f)
		return;
	// The limit is taken from the single-precision setting: 0.01 minutes
	// is then 20.9999995 tics, which truncates to 20. A limit past the tic
	// counter's range is held at its end: it must not wrap into one that
	// ends the level at once.
	const int32_t limit = SaturateToInt32(static_cast<double>(static_cast<float>(*timelimit)) * 35 * 60);
	if (level.maptime >= limit)
	{
		Printf("%s\n", GStrings("TXT_TIMELIMIT"));
		G_ExitLevel(0, false);
	}
}
