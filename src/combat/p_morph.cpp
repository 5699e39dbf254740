// Player morphing: a new pawn of the morph class takes the player, its
// inventory and every pointer to the old pawn, which waits hidden in place
// until the morph is undone.

#include "combat/p_morph.h"

#include "actors/info.h"
#include "mapspecials/portal.h"
#include "platform/i_timer.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_map.h"
#include "video/gi.h"

namespace
{

// A blocked undo tries again after two seconds.
constexpr int UnmorphRetryTics = 2 * TICRATE;
// The flash of a player's return appears this far in front of it.
constexpr double ExitFlashDistance = 20;
// Any of these ways of undoing counts as a standard one, which an
// invulnerable player may use on himself.
constexpr int StandardUndo = MRF_UNDOBYTOMEOFPOWER | MRF_UNDOBYCHAOSDEVICE | MORPH_UNDOBYTIMEOUT;

FVirtualSlot EndEffectSlot = {"EndEffect"};
FVirtualSlot InitEffectSlot = {"InitEffect"};

// Runs the powerup hook of the slot on every powerup of the chain.
void CallPowerupHooks(AInventory *item, FVirtualSlot &slot)
{
	PClass *powerup = PClass::FindClass(NAME_Powerup);
	if (powerup == nullptr)
		return;
	for (; item != nullptr; item = item->Inv)
	{
		if (!item->IsKindOf(powerup))
			continue;
		if (VMFunction *func = FindScriptOverride(item, powerup, slot))
			CallOverride(func, item);
	}
}

PClassActor *FlashOrTeleportFog(PClassActor *flash)
{
	return flash != nullptr ? flash : PClass::FindActor("TeleportFog");
}

AActor *SpawnFlash(PClassActor *flash, const DVector3 &pos)
{
	return flash != nullptr ? AActor::StaticSpawn(flash, pos, ALLOW_REPLACE) : nullptr;
}

// Depletes or destroys every item of the pawn of the named class or a
// subclass; the chain may lose the item on the way.
void DepleteItemsOfKind(AActor *owner, FName kind)
{
	PClass *cls = PClass::FindClass(kind);
	if (cls == nullptr)
		return;
	AInventory *next = nullptr;
	for (AInventory *item = owner->Inv; item != nullptr; item = next)
	{
		next = item->Inv;
		if (item->IsKindOf(cls))
			item->DepleteOrDestroy();
	}
}

void DestroyItemsOfKind(AActor *owner, FName kind)
{
	PClass *cls = PClass::FindClass(kind);
	if (cls == nullptr)
		return;
	AInventory *next = nullptr;
	for (AInventory *item = owner->Inv; item != nullptr; item = next)
	{
		next = item->Inv;
		if (item->IsKindOf(cls))
			item->Destroy();
	}
}

// The weapons of the morph form go when the player leaves it.
void DropMorphWeapons(player_t *player, APlayerPawn *oldpawn, APlayerPawn *morphed, AWeapon *morphweapon,
    bool loseActual)
{
	if (player->PremorphWeapon != nullptr)
		player->PremorphWeapon->PostMorphWeapon();
	else
		player->ReadyWeapon = player->PendingWeapon = nullptr;
	if (loseActual)
	{
		// Take away the weapon the morph class gave, not what is in hand.
		PClassActor *cls = PClass::FindActor(morphed->MorphWeapon);
		if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AWeapon)))
			return;
		for (AInventory *item = oldpawn->Inv; item != nullptr; item = item->Inv)
		{
			if (item->GetClass() != cls)
				continue;
			auto *weapon = static_cast<AWeapon *>(item);
			if (!weapon->GivenAsMorphWeapon)
				return;
			if (weapon->SisterWeapon != nullptr)
				weapon->SisterWeapon->Destroy();
			weapon->Destroy();
			return;
		}
		return;
	}
	if (morphweapon != nullptr)
	{
		if (morphweapon->SisterWeapon != nullptr)
			morphweapon->SisterWeapon->Destroy();
		morphweapon->Destroy();
	}
}

// The slot armour's fifth slot is the pawn class's first armour value.
void ResetOrsekArmor(APlayerPawn *pawn)
{
	AInventory *armor = pawn->FindInventory(NAME_OrsekArmor);
	if (armor == nullptr)
		return;
	// Any other type of "Slots" stops with the field lookup's error rather
	// than a write past the field. The type table is rebuilt with the
	// classes, so the array type is asked for each time.
	auto *slots = static_cast<double *>(armor->ScriptVar(FName("Slots"), NewArray(TypeFloat64, 5)));
	slots[4] = pawn->OrsekArmor[0];
}

} // namespace

void EndAllPowerupEffects(AInventory *item)
{
	CallPowerupHooks(item, EndEffectSlot);
}

void InitAllPowerupEffects(AInventory *item)
{
	CallPowerupHooks(item, InitEffectSlot);
}

bool P_MorphPlayer(player_t *activator, player_t *p, PClassActor *spawntype, int duration, int style,
    PClassActor *enterFlash, PClassActor *exitFlash)
{
	if (p == nullptr)
		return false;
	APlayerPawn *actor = p->mo;
	if (actor == nullptr || (actor->flags3 & MF3_DONTMORPH))
		return false;
	if ((actor->flags2 & MF2_INVULNERABLE) && (p != activator || !(style & MRF_WHENINVULNERABLE)))
		return false;
	if (p->morphTics != 0)
	{
		// Morphed again into the same form: a form that may grow stronger
		// does, while the morph is not fresh.
		const int limit = duration != 0 ? duration - TICRATE : MORPHTICS - TICRATE;
		PClassActor *tome = PClass::FindActor(NAME_PowerWeaponLevel2);
		if (actor->GetClass() == spawntype && (actor->PlayerFlags & PPF_CANSUPERMORPH) && p->morphTics < limit &&
		    tome != nullptr && actor->FindInventory(tome, true) == nullptr)
			actor->GiveInventoryType(tome);
		return false;
	}
	if (p->health <= 0 || spawntype == nullptr || !spawntype->InheritsFrom(RUNTIME_CLASS(APlayerPawn)) ||
	    spawntype == actor->GetClass())
		return false;

	auto *morphed = static_cast<APlayerPawn *>(AActor::StaticSpawn(spawntype, actor->pos, NO_REPLACE));
	if (morphed == nullptr)
		return false;
	EndAllPowerupEffects(actor->Inv);
	DObject::StaticPointerSubstitution(actor, morphed);
	if ((style & MRF_TRANSFERTRANSLATION) && !(morphed->flags2 & MF2_DONTTRANSLATE))
		morphed->Translation = actor->Translation;
	if ((style & MRF_NEWTIDBEHAVIOUR) && actor->tid != 0)
	{
		morphed->tid = actor->tid;
		morphed->AddToHash();
		actor->RemoveFromHash();
	}
	morphed->angle = actor->angle;
	morphed->target = actor->target;
	morphed->tracer = actor->tracer;
	morphed->FriendPlayer = actor->FriendPlayer;
	morphed->DesignatedTeam = actor->DesignatedTeam;
	morphed->Score = actor->Score;
	morphed->alternative = actor;
	p->PremorphWeapon = p->ReadyWeapon;
	// JUSTHIT stands for: the old pawn was invisible.
	morphed->special2 = int(actor->flags & ~MF_JUSTHIT);
	if (actor->renderflags & RF_INVISIBLE)
		morphed->special2 |= MF_JUSTHIT;
	morphed->player = p;
	if (morphed->ViewHeight > p->viewheight && p->deltaviewheight == 0)
		p->deltaviewheight = (morphed->ViewHeight + p->crouchviewdelta - p->viewheight) / 8;
	morphed->flags |= actor->flags & (MF_SHADOW | MF_NOGRAVITY);
	morphed->flags2 |= actor->flags2 & MF2_FLY;
	morphed->flags3 |= actor->flags3 & MF3_GHOST;

	AActor *flash = SpawnFlash(FlashOrTeleportFog(enterFlash), actor->pos + DVector3(0, 0, gameinfo.telefogheight));
	actor->player = nullptr;
	actor->alternative = morphed;
	actor->flags &= ~(MF_SOLID | MF_SHOOTABLE);
	actor->flags |= MF_UNMORPHED;
	actor->renderflags |= RF_INVISIBLE;
	p->morphTics = duration != 0 ? duration : MORPHTICS;
	p->MorphedPlayerClass = spawntype;
	p->MorphStyle = style;
	p->MorphExitFlash = FlashOrTeleportFog(exitFlash);
	p->health = morphed->health;
	p->mo = morphed;
	p->Vel.X = p->Vel.Y = 0;
	morphed->ObtainInventory(actor);
	// Armour does not survive the change of body.
	DepleteItemsOfKind(morphed, NAME_Armor);
	InitAllPowerupEffects(morphed->Inv);
	morphed->ActivateMorphWeapon();
	if (p->camera == actor)
		p->camera = morphed;
	morphed->ScoreIcon = actor->ScoreIcon;
	if (flash != nullptr)
		flash->target = p->mo;
	return true;
}

bool P_UndoPlayerMorph(player_t *activator, player_t *player, int unmorphflag, bool force)
{
	if (player == nullptr)
		return false;
	APlayerPawn *pmo = player->mo;
	if (pmo == nullptr || pmo->alternative == nullptr)
		return false;
	auto *mo = static_cast<APlayerPawn *>(pmo->alternative.Get());
	if (pmo->flags2 & MF2_INVULNERABLE)
	{
		if (player != activator || (!(player->MorphStyle & MRF_WHENINVULNERABLE) && !(unmorphflag & StandardUndo)))
			return false;
	}

	mo->SetOrigin(pmo->pos, false);
	mo->flags |= MF_SOLID;
	pmo->flags &= ~MF_SOLID;
	if (!force && !P_TestMobjLocation(mo))
	{
		mo->flags &= ~MF_SOLID;
		pmo->flags |= MF_SOLID;
		player->morphTics = UnmorphRetryTics;
		return false;
	}

	mo->target = pmo->target;
	mo->tracer = pmo->tracer;
	pmo->player = nullptr;
	mo->alternative = pmo->alternative = nullptr;

	DestroyItemsOfKind(pmo, FName("PowerMorph"));
	EndAllPowerupEffects(pmo->Inv);
	mo->ObtainInventory(pmo);
	DObject::StaticPointerSubstitution(pmo, mo);
	if ((player->MorphStyle & MRF_NEWTIDBEHAVIOUR) && pmo->tid != 0)
	{
		mo->tid = pmo->tid;
		mo->AddToHash();
	}
	mo->angle = pmo->angle;
	mo->player = player;
	mo->reactiontime = 18;
	mo->flags = uint32_t(pmo->special2) & ~MF_JUSTHIT;
	mo->Vel.X = mo->Vel.Y = 0;
	player->Vel.X = player->Vel.Y = 0;
	mo->Vel.Z = pmo->Vel.Z;
	mo->floorz = pmo->floorz;
	if (!(pmo->special2 & MF_JUSTHIT))
		mo->renderflags &= ~RF_INVISIBLE;
	mo->flags = (mo->flags & ~(MF_SHADOW | MF_NOGRAVITY)) | (pmo->flags & (MF_SHADOW | MF_NOGRAVITY));
	mo->flags2 = (mo->flags2 & ~MF2_FLY) | (pmo->flags2 & MF2_FLY);
	mo->flags3 = (mo->flags3 & ~MF3_GHOST) | (pmo->flags3 & MF3_GHOST);
	mo->Score = pmo->Score;
	InitAllPowerupEffects(mo->Inv);

	PClassActor *exitFlash = player->MorphExitFlash;
	const bool loseActual = (player->MorphStyle & MRF_LOSEACTUALWEAPON) != 0;
	const bool undobydeathsaves = (player->MorphStyle & MRF_UNDOBYDEATHSAVES) != 0;
	player->morphTics = 0;
	player->MorphedPlayerClass = nullptr;
	player->MorphExitFlash = nullptr;
	player->viewheight = mo->ViewHeight;
	player->MorphStyle = 0;
	if (AInventory *level2 = mo->FindInventory(NAME_PowerWeaponLevel2, true))
		level2->Destroy();

	if (undobydeathsaves || player->health > 0)
		mo->health = player->health = mo->SpawnHealth();
	else
		mo->health = player->health;
	player->mo = mo;
	if (player->camera == pmo)
		player->camera = mo;

	if (exitFlash != nullptr)
	{
		const DVector2 spot = P_GetOffsetPosition(pmo->pos.X, pmo->pos.Y, ExitFlashDistance * mo->angle.Cos(),
		    ExitFlashDistance * mo->angle.Sin());
		AActor *flash =
		    AActor::StaticSpawn(exitFlash, DVector3(spot, pmo->pos.Z + gameinfo.telefogheight), ALLOW_REPLACE);
		if (flash != nullptr)
			flash->target = mo;
	}
	mo->SetupWeaponSlots();

	AWeapon *morphweapon = player->ReadyWeapon;
	DropMorphWeapons(player, mo, pmo, morphweapon, loseActual);
	pmo->Destroy();
	ResetOrsekArmor(mo);
	return true;
}
