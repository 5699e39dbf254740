// The mug shot: timed face states, the machine that picks a state from the
// player's condition, and the face graphic it composes.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/mugshot.h"
#include "support/fixed_class.h"
#include "support/state_table_driver.h"
#include "support/texture_builder.h"
#include "textures/r_sprites.h"
#include "textures/textures.h"

namespace
{

// A face graphic registered under its name, once for the program: the
// texture manager keeps what it is given.
FTexture *FaceGraphic(const std::string &name)
{
	// The map is built once for the whole program, and its initialiser registers a placeholder
	// texture before any face graphic, so no face ends up as texture 0. Asking for the same name
	// again returns the same pointer, which is what lets the cases compare textures by pointer.
	static std::map<std::string, FTexture *> made = [] {
		// Texture 0 means none: the manager may need its placeholder first.
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		return std::map<std::string, FTexture *>();
	}();
	auto it = made.find(name);
	if (it != made.end())
		return it->second;
	// Each name gets a small 2 by 2 patch. The cases only compare pointers, so the pixel values
	// are never looked at.
	auto *tex = new FTestTexture(name.c_str(), TEXUSE_MiscPatch, 2, 2, std::vector<uint8_t>(4, 1));
	TexMan.AddTexture(tex);
	return made[name] = tex;
}

// The graphics keep the order given. AStateShowsEachFrameForItsDurationPlusOneTic shows how the
// duration behaves: a frame with duration 2 stays for three tics, and any negative value holds the
// frame for ever.
FMugShotFrame Frame(std::vector<const char *> graphics, int duration)
{
	FMugShotFrame frame;
	for (const char *graphic : graphics)
		frame.Graphic.Push(graphic);
	frame.Duration = duration;
	return frame;
}

// Defines a state as a script would, replacing one of the same name.
void DefineState(const char *name, std::vector<FMugShotFrame> frames, uint8_t flags = 0)
{
	// A new state already carries the Finished flag, as the first case checks. Extra flags are
	// added to it with an or, so Finished is kept.
	FMugShotState state(name);
	state.Flags |= flags;
	for (const FMugShotFrame &frame : frames)
		state.Frames.Push(frame);
	// The old state of the same name is deleted before the new one is pushed. The replacement
	// therefore sits at the end of MugShotStates, and only one state answers to the name.
	const int existing = FindMugShotStateIndex(name);
	if (existing >= 0)
		MugShotStates.Delete(unsigned(existing));
	MugShotStates.Push(state);
}

// Names keep the spelling they were first made with: compared in lower case.
std::string ActiveName(const FMugShot &face)
{
	// No active state gives an empty name. Folding to lower case lets "pain.Fire" match the
	// expected "pain.fire".
	std::string name = face.ActiveState == nullptr ? "" : face.ActiveState->State.GetChars();
	for (char &c : name)
		c = char(tolower(static_cast<unsigned char>(c)));
	return name;
}

class MugShotTest : public ::testing::Test
{
protected:
	// Every case starts with no mug shot states and a single skin whose face is "SKN". GetFace
	// shows that face when the CUSTOM flag is not set. MugShotMaxHealth is set to 0, and the
	// "level from 100" case shows that 0 measures health out of 100.
	void SetUp() override
	{
		EnsureActorClasses();
		MugShotStates.Clear();
		SavedSkins = Skins;
		Skins.Clear();
		FPlayerSkin skin;
		skin.Face = "SKN";
		Skins.Push(skin);
		Pawn = new APlayerPawn;
		Pawn->player = &Player;
		Pawn->MugShotMaxHealth = 0;
		Player.mo = Pawn;
		Player.health = 100;
		// st_oldouch is a global, so a case that turns it on would otherwise leak into later
		// cases.
		st_oldouch = false;
		// A single portal group gives zero displacement between actors. The portal case widens
		// this to two groups, and TearDown restores one.
		Displacements.Reset(1);
	}
	// The player's pointers to the pawn, the attacker and the weapon are cleared before the pawn
	// and the other actors are destroyed, so nothing is left pointing at a destroyed actor.
	void TearDown() override
	{
		MugShotStates.Clear();
		Skins = SavedSkins;
		st_oldouch = false;
		Player.mo = nullptr;
		Player.attacker = nullptr;
		Player.ReadyWeapon = nullptr;
		Pawn->player = nullptr;
		Pawn->Destroy();
		for (AActor *actor : Others)
			actor->Destroy();
		Displacements.Reset(1);
	}

	// Each attacker is recorded in Others so that TearDown destroys it.
	AActor *Attacker(double x, double y)
	{
		auto *actor = new AActor;
		actor->pos = DVector3(x, y, 0);
		Others.push_back(actor);
		return actor;
	}

	// Every state the machine asks for, one frame each held for ever.
	static void DefineAllStates()
	{
		// With a single frame of duration -1, a state never finishes once it is set. Any change of
		// face then comes from the machine's choice, not from a state running out.
		for (const char *name : {"normal", "god", "godanimated", "grin", "rampage", "pain", "pain.Fire", "ouch",
		         "death", "death.Fire", "xdeath"})
			DefineState(name, {Frame({"ST00"}, -1)});
	}

	player_t Player;
	APlayerPawn *Pawn = nullptr;
	std::vector<AActor *> Others;
	TArray<FPlayerSkin> SavedSkins;
};

TEST_F(MugShotTest, AStateShowsEachFrameForItsDurationPlusOneTic)
{
	FMugShotState state("faces");
	EXPECT_EQ(state.Flags, FMugShotState::Finished);
	EXPECT_GE(state.Random, 0);
	EXPECT_LE(state.Random, 255);
	state.Frames.Push(Frame({"A"}, 2));
	state.Frames.Push(Frame({"B"}, 0));
	state.Frames.Push(Frame({"C"}, 1));
	state.Reset();
	EXPECT_FALSE(state.IsFinished());
	// The frame after each tic.
	std::vector<unsigned> positions;
	std::vector<bool> finished;
	// The position and the finished flag are recorded before each tick. A lasts tics 0 to 2, B
	// (duration 0) tic 3, and C (duration 1) tics 4 and 5. Only after the sixth tick is the state
	// finished, and Position stays at 2 rather than moving past the last frame.
	for (int tic = 0; tic < 7; tic++)
	{
		positions.push_back(state.Position);
		finished.push_back(state.IsFinished());
		state.Tick();
		EXPECT_GE(state.Random, 0);
		EXPECT_LE(state.Random, 255);
	}
	EXPECT_EQ(positions, (std::vector<unsigned>{0, 0, 0, 1, 2, 2, 2}));
	EXPECT_EQ(finished, (std::vector<bool>{false, false, false, false, false, false, true}));

	// Any negative duration holds its frame.
	for (int duration : {-1, -5, INT_MIN})
	{
		FMugShotState held("held");
		held.Frames.Push(Frame({"A"}, 0));
		held.Frames.Push(Frame({"B"}, duration));
		held.Reset();
		for (int tic = 0; tic < 100; tic++)
			held.Tick();
		EXPECT_EQ(held.Position, 1u) << duration;
		EXPECT_FALSE(held.IsFinished()) << duration;
	}
}

TEST_F(MugShotTest, SetStateFindsFallsBackWaitsAndResets)
{
	DefineState("pain", {Frame({"P"}, 3), Frame({"P"}, 3)});
	DefineState("ouch", {Frame({"O"}, 1)});
	DefineState("empty", {});
	FMugShot face;

	// "missing.Fire" falls back to "missing", which does not exist either. "empty" exists but has
	// no frames. All three fail and leave the face idle.
	EXPECT_FALSE(face.SetState("missing"));
	EXPECT_FALSE(face.SetState("missing.Fire"));
	EXPECT_FALSE(face.SetState("empty"));
	EXPECT_EQ(face.ActiveState, nullptr);
	EXPECT_TRUE(face.IsIdle);

	// OuchActive is set here so the next call can show that a successful SetState clears it.
	face.OuchActive = true;
	// No "pain.Fire" is defined yet, so the part before the dot, "pain", is chosen.
	EXPECT_TRUE(face.SetState("pain.Fire"));
	EXPECT_EQ(ActiveName(face), "pain");
	EXPECT_FALSE(face.IsIdle);
	EXPECT_FALSE(face.OuchActive);

	// A defined state of the full name is preferred.
	DefineState("pain.Fire", {Frame({"F"}, 3)});
	face.Reset();
	// The lookup ignores case: "PAIN.fire" finds the state defined as "pain.Fire".
	EXPECT_TRUE(face.SetState("PAIN.fire"));
	EXPECT_EQ(face.ActiveState, FindMugShotState("pain.Fire"));

	// Waiting: an unfinished state keeps the face.
	EXPECT_TRUE(face.SetState("pain"));
	face.ActiveState->Tick();
	// The second argument waits. While "pain" is still unfinished the call returns false and keeps
	// the face. Without it, the call on the next line switches at once.
	EXPECT_FALSE(face.SetState("ouch", true));
	EXPECT_EQ(ActiveName(face), "pain");
	EXPECT_TRUE(face.SetState("ouch"));
	EXPECT_EQ(ActiveName(face), "ouch");
	// Ouch's single frame has duration 1, so two ticks finish it. After that, a waiting SetState
	// is allowed to switch.
	face.ActiveState->Tick();
	face.ActiveState->Tick();
	ASSERT_TRUE(face.ActiveState->IsFinished());
	EXPECT_TRUE(face.SetState("pain", true));
	EXPECT_EQ(ActiveName(face), "pain");

	// The same state starts over only when asked to.
	face.ActiveState->Tick();
	// Time counts down from the frame's duration: 3 after the reset, 2 after one tick. Setting the
	// same state again keeps the 2. The third argument resets it to 3.
	EXPECT_TRUE(face.SetState("pain"));
	EXPECT_EQ(face.ActiveState->Time, 2);
	EXPECT_TRUE(face.SetState("pain", false, true));
	EXPECT_EQ(face.ActiveState->Time, 3);

	// A state without frames changes nothing, and is passed over for the
	// part of its name before the dot.
	EXPECT_FALSE(face.SetState("empty"));
	EXPECT_EQ(ActiveName(face), "pain");
	// "ouch.Fire" exists but has no frames, so the call falls back to "ouch" as if it were
	// undefined.
	DefineState("ouch.Fire", {});
	EXPECT_TRUE(face.SetState("ouch.Fire"));
	EXPECT_EQ(ActiveName(face), "ouch");
}

TEST_F(MugShotTest, TickCountsTheAttackHoldAndEndsFinishedStates)
{
	DefineState("grin", {Frame({"G"}, 1)});
	// The weapon is made through its runtime class and destroyed at the end of the case.
	auto *weapon = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	Player.ReadyWeapon = weapon;
	Player.attackdown = true;
	FMugShot face;
	// Holding attack with a ready weapon counts one per tic, but after 100 tics the count has
	// stopped at 70. The later blocks show it going back to 0 when the player is frozen, has no
	// weapon, or lets go of attack.
	for (int tic = 0; tic < 100; tic++)
		face.Tick(&Player);
	EXPECT_EQ(face.AttackHoldTics, 70);

	for (int frozen : {CHEAT_FROZEN, CHEAT_TOTALLYFROZEN})
	{
		Player.cheats = frozen;
		face.Tick(&Player);
		EXPECT_EQ(face.AttackHoldTics, 0) << frozen;
		face.AttackHoldTics = 70;
	}
	Player.cheats = 0;
	Player.ReadyWeapon = nullptr;
	face.Tick(&Player);
	EXPECT_EQ(face.AttackHoldTics, 0);
	Player.ReadyWeapon = weapon;
	Player.attackdown = false;
	face.AttackHoldTics = 5;
	face.Tick(&Player);
	EXPECT_EQ(face.AttackHoldTics, 0);

	// Tick records the player's health in LastHealth. Grin's frame of duration 1 survives the
	// first tick. The second tick finishes it, and the face drops the state and goes back to idle.
	Player.health = 42;
	ASSERT_TRUE(face.SetState("grin"));
	face.Tick(&Player);
	EXPECT_EQ(face.LastHealth, 42);
	EXPECT_EQ(ActiveName(face), "grin");
	face.Tick(&Player);
	EXPECT_EQ(face.ActiveState, nullptr);
	EXPECT_TRUE(face.IsIdle);
	EXPECT_FALSE(face.OuchActive);
	Player.ReadyWeapon = nullptr;
	weapon->Destroy();
}

TEST_F(MugShotTest, TheStateFollowsThePlayersCondition)
{
	DefineAllStates();
	struct Case
	{
		const char *name;
		int health, lasthealth;
		int damagecount = 0;
		const char *damagetype = "None";
		int cheats = 0;
		int flags = FMugShot::STANDARD;
		bool grin = false;
		int bonus = 0;
		int hold = 0;
		bool oldouch = false;
		bool invulnerable = false;
		const char *state = "";
	};
	// The fields are given by position, in the order the struct declares them.
	const Case cases[] = {
	    {"dead", 0, 100, 0, "None", 0, 0, false, 0, 0, false, false, "death"},
	    {"dead by fire", -10, 100, 0, "Fire", 0, 0, false, 0, 0, false, false, "death.fire"},
	    {"gibbed, no xdeath flag", 0, 100, 0, "None", CHEAT_EXTREMEDEATH, 0, false, 0, 0, false, false, "death"},
	    {"gibbed", 0, 100, 0, "None", CHEAT_EXTREMEDEATH, FMugShot::XDEATHFACE, false, 0, 0, false, false,
	     "xdeath"},
	    {"xdeath flag, not gibbed", 0, 100, 0, "None", 0, FMugShot::XDEATHFACE, false, 0, 0, false, false, "death"},
	    {"grin", 100, 100, 0, "None", 0, 0, true, 6, 0, false, false, "grin"},
	    {"grin disabled", 100, 100, 0, "None", 0, FMugShot::DISABLEGRIN, true, 6, 0, false, false, "normal"},
	    {"grin after the flash", 100, 100, 0, "None", 0, 0, true, 0, 0, false, false, "normal"},
	    {"ouch", 79, 100, 10, "None", 0, 0, false, 0, 0, false, false, "ouch"},
	    {"no ouch at 20", 80, 100, 10, "None", 0, 0, false, 0, 0, false, false, "pain"},
	    {"pain by fire", 90, 100, 10, "Fire", 0, 0, false, 0, 0, false, false, "pain.fire"},
	    {"ouch by fire falls back", 50, 100, 10, "Fire", 0, 0, false, 0, 0, false, false, "ouch"},
	    {"first tic never ouches", 10, -1, 10, "None", 0, 0, false, 0, 0, false, false, "pain"},
	    {"old ouch on a fall", 79, 100, 10, "None", 0, 0, false, 0, 0, true, false, "pain"},
	    {"old ouch on a rise", 79, 50, 10, "None", 0, 0, false, 0, 0, true, false, "ouch"},
	    {"ouch disabled", 79, 100, 10, "None", 0, FMugShot::DISABLEOUCH, false, 0, 0, false, false, "pain"},
	    {"pain disabled", 90, 100, 10, "None", 0, FMugShot::DISABLEPAIN, false, 0, 0, false, false, "normal"},
	    {"pain disabled, ouch shown", 79, 100, 10, "None", 0, FMugShot::DISABLEPAIN, false, 0, 0, false, false,
	     "ouch"},
	    {"pain and ouch disabled", 79, 100, 10, "None", 0, FMugShot::DISABLEPAIN | FMugShot::DISABLEOUCH, false,
	     0, 0, false, false, "normal"},
	    {"rampage", 100, 100, 0, "None", 0, 0, false, 0, 70, false, false, "rampage"},
	    {"rampage disabled", 100, 100, 0, "None", 0, FMugShot::DISABLERAMPAGE, false, 0, 70, false, false,
	     "normal"},
	    {"not yet rampage", 100, 100, 0, "None", 0, 0, false, 0, 69, false, false, "normal"},
	    {"god", 100, 100, 0, "None", CHEAT_GODMODE, 0, false, 0, 0, false, false, "god"},
	    {"god 2", 100, 100, 0, "None", CHEAT_GODMODE2, 0, false, 0, 0, false, false, "god"},
	    {"invulnerable", 100, 100, 0, "None", 0, 0, false, 0, 0, false, true, "god"},
	    {"god animated", 100, 100, 0, "None", CHEAT_GODMODE, FMugShot::ANIMATEDGODMODE, false, 0, 0, false,
	     false, "godanimated"},
	    {"normal", 100, 100, 0, "None", 0, 0, false, 0, 0, false, false, "normal"},
	};
	// Each row gets a fresh face. Worked examples: going from 100 to 79 drops 21, which gives
	// "ouch", while 80 drops only 20 and gives "pain". With st_oldouch the comparison is reversed:
	// the drop to 79 gives "pain", but the rise from 50 to 79 gives "ouch". A LastHealth of -1
	// never shows ouch. Fire damage picks "pain.fire", and falls back to plain "ouch" because no
	// "ouch.Fire" is defined. Rampage starts at an AttackHoldTics of 70, not 69.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FMugShot face;
		face.LastHealth = c.lasthealth;
		face.GrinPending = c.grin;
		face.AttackHoldTics = c.hold;
		Player.health = c.health;
		Player.damagecount = c.damagecount;
		Player.LastDamageType = c.damagetype;
		Player.cheats = c.cheats;
		Player.bonuscount = c.bonus;
		st_oldouch = c.oldouch;
		Pawn->flags2 = c.invulnerable ? uint32_t(MF2_INVULNERABLE) : 0u;
		face.UpdateState(&Player, FMugShot::StateFlags(c.flags));
		EXPECT_EQ(ActiveName(face), c.state);
		// A pending grin is used up by every choice except "grin" itself.
		if (strcmp(c.state, "grin") != 0)
		{
			EXPECT_FALSE(face.GrinPending);
		}
	}
}

TEST_F(MugShotTest, PainLooksTowardsTheAttacker)
{
	DefineAllStates();
	// The attacker is placed 100 units away at the given angle, measured from the x axis of the
	// player's position.
	auto at = [&](double degrees) {
		const double r = degrees * M_PI / 180;
		return Attacker(100 * std::cos(r), 100 * std::sin(r));
	};
	struct Case
	{
		const char *name;
		AActor *attacker;
		double yaw;
		int direction;
	};
	// A direction of 2 is left, 0 is right and 1 is straight ahead. An attacker at 60 degrees is
	// left, at -60 right and at 30 ahead. No attacker, or the pawn itself, also counts as ahead.
	const Case cases[] = {
	    {"left", at(60), 0, 2},
	    {"right", at(-60), 0, 0},
	    {"front", at(30), 0, 1},
	    {"none", nullptr, 0, 1},
	    {"itself", Pawn, 0, 1},
	    // The difference wraps: facing 170 with the attacker at -130 is 60
	    // to the left.
	    {"across the wrap", at(-130), 170, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FMugShot face;
		face.LastHealth = 100;
		Player.health = 95;
		Player.damagecount = 5;
		Player.attacker = c.attacker;
		Pawn->angle = DAngle(c.yaw);
		EXPECT_EQ(face.UpdateState(&Player), c.direction);
		EXPECT_EQ(face.LastPainDirection, c.direction);
		EXPECT_TRUE(face.PainFaceActive);
		// The pain face stays while it plays, with its direction.
		Player.damagecount = 0;
		EXPECT_EQ(face.UpdateState(&Player), c.direction);
		EXPECT_EQ(ActiveName(face), "pain");
	}

	// Behind a portal the attacker is seen where the displacement puts it:
	// its own coordinates say right, the offset to the player's group says
	// left.
	static sector_t sectors[2];
	sectors[0].PortalGroup = 0;
	sectors[1].PortalGroup = 1;
	Displacements.Reset(2);
	// The attacker's own position (0, -100) lies at -90 degrees, which is right. Adding the offset
	// (50, 186.6) gives (50, 86.6), which is 60 degrees, so the result is left: 2.
	Displacements(1, 0).offset = DVector2(50, 186.6);
	AActor *far = Attacker(0, -100);
	far->Sector = &sectors[1];
	Pawn->Sector = &sectors[0];
	Pawn->angle = DAngle(0.);
	Player.attacker = far;
	Player.damagecount = 5;
	FMugShot face;
	EXPECT_EQ(face.UpdateState(&Player), 2);
	// The pointers into the local sectors array are cleared before the case ends.
	far->Sector = nullptr;
	Pawn->Sector = nullptr;
}

TEST_F(MugShotTest, RampageWaitsForARunningState)
{
	DefineAllStates();
	// Grin is redefined with a frame of duration 2, so it plays for three tics instead of holding.
	DefineState("grin", {Frame({"G"}, 2)});
	FMugShot face;
	face.LastHealth = 100;
	face.GrinPending = true;
	Player.bonuscount = 3;
	face.UpdateState(&Player);
	ASSERT_EQ(ActiveName(face), "grin");
	// The flash is over but the grin still plays.
	Player.bonuscount = 0;
	face.AttackHoldTics = 70;
	// Rampage's hold count is already reached, but the running grin is kept until it finishes.
	face.UpdateState(&Player);
	EXPECT_EQ(ActiveName(face), "grin");
	// The loop stops if the state is dropped. After three ticks grin is finished, and UpdateState
	// moves on to "rampage".
	for (int tic = 0; tic < 3 && face.ActiveState != nullptr; tic++)
		face.ActiveState->Tick();
	face.UpdateState(&Player);
	EXPECT_EQ(ActiveName(face), "rampage");
}

TEST_F(MugShotTest, HealthLevelsFollowTheMaximum)
{
	struct Case
	{
		int health, maxhealth, accuracy, level;
	};
	// With a maximum of 100 and an accuracy of 5, each level covers 20 points. 80 to 100 is level
	// 0, 0 to 19 is level 4, -1 to -20 is level 5 and -21 is level 6. The INT_MIN row fits the
	// same steps: 5 plus (2147483647 / 20 = 107374182) gives 107374187.
	const Case cases[] = {
	    {100, 100, 5, 0}, {80, 100, 5, 0}, {79, 100, 5, 1}, {60, 100, 5, 1}, {59, 100, 5, 2},
	    {40, 100, 5, 2}, {39, 100, 5, 3}, {20, 100, 5, 3}, {19, 100, 5, 4}, {0, 100, 5, 4},
	    {-1, 100, 5, 5}, {-20, 100, 5, 5}, {-21, 100, 5, 6},
	    // A maximum below the accuracy: every bound is 0, and a dead face
	    // takes the level past the scale instead of searching for ever.
	    {3, 3, 5, 0}, {0, 3, 5, 0}, {-1, 3, 5, 5}, {INT_MIN, 3, 5, 5},
	    {INT_MIN, 100, 5, 107374187}, {INT_MAX, 100, 5, 0}, {50, 100, 0, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(MugShotHealthLevel(c.health, c.maxhealth, c.accuracy), c.level)
		    << c.health << " of " << c.maxhealth << " in " << c.accuracy;
}

TEST_F(MugShotTest, TheFaceIsComposedFromTheFaceNameGraphicAndLevel)
{
	struct Case
	{
		std::vector<const char *> graphics;
		const char *defaultface, *skinface;
		int random, level, direction;
		bool uselevels, health2, special, directional;
		const char *name; // "" for none
	};
	// The face prefix is the skin face when one is given, cut to its first three letters ("SKNX"
	// gives "SKN"). Otherwise it is the default face. A level replaces the last digit, or the
	// middle one with health2; the special flag puts a side view's level in the middle as well.
	// Directional frames index the graphics by direction, and 9 lands on the last one. Random 4
	// over three graphics gives "ST00", which fits taking the remainder. A composed name that is
	// not registered gives no texture.
	const Case cases[] = {
	    {{"ST"}, "STF", "", 0, 2, 0, true, false, false, false, "STFSV"},
	    {{"ST00"}, "STF", nullptr, 0, 0, 0, false, false, false, false, "STFST00"},
	    {{"ST00"}, "STFACE", "SKNX", 0, 0, 0, false, false, false, false, "SKNST00"},
	    {{"ST00"}, "STF", "", 0, 1, 0, true, false, false, false, "STFST01"},
	    {{"ST00"}, "STF", "", 0, 1, 0, true, true, false, false, "STFST10"},
	    {{"TR00", "ST00", "TL00"}, "STF", "", 7, 1, 2, true, false, true, true, "STFTL10"},
	    {{"TR00", "ST00", "TL00"}, "STF", "", 7, 1, 1, true, false, true, true, "STFST01"},
	    {{"TR00", "ST00", "TL00"}, "STF", "", 7, 0, 9, false, false, false, true, "STFTL00"},
	    {{"TR00", "ST00", "TL00"}, "STF", "", 4, 0, 0, false, false, false, false, "STFST00"},
	    {{"NOPE"}, "STF", "", 0, 0, 0, false, false, false, false, ""},
	};
	// These names are registered before the cases run, so each expected graphic exists, while the
	// name composed from "NOPE" does not.
	for (const char *name : {"STFSV", "STFST00", "SKNST00", "STFST01", "STFST10", "STFTL10", "STFTL00"})
		FaceGraphic(name);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FMugShotFrame frame = Frame(c.graphics, 0);
		FTexture *tex = frame.GetTexture(c.defaultface, c.skinface, c.random, c.level, c.direction, c.uselevels,
		    c.health2, c.special, c.directional);
		EXPECT_EQ(tex, c.name[0] == '\0' ? nullptr : FaceGraphic(c.name));
	}
}

TEST_F(MugShotTest, GetFaceUsesTheSkinTheMorphAndTheMaximumHealth)
{
	// UsesLevels makes GetFace put the health level into the frame's name.
	DefineState("normal", {Frame({"ST00"}, -1)}, FMugShotState::UsesLevels);
	for (const char *name : {"SKNST00", "STFST00", "STFST01", "STFST02", "STFST03", "STFST05", "MRPST00"})
		FaceGraphic(name);
	struct Case
	{
		const char *name;
		int health, mugshotmax, maxhealth;
		int flags;
		bool morphed;
		const char *face;
	};
	// The CUSTOM flag selects "STF" in place of the skin's "SKN". 50 out of 100 is level 2. Out of
	// a mug shot maximum of 200 (steps of 40), 50 falls in level 3. A mug shot maximum of -1 falls
	// back to the pawn's MaxHealth of 200, which puts 150 in level 1.
	const Case cases[] = {
	    {"the skin's face", 100, 0, 0, 0, false, "SKNST00"},
	    {"custom", 100, 0, 0, FMugShot::CUSTOM, false, "STFST00"},
	    {"level from 100", 50, 0, 0, FMugShot::CUSTOM, false, "STFST02"},
	    {"level from the mug shot maximum", 50, 200, 0, FMugShot::CUSTOM, false, "STFST03"},
	    {"level from the pawn's maximum", 150, -1, 200, FMugShot::CUSTOM, false, "STFST01"},
	    {"a small maximum", 1, 3, 0, FMugShot::CUSTOM, false, "STFST00"},
	    {"morphed", 100, 0, 0, 0, true, "MRPST00"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FMugShot face;
		face.LastHealth = c.health;
		Player.health = c.health;
		Pawn->MugShotMaxHealth = c.mugshotmax;
		Pawn->MaxHealth = c.maxhealth;
		// The morph class's default Face is changed for the call and put back afterwards, so the
		// other rows see it unchanged.
		PClassActor *morphclass = FixedClass("MugShotMorphPawn", RUNTIME_CLASS(APlayerPawn));
		auto *morphdefaults = static_cast<APlayerPawn *>(GetDefaultByType(morphclass));
		const FName savedface = morphdefaults->Face;
		morphdefaults->Face = "MRP";
		// A nonzero morph time together with a morph class makes GetFace use that class's face,
		// "MRP".
		Player.morphTics = c.morphed ? 35 : 0;
		Player.MorphedPlayerClass = c.morphed ? morphclass : nullptr;
		FTexture *tex = face.GetFace(&Player, "STF", 5, FMugShot::StateFlags(c.flags));
		morphdefaults->Face = savedface;
		EXPECT_EQ(tex, FaceGraphic(c.face));
	}
	Player.morphTics = 0;
	Player.MorphedPlayerClass = nullptr;

	// A dead face with a maximum below the accuracy: level 5 on "ST00".
	Pawn->MugShotMaxHealth = 3;
	Player.health = -1;
	DefineState("death", {Frame({"ST00"}, -1)}, FMugShotState::UsesLevels);
	FMugShot dying;
	EXPECT_EQ(dying.GetFace(&Player, "STF", 5, FMugShot::CUSTOM), FaceGraphic("STFST05"));

	// No state to show: no face.
	MugShotStates.Clear();
	FMugShot blank;
	Player.health = 100;
	EXPECT_EQ(blank.GetFace(&Player, "STF", 5), nullptr);
}

} // namespace
