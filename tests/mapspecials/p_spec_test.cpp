// Line activation: who may set off a line's special and how, the switch's
// reach, what a used line keeps and shows, prediction, and exits.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/g_state.h"
#include "core/m_alloc.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/p_tags.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "sound/s_sound.h"
#include "support/fixed_class.h"
#include "support/lock_defs.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"
#include "support/texture_builder.h"

EXTERN_CVAR(Bool, cl_predict_specials)

namespace
{

// Line flag bits handed to Special as its flags argument. They go by their own names here;
// ActivationTestPegBottom is only combined with ML_3DMIDTEX in the middle-switch test.
constexpr uint32_t ActivationTestSecret = 0x20;
constexpr uint32_t ActivationTestRepeat = 0x200;
constexpr uint32_t ActivationTestMonsters = 0x2000;
constexpr uint32_t ActivationTestFirstSide = 0x800000;
constexpr uint32_t ActivationTestPegBottom = 0x10;

// Which kind of actor Who builds. ActNobody makes Who return null, which is then passed to
// activation as a missing activator.
enum EActivationTestWho
{
	ActNobody,
	ActPlayer,
	ActMonster,
	ActMissile,
	ActWallUser,  // a monster with CANUSEWALLS
	ActWallPusher // a monster with CANPUSHWALLS
};

// Builds a grid room whose line between cells (0,0) and (1,0) carries the special under test. It
// registers an off/on switch texture pair and saves, then restores, every global that the tests
// change.
class LineActivationTest : public GridLevelTest
{
protected:
	FSpecialRecorder Recording;

	// Each global saved here is written by some test below and is put back in TearDown.
	void SetUp() override
	{
		GridLevelTest::SetUp();
		ResetStandIns();
		SavedDeveloper = developer;
		SavedDeathmatch = deathmatch;
		SavedAlways = alwaysapplydmflags;
		SavedDmflags = dmflags;
		SavedDmflags2 = dmflags2;
		SavedPredict = cl_predict_specials;
		SavedSounds = S_sfx;
		S_sfx.Clear();
		// An empty entry goes first, so the two named switch sounds land at indices 1 and 2.
		S_sfx.Push({});
		S_sfx[S_sfx.Reserve(1)].Name = "switches/normbutn";
		S_sfx[S_sfx.Reserve(1)].Name = "switches/exitbutn";
		// Rehashing after the table is rebuilt lets lookups by name find the new entries.
		S_HashSounds();
	}

	void TearDown() override
	{
		// Thinkers left at STAT_DEFAULT by activations are destroyed before the level goes away.
		FThinkerIterator it(RUNTIME_CLASS(DThinker), STAT_DEFAULT);
		while (DThinker *thinker = it.Next())
			thinker->Destroy();
		// Player links are cut on every made actor first, so no actor still points at players[0]
		// during base teardown.
		for (AActor *actor : Made)
			actor->player = nullptr;
		players[0].mo = nullptr;
		developer = SavedDeveloper;
		// Server variables are restored through SetServerVar, the same path the tests use to set
		// them.
		SetServerVar(deathmatch, SavedDeathmatch);
		SetServerVar(alwaysapplydmflags, SavedAlways);
		SetServerVar(dmflags, SavedDmflags);
		SetServerVar(dmflags2, SavedDmflags2);
		cl_predict_specials = SavedPredict;
		S_sfx = SavedSounds;
		S_HashSounds();
		level.flags2 = 0;
		level.cluster = 0;
		level.killed_monsters = level.total_monsters = 0;
		wadclusterinfos.Clear();
		gameaction = EGameAction::Nothing;
		multiplayer = false;
		tagManager.Reset();
		ResetStandIns();
		GridLevelTest::TearDown();
	}

	static void ResetStandIns()
	{
		HeardLog().Clear();
	}

	// behind gives the floor and ceiling of cell (0,0), the line's back sector in the 3D-floor
	// test. All other cells span 0 to 128, so only behind can open an upper or lower wall part.
	void LoadRoom(std::pair<int16_t, int16_t> behind = {0, 128})
	{
		GridLevelDesc desc;
		desc.heights = {behind, {0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		Plain = TexMan.AddTexture(new FTestTexture("PLAIN", TEXUSE_Wall, 8, 64));
		SwitchOff = TexMan.AddTexture(new FTestTexture("SWOFF", TEXUSE_Wall, 8, 64));
		SwitchOn = TexMan.AddTexture(new FTestTexture("SWON", TEXUSE_Wall, 8, 64));
		// Each switch definition has one frame: SWOFF shows SWON, and SWON shows SWOFF. The list
		// is built only after the pair is added.
		TexMan.AddSwitchPair(OneFrame(SwitchOff, SwitchOn), OneFrame(SwitchOn, SwitchOff));
		TexMan.InitSwitchList();
		// Every part of both sides starts plain, so the only switch textures are the ones a test
		// sets.
		for (side_t *side : line->sidedef)
		{
			for (int part = 0; part < 3; part++)
				side->SetTexture(part, Plain);
		}
	}

	// Allocates the struct plus room for one more frame with M_Malloc and builds it in place, so
	// Frames[0] can be written. The result has no partner, no quest panel and sound 0.
	static FSwitchDef *OneFrame(FTextureID key, FTextureID shows)
	{
		void *block = M_Malloc(sizeof(FSwitchDef) + sizeof(FSwitchDef::frame));
		auto *def = new (block) FSwitchDef;
		def->KeyTexture = key;
		def->Partner = nullptr;
		def->FrameCount = 1;
		def->IsQuestPanel = false;
		def->Sound = 0;
		def->Frames[0] = {0, 0, shows};
		return def;
	}

	// An actor of that kind 30 units in front of the line (behind it for
	// side 1), facing it.
	AActor *Who(EActivationTestWho who, int side = 0, double z = 0)
	{
		// A null actor is a valid activator for the nobody-crossing case.
		if (who == ActNobody)
			return nullptr;
		const double x = line->v1->x + (side == 0 ? 30 : -30);
		AActor *actor;
		if (who == ActPlayer)
		{
			// Players are made directly with a 16-radius, 56-tall body. The no-sector and
			// no-blockmap flags are cleared so that SetOrigin links the actor into the map.
			actor = static_cast<AActor *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
			actor->radius = 16;
			actor->Height = 56;
			actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
			actor->SetOrigin(x, Grid->CenterY(0), z, false);
			Made.push_back(actor);
		}
		else
		{
			actor = Place(x, Grid->CenterY(0), 16, z);
		}
		// Z is written again after placement, so both creation paths end at the requested height.
		actor->pos.Z = z;
		// Side 0 stands at x + 30 and faces 180 degrees, toward the line. Side 1 stands at x − 30
		// and faces 0 degrees.
		actor->angle = DAngle(side == 0 ? 180. : 0.);
		switch (who)
		{
		case ActPlayer:
			// The link is made both ways. Callers undo it after each case, so a later player does
			// not inherit it.
			actor->player = &players[0];
			players[0].mo = static_cast<APlayerPawn *>(actor);
			break;
		case ActMissile:
			actor->flags |= MF_MISSILE;
			break;
		case ActWallUser:
			actor->flags4 |= MF4_CANUSEWALLS;
			break;
		case ActWallPusher:
			actor->flags2 |= MF2_CANPUSHWALLS;
			break;
		default:
			break;
		}
		return actor;
	}

	void Special(int special, uint32_t activation, uint32_t flags = 0, int arg0 = 0, int arg1 = 0)
	{
		line->special = special;
		line->activation = activation;
		// Only ML_TWOSIDED survives from the previous flags, so flags from an earlier case never
		// leak into the next. Only args 0 and 1 are set.
		line->flags = (line->flags & (ML_TWOSIDED)) | flags;
		line->args[0] = arg0;
		line->args[1] = arg1;
	}

	int SavedDeveloper = 0, SavedDeathmatch = 0, SavedDmflags = 0, SavedDmflags2 = 0;
	bool SavedAlways = false, SavedPredict = true;
	TArray<sfxinfo_t> SavedSounds;
	line_t *line = nullptr;
	FTextureID Plain, SwitchOff, SwitchOn;
};

} // namespace

// Each case first asks P_TestActivateLine, which must run nothing, and then P_ActivateLine, which
// must give the same answer. When it runs, the recorded call must carry the line, the activator,
// the side and the argument.
TEST_F(LineActivationTest, WhoMaySetOffWhichActivation)
{
	LoadRoom();
	struct Case
	{
		const char *what;
		int special;
		uint32_t activation, flags;
		int arg0, arg1;
		EActivationTestWho who;
		int side, type;
		bool lax, runs;
	};
	// type is the activation the actor presents; lax sets LEVEL2_LAXMONSTERACTIVATION; runs is the
	// expected answer. Example: with lax on, special 12 with arg1 63 runs for a crossing monster,
	// arg1 64 does not, and 63 without lax does not.
	const Case cases[] = {
	    {"front of a first-side line", 80, SPAC_Cross, ActivationTestFirstSide, 0, 0, ActPlayer, 0, SPAC_Cross, false, true},
	    {"back of a first-side line", 80, SPAC_Cross, ActivationTestFirstSide, 0, 0, ActPlayer, 1, SPAC_Cross, false, false},
	    {"no special", 0, SPAC_Cross, 0, 0, 0, ActPlayer, 0, SPAC_Cross, false, false},
	    {"use through counts as use", 80, SPAC_UseThrough, 0, 0, 0, ActPlayer, 0, SPAC_Use, false, true},
	    {"cross is no use", 80, SPAC_Cross, 0, 0, 0, ActPlayer, 0, SPAC_Use, false, false},
	    {"a missile at a player teleport", 70, SPAC_Cross, 0, 0, 0, ActMissile, 0, SPAC_PCross, false, true},
	    {"a missile at a player line", 80, SPAC_Cross, 0, 0, 0, ActMissile, 0, SPAC_PCross, false, false},
	    {"anything crossing, a player", 80, SPAC_AnyCross, 0, 0, 0, ActPlayer, 0, SPAC_Cross, false, true},
	    {"anything crossing, a monster", 80, SPAC_AnyCross, 0, 0, 0, ActMonster, 0, SPAC_MCross, false, true},
	    {"anything crossing, any kind", 80, SPAC_AnyCross, 0, 0, 0, ActMonster, 0, SPAC_AnyCross, false, true},
	    {"a wall user", 80, SPAC_MUse, 0, 0, 0, ActWallUser, 0, SPAC_Use, false, true},
	    {"a monster without the flag", 80, SPAC_MUse, 0, 0, 0, ActMonster, 0, SPAC_Use, false, false},
	    {"a wall pusher", 80, SPAC_MPush, 0, 0, 0, ActWallPusher, 0, SPAC_Push, false, true},
	    {"a player pushes", 80, SPAC_Push, 0, 0, 0, ActPlayer, 0, SPAC_Push, false, true},
	    {"a player at a use line pushes", 80, SPAC_Use, 0, 0, 0, ActPlayer, 0, SPAC_Push, false, false},
	    {"a monster at a player cross line", 80, SPAC_Cross, 0, 0, 0, ActMonster, 0, SPAC_MCross, false, false},
	    {"a monster cross line", 80, SPAC_MCross, 0, 0, 0, ActMonster, 0, SPAC_MCross, false, true},
	    {"a player line open to monsters", 80, SPAC_Cross, ActivationTestMonsters, 0, 0, ActMonster, 0, SPAC_MCross, false, true},
	    {"a player use line open to monsters", 80, SPAC_Use, ActivationTestMonsters, 0, 0, ActMonster, 0, SPAC_Use, false, true},
	    {"a monster at a player use line", 80, SPAC_Use, 0, 0, 0, ActMonster, 0, SPAC_Use, false, false},
	    {"lax: a slow door by crossing", 12, SPAC_Cross, 0, 5, 63, ActMonster, 0, SPAC_MCross, true, true},
	    {"lax: a fast door by crossing", 12, SPAC_Cross, 0, 5, 64, ActMonster, 0, SPAC_MCross, true, false},
	    {"strict: a slow door by crossing", 12, SPAC_Cross, 0, 5, 63, ActMonster, 0, SPAC_MCross, false, false},
	    {"lax: a lift by crossing", 62, SPAC_Cross, 0, 0, 0, ActMonster, 0, SPAC_MCross, true, true},
	    {"lax: a lip lift by crossing", 206, SPAC_Cross, 0, 0, 0, ActMonster, 0, SPAC_MCross, true, true},
	    {"lax: a line teleport by crossing", 215, SPAC_Cross, 0, 0, 0, ActMonster, 0, SPAC_MCross, true, true},
	    {"lax: other specials by crossing", 80, SPAC_Cross, 0, 0, 0, ActMonster, 0, SPAC_MCross, true, false},
	    {"lax: an untagged slow door by use", 12, SPAC_Use, 0, 0, 63, ActMonster, 0, SPAC_Use, true, true},
	    {"lax: a tagged door by use", 12, SPAC_Use, 0, 3, 63, ActMonster, 0, SPAC_Use, true, false},
	    {"lax: a secret door by use", 12, SPAC_Use, ActivationTestSecret, 0, 63, ActMonster, 0, SPAC_Use, true, false},
	    {"lax: a teleport by push", 71, SPAC_Push, 0, 0, 0, ActMonster, 0, SPAC_Push, true, true},
	    {"lax: a teleport by use", 70, SPAC_Use, 0, 0, 0, ActMonster, 0, SPAC_Use, true, true},
	    {"lax: a door by impact", 80, SPAC_Impact, 0, 0, 0, ActMonster, 0, SPAC_Impact, true, true},
	    {"strict: a door by impact", 80, SPAC_Impact, 0, 0, 0, ActMonster, 0, SPAC_Impact, false, false},
	    {"nobody crossing", 80, SPAC_Cross, 0, 0, 0, ActNobody, 0, SPAC_Cross, false, true},
	    {"a player uses the back", 80, SPAC_UseBack, 0, 0, 0, ActPlayer, 1, SPAC_UseBack, false, true},
	};
	// Every special that does run reports success.
	SpecialResult = 1;
	for (const Case &c : cases)
	{
		Special(c.special, c.activation, c.flags, c.arg0, c.arg1);
		level.flags2 = c.lax ? uint32_t(LEVEL2_LAXMONSTERACTIVATION) : 0u;
		AActor *mo = Who(c.who, c.side);
		SpecialCallCount = 0;
		EXPECT_EQ(P_TestActivateLine(line, mo, c.side, c.type), c.runs) << c.what;
		EXPECT_EQ(SpecialCallCount, 0) << c.what;
		EXPECT_EQ(P_ActivateLine(line, mo, c.side, c.type), c.runs) << c.what;
		EXPECT_EQ(SpecialCallCount, c.runs ? 1 : 0) << c.what;
		if (c.runs)
		{
			EXPECT_EQ(LastSpecialCall.Special, c.special) << c.what;
			EXPECT_EQ(LastSpecialCall.Line, line) << c.what;
			EXPECT_EQ(LastSpecialCall.Activator, mo) << c.what;
			EXPECT_EQ(LastSpecialCall.BackSide, c.side == 1) << c.what;
			EXPECT_EQ(LastSpecialCall.Args[1], c.arg1) << c.what;
		}
		// The actor stops being a player, so the next case's players[0] link starts clean.
		if (mo != nullptr)
		{
			mo->player = nullptr;
			players[0].mo = nullptr;
		}
	}
}

// Without a key, every activation fails and prints a message. Specials 7, 8, 11, 12, 13 and 14
// print the near message; 10, 80 and 70 print the remote one. With the key, activation succeeds
// and prints nothing.
TEST_F(LineActivationTest, ALockAsksForKeysRemotelyExceptAtDoors)
{
	LoadRoom();
	struct Case
	{
		int special;
		bool remote;
	};
	const Case cases[] = {{7, false}, {8, false}, {11, false}, {12, false}, {13, false}, {14, false}, {10, true},
	    {80, true}, {70, true}};
	SpecialResult = 1;
	// Any key opens lock 4; a refusal says which way it was used.
	TempDir dir;
	// Lock definitions are read from a temporary directory; Wads.DeleteAll at the end drops them
	// again.
	LoadLockDefs(dir, {"LOCK 4 { MESSAGE \"near\" REMOTEMESSAGE \"far\" }"});
	FMidPrintScope midprints;
	// A class under Key, itself under AInventory, so an instance placed in Inv counts as a key.
	PClassActor *key = FixedClass("PSpecKey", FixedClass("Key", RUNTIME_CLASS(AInventory)));
	AActor *player = Who(ActPlayer);
	// The console player's camera is pointed at the activator for the checks and cleared before
	// the test ends.
	players[consoleplayer].camera = player;
	auto *card = static_cast<AInventory *>(key->CreateNew());
	for (const Case &c : cases)
	{
		for (bool fits : {false, true})
		{
			Special(c.special, SPAC_Use, ActivationTestRepeat);
			line->locknumber = 4;
			// Only the inventory changes between the two passes, so the key alone decides the
			// result.
			player->Inv = fits ? card : nullptr;
			HeardLog().Clear();
			SpecialCallCount = 0;
			EXPECT_EQ(P_ActivateLine(line, player, 0, SPAC_Use), fits) << c.special;
			EXPECT_EQ(SpecialCallCount, fits ? 1 : 0) << c.special;
			EXPECT_EQ(midprints.Take(), fits ? "" : c.remote ? "far" : "near") << c.special;
		}
	}
	// The bots' test leaves locks aside.
	player->Inv = nullptr;
	HeardLog().Clear();
	// Even with no key, the test call succeeds and neither logs a call nor prints anything.
	EXPECT_TRUE(P_TestActivateLine(line, player, 0, SPAC_Use));
	EXPECT_EQ(HeardLog().Size(), 0u);
	EXPECT_EQ(midprints.Take(), "");
	players[consoleplayer].camera = nullptr;
	card->Destroy();
	P_DeinitKeyMessages();
	Wads.DeleteAll();
}

// keeps means the special stays after activation; switched means the front middle texture flipped
// to SWON. The back side's texture never changes, even when the switch is used from behind.
TEST_F(LineActivationTest, WhatTheLineKeepsAndShowsAfterwards)
{
	LoadRoom();
	struct Case
	{
		const char *what;
		bool repeat;
		int type, result;
		bool keeps, switched;
	};
	const Case cases[] = {
	    {"a one-shot switch that worked", false, SPAC_Use, 1, false, true},
	    {"a one-shot switch that did nothing", false, SPAC_Use, 0, true, false},
	    {"a repeatable switch", true, SPAC_Use, 1, true, true},
	    {"a shot switch", false, SPAC_Impact, 1, false, true},
	    {"a pushed switch", false, SPAC_Push, 1, false, true},
	    {"a switch used from behind", false, SPAC_UseBack, 1, false, false},
	    {"a crossed line", false, SPAC_Cross, 1, false, false},
	    {"a crossed repeatable line", true, SPAC_Cross, 1, true, false},
	};
	AActor *player = Who(ActPlayer);
	AActor *behind = Who(ActPlayer, 1);
	for (const Case &c : cases)
	{
		Special(80, c.type, c.repeat ? ActivationTestRepeat : 0);
		line->sidedef[0]->SetTexture(side_t::mid, SwitchOff);
		line->sidedef[1]->SetTexture(side_t::mid, SwitchOff);
		// Result 0 stands for a special that did nothing: a one-shot line then keeps its special
		// and its switch does not flip.
		SpecialResult = c.result;
		const int side = c.type == SPAC_UseBack ? 1 : 0;
		EXPECT_TRUE(P_ActivateLine(line, side == 1 ? behind : player, side, c.type)) << c.what;
		EXPECT_EQ(line->special, c.keeps ? 80 : 0) << c.what;
		EXPECT_EQ(line->sidedef[0]->GetTexture(side_t::mid), c.switched ? SwitchOn : SwitchOff) << c.what;
		EXPECT_EQ(line->sidedef[1]->GetTexture(side_t::mid), SwitchOff) << c.what;
		// Thinkers from this activation are destroyed, so each case starts without them.
		FThinkerIterator it(RUNTIME_CLASS(DThinker), STAT_DEFAULT);
		while (DThinker *thinker = it.Next())
			thinker->Destroy();
	}
}

// The line has ID 6 and sector (2,1) has tag 9. Only the first case clears the special and flips
// the switch: dummy-switch flag on, not repeatable, special 80, arg0 naming the line's own ID, set
// off by impact, with the special doing nothing.
TEST_F(LineActivationTest, AShotDummySwitchIsMarkedUsedWhenItOpensNothing)
{
	LoadRoom();
	tagManager.Reset();
	// The line's index comes from its offset into level.lines, which is what the tag manager keys
	// on.
	const int index = int(line - &level.lines[0]);
	tagManager.AddLineID(index, 6);
	tagManager.AddSectorTag(Grid->Cell(2, 1)->sectornum, 9);
	tagManager.HashTags();
	struct Case
	{
		const char *what;
		bool dummyswitches, repeat;
		int special, arg0, type;
		bool marked;
	};
	const Case cases[] = {
	    {"an older game's shootable switch", true, false, 80, 6, SPAC_Impact, true},
	    {"in a newer map", false, false, 80, 6, SPAC_Impact, false},
	    {"repeatable", true, true, 80, 6, SPAC_Impact, false},
	    {"a generic mover", true, false, 202, 6, SPAC_Impact, false},
	    {"an argument naming no line ID of it", true, false, 80, 5, SPAC_Impact, false},
	    {"an argument naming a sector", true, false, 80, 9, SPAC_Impact, false},
	    {"used, not shot", true, false, 80, 6, SPAC_Use, false},
	};
	SpecialResult = 0;
	AActor *player = Who(ActPlayer);
	for (const Case &c : cases)
	{
		// From this case on, the line's ID becomes 9, the same number as the sector tag, and it
		// stays that way for the last case.
		if (std::string(c.what) == "an argument naming a sector")
		{
			tagManager.Reset();
			tagManager.AddLineID(index, 9);
			tagManager.AddSectorTag(Grid->Cell(2, 1)->sectornum, 9);
			tagManager.HashTags();
		}
		level.flags2 = c.dummyswitches ? uint32_t(LEVEL2_DUMMYSWITCHES) : 0u;
		Special(c.special, c.type, c.repeat ? ActivationTestRepeat : 0, c.arg0);
		line->sidedef[0]->SetTexture(side_t::mid, SwitchOff);
		EXPECT_TRUE(P_ActivateLine(line, player, 0, c.type)) << c.what;
		EXPECT_EQ(line->special, c.marked ? 0 : c.special) << c.what;
		EXPECT_EQ(line->sidedef[0]->GetTexture(side_t::mid), c.marked ? SwitchOn : SwitchOff) << c.what;
	}
}

TEST_F(LineActivationTest, DevelopersSeeTheSpecialsThatRan)
{
	LoadRoom();
	AActor *player = Who(ActPlayer);
	// The index is taken before the loop because the loop variable level hides the global level
	// inside it.
	const int index = int(line - &level.lines[0]);
	for (int level : {3, 4})
	{
		developer = level;
		Special(80, SPAC_Cross, ActivationTestRepeat);
		SpecialResult = 1;
		FPrintCapture capture;
		EXPECT_TRUE(P_ActivateLine(line, player, 0, SPAC_Cross));
		// Only developer level 4 prints the activation line; level 3 prints nothing.
		const std::string expected = level > 3 ? "Line special 80 activated on line " + std::to_string(index) + "\n" : "";
		EXPECT_EQ(capture.Text(), expected) << level;
	}
}

// Prediction runs specials 70 and 215 only, and only when they are unlocked and
// cl_predict_specials is on. It never clears the special and never checks keys. At developer 4, a
// run prints a "predicted" line.
TEST_F(LineActivationTest, PredictionRunsOnlyUnlockedTeleportLines)
{
	LoadRoom();
	AActor *player = Who(ActPlayer);
	const int index = int(line - &level.lines[0]);
	developer = 4;
	struct Case
	{
		const char *what;
		int special, lock;
		bool predict, runs;
	};
	const Case cases[] = {
	    {"a teleport", 70, 0, true, true},
	    {"a line teleport", 215, 0, true, true},
	    {"a door", 12, 0, true, false},
	    {"a locked teleport", 70, 2, true, false},
	    {"prediction switched off", 70, 0, false, false},
	};
	SpecialResult = 1;
	for (const Case &c : cases)
	{
		Special(c.special, SPAC_Cross);
		line->locknumber = c.lock;
		cl_predict_specials = c.predict;
		SpecialCallCount = 0;
		HeardLog().Clear();
		FPrintCapture capture;
		EXPECT_EQ(P_PredictLine(line, player, 0, SPAC_Cross), c.runs) << c.what;
		EXPECT_EQ(SpecialCallCount, c.runs ? 1 : 0) << c.what;
		EXPECT_EQ(line->special, c.special) << c.what << ": the special stays";
		EXPECT_EQ(HeardLog().Size(), 0u) << c.what << ": no key check";
		const std::string expected =
		    c.runs ? "Line special " + std::to_string(c.special) + " predicted on line " + std::to_string(index) + "\n"
		           : "";
		EXPECT_EQ(capture.Text(), expected) << c.what;
	}
}

// The player is 56 tall. With a back ceiling of 64, the upper part spans 64 to 128: standing at z
// 0 the head reaches 56 and misses it, while at z 20 the head reaches 76 and touches it. With a
// back floor of 32, the lower part spans 0 to 32: feet at 0 reach it, feet at 40 do not.
TEST_F(LineActivationTest, TheSwitchReachOfUpperAndLowerSwitches)
{
	struct Case
	{
		const char *what;
		std::pair<int16_t, int16_t> behind;
		int part;
		double z;
		bool reaches;
	};
	const Case cases[] = {
	    {"upper, below it", {0, 64}, side_t::top, 0, false},
	    {"upper, head above its bottom", {0, 64}, side_t::top, 20, true},
	    {"lower, below its top", {32, 128}, side_t::bottom, 0, true},
	    {"lower, above it", {32, 128}, side_t::bottom, 40, false},
	    {"plain wall, inside the opening", {0, 128}, side_t::mid, 0, false},
	};
	for (const Case &c : cases)
	{
		// Each case needs other back heights, so the level and its made actors are rebuilt from
		// scratch.
		Made.clear();
		Grid.reset();
		LoadRoom(c.behind);
		line->flags |= ML_CHECKSWITCHRANGE;
		line->sidedef[0]->SetTexture(c.part, SwitchOff);
		// Special keeps only ML_TWOSIDED, so ML_CHECKSWITCHRANGE must be passed again here for
		// activation to use the range check.
		Special(80, SPAC_Use, ML_CHECKSWITCHRANGE);
		AActor *player = Who(ActPlayer, 0, c.z);
		EXPECT_EQ(P_CheckSwitchRange(player, line, 0), c.reaches) << c.what;
		SpecialResult = 1;
		SpecialCallCount = 0;
		// Activation follows the reach check: out of reach, the special neither runs nor counts.
		EXPECT_EQ(P_ActivateLine(line, player, 0, SPAC_Use), c.reaches) << c.what;
		EXPECT_EQ(SpecialCallCount, c.reaches ? 1 : 0) << c.what;
		player->player = nullptr;
		players[0].mo = nullptr;
		player->Destroy();
	}
}

TEST_F(LineActivationTest, AThreeDFloorShowingTheSwitchBringsItInReach)
{
	LoadRoom({0, 64});
	Special(80, SPAC_Use, ML_CHECKSWITCHRANGE);
	line->sidedef[0]->SetTexture(side_t::top, SwitchOff);
	sector_t *back = Grid->Cell(0, 0);
	// The rover points at these local planes, so it is removed from the sector at the end, before
	// they go out of scope.
	secplane_t top, bottom;
	F3DFloor rover;
	rover.top.plane = &top;
	rover.bottom.plane = &bottom;
	back->e->XFloor.ffloors.Push(&rover);
	// The opening's top is 64: a 56 tall actor on the floor sees the upper
	// texture only where a 3D floor shows it lower down.
	struct Case
	{
		double bottom, top;
		unsigned flags;
		bool reaches;
	};
	const Case cases[] = {
	    {50, 60, 0x20001, true},   // its head reaches the floor's bottom
	    {50, 60, 0x1, false},      // a floor not showing upper textures
	    {50, 60, 0x20000, false},  // nor one that is not there
	    {58, 60, 0x20001, false},  // above its head
	    {-20, -1, 0x20001, false}, // below its feet
	};
	for (const Case &c : cases)
	{
		// Each plane has an upward normal and D equal to minus the height, so it lies flat at that
		// height.
		top.set(0, 0, 1, -c.top);
		bottom.set(0, 0, 1, -c.bottom);
		rover.flags = c.flags;
		AActor *player = Who(ActPlayer, 0, 0);
		EXPECT_EQ(P_CheckSwitchRange(player, line, 0), c.reaches) << c.bottom << " " << c.flags;
		player->player = nullptr;
		players[0].mo = nullptr;
	}
	back->e->XFloor.ffloors.Clear();
}

TEST_F(LineActivationTest, AMiddleSwitchOnASolidMiddleTexture)
{
	LoadRoom();
	// The texture is 64 tall at scale 1 and sits on the floor. A player at z 63 still reaches it,
	// while one at z 64 stands on its top and does not.
	Special(80, SPAC_Use, ML_3DMIDTEX | ActivationTestPegBottom); // 0 to 64 on the floor
	line->sidedef[0]->SetTexture(side_t::mid, SwitchOff);
	line->sidedef[0]->SetTextureYScale(side_t::mid, 1);
	line->sidedef[1]->SetTexture(side_t::mid, SwitchOff);
	line->sidedef[1]->SetTextureYScale(side_t::mid, 1);
	struct Case
	{
		double z;
		bool reaches;
	};
	const Case cases[] = {{0, true}, {63, true}, {64, false}};
	for (const Case &c : cases)
	{
		AActor *player = Who(ActPlayer, 0, c.z);
		EXPECT_EQ(P_CheckSwitchRange(player, line, 0), c.reaches) << c.z;
		player->player = nullptr;
		players[0].mo = nullptr;
	}
}

TEST_F(LineActivationTest, AOneSidedSwitchIsReachedBetweenItsPlanes)
{
	LoadRoom();
	// A null neighbour picks the outer, one-sided wall of cell (2,0).
	line_t *wall = Grid->Between(Grid->Cell(2, 0), nullptr);
	ASSERT_NE(wall, nullptr);
	wall->flags |= ML_CHECKSWITCHRANGE;
	line = wall;
	struct Case
	{
		double z;
		bool reaches;
	};
	// Reach runs between the sector's planes with both ends included: feet at 128 still count and
	// feet at 129 do not. Below the floor, z −56 still reaches and z −57 does not.
	const Case cases[] = {{0, true}, {128, true}, {129, false}, {-56, true}, {-57, false}};
	const double x = (wall->v1->x + wall->v2->x) / 2;
	const double y = (wall->v1->y + wall->v2->y) / 2;
	for (const Case &c : cases)
	{
		// Facing straight at the wall from 20 units inside the cell.
		const DVector2 inside = DVector2(Grid->CenterX(2), Grid->CenterY(0)) - DVector2(x, y);
		const DVector2 normal = inside / inside.Length();
		AActor *actor = Place(x + normal.X * 20, y + normal.Y * 20, 16, 0);
		actor->pos.Z = c.z;
		actor->angle = DAngle::FromRadians(std::atan2(-normal.Y, -normal.X));
		EXPECT_EQ(P_CheckSwitchRange(actor, wall, 0), c.reaches) << c.z;
	}
}

// The kill-all rule refuses the exit while a monster is left. The no-exit flag refuses the exit in
// deathmatch, or whenever dmflags always apply, and then deals the exit damage. A dead player may
// not exit within a hub, except in a network game, when leaving the hub, or when there is no
// destination.
TEST_F(LineActivationTest, ExitsAreRefusedOrPunishedByTheServerRules)
{
	LoadRoom();
	cluster_info_t hub;
	hub.cluster = 3;
	hub.flags = CLUSTER_HUB;
	wadclusterinfos.Push(hub);
	level_info_t samehub, elsewhere;
	samehub.cluster = 3;
	elsewhere.cluster = 4;
	struct Case
	{
		const char *what;
		bool noexit, killall, dm, always, dead, multi;
		int cluster;
		level_info_t *to;
		bool good, killed;
	};
	const Case cases[] = {
	    {"a plain exit", false, false, false, false, false, false, 3, &samehub, true, false},
	    {"monsters left", false, true, false, false, false, false, 3, &samehub, false, false},
	    {"no exit in deathmatch", true, false, true, false, false, true, 3, &samehub, false, true},
	    {"no exit applied always", true, false, false, true, false, false, 3, &samehub, false, true},
	    {"no exit outside deathmatch", true, false, false, false, false, false, 3, &samehub, true, false},
	    {"dead, inside the hub", false, false, false, false, true, false, 3, &samehub, false, false},
	    {"dead, leaving the hub", false, false, false, false, true, false, 3, &elsewhere, true, false},
	    {"dead, in a cluster that is no hub", false, false, false, false, true, false, 4, &elsewhere, true, false},
	    {"dead, in a network game", false, false, false, false, true, true, 3, &samehub, true, false},
	    {"dead, no destination", false, false, false, false, true, false, 3, nullptr, true, false},
	};
	// One of two monsters is still alive, so the kill-all rule has something to refuse.
	level.total_monsters = 2;
	level.killed_monsters = 1;
	AActor *player = Who(ActPlayer);
	for (const Case &c : cases)
	{
		SetServerVar(dmflags, c.noexit ? DF_NO_EXIT : 0);
		SetServerVar(dmflags2, c.killall ? DF2_KILL_ALL_MONSTERS : 0);
		SetServerVar(deathmatch, c.dm ? 1 : 0);
		SetServerVar(alwaysapplydmflags, c.always);
		multiplayer = c.multi;
		level.cluster = c.cluster;
		player->health = c.dead ? 0 : 100;
		HeardLog().Clear();
		// gameaction is set before each call, so only the exit rules decide the result.
		gameaction = EGameAction::Completed;
		EXPECT_EQ(CheckIfExitIsGood(player, c.to), c.good) << c.what;
		// A case counts as punished only when the first logged call is P_DamageMobj dealing
		// 1000000 Exit damage from the player to itself.
		const bool killed = HeardLog().Size() > 0 &&
		    HeardLog()[0].Compare(StandInCall("P_DamageMobj", player, player, player, 1000000, FName("Exit"), 0,
		                                    DAngle(0.))) == 0;
		EXPECT_EQ(killed, c.killed) << c.what << " " << (HeardLog().Size() ? HeardLog()[0].GetChars() : "");
	}
	// A null player always exits.
	EXPECT_TRUE(CheckIfExitIsGood(nullptr, &samehub));
}

// In deathmatch, the exit names the player unless gameaction is already Completed. Either way the
// exit is allowed.
TEST_F(LineActivationTest, ADeathmatchExitIsAnnouncedUnlessTheLevelIsDone)
{
	LoadRoom();
	AActor *player = Who(ActPlayer);
	// A string cvar stands in as the player's name in userinfo. It is removed from userinfo before
	// it is deleted.
	FBaseCVar *name = C_CreateCVar(nullptr, CVT_String, 0);
	UCVarValue value;
	value.AsText = "Runner";
	name->ForceSet(value, CVT_String);
	players[0].userinfo.Insert(NAME_Name, name);
	SetServerVar(deathmatch, 1);
	for (EGameAction action : {EGameAction::Nothing, EGameAction::Completed})
	{
		gameaction = action;
		FPrintCapture capture;
		EXPECT_TRUE(CheckIfExitIsGood(player, nullptr));
		EXPECT_EQ(capture.Text(), action == EGameAction::Completed ? "" : "Runner exited the level.\n");
	}
	players[0].userinfo.Remove(NAME_Name);
	delete name;
}
