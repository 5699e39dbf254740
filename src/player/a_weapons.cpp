// Weapons: the class, its start-up check, saving, precaching and the return
// of the weapon a morph took away.

#include "player/a_weapons.h"

#include "actors/info.h"
#include "actors/worldimports.h"
#include "core/i_error.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "sound/s_sound.h"

IMPLEMENT_CLASS(AWeapon, false, true)
IMPLEMENT_POINTERS_START(AWeapon)
IMPLEMENT_POINTER(Ammo1)
IMPLEMENT_POINTER(Ammo2)
IMPLEMENT_POINTER(SisterWeapon)
IMPLEMENT_POINTERS_END

AWeapon *AWeapon::Defaults() const
{
	// The class's default instance, seen as a weapon; Serialize compares each saved field with it,
	// and it can be null, in which case Serialize uses the weapon itself.
	return reinterpret_cast<AWeapon *>(GetClass()->DefaultInstance);
}

//===========================================================================
// Finishing a weapon class
//===========================================================================

void AWeapon::Finalize(FStateDefinitions &statedef)
{
	Super::Finalize(statedef);
	// In the order the message names the first one missing.
	static const struct
	{
		ENamedName Label;
		const char *Message;
	} required[] = {
	    {NAME_Ready, "Weapon %s doesn't define a ready state."},
	    {NAME_Select, "Weapon %s doesn't define a select state."},
	    {NAME_Deselect, "Weapon %s doesn't define a deselect state."},
	    {NAME_Fire, "Weapon %s doesn't define a fire state."},
	};
	// present[i] records whether the class has the label required[i], so the second loop can
	// report the first missing label in table order without looking anything up again.
	bool present[4];
	bool any = false;
	for (size_t i = 0; i < 4; i++)
	{
		present[i] = FindState(required[i].Label) != nullptr;
		any |= present[i];
	}
	// A class with none of the four labels ends here without error. With Ready and Fire but no
	// Select or Deselect, the second loop reaches Select first and reports its message.
	if (!any)
		return;
	for (size_t i = 0; i < 4; i++)
	{
		if (!present[i])
			I_Error(required[i].Message, GetClass()->TypeIdent.GetChars());
	}
}

void AWeapon::MarkPrecacheSounds() const
{
	Super::MarkPrecacheSounds();
	// The up and ready sounds are marked after whatever the parent marks.
	for (FSoundID sound : {UpSound, ReadySound})
	{
		const unsigned index = unsigned(sound.GetIndex());
		// An index not below the table's size is skipped, so a bad sound ID never reads past
		// S_sfx. A negative index, cast to unsigned, becomes very large and is skipped as well.
		if (index < S_sfx.Size())
			S_sfx[index].MarkUsed();
	}
}

//===========================================================================
// Saving
//===========================================================================

namespace
{

// With all set, no default is passed and the value is written as it stands; otherwise the class
// default's field goes to the serializer for comparison.
template<class T>
void WeaponSaveKey(FSerializer &arc, const char *key, T &field, T &deffield, bool all)
{
	::Serialize(arc, key, field, all ? nullptr : &deffield);
}

} // namespace

// ForceGet takes the stored pointer as it is, so writing saves the reference unchanged. On
// reading, the value read lands in sister and is stored into SisterWeapon only after the marker
// test.
void AWeapon::SerializeSisterWeapon(FSerializer &arc)
{
	// A weapon reference may read as the "no change" marker, which is no
	// weapon: as a sister it would be used as one, so a file that puts it
	// there has an invalid reference.
	DObject *sister = SisterWeapon.ForceGet();
	SerializeObjectRef(arc, "sisterweapon", sister, RUNTIME_CLASS(AWeapon), nullptr);
	if (!arc.isReading())
		return;
	if (sister == WP_NOCHANGE)
	{
		arc.ReportError("Invalid object reference for '%s'\n", "sisterweapon");
		sister = nullptr;
	}
	SisterWeapon = static_cast<AWeapon *>(sister);
}

void AWeapon::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	AWeapon *def = Defaults();
	// Every field is written in full when the player pawn's SaveFull hook exists and returns true,
	// or when the class has no default instance. In that second case def points at this weapon, so
	// each def-> below stays valid.
	const bool all = (WorldImports.PlayerPawn.SaveFull != nullptr && WorldImports.PlayerPawn.SaveFull()) || def == nullptr;
	if (def == nullptr)
		def = this;
	WeaponSaveKey(arc, "weaponflags", WeaponFlags, def->WeaponFlags, all);
	WeaponSaveKey(arc, "ammogive1", AmmoGive1, def->AmmoGive1, all);
	WeaponSaveKey(arc, "ammogive2", AmmoGive2, def->AmmoGive2, all);
	WeaponSaveKey(arc, "minammo1", MinAmmo1, def->MinAmmo1, all);
	WeaponSaveKey(arc, "minammo2", MinAmmo2, def->MinAmmo2, all);
	WeaponSaveKey(arc, "ammouse1", AmmoUse1, def->AmmoUse1, all);
	WeaponSaveKey(arc, "ammouse2", AmmoUse2, def->AmmoUse2, all);
	WeaponSaveKey(arc, "kickback", Kickback, def->Kickback, all);
	WeaponSaveKey(arc, "yadjust", YAdjust, def->YAdjust, all);
	WeaponSaveKey(arc, "upsound", UpSound, def->UpSound, all);
	WeaponSaveKey(arc, "readysound", ReadySound, def->ReadySound, all);
	WeaponSaveKey(arc, "selectionorder", SelectionOrder, def->SelectionOrder, all);
	::Serialize(arc, "ammo1", Ammo1, static_cast<TGCPtr<AInventory> *>(nullptr));
	::Serialize(arc, "ammo2", Ammo2, static_cast<TGCPtr<AInventory> *>(nullptr));
	// The sister link goes through its own routine so that a marker read from the file is rejected
	// rather than kept.
	SerializeSisterWeapon(arc);
	WeaponSaveKey(arc, "givenasmorphweapon", GivenAsMorphWeapon, def->GivenAsMorphWeapon, all);
	WeaponSaveKey(arc, "altfire", bAltFire, def->bAltFire, all);
	WeaponSaveKey(arc, "reloadcounter", ReloadCounter, def->ReloadCounter, all);
	WeaponSaveKey(arc, "bobstyle", BobStyle, def->BobStyle, all);
	WeaponSaveKey(arc, "bobspeed", BobSpeed, def->BobSpeed, all);
	WeaponSaveKey(arc, "bobrangex", BobRangeX, def->BobRangeX, all);
	WeaponSaveKey(arc, "bobrangey", BobRangeY, def->BobRangeY, all);
	WeaponSaveKey(arc, "fovscale", FOVScale, def->FOVScale, all);
	WeaponSaveKey(arc, "crosshair", Crosshair, def->Crosshair, all);
	WeaponSaveKey(arc, "minselammo1", MinSelAmmo1, def->MinSelAmmo1, all);
	WeaponSaveKey(arc, "minselammo2", MinSelAmmo2, def->MinSelAmmo2, all);
}

//===========================================================================
// States for the weapon layer
//===========================================================================

FState *AWeapon::GetStateForButtonName(FName button)
{
	// The button's name is used directly as a state label of the weapon's class; a class without
	// that label gives null.
	return FindState(button);
}

void AWeapon::PostMorphWeapon()
{
	// A morph only ever takes a player's weapon; a monster holding one has
	// no layer to raise it on.
	AActor *owner = Owner;
	if (owner == nullptr || owner->player == nullptr)
		return;
	player_t *player = owner->player;
	// The pending weapon becomes the no-change marker, so no switch is left queued over the weapon
	// made ready here.
	player->PendingWeapon = WP_NOCHANGE;
	player->ReadyWeapon = this;
	player->refire = 0;
	if (DPSprite *layer = player->GetPSprite(LAYER_WEAPON))
	{
		// oldx and oldy are set to the new position, so the layer's previous position matches its
		// current one and no movement from its old place is blended in.
		layer->y = LOWERED_Y;
		layer->oldx = layer->x;
		layer->oldy = LOWERED_Y;
		// The up state comes from the script class's virtual and raises the layer from the lowered
		// height.
		layer->SetState(GetUpState());
	}
}
