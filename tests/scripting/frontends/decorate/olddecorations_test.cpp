// The old-style DECORATE kinds: keywords into defaults, frame strings into
// states with final links, actions and labels.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "actors/sprites.h"
#include "player/a_pickups.h"
#include "scripting/frontends/decorate/decorate_testing.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/vm/thingdef.h"
#include "video/r_renderstyle.h"

namespace
{

// Each test reads old-style DECORATE text into a new namespace; SetUp declares the action
// functions and native fields those kinds use on the root class, and saves the error counter so
// counts can be read relative to it.
class OldDecorationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NewDecorateTestClass("DecoOld");
		InitThingdef();
		PClassActor *root = RootActorClass();
		// Actions the old-style kinds put into their states, declared with no parameters;
		// AddTestFunction replaces any earlier symbol, so repeating this in every SetUp is
		// harmless.
		for (const char *name : {"A_Scream", "A_NoBlocking", "A_ScreamAndUnblock", "A_Explode", "A_ActiveSound",
		         "A_ActiveAndUnblock", "A_FreezeDeath", "A_FreezeDeathChunks"})
			AddTestFunction(root, name, {});
		// The archive declares these on the root class as native fields.
		_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
		AddNative("ExplosionDamage", TypeSInt32, offsetof(AActor, ExplosionDamage));
		AddNative("ExplosionRadius", TypeSInt32, offsetof(AActor, ExplosionRadius));
		AddNative("DontHurtShooter", TypeBool, offsetof(AActor, DontHurtShooter));
		AddNative("DeathHeight", TypeFloat64, offsetof(AActor, DeathHeight));
		AddNative("BurnHeight", TypeFloat64, offsetof(AActor, BurnHeight));
		_Pragma("GCC diagnostic pop")
		Ns = Namespaces.NewNamespace(0);
		// TearDown restores this value so errors counted in one test don't carry into the next.
		Errors = FScriptPosition::ErrorCounter;
	}
	void TearDown() override
	{
		FScriptPosition::ErrorCounter = Errors;
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
	}

	// The root class outlives each test, so a field is added only when its name is not yet
	// declared.
	static void AddNative(const char *name, PType *type, size_t offset)
	{
		if (RootActorClass()->TypeSymbols.FindSymbol(FName(name), false) == nullptr)
			RootActorClass()->AddNativeField(FName(name), type, offset);
	}

	std::string Read(const char *text) { return ReadDecorate(text, Ns); }

	static PClassActor *Class(const char *name) { return dyn_cast<PClassActor>(PClass::FindClass(name)); }
	static AActor *Defaults(const char *name) { return reinterpret_cast<AActor *>(Class(name)->DefaultInstance); }

	// Each state as "frame tics [bright] [action] -> next", the next state by
	// index, "self", "none" or "forever" (no next and no end).
	static std::vector<std::string> States(const char *name)
	{
		PClassActor *cls = Class(name);
		std::vector<std::string> out;
		for (int i = 0; i < cls->StateCount; i++)
		{
			const FState &s = cls->StateArray[i];
			// Frame 0 prints as 'A', 1 as 'B', and so on.
			std::string text = std::string(1, char('A' + s.Frame)) + " " + std::to_string(s.Tics);
			if (s.FlagBits & FState::bFullbright)
				text += " bright";
			if (s.Action != nullptr)
				text += std::string(" ") + s.Action->Name.GetChars();
			// A state that loops to itself prints as "self" before the index case; a state without
			// a next state prints no arrow.
			if (s.NextState == &s)
				text += " -> self";
			else if (s.NextState != nullptr)
				text += " -> " + std::to_string(s.NextState - cls->StateArray);
			out.push_back(text);
		}
		return out;
	}

	static int LabelIndex(const char *cls, const char *label)
	{
		// An exact label lookup; -1 when the class has no such label.
		FState *state = Class(cls)->FindStateByString(label, true);
		return state == nullptr ? -1 : int(state - Class(cls)->StateArray);
	}

	PNamespace *Ns = nullptr;
	int Errors = 0;
};

// "6:ABCD" gives each frame 6 tics and links the last back to the first; without a rate each frame
// lasts 4 tics, and a single frame gets tics -1 and no next state.
TEST_F(OldDecorationTest, FrameStringsLoopTheSpawnStates)
{
	Read("DecoOldLamp { Frames \"6:ABCD\" Sprite LAMP YelkEdNum 3001 Radius 12 Height 40 }\n"
	     "DecoOldTorch { Frames \"AB\" }\n"
	     "DecoOldPost { Frames \"A\" }\n");
	EXPECT_EQ(States("DecoOldLamp"), (std::vector<std::string>{"A 6 -> 1", "B 6 -> 2", "C 6 -> 3", "D 6 -> 0"}));
	EXPECT_EQ(States("DecoOldTorch"), (std::vector<std::string>{"A 4 -> 1", "B 4 -> 0"}));
	// One state lasts for ever.
	EXPECT_EQ(States("DecoOldPost"), (std::vector<std::string>{"A -1"}));
	EXPECT_EQ(LabelIndex("DecoOldLamp", "Spawn"), 0);
	EXPECT_EQ(Class("DecoOldLamp")->YelkEdNum, 3001);
	EXPECT_EQ(Class("DecoOldLamp")->GameMask, 0);
	EXPECT_EQ(Defaults("DecoOldLamp")->radius, 12);
	EXPECT_EQ(Defaults("DecoOldLamp")->Height, 40);
	EXPECT_EQ(std::string(sprites[Class("DecoOldLamp")->StateArray[0].sprite].name), "LAMP");
}

// Commas and tabs only separate frames, while '*' turns bright on for every frame after it: C, D
// and E are bright.
TEST_F(OldDecorationTest, PiecesSplitAtSeparatorsAndBrightStaysOn)
{
	Read("DecoOldFire { Frames \"AB,C*D\tE\" }\n"
	     "DecoOldSlow { Frames \"40000:AB\" }\n");
	EXPECT_EQ(States("DecoOldFire"), (std::vector<std::string>{"A 4 -> 1", "B 4 -> 2", "C 4 bright -> 3",
	                                      "D 4 bright -> 4", "E 4 bright -> 0"}));
	// Longer rates are as long as a state can last.
	EXPECT_EQ(States("DecoOldSlow"), (std::vector<std::string>{"A 32767 -> 1", "B 32767 -> 0"}));
}

// Death frames follow the spawn frames; the first death state screams and the last one, with tics
// -1, unblocks, or one state does both, while a breakable's single spawn frame loops to itself
// rather than lasting for ever.
TEST_F(OldDecorationTest, BreakablesDieWithSoundsAndUnblock)
{
	Read("Breakable DecoOldBarrel { Frames \"AB\" DeathFrames \"CD\" Health 20 Height 40 }\n"
	     "BREAKABLE DecoOldPot { Frames \"A\" DeathFrames \"B\" DeathHeight 8 }\n"
	     "breakable DecoOldRock { Frames \"A\" DeathFrames \"BC\" SolidOnDeath DiesAway }\n");
	EXPECT_EQ(States("DecoOldBarrel"),
	    (std::vector<std::string>{"A 4 -> 1", "B 4 -> 0", "C 4 A_Scream -> 3", "D -1 A_NoBlocking"}));
	EXPECT_EQ(LabelIndex("DecoOldBarrel", "Death"), 2);
	EXPECT_EQ(Defaults("DecoOldBarrel")->health, 20);
	// Without a DeathHeight keyword the death height takes the Height value, 40; DecoOldPot's
	// explicit 8 wins.
	EXPECT_EQ(Defaults("DecoOldBarrel")->DeathHeight, 40);
	EXPECT_TRUE(Defaults("DecoOldBarrel")->flags & MF_SHOOTABLE);
	EXPECT_EQ(States("DecoOldPot"), (std::vector<std::string>{"A 4 -> self", "B -1 A_ScreamAndUnblock"}));
	EXPECT_EQ(Defaults("DecoOldPot")->DeathHeight, 8);
	// SolidOnDeath drops the unblocking action and DiesAway gives the last state 4 tics and no
	// next state.
	EXPECT_EQ(States("DecoOldRock"), (std::vector<std::string>{"A 4 -> self", "B 4 A_Scream -> 2", "C 4"}));
}

TEST_F(OldDecorationTest, BurnAndIceChainsEndInTheirActions)
{
	Read("breakable DecoOldTree { Frames \"A\" DeathFrames \"B\" BurnDeathFrames \"CD\" IceDeathFrames \"EF\" "
	     "BurnsAway Height 30 }\n");
	// Burn frames start with A_ActiveSound and end unblocking with no next state; ice frames are
	// followed by a 5-tic A_FreezeDeath state and a 1-tic A_FreezeDeathChunks state that loops to
	// itself, both on the last ice frame.
	EXPECT_EQ(States("DecoOldTree"),
	    (std::vector<std::string>{"A 4 -> self", "B -1 A_ScreamAndUnblock", "C 4 A_ActiveSound -> 3", "D 4 A_NoBlocking",
	        "E 4 -> 5", "F 5 A_FreezeDeath -> 6", "F 1 A_FreezeDeathChunks -> self"}));
	EXPECT_EQ(LabelIndex("DecoOldTree", "Burn"), 2);
	EXPECT_EQ(LabelIndex("DecoOldTree", "Ice"), 4);
	EXPECT_EQ(Defaults("DecoOldTree")->BurnHeight, 30);
}

// A projectile's first death state gets A_Explode only when it has explosion values; DamageType
// Normal leaves the name None.
TEST_F(OldDecorationTest, ProjectilesExplodeOnlyWithAnExplosion)
{
	Read("projectile DecoOldBall { Frames \"AB\" DeathFrames \"CDE\" ExplosionDamage 10 ExplosionRadius 64 "
	     "YelkBounce Speed 10 Damage 3 DamageType Fire }\n"
	     "Projectile DecoOldDart { Frames \"A\" DeathFrames \"BC\" OrsekBounce DamageType Normal }\n");
	EXPECT_EQ(States("DecoOldBall"),
	    (std::vector<std::string>{"A 4 -> 1", "B 4 -> 0", "C 4 A_Explode -> 3", "D 4 -> 4", "E 4"}));
	AActor *ball = Defaults("DecoOldBall");
	EXPECT_EQ(ball->ExplosionDamage, 10);
	EXPECT_EQ(ball->ExplosionRadius, 64);
	// 175 is 0xAF, the value compatibility code 11 ORs in.
	EXPECT_EQ(ball->bounceflags, 175);
	EXPECT_EQ(ball->Speed, 10);
	EXPECT_EQ(ball->Damage, 3);
	EXPECT_EQ(ball->DamageType, FName("Fire"));
	EXPECT_EQ(ball->flags & (MF_MISSILE | MF_DROPOFF), uint32_t(MF_MISSILE | MF_DROPOFF));
	EXPECT_EQ(States("DecoOldDart"), (std::vector<std::string>{"A 4 -> self", "B 4 -> 2", "C 4"}));
	EXPECT_EQ(Defaults("DecoOldDart")->bounceflags, 143);
	EXPECT_EQ(Defaults("DecoOldDart")->DamageType, FName(NAME_None));
}

// The keywords the tests above do not read, each with what it sets.
TEST_F(OldDecorationTest, KeywordsSetWhatTheyName)
{
	// Keywords not read elsewhere: SpawnNum, Scale, Mass, the translations, DeathSprite,
	// BurnHeight, ValtrinBounce and DoNotHurtShooter.
	Read("DecoOldK1 { Frames \"A\" SpawnNum 17 Scale 0.5 Mass 40.7 Translation1 2 }\n"
	     "breakable DecoOldK2 { Frames \"A\" DeathFrames \"B\" DeathSprite DTHS BurnDeathFrames \"C\" BurnHeight 12 }\n"
	     "projectile DecoOldK3 { Frames \"A\" DeathFrames \"B\" ValtrinBounce DoNotHurtShooter Translation2 7 }\n");
	EXPECT_EQ(Class("DecoOldK1")->SpawnID, 17);
	EXPECT_EQ(Defaults("DecoOldK1")->Scale.X, 0.5);
	EXPECT_EQ(Defaults("DecoOldK1")->Scale.Y, 0.5);
	// Mass 40.7 is stored as 40.
	EXPECT_EQ(Defaults("DecoOldK1")->Mass, 40);
	// Translation1 2 gives 0x30002 and Translation2 7 gives 0x40007: the number sits in the low 16
	// bits and the upper bits differ by keyword.
	EXPECT_EQ(Defaults("DecoOldK1")->Translation, 0x30002u);
	PClassActor *k2 = Class("DecoOldK2");
	ASSERT_EQ(k2->StateCount, 3);
	// Without a Sprite keyword the spawn state uses TNT1, while the death state takes the
	// DeathSprite name.
	EXPECT_EQ(std::string(sprites[k2->StateArray[0].sprite].name, 4), "TNT1");
	EXPECT_EQ(std::string(sprites[k2->StateArray[1].sprite].name, 4), "DTHS");
	EXPECT_EQ(Defaults("DecoOldK2")->BurnHeight, 12);
	// 198 is 0xC6, the value compatibility code 9 ORs in.
	EXPECT_EQ(Defaults("DecoOldK3")->bounceflags, 198);
	EXPECT_TRUE(Defaults("DecoOldK3")->DontHurtShooter);
	EXPECT_EQ(Defaults("DecoOldK3")->Translation, 0x40007u);
	EXPECT_EQ(FScriptPosition::ErrorCounter - Errors, 0);
}

TEST_F(OldDecorationTest, OtherWordsAreFlags)
{
	// Words that are not keywords of this kind are looked up as flags; an unknown one is printed
	// and counted as an error, and reading continues.
	const std::string printed = Read("DecoOldFlags { Frames \"A\" SOLID NOGRAVITY NOTAFLAG DiesAway }\n");
	EXPECT_TRUE(Defaults("DecoOldFlags")->flags & MF_SOLID);
	EXPECT_TRUE(Defaults("DecoOldFlags")->flags & MF_NOGRAVITY);
	// A keyword of another kind is a flag name here.
	EXPECT_NE(printed.find("\"NOTAFLAG\" is an unknown flag\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("\"DiesAway\" is an unknown flag\n"), std::string::npos) << printed;
	EXPECT_EQ(FScriptPosition::ErrorCounter - Errors, 2);
}

TEST_F(OldDecorationTest, BadKeywordsAndStatesAreFatal)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{"DecoOldE1 { Frames \"0:A\" }", "Rate must be in the range [1,65534]"},
		{"DecoOldE2 { Frames \"65535:A\" }", "Rate must be in the range [1,65534]"},
		{"DecoOldE3 { Frames \"*A\" }", "* must come after a frame"},
		{"DecoOldE4 { Frames \"a\" }", "Frames must be A-Z, [, \\, or ]"},
		{"DecoOldE5 { Sprite ABC }", "Sprite name must be exactly four characters long"},
		{"DecoOldE6 { YelkEdNum 40000 }", "YelkEdNum must be in the range [-1,32767]"},
		{"DecoOldE7 { SpawnNum 256 }", "SpawnNum must be in the range [0,255]"},
		{"DecoOldE8 { Translation1 3 }", "Translation1 must be in the range [0,2]"},
		{"DecoOldE9 { Translation2 65535 }", "Translation2 must be in the range [0,MAX_ACS_TRANSLATIONS]"},
		{"DecoOldE10 { RenderStyle STYLE_Bogus }", "Unknown keyword 'STYLE_Bogus'"},
		{"DecoOldE11 { *Frames }", "Bad syntax."},
		{"DecoOldE12 { }", "DecoOldE12 does not define any animation frames"},
		{"breakable DecoOldE13 { DeathFrames \"A\" }", "DecoOldE13 does not have a Frames definition"},
		{"breakable DecoOldE14 { Frames \"A\" }", "DecoOldE14 does not have a DeathFrames definition"},
		{"breakable DecoOldE15 { Frames \"A\" DeathFrames \"B\" IceDeathFrames \"C\" GenericIceDeath }",
		    "You cannot use IceDeathFrames and GenericIceDeath together"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FatalErrorOf([&] { Read(c.text); }), ScriptErrorText(1, c.message)) << c.text;
}

// Old-style pickups derive from FakeInventory; the first time through it is missing, so the read
// fails, then it is made as an inventory subclass with a Respawnable field that later tests reuse.
TEST_F(OldDecorationTest, PickupsDeriveFromTheFakeItemClass)
{
	if (PClass::FindClass("FakeInventory") == nullptr)
	{
		EXPECT_EQ(FatalErrorOf([&] { Read("pickup DecoOldGem { Frames \"A\" }"); }),
		    ScriptErrorText(1, "Parent type 'FakeInventory' not found in DecoOldGem"));
		auto *fake = static_cast<PClassActor *>(
		    RUNTIME_CLASS(AInventory)->CreateDerivedClass(FName("FakeInventory"), RUNTIME_CLASS(AInventory)->Size));
		fake->AddField(FName("Respawnable"), TypeBool);
	}
	Read("pickup DecoOldCoin { Frames \"AB\" Respawns RenderStyle STYLE_Add Alpha 2 }");
	PClassActor *coin = Class("DecoOldCoin");
	ASSERT_NE(coin, nullptr);
	EXPECT_EQ(coin->Parent, PClass::FindClass("FakeInventory"));
	AActor *defaults = Defaults("DecoOldCoin");
	EXPECT_TRUE(*static_cast<bool *>(defaults->ScriptVar(FName("Respawnable"), TypeBool)));
	// Alpha 2 is stored as 1.0.
	EXPECT_EQ(defaults->Alpha, 1.0);
	EXPECT_EQ(defaults->RenderStyle.PackedValue, LegacyRenderStyles[STYLE_Add].PackedValue);
}

} // namespace
