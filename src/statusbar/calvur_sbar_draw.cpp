// What the Calvur bar draws: the bar itself, the compact full-screen HUD
// and the three pop-up screens.

#include <algorithm>
#include <cstdlib>

#include "actors/info.h"
#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/calvur_sbar.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_font.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// The shadow under the full-screen HUD's numbers.
constexpr double CalvurShadowAlpha = 0.40625;
// The colour overlay given to the icons of items with no amount left.
constexpr uint32_t CalvurDimOverlay = 0xAA000000;

// The status page's ammunition rows and weapon icons, by class name: the
// classes of the game's own actors, which another game may lack.
struct CalvurAmmoRow
{
	// Looked up by name on each draw; a class the game lacks drops the row.
	const char *Class;
	// Pop-up row; the amount is drawn at x 199 and the maximum at x 232.
	int Y;
};
const CalvurAmmoRow CalvurAmmoList[] = {
    {"ClipOfBullets", 19}, {"PoisonBolts", 35}, {"ElectricBolts", 43}, {"HEGrenadeRounds", 59},
    {"PhosphorusGrenadeRounds", 67}, {"MiniMissiles", 75}, {"EnergyPod", 83},
};
struct CalvurWeaponIcon
{
	const char *Class;
	// Pop-up units from the pop-up's corner, scaled by CleanXfac and CleanYfac.
	int X, Y;
};
const CalvurWeaponIcon CalvurWeaponList[] = {
    {"CalvurCrossbow", 23, 19}, {"AssaultGun", 21, 41}, {"FlameThrower", 57, 50},
    {"MiniMissileLauncher", 20, 64}, {"CalvurGrenadeLauncher", 55, 20}, {"Mauler", 52, 75},
};

// The digits of |value|, ones first; the magnitude of the most negative int
// has no int of its own.
unsigned CalvurMagnitude(int value)
{
	// Unsigned negation wraps, so -5 gives 5 and INT_MIN gives 2147483648.
	return value < 0 ? 0u - unsigned(value) : unsigned(value);
}

// Every drawer here skips the null that an invalid ID gives.
FTexture *CalvurIcon(FTextureID id)
{
	return id.isValid() ? TexMan(id) : nullptr;
}

// The inventory class of that name, or null where the game has none.
PClassActor *CalvurInventoryClass(const char *name)
{
	PClass *cls = PClass::FindClass(name);
	// Classes that are not inventory are refused as well, so the cast is reached only for
	// inventory classes.
	if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
		return nullptr;
	return static_cast<PClassActor *>(cls);
}

} // namespace

//==========================================================================
// Pictures and numbers
//==========================================================================

void DCalvurStatusBar::DrawImage(FTexture *img, int x, int y, double alpha) const
{
	if (img == nullptr || screen == nullptr)
		return;
	// Bar coordinates are offsets from ST_X and ST_Y.
	screen->DrawTexture(img, ST_X + x, ST_Y + y, {{DTA_320x200Bottom, IsScaled}, {DTA_Alpha, alpha}});
}

void DCalvurStatusBar::DrawDimImage(FTexture *img, int x, int y, bool dim) const
{
	if (img == nullptr || screen == nullptr)
		return;
	screen->DrawTexture(img, ST_X + x, ST_Y + y,
	    {{DTA_320x200Bottom, IsScaled}, {DTA_ColorOverlay, dim ? CalvurDimOverlay : 0u}});
}

// Negative values draw without a sign. 142 puts 2 at x, 4 at x - 7 and 1 at x - 14; 0 draws a
// single zero.
void DCalvurStatusBar::DrINumber(int value, int x, int y, int imgBase) const
{
	unsigned v = CalvurMagnitude(value);
	if (v == 0)
	{
		DrawImage(BarImages[imgBase], x, y);
		return;
	}
	for (; v != 0; v /= 10, x -= 7)
		DrawImage(BarImages[imgBase + int(v % 10)], x, y);
}

void DCalvurStatusBar::DrINumberPopup(int value, int x0, int y0, int x, int y, int imgBase) const
{
	unsigned v = CalvurMagnitude(value);
	const int py = y0 + y * CleanYfac;
	// The do loop draws one zero for 0 without a special case.
	int px = x0 + x * CleanXfac;
	do
	{
		if (FTexture *img = BarImages[imgBase + int(v % 10)])
			screen->DrawTexture(img, px, py, {{DTA_CleanNoMove, true}});
		v /= 10;
		px -= 7 * CleanXfac;
	} while (v != 0);
}

void DCalvurStatusBar::DrINumberOuter(int value, int x, int y, bool center, int step) const
{
	if (screen == nullptr)
		return;
	// The ones digit sits two steps to the right: x 4 with step 7 puts the ones at 18, the tens at
	// 11 and the hundreds at 4, so a three-digit number starts at x.
	x += 2 * step;
	const int rules = center ? 1 : 0;
	const unsigned magnitude = CalvurMagnitude(value);
	// The shadow pass runs first, one pixel down and right, so the digits land on top of it.
	for (int pass = 0; pass < 2; pass++)
	{
		const bool shadow = pass == 0;
		const int d = shadow ? 1 : 0;
		const auto draw = [&](FTexture *img, int at) {
			if (img == nullptr)
				return;
			if (shadow)
				screen->DrawTexture(img, at + d, y + d,
				    {{DTA_FillColor, 0}, {DTA_Alpha, CalvurShadowAlpha}, {DTA_HUDRules, rules}});
			else
				screen->DrawTexture(img, at, y, {{DTA_HUDRules, rules}});
		};
		int at = x;
		unsigned v = magnitude;
		do
		{
			draw(BarImages[imgFONG0 + int(v % 10)], at);
			v /= 10;
			at -= step;
		} while (v != 0);
		// The minus sign is the empty image: a negative number shows none.
		if (value < 0)
			draw(BarImages[imgNEGATIVE], at);
	}
}

void DCalvurStatusBar::DrBNumberOuterFont(int value, int x, int y, int size) const
{
	if (screen == nullptr || BigFont == nullptr)
		return;
	int w = 1;
	BigFont->GetChar('0', &w);
	if (w > 1)
		w--;
	// Cells are w wide, and the ones digit is centred in the last of size cells: size 3 centres
	// digits at x + w/2 + 2w, x + w/2 + w and x + w/2.
	const int ones = x + w / 2 + w * (size - 1);
	const unsigned magnitude = CalvurMagnitude(value);
	for (int pass = 0; pass < 2; pass++)
	{
		const bool shadow = pass == 0;
		const auto draw = [&](int code, int centre) {
			int width = 0;
			FTexture *glyph = BigFont->GetChar(code, &width);
			if (glyph == nullptr)
				return;
			const int left = centre - glyph->GetScaledWidth() / 2;
			if (shadow)
				screen->DrawChar(BigFont, 11, left + 2, y + 2, code,
				    {{DTA_HUDRules, 0}, {DTA_FillColor, 0}, {DTA_Alpha, CalvurShadowAlpha}});
			else
				screen->DrawChar(BigFont, 11, left, y, code, {{DTA_HUDRules, 0}});
		};
		int centre = ones;
		unsigned v = magnitude;
		do
		{
			draw('0' + int(v % 10), centre);
			v /= 10;
			centre -= w;
		} while (v != 0);
		if (value < 0)
			draw('-', centre);
	}
}

//==========================================================================
// The bar
//==========================================================================

void DCalvurStatusBar::DrawInventoryStrip()
{
	APlayerPawn *pawn = ShownPlayer->mo;
	// DrawFullScreenStuff shows its own strip only while this counter is nonzero; drawing the bar
	// clears it. This is called only from DrawMainBar, after its pawn check.
	ShownPlayer->inventorytics = 0;
	AInventory *first = ValidateInvFirst(6);
	pawn->InvFirst = first;
	int i = 0;
	for (AInventory *item = first; item != nullptr && i < 6; item = item->NextInv(), i++)
	{
		const int ox = 35 * i;
		// The cursor fades under a flash: at FlashAlpha 0.75 it shows at 0.25.
		if (item == pawn->InvSel)
			DrawImage(BarImages[CursorIndex], 42 + ox, 12, 1 - FlashAlpha);
		DrawDimImage(CalvurIcon(item->Icon), 48 + ox, 14, item->Amount <= 0);
		DrINumber(item->Amount, 67 + ox, 23, imgFONY0);
	}
}

void DCalvurStatusBar::DrawMainBar()
{
	if (screen == nullptr)
		return;
	// Drawn before the bar pictures, so they lie over it. Its bottom is eight rows above the bar,
	// at INVTOP's top, turned into screen rows when scaled: ST_Y 168 on a 600-row screen gives 160
	// * 600 / 200 = 480.
	if (OpenPopup != POP_None && PopupOffset < 0)
		DrawPopScreen(IsScaled ? (ST_Y - 8) * screen->GetHeight() / 200 : ST_Y - 8);

	DrawImage(BarImages[imgINVBACK], 0, 0);
	DrawImage(BarImages[imgINVTOP], 0, -8);
	if (ShownPlayer == nullptr)
		return;

	DrINumber(ShownPlayer->health, 72, -6, imgFONG0);
	// God mode shows the vial all gold. The two draws, three rows apart, each place the two-row
	// texture.
	HealthVial.SetVial((ShownPlayer->cheats & CHEAT_GODMODE) ? 999 : ShownPlayer->health);
	DrawImage(&HealthVial, 49, 4);
	DrawImage(&HealthVial, 49, 7);

	APlayerPawn *pawn = ShownPlayer->mo;
	if (pawn == nullptr)
		return;
	AInventory *armor = pawn->FindInventory(NAME_BasicArmor);
	// Armour shows here only while positive; the full-screen HUD shows any nonzero amount.
	if (armor != nullptr && armor->Amount > 0)
	{
		DrawImage(CalvurIcon(armor->Icon), 2, 9);
		DrINumber(armor->Amount, 20, 23, imgFONY0);
	}

	AInventory *ammo1, *ammo2;
	int ammocount1, ammocount2;
	// Only the first ammunition appears on the bar.
	GetCurrentAmmo(ammo1, ammo2, ammocount1, ammocount2);
	if (ammo1 != nullptr)
	{
		DrINumber(ammocount1, 304, -6, imgFONG0);
		DrawImage(CalvurIcon(ammo1->Icon), 290, 13);
	}

	if (AInventory *sigil = pawn->FindInventory(NAME_Sigil))
		DrawImage(CalvurIcon(sigil->Icon), 253, 7);

	DrawInventoryStrip();
}

//==========================================================================
// The full-screen HUD
//==========================================================================

void DCalvurStatusBar::DrawFullScreenStuff()
{
	if (screen == nullptr || ShownPlayer == nullptr || ShownPlayer->mo == nullptr)
		return;
	APlayerPawn *pawn = ShownPlayer->mo;
	const auto bottomCentred = [](FTexture *img, int x, int y, bool dim = false) {
		if (img != nullptr)
			screen->DrawTexture(img, x, y,
			    {{DTA_HUDRules, 0}, {DTA_CenterBottomOffset, true},
			        {DTA_ColorOverlay, dim ? CalvurDimOverlay : 0u}});
	};

	// Each icon sits 9 or 10 pixels right of its number's x and 7 rows above it.
	DrINumberOuter(ShownPlayer->health, 4, -10, false, 7);
	bottomCentred(BarImages[imgMEDI], 14, -17);

	AInventory *armor = pawn->FindInventory(NAME_BasicArmor);
	if (armor != nullptr && armor->Amount != 0)
	{
		DrINumberOuter(armor->Amount, 35, -10, false, 7);
		bottomCentred(CalvurIcon(armor->Icon), 45, -17);
	}

	AInventory *ammo1, *ammo2;
	int ammocount1, ammocount2;
	GetCurrentAmmo(ammo1, ammo2, ammocount1, ammocount2);
	if (ammo1 != nullptr)
	{
		DrINumberOuter(ammocount1, -23, -10, false, 7);
		bottomCentred(CalvurIcon(ammo1->Icon), -14, -17);
		// A second, distinct ammunition goes 38 rows higher.
		if (ammo2 != nullptr && ammo2 != ammo1)
		{
			DrINumberOuter(ammocount2, -23, -48, false, 7);
			bottomCentred(CalvurIcon(ammo2->Icon), -14, -55);
		}
	}

	// Frag count in big-font digits, three cells wide.
	if (deathmatch)
		DrBNumberOuterFont(ShownPlayer->fragcount, -44, 1, 3);

	// While the counter runs, the six-slot strip replaces the single item, with a fixed 0.75
	// cursor and centred numbers.
	if (ShownPlayer->inventorytics != 0)
	{
		AInventory *first = ValidateInvFirst(6);
		pawn->InvFirst = first;
		int i = 0;
		for (AInventory *item = first; item != nullptr && i < 6; item = item->NextInv(), i++)
		{
			const int ox = 35 * i;
			if (item == pawn->InvSel && BarImages[CursorIndex] != nullptr)
				screen->DrawTexture(BarImages[CursorIndex], ox - 100, -21,
				    {{DTA_HUDRules, 1}, {DTA_Alpha, 0.75}});
			if (FTexture *icon = CalvurIcon(item->Icon))
				screen->DrawTexture(icon, ox - 94, -19,
				    {{DTA_HUDRules, 1}, {DTA_ColorOverlay, item->Amount <= 0 ? CalvurDimOverlay : 0u}});
			DrINumberOuter(item->Amount, ox - 89, -10, true, 7);
		}
		return;
	}

	AInventory *selected = pawn->InvSel;
	if (selected == nullptr)
		return;
	FTexture *cursor = BarImages[CursorIndex];
	// Otherwise only the selected item is drawn. The cursor appears only while the flash lasts,
	// offset by its own size so its bottom right corner sits at (-28, -15).
	if (FlashAlpha > 0 && cursor != nullptr)
		screen->DrawTexture(cursor, -28, -15,
		    {{DTA_HUDRules, 0}, {DTA_OffsetLeft, int(cursor->GetScaledWidth())},
		        {DTA_OffsetTop, int(cursor->GetScaledHeight())}, {DTA_Alpha, FlashAlpha}});
	DrINumberOuter(selected->Amount, -51, -10, false, 7);
	bottomCentred(CalvurIcon(selected->Icon), -42, -17, selected->Amount <= 0);
}

//==========================================================================
// The pop-up screens
//==========================================================================

void DCalvurStatusBar::DrawPopScreen(int bottom)
{
	if (screen == nullptr)
		return;
	// Interpolates within the tic: offset -52, step -26 and fraction 0.5 give -65. The result is
	// kept within -104..0.
	int o = TruncToInt32(PopupStep * r_TicFracF) + PopupOffset;
	if (o < -103)
		o = -104;
	else if (o > 0)
		o = 0;
	const int y0 = bottom + o * CleanYfac;
	// Centres a panel 320 units wide.
	const int x0 = screen->GetWidth() / 2 - 160 * CleanXfac;
	const bool status = OpenPopup == POP_Status;

	// The status page has its own background and frame; the log and key pages share the other
	// pair. The background is drawn at 0.75 alpha.
	if (FTexture *back = BarImages[status ? imgINVPBAK : imgINVPBAK2])
		screen->DrawTexture(back, x0, y0, {{DTA_CleanNoMove, true}, {DTA_Alpha, 0.75}});
	if (FTexture *frame = BarImages[status ? imgINVPOP : imgINVPOP2])
		screen->DrawTexture(frame, x0, y0, {{DTA_CleanNoMove, true}});

	if (ShownPlayer == nullptr || ShownPlayer->mo == nullptr)
		return;
	switch (OpenPopup)
	{
	case POP_Log:
		DrawLogPage(x0, y0);
		break;
	case POP_Keys:
		DrawKeyPage(x0, y0);
		break;
	case POP_Status:
		DrawStatusPage(x0, y0);
		break;
	default:
		break;
	}
}

void DCalvurStatusBar::DrawLogPage(int x0, int y0) const
{
	if (SmallFont2 == nullptr)
		return;
	// 0.028 seconds a tic; the product wraps in 32 bits as it always has.
	const int seconds = int(uint32_t(level.time) * 98u) / 3500;
	// 35000 tics give 980 seconds, shown as 00:16:20.
	FString time;
	time.Format("%02d:%02d:%02d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
	screen->DrawText(SmallFont2, 11, x0 + 210 * CleanXfac, y0 + 8 * CleanYfac, time.GetChars(),
	    {{DTA_CleanNoMove, true}});

	if (ShownPlayer->LogText.IsEmpty())
		return;
	unsigned count = 0;
	// Lines are broken at 272 pixels and placed 12 rows apart from row 18; V_FreeBrokenLines
	// releases them afterwards.
	FBrokenLines *lines = V_BreakLines(SmallFont2, 272,
	    reinterpret_cast<const uint8_t *>(ShownPlayer->LogText.GetChars()), false, &count);
	for (unsigned i = 0; i < count; i++)
	{
		const int y = y0 + (18 + 12 * int(i)) * CleanYfac;
		// The rest of a long log is below the screen.
		if (y >= screen->GetHeight())
			break;
		screen->DrawText(SmallFont2, 11, x0 + 24 * CleanXfac, y, lines[i].Text.GetChars(),
		    {{DTA_CleanNoMove, true}});
	}
	V_FreeBrokenLines(lines);
}

void DCalvurStatusBar::DrawKeyPage(int x0, int y0) const
{
	PClass *keyClass = PClass::FindClass(NAME_Key);
	if (keyClass == nullptr)
		return;
	// At rest, ten keys from KeyListStart fill two columns of five (mask 1). While KeyScroll runs,
	// the previous ten and the new ten fill four columns (mask 3) shifted by left. At KeyScroll
	// 280, the old page sits at 20 and 160 and the new page at 300 and 440, past the right clip.
	// At 0, left is -260, the old page is clipped away, and the new page rests at 20 and 160.
	int start, left, mask;
	if (KeyScroll <= 0)
	{
		start = KeyListStart;
		left = 20;
		mask = 1;
	}
	else
	{
		// The previous page slides out to the left as the next comes in.
		start = KeyListStart - 10;
		left = std::max(0, KeyScroll - TruncToInt32(r_TicFracF * 280 / 11)) - 260;
		mask = 3;
	}
	const int clipLeft = x0 + 17 * CleanXfac, clipRight = x0 + 303 * CleanXfac;
	int j = 0;
	for (AInventory *item = ShownPlayer->mo->Inv.Get(); item != nullptr && j < KeyListStart + 10;
	     item = item->Inv.Get())
	{
		if (!item->IsKindOf(keyClass))
			continue;
		if (j >= start)
		{
			const int row = j % 5;
			const int column = ((j - start) / 5) & mask;
			const int x = x0 + (left + 140 * column) * CleanXfac;
			const int y = y0 + (6 + 18 * row) * CleanYfac;
			if (FTexture *icon = CalvurIcon(item->Icon))
				screen->DrawTexture(icon, x, y,
				    {{DTA_CleanNoMove, true}, {DTA_ClipLeft, clipLeft}, {DTA_ClipRight, clipRight}});
			if (SmallFont2 != nullptr)
				screen->DrawText(SmallFont2, 11, x + 17 * CleanXfac, y + 5 * CleanYfac, item->GetTag(),
				    {{DTA_CleanNoMove, true}, {DTA_ClipLeft, clipLeft}, {DTA_ClipRight, clipRight}});
		}
		j++;
	}
}

void DCalvurStatusBar::DrawStatusPage(int x0, int y0) const
{
	APlayerPawn *pawn = ShownPlayer->mo;
	// Accuracy, stamina and the key count stack at x 261; the communicator icon sits beside the
	// key count.
	DrINumberPopup(pawn->accuracy, x0, y0, 261, 28, imgFONY0);
	DrINumberPopup(pawn->stamina, x0, y0, 261, 52, imgFONY0);
	int keys = 0;
	if (PClass *keyClass = PClass::FindClass(NAME_Key))
	{
		// IsKindOf's bool adds 0 or 1.
		for (AInventory *item = pawn->Inv.Get(); item != nullptr; item = item->Inv.Get())
			keys += item->IsKindOf(keyClass);
	}
	DrINumberPopup(keys, x0, y0, 261, 76, imgFONY0);

	if (AInventory *comm = pawn->FindInventory(NAME_Communicator))
	{
		if (FTexture *icon = CalvurIcon(comm->Icon))
			screen->DrawTexture(icon, x0 + 280 * CleanXfac, y0 + 74 * CleanYfac, {{DTA_CleanNoMove, true}});
	}

	for (const CalvurAmmoRow &row : CalvurAmmoList)
	{
		PClassActor *cls = CalvurInventoryClass(row.Class);
		if (cls == nullptr)
			continue;
		AInventory *item = pawn->FindInventory(cls);
		const auto *defaults = static_cast<const AInventory *>(GetDefaultByType(cls));
		// Without the item, the amount is 0 and the maximum comes from the class defaults.
		DrINumberPopup(item != nullptr ? item->Amount : 0, x0, y0, 199, row.Y, imgFONY0);
		DrINumberPopup(item != nullptr ? item->MaxAmount : defaults->MaxAmount, x0, y0, 232, row.Y, imgFONY0);
	}

	for (const CalvurWeaponIcon &weapon : CalvurWeaponList)
	{
		PClassActor *cls = CalvurInventoryClass(weapon.Class);
		// Only owned weapons are shown; zero offsets put each icon's top-left corner at its listed
		// spot.
		AInventory *item = cls != nullptr ? pawn->FindInventory(cls) : nullptr;
		if (item == nullptr)
			continue;
		if (FTexture *icon = CalvurIcon(item->Icon))
			screen->DrawTexture(icon, x0 + weapon.X * CleanXfac, y0 + weapon.Y * CleanYfac,
			    {{DTA_CleanNoMove, true}, {DTA_OffsetLeft, 0}, {DTA_OffsetTop, 0}});
	}
}
