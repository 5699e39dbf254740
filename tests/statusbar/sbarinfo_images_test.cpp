// The SBARINFO image commands: their syntax and messages, the texture each
// chooses per tic, the sizes they draw at, the gradient textures, and the
// icon an item shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/sprites.h"
#include "actors/states.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_images.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "textures/r_sprites.h"
#include "video/v_scale.h"

namespace
{

// The first command of the "normal" block of a parsed script.
template<class T>
T *FirstCommand(const SBarInfoParseResult &parsed)
{
	// Returns nullptr when the parse failed, when the list is empty, or when the first command is
	// not a T. Commands parsed by ParseBlock are read from the list at index 1 of the normal
	// block.
	if (parsed.Script == nullptr)
		return nullptr;
	TArray<SBarInfoCommand *> &list = parsed.Script->StatusBlocks[SBarInfo::STBAR_NORMAL]->Commands[1];
	return list.Size() == 0 ? nullptr : dynamic_cast<T *>(list[0]);
}

SBarInfoParseResult ParseBlock(const std::string &commands)
{
	// Wraps the commands in a "statusbar normal" block, so a case only needs to write the commands
	// themselves.
	return ParseSBarInfoText("statusbar normal { " + commands + " }\n");
}

TEST(SBarInfoImageParsing, DrawImageReadsItsSlotsInOrder)
{
	EnsureActorClasses();
	struct Case
	{
		const char *text;
		const char *error;   // a substring of the script error, "" for none
		const char *message; // a substring printed while parsing goes on
		int type, offset, flags, maxWidth, maxHeight;
		bool translatable;
	};
	// An error case stops the parse, while a message case prints its text and parsing goes on. The
	// expected values show that a limit of 0 or less is stored as -1. A positive limit adds 0x20
	// to the flags. With no positive limit, a "forcescale" in the flags slot leaves the flags at
	// 0.
	const Case cases[] = {
	    {"drawimage \"X\", 1, 2;", "", "", 13, 0x11, 0, -1, -1, false},
	    {"drawimage \"X\", 1, 2, center;", "", "", 13, 0x42, 0, -1, -1, false},
	    {"drawimage \"X\", 1, 2, centerbottom, 16, 0;", "", "", 13, 0x44, 0x20, 16, -1, false},
	    {"drawimage \"X\", 1, 2, none, -3, 9;", "", "", 13, 0x11, 0x20, -1, 9, false},
	    // The flags need the alignment and limit slots before them.
	    {"drawimage \"X\", 0, 0, skipicon;", "'skipicon' is not a valid alignment.", "", 0, 0, 0, 0, 0, false},
	    {"drawimage \"X\", 0, 0, none, 0, 0, forcescale;", "", "", 13, 0x11, 0, -1, -1, false},
	    {"drawimage \"X\", 0, 0, none, 8, 8, forcescale | skipicon, alticonfirst | skipready;", "", "", 13, 0x11,
	     0x20 | 0x40 | 0x01 | 0x10 | 0x08, 8, 8, false},
	    {"drawimage \"X\", 0, 0, none, 8, 8, skipspawn | bogus;", "Unknown flag 'bogus'.", "", 0, 0, 0, 0, 0, false},
	    {"drawimage translatable \"X\", 0, 0;", "", "", 13, 0x11, 0, -1, -1, true},
	    {"drawimage translatable playericon, 0, 0;", "Expected string constant", "", 0, 0, 0, 0, 0, false},
	    {"drawimage playericon, 0, 0;", "", "", 0, 0x11, 0, -1, -1, false},
	    {"drawimage ammoicon2, 0, 0;", "", "", 2, 0x11, 0, -1, -1, false},
	    {"drawimage sigil, 0, 0;", "", "", 5, 0x11, 0, -1, -1, false},
	    {"drawimage orsekarmor(helm, \"H\"), 0, 0;", "", "", 8, 0x11, 0, -1, -1, false},
	    {"drawimage orsekarmor amulet, \"H\", 0, 0;", "", "", 9, 0x11, 0, -1, -1, false},
	    // These two are messages: parsing goes on.
	    {"drawimage orsekarmor cape, \"H\", 0, 0;", "", "Unknown armor type: 'cape'", 6, 0x11, 0, -1, -1, false},
	    {"drawimage NoSuchItem, 0, 0;", "", "'NoSuchItem' is not a type of inventory item.", 13, 0x11, 0, -1, -1,
	     false},
	    {"drawimage weaponicon, 0, 0, none, 0, 0, alternateonfail { drawimage \"X\", 0, 0; }", "", "", 4, 0x11, 0x80,
	     -1, -1, false},
	    {"drawimage weaponicon, 0, 0, none, 0, 0, alternateonfail;", "Expected '}'", "", 0, 0, 0, 0, 0, false},
	    {"drawimage \"X\", 0, 0 drawimage \"Y\", 0, 0;", "Expected ';'", "", 0, 0, 0, 0, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		// Collects everything printed during the parse, so the message cases can check it.
		FPrintCapture capture;
		const SBarInfoParseResult parsed = ParseBlock(c.text);
		const std::string printed = capture.Text();
		// For an error case only the message is checked; the command's fields are never examined.
		if (c.error[0] != '\0')
		{
			EXPECT_NE(parsed.Error.find(c.error), std::string::npos) << parsed.Error;
			continue;
		}
		ASSERT_EQ(parsed.Error, "");
		if (c.message[0] != '\0')
		{
			EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
		}
		const CommandDrawImage *image = FirstCommand<CommandDrawImage>(parsed);
		ASSERT_NE(image, nullptr);
		EXPECT_EQ(image->Type, c.type);
		EXPECT_EQ(image->Offset, c.offset);
		EXPECT_EQ(image->Flags, c.flags);
		EXPECT_EQ(image->MaxWidth, c.maxWidth);
		EXPECT_EQ(image->MaxHeight, c.maxHeight);
		EXPECT_EQ(image->Translatable, c.translatable);
	}
}

TEST(SBarInfoImageParsing, FaceAndShaderArgumentsAreChecked)
{
	struct Case
	{
		const char *text;
		const char *error;
	};
	// Each case is one bad argument, and each must end the parse with its own message.
	const Case cases[] = {
	    {"drawmugshot \"ABCD\", 5, 0, 0;", "Default can not be longer than 3 characters."},
	    {"drawmugshot 0, 0, 0;", "Expected a number between 1 and 9, got 0 instead."},
	    {"drawmugshot 10, 0, 0;", "Expected a number between 1 and 9, got 10 instead."},
	    {"drawmugshot 5, bogus, 0, 0;", "Unknown flag 'bogus'."},
	    {"drawshader 0, 4, vertical, 0, 0;", "Width must be greater than 1."},
	    {"drawshader 4, -1, vertical, 0, 0;", "Height must be greater than 1."},
	    {"drawshader 4, 4, diagonal, 0, 0;", "Unknown direction 'diagonal'."},
	    {"drawshader 4, 4, vertical, backwards, 0, 0;", "Exspected 'reverse', got 'backwards' instead."},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		const SBarInfoParseResult parsed = ParseBlock(c.text);
		EXPECT_NE(parsed.Error.find(c.error), std::string::npos) << parsed.Error;
	}

	// The flags of the two flag slots are combined into one value.
	SBarInfoParseResult parsed = ParseBlock("drawmugshot \"STF\", 3, xdeathface | custom, disablegrin, 4, 5;");
	const auto *face = FirstCommand<CommandDrawMugShot>(parsed);
	ASSERT_NE(face, nullptr) << parsed.Error;
	EXPECT_EQ(face->DefaultFace, "STF");
	EXPECT_EQ(face->Accuracy, 3);
	EXPECT_EQ(face->Flags, 1 | 64 | 4);
	EXPECT_EQ(face->X.Value(), 4);
	EXPECT_EQ(face->Y.Value(), 5);

	parsed = ParseBlock("drawshader 64, 8, horizontal, reverse, 1, 2;");
	const auto *shader = FirstCommand<CommandDrawShader>(parsed);
	ASSERT_NE(shader, nullptr) << parsed.Error;
	EXPECT_FALSE(shader->Vertical);
	EXPECT_TRUE(shader->Reverse);
	EXPECT_EQ(shader->Width, 64);
	EXPECT_EQ(shader->Height, 8);
}

// MakeShaders fills shaders[0] to shaders[3] in the order of the cases: horizontal, horizontal
// reversed, vertical, vertical reversed. The horizontal textures are 256 by 2 and the vertical
// ones 2 by 256. For example, the plain horizontal texture has value 255 at x = 0 and 0 at x =
// 255.
TEST(SBarInfoShaders, TheFourGradientsRunAsTheirDirectionSays)
{
	CommandDrawShader::MakeShaders();
	struct Case
	{
		bool vertical, reverse;
		int width, height;
		// The value at texel (x, y).
		int (*value)(int x, int y);
	};
	const Case cases[] = {
	    {false, false, 256, 2, [](int x, int) { return 255 - x; }},
	    {false, true, 256, 2, [](int x, int) { return x; }},
	    {true, false, 2, 256, [](int, int y) { return y; }},
	    {true, true, 2, 256, [](int, int y) { return 255 - y; }},
	};
	for (int i = 0; i < 4; i++)
	{
		const Case &c = cases[i];
		SCOPED_TRACE(i);
		CommandDrawShader::FBarShader *shader = CommandDrawShader::shaders[i];
		ASSERT_NE(shader, nullptr);
		EXPECT_EQ(shader->Width, c.width);
		EXPECT_EQ(shader->Height, c.height);
		for (int x = 0; x < c.width; x++)
		{
			const FTexture::Span *spans = nullptr;
			// Every column is one span covering the full height, followed by a span of length 0
			// that ends the list.
			const uint8_t *column = shader->GetColumn(unsigned(x), &spans);
			ASSERT_NE(spans, nullptr);
			EXPECT_EQ(spans[0].Top, 0);
			EXPECT_EQ(spans[0].Length, c.height);
			EXPECT_EQ(spans[1].Length, 0);
			for (int y = 0; y < c.height; y++)
				ASSERT_EQ(column[y], c.value(x, y)) << x << "," << y;
		}
		// Columns past the width wrap.
		EXPECT_EQ(shader->GetColumn(unsigned(c.width), nullptr), shader->GetColumn(0, nullptr));
	}
}

// --- Ticks and sizes ---------------------------------------------------------

class SBarInfoImageTickTest : public ::testing::Test
{
protected:
	// A 320 by 200 screen with a fresh pawn and no cheats. Player.mo is detached in the
	// destructor.
	SBarInfoImageTickTest() : Harness(320, 200)
	{
		EnsureActorClasses();
		Pawn = new APlayerPawn;
		Player.mo = Pawn;
		Player.cheats = 0;
	}
	~SBarInfoImageTickTest() override
	{
		Player.mo = nullptr;
	}

	// Parses the block, makes the bar and runs one frame of it.
	void Frame(const std::string &commands)
	{
		// Parsed is a member so the script stays alive while the bar built on it is drawn again
		// later in a test.
		Parsed = ParseBlock(commands);
		ASSERT_EQ(Parsed.Error, "");
		DSBarInfoWrapper *bar = MakeSBarInfoBar(Parsed.Script.get(), &Player);
		// No HUD scaling and clean scales of 1, so the drawn sizes can be compared directly with
		// texel sizes. Compare the 32 by 8 icon drawn at 32 by 8 below.
		hud_scale = false;
		Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 1;
		Harness.ClearScreen();
		bar->Draw(HUD_StatusBar);
	}
	// The textures drawn, in order.
	std::vector<FTexture *> Drawn() const
	{
		// Only texture draw calls are kept, in the order they were made.
		std::vector<FTexture *> drawn;
		for (const FDrawCall &call : Harness.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Texture)
				drawn.push_back(call.Texture);
		}
		return drawn;
	}
	const FDrawCall *FirstTexture() const
	{
		for (const FDrawCall &call : Harness.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Texture)
				return &call;
		}
		return nullptr;
	}
	// Puts a new item at the head of the pawn's inventory list without any pickup logic. Tests
	// drop all items by setting Pawn->Inv to nullptr.
	AInventory *Give(PClass *cls, int amount)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		item->Owner = Pawn;
		item->Inv = Pawn->Inv;
		Pawn->Inv = item;
		return item;
	}

	FHudHarness Harness;
	player_t Player;
	APlayerPawn *Pawn;
	SBarInfoParseResult Parsed;
	bool SavedHudScale = hud_scale;
};

TEST_F(SBarInfoImageTickTest, LimitsScaleTheIcon)
{
	SBarInfoTestImage("ICON32X8", 32, 8);
	SBarInfoTestImage("ICON8X8", 8, 8);
	SBarInfoTestImage("ICON0X0", 0, 0);
	struct Case
	{
		const char *text;
		double width, height;
	};
	// The limits keep the aspect ratio. For 32 by 8 with a width limit of 16, the factor is 16/32
	// = 0.5, giving 16 by 4; a height limit of 4 gives the same 0.5. With forcescale, an 8 by 8
	// icon grows to fit. Under limits of 32 and 16, the smaller factor, 2, gives 16 by 16.
	const Case cases[] = {
	    {"drawimage \"ICON32X8\", 0, 0, none, 16, 0;", 16, 4},
	    {"drawimage \"ICON32X8\", 0, 0, none, 0, 4;", 16, 4},
	    {"drawimage \"ICON8X8\", 0, 0, none, 16, 16, forcescale;", 16, 16},
	    {"drawimage \"ICON8X8\", 0, 0, none, 0, 16, forcescale;", 16, 16},
	    {"drawimage \"ICON8X8\", 0, 0, none, 32, 16, forcescale;", 16, 16},
	    // Without "forcescale" a small icon keeps its size.
	    {"drawimage \"ICON8X8\", 0, 0, none, 16, 16;", 8, 8},
	    {"drawimage \"ICON32X8\", 0, 0;", 32, 8},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		Frame(c.text);
		const FDrawCall *call = FirstTexture();
		ASSERT_NE(call, nullptr);
		EXPECT_EQ(call->TagValue(DTA_DestWidthF), c.width);
		EXPECT_EQ(call->TagValue(DTA_DestHeightF), c.height);
	}
	// A zero-sized icon forced to a size gives no size the canvas accepts,
	// and no undefined conversion on the way.
	Frame("drawimage \"ICON0X0\", 0, 0, none, 16, 16, forcescale;");
	const FDrawCall *call = FirstTexture();
	ASSERT_NE(call, nullptr);
	EXPECT_LE(call->TagValue(DTA_DestWidthF), 0);
	EXPECT_EQ(Harness.DrawnBox(), FHudHarness::Box());
}

TEST_F(SBarInfoImageTickTest, SourcesChooseTheirTexture)
{
	FTexture *icon = SBarInfoTestImage("ITEMICON", 8, 8);
	FTexture *named = SBarInfoTestImage("NAMEDIMG", 4, 4);
	FTexture *nullUse = SBarInfoTestImage("NULLIMG", 4, 4, TEXUSE_Null);
	FTexture *alternate = SBarInfoTestImage("ALTERNAT", 4, 4);
	PClassActor *gem = FixedClass("SBarTestGem", RUNTIME_CLASS(AInventory));
	static_cast<AInventory *>(GetDefaultByType(gem))->Icon = icon->Id;

	// The class's icon.
	Frame("drawimage SBarTestGem, 0, 0;");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{icon});
	Frame("drawimage \"NAMEDIMG\", 0, 0;");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{named});
	// The player's selected item, else the named image.
	Frame("drawimage \"NAMEDIMG\", 0, 0;");
	// The parsed command's Type is changed in place, and the bar drawn by Frame is drawn again
	// through the global StatusBar. Without a selected item, the named image is drawn.
	auto *selected = FirstCommand<CommandDrawImage>(Parsed);
	selected->Type = CommandDrawImage::SELECTEDINVENTORYICON;
	Harness.ClearScreen();
	StatusBar->Draw(HUD_StatusBar);
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{named});
	AInventory *item = Give(gem, 1);
	item->Icon = icon->Id;
	Pawn->InvSel = item;
	// The bar is ticked after the selection changes, before it draws.
	StatusBar->Tick();
	Harness.ClearScreen();
	StatusBar->Draw(HUD_StatusBar);
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{icon});
	Pawn->InvSel = nullptr;

	// With no ready weapon the alternative body is drawn; a texture of the
	// null use type fails as well.
	Frame("drawimage weaponicon, 0, 0, none, 0, 0, alternateonfail { drawimage \"ALTERNAT\", 0, 0; }");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{alternate});
	// Two draws are recorded: the alternative first, then a texture with the same use type as
	// NULLIMG.
	Frame("drawimage \"NULLIMG\", 0, 0, none, 0, 0, alternateonfail { drawimage \"ALTERNAT\", 0, 0; }");
	ASSERT_EQ(Drawn().size(), 2u);
	EXPECT_EQ(Drawn()[0], alternate);
	EXPECT_EQ(Drawn()[1]->UseType, nullUse->UseType);
	Frame("drawimage \"NAMEDIMG\", 0, 0, none, 0, 0, alternateonfail { drawimage \"ALTERNAT\", 0, 0; }");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{named});
	// No weapon and no fallback: nothing.
	Frame("drawimage weaponicon, 0, 0;");
	EXPECT_TRUE(Drawn().empty());
}

// The slot armour's picture fades with the slot's share of its increment,
// and is left out for an empty slot or increment; the increments are the
// four the pawn's class gives, one fewer than the slots.
TEST_F(SBarInfoImageTickTest, OrsekArmorSlotsFadeTheirPicture)
{
	FTexture *helm = SBarInfoTestImage("ORSKHELM", 8, 8);
	// Slots holds five values and SlotsIncrement four; the helm reads index 2 of each.
	PClassActor *orsek = FixedClass("OrsekArmor", RUNTIME_CLASS(AInventory),
	    {{"Slots", NewArray(TypeFloat64, 5)}, {"SlotsIncrement", NewArray(TypeFloat64, 4)}});
	Frame("drawimage orsekarmor helm, \"ORSKHELM\", 0, 0;");
	EXPECT_TRUE(Drawn().empty()) << "no armour item";

	AInventory *armour = Give(orsek, 1);
	// ScriptVar gives a pointer into the item's own storage, so values written through slots and
	// increments are read by the next Frame.
	auto *slots = static_cast<double *>(armour->ScriptVar(FName("Slots"), NewArray(TypeFloat64, 5)));
	auto *increments = static_cast<double *>(armour->ScriptVar(FName("SlotsIncrement"), NewArray(TypeFloat64, 4)));
	struct Case
	{
		double slot, increment;
		bool drawn;
		double alpha;
	};
	// The alpha is the slot divided by its increment, capped at 1: 5/10 gives 0.5 and 20/10 gives
	// 1. A slot of 0 or below, or an increment of 0, draws nothing.
	const Case cases[] = {
	    {5, 10, true, 0.5},
	    {20, 10, true, 1},
	    {0, 10, false, 0},
	    {5, 0, false, 0},
	    {-5, 10, false, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.slot);
		slots[2] = c.slot;
		increments[2] = c.increment;
		Frame("drawimage orsekarmor helm, \"ORSKHELM\", 0, 0;");
		if (!c.drawn)
		{
			EXPECT_TRUE(Drawn().empty());
			continue;
		}
		ASSERT_EQ(Drawn(), std::vector<FTexture *>{helm});
		EXPECT_DOUBLE_EQ(FirstTexture()->TagValue(DTA_Alpha, 1), c.alpha);
	}
	Pawn->Inv = nullptr;
}

TEST_F(SBarInfoImageTickTest, SwitchableImagesFollowThePlayer)
{
	FTexture *main = SBarInfoTestImage("MAINIMG", 4, 4);
	FTexture *other = SBarInfoTestImage("OTHERIMG", 4, 4);
	PClassActor *gem = FixedClass("SBarTestGem", RUNTIME_CLASS(AInventory));
	auto *weaponClass = static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon));

	// God mode shows image 0; "&&" after "invulnerable" is read and
	// ignored.
	Frame("drawswitchableimage invulnerable && , \"OTHERIMG\", \"MAINIMG\", 0, 0;");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{main});
	for (int god : {CHEAT_GODMODE, CHEAT_GODMODE2})
	{
		Player.cheats = god;
		Frame("drawswitchableimage invulnerable, \"OTHERIMG\", \"MAINIMG\", 0, 0;");
		EXPECT_EQ(Drawn(), std::vector<FTexture *>{other});
	}
	Player.cheats = 0;

	// A slot outside the player's ten owns nothing.
	Player.weapons.Slots[3].Entries.Clear();
	Player.weapons.Slots[3].Entries.Push({weaponClass, -1});
	for (const char *slot : {"3", "4", "99", "-1"})
	{
		SCOPED_TRACE(slot);
		Frame(std::string("drawswitchableimage weaponslot ") + slot + ", \"OTHERIMG\", \"MAINIMG\", 0, 0;");
		EXPECT_EQ(Drawn(), std::vector<FTexture *>{other});
	}
	Give(weaponClass, 1);
	Frame("drawswitchableimage weaponslot 3, \"OTHERIMG\", \"MAINIMG\", 0, 0;");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{main});
	Player.weapons.Slots[3].Entries.Clear();

	// An item by amount; no operator means more than 0.
	struct Case
	{
		const char *condition;
		int amount; // 0: not held
		bool main;
	};
	// Each case puts the gem alone in the inventory. A quoted class name is read like a bare one.
	const Case cases[] = {
	    {"SBarTestGem < 10", 15, false}, {"SBarTestGem < 10", 5, true},   {"SBarTestGem", 1, true},
	    {"SBarTestGem", 0, false},       {"SBarTestGem == 3", 3, true},   {"SBarTestGem != 3", 3, false},
	    {"SBarTestGem >= 3", 3, true},   {"SBarTestGem <= 2", 3, false},  {"\"SBarTestGem\" > 2", 3, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.condition) + " with " + std::to_string(c.amount));
		Pawn->Inv = nullptr;
		if (c.amount > 0)
			Give(gem, c.amount);
		Frame(std::string("drawswitchableimage ") + c.condition + ", \"OTHERIMG\", \"MAINIMG\", 0, 0;");
		EXPECT_EQ(Drawn(), std::vector<FTexture *>{c.main ? main : other});
	}
	Pawn->Inv = nullptr;
}

TEST_F(SBarInfoImageTickTest, TwoConditionsChooseAmongThreeImages)
{
	FTexture *images[4] = {SBarInfoTestImage("NEITHER", 4, 4), SBarInfoTestImage("FIRSTONL", 4, 4),
	    SBarInfoTestImage("SECONDON", 4, 4), SBarInfoTestImage("BOTHIMG", 4, 4)};
	PClassActor *gem = FixedClass("SBarTestGem", RUNTIME_CLASS(AInventory));
	PClassActor *shard = FixedClass("SBarTestShard", RUNTIME_CLASS(AInventory));
	// Bit 0 of held gives the gem and bit 1 the shard. The images are laid out as neither, first
	// only, second only, both, so held indexes them directly.
	for (int held = 0; held < 4; held++)
	{
		SCOPED_TRACE(held);
		Pawn->Inv = nullptr;
		if (held & 1)
			Give(gem, 1);
		if (held & 2)
			Give(shard, 1);
		Frame("drawswitchableimage SBarTestGem && SBarTestShard, \"NEITHER\", \"FIRSTONL\", \"SECONDON\", "
		      "\"BOTHIMG\", 0, 0;");
		EXPECT_EQ(Drawn(), std::vector<FTexture *>{images[held]});
	}
	Pawn->Inv = nullptr;
}

TEST_F(SBarInfoImageTickTest, KeySlotsFindKeysByNumberOrSpecies)
{
	FTexture *images[4] = {SBarInfoTestImage("NEITHER", 4, 4), SBarInfoTestImage("FIRSTONL", 4, 4),
	    SBarInfoTestImage("SECONDON", 4, 4), SBarInfoTestImage("BOTHIMG", 4, 4)};
	// Keys are numbered in their defaults; a key numbered 0 stands for the
	// key whose class is its species.
	PClassActor *key = FixedClass("Key", RUNTIME_CLASS(AInventory));
	PClassActor *first = FixedClass("SBarTestKeyOne", key);
	PClassActor *second = FixedClass("SBarTestKeyTwo", key);
	PClassActor *alike = FixedClass("SBarTestKeyAlike", key);
	// The key number is read from special1 of each class's defaults.
	GetDefaultByType(first)->special1 = 1;
	GetDefaultByType(second)->special1 = 2;
	GetDefaultByType(alike)->special1 = 0;
	struct Case
	{
		const char *name;
		std::vector<PClassActor *> held;
		int shown; // index into images
	};
	const Case cases[] = {
	    {"none", {}, 0},
	    {"only key 1", {first}, 1},
	    {"only key 2", {second}, 2},
	    {"both", {first, second}, 3},
	    {"key 2 and one of key 1's species", {second, alike}, 3},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Pawn->Inv = nullptr;
		for (PClassActor *cls : c.held)
		{
			AInventory *item = Give(cls, 1);
			// The species is set on the held item, not the default. It makes this key-0 item count
			// as key 1 for the last case.
			if (cls == alike)
				item->Species = FName("SBarTestKeyOne");
		}
		Frame("drawswitchableimage keyslot 1 && 2, \"NEITHER\", \"FIRSTONL\", \"SECONDON\", \"BOTHIMG\", 0, 0;");
		EXPECT_EQ(Drawn(), std::vector<FTexture *>{images[c.shown]});
	}
	// One condition: the main image with the key, image 0 without.
	Pawn->Inv = nullptr;
	// With one key condition the list has two images: the first without the key, the second with
	// it.
	Frame("drawswitchableimage keyslot 2, \"NEITHER\", \"BOTHIMG\", 0, 0;");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{images[0]});
	Give(second, 1);
	Frame("drawswitchableimage keyslot 2, \"NEITHER\", \"BOTHIMG\", 0, 0;");
	EXPECT_EQ(Drawn(), std::vector<FTexture *>{images[3]});
	Pawn->Inv = nullptr;
}

// --- The icon of an item -----------------------------------------------------

TEST(SBarInfoInventoryIcon, TheFlagsChooseAmongIconAlternativeAndSprites)
{
	EnsureActorClasses();
	// A sprite of one frame whose first rotation is texture 9.
	const unsigned savedSprites = sprites.Size(), savedFrames = SpriteFrames.Size();
	// The sprite's first frame is the current end of SpriteFrames, so the frame pushed next is its
	// frame 0.
	spritedef_t sprite = {"SBIC", 1, uint16_t(SpriteFrames.Size())};
	sprites.Push(sprite);
	spriteframe_t frame = {};
	// All rotations are set to -1 first, so only rotation 0 holds a texture.
	for (FTextureID &rotation : frame.rotations)
		rotation = FTextureID(-1);
	frame.rotations[0] = FTextureID(9);
	SpriteFrames.Push(frame);
	FState spawn = {};
	spawn.sprite = int32_t(savedSprites);
	FState blank = {};

	auto *item = static_cast<AInventory *>(RUNTIME_CLASS(AInventory)->CreateNew());
	struct Case
	{
		const char *name;
		int icon, alt;
		bool hasSprite;
		uint32_t flags;
		int expected;
		bool applyScale;
	};
	// Icon ids 0 and -1 both count as no icon here; "no alternative" falls back to the icon. Only
	// a picture taken from the spawn sprite sets applyScale, and ForceScale clears it. When every
	// source is skipped, the table records 0 or -1 as returned.
	const Case cases[] = {
	    {"the icon", 5, 7, true, 0, 5, false},
	    {"the alternative first", 5, 7, true, INVICON_AltIconFirst, 7, false},
	    {"no alternative", 5, -1, true, INVICON_AltIconFirst, 5, false},
	    {"the icon skipped", 5, 7, true, INVICON_SkipIcon, 7, false},
	    {"both skipped", 5, 7, true, INVICON_SkipIcon | INVICON_SkipAltIcon, 9, true},
	    {"no icons", 0, 0, true, 0, 9, true},
	    {"forced scale", 0, 0, true, INVICON_ForceScale, 9, false},
	    {"the spawn state skipped", 0, -1, true, INVICON_SkipSpawn, -1, false},
	    {"everything skipped", 5, 7, true, INVICON_SkipIcon | INVICON_SkipAltIcon | INVICON_SkipSpawn, 0, false},
	    {"a spawn state without a sprite", 0, 0, false, 0, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		item->Icon = FTextureID(c.icon);
		item->AltHUDIcon = FTextureID(c.alt);
		item->SpawnState = c.hasSprite ? &spawn : &blank;
		bool applyScale = false;
		EXPECT_EQ(GetInventoryIcon(item, c.flags, &applyScale).GetIndex(), c.expected);
		EXPECT_EQ(applyScale, c.applyScale);
	}
	// With no spawn state at all and both icons skipped, the result is 0.
	item->SpawnState = nullptr;
	EXPECT_EQ(GetInventoryIcon(item, INVICON_SkipIcon | INVICON_SkipAltIcon).GetIndex(), 0);
	item->Destroy();
	// The global sprite tables are cut back to their earlier sizes for later tests.
	sprites.Resize(savedSprites);
	SpriteFrames.Resize(savedFrames);
}

// A weapon whose spawn state shows nothing falls back to the picture of its
// "Ready" state; other items, or the flag, leave the result so far.
TEST(SBarInfoInventoryIcon, AWeaponWithoutASpawnSpriteShowsItsReadyFrame)
{
	FActorClassesScope classes;
	// Frame B of the ready sprite is the one its state shows: texture 11.
	const int readySprite = TestSpriteIndex("SBRD");
	// Frames 10 and 11 become frames A and B of SBRD; the Ready state shows frame B.
	const unsigned savedFrames = SpriteFrames.Size();
	sprites[readySprite].numFrames = 2;
	sprites[readySprite].firstFrame = uint16_t(savedFrames);
	for (int index : {10, 11})
	{
		spriteframe_t frame = {};
		for (FTextureID &rotation : frame.rotations)
			rotation = FTextureID(-1);
		frame.rotations[0] = FTextureID(index);
		SpriteFrames.Push(frame);
	}
	PClassActor *gun = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "SBarIconGun");
	DefineStates(gun, {{"Spawn", "TNT1 A -1", nullptr, true},
	                      {"Ready", "SBRD B 1", nullptr, false, false, true},
	                      {"Select", "SBRD A 1", nullptr, false, false, true},
	                      {"Deselect", "SBRD A 1", nullptr, false, false, true},
	                      {"Fire", "SBRD A 1", "Ready"}});
	PClassActor *charm = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "SBarIconCharm");
	DefineStates(charm, {{"Spawn", "TNT1 A -1", nullptr, true}, {"Ready", "SBRD B 1", nullptr, false, false, true}});

	struct Case
	{
		const char *name;
		PClassActor *cls;
		int icon;
		uint32_t flags;
		int expected;
	};
	// SkipSpawn does not stop the ready-frame fallback, but SkipReady does. A valid icon wins
	// unless it is skipped. An item that is not a weapon gets no ready frame and returns 0.
	const Case cases[] = {
	    {"the ready frame", gun, 0, 0, 11},
	    {"the spawn state skipped", gun, 0, INVICON_SkipSpawn, 11},
	    {"the ready state skipped", gun, 4, INVICON_SkipReady, 4},
	    {"the icon first", gun, 4, 0, 4},
	    {"the icon skipped", gun, 4, INVICON_SkipIcon, 11},
	    {"not a weapon", charm, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		auto *item = static_cast<AInventory *>(c.cls->CreateNew());
		// The spawn state is set from the class's own Spawn state, which shows TNT1.
		item->SpawnState = item->FindState(NAME_Spawn);
		item->Icon = FTextureID(c.icon);
		item->AltHUDIcon = FTextureID(0);
		bool applyScale = false;
		EXPECT_EQ(GetInventoryIcon(item, c.flags, &applyScale).GetIndex(), c.expected);
		// Only the spawn state's picture takes the item's scale.
		EXPECT_FALSE(applyScale);
		item->Destroy();
	}
	// Only the frames pushed above are removed; the fields of sprites[readySprite] keep their new
	// values.
	SpriteFrames.Resize(savedFrames);
}

// --- Hostile scripts ---------------------------------------------------------

TEST(SBarInfoImageParsing, EveryPrefixOfAnImageScriptParsesOrStops)
{
	EnsureActorClasses();
	std::string text = "height 32;\nstatusbar normal, fullscreenoffsets\n{\n";
	// Repeats one line of each image command, using expressions, every flag slot and a nested
	// alternative, until the text reaches at least 1024 characters.
	while (text.size() < 1024)
	{
		text += "\tdrawimage translatable \"IMG\", -10 + center, 4, centerbottom, 16, 16, forcescale | skipicon, "
		        "alternateonfail { drawshader 8, 8, vertical, reverse, 0, 0; }\n"
		        "\tdrawswitchableimage SBarTestGem > 2 && SBarTestShard, \"A\", \"B\", \"C\", \"D\", 1, 2;\n"
		        "\tdrawmugshot \"ABC\", 5, xdeathface | disablepain, 3, 4;\n";
	}
	text += "}\n";
	int parsed = 0;
	for (size_t length = 0; length <= text.size(); length++)
	{
		const SBarInfoParseResult result = ParseSBarInfoText(text.substr(0, length));
		if (result.Script != nullptr)
		{
			parsed++;
		}
		else
		{
			// The length and error are printed, so a failing prefix can be found again.
			ASSERT_NE(result.Error.find("Script error"), std::string::npos) << length << ": " << result.Error;
		}
	}
	// The whole text parses, and so do the prefixes that end between
	// top-level statements.
	EXPECT_GE(parsed, 3);
	EXPECT_NE(ParseSBarInfoText(text).Script, nullptr);
}

} // namespace
