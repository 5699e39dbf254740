// The alternative HUD: its settings, its start-up by game, the ALTHUDCF
// icon lumps, its virtual screen, its drawing helpers and what DrawHUD
// draws, read from the canvas's record of drawing calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "network/d_net.h"
#include "objects/types.h"
#include "player/a_armor.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "statusbar/althud.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/item_virtuals.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "swrenderer/scene/r_utility.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_scale.h"

namespace
{

// A server setting, latched in a level and sent over the network: tests
// set it as start-up does.
void SetTestDeathmatch(int value)
{
	UCVarValue rep;
	rep.AsInt = value;
	deathmatch.ForceSet(rep, CVT_Int);
}

// A listed font whose glyphs are the harness font's, found by its name.
class FAltHudNamedFont : public FFont
{
public:
	// Height 8 matches the harness glyphs, whose shapes and widths this font forwards, so text
	// measures the same as with the other test fonts.
	explicit FAltHudNamedFont(const char *name) : FFont(FName(name)) { Height = 8; }
	FTexture *GetChar(int code, int *const width) const override { return Glyphs.GetChar(code, width); }
	int GetCharWidth(int code) const override { return Glyphs.GetCharWidth(code); }

private:
	FHudTestFont Glyphs;
};

// Each variable must exist and carry exactly the listed flags among archive, userinfo, serverinfo,
// noset and global. Its default, read as a string, must equal the listed value.
TEST(AltHudSettings, TheConsoleVariablesAreArchivedWithTheirDefaults)
{
	struct Case
	{
		const char *name;
		const char *value;
		uint32_t flags;
	};
	const Case cases[] = {
	    {"hud_althud", "false", CVF_ARCHIVE}, {"hud_althudscale", "4", CVF_ARCHIVE},
	    {"hud_showsecrets", "true", CVF_ARCHIVE}, {"hud_showmonsters", "true", CVF_ARCHIVE},
	    {"hud_showitems", "false", CVF_ARCHIVE}, {"hud_showstats", "false", CVF_ARCHIVE},
	    {"hud_showscore", "false", CVF_ARCHIVE}, {"hud_showweapons", "true", CVF_ARCHIVE},
	    {"hud_showammo", "2", CVF_ARCHIVE}, {"hud_showtime", "0", CVF_ARCHIVE}, {"hud_timecolor", "5", CVF_ARCHIVE},
	    {"hud_showlag", "0", CVF_ARCHIVE}, {"hud_ammo_order", "0", CVF_ARCHIVE}, {"hud_ammo_red", "25", CVF_ARCHIVE},
	    {"hud_ammo_yellow", "50", CVF_ARCHIVE}, {"hud_health_red", "25", CVF_ARCHIVE},
	    {"hud_health_yellow", "50", CVF_ARCHIVE}, {"hud_health_green", "100", CVF_ARCHIVE},
	    {"hud_armor_red", "25", CVF_ARCHIVE}, {"hud_armor_yellow", "50", CVF_ARCHIVE},
	    {"hud_armor_green", "100", CVF_ARCHIVE}, {"hud_berserk_health", "true", CVF_ARCHIVE},
	    {"hudcolor_titl", "10", CVF_ARCHIVE}, {"hudcolor_time", "6", CVF_ARCHIVE}, {"hudcolor_ltim", "8", CVF_ARCHIVE},
	    {"hudcolor_ttim", "5", CVF_ARCHIVE}, {"hudcolor_xyco", "3", CVF_ARCHIVE},
	    {"hudcolor_statnames", "6", CVF_ARCHIVE}, {"hudcolor_stats", "3", CVF_ARCHIVE},
	    {"map_point_coordinates", "true", 0x401},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FBaseCVar *var = FindCVar(c.name, nullptr);
		ASSERT_NE(var, nullptr);
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_USERINFO | CVF_SERVERINFO | CVF_NOSET | CVF_GLOBAL), c.flags);
		EXPECT_STREQ(var->GetGenericRepDefault(CVT_String).AsText, c.value);
	}
}

TEST(AltHudScreen, TheVirtualScreenFollowsTheScaleRule)
{
	// The scale and screen globals are saved first and restored at the end, because later tests
	// draw through them. The clean size is fixed at 480 by 270 so that the case falling back to it
	// has a known answer.
	const int savedScale = hud_althudscale, savedUi = uiscale;
	const int savedCleanW = CleanWidth, savedCleanH = CleanHeight;
	const float savedRatio = WidescreenRatio;
	CleanWidth = 480;
	CleanHeight = 270;
	struct Case
	{
		const char *name;
		int width, height, rule, ui;
		float ratio;
		int hudw, hudh;
	};
	// Each case gives the real screen, the scale rule, the interface scale, the aspect ratio and
	// the virtual size expected. Rule 2 halves 1920 by 1080 to 960 by 540, and rule 0 keeps it.
	// Rule 4 divides by uiscale 3 to 640 by 360, or takes the clean size when uiscale is 0. Rule 3
	// gives 480 by 270, and a 640-wide screen stays as it is.
	const Case cases[] = {
	    {"half", 1920, 1080, 2, 2, 16.f / 9, 960, 540},
	    {"off", 1920, 1080, 0, 2, 16.f / 9, 1920, 1080},
	    {"640 wide never scales", 640, 480, 2, 2, 4.f / 3, 640, 480},
	    {"the interface scale", 1920, 1080, 4, 3, 16.f / 9, 640, 360},
	    {"the clean size", 1920, 1080, 4, 0, 16.f / 9, 480, 270},
	    {"a quarter", 1920, 1080, 3, 2, 16.f / 9, 480, 270},
	    {"rule 1 at 16:9", 1920, 1080, 1, 2, 16.f / 9, 960, 450},
	    // 5:4 is taller than 4:3: its multiplier, 45, divides.
	    {"rule 1 at 5:4", 1280, 1024, 1, 2, 1.25f, 640, 426},
	    {"another rule is rule 1", 1920, 1080, 7, 2, 16.f / 9, 960, 450},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		hud_althudscale = c.rule;
		uiscale = c.ui;
		WidescreenRatio = c.ratio;
		HudSetVirtualScreen(c.width, c.height);
		EXPECT_EQ(hudwidth, c.hudw);
		EXPECT_EQ(hudheight, c.hudh);
	}
	hud_althudscale = savedScale;
	uiscale = savedUi;
	CleanWidth = savedCleanW;
	CleanHeight = savedCleanH;
	WidescreenRatio = savedRatio;
}

// At 28 ms a tic, 36 tics are 1008 ms and give one second, while 35 tics are 980 ms and give 0.
// 50000000 tics are 1.4e9 ms, which is 1400000 s. The last case multiplies INT32_MAX by 98 and
// divides by 3500, which is the same ratio as 28/1000.
TEST(AltHudTime, TicsBecomeSecondsAt28Milliseconds)
{
	// 64 bits: no wrap where the status bar's 32-bit product would.
	EXPECT_EQ(HudTicsToSeconds(0), 0);
	EXPECT_EQ(HudTicsToSeconds(36), 1);
	EXPECT_EQ(HudTicsToSeconds(35), 0) << "28 ms a tic, not 1000/35";
	EXPECT_EQ(HudTicsToSeconds(50000000), 1400000);
	EXPECT_EQ(HudTicsToSeconds(INT32_MAX), int(int64_t(INT32_MAX) * 98 / 3500));
}

// --- Start-up ----------------------------------------------------------------

class AltHudInitTest : public ::testing::Test
{
protected:
	// The fixture swaps the three global fonts for harness fonts so that HUD_InitHud picks known
	// objects. The destructor restores them and the game type and unloads the archives that the
	// tests opened.
	AltHudInitTest()
	    : SavedType(gameinfo.gametype), SavedBig(BigFont), SavedCon(ConFont), SavedSmall(SmallFont)
	{
		EnsureActorClasses();
		BigFont = &Big;
		ConFont = &Con;
		SmallFont = &Small;
	}
	~AltHudInitTest() override
	{
		gameinfo.gametype = SavedType;
		BigFont = SavedBig;
		ConFont = SavedCon;
		SmallFont = SavedSmall;
		Wads.DeleteAll();
	}
	int SavedType;
	FFont *SavedBig, *SavedCon, *SavedSmall;
	FHudTestFont Big, Con, Small;
};

// Each game type decides the health icon, the berserk icon and the number font, and type 0 is
// expected to act like Yelk. The outer loop first runs with none of the named fonts, so the
// numbers fall back to BigFont and the index to ConFont. It then runs with those fonts created.
TEST_F(AltHudInitTest, TheGameChoosesTheHealthIconAndTheNumberFont)
{
	FTexture *potion = SBarInfoTestImage("ARTIPTN2", 8, 8);
	FTexture *medkit = SBarInfoTestImage("I_MDKT", 8, 8);
	FTexture *media = SBarInfoTestImage("MEDIA0", 8, 8);
	FTexture *berserk = SBarInfoTestImage("PSTRA0", 8, 8);
	FTexture *frags = SBarInfoTestImage("HU_FRAGS", 8, 8);
	FTexture *gem = SBarInfoTestImage("INVGEMR2", 8, 8);
	struct Case
	{
		int gametype;
		FTexture *health, *berserk;
		const char *font; // null: the big font
	};
	const Case cases[] = {
	    {GAME_Valtrin, potion, nullptr, "HUDFONT_SORLE"},
	    {GAME_Orsek, potion, nullptr, "HUDFONT_SORLE"},
	    {GAME_Calvur, medkit, nullptr, nullptr},
	    {GAME_Yelk, media, berserk, "HUDFONT_YELK"},
	    {GAME_Quon, media, berserk, "HUDFONT_YELK"},
	    {0, media, berserk, "HUDFONT_YELK"},
	};
	for (bool fonts : {false, true})
	{
		FAltHudNamedFont *sorle = fonts ? new FAltHudNamedFont("HUDFONT_SORLE") : nullptr;
		FAltHudNamedFont *yelk = fonts ? new FAltHudNamedFont("HUDFONT_YELK") : nullptr;
		FAltHudNamedFont *index = fonts ? new FAltHudNamedFont("INDEXFONT") : nullptr;
		for (const Case &c : cases)
		{
			SCOPED_TRACE(c.gametype);
			gameinfo.gametype = c.gametype;
			// A null entry is pushed so that the check below shows HUD_InitHud empties the key
			// class list.
			HudKeyClasses.Push(nullptr);
			HUD_InitHud();
			EXPECT_EQ(HudHealthIcon, c.health);
			EXPECT_EQ(HudBerserkIcon, c.berserk);
			FFont *expected = BigFont;
			if (fonts && c.font != nullptr)
				expected = std::string(c.font) == "HUDFONT_YELK" ? static_cast<FFont *>(yelk) : sorle;
			EXPECT_EQ(HudNumberFont, expected);
			EXPECT_EQ(HudIndexFont, fonts ? static_cast<FFont *>(index) : ConFont);
			EXPECT_EQ(HudFragIcon, frags);
			EXPECT_EQ(HudInvArrows[3], gem);
			EXPECT_EQ(HudKeyClasses.Size(), 0u) << "the key lists are emptied";
			EXPECT_EQ(HudLabelWidth, 3 * FHudTestFont::GlyphWidth);
		}
		delete sorle;
		delete yelk;
		delete index;
	}
}

// Two archives each give an ALTHUDCF lump. They are read in order, so the second lump's entries
// win. Class names match in any letter case, and NULL, 0 and an empty string all give the icon
// index -1. An unknown class and a class that is not an item each print a line, and a picture that
// cannot be found leaves the icon as it was.
TEST_F(AltHudInitTest, AltHudConfigurationLumpsSetTheItemIcons)
{
	PClassActor *first = FixedClass("AltHudTestItemA", RUNTIME_CLASS(AInventory));
	PClassActor *second = FixedClass("AltHudTestItemB", RUNTIME_CLASS(AInventory));
	PClassActor *third = FixedClass("AltHudTestItemC", RUNTIME_CLASS(AInventory));
	PClassActor *fourth = FixedClass("AltHudTestItemD", RUNTIME_CLASS(AInventory));
	PClassActor *notItem = FixedClass("AltHudTestThing", RUNTIME_CLASS(AActor));
	(void)notItem;
	FTexture *picture = SBarInfoTestImage("ALTHICON", 8, 8);
	FTexture *health = SBarInfoTestImage("ALTHHLTH", 8, 8);
	const auto icon = [](PClassActor *cls) {
		return static_cast<AInventory *>(GetDefaultByType(cls))->AltHUDIcon.GetIndex();
	};
	// Icons start at 0, so any -1 below was set by the lumps. They are reset again at the end so
	// that other tests see the defaults.
	for (PClassActor *cls : {first, second, third, fourth})
		static_cast<AInventory *>(GetDefaultByType(cls))->AltHUDIcon = FTextureID(0);

	TempDir dir;
	OpenSBarInfoArchives(dir, {
	                              {{"ALTHUDCF", "health ALTHHLTH\nBERSERK NOSUCHPIC\n"
	                                            "NoSuchItemClass ALTHICON\nAltHudTestThing ALTHICON\n"
	                                            "AltHudTestItemA NULL\nAltHudTestItemB 0\n"
	                                            "althudtestitemc ALTHICON\nAltHudTestItemD \"\"\n"}},
	                              {{"ALTHUDCF", "AltHudTestItemC null\nAltHudTestItemA ALTHICON\n"}},
	                          });
	gameinfo.gametype = GAME_Yelk;
	FPrintCapture capture;
	HUD_InitHud();
	EXPECT_EQ(capture.Text(), "Unknown item class 'NoSuchItemClass' in ALTHUDCF\n"
	                          "Invalid item class 'AltHudTestThing' in ALTHUDCF\n");
	EXPECT_EQ(HudHealthIcon, health);
	EXPECT_EQ(HudBerserkIcon, TexMan.FindTexture("PSTRA0")) << "a missing picture is not taken";
	EXPECT_EQ(icon(first), picture->Id.GetIndex()) << "the later lump's entry";
	EXPECT_EQ(icon(second), -1);
	EXPECT_EQ(icon(third), -1) << "NULL in the later lump, any letter case";
	EXPECT_EQ(icon(fourth), -1);
	for (PClassActor *cls : {first, second, third, fourth})
		static_cast<AInventory *>(GetDefaultByType(cls))->AltHUDIcon = FTextureID(0);
}

// A class name with no picture after it ends the lump early, and HUD_InitHud throws.
TEST_F(AltHudInitTest, ATruncatedConfigurationIsAScriptError)
{
	TempDir dir;
	OpenSBarInfoArchives(dir, {{{"ALTHUDCF", "AltHudTestItemA"}}});
	gameinfo.gametype = GAME_Yelk;
	FPrintCapture capture;
	EXPECT_ANY_THROW(HUD_InitHud());
}

// --- Drawing -----------------------------------------------------------------

TEST(AltHudDrawing, DigitsSitOnAFixedPitchAndBoxesOnlyShrink)
{
	// HudDrawDigits draws each character in a cell one glyph wide. Character i is anchored at 100
	// + w/2 + i*w and offset left by w/2, so it is centred in its cell whatever its own width.
	// Each call carries the colour, the alpha and a virtual screen 640 wide.
	FHudHarness hud(640, 480);
	hudwidth = 640;
	hudheight = 480;
	HudDrawDigits(&hud.Font, 5, "1:2", 100, 50, 0.5);
	std::vector<const FDrawCall *> chars;
	for (const FDrawCall &call : hud.Screen->DrawCalls)
		chars.push_back(&call);
	ASSERT_EQ(chars.size(), 3u);
	const int w = FHudTestFont::GlyphWidth;
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(chars[i]->Kind, DRAWCALL_Char);
		EXPECT_EQ(chars[i]->X, 100 + w / 2 + i * w);
		EXPECT_EQ(chars[i]->Y, 50);
		EXPECT_EQ(chars[i]->TagValue(DTA_OffsetLeft), w / 2);
		EXPECT_EQ(chars[i]->TagValue(DTA_OffsetTopF), 8) << "the glyph stands on the bottom of '0'";
		EXPECT_EQ(chars[i]->TagValue(DTA_Alpha), 0.5);
		EXPECT_EQ(chars[i]->TagValue(DTA_VirtualWidth), 640);
		EXPECT_EQ(chars[i]->Color, 5);
	}

	struct Case
	{
		int w, h;
		double destw, desth;
	};
	// HudDrawBoxed fits a picture into a 31 by 17 box, scaling by the smaller ratio but never
	// above 1. So 62 by 34 halves to 31 by 17, 8 by 8 stays, 62 by 8 halves to 31 by 4, and 10 by
	// 68 takes 17/68 = 0.25 to give 2.5 by 17. The anchor is the box's bottom centre: 5 + 31/2 = 5
	// + 15 across and 100 + 17 = 117 down.
	const Case cases[] = {{62, 34, 31, 17}, {8, 8, 8, 8}, {62, 8, 31, 4}, {10, 68, 2.5, 17}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.w);
		FTexture *picture = SBarInfoTestImage("ALTHBOX" + std::to_string(c.w) + "X" + std::to_string(c.h), c.w, c.h);
		hud.ClearScreen();
		HudDrawBoxed(picture, 5, 100, 31, 17, 0.75);
		ASSERT_EQ(hud.Screen->DrawCalls.Size(), 1u);
		const FDrawCall &call = hud.Screen->DrawCalls[0];
		EXPECT_EQ(call.X, 5 + 15);
		EXPECT_EQ(call.Y, 117);
		EXPECT_DOUBLE_EQ(call.TagValue(DTA_DestWidthF), c.destw);
		EXPECT_DOUBLE_EQ(call.TagValue(DTA_DestHeightF), c.desth);
		EXPECT_TRUE(call.HasTag(DTA_CenterBottomOffset));
	}
	hud.ClearScreen();
	// A null picture makes no draw call at all.
	HudDrawBoxed(nullptr, 5, 100, 31, 17, 0.75);
	EXPECT_EQ(hud.Screen->DrawCalls.Size(), 0u);
}

// The draw fixture gives the console player a fresh pawn, held as a soft root so that the
// collector keeps it. It empties the weapon slots, attaches the harness status bar and points
// every HUD font at the harness font. The destructor undoes each change and resets the HUD
// variables that the tests set.
class AltHudDrawTest : public ::testing::Test
{
protected:
	AltHudDrawTest() : Hud(640, 480)
	{
		EnsureActorClasses();
		Pawn = new APlayerPawn;
		GC::AddSoftRoot(Pawn);
		SavedPlayer = players[consoleplayer].mo;
		players[consoleplayer].mo = Pawn;
		Player = &players[consoleplayer];
		Player->health = 100;
		Player->ReadyWeapon = nullptr;
		for (FWeaponSlot &slot : Player->weapons.Slots)
			slot.Entries.Clear();
		Hud.MakeBar()->AttachToPlayer(Player);
		HudNumberFont = HudIndexFont = &Hud.Font;
		SavedConFont = ConFont;
		ConFont = &Hud.Font;
		HudHealthIcon = SBarInfoTestImage("ALTHHEAL", 8, 8);
		HudBerserkIcon = nullptr;
		HudFragIcon = nullptr;
		HudLabelWidth = 18;
		HudKeyClasses.Clear();
		HudSpareKeyClasses.Clear();
		hud_althudscale = 0;
		hud_althud = true;
		SavedGamestate = gamestate;
		gamestate = InLevel;
		automapactive = false;
	}
	~AltHudDrawTest() override
	{
		// Each item's next link is read before it is cleared. The item is then detached from its
		// owner and destroyed, and the pawn's chain is emptied last.
		for (AInventory *item = Pawn->Inv.Get(); item != nullptr;)
		{
			AInventory *next = item->Inv.Get();
			item->Inv = nullptr;
			item->Owner = nullptr;
			item->Destroy();
			item = next;
		}
		Pawn->Inv = nullptr;
		Player->ReadyWeapon = nullptr;
		players[consoleplayer].mo = SavedPlayer;
		GC::DelSoftRoot(Pawn);
		Pawn->Destroy();
		ConFont = SavedConFont;
		HudKeyClasses.Clear();
		HudSpareKeyClasses.Clear();
		for (FBaseCVar *var : {static_cast<FBaseCVar *>(&hud_althudscale), static_cast<FBaseCVar *>(&hud_althud),
		         static_cast<FBaseCVar *>(&hud_showtime), static_cast<FBaseCVar *>(&hud_showlag),
		         static_cast<FBaseCVar *>(&hud_showammo), static_cast<FBaseCVar *>(&hud_ammo_order),
		         static_cast<FBaseCVar *>(&hud_showstats), static_cast<FBaseCVar *>(&hud_showscore),
		         static_cast<FBaseCVar *>(&hud_showitems), static_cast<FBaseCVar *>(&hud_showweapons)})
			var->ResetToDefault();
		gamestate = SavedGamestate;
		automapactive = false;
		SetTestDeathmatch(0);
		level.time = level.maptime = level.totaltime = 0;
		level.clusterflags = 0;
		quarnel = false;
		HudLocalTime = SavedClock;
		HudNumberFont = HudIndexFont = nullptr;
		screenblocks = SavedBlocks;
		viewheight = SavedViewHeight;
	}

	// Give makes an item owned by the pawn and appends it at the end of the inventory chain, so
	// items keep the order they were given in. An icon, when passed, becomes the item's icon.
	AInventory *Give(PClass *cls, int amount, FTexture *icon = nullptr)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		item->Owner = Pawn;
		if (icon != nullptr)
			item->Icon = icon->Id;
		item->Inv = nullptr;
		TGCPtr<AInventory> *link = &Pawn->Inv;
		while (link->Get() != nullptr)
			link = &link->Get()->Inv;
		*link = item;
		return item;
	}
	void Frame()
	{
		// Each frame starts from an empty call record, so every check reads only this frame's
		// calls.
		Hud.ClearScreen();
		DrawHUD();
	}
	// The boxes a picture was drawn in, as the calls' anchor points.
	std::vector<const FDrawCall *> Drawn(FTexture *texture) const
	{
		std::vector<const FDrawCall *> drawn;
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Texture && call.Texture == texture)
				drawn.push_back(&call);
		}
		return drawn;
	}
	// Digit strings drawn character by character, keyed by their row.
	std::map<double, std::string> DigitRows() const
	{
		// Characters are appended in draw order, so each row reads as the string drawn on it. Rows
		// are keyed by their exact Y.
		std::map<double, std::string> rows;
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Char)
				rows[call.Y] += char(call.Character);
		}
		return rows;
	}
	// Returns the colour of the first character on the row, or -1 when the row has none.
	int DigitColor(double y) const
	{
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Char && call.Y == y)
				return call.Color;
		}
		return -1;
	}
	std::vector<std::string> Texts() const
	{
		std::vector<std::string> texts;
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Text)
				texts.push_back(call.Text.GetChars());
		}
		return texts;
	}

	FHudHarness Hud;
	APlayerPawn *Pawn;
	APlayerPawn *SavedPlayer;
	int SavedBlocks = screenblocks;
	int SavedViewHeight = viewheight;
	player_t *Player;
	FFont *SavedConFont;
	int SavedGamestate;
	void (*SavedClock)(struct tm &) = HudLocalTime;
};

// Health is drawn at row 480 - 28, next to its icon in the 31 by 17 box at (5, 480 - 45). With the
// defaults red 25, yellow 50 and green 100: below 25 is colour 6, 25 to 49 is 5, 50 to 100 is 3,
// and above 100 is 7. The value -5 is below 25. Each frame also clears inventorytics.
TEST_F(AltHudDrawTest, HealthIsColouredByItsThresholds)
{
	struct Case
	{
		int health, color;
	};
	const Case cases[] = {{10, 6}, {24, 6}, {25, 5}, {49, 5}, {50, 3}, {100, 3}, {101, 7}, {-5, 6}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.health);
		Player->health = c.health;
		Player->inventorytics = 7;
		Frame();
		EXPECT_EQ(Player->inventorytics, 0);
		EXPECT_EQ(DigitRows()[480 - 28], std::to_string(c.health));
		EXPECT_EQ(DigitColor(480 - 28), c.color);
		const auto icon = Drawn(HudHealthIcon);
		ASSERT_EQ(icon.size(), 1u);
		EXPECT_EQ(icon[0]->X, 5 + 15);
		EXPECT_EQ(icon[0]->Y, 480 - 45 + 17);
	}
	// The berserk picture only with the strength power and the setting.
	HudBerserkIcon = SBarInfoTestImage("ALTHBERS", 8, 8);
	Frame();
	EXPECT_EQ(Drawn(HudBerserkIcon).size(), 0u);
	// PowerStrength in the inventory is the strength power that the berserk picture needs.
	Give(FixedClass("PowerStrength", RUNTIME_CLASS(AInventory)), 1);
	Frame();
	EXPECT_EQ(Drawn(HudBerserkIcon).size(), 1u);
	hud_berserk_health = false;
	Frame();
	EXPECT_EQ(Drawn(HudBerserkIcon).size(), 0u);
	hud_berserk_health = true;
}

// Score, accuracy and stamina come from the pawn; secrets, items and kills come from the level.
// Each label is one text call and its value another. In deathmatch the level counts are left out,
// and the frag count 9 is drawn at row 480 - 53 in colour 2.
TEST_F(AltHudDrawTest, StatisticsRowsStackUpwards)
{
	hud_showscore = true;
	hud_showstats = true;
	hud_showitems = true;
	Pawn->Score = 12;
	Pawn->accuracy = 3;
	Pawn->stamina = 4;
	level.found_secrets = 1;
	level.total_secrets = 5;
	level.found_items = 2;
	level.total_items = 6;
	level.killed_monsters = 3;
	level.total_monsters = 7;
	Frame();
	EXPECT_EQ(Texts(), (std::vector<std::string>{"Sc:", "12 ", "Ac:", "3 ", "St:", "4 ", "S:", "1/5 ", "I:", "2/6 ",
	                       "K:", "3/7 "}));
	// From y = height - 50, each row one font height less one above.
	const FDrawCall *score = &Hud.Screen->DrawCalls[0];
	for (const FDrawCall &call : Hud.Screen->DrawCalls)
	{
		if (call.Kind == DRAWCALL_Text)
		{
			score = &call;
			break;
		}
	}
	EXPECT_EQ(score->Y, 480 - 50 - 7);
	EXPECT_EQ(score->X, 5);
	// Colour 6 for the labels matches the hudcolor_statnames default.
	EXPECT_EQ(score->Color, 6);

	// In deathmatch no level counts, the frag box instead.
	SetTestDeathmatch(1);
	Player->fragcount = 9;
	Frame();
	EXPECT_EQ(Texts(), (std::vector<std::string>{"Sc:", "12 ", "Ac:", "3 ", "St:", "4 "}));
	EXPECT_EQ(DigitRows()[480 - 53], "9");
	EXPECT_EQ(DigitColor(480 - 53), 2);
	// The level counts are zeroed so that later tests start with none.
	level.found_secrets = level.total_secrets = level.found_items = level.total_items = 0;
	level.killed_monsters = level.total_monsters = 0;
}

// Armour is drawn at row 480 - 3 only when there is some. Basic armour of 30 is at least the red
// 25 but below the yellow 50, so it takes colour 5.
TEST_F(AltHudDrawTest, ArmourSumsTheLayeredSlotsAndTheBasicArmour)
{
	FTexture *basicIcon = SBarInfoTestImage("ALTHARMR", 8, 8);
	SBarInfoTestImage("AR_1A0", 8, 8, TEXUSE_Sprite);
	FTexture *second = SBarInfoTestImage("AR_2A0", 8, 8, TEXUSE_Sprite);
	Frame();
	EXPECT_EQ(DigitRows().count(480 - 3), 0u) << "no armour: nothing";
	AInventory *basic = Give(RUNTIME_CLASS(ABasicArmor), 30, basicIcon);
	Frame();
	EXPECT_EQ(DigitRows()[480 - 3], "30");
	EXPECT_EQ(DigitColor(480 - 3), 5) << "below the yellow threshold";
	EXPECT_EQ(Drawn(basicIcon).size(), 1u);

	// A layered armour class is built with a Slots array of five doubles and a SlotsIncrement
	// array of four. The test writes the slots straight into the item at the field's offset. Their
	// sum is 0 + 10.5 + 10.5 + 5 + 4 = 30. Of the first four slots, 1 and 2 tie at 10.5, and the
	// drawn sprite is AR_2A0.
	PClassActor *layered = FixedClass("OrsekArmor", RUNTIME_CLASS(AInventory),
	    {{"Slots", NewArray(TypeFloat64, 5)}, {"SlotsIncrement", NewArray(TypeFloat64, 4)}});
	AInventory *orsek = Give(layered, 1);
	auto *field = dyn_cast<PField>(layered->TypeSymbols.FindSymbol(FName("Slots"), true));
	ASSERT_NE(field, nullptr);
	double *slots = reinterpret_cast<double *>(reinterpret_cast<uint8_t *>(orsek) + field->FieldOffset);
	const double values[5] = {0, 10.5, 10.5, 5, 4};
	std::memcpy(slots, values, sizeof(values));
	// Basic armour at 0 is left out, so only the layered armour shows.
	basic->Amount = 0;
	Frame();
	EXPECT_EQ(DigitRows()[480 - 3], "30") << "the slots' sum, truncated";
	EXPECT_EQ(Drawn(second).size(), 1u) << "the larger of the first four, the lower on a tie";
	EXPECT_EQ(Drawn(basicIcon).size(), 0u);
}

// Keys are drawn from the right edge in rows of ten, and the ammunition list starts above the last
// key row. That is 480 - 21 with up to ten keys, and 11 higher, at 480 - 32, once an eleventh key
// opens a second row.
TEST_F(AltHudDrawTest, KeysRunTenARowAndTheAmmunitionStartsAboveThem)
{
	PClassActor *key = FixedClass("Key", RUNTIME_CLASS(AInventory));
	FTexture *keyIcon = SBarInfoTestImage("ALTHKEY", 8, 8);
	std::vector<PClassActor *> keys;
	for (int i = 0; i < 11; i++)
	{
		keys.push_back(FixedClass(("AltHudKey" + std::to_string(i)).c_str(), key));
		static_cast<AInventory *>(GetDefaultByType(keys.back()))->Icon = keyIcon->Id;
	}
	FTexture *ammoIcon = SBarInfoTestImage("ALTHAMMO", 8, 4);
	PClassActor *ammo = FixedClass("AltHudAmmo", RUNTIME_CLASS(AInventory));
	PClassActor *weaponClass = FixedClass("AltHudGun", RUNTIME_CLASS(AWeapon));
	static_cast<AWeapon *>(GetDefaultByType(weaponClass))->AmmoType1 = ammo;
	static_cast<AInventory *>(GetDefaultByType(ammo))->Icon = ammoIcon->Id;
	static_cast<AInventory *>(GetDefaultByType(ammo))->MaxAmount = 100;
	auto *gun = static_cast<AWeapon *>(Give(weaponClass, 1));
	gun->AmmoType1 = ammo;

	// ammoRow gives the top of the ammunition icon's box, or -1 when no icon is drawn.
	const auto ammoRow = [&]() -> double {
		const auto drawn = Drawn(ammoIcon);
		return drawn.empty() ? -1 : drawn[0]->Y - 8;
	};
	struct Case
	{
		int keys;
		double ammoTop;
	};
	const Case cases[] = {{0, 480 - 21}, {1, 480 - 21}, {10, 480 - 21}, {11, 480 - 32}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.keys);
		std::vector<AInventory *> held;
		for (int i = 0; i < c.keys; i++)
			held.push_back(Give(keys[size_t(i)], 1, keyIcon));
		Frame();
		const auto drawn = Drawn(keyIcon);
		ASSERT_EQ(drawn.size(), size_t(c.keys));
		for (int i = 0; i < c.keys; i++)
		{
			// Right to left from width - 4, nine apart; the eleventh one
			// row up in the first one's column.
			const int column = i % 10, row = i / 10;
			// The +4 and +10 move the expected point from the cell's top-left corner to the draw
			// call's anchor.
			EXPECT_EQ(drawn[size_t(i)]->X, 640 - 4 - 9 * (column + 1) + 4) << i;
			EXPECT_EQ(drawn[size_t(i)]->Y, 480 - 10 - 11 * row + 10) << i;
		}
		EXPECT_EQ(ammoRow(), c.ammoTop);
		// A destroyed item leaves its owner's chain.
		for (AInventory *item : held)
			item->Destroy();
		ASSERT_EQ(Pawn->Inv.Get(), gun);
		ASSERT_EQ(gun->Inv.Get(), nullptr);
	}
	// An icon of -1 hides a key.
	AInventory *hidden = Give(keys[0], 1, keyIcon);
	hidden->AltHUDIcon = FTextureID(-1);
	Frame();
	EXPECT_EQ(Drawn(keyIcon).size(), 0u);
	EXPECT_EQ(ammoRow(), 480 - 21);
	// In deathmatch the key is not drawn, even with its icon set back to 0.
	SetTestDeathmatch(1);
	hidden->AltHUDIcon = FTextureID(0);
	Frame();
	EXPECT_EQ(Drawn(keyIcon).size(), 0u) << "no keys in deathmatch";
}

// The ready weapon's ammunition is drawn at alpha 0.75 and coloured by its share of the maximum.
// 24 of 100 is under the red 25 and gives colour 6, 25 and 49 give 5, and 50 gives 3. A maximum of
// 0 gives colour 2 whatever the amount.
TEST_F(AltHudDrawTest, AmmunitionIsColouredAndDimmedByTheReadyWeapon)
{
	FTexture *ammoIcon = SBarInfoTestImage("ALTHAMMO", 8, 4);
	PClassActor *ammo = FixedClass("AltHudAmmo", RUNTIME_CLASS(AInventory));
	PClassActor *otherAmmo = FixedClass("AltHudOtherAmmo", RUNTIME_CLASS(AInventory));
	FTexture *otherIcon = SBarInfoTestImage("ALTHOAMO", 8, 4);
	static_cast<AInventory *>(GetDefaultByType(ammo))->Icon = ammoIcon->Id;
	static_cast<AInventory *>(GetDefaultByType(otherAmmo))->Icon = otherIcon->Id;
	PClassActor *weaponClass = FixedClass("AltHudGun", RUNTIME_CLASS(AWeapon));
	PClassActor *otherWeapon = FixedClass("AltHudOtherGun", RUNTIME_CLASS(AWeapon));
	static_cast<AWeapon *>(GetDefaultByType(otherWeapon))->AmmoType1 = otherAmmo;
	auto *gun = static_cast<AWeapon *>(Give(weaponClass, 1));
	gun->AmmoType1 = ammo;
	Player->ReadyWeapon = gun;
	Player->weapons.Slots[3].AddWeapon(otherWeapon);
	AInventory *owned = Give(ammo, 24);
	owned->MaxAmount = 100;

	struct Case
	{
		int amount, maximum, color;
	};
	const Case cases[] = {{24, 100, 6}, {25, 100, 5}, {49, 100, 5}, {50, 100, 3}, {0, 0, 2}, {5, 0, 2}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.amount);
		owned->Amount = c.amount;
		owned->MaxAmount = c.maximum;
		Frame();
		const auto drawn = Drawn(ammoIcon);
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_DOUBLE_EQ(drawn[0]->TagValue(DTA_Alpha), 0.75) << "the ready weapon's";
		const double textRow = drawn[0]->Y - 8 + 8;
		EXPECT_EQ(DigitColor(textRow), c.color);
	}
	// Ammunition of a weapon in a slot the pawn lacks: shown with
	// hud_showammo 2 only, faint, at the class's maximum.
	const auto other = Drawn(otherIcon);
	ASSERT_EQ(other.size(), 1u);
	EXPECT_DOUBLE_EQ(other[0]->TagValue(DTA_Alpha), 0.375);
	hud_showammo = 1;
	Frame();
	EXPECT_EQ(Drawn(otherIcon).size(), 0u);
	EXPECT_EQ(Drawn(ammoIcon).size(), 1u);
	hud_showammo = 0;
	Frame();
	EXPECT_EQ(Drawn(ammoIcon).size(), 1u) << "the ready weapon's own";

	// The order swaps icon and numbers.
	hud_showammo = 2;
	Frame();
	// The icon's left edge under the default order is read first, to show that order 1 moves it
	// right.
	const double iconLeft = Drawn(ammoIcon)[0]->X - 8;
	hud_ammo_order = 1;
	Frame();
	EXPECT_EQ(Drawn(ammoIcon)[0]->X - 8, 640 - 25) << "the icon at the right edge";
	EXPECT_LT(iconLeft, 640 - 25);

	// An ALTHUDCF "NULL" hides the ammunition.
	owned->AltHUDIcon = FTextureID(-1);
	Frame();
	EXPECT_EQ(Drawn(ammoIcon).size(), 0u);
	// Slot 3 is emptied so that the next test does not inherit the weapon.
	Player->weapons.Slots[3].Entries.Clear();
}

// Eleven slots of 32 pixels are centred, starting at (640 - 11 * 32) / 2 = 144. The selected item
// is drawn at full alpha and the rest at 0.4. A gem appears on the right when items lie past the
// last slot, and none on the left while the first item is shown.
TEST_F(AltHudDrawTest, TheInventoryBarShowsItemsWithGems)
{
	FTexture *icon = SBarInfoTestImage("ALTHITEM", 8, 8);
	FTexture *gems[4] = {SBarInfoTestImage("ALTHGL1", 4, 4), SBarInfoTestImage("ALTHGL2", 4, 4),
	    SBarInfoTestImage("ALTHGR1", 4, 4), SBarInfoTestImage("ALTHGR2", 4, 4)};
	for (int i = 0; i < 4; i++)
		HudInvArrows[i] = gems[i];
	PClassActor *itemClass = FixedClass("AltHudInvItem", RUNTIME_CLASS(AInventory));
	std::vector<AInventory *> items;
	// 640 wide: (640 - 288) / 32 = 11 slots; fourteen items.
	for (int i = 0; i < 14; i++)
	{
		items.push_back(Give(itemClass, i == 1 ? 1500 : 1 + i % 2, icon));
		items.back()->ItemFlags |= IF_INVBAR;
	}
	Pawn->InvSel = items[0];
	Frame();
	auto drawn = Drawn(icon);
	ASSERT_EQ(drawn.size(), 11u);
	EXPECT_EQ(drawn[0]->X, 144 + 9);
	EXPECT_EQ(drawn[1]->X, 144 + 32 + 9);
	EXPECT_DOUBLE_EQ(drawn[0]->TagValue(DTA_Alpha), 1.0);
	EXPECT_DOUBLE_EQ(drawn[1]->TagValue(DTA_Alpha), 0.4);
	EXPECT_EQ(Pawn->InvFirst.Get(), items[0]);
	EXPECT_EQ(Drawn(gems[0]).size(), 0u) << "nothing before the first";
	const auto right = Drawn(gems[2]);
	ASSERT_EQ(right.size(), 1u);
	EXPECT_EQ(right[0]->X, 144 + 11 * 32 - 10);
	// Amounts above 1: 1500 right-aligned to x + 32, 2 at x + 22.
	const std::vector<std::string> texts = Texts();
	// Among the eleven items shown, item 1 holds 1500 and items 3, 5, 7 and 9 hold 2, so four
	// texts read 2. Items 11 and 13 lie past the bar.
	EXPECT_EQ(std::count(texts.begin(), texts.end(), "1500"), 1);
	EXPECT_EQ(std::count(texts.begin(), texts.end(), "2"), 4);
	for (const FDrawCall &call : Hud.Screen->DrawCalls)
	{
		if (call.Kind == DRAWCALL_Text && call.Text == "1500")
		{
			// 1500 sits in the second slot, at x = 176, and is right-aligned to 176 + 32 by its
			// four glyphs.
			EXPECT_EQ(call.X, 144 + 32 + 32 - 4 * FHudTestFont::GlyphWidth);
		}
	}
	// Level time bit 2 picks the other frame; an icon of -1 hides the item.
	level.time = 4;
	items[0]->AltHUDIcon = FTextureID(-1);
	Frame();
	EXPECT_EQ(Drawn(gems[3]).size(), 1u);
	drawn = Drawn(icon);
	ASSERT_EQ(drawn.size(), 11u);
	EXPECT_EQ(drawn[0]->X, 144 + 9) << "the next item takes the first place";
	items[0]->AltHUDIcon = FTextureID(0);
}

// On the automap only the times and the map's name block are drawn. Rows rise from 480 - 1, one
// font height plus one apart. The total time of 132965 tics is 3723020 ms and reads 01:02:03 in
// colour 5. level.time 36 reads 00:00:01 in colour 6, and maptime 72 reads 00:00:02 in colour 8,
// matching the hudcolor defaults.
TEST_F(AltHudDrawTest, TheAutomapShowsTheTimesAndTheMapOnly)
{
	automapactive = true;
	const bool savedTotal = am_showtotaltime, savedTime = am_showtime;
	am_showtotaltime = true;
	am_showtime = true;
	level.clusterflags = CLUSTER_HUB;
	level.totaltime = 132965; // 01:02:03
	level.time = 36;
	level.maptime = 72;
	level.MapName = "MAP07";
	level.LevelName = "Seventh";
	Frame();
	const int fh = 8 + 1;
	std::map<double, std::string> rows = DigitRows();
	EXPECT_EQ(rows[480 - 1], "01:02:03");
	EXPECT_EQ(DigitColor(480 - 1), 5);
	EXPECT_EQ(rows[480 - 1 - fh], "00:00:01");
	EXPECT_EQ(DigitColor(480 - 1 - fh), 6);
	EXPECT_EQ(rows[480 - 1 - 2 * fh], "00:00:02");
	EXPECT_EQ(DigitColor(480 - 1 - 2 * fh), 8);
	EXPECT_EQ(rows.size(), 3u);
	EXPECT_EQ(Drawn(HudHealthIcon).size(), 0u) << "nothing else";
	const std::vector<std::string> texts = Texts();
	ASSERT_GE(texts.size(), 1u);
	EXPECT_NE(texts[0].find("Seventh"), std::string::npos);
	// The coordinates block follows, with the automap's centre.
	EXPECT_NE(std::find(texts.begin(), texts.end(), "MAP07"), texts.end());
	EXPECT_NE(std::find(texts.begin(), texts.end(), "X: 0"), texts.end());
	am_showtotaltime = savedTotal;
	am_showtime = savedTime;
}

// Coordinates are truncated toward zero: 123.9 reads 123 and -45.2 reads -45.
TEST_F(AltHudDrawTest, TheCoordinatesShowThePawnsPosition)
{
	quarnel = true;
	Pawn->pos = DVector3(123.9, -45.2, 64);
	Frame();
	const std::vector<std::string> texts = Texts();
	for (const char *line : {"X: 123", "Y: -45", "Z: 64"})
		EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
}

// Modes 2 and 3 read maptime, 132975 tics or 3723.3 s, as 01:02:03 and 01:02. Modes 4 and 5 read
// level.time, 2163 tics or 60.564 s. Modes 6 and 7 read totaltime, 265930 tics or 7446.04 s, as
// 02:04:06. Modes 8 and 9 read the local time. Mode 0 and mode 10 draw nothing on row 8.
TEST_F(AltHudDrawTest, TheClockShowsTheChosenTime)
{
	screenblocks = 11;
	viewheight = 480;
	level.maptime = 132965 + 10;
	level.time = 36 * 60 + 3;
	level.totaltime = 132965 * 2;
	// The hook replaces the system clock, so modes 8 and 9 read a fixed 21:07:45.
	HudLocalTime = [](struct tm &out) {
		out = {};
		out.tm_hour = 21;
		out.tm_min = 7;
		out.tm_sec = 45;
	};
	struct Case
	{
		int mode;
		const char *text;
	};
	const Case cases[] = {
	    {0, nullptr},
	    {1, "01:02:03.784"},
	    {2, "01:02:03"},
	    {3, "01:02"},
	    {4, "00:01:00"},
	    {5, "00:01"},
	    {6, "02:04:06"},
	    {7, "02:04"},
	    {8, "21:07:45"},
	    {9, "21:07"},
	    {10, nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.mode);
		hud_showtime = c.mode;
		Frame();
		std::map<double, std::string> rows = DigitRows();
		if (c.text == nullptr)
		{
			EXPECT_EQ(rows.count(8), 0u);
			EXPECT_FALSE(ST_IsTimeVisible());
			continue;
		}
		EXPECT_TRUE(ST_IsTimeVisible());
		EXPECT_EQ(rows[8], c.text);
		EXPECT_EQ(DigitColor(8), 5);
		// Right-aligned: the cells end two pixels before the edge.
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Char && call.Y == 8)
			{
				// Cells are 6 wide. The first cell starts len * 6 + 2 from the right edge and is
				// anchored at its centre, 3 pixels in.
				EXPECT_EQ(call.X, 640 - int(strlen(c.text)) * 6 - 2 + 3);
				break;
			}
		}
	}
}

// Each node's delay in tics becomes milliseconds at 28 a tic, so 7 tics read a:196ms and 8 tics
// read l:224ms. The arbitrator's delays sit in netdelay[2] because nodeforplayer[1] is 2. The
// colour follows the slower of the two: 196 gives 3, 224 gives 10, 420 gives 8 and 476 gives 6.
TEST_F(AltHudDrawTest, TheLatencyLineIsColouredByTheSlowerNode)
{
	screenblocks = 11;
	viewheight = 480;
	const int savedDup = ticdup, savedArb = Net_Arbitrator, savedNode = nodeforplayer[1];
	const bool savedNet = netgame;
	ticdup = 1;
	Net_Arbitrator = 1;
	nodeforplayer[1] = 2;
	struct Case
	{
		int local, arbitrator; // tics in every entry
		const char *text;
		int color;
	};
	// The spaces take their cells but draw nothing.
	const Case cases[] = {
	    {1, 7, "a:196ms - l:28ms", 3},
	    {8, 2, "a:56ms - l:224ms", 10},
	    {15, 0, "a:0ms - l:420ms", 8},
	    {17, 0, "a:0ms - l:476ms", 6},
	};
	// glyphs removes the spaces so that the expected text compares with DigitRows, which records
	// only drawn characters.
	const auto glyphs = [](std::string text) {
		text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
		return text;
	};
	hud_showlag = 2;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		for (int i = 0; i < BACKUPTICS; i++)
		{
			netdelay[0][i] = c.local;
			netdelay[2][i] = c.arbitrator;
		}
		Frame();
		EXPECT_EQ(DigitRows()[8], glyphs(c.text));
		EXPECT_EQ(DigitColor(8), c.color);
		double last = 0;
		for (const FDrawCall &call : Hud.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Char && call.Y == 8)
				last = call.X;
		}
		EXPECT_EQ(last, 640 - 2 - 6 + 3) << "the last cell ends two pixels before the edge";
	}
	// Below the clock when both show.
	hud_showtime = 2;
	Frame();
	// With the clock on the first line at row 8, the latency moves down one line, to row 16.
	EXPECT_EQ(DigitRows()[16], "a:0ms-l:476ms");

	// The latency line shows with setting 1 only in a net game, and with setting 2 offline too. It
	// never shows on the automap or with screenblocks below 11. The checks after the table show it
	// also needs the alternative HUD and a view as tall as the screen.
	struct Visible
	{
		int lag;
		bool net, automap;
		int blocks;
		bool shown;
	};
	const Visible visible[] = {
	    {0, true, false, 11, false}, {1, false, false, 11, false}, {1, true, false, 11, true},
	    {2, false, false, 11, true}, {2, false, true, 11, false}, {2, false, false, 10, false},
	};
	for (const Visible &v : visible)
	{
		hud_showlag = v.lag;
		netgame = v.net;
		automapactive = v.automap;
		screenblocks = v.blocks;
		EXPECT_EQ(ST_IsLatencyVisible(), v.shown) << v.lag << v.net << v.automap << v.blocks;
	}
	hud_althud = false;
	hud_showlag = 2;
	screenblocks = 11;
	automapactive = false;
	EXPECT_FALSE(ST_IsLatencyVisible());
	viewheight = 400;
	hud_althud = true;
	EXPECT_FALSE(ST_IsLatencyVisible()) << "the view must fill the screen";
	for (int i = 0; i < BACKUPTICS; i++)
		netdelay[0][i] = netdelay[2][i] = 0;
	ticdup = savedDup;
	Net_Arbitrator = savedArb;
	nodeforplayer[1] = savedNode;
	netgame = savedNet;
}

TEST_F(AltHudDrawTest, WeaponsRunUpwardsSlotlessFirst)
{
	FTexture *wide = SBarInfoTestImage("ALTHWIDE", 16, 8);
	FTexture *tall = SBarInfoTestImage("ALTHTALL", 8, 16);
	FTexture *powered = SBarInfoTestImage("ALTHPOWR", 16, 8);
	PClassActor *slotted = FixedClass("AltHudSlottedGun", RUNTIME_CLASS(AWeapon));
	PClassActor *loose = FixedClass("AltHudLooseGun", RUNTIME_CLASS(AWeapon));
	PClassActor *strong = FixedClass("AltHudPoweredGun", RUNTIME_CLASS(AWeapon));
	Player->weapons.Slots[1].AddWeapon(slotted);
	Player->weapons.Slots[2].AddWeapon(strong);
	auto *ready = static_cast<AWeapon *>(Give(slotted, 1, wide));
	Give(loose, 1, tall);
	auto *up = static_cast<AWeapon *>(Give(strong, 1, powered));
	up->WeaponFlags |= WIF_POWERED_UP;
	Player->ReadyWeapon = ready;
	Frame();
	// No keys or ammunition: the column starts 21 rows up, 5 from the
	// right edge; a tall picture first moves up 8.
	const auto looseDrawn = Drawn(tall);
	ASSERT_EQ(looseDrawn.size(), 1u);
	EXPECT_EQ(looseDrawn[0]->X, 640 - 5 - 24 + 10);
	EXPECT_EQ(looseDrawn[0]->Y, 480 - 21 - 8 + 16);
	EXPECT_DOUBLE_EQ(looseDrawn[0]->TagValue(DTA_Alpha), 0.4);
	const auto slottedDrawn = Drawn(wide);
	ASSERT_EQ(slottedDrawn.size(), 1u);
	EXPECT_EQ(slottedDrawn[0]->Y, 480 - 21 - 8 - 10 + 8);
	EXPECT_DOUBLE_EQ(slottedDrawn[0]->TagValue(DTA_Alpha), 0.85) << "the ready weapon";
	EXPECT_EQ(Drawn(powered).size(), 0u) << "a powered-up form is not shown";
	hud_showweapons = false;
	Frame();
	EXPECT_EQ(Drawn(wide).size(), 0u);
	Player->weapons.Slots[1].Entries.Clear();
	Player->weapons.Slots[2].Entries.Clear();
}

// The rows the status bar asked a power-up to draw its icon on.
std::vector<int> AltHudPowerupRows;

// This function is set as the power-up's DrawPowerup. It records its third argument, the row asked
// for, and returns 1 when the caller wants a result.
int AltHudNotedPowerup(VMValue *params, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	AltHudPowerupRows.push_back(params[2].i);
	if (numret > 0)
		ret->SetInt(1);
	return numret > 0 ? 1 : 0;
}

// Power-up icons start at row 17 and move down 8 for each top-right line in use: the clock for
// hud_showtime 2, the latency for hud_showlag 2, and both together at 33. Mode 10 shows no clock,
// and lag 1 outside a net game shows no latency, so that case stays at 17.
TEST_F(AltHudDrawTest, ThePowerupIconsMoveBelowTheClockAndTheLatency)
{
	ItemVirtualSlot("DrawPowerup");
	PClassActor *power = FixedClass("AltHudTestPowerup", RUNTIME_CLASS(AInventory));
	SetItemVirtual(power, "DrawPowerup", AltHudNotedPowerup);
	Give(power, 1);
	screenblocks = 11;
	viewheight = 480;
	struct Case
	{
		int time, lag;
		int row;
	};
	// One small-font line (8) for each line of the HUD's top right corner.
	const Case cases[] = {{0, 0, 17}, {2, 0, 25}, {0, 2, 25}, {9, 2, 33}, {10, 1, 17}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.time * 10 + c.lag);
		hud_showtime = c.time;
		hud_showlag = c.lag;
		AltHudPowerupRows.clear();
		StatusBar->DrawPowerups();
		EXPECT_EQ(AltHudPowerupRows, std::vector<int>{c.row});
	}
	// The status bar's own view: no clock lines.
	hud_showtime = 2;
	hud_althud = false;
	AltHudPowerupRows.clear();
	StatusBar->DrawPowerups();
	EXPECT_EQ(AltHudPowerupRows, std::vector<int>{17});
}

// DrawHUD records no calls on the title level, or when the status bar has no player attached.
TEST_F(AltHudDrawTest, NothingWithoutAPlayerOrOnTheTitleLevel)
{
	gamestate = TitleLevel;
	Frame();
	EXPECT_EQ(Hud.Screen->DrawCalls.Size(), 0u);
	gamestate = InLevel;
	StatusBar->AttachToPlayer(nullptr);
	Frame();
	EXPECT_EQ(Hud.Screen->DrawCalls.Size(), 0u);
}

} // namespace
