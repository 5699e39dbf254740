// The damage pipeline: every hit in the play simulation ends here. The
// body decides whether the target is hurt and by how much, pushes it,
// lets a player's god mode, buddha mode and armour intervene, and ends in
// death, the wound state or the pain decision.

#include <algorithm>
#include <cstdint>

#include "actors/info.h"
#include "combat/p_interaction.h"
#include "combat/p_sight.h"
#include "console/c_cvars.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "network/b_bot.h"
#include "objects/dobjtype.h"
#include "platform/i_system.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_attacks.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "video/gi.h"

// Each target gets one server factor in ScaleByServer. A player's damage is scaled by the skill's
// damage factor times sv_damagefactorplayer. A friendly monster's is scaled by
// sv_damagefactorfriendly. Anything else uses sv_damagefactormobj.
CVAR(Float, sv_damagefactormobj, 1.f, CVF_SERVERINFO | CVF_CHEAT)
CVAR(Float, sv_damagefactorfriendly, 1.f, CVF_SERVERINFO | CVF_CHEAT)
CVAR(Float, sv_damagefactorplayer, 1.f, CVF_SERVERINFO | CVF_CHEAT)

FName MeansOfDeath;

// Drawn for the pain roll in RollsIntoPain and for the coin flip of the forward topple in
// ThrustVictim.
extern FRandom pr_damagemobj;
// Gives a random push direction only when the origin and the victim share the same X and Y.
static FRandom pr_kickbackdir("KickbackDir");
// Rolls electric pain and the howl that may follow when pain is not entered.
static FRandom pr_lightning("LightningDamage");
static FRandom pr_poisondamage("PoisonDamage");

#ifdef THYRREL_TEST_HOOKS
// When built with the hook macro, Observer sees every call's raw arguments, and a set Replacement
// answers instead of the script override and the native body.
FDamageTestHooks DamageTestHooks;
#endif

namespace
{

// Looked up on the target's class; a script override found there runs instead of
// P_DamageMobjNative.
FVirtualSlot DamageMobjSlot = {"DamageMobj"};

// The sector bit of the end-of-level damage special: damage there never
// takes a player below 1.
constexpr int SectorEndLevelDamage = 0x200;
constexpr int DrainSoundChannel = 3; // the item channel

// Health arithmetic wraps as the 32-bit machine's did; a script may pass
// any int as damage.
int WrappingSub(int a, int b)
{
	// The unsigned cast keeps overflow defined: on two's-complement targets
	// WrappingSub(-2147483648, 1) gives 2147483647 instead of undefined behaviour.
	return int(uint32_t(a) - uint32_t(b));
}

int WrappingAdd(int a, int b)
{
	return int(uint32_t(a) + uint32_t(b));
}

// Where a step sends the hit: on to the next step, out with a result, to
// the pain decision (Roll) or straight to the pain state (Compelled).
struct FHitEnd
{
	// Roll and Compelled both lead to ReactToHit. Compelled skips RollsIntoPain and always enters
	// the pain state.
	enum EKind
	{
		Continue,
		Return,
		Roll,
		Compelled,
	} Kind = Continue;
	int Result = 0;
	// Set where armour, god mode or invulnerability left the target unharmed, so ReactToHit
	// reports 0 even if pain shows.
	bool Fake = false; // the hit only caused pain: the result is 0
};

FHitEnd Proceed()
{
	return {FHitEnd::Continue, 0, false};
}

FHitEnd Finish(int result)
{
	return {FHitEnd::Return, result, false};
}

FHitEnd RollPain(bool fake)
{
	return {FHitEnd::Roll, 0, fake};
}

FHitEnd CompelPain()
{
	return {FHitEnd::Compelled, 0, false};
}

// The state of the hit shared by the steps of the body.
struct FHit
{
	AActor *Target;
	AActor *Inflictor;
	AActor *Source;
	// The damage as passed, possibly negative; AbsorbByArmour allows pain only when it was
	// positive.
	int RawDamage;
	// Starts as the raw damage clamped at 0, then each step rescales it.
	int Damage;
	FName Mod;
	int Flags;
	double Angle;
	// Set when the raw damage reaches TELEFRAG_DAMAGE.
	bool Telefrag;
	// Target has ALLOWPAIN and a positive hit, or the inflictor has CAUSEPAIN: a hit brought to
	// zero still rolls for pain.
	bool PainWithoutHarm = false;
	// Inflictor has FORCEPAIN and neither the target's NOPAIN nor the inflictor's PAINLESS vetoes
	// it: a hit brought to zero goes straight to pain.
	bool PainCompelled = false;
	bool NoThrust = false;

	// A target with LAXTELEFRAGDMG lets the self-damage factor, the modifiers, the team factor and
	// armour cut a telefrag; otherwise these steps leave it whole.
	bool TelefragStands() const { return Telefrag && !(Target->flags7 & MF7_LAXTELEFRAGDMG); }
};

// The pawn whose flags a player's protection reads: the player's body, or
// the target itself when the player has none.
AActor *ProtectedPawn(player_t *player, AActor *target)
{
	return player->mo != nullptr ? static_cast<AActor *>(player->mo) : target;
}

PClass *ClassByName(FName name)
{
	return PClass::FindClass(name);
}

// A player hurt by a source hurts it back with its reflection items: the
// largest reflected amount among them.
void ReflectDamage(FHit &hit)
{
	PClass *reflection = ClassByName(NAME_PowerReflection);
	AActor *pawn = hit.Target->player->mo;
	if (reflection == nullptr || pawn == nullptr)
		return;
	bool found = false;
	int reflected = 0;
	for (AActor *item = pawn->Inv; item != nullptr; item = item->Inv)
	{
		if (!item->IsKindOf(reflection))
			continue;
		// Each item scales the current damage by its own factor for this damage type. With two
		// items giving 10 and 25, 25 is reflected.
		const int amount = item->ApplyDamageFactor(hit.Mod, hit.Damage);
		if (!found || amount > reflected)
			reflected = amount;
		found = true;
	}
	if (!found || reflected == 0)
		return;
	// The roles swap, and the nested hit uses NAME_Reflection, which RunBody's reflection check
	// refuses, so reflection never bounces back.
	P_DamageMobj(hit.Source, nullptr, hit.Target, reflected, NAME_Reflection, 0, DAngle(0.));
	// A nested hit that gets far enough sets MeansOfDeath to NAME_Reflection; this hit's type is
	// restored.
	MeansOfDeath = hit.Mod;
}

int KickbackOf(const FHit &hit)
{
	// The order of choice is the inflictor's own kickback, then the shooting player's weapon, then
	// the game default. The skill factor scales the result: 100 at factor 1.5 gives 150. The
	// inflictor is non-null here because ThrustAllowed refused a null one.
	int kickback = hit.Inflictor->projectileKickback;
	if (kickback == 0)
	{
		if (hit.Source != nullptr && hit.Source->player != nullptr && hit.Source->player->ReadyWeapon != nullptr)
			kickback = hit.Source->player->ReadyWeapon->Kickback;
		else
			kickback = gameinfo.defKickback;
	}
	return TruncToInt32(G_SkillProperty(SKILLP_KickbackFactor) * kickback);
}

bool ThrustAllowed(const FHit &hit)
{
	AActor *target = hit.Target, *inflictor = hit.Inflictor, *source = hit.Source;
	// A hit whose inflictor is the target itself pushes nothing.
	if (inflictor == nullptr || hit.NoThrust || target == inflictor)
		return false;
	if ((target->flags & MF_NOCLIP) || (target->flags7 & MF7_DONTTHRUST))
		return false;
	if ((inflictor->flags2 & MF2_NODAMAGETHRUST) || (hit.Flags & HURT_NO_KNOCKBACK))
		return false;
	if (source != nullptr && source->player != nullptr)
	{
		AActor *shooter = ProtectedPawn(source->player, source);
		if (shooter->flags2 & MF2_NODAMAGETHRUST)
			return false;
	}
	return true;
}

void ThrustVictim(const FHit &hit)
{
	if (!ThrustAllowed(hit))
		return;
	const int kickback = KickbackOf(hit);
	if (kickback == 0)
		return;
	AActor *target = hit.Target;
	// A puff-based hit pushes away from the shooter rather than from the puff.
	AActor *origin = (hit.Flags & HURT_VIA_PUFF) && hit.Source != nullptr ? hit.Source : hit.Inflictor;

	DAngle direction;
	if (hit.Flags & HURT_ALONG_ANGLE)
		direction = DAngle(hit.Angle);
	else if (origin->pos.X != target->pos.X || origin->pos.Y != target->pos.Y)
		direction = origin->AngleTo(target);
	else
		direction = DAngle(double(pr_kickbackdir.GenRand32()) * (360.0 / 4294967296.0));

	// The cap on the push speed: 10 for the MDK type, 32 otherwise. A target with no positive mass
	// gets the full cap.
	double strength = hit.Mod == NAME_MDK ? 10 : 32;
	if (target->Mass > 0)
	{
		// damage/8 * kickback / mass: damage 20, kickback 100, mass 100 gives 2.5. Non-positive
		// results and results below 0.01 become 0.
		const double t = double(hit.Damage) * 0.125 * kickback / target->Mass;
		strength = t <= 0 ? 0 : std::min(t, strength);
		if (strength < 0.01)
			strength = 0;
	}

	// A weak hit from far below topples the victim forward, off its ledge.
	if (hit.Damage < 40 && hit.Damage > target->health && target->pos.Z - origin->pos.Z > 64 && (pr_damagemobj() & 1) &&
	    strength < 10 && !(target->flags & MF_NOGRAVITY) && !(hit.Inflictor->flags5 & MF5_NOFORWARDFALL))
	{
		// Turns the push back toward the origin at four times the speed: 2.5 becomes 10.
		direction += DAngle(180.);
		strength *= 4;
	}

	player_t *shooter = hit.Source != nullptr ? hit.Source->player : nullptr;
	// This weapon flag gives a fixed push of 10 plus 5 upward under gravity, whatever the damage.
	if (shooter != nullptr && (hit.Flags & HURT_VIA_PUFF) && shooter->ReadyWeapon != nullptr &&
	    (shooter->ReadyWeapon->WeaponFlags & WIF_STAFF2_KICKBACK))
	{
		target->Vel.X += 10 * direction.Cos();
		target->Vel.Y += 10 * direction.Sin();
		if (!(target->flags & MF_NOGRAVITY))
			target->Vel.Z += 5;
	}
	else
	{
		target->Vel.X += strength * direction.Cos();
		target->Vel.Y += strength * direction.Sin();
	}
}

// The server's and the skill's factors; a damage of 1 is never scaled.
int ScaleByServer(const FHit &hit, int damage)
{
	// Damage of 10 with a skill factor of 2 and a cvar of 1 becomes 20. The results are truncated
	// to int.
	if (damage <= 1)
		return damage;
	if (hit.Target->player != nullptr)
		return TruncToInt32(damage * G_SkillProperty(SKILLP_DamageFactor) * double(*sv_damagefactorplayer));
	if (hit.Target->flags & MF_FRIENDLY)
		return TruncToInt32(damage * double(*sv_damagefactorfriendly));
	return TruncToInt32(damage * double(*sv_damagefactormobj));
}

// The factors, modifiers and special-damage hooks that a stoppable hit
// passes.
FHitEnd ApplyModifiers(FHit &hit)
{
	AActor *target = hit.Target, *inflictor = hit.Inflictor, *source = hit.Source;
	hit.Damage = ScaleByServer(hit, hit.Damage);

	// A spectral inflictor owned by a player never hurts players outside deathmatch. A spectral
	// target is spared by an unowned spectral inflictor that is not hostile to it.
	if (inflictor != nullptr && (inflictor->flags4 & MF4_SPECTRAL))
	{
		if (target->player != nullptr)
		{
			if (!*deathmatch && inflictor->FriendPlayer != 0)
				return Finish(0);
		}
		else if ((target->flags4 & MF4_SPECTRAL) && inflictor->FriendPlayer == 0 && !target->IsHostile(inflictor))
			return Finish(0);
	}

	if (inflictor != nullptr)
	{
		hit.Damage = inflictor->CallDoSpecialDamage(target, hit.Damage, hit.Mod);
		// A negative answer from the inflictor's special-damage hook cancels the hit outright.
		if (hit.Damage < 0)
			return Finish(0);
	}
	// Remembered before the source's and target's modifiers, so a hit that these steps or the
	// target's hook bring to zero can still give pain.
	const bool hadDamage = hit.Damage > 0;
	if (hit.Damage > 0 && source != nullptr)
	{
		// A source multiplier of 1.5 turns 10 into 15 before the source's damage modifiers.
		hit.Damage = TruncToInt32(hit.Damage * source->DamageMultiply);
		if (hit.Damage > 0)
			hit.Damage = source->GetModifiedDamage(hit.Mod, hit.Damage, false);
	}
	if (hit.Damage > 0 && !(hit.Flags & HURT_IGNORE_MODIFIERS))
		hit.Damage = target->GetModifiedDamage(hit.Mod, hit.Damage, true);
	if (hit.Damage > 0 && !(hit.Flags & HURT_IGNORE_TYPE_FACTOR))
		hit.Damage = target->ApplyDamageFactor(hit.Mod, hit.Damage);

	// Negative after the factors: a NODAMAGE target goes on with 0 so pain stays possible; any
	// other target ends the hit.
	if (hit.Damage < 0)
	{
		if (!(target->flags5 & MF5_NODAMAGE))
			return Finish(0);
		hit.Damage = 0;
		return Proceed();
	}
	hit.Damage = target->CallTakeSpecialDamage(inflictor, source, hit.Damage, hit.Mod);
	if (hit.Damage == 0 && hadDamage)
	{
		if (hit.PainCompelled)
			return CompelPain();
		if (hit.PainWithoutHarm)
			return RollPain(false);
		return Finish(0);
	}
	return Proceed();
}

// Teammates hurt each other by the level's team damage factor.
FHitEnd ApplyTeamDamage(FHit &hit)
{
	AActor *target = hit.Target, *source = hit.Source;
	if ((hit.Flags & HURT_UNSTOPPABLE) || source == nullptr)
		return Proceed();
	// A player hurt by another player, or a non-player hurt by some other actor; self-damage is
	// never team-scaled.
	const bool otherPlayer = target->player != nullptr && source->player != target->player;
	const bool otherActor = target->player == nullptr && target != source;
	if (!(otherPlayer || otherActor) || !target->IsTeammate(source))
		return Proceed();
	if (!hit.TelefragStands())
		hit.Damage = TruncToInt32(hit.Damage * level.teamdamage);
	if (hit.Damage < 0)
		return Finish(0);
	if (hit.Damage == 0)
	{
		if (hit.PainCompelled)
			return CompelPain();
		if (hit.PainWithoutHarm)
			return RollPain(false);
		return Finish(0);
	}
	return Proceed();
}

// Armour of a player's pawn: what is left once it absorbed its share.
FHitEnd AbsorbByArmour(FHit &hit, AActor *pawn)
{
	// Nothing in inventory means nothing can absorb.
	if ((hit.Flags & HURT_BYPASS_ARMOUR) || pawn->Inv == nullptr)
		return Proceed();
	if (hit.Damage > 0)
	{
		const int left = pawn->AbsorbDamage(hit.Damage, hit.Mod);
		// The armour is spent on a telefrag, but the frag stands.
		if (!hit.TelefragStands())
			hit.Damage = left;
	}
	// Fully absorbed: NOPAIN ends the hit. Then no inflictor rolls only with ALLOWPAIN and
	// positive raw damage, PAINLESS ends, FORCEPAIN compels, and ALLOWPAIN or CAUSEPAIN rolls.
	// Each pain outcome is fake, reporting 0.
	if (hit.Damage > 0)
		return Proceed();
	AActor *inflictor = hit.Inflictor;
	if (hit.Target->flags5 & MF5_NOPAIN)
		return Finish(0);
	const bool allowPain = (pawn->flags7 & MF7_ALLOWPAIN) && hit.RawDamage > 0;
	if (inflictor == nullptr)
		return allowPain ? RollPain(true) : Finish(0);
	if (inflictor->flags5 & MF5_PAINLESS)
		return Finish(0);
	if (inflictor->flags6 & MF6_FORCEPAIN)
		return CompelPain();
	if (allowPain || (inflictor->flags7 & MF7_CAUSEPAIN))
		return RollPain(true);
	return Finish(0);
}

FHitEnd HurtPlayer(FHit &hit)
{
	AActor *target = hit.Target, *inflictor = hit.Inflictor;
	player_t *player = target->player;
	AActor *pawn = ProtectedPawn(player, target);
	const int cheats = player->cheats;

	// God mode 2, buddha 2 or NODAMAGE strip HURT_UNSTOPPABLE, so these protections hold even
	// against unstoppable hits.
	if ((cheats & (CHEAT_GODMODE2 | CHEAT_BUDDHA2)) || (pawn->flags5 & MF5_NODAMAGE))
		hit.Flags &= ~HURT_UNSTOPPABLE;
	if (player->Bot != nullptr)
		player->Bot->allround = true;
	// End-level damage never kills: health 20 against damage 50 becomes damage 19.
	if (target->Sector != nullptr && (target->Sector->Flags & SectorEndLevelDamage) && hit.Damage >= target->health)
		hit.Damage = target->health - 1;

	if (!(hit.Flags & HURT_UNSTOPPABLE))
	{
		// Invulnerability and plain god mode give way to a telefrag; god mode 2 and NODAMAGE do
		// not.
		const bool godlike = (!hit.Telefrag && ((pawn->flags2 & MF2_INVULNERABLE) || (cheats & CHEAT_GODMODE))) ||
		    (cheats & CHEAT_GODMODE2) || (pawn->flags5 & MF5_NODAMAGE);
		if (godlike)
		{
			if ((cheats & (CHEAT_GODMODE | CHEAT_GODMODE2)) || (pawn->flags5 & MF5_NOPAIN))
				return Finish(0);
			if ((pawn->flags7 & MF7_ALLOWPAIN) || (pawn->flags5 & MF5_NODAMAGE) ||
			    (inflictor != nullptr && (inflictor->flags7 & MF7_CAUSEPAIN)))
				return RollPain(true);
			return Finish(0);
		}
		const FHitEnd armour = AbsorbByArmour(hit, pawn);
		if (armour.Kind != FHitEnd::Continue)
			return armour;
		// Items are spent only when the hit would kill, and never on a telefrag or while morphed.
		// They must cover damage - health + 1: damage 60 at health 40 asks for 21, leaving 1.
		if (hit.Damage >= player->health && !hit.Telefrag &&
		    (G_SkillProperty(SKILLP_AutoUseHealth) || *deathmatch) && player->morphTics == 0)
			P_AutoUseHealth(player, WrappingAdd(WrappingSub(hit.Damage, player->health), 1));
	}

	player->health = WrappingSub(player->health, hit.Damage);
	pawn->health = WrappingSub(pawn->health, hit.Damage);
	// A voodoo doll takes the real body's health.
	target->health = pawn->health;

	// Low-health items are used after the hit, outside deathmatch. They change player->health, so
	// the pawn is synced again.
	if (player->health < 50 && !*deathmatch && !(hit.Flags & HURT_UNSTOPPABLE))
	{
		P_AutoUseCalvurHealth(player);
		pawn->health = player->health;
	}
	if (player->health <= 0)
	{
		// Buddha 2 survives even a telefrag; buddha and the pawn's BUDDHA flag do not. No one
		// already dead is revived.
		const bool buddha = (cheats & CHEAT_BUDDHA2) ||
		    (((cheats & CHEAT_BUDDHA) || (pawn->flags7 & MF7_BUDDHA)) && !hit.Telefrag);
		if (!(hit.Flags & HURT_UNSTOPPABLE) && buddha && player->playerstate != EPlayerState::Dead)
			player->health = target->health = pawn->health = 1;
		else
			player->health = 0;
	}
	player->LastDamageType = hit.Mod;
	player->attacker = hit.Source;
	// The flash counter is capped at 100.
	player->damagecount = std::min(WrappingAdd(player->damagecount, hit.Damage), 100);
	if (player == &players[consoleplayer])
		I_Tactile(40, 10, 40 + 2 * std::min(hit.Damage, 100));
	return Proceed();
}

FHitEnd HurtNonPlayer(FHit &hit)
{
	AActor *target = hit.Target;
	// Monsters with inventory may absorb too; a zero hit skips it.
	if (!(hit.Flags & (HURT_BYPASS_ARMOUR | HURT_UNSTOPPABLE)) && target->Inv != nullptr && hit.Damage != 0)
	{
		hit.Damage = target->AbsorbDamage(hit.Damage, hit.Mod);
		if (hit.Damage <= 0)
			return hit.PainWithoutHarm ? RollPain(false) : Finish(0);
	}
	target->health = WrappingSub(target->health, hit.Damage);
	return Proceed();
}

// A source with a player drinks from its victim with its drain items.
void DrainHealth(const FHit &hit)
{
	AActor *source = hit.Source;
	// Hurting yourself or a DONTDRAIN target drains nothing.
	if (source == nullptr || source->player == nullptr || (hit.Target->flags5 & MF5_DONTDRAIN) ||
	    hit.Target->player == source->player)
		return;
	double factor = 0;
	PClass *drain = ClassByName(NAME_PowerDrain);
	AActor *pawn = source->player->mo;
	if (drain != nullptr && pawn != nullptr)
	{
		for (AActor *item = pawn->Inv; item != nullptr; item = item->Inv)
			if (item->IsKindOf(drain))
				factor = std::max(factor, *static_cast<double *>(item->ScriptVar(NAME_Strength, TypeFloat64)));
	}
	// The largest Strength of the drain items scales the dealt damage: 40 at 0.5 heals 20. The
	// sound plays only when P_GiveBody reports healing.
	if (P_GiveBody(source, TruncToInt32(hit.Damage * factor), 0))
		S_Sound(source, DrainSoundChannel, FSoundID("*drainhealth"), 1, ATTN_NORM);
}

// The death of the target; Continue when a buddha target was kept alive.
FHitEnd Kill(FHit &hit)
{
	AActor *target = hit.Target, *inflictor = hit.Inflictor;
	// A BUDDHA monster stays at 1 health unless the hit is unstoppable, a telefrag, from a
	// FOILBUDDHA inflictor or flagged through buddha.
	if (!(hit.Flags & HURT_UNSTOPPABLE) && (target->flags7 & MF7_BUDDHA) && !hit.Telefrag &&
	    !(inflictor != nullptr && (inflictor->flags7 & MF7_FOILBUDDHA)) && !(hit.Flags & HURT_THROUGH_BUDDHA))
	{
		target->health = 1;
		return Proceed();
	}
	// The fatal damage stays on the corpse.
	target->special1 = hit.Damage;
	if (inflictor != nullptr && inflictor->DeathType != NAME_None)
		hit.Mod = inflictor->DeathType;
	if (hit.Mod == NAME_Fire)
	{
		player_t *player = target->player;
		if (player != nullptr && player->morphTics == 0 && inflictor != nullptr)
		{
			// A player who is not morphed and is hit by an inflictor dies by fire only from a
			// large hit that leaves health at -49 or above, or when the inflictor lacks
			// SPECIALFIREDAMAGE.
			if ((hit.Damage > 25 && target->health >= -49) || !(inflictor->flags5 & MF5_SPECIALFIREDAMAGE))
				target->DamageType = NAME_Fire;
		}
		else
			target->DamageType = NAME_Fire;
	}
	else
		target->DamageType = hit.Mod;

	AActor *source = hit.Source;
	// A summoned monster's kill goes to the player who summoned it.
	if (source != nullptr && (source->flags5 & MF5_SUMMONEDMONSTER))
	{
		AActor *summoner = source->tracer;
		if (summoner != nullptr && summoner->health > 0 && summoner->player != nullptr &&
		    summoner->player->mo == summoner)
			source = summoner;
	}
	// Die is called with the possibly reassigned source, and the damage is returned clamped at 0.
	target->CallDie(source, inflictor, hit.Flags);
	return Finish(std::max(hit.Damage, 0));
}

// Steps up to the wound state; what is not ended there goes on to the pain
// decision.
FHitEnd RunBody(FHit &hit)
{
	AActor *target = hit.Target, *inflictor = hit.Inflictor, *source = hit.Source;
	// Neither shootable nor vulnerable: the hit does nothing.
	if (target == nullptr || !((target->flags & MF_SHOOTABLE) || (target->flags6 & MF6_VULNERABLE)))
		return Finish(0);
	hit.PainWithoutHarm = (hit.Damage > 0 && (target->flags7 & MF7_ALLOWPAIN)) ||
	    (inflictor != nullptr && (inflictor->flags7 & MF7_CAUSEPAIN));
	hit.PainCompelled = inflictor != nullptr && !(target->flags5 & MF5_NOPAIN) &&
	    (inflictor->flags6 & MF6_FORCEPAIN) && !(inflictor->flags5 & MF5_PAINLESS);

	// A spectral target is hurt only by a spectral inflictor or a telefrag.
	if (!hit.Telefrag && (target->flags4 & MF4_SPECTRAL) && !(inflictor != nullptr && (inflictor->flags4 & MF4_SPECTRAL)))
		return Finish(0);

	// Dead targets take no damage; a hit on a frozen corpse sets it shattering on its next tic,
	// unless that ice hit is barred above.
	if (target->health <= 0)
	{
		// Only ice from a weapon that cannot shatter leaves a frozen corpse whole.
		if (inflictor != nullptr && hit.Mod == NAME_Ice && !(inflictor->flags7 & MF7_ICESHATTER))
			return Finish(0);
		if (target->flags & MF_ICECORPSE)
		{
			target->tics = 1;
			target->flags6 |= MF6_SHATTERING;
			target->Vel = DVector3(0., 0., 0.);
		}
		return Finish(0);
	}

	// Self-damage is scaled by the target's own factor; a telefrag stands unless LAXTELEFRAGDMG.
	if (target == source && !hit.TelefragStands())
		hit.Damage = TruncToInt32(hit.Damage * target->SelfDamageFactor);

	player_t *player = target->player;
	if ((target->flags2 & MF2_INVULNERABLE) && !hit.Telefrag && !(hit.Flags & HURT_UNSTOPPABLE))
	{
		if (player == nullptr)
		{
			const bool foiled = inflictor != nullptr &&
			    ((inflictor->flags3 & MF3_FOILINVUL) || (hit.Flags & HURT_THROUGH_INVULNERABILITY));
			if (!foiled)
			{
				// An invulnerable monster, unless the hit foils it, is unharmed: it either ignores
				// the hit or rolls fake pain at 0 damage.
				if (!hit.PainWithoutHarm)
					return Finish(0);
				hit.Damage = 0;
				return RollPain(true);
			}
		}
		else
		{
			// An invulnerable player with this flag is not pushed; the hit goes on, and
			// HurtPlayer's god checks stop the damage.
			auto *pawn = dyn_cast<APlayerPawn>(ProtectedPawn(player, target));
			if (pawn != nullptr && (pawn->PlayerFlags & PPF_NOTHRUSTWHENINVUL))
			{
				if (!hit.PainWithoutHarm)
					return Finish(0);
				hit.NoThrust = true;
			}
		}
	}

	// Piercing inflictors skip armour in both HurtPlayer and HurtNonPlayer.
	if (inflictor != nullptr && (inflictor->flags5 & MF5_PIERCEARMOR))
		hit.Flags |= HURT_BYPASS_ARMOUR;

	MeansOfDeath = hit.Mod;
	// A hit reveals a stealth target at once.
	if (target->flags & MF_STEALTH)
	{
		target->visdir = -1;
		target->Alpha = 1.;
	}
	if (target->flags & MF_SKULLFLY)
		target->Vel = DVector3(0., 0., 0.);

	if (!(hit.Flags & HURT_UNSTOPPABLE))
	{
		// Dormant targets ignore stoppable hits.
		if (target->flags2 & MF2_DORMANT)
			return Finish(0);
		if (!hit.TelefragStands())
		{
			const FHitEnd modified = ApplyModifiers(hit);
			if (modified.Kind != FHitEnd::Continue)
				return modified;
		}
		if (target->flags5 & MF5_NODAMAGE)
			hit.Damage = 0;
	}
	if (hit.Damage < 0)
		return Finish(0);

	if (player != nullptr && hit.Damage > 0 && source != nullptr && hit.Mod != NAME_Reflection && target != source)
		ReflectDamage(hit);

	// The push uses the damage after modifiers but before the team factor and armour.
	ThrustVictim(hit);

	const FHitEnd team = ApplyTeamDamage(hit);
	if (team.Kind != FHitEnd::Continue)
		return team;

	const FHitEnd hurt = player != nullptr ? HurtPlayer(hit) : HurtNonPlayer(hit);
	if (hurt.Kind != FHitEnd::Continue)
		return hurt;

	target->DamageTypeReceived = hit.Mod;
	DrainHealth(hit);

	// Kill continues only when buddha kept the target at 1; then it may still take the wound state
	// or pain.
	if (target->health <= 0)
	{
		const FHitEnd death = Kill(hit);
		if (death.Kind != FHitEnd::Continue)
			return death;
	}

	FState *wound = target->FindState(NAME_Wound, hit.Mod);
	// At or below WoundHealth, the wound state replaces the pain roll and the damage is returned.
	if (wound != nullptr && target->WoundHealth >= target->health)
	{
		target->SetState(wound);
		return Finish(std::max(hit.Damage, 0));
	}
	return RollPain(false);
}

int PainChanceFor(AActor *target, FName mod)
{
	// A class table of per-type chances overrides the actor's PainChance.
	auto *cls = static_cast<PClassActor *>(target->GetClass());
	if (cls->PainChances != nullptr)
		if (const int *chance = cls->PainChances->CheckKey(mod))
			return *chance;
	return target->PainChance;
}

bool PainRefused(const FHit &hit)
{
	AActor *target = hit.Target;
	return (target->flags5 & MF5_NOPAIN) || (hit.Inflictor != nullptr && (hit.Inflictor->flags5 & MF5_PAINLESS)) ||
	    (target->player == nullptr && G_SkillProperty(SKILLP_NoPain)) || (target->flags & MF_SKULLFLY);
}

// Whether the roll sends the target into pain.
bool RollsIntoPain(const FHit &hit)
{
	if (PainRefused(hit))
		return false;
	AActor *target = hit.Target;
	// The hit must reach PainThreshold; a chance of 200 beats the byte roll 200 times in 256.
	if (hit.Damage >= target->PainThreshold && PainChanceFor(target, hit.Mod) > (pr_damagemobj() & 255))
		return true;
	// FORCEPAIN gets through below the threshold or after a failed roll.
	return hit.Inflictor != nullptr && (hit.Inflictor->flags6 & MF6_FORCEPAIN);
}

void EnterPainState(AActor *target, FName sublabel)
{
	if (FState *pain = target->FindState(NAME_Pain, sublabel))
		target->SetState(pain);
}

// The pain state; true when the target entered pain.
bool ShowPain(const FHit &hit)
{
	AActor *target = hit.Target;
	if (hit.Mod == NAME_Electric)
	{
		// About 96 in 256 electric hits give pain. The others light the target fully and may make
		// a monster howl, without counting as pain.
		if ((pr_lightning() & 255) <= 95)
		{
			EnterPainState(target, hit.Mod);
			return true;
		}
		target->renderflags |= RF_FULLBRIGHT;
		if ((target->flags3 & MF3_ISMONSTER) && (pr_lightning() & 255) <= 127)
			target->Howl();
		return false;
	}
	const FName painType =
	    hit.Inflictor != nullptr && hit.Inflictor->PainType != NAME_None ? hit.Inflictor->PainType : hit.Mod;
	EnterPainState(target, painType);
	if (hit.Mod == NAME_PoisonCloud && (target->flags3 & MF3_ISMONSTER) && (pr_poisondamage() & 255) < 128)
		target->Howl();
	return true;
}

void WakeToSee(AActor *target)
{
	target->threshold = target->DefThreshold;
	// Only a monster still in its spawn state is sent to its see state.
	if (target->curstate == target->SpawnState && target->SeeState != nullptr)
		target->SetState(target->SeeState);
}

// The target wakes and may turn against the source.
void TurnAgainstSource(const FHit &hit, bool painEntered)
{
	AActor *target = hit.Target, *source = hit.Source;
	// A monster reacts at once, with no waiting time.
	if (target->player == nullptr)
		target->reactiontime = 0;
	if (source != nullptr)
	{
		AActor *current = target->target;
		if (current == source)
			WakeToSee(target);
		else if (target->OkayToSwitchTarget(source))
		{
			AActor *last = target->lastenemy;
			// The old target is remembered unless lastenemy already holds a live player or a hated
			// target.
			if (last == nullptr || last->health <= 0 || (last->player == nullptr && target->TIDtoHate == 0))
				target->lastenemy = current;
			target->target = source;
			WakeToSee(target);
		}
	}
	if (painEntered)
	{
		AActor *foe = target->target;
		// JUSTHIT is not set when the current foe is a friend other than the source.
		if (foe == nullptr || foe == source || !target->IsFriend(foe))
			target->flags |= MF_JUSTHIT;
	}
}

int ReactToHit(const FHit &hit, const FHitEnd &end)
{
	const bool toPainState = end.Kind == FHitEnd::Compelled || RollsIntoPain(hit);
	bool painEntered = false;
	if (toPainState)
	{
		painEntered = ShowPain(hit);
		// A pain state that destroys its actor leaves nothing to turn.
		if (hit.Target->ObjFlags & ObjDestroyed)
			return 0;
	}
	TurnAgainstSource(hit, painEntered);
	// Negative damage or a fake outcome reports 0.
	if (hit.Damage < 0 || end.Fake)
		return 0;
	return hit.Damage;
}

} // namespace

int P_DamageMobjNative(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags,
    double angle)
{
	// Telefrag comes from the raw damage, while the working damage never starts below 0.
	FHit hit{target, inflictor, source, damage, std::max(damage, 0), mod, flags, angle, damage >= TELEFRAG_DAMAGE};
	const FHitEnd end = RunBody(hit);
	int result;
	if (end.Kind == FHitEnd::Return)
		result = end.Result;
	else
		result = ReactToHit(hit, end);
	// World event handlers hear only of hits that report damage.
	if (result != 0)
		E_WorldThingDamaged(target, inflictor, source, result, mod, flags, DAngle(angle));
	return result;
}

int P_DamageMobj(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags, DAngle angle)
{
#ifdef THYRREL_TEST_HOOKS
	if (DamageTestHooks.Observer != nullptr)
		DamageTestHooks.Observer(target, inflictor, source, damage, mod, flags, angle);
	if (DamageTestHooks.Replacement != nullptr)
		return DamageTestHooks.Replacement(target, inflictor, source, damage, mod, flags, angle);
#endif
	if (target != nullptr)
	{
		// A script override of DamageMobj replaces the whole native pipeline, and its result is
		// passed back.
		if (VMFunction *func = FindScriptOverride(target, RUNTIME_CLASS(AActor), DamageMobjSlot))
			return CallOverrideWithResult<int>(func, target, static_cast<DObject *>(inflictor),
			    static_cast<DObject *>(source), damage, mod, flags, angle.Degrees);
	}
	return P_DamageMobjNative(target, inflictor, source, damage, mod, flags, angle.Degrees);
}
