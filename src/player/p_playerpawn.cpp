// The player's pawn: its share of the actor's life cycle and the queries
// the rest of the engine asks of a player's body.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "actors/worldimports.h"
#include "combat/p_enemy.h"
#include "gameflow/d_dmflags.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "resourcefiles/w_wad.h"

namespace
{

// Implements the player pawn's share of the actor life cycle (spawn, tick, death) and the
// inventory, movement, air, health and sound queries made of a player's body. Game-flow services
// such as level time, freeze state, console player, skins and intermissions are reached through
// function pointers in WorldImports.PlayerPawn, each checked for null and replaced by a neutral
// value when missing. A pawn whose player's mo is another actor acts as a voodoo doll and passes
// its death and pickups on to that body. With weapon drop enabled, a dying body drops its ready
// weapon through PlayerPawnDropWeapon.
int PlayerPawnLevelTime()
{
	return WorldImports.PlayerPawn.LevelTime != nullptr ? WorldImports.PlayerPawn.LevelTime() : 0;
}

// The thinker list of player pawns.
constexpr int STAT_PLAYER = 33;
// The sound channel of item sounds.
constexpr int PlayerPawnItemChannel = 3;

// The lump of a sprite's first frame as the crouch check looks for it:
// "A1", else "A0"; -1 when neither exists.
int PlayerPawnFrameLump(int sprite)
{
	// The unsigned compare rejects negative sprite numbers as well as numbers past the table.
	if (unsigned(sprite) >= sprites.Size())
		return -1;
	FString name;
	// Rotation 1 is tried first, then rotation 0.
	name.Format("%sA1", sprites[sprite].name);
	int lump = Wads.CheckNumForName(name.GetChars(), NAMESPACE_SPRITES);
	if (lump < 0)
	{
		name.Format("%sA0", sprites[sprite].name);
		lump = Wads.CheckNumForName(name.GetChars(), NAMESPACE_SPRITES);
	}
	return lump;
}

// The weapon drop of a dying player.
void PlayerPawnDropWeapon(APlayerPawn *pawn, AWeapon *weapon)
{
	// A weapon with its own drop list drops those items instead of itself; entries named None or
	// naming no actor class are skipped.
	if (FDropItem *drops = weapon->GetDropItems())
	{
		for (FDropItem *drop = drops; drop != nullptr; drop = drop->Next)
		{
			if (drop->Name == NAME_None)
				continue;
			PClass *type = PClass::FindClass(drop->Name);
			if (type != nullptr && type->IsKindOf(RUNTIME_CLASS(PClassActor)))
				P_DropItem(pawn->player->mo, static_cast<PClassActor *>(type), drop->Amount, drop->Probability);
		}
		return;
	}
	const AActor *plain = GetDefaultByType(RUNTIME_CLASS(AActor));
	// A weapon with a spawn state of its own drops itself. The copy takes the held amount of each
	// ammunition it gives, so holding 40 of ammo 1 sets its AmmoGive1 to 40.
	if (weapon->SpawnState != nullptr && (plain == nullptr || weapon->SpawnState != plain->SpawnState))
	{
		AActor *dropped = P_DropItem(pawn, static_cast<PClassActor *>(weapon->GetClass()), -1, 256);
		if (dropped != nullptr && dropped->IsKindOf(RUNTIME_CLASS(AWeapon)))
		{
			auto *copy = static_cast<AWeapon *>(dropped);
			if (weapon->AmmoGive1 != 0 && weapon->Ammo1 != nullptr)
				copy->AmmoGive1 = weapon->Ammo1->Amount;
			if (weapon->AmmoGive2 != 0 && weapon->Ammo2 != nullptr)
				copy->AmmoGive2 = weapon->Ammo2->Amount;
			copy->ItemFlags |= IF_IGNORESKILL;
		}
		return;
	}
	// A weapon that cannot lie on the ground leaves its ammunition. Without
	// an ammunition item the drop keeps the amount it was given.
	struct AmmoDrop
	{
		PClassActor *type;
		AInventory *held;
	} const ammo[] = {{weapon->AmmoType1, weapon->Ammo1}, {weapon->AmmoType2, weapon->Ammo2}};
	// Each ammunition type is dropped once; a missing type, or a drop that fails or is no
	// inventory item, is skipped.
	for (const AmmoDrop &drop : ammo)
	{
		if (drop.type == nullptr)
			continue;
		AActor *dropped = P_DropItem(pawn, drop.type, -1, 256);
		if (dropped == nullptr || !dropped->IsKindOf(RUNTIME_CLASS(AInventory)))
			continue;
		auto *item = static_cast<AInventory *>(dropped);
		if (drop.held != nullptr)
			item->Amount = drop.held->Amount;
		item->ItemFlags |= IF_IGNORESKILL;
	}
}

} // namespace

IMPLEMENT_CLASS(APlayerPawn, false, true)
IMPLEMENT_POINTERS_START(APlayerPawn)
IMPLEMENT_POINTER(InvFirst)
IMPLEMENT_POINTER(InvSel)
IMPLEMENT_POINTERS_END

// Constructed over the class's defaults, as every actor is.
APlayerPawn::APlayerPawn()
    : ScoreIcon(NoInit), MorphWeapon(NoInit), SoundClass(NoInit), Face(NoInit), Portrait(NoInit),
      Slot{FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit), FName(NoInit),
          FName(NoInit), FName(NoInit), FName(NoInit)}
{
}

void APlayerPawn::BeginPlay()
{
	Super::BeginPlay();
	ChangeStatNum(STAT_PLAYER);
	// FullHeight is captured from the spawned height before Tick starts scaling Height for
	// crouching.
	FullHeight = Height;

	// A body replaced by a later file never wears the crouch frames of the
	// data it replaced.
	if (crouchsprite > 0)
	{
		const int normal = SpawnState != nullptr ? PlayerPawnFrameLump(SpawnState->sprite) : -1;
		const int crouch = PlayerPawnFrameLump(crouchsprite);
		// Crouching is turned off when either first frame is missing, or when the standing frame
		// comes from a file numbered above 1 and the crouch frame does not; a standing frame in
		// file 3 with a crouch frame in file 1 clears crouchsprite.
		if (normal < 0 || crouch < 0)
			crouchsprite = 0;
		else if (Wads.GetLumpFile(normal) > 1 && Wads.GetLumpFile(crouch) <= 1)
			crouchsprite = 0;
	}
}

void APlayerPawn::PostBeginPlay()
{
	Super::PostBeginPlay();
	// Only the player's actual body sets up weapon slots and sends pitch limits.
	if (player != nullptr && player->mo == this)
	{
		SetupWeaponSlots();
		player->SendPitchLimits();
	}
	else
	{
		// A voodoo doll or a body without a player stands on its floor.
		P_FindFloorCeiling(this, 17);
		// Finds the floor, puts the pawn on it, then finds floor and ceiling again from that
		// height.
		pos.Z = floorz;
		P_FindFloorCeiling(this, 1);
	}
}

void APlayerPawn::Tick()
{
	// A living player's crouching body is FullHeight times crouchfactor, e.g. 56 × 0.5 = 28.
	// Otherwise a living pawn gets its full height back, and a dead one keeps its current height.
	if (player != nullptr && player->mo == this && player->CanCrouch() && player->playerstate != EPlayerState::Dead)
		Height = FullHeight * player->crouchfactor;
	else if (health > 0)
		Height = FullHeight;
	// Height is set before Super::Tick, so this tic's movement already uses it.
	Super::Tick();
}

void APlayerPawn::MarkPrecacheSounds() const
{
	Super::MarkPrecacheSounds();
	// Also marks the sounds of the pawn's sound class, which a skin can replace.
	S_MarkPlayerSounds(GetSoundClass().GetChars());
}

bool APlayerPawn::UseInventory(AInventory *item)
{
	const bool levelfrozen = WorldImports.PlayerPawn.LevelFrozen != nullptr && WorldImports.PlayerPawn.LevelFrozen();
	// A totally frozen player cannot use items, and neither can any player in a frozen level
	// unless the player's timefreezer is nonzero.
	if (player != nullptr && ((player->cheats & CHEAT_TOTALLYFROZEN) || (levelfrozen && player->timefreezer == 0)))
		return false;
	// Read before Super::UseInventory, so the sound and flash do not depend on the item
	// afterwards.
	const PClass *itemtype = item->GetClass();
	const FSoundID usesound = item->UseSound;
	if (!Super::UseInventory(item))
		return false;
	// Sound and flash are given only for the console player's own pawn.
	if (player != nullptr && WorldImports.PlayerPawn.ConsolePlayer != nullptr && player == WorldImports.PlayerPawn.ConsolePlayer())
	{
		S_Sound(this, PlayerPawnItemChannel, usesound, 1, ATTN_NORM);
		if (WorldImports.PlayerPawn.FlashItem != nullptr)
			WorldImports.PlayerPawn.FlashItem(itemtype);
	}
	return true;
}

bool APlayerPawn::UpdateWaterLevel(bool splash)
{
	const int oldlevel = waterlevel;
	const bool result = Super::UpdateWaterLevel(splash);
	if (player != nullptr)
	{
		// Going fully under (level 3) plays *dive; coming up plays *surface only while
		// air_finished is still ahead of the level time.
		if (oldlevel < 3 && waterlevel == 3)
			S_Sound(this, CHAN_VOICE, FSoundID("*dive"), 1, ATTN_NORM);
		else if (oldlevel == 3 && waterlevel < 3 && player->air_finished > PlayerPawnLevelTime())
			S_Sound(this, CHAN_VOICE, FSoundID("*surface"), 1, ATTN_NORM);
	}
	return result;
}

void APlayerPawn::TweakSpeeds(double &forward, double &side)
{
	// At or below RunHealth the input is clamped to the walking range before it is scaled.
	if (health <= RunHealth)
	{
		forward = std::clamp(forward, -6400., 6400.);
		side = std::clamp(side, -6144., 6144.);
	}
	// Below 12800 forward (10240 side) the first factor applies, above it the second: forward 6400
	// with ForwardMove1 1.0 stays 6400.
	forward *= std::fabs(forward) < 12800 ? ForwardMove1 : ForwardMove2;
	side *= std::fabs(side) < 10240 ? SideMove1 : SideMove2;
	// Inventory speed factors apply only while the player is not morphed.
	if (player != nullptr && player->morphTics == 0 && Inv != nullptr)
	{
		const double factor = Inv->GetSpeedFactor();
		forward *= factor;
		side *= factor;
	}
}

int APlayerPawn::GetMaxHealth(bool withupgrades) const
{
	// A MaxHealth of 0 or less falls back to 100 under COMPATF_DEHHEALTH, else to the Dehacked
	// maximum; upgrades then add stamina and BonusHealth.
	int limit = MaxHealth > 0 ? MaxHealth : ((i_compatflags & COMPATF_DEHHEALTH) ? 100 : deh.MaxHealth);
	if (withupgrades)
		limit += stamina + BonusHealth;
	return limit;
}

FName APlayerPawn::GetSoundClass() const
{
	// A skin's sound class is used only when the body allows skins and the skin index lies past
	// the class numbers and within the skin count.
	if (player != nullptr && (player->mo == nullptr || !(player->mo->flags4 & MF4_NOSKIN)))
	{
		const unsigned skin = unsigned(player->userinfo.GetSkin());
		const unsigned skins = WorldImports.PlayerPawn.SkinCount != nullptr ? WorldImports.PlayerPawn.SkinCount() : 0;
		if (skin >= PlayerClasses.Size() && skin < skins)
			return FName(WorldImports.PlayerPawn.SkinName(skin));
	}
	return SoundClass != NAME_None ? SoundClass : FName("player");
}

bool APlayerPawn::ResetAirSupply(bool playgasp)
{
	if (player == nullptr)
		return false;
	const int time = PlayerPawnLevelTime();
	const int airsupply = WorldImports.PlayerPawn.LevelAirSupply != nullptr ? WorldImports.PlayerPawn.LevelAirSupply() : 0;
	const bool wasdrowning = player->air_finished < time;
	if (wasdrowning && playgasp)
		S_Sound(this, CHAN_VOICE, FSoundID("*gasp"), 1, ATTN_NORM);
	// Long levels and large capacities must not wrap the tic count.
	if (airsupply > 0 && AirCapacity > 0)
	{
		// Air ends airsupply × AirCapacity tics after now, summed in 64 bits and capped at
		// INT_MAX: at tic 100, with supply 700 and capacity 2, it ends at tic 1500. Without supply
		// or capacity, air never runs out.
		const int64_t finished =
		    int64_t(time) + int64_t(std::trunc(std::min(airsupply * AirCapacity, double(INT_MAX))));
		player->air_finished = int(std::min<int64_t>(finished, INT_MAX));
	}
	else
		player->air_finished = INT_MAX;
	return wasdrowning;
}

void APlayerPawn::Die(AActor *source, AActor *inflictor, int dmgflags)
{
	Super::Die(source, inflictor, dmgflags);
	if (player != nullptr)
	{
		if (player->mo != this)
		{
			// A voodoo doll's death is its player's.
			if (player->mo != nullptr)
				player->mo->CallDie(source, inflictor, dmgflags);
			return;
		}
		// Only the real body clears the bonus flash and drops the ready weapon.
		player->bonuscount = 0;
		if ((dmflags2 & DF2_WEAPON_DROP) && player->ReadyWeapon != nullptr)
			PlayerPawnDropWeapon(this, player->ReadyWeapon);
	}
	const bool multi = WorldImports.PlayerPawn.Multiplayer != nullptr && WorldImports.PlayerPawn.Multiplayer();
	const FName sequence = WorldImports.PlayerPawn.DeathSequence != nullptr ? WorldImports.PlayerPawn.DeathSequence() : FName(NAME_None);
	// In single player, a map's death sequence starts an intermission; a voodoo doll reaches this
	// only through its body's CallDie.
	if (!multi && sequence != NAME_None && WorldImports.PlayerPawn.StartIntermission != nullptr)
		WorldImports.PlayerPawn.StartIntermission(sequence, 0);
}

void APlayerPawn::AddInventory(AInventory *item)
{
	if (player != nullptr && player->mo != this && player->mo != nullptr)
	{
		// A voodoo doll's pickups are its player's.
		player->mo->AddInventory(item);
		return;
	}
	Super::AddInventory(item);
	// The first inventory-bar item becomes the selection when nothing is selected.
	if (InvSel == nullptr && (item->ItemFlags & IF_INVBAR))
		InvSel = item;
}

void APlayerPawn::RemoveInventory(AInventory *item)
{
	bool pickWeapon = false;
	if (player != nullptr)
	{
		// Selection and first shown item move to a neighbour, preferring the next one, before the
		// item leaves the chain.
		if (InvSel == item)
		{
			AInventory *next = item->NextInv();
			InvSel = next != nullptr ? next : item->PrevInv();
		}
		if (InvFirst == item)
		{
			AInventory *next = item->NextInv();
			InvFirst = next != nullptr ? next : item->PrevInv();
		}
		if (player->PendingWeapon.ForceGet() == item)
			player->PendingWeapon = WP_NOCHANGE;
		if (player->ReadyWeapon == item)
		{
			player->ReadyWeapon = nullptr;
			player->refire = 0;
			pickWeapon = true;
		}
	}
	Super::RemoveInventory(item);
	// Picked after the removal, so the removed weapon cannot be chosen again, and only for the
	// real body with no switch pending.
	if (pickWeapon && player->mo == this && player->PendingWeapon.ForceGet() == WP_NOCHANGE)
		PickNewWeapon(nullptr);
}
