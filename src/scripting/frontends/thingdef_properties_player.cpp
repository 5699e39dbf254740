// The native properties of inventory items, weapons and player pawns.

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "actors/sprites.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "video/gi.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "textures/textures.h"
#include "scripting/frontends/thingdef_properties.h"

namespace
{

// Downcasts of the defaults with no runtime check; each handler below uses the one matching the
// class named in its record, and the sound macro does the same through A##cls.
AInventory *Item(AActor *defaults)
{
	return static_cast<AInventory *>(defaults);
}
AWeapon *Weapon(AActor *defaults)
{
	return static_cast<AWeapon *>(defaults);
}
APlayerPawn *Pawn(AActor *defaults)
{
	return static_cast<APlayerPawn *>(defaults);
}

// The list is replaced: emptied, then every non-empty text appended as a
// player class ("none" as a null entry).
void SetPlayerClassList(TArray<PClassActor *> &list, FPropParam *params)
{
	// Emptied even when every text is empty, so a property given only empty texts clears an
	// inherited list.
	list.Clear();
	for (int i = 0; i < PROP_PARM_COUNT; i++)
	{
		PROP_STRING_PARM(n, i);
		// Empty texts are skipped rather than stored, while "none" passes this check and pushes a
		// null.
		if (*n != 0)
			list.Push(FindClassTentative(n, PClass::FindClass("PlayerPawn")));
	}
}

// The base of the ammunition types: "Ammo" when it is an actor class.
PClass *AmmoBase()
{
	// Looked up by name on each call; without an actor class of that name, ammo types are checked
	// only against AActor.
	PClass *ammo = PClass::FindClass("Ammo");
	if (ammo != nullptr && ammo->InheritsFrom(RUNTIME_CLASS(AActor)))
		return ammo;
	return RUNTIME_CLASS(AActor);
}

// An icon is a menu graphic that game data may override. A missing one is
// only worth a warning where the player could see it: for an inventory
// icon, of a class of the current game defined outside the engine's data.
void SetIcon(FTextureID &icon, const char *name, Baggage &bag, PClassActor *info, bool inventory)
{
	// Only an inventory icon can be cleared by an empty name; an empty score icon goes to the
	// texture lookup and, when that fails, warns.
	if (inventory && *name == 0)
	{
		icon.SetNull();
		return;
	}
	// Any texture kind is accepted for a miscellaneous patch, and a hit ends the call.
	icon = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	if (icon.Exists())
		return;
	if (inventory)
	{
		// A zero mask, as left by game Any, counts as the current game.
		const bool thisgame = info->GameMask == 0 || (info->GameMask & gameinfo.gametype) != 0;
		// A definition read from file 0 stays silent, as does one meant for another game.
		if (!thisgame || Wads.GetLumpFile(bag.LumpIndex) == 0)
			return;
	}
	bag.ScriptPosition.Message(SEVERITY_WARNING, "Icon '%s' for '%s' not found\n", name, info->TypeIdent.GetChars());
}

} // namespace

// Inventory.

DEFINE_CLASS_PROPERTY(amount, "I", Inventory)
{
	PROP_INT_PARM(i, 0);
	Item(defaults)->Amount = i;
}

DEFINE_CLASS_PROPERTY(interhubamount, "I", Inventory)
{
	PROP_INT_PARM(i, 0);
	Item(defaults)->InterHubAmount = i;
}

DEFINE_CLASS_PROPERTY(maxamount, "I", Inventory)
{
	PROP_INT_PARM(i, 0);
	Item(defaults)->MaxAmount = i;
}

DEFINE_CLASS_PROPERTY(defmaxamount, "0", Inventory)
{
	// Takes no argument; the game's default is copied at parse time.
	Item(defaults)->MaxAmount = gameinfo.definventorymaxamount;
}

DEFINE_CLASS_PROPERTY(respawntics, "I", Inventory)
{
	PROP_INT_PARM(i, 0);
	Item(defaults)->RespawnTics = i;
}

DEFINE_CLASS_PROPERTY(pickupflash, "S", Inventory)
{
	PROP_STRING_PARM(str, 0);
	Item(defaults)->PickupFlash = FindClassTentative(str, RUNTIME_CLASS(AActor));
}

DEFINE_CLASS_PROPERTY(pickupannouncerentry, "S", Inventory)
{
	// Accepted for compatibility; nothing announces pickups.
}

DEFINE_CLASS_PROPERTY(restrictedto, "Ssssssssssssssssssss", Inventory)
{
	// Up to twenty names, and each use replaces the list rather than adding to it.
	SetPlayerClassList(info->RestrictedTo, params);
}

DEFINE_CLASS_PROPERTY(forbiddento, "Ssssssssssssssssssss", Inventory)
{
	SetPlayerClassList(info->ForbiddenTo, params);
}

DEFINE_PROPERTY(visibletoplayerclass, "Ssssssssssssssssssss", Actor)
{
	SetPlayerClassList(info->VisibleToPlayerClass, params);
}

// Weapons.

DEFINE_CLASS_PROPERTY(ammogive, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	// ammogive and ammogive1 write the same field, so whichever comes last in the definition wins;
	// ammouse and ammotype pair up with their "1" forms the same way.
	Weapon(defaults)->AmmoGive1 = i;
}

DEFINE_CLASS_PROPERTY(ammogive1, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->AmmoGive1 = i;
}

DEFINE_CLASS_PROPERTY(ammogive2, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->AmmoGive2 = i;
}

DEFINE_CLASS_PROPERTY(ammouse, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->AmmoUse1 = i;
}

DEFINE_CLASS_PROPERTY(ammouse1, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->AmmoUse1 = i;
}

DEFINE_CLASS_PROPERTY(ammouse2, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->AmmoUse2 = i;
}

DEFINE_CLASS_PROPERTY(ammotype, "S", Weapon)
{
	PROP_STRING_PARM(str, 0);
	// The ammo class must descend from Ammo when that class exists; a name not yet defined gets a
	// placeholder under it.
	Weapon(defaults)->AmmoType1 = FindClassTentative(str, AmmoBase());
}

DEFINE_CLASS_PROPERTY(ammotype1, "S", Weapon)
{
	PROP_STRING_PARM(str, 0);
	Weapon(defaults)->AmmoType1 = FindClassTentative(str, AmmoBase());
}

DEFINE_CLASS_PROPERTY(ammotype2, "S", Weapon)
{
	PROP_STRING_PARM(str, 0);
	Weapon(defaults)->AmmoType2 = FindClassTentative(str, AmmoBase());
}

DEFINE_CLASS_PROPERTY(kickback, "I", Weapon)
{
	PROP_INT_PARM(id, 0);
	Weapon(defaults)->Kickback = id;
}

DEFINE_CLASS_PROPERTY(defaultkickback, "0", Weapon)
{
	Weapon(defaults)->Kickback = gameinfo.defKickback;
}

DEFINE_CLASS_PROPERTY(selectionorder, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->SelectionOrder = i;
}

DEFINE_CLASS_PROPERTY(minselectionammo1, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->MinSelAmmo1 = i;
}

DEFINE_CLASS_PROPERTY(minselectionammo2, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->MinSelAmmo2 = i;
}

DEFINE_CLASS_PROPERTY(sisterweapon, "S", Weapon)
{
	PROP_STRING_PARM(str, 0);
	Weapon(defaults)->SisterWeaponType = FindClassTentative(str, RUNTIME_CLASS(AWeapon));
}

DEFINE_CLASS_PROPERTY(yadjust, "F", Weapon)
{
	PROP_DOUBLE_PARM(i, 0);
	Weapon(defaults)->YAdjust = float(i);
}

DEFINE_CLASS_PROPERTY(bobstyle, "S", Weapon)
{
	static const char *names[] = {"Normal", "Inverse", "Alpha", "InverseAlpha", "Smooth", "InverseSmooth"};
	PROP_STRING_PARM(id, 0);
	// The stored style is the name's position in the list, matched in any case: Smooth gives 4 and
	// Normal gives 0.
	for (int i = 0; i < 6; i++)
	{
		if (strcasecmp(id, names[i]) == 0)
		{
			Weapon(defaults)->BobStyle = i;
			return;
		}
	}
	I_Error("Unknown bobstyle %s", id);
}

DEFINE_CLASS_PROPERTY(bobspeed, "F", Weapon)
{
	PROP_DOUBLE_PARM(i, 0);
	Weapon(defaults)->BobSpeed = float(i);
}

DEFINE_CLASS_PROPERTY(bobrangex, "F", Weapon)
{
	PROP_DOUBLE_PARM(i, 0);
	Weapon(defaults)->BobRangeX = float(i);
}

DEFINE_CLASS_PROPERTY(bobrangey, "F", Weapon)
{
	PROP_DOUBLE_PARM(i, 0);
	Weapon(defaults)->BobRangeY = float(i);
}

DEFINE_CLASS_PROPERTY(slotnumber, "I", Weapon)
{
	PROP_INT_PARM(i, 0);
	Weapon(defaults)->SlotNumber = i;
}

DEFINE_CLASS_PROPERTY(slotpriority, "F", Weapon)
{
	PROP_DOUBLE_PARM(i, 0);
	// Stored as 16.16 fixed point with truncation: 0.5 becomes 32768 and 1.25 becomes 81920.
	Weapon(defaults)->SlotPriority = TruncToInt32(i * 65536);
}

DEFINE_CLASS_PROPERTY(preferredskin, "S", Weapon)
{
	// Accepted for compatibility; skins are the player's choice.
}

// Player pawns.

DEFINE_CLASS_PROPERTY_PREFIX(player, colorrange, "I_I", PlayerPawn)
{
	PROP_INT_PARM(start, 0);
	PROP_INT_PARM(end, 1);
	// Ends given backwards are swapped, so 200, 100 stores 100 to 200; each end is then narrowed
	// to eight bits.
	if (start > end)
		std::swap(start, end);
	Pawn(defaults)->ColorRangeStart = uint8_t(start);
	Pawn(defaults)->ColorRangeEnd = uint8_t(end);
}

DEFINE_CLASS_PROPERTY_PREFIX(player, attackzoffset, "F", PlayerPawn)
{
	PROP_DOUBLE_PARM(z, 0);
	Pawn(defaults)->AttackZOffset = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, jumpz, "F", PlayerPawn)
{
	PROP_DOUBLE_PARM(z, 0);
	Pawn(defaults)->JumpZ = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, GruntSpeed, "F", PlayerPawn)
{
	PROP_DOUBLE_PARM(z, 0);
	Pawn(defaults)->GruntSpeed = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, FallingScreamSpeed, "FF", PlayerPawn)
{
	PROP_DOUBLE_PARM(minz, 0);
	PROP_DOUBLE_PARM(maxz, 1);
	Pawn(defaults)->FallingScreamMinSpeed = minz;
	Pawn(defaults)->FallingScreamMaxSpeed = maxz;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, viewheight, "F", PlayerPawn)
{
	PROP_DOUBLE_PARM(z, 0);
	Pawn(defaults)->ViewHeight = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, userange, "F", PlayerPawn)
{
	PROP_DOUBLE_PARM(z, 0);
	Pawn(defaults)->UseRange = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, aircapacity, "F", PlayerPawn)
{
	PROP_DOUBLE_PARM(z, 0);
	Pawn(defaults)->AirCapacity = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, forwardmove, "F_f", PlayerPawn)
{
	PROP_DOUBLE_PARM(m, 0);
	// One value sets both speeds; an optional second value, in cell 2, replaces only the second.
	Pawn(defaults)->ForwardMove1 = Pawn(defaults)->ForwardMove2 = m;
	if (PROP_PARM_COUNT > 1)
		Pawn(defaults)->ForwardMove2 = params[2].d;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, sidemove, "F_f", PlayerPawn)
{
	PROP_DOUBLE_PARM(m, 0);
	Pawn(defaults)->SideMove1 = Pawn(defaults)->SideMove2 = m;
	if (PROP_PARM_COUNT > 1)
		Pawn(defaults)->SideMove2 = params[2].d;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, maxhealth, "I", PlayerPawn)
{
	PROP_INT_PARM(z, 0);
	Pawn(defaults)->MaxHealth = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, mugshotmaxhealth, "I", PlayerPawn)
{
	PROP_INT_PARM(z, 0);
	Pawn(defaults)->MugShotMaxHealth = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, runhealth, "I", PlayerPawn)
{
	PROP_INT_PARM(z, 0);
	Pawn(defaults)->RunHealth = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, orsekarmor, "FFFFF", PlayerPawn)
{
	// Exactly five values, read from cells 1 to 5.
	for (int i = 0; i < 5; i++)
		Pawn(defaults)->OrsekArmor[i] = params[i + 1].d;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, viewbob, "F", PlayerPawn)
{
	PROP_DOUBLE_PARM(z, 0);
	// 0 and 1.5 themselves are allowed.
	if (z < 0 || z > 1.5)
		I_Error("ViewBob must be between 0.0 and 1.5.");
	Pawn(defaults)->ViewBob = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, portrait, "S", PlayerPawn)
{
	PROP_STRING_PARM(val, 0);
	Pawn(defaults)->Portrait = val;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, morphweapon, "S", PlayerPawn)
{
	PROP_STRING_PARM(z, 0);
	Pawn(defaults)->MorphWeapon = z;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, displayname, "S", PlayerPawn)
{
	PROP_STRING_PARM(str, 0);
	info->DisplayName = str;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, soundclass, "S", PlayerPawn)
{
	PROP_STRING_PARM(str, 0);
	FString tmp = str;
	// Blanks become underscores before the name is made, so "my class" gives my_class, and an
	// empty text gives no name.
	tmp.ReplaceChars(' ', '_');
	Pawn(defaults)->SoundClass = tmp.IsNotEmpty() ? FName(tmp.GetChars()) : FName(NAME_None);
}

DEFINE_CLASS_PROPERTY_PREFIX(player, face, "S", PlayerPawn)
{
	PROP_STRING_PARM(str, 0);
	FString tmp = str;
	// An empty face means none and skips the check.
	if (tmp.Len() == 0)
	{
		Pawn(defaults)->Face = NAME_None;
		return;
	}
	tmp.ToUpper();
	// After uppercasing, a valid face is three letters or digits, so "ab1" becomes AB1. An invalid
	// face only draws a strict-mode message and is stored anyway.
	bool valid = tmp.Len() == 3;
	for (size_t i = 0; valid && i < 3; i++)
		valid = (tmp[i] >= 'A' && tmp[i] <= 'Z') || (tmp[i] >= '0' && tmp[i] <= '9');
	if (!valid)
	{
		bag.ScriptPosition.Message(SEVERITY_STRICT,
		    "Invalid face '%s' for '%s';\nSTF replacement codes must be 3 alphanumeric characters.\n",
		    tmp.GetChars(), info->TypeIdent.GetChars());
	}
	Pawn(defaults)->Face = tmp.GetChars();
}

DEFINE_CLASS_PROPERTY_PREFIX(player, crouchsprite, "S", PlayerPawn)
{
	PROP_STRING_PARM(z, 0);
	const size_t len = strlen(z);
	// Four characters give the sprite's index, an empty text gives 0, and any other length is an
	// error.
	if (len == 4)
		Pawn(defaults)->crouchsprite = GetSpriteIndex(z);
	else if (len == 0)
		Pawn(defaults)->crouchsprite = 0;
	else
		I_Error("Sprite name must have exactly 4 characters");
}

DEFINE_CLASS_PROPERTY_PREFIX(player, spawnclass, "L", PlayerPawn)
{
	APlayerPawn *pawn = Pawn(defaults);
	// Cell 1 is the kind: 0 means an integer in cell 2, which sets bit val-1, so 1 sets bit 0 and
	// 3 sets bit 2, while 0 and below change nothing.
	if (params[1].i == 0) // an integer
	{
		PROP_INT_PARM(val, 1);
		if (val > 0)
			pawn->SpawnMask |= 1 << (val - 1);
		return;
	}
	static const char *classes[] = {"Fighter", "Cleric", "Mage"};
	// Texts are read from cell 2 on. Any clears the mask at its place in the list, so Fighter, Any
	// leaves 0 while Any, Mage leaves bit 2; unknown names are ignored.
	for (int i = 1; i < PROP_PARM_COUNT; i++)
	{
		PROP_STRING_PARM(str, i);
		if (strcasecmp(str, "Any") == 0)
			pawn->SpawnMask = 0;
		for (int c = 0; c < 3; c++)
		{
			if (strcasecmp(str, classes[c]) == 0)
				pawn->SpawnMask |= 1 << c;
		}
	}
}

DEFINE_CLASS_PROPERTY_PREFIX(player, weaponslot, "ISsssssssssssssssssssssssssssssssssssssssssss", PlayerPawn)
{
	PROP_INT_PARM(slot, 0);
	// Ten slots, 0 to 9; any other number is an error.
	if (slot < 0 || slot > 9)
		I_Error("Slot must be between 0 and 9.");
	// Each name after a blank: the slot code splits the text at blanks.
	FString weapons;
	for (int i = 1; i < PROP_PARM_COUNT; i++)
	{
		PROP_STRING_PARM(str, i);
		weapons += ' ';
		// Two names A and B become " A B", with a leading blank; with no names the slot gets no
		// name.
		weapons += str;
	}
	Pawn(defaults)->Slot[slot] = weapons.IsEmpty() ? FName(NAME_None) : FName(weapons.GetChars());
}

DEFINE_CLASS_PROPERTY_PREFIX(player, flechettetype, "S", PlayerPawn)
{
	PROP_STRING_PARM(str, 0);
	// Without an "ArtiPoisonBag" class there is no base to check against.
	PClass *base = PClass::FindClass("ArtiPoisonBag");
	Pawn(defaults)->FlechetteType = FindClassTentative(str, base != nullptr ? base : RUNTIME_CLASS(AActor));
}

// Sounds of items and weapons: an unknown name is no sound.
#define DEFINE_ITEM_SOUND_PROPERTY(name, cls, field) \
	DEFINE_CLASS_PROPERTY(name, "S", cls) \
	{ \
		PROP_STRING_PARM(str, 0); \
		static_cast<A##cls *>(defaults)->field = FSoundID(S_FindSound(str)); \
	}
DEFINE_ITEM_SOUND_PROPERTY(pickupsound, Inventory, PickupSound)
DEFINE_ITEM_SOUND_PROPERTY(usesound, Inventory, UseSound)
DEFINE_ITEM_SOUND_PROPERTY(readysound, Weapon, ReadySound)
DEFINE_ITEM_SOUND_PROPERTY(upsound, Weapon, UpSound)
#undef DEFINE_ITEM_SOUND_PROPERTY

DEFINE_CLASS_PROPERTY(icon, "S", Inventory)
{
	PROP_STRING_PARM(str, 0);
	// Inventory icons may be empty, and a missing one warns only under SetIcon's conditions.
	SetIcon(Item(defaults)->Icon, str, bag, info, true);
}

DEFINE_CLASS_PROPERTY(althudicon, "S", Inventory)
{
	PROP_STRING_PARM(str, 0);
	SetIcon(Item(defaults)->AltHUDIcon, str, bag, info, true);
}

DEFINE_CLASS_PROPERTY_PREFIX(player, scoreicon, "S", PlayerPawn)
{
	PROP_STRING_PARM(str, 0);
	// Passed as not inventory, so a missing score icon always warns.
	SetIcon(Pawn(defaults)->ScoreIcon, str, bag, info, false);
}

DEFINE_CLASS_PROPERTY_PREFIX(player, damagescreencolor, "Cfs", PlayerPawn)
{
	// The colour takes cells 1 and 2, so a count under 3 means the colour alone, which is stored
	// opaque.
	PalEntry color = ColorParam(bag, params, 0);
	if (PROP_PARM_COUNT < 3)
	{
		color.a = 255;
		Pawn(defaults)->DamageFade = color;
		return;
	}
	PROP_DOUBLE_PARM(intensity, 2);
	// Intensity is clamped to [0,1] and scaled to alpha with truncation: 0.5 gives 127 and 2 gives
	// 255.
	color.a = uint8_t(std::clamp(intensity, 0., 1.) * 255);
	if (PROP_PARM_COUNT < 4)
	{
		Pawn(defaults)->DamageFade = color;
		return;
	}
	// A flash for one damage type goes to the list; the pawn's own stays.
	PROP_STRING_PARM(type, 3);
	// A fourth argument, in cell 4, names a damage type; the pawn's DamageFade is then left
	// untouched and the entry goes to PainFlashes with the class.
	PainFlashes.Push({info, FName(type), color});
}

// Colour sets: appended in definition order; an entry named None removes the
// set number for the class.

static bool CheckColorSetNumber(Baggage &bag, int setnum)
{
	// Zero is valid; a negative number warns and makes the caller store nothing.
	if (setnum >= 0)
		return true;
	bag.ScriptPosition.Message(SEVERITY_WARNING, "Color set number must not be negative.\n");
	return false;
}

DEFINE_CLASS_PROPERTY_PREFIX(player, colorset, "ISIIIiiiiiiiiiiiiiiiiiiiiiiii", PlayerPawn)
{
	PROP_INT_PARM(setnum, 0);
	PROP_STRING_PARM(setname, 1);
	PROP_INT_PARM(rangestart, 2);
	PROP_INT_PARM(rangeend, 3);
	PROP_INT_PARM(representative_color, 4);
	if (!CheckColorSetNumber(bag, setnum))
		return;
	FPlayerColorSet color;
	color.Name = setname;
	color.Lump = -1;
	color.FirstColor = uint8_t(rangestart);
	color.LastColor = uint8_t(rangeend);
	color.RepresentativeColor = uint8_t(representative_color);
	// The first five arguments are fixed, and the rest form extra ranges of four cells starting at
	// cell 6. With seven extra cells, one range is kept and three cells are dropped with a
	// warning.
	int extra = PROP_PARM_COUNT - 5;
	if (extra % 4 != 0)
	{
		bag.ScriptPosition.Message(SEVERITY_WARNING, "Extra ranges require 4 parameters each.\n");
		extra -= extra % 4;
	}
	// At most six extra ranges are stored; any beyond that are dropped without a warning.
	for (int i = 0; i < extra / 4 && i < 6; i++)
	{
		const FPropParam *range = params + 6 + i * 4;
		color.Extra[i] = {uint8_t(range[0].i), uint8_t(range[1].i), uint8_t(range[2].i), uint8_t(range[3].i)};
		color.NumExtraRanges++;
	}
	ColorSets.Push({info, setnum, color});
}

DEFINE_CLASS_PROPERTY_PREFIX(player, colorsetfile, "ISSI", PlayerPawn)
{
	PROP_INT_PARM(setnum, 0);
	PROP_STRING_PARM(setname, 1);
	PROP_STRING_PARM(lumpname, 2);
	PROP_INT_PARM(representative_color, 3);
	if (!CheckColorSetNumber(bag, setnum))
		return;
	// An unknown lump drops the set without any message.
	const int lump = Wads.CheckNumForName(lumpname);
	if (lump < 0)
		return;
	FPlayerColorSet color;
	color.Name = setname;
	color.Lump = lump;
	color.RepresentativeColor = uint8_t(representative_color);
	ColorSets.Push({info, setnum, color});
}

DEFINE_CLASS_PROPERTY_PREFIX(player, clearcolorset, "I", PlayerPawn)
{
	PROP_INT_PARM(setnum, 0);
	if (!CheckColorSetNumber(bag, setnum))
		return;
	FPlayerColorSet color;
	// The None name marks the removal; it is appended like any other set rather than deleting
	// earlier entries.
	color.Name = NAME_None;
	color.Lump = 0;
	ColorSets.Push({info, setnum, color});
}
