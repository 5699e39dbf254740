// The actor's state machine: durations, zero-tic chains with their actions,
// jumps, sprite and frame rules, no-delay states, map-spawn finishing and
// activation.

#include <cstdio>
#include <string>

#include "actors/sprites.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "playsim/actor_random.h"
#include "spawn_testing.h"
#include "textures/r_sprites.h"

namespace
{

// Cleared in SetUp, so each test sees only the actions run by its own state changes; CountAction
// and JumpAction push onto it, DestroyAction does not.
std::vector<AActor *> Ran;     // the actors whose counting action ran, in order
// Reset to null in SetUp; a null target stands for an action that returns no state, which leaves
// the actor where it is.
FState *JumpTarget = nullptr;  // where the jumping action sends its actor

// Native action that takes the acting actor from the pointer in the first parameter and records it
// in Ran; it fills no return slot, so it reports zero results.
int CountAction(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	Ran.push_back(static_cast<AActor *>(params[0].a));
	return 0;
}

// Jumping action: it records its actor like CountAction and also hands back JumpTarget as the
// state to enter. It reports how many return slots it filled, 1 or 0, so the caller knows whether
// a state came back.
int JumpAction(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	Ran.push_back(static_cast<AActor *>(params[0].a));
	// A slot is written only when the caller asked for a result; with numrets 0 the rets array is
	// not touched.
	if (numrets > 0)
		rets[0].SetPointer(JumpTarget);
	return numrets > 0 ? 1 : 0;
}

// Destroys its actor in the middle of a state chain, so the tests can check that no later action
// runs.
int DestroyAction(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	static_cast<AActor *>(params[0].a)->Destroy();
	return 0;
}

// Fixture for the state machine: each test builds a small actor class from frame strings, spawns
// one actor and drives SetState and the related calls directly.
class StatesTest : public SpawnTest
{
protected:
	// The globals shared with the native actions are reset before Load, so values left over from
	// an earlier test cannot reach this one.
	void SetUp() override
	{
		SpawnTest::SetUp();
		Ran.clear();
		JumpTarget = nullptr;
		Load();
	}

	// Spawns at the centre of cell (0, 0), at height 0.
	AActor *SpawnOf(PClassActor *cls) { return Spawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.)); }

	// Makes the native call the state's action under the name "TestAction"; jumps marks whether
	// the state machine takes a returned state from it, as JumpAction needs.
	static void SetAction(FState *state, VMNativeCall call, bool jumps)
	{
		state->Action = Action(call, "TestAction", jumps);
	}
};

// Worked durations from the table: a fast state on a fast skill halves 4 to 2 and 5 to 3, so the
// half rounds up; a slow state on a slow skill doubles 4 to 8 even with ALWAYSFAST; ALWAYSFAST
// alone halves a fast state; a slow state on a normal skill keeps its 4 tics.
TEST_F(StatesTest, DurationsOfFastAndSlowStates)
{
	struct Case
	{
		int tics;
		uint16_t flags;
		bool fastskill, slowskill, alwaysfast;
		int duration;
	} cases[] = {
	    {4, FState::bFast, true, false, false, 2},
	    {5, FState::bFast, true, false, false, 3},
	    {4, FState::bSlow, false, true, false, 8},
	    {4, FState::bSlow, false, true, true, 8},
	    {4, FState::bFast, false, false, true, 2},
	    {4, FState::bSlow, false, false, false, 4},
	};
	// The class only supplies an actor for its skill and flag context; the states being timed are
	// built by hand inside the loop.
	PClassActor *cls = Class("Timed", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
	AActor *actor = SpawnOf(cls);
	for (const Case &c : cases)
	{
		UseSkill(c.fastskill, c.slowskill);
		actor->flags5 = c.alwaysfast ? uint32_t(MF5_ALWAYSFAST) : 0u;
		// A bare state on the stack: only its Tics and FlagBits matter to GetTics here.
		FState state = {};
		state.Tics = int16_t(c.tics);
		state.FlagBits = c.flags;
		EXPECT_EQ(actor->GetTics(&state), c.duration) << c.tics << " " << c.flags;
	}
	// NEVERFAST keeps full durations on a fast skill.
	UseSkill(true, false);
	actor->flags5 = MF5_NEVERFAST;
	EXPECT_FALSE(actor->isFast());
}

TEST_F(StatesTest, ZeroTicChainsRunTheirActionsAndStopAtTics)
{
	// Run holds two zero-tic states, B and C, followed by D with 6 tics and a stop, so run + 2 is
	// D and its next state is null.
	PClassActor *cls = Class("Chain", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                                      {.Label = "Run", .Frames = "TNT1 BC 0", .UseFlags = SUF_ACTOR},
	                                      {.Frames = "TNT1 D 6", .Stop = true, .UseFlags = SUF_ACTOR}});
	FState *run = Label(cls, "Run");
	SetAction(run, CountAction, false);
	SetAction(run + 1, CountAction, false);
	SetAction(run + 2, CountAction, false);
	AActor *actor = SpawnOf(cls);

	// With the second argument true, no actions run, but the chain is still followed through the
	// zero-tic states to D: frame 3 is the letter D, counting A as 0.
	EXPECT_TRUE(actor->SetState(run, true));
	EXPECT_TRUE(Ran.empty());
	EXPECT_EQ(actor->curstate, run + 2);
	EXPECT_EQ(actor->tics, 6);
	EXPECT_EQ(actor->frame, 3);

	// With actions, each of the three states runs its action once, the 6-tic D included, and the
	// chain stops there.
	EXPECT_TRUE(actor->SetState(run));
	EXPECT_EQ(Ran, (std::vector<AActor *>{actor, actor, actor}));
	EXPECT_EQ(actor->curstate, run + 2);

	// Its time run out, the state stops into a null state: the actor goes.
	EXPECT_FALSE(actor->SetState(run[2].NextState));
	EXPECT_TRUE(actor->ObjFlags & ObjDestroyed);
	EXPECT_EQ(actor->curstate, nullptr);
}

TEST_F(StatesTest, AJumpEntersItsStateWithItsOwnTics)
{
	// "Go" lasts 5 tics and "There" 7, so the resulting tics show which state's duration was
	// taken.
	PClassActor *cls = Class("Jumper", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                                       {.Label = "Go", .Frames = "TNT1 B 5", .UseFlags = SUF_ACTOR},
	                                       {.Label = "There", .Frames = "TNT1 C 7", .UseFlags = SUF_ACTOR}});
	FState *go = Label(cls, "Go");
	JumpTarget = Label(cls, "There");
	SetAction(go, JumpAction, true);
	AActor *actor = SpawnOf(cls);
	// The jump lands on "There" with that state's own 7 tics and frame C (2), not with the tics of
	// "Go".
	EXPECT_TRUE(actor->SetState(go));
	EXPECT_EQ(actor->curstate, JumpTarget);
	EXPECT_EQ(actor->tics, 7);
	EXPECT_EQ(actor->frame, 2);

	// An action returning no state leaves the actor where it is.
	JumpTarget = nullptr;
	EXPECT_TRUE(actor->SetState(go));
	EXPECT_EQ(actor->curstate, go);
	EXPECT_EQ(actor->tics, 5);
}

TEST_F(StatesTest, AnActionThatDestroysStopsTheChain)
{
	// End is two zero-tic states: the first destroys the actor, the second would record a count if
	// it ever ran.
	PClassActor *cls = Class("Condemned", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                                       {.Label = "End", .Frames = "TNT1 BC 0", .Stop = true, .UseFlags = SUF_ACTOR}});
	FState *end = Label(cls, "End");
	SetAction(end, DestroyAction, false);
	SetAction(end + 1, CountAction, false);
	AActor *actor = SpawnOf(cls);
	EXPECT_FALSE(actor->SetState(end));
	EXPECT_TRUE(actor->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(Ran.empty());
}

TEST_F(StatesTest, AStateNotForActorsDestroysTheActor)
{
	// The "Weapon" state is marked for weapons only, so an actor cannot enter it.
	PClassActor *cls = Class("Misused", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Weapon", .Frames = "TNT1 B 1", .UseFlags = SUF_WEAPON}});
	AActor *actor = SpawnOf(cls);
	EXPECT_FALSE(actor->SetState(Label(cls, "Weapon")));
	EXPECT_TRUE(actor->ObjFlags & ObjDestroyed);
	EXPECT_EQ(actor->curstate, nullptr);
}

TEST_F(StatesTest, AnEndlessZeroTicLoopIsAnError)
{
	// A looping pair of zero-tic states never reaches a state with a duration.
	PClassActor *cls = Class("Spinner", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Spin", .Frames = "TNT1 AB 0", .Loop = true, .UseFlags = SUF_ACTOR}});
	AActor *actor = SpawnOf(cls);
	FState *spin = Label(cls, "Spin");
	// SetState must throw; reaching ADD_FAILURE means it returned. The message must begin with the
	// text below, which names the class twice.
	try
	{
		actor->SetState(spin);
		ADD_FAILURE();
	}
	catch (const CRecoverableError &error)
	{
		const std::string message = error.GetMessage();
		EXPECT_EQ(message.find("Actor of type " + std::string(cls->TypeIdent.GetChars()) +
		                       " is stuck in an endless zero-tic state loop at " + cls->TypeIdent.GetChars() + "."),
		    0u)
		    << message;
	}
}

TEST_F(StatesTest, SpriteAndFrameRules)
{
	// Frame letters count from A as 0, so B is 1, D is 3 and F is 5.
	const int body = TestSpriteIndex("BODY");
	const int other = TestSpriteIndex("OTHR");
	PClassActor *cls = Class("Sprites", {{.Label = "Spawn", .Frames = "BODY A -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Other", .Frames = "OTHR B -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Keep", .Frames = "---- C -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Frame", .Frames = "#### D -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Same", .Frames = "OTHR E -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Bright", .Frames = "BODY F -1", .Flags = FState::bFullbright,
	                                            .UseFlags = SUF_ACTOR}});
	// SameFrame is set by hand on "Same", so entering it keeps the frame already shown instead of
	// its own E.
	Label(cls, "Same")->FlagBits |= FState::bSameFrame;
	AActor *actor = SpawnOf(cls);
	EXPECT_EQ(actor->sprite, body);

	actor->SetState(Label(cls, "Other"));
	EXPECT_EQ(actor->sprite, other);
	EXPECT_EQ(actor->frame, 1);
	// "----" keeps both the current sprite and the current frame.
	actor->SetState(Label(cls, "Keep"));
	EXPECT_EQ(actor->sprite, other);
	EXPECT_EQ(actor->frame, 1);
	// "####" keeps the sprite but takes its own frame D.
	actor->SetState(Label(cls, "Frame"));
	EXPECT_EQ(actor->sprite, other);
	EXPECT_EQ(actor->frame, 3);
	actor->SetState(Label(cls, "Same"));
	EXPECT_EQ(actor->frame, 3);
	EXPECT_FALSE(actor->renderflags & RF_FULLBRIGHT);
	// Fullbright states set RF_FULLBRIGHT; "Same" showed that a normal state leaves it clear.
	actor->SetState(Label(cls, "Bright"));
	EXPECT_EQ(actor->sprite, body);
	EXPECT_EQ(actor->frame, 5);
	EXPECT_TRUE(actor->renderflags & RF_FULLBRIGHT);
}

TEST_F(StatesTest, APlayersSpawnSpriteIsItsSkins)
{
	const int body = TestSpriteIndex("BODY");
	const int other = TestSpriteIndex("OTHR");
	const int skin = TestSpriteIndex("SKIN");
	PClassActor *cls = Class("Skinned", {{.Label = "Spawn", .Frames = "BODY A -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Walk", .Frames = "BODY B -1", .UseFlags = SUF_ACTOR},
	                                        {.Label = "Other", .Frames = "OTHR C -1", .UseFlags = SUF_ACTOR}});
	// The global skin list is copied and restored at the end, so other tests see it unchanged.
	const TArray<FPlayerSkin> saved = Skins;
	Skins.Clear();
	Skins.Push(FPlayerSkin());
	Skins[0].sprite = skin;
	AActor *actor = SpawnOf(cls);
	player_t player;
	actor->player = &player;

	// A state showing the spawn sprite shows the skin's sprite instead; the
	// player has no skin setting, so it wears skin 0.
	actor->SetState(Label(cls, "Walk"));
	EXPECT_EQ(actor->sprite, skin);
	EXPECT_EQ(actor->frame, 1);
	// Any other sprite is the state's own.
	actor->SetState(Label(cls, "Other"));
	EXPECT_EQ(actor->sprite, other);
	// Coming back from another sprite, the spawn sprite again turns into the skin's.
	actor->SetState(Label(cls, "Walk"));
	EXPECT_EQ(actor->sprite, skin);

	// NOSKIN bodies and bodies without a player keep the state's sprite.
	actor->flags4 |= MF4_NOSKIN;
	actor->SetState(Label(cls, "Walk"));
	EXPECT_EQ(actor->sprite, body);
	actor->flags4 &= ~MF4_NOSKIN;
	actor->player = nullptr;
	actor->SetState(Label(cls, "Other"));
	actor->SetState(Label(cls, "Walk"));
	EXPECT_EQ(actor->sprite, body);

	// Without skins the spawn sprite comes back only from another sprite:
	// a sprite changed by hand stays while the state's sprite is unchanged.
	Skins.Clear();
	actor->player = &player;
	actor->sprite = other;
	actor->SetState(Label(cls, "Walk"));
	EXPECT_EQ(actor->sprite, other);
	actor->SetState(Label(cls, "Other"));
	actor->SetState(Label(cls, "Walk"));
	EXPECT_EQ(actor->sprite, body);
	actor->player = nullptr;
	Skins = saved;
}

TEST_F(StatesTest, AStateChangeWhilePredictingIsLogged)
{
	PClassActor *cls = Class("Predicted", {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
	AActor *actor = SpawnOf(cls);
	// A temporary file stands in for the debug log, so the test can read back what SetState wrote.
	FILE *log = tmpfile();
	ASSERT_NE(log, nullptr);
	// Reads the whole log: after the flush, ftell gives its size, and rewind plus fread reads it;
	// fread leaves the position at the end, so a later write appends and the next call again sees
	// everything.
	auto logged = [&] {
		fflush(log);
		std::string text(size_t(ftell(log)), '\0');
		rewind(log);
		text.resize(fread(text.data(), 1, text.size(), log));
		return text;
	};

	// Player 3 predicting, with the log open.
	actor->player = &players[3];
	players[3].cheats = CHEAT_PREDICTING;
	debugfile = log;
	actor->SetState(actor->SpawnState);
	EXPECT_EQ(logged(), "for pl 3: SetState while predicting!\n");

	// Not predicting, or no log: nothing is written.
	players[3].cheats = 0;
	actor->SetState(actor->SpawnState);
	EXPECT_EQ(logged(), "for pl 3: SetState while predicting!\n");
	debugfile = nullptr;
	players[3].cheats = CHEAT_PREDICTING;
	actor->SetState(actor->SpawnState);
	EXPECT_EQ(logged(), "for pl 3: SetState while predicting!\n");

	players[3].cheats = 0;
	actor->player = nullptr;
	fclose(log);
}

TEST_F(StatesTest, NoDelayRunsTheFirstActionOnce)
{
	// One looping 5-tic state with the no-delay flag; its action counts in Ran.
	PClassActor *cls = Class("Prompt", {{.Label = "Spawn", .Frames = "TNT1 A 5", .Loop = true, .Flags = FState::bNoDelay,
                                        .UseFlags = SUF_ACTOR}});
	SetAction(Label(cls, "Spawn"), CountAction, false);
	AActor *actor = SpawnOf(cls);
	// Spawning alone does not run the first action.
	EXPECT_TRUE(Ran.empty());
	actor->flags7 |= MF7_HANDLENODELAY;
	EXPECT_TRUE(actor->CheckNoDelay());
	// The second call still returns true but runs nothing, because the first call cleared
	// HANDLENODELAY.
	EXPECT_TRUE(actor->CheckNoDelay());
	EXPECT_EQ(Ran, std::vector<AActor *>{actor});
	EXPECT_FALSE(actor->flags7 & MF7_HANDLENODELAY);

	// A dormant actor keeps it for later.
	actor->flags7 |= MF7_HANDLENODELAY;
	actor->flags2 |= MF2_DORMANT;
	// While dormant the call runs nothing and keeps the flag, so the action can still run after
	// activation.
	EXPECT_TRUE(actor->CheckNoDelay());
	EXPECT_TRUE(actor->flags7 & MF7_HANDLENODELAY);
	EXPECT_EQ(Ran.size(), 1u);
}

TEST_F(StatesTest, StateSequencesAndIdle)
{
	// "Spawn" is A and B of 2 tics each, and then goes to "Rest"; "Idle" is stored directly after
	// B.
	PClassActor *cls = Class("Idler", {{.Label = "Spawn", .Frames = "TNT1 AB 2", .Goto = "Rest", .UseFlags = SUF_ACTOR},
	                                      {.Label = "Idle", .Frames = "TNT1 C 3", .UseFlags = SUF_ACTOR},
	                                      {.Label = "Rest", .Frames = "TNT1 D -1", .UseFlags = SUF_ACTOR}});
	FState *spawn = Label(cls, "Spawn");
	EXPECT_TRUE(AActor::InStateSequence(spawn + 1, spawn));
	// The second state continues elsewhere than the state stored after it.
	EXPECT_FALSE(AActor::InStateSequence(spawn + 2, spawn));
	EXPECT_FALSE(AActor::InStateSequence(spawn, nullptr));

	AActor *actor = SpawnOf(cls);
	EXPECT_TRUE(actor->SetIdle());
	EXPECT_EQ(actor->curstate, Label(cls, "Idle"));

	// A class without an "Idle" state: SetIdle falls back to "Spawn" and restores its 4 tics from
	// the 0 set by hand.
	PClassActor *plain = Class("NoIdle", {{.Label = "Spawn", .Frames = "TNT1 A 4", .UseFlags = SUF_ACTOR}});
	AActor *again = SpawnOf(plain);
	again->tics = 0;
	EXPECT_TRUE(again->SetIdle());
	EXPECT_EQ(again->curstate, Label(plain, "Spawn"));
	EXPECT_EQ(again->tics, 4);
}

TEST_F(StatesTest, LevelSpawnedSpreadsTics)
{
	PClassActor *cls = Class("Spread", {{.Label = "Spawn", .Frames = "TNT1 A 9", .Loop = true, .UseFlags = SUF_ACTOR}});
	Defaults(cls)->flags |= MF_DROPPED;
	AActor *actor = SpawnOf(cls);
	// The generator is seeded twice with the same value, so the expected value and LevelSpawned
	// use the same draw. For a 9-tic state the result is 1 + (r & 255) % 9, between 1 and 9; with
	// r & 255 = 20, 20 % 9 = 2, giving 3 tics.
	pr_spawnmapthing.Init(5);
	const int expected = 1 + (pr_spawnmapthing() & 255) % 9;
	pr_spawnmapthing.Init(5);
	actor->LevelSpawned();
	EXPECT_EQ(actor->tics, expected);
	// The defaults have DROPPED, so it stays.
	EXPECT_TRUE(actor->flags & MF_DROPPED);

	Defaults(cls)->flags &= ~MF_DROPPED;
	AActor *one = SpawnOf(cls);
	// A one-tic state is not spread. DROPPED set on the actor but missing from the defaults is
	// cleared.
	one->tics = 1;
	one->flags |= MF_DROPPED;
	one->LevelSpawned();
	EXPECT_EQ(one->tics, 1);
	EXPECT_FALSE(one->flags & MF_DROPPED);

	AActor *synced = SpawnOf(cls);
	// A synchronized actor keeps its full 9 tics.
	synced->flags4 |= MF4_SYNCHRONIZED;
	synced->LevelSpawned();
	EXPECT_EQ(synced->tics, 9);
}

TEST_F(StatesTest, SpawnFlags)
{
	// Each case sets SpawnFlags by hand after spawning and then calls HandleSpawnFlags, so only
	// its flag, render and total results are compared.
	PClassActor *cls = Class("Flagged", {{.Label = "Spawn", .Frames = "TNT1 A 9", .Loop = true, .UseFlags = SUF_ACTOR}});
	struct Case
	{
		uint32_t spawnflags;
		uint32_t flags, flags4, flags5;
		double alpha;
		int style;
		int monsters, secrets;
	} cases[] = {
	    {0x8, MF_COUNTKILL | MF_AMBUSH, 0, 0, 1., STYLE_Normal, 1, 0},
	    {0x4000, MF_COUNTKILL, MF4_STANDSTILL, 0, 1., STYLE_Normal, 1, 0},
	    {0x2000, MF_FRIENDLY, 0, 0, 1., STYLE_Normal, 0, 0},
	    {0x800 | 0x1000, MF_COUNTKILL | MF_SHADOW, 0, 0, 0.25, STYLE_Translucent, 1, 0},
	    {0x1000, MF_COUNTKILL, 0, 0, 1., STYLE_None, 1, 0},
	    {0x80000, MF_COUNTKILL, 0, MF5_COUNTSECRET, 1., STYLE_Normal, 1, 1},
	};
	Defaults(cls)->flags = MF_COUNTKILL;
	Defaults(cls)->Alpha = 1.;
	Defaults(cls)->RenderStyle = LegacyRenderStyles[STYLE_Normal];
	for (const Case &c : cases)
	{
		// Reset before each case, so the level totals checked at the end count only that case's
		// actor.
		ResetGame();
		AActor *actor = SpawnOf(cls);
		actor->SpawnFlags = c.spawnflags;
		actor->HandleSpawnFlags();
		EXPECT_EQ(actor->flags, c.flags) << c.spawnflags;
		EXPECT_EQ(actor->flags4, c.flags4) << c.spawnflags;
		EXPECT_EQ(actor->flags5, c.flags5) << c.spawnflags;
		EXPECT_EQ(actor->Alpha, c.alpha) << c.spawnflags;
		EXPECT_EQ(actor->RenderStyle, LegacyRenderStyles[c.style]) << c.spawnflags;
		EXPECT_EQ(level.total_monsters, c.monsters) << c.spawnflags;
		EXPECT_EQ(level.total_secrets, c.secrets) << c.spawnflags;
	}
}

TEST_F(StatesTest, ActivationOfMonsters)
{
	PClassActor *cls = Class("Sleeper", {{.Label = "Spawn", .Frames = "TNT1 A 9", .Loop = true, .UseFlags = SUF_ACTOR},
	                                        {.Label = "Active", .Frames = "TNT1 B 3", .UseFlags = SUF_ACTOR}});
	Defaults(cls)->flags3 |= MF3_ISMONSTER;
	Defaults(cls)->health = 10;
	// The defaults carry DORMANT, so the actor is dormant from its spawn.
	Defaults(cls)->flags2 |= MF2_DORMANT;

	// BeginPlay turns the dormant flag into a deactivated actor: no
	// "Inactive", so it waits forever.
	AActor *actor = SpawnOf(cls);
	// No "Inactive" state exists, so the deactivated actor stays in its spawn state with tics -1
	// and never advances.
	EXPECT_TRUE(actor->flags2 & MF2_DORMANT);
	EXPECT_EQ(actor->tics, -1);
	actor->CallActivate(nullptr);
	EXPECT_FALSE(actor->flags2 & MF2_DORMANT);
	EXPECT_EQ(actor->curstate, Label(cls, "Active"));
	EXPECT_EQ(actor->tics, 3);

	// Dead monsters and non-monsters stay as they are.
	actor->health = 0;
	actor->CallDeactivate(nullptr);
	EXPECT_FALSE(actor->flags2 & MF2_DORMANT);
	actor->flags |= MF_ICECORPSE;
	actor->CallDeactivate(nullptr);
	EXPECT_TRUE(actor->flags2 & MF2_DORMANT);
	// Without ISMONSTER, activation leaves the actor dormant.
	actor->flags3 &= ~MF3_ISMONSTER;
	actor->CallActivate(nullptr);
	EXPECT_TRUE(actor->flags2 & MF2_DORMANT);
}

TEST_F(StatesTest, ConversationAnimations)
{
	PClassActor *cls = Class("Talker", {{.Label = "Spawn", .Frames = "TNT1 A 9", .Loop = true, .UseFlags = SUF_ACTOR},
	                                       {.Label = "Greetings", .Frames = "TNT1 B 3", .UseFlags = SUF_ACTOR},
	                                       {.Label = "No", .Frames = "TNT1 C 3", .UseFlags = SUF_ACTOR}});
	AActor *actor = SpawnOf(cls);
	struct Case
	{
		int kind;
		const char *label;
	} cases[] = {{0, "Greetings"}, {1, nullptr}, {2, "No"}, {3, nullptr}};
	for (const Case &c : cases)
	{
		actor->SetState(Label(cls, "Spawn"));
		actor->ConversationAnimation(c.kind);
		EXPECT_EQ(actor->curstate, c.label != nullptr ? Label(cls, c.label) : Label(cls, "Spawn")) << c.kind;
	}
}

} // namespace
