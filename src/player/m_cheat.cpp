// The numbered cheats. Each runs on every machine when its net command is
// read, so that all of them change the same player on the same tic; the
// message is shown to the player who cheated, and named to everyone else.

#include "player/m_cheat.h"

#include <cstdio>
#include <cstring>

#include "acs/p_acs.h"
#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/p_enemy.h"
#include "combat/p_morph.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/fstring.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "network/b_bot.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "scripting/vm/events.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "swrenderer/view/r_pastviewer.h"
#include "video/gi.h"
#include "video/r_translate.h"

// Read by the inventory code: items are picked up beyond their maximum.
CVAR(Bool, sv_unlimited_pickup, false, CVF_SERVERINFO)

bool CheckCheatmode(bool printmsg)
{
	// True means cheats are blocked: on a skill that disables them, in any network game or in
	// deathmatch, unless sv_cheats is set; printmsg adds the reason to the console.
	if ((G_SkillProperty(SKILLP_DisableCheats) || netgame || deathmatch) && !sv_cheats)
	{
		if (printmsg)
			Printf("sv_cheats must be true to enable this command.\n");
		return true;
	}
	return false;
}

namespace
{

// Null when no class has the name or when the class found is not an actor class.
PClassActor *CheatClassNamed(const char *name)
{
	return dyn_cast<PClassActor>(PClass::FindClass(FName(name)));
}

// A health of exactly 0 still counts as live here; only a missing pawn or negative player health
// fails.
bool HasLivePawn(const player_t *player)
{
	return player->mo != nullptr && player->health >= 0;
}

// Toggles a cheat bit; the message of the new state.
const char *ToggleCheat(player_t *player, int bit, const char *on, const char *off)
{
	player->cheats ^= bit;
	return (player->cheats & bit) ? on : off;
}

// The power classes of cheats 6 to 14 (10 is the map, not a power).
const char *const CheatPowers[] = {"PowerInvulnerable", "PowerStrength", "PowerInvisibility", "PowerIronFeet",
    nullptr, "PowerLightAmp", "PowerShadow", "PowerMask", "PowerTargeter"};

const char *const CheatArtifacts[] = {"ArtiInvulnerability", "ArtiInvisibility", "ArtiHealth", "ArtiSuperHealth",
    "ArtiTomeOfPower", "ArtiTorch", "ArtiTimeBomb", "ArtiEgg", "ArtiFly", "ArtiTeleport"};

// A power held is taken away; one not held is given.
void TogglePower(player_t *player, int cheat)
{
	if (!HasLivePawn(player))
		return;
	// The power is chosen by the cheat's offset from CHT_POWERINVULNERABLE, so these cheat numbers
	// must follow the order of CheatPowers.
	const char *power = CheatPowers[cheat - CHT_POWERINVULNERABLE];
	// Any held item of the power's class is destroyed, which turns the power off without giving
	// anything.
	if (AInventory *held = player->mo->FindInventory(FName(power)))
	{
		held->Destroy();
		return;
	}
	// Invulnerability is given through its sphere rather than the power class; strength is
	// followed by P_GiveBody with -100 on the pawn.
	cht_Give(player, cheat == CHT_POWERINVULNERABLE ? "InvulnerabilitySphere" : power, 1);
	if (cheat == CHT_POWERSTRENGTH)
		P_GiveBody(player->mo, -100);
}

const char *ToggleWeaponLevel2(player_t *player)
{
	PClassActor *power = CheatClassNamed("PowerWeaponLevel2");
	// An empty message when there is no live pawn or no such class, so ShowCheatMessage prints
	// nothing.
	if (!HasLivePawn(player) || power == nullptr)
		return "";
	if (AInventory *held = player->mo->FindInventory(power, true))
	{
		held->Destroy();
		return "TXT_CHEATPOWEROFF";
	}
	player->mo->GiveInventoryType(power);
	return "TXT_CHEATPOWERON";
}

// Every weapon goes but a wimpy one that needs no ammo. A destroyed item
// leaves the chain, so the walk goes on from the link that pointed at it.
bool TakeWeapons(player_t *player)
{
	APlayerPawn *pawn = player->mo;
	// False for a morphed, missing or dead pawn, and then the cheat shows no message.
	if (player->morphTics != 0 || pawn == nullptr || pawn->health <= 0)
		return false;
	PClassActor *weaponclass = CheatClassNamed("Weapon");
	AInventory *previous = nullptr;
	AInventory *item = pawn->Inv;
	while (item != nullptr)
	{
		// When no class is named "Weapon", no item counts as a weapon and nothing is removed.
		AWeapon *weapon = weaponclass != nullptr && item->IsKindOf(weaponclass) ? static_cast<AWeapon *>(item) : nullptr;
		if (weapon != nullptr && !((weapon->WeaponFlags & WIF_WIMPY_WEAPON) && weapon->AmmoType1 == nullptr))
		{
			weapon->Destroy();
			// For example, in a chain A, B, C where B is destroyed, previous is A and the walk
			// goes on from A's link, which now leads to C.
			item = previous != nullptr ? previous->Inv.Get() : pawn->Inv.Get();
			continue;
		}
		previous = item;
		item = item->Inv;
	}
	return true;
}

void GiveSigilPiece(player_t *player)
{
	// Cached across calls once found; while the lookup fails it is retried on every use.
	static VMFunction *giveSigilPiece = nullptr;
	if (!HasLivePawn(player))
		return;
	if (giveSigilPiece == nullptr)
		PClass::FindFunction(&giveSigilPiece, FName("Sigil"), FName("GiveSigilPiece"));
	if (giveSigilPiece == nullptr)
		return;
	// The pawn is the script function's one argument, and its integer result, the piece count,
	// goes into pieces.
	VMValue params[] = {VMValue(static_cast<DObject *>(player->mo.Get()))};
	int pieces = 0;
	VMReturn ret;
	ret.IntAt(&pieces);
	GlobalVMStack.Call(giveSigilPiece, params, 1, &ret, 1);
	if (AInventory *sigil = player->mo->FindInventory(FName("Sigil")))
	{
		// A count of 5 destroys the Sigil item; any other count makes it the pending weapon when
		// it is a weapon.
		if (pieces == 5)
			sigil->Destroy();
		else if (auto *weapon = dyn_cast<AWeapon>(sigil))
			player->PendingWeapon = weapon;
	}
}

void Resurrect(player_t *player)
{
	APlayerPawn *pawn = player->mo;
	// Only a player who is not live and still has a pawn is brought back.
	if (player->playerstate == EPlayerState::Live || pawn == nullptr)
		return;
	PClassActor *chunk = CheatClassNamed("PlayerChunk");
	if (chunk != nullptr && pawn->IsKindOf(chunk))
	{
		Printf("Unable to resurrect. Player is no longer connected to its body.\n");
		return;
	}
	// The revived body takes health, view height, size and state from the default object of its
	// own class.
	const auto *defaults = static_cast<const APlayerPawn *>(GetDefaultByType(pawn->GetClass()));
	// The player's number is its position in the players array, used for the translation and the
	// respawn event.
	const int number = int(player - players);
	pawn->Revive();
	player->playerstate = EPlayerState::Live;
	pawn->health = player->health = defaults->health;
	player->viewheight = defaults->ViewHeight;
	pawn->renderflags &= ~RF_INVISIBLE;
	pawn->Height = defaults->Height;
	pawn->radius = defaults->radius;
	pawn->special1 = 0;
	pawn->SetState(pawn->SpawnState);
	// The colour translation is reset to this player's slot unless the pawn is flagged not to be
	// translated.
	if (!(pawn->flags2 & MF2_DONTTRANSLATE))
		pawn->Translation = uint32_t(TRANSLATION(TRANSLATION_Players, number));
	// The ready weapon's layer is sent to its raise state, so the weapon comes back up on screen.
	if (AWeapon *weapon = player->ReadyWeapon)
		player->GetPSprite(LAYER_WEAPON)->SetState(weapon->GetUpState());
	// A morphed body is returned to the player's normal form after the revive.
	if (player->morphTics != 0)
		P_UndoPlayerMorph(player, player, 0, false);
	// The respawn event and scripts run last, once the body is already live.
	E_PlayerRespawned(number);
	FBehavior::StaticStartTypedScripts(SCRIPT_Respawn, pawn, true, 0, false);
}

// "%d Monsters Killed", in the buffer of 32 characters the message has
// always had.
const char *Massacre(bool baddiesOnly, char (&buffer)[32])
{
	// For example, 1 kill gives "1 Monster Killed" and 3 with baddiesOnly gives "3 Baddies
	// Killed"; snprintf cuts anything longer than 31 characters.
	const int killed = P_Massacre(baddiesOnly);
	snprintf(buffer, sizeof(buffer), "%d %s%s Killed", killed, baddiesOnly ? "Baddie" : "Monster",
	    killed == 1 ? "" : "s");
	return buffer;
}

void ShowCheatMessage(player_t *player, int cheat, const char *message)
{
	// A null or empty message shows nothing.
	if (message == nullptr || *message == '\0')
		return;
	// Only messages with these prefixes are looked up in the string table; any other text is
	// printed as it is.
	if (strncmp(message, "STSTR_", 6) == 0 || strncmp(message, "TXT_", 4) == 0)
		message = GStrings(message);
	// Other machines name the cheater, except for the chase camera, which they are not told about.
	if (player == &players[consoleplayer])
		Printf("%s\n", message);
	else if (cheat != CHT_CHASECAM)
		Printf("%s cheats: %s\n", player->userinfo.GetName(), message);
}

} // namespace

void cht_DoCheat(player_t *player, int cheat)
{
	// Numbers below 0 or past CHT_MASSACRE2 are ignored; any number in range without its own case
	// is handled as an artifact by the default case.
	if (cheat < 0 || cheat > CHT_MASSACRE2)
		return;
	const char *message = "";
	// buffer and morphed live outside the switch because message may point into them, and it is
	// read only after the switch.
	char buffer[32];
	FString morphed;
	switch (cheat)
	{
	case CHT_IDDQD:
		// God health is set only when godmode is about to be turned on for a live player; the case
		// then falls through to the godmode toggle.
		if (!(player->cheats & CHEAT_GODMODE) && player->playerstate == EPlayerState::Live)
		{
			if (player->mo != nullptr)
				player->mo->health = deh.GodHealth;
			player->health = deh.GodHealth;
		}
		[[fallthrough]];
	case CHT_GOD:
		message = ToggleCheat(player, CHEAT_GODMODE, "STSTR_DQDON", "STSTR_DQDOFF");
		WorldImports.StatusBar.ST_SetNeedRefresh();
		break;

	case CHT_GOD2:
		message = ToggleCheat(player, CHEAT_GODMODE2, "STSTR_DQD2ON", "STSTR_DQD2OFF");
		WorldImports.StatusBar.ST_SetNeedRefresh();
		break;

	case CHT_BUDDHA:
		message = ToggleCheat(player, CHEAT_BUDDHA, "TXT_BUDDHAON", "TXT_BUDDHAOFF");
		break;

	case CHT_BUDDHA2:
		message = ToggleCheat(player, CHEAT_BUDDHA2, "TXT_BUDDHA2ON", "TXT_BUDDHA2OFF");
		break;

	case CHT_NOCLIP:
		message = ToggleCheat(player, CHEAT_NOCLIP, "STSTR_NCON", "STSTR_NCOFF");
		break;

	case CHT_NOCLIP2:
		// NOCLIP follows NOCLIP2 both ways, so turning NOCLIP2 off also clears a NOCLIP set on its
		// own; both off messages are the same.
		message = ToggleCheat(player, CHEAT_NOCLIP2, "STSTR_NC2ON", "STSTR_NCOFF");
		if (player->cheats & CHEAT_NOCLIP2)
			player->cheats |= CHEAT_NOCLIP;
		else
			player->cheats &= ~CHEAT_NOCLIP;
		// A pawn at rest is nudged, so that the movement code runs for it
		// and notices it may now leave its sector.
		if (player->mo != nullptr && player->mo->Vel.X == 0)
			player->mo->Vel.X = 1. / 65536;
		break;

	case CHT_NOTARGET:
		message = ToggleCheat(player, CHEAT_NOTARGET, "notarget ON", "notarget OFF");
		break;

	case CHT_ANUBIS:
		message = ToggleCheat(player, CHEAT_FRIGHTENING, "\"Quake with fear!\"", "No more ogre armor");
		break;

	case CHT_NOMOMENTUM:
		message = ToggleCheat(player, CHEAT_NOMOMENTUM, "TXT_LEADBOOTSON", "TXT_LEADBOOTSOFF");
		break;

	case CHT_CHASECAM:
		message = ToggleCheat(player, CHEAT_CHASECAM, "chasecam ON", "chasecam OFF");
		R_ResetViewInterpolation();
		break;

	case CHT_FLY:
		if (AActor *pawn = player->mo)
		{
			// Flying is turned on or off with the pawn's no-gravity and fly flags; without a pawn
			// no message is shown.
			pawn->flags7 ^= MF7_FLYCHEAT;
			if (pawn->flags7 & MF7_FLYCHEAT)
			{
				pawn->flags |= MF_NOGRAVITY;
				pawn->flags2 |= MF2_FLY;
				message = "TXT_LIGHTER";
			}
			else
			{
				pawn->flags &= ~MF_NOGRAVITY;
				pawn->flags2 &= ~MF2_FLY;
				message = "TXT_GRAVITY";
			}
		}
		break;

	case CHT_CHAINSAW:
		if (HasLivePawn(player))
		{
			PClassActor *chainsaw = CheatClassNamed("Chainsaw");
			// The chainsaw is given only when none is held, but the message shows either way for a
			// live pawn.
			if (chainsaw != nullptr && player->mo->FindInventory(chainsaw) == nullptr)
				player->mo->GiveInventoryType(chainsaw);
			message = "STSTR_CHOPPERS";
		}
		break;

	case CHT_WEAPONSKEYS:
	case CHT_WEAPONS:
		cht_Give(player, "backpack", 1);
		cht_Give(player, "weapons", 1);
		cht_Give(player, "ammo", 1);
		if (cheat == CHT_WEAPONSKEYS)
			cht_Give(player, "keys", 1);
		cht_Give(player, "armor", 1);
		message = cheat == CHT_WEAPONSKEYS ? "STSTR_KFAADDED" : "STSTR_FAADDED";
		break;

	case CHT_ALLMAP:
		// This toggles a flag of the level, so it affects the whole level rather than only this
		// player.
		level.flags2 ^= LEVEL2_ALLMAP;
		message = "STSTR_BEHOLDX";
		break;

	case CHT_POWERINVULNERABLE:
	case CHT_POWERSTRENGTH:
	case CHT_POWERINVISIBLE:
	case CHT_POWERIRONFEET:
	case CHT_POWERLIGHTAMP:
	case CHT_POWERSHADOW:
	case CHT_POWERMASK:
	case CHT_POWERTARGETER:
		TogglePower(player, cheat);
		message = "STSTR_BEHOLDX";
		break;

	case CHT_MEDICALSUPPLIES:
		cht_Give(player, "MedPatch", 1);
		cht_Give(player, "MedicalKit", 1);
		cht_Give(player, "SurgeryKit", 1);
		message = "TXT_GOTSTUFF";
		break;

	case CHT_AMMOSATCHEL:
		cht_Give(player, "AmmoSatchel", 1);
		message = "TXT_GOTSTUFF";
		break;

	case CHT_UPGRADES:
		// Ten stamina upgrades are given in one call, and one accuracy upgrade.
		cht_Give(player, "UpgradeStamina", 10);
		cht_Give(player, "UpgradeAccuracy", 1);
		message = "TXT_GOTSTUFF";
		break;

	case CHT_MASSACRE:
	case CHT_MASSACRE2:
		message = Massacre(cheat == CHT_MASSACRE2, buffer);
		break;

	case CHT_MORPH:
		// The morph class depends on the game type; the message is the string cht_Morph returns,
		// kept alive in morphed.
		morphed = cht_Morph(player, CheatClassNamed(gameinfo.gametype == GAME_Valtrin ? "ChickenPlayer" : "PigPlayer"),
		    true);
		message = morphed.GetChars();
		break;

	case CHT_POWER:
		message = ToggleWeaponLevel2(player);
		break;

	case CHT_HEALTH:
		if (player->mo != nullptr && player->playerstate == EPlayerState::Live)
		{
			// Health returns to the pawn class's default for both the pawn and the player record.
			player->health = player->mo->health = GetDefaultByType(player->mo->GetClass())->health;
			message = "TXT_CHEATHEALTH";
		}
		break;

	case CHT_KEYS:
		cht_Give(player, "keys", 1);
		message = "TXT_CHEATKEYS";
		break;

	case CHT_TAKEWEAPONS:
		if (TakeWeapons(player))
			message = "TXT_CHEATSUMVO";
		break;

	case CHT_SUICIDE:
		// The message is shown even when there is no pawn to kill.
		if (player->mo != nullptr)
			cht_Suicide(player);
		message = "TXT_CHEATPALKE";
		break;

	case CHT_ARTIFACTS:
	case CHT_ALLARTIFACTS:
		// For example, CHT_ARTIFACTS gives the "artifacts" set 25 times and CHT_ALLARTIFACTS 16
		// times.
		for (int i = cheat == CHT_ARTIFACTS ? 25 : 16; i > 0; i--)
			cht_Give(player, "artifacts", 1);
		message = cheat == CHT_ARTIFACTS ? "TXT_CHEATARTIFACTS3" : "All artifacts!";
		break;

	case CHT_PUZZLEPIECES:
		cht_Give(player, "puzzlepieces", 1);
		message = "TXT_CHEATARTIFACTS3";
		break;

	case CHT_MDK:
		// MDK sets no message here.
		cht_DoMDK(player, "MDK");
		break;

	case CHT_TRAINING:
		cht_Give(player, "HealthTraining", 1);
		message = "TXT_MIDASTOUCH";
		break;

	case CHT_SIGILPIECE:
		GiveSigilPiece(player);
		break;

	case CHT_RESURRECT:
		Resurrect(player);
		break;

	case CHT_CLEARFROZENPROPS:
		player->cheats &= ~(CHEAT_FROZEN | CHEAT_TOTALLYFROZEN);
		message = "Frozen player properties turned off";
		break;

	case CHT_FREEZE:
		// The pending freeze is toggled, not Freeze itself; the message compares the new pending
		// value with the current Freeze.
		bglobal.FreezePending = !bglobal.FreezePending;
		message = bglobal.FreezePending != bglobal.Freeze ? "TXT_FREEZEON" : "TXT_FREEZEOFF";
		break;

	default: // the artifacts, 38 to 47
	{
		// The artifact is chosen by the offset from CHT_ARTIFACT_FIRST into the ten names of
		// CheatArtifacts.
		const char *artifact = CheatArtifacts[cheat - CHT_ARTIFACT_FIRST];
		cht_Give(player, artifact, 1);
		snprintf(buffer, sizeof(buffer), "%s given", artifact);
		message = buffer;
		break;
	}
	}
	// Every case ends here, and an empty message is silent.
	ShowCheatMessage(player, cheat, message);
}
