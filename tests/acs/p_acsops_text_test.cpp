// The text a script builds from names of the level, the skill and the
// players, from the string table and from char arrays of every kind, the
// fonts it prints with, and whose screen a print from a projectile is for.

#include "acs/acs_ops_fixture.h"

#include <algorithm>
#include <climits>

#include "core/stringtable.h"
#include "gameflow/g_skill.h"
#include "support/default_skill.h"
#include "support/player_names.h"
#include "video/v_font.h"
#include "video/v_textcolors.h"

namespace
{

// Script 1 builds "<", what the code appends, and ">" and prints it as a
// log line; the text between the brackets is answered.
std::string Appended(const std::function<ACSRunOutcome(const OpsEmit &)> &run, const OpsEmit &code)
{
	// The wrapper puts a pushed '<' before the code and a '>' after it, so the text returned is
	// exactly what the code appended. Empty text comes back as "" rather than as a missing print.
	const ACSRunOutcome outcome = run([&](AcsAssembler &acs) {
		acs.Op(85);
		OpsPush(acs, '<');
		acs.Op(89);
		code(acs);
		OpsPush(acs, '>');
		acs.Op(89).Op(270).Op(1);
	});
	const std::string &printed = outcome.Printed;
	// Searching for the first '<' and the last ">\n" keeps brackets that the code itself appended
	// in the answer. For example, a printed "<a>b>\n" gives "a>b".
	const size_t open = printed.find('<'), close = printed.rfind(">\n");
	// Without both brackets in order, the raw output is returned behind a marker, so a failing
	// case shows what was printed instead.
	if (open == std::string::npos || close == std::string::npos || close < open)
		return "(not printed: " + printed + ")";
	// For "<MAP05>\n", open is 0 and close is 6, so substr(1, 5) gives "MAP05".
	return printed.substr(open + 1, close - open - 1);
}

// The operands are captured by value because the emitter runs later, after the vector argument is
// gone. It pushes them in order, then emits the opcode.
OpsEmit PushThen(std::vector<int32_t> operands, int op)
{
	return [=](AcsAssembler &acs) {
		for (int32_t v : operands)
			OpsPush(acs, v);
		acs.Op(op);
	};
}

//===========================================================================
// Names
//===========================================================================

// The user information that the first two players already have steps aside
// for the test's names and comes back afterwards, rather than being
// overwritten and lost.
class FUserInfoSet
{
public:
	// For each of the first two players, each of the Name and Gender keys present is remembered
	// and removed, so the test's names can take their place. Absent keys leave a null in Saved.
	FUserInfoSet()
	{
		for (int i = 0; i < 2; i++)
			for (size_t k = 0; k < 2; k++)
				if (FBaseCVar **entry = players[i].userinfo.CheckKey(Keys[k]))
				{
					Saved[i][k] = *entry;
					players[i].userinfo.Remove(Keys[k]);
				}
	}
	// Only the keys that were there are put back. FPlayerNames is declared after this object in
	// the test, so it is destroyed before this destructor runs.
	~FUserInfoSet()
	{
		for (int i = 0; i < 2; i++)
			for (size_t k = 0; k < 2; k++)
				if (Saved[i][k] != nullptr)
					players[i].userinfo.Insert(Keys[k], Saved[i][k]);
	}
	// Copying is refused so the saved entries are reinserted once, by one object.
	FUserInfoSet(const FUserInfoSet &) = delete;
	FUserInfoSet &operator=(const FUserInfoSet &) = delete;

private:
	// The order of the keys matches the second index of Saved.
	const FName Keys[2] = {FName("Name"), FName("Gender")};
	// Saved[i][k] holds player i's entry for Keys[k]. A null means there is nothing to restore.
	FBaseCVar *Saved[2][2] = {};
};

// The fixture keeps the level's four names, every in-game flag and player 2's pawn, and TearDown
// puts them back before the base teardown.
class ACSNamesTest : public ACSOpsTest
{
protected:
	void SetUp() override
	{
		ACSOpsTest::SetUp();
		Saved.LevelName = level.LevelName;
		Saved.MapName = level.MapName;
		Saved.NextMap = level.NextMap;
		Saved.NextSecretMap = level.NextSecretMap;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			SavedInGame[i] = playeringame[i];
			// Only slots 0 and 1 are in game, so players 3 to 8 read as absent.
			playeringame[i] = i < 2;
		}
		// players[1].mo is saved because the test points it at a pawn of its own.
		SavedMo = players[1].mo;
	}
	void TearDown() override
	{
		level.LevelName = Saved.LevelName;
		level.MapName = Saved.MapName;
		level.NextMap = Saved.NextMap;
		level.NextSecretMap = Saved.NextSecretMap;
		for (int i = 0; i < MAXPLAYERS; i++)
			playeringame[i] = SavedInGame[i];
		players[1].mo = SavedMo;
		ACSOpsTest::TearDown();
	}

	// Pushes which, runs opcode 131 with who as the activator under the enhanced header, and
	// answers the text it appended.
	std::string Name(int32_t which, AActor *who = nullptr)
	{
		return Appended([&](const OpsEmit &emit) { return Run(OpsHeader::Enhanced, emit, who); },
		    PushThen({which}, 131));
	}

	struct
	{
		FString LevelName, MapName, NextMap, NextSecretMap;
	} Saved;
	bool SavedInGame[MAXPLAYERS] = {};
	APlayerPawn *SavedMo = nullptr;
};

TEST_F(ACSNamesTest, TheLevelTheSkillThePlayersAndTheActivator)
{
	// The -3 case expects this menu name, so the skill in use during the run is the first entry of
	// AllSkills.
	FDefaultSkillScope skills;
	AllSkills[0].MenuName = "Steady Hands";
	FUserInfoSet own;
	FPlayerNames names({{"Alden", 0}, {"Brisa", 1}});
	level.LevelName = "The quiet halls";
	level.MapName = "map05";
	level.NextMap = "Map06";
	level.NextSecretMap = "hidden1";

	// The pawn and players[1] point at each other, so naming the pawn as the activator answers
	// player 2's name, "Brisa".
	auto *pawn = static_cast<APlayerPawn *>(At(Pawn, 0, 1));
	pawn->player = &players[1];
	players[1].mo = pawn;
	AActor *tagged = At(Thing, 1, 1);
	tagged->SetTag("Grey warden");
	AActor *untagged = At(Thing, 2, 1);
	// With no tag, the case expects the actor's class name.
	untagged->SetTag(nullptr);
	AActor *unknownLabel = At(Thing, 0, 0);
	// A tag starting with '$' whose key the string table lacks is answered by the key without the
	// '$'.
	unknownLabel->SetTag("$NO_SUCH_LABEL_HERE");

	struct Case
	{
		const char *Name;
		int32_t Which;
		AActor *Who;
		std::string Appended;
	};
	// Here -1 to -5 read the level, the map, the skill, the next map and the secret map. Anything
	// below -5 gives one space. 1 to 8 name players, with an absent slot giving "Player N". 0 and
	// anything above 8 name the activator, and with no activator the text is one space.
	const Case cases[] = {
	    {"the level's name as written", -1, nullptr, "The quiet halls"},
	    {"the map, upper-cased", -2, nullptr, "MAP05"},
	    {"the skill", -3, nullptr, "Steady Hands"},
	    {"the next map, upper-cased", -4, nullptr, "MAP06"},
	    {"the next secret map, upper-cased", -5, nullptr, "HIDDEN1"},
	    {"below -5", -6, nullptr, " "},
	    {"the lowest number", INT_MIN, nullptr, " "},
	    {"player 1", 1, nullptr, "Alden"},
	    {"player 2", 2, nullptr, "Brisa"},
	    {"player 3, absent", 3, nullptr, "Player 3"},
	    {"player 8, absent", 8, nullptr, "Player 8"},
	    {"a player activator", 0, pawn, "Brisa"},
	    {"above 8: the activator", 9, pawn, "Brisa"},
	    {"the highest number: the activator", INT_MAX, pawn, "Brisa"},
	    {"a tagged monster", 0, tagged, "Grey warden"},
	    {"an untagged monster: its class", 0, untagged, Thing->TypeIdent.GetChars()},
	    {"a tag naming no string: the key", 0, unknownLabel, "NO_SUCH_LABEL_HERE"},
	    {"no activator", 9, nullptr, " "},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Name(c.Which, c.Who), c.Appended) << c.Name;
	// The pawn is unlinked from players[1] so nothing after the test sees it still bound.
	pawn->player = nullptr;
}

//===========================================================================
// The string table
//===========================================================================

TEST_F(ACSOpsTest, LocalisedTextsFromTheStringTable)
{
	// The key is given text before the run so that the lookup by opcode 158 finds it.
	GStrings.SetString("SCRIPT_TEST_GREETING", "Welcome, traveller");
	struct Case
	{
		const char *Name;
		int32_t Handle;
		std::string Appended;
	};
	// An unknown key, an empty key and a handle with no string behind it each append nothing
	// rather than failing.
	const Case cases[] = {
	    {"a known key", Handle("SCRIPT_TEST_GREETING"), "Welcome, traveller"},
	    {"an unknown key", Handle("SCRIPT_TEST_NO_SUCH_KEY"), ""},
	    {"an empty key", Handle(""), ""},
	    {"a handle without text", 0x7FFFF00, ""},
	};
	for (const Case &c : cases)
	{
		const std::string text =
		    Appended([&](const OpsEmit &emit) { return Run(OpsHeader::Enhanced, emit); }, PushThen({c.Handle}, 158));
		EXPECT_EQ(text, c.Appended) << c.Name;
	}
}

//===========================================================================
// Fonts
//===========================================================================

TEST_F(ACSOpsTest, FontsAreFoundByNameOrFallBackToTheSmallFont)
{
	FFont named(FName("ScriptTestFont"));
	FFont small;
	FFont *savedSmall = SmallFont;
	// SmallFont points at a local font so the fallback can be told apart by its address. It is
	// restored at the end.
	SmallFont = &small;
	struct Case
	{
		const char *Name;
		OpsEmit Code;
		FFont *Font;
	};
	const int32_t known = Handle("ScriptTestFont");
	const Case cases[] = {
	    {"165 with a font's name", PushThen({known}, 165), &named},
	    {"165 with a name of no font", PushThen({Handle("NOSUCHFONTNAME")}, 165), &small},
	    {"165 with an empty name", PushThen({Handle("")}, 165), &small},
	    {"165 with a handle without text", PushThen({0x7FFFF00}, 165), &small},
	    {"166 with a module string", [](AcsAssembler &acs) { acs.Op(166).Int(1); }, &named},
	    {"166 past the module's strings", [](AcsAssembler &acs) { acs.Op(166).Int(77); }, &small},
	};
	for (const Case &c : cases)
	{
		DLevelScript *script = Start(
		    OpsHeader::Enhanced,
		    [&](AcsAssembler &acs) {
			    c.Code(acs);
			    acs.Op(1);
		    },
		    nullptr, nullptr, 0, [](AcsAssembler &acs) { acs.String("zero").String("ScriptTestFont"); });
		ASSERT_NE(script, nullptr) << c.Name;
		// activefont is cleared before the run so the check sees only what the opcode set.
		script->activefont = nullptr;
		RunOnce(script);
		EXPECT_EQ(script->activefont, c.Font) << c.Name;
	}
	SmallFont = savedSmall;
}

//===========================================================================
// The virtual HUD size
//===========================================================================

TEST_F(ACSOpsTest, TheVirtualHUDSizeIsTheMagnitudeWithTheHeightNegatedByTheFlag)
{
	struct Case
	{
		int32_t Width, Height, Flag;
		int Hudwidth, Hudheight;
	};
	// The width becomes its magnitude. The height becomes its magnitude, negated when the flag is
	// nonzero. So {320, 200, -3} gives 320 and -200, and {640, -480, 1} gives 640 and -480.
	const Case cases[] = {
	    {640, -480, 1, 640, -480},
	    {-640, 480, 0, 640, 480},
	    {320, 200, -3, 320, -200},
	    {0, 0, 1, 0, 0},
	    // The lowest int has no magnitude of its own and stays as it is.
	    {INT_MIN, INT_MIN, 0, INT_MIN, INT_MIN},
	    {INT_MIN, INT_MIN, 1, INT_MIN, INT_MIN},
	    {INT_MAX, -INT_MAX, 1, INT_MAX, -INT_MAX},
	};
	for (const Case &c : cases)
	{
		DLevelScript *script = Start(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			// The 4321 pushed beneath the operands is stored afterwards, so world variable 0 holds
			// 4321 only if opcode 254 took exactly its three operands.
			OpsPush(acs, 4321);
			for (int32_t v : {c.Width, c.Height, c.Flag})
				OpsPush(acs, v);
			acs.Op(254);
			OpsStore(acs);
		});
		ASSERT_NE(script, nullptr);
		RunOnce(script);
		EXPECT_EQ(script->hudwidth, c.Hudwidth) << c.Width << " " << c.Height << " " << c.Flag;
		EXPECT_EQ(script->hudheight, c.Hudheight) << c.Width << " " << c.Height << " " << c.Flag;
		EXPECT_EQ(ACS_WorldVars[0], 4321);
	}
}

//===========================================================================
// Map and local char arrays
//===========================================================================

TEST_F(ACSOpsTest, AppendingMapAndLocalCharArrays)
{
	// Map array 0 holds "abcd" with no 0 after it; map variable 1 names an
	// array the module does not have. Script 1's local array 0 gets "lo",
	// a 0 and "z".
	LocalArrays = {6};
	// Only the low byte of the fourth element is appended, so array 0 prints "abcd". Array 2 has a
	// 0 in the middle, and map variable 1 holds 99.
	auto arrays = [](AcsAssembler &acs) {
		acs.Array(0, 4).ArrayInit(0, {'a', 'b', 'c', 0x164});
		acs.Array(2, 3).ArrayInit(2, {'x', 0, 'y'});
		acs.MapVarInit(1, {99});
	};
	// This writes elements 0, 1 and 3 of local array 0 and leaves 2 at 0, so reading from 0 stops
	// after "lo" and reading from 3 gives "z".
	auto fillLocal = [](AcsAssembler &acs) {
		for (auto [index, value] : {std::pair{0, 'l'}, std::pair{1, 'o'}, std::pair{3, 'z'}})
		{
			OpsPush(acs, index);
			OpsPush(acs, value);
			acs.Op(364).Index(0);
		}
	};
	struct Case
	{
		const char *Name;
		int Op;
		std::vector<int32_t> Operands;
		const char *Appended;
	};
	// For the range opcodes, the last two operands are a start and a count. {0, 0, 1, 2} takes two
	// characters from element 1, "bc". A count of 100 from element 2 stops at the array's end,
	// "cd". A start added to an offset of 0x7FFFFFFF appends nothing, as does a local offset of 6
	// in a local array of size 6.
	const Case cases[] = {
	    {"a map array to its end, low bytes", 273, {0, 0}, "abcd"},
	    {"a map array from an offset", 273, {2, 0}, "cd"},
	    {"a map array stops at a 0 element", 273, {0, 2}, "x"},
	    {"a map variable naming no array", 273, {0, 1}, ""},
	    {"a map array from a negative offset", 273, {-1, 0}, ""},
	    {"a range of a map array", 353, {0, 0, 1, 2}, "bc"},
	    {"a range past the end", 353, {0, 0, 2, 100}, "cd"},
	    {"a range of count 0", 353, {0, 0, 0, 0}, ""},
	    {"a range from below 0", 353, {0, 0, -1, 2}, ""},
	    {"a range whose start wraps the offset", 353, {0x7FFFFFFF, 0, 1, 2}, ""},
	    {"a local array", 378, {0, 0}, "lo"},
	    {"a local array from an offset", 378, {3, 0}, "z"},
	    {"a local array that does not exist", 378, {0, 5}, ""},
	    {"a local array past its size", 378, {6, 0}, ""},
	    {"a range of a local array", 379, {0, 0, 1, 1}, "o"},
	    {"a local range of count 0", 379, {0, 0, 0, 0}, ""},
	};
	for (const Case &c : cases)
	{
		const ACSRunOutcome outcome = Run(
		    OpsHeader::Enhanced,
		    [&](AcsAssembler &acs) {
			    fillLocal(acs);
			    OpsPush(acs, 4321);
			    acs.Op(85);
			    for (int32_t v : c.Operands)
				    OpsPush(acs, v);
			    // The appended text is printed with opcode 270, and what is left on the stack is
			    // then stored.
			    acs.Op(c.Op).Op(270);
			    OpsStore(acs);
		    },
		    nullptr, nullptr, 0, arrays);
		EXPECT_EQ(outcome.Printed, std::string(c.Appended) + "\n") << c.Name;
		// 4321 must still sit on top after the opcode, which shows it consumed all the pushed
		// operands.
		EXPECT_EQ(ACS_WorldVars[0], 4321) << c.Name << ": every operand dropped";
	}
}

// Arrays named outside their tables are the run's recoverable error; the
// text built so far is not printed.
TEST_F(ACSOpsTest, CharArraysOutsideTheirTablesAreErrors)
{
	struct Case
	{
		int Op;
		std::vector<int32_t> Operands;
	};
	// Each case names an array outside its table, or, for 353, pushes too few operands for a
	// range.
	const Case cases[] = {
	    {273, {0, 128}},
	    {273, {0, -1}},
	    {274, {0, 256}},
	    {275, {0, 64}},
	    {355, {0, -1, 0, 3}},
	    // A range whose four operands are not all there.
	    {353, {0, 0}},
	};
	for (const Case &c : cases)
	{
		DLevelScript *script = Start(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			acs.Op(85);
			for (int32_t v : c.Operands)
				OpsPush(acs, v);
			acs.Op(c.Op).Op(270).Op(1);
		});
		ASSERT_NE(script, nullptr);
		std::string message;
		// The capture is opened before the run, so an empty capture shows that the text already
		// begun was not printed.
		FPrintCapture capture;
		try
		{
			// RunScript is called directly so that the recoverable error reaches this catch.
			script->RunScript();
		}
		catch (const CRecoverableError &error)
		{
			message = error.GetMessage();
		}
		EXPECT_EQ(message, "Out of bounds memory access in ACS VM") << c.Op << " " << c.Operands[1];
		EXPECT_EQ(capture.Text(), "") << c.Op;
	}
}

//===========================================================================
// HUD message layout settings and colours by name
//===========================================================================

TEST_F(ACSHUDTest, AMessageTakesTheScriptsClipWrapAndAspect)
{
	// "hi hi hi" with the test font: 6 pixels a character.
	auto show = [&](int32_t type, int wrapwidth, int32_t colour) {
		DLevelScript *script = Start(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			acs.Op(85);
			for (char ch : std::string("hi hi hi"))
			{
				OpsPush(acs, ch);
				acs.Op(89);
			}
			// The first operand is the message type and the third is its colour. The other
			// operands stay fixed across calls.
			for (int32_t v : {type, 5, colour, 0, 0, 65536})
				OpsPush(acs, v);
			acs.Op(161).Op(1);
		});
		EXPECT_NE(script, nullptr);
		if (script == nullptr)
			return static_cast<DHUDMessage *>(nullptr);
		// These fields are set after Start and before the run, so the message copies the script's
		// state at the moment opcode 161 runs.
		script->activefont = &Hud->Font;
		script->cliprectleft = 10;
		script->cliprectop = 20;
		script->cliprectwidth = 30;
		script->cliprectheight = 40;
		script->HandleAspect = false;
		script->wrapwidth = wrapwidth;
		// A wrap width counts in the virtual HUD's units.
		script->hudwidth = 320;
		script->hudheight = 200;
		// Detaching first leaves layer 0 holding only this run's message.
		Bar->DetachAllMessages();
		RunOnce(script);
		return Bar->MessageLayers[0].Get();
	};
	DHUDMessage *message = show(0, 0, 0);
	ASSERT_NE(message, nullptr);
	EXPECT_EQ(message->ClipX, 10);
	EXPECT_EQ(message->ClipY, 20);
	EXPECT_EQ(message->ClipWidth, 30);
	EXPECT_EQ(message->ClipHeight, 40);
	EXPECT_FALSE(message->HandleAspect);
	const int unwrappedLines = message->NumLines;

	// A wrap width of two characters lays the text out again, a word a line.
	message = show(0, 12, 0);
	ASSERT_NE(message, nullptr);
	// 12 pixels fit "hi", two characters at 6 each, but not "hi hi", so each of the three words
	// goes on its own line.
	EXPECT_EQ(message->WrapWidth, 12);
	EXPECT_EQ(message->NumLines, 3);
	EXPECT_LT(unwrappedLines, 3);

	// No wrapping wins over the wrap width: one line.
	message = show(0x08000000, 12, 0);
	ASSERT_NE(message, nullptr);
	EXPECT_TRUE(message->NoWrap);
	EXPECT_EQ(message->NumLines, 1);
}

TEST_F(ACSHUDTest, ColoursByName)
{
	// A copy of the map is taken so the pushed entry can be removed at the end by assigning it
	// back.
	const TArray<TranslationMap> saved = TextColorMap;
	const FName named("ScriptTestColour");
	TextColorMap.Push(TranslationMap{named, 7});
	// After the push, the map is re-sorted so the new entry sits in name-index order with the
	// rest.
	std::sort(TextColorMap.begin(), TextColorMap.end(),
	    [](const TranslationMap &a, const TranslationMap &b) { return a.Name.GetIndex() < b.Name.GetIndex(); });
	struct Case
	{
		const char *Name;
		int32_t Colour;
		int Expected;
		const char *Switch;
	};
	const Case cases[] = {
	    {"a known name", Handle("ScriptTestColour"), 7, "\034H"},
	    {"an unknown name: the default", Handle("ScriptUnheardColour"), 11, "\034-"},
	    {"a handle without text: the default", 0x7FFFF00, 11, "\034-"},
	};
	for (const Case &c : cases)
	{
		// Each case checks both the message's colour and that the printed text carries the
		// expected switch right before "hi".
		const ACSRunOutcome outcome = Message(161, int32_t(0xC0000000u), 2, c.Colour, {}, false);
		DHUDMessage *message = Bar->MessageLayers[0];
		ASSERT_NE(message, nullptr) << c.Name;
		EXPECT_EQ(message->TextColor, EColorRange(c.Expected)) << c.Name;
		EXPECT_NE(outcome.Printed.find(std::string(c.Switch) + "hi"), std::string::npos) << c.Name << outcome.Printed;
	}
	// The lookup of the unknown colour name created that name as a side effect.
	EXPECT_NE(FName("ScriptUnheardColour", true), NAME_None) << "the name is made";
	TextColorMap = saved;
}

//===========================================================================
// Prints from projectiles
//===========================================================================

class ACSProjectilePrintTest : public ACSHUDTest
{
protected:
	// Players 1 and 2 each get a pawn at row 0, bound both ways. The console player's camera and
	// both players' mo are saved.
	void SetUp() override
	{
		ACSHUDTest::SetUp();
		SavedCamera = players[consoleplayer].camera;
		SavedMo[0] = players[0].mo;
		SavedMo[1] = players[1].mo;
		for (int i = 0; i < 2; i++)
		{
			Pawns[i] = static_cast<APlayerPawn *>(At(Pawn, i, 0));
			Pawns[i]->player = &players[i];
			players[i].mo = Pawns[i];
		}
	}
	void TearDown() override
	{
		for (int i = 0; i < 2; i++)
		{
			Pawns[i]->player = nullptr;
			players[i].mo = SavedMo[i];
		}
		players[consoleplayer].camera = SavedCamera;
		ACSHUDTest::TearDown();
	}

	// Makes a missile flagged MF_MISSILE whose target is the shooter, which may be null.
	AActor *Shot(AActor *by)
	{
		AActor *missile = At(Missile, 1, 1);
		missile->flags |= MF_MISSILE;
		missile->target = by;
		return missile;
	}

	// The text of the centred message on the bar after the opcode ran with
	// the activator, or "" when none was shown.
	std::string Centred(int op, AActor *who)
	{
		// The script appends 'x' and runs the given opcode with who as the activator.
		DLevelScript *script = Start(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			acs.Op(85);
			OpsPush(acs, 'x');
			acs.Op(89).Op(op).Op(1);
		}, who);
		if (script == nullptr)
			return "(no script)";
		script->activefont = &Hud->Font;
		Bar->DetachAllMessages();
		RunOnce(script);
		const uint32_t centre = MakeMessageId('C', 'N', 'T', 'R');
		// Walks layer 0's linked list for the message with the centred-print id and answers its
		// source text.
		for (DHUDMessage *m = Bar->MessageLayers[0]; m != nullptr; m = m->Next)
			if (m->SBarID == centre)
				return m->SourceText;
		return "";
	}

	AActor *SavedCamera = nullptr;
	APlayerPawn *SavedMo[2] = {};
	APlayerPawn *Pawns[2] = {};
};

TEST_F(ACSProjectilePrintTest, ACentredPrintFromAShotIsForItsShootersScreen)
{
	ASSERT_EQ(consoleplayer, 0);
	AActor *monster = At(Thing, 2, 1);
	struct Case
	{
		const char *Name;
		AActor *Camera;
		AActor *Who;
		const char *Shown;
	};
	// The last case has no actor of its own, so the loop makes a shooterless shot and watches from
	// it.
	const Case cases[] = {
	    {"player 2's shot, watched from player 2", Pawns[1], Shot(Pawns[1]), "x"},
	    {"player 2's shot, watched from player 1", Pawns[0], Shot(Pawns[1]), ""},
	    {"player 1's shot, watched from player 1", Pawns[0], Shot(Pawns[0]), "x"},
	    {"a monster's shot is for the monster's screen", Pawns[0], Shot(monster), ""},
	    {"a shot without a shooter is its own screen", Pawns[0], Shot(nullptr), ""},
	    {"a shot watched through its own eyes", nullptr, nullptr, "x"},
	};
	for (const Case &c : cases)
	{
		AActor *who = c.Who;
		AActor *camera = c.Camera;
		if (who == nullptr)
		{
			who = Shot(nullptr);
			camera = who;
		}
		players[consoleplayer].camera = camera;
		EXPECT_EQ(Centred(86, who), c.Shown) << c.Name;
		// The string-builder stack must be empty after every case, whether or not the text was
		// shown.
		EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u) << c.Name;
	}
}

TEST_F(ACSProjectilePrintTest, AHUDMessageFromAShotIsForTheConsolePlayersShotsOnly)
{
	// Every case is watched from player 1's pawn, the console player's.
	players[consoleplayer].camera = Pawns[0];
	struct Case
	{
		const char *Name;
		AActor *Who;
		bool Shown;
	};
	const Case cases[] = {
	    {"the console player's shot", Shot(Pawns[0]), true},
	    {"player 2's shot", Shot(Pawns[1]), false},
	    {"the console player", Pawns[0], true},
	    {"player 2", Pawns[1], false},
	};
	for (const Case &c : cases)
	{
		Bar->DetachAllMessages();
		Message(161, 0, 4, 0, {}, false, c.Who);
		EXPECT_EQ(Bar->MessageLayers[0] != nullptr, c.Shown) << c.Name;
		// 4321 left on top shows the message opcode dropped all its operands whether or not the
		// message was shown.
		EXPECT_EQ(ACS_WorldVars[0], 4321) << c.Name;
	}
}

} // namespace
