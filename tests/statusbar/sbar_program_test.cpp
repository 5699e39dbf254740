// The status bar in the real program on the test game: a mod brings a
// crosshair graphic, and turning the crosshair on in the first map draws it
// at the centre of the view, at the size the screen height gives and in the
// colour of full health, and changes nothing else on the screen; a mod's
// status bar script is read at start-up; a script of the Calvur game brings
// that game's own bar, and the alternative HUD draws a mod's pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/playable_window.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "writers/image_writer.h"

namespace
{

// The graphic's side, in pixels of a 200-row screen.
constexpr int CrosshairSide = 4;

// The first row of the engine's default bar, 32 rows of a 200-row screen
// scaled to the screen (which is not taller than wide).
int BarTop(int screenHeight)
{
	return (200 - 32) * screenHeight / 200;
}

TEST(StatusBarProgram, TheCrosshairIsDrawnAtTheViewsCentre)
{
	TempDir dir;
	const std::string mod = dir.File("crosshair.wad");
	{
		// A stencil takes each texel's index as its coverage: 255 covers
		// the pixel whole.
		const Bytes wad = WadBuilder().Lump("XHAIRS1", SolidPatch(CrosshairSide, CrosshairSide, 255)).Build();
		FILE *file = fopen(mod.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fwrite(wad.data(), 1, wad.size(), file);
		fclose(file);
	}
	// A picture without the crosshair, the crosshair turned on at the
	// console, a picture with it; the player stands still meanwhile.
	const std::string shots = PlayableArtefactFolder("statusbar_crosshair");
	FPlayableWindow window({"-warp", "1", "-file", mod}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot before, after;
	std::string error;
	ASSERT_TRUE(window.Screenshot(before, "without_crosshair", error)) << error;
	ASSERT_TRUE(window.ConsoleCommand("crosshair 1", error)) << error;
	ASSERT_TRUE(window.Screenshot(after, "with_crosshair", error)) << error;
	ASSERT_EQ(before.Width, after.Width);
	ASSERT_EQ(before.Height, after.Height);

	// The view fills the screen above the engine's default bar; the graphic
	// has no offsets, so its corner sits at the view's centre, scaled by
	// the height over 200 and truncated.
	const int size = CrosshairSide * after.Height / 200;
	const int left = after.Width / 2, top = BarTop(after.Height) / 2;
	int changed = 0, outside = 0;
	uint8_t color = after.At(left, top);
	for (int y = 0; y < after.Height; y++)
	{
		for (int x = 0; x < after.Width; x++)
		{
			const bool inside = x >= left && x < left + size && y >= top && y < top + size;
			if (inside)
			{
				changed += after.At(x, y) == color;
			}
			else if (after.At(x, y) != before.At(x, y))
			{
				outside++;
			}
		}
	}
	EXPECT_EQ(changed, size * size) << "a solid square of one colour in " << after.Path << "\n" << window.Output();
	EXPECT_EQ(outside, 0) << "nothing else changed in " << after.Path;
	// Full health: green, as the palette has it.
	const uint8_t *rgb = after.Palette[color];
	EXPECT_GT(rgb[1], 2 * rgb[0]) << "index " << int(color);
	EXPECT_GT(rgb[1], 2 * rgb[2]) << "index " << int(color);
	EXPECT_NE(color, before.At(left, top));
}

// A new game of the test game gets the engine archive's default SBARINFO
// bar: its panel, a picture of the test game, fills the bottom rows across
// the whole width, scaled from the script's 320 x 200, and the view ends
// above it.
TEST(StatusBarProgram, TheDefaultBarDrawsItsPanelAtTheBottom)
{
	const std::string shots = PlayableArtefactFolder("statusbar_default_bar");
	FPlayableWindow window({"-warp", "1"}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot shot;
	std::string error;
	ASSERT_TRUE(window.Screenshot(shot, "default_bar", error)) << error << "\n" << window.Output();
	EXPECT_EQ(window.Output().find("Tried to create a status bar with no script!"), std::string::npos);

	// The panel's colours: its ground and frame shades of the stone ramp
	// (the last one of the palette's sixteen), and its grey and yellow
	// marks; the left quarter is darkened by the bar's shader.
	const auto isPanel = [](uint8_t c) { return c >= 15 * 16 || c == 15 || c == 1 || c == 4 * 16 + 15; };
	const int top = BarTop(shot.Height);
	// The numbers of health (ending at x = 120) and ammunition (at 200) are
	// drawn over the panel in rows 172 to 184 of the script's 320 x 200, in
	// the game's small font; the test game brings none of its glyphs, so
	// what they show is left out.
	const auto inNumbers = [&](int x, int y) {
		const int vx = x * 320 / shot.Width, vy = y * 200 / shot.Height;
		return vy >= 172 && vy < 184 && ((vx >= 80 && vx < 122) || (vx >= 150 && vx < 202));
	};
	int panel = 0, total = 0;
	for (int y = top + 1; y < shot.Height; y++)
	{
		for (int x = shot.Width / 4; x < shot.Width; x++)
		{
			if (inNumbers(x, y))
				continue;
			panel += isPanel(shot.At(x, y));
			total++;
		}
	}
	EXPECT_EQ(panel, total) << "the panel fills the bar in " << shot.Path;
	// The frame's top row is the bar's first row, across the width.
	int frame = 0;
	for (int x = 0; x < shot.Width; x++)
		frame += shot.At(x, top + 1) == 15 * 16 + 12 || shot.At(x, top) == 15 * 16 + 12;
	EXPECT_GT(frame, shot.Width * 3 / 4) << shot.Path;
	// The shader darkens the left end: its first column is darker than the
	// panel's ground.
	const uint8_t *lit = shot.Palette[shot.At(shot.Width / 2, top + 12)];
	const uint8_t *dark = shot.Palette[shot.At(2, top + 12)];
	EXPECT_LT(int(dark[0]) + dark[1] + dark[2], int(lit[0]) + lit[1] + lit[2]) << shot.Path;
}

// The left end of the default bar: its "drawshader 64, 32, horizontal" lays
// a black gradient over the panel, opaque at the bar's left edge and clear
// 64 of the script's pixels to the right. On the test game's panel, whose
// ground is bands of two shades eight rows tall, the palette's steps make
// that area a column of dark squares; each is the panel darkened as much as
// its place in the gradient says, and no other picture.
TEST(StatusBarProgram, TheDefaultBarsShaderDarkensThePanelTowardsItsLeftEnd)
{
	const std::string shots = PlayableArtefactFolder("statusbar_shader");
	FPlayableWindow window({"-warp", "1"}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot shot;
	std::string error;
	ASSERT_TRUE(window.Screenshot(shot, "shaded_panel", error)) << error << "\n" << window.Output();
	const auto brightness = [&](int x, int y) {
		const uint8_t *rgb = shot.Palette[shot.At(x, y)];
		return int(rgb[0]) + rgb[1] + rgb[2];
	};
	// The 4:3 screen shows the 320-pixel bar across its width.
	const int shaderWidth = 64 * shot.Width / 320;
	// A row of each band, clear of the panel's frame and number.
	for (int vy : {178, 188, 194})
	{
		const int y = vy * shot.Height / 200;
		const int ground = brightness(shaderWidth + 8, y);
		int last = 0;
		for (int x = 0; x < shaderWidth; x++)
		{
			const int seen = brightness(x, y);
			// As dark as the gradient makes the ground there, give or take
			// a step of the palette's ramps.
			const int expected = ground * x / shaderWidth;
			EXPECT_NEAR(seen, expected, ground / 6 + 6) << "x " << x << " y " << y << " in " << shot.Path;
			// Never lighter than the ground, and lighter further right but
			// for a step of the palette.
			EXPECT_LE(seen, ground) << "x " << x << " y " << y;
			EXPECT_GE(seen, last - ground / 6) << "x " << x << " y " << y;
			last = std::max(last, seen);
		}
		EXPECT_LT(brightness(1, y), ground / 8) << "the left edge is black in " << shot.Path;
	}
}

} // namespace

// A mod's SBARINFO is read at start-up from the mod's file, after the
// engine archive and the test game; its errors and a replaced standard bar
// end start-up with their messages.
// A mod whose SBARINFO includes "chain/1.txt", which includes the next one
// from its second line, up to "chain/<links>.txt".
Bytes IncludeChainMod(int links)
{
	ZipBuilder zip;
	zip.Stored("sbarinfo.txt", TextBytes("include \"chain/1.txt\"\n"));
	for (int i = 1; i <= links; i++)
	{
		const std::string next = i < links ? "include \"chain/" + std::to_string(i + 1) + ".txt\"\n" : "height 32;\n";
		zip.Stored("chain/" + std::to_string(i) + ".txt", TextBytes("// link\n" + next));
	}
	return zip.Build();
}

TEST(StatusBarProgram, AModsStatusBarScriptIsReadAtStartUp)
{
	struct Case
	{
		const char *name;
		Bytes mod;
		bool succeeds;
		std::vector<std::string> texts; // in the output, either stream
		std::vector<std::string> absent = {};
	};
	const Case cases[] = {
	    {"a valid script",
	     WadBuilder()
	         .Lump("SBARINFO", TextBytes("height 32;\nmugshot \"normal\" { ST00 -1; }\n"
	                                     "statusbar normal { alpha 0.5 { } }\n"))
	         .Build(),
	     true,
	     {"ParseSBarInfo: Loading custom status bar definition.\n"}},
	    // Conditions find the engine archive's classes; their messages let
	    // start-up go on, a bad piece number does not.
	    {"conditions",
	     WadBuilder()
	         .Lump("SBARINFO", TextBytes("height 32;\nstatusbar normal {\n"
	                                     " gamemode singleplayer { weaponammo Ammo || \"Ammo\" { } }\n"
	                                     " isselected NotAWeapon { } else { ifhealth not 50% { } }\n"
	                                     " ifcvarint no_such_variable, 1 { }\n}\n"))
	         .Build(),
	     true,
	     {"Script warning, \"", "line 4:\n'NotAWeapon' is not a type of weapon.",
	      "line 5:\nUnknown console variable 'no_such_variable'."},
	     {"is not a type of ammo.", "Script error"}},
	    // Texts, numbers, bars, gems and the inventory draw from the engine
	    // archive's classes and the game's small font.
	    {"numbers, bars and the inventory",
	     WadBuilder()
	         .Lump("SBARINFO", TextBytes("height 32;\nstatusbar normal {\n"
	                                     " drawstring SmallFont, Gold, levelname, 100, 170, 0, alignment(center);\n"
	                                     " drawnumber 3, SmallFont, Gold, ammo(Ammo), fillzeros, 40, 180;\n"
	                                     " drawnumber 3, SmallFont, Gold, ammo(NoSuchAmmo), 80, 180;\n"
	                                     " drawbar \"NOSUCHBAR\", \"\", health(200), horizontal, 0, 190;\n"
	                                     " drawgem \"CHAIN\", \"GEM\", 2, 2, 15, 0, 195;\n"
	                                     " drawselectedinventory SmallFont, 200, 170;\n"
	                                     " drawinventorybar Yelk, 7, SmallFont, 50, 150;\n"
	                                     " drawkeybar 3, vertical, auto, 280, 170;\n}\n"))
	         .Build(),
	     true,
	     {"line 5:\n'NoSuchAmmo' is not a type of ammo."},
	     {"Unknown font", "line 4:"}},
	    {"an inventory bar of no boxes",
	     WadBuilder()
	         .Lump("SBARINFO", TextBytes("height 32;\nstatusbar normal {\n drawinventorybar Yelk, 0, SmallFont, 0, 0;\n}\n"))
	         .Build(),
	     false,
	     {"line 3:\nInventory bar size 0 is out of range (1 to 5760)."}},
	    {"a global variable out of range",
	     WadBuilder()
	         .Lump("SBARINFO", TextBytes("height 32;\nstatusbar normal {\n drawnumber 3, SmallFont, Gold, globalvar(-1), 0, 0;\n}\n"))
	         .Build(),
	     false,
	     {"line 3:\nGlobal variable number out of range: -1"}},
	    {"a bad weapon piece",
	     WadBuilder()
	         .Lump("SBARINFO", TextBytes("height 32;\nstatusbar normal {\n hasweaponpiece Weapon, 0 { }\n}\n"))
	         .Build(),
	     false,
	     {"line 3:\nWeapon piece number can not be less than 1."}},
	    {"a script error",
	     WadBuilder().Lump("SBARINFO", TextBytes("height 32;\nresolution 0, 200;\n")).Build(), false,
	     {"ParseSBarInfo: Loading custom status bar definition.\n", "line 2:\nResolution must be at least 1."}},
	    {"an include chain beyond the depth limit", IncludeChainMod(300), false,
	     {"chain/255.txt\" line 2:\nSBARINFO includes nested too deeply (more than 256 levels)."}},
	    {"a replaced standard bar",
	     ZipBuilder()
	         .Stored("sbarinfo/yelk.txt", TextBytes("height 1;\n"))
	         .Stored("sbarinfo.txt", TextBytes("base Yelk;\n"))
	         .Build(),
	     false,
	     {"is overriding core lump sbarinfo/Yelk.txt."}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ProgramSandbox sandbox;
		const std::string mod = sandbox.WorkDir() + "/bar.pk3";
		FILE *file = fopen(mod.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fwrite(c.mod.data(), 1, c.mod.size(), file);
		fclose(file);
		ProgramResult result = sandbox.Run({"-file", mod, "-norun"},
		    {
		        {"SDL_VIDEODRIVER", "dummy"},
		        {"ASAN_OPTIONS", "detect_leaks=0"},
		    });
		const std::string all = result.out + result.err;
		for (const std::string &text : c.texts)
			EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
		for (const std::string &text : c.absent)
			EXPECT_EQ(all.find(text), std::string::npos) << text << "\n" << all;
		// -norun ends a good start-up after the network set-up that follows
		// the scripts; an error ends it before, with a failure status.
		const bool startedUp = all.find("D_CheckNetGame: Checking network game status.") != std::string::npos;
		EXPECT_EQ(startedUp, c.succeeds) << all;
		if (!c.succeeds)
		{
			EXPECT_NE(result.exitcode, 0) << all;
		}
		EXPECT_EQ(result.termsignal, 0) << all;
		EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
		EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
	}
}

namespace
{

// Writes the lumps as a WAD into the folder; its path.
std::string WriteStatusBarMod(const std::string &path, const Bytes &wad)
{
	FILE *file = fopen(path.c_str(), "wb");
	if (file == nullptr)
		return "";
	fwrite(wad.data(), 1, wad.size(), file);
	fclose(file);
	return path;
}

} // namespace

// A mod whose status bar script builds on the Calvur game gets the Calvur
// game's own bar in the test game: its background picture, a mod's solid
// block, fills the bottom row of the 4:3 area of the screen.
TEST(StatusBarProgram, ACalvurScriptGivesTheCalvurBar)
{
	constexpr uint8_t BackIndex = 7 * 16 + 3;
	TempDir dir;
	const std::string mod = WriteStatusBarMod(dir.File("calvur.wad"),
	    WadBuilder().Lump("SBARINFO", TextBytes("base Calvur;\n")).Lump("INVBACK", SolidPatch(320, 32, BackIndex)).Build());
	ASSERT_NE(mod, "");
	const std::string shots = PlayableArtefactFolder("statusbar_calvur_bar");
	FPlayableWindow window({"-warp", "1", "-file", mod}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot shot;
	std::string error;
	ASSERT_TRUE(window.Screenshot(shot, "calvur_bar", error)) << error << "\n" << window.Output();
	const int shown = std::min(shot.Width, shot.Height * 4 / 3);
	const int left = (shot.Width - shown) / 2;
	int back = 0;
	for (int x = left + 2; x < left + shown - 2; x++)
		back += shot.At(x, shot.Height - 1) == BackIndex;
	EXPECT_EQ(back, shown - 4) << "the bar's ground along the bottom in " << shot.Path << "\n" << window.Output();
	// The bar is 32 rows of 200: its top row shows the ground too, a
	// quarter of the way in, where none of its other pictures lie.
	const int top = shot.Height - shot.Height * 32 / 200 + 1;
	EXPECT_EQ(shot.At(left + shown * 7 / 8, top), BackIndex) << shot.Path;
	EXPECT_NE(shot.At(left + shown * 7 / 8, top - 3), BackIndex) << "the view above the bar in " << shot.Path;
}

// The alternative HUD, switched on at the console over a full-screen view,
// draws the health picture a mod's ALTHUDCF names at the bottom left.
TEST(StatusBarProgram, TheAlternativeHudDrawsTheConfiguredHealthPicture)
{
	constexpr uint8_t HealthIndex = 11 * 16 + 5;
	TempDir dir;
	const std::string mod = WriteStatusBarMod(dir.File("althud.wad"),
	    WadBuilder().Lump("ALTHUDCF", TextBytes("Health ALTHHP\nNoSuchItem ALTHHP\n"))
	        .Lump("ALTHHP", SolidPatch(31, 17, HealthIndex))
	        .Build());
	ASSERT_NE(mod, "");
	const std::string shots = PlayableArtefactFolder("statusbar_althud");
	FPlayableWindow window({"-warp", "1", "-file", mod}, shots);
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	ASSERT_TRUE(window.ConsoleCommand("screenblocks 11", error)) << error;
	FPlayableShot before, after;
	ASSERT_TRUE(window.Screenshot(before, "without_althud", error)) << error;
	ASSERT_TRUE(window.ConsoleCommand("hud_althud 1", error)) << error;
	ASSERT_TRUE(window.Screenshot(after, "with_althud", error)) << error;
	ASSERT_EQ(before.Width, after.Width);
	// The picture is drawn at 0.75 of its opacity, blended with the view:
	// the bottom left quarter changes where it lies.
	int changed = 0;
	for (int y = after.Height / 2; y < after.Height; y++)
	{
		for (int x = 0; x < after.Width / 4; x++)
			changed += after.At(x, y) != before.At(x, y);
	}
	EXPECT_GE(changed, 31 * 17) << "the picture in " << after.Path << "\n" << window.Output();
	// Its blend leans to the picture's colour: more blue than the grey
	// floor around it.
	int bluish = 0;
	for (int y = after.Height / 2; y < after.Height; y++)
	{
		for (int x = 0; x < after.Width / 4; x++)
		{
			const uint8_t *rgb = after.Palette[after.At(x, y)];
			bluish += after.At(x, y) != before.At(x, y) && rgb[2] > rgb[1] + 16;
		}
	}
	EXPECT_GE(bluish, 31 * 17) << after.Path;
	EXPECT_NE(window.Output().find("Unknown item class 'NoSuchItem' in ALTHUDCF"), std::string::npos)
	    << window.Output();
}

namespace
{

// Names the console player's basic armour on the first tic, as a game's
// armour pickups do.
constexpr const char *ArmourNamerScript = R"(version "2.4"
class ArmourNamer : EventHandler
{
	override void WorldTick()
	{
		if (level.maptime != 1 || players[consoleplayer].mo == null)
			return;
		let armour = BasicArmor(players[consoleplayer].mo.FindInventory("BasicArmor"));
		if (armour != null)
			armour.ArmorType = 'Heavy';
	}
}
)";

} // namespace

// A mod's bar switches pictures by the type of the player's armour, which
// every new player holds: the matching type shows the main picture, another
// type the alternative one, and neither stops the game.
TEST(StatusBarProgram, TheArmourTypeSwitchesAModsPicture)
{
	constexpr uint8_t MainIndex = 12 * 16 + 4, OtherIndex = 6 * 16 + 2;
	TempDir dir;
	const std::string mod = WriteStatusBarMod(dir.File("armour.wad"),
	    WadBuilder()
	        .Lump("SBARINFO", TextBytes("height 32;\nstatusbar normal {\n"
	                                    " drawswitchableimage armortype Heavy >= 0, \"ARMOTHER\", \"ARMMAIN\", 0, 168;\n"
	                                    " drawswitchableimage armortype Light >= 0, \"ARMOTHER\", \"ARMMAIN\", 160, 168;\n}\n"))
	        .Lump("ARMMAIN", SolidPatch(32, 32, MainIndex))
	        .Lump("ARMOTHER", SolidPatch(32, 32, OtherIndex))
	        .Lump("YSCRIPT", TextBytes(ArmourNamerScript))
	        .Lump("MAPINFO", TextBytes("gameinfo\n{\n\tAddEventHandlers = \"ArmourNamer\"\n}\n"))
	        .Build());
	ASSERT_NE(mod, "");
	const std::string shots = PlayableArtefactFolder("statusbar_armour_type");
	FPlayableWindow window({"-warp", "1", "-file", mod}, shots);
	ASSERT_EQ(window.StartError(), "");
	FPlayableShot shot;
	std::string error;
	ASSERT_TRUE(window.Screenshot(shot, "armour_type", error)) << error << "\n" << window.Output();
	// The pictures' middles, on the script's 320 x 200 scaled to the screen.
	const int y = 184 * shot.Height / 200;
	EXPECT_EQ(shot.At(16 * shot.Width / 320, y), MainIndex) << shot.Path << "\n" << window.Output();
	EXPECT_EQ(shot.At(176 * shot.Width / 320, y), OtherIndex) << shot.Path;
	EXPECT_EQ(window.Output().find("ArmorType"), std::string::npos) << window.Output();
}
