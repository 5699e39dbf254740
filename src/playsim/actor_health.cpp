// The small questions the damage pipeline and the monster code ask of an
// actor, and the small adjustments they make: spawn health and healing,
// missile and special damage, raising, reviving and massacring, counters,
// sounds, shade, view angles, translation, the float bob, skull slams and
// the return to the spawn spot.

#include <algorithm>
#include <cstdint>

#include "actors/damagetypes.h"
#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "actors/states.h"
#include "combat/p_interaction.h"
#include "core/colormatcher.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "objects/types.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_attacks.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "scripting/vm/events.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "sound/s_sound.h"
#include "video/r_translate.h"

namespace
{

constexpr int MassacreDamage = 1000000;
constexpr int MorphedHealth = 30;
// The bound that heal amounts are clamped to, which keeps PercentOf's percentage and the health
// sums small.
constexpr int HealLimit = 65536;
// The SpawnFlags bit that Revive turns back into MF_FRIENDLY, because the class defaults it copies
// do not carry it.
constexpr uint32_t MapFriendly = 0x2000;
constexpr int ChannelVoice = 2;
constexpr int ChannelBody = 4;
// Below this much room between floor and ceiling a floater stays on the
// floor; above it, it floats at least this much less 8 above the floor.
constexpr double FloatSpace = 48;
// Example: with 100 units of room, the floater's height over the floor is 40 plus a random share
// of the remaining 60, so it lands between 40 and just under 100.
constexpr double FloatBase = 40;

// The class's default instance, which supplies spawn health, revived flags and the default
// translation.
const AActor *ClassDefaults(const AActor *actor)
{
	return reinterpret_cast<const AActor *>(actor->GetClass()->DefaultInstance);
}

// max times the percentage, as the healing of a negative amount asks it;
// the product is taken in 64 bits and wraps into an int.
int PercentOf(int max, int percent)
{
	// Example: max 100 and percent 50 give 50; with percent clamped to 65536, max 100 gives 65536.
	return int(int64_t(max) * percent / 100);
}

// The damage function's result for the actor; 0 without a function or a
// result.
int CallDamageFunction(AActor *self)
{
	if (self->DamageFunction == nullptr)
		return 0;
	VMValue param(static_cast<DObject *>(self));
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	// Call reports how many results were returned; if there are none, result is not trusted and 0
	// is used.
	int returned = GlobalVMStack.Call(self->DamageFunction, &param, 1, &ret, 1);
	return returned >= 1 ? result : 0;
}

// Heals a living player, keeping player->health and the body's health equal; a max of 0 or less
// means the limit comes from the pawn and its morph state.
bool HealPlayer(AActor *actor, player_t *player, int num, int max)
{
	if (player->playerstate == EPlayerState::Dead)
		return false;
	if (max <= 0)
	{
		auto *pawn = static_cast<APlayerPawn *>(actor);
		max = pawn->GetMaxHealth(true);
		if (player->morphTics != 0)
		{
			int upgrades = pawn->stamina + pawn->BonusHealth;
			// Example: a morph without MORPH_FULLHEALTH caps at 30, or 30 plus stamina and bonus
			// health with MORPH_ADDSTAMINA. MORPH_FULLHEALTH alone takes those upgrades off the
			// full maximum.
			if (!(player->MorphStyle & MORPH_FULLHEALTH))
				max = MorphedHealth + ((player->MorphStyle & MORPH_ADDSTAMINA) ? upgrades : 0);
			else if (!(player->MorphStyle & MORPH_ADDSTAMINA))
				max -= upgrades;
		}
	}
	num = std::clamp(num, -HealLimit, HealLimit);
	// A negative amount raises health to that percentage of max and never lowers it. Example: num
	// -50 with max 100 gives 50, so health 30 becomes 50, while health 70 is left alone and false
	// is returned.
	if (num < 0)
	{
		int target = PercentOf(max, -num);
		if (player->health < target)
		{
			player->health = actor->health = target;
			return true;
		}
	}
	else if (num > 0 && player->health < max)
	{
		// The skill factor scales the heal, with 1 as the minimum. Example: num 10 at factor 0.5
		// adds 5, and num 1 at 0.5 truncates to 0 and becomes 1.
		int add = std::max(TruncToInt32(num * G_SkillProperty(SKILLP_HealthFactor)), 1);
		player->health = actor->health = std::min(player->health + add, max);
		return true;
	}
	return false;
}

// A changed view angle of a player's body is interpolated on request, so
// that the view turns smoothly instead of jumping.
void StoreViewAngle(DAngle &field, DAngle value, player_t *player, bool interpolate)
{
	// An unchanged angle is neither stored nor flagged for interpolation.
	if (value.Degrees == field.Degrees)
		return;
	field = value;
	if (player != nullptr && interpolate)
		player->cheats |= CHEAT_INTERPVIEW;
}

} // namespace

// StartHealth, when non-zero, overrides the class default. Only monsters are scaled, friendly ones
// by their own skill factor. Example: 60 at factor 0.5 gives 30, 1 at 0.5 gives 1, and 0 is
// returned unscaled.
int AActor::SpawnHealth() const
{
	int h = StartHealth != 0 ? StartHealth : ClassDefaults(this)->health;
	if (!(flags3 & MF3_ISMONSTER) || h == 0)
		return h;
	double factor = G_SkillProperty((flags & MF_FRIENDLY) ? SKILLP_FriendlyHealth : SKILLP_MonsterHealth);
	return std::max(TruncToInt32(h * factor), 1);
}

// Dead actors are never healed. For non-players the max argument is ignored and SpawnHealth is the
// limit. Example: health 80 plus 30 stops at 100.
bool P_GiveBody(AActor *actor, int num, int max)
{
	if (actor->health <= 0)
		return false;
	if (actor->player != nullptr)
		return HealPlayer(actor, actor->player, num, max);
	max = actor->SpawnHealth();
	num = std::clamp(num, -HealLimit, HealLimit);
	if (num < 0)
	{
		int target = PercentOf(max, -num);
		if (actor->health < target)
		{
			actor->health = target;
			return true;
		}
		return false;
	}
	if (actor->health < max)
	{
		actor->health = std::min(actor->health + num, max);
		return true;
	}
	return false;
}

FState *AActor::GetRaiseState()
{
	if (!(flags & MF_CORPSE))
		return nullptr;
	// A state with infinite tics counts as raisable; any other current state must carry bCanRaise.
	if (tics != -1 && (curstate == nullptr || !(curstate->FlagBits & FState::bCanRaise)))
		return nullptr;
	if (IsKindOf(RUNTIME_CLASS(APlayerPawn)))
		return nullptr;
	return FindState(FName("Raise"));
}

void AActor::Revive()
{
	const AActor *def = ClassDefaults(this);
	// MF_NOSECTOR and MF_NOBLOCKMAP decide how the actor is linked, so it is unlinked under the
	// old flags and relinked under the new ones, and only when they differ.
	bool relink = ((flags ^ def->flags) & (MF_NOSECTOR | MF_NOBLOCKMAP)) != 0;
	FLinkContext ctx;
	if (relink)
		UnlinkFromWorld(&ctx);
	flags = def->flags;
	if (relink)
		LinkToWorld(&ctx);
	flags2 = def->flags2;
	flags3 = def->flags3;
	flags4 = def->flags4;
	flags5 = def->flags5;
	flags6 = def->flags6;
	flags7 = def->flags7;
	if (SpawnFlags & MapFriendly)
		flags |= MF_FRIENDLY;
	DamageType = def->DamageType;
	health = SpawnHealth();
	target = nullptr;
	lastenemy = nullptr;
	if (CountsAsKill(this))
		level.total_monsters++;
	E_WorldThingRevived(this);
}

// Returns true only if the actor died. Damage repeats while it still lowers health. If the actor
// survives, its shootable, invulnerable and dormant flags are restored.
bool AActor::Massacre()
{
	if (health <= 0)
		return false;
	uint32_t savedflags = flags, savedflags2 = flags2;
	flags |= MF_SHOOTABLE;
	flags2 &= ~(MF2_INVULNERABLE | MF2_DORMANT);
	for (;;)
	{
		int before = health;
		P_DamageMobj(this, nullptr, nullptr, MassacreDamage, FName("Massacre"));
		if (health <= 0)
			return true;
		if (health == before)
			break;
	}
	flags = savedflags;
	flags2 = savedflags2;
	return false;
}

// A negative Damage means the damage function decides. Example: mask 7, add 1 and Damage 3 give 3
// to 24; mask 0 gives add times Damage.
int AActor::GetMissileDamage(int mask, int add)
{
	if (Damage < 0)
		return CallDamageFunction(this);
	if (mask == 0)
		return add * Damage;
	return ((pr_missiledamage() & mask) + add) * Damage;
}

int AActor::ApplyDamageFactor(FName type, int damage) const
{
	// Example: damage 10 with DamageFactor 0.5 gives 5. Results below 1 skip the per-type factors
	// and are returned as they are.
	int d = TruncToInt32(damage * DamageFactor);
	if (d >= 1)
		d = DamageTypeDefinition::ApplyMobjDamageFactor(d, type,
		    static_cast<PClassActor *>(GetClass())->DamageFactors);
	return d;
}

int AActor::DoSpecialDamage(AActor *victim, int damage, FName)
{
	player_t *p = victim->player;
	if (p == nullptr)
		return damage;
	// Returns -1 for a god-moded player's own body when the damage is under 1000.
	if (p->mo == victim && damage < 1000 && (p->cheats & (CHEAT_GODMODE | CHEAT_GODMODE2)))
		return -1;
	if (PoisonDamage > 0 && PoisonDuration == int(0x80000000u))
	{
		AActor *poisoner = target;
		P_PoisonPlayer(p, this, poisoner, PoisonDamage);
		// The player is poisoned and the direct damage is halved, e.g. 9 becomes 4.
		return damage >> 1;
	}
	return damage;
}

int AActor::TakeSpecialDamage(AActor *inflictor, AActor *, int damage, FName &damagetype)
{
	// damagetype is a reference, so replacing it with the inflictor's DeathType changes the type
	// the caller sees. -1 is returned when no death state fits the resulting type.
	if (FindState(FName("Death"), true) != nullptr || !HasSpecialDeathStates() || damagetype == FName("Massacre"))
		return damage;
	if (inflictor != nullptr && inflictor->DeathType != NAME_None)
		damagetype = inflictor->DeathType;
	if (damagetype == FName("Ice"))
	{
		if (FindState(FName("Death"), damagetype, true) != nullptr)
			return damage;
		// An ice hit without its own death state falls back to GenericFreezeDeath, except when
		// autofreeze is off, the actor refuses ice deaths, or it is neither a player nor a
		// monster.
		if (deh.NoAutofreeze || (flags4 & MF4_NOICEDEATH) || (player == nullptr && !(flags3 & MF3_ISMONSTER)))
			return -1;
		return FindState(FName("GenericFreezeDeath")) != nullptr ? damage : -1;
	}
	return FindState(FName("Death"), damagetype) != nullptr ? damage : -1;
}

void AActor::ClearCounters()
{
	// Each counted flag is cleared along with its level total, so a second call takes nothing off
	// again. A kill is uncounted only while the actor still lives.
	if (CountsAsKill(this) && health > 0)
	{
		level.total_monsters--;
		flags &= ~MF_COUNTKILL;
	}
	if (flags & MF_COUNTITEM)
	{
		level.total_items--;
		flags &= ~MF_COUNTITEM;
	}
	if (flags5 & MF5_COUNTSECRET)
	{
		level.total_secrets--;
		flags5 &= ~MF5_COUNTSECRET;
	}
}

void AActor::Howl()
{
	FSoundID howl = *static_cast<FSoundID *>(ScriptVar(FName("HowlSound"), TypeSound));
	// The howl is not restarted while that same sound is already playing on the body channel.
	if (!S_IsActorPlayingSomething(this, ChannelBody, howl))
		S_Sound(this, ChannelBody, howl, 1, ATTN_NORM);
}

void AActor::PlayActiveSound()
{
	if (ActiveSound.GetIndex() != 0 && !S_IsActorPlayingSomething(this, ChannelVoice, FSoundID(-1)))
		S_Sound(this, ChannelVoice, ActiveSound, 1, (flags3 & MF3_FULLVOLACTIVE) ? 0.f : 1.001f);
}

void AActor::SetShade(uint32_t rgb)
{
	rgb &= 0xFFFFFF;
	// The low 24 bits hold the color and the top byte holds the index ColorMatcher picks for it;
	// for example, 0xFF8000 keeps FF, 80 and 00 as its red, green and blue.
	fillcolor = rgb | (uint32_t(ColorMatcher.Pick((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)) << 24);
}

void AActor::SetShade(int r, int g, int b)
{
	SetShade(uint32_t((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF)));
}

void AActor::SetPitch(DAngle p, bool interpolate, bool alwaysclamp)
{
	// Players are clamped to their own pitch limits; other actors are clamped to ±89 only when
	// alwaysclamp is set.
	if (player != nullptr)
		p = DAngle(std::clamp(p.Degrees, player->MinPitch, player->MaxPitch));
	else if (alwaysclamp)
		p = DAngle(std::clamp(p.Degrees, -89., 89.));
	StoreViewAngle(pitch, p, player, interpolate);
}

void AActor::SetAngle(DAngle a, bool interpolate)
{
	StoreViewAngle(angle, a, player, interpolate);
}

void AActor::SetRoll(DAngle r, bool interpolate)
{
	StoreViewAngle(roll, r, player, interpolate);
}

void AActor::SetTranslation(FName trname)
{
	// An empty name restores the class default, and a name that is not found leaves Translation
	// unchanged.
	if (trname.GetChars()[0] == 0)
	{
		Translation = ClassDefaults(this)->Translation;
		return;
	}
	int tnum = R_FindCustomTranslation(trname);
	if (tnum >= 0)
		Translation = uint32_t(tnum);
}

double AActor::GetBobOffset(double ticfrac) const
{
	if (!(flags2 & MF2_FLOATBOB))
		return 0;
	// At 5.625 degrees per tic the bob repeats every 64 tics and peaks 8 units up; for example,
	// phase plus time of 16 gives 90 degrees and an offset of 8.
	return 8 * DAngle((FloatBobPhase + level.maptime + ticfrac) * 5.625).Sin();
}

bool AActor::Slam(AActor *thing)
{
	flags &= ~MF_SKULLFLY;
	Vel = DVector3(0, 0, 0);
	if (health <= 0)
		return false;
	if (flags2 & MF2_DORMANT)
	{
		SetIdle();
		// A dormant slammer goes idle and stays in that state indefinitely, since its tics are -1.
		tics = -1;
		return false;
	}
	// Example: Damage 2 deals 2 to 16, as 1 to 8 times Damage.
	int dam = Damage >= 0 ? ((pr_missiledamage() & 7) + 1) * Damage : CallDamageFunction(this);
	int dealt = P_DamageMobj(thing, this, this, dam, FName("Melee"));
	P_TraceBleed(dealt > 0 ? dealt : dam, thing, this);
	// The damage call can destroy this actor, so nothing more is done with it. Slam returns false
	// on every path.
	if (ObjFlags & ObjDestroyed)
		return false;
	if (health > 0)
	{
		if (SeeState != nullptr)
			SetState(SeeState);
		else
			SetIdle();
	}
	return false;
}

void AActor::RestoreSpecialPosition()
{
	FLinkContext ctx;
	UnlinkFromWorld(&ctx);
	pos.X = SpawnPoint.X;
	pos.Y = SpawnPoint.Y;
	LinkToWorld(&ctx, true);
	// Z is first set on the floor plane at the spawn spot, so that the floor and ceiling lookup
	// runs from there.
	pos.Z = Sector->floorplane.ZatPoint(pos.X, pos.Y);
	P_FindFloorCeiling(this, FLOORCEIL_SPAWNPOS | FLOORCEIL_NOPORTALS);

	if (flags & MF_SPAWNCEILING)
	{
		// For ceiling spawners, SpawnPoint.Z is the distance below the ceiling.
		pos.Z = ceilingz - Height - SpawnPoint.Z;
	}
	else if (flags2 & MF2_SPAWNFLOAT)
	{
		double space = ceilingz - Height - floorz;
		if (space > FloatSpace)
			pos.Z = floorz + FloatBase + (pr_restore() & 255) * (space - FloatBase) / 256;
		else
			pos.Z = floorz;
	}
	else
	{
		pos.Z = floorz + SpawnPoint.Z;
	}

	// A second lookup in the same sector, covering 3D floors only, refines floorz and ceilingz
	// before the clamps below.
	P_FindFloorCeiling(this, FLOORCEIL_SAMESECTOR | FLOORCEIL_3DONLY | FLOORCEIL_3DLIMIT);
	if (pos.Z < floorz)
		pos.Z = floorz;
	if ((flags & MF_SOLID) && pos.Z + Height > ceilingz)
		pos.Z = ceilingz - Height;

	// No interpolation from the old spot to the restored one.
	Prev = pos;
	PrevAngles = {pitch, angle, roll};
	PrevPortalGroup = Sector != nullptr ? Sector->PortalGroup : 0;
}
