// The death of an actor on actors made in code in a one-room level: the
// corpse it leaves, the kill counts, frags with sprees and multikills and
// their status bar texts, a dying player's bookkeeping and the death state.

#include <gtest/gtest.h>

#include <climits>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "combat/p_deathmessages.h"
#include "combat/p_interaction.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_lnspec.h"
#include "network/b_bot.h"
#include "platform/d_gamecvars.h"
#include "player/d_player.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "statusbar/hudmessages.h"
#include "support/hud_harness.h"
#include "support/player_names.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "video/gi.h"

namespace
{

class DieTest : public TickTest
{
protected:
	// Runs before each case: the level is loaded first, one default skill is pushed so gameskill 0
	// names a real skill, and maptime is set to 1000 so frag and respawn times have a known base.
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		// Other cases' players may have died before.
		ResetDieState();
		level.maptime = 1000;
		// Registers the texts the death code looks up, with %k the killer and %o the victim;
		// ASpreeEndsAndTheSwitchesSilenceIt expects %p to become "his" for Bo.
		for (auto &text : std::vector<std::pair<const char *, const char *>>{{"SPREE5", "%k is on a spree over %o"},
		         {"SPREEOVER", "%k ended the spree of %o"}, {"SPREEKILLSELF", "%o ended %p own spree"},
		         {"MULTI2", "%k: two"}, {"MULTI3", "%k: three"}, {"TXT_FRAGLIMIT", "Enough frags."}})
			GStrings.SetString(text.first, text.second);
	}
	// Resets the shared state again so the next test, or one outside this fixture, does not see a
	// dead player or a deathmatch setting left from this one.
	void TearDown() override
	{
		ResetDieState();
		TickTest::TearDown();
	}

	// Players, playeringame, the dmflags, fraglimit and the level counters are globals that
	// outlive a case, so every field a death writes is put back to zero, live or off.
	static void ResetDieState()
	{
		SetServerVar(deathmatch, 0);
		dmflags2 = 0;
		fraglimit = 0;
		multiplayer = false;
		gameinfo.forcekillscripts = false;
		bglobal.BotCount = 0;
		for (player_t &player : players)
		{
			player.health = 0;
			player.killcount = player.fragcount = player.lastkilltime = 0;
			player.spreecount = player.multicount = 0;
			for (int &frag : player.frags)
				frag = 0;
			player.playerstate = EPlayerState::Live;
			player.camera = nullptr;
			player.cheats = 0;
			player.Bot = nullptr;
			player.respawn_time = 0;
		}
		for (bool &ingame : playeringame)
			ingame = false;
		level.maptime = 0;
		level.killed_monsters = 0;
	}

	// A monster of 100 health with a death for each way to die.
	static PClassActor *MonsterClass()
	{
		// The class is made once and kept under this name; later calls return the same class
		// rather than registering a second one.
		static FName name = NAME_None;
		return KeptClass(name, [] {
			PClassActor *cls = Class("DieMonster", {
			    {.Label = "Spawn", .Frames = "THNG A 100", .Loop = true},
			    {.Label = "Death", .Frames = "THNG B 5", .Stop = true},
			    {.Label = "Death.Fire", .Frames = "THNG C 5", .Stop = true},
			    {.Label = "Death.Extreme", .Frames = "THNG D 5", .Stop = true},
			    {.Label = "Death.Extreme.Fire", .Frames = "THNG E 5", .Stop = true},
			    {.Label = "GenericFreezeDeath", .Frames = "THNG F 5", .Stop = true},
			});
			// The defaults change every later spawn; MF_COUNTKILL and MF3_ISMONSTER make its death
			// count as a monster kill and make its death special eligible to run.
			AActor *defaults = Defaults(cls);
			defaults->health = 100;
			defaults->flags |= MF_SHOOTABLE | MF_SOLID | MF_COUNTKILL;
			defaults->flags3 |= MF3_ISMONSTER;
			return cls;
		});
	}

	AActor *Monster(double x = 0)
	{
		AActor *monster = Spawn(MonsterClass(), x, 0);
		// Health 0 gives CallDie a body that is exactly dead, neither alive nor below its gib
		// health; DeathStateTable overwrites it when it needs a gibbed body.
		monster->health = 0;
		return monster;
	}

	FState *Label(AActor *actor, std::vector<FName> names)
	{
		// Looks up a label path such as Death, Extreme, Fire on the actor's own class so the
		// result can be compared with curstate by pointer.
		return static_cast<PClassActor *>(actor->GetClass())->FindState(int(names.size()), names.data(), true);
	}

	// Player num's body, in the game.
	AActor *Player(int num, double x = 0)
	{
		// Each player's body is placed 64 units further along y by its number so two bodies never
		// start in the same spot.
		AActor *body = PlayerBody(x, 64 * num, num);
		body->flags |= MF_SHOOTABLE | MF_SOLID;
		body->health = 0;
		// Marks the slot as in the game; the frag and bookkeeping code is only exercised for
		// players that are present.
		playeringame[num] = true;
		players[num].health = 0;
		return body;
	}

	// The position in the named generator's buffer, used with DrawsSince to count how many values
	// a call drew.
	static int Index(const char *generator) { return FRandom::StaticFindRNG(generator)->GetIndex(); }
	// The values drawn since the index was before; the index wraps with the
	// generator's buffer.
	static int DrawsSince(const char *generator, int before)
	{
		const int size = FRandom::GetMinArraySize32();
		// The double modulo keeps the result in 0 to size - 1 when the index wrapped: with before
		// at size - 1 and the index now at 1, ((1 - (size - 1)) % size + size) % size gives 2.
		return ((Index(generator) - before) % size + size) % size;
	}

	static std::string Message(uint32_t id)
	{
		// Detaching removes the message from the bar, so a later check for the same id starts from
		// no message; an id with none gives an empty string.
		DHUDMessage *msg = StatusBar->DetachMessage(id);
		if (msg == nullptr)
			return "";
		std::string text = msg->SourceText;
		msg->Destroy();
		return text;
	}

	static int ScriptStarts(int type)
	{
		int count = 0;
		for (const std::string &line : StandInCalls())
			count += line.rfind("FBehavior::StaticStartTypedScripts(" + std::to_string(type) + ",", 0) == 0;
		return count;
	}
};

// The death state by damage type and how far below its gib health the body
// went, one row per rule.
TEST_F(DieTest, DeathStateTable)
{
	// One row per rule: the damage type and gib state going in, an optional tweak of victim or
	// shot, then the state, damage type and health expected after death.
	struct Case
	{
		const char *what;
		const char *type;
		bool gibbed;                      // health below the gib health at death
		std::function<void(AActor *victim, AActor *shot)> setup;
		std::vector<FName> state;
		const char *typeAfter;
		bool healthToGib;                 // health set to gib health - 1
	};
	const Case cases[] = {
	    {"plain", "None", false, nullptr, {NAME_Death}, "None", false},
	    {"by type", "Fire", false, nullptr, {NAME_Death, NAME_Fire}, "Fire", false},
	    {"extreme by type", "Fire", true, nullptr, {NAME_Death, NAME_Extreme, NAME_Fire}, "Fire", false},
	    {"extreme type", "Extreme", false, nullptr, {NAME_Death, NAME_Extreme}, "None", true},
	    {"gibbed", "None", true, nullptr, {NAME_Death, NAME_Extreme}, "None", false},
	    {"extreme shot", "None", false, [](AActor *, AActor *s) { s->flags4 |= MF4_EXTREMEDEATH; },
	        {NAME_Death, NAME_Extreme}, "None", true},
	    {"never extreme shot", "None", true, [](AActor *, AActor *s) { s->flags4 |= MF4_NOEXTREMEDEATH; },
	        {NAME_Death}, "None", false},
	    {"ice freezes", "Ice", false, nullptr, {NAME_GenericFreezeDeath}, "Ice", false},
	    {"ice, frozen only as extreme", "Ice", true, nullptr, {NAME_GenericFreezeDeath}, "Ice", false},
	    {"no ice death", "Ice", false, [](AActor *v, AActor *) { v->flags4 |= MF4_NOICEDEATH; }, {NAME_Death},
	        "None", false},
	    {"unknown type", "Acid", false, nullptr, {NAME_Death}, "None", false},
	    {"massacre keeps its type", "Massacre", false, nullptr, {NAME_Death}, "Massacre", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		AActor *victim = Monster();
		AActor *shot = Spawn(Class("DieShot"), -64, 0);
		// The gib health is read from the victim, so the rows stay right whatever the class
		// default is.
		const int gib = victim->GetGibHealth();
		// A gibbed body is 5 below its gib health; with gib health -100 that is -105, left as is
		// unless the row asks for gib health - 1.
		victim->health = c.gibbed ? gib - 5 : 0;
		victim->DamageType = FName(c.type);
		if (c.setup)
			c.setup(victim, shot);
		victim->CallDie(nullptr, shot);
		EXPECT_EQ(victim->curstate, Label(victim, c.state));
		EXPECT_EQ(victim->DamageType, FName(c.typeAfter));
		// For "extreme type" the body was at 0, goes to Death.Extreme, and its health is set to
		// gib - 1 so it counts as gibbed; with a gib health of -100 that is -101.
		EXPECT_EQ(victim->health, c.healthToGib ? gib - 1 : c.gibbed ? gib - 5 : 0);
	}
}

TEST_F(DieTest, ABarrelIsNeverFrozenAndWithoutADeathIsRemoved)
{
	// Has a freeze death but is not a monster; the test expects Ice to fall back to the plain
	// Death and the damage type to be cleared.
	PClassActor *barrel = Class("DieBarrel", {
	    {.Label = "Spawn", .Frames = "THNG A 100", .Loop = true},
	    {.Label = "Death", .Frames = "THNG B 5", .Stop = true},
	    {.Label = "GenericFreezeDeath", .Frames = "THNG F 5", .Stop = true},
	});
	AActor *frozen = Spawn(barrel, 0, 0);
	frozen->DamageType = NAME_Ice;
	frozen->CallDie(nullptr, nullptr);
	EXPECT_EQ(frozen->curstate, frozen->FindState(NAME_Death));
	EXPECT_EQ(frozen->DamageType, NAME_None);
	// Neither a monster nor raisable: no corpse.
	EXPECT_EQ(frozen->flags & MF_CORPSE, 0u);
	EXPECT_NE(frozen->flags6 & MF6_KILLED, 0u);

	// A class with no death state at all is expected to be removed from the level by CallDie.
	AActor *stateless = Spawn(Class("DieStateless"), 64, 0);
	stateless->CallDie(nullptr, nullptr);
	EXPECT_TRUE(Gone(stateless));
	AActor *hidden = Monster(128);
	// A body flagged MF_UNMORPHED is expected to be removed even though its class has a death
	// state.
	hidden->flags |= MF_UNMORPHED;
	hidden->CallDie(nullptr, nullptr);
	EXPECT_TRUE(Gone(hidden));
}

TEST_F(DieTest, TheDeathStateIsShortenedByADrawOnlyWhenItLastsMoreThanATic)
{
	// With 5 tics one value is drawn from "ActorDie" and the tics are cut by 0 to 3, leaving 2 to
	// 5; a 1-tic state draws nothing and stays at 1.
	for (int tics : {5, 1})
	{
		SCOPED_TRACE(tics);
		// The class name is reused in both rounds, each time with a different Death frame.
		PClassActor *cls = Class("DieShort", {
		    {.Label = "Spawn", .Frames = "THNG A 100", .Loop = true},
		    {.Label = "Death", .Frames = tics == 5 ? "THNG B 5" : "THNG B 1", .Stop = true},
		});
		AActor *victim = Spawn(cls, 0, 0);
		const int before = Index("ActorDie");
		victim->CallDie(nullptr, nullptr);
		EXPECT_EQ(DrawsSince("ActorDie", before), tics > 1 ? 1 : 0);
		EXPECT_LE(victim->tics, tics);
		EXPECT_GE(victim->tics, tics > 1 ? tics - 3 : 1);
	}
}

// A death state of zero tics that loops on itself ends in the state
// machine's error, not a hang.
TEST_F(DieTest, AZeroTicDeathLoopEnds)
{
	PClassActor *cls = Class("DieLooper", {
	    {.Label = "Spawn", .Frames = "THNG A 100", .Loop = true},
	    {.Label = "Death", .Frames = "THNG BC 0", .Loop = true},
	});
	AActor *victim = Spawn(cls, 0, 0);
	// The looping zero-tic frames make the state machine give up with a recoverable error instead
	// of spinning forever.
	EXPECT_THROW(victim->CallDie(nullptr, nullptr), CRecoverableError);
	// Everything before the death state was done.
	EXPECT_NE(victim->flags6 & MF6_KILLED, 0u);
	// DieLooper lacks MF_COUNTKILL, so no level kill is expected even though the death got as far
	// as the state change.
	EXPECT_EQ(level.killed_monsters, 0);
}

TEST_F(DieTest, TheBodyBecomesACorpseAndTheKillIsCounted)
{
	AActor *killer = Monster(64);
	AActor *victim = Monster();
	// These movement flags and the respawn invulnerability are set only to check that a death
	// clears them.
	victim->flags |= MF_FLOAT | MF_SKULLFLY | MF_NOGRAVITY;
	victim->effects |= FX_RESPAWNINVUL;
	victim->CallDie(killer, killer);
	// The body keeps MF_SOLID but loses MF_SHOOTABLE, and gains MF_DROPOFF so it can slide off
	// ledges.
	EXPECT_EQ(victim->flags & (MF_SHOOTABLE | MF_FLOAT | MF_SKULLFLY | MF_NOGRAVITY), 0u);
	EXPECT_NE(victim->flags & MF_DROPOFF, 0u);
	EXPECT_NE(victim->flags & MF_SOLID, 0u);
	EXPECT_NE(victim->flags & MF_CORPSE, 0u);
	EXPECT_NE(victim->flags6 & MF6_KILLED, 0u);
	EXPECT_EQ(victim->effects & FX_RESPAWNINVUL, 0);
	EXPECT_EQ(victim->target, killer);
	EXPECT_EQ(level.killed_monsters, 1);
	// A monster's kill goes to the single player.
	EXPECT_EQ(players[0].killcount, 1);

	// Each row changes one thing on a fresh monster and gives whether it becomes a corpse, keeps
	// MF_NOGRAVITY, and the level and player kill counts expected.
	struct Case
	{
		const char *what;
		std::function<void(AActor *)> setup;
		bool corpse, nogravity;
		int killed, credited;
	};
	const Case cases[] = {
	    {"floats on", [](AActor *v) { v->flags4 |= MF4_DONTFALL; v->flags |= MF_NOGRAVITY; }, true, true, 1, 1},
	    {"no corpse", [](AActor *v) { v->flags6 |= MF6_DONTCORPSE; }, false, false, 1, 1},
	    {"friendly", [](AActor *v) { v->flags |= MF_FRIENDLY; }, true, false, 0, 0},
	    {"not counted", [](AActor *v) { v->flags &= ~MF_COUNTKILL; }, true, false, 0, 0},
	    {"in a network game", [](AActor *) { multiplayer = true; }, true, false, 1, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// The counters and the network switch are cleared per row so each row's expectations start
		// from zero.
		level.killed_monsters = players[0].killcount = 0;
		multiplayer = false;
		AActor *one = Monster();
		c.setup(one);
		one->CallDie(killer, killer);
		EXPECT_EQ((one->flags & MF_CORPSE) != 0, c.corpse);
		EXPECT_EQ((one->flags & MF_NOGRAVITY) != 0, c.nogravity);
		EXPECT_EQ(level.killed_monsters, c.killed);
		EXPECT_EQ(players[0].killcount, c.credited);
	}
	// The last row may have left multiplayer on; the self-kill below is a single-player case.
	multiplayer = false;
	// A monster that kills itself is its own target, and its kill counts.
	level.killed_monsters = players[0].killcount = 0;
	AActor *self = Monster();
	self->CallDie(self, self);
	EXPECT_EQ(self->target, self);
	EXPECT_EQ(level.killed_monsters, 1);
	EXPECT_EQ(players[0].killcount, 1);
}

TEST_F(DieTest, KillScriptsStartForFlaggedOrForcedNonPlayers)
{
	struct Case
	{
		const char *what;
		int flags7;
		bool forced;
		int starts;
	};
	// A kill script starts when the victim has MF7_USEKILLSCRIPTS or the game forces them, and
	// MF7_NOKILLSCRIPTS refuses even a forced start.
	const Case cases[] = {
	    {"plain", 0, false, 0},
	    {"uses them", MF7_USEKILLSCRIPTS, false, 1},
	    {"forced", 0, true, 1},
	    {"forced but refused", MF7_NOKILLSCRIPTS, true, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		gameinfo.forcekillscripts = c.forced;
		AActor *victim = Monster();
		victim->flags7 |= c.flags7;
		// The call log is cleared so ScriptStarts counts only the starts from this death.
		HeardLog().Clear();
		victim->CallDie(nullptr, nullptr);
		EXPECT_EQ(ScriptStarts(SCRIPT_Kill), c.starts);
	}
	// A player's death never runs them.
	gameinfo.forcekillscripts = true;
	// The names are needed for a player death, which uses the player's name.
	FPlayerNames names({{"Ann", 1}});
	AActor *pawn = Player(0);
	HeardLog().Clear();
	pawn->CallDie(nullptr, nullptr);
	EXPECT_EQ(ScriptStarts(SCRIPT_Kill), 0);
}

TEST_F(DieTest, AMissileExplodesInsteadOfDying)
{
	AActor *missile = Monster();
	missile->flags |= MF_MISSILE;
	missile->CallDie(nullptr, nullptr);
	// A missile that "dies" explodes instead, so it is never flagged killed and never counted.
	EXPECT_EQ(missile->flags6 & MF6_KILLED, 0u);
	EXPECT_EQ(level.killed_monsters, 0);
}

// The special is a plain function pointer, so the replacement lambda cannot capture; it reaches
// the victim and its counter through these globals.
AActor *DieSpecialVictim;
int DieSpecialRuns;

TEST_F(DieTest, TheDeathSpecialRunsUnlessSwitchedOff)
{
	// A special that takes the dying body away: the death stops there.
	const int number = 132;
	// The table entry is global, so it is saved here and put back at the end of the test.
	const lnSpecFunc saved = LineSpecials[number];
	LineSpecials[number] = [](line_t *, AActor *, bool, int, int, int, int, int) {
		DieSpecialRuns++;
		if (DieSpecialVictim != nullptr)
			DieSpecialVictim->Destroy();
		return 1;
	};
	DieSpecialRuns = 0;
	AActor *victim = Monster();
	victim->special = number;
	DieSpecialVictim = victim;
	victim->CallDie(nullptr, nullptr);
	EXPECT_EQ(DieSpecialRuns, 1);
	// Once the special destroys the body, the rest of the death is skipped, which is why no kill
	// is counted.
	EXPECT_TRUE(Gone(victim));
	EXPECT_EQ(level.killed_monsters, 0);

	// With no victim set the special only counts, so the bodies below survive and their runs can
	// be compared.
	DieSpecialVictim = nullptr;
	struct Case
	{
		const char *what;
		int activation;
		bool item, monster;
		int runs;
	};
	// The special runs for a monster unless the activation value 0x40 is set; an MF_SPECIAL item
	// runs it only while it is also a monster.
	const Case cases[] = {
	    {"monster", 0, false, true, 1},
	    {"switched off", 0x40, false, true, 0},
	    {"an item", 0, true, false, 0},
	    {"an item that is a monster", 0, true, true, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		DieSpecialRuns = 0;
		AActor *kept = Monster();
		kept->special = number;
		kept->activationtype = c.activation;
		if (c.item)
			kept->flags |= MF_SPECIAL;
		if (!c.monster)
			kept->flags3 &= ~MF3_ISMONSTER;
		kept->CallDie(nullptr, nullptr);
		EXPECT_EQ(DieSpecialRuns, c.runs);
		EXPECT_FALSE(Gone(kept));
	}
	LineSpecials[number] = saved;
}

TEST_F(DieTest, ADyingPlayersBookkeeping)
{
	FPlayerNames names({{"Ann", 1}, {"Bo", 0}});
	AActor *pawn = Player(0);
	// Set to show that a death clears the player's extra light.
	players[0].extralight = 3;
	HeardLog().Clear();
	pawn->CallDie(nullptr, nullptr);
	EXPECT_EQ(players[0].playerstate, EPlayerState::Dead);
	// Respawn is allowed 35 tics after death: maptime 1000 + 35 = 1035.
	EXPECT_EQ(players[0].respawn_time, 1035);
	// With no killer the death is scored as the player's own frag: frags[0] rises to 1 and
	// fragcount falls to -1.
	EXPECT_EQ(players[0].frags[0], 1);
	EXPECT_EQ(players[0].fragcount, -1);
	EXPECT_EQ(players[0].extralight, 0);
	EXPECT_EQ(pawn->flags & MF_SOLID, 0u);
	EXPECT_NE(pawn->flags & MF_CORPSE, 0u);
	EXPECT_EQ(ScriptStarts(SCRIPT_Death), 1);
	const std::vector<std::string> calls = StandInCalls();
	// Builds the log line the death-script start is expected to leave: script type, the dying
	// body, always true, argument 0, false.
	const std::string start =
	    StandInCall("FBehavior::StaticStartTypedScripts", int(SCRIPT_Death), pawn, true, 0, false).GetChars();
	EXPECT_NE(std::find(calls.begin(), calls.end(), start), calls.end());
	// Without a death state of its own the player keeps its state.
	EXPECT_FALSE(Gone(pawn));
}

TEST_F(DieTest, BotsForgetADeadPlayer)
{
	FPlayerNames names({{"Ann", 1}, {"Bo", 0}});
	AActor *pawn = Player(0);
	AActor *other = Player(1, 64);
	// Both bots are made by hand so the test can set a hunter's target and read the dying bot's
	// respawn delay.
	auto *own = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	auto *hunter = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	players[0].Bot = own;
	players[1].Bot = hunter;
	hunter->enemy = pawn;
	hunter->dest = pawn;
	bglobal.BotCount = 2;
	players[0].spreecount = 7;
	players[0].multicount = 2;
	const int before = Index("BotRespawn");
	// Player 1's body kills player 0; the dying bot draws once from "BotRespawn" and gets a delay
	// between 38 and 52.
	pawn->CallDie(other, other);
	EXPECT_EQ(DrawsSince("BotRespawn", before), 1);
	EXPECT_GE(own->respawn, 38);
	EXPECT_LE(own->respawn, 52);
	// Every bot that hunted or headed for the dead body forgets it.
	EXPECT_EQ(hunter->enemy, nullptr);
	EXPECT_EQ(hunter->dest, nullptr);
	EXPECT_EQ(players[0].spreecount, 0);
	EXPECT_EQ(players[0].multicount, 0);
	// The bot pointers are cleared before destroying so no player slot keeps a pointer to a
	// destroyed bot.
	players[0].Bot = players[1].Bot = nullptr;
	own->Destroy();
	hunter->Destroy();
}

class FragTest : public DieTest
{
protected:
	// Deathmatch in a network game, with player 0's body as killer and player 1's as victim, and a
	// status bar so spree and multikill messages have somewhere to go.
	void SetUp() override
	{
		DieTest::SetUp();
		SetServerVar(deathmatch, 1);
		multiplayer = true;
		Killer = Player(0);
		Victim = Player(1, 64);
		// Player 0 watches through its own body; that camera is set along with the bar.
		players[0].camera = Killer;
		Hud = std::make_unique<FHudHarness>(320, 200);
		Hud->MakeBar();
	}
	void TearDown() override
	{
		Hud.reset();
		// The message switches are globals the cases turn off, so they are switched back on here.
		cl_showsprees = true;
		cl_showmultikills = true;
		DieTest::TearDown();
	}

	// Ann is player 0 and Bo player 1; the second number selects the form %p takes.
	FPlayerNames Names{{"Ann", 1}, {"Bo", 0}};
	std::unique_ptr<FHudHarness> Hud;
	AActor *Killer = nullptr;
	AActor *Victim = nullptr;

	void Kill()
	{
		// The previous CallDie left MF6_KILLED on the body; clearing it lets the same victim be
		// killed again and scored again.
		Victim->flags6 &= ~MF6_KILLED;
		Victim->CallDie(Killer, Killer);
	}
};

TEST_F(FragTest, AFragAndItsSpree)
{
	// One more kill brings the spree to 5, the count that has the SPREE5 text.
	players[0].spreecount = 4;
	Kill();
	EXPECT_EQ(players[0].frags[1], 1);
	EXPECT_EQ(players[0].fragcount, 1);
	EXPECT_EQ(players[0].spreecount, 5);
	// A frag is not a monster kill, so killcount stays 0 for a victim without MF_COUNTKILL.
	EXPECT_EQ(players[0].killcount, 0);
	DHUDMessage *msg = StatusBar->DetachMessage(SpreeMessageId);
	ASSERT_NE(msg, nullptr);
	EXPECT_STREQ(msg->SourceText, "Ann is on a spree over Bo");
	// The spree text is shown at 0.2 of the screen height in colour 9.
	EXPECT_EQ(msg->Top, 0.2f);
	EXPECT_EQ(msg->TextColor, EColorRange(9));
	msg->Destroy();
	// The sixth says nothing.
	Kill();
	EXPECT_EQ(Message(SpreeMessageId), "");
	// The two message ids are fixed values, so other code can detach these messages by id.
	EXPECT_EQ(SpreeMessageId, 0x5250534Bu);
	EXPECT_EQ(MultikillMessageId, 0x4C494B4Du);
}

TEST_F(FragTest, ASpreeEndsAndTheSwitchesSilenceIt)
{
	// The victim's spree of 7 ends with this death, giving the SPREEOVER text.
	players[1].spreecount = 7;
	Kill();
	EXPECT_EQ(Message(SpreeMessageId), "Ann ended the spree of Bo");
	cl_showsprees = false;
	players[1].spreecount = 7;
	Kill();
	EXPECT_EQ(Message(SpreeMessageId), "");
	cl_showsprees = true;
	// A spree of the victim's own ends with its own text.
	Killer = Victim;
	players[1].spreecount = 5;
	Kill();
	EXPECT_EQ(Message(SpreeMessageId), "Bo ended his own spree");
	EXPECT_EQ(players[1].fragcount, -1);
}

TEST_F(FragTest, KillsCloseTogetherAreAMultikill)
{
	// The last kill was 105 tics ago at maptime 1000, close enough for the count to go from 1 to 2
	// and the MULTI2 text to show.
	players[0].lastkilltime = 1000 - 105;
	players[0].multicount = 1;
	Kill();
	EXPECT_EQ(players[0].multicount, 2);
	EXPECT_EQ(Message(MultikillMessageId), "Ann: two");
	// A gap of 106 tics is too long: the count restarts at 1, no text, and lastkilltime becomes
	// 1000.
	players[0].lastkilltime = 1000 - 106;
	Kill();
	EXPECT_EQ(players[0].multicount, 1);
	EXPECT_EQ(Message(MultikillMessageId), "");
	EXPECT_EQ(players[0].lastkilltime, 1000);
	// With the switch off the count still rises to 2; only the message is silenced.
	cl_showmultikills = false;
	Kill();
	EXPECT_EQ(players[0].multicount, 2);
	EXPECT_EQ(Message(MultikillMessageId), "");
	cl_showmultikills = true;
}

TEST_F(FragTest, FragRules)
{
	// At the level's first tic nothing is scored.
	level.maptime = 0;
	// MF_COUNTKILL is set only for this first kill so the monster kill count shows it is still
	// counted at maptime 0 while frags are not.
	Victim->flags |= MF_COUNTKILL;
	Kill();
	EXPECT_EQ(players[0].frags[1], 0);
	EXPECT_EQ(players[0].fragcount, 0);
	EXPECT_EQ(players[0].killcount, 1);
	level.maptime = 1000;
	Victim->flags &= ~MF_COUNTKILL;
	// The victim pays for it too.
	dmflags2 = DF2_LOSE_FRAG;
	Kill();
	EXPECT_EQ(players[1].fragcount, -1);
	EXPECT_EQ(players[0].fragcount, 1);
	dmflags2 = 0;
	// Counters wrap as on the 32-bit machine.
	players[0].fragcount = INT_MAX;
	players[0].frags[1] = INT_MAX;
	players[0].spreecount = 255;
	Kill();
	EXPECT_EQ(players[0].fragcount, INT_MIN);
	EXPECT_EQ(players[0].frags[1], INT_MIN);
	EXPECT_EQ(players[0].spreecount, 0);
	// A killer whose player has left still scores.
	playeringame[0] = false;
	players[0].fragcount = 0;
	Kill();
	EXPECT_EQ(players[0].fragcount, 1);
}

TEST_F(FragTest, TheFragLimitEndsTheLevel)
{
	// The first kill leaves the count at 1 with no exit; the second reaches 2, prints
	// TXT_FRAGLIMIT and uses the normal exit.
	fraglimit = 2;
	FPrintCapture printed;
	Kill();
	EXPECT_EQ(level.flags3 & LEVEL3_EXITNORMALUSED, 0u);
	Kill();
	EXPECT_NE(printed.Text().find("Enough frags."), std::string::npos);
	EXPECT_NE(level.flags3 & LEVEL3_EXITNORMALUSED, 0u);
}

} // namespace
