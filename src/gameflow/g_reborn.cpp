// Respawning players, the corpses they leave, the reset of a player's
// record for a new life, and the removal of players who left.

#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/p_effects.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/mapthing.h"
#include "network/b_bot.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_spawnmapthing.h"
#include "scripting/vm/events.h"
#include "video/r_translate.h"

namespace
{

// The script type started when a player leaves.
constexpr uint16_t SCRIPT_Disconnect = 14;

// Puts the player's old body into the corpse queue: the slot's previous
// corpse goes, the body keeps its colours in a table of its own and its
// skin's size, and it no longer belongs to the player.
void RebornQueueCorpse(player_t &player)
{
	AActor *corpse = player.mo;
	const int slot = bodyqueslot % BODYQUESIZE;
	if (bodyqueslot >= BODYQUESIZE && bodyque[slot] != nullptr)
		bodyque[slot]->Destroy();
	bodyque[slot] = corpse;

	const int kind = int(corpse->Translation >> 16);
	if (kind == TRANSLATION_Players || kind == TRANSLATION_PlayersExtra)
	{
		FRemapTable *living = TranslationToTable(int(corpse->Translation));
		const int copy = TRANSLATION(TRANSLATION_PlayerCorpses, slot);
		FRemapTable *dead = TranslationToTable(copy);
		if (living != nullptr && dead != nullptr)
		{
			*dead = *living;
			dead->UpdateNative();
			corpse->Translation = uint32_t(copy);
		}
	}

	const int skin = player.userinfo.GetSkin();
	DVector2 skinscale;
	if (skin != 0 && !(corpse->flags4 & MF4_NOSKIN) && WorldImports.PlayerFlow.SkinScale != nullptr &&
	    WorldImports.PlayerFlow.SkinScale(skin, &skinscale))
	{
		const AActor *defaults = GetDefaultByType(corpse->GetClass());
		if (defaults != nullptr && defaults->Scale.X != 0 && defaults->Scale.Y != 0)
		{
			corpse->Scale.X *= skinscale.X / defaults->Scale.X;
			corpse->Scale.Y *= skinscale.Y / defaults->Scale.Y;
		}
	}

	bodyqueslot++;
	corpse->player = nullptr;
}

} // namespace

void G_DoReborn(int playernum, bool)
{
	player_t &player = players[playernum];
	if (!multiplayer && !(level.flags2 & LEVEL2_ALLOWRESPAWN) && !sv_singleplayerrespawn)
	{
		// Single player: back to the last autosave, else the map anew.
		if (BackupSaveName.Len() > 0 && FileExists(BackupSaveName.GetChars()))
		{
			savename = BackupSaveName;
			gameaction = EGameAction::AutoLoadGame;
		}
		else
		{
			const bool playback = demoplayback;
			BackupSaveName = "";
			const FString mapname = level.MapName;
			G_InitNew(mapname.GetChars(), false);
			demoplayback = playback;
		}
		return;
	}

	if (player.mo != nullptr)
		RebornQueueCorpse(player);

	if (deathmatch)
	{
		G_DeathMatchSpawnPlayer(playernum);
		return;
	}

	FPlayerStart *start = &playerstarts[playernum];
	if ((level.flags2 & LEVEL2_RANDOMPLAYERSTARTS) || start->type == 0 || !G_CheckSpot(playernum, start))
		start = G_PickPlayerStart(playernum, PPS_FORCERANDOM);
	if (start == nullptr)
		return;
	AActor *pawn = P_SpawnPlayer(start, playernum, 0);
	if (pawn != nullptr)
		P_PlayerStartStomp(pawn, true);
}

void G_DoPlayerPop(int playernum)
{
	player_t &player = players[playernum];
	playeringame[playernum] = false;

	if (deathmatch)
		Printf("%s left the game with %d frags\n", player.userinfo.GetName(), player.fragcount);
	else
		Printf("%s left the game\n", player.userinfo.GetName());

	AActor *pawn = player.mo;
	// Whoever watched through the leaving player's eyes sees through their
	// own again.
	if (pawn != nullptr)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i] || players[i].camera != pawn)
				continue;
			players[i].camera = players[i].mo;
			if (i == consoleplayer)
				CallLevelLoadHook(WorldImports.LevelLoad.AttachStatusBar, &players[i]);
		}
	}

	CallLevelLoadHook(WorldImports.PlayerFlow.StopMyScripts, pawn);
	E_PlayerDisconnected(playernum);
	CallLevelLoadHook(WorldImports.PlayerFlow.StartTypedScripts, SCRIPT_Disconnect, pawn, true, playernum, true);

	if (pawn != nullptr)
	{
		P_DisconnectEffect(pawn);
		pawn->player = nullptr;
		pawn->Destroy();
		player.mo = nullptr;
		player.camera = nullptr;
	}
	player.DestroyPSprites();
}

void G_PlayerReborn(int playernum)
{
	player_t &player = players[playernum];

	int frags[MAXPLAYERS];
	for (int i = 0; i < MAXPLAYERS; i++)
		frags[i] = player.frags[i];
	const int fragcount = player.fragcount;
	const int killcount = player.killcount;
	const int itemcount = player.itemcount;
	const int secretcount = player.secretcount;
	const uint8_t playerclass = player.CurrentPlayerClass;
	APlayerPawn *pawn = player.mo;
	PClassActor *cls = player.cls;
	const FString logtext = player.LogText;
	const int chasecam = player.cheats & CHEAT_CHASECAM;
	DBot *bot = player.Bot;
	// A controller stays one through death: the right to change settings
	// is the session's.
	const bool controller = player.settings_controller;

	// A new record in place; the user information is the record's own and
	// stays where it is.
	player.DestroyPSprites();
	{
		player_t fresh;
		player = fresh;
	}

	for (int i = 0; i < MAXPLAYERS; i++)
		player.frags[i] = frags[i];
	player.fragcount = fragcount;
	player.killcount = killcount;
	player.itemcount = itemcount;
	player.secretcount = secretcount;
	player.CurrentPlayerClass = playerclass;
	player.mo = pawn;
	player.cls = cls;
	player.LogText = logtext;
	player.cheats |= chasecam;
	player.settings_controller = controller;
	player.Bot = bot;
	// A reborn bot starts its thinking afresh: it keeps only whom it drives
	// and how well it plays.
	if (bot != nullptr)
	{
		const botskill_t skill = bot->skill;
		bot->Clear();
		bot->player = &player;
		bot->skill = skill;
	}

	player.health = pawn != nullptr ? pawn->health : 0;
	// Buttons held through death do nothing until they are let go.
	player.oldbuttons = ~0u;
	player.original_oldbuttons = ~0u;
	player.attackdown = true;
	player.usedown = true;
	player.playerstate = EPlayerState::Live;

	if (gamestate != TitleLevel && pawn != nullptr)
	{
		pawn->GiveDefaultInventory();
		player.ReadyWeapon = player.PendingWeapon;
	}
}
