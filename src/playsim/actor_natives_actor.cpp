// The actor's script natives for its own operations: the overridable ones,
// inventory, states, relations, health and damage, tags and defaults.

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "objects/symbols.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/p_attacks.h"
#include "playsim/p_playdefs.h"

#include <cstring>

// Reads the class's FastSpeed value, searching parent classes too. A field that is missing, or is
// not a 64-bit float, yields -1. A meta field is read from the class's MetaBlock and any other
// field from the default instance, at the field's offset. The memcpy reads the double without
// assuming the address is aligned. Callers treat a negative result as no fast speed.
double FastSpeedOf(PClassActor *type)
{
	auto *field = dyn_cast<PField>(type->TypeSymbols.FindSymbol(NAME_FastSpeed, true));
	if (field == nullptr || field->FieldType != TypeFloat64)
		return -1;
	const uint8_t *base = (field->FieldFlags & VFLAG_Meta) ? type->MetaBlock
	                                                      : reinterpret_cast<const uint8_t *>(GetDefaultByType(type));
	double fastspeed;
	memcpy(&fastspeed, base + field->FieldOffset, sizeof(fastspeed));
	return fastspeed;
}

namespace
{

// Shared by the inventory natives, so each one reports a missing item under the same parameter
// name.
AInventory *Item(const FNativeArgs &a, int i)
{
	return a.ObjectNotNull<AInventory>(i, "\"item\"");
}

} // namespace

// The overridable operations: the C++ virtual runs, so a native subclass's
// own version still does.
ACTOR_NATIVE(Tick)
{
	a.Self()->Tick();
	return 0;
}

ACTOR_NATIVE(MarkPrecacheSounds)
{
	a.Self()->MarkPrecacheSounds();
	return 0;
}

ACTOR_NATIVE(UpdateWaterLevel)
{
	AActor *self = a.Self();
	// Index 0 is always self, so the first script argument is at index 1, here the flag passed to
	// UpdateWaterLevel.
	return NativeReturn(rets, numrets, self->UpdateWaterLevel(a.Bool(1)));
}

ACTOR_NATIVE(AddInventory)
{
	AActor *self = a.Self();
	// An item that another actor owns is first taken out of that actor's chain. An item this actor
	// already owns is left where it is.
	self->AddInventory(Item(a, 1));
	return 0;
}

ACTOR_NATIVE(RemoveInventory)
{
	AActor *self = a.Self();
	self->RemoveInventory(Item(a, 1));
	return 0;
}

ACTOR_NATIVE(UseInventory)
{
	AActor *self = a.Self();
	// Gives false for a dead owner, an empty or destroyed item, or a failed use. Otherwise one
	// unit is spent unless infinite inventory is on.
	return NativeReturn(rets, numrets, self->UseInventory(Item(a, 1)));
}

ACTOR_NATIVE(TakeInventory)
{
	AActor *self = a.Self();
	PClassActor *type = a.Class(1);
	// A null class is reported through NullParam under the item's name and never reaches
	// TakeInventory.
	if (type == nullptr)
		NullParam("\"item\"");
	// The arguments are amount, fromdecorate and notakeinfinite. Without fromdecorate the result
	// is always false, whatever was taken.
	return NativeReturn(rets, numrets, self->TakeInventory(type, a.Int(2), a.Bool(3), a.Bool(4)));
}

ACTOR_NATIVE(FindInventory)
{
	AActor *self = a.Self();
	// A null class gives a null result. The flag chooses subclass matching over an exact class
	// match.
	return NativeReturnObject(rets, numrets, self->FindInventory(a.Class(1), a.Bool(2)));
}

ACTOR_NATIVE(GiveInventory)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->GiveInventory(a.Class(1), a.Int(2), a.Bool(3)));
}

ACTOR_NATIVE(GiveInventoryType)
{
	AActor *self = a.Self();
	return NativeReturnObject(rets, numrets, self->GiveInventoryType(a.Class(1)));
}

ACTOR_NATIVE(GiveAmmo)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->GiveAmmo(a.Class(1), a.Int(2)));
}

ACTOR_NATIVE(DropInventory)
{
	AActor *self = a.Self();
	AInventory *item = Item(a, 1);
	// Gives null when the item's class defines no CreateTossable, or when the tossed item is
	// already destroyed.
	return NativeReturnObject(rets, numrets, self->DropInventory(item, a.Int(2)));
}

ACTOR_NATIVE(ClearInventory)
{
	a.Self()->ClearInventory();
	return 0;
}

ACTOR_NATIVE(ObtainInventory)
{
	AActor *self = a.Self();
	self->ObtainInventory(a.Object(1));
	return 0;
}

ACTOR_NATIVE(SetState)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->SetState(a.State(1), a.Bool(2)));
}

ACTOR_NATIVE(SetIdle)
{
	AActor *self = a.Self();
	self->SetIdle(a.Bool(1));
	return 0;
}

ACTOR_NATIVE(InStateSequence)
{
	// A static helper with no self: both states are read from index 0 onward.
	return NativeReturn(rets, numrets, AActor::InStateSequence(a.State(0), a.State(1)));
}

ACTOR_NATIVE(CheckNoDelay)
{
	return NativeReturn(rets, numrets, a.Self()->CheckNoDelay());
}

ACTOR_NATIVE(HandleSpawnFlags)
{
	a.Self()->HandleSpawnFlags();
	return 0;
}

ACTOR_NATIVE(GetSpecies)
{
	// The species name is returned as its name index, the same form that FNativeArgs::Name reads
	// back.
	return NativeReturn(rets, numrets, int(a.Self()->GetSpecies().GetIndex()));
}

ACTOR_NATIVE(isTeammate)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->IsTeammate(a.ObjectNotNull(1, "\"other\"")));
}

ACTOR_NATIVE(isFriend)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->IsFriend(a.ObjectNotNull(1, "\"other\"")));
}

ACTOR_NATIVE(isHostile)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->IsHostile(a.ObjectNotNull(1, "\"other\"")));
}

ACTOR_NATIVE(CopyFriendliness)
{
	AActor *self = a.Self();
	self->CopyFriendliness(a.ObjectNotNull(1, "\"other\""), a.Bool(2), a.Bool(3));
	return 0;
}

ACTOR_NATIVE(CheckLocalView)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->CheckLocalView(a.Int(1)));
}

ACTOR_NATIVE(CanSeek)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->CanSeek(a.ObjectNotNull(1, "\"target\"")));
}

ACTOR_NATIVE(SetFriendPlayer)
{
	AActor *self = a.Self();
	player_t *player = a.Pointer<player_t>(1);
	// FriendPlayer holds a 1-based player number and 0 for none. For example, a pointer to
	// players[2] stores 3.
	self->FriendPlayer = player == nullptr ? 0 : uint8_t(player - players + 1);
	return 0;
}

ACTOR_NATIVE(PlayerNumber)
{
	AActor *self = a.Self();
	// Returns the 0-based slot, so an actor without a player also returns 0.
	return NativeReturn(rets, numrets, self->player != nullptr ? int(self->player - players) : 0);
}

ACTOR_NATIVE(SpawnHealth)
{
	return NativeReturn(rets, numrets, a.Self()->SpawnHealth());
}

ACTOR_NATIVE(GiveBody)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, P_GiveBody(self, a.Int(1), a.Int(2)));
}

ACTOR_NATIVE(ClearCounters)
{
	a.Self()->ClearCounters();
	return 0;
}

ACTOR_NATIVE(ApplyDamageFactor)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->ApplyDamageFactor(a.Name(1), a.Int(2)));
}

ACTOR_NATIVE(ApplyDamageFactors)
{
	// A static helper: the class is at index 0. If there is no factor table or the table is empty,
	// defdamage is returned unchanged. Otherwise the table scales damage, and defdamage is
	// ignored.
	PClassActor *type = a.Class(0);
	const FName damagetype = a.Name(1);
	const int damage = a.Int(2);
	const int defdamage = a.Int(3);
	DmgFactors *df = type != nullptr ? type->DamageFactors : nullptr;
	if (df == nullptr || df->CountUsed() == 0)
		return NativeReturn(rets, numrets, defdamage);
	return NativeReturn(rets, numrets, df->Apply(damagetype, damage));
}

ACTOR_NATIVE(GetModifiedDamage)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->GetModifiedDamage(a.Name(1), a.Int(2), a.Bool(3)));
}

ACTOR_NATIVE(SetDamage)
{
	AActor *self = a.Self();
	self->Damage = a.Int(1);
	// Clearing the function makes the fixed value apply. IsZeroDamage tests both fields.
	self->DamageFunction = nullptr;
	return 0;
}

ACTOR_NATIVE(RestoreDamage)
{
	AActor *self = a.Self();
	// Both fields come back from the class's default instance together, which undoes SetDamage.
	const AActor *def = GetDefaultByType(static_cast<PClassActor *>(self->GetClass()));
	self->Damage = def->Damage;
	self->DamageFunction = def->DamageFunction;
	return 0;
}

ACTOR_NATIVE(IsZeroDamage)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->Damage == 0 && self->DamageFunction == nullptr);
}

ACTOR_NATIVE(Howl)
{
	a.Self()->Howl();
	return 0;
}

ACTOR_NATIVE(PlayActiveSound)
{
	a.Self()->PlayActiveSound();
	return 0;
}

ACTOR_NATIVE(SetShade)
{
	AActor *self = a.Self();
	self->SetShade(uint32_t(a.Int(1)));
	return 0;
}

ACTOR_NATIVE(SetTag)
{
	AActor *self = a.Self();
	const FString &text = a.String(1);
	// An empty string is passed as null rather than as an empty tag.
	self->SetTag(text.Len() == 0 ? nullptr : text.GetChars());
	return 0;
}

ACTOR_NATIVE(GetTag)
{
	AActor *self = a.Self();
	const FString &def = a.String(1);
	// An empty default is likewise passed as null. The returned text is copied into a new FString.
	return NativeReturn(rets, numrets, FString(self->GetTag(def.Len() == 0 ? nullptr : def.GetChars())));
}

ACTOR_NATIVE(GetCameraHeight)
{
	return NativeReturn(rets, numrets, a.Self()->GetCameraHeight());
}

ACTOR_NATIVE(GetDropItems)
{
	return NativeReturnPointer(rets, numrets, a.Self()->GetDropItems());
}

ACTOR_NATIVE(GetFloorTerrain)
{
	AActor *self = a.Self();
	// A negative floorterrain means the sector floor's terrain is used. The unsigned cast turns a
	// negative index into a huge one, so it fails the range check and null is returned.
	const int terrain = self->floorterrain >= 0 ? self->floorterrain : self->Sector->terrainnum[sector_t::floor];
	void *def = unsigned(terrain) < Terrains.Size() ? &Terrains[terrain] : nullptr;
	return NativeReturnPointer(rets, numrets, def);
}

ACTOR_NATIVE(AdjustFloorClip)
{
	AActor *self = a.Self();
	// Actors flagged MF3_SPECIALFLOORCLIP keep their current floor clip.
	if (!(self->flags3 & MF3_SPECIALFLOORCLIP))
		self->AdjustFloorClip();
	return 0;
}

ACTOR_NATIVE(GetBobOffset)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, self->GetBobOffset(a.Float(1)));
}

ACTOR_NATIVE(A_RestoreSpecialPosition)
{
	a.Self()->RestoreSpecialPosition();
	return 0;
}

ACTOR_NATIVE(CountsAsKill)
{
	AActor *self = a.Self();
	// Friendly monsters never count as kills, even when MF_COUNTKILL is set.
	return NativeReturn(rets, numrets, (self->flags & MF_COUNTKILL) && !(self->flags & MF_FRIENDLY));
}

ACTOR_NATIVE(GetDefaultByType)
{
	PClassActor *type = a.Class(0);
	return NativeReturnObject(rets, numrets, type != nullptr ? GetDefaultByType(type) : nullptr);
}

ACTOR_NATIVE(GetDefaultSpeed)
{
	PClassActor *type = a.Class(0);
	if (type == nullptr)
		return NativeReturn(rets, numrets, 0.);
	// With fast monsters from either the skill or the dmflag, a FastSpeed of 0 or more wins.
	// Otherwise, and in all other cases, the default Speed is used.
	if (G_SkillProperty(SKILLP_FastMonsters) || (dmflags & DF_FAST_MONSTERS))
	{
		const double fastspeed = FastSpeedOf(type);
		if (fastspeed >= 0)
			return NativeReturn(rets, numrets, fastspeed);
	}
	return NativeReturn(rets, numrets, GetDefaultByType(type)->Speed);
}
