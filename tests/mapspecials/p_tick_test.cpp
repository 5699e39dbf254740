// The play tic: the order of its steps as the call log shows them, the
// gates that hold or thin a tic, and the deathmatch time limit.

#include "mapspecials/p_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actors/states.h"
#include "combat/p_effects.h"
#include "combat/p_interaction.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_blockmap.h"
#include "maploader/r_defs.h"
#include "menu/menu.h"
#include "network/b_bot.h"
#include "objects/objects_testing.h"
#include "platform/d_gamecvars.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "program/d_display.h"
#include "scripting/vm/events_testing.h"
#include "statusbar/sbar.h"
#include "support/net_command_runner.h"
#include "support/particle_redraw.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

// A bar whose tick shows in the call log, with whether the renderer may
// interpolate at that moment.
class TickRecordingBar : public DBaseStatusBar
{
public:
	void Tick() override
	{
		const bool carried = level.sectorScrolls.Size() > 0 && level.sectorScrolls[0].X != 0;
		StandInLog.Record("StatusBar::Tick", r_NoInterpolate, carried);
	}
};

// A floor that moved since the last tic, and a portal point of the view's
// path: the tic's first step takes the floor's height as the start of the
// tic, and the path is forgotten once the tic runs on.
struct TickInterpolationProbe
{
	sector_t Sector;
	DSectorPlaneInterpolation *Floor;

	TickInterpolationProbe()
	{
		Sector.floorplane.set(0., 0., 1., 0.);
		Floor = static_cast<DSectorPlaneInterpolation *>(Sector.SetInterpolation(SLOT_FloorHeight, false));
		Sector.floorplane.D = -8.;
		R_ClearInterpolationPath();
		R_AddInterpolationPoint({DVector3(1., 2., 0.), DAngle(0.)});
	}
	~TickInterpolationProbe()
	{
		interpolator.ClearInterpolations();
		R_ClearInterpolationPath();
	}
	bool Snapshotted() const { return Floor->oldheight == -8.; }
};

// deathmatch is latched: a plain assignment waits for the next game.
void TickSetCVars(int dm, float minutes)
{
	UCVarValue value;
	value.AsInt = dm;
	deathmatch.ForceSet(value, CVT_Int);
	SetServerVar(timelimit, minutes);
}

// What a player's tic leaves in the call log: the sector every body stands
// in hurts on every tic, which names the body.
std::vector<std::string> ExpectThink(int player)
{
	return {ExpectCall("P_DamageMobj", static_cast<AActor *>(players[player].mo), nullptr, nullptr, 1,
	    FName("TickSlime"), 0, DAngle(0.))};
}

// The live particles and the tics the oldest has left, noted in the call
// log: where the particles' tic and the actors' effects fall among the
// steps that note their turn.
void TickNoteParticles()
{
	int live = 0;
	int oldestTics = -1;
	for (uint16_t i = ActiveParticles; i != NO_PARTICLE; i = Particles[i].NextInPool)
	{
		live++;
		oldestTics = Particles[i].TicsLeft;
	}
	StandInLog.Record("Particles", live, oldestTics);
}

void (*TickOuterDamageObserver)(AActor *, AActor *, AActor *, int, FName, int, DAngle);

// A player's tic ends with the damage of its sector; the particles are
// noted right after it.
void TickDamageThenParticles(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags,
    DAngle angle)
{
	TickOuterDamageObserver(target, inflictor, source, damage, mod, flags, angle);
	TickNoteParticles();
}

class TickTest : public eventtest::EventsTest
{
protected:
	void SetUp() override
	{
		EnsureClassesRegistered();
		KeepCompiledHandlers();
		eventtest::EventsTest::SetUp();
		ResetWorldStandIns();
		SavedPaused = paused;
		SavedNetgame = netgame;
		SavedGamestate = gamestate;
		SavedWipe = wipegamestate;
		SavedMenu = menuactive;
		SavedConsole = ConsoleState;
		SavedDemoPlay = demoplayback;
		SavedDemoRecord = demorecording;
		SavedConsoleplayer = consoleplayer;
		SavedLevelFlags2 = level.flags2;
		SavedTime = level.time;
		SavedMaptime = level.maptime;
		SavedTotaltime = level.totaltime;
		SavedStatusBar = StatusBar;
		SavedDeathmatch = *deathmatch;
		SavedTimelimit = *timelimit;
		SavedAction = gameaction;

		StatusBar = nullptr;
		ResetTickState();
		GiveBodies();
	}

	// Every player gets a body that stands on the floor of a sector of its
	// own and is on no ticked list: the play tic's player step runs it, and
	// nothing else does.
	void GiveBodies()
	{
		BodySector.floorplane.set(0., 0., 1., 0.);
		BodySector.ceilingplane.set(0., 0., -1., 128.);
		BodySector.damageamount = 1;
		BodySector.damageinterval = 1;
		BodySector.damagetype = FName("TickSlime");
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			auto *body = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
			body->ChangeStatNum(10);
			body->Sector = &BodySector;
			body->floorz = 0;
			body->ceilingz = 128;
			body->floorterrain = i;
			body->FallingScreamMinSpeed = 1;
			body->FallingScreamMaxSpeed = 2;
			body->player = &players[i];
			body->SetTag(("body " + std::to_string(i)).c_str());
			players[i].mo = body;
			players[i].crouchfactor = 1;
			players[i].air_finished = INT32_MAX;
		}
	}

	// A single-player game in a level, after its first tic, nothing frozen.
	void ResetTickState()
	{
		paused = 0;
		netgame = false;
		gamestate = wipegamestate = InLevel;
		menuactive = 0;
		ConsoleState = CON_RAISED;
		demoplayback = demorecording = false;
		consoleplayer = 0;
		level.flags2 = 0;
		level.time = 10;
		level.maptime = 5;
		level.totaltime = 100;
		TickSetCVars(0, 0.f);
		gameaction = EGameAction::Nothing;
		bglobal.Freeze = bglobal.FreezePending = false;
		for (player_t &player : players)
		{
			player.viewz = 41;
			player.timefreezer = 0;
			player.Bot = nullptr;
		}
		for (bool &ingame : playeringame)
			ingame = false;
		playeringame[0] = true;
		HeardLog().Clear();
	}

	void TearDown() override
	{
		if (TickOuterDamageObserver != nullptr)
			DamageTestHooks.Observer = TickOuterDamageObserver;
		TickOuterDamageObserver = nullptr;
		for (player_t &player : players)
			player.camera = nullptr;
		rejectmatrix = SavedReject;
		if (Bar != nullptr)
			Bar->Destroy();
		Bar = nullptr;
		DThinker::DestroyAllThinkers();
		static const player_t blank;
		for (player_t &player : players)
			player = blank;
		for (player_t &player : players)
		{
			player.viewz = 0;
			player.timefreezer = 0;
			player.Bot = nullptr;
		}
		bglobal.Freeze = bglobal.FreezePending = false;
		paused = SavedPaused;
		netgame = SavedNetgame;
		gamestate = SavedGamestate;
		wipegamestate = SavedWipe;
		menuactive = SavedMenu;
		ConsoleState = SavedConsole;
		demoplayback = SavedDemoPlay;
		demorecording = SavedDemoRecord;
		consoleplayer = SavedConsoleplayer;
		level.flags2 = SavedLevelFlags2;
		level.time = SavedTime;
		level.maptime = SavedMaptime;
		level.totaltime = SavedTotaltime;
		level.sectorScrolls.Clear();
		StatusBar = SavedStatusBar;
		TickSetCVars(SavedDeathmatch, SavedTimelimit);
		gameaction = SavedAction;
		ResetWorldStandIns();
		eventtest::EventsTest::TearDown();
		RestoreCompiledHandlers();
	}

	// When a test of this program has compiled the engine archive before,
	// the handler base classes hold the compiled callbacks. The test
	// handlers take their place for the test and give it back after.
	void KeepCompiledHandlers()
	{
		PClass *base = RUNTIME_CLASS(DStaticEventHandler);
		KeptBaseTable = base->VirtualTable;
		KeptMapTable = RUNTIME_CLASS(DEventHandler)->VirtualTable;
		for (int i = 0; i < eventtest::CallbackCount; i++)
		{
			KeptSlots.push_back(*eventtest::BaseSlot(i));
			PSymbol *symbol = base->TypeSymbols.FindSymbol(FName(eventtest::CallbackNames[i]), false);
			if (symbol != nullptr)
			{
				// Taken out without being deleted: it goes back afterwards.
				base->TypeSymbols.Entries.Remove(symbol->Ident);
				KeptSymbols.push_back(symbol);
			}
		}
	}

	void RestoreCompiledHandlers()
	{
		PClass *base = RUNTIME_CLASS(DStaticEventHandler);
		for (PSymbol *symbol : KeptSymbols)
			base->TypeSymbols.AddSymbol(symbol);
		for (int i = 0; i < eventtest::CallbackCount; i++)
			*eventtest::BaseSlot(i) = KeptSlots[i];
		base->VirtualTable = KeptBaseTable;
		RUNTIME_CLASS(DEventHandler)->VirtualTable = KeptMapTable;
	}

	// A status bar, a thinker and a script handler that note their turn.
	void Observers()
	{
		Bar = new TickRecordingBar;
		StatusBar = Bar;
		auto *thinker = new DTestThinker(STAT_DEFAULT);
		thinker->OnTick = [](DTestThinker *) {
			const bool cleared = level.sectorScrolls.Size() > 0 && level.sectorScrolls[0].X == 0;
			StandInLog.Record("Thinker::Tick", r_NoInterpolate, cleared);
		};
		// A carry of the last tic: the level's own tick clears it after the
		// bar's tick and before the thinkers'.
		level.sectorScrolls.Resize(1);
		level.sectorScrolls[0] = DVector2(3, 3);
		eventtest::OnCall = [](const std::string &callback, void *) {
			if (callback == "WorldTick")
				StandInLog.Record("E_WorldTick");
		};
		ASSERT_TRUE(E_RegisterHandler(Create(Derive(true, {}, {"WorldTick"}))));
		HeardLog().Clear();
	}

	std::vector<int> Counters() const { return {level.time, level.maptime, level.totaltime}; }

	// A particle of 100 tics, and an actor, the console player's camera,
	// showing its respawn sparkles: three new particles at the end of every
	// tic that runs the actors' effects.
	void WatchParticles()
	{
		rejectmatrix = nullptr;
		Pool.Restart();
		P_SpawnParticle(DVector3(0, 0, 8), DVector3(), DVector3(), 0xffffff, 1, 100, 2, 0, 0);
		if (Sparkler == nullptr)
		{
			// Idle in its own tic, as the body a morphed player left is.
			static FState idle;
			Sparkler = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
			Sparkler->curstate = &idle;
			Sparkler->flags |= MF_UNMORPHED;
			Sparkler->effects = FX_RESPAWNINVUL;
		}
		for (player_t &player : players)
			player.camera = nullptr;
		players[consoleplayer].camera = Sparkler;
	}
	// Notes the particles from the player step on, and at the thinkers' turn.
	void NoteParticles()
	{
		TickOuterDamageObserver = DamageTestHooks.Observer;
		DamageTestHooks.Observer = TickDamageThenParticles;
		auto *thinker = new DTestThinker(STAT_DEFAULT);
		thinker->OnTick = [](DTestThinker *) { TickNoteParticles(); };
	}
	// The particle's tic ran once and the effects added their sparkles,
	// new and not yet aged.
	static bool ParticlesAndEffectsRan()
	{
		const std::vector<std::string> made = FParticleRedraw::Made();
		if (made.size() != 4u)
			return false;
		if (made[0].find(" tics 99 ") == std::string::npos)
			return false;
		for (size_t i = 1; i < made.size(); i++)
		{
			if (made[i].find(" tics 16 ") == std::string::npos)
				return false;
		}
		return true;
	}

	TickRecordingBar *Bar = nullptr;
	uint8_t *SavedReject = rejectmatrix;
	AActor *Sparkler = nullptr;
	FParticleRedraw Pool;
	sector_t BodySector;
	TArray<VMFunction *> KeptBaseTable, KeptMapTable;
	std::vector<VMNativeFunction *> KeptSlots;
	std::vector<PSymbol *> KeptSymbols;

	int SavedPaused, SavedGamestate, SavedWipe, SavedMenu, SavedConsole, SavedConsoleplayer;
	bool SavedNetgame, SavedDemoPlay, SavedDemoRecord;
	uint32_t SavedLevelFlags2;
	int SavedTime, SavedMaptime, SavedTotaltime;
	DBaseStatusBar *SavedStatusBar;
	int SavedDeathmatch;
	float SavedTimelimit;
	EGameAction SavedAction;
};

} // namespace

TEST_F(TickTest, OrdinaryTicRunsEveryStepInOrder)
{
	playeringame[2] = true;
	Observers();
	WatchParticles();
	NoteParticles();
	r_NoInterpolate = true;
	// The layers' new tic shows in a layer of a player in the game.
	auto *layer = new DPSprite(&players[2], nullptr, 5);
	layer->processPending = false;
	layer->x = 4;
	TickInterpolationProbe probe;
	P_Ticker();
	EXPECT_TRUE(layer->processPending);
	EXPECT_EQ(layer->oldx, 4.);
	players[2].DestroyPSprites();
	EXPECT_TRUE(probe.Snapshotted());
	EXPECT_EQ(PortalPathPoints.Size(), 0u);
	// The particles' tic runs before the players' (each player's tic sees
	// the particle aged), the effects after the thinkers (which see no
	// sparkles yet) and after the particles' tic (the sparkles are new).
	const std::string aged = ExpectCall("Particles", 1, 99);
	std::vector<std::string> expected = {
	    ExpectCall("S_ResumeSound", false),
	    ExpectCall("P_ResetSightCounters", false),
	};
	for (int player : {0, 2})
	{
		const std::vector<std::string> think = ExpectThink(player);
		expected.insert(expected.end(), think.begin(), think.end());
		expected.push_back(aged);
	}
	for (const char *step : {"E_WorldTick", "StatusBar::Tick", "Thinker::Tick"})
	{
		if (strcmp(step, "E_WorldTick") == 0)
			expected.push_back(ExpectCall(step));
		else
			expected.push_back(ExpectCall(step, false, true));
	}
	expected.push_back(aged);
	EXPECT_EQ(StandInCalls(), expected);
	EXPECT_TRUE(ParticlesAndEffectsRan());
	EXPECT_EQ(Counters(), (std::vector<int>{11, 6, 101}));
	EXPECT_FALSE(r_NoInterpolate);
}

TEST_F(TickTest, WithoutStatusBarTheTicRunsOn)
{
	StatusBar = nullptr;
	WatchParticles();
	P_Ticker();
	EXPECT_TRUE(ParticlesAndEffectsRan()) << "the tic ran to its end";
	EXPECT_EQ(Counters(), (std::vector<int>{11, 6, 101}));
}

TEST_F(TickTest, PausedGameOnlySnapshotsInterpolations)
{
	Observers();
	WatchParticles();
	const std::vector<std::string> particles = FParticleRedraw::Made();
	paused = 1;
	r_NoInterpolate = false;
	TickInterpolationProbe probe;
	P_Ticker();
	EXPECT_TRUE(probe.Snapshotted());
	EXPECT_EQ(FParticleRedraw::Made(), particles) << "no particle moved or was made";
	EXPECT_EQ(PortalPathPoints.Size(), 1u) << "the path stays for the tic that has not run";
	EXPECT_TRUE(StandInCalls().empty());
	EXPECT_EQ(Counters(), (std::vector<int>{10, 5, 100}));
	EXPECT_TRUE(r_NoInterpolate);
	EXPECT_EQ(level.sectorScrolls[0].X, 3);
}

// The menu-pause rule, one condition changed per row from a single-player
// game with a pausing menu open after the first tic.
TEST_F(TickTest, MenuPauseRule)
{
	struct Case
	{
		const char *What;
		std::function<void()> Change;
		bool Held;
		bool SfxOnly;
	} cases[] = {
	    {"pausing menu", [] {}, true, true},
	    {"menu pausing the music too", [] { level.flags2 = LEVEL2_PAUSEMUSICINMENUS; }, true, false},
	    {"network game", [] { netgame = true; }, false, true},
	    {"title level", [] { gamestate = wipegamestate = TitleLevel; }, false, true},
	    {"no menu", [] { menuactive = 0; }, false, true},
	    {"menu that lets play go on", [] { menuactive = 3; }, false, true},
	    {"menu state 2", [] { menuactive = 2; }, true, true},
	    {"console down", [] { menuactive = 0, ConsoleState = CON_LOWERED; }, true, true},
	    {"console falling", [] { menuactive = 0, ConsoleState = CON_LOWERING; }, true, true},
	    {"console rising", [] { menuactive = 0, ConsoleState = CON_RAISING; }, false, true},
	    {"demo playing", [] { demoplayback = true; }, false, true},
	    {"demo recording", [] { demorecording = true; }, false, true},
	    {"first tic of the level", [] { players[0].viewz = double(FLT_MAX); }, false, true},
	    {"other player's view not set up", [] { players[1].viewz = double(FLT_MAX); }, true, true},
	    {"console player 1 not set up", [] { consoleplayer = 1, players[1].viewz = double(FLT_MAX); }, false,
	        true},
	    {"just below the marker", [] { players[0].viewz = double(std::nextafter(FLT_MAX, 0.f)); }, true, true},
	    {"wipe pending", [] { wipegamestate = Intermission; }, false, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.What);
		ResetTickState();
		menuactive = 1;
		c.Change();
		EXPECT_EQ(P_CheckTickerPaused(), c.Held);
		const std::vector<std::string> paused = {ExpectCall("S_PauseSound", c.SfxOnly, false)};
		EXPECT_EQ(StandInCalls(), c.Held ? paused : std::vector<std::string>{});

		HeardLog().Clear();
		WatchParticles();
		const std::vector<std::string> particles = FParticleRedraw::Made();
		TickInterpolationProbe probe;
		P_Ticker();
		EXPECT_TRUE(probe.Snapshotted());
		EXPECT_EQ(PortalPathPoints.Size(), c.Held ? 1u : 0u);
		if (c.Held)
		{
			const std::vector<std::string> held = {paused[0]};
			EXPECT_EQ(StandInCalls(), held);
			EXPECT_EQ(FParticleRedraw::Made(), particles);
			EXPECT_EQ(Counters(), (std::vector<int>{10, 5, 100}));
			EXPECT_TRUE(r_NoInterpolate);
		}
		else
		{
			EXPECT_TRUE(ParticlesAndEffectsRan());
			EXPECT_EQ(Counters(), (std::vector<int>{11, 6, 101}));
		}
	}
}

TEST_F(TickTest, FreezeToggleWaitsForAFourthTic)
{
	level.maptime = 1;
	bglobal.FreezePending = true;
	std::vector<bool> frozenAfter;
	for (int tic = 0; tic < 5; tic++)
	{
		P_Ticker();
		frozenAfter.push_back(bglobal.Freeze);
		if (level.maptime <= 4)
		{
			EXPECT_TRUE(bglobal.FreezePending) << "maptime " << level.maptime;
		}
	}
	// The tics ran at maptime 1, 2, 3, 4 and 5: the flip comes on 4.
	EXPECT_EQ(frozenAfter, (std::vector<bool>{false, false, false, true, true}));
	EXPECT_FALSE(bglobal.FreezePending);

	// A second request turns the freeze off again on the next boundary.
	bglobal.FreezePending = true;
	level.maptime = 8;
	P_Ticker();
	EXPECT_FALSE(bglobal.Freeze);
	EXPECT_FALSE(bglobal.FreezePending);
}

TEST_F(TickTest, TimeFreezerOfAPlayerInTheGameKeepsSoundPaused)
{
	struct Case
	{
		const char *What;
		bool InGame;
		int Freezer;
		bool Resumed;
	} cases[] = {
	    {"no freezer", true, 0, true},
	    {"freezer in the game", true, 35, false},
	    {"negative count", true, -1, false},
	    {"freezer of an empty slot", false, 35, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.What);
		HeardLog().Clear();
		playeringame[5] = c.InGame;
		players[5].timefreezer = c.Freezer;
		P_Ticker();
		const std::vector<std::string> calls = StandInCalls();
		const bool resumed = std::find(calls.begin(), calls.end(), ExpectCall("S_ResumeSound", false)) != calls.end();
		EXPECT_EQ(resumed, c.Resumed);
	}
}

// With the bots frozen a live bot does not think; a destroyed one no longer
// counts and its player thinks.
TEST_F(TickTest, FrozenTicsSkipBotsAndTimedRules)
{
	struct Case
	{
		const char *What;
		bool BotFreeze;
		uint32_t Flags2;
		std::vector<int> Thinking;
		bool Effects;
	} cases[] = {
	    {"nothing frozen", false, 0, {0, 1, 2, 3}, true},
	    {"bots frozen", true, 0, {1, 2, 3}, false},
	    {"level frozen", false, LEVEL2_FROZEN, {0, 1, 2, 3}, false},
	    {"both", true, LEVEL2_FROZEN, {1, 2, 3}, false},
	};
	Observers();
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.What);
		ResetTickState();
		for (int i = 0; i < 4; i++)
			playeringame[i] = true;
		// Slot 0: a live bot. Slot 1: a bot destroyed through its player's
		// link. Slot 2: a bot destroyed while the link was kept. Slot 3: no bot.
		auto *live = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
		live->player = &players[0];
		players[0].Bot = live;
		auto *gone = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
		gone->player = &players[1];
		players[1].Bot = gone;
		gone->Destroy();
		auto *kept = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
		kept->Destroy();
		players[2].Bot = kept;
		HeardLog().Clear();
		bglobal.Freeze = c.BotFreeze;
		level.flags2 = c.Flags2;
		WatchParticles();

		P_Ticker();
		const std::vector<std::string> calls = StandInCalls();
		std::vector<int> thinking;
		for (int i = 0; i < 4; i++)
		{
			if (std::find(calls.begin(), calls.end(), ExpectThink(i).back()) != calls.end())
				thinking.push_back(i);
		}
		EXPECT_EQ(thinking, c.Thinking);
		EXPECT_EQ(players[0].Bot, live);
		EXPECT_EQ(players[1].Bot, nullptr);
		if (c.BotFreeze)
		{
			EXPECT_EQ(players[2].Bot, nullptr);
		}
		EXPECT_NE(std::find(calls.begin(), calls.end(), ExpectCall("Thinker::Tick", false, true)), calls.end());
		// Either freeze holds the particle as it was and runs no effects.
		if (c.Effects)
		{
			EXPECT_TRUE(ParticlesAndEffectsRan());
		}
		else
		{
			const std::vector<std::string> made = FParticleRedraw::Made();
			ASSERT_EQ(made.size(), 1u);
			EXPECT_NE(made[0].find(" tics 100 "), std::string::npos) << made[0];
		}
		EXPECT_EQ(Counters(), (std::vector<int>{11, 6, 101}));
		players[0].Bot = nullptr;
		live->Destroy();
	}
}

// The counters are 32-bit registers: they wrap instead of overflowing.
TEST_F(TickTest, CountersWrapAt32Bits)
{
	level.time = INT32_MAX;
	level.maptime = -1;
	level.totaltime = INT32_MIN;
	P_Ticker();
	EXPECT_EQ(Counters(), (std::vector<int>{INT32_MIN, 0, INT32_MIN + 1}));
}

TEST_F(TickTest, TimeLimitEndsADeathmatchLevel)
{
	struct Case
	{
		const char *What;
		int Deathmatch;
		float Minutes;
		int Maptime;
		bool Exits;
	} cases[] = {
	    {"half a minute, before", 1, 0.5f, 1049, false},
	    {"half a minute, at", 1, 0.5f, 1050, true},
	    {"half a minute, later", 1, 0.5f, 5000, true},
	    {"0.01 is below 21 tics", 1, 0.01f, 19, false},
	    {"0.01 at 20", 1, 0.01f, 20, true},
	    {"no deathmatch", 0, 0.5f, 5000, false},
	    {"cooperative value 2 is deathmatch too", 2, 0.5f, 1050, true},
	    {"no limit", 1, 0.f, 5000, false},
	    {"a limit past the counter's range, at the start", 1, 1e9f, 0, false},
	    {"a limit past the counter's range, near its end", 1, 1e9f, INT32_MAX - 1, false},
	    {"a limit past the counter's range, at its end", 1, 1e9f, INT32_MAX, true},
	    {"a negative limit has passed", 1, -1.f, 0, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.What);
		TickSetCVars(c.Deathmatch, c.Minutes);
		level.maptime = c.Maptime;
		gameaction = EGameAction::Nothing;
		testing::internal::CaptureStdout();
		P_UpdateSpecials();
		const std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_EQ(gameaction == EGameAction::Completed, c.Exits);
		EXPECT_EQ(printed, c.Exits ? std::string(GStrings("TXT_TIMELIMIT")) + "\n" : "");
	}
}

// The rule repeats every tic until the exit happens; a frozen level does not
// check it at all.
TEST_F(TickTest, TimeLimitRepeatsThroughTheTicker)
{
	TickSetCVars(1, 0.01f);
	level.maptime = 20;
	testing::internal::CaptureStdout();
	P_Ticker();
	gameaction = EGameAction::Nothing;
	P_Ticker();
	EXPECT_EQ(gameaction, EGameAction::Completed);
	gameaction = EGameAction::Nothing;
	level.flags2 = LEVEL2_FROZEN;
	P_Ticker();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}
