// "drawbar" and "drawgem": their syntax, the value and maximum each reads,
// the interpolation towards it, and the clipping that draws it.

#include "statusbar/sbarinfo_bars.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "actors/info.h"
#include "core/numconv.h"
#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "objects/dobjtype.h"
#include "platform/d_gamecvars.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_text.h"
#include "statusbar/sbarinfo_words.h"

// One generator shared by every drawgem command; Tick takes one bit from it on odd tics when the
// gem has the wiggle flag.
FRandom CommandDrawGem::pr_chainwiggle;

namespace
{

// The class the current token names when it derives from the base;
// otherwise a warning and the base class itself.
PClassActor *SBarInfoBarClass(FScanner &sc, FName base, const char *message)
{
	PClass *baseClass = PClass::FindClass(base);
	PClass *cls = PClass::FindClass(sc.TokenText);
	// A class that is unknown, or does not derive from the base, gets a warning and the base
	// instead; an unknown base makes the result null.
	if (cls == nullptr || baseClass == nullptr || !cls->InheritsFrom(baseClass))
	{
		SBarInfoParseWarning(sc, message, sc.TokenText);
		return static_cast<PClassActor *>(baseClass);
	}
	return static_cast<PClassActor *>(cls);
}

// "[(] class [)]" checked against the base.
PClassActor *SBarInfoBarParenClass(FScanner &sc, FName base, const char *message)
{
	// Quoted class names are accepted only inside parentheses; without "(" the name must be a bare
	// identifier, and a "(" must be closed by ")" after the name.
	const bool parenthesis = sc.CheckToken('(');
	if (!parenthesis || !sc.CheckToken(TK_StringConst))
		sc.MustGetToken(TK_Identifier);
	PClassActor *cls = SBarInfoBarClass(sc, base, message);
	if (parenthesis)
		sc.MustGetToken(')');
	return cls;
}

// Image index -1, the unset default of Foreground, Background, Chain and Gem, gives no texture;
// the draws return or skip on null.
FTexture *SBarInfoBarImage(const DSBarInfo *statusBar, int image)
{
	return image >= 0 ? statusBar->ImageSet[image] : nullptr;
}

// The values that take no argument; ParseValue tries them after "health" and "armor" and before
// "ammo" and "poweruptime".
constexpr SBarInfoWord SBarInfoBarPlainValues[] = {
    {"ammo1", CommandDrawBar::AMMO1},
    {"ammo2", CommandDrawBar::AMMO2},
    {"frags", CommandDrawBar::FRAGS},
    {"kills", CommandDrawBar::KILLS},
    {"items", CommandDrawBar::ITEMS},
    {"secrets", CommandDrawBar::SECRETS},
    {"airtime", CommandDrawBar::AIRTIME},
    {"savepercent", CommandDrawBar::SAVEPERCENT},
};

} // namespace

// --- drawbar -----------------------------------------------------------------

void CommandDrawBar::ParseMaximum(FScanner &sc)
{
	// With nothing here the maximum stays the default GetFraction picks: the pawn's maximum
	// health, or 100 for armour. A number fixes it; a class makes it the amount of that item the
	// player carries.
	if (sc.CheckToken('('))
	{
		if (sc.CheckToken(TK_IntConst))
		{
			UseMaximumConstant = true;
			ArgumentValue = sc.IntValue;
		}
		else
		{
			sc.MustGetToken(TK_Identifier);
			ArgumentClass = SBarInfoBarClass(sc, NAME_Inventory, "'%s' is not a type of inventory item.");
		}
		sc.MustGetToken(')');
	}
	else if (sc.CheckToken(TK_Identifier))
	{
		ArgumentClass = SBarInfoBarClass(sc, NAME_Inventory, "'%s' is not a type of inventory item.");
	}
}

void CommandDrawBar::ParseValue(FScanner &sc)
{
	// Any identifier not matched below is taken as an inventory class, so a misspelled keyword
	// becomes an INVENTORY bar whose class falls back to Inventory with a warning.
	sc.MustGetToken(TK_Identifier);
	if (sc.Compare("health") || sc.Compare("armor"))
	{
		BarValue = sc.Compare("health") ? HEALTH : ARMOR;
		ParseMaximum(sc);
		return;
	}
	for (const SBarInfoWord &row : SBarInfoBarPlainValues)
	{
		if (sc.Compare(row.Word))
		{
			BarValue = row.Value;
			return;
		}
	}
	if (sc.Compare("ammo"))
	{
		BarValue = AMMO;
		ArgumentClass = SBarInfoBarParenClass(sc, NAME_Ammo, "'%s' is not a type of ammo.");
	}
	else if (sc.Compare("poweruptime"))
	{
		BarValue = POWERUPTIME;
		ArgumentClass = SBarInfoBarParenClass(sc, NAME_PowerupGiver, "'%s' is not a type of PowerupGiver.");
	}
	else
	{
		BarValue = INVENTORY;
		ArgumentClass = SBarInfoBarClass(sc, NAME_Inventory, "'%s' is not a type of inventory item.");
	}
}

void CommandDrawBar::Parse(FScanner &sc, bool fullScreenOffsets)
{
	sc.MustGetToken(TK_StringConst);
	Foreground = Script->newImage(sc.TokenText);
	sc.MustGetToken(',');
	sc.MustGetToken(TK_StringConst);
	Background = Script->newImage(sc.TokenText);
	sc.MustGetToken(',');
	ParseValue(sc);
	sc.MustGetToken(',');
	sc.MustGetToken(TK_Identifier);
	// Only "vertical" is accepted besides "horizontal"; it leaves Horizontal false.
	if (sc.Compare("horizontal"))
		Horizontal = true;
	else if (!sc.Compare("vertical"))
		sc.ScriptError("Unknown direction '%s'.", sc.TokenText);
	sc.MustGetToken(',');
	auto flag = [this, &sc] {
		if (sc.Compare("reverse"))
			Reverse = true;
		else if (sc.Compare("interpolate"))
		{
			sc.MustGetToken('(');
			InterpolationSpeed = SBarInfoSignedInt(sc);
			sc.MustGetToken(')');
		}
		else
			sc.ScriptError("Unkown flag '%s'.", sc.TokenText);
	};
	// Groups of flags joined by "|", each group ended by ",".
	while (sc.CheckToken(TK_Identifier))
	{
		flag();
		while (sc.CheckToken('|'))
		{
			sc.MustGetToken(TK_Identifier);
			flag();
		}
		sc.MustGetToken(',');
	}
	GetCoordinates(sc, fullScreenOffsets, X, Y);
	if (sc.CheckToken(','))
	{
		Border = SBarInfoSignedInt(sc);
		// A border flips Reverse because Draw then covers the empty part from the opposite side:
		// for a horizontal bar the cover starts at a left inset equal to the fill instead of the
		// fill ending at a right inset.
		if (Border != 0)
			Reverse = !Reverse;
	}
	sc.MustGetToken(';');
	// Runs after the flags, so a script-wide health or armour interpolation replaces any
	// "interpolate" speed the command gave.
	if (BarValue == HEALTH && Script->InterpolateHealth)
		InterpolationSpeed = Script->HealthInterpolationSpeed;
	else if (BarValue == ARMOR && Script->InterpolateArmor)
		InterpolationSpeed = Script->ArmorInterpolationSpeed;
}

// The switch picks a value and a maximum; their quotient is the result. Example: 3 kills of 12
// give 0.25; 150 health of a maximum 100 is capped at 1.
double CommandDrawBar::GetFraction(const DSBarInfo *statusBar) const
{
	player_t *player = statusBar->Player;
	APlayerPawn *pawn = statusBar->ShownPawn();
	double value = 0, max = 0;
	// The amount of the player's item of the class, or none.
	auto owned = [pawn](PClassActor *cls) -> AInventory * {
		return pawn != nullptr && cls != nullptr ? pawn->FindInventory(cls) : nullptr;
	};
	switch (BarValue)
	{
	case HEALTH:
	case ARMOR:
		// Negative health counts as 0.
		if (BarValue == HEALTH)
			value = pawn != nullptr ? std::max(0, pawn->health) : 0;
		else
			value = statusBar->Armor != nullptr ? statusBar->Armor->Amount : 0;
		if (UseMaximumConstant)
			max = ArgumentValue;
		else if (ArgumentClass != nullptr)
		{
			AInventory *item = owned(ArgumentClass);
			// A maximum item the player does not carry empties the bar, whatever the value.
			if (item == nullptr)
				return 0;
			max = item->Amount;
		}
		else if (BarValue == HEALTH)
			max = pawn != nullptr ? pawn->GetMaxHealth(true) : 0;
		else
			max = 100;
		break;
	case AMMO1:
	case AMMO2:
	{
		// Ammo1Amount and Ammo2Amount are read instead of the item's own Amount; the item gives
		// only the maximum.
		AInventory *ammo = BarValue == AMMO1 ? statusBar->Ammo1 : statusBar->Ammo2;
		if (ammo == nullptr)
			return 0;
		value = BarValue == AMMO1 ? statusBar->Ammo1Amount : statusBar->Ammo2Amount;
		max = ammo->MaxAmount;
		break;
	}
	case AMMO:
	case INVENTORY:
		// A missing item leaves both at 0, an empty bar.
		if (AInventory *item = owned(ArgumentClass))
		{
			value = item->Amount;
			max = item->MaxAmount;
		}
		break;
	case FRAGS:
		value = player != nullptr ? player->fragcount : 0;
		// A fraglimit of 0 gives an empty bar through the max == 0 check below.
		max = fraglimit;
		break;
	case KILLS:
		value = level.killed_monsters;
		max = level.total_monsters;
		break;
	case ITEMS:
		value = level.found_items;
		max = level.total_items;
		break;
	case SECRETS:
		value = level.found_secrets;
		max = level.total_secrets;
		break;
	case POWERUPTIME:
	{
		int second = 0;
		// One is added to both counts through unsigned arithmetic, so the largest int wraps rather
		// than overflowing. Example: 34 and 69 become 35 and 70, a fraction of 0.5.
		const int first = SBarInfoEffectTics(pawn, ArgumentClass, &second);
		value = int32_t(uint32_t(first) + 1u);
		max = int32_t(uint32_t(second) + 1u);
		break;
	}
	case AIRTIME:
		if (player != nullptr)
			value = std::max(0, int32_t(uint32_t(player->air_finished) - uint32_t(level.time)));
		max = level.airsupply;
		break;
	case SAVEPERCENT:
		value = SBarInfoSavePercent(pawn);
		max = 100;
		break;
	default:
		break;
	}
	// Catches a zero maximum before the division and any negative value; values above the maximum
	// are capped at 1.
	if (max == 0 || value <= 0)
		return 0;
	return std::min(value / max, 1.0);
}

void CommandDrawBar::Tick(const SBarInfoMainBlock * /*block*/, const DSBarInfo *statusBar, bool hudChanged)
{
	const double fraction = GetFraction(statusBar);
	// Snaps with no speed, or when the block has just appeared or the branch switched; on level
	// tic 1 it animates even then.
	if (InterpolationSpeed == 0 || (hudChanged && level.time != 1))
	{
		DrawValue = fraction;
		return;
	}
	// Measured once: the fraction one foreground pixel covers, at least 1/65536. With no
	// foreground or a zero width it stays -1, so the snap test below never passes and the bar
	// always steps.
	if (PixelStep == -1)
	{
		if (FTexture *fg = SBarInfoBarImage(statusBar, Foreground); fg != nullptr && fg->Width > 0)
			PixelStep = std::max(1.0 / 65536, 1.0 / fg->Width);
	}
	const double distance = std::fabs(fraction - DrawValue);
	if (distance < PixelStep)
	{
		DrawValue = fraction;
		return;
	}
	// Each tic moves a quarter of the remaining distance, at least 1/65536 and at most speed/100;
	// a negative speed leaves only the floor. Example: speed 20, shown 0.2, true 1.0: distance
	// 0.8, step 0.2 gives 0.4, then step 0.15 gives 0.55.
	const double step = std::clamp(distance / 4, 1.0 / 65536, std::max(1.0 / 65536, InterpolationSpeed / 100.0));
	// Never overshoots the true fraction.
	DrawValue = fraction > DrawValue ? std::min(fraction, DrawValue + step) : std::max(fraction, DrawValue - step);
}

void CommandDrawBar::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	FTexture *fg = SBarInfoBarImage(statusBar, Foreground);
	if (fg == nullptr)
		return;
	FTexture *bg = SBarInfoBarImage(statusBar, Background);
	// A background of the foreground's exact scaled size serves as the empty image; otherwise the
	// foreground drawn with clearDontDraw set stands in for it.
	const bool sameSize = bg != nullptr && bg->GetScaledWidthDouble() == fg->GetScaledWidthDouble() &&
	                      bg->GetScaledHeightDouble() == fg->GetScaledHeightDouble();
	auto draw = [&](FTexture *texture, const double *clip, bool clear) {
		statusBar->DrawGraphic(texture, X, Y, block->XOffset, block->YOffset, block->CurrentAlpha,
		    block->FullScreenOffsets, false, false, 0, false, -1, -1, clip, clear);
	};

	double value = DrawValue;
	// With a border the whole foreground goes first and the empty part is covered inside the
	// border, so the value is inverted to the covered share.
	if (Border != 0)
	{
		value = 1 - value;
		draw(fg, DSBarInfo::NoClip, false);
	}
	else if (sameSize)
		draw(bg, DSBarInfo::NoClip, false);
	else
		draw(fg, DSBarInfo::NoClip, true);

	// Insets from the left, top, right and bottom edges.
	double clip[4] = {0, 0, 0, 0};
	// The length the value spans: the scaled image along the bar less a border at each end.
	// Example: width 100, no border: value 0.25 clips 75 from the chosen side, leaving 25 drawn.
	const double size = (Horizontal ? fg->GetScaledWidthDouble() : fg->GetScaledHeightDouble()) - 2.0 * Border;
	// Insets 2 and 1 (right, top) make the fill grow from the left or bottom; reversed, insets 0
	// and 3 make it grow from the right or top.
	const int side = Horizontal ? (Reverse ? 0 : 2) : (Reverse ? 3 : 1);
	clip[side] = size - value * size;
	if (Border == 0)
	{
		draw(fg, clip, false);
		return;
	}
	// Every side also loses the border, so the cover stays inside the frame. Example: width 100,
	// border 2, value 0.25: inverted 0.75 gives a left inset of 24, plus 2 is 26, covering 26 to
	// 98.
	for (double &inset : clip)
		inset += Border;
	if (sameSize)
		draw(bg, clip, false);
	else
		draw(fg, clip, true);
}

// --- drawgem -----------------------------------------------------------------

void CommandDrawGem::Parse(FScanner &sc, bool fullScreenOffsets)
{
	// Flags come first, each followed by "|" or ","; the first non-identifier ends them and must
	// be the chain image string.
	while (sc.CheckToken(TK_Identifier))
	{
		if (sc.Compare("wiggle"))
			Wiggle = true;
		else if (sc.Compare("translatable"))
			Translatable = true;
		else if (sc.Compare("armor"))
			Armor = true;
		else if (sc.Compare("reverse"))
			Reverse = true;
		else if (sc.Compare("interpolate"))
		{
			sc.MustGetToken('(');
			InterpolationSpeed = SBarInfoSignedInt(sc);
			sc.MustGetToken(')');
		}
		else
			sc.ScriptError("Unknown drawgem flag '%s'.", sc.TokenText);
		if (!sc.CheckToken('|'))
			sc.MustGetToken(',');
	}
	sc.MustGetToken(TK_StringConst);
	Chain = Script->newImage(sc.TokenText);
	sc.MustGetToken(',');
	sc.MustGetToken(TK_StringConst);
	Gem = Script->newImage(sc.TokenText);
	sc.MustGetToken(',');
	LeftMargin = SBarInfoSignedInt(sc);
	sc.MustGetToken(',');
	RightMargin = SBarInfoSignedInt(sc);
	sc.MustGetToken(',');
	const int size = SBarInfoSignedInt(sc);
	// ScriptError stops loading; a size of 0 is allowed and makes ChainSize 1, so the chain never
	// shifts.
	if (size < 0)
		sc.ScriptError("Chain size must be a positive number.");
	// Kept as the 32-bit word wraps; the chain's shift takes it unsigned.
	ChainSize = int(uint32_t(size) + 1u);
	sc.MustGetToken(',');
	GetCoordinates(sc, fullScreenOffsets, X, Y);
	sc.MustGetToken(';');
	// As in drawbar, a script-wide speed replaces the command's own; here the armor flag picks
	// which one.
	if (Armor && Script->InterpolateArmor)
		InterpolationSpeed = Script->ArmorInterpolationSpeed;
	else if (!Armor && Script->InterpolateHealth)
		InterpolationSpeed = Script->HealthInterpolationSpeed;
}

void CommandDrawGem::Tick(const SBarInfoMainBlock * /*block*/, const DSBarInfo *statusBar, bool hudChanged)
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	int value = 0, max = 0;
	if (Armor)
	{
		value = statusBar->Armor != nullptr ? statusBar->Armor->Amount : 0;
		// Armour is measured against a fixed 100.
		max = 100;
	}
	else if (pawn != nullptr)
	{
		value = pawn->health;
		max = pawn->GetMaxHealth(true);
		// A zero maximum zeroes the value, so the goal becomes 0 before any division; with no pawn
		// and no armor flag the value stays 0 likewise.
		if (max == 0)
			value = 0;
	}
	// value x 100 wraps as a 32-bit int does; the quotient is taken in 64
	// bits, where the smallest int divided by -1 still fits.
	int goal = value <= 0 ? 0 : int(std::min<int64_t>(100, int64_t(int32_t(uint32_t(value) * 100u)) / max));
	// Example for the goal: health 50 of 200 gives 5000 / 200 = 25; health 300 of 100 is capped at
	// 100. Reverse then mirrors it, 25 becoming 75.
	if (Reverse)
		goal = 100 - goal;
	GoalValue = goal;
	// Same snap rule as drawbar; otherwise SBarInfoStepTowards moves DrawValue towards the goal at
	// the command's speed.
	if (InterpolationSpeed == 0 || (hudChanged && level.time != 1))
		DrawValue = goal;
	else
		DrawValue = SBarInfoStepTowards(DrawValue, goal, InterpolationSpeed);
	// On odd tics a fresh random bit, 0 or 1, becomes the vertical offset Draw adds while the gem
	// is still moving.
	if (Wiggle && (level.time & 1) != 0)
		ChainWiggle = pr_chainwiggle() & 1;
}

void CommandDrawGem::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	FTexture *chain = SBarInfoBarImage(statusBar, Chain);
	if (chain == nullptr)
		return;
	FTexture *gem = SBarInfoBarImage(statusBar, Gem);
	SBarInfoCoordinate y = Y;
	if (Wiggle && DrawValue != GoalValue)
		y += ChainWiggle;
	const double width = chain->GetScaledWidthDouble();
	// Offset along the track: chain width less both margins, times DrawValue percent, truncated.
	// Example: width 256, margins 10 and 10, DrawValue 50: 236 / 100 * 50 = 118.
	const int offset = TruncToInt32((width - LeftMargin - RightMargin) / 100 * DrawValue);
	// The chain moves only by the offset modulo ChainSize, taken unsigned, so it scrolls in a
	// repeating cycle. Example: size 16 gives ChainSize 17 and 118 % 17 = 16.
	const int shift = int(uint32_t(offset) % uint32_t(ChainSize));
	statusBar->DrawGraphic(chain, X + shift, y, block->XOffset, block->YOffset, block->CurrentAlpha,
	    block->FullScreenOffsets);
	// The gem sits at the full offset past the left margin, summed with wrapping; only the gem is
	// drawn with translate set, and only when Translatable.
	if (gem != nullptr)
		statusBar->DrawGraphic(gem, X + int32_t(uint32_t(LeftMargin) + uint32_t(offset)), y, block->XOffset,
		    block->YOffset, block->CurrentAlpha, block->FullScreenOffsets, Translatable);
}
