// The player's own tints over the view: items, pickups, pain, poison,
// hazards and ice.

#include "statusbar/sbar_playerblend.h"

#include <algorithm>

#include "console/c_cvars.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "video/gi.h"
#include "video/v_screenblend.h"

// Both scalars multiply a tint's strength: this one the pain tint, the next the pickup tint.
CVAR(Float, blood_fade_scalar, 1.0f, CVF_ARCHIVE)
CVAR(Float, pickup_fade_scalar, 1.0f, CVF_ARCHIVE)

namespace
{

// The pain tint's strength by damage (times the flash's alpha / 255).
const uint8_t DamageToAlpha[114] = {
    0, 8, 16, 23, 30, 36, 42, 47, 53, 58, 62, 67, 71, 75, 79, 83, 87, 90, 94, 97, 100, 103, 107, 109, 112, 115,
    118, 120, 123, 125, 128, 130, 133, 135, 137, 139, 141, 143, 145, 147, 149, 151, 153, 155, 157, 159, 160, 162,
    164, 165, 167, 169, 170, 172, 173, 175, 176, 178, 179, 181, 182, 183, 185, 186, 187, 189, 190, 191, 192, 194,
    195, 196, 197, 198, 200, 201, 202, 203, 204, 205, 206, 207, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218,
    219, 220, 221, 221, 222, 223, 224, 225, 226, 227, 228, 229, 229, 230, 231, 232, 233, 234, 235, 235, 236, 237};

// Channels go from 0..255 to 0..1; the alpha is passed on its own so callers can scale it.
void AddColor(PalEntry color, float a, float blend[4])
{
	V_AddBlend(color.r / 255.f, color.g / 255.f, color.b / 255.f, a, blend);
}

// The older palette-flash styles take fixed strengths; the newer ones grow
// with the counter.
float CounterAlpha(int count)
{
	// A count of 32 gives 32 / 93.25714, about 0.34; from 64 on the value no longer grows.
	return count >= 64 ? 0.6862745f : count / 93.25714f;
}

} // namespace

void V_AddPlayerBlend(player_t *CPlayer, float blend[4], float maxinvalpha, int maxpainblend)
{
	APlayerPawn *mo = CPlayer->mo;

	if (mo != nullptr)
	{
		// The inventory is a chain through each item's Inv link; the walk stops at the first
		// destroyed item and skips everything after it.
		for (AInventory *item = mo->Inv; item != nullptr; item = item->Inv)
		{
			if (item->ObjFlags & ObjDestroyed)
				break;
			const PalEntry color = item->CallGetBlend();
			if (color.a != 0)
			{
				const float a = color.a / 255.f;
				AddColor(color, a, blend);
				// An item's tint raises the opacity cap applied at the end, so a strong item tint
				// is not cut back.
				maxinvalpha = std::max(maxinvalpha, a);
			}
		}
	}

	if (CPlayer->bonuscount != 0)
	{
		const int cnt = int(CPlayer->bonuscount * 8 * pickup_fade_scalar);
		// bonuscount 6 gives 48 and an alpha of 48/255, about 0.19; counts over 128 are held at
		// 0.5.
		AddColor(gameinfo.pickupcolor, cnt > 128 ? 0.5f : cnt / 255.f, blend);
	}

	if (mo != nullptr)
	{
		PalEntry painFlash = mo->DamageFade;
		// DamageFade is the default, which GetPainFlash may replace according to the damage type
		// last received.
		CPlayer->GetPainFlash(mo->DamageTypeReceived, &painFlash);
		if (painFlash.a != 0)
		{
			// A negative counter would index before the table.
			const int strength = std::clamp(CPlayer->damagecount * painFlash.a / 255, 0, 113);
			int cnt = int(DamageToAlpha[strength] * blood_fade_scalar);
			if (cnt != 0)
			{
				// blood_fade_scalar scales the table value and maxpainblend caps it before it
				// becomes an alpha over 255.
				cnt = std::min(cnt, maxpainblend);
				AddColor(painFlash, cnt / 255.f, blend);
			}
		}
	}

	const int flash = paletteflash;
	if (CPlayer->poisoncount != 0)
	{
		const int cnt = CPlayer->poisoncount;
		if (flash & pf_poison)
		{
			// poisoncount 20 gives (27 >> 3) * 0.1 = 0.3; from 64 on the alpha stays at 0.8.
			const float a = cnt >= 64 ? 0.8f : ((cnt + 7) >> 3) * 0.1f;
			V_AddBlend(44 / 255.f, 92 / 255.f, 36 / 255.f, a, blend);
		}
		else
		{
			V_AddBlend(0.04f, 0.2571f, 0.f, CounterAlpha(cnt), blend);
		}
	}

	if (CPlayer->hazardcount != 0)
	{
		const int cnt = CPlayer->hazardcount;
		if (flash & pf_hazard)
		{
			// Above 560 the flash is steady; below that, bit 3 of the counter turns it on and off
			// every 8 counts.
			if (cnt > 560 || (cnt & 8) != 0)
				AddColor(level.HazardFlash, 0.125f, blend);
		}
		else
		{
			// The counter is divided by 8 first: hazardcount 256 gives CounterAlpha(32), about
			// 0.34.
			AddColor(level.HazardColor, CounterAlpha(cnt / 8), blend);
		}
	}

	if (mo != nullptr && mo->DamageType == NAME_Ice)
	{
		if (flash & pf_ice)
			V_AddBlend(0.f, 0.f, 224 / 255.f, 0.5f, blend);
		else
			V_AddBlend(0.25f, 0.25f, 0.853f, 0.4f, blend);
	}

	// The opacity is capped last, after every tint has been added.
	if (blend[3] > maxinvalpha)
		blend[3] = maxinvalpha;
}
