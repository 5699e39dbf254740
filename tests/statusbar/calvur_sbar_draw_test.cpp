// What the Calvur bar draws: the bar itself, the full-screen HUD and the
// pop-up pages, read from the canvas's record of drawing calls and from
// pixels.

#include <gtest/gtest.h>

#include "support/calvur_bar_fixture.h"

namespace
{

// --- The bar -----------------------------------------------------------------

TEST_F(CalvurBarTest, NumbersAreRightAlignedDigitImages)
{
	// The bar at 320 x 200 is not scaled: its top is row 168.
	struct Case
	{
		int health;
		std::vector<int> digits; // ones first
	};
	// Negative health shows its magnitude with no minus image. -50 gives the digits 0 and 5, and
	// INT_MIN gives 2147483648, one past INT_MAX, so that magnitude has to be formed without
	// overflowing an int.
	const Case cases[] = {
	    {123, {3, 2, 1}},
	    {0, {0}},
	    {-50, {0, 5}},
	    {INT_MAX, {7, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
	    {INT_MIN, {8, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.health);
		Player.health = c.health;
		Hud.ClearScreen();
		Bar->DrawMainBar();
		std::vector<std::pair<double, double>> expected;
		std::vector<std::pair<double, double>> drawn;
		// Each digit sits seven pixels left of the one before, on row 162, six above the bar's
		// top. For 123 the 3 is at x 72, the 2 at 65 and the 1 at 58.
		for (size_t i = 0; i < c.digits.size(); i++)
		{
			EXPECT_NE(Find(LargeDigit(c.digits[i])), nullptr);
			expected.push_back({72. - 7 * double(i), 168. - 6});
		}
		// Every large digit drawn is gathered in draw order, so an extra digit image or another
		// order fails the comparison below.
		for (const FDrawn &d : Textures())
		{
			for (int digit = 0; digit < 10; digit++)
			{
				if (d.Texture == LargeDigit(digit))
					drawn.push_back({d.X, d.Y});
			}
		}
		EXPECT_EQ(drawn, expected) << "no sign for a negative value";
	}
}

TEST_F(CalvurBarTest, TheMainBarPlacesEveryPart)
{
	FTexture *armorIcon = SBarInfoTestImage("CALVARMR", 8, 8);
	FTexture *ammoIcon = SBarInfoTestImage("CALVAMMO", 8, 8);
	FTexture *sigilIcon = SBarInfoTestImage("CALVSIGL", 8, 8);
	FTexture *itemIcon = SBarInfoTestImage("CALVITEM", 8, 8);
	Give(RUNTIME_CLASS(ABasicArmor), 57, armorIcon);
	Give(FixedClass("Sigil", RUNTIME_CLASS(AInventory)), 1, sigilIcon);
	PClassActor *itemClass = FixedClass("CalvurTestItem", RUNTIME_CLASS(AInventory));
	std::vector<AInventory *> items;
	// Seven items of one class with amounts 10 to 16, except the fourth, which has 0. The strip
	// has room for only six of them.
	for (int i = 0; i < 7; i++)
		items.push_back(Give(itemClass, i == 3 ? 0 : 10 + i, itemIcon, true));
	AInventory *ammo = Give(FixedClass("CalvurTestAmmo", RUNTIME_CLASS(AInventory)), 8, ammoIcon);
	auto *weapon = static_cast<AWeapon *>(Give(FixedClass("CalvurTestWeapon", RUNTIME_CLASS(AWeapon)), 1));
	weapon->Ammo1 = ammo;
	Player.ReadyWeapon = weapon;
	// The third item is selected and the inventory timer is running. Drawing the main bar sets
	// that timer back to 0, as the strip checks below confirm.
	Pawn->InvSel = items[2];
	Player.inventorytics = 5;
	Bar->FlashAlpha = 0.25;
	Player.health = 150;

	Hud.ClearScreen();
	Bar->DrawMainBar();
	const double top = 168;
	EXPECT_EQ(At(CalvurImage(DCalvurStatusBar::imgINVBACK)), (std::vector<std::pair<double, double>>{{0, top}}));
	EXPECT_EQ(At(CalvurImage(DCalvurStatusBar::imgINVTOP)), (std::vector<std::pair<double, double>>{{0, top - 8}}));
	// The vial is drawn twice, at rows 172 and 175, and holds the player's health of 150.
	EXPECT_EQ(At(&Bar->HealthVial), (std::vector<std::pair<double, double>>{{49, top + 4}, {49, top + 7}}));
	EXPECT_EQ(Bar->HealthVial.VialValue, 150);
	// The armour amount 57 is drawn in small digits that are right-aligned like the large ones.
	// The 7 ends at x 20, so the 5 lands at 13, on row top + 23.
	EXPECT_EQ(At(armorIcon), (std::vector<std::pair<double, double>>{{2, top + 9}}));
	// Armour 57, small digits from x 20; ammunition 8 from x 304.
	EXPECT_EQ(At(SmallDigit(5))[0], std::make_pair(13., top + 23));
	EXPECT_EQ(At(LargeDigit(8)), (std::vector<std::pair<double, double>>{{304, top - 6}}));
	EXPECT_EQ(At(ammoIcon), (std::vector<std::pair<double, double>>{{290, top + 13}}));
	EXPECT_EQ(At(sigilIcon), (std::vector<std::pair<double, double>>{{253, top + 7}}));

	// The strip: six items from the first shown, the cursor on the
	// selected one, the empty item dimmed.
	EXPECT_EQ(Player.inventorytics, 0);
	// The first shown item is left where ValidateInvFirst puts it for a strip of six slots.
	EXPECT_EQ(Pawn->InvFirst.Get(), Bar->ValidateInvFirst(6));
	const auto icons = At(itemIcon);
	ASSERT_EQ(icons.size(), 6u);
	// Slots are 35 apart from x 48, so slot 2 is at 118 and slot 3 at 153.
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(icons[i], std::make_pair(48. + 35 * i, top + 14));
	int dimmed = 0;
	for (const FDrawn &d : Textures())
	{
		// Only the fourth item, of amount 0, carries the dark overlay. It is drawn in slot 3, at x
		// 153.
		if (d.Texture == itemIcon && d.Overlay != 0)
		{
			EXPECT_EQ(d.Overlay, 0xAA000000u);
			EXPECT_EQ(d.X, 48. + 35 * 3);
			dimmed++;
		}
	}
	EXPECT_EQ(dimmed, 1);
	// The cursor marks the selected third item, six pixels left of slot 2's icon (118 - 6 = 112)
	// and two rows above it.
	const FDrawn *cursor = Find(CalvurImage(DCalvurStatusBar::imgINVCURS));
	ASSERT_NE(cursor, nullptr);
	EXPECT_EQ(cursor->X, 42. + 70);
	EXPECT_EQ(cursor->Y, top + 12);
	EXPECT_DOUBLE_EQ(cursor->Alpha, 0.75);

	// God mode fills the vial with gold.
	Player.cheats |= CHEAT_GODMODE;
	Bar->DrawMainBar();
	// God mode stores 999 in the vial, a value SetVial keeps as it is instead of clamping it to
	// 200.
	EXPECT_EQ(Bar->HealthVial.VialValue, 999);
	// No armour left: no armour part.
	Pawn->FindInventory(NAME_BasicArmor)->Amount = 0;
	Hud.ClearScreen();
	Bar->DrawMainBar();
	EXPECT_TRUE(At(armorIcon).empty());
}

TEST_F(CalvurBarTest, TheMainBarsPixels)
{
	Hud.UseDistinctPalette();
	// The bar is rebuilt after the palette change, so the vial's colour indices are matched
	// against the distinct palette.
	Bar->Destroy();
	Bar = new DCalvurStatusBar;
	StatusBar = Bar;
	Bar->AttachToPlayer(&Player);
	Player.health = 150;
	Hud.ClearScreen();
	Bar->Draw(HUD_StatusBar);
	Hud.SavePicture("calvur_main_bar");
	// The ones digit of 150 at (72, 162), the tens at 65, the hundreds at
	// 58, each a solid block over the bar's top.
	const int y = 162;
	// A count equal to the whole rectangle means the digit image fills its box with a single
	// index.
	EXPECT_EQ(Hud.CountIndex(CalvurLargeDigitBase + 0, 72, y, 72 + CalvurLargeW, y + CalvurLargeH),
	    CalvurLargeW * CalvurLargeH);
	EXPECT_EQ(Hud.CountIndex(CalvurLargeDigitBase + 5, 65, y, 65 + CalvurLargeW, y + CalvurLargeH),
	    CalvurLargeW * CalvurLargeH);
	EXPECT_EQ(Hud.CountIndex(CalvurLargeDigitBase + 1, 58, y, 58 + CalvurLargeW, y + CalvurLargeH),
	    CalvurLargeW * CalvurLargeH);
	// The vial's rows 172 and 175 (light) and 173 and 176 (dark): 100
	// green columns from x 49, then 100 blue.
	const uint8_t *c = Bar->HealthVial.Colors;
	// Health 150 fills 100 green columns, then 2 × (150 - 100) = 100 blue ones to their right.
	// c[0] and c[2] are the light rows, and c[3] is the dark blue row below.
	for (int row : {172, 175})
	{
		EXPECT_EQ(Hud.CountIndex(c[0], 49, row, 149, row + 1), 100) << row;
		EXPECT_EQ(Hud.CountIndex(c[2], 149, row, 249, row + 1), 100) << row;
		EXPECT_EQ(Hud.CountIndex(c[3], 149, row + 1, 249, row + 2), 100) << row;
	}
	// The bar's ground shows where nothing else is drawn.
	EXPECT_GT(Hud.CountIndex(CalvurBackIndex, 0, 168, 320, 200), 320 * 20);

	// A vial of 5: ten red columns, the rest of the bar's ground.
	Player.health = 5;
	Hud.ClearScreen();
	Bar->Draw(HUD_StatusBar);
	// Health 5 gives 2 × 5 = 10 columns of the red pair, c[6], from x 49 to 58.
	EXPECT_EQ(Hud.CountIndex(c[6], 49, 172, 249, 173), 10);
	EXPECT_EQ(Hud.CountIndex(CalvurBackIndex, 59, 172, 249, 173), 190) << "the empty part is not drawn";
}

// --- The full-screen HUD -----------------------------------------------------

TEST_F(CalvurBarTest, FullScreenNumbersAreShadowed)
{
	// Health 45 puts the 5 at x 18 and the 4 at 11, seven apart, on row -10. The shadows come one
	// pixel right and one pixel down.
	Player.health = 45;
	Hud.ClearScreen();
	Bar->DrawFullScreenStuff();
	std::vector<FDrawn> digits;
	for (const FDrawn &d : Textures())
	{
		if (d.Texture == LargeDigit(5) || d.Texture == LargeDigit(4))
			digits.push_back(d);
	}
	// There are two shadow copies and two plain digits. The shadows go first, so the plain digits
	// are drawn over them.
	ASSERT_EQ(digits.size(), 4u);
	// Shadows first, one pixel right and down, black at 0.40625.
	EXPECT_EQ(digits[0].Texture, LargeDigit(5));
	EXPECT_EQ(digits[0].X, 4 + 14 + 1);
	EXPECT_EQ(digits[0].Y, -10 + 1);
	EXPECT_TRUE(digits[0].Shadow);
	EXPECT_EQ(digits[0].Call->TagValue(DTA_FillColor, -1), 0);
	EXPECT_DOUBLE_EQ(digits[0].Alpha, 0.40625);
	EXPECT_EQ(digits[1].Texture, LargeDigit(4));
	EXPECT_EQ(digits[1].X, 4 + 14 - 7 + 1);
	EXPECT_FALSE(digits[2].Shadow);
	EXPECT_EQ(digits[2].X, 18);
	EXPECT_EQ(digits[2].Y, -10);
	EXPECT_EQ(digits[3].X, 11);
	EXPECT_EQ(digits[2].Call->TagValue(DTA_HUDRules, -1), 0);
	// The medical kit image sits at (14, -17) and is placed by its bottom centre.
	const FDrawn *medikit = Find(CalvurImage(DCalvurStatusBar::imgMEDI));
	ASSERT_NE(medikit, nullptr);
	EXPECT_EQ(medikit->X, 14);
	EXPECT_EQ(medikit->Y, -17);
	EXPECT_TRUE(medikit->Call->HasTag(DTA_CenterBottomOffset));
}

TEST_F(CalvurBarTest, TheFullScreenStripShowsWhileTheInventoryIsOpen)
{
	FTexture *itemIcon = SBarInfoTestImage("CALVITEM", 8, 8);
	PClassActor *itemClass = FixedClass("CalvurTestItem", RUNTIME_CLASS(AInventory));
	// The first item has amount 0; the second, which is selected, has 3.
	AInventory *first = Give(itemClass, 0, itemIcon, true);
	AInventory *second = Give(itemClass, 3, itemIcon, true);
	Pawn->InvSel = second;
	FTexture *cursor = CalvurImage(DCalvurStatusBar::imgINVCURS);

	// A timer of ten tics opens the strip.
	Player.inventorytics = 10;
	Hud.ClearScreen();
	Bar->DrawFullScreenStuff();
	EXPECT_EQ(Player.inventorytics, 10) << "the full-screen HUD leaves the timer";
	EXPECT_EQ(Pawn->InvFirst.Get(), first);
	// The icons are 35 apart from x -94, on row -19.
	EXPECT_EQ(At(itemIcon), (std::vector<std::pair<double, double>>{{-94, -19}, {35 - 94, -19}}));
	int dimmed = 0;
	for (const FDrawn &d : Textures())
	{
		if (d.Texture == itemIcon)
		{
			EXPECT_EQ(d.Call->TagValue(DTA_HUDRules, -1), 1) << "centred";
			dimmed += d.Overlay == 0xAA000000u;
		}
	}
	EXPECT_EQ(dimmed, 1) << "the item of amount 0, by its own count";
	const FDrawn *strip = Find(cursor);
	ASSERT_NE(strip, nullptr);
	// The strip's cursor is six pixels left of the selected second icon (-59 - 6 = -65) and two
	// rows above it.
	EXPECT_EQ(strip->X, 35 - 100);
	EXPECT_EQ(strip->Y, -21);
	EXPECT_DOUBLE_EQ(strip->Alpha, 0.75);

	// Closed: only the selected item, with the cursor while it flashes.
	Player.inventorytics = 0;
	Hud.ClearScreen();
	Bar->DrawFullScreenStuff();
	// With the timer at 0, only the selected item is drawn, at (-42, -17), and no cursor is drawn
	// while FlashAlpha is 0.
	EXPECT_EQ(At(itemIcon), (std::vector<std::pair<double, double>>{{-42, -17}}));
	EXPECT_TRUE(At(cursor).empty());
	Bar->FlashAlpha = 0.5;
	Hud.ClearScreen();
	Bar->DrawFullScreenStuff();
	const FDrawn *flash = Find(cursor);
	ASSERT_NE(flash, nullptr);
	// The flash cursor's left and top offsets equal its size, so the picture ends at (-28, -15)
	// rather than starting there.
	EXPECT_EQ(flash->X, -28);
	EXPECT_EQ(flash->Y, -15);
	EXPECT_DOUBLE_EQ(flash->Alpha, 0.5);
	EXPECT_EQ(flash->Call->TagValue(DTA_OffsetLeft), cursor->GetScaledWidth());
	EXPECT_EQ(flash->Call->TagValue(DTA_OffsetTop), cursor->GetScaledHeight());
}

TEST_F(CalvurBarTest, FragsAreShownOnlyInDeathmatch)
{
	Player.fragcount = 12;
	// Characters drawn with a fill colour are the shadows. Leaving them out keeps one entry per
	// digit.
	const auto chars = [&] {
		std::vector<int> drawn;
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Char && !call.HasTag(DTA_FillColor))
				drawn.push_back(call.Character);
		}
		return drawn;
	};
	Hud.ClearScreen();
	Bar->DrawFullScreenStuff();
	EXPECT_TRUE(chars().empty());
	SetCalvurTestDeathmatch(1);
	Hud.ClearScreen();
	Bar->DrawFullScreenStuff();
	// Digits come ones first: 12 draws '2', then '1'.
	EXPECT_EQ(chars(), (std::vector<int>{'2', '1'}));
	// The ones digit centred on x + w/2 + 2w, w the width of '0' less 1.
	const int w = FHudTestFont::GlyphWidth - 1;
	for (const FDrawCall &call : Hud.Screen->DrawCalls)
	{
		if (call.Kind == DRAWCALL_Char && call.Character == '2' && !call.HasTag(DTA_FillColor))
		{
			// The test font's glyphs are 6 wide, so w is 5 and the centre is -44 + 2 + 10 = -32.
			// The glyph starts half its width left of that centre, at -35.
			EXPECT_EQ(call.X, -44 + w / 2 + 2 * w - FHudTestFont::GlyphWidth / 2);
			EXPECT_EQ(call.Y, 1);
			EXPECT_EQ(call.Color, 11);
		}
	}
	// A negative count draws its magnitude's digits, followed by the minus sign.
	Player.fragcount = -3;
	Hud.ClearScreen();
	Bar->DrawFullScreenStuff();
	EXPECT_EQ(chars(), (std::vector<int>{'3', '-'}));
}

// --- The pop-ups -------------------------------------------------------------

TEST_F(CalvurBarTest, ThePopupsOffsetIsInterpolatedAndClamped)
{
	struct Case
	{
		int offset, step;
		double frac;
		int shown;
	};
	// The shown offset is offset + step × frac, rounded down and kept within -104 to 0. So -90 -
	// 26 × 0.6 = -105.6 clamps to -104, and -26 + 26 × 0.99 = -0.26 rounds down to -1, not 0.
	const Case cases[] = {
	    {-52, -26, 0.5, -65},
	    {-90, -26, 0.5, -103},
	    {-90, -26, 0.6, -104},
	    {-104, 0, 0.9, -104},
	    {-5, 26, 0.5, 0},
	    {-26, 26, 0.99, -1},
	};
	Bar->OpenPopup = 1;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.offset);
		Bar->PopupOffset = c.offset;
		Bar->PopupStep = c.step;
		// r_TicFracF supplies each case's frac.
		r_TicFracF = c.frac;
		Hud.ClearScreen();
		// The bottom passed is 200, so the background's top is 200 plus the shown offset.
		Bar->DrawPopScreen(200);
		const FDrawn *back = Find(CalvurImage(DCalvurStatusBar::imgINVPBAK2));
		ASSERT_NE(back, nullptr);
		EXPECT_EQ(back->Y, 200 + c.shown);
		EXPECT_EQ(back->X, 0);
		EXPECT_DOUBLE_EQ(back->Alpha, 0.75);
	}
}

TEST_F(CalvurBarTest, BackgroundsAndFramesByPopup)
{
	struct Case
	{
		int popup;
		int back, frame;
	};
	// Pop-ups 1 and 2 share the second background and frame, and pop-up 3 uses the first pair.
	const Case cases[] = {
	    {1, DCalvurStatusBar::imgINVPBAK2, DCalvurStatusBar::imgINVPOP2},
	    {2, DCalvurStatusBar::imgINVPBAK2, DCalvurStatusBar::imgINVPOP2},
	    {3, DCalvurStatusBar::imgINVPBAK, DCalvurStatusBar::imgINVPOP},
	};
	Bar->PopupOffset = -104;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.popup);
		Bar->OpenPopup = c.popup;
		Hud.ClearScreen();
		Bar->DrawPopScreen(200);
		const std::vector<FDrawn> drawn = Textures();
		ASSERT_GE(drawn.size(), 2u);
		// The background goes first at alpha 0.75, then the opaque frame over it.
		EXPECT_EQ(drawn[0].Texture, CalvurImage(c.back));
		EXPECT_DOUBLE_EQ(drawn[0].Alpha, 0.75);
		EXPECT_EQ(drawn[1].Texture, CalvurImage(c.frame));
		EXPECT_DOUBLE_EQ(drawn[1].Alpha, 1);
		EXPECT_TRUE(drawn[1].Call->HasTag(DTA_CleanNoMove));
	}
}

TEST_F(CalvurBarTest, TheLogPageShowsTheLevelTimeAndTheLog)
{
	Bar->OpenPopup = 1;
	Bar->PopupOffset = -104;
	const int y0 = 200 - 104;
	struct Case
	{
		int tics;
		const char *time;
	};
	// 28 ms a tic; the product wraps in 32 bits.
	const Case times[] = {{0, "00:00:00"}, {132965, "01:02:03"}, {50000000, "48:01:06"}};
	// 132965 tics × 28 ms = 3,723,020 ms, which is 3723 seconds, or 1:02:03.
	for (const Case &c : times)
	{
		level.time = c.tics;
		Player.LogText = "";
		Hud.ClearScreen();
		Bar->DrawPopScreen(200);
		EXPECT_EQ(Texts(), std::vector<std::string>{c.time}) << "an empty log: the time alone";
		ASSERT_FALSE(Hud.Screen->DrawCalls.Size() == 0);
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Text)
			{
				// The time is drawn at x 210, eight rows below the pop-up's top.
				EXPECT_EQ(call.X, 210);
				EXPECT_EQ(call.Y, y0 + 8);
				EXPECT_EQ(call.Color, 11);
				EXPECT_EQ(call.Font, &Hud.Font);
			}
		}
	}

	// 272 pixels hold 45 glyphs of 6: the log breaks into lines 12 apart.
	Player.LogText = "Find help";
	Hud.ClearScreen();
	Bar->DrawPopScreen(200);
	EXPECT_EQ(Texts().size(), 2u);
	EXPECT_EQ(Texts()[1], "Find help");
	const FDrawCall *line = nullptr;
	for (const FDrawCall &call : Hud.Screen->DrawCalls)
	{
		if (call.Kind == DRAWCALL_Text && call.Text == "Find help")
			line = &call;
	}
	ASSERT_NE(line, nullptr);
	// Log lines start at x 24, 18 rows below the pop-up's top and under the time.
	EXPECT_EQ(line->X, 24);
	EXPECT_EQ(line->Y, y0 + 18);

	// A log far longer than the screen: the lines run to the bottom.
	std::string huge;
	for (int i = 0; i < 20000; i++)
		huge += "word ";
	Player.LogText = huge.c_str();
	Hud.ClearScreen();
	Bar->DrawPopScreen(200);
	const std::vector<std::string> texts = Texts();
	// Log lines start at rows 18, 30, … 102 below the top. The next one would start at 114, past
	// the pop-up's 104 rows, so 8 log lines plus the time are drawn.
	EXPECT_EQ(texts.size(), 1u + (104 - 18 + 11) / 12) << "the lines that start on the screen";
}

TEST_F(CalvurBarTest, TheStatusPageSkipsClassesTheGameLacks)
{
	Bar->OpenPopup = 3;
	Bar->PopupOffset = -104;
	const double y0 = 200 - 104;
	// Accuracy and stamina share the ones column at x 261: the 7 on row 28, and the 30 on row 52.
	Pawn->accuracy = 7;
	Pawn->stamina = 30;
	const auto smallAt = [&](int digit) { return At(SmallDigit(digit)); };

	// None of the game's ammunition or weapon classes exists yet: their
	// rows are left out, the rest is drawn.
	ASSERT_EQ(PClass::FindClass("ClipOfBullets"), nullptr);
	ASSERT_EQ(PClass::FindClass("AssaultGun"), nullptr);
	Hud.ClearScreen();
	Bar->DrawPopScreen(200);
	EXPECT_EQ(smallAt(7), (std::vector<std::pair<double, double>>{{261, y0 + 28}}));
	EXPECT_EQ(smallAt(3), (std::vector<std::pair<double, double>>{{254, y0 + 52}}));
	EXPECT_EQ(smallAt(0), (std::vector<std::pair<double, double>>{{261, y0 + 52}, {261, y0 + 76}}))
	    << "30, and no keys";

	// The ammunition of one row, without and with the item; a weapon of the
	// list at its top-left corner; the communicator.
	PClassActor *clip = FixedClass("ClipOfBullets", RUNTIME_CLASS(AInventory));
	// With no such item in the inventory, the row's maximum comes from the class default, 250. Its
	// digits 2, 5 and 0 are drawn at x 218, 225 and 232.
	static_cast<AInventory *>(GetDefaultByType(clip))->MaxAmount = 250;
	PClassActor *gun = FixedClass("AssaultGun", RUNTIME_CLASS(AWeapon));
	FTexture *gunIcon = SBarInfoTestImage("CALVGUN", 12, 6);
	// The gun picture is given offsets of its own. It still lands with its top-left corner at (21,
	// y0 + 41), drawn with both offset tags 0.
	gunIcon->OffsetX = 5;
	gunIcon->OffsetY = 3;
	FTexture *commIcon = SBarInfoTestImage("CALVCOMM", 8, 8);
	Give(FixedClass("Communicator", RUNTIME_CLASS(AInventory)), 1, commIcon);
	Give(gun, 1, gunIcon);
	Hud.ClearScreen();
	Bar->DrawPopScreen(200);
	EXPECT_EQ(smallAt(2), (std::vector<std::pair<double, double>>{{218, y0 + 19}})) << "250: the class's maximum";
	EXPECT_EQ(smallAt(5), (std::vector<std::pair<double, double>>{{225, y0 + 19}}));
	EXPECT_EQ(smallAt(0).size(), 4u) << "ammo 0 at 199, 250's ones, 30's ones, no keys";
	const FDrawn *gunDrawn = Find(gunIcon);
	ASSERT_NE(gunDrawn, nullptr);
	EXPECT_EQ(gunDrawn->X, 21);
	EXPECT_EQ(gunDrawn->Y, y0 + 41);
	EXPECT_EQ(gunDrawn->Call->TagValue(DTA_OffsetLeft, -1), 0);
	EXPECT_EQ(gunDrawn->Call->TagValue(DTA_OffsetTop, -1), 0);
	EXPECT_EQ(At(commIcon), (std::vector<std::pair<double, double>>{{280, y0 + 74}}));

	// An owned item shows its amount and its own MaxAmount: 17, with the 7 at x 199, and 100
	// instead of 250.
	AInventory *owned = Give(clip, 17);
	owned->MaxAmount = 100;
	Hud.ClearScreen();
	Bar->DrawPopScreen(200);
	EXPECT_EQ(smallAt(7), (std::vector<std::pair<double, double>>{{261, y0 + 28}, {199, y0 + 19}}));
	EXPECT_EQ(smallAt(1).size(), 2u) << "17 and 100";
	gunIcon->OffsetX = gunIcon->OffsetY = 0;
}

TEST_F(CalvurBarTest, DrawChoosesByTheHudState)
{
	Bar->OpenPopup = 1;
	Bar->PopupOffset = -104;
	struct Case
	{
		EHudState state;
		bool bar, fullscreen;
		int popupBottom; // -1 none
		int sbState;
	};
	// Only the status-bar state draws the bar, lifts the pop-up's bottom to 160 and lowers
	// SB_state from 2 to 1. The other states draw the pop-up from the screen's bottom at 200, and
	// only the full-screen state adds the medical kit.
	const Case cases[] = {
	    {HUD_StatusBar, true, false, 160, 1},
	    {HUD_Fullscreen, false, true, 200, 2},
	    {HUD_None, false, false, 200, 2},
	    {HUD_AltHud, false, false, 200, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(int(c.state));
		SB_state = 2;
		Hud.ClearScreen();
		Bar->Draw(c.state);
		EXPECT_EQ(!At(CalvurImage(DCalvurStatusBar::imgINVBACK)).empty(), c.bar);
		EXPECT_EQ(!At(CalvurImage(DCalvurStatusBar::imgMEDI)).empty(), c.fullscreen);
		const auto back = At(CalvurImage(DCalvurStatusBar::imgINVPBAK2));
		ASSERT_EQ(back.size(), 1u);
		EXPECT_EQ(back[0].second, c.popupBottom - 104);
		EXPECT_EQ(SB_state, c.sbState);
	}
	// Closed, or open but lowered: no pop-up.
	Bar->PopupOffset = 0;
	Hud.ClearScreen();
	Bar->Draw(HUD_None);
	// At offset 0 in HUD_None, nothing at all is drawn.
	EXPECT_TRUE(Textures().empty());
}

TEST_F(CalvurBarTest, MissingPicturesDrawNothing)
{
	std::vector<FTexture *> all;
	// Every picture except the last, the minus sign, which has none anyway, is hidden before the
	// bar is rebuilt, so each of the bar's lookups fails.
	for (int i = 0; i < CalvurImageCount - 1; i++)
		all.push_back(CalvurImage(i));
	FHiddenImages hidden(all);
	Bar->Destroy();
	Bar = new DCalvurStatusBar;
	StatusBar = Bar;
	Bar->AttachToPlayer(&Player);
	for (int i = 0; i < CalvurImageCount; i++)
		EXPECT_EQ(Bar->BarImages[i], nullptr);
	// Negative health and a little armour would draw digits and icons if their pictures existed.
	Player.health = -20;
	Give(RUNTIME_CLASS(ABasicArmor), 5);
	Bar->OpenPopup = 3;
	Bar->PopupOffset = -104;
	for (EHudState state : {HUD_StatusBar, HUD_Fullscreen})
	{
		Hud.ClearScreen();
		Bar->Draw(state);
		for (const FDrawn &d : Textures())
			EXPECT_EQ(d.Texture, &Bar->HealthVial) << "only the vial, which is the bar's own";
	}
	Bar->OpenPopup = 2;
	Hud.ClearScreen();
	Bar->Draw(HUD_Fullscreen);
	// The key page in full screen draws nothing, not even the vial.
	EXPECT_TRUE(Textures().empty());
}

} // namespace
