// The death of an actor: the hand-over of a morphed body, the corpse, the
// kill statistics, frags and the bookkeeping of a dying player, and the death
// state that matches how it died.

#include <cstdio>

#include "acs/p_acs.h"
#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/p_deathmessages.h"
#include "combat/p_interaction.h"
#include "combat/p_morph.h"
#include "combat/p_obituary.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "network/a_announcer.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "objects/dobjtype.h"
#include "platform/d_gamecvars.h"
#include "platform/i_timer.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_thingspecial.h"
#include "scripting/vm/events.h"

namespace
{

// Shortens the first tic count of a death state by 0 to 3; pr_botrespawn spreads the respawn delay
// of a dead bot.
FRandom pr_actordie("ActorDie");
FRandom pr_botrespawn("BotRespawn");

// Looked up per actor by FindScriptOverride, so only classes that override OwnerDied or
// GetDeathHeight pay for a script call.
FVirtualSlot OwnerDiedSlot = {"OwnerDied"};
FVirtualSlot GetDeathHeightSlot = {"GetDeathHeight"};

constexpr int DieNoDeathSpecial = 0x40;    // activationtype: the death runs no special
constexpr int DieMorphUndoSaves = 0x800;   // undoing a morph by death keeps the old body alive
constexpr int DieBotRespawnBase = 34;

// The pointer difference is only meaningful when player points into the players array.
int DiePlayerNumber(const player_t *player)
{
	return int(player - players);
}

// Counters wrap as the original 32-bit machine did, never overflowing.
void DieCount(int &counter, int delta)
{
	counter = int(unsigned(counter) + unsigned(delta));
}

void TellItemsOwnerDied(AActor *self)
{
	AActor *next = nullptr;
	// next is read before the override runs, so the walk does not depend on item->Inv after the
	// item's script has had a turn.
	for (AActor *item = self->Inv; item != nullptr; item = next)
	{
		next = item->Inv;
		if (VMFunction *func = FindScriptOverride(item, RUNTIME_CLASS(AInventory), OwnerDiedSlot))
			CallOverride(func, item);
	}
}

bool DieMakesCorpse(AActor *self)
{
	if (self->flags6 & MF6_DONTCORPSE)
		return false;
	// MF6_DONTCORPSE vetoes the corpse; otherwise monsters, anything with a Raise state and player
	// pawns all become corpses.
	return (self->flags3 & MF3_ISMONSTER) || self->FindState(NAME_Raise) != nullptr ||
	       self->IsKindOf(RUNTIME_CLASS(APlayerPawn));
}

// The killer's frags, sprees and multikills for the death of the player
// whose body is self.
void ScoreFrag(AActor *self, AActor *source)
{
	player_t *killer = source->player;
	player_t *victim = self->player;
	// frags is indexed by victim and also counts self-kills, while fragcount below is the score
	// that the fraglimit check reads.
	DieCount(killer->frags[DiePlayerNumber(victim)], 1);
	if (killer == victim)
	{
		// A self-kill costs one frag and never advances the spree; the SPREEKILLSELF text uses the
		// victim's name for both names.
		DieCount(killer->fragcount, -1);
		if (deathmatch && killer->spreecount >= 5 && cl_showsprees)
			ShowSpreeMessage(GStrings["SPREEKILLSELF"], victim->userinfo.GetGender(), victim->userinfo.GetName(),
			    victim->userinfo.GetName());
		return;
	}
	if (deathmatch && (dmflags2 & DF2_LOSE_FRAG))
		DieCount(victim->fragcount, -1);
	// A teamkill costs the killer a frag and leaves the spree as it was; only a kill of a
	// non-teammate raises it.
	if (self->IsTeammate(source))
		DieCount(killer->fragcount, -1);
	else
	{
		killer->spreecount++;
		DieCount(killer->fragcount, 1);
	}
	if (killer->morphTics != 0)
	{
		if (PClass *tome = PClass::FindClass("PowerWeaponLevel2"); tome != nullptr && tome->InheritsFrom(RUNTIME_CLASS(AActor)))
			source->GiveInventoryType(static_cast<PClassActor *>(tome));
	}
	if (deathmatch && cl_showsprees)
	{
		// A spree text appears only when the new count hits a key exactly; otherwise a victim
		// whose spree had reached 5 gets the SPREEOVER text.
		const char *spree = GStrings[SpreeKey(killer->spreecount)];
		if (spree != nullptr)
		{
			if (!AnnounceSpree(source))
				ShowSpreeMessage(spree, victim->userinfo.GetGender(), victim->userinfo.GetName(),
				    killer->userinfo.GetName());
		}
		else if (spree == nullptr && victim->spreecount >= 5 && !AnnounceSpreeLoss(self))
			ShowSpreeMessage(GStrings["SPREEOVER"], victim->userinfo.GetGender(), victim->userinfo.GetName(),
			    killer->userinfo.GetName());
	}
	// The count is raised before the window check so a reset still counts this kill. With
	// lastkilltime 300 and maptime 420, 300 < 315 resets it to 1 and MultikillKey gives null. At
	// maptime 400 the count keeps growing. No text follows the first kill, because lastkilltime is
	// still 0.
	killer->multicount++;
	if (killer->lastkilltime > 0)
	{
		if (killer->lastkilltime < level.maptime - 105)
			killer->multicount = 1;
		if (deathmatch && source->CheckLocalView(consoleplayer) && cl_showmultikills)
		{
			const char *multi = GStrings[MultikillKey(killer->multicount)];
			if (multi != nullptr && !AnnounceMultikill(source))
				ShowMultikillMessage(multi, victim->userinfo.GetGender(), victim->userinfo.GetName(),
				    killer->userinfo.GetName());
		}
	}
	killer->lastkilltime = level.maptime;
}

void CreditKill(AActor *self, AActor *source)
{
	// Friendly monsters never count, even with MF_COUNTKILL set.
	const bool counted = (self->flags & MF_COUNTKILL) && !(self->flags & MF_FRIENDLY);
	if (source != nullptr && source->player != nullptr)
	{
		if (counted)
			DieCount(source->player->killcount, 1);
		// No frag is scored at maptime 0.
		if (self->player != nullptr && level.maptime != 0)
		{
			ScoreFrag(self, source);
			if (deathmatch && fraglimit != 0 && D_GetFragCount(source->player) >= fraglimit)
			{
				Printf("%s\n", GStrings("TXT_FRAGLIMIT"));
				G_ExitLevel(0, false);
			}
		}
	}
	else if (!multiplayer && counted)
		DieCount(players[0].killcount, 1);
}

void BotsForgetPlayer(AActor *self)
{
	player_t *player = self->player;
	if (player->Bot != nullptr)
		player->Bot->respawn = (pr_botrespawn() & 255) % 15 + DieBotRespawnBase + 2 * bglobal.BotCount;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		DBot *bot = players[i].Bot;
		if (bot == nullptr || bot->enemy != self)
			continue;
		// A destroyed goal already reads as none.
		if (bot->dest == self)
			bot->dest = nullptr;
		bot->enemy = nullptr;
	}
	player->spreecount = 0;
	player->multicount = 0;
}

void DyingPlayer(AActor *self, AActor *source, AActor *inflictor, int dmgflags)
{
	player_t *player = self->player;
	// The obituary, the event and the death scripts all run while the player's state still reads
	// as alive.
	ClientObituary(self, inflictor, source, dmgflags);
	E_PlayerDied(DiePlayerNumber(player));
	FBehavior::StaticStartTypedScripts(SCRIPT_Death, self, true, 0, false);
	player->respawn_time = int(unsigned(level.maptime) + unsigned(TICRATE));
	if (bglobal.BotCount != 0 && !demoplayback)
		BotsForgetPlayer(self);
	// A death with no source counts as killing oneself: one more self-frag and one less frag.
	if (source == nullptr)
	{
		DieCount(player->frags[DiePlayerNumber(player)], 1);
		DieCount(player->fragcount, -1);
	}
	// Clearing MF_SOLID leaves the body passable.
	self->flags &= ~MF_SOLID;
	player->playerstate = EPlayerState::Dead;
	P_DropWeapon(player);
	if (self == players[consoleplayer].camera && *WorldImports.Automap.automapactive)
		WorldImports.Automap.AM_Stop();
	player->extralight = 0;
}

// The death state matching how the actor died; none found destroys anything
// but a player.
void EnterDeathState(AActor *self, AActor *inflictor)
{
	const int gib = self->GetGibHealth();
	// Without an inflictor only health below the gib health counts as extreme. With one,
	// MF4_EXTREMEDEATH forces an extreme death and MF4_NOEXTREMEDEATH vetoes it whatever the
	// health.
	bool extreme = inflictor == nullptr ? self->health < gib
	                                    : (self->health < gib || (inflictor->flags4 & MF4_EXTREMEDEATH)) &&
	                                          !(inflictor->flags4 & MF4_NOEXTREMEDEATH);
	FState *diestate = nullptr;
	PClassActor *cls = static_cast<PClassActor *>(self->GetClass());
	// An Extreme damage type forces the extreme death and is then cleared, so the plain labels
	// below are used.
	if (self->DamageType == NAME_Extreme)
	{
		extreme = true;
		self->DamageType = NAME_None;
	}
	else if (self->DamageType != NAME_None)
	{
		// For another damage type, Death.Extreme.<type> is tried first, then Death.<type>. The ice
		// death falls back to the generic freeze state, and an unmatched type other than Massacre
		// is cleared.
		if (extreme)
		{
			FName labels[] = {NAME_Death, NAME_Extreme, self->DamageType};
			diestate = cls->FindState(3, labels, true);
		}
		if (diestate == nullptr)
		{
			extreme = false;
			diestate = self->FindState(NAME_Death, self->DamageType, true);
		}
		if (diestate == nullptr)
		{
			if (self->DamageType == NAME_Ice && !deh.NoAutofreeze && !(self->flags4 & MF4_NOICEDEATH) &&
			    (self->player != nullptr || (self->flags3 & MF3_ISMONSTER)))
			{
				diestate = self->FindState(NAME_GenericFreezeDeath);
				extreme = false;
			}
			if (diestate == nullptr && self->DamageType != NAME_Massacre)
				self->DamageType = NAME_None;
		}
	}
	if (diestate == nullptr && extreme)
	{
		FName labels[] = {NAME_Death, NAME_Extreme};
		diestate = cls->FindState(2, labels, true);
	}
	// Once an extreme state is found, a monster's health is pushed below the gib health: with gib
	// -50 and health -20, health becomes -51.
	if (diestate != nullptr && extreme)
	{
		if (self->player != nullptr)
			self->player->cheats |= CHEAT_EXTREMEDEATH;
		else if (self->health >= gib)
			self->health = gib - 1;
	}
	if (diestate == nullptr)
		diestate = self->FindState(NAME_Death);
	// Without any death state a non-player is destroyed, while a player keeps its current state.
	if (diestate == nullptr)
	{
		if (self->player == nullptr)
			self->Destroy();
		return;
	}
	if (!self->SetState(diestate))
		return;
	// Only states longer than one tic are shortened, and never below 1: tics 2 with a roll of 3
	// gives -1, which is raised to 1.
	if (self->tics > 1)
	{
		self->tics -= pr_actordie() & 3;
		if (self->tics < 1)
			self->tics = 1;
	}
}

} // namespace

void AActor::Die(AActor *source, AActor *inflictor, int dmgflags)
{
	// Health and gib health are taken before anything changes, because the morphed branch compares
	// them on the body that took the blow.
	const int entryhealth = health;
	const int entrygib = GetGibHealth();

	AActor *realthis = nullptr;
	int realstyle = 0;
	int realhealth = 0;
	// For a morphed actor the real body dies instead. If the morphed body died below its gib
	// health, the real body's health is pushed below its own gib health so it dies the extreme
	// death too.
	if (P_MorphedDeath(this, &realthis, &realstyle, &realhealth))
	{
		if (realstyle & DieMorphUndoSaves)
			return;
		if (entryhealth < entrygib)
		{
			const int realgib = realthis->GetGibHealth();
			if (realthis->health >= realgib)
				realthis->health = realgib - 1;
		}
		realthis->CallDie(source, inflictor, dmgflags);
		return;
	}

	effects &= ~FX_RESPAWNINVUL;
	if (debugfile != nullptr && player != nullptr)
		fprintf(debugfile, "died (%d) on tic %d (%s)\n", DiePlayerNumber(player), gametic,
		    (player->cheats & CHEAT_PREDICTING) ? "predicting" : "real");

	// Items are told first, and their scripts may destroy the actor, which ends the death here.
	TellItemsOwnerDied(this);
	if (ObjFlags & ObjDestroyed)
		return;

	// Missiles explode instead of running the rest of the death.
	if (flags & MF_MISSILE)
	{
		P_ExplodeMissile(this, nullptr, nullptr);
		return;
	}
	if (source != nullptr)
		target = source;
	E_WorldThingDied(this, inflictor);

	if (player == nullptr && !(flags7 & MF7_NOKILLSCRIPTS) && ((flags7 & MF7_USEKILLSCRIPTS) || gameinfo.forcekillscripts))
		FBehavior::StaticStartTypedScripts(SCRIPT_Kill, this, true, 0, true);

	// The body can no longer be shot, float or charge, and it falls unless MF4_DONTFALL is set.
	flags &= ~(MF_SHOOTABLE | MF_FLOAT | MF_SKULLFLY);
	if (!(flags4 & MF4_DONTFALL))
		flags &= ~MF_NOGRAVITY;
	flags |= MF_DROPOFF;
	if (DieMakesCorpse(this))
		flags |= MF_CORPSE;
	flags6 |= MF6_KILLED;

	if (VMFunction *func = FindScriptOverride(this, RUNTIME_CLASS(AActor), GetDeathHeightSlot))
		Height = CallOverrideWithResult<double>(func, this);

	// The special runs unless the actor is a pickup that is not a monster, or its activationtype
	// skips the death special.
	if (special != 0 && (!(flags & MF_SPECIAL) || (flags3 & MF3_ISMONSTER)) && !(activationtype & DieNoDeathSpecial))
	{
		P_ActivateThingSpecial(this, source, true);
		// The special may have removed the actor it belonged to.
		if (ObjFlags & ObjDestroyed)
			return;
	}

	// The level total counts every counted monster, whoever killed it; CreditKill then credits a
	// player's own count.
	if ((flags & MF_COUNTKILL) && !(flags & MF_FRIENDLY))
		DieCount(level.killed_monsters, 1);
	CreditKill(this, source);

	if (player != nullptr)
		DyingPlayer(this, source, inflictor, dmgflags);

	// MF_UNMORPHED bodies are removed instead of entering a death state.
	if (flags & MF_UNMORPHED)
	{
		Destroy();
		return;
	}
	EnterDeathState(this, inflictor);
}
