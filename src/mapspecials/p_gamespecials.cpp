// The player and game specials: they change the players' cameras and
// properties, leave the level, ask for an autosave or another skill, shake
// the ground, wake monsters and speak through the communicator.

#include "mapspecials/p_gamespecials.h"

#include <cstdio>

#include "combat/p_effects.h"
#include "combat/p_enemy.h"
#include "console/c_console.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_spec.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_tidhash.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_pastviewer.h"
#include "video/gi.h"

namespace
{

#define GAME_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, [[maybe_unused]] bool backSide, \
	    [[maybe_unused]] int arg0, [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, \
	    [[maybe_unused]] int arg4)

// The quake's radii come in steps of 64 map units.
constexpr int kQuakeRadiusUnit = 64;

} // namespace

GAME_HANDLER(Autosave)
{
	// The autosave request goes out as a net command rather than saving here. Nothing is sent
	// while a save action is already set.
	if (gameaction != EGameAction::SaveGame)
	{
		level.flags2 &= ~LEVEL2_NOAUTOSAVEHINT;
		Net_WriteByte(DEM_CHECKAUTOSAVE);
	}
	return true;
}

GAME_HANDLER(ChangeSkill)
{
	// The unsigned cast folds negative values into the range check: -1 becomes huge and fails. Any
	// arg0 out of range leaves NextSkill at -1.
	NextSkill = unsigned(arg0) < AllSkills.Size() ? arg0 : -1;
	return true;
}

GAME_HANDLER(ChangeCamera)
{
	// TID 0 names no camera, so the players return to their own pawns, and their revert-camera
	// flag is cleared.
	AActor *camera = arg0 != 0 ? SingleActorFromTID(arg0, nullptr) : nullptr;
	auto change = [&](player_t *player) {
		AActor *old = player->camera;
		if (camera != nullptr)
		{
			player->camera = camera;
			if (arg2 != 0)
				player->cheats |= CHEAT_REVERTCAMERA;
		}
		else
		{
			player->camera = player->mo.Get();
			player->cheats &= ~CHEAT_REVERTCAMERA;
		}
		// The past viewer of the new camera is cleared only when the camera actually changes.
		if (old != player->camera)
			R_ClearPastViewer(player->camera);
	};
	// Without a player activator, or with arg1 set, every player in the game gets the change;
	// otherwise only the activator's player does.
	if (it == nullptr || it->player == nullptr || arg1 != 0)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				change(&players[i]);
		}
	}
	else
	{
		change(it->player);
	}
	return true;
}

GAME_HANDLER(Exit_Normal)
{
	// The special fails without leaving the level when CheckIfExitIsGood rejects the activator for
	// the exit map.
	if (!CheckIfExitIsGood(it, FindLevelInfo(G_GetExitMap())))
		return false;
	G_ExitLevel(arg0, false);
	return true;
}

GAME_HANDLER(Exit_Secret)
{
	if (!CheckIfExitIsGood(it, FindLevelInfo(G_GetSecretExitMap())))
		return false;
	G_SecretExitLevel(arg0);
	return true;
}

GAME_HANDLER(Teleport_NewMap)
{
	// The Calvur game's maps pass from either side of their doorways.
	if (backSide && gameinfo.gametype != GAME_Calvur)
		return false;
	// arg0 is a level number, and an unknown number fails the special. arg1 is passed on to
	// G_ChangeLevel, and a nonzero arg2 keeps the player's facing.
	level_info_t *info = FindLevelByNum(arg0);
	if (info == nullptr || !CheckIfExitIsGood(it, info))
		return false;
	G_ChangeLevel(info->MapName.GetChars(), arg1, arg2 != 0 ? CHANGELEVEL_KEEPFACING : 0, -1);
	return true;
}

GAME_HANDLER(Teleport_EndGame)
{
	if (backSide || !CheckIfExitIsGood(it, nullptr))
		return false;
	G_ChangeLevel(nullptr, 0, 0, -1);
	return true;
}

GAME_HANDLER(Radius_Quake)
{
	// The radii are multiplied as 32-bit values, so huge ones wrap there.
	const int damrad = int(unsigned(arg2) * unsigned(kQuakeRadiusUnit));
	// For example, arg3 = 2 gives a tremor radius of 128 units.
	const int tremrad = int(unsigned(arg3) * unsigned(kQuakeRadiusUnit));
	return P_StartQuake(it, arg4, arg0, arg1, damrad, tremrad, FSoundID("world/quake"));
}

GAME_HANDLER(NoiseAlert)
{
	AActor *target = SingleActorFromTID(arg0, it);
	// When both TIDs match, the lookup runs once and the same actor serves as target and emitter.
	AActor *emitter = arg0 == arg1 ? target : SingleActorFromTID(arg1, it);
	P_NoiseAlert(target, emitter, false, 0);
	return true;
}

GAME_HANDLER(SendToCommunicator)
{
	// A nonzero arg1 refuses back-side use. An activator that is not a player, or a player without
	// the Communicator item, also makes the special fail.
	if ((arg1 != 0 && backSide) || it == nullptr || it->player == nullptr ||
	    it->FindInventory(FName("Communicator")) == nullptr)
		return false;
	char voice[32];
	// For example, arg0 = 5 plays "svox/voc5"; snprintf truncates the name to fit the 32-byte
	// buffer.
	snprintf(voice, sizeof voice, "svox/voc%d", arg0);
	if (arg3 == 0)
		it->player->SetLogNumber(arg0);
	// Only the viewer of the console player hears the sound, which first stops channel 2, and sees
	// the text. The text key is TXT_COMM plus arg2, and a missing string prints nothing.
	if (it->CheckLocalView(consoleplayer))
	{
		S_StopSound(2);
		S_Sound(2, FSoundID(voice), 1, 1);
		char key[32];
		snprintf(key, sizeof key, "TXT_COMM%d", arg2);
		if (const char *text = GStrings[key])
			Printf(MSG_CHAT, "%s\n", text);
	}
	return true;
}
