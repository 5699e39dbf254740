// A player's new body: chosen class, place, skin and translation, the
// player's state reset for it, the old body's inventory and scripts handed
// over, and the scripts of entering or respawning started.

#include "acs/p_acs.h"
#include "actors/info.h"
#include "actors/worldimports.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/mapthing.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_teleport.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "player/p_predict.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_spawnmapthing.h"
#include "scripting/vm/events.h"
#include "player/r_playertranslate.h"
#include "textures/r_sprites.h"
#include "video/r_translate.h"

namespace
{


// The class number the player asked for in a deathmatch game; negative
// asks for a random one.
int UserPlayerClass(const player_t &player)
{
	// CheckKey gives a pointer to the cvar pointer. A missing key yields -1, which asks for a
	// random class.
	FBaseCVar *const *cvar = player.userinfo.CheckKey(FName("PlayerClass"));
	return cvar == nullptr ? -1 : (*cvar)->GetGenericRep(CVT_Int).AsInt;
}

// The player's field of view setting, in degrees.
float UserFOV(const player_t &player)
{
	FBaseCVar *const *cvar = player.userinfo.CheckKey(FName("fov"));
	return cvar == nullptr ? 90.f : (*cvar)->GetGenericRep(CVT_Float).AsFloat;
}

// Chooses the player's class on the first body; false when there is none
// to choose.
bool ChooseClass(player_t &player, int playernum)
{
	// The class is chosen only while player.cls is unset, so later bodies keep it. With one class
	// or none the index is 0, and in deathmatch a negative choice is drawn at random.
	if (player.cls == nullptr)
	{
		if (PlayerClasses.Size() < 2)
			player.CurrentPlayerClass = 0;
		else if (multiplayer && deathmatch)
		{
			int type = UserPlayerClass(player);
			if (type < 0)
				type = int(pr_multiclasschoice() % PlayerClasses.Size());
			player.CurrentPlayerClass = type;
		}
		else
			player.CurrentPlayerClass = SinglePlayerClass[playernum];
		// The unsigned cast sends negative indices out of range too, so both they and indices past
		// the end return false.
		if (unsigned(player.CurrentPlayerClass) >= PlayerClasses.Size())
			return false;
		player.cls = PlayerClasses[player.CurrentPlayerClass].Type;
	}
	// Any chosen class must still derive from APlayerPawn.
	return player.cls != nullptr && player.cls->InheritsFrom(RUNTIME_CLASS(APlayerPawn));
}

// A reborn player keeps the spot where the old body fell, unless the world
// killed it there.
bool RespawnsOnTheSpot(const player_t &player)
{
	const APlayerPawn *old = player.mo;
	// All must hold: the flag is set, the player is reborn outside deathmatch and not between
	// levels, the old body lies in a sector without NORESPAWN, something killed it, and the
	// sector's damage is below telefrag strength.
	return (dmflags2 & DF2_SAME_SPAWN_SPOT) && player.playerstate == EPlayerState::Reborn && !deathmatch &&
	       gameaction != EGameAction::WorldDone && old != nullptr && old->Sector != nullptr &&
	       !(old->Sector->Flags & SECF_NORESPAWN) && player.attacker != nullptr &&
	       old->Sector->damageamount < TELEFRAG_DAMAGE;
}

void ResetPlayerForBody(player_t &p, APlayerPawn *mobj)
{
	// Resets the per-body state. The view height and camera come from the new body.
	p.DesiredFOV = p.FOV = UserFOV(p);
	p.camera = mobj;
	p.playerstate = EPlayerState::Live;
	p.refire = 0;
	p.damagecount = 0;
	p.bonuscount = 0;
	p.morphTics = 0;
	p.MorphedPlayerClass = nullptr;
	p.MorphStyle = 0;
	p.MorphExitFlash = nullptr;
	p.extralight = 0;
	p.fixedcolormap = -1;
	p.fixedlightlevel = -1;
	p.viewheight = mobj->ViewHeight;
	p.inconsistent = false;
	p.attacker = nullptr;
	p.spreecount = 0;
	p.multicount = 0;
	p.lastkilltime = 0;
	p.BlendR = p.BlendG = p.BlendB = p.BlendA = 0.f;
	mobj->ResetAirSupply(false);
	// The crouch state is cleared only while crouched, and the view height is set again after it.
	if (p.crouchfactor != 1)
	{
		p.crouchfactor = 1;
		p.crouchdir = 0;
		p.crouching = 0;
		p.crouchoffset = 0;
		p.crouchviewdelta = 0;
		p.viewheight = mobj->ViewHeight;
	}
	p.MinPitch = p.MaxPitch = 0.;
	p.MUSINFOactor = nullptr;
	p.MUSINFOtics = -1;
	p.Vel = DVector2(0., 0.);
}

FVirtualSlot OnRespawnSlot = {"OnRespawn"};

// The respawned body takes the old one's place in the world: what heard or
// pointed at the old body now knows the new one, but the corpse stays in
// the corpse queue.
void ReplaceOldBody(AActor *oldactor, AActor *mobj)
{
	// LastHeard and SoundTarget are cleared before the substitution, so monsters don't wake to the
	// new body from noises the old one made.
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		auto *actor = static_cast<AActor *>(thinker);
		if (actor->LastHeard == oldactor)
			actor->LastHeard = nullptr;
	}
	for (sector_t &sector : level.sectors)
	{
		if (sector.SoundTarget == oldactor)
			sector.SoundTarget = nullptr;
	}
	// The substitution moves every pointer from the old body to the new one. That includes the
	// body queue, so the loop below puts the corpse back in its slot.
	DObject::StaticPointerSubstitution(oldactor, mobj);
	for (TGCPtr<AActor> &slot : bodyque)
	{
		if (slot == mobj)
			slot = oldactor;
	}
}

} // namespace

AActor *P_SpawnPlayer(FPlayerStart *mthing, int playernum, int flags)
{
	if (mthing == nullptr || playernum < 0 || playernum >= MAXPLAYERS || !playeringame[playernum])
		return nullptr;
	// The console player's prediction smoothing is reset, since the view jumps to a new body.
	if (playernum == consoleplayer)
		P_PredictionLerpReset();

	player_t &p = players[playernum];
	if (!ChooseClass(p, playernum))
		return nullptr;

	DVector3 spawn;
	DAngle spawnangle;
	if (RespawnsOnTheSpot(p))
	{
		spawn = p.mo->pos;
		spawnangle = p.mo->angle;
	}
	else
	{
		// The class defaults pick the spawn-height marker: ceiling, random height for floaters, or
		// floor.
		const auto *defaults = reinterpret_cast<const AActor *>(p.cls->DefaultInstance);
		spawn.X = mthing->pos.X;
		spawn.Y = mthing->pos.Y;
		spawnangle = DAngle(double(mthing->angle));
		if (i_compatflags2 & COMPATF2_BADANGLES)
			spawnangle += DAngle(0.01);
		spawn.Z = (defaults->flags & MF_SPAWNCEILING) ? ZPOS_CEILING
		          : (defaults->flags2 & MF2_SPAWNFLOAT) ? ZPOS_RANDOM
		                                                : ZPOS_FLOOR;
	}

	auto *mobj = static_cast<APlayerPawn *>(AActor::StaticSpawn(p.cls, spawn, NO_REPLACE));
	if (mobj == nullptr)
		return nullptr;

	// The start's z is an offset up from the floor or down from the ceiling. The floor and ceiling
	// are then found again for the moved body.
	if (level.flags & LEVEL_USEPLAYERSTARTZ)
	{
		if (spawn.Z == ZPOS_FLOOR)
			mobj->pos.Z += mthing->pos.Z;
		else if (spawn.Z == ZPOS_CEILING)
			mobj->pos.Z -= mthing->pos.Z;
		P_FindFloorCeiling(mobj, FLOORCEIL_SAMESECTOR | FLOORCEIL_3DONLY | FLOORCEIL_3DLIMIT);
	}

	mobj->FriendPlayer = uint8_t(playernum + 1);
	// The old body is saved before p.mo changes, for the inventory, camera and script hand-over
	// below.
	APlayerPawn *oldactor = p.mo;
	p.mo = mobj;
	mobj->player = &p;
	const EPlayerState state = p.playerstate;
	// Reborn or entering players are reset. A living player changing bodies moves its inventory
	// over and stops the old body's scripts, unless this is a travelling body.
	if (state == EPlayerState::Reborn || state == EPlayerState::Enter)
		G_PlayerReborn(playernum);
	else if (oldactor != nullptr && oldactor->player == &p && !(flags & SPF_TEMPPLAYER))
	{
		mobj->ObtainInventory(oldactor);
		FBehavior::StaticStopMyScripts(oldactor);
	}

	if (Skins.Size() > 0)
	{
		const unsigned userskin = unsigned(p.userinfo.GetSkin());
		// A skin index past the end falls back to skin 0.
		const char *skinname = Skins[userskin < Skins.Size() ? userskin : 0].SkinName.GetChars();
		p.userinfo.SkinNumChanged(R_FindSkin(skinname, p.CurrentPlayerClass));
	}
	if (!(mobj->flags2 & MF2_DONTTRANSLATE))
	{
		R_BuildPlayerTranslation(playernum);
		mobj->Translation = uint32_t(TRANSLATION(TRANSLATION_Players, playernum));
	}
	mobj->angle = spawnangle;
	mobj->pitch = mobj->roll = DAngle(0.);
	mobj->health = p.health;
	if (!(mobj->flags4 & MF4_NOSKIN) && Skins.Size() > 0)
	{
		const unsigned skin = unsigned(p.userinfo.GetSkin());
		mobj->sprite = Skins[skin < Skins.Size() ? skin : 0].sprite;
	}

	ResetPlayerForBody(p, mobj);
	if (oldactor != nullptr)
	{
		// Every player watching the old body now watches the new one.
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i] && players[i].camera == oldactor)
				players[i].camera = mobj;
		}
	}

	if ((demoplayback || demorecording) && chasedemo)
		p.cheats = CHEAT_CHASECAM;

	if (!(flags & SPF_TEMPPLAYER))
		P_SetupPsprites(&p, (flags & SPF_WEAPONFULLYUP) != 0);

	// Deathmatch gives fresh starting inventory. A co-op or allowed respawn filters the old body's
	// items, so it must run before the old inventory is destroyed.
	if (deathmatch)
		mobj->GiveDeathmatchInventory();
	else if ((multiplayer || (level.flags2 & LEVEL2_ALLOWRESPAWN) || sv_singleplayerrespawn) &&
	         state == EPlayerState::Reborn && oldactor != nullptr)
		mobj->FilterCoopRespawnInventory(oldactor);
	if (oldactor != nullptr)
		oldactor->DestroyAllInventory();

	if (state == EPlayerState::Reborn || state == EPlayerState::Enter)
	{
		if (VMFunction *func = FindScriptOverride(mobj, RUNTIME_CLASS(APlayerPawn), OnRespawnSlot))
			CallOverride(func, mobj);
	}

	if (playernum == consoleplayer || WorldImports.StatusBar.ShownPlayer() == &p)
		WorldImports.StatusBar.AttachToPlayer(&p);

	if (multiplayer)
	{
		// The teleport fog appears 20 units ahead of the new body.
		const DVector2 ahead(mobj->angle.Cos() * 20., mobj->angle.Sin() * 20.);
		const DVector2 fogpos = P_GetOffsetPosition(mobj->pos.X, mobj->pos.Y, ahead.X, ahead.Y);
		P_SpawnTeleportFog(mobj, DVector3(fogpos, mobj->pos.Z), false, true);
	}

	// A body that would poke through the ceiling is pushed down under it.
	if (mobj->pos.Z + mobj->Height > mobj->ceilingz)
		mobj->pos.Z = mobj->ceilingz - mobj->Height;

	if (!(flags & SPF_TEMPPLAYER))
	{
		// Entering players, and living ones not being restored from a savegame, run the enter
		// scripts. Reborn players first take over the old body's place, then fire the respawn
		// event and scripts.
		if (state == EPlayerState::Enter || (state == EPlayerState::Live && !savegamerestore))
			FBehavior::StaticStartTypedScripts(SCRIPT_Enter, mobj, true);
		else if (state == EPlayerState::Reborn)
		{
			if (oldactor != nullptr)
				ReplaceOldBody(oldactor, mobj);
			E_PlayerRespawned(playernum);
			FBehavior::StaticStartTypedScripts(SCRIPT_Respawn, mobj, true);
		}
	}
	return mobj;
}
