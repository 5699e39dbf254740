// The console commands that change weapon slots. While the
// key-configuration lumps run they only record themselves, so that every
// pawn start can replay them; during that replay they act on the slots
// being set up; otherwise they become net commands, so that every machine
// changes the player's slots alike.

#include <cerrno>
#include <cstdlib>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/gameconfigfile.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/m_config.h"
#include "player/d_player.h"
#include "player/weaponslots.h"

namespace
{

// A slot number as a decimal integer; anything outside 0 to 9 is -1.
int SlotCommandNumber(const char *text)
{
	errno = 0;
	char *end = nullptr;
	const long long value = strtoll(text, &end, 10);
	if (errno != 0 || value < 0 || value >= NUM_WEAPON_SLOTS)
		return -1;
	return int(value);
}

void SlotCommandUsage()
{
	Printf("Usage: setslot [slot] [weapons]\nCurrent slot assignments:\n");
	player_t &player = players[consoleplayer];
	if (player.mo == nullptr)
		return;
	const FString path = GameConfig != nullptr ? GameConfig->GetConfigPath(false) : FString();
	Printf("\034HAdd the following to \034I%s\034H to retain these bindings:\n\034-[", path.GetChars());
	if (WeaponSection.IsNotEmpty())
		Printf("%s.", WeaponSection.GetChars());
	Printf("%s.Weapons]\n", player.mo->GetClass()->TypeIdent.GetChars());
	player.weapons.PrintSettings();
}

// Shared by addslot and addslotdefault: the slot and class, or false after
// the message.
bool SlotCommandArguments(FCommandLine &argv, const char *usage, int *slot, PClassActor **type)
{
	*slot = argv.argc() == 3 ? SlotCommandNumber(argv[1]) : -1;
	if (*slot < 0)
	{
		Printf("%s", usage);
		return false;
	}
	*type = dyn_cast<PClassActor>(PClass::FindClass(argv[2]));
	if (*type == nullptr)
	{
		Printf("%s is not a weapon\n", argv[2]);
		return false;
	}
	return true;
}

} // namespace

CCMD(setslot)
{
	const int slot = argv.argc() >= 2 ? SlotCommandNumber(argv[1]) : -1;
	if (slot < 0)
	{
		SlotCommandUsage();
		return;
	}
	if (ParsingKeyConf)
	{
		KeyConfWeapons.Push(argv.args());
		return;
	}
	if (PlayingKeyConf != nullptr)
	{
		PlayingKeyConf->Slots[slot].Entries.Clear();
		for (int i = 2; i < argv.argc(); i++)
			PlayingKeyConf->Slots[slot].AddWeapon(argv[i]);
		return;
	}
	if (argv.argc() == 2)
		Printf("Slot %d cleared\n", slot);
	// The count is one byte: more names than that are not sent.
	const int count = argv.argc() - 2 < 255 ? argv.argc() - 2 : 255;
	Net_WriteByte(DEM_SETSLOT);
	Net_WriteByte(uint8_t(slot));
	Net_WriteByte(uint8_t(count));
	for (int i = 0; i < count; i++)
		Net_WriteWeapon(dyn_cast<PClassActor>(PClass::FindClass(argv[i + 2])));
}

CCMD(addslot)
{
	int slot;
	PClassActor *type;
	if (!SlotCommandArguments(argv, "Usage: addslot <slot> <weapon>\n", &slot, &type))
		return;
	if (ParsingKeyConf)
	{
		KeyConfWeapons.Push(argv.args());
		return;
	}
	if (PlayingKeyConf != nullptr)
	{
		PlayingKeyConf->AddSlot(slot, type, false);
		return;
	}
	Net_WriteByte(DEM_ADDSLOT);
	Net_WriteByte(uint8_t(slot));
	Net_WriteWeapon(type);
}

CCMD(addslotdefault)
{
	int slot;
	PClassActor *type;
	if (!SlotCommandArguments(argv, "Usage: addslotdefault <slot> <weapon>\n", &slot, &type))
		return;
	if (ParsingKeyConf)
	{
		KeyConfWeapons.Push(argv.args());
		return;
	}
	if (PlayingKeyConf != nullptr)
	{
		PlayingKeyConf->AddSlotDefault(slot, type, false);
		return;
	}
	Net_WriteByte(DEM_ADDSLOTDEFAULT);
	Net_WriteByte(uint8_t(slot));
	Net_WriteWeapon(type);
}

CCMD(weaponsection)
{
	if (argv.argc() >= 2)
		WeaponSection = argv[1];
}
