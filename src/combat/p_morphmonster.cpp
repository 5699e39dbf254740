// Monster morphing: the monster is hidden in place and a morphed body takes
// its thing ID, special and pointers for a random time. Also what the
// death of a morphed player or monster does to the morph.

#include "combat/a_morphedmonster.h"

#include "actors/actions/actionargs.h"
#include "actors/info.h"
#include "combat/p_enemy.h"
#include "combat/p_morph.h"
#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/p_map.h"
#include "video/gi.h"

namespace
{

// Turns a monster into a morphed body and back. P_MorphMonster spawns the body at the monster's
// spot, moves every pointer, the thing ID, special and args onto it, and leaves the monster
// invisible, non-solid and flagged MF_UNMORPHED, with its flags kept in SavedFlags. Each tick the
// body calls P_UpdateMorphedMonster, which from UnmorphTime on tries P_UndoMonsterMorph; that puts
// the monster back, substitutes pointers again and destroys the body, or delays the next try if
// the spot is blocked. An UnmorphTime of 0 stops any return. P_MorphedDeath decides whether a
// dying player or morphed monster is restored.
FRandom pr_morphmonst("MorphMonster");
// A blocked return tries again after five seconds.
constexpr int MonsterUnmorphRetryTics = 175;

// The TeleportFog lookup may itself fail, and then no flash spawns.
PClassActor *TeleportFogUnless(PClassActor *flash)
{
	return flash != nullptr ? flash : PClass::FindActor("TeleportFog");
}

// The flash rises by the game's telefog height; null when there is no class or the spawn fails.
AActor *SpawnMorphFlash(PClassActor *flash, const DVector3 &pos, AActor *target)
{
	if (flash == nullptr)
		return nullptr;
	AActor *spawned = AActor::StaticSpawn(flash, pos + DVector3(0, 0, gameinfo.telefogheight), ALLOW_REPLACE);
	if (spawned != nullptr)
		spawned->target = target;
	return spawned;
}

// The spawned body is cast to AMorphedMonster, so only subclasses of MorphedMonster pass; if that
// base class is missing, every type is rejected.
bool IsMorphedMonsterClass(PClassActor *cls)
{
	PClass *base = PClass::FindClass(NAME_MorphedMonster);
	return cls != nullptr && base != nullptr && cls->InheritsFrom(base);
}

// Sums of level times wrap as the 32-bit counters they are.
int AddTics(int time, int tics)
{
	// Adding as unsigned makes an overflow wrap instead of being undefined signed overflow.
	return int(uint32_t(time) + uint32_t(tics));
}

} // namespace

IMPLEMENT_CLASS(AMorphedMonster, false, true)
IMPLEMENT_POINTERS_START(AMorphedMonster)
IMPLEMENT_POINTER(UnmorphedMe)
IMPLEMENT_POINTERS_END

void AMorphedMonster::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "unmorphedme", UnmorphedMe, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "unmorphtime", UnmorphTime, static_cast<int *>(nullptr));
	::Serialize(arc, "morphstyle", MorphStyle, static_cast<int *>(nullptr));
	::Serialize(arc, "morphexitflash", MorphExitFlash, static_cast<PClassActor **>(nullptr));
	::Serialize(arc, "flagsave", SavedFlags, static_cast<uint32_t *>(nullptr));
}

// While the hidden monster is still linked it dies with the body; P_UndoMonsterMorph clears
// UnmorphedMe first so the monster it brings back survives.
void AMorphedMonster::OnDestroy()
{
	if (UnmorphedMe != nullptr)
		UnmorphedMe->Destroy();
	Super::OnDestroy();
}

void AMorphedMonster::Tick()
{
	// A return destroys this body: nothing of it may run after.
	if (!P_UpdateMorphedMonster(this))
		Super::Tick();
}

void AMorphedMonster::Die(AActor *source, AActor *inflictor, int dmgflags)
{
	Super::Die(source, inflictor, dmgflags);
	AActor *hidden = UnmorphedMe;
	if (hidden != nullptr && (hidden->flags & MF_UNMORPHED))
	{
		// The hidden monster dies with its body: its kill counts and its
		// special runs, then it is removed.
		hidden->health = health;
		hidden->CallDie(source, inflictor, dmgflags);
	}
}

bool P_MorphMonster(AActor *actor, PClassActor *spawntype, int duration, int style, PClassActor *enterFlash,
    PClassActor *exitFlash)
{
	if (actor == nullptr || actor->player != nullptr || spawntype == nullptr)
		return false;
	if ((actor->flags3 & MF3_DONTMORPH) || !(actor->flags3 & MF3_ISMONSTER))
		return false;
	if (!IsMorphedMonsterClass(spawntype))
		return false;

	auto *morphed = static_cast<AMorphedMonster *>(AActor::StaticSpawn(spawntype, actor->pos, NO_REPLACE));
	if (morphed == nullptr)
		return false;
	DObject::StaticPointerSubstitution(actor, morphed);
	if ((style & MRF_TRANSFERTRANSLATION) && !(morphed->flags2 & MF2_DONTTRANSLATE))
		morphed->Translation = actor->Translation;
	morphed->tid = actor->tid;
	morphed->angle = actor->angle;
	morphed->Alpha = actor->Alpha;
	morphed->RenderStyle = actor->RenderStyle;
	morphed->Score = actor->Score;
	morphed->UnmorphedMe = actor;
	const int tics = duration != 0 ? duration : MORPHTICS;
	// The default time plus 0 to 255 random tics: at maptime 1000 with duration 0, the return
	// falls between tic 2400 and 2655.
	morphed->UnmorphTime = AddTics(AddTics(level.maptime, tics), pr_morphmonst() & 255);
	morphed->MorphStyle = style;
	morphed->MorphExitFlash = TeleportFogUnless(exitFlash);
	// MF_JUSTHIT is reused in SavedFlags to record that the monster was invisible, so the undo can
	// keep it hidden.
	morphed->SavedFlags = actor->flags & ~MF_JUSTHIT;
	morphed->special = actor->special;
	for (int i = 0; i < 5; i++)
		morphed->args[i] = actor->args[i];
	morphed->CopyFriendliness(actor, true, true);
	morphed->flags |= actor->flags & MF_SHADOW;
	morphed->flags3 |= actor->flags3 & MF3_GHOST;
	if (actor->renderflags & RF_INVISIBLE)
		morphed->SavedFlags |= MF_JUSTHIT;
	// The body takes the thing ID's hash entry, so ID lookups find it and not the hidden monster.
	morphed->AddToHash();
	actor->RemoveFromHash();
	// The special lives only on the body while morphed; the undo copies it back.
	actor->special = 0;
	actor->renderflags |= RF_INVISIBLE;
	actor->flags &= ~(MF_SOLID | MF_SHOOTABLE);
	actor->flags |= MF_UNMORPHED;
	SpawnMorphFlash(TeleportFogUnless(enterFlash), actor->pos, morphed);
	return true;
}

bool P_UndoMonsterMorph(AMorphedMonster *beast, bool force)
{
	AActor *actor = beast->UnmorphedMe;
	// A zero UnmorphTime marks a body that must not return.
	if (beast->UnmorphTime == 0 || actor == nullptr)
		return false;
	if ((beast->flags3 & MF3_STAYMORPHED) || (actor->flags3 & MF3_STAYMORPHED))
		return false;

	actor->SetOrigin(beast->pos, false);
	actor->flags |= MF_SOLID;
	beast->flags &= ~MF_SOLID;
	// TOUCHY is cleared only for the fit test and saved so that a blocked return restores it
	// unchanged.
	const uint32_t beastflags6 = beast->flags6;
	beast->flags6 &= ~MF6_TOUCHY;
	// Without force the monster must fit where the body stands; if it doesn't, the next try comes
	// MonsterUnmorphRetryTics later.
	if (!force && !P_TestMobjLocation(actor))
	{
		actor->flags &= ~MF_SOLID;
		beast->flags |= MF_SOLID;
		beast->flags6 = beastflags6;
		beast->UnmorphTime = AddTics(level.maptime, MonsterUnmorphRetryTics);
		return false;
	}
	actor->angle = beast->angle;
	actor->target = beast->target;
	actor->FriendPlayer = beast->FriendPlayer;
	// Friendliness and shadow come from the body, which may have changed them; the invisibility
	// marker is dropped.
	actor->flags = beast->SavedFlags & ~(MF_JUSTHIT | MF_FRIENDLY | MF_SHADOW);
	actor->flags |= beast->flags & (MF_FRIENDLY | MF_SHADOW);
	actor->flags3 = (actor->flags3 & ~(MF3_NOSIGHTCHECK | MF3_HUNTPLAYERS | MF3_GHOST)) |
	                (beast->flags3 & (MF3_NOSIGHTCHECK | MF3_HUNTPLAYERS | MF3_GHOST));
	actor->flags4 = (actor->flags4 & ~MF4_NOHATEPLAYERS) | (beast->flags4 & MF4_NOHATEPLAYERS);
	if (!(beast->SavedFlags & MF_JUSTHIT))
		actor->renderflags &= ~RF_INVISIBLE;
	// The monster returns at full spawn health, whatever damage the body took.
	actor->health = actor->SpawnHealth();
	actor->Vel = beast->Vel;
	actor->tid = beast->tid;
	actor->special = beast->special;
	actor->Score = beast->Score;
	for (int i = 0; i < 5; i++)
		actor->args[i] = beast->args[i];
	actor->AddToHash();
	// Cleared before the pointer substitution and Destroy, so OnDestroy does not take the returned
	// monster with it.
	beast->UnmorphedMe = nullptr;
	DObject::StaticPointerSubstitution(beast, actor);
	// Read before Destroy, after which the body may not be touched.
	PClassActor *exitFlash = beast->MorphExitFlash;
	const DVector3 spot = beast->pos;
	beast->Destroy();
	SpawnMorphFlash(exitFlash, spot, actor);
	return true;
}

bool P_UpdateMorphedMonster(AMorphedMonster *beast)
{
	// Until its time the body keeps ticking as itself.
	if (beast->UnmorphTime == 0 || level.maptime < beast->UnmorphTime)
		return false;
	return P_UndoMonsterMorph(beast, false);
}

// On a restore, writes the new body, the morph style and the health the dying body had; false
// leaves the morphed body dead.
bool P_MorphedDeath(AActor *actor, AActor **morphed, int *morphedstyle, int *morphedhealth)
{
	player_t *player = actor->player;
	if (player != nullptr && player->morphTics != 0 && (player->MorphStyle & MRF_UNDOBYDEATH) &&
	    player->mo != nullptr && player->mo->alternative != nullptr)
	{
		const int style = player->MorphStyle;
		const int health = actor->health;
		// With MRF_UNDOBYDEATHFORCED the fit test is skipped; otherwise a blocked spot leaves the
		// player dead in morph form.
		if (!P_UndoPlayerMorph(player, player, 0, (style & MRF_UNDOBYDEATHFORCED) != 0))
			return false;
		*morphed = player->mo;
		*morphedstyle = style;
		*morphedhealth = health;
		return true;
	}

	auto *beast = dyn_cast<AMorphedMonster>(actor);
	if (beast == nullptr || beast->UnmorphedMe == nullptr)
		return false;
	if (beast->UnmorphTime != 0 && (beast->MorphStyle & MRF_UNDOBYDEATH))
	{
		// Kept before the undo, which clears UnmorphedMe.
		AActor *hidden = beast->UnmorphedMe;
		const int style = beast->MorphStyle;
		const int health = beast->health;
		if (P_UndoMonsterMorph(beast, (style & MRF_UNDOBYDEATHFORCED) != 0))
		{
			*morphed = hidden;
			*morphedstyle = style;
			*morphedhealth = health;
			return true;
		}
	}
	if (beast->UnmorphedMe->flags4 & MF4_BOSSDEATH)
	{
		// A boss still counts when it dies in another form.
		beast->UnmorphedMe->health = 0;
		A_BossDeath(beast->UnmorphedMe);
	}
	// Marks the dead body so P_UndoMonsterMorph never brings the monster back.
	beast->flags3 |= MF3_STAYMORPHED;
	return false;
}

// bool A_Morph(class<Actor> type, int duration, int flags, class<Actor> enter_flash, class<Actor> exit_flash)
ACTOR_NATIVE(A_Morph)
{
	AActor *self = a.Self();
	PClassActor *type = a.Class(1);
	bool morphed = false;
	// Players accept only player pawn classes and other actors only morphed monster classes; any
	// other type returns false.
	if (self->player != nullptr)
	{
		if (type != nullptr && type->InheritsFrom(RUNTIME_CLASS(APlayerPawn)))
			morphed = P_MorphPlayer(self->player, self->player, type, a.Int(2), a.Int(3), a.Class(4), a.Class(5));
	}
	else if (IsMorphedMonsterClass(type))
		morphed = P_MorphMonster(self, type, a.Int(2), a.Int(3), a.Class(4), a.Class(5));
	return NativeReturn(rets, numrets, morphed);
}

// bool MorphMonster(class<Actor> spawntype, int duration, int style, class<Actor> enter_flash, class<Actor> exit_flash)
ACTOR_NATIVE(MorphMonster)
{
	return NativeReturn(rets, numrets, P_MorphMonster(a.Self(), a.Class(1), a.Int(2), a.Int(3), a.Class(4), a.Class(5)));
}

// These fields are exposed to scripts under the same names.
DEFINE_FIELD_RECORD(AMorphedMonster, AMorphedMonster, UnmorphedMe, UnmorphedMe, 0);
DEFINE_FIELD_RECORD(AMorphedMonster, AMorphedMonster, UnmorphTime, UnmorphTime, 0);
DEFINE_FIELD_RECORD(AMorphedMonster, AMorphedMonster, MorphStyle, MorphStyle, 0);
DEFINE_FIELD_RECORD(AMorphedMonster, AMorphedMonster, MorphExitFlash, MorphExitFlash, 0);
