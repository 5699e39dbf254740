// The console commands of the game's input: one-shot requests that the next
// tic command carries, the inventory and weapon choices, the turn speeds and
// watching through another player's eyes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_input.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/weaponslots.h"
#include "playsim/actor.h"

CUSTOM_CVAR(Int, displaynametags, 0, CVF_ARCHIVE)
{
	if (self > 3)
		self = 0;
}
CVAR(Int, nametagcolor, 5, CVF_ARCHIVE)
CVAR(Bool, bot_allowspy, false, 0)

namespace
{

// Tics the inventory bar stays up after a change of selection.
constexpr int CommandsInvBarTics = 5 * 35;

// The four characters of a HUD message id, in memory order.
constexpr uint32_t CommandsMessageId(char a, char b, char c, char d)
{
	return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// A turn is one 16-bit angle step of the tic command per tic; a speed
// beyond that range cannot be sent, and typed beyond it would overflow.
int CommandsTurnSpeed(int64_t speed)
{
	return int(std::clamp<int64_t>(speed, INT16_MIN, INT16_MAX));
}

player_t &CommandsLocal()
{
	return players[consoleplayer];
}

void CommandsWriteByte(uint8_t byte)
{
	WorldImports.Input.Net_WriteByte(byte);
}

void CommandsSound(const char *name)
{
	WorldImports.Input.LocalSound(name);
}

void CommandsNameTag(AActor *item, float y, uint32_t id)
{
	if (item != nullptr)
		WorldImports.Input.ShowNameTag(item->GetTag(), y, id);
}

// The item of that class name the local pawn carries; null without a pawn
// or an item.
AInventory *CommandsFindItem(const char *name)
{
	APlayerPawn *pawn = CommandsLocal().mo;
	return pawn != nullptr ? pawn->FindInventory(FName(name)) : nullptr;
}

// Moves the selection forward or back through the inventory bar.
void CommandsStepInventory(bool forward)
{
	player_t &player = CommandsLocal();
	APlayerPawn *pawn = player.mo;
	if (pawn == nullptr)
		return;
	AInventory *old = pawn->InvSel;
	if (old != nullptr)
	{
		AInventory *next;
		if (forward)
		{
			next = old->NextInv();
			if (next == nullptr)
			{
				next = pawn->Inv;
				if (next != nullptr && !(next->ItemFlags & IF_INVBAR))
					next = next->NextInv();
			}
		}
		else
		{
			next = old->PrevInv();
			if (next == nullptr)
			{
				next = old;
				for (AInventory *item = old->NextInv(); item != nullptr; item = item->NextInv())
					next = item;
			}
		}
		pawn->InvSel = next;
		if (displaynametags & 1)
			CommandsNameTag(next, 0.8f, CommandsMessageId('S', 'I', 'N', 'V'));
	}
	player.inventorytics = CommandsInvBarTics;
	if (pawn->InvSel != old)
		CommandsSound("misc/invchange");
}

// Asks for the weapon the slots pick, naming it and clicking when it is a
// change.
void CommandsPickWeapon(AWeapon *weapon)
{
	player_t &player = CommandsLocal();
	SendItemUse = weapon;
	if (displaynametags & 2)
		CommandsNameTag(weapon, 0.9f, CommandsMessageId('W', 'E', 'P', 'N'));
	if (weapon != player.ReadyWeapon)
		CommandsSound("misc/weaponchange");
}

// Watches through the next (1) or previous (-1) player's eyes, or through
// the own ones again (0).
void CommandsChangeSpy(int step)
{
	if (gamestate != InLevel)
		return;
	player_t &local = CommandsLocal();
	AActor *camera = local.camera;
	if (camera == nullptr)
		return;
	if (camera->player == nullptr || (dmflags2 & DF2_DISALLOW_SPYING))
	{
		// Watching something else than a player: the camera goes back to
		// the pawn, through every machine.
		if (camera->player == nullptr && !demoplayback)
			CommandsWriteByte(INPUT_DEM_REVERTCAMERA);
		return;
	}

	int pnum = int(camera->player - players);
	if (step == 0)
		pnum = consoleplayer;
	else
	{
		for (int tries = 0; tries < MAXPLAYERS; tries++)
		{
			pnum = (pnum + step + MAXPLAYERS) % MAXPLAYERS;
			if (!playeringame[pnum])
				continue;
			if (pnum == consoleplayer || !deathmatch || demoplayback)
				break;
			AActor *other = players[pnum].mo;
			if (other != nullptr && local.mo != nullptr && other->IsTeammate(local.mo))
				break;
			if (bot_allowspy && players[pnum].Bot != nullptr)
				break;
		}
	}

	player_t &target = players[pnum];
	local.camera = target.mo;
	WorldImports.Input.UpdateSounds(local.camera);
	WorldImports.Input.AttachStatusBar(&target);
	if (demoplayback || multiplayer)
		WorldImports.Input.ShowPlayerName();
}

} // namespace

CCMD(land)
{
	SendLand = true;
}

CCMD(pause)
{
	sendpause = true;
}

CCMD(turn180)
{
	sendturn180 = true;
}

CCMD(centerview)
{
	CommandsWriteByte(INPUT_DEM_CENTERVIEW);
}

CCMD(crouch)
{
	CommandsWriteByte(INPUT_DEM_CROUCH);
}

CCMD(invuse)
{
	player_t &player = CommandsLocal();
	if (player.inventorytics == 0 && player.mo != nullptr)
	{
		if (AInventory *item = player.mo->InvSel)
			SendItemUse = item;
	}
	player.inventorytics = 0;
}

CCMD(invuseall)
{
	SendItemUse = SendItemUseAll;
}

CCMD(invdrop)
{
	APlayerPawn *pawn = CommandsLocal().mo;
	if (pawn == nullptr)
		return;
	if (AInventory *item = pawn->InvSel)
	{
		SendItemDrop = item;
		SendItemDropAmount = -1;
	}
}

CCMD(weapdrop)
{
	if (AWeapon *weapon = CommandsLocal().ReadyWeapon)
	{
		SendItemDrop = weapon;
		SendItemDropAmount = -1;
	}
}

CCMD(drop)
{
	if (argv.argc() < 2)
		return;
	if (AInventory *item = CommandsFindItem(argv[1]))
	{
		SendItemDrop = item;
		SendItemDropAmount = argv.argc() > 2 ? atoi(argv[2]) : -1;
	}
}

CCMD(use)
{
	if (argv.argc() < 2)
		return;
	if (AInventory *item = CommandsFindItem(argv[1]))
		SendItemUse = item;
}

CCMD(select)
{
	if (argv.argc() < 2)
		return;
	player_t &player = CommandsLocal();
	if (player.mo == nullptr)
		return;
	if (AInventory *item = player.mo->FindInventory(FName(argv[1])))
		player.mo->InvSel = item;
	player.inventorytics = CommandsInvBarTics;
}

CCMD(useflechette)
{
	APlayerPawn *pawn = CommandsLocal().mo;
	if (pawn == nullptr)
		return;
	AInventory *item = pawn->FlechetteType != nullptr ? pawn->FindInventory(pawn->FlechetteType) : nullptr;
	for (const char *name : {"ArtiPoisonBag3", "ArtiPoisonBag1", "ArtiPoisonBag2"})
	{
		if (item != nullptr)
			break;
		item = pawn->FindInventory(FName(name));
	}
	if (item != nullptr)
		SendItemUse = item;
}

CCMD(invnext)
{
	CommandsStepInventory(true);
}

CCMD(invprev)
{
	CommandsStepInventory(false);
}

CCMD(weapnext)
{
	player_t &player = CommandsLocal();
	CommandsPickWeapon(player.weapons.PickNextWeapon(&player));
}

CCMD(weapprev)
{
	player_t &player = CommandsLocal();
	CommandsPickWeapon(player.weapons.PickPrevWeapon(&player));
}

CCMD(slot)
{
	if (argv.argc() < 2)
		return;
	const int slot = atoi(argv[1]);
	// Numbers past the ten slots, and negative ones, choose nothing.
	if (slot < 0 || slot >= NUM_WEAPON_SLOTS)
		return;
	player_t &player = CommandsLocal();
	SendItemUse = player.weapons.Slots[slot].PickWeapon(&player, !(dmflags2 & DF2_DONT_CHECK_AMMO));
}

CCMD(invquery)
{
	APlayerPawn *pawn = CommandsLocal().mo;
	if (pawn == nullptr)
		return;
	if (AInventory *item = pawn->InvSel)
		Printf(2, "%s (%dx)\n", item->GetTag(), item->Amount);
}

CCMD(turnspeeds)
{
	if (argv.argc() == 1)
	{
		Printf("Current turn speeds: %d %d %d %d\n", angleturn[0], angleturn[1], angleturn[2], angleturn[3]);
		return;
	}
	const int count = std::min(argv.argc() - 1, 4);
	for (int i = 0; i < count; i++)
		angleturn[i] = CommandsTurnSpeed(strtoll(argv[i + 1], nullptr, 10));
	if (count == 1)
		angleturn[1] = CommandsTurnSpeed(int64_t(angleturn[0]) * 2);
	if (count <= 2)
		angleturn[2] = angleturn[0] / 2;
	if (count <= 3)
		angleturn[3] = angleturn[2];
}

CCMD(spynext)
{
	CommandsChangeSpy(1);
}

CCMD(spyprev)
{
	CommandsChangeSpy(-1);
}

CCMD(spycancel)
{
	CommandsChangeSpy(0);
}
