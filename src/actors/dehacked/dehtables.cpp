// The Frame, Sprite, Ammo, Weapon, Sound and Cheat sections.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/dehacked/dehpatch.h"
#include "actors/dehacked/dehsections.h"
#include "actors/dehacked/dehsupp.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/statedefinitions.h"
#include "combat/decallib.h"
#include "console/c_console.h"
#include "core/numconv.h"
#include "objects/types.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"

namespace
{

// Reports the global LineKey of the line just read, together with the section name and its number.
void UnknownKey(const char *section, int num)
{
	Printf("Unknown key %s encountered in %s %d.\n", LineKey, section, num);
}

template<typename T>
T *DefaultsOf(PClassActor *cls)
{
	return static_cast<T *>(GetDefaultByType(cls));
}

// The patch's sprite number indexes OrgSprNames. That 4-character name is then searched in the
// engine's sprites array, and the state takes the index of the first match. When the number is out
// of range or no sprite matches, a message is printed and the state keeps its old sprite.
void FrameSprite(FState *state, int num, int value)
{
	if (value < 0 || unsigned(value) >= OrgSprNames.Size())
	{
		Printf("Frame %d: Sprite %d out of range\n", num, value);
		return;
	}
	const char *name = OrgSprNames[unsigned(value)].c;
	for (unsigned i = 0; i < sprites.Size(); i++)
	{
		if (memcmp(sprites[i].name, name, 4) == 0)
		{
			state->sprite = int(i);
			return;
		}
	}
	Printf("Frame %d: Sprite %d (%s) is undefined\n", num, value, name);
}

// The executable's sprite name table starts at this offset per version.
const int SpriteNameBases[5] = {129044, 129044, 129044, 129284, 129380};

// Converts the offset into an index k of OrgSprNames. Subtract the version's base (index 3 when
// GameVersionIndex is outside 0..4) and 22044, then divide by 8. For example, with base 129284 an
// offset of 151336 gives (151336 - 129284 - 22044) / 8 = 1. The engine sprite that was loaded
// under sprite num's name then takes the name in row k.
void RenameSprite(int num, int offset)
{
	int base = SpriteNameBases[GameVersionIndex >= 0 && GameVersionIndex < 5 ? GameVersionIndex : 3];
	long long k = (static_cast<long long>(offset) - base - 22044) / 8;
	if (k < 0 || k >= OrgSprNames.Size())
	{
		Printf("Sprite name %d out of range.\n", int(k));
		return;
	}
	uint32_t oldname;
	memcpy(&oldname, OrgSprNames[unsigned(num)].c, 4);
	// The search compares against the names as loaded, so it still finds a sprite whose name a
	// patch has already changed. Only the first match is renamed.
	for (int i = 0; i < NumUnchangedSprites; i++)
	{
		if (UnchangedSpriteNames[i] == oldname)
		{
			memcpy(sprites[unsigned(i)].name, OrgSprNames[unsigned(k)].c, 4);
			return;
		}
	}
}

// The product is taken in 64 bits so it cannot overflow int, and the integer division truncates
// before the conversion. For example, value 20 with new 15 and old 10 gives 300 / 10 = 30. The
// caller guarantees oldamount is not 0.
int Rescale(int value, int newamount, int oldamount)
{
	return TruncToInt32(double(static_cast<int64_t>(value) * newamount / oldamount));
}

// Ammo derived from the patched one and the weapons that give it follow
// the new amount.
void RescaleDependants(PClassActor *ammo, int maxamount, int oldamount, int newamount)
{
	// The patched ammo class itself and classes without defaults are skipped. Subclasses of the
	// ammo get the new MaxAmount outright and a scaled Amount. Weapons scale only the give of a
	// slot whose ammo type is exactly this class.
	for (PClassActor *cls : PClassActor::AllActorClasses)
	{
		if (cls == ammo || cls->DefaultInstance == nullptr)
			continue;
		if (cls->InheritsFrom(ammo))
		{
			auto *def = DefaultsOf<AInventory>(cls);
			def->MaxAmount = maxamount;
			def->Amount = Rescale(def->Amount, newamount, oldamount);
		}
		else if (cls->InheritsFrom(RUNTIME_CLASS(AWeapon)))
		{
			auto *def = DefaultsOf<AWeapon>(cls);
			if (def->AmmoType1 == ammo)
				def->AmmoGive1 = Rescale(def->AmmoGive1, newamount, oldamount);
			if (def->AmmoType2 == ammo)
				def->AmmoGive2 = Rescale(def->AmmoGive2, newamount, oldamount);
		}
	}
}

// The keys are matched by prefix through FindFrameKey, so "Bobbing frame" sets the Ready label.
const FFrameKey WeaponFrameKeys[] = {
	// The first two are crossed, as the executable's table was.
	{"Deselect", "Select"},
	{"Select", "Deselect"},
	{"Bobbing", "Ready"},
	{"Shooting", "Fire"},
	{"Firing", "Flash"},
};

} // namespace

// A frame out of range reads into a zeroed scratch state. All its keys are still consumed and
// reported, but only a real state receives the collected values. The return is the last
// ReadPatchLine code, never 1.
int ReadFrameSection(int num)
{
	FState scratch = {};
	FState *state = FindDehState(num);
	const bool valid = state != nullptr;
	if (!valid)
	{
		Printf("Frame %d out of range\n", num);
		state = &scratch;
	}
	else
	{
		DPrintf(4, "Frame %d\n", num);
	}
	// Frames 47 and 48 start from fixed durations instead of the state's own tics.
	int tics = num == 47 ? 5 : num == 48 ? 4 : state->GetTics();
	int misc1 = state->Misc1;
	// Fullbright travels as bit 0x8000 of the frame number, the same form the patch's subnumber
	// uses. A subnumber of 32771 (0x8003) therefore means frame 3, fullbright.
	int frame = state->Frame | ((state->FlagBits & FState::bFullbright) ? 0x8000 : 0);

	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		int value = DehStrtol(LineValue);
		if (strcasecmp(LineKey, "Duration") == 0)
			tics = value < 0 ? -1 : value > 0x7FFF ? 0x7FFF : value;
		else if (strcasecmp(LineKey, "Unknown 1") == 0)
			misc1 = value;
		else if (strcasecmp(LineKey, "Unknown 2") == 0)
			state->Misc2 = value;
		else if (strcasecmp(LineKey, "Next frame") == 0)
		{
			// FindDehState gives null for 0 or for a number past the table. Like Misc2 and the
			// sprite, this writes straight to state, so an invalid frame only changes the scratch
			// copy.
			state->NextState = FindDehState(value);
			changedStates = true;
		}
		else if (strcasecmp(LineKey, "Sprite number") == 0)
			FrameSprite(state, num, value);
		else if (strcasecmp(LineKey, "Sprite subnumber") == 0)
			frame = value;
		else
			UnknownKey("Frame", num);
	}
	if (valid)
	{
		state->FlagBits |= FState::bDehacked;
		// A subnumber of 64 or more is reported but still stored in its low six bits, so 65
		// becomes frame 1.
		if ((frame & 0x7FFF) >= 64)
			Printf("Frame %d: Subnumber must be in range [0,63]\n", num);
		state->Tics = int16_t(tics);
		state->Misc1 = misc1;
		state->Frame = uint8_t(frame & 63);
		if (frame & 0x8000)
			state->FlagBits |= FState::bFullbright;
		else
			state->FlagBits &= ~FState::bFullbright;
	}
	return cont;
}

int ReadSpriteSection(int num)
{
	const bool valid = num >= 0 && unsigned(num) < OrgSprNames.Size();
	if (valid)
		DPrintf(4, "Sprite %d\n", num);
	else
		Printf("Sprite %d out of range.\n", num);
	int offset = 0;
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		if (strcasecmp(LineKey, "Offset") == 0)
			offset = DehStrtol(LineValue);
		else
			UnknownKey("Sprite", num);
	}
	// The offset is used only after the whole section is read, and only when it is positive and
	// the sprite number is valid.
	if (valid && offset > 0)
		RenameSprite(num, offset);
	return cont;
}

int ReadAmmoSection(int num)
{
	PClassActor *ammo = nullptr;
	// This section accepts only ammo numbers 0 to 3, bounded again by the table size.
	if (num >= 0 && num <= 3 && unsigned(num) < AmmoNames.Size())
		ammo = AmmoNames[unsigned(num)];
	if (ammo != nullptr)
		DPrintf(4, "Ammo %d.\n", num);
	else
		Printf("Ammo %d out of range.\n", num);

	// Without an ammo class the keys are still read and discarded, and nothing is written.
	AInventory *defaults = ammo != nullptr ? DefaultsOf<AInventory>(ammo) : nullptr;
	const int oldamount = defaults != nullptr ? defaults->Amount : 0;
	int amount = oldamount;
	int maxamount = defaults != nullptr ? defaults->MaxAmount : 0;
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		int value = DehStrtol(LineValue);
		if (strcasecmp(LineKey, "Max ammo") == 0)
			maxamount = value;
		else if (strcasecmp(LineKey, "Per ammo") == 0)
			amount = value;
		else
			UnknownKey("Ammo", num);
	}
	if (defaults == nullptr)
		return cont;

	// The backpack values follow the new amounts: Max ammo 200 gives a BackpackMaxAmount of 400.
	defaults->MaxAmount = maxamount;
	defaults->Amount = amount;
	*static_cast<int *>(defaults->ScriptVar("BackpackMaxAmount", TypeSInt32)) = 2 * maxamount;
	*static_cast<int *>(defaults->ScriptVar("BackpackAmount", TypeSInt32)) = amount;
	// Without an old amount there is no ratio to scale by.
	if (amount != oldamount && oldamount != 0)
		RescaleDependants(ammo, maxamount, oldamount, amount);
	return cont;
}

int ReadWeaponSection(int num)
{
	// Weapon numbers 0 to 8 are accepted. Frame keys build state definitions from the class once,
	// on the first frame key, and install them only after the last key.
	PClassActor *cls = nullptr;
	if (num >= 0 && num < 9 && unsigned(num) < WeaponNames.Size())
		cls = WeaponNames[unsigned(num)];
	if (cls != nullptr)
		DPrintf(4, "Weapon %d\n", num);
	else
		Printf("Weapon %d out of range.\n", num);

	AWeapon *info = cls != nullptr ? DefaultsOf<AWeapon>(cls) : nullptr;
	FStateDefinitions statedef;
	bool patchedStates = false;
	int cont;
	while ((cont = ReadPatchLine()) == 1)
	{
		int value = DehStrtol(LineValue);
		if (strcasecmp(LineKey, "Ammo type") == 0)
		{
			PClassActor *ammo = nullptr;
			// Ammo types 0 to 11 (within the table) are taken as given. Any other value falls back
			// to AmmoNames[5] when that row exists.
			if (value >= 0 && value <= 11 && unsigned(value) < AmmoNames.Size())
				ammo = AmmoNames[unsigned(value)];
			else if (AmmoNames.Size() > 5)
				ammo = AmmoNames[5];
			if (info != nullptr)
			{
				info->AmmoType1 = ammo;
				if (ammo != nullptr)
				{
					// The weapon gives twice the ammo's per-pickup amount, so an Amount of 10
					// gives 20. A use of 0 is raised to 1 so the weapon consumes its new ammo.
					info->AmmoGive1 = 2 * DefaultsOf<AInventory>(ammo)->Amount;
					if (info->AmmoUse1 == 0)
						info->AmmoUse1 = 1;
				}
			}
		}
		else if (strcasecmp(LineKey, "Ammo use") == 0 || strcasecmp(LineKey, "Ammo per shot") == 0)
		{
			if (info != nullptr)
			{
				info->AmmoUse1 = value;
				// The marker in flags6 records that the patch set the ammo use explicitly.
				info->flags6 |= DehAmmoUseMarker;
			}
		}
		else if (strcasecmp(LineKey, "Min ammo") == 0)
		{
			if (info != nullptr)
				info->MinAmmo1 = value;
		}
		else if (strcasecmp(LineKey, "Decal") == 0)
		{
			StripTrailingBlanks(LineValue);
			FDecalBase *decal = DecalLibrary.GetDecalByName(LineValue);
			if (decal == nullptr)
				Printf("Weapon %d: Unknown decal %s\n", num, LineValue);
			else if (info != nullptr)
				info->DecalGenerator = decal;
		}
		else if (const FFrameKey *key = FindFrameKey(WeaponFrameKeys, std::size(WeaponFrameKeys), LineKey))
		{
			FState *state = FindDehState(value);
			if (cls != nullptr)
			{
				if (!patchedStates)
				{
					statedef.MakeStateDefines(cls);
					patchedStates = true;
				}
				statedef.SetStateLabel(key->Label, state);
			}
		}
		else
		{
			UnknownKey("Weapon", num);
		}
	}
	if (info != nullptr)
	{
		// A weapon left without an ammo type consumes none.
		if (info->AmmoType1 == nullptr)
			info->AmmoUse1 = 0;
		if (patchedStates)
			statedef.InstallStates(cls, info);
	}
	return cont;
}

int ReadSoundSection(int)
{
	// Sound sections are consumed without changing anything.
	return SkipSectionKeys();
}

int ReadCheatSection(int)
{
	DPrintf(3, "Dehacked cheats support removed by request\n");
	return SkipSectionKeys();
}
