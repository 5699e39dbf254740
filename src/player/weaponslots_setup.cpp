// Filling a player's slots: from the player class, the weapons' own default
// slots, the game's defaults, the key-configuration lumps and the
// configuration file; and the net commands that bring every machine's copy
// of the local changes in line.

#include <cctype>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/configfile.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/m_config.h"
#include "console/gameconfigfile.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/weaponslots.h"

// When not empty, LocalSetup reads the section named by it and the class, and then this section
// alone.
FString WeaponSection;
// Set only while P_PlaybackKeyConfWeapons runs; the slot commands then change this set instead of
// writing net commands.
FWeaponSlots *PlayingKeyConf;

namespace
{

bool SlotSetupIsWeapon(const PClassActor *type)
{
	return type->InheritsFrom(RUNTIME_CLASS(AWeapon));
}

bool SlotSetupAllEmpty(const FWeaponSlots &slots)
{
	for (const FWeaponSlot &slot : slots.Slots)
	{
		if (slot.Entries.Size() != 0)
			return false;
	}
	return true;
}

// Order counts, and only the classes are compared.
bool SlotSetupSameSlot(const FWeaponSlot &a, const FWeaponSlot &b)
{
	if (a.Entries.Size() != b.Entries.Size())
		return false;
	for (unsigned i = a.Entries.Size(); i-- > 0;)
	{
		if (a.Entries[i].WeaponClass != b.Entries[i].WeaponClass)
			return false;
	}
	return true;
}

// "Slot[" without case, one digit and "]": the digit, else -1.
int SlotSetupKeySlot(const char *key)
{
	// "slot[3]" gives 3, and "Slot[10]" gives -1 because key[6] is then not ']'. An empty rest
	// stops the check at isdigit.
	if (strncasecmp(key, "Slot[", 5) != 0)
		return -1;
	if (!isdigit(static_cast<unsigned char>(key[5])) || key[6] != ']' || key[7] != '\0')
		return -1;
	return key[5] - '0';
}

} // namespace

// A non-weapon is always reported; feedback only adds the second message. A null type is refused
// with no message.
bool FWeaponSlots::AddSlot(int slot, PClassActor *type, bool feedback)
{
	if (type == nullptr)
		return false;
	if (!SlotSetupIsWeapon(type))
	{
		Printf("Can't add non-weapon %s to weapon slots\n", type->TypeIdent.GetChars());
		if (feedback)
			Printf("Could not add %s to slot %d\n", type->TypeIdent.GetChars(), slot);
		return false;
	}
	if (slot < 0 || slot >= NUM_WEAPON_SLOTS)
	{
		if (feedback)
			Printf("Could not add %s to slot %d\n", type->TypeIdent.GetChars(), slot);
		return false;
	}
	return Slots[slot].AddWeapon(type);
}

// Unlike AddSlot, it refuses a weapon already in any slot without a message, so it never moves one
// that was placed earlier.
bool FWeaponSlots::AddSlotDefault(int slot, PClassActor *type, bool feedback)
{
	if (type == nullptr || !SlotSetupIsWeapon(type) || LocateWeapon(type))
		return false;
	if (slot < 0 || slot >= NUM_WEAPON_SLOTS)
	{
		if (feedback)
			Printf("Could not add %s to slot %d\n", type->TypeIdent.GetChars(), slot);
		return false;
	}
	return Slots[slot].AddWeapon(type);
}

// SetInitialPositions runs on the entries already present, before the new ones are pushed. Sort
// then orders each slot.
void FWeaponSlots::AddExtraWeapons()
{
	for (FWeaponSlot &slot : Slots)
		slot.SetInitialPositions();
	for (PClassActor *cls : PClassActor::AllActorClasses)
	{
		if (!SlotSetupIsWeapon(cls))
			continue;
		if (cls->GameMask != 0 && !(cls->GameMask & gameinfo.gametype))
			continue;
		// A class that another one replaces is skipped; the replacing class passes this test
		// itself.
		if (cls->GetReplacement(false) != cls)
			continue;
		auto *defaults = static_cast<AWeapon *>(GetDefaultByType(cls));
		if (defaults == nullptr || (defaults->WeaponFlags & WIF_POWERED_UP))
			continue;
		if (LocateWeapon(cls))
			continue;
		const int slot = defaults->SlotNumber;
		if (slot < 0 || slot >= NUM_WEAPON_SLOTS)
			continue;
		Slots[slot].Entries.Push(FWeaponSlotEntry{cls, defaults->SlotPriority});
	}
	for (FWeaponSlot &slot : Slots)
		slot.Sort();
}

// It acts only when neither the player class nor the weapons' own slot numbers filled anything.
// Unknown names are reported and skipped.
void FWeaponSlots::SetFromGameInfo()
{
	if (!SlotSetupAllEmpty(*this))
		return;
	for (int i = 0; i < NUM_WEAPON_SLOTS; i++)
	{
		for (const FName &name : gameinfo.DefaultWeaponSlots[i])
		{
			PClassActor *cls = dyn_cast<PClassActor>(PClass::FindClass(name));
			if (cls == nullptr)
				Printf("Unknown weapon class '%s' found in default weapon slot assignments\n", name.GetChars());
			else
				Slots[i].AddWeapon(cls);
		}
	}
}

void FWeaponSlots::SetFromPlayer(PClassActor *type)
{
	// Clearing first means that a null type, or one that is not a player pawn, leaves every slot
	// empty.
	Clear();
	auto *defaults = type != nullptr ? dyn_cast<APlayerPawn>(GetDefaultByType(type)) : nullptr;
	if (defaults == nullptr)
		return;
	for (int i = 0; i < NUM_WEAPON_SLOTS; i++)
	{
		if (defaults->Slot[i] != NAME_None)
			Slots[i].AddWeaponList(defaults->Slot[i].GetChars(), false);
	}
}

// The order matters. Weapons' own slot numbers fill in only what the player class left unplaced,
// and the game's defaults apply only if every slot is still empty.
void FWeaponSlots::StandardSetup(PClassActor *type)
{
	SetFromPlayer(type);
	AddExtraWeapons();
	SetFromGameInfo();
}

// Key-configuration commands are replayed onto this set first, then the configuration file is
// read. With WeaponSection "Mod" and class "Hero", "Mod.Hero.Weapons" is read, and "Mod.Weapons"
// only if the first gave no Slot key.
void FWeaponSlots::LocalSetup(PClassActor *type)
{
	P_PlaybackKeyConfWeapons(this);
	if (GameConfig == nullptr || type == nullptr)
		return;
	if (WeaponSection.IsNotEmpty())
	{
		FString both;
		both.Format("%s.%s", WeaponSection.GetChars(), type->TypeIdent.GetChars());
		if (RestoreSlots(*GameConfig, both.GetChars()) == 0)
			RestoreSlots(*GameConfig, WeaponSection.GetChars());
	}
	else
	{
		RestoreSlots(*GameConfig, type->TypeIdent.GetChars());
	}
}

int FWeaponSlots::RestoreSlots(FConfigFile &config, const char *name)
{
	FString section;
	section.Format("%s.Weapons", name);
	if (!config.SetSection(section.GetChars()))
		return 0;
	// This counts only keys of the form Slot[n], so a section holding other keys alone still
	// counts as empty.
	int read = 0;
	const char *key;
	const char *value;
	while (config.NextInSection(key, value))
	{
		const int slot = SlotSetupKeySlot(key);
		if (slot < 0)
			continue;
		Slots[slot].AddWeaponList(value, true);
		read++;
	}
	return read;
}

// For each slot that differs from other, the whole slot is resent. The console player's own
// command carries no player number.
void FWeaponSlots::SendDifferences(int playernum, const FWeaponSlots &other)
{
	for (int i = 0; i < NUM_WEAPON_SLOTS; i++)
	{
		if (SlotSetupSameSlot(Slots[i], other.Slots[i]))
			continue;
		if (playernum == consoleplayer)
		{
			Net_WriteByte(DEM_SETSLOT);
		}
		else
		{
			Net_WriteByte(DEM_SETSLOTPNUM);
			Net_WriteByte(uint8_t(playernum));
		}
		// The count is one byte: a longer slot would leave indices that
		// every machine reads as further commands.
		const unsigned count = Slots[i].Entries.Size() < 255 ? Slots[i].Entries.Size() : 255;
		Net_WriteByte(uint8_t(i));
		Net_WriteByte(uint8_t(count));
		for (unsigned j = 0; j < count; j++)
			Net_WriteWeapon(Slots[i].Entries[j].WeaponClass);
	}
}

// Commands that the slot commands recorded while the key configuration was parsed run again here
// and act on slots. Resetting the set afterwards makes later console commands go out as net
// commands.
void P_PlaybackKeyConfWeapons(FWeaponSlots *slots)
{
	PlayingKeyConf = slots;
	for (const FString &command : KeyConfWeapons)
		AddCommandString(command.GetChars());
	PlayingKeyConf = nullptr;
}
