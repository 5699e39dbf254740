// "drawselectedinventory", "drawinventorybar" and "drawkeybar": their
// syntax, the shared flash timers, and what each draws of the inventory.

#include "statusbar/sbarinfo_inventory.h"

#include <cstdint>

#include "actors/info.h"
#include "console/g_state.h"
#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_words.h"

// Implements three inventory commands for the status bar. The selected-inventory command is built
// on both the drawimage and the drawnumber commands: it ticks and draws the item icon, optional
// flash overlays and the count, and it steps two static flash timers. The inventory bar builds one
// number counter per box on its first tick. Each draw then walks the pawn's inventory from a
// validated first item, drawing boxes, icons, the selection frame, counters and scroll arrows. The
// key bar walks the pawn's inventory at draw time, counts past an offset of keys and lays the rest
// out in rows.
int CommandDrawSelectedInventory::UseFlashCountdown = 0;
// Both timers are static, so every selected-inventory command shares them, and each command's Tick
// steps them down.
double CommandDrawSelectedInventory::itemflashFade = 0.75;

namespace
{

bool SBarInfoInventoryForbidden()
{
	// When this level flag is set, the selected item and its count are hidden.
	return (level.flags & LEVEL_NOINVENTORYBAR) != 0;
}

// The inventory bar's image n.
FTexture *SBarInfoInventoryImage(const DSBarInfo *statusBar, int n)
{
	// n is an offset into the status bar's inventory images. This file uses 0 for the box, 1 or 2
	// for the selection frame, 2 for the item flash, 3 and 4 for the left arrow, 5 and 6 for the
	// right arrow, and 10 minus the countdown for the use flash.
	return statusBar->ImageSet[statusBar->InventoryImageBase + n];
}

void SBarInfoInventoryShadow(FScanner &sc, bool &shadow, int &x, int &y)
{
	// drawshadow sets the flag, and an optional (x, y) pair overrides the shadow offset; without
	// one, the previous offsets stay.
	shadow = true;
	if (sc.CheckToken('('))
	{
		x = SBarInfoSignedInt(sc);
		sc.MustGetToken(',');
		y = SBarInfoSignedInt(sc);
		sc.MustGetToken(')');
	}
}

} // namespace

SBarInfoCommand *MakeSBarInfoSelectedInventory(SBarInfo *script)
{
	// The pointer is converted through the CommandDrawImage base, so the SBarInfoCommand returned
	// is that base's subobject.
	return static_cast<CommandDrawImage *>(new CommandDrawSelectedInventory(script));
}

// --- drawselectedinventory ----------------------------------------------------

CommandDrawSelectedInventory::CommandDrawSelectedInventory(SBarInfo *script)
    : CommandDrawImage(script), CommandDrawNumber(script)
{
	// Both sides follow the selected item: the icon through SELECTEDINVENTORYICON and the number
	// through SELECTEDINVENTORY. Length is the largest int.
	CommandDrawImage::Type = SELECTEDINVENTORYICON;
	NumberValue = SELECTEDINVENTORY;
	Length = 2147483647;
	NormalTranslation = EColorRange(5);
	Translation = NormalTranslation;
}

void CommandDrawSelectedInventory::ParseFlags(FScanner &sc)
{
	for (;;)
	{
		// A quoted string ends the flag list, because it is the font name, which Parse then reads
		// from TokenText.
		if (sc.CheckToken(TK_StringConst))
			return;
		sc.MustGetToken(TK_Identifier);
		if (sc.Compare("alternateonempty"))
			AlternateOnEmpty = true;
		else if (sc.Compare("artiflash"))
			ArtiFlash = true;
		else if (sc.Compare("alwaysshowcounter"))
			AlwaysShowCounter = true;
		else if (sc.Compare("itemflash"))
			ItemFlash = true;
		else if (sc.Compare("center"))
			Offset = 0x42;
		else if (sc.Compare("centerbottom"))
			Offset = 0x44;
		else if (sc.Compare("drawshadow"))
			SBarInfoInventoryShadow(sc, Shadow, ShadowX, ShadowY);
		else
			return; // the font
		// Flags are joined by '|' or separated by ','.
		if (!sc.CheckToken('|'))
			sc.MustGetToken(',');
	}
}

void CommandDrawSelectedInventory::Parse(FScanner &sc, bool fullScreenOffsets)
{
	ParseFlags(sc);
	Font = V_GetFont(sc.TokenText);
	if (Font == nullptr)
	{
		SBarInfoParseWarning(sc, "Unknown font '%s'.", sc.TokenText);
		Font = SmallFont;
	}
	sc.MustGetToken(',');
	GetCoordinates(sc, fullScreenOffsets, CommandDrawImage::X, CommandDrawImage::Y);
	// By default the count sits 30 to the right of and 24 below the icon. An optional second
	// coordinate pair overrides that position.
	StartX = CommandDrawImage::X + 30;
	CommandDrawString::Y = CommandDrawImage::Y + 24;
	if (sc.CheckToken(','))
	{
		GetCoordinates(sc, fullScreenOffsets, StartX, CommandDrawString::Y);
		if (sc.CheckToken(','))
		{
			NormalTranslation = EColorRange(GetTranslation(sc));
			Translation = NormalTranslation;
			if (sc.CheckToken(','))
				Spacing = SBarInfoSignedInt(sc);
		}
	}
	// alternateonempty gives the command a nested block in place of the semicolon.
	if (AlternateOnEmpty)
		SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
	else
		sc.MustGetToken(';');
	// RealignString runs last, once the font, position and spacing are all known.
	RealignString();
}

void CommandDrawSelectedInventory::Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged)
{
	SBarInfoCommandFlowControl::Tick(block, statusBar, hudChanged);
	// The use flash counts down by one per tic to 0. The item flash fades by 1/14 per tic, so 0.75
	// reaches 0 in 11 tics.
	if (UseFlashCountdown > 0)
		UseFlashCountdown--;
	if (itemflashFade > 0)
	{
		itemflashFade -= 1.0 / 14;
		if (itemflashFade < 0)
			itemflashFade = 0;
	}
	APlayerPawn *pawn = statusBar->ShownPawn();
	// The alternative block is chosen when there is no pawn or no selected item, or when the level
	// forbids the inventory.
	SetTruth(pawn == nullptr || pawn->InvSel == nullptr || SBarInfoInventoryForbidden(), block, statusBar);
	// The image side ticks before the number side.
	CommandDrawImage::Tick(block, statusBar, hudChanged);
	CommandDrawNumber::Tick(block, statusBar, hudChanged);
}

void CommandDrawSelectedInventory::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	if (AlternateOnEmpty)
		SBarInfoCommandFlowControl::Draw(block, statusBar);
	APlayerPawn *pawn = statusBar->ShownPawn();
	if (pawn == nullptr || pawn->InvSel == nullptr || SBarInfoInventoryForbidden())
		return;
	// While ArtiFlash is on and the countdown runs, a flash frame replaces the icon; a countdown
	// of 3 draws image 7.
	if (ArtiFlash && UseFlashCountdown != 0)
	{
		statusBar->DrawGraphic(SBarInfoInventoryImage(statusBar, 10 - UseFlashCountdown), CommandDrawImage::X,
		    CommandDrawImage::Y, block->XOffset, block->YOffset, block->CurrentAlpha, block->FullScreenOffsets,
		    Translatable, false, Offset);
	}
	else
	{
		if (ItemFlash && itemflashFade != 0)
		{
			// The item-flash overlay is drawn 4 to the left of and 2 below the icon, before the
			// icon so the icon lands on top, and faded by itemflashFade.
			statusBar->DrawGraphic(SBarInfoInventoryImage(statusBar, 2), CommandDrawImage::X + -4,
			    CommandDrawImage::Y + 2, block->XOffset, block->YOffset, block->CurrentAlpha * itemflashFade,
			    block->FullScreenOffsets, Translatable, false, Offset);
		}
		CommandDrawImage::Draw(block, statusBar);
	}
	// A count of exactly one item is hidden unless alwaysshowcounter is set.
	if (AlwaysShowCounter || pawn->InvSel->Amount != 1)
		CommandDrawNumber::Draw(block, statusBar);
}

void CommandDrawSelectedInventory::Reset()
{
	// Both bases are reset, so the image and number sides start fresh together.
	CommandDrawImage::Reset();
	CommandDrawNumber::Reset();
}

// --- drawinventorybar ------------------------------------------------------------

void CommandDrawInventoryBar::ParseFlag(FScanner &sc)
{
	if (sc.Compare("alwaysshow"))
		AlwaysShow = true;
	else if (sc.Compare("drawshadow"))
		SBarInfoInventoryShadow(sc, Shadow, ShadowX, ShadowY);
	else if (sc.Compare("noartibox"))
		NoArtibox = true;
	else if (sc.Compare("noarrows"))
		NoArrows = true;
	else if (sc.Compare("alwaysshowcounter"))
		AlwaysShowCounter = true;
	else if (sc.Compare("translucent"))
		Translucent = true;
	else if (sc.Compare("vertical"))
		Vertical = true;
	else
		sc.ScriptError("Unknown flag '%s'.", sc.TokenText);
}

void CommandDrawInventoryBar::Parse(FScanner &sc, bool fullScreenOffsets)
{
	static const char *const styles[] = {"Yelk", "Valtrin", "Orsek", "OrsekStrict", "Calvur"};
	sc.MustGetToken(TK_Identifier);
	Style = -1;
	// Style is the index in this list, which also indexes the selection table in Draw.
	for (int i = 0; i < 5; i++)
	{
		if (sc.Compare(styles[i]))
			Style = i;
	}
	if (Style < 0)
		sc.ScriptError("Unknown style '%s'.", sc.TokenText);
	sc.MustGetToken(',');
	// Flag groups are words joined by '|', and each group is closed by a comma. The loop stops at
	// the size number.
	while (sc.CheckToken(TK_Identifier))
	{
		ParseFlag(sc);
		while (sc.CheckToken('|'))
		{
			sc.MustGetToken(TK_Identifier);
			ParseFlag(sc);
		}
		sc.MustGetToken(',');
	}
	Size = SBarInfoSignedInt(sc);
	// Every box is drawn every frame, and a counter made for each.
	if (Size < 1 || Size > MaxSize)
		sc.ScriptError("Inventory bar size %d is out of range (1 to %d).", Size, MaxSize);
	sc.MustGetToken(',');
	if (!sc.CheckToken(TK_StringConst))
		sc.MustGetToken(TK_Identifier);
	Font = V_GetFont(sc.TokenText);
	if (Font == nullptr)
		sc.ScriptError("Unknown font '%s'.", sc.TokenText);
	sc.MustGetToken(',');
	GetCoordinates(sc, fullScreenOffsets, X, Y);
	// By default the counters sit 26 right and 22 down from the bar's origin.
	CounterX = X + 26;
	CounterY = Y + 22;
	if (sc.CheckToken(','))
	{
		GetCoordinates(sc, fullScreenOffsets, CounterX, CounterY);
		if (sc.CheckToken(','))
		{
			CounterTranslation = EColorRange(GetTranslation(sc));
			if (sc.CheckToken(','))
				Spacing = SBarInfoSignedInt(sc);
		}
	}
	sc.MustGetToken(';');
}

int CommandDrawInventoryBar::BoxStep(const DSBarInfo *statusBar) const
{
	// The step between boxes is the box image's size along the bar plus 1, or minus 1 for Calvur,
	// which measures image 2 instead. A missing image gives 32. Example: a box 31 wide gives a
	// step of 32.
	FTexture *box = SBarInfoInventoryImage(statusBar, Style == STYLE_Calvur ? 2 : 0);
	if (box == nullptr)
		return 32;
	const int size = int(Vertical ? box->GetScaledHeightDouble() : box->GetScaledWidthDouble());
	return Style == STYLE_Calvur ? size - 1 : size + 1;
}

void CommandDrawInventoryBar::MakeCounters(const DSBarInfo *statusBar)
{
	const int step = BoxStep(statusBar);
	Counters.reserve(size_t(Size));
	// The counters are laid out once, using the step known at the first tick. Each one is a
	// constant number whose value Draw fills in per item, and WhenNotZero hides a zero amount
	// unless alwaysshowcounter is set.
	for (int i = 0; i < Size; i++)
	{
		auto counter = std::make_unique<CommandDrawNumber>(Script);
		counter->StartX = Vertical ? CounterX : CounterX + i * step;
		counter->Y = Vertical ? CounterY + i * step : CounterY;
		counter->NormalTranslation = CounterTranslation;
		counter->Translation = CounterTranslation;
		counter->Font = Font;
		counter->Spacing = Spacing;
		counter->Shadow = Shadow;
		counter->ShadowX = ShadowX;
		counter->ShadowY = ShadowY;
		counter->NumberValue = CommandDrawNumber::CONSTANT;
		counter->Length = 2147483647;
		counter->WhenNotZero = !AlwaysShowCounter;
		counter->RealignString();
		Counters.push_back(std::move(counter));
	}
}

void CommandDrawInventoryBar::Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged)
{
	// The counters are built lazily, because the box size comes from the status bar's images.
	if (Counters.empty())
		MakeCounters(statusBar);
	for (const std::unique_ptr<CommandDrawNumber> &counter : Counters)
		counter->Tick(block, statusBar, hudChanged);
}

void CommandDrawInventoryBar::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	if (pawn == nullptr)
		return;
	const int step = BoxStep(statusBar);
	// translucent dims only the boxes, not the icons or the frame.
	const double boxAlpha = block->CurrentAlpha * (Translucent ? 0.59375 : 1.0);
	FTexture *box = SBarInfoInventoryImage(statusBar, 0);
	auto at = [this, step](int i, int dx, int dy, SBarInfoCoordinate &x, SBarInfoCoordinate &y) {
		x = (Vertical ? X : X + i * step) + dx;
		y = (Vertical ? Y + i * step : Y) + dy;
	};
	auto draw = [&](FTexture *texture, SBarInfoCoordinate x, SBarInfoCoordinate y, double alpha, bool dim = false) {
		statusBar->DrawGraphic(texture, x, y, block->XOffset, block->YOffset, alpha, block->FullScreenOffsets, false,
		    dim);
	};

	AInventory *first = statusBar->Wrapper->ValidateInvFirst(Size);
	// The validated first item is stored back in the pawn's InvFirst.
	pawn->InvFirst = first;
	// With nothing to show, alwaysshow still draws the empty boxes and the arrows.
	if (first == nullptr && !AlwaysShow)
		return;

	int filled = 0;
	bool rightArrow = false;
	SBarInfoCoordinate bx, by;
	// At most Size boxes are filled. Items with an amount of 0 or less are drawn dim.
	for (AInventory *item = first; item != nullptr && filled < Size;)
	{
		at(filled, 0, 0, bx, by);
		if (!NoArtibox)
			draw(box, bx, by, boxAlpha);
		FTexture *icon = TexMan[item->Icon];
		const bool dim = item->Amount <= 0;
		if (Style != STYLE_Calvur)
		{
			// Styles other than Calvur draw the icon beneath the selection frame, and OrsekStrict
			// shifts it 2 left and 1 up.
			const int shift = Style == STYLE_OrsekStrict ? 1 : 0;
			draw(icon, bx + -2 * shift, by + -shift, block->CurrentAlpha, dim);
		}
		if (item == pawn->InvSel)
		{
			static constexpr int selection[5][3] = {
			    // image, x, y
			    {1, 0, 0}, {1, 0, 29}, {1, 0, -1}, {1, -1, -1}, {2, -6, -2},
			};
			// Rows follow the order of the styles in Parse. For example, Valtrin draws image 1 at
			// 29 below the box.
			const int *sel = selection[Style];
			draw(SBarInfoInventoryImage(statusBar, sel[0]), bx + sel[1], by + sel[2], block->CurrentAlpha);
		}
		// Calvur draws its icon after the frame, so the icon sits on top.
		if (Style == STYLE_Calvur)
			draw(icon, bx, by, block->CurrentAlpha, dim);
		if (!Counters.empty() && (AlwaysShowCounter || item->Amount != 1))
		{
			// The counter index equals the box index, so its position was fixed by MakeCounters.
			CommandDrawNumber &counter = *Counters[size_t(filled)];
			counter.ValueArgument = item->Amount;
			counter.Draw(block, statusBar);
		}
		filled++;
		item = item->NextInv();
		// A right arrow is drawn only when items remain after the last box is filled.
		if (item != nullptr && filled == Size)
			rightArrow = true;
	}
	// Empty boxes pad the bar out to Size.
	if (!NoArtibox)
	{
		for (int i = filled; i < Size; i++)
		{
			at(i, 0, 0, bx, by);
			draw(box, bx, by, boxAlpha);
		}
	}
	if (NoArrows)
		return;
	// (a, b) from the first box: along the bar, then across it.
	int left[2], right[2];
	switch (Style)
	{
	case STYLE_Calvur:
		// The right offset grows with Size. For example, the default style with Size 7 puts the
		// right arrow 219 along the bar.
		left[0] = 14, left[1] = 0, right[0] = Size * 35 - 4, right[1] = 0;
		break;
	case STYLE_OrsekStrict:
		left[0] = -10, left[1] = -1, right[0] = Size * 31, right[1] = -1;
		break;
	default:
		left[0] = -12, left[1] = 0, right[0] = Size * 31 + 2, right[1] = 0;
		break;
	}
	// The arrow frame switches with bit 2 of gametic, giving 4 tics per frame.
	const int frame = (gametic & 4) != 0 ? 1 : 0;
	auto arrow = [&](int image, const int (&offset)[2]) {
		// On a vertical bar the along and across offsets become y and x.
		const int dx = Vertical ? offset[1] : offset[0], dy = Vertical ? offset[0] : offset[1];
		draw(SBarInfoInventoryImage(statusBar, image + frame), X + dx, Y + dy, block->CurrentAlpha);
	};
	// The left arrow appears when the first item shown is not the pawn's first inventory item,
	// meaning the bar is scrolled.
	if (pawn->FirstInv() != first)
		arrow(3, left);
	if (rightArrow)
		arrow(5, right);
}

// --- drawkeybar ---------------------------------------------------------------

void CommandDrawKeyBar::Parse(FScanner &sc, bool fullScreenOffsets)
{
	sc.MustGetToken(TK_IntConst);
	// Number is how many keys are drawn after the offset.
	Number = sc.IntValue;
	sc.MustGetToken(',');
	sc.MustGetToken(TK_Identifier);
	if (sc.Compare("vertical"))
		Vertical = true;
	else if (!sc.Compare("horizontal"))
		sc.ScriptError("Unknown direction '%s'.", sc.TokenText);
	sc.MustGetToken(',');
	auto flag = [this, &sc] {
		if (sc.Compare("reverserows"))
			ReverseRows = true;
		else if (sc.Compare("reverse"))
			Reverse = true;
		else
			sc.ScriptError("Unknown flag '%s'.", sc.TokenText);
	};
	// The word auto is a keyword of the scanner.
	for (;;)
	{
		if (sc.CheckToken(TK_Auto))
		{
			// auto is stored as -1, which Draw later turns into the icon size plus 2.
			KeySpacing = -1;
			break;
		}
		if (!sc.CheckToken(TK_Identifier))
		{
			// A number ends the flag loop; the identifiers before it are flag groups, each
			// followed by a comma.
			KeySpacing = SBarInfoSignedInt(sc);
			break;
		}
		flag();
		while (sc.CheckToken('|'))
		{
			sc.MustGetToken(TK_Identifier);
			flag();
		}
		sc.MustGetToken(',');
	}
	sc.MustGetToken(',');
	GetCoordinates(sc, fullScreenOffsets, X, Y);
	if (sc.CheckToken(','))
	{
		KeyOffset = SBarInfoSignedInt(sc);
		if (sc.CheckToken(','))
		{
			RowSize = SBarInfoSignedInt(sc);
			sc.MustGetToken(',');
			// auto row spacing is also stored as -1.
			if (sc.CheckToken(TK_Auto))
				RowSpacing = -1;
			else
				RowSpacing = SBarInfoSignedInt(sc);
		}
	}
	sc.MustGetToken(';');
}

void CommandDrawKeyBar::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	APlayerPawn *pawn = statusBar->ShownPawn();
	// The sum in 64 bits: a script's two numbers cannot overflow it.
	const int64_t end = int64_t(KeyOffset) + Number;
	// Nothing is drawn when the offset plus the count is 0.
	if (pawn == nullptr || pawn->Inv == nullptr || end == 0)
		return;
	PClass *key = PClass::FindClass(NAME_Key);
	if (key == nullptr)
		return;
	int64_t i = 0;
	int slot = 0, row = 0;
	for (AInventory *item = pawn->Inv; item != nullptr; item = item->Inv)
	{
		// Only keys with a valid icon count toward the offset and the limit.
		if (!item->Icon.isValid() || !item->IsKindOf(key))
			continue;
		// Keys before KeyOffset are counted but not drawn, and drawing stops once i reaches
		// KeyOffset plus Number.
		if (i >= KeyOffset)
		{
			FTexture *icon = TexMan[item->Icon];
			const int w = icon != nullptr ? int(icon->GetScaledWidthDouble()) : 0;
			const int h = icon != nullptr ? int(icon->GetScaledHeightDouble()) : 0;
			statusBar->DrawGraphic(icon, Vertical ? X + row : X + slot, Vertical ? Y + slot : Y + row, block->XOffset,
			    block->YOffset, block->CurrentAlpha, block->FullScreenOffsets);
			// Example: with auto spacing, a horizontal bar of 16x12 icons steps 18 along a row and
			// 14 between rows.
			const int rowStep = RowSpacing == -1 ? (Vertical ? w : h) + 2 : RowSpacing;
			const int keyStep = KeySpacing == -1 ? (Vertical ? h : w) + 2 : KeySpacing;
			// Steps of a script's size wrap as 32-bit ints do.
			slot = int(uint32_t(slot) + (Reverse ? 0u - uint32_t(keyStep) : uint32_t(keyStep)));
			// A new row starts after every RowSize-th counted key, and a RowSize of 0 keeps a
			// single row. Because i also counts offset keys, with RowSize 3 the rows break after
			// keys 2, 5 and so on.
			if (RowSize != 0 && (i % RowSize) + 1 == RowSize)
			{
				slot = 0;
				row = int(uint32_t(row) + (ReverseRows ? 0u - uint32_t(rowStep) : uint32_t(rowStep)));
			}
		}
		i++;
		if (i >= end)
			break;
	}
}
