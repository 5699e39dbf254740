// SetPlayerProperty: cheat-like properties (frozen, not targeted, instant
// weapon switch, flying, buddha), power-ups given or taken, and the
// revealed map, for the activator's player or for every player.

#include "mapspecials/p_gamespecials.h"

#include <iterator>

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/compatibility.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// The cheat bits of properties 0 to 16; 3 (flying) changes actor flags
// only, and 5 to 15 are power-ups.
constexpr int kPropertyCheats[17] = {
    CHEAT_FROZEN, CHEAT_NOTARGET, CHEAT_INSTANTSWITCH, 0, CHEAT_TOTALLYFROZEN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    CHEAT_BUDDHA};

constexpr int kPropertyFly = 3;
constexpr int kPropertyFirstPower = 5;
constexpr int kPropertyLastPower = 15;
constexpr int kPropertyInvulnerable = 5;
constexpr int kPropertyAllMap = 9;

// The power-up of properties 5 to 15; none for the revealed map (9) and for
// 13 and 14.
const char *const kPropertyPowers[] = {"PowerInvulnerable", "PowerStrength", "PowerInvisibility",
    "PowerIronFeet", nullptr, "PowerLightAmp", "PowerWeaponLevel2", "PowerFlight", nullptr, nullptr,
    "PowerSpeed"};
static_assert(std::size(kPropertyPowers) == kPropertyLastPower - kPropertyFirstPower + 1);

// The tint of the invulnerability given by this special.
constexpr uint32_t kInvulnerableBlend = 0xB60000;

void SetPlayerPower(player_t *player, int property, bool on, int arg1)
{
	if (property == kPropertyAllMap)
	{
		// Only the local player's automap shows the whole level.
		if (player - players == consoleplayer)
			level.flags2 = on ? level.flags2 | LEVEL2_ALLMAP : level.flags2 & ~LEVEL2_ALLMAP;
		return;
	}
	AActor *pawn = player->mo;
	if (pawn == nullptr)
		return;
	PClassActor *power = PClass::FindActor(kPropertyPowers[property - kPropertyFirstPower]);
	if (power == nullptr)
		return;
	if (on)
	{
		AInventory *item = pawn->GiveInventoryType(power);
		if (item != nullptr && property == kPropertyInvulnerable && arg1 == 1)
			*static_cast<uint32_t *>(item->ScriptVar(FName("BlendColor"), TypeColor)) = kInvulnerableBlend;
	}
	else if (AInventory *item = pawn->FindInventory(power))
	{
		item->Destroy();
	}
}

void SetPlayerCheats(player_t *player, int mask, int property, bool on, bool ownPlayer)
{
	player->cheats = on ? player->cheats | mask : player->cheats & ~mask;
	AActor *pawn = player->mo;
	if (property != kPropertyFly || pawn == nullptr)
		return;
	const uint32_t fly = ownPlayer ? uint32_t(MF7_FLYCHEAT) : 0u;
	if (on)
	{
		pawn->flags2 |= MF2_FLY;
		pawn->flags |= MF_NOGRAVITY;
		pawn->flags7 |= fly;
	}
	else
	{
		pawn->flags2 &= ~MF2_FLY;
		pawn->flags &= ~MF_NOGRAVITY;
		pawn->flags7 &= ~fly;
	}
}

} // namespace

int LS_SetPlayerProperty(line_t *, AActor *it, bool, int arg0, int arg1, int arg2, int, int)
{
	const bool all = arg0 != 0;
	if (!all && (it == nullptr || it->player == nullptr))
		return false;
	const bool on = arg1 != 0;

	if (arg2 >= kPropertyFirstPower && arg2 <= kPropertyLastPower)
	{
		if (arg2 != kPropertyAllMap && kPropertyPowers[arg2 - kPropertyFirstPower] == nullptr)
			return false;
		if (!all)
		{
			SetPlayerPower(it->player, arg2, on, arg1);
			return true;
		}
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				SetPlayerPower(&players[i], arg2, on, arg1);
		}
		return true;
	}

	int mask = arg2 >= 0 && arg2 < int(std::size(kPropertyCheats)) ? kPropertyCheats[arg2] : 0;
	player_t *own = it != nullptr ? it->player : nullptr;
	if (!all)
	{
		SetPlayerCheats(own, mask, arg2, on, true);
		return mask != 0;
	}
	// Under this compatibility setting the two kinds of freezing go
	// together, as the maps made for it expect.
	if ((ib_compatflags & BCOMPATF_LINKFROZENPROPS) && (mask & (CHEAT_FROZEN | CHEAT_TOTALLYFROZEN)))
		mask |= CHEAT_FROZEN | CHEAT_TOTALLYFROZEN;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			SetPlayerCheats(&players[i], mask, arg2, on, &players[i] == own);
	}
	return mask != 0;
}
