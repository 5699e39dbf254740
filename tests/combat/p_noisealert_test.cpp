// The noise flood on generated grid levels: open and closed openings,
// sound-blocking lines, plane and line portals, splashes, a distance limit
// and a level of 10,000 sectors; and the quiet weapon's alert of its victim
// and the bystanders that see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "combat/p_enemy.h"
#include "combat/p_noisealert.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/spawn_testing.h"
#include "support/sound_harness.h"
#include "swrenderer/scene/r_utility.h"
#include "support/world_standins.h"

namespace
{

// Grid-level fixture for P_NoiseAlert and P_DaggerAlert. Each looped test calls TearDown and then
// SetUp between cases, so every case starts on a freshly loaded level with an empty heard log and
// no portals left over.
class NoiseAlertTest : public SpawnTest
{
protected:
	void SetUp() override
	{
		SpawnTest::SetUp();
		// The heard log is cleared here and in TearDown, so a case reads only the entries its own
		// alert made.
		HeardLog().Clear();
	}
	void TearDown() override
	{
		// Player slots and spawned actors point at each other, so both sides are unlinked before
		// the base teardown. Cheats are reset so a notarget case cannot silence the tests that
		// follow.
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].mo = nullptr;
			players[i].cheats = 0;
		}
		for (AActor *actor : Made)
			actor->player = nullptr;
		SpawnTest::TearDown();
		// These tables are emptied after the base teardown because the portal test pushes line
		// portals and links ceiling portals. Left in place, they would join the sectors of the
		// next level.
		linePortals.Clear();
		Displacements.Reset(1);
		level.sectorPortals.Clear();
		HeardLog().Clear();
	}

	// Each pair in heights is a cell's floor and ceiling, in the order the grid numbers its cells;
	// an empty list gives every cell 0 and 128. MarkTwoSided runs after the load so the lines
	// between cells let sound through unless a case clears ML_TWOSIDED again.
	void LoadCells(int columns, int rows, std::vector<std::pair<int16_t, int16_t>> heights = {},
	    bool walled = false)
	{
		GridLevelDesc desc;
		desc.columns = columns;
		desc.rows = rows;
		desc.heights = std::move(heights);
		desc.walledColumns = walled;
		Load(desc);
		Grid->MarkTwoSided();
	}

	// A monster standing in the middle of the cell, offset by dx.
	AActor *Listener(int column, int row, double dx = 0)
	{
		AActor *actor = Place(Grid->CenterX(column) + dx, Grid->CenterY(row));
		actor->flags3 |= MF3_ISMONSTER;
		return actor;
	}

	line_t *LineBetween(int c1, int r1, int c2, int r2) const { return Grid->Between(Grid->Cell(c1, r1), Grid->Cell(c2, r2)); }

	// Whether the last noise reached the sector.
	static bool Reached(const sector_t *sec) { return sec->validcount == validcount; }
};

// In soundtraversed, 1 means the cell was reached with no blocking line crossed and 2 means after
// one. In "one blocking line", cells 0 and 1 get 1 and cells 2 to 4 get 2. A second blocking line
// at 2|3 stops the flood at cell 2. An opening is the gap between the higher floor and the lower
// ceiling. "raised" gives max(0,128) to min(128,256), which is 0, and the flood stops. "slit"
// gives 127 to 128, which is 1, and the flood passes.
TEST_F(NoiseAlertTest, TheFloodStopsAtClosedOpeningsAndTheSecondBlockingLine)
{
	using Heights = std::vector<std::pair<int16_t, int16_t>>;
	struct Case
	{
		const char *name;
		Heights heights;       // of the five cells, empty for 0 and 128
		uint32_t set12 = 0;    // line flags added between cells 1 and 2
		uint32_t set23 = 0;
		uint32_t clear12 = 0;  // and taken away
		int traversed[5];      // soundtraversed of each cell; 0 not reached
	};
	const Heights closedDoor = {{0, 128}, {0, 128}, {0, 0}, {0, 128}, {0, 128}};
	const Heights crack = {{0, 128}, {0, 128}, {0, 1}, {0, 128}, {0, 128}};
	const Heights raised = {{0, 128}, {0, 128}, {128, 256}, {0, 128}, {0, 128}};
	const Heights lowered = {{0, 128}, {0, 128}, {-128, 0}, {0, 128}, {0, 128}};
	const Heights slit = {{0, 128}, {0, 128}, {127, 256}, {0, 128}, {0, 128}};
	const Case cases[] = {
	    {"open row", {}, 0, 0, 0, {1, 1, 1, 1, 1}},
	    {"one blocking line", {}, ML_SOUNDBLOCK, 0, 0, {1, 1, 2, 2, 2}},
	    {"two blocking lines in a row", {}, ML_SOUNDBLOCK, ML_SOUNDBLOCK, 0, {1, 1, 2, 0, 0}},
	    {"closed door", closedDoor, 0, 0, 0, {1, 1, 0, 0, 0}},
	    {"door open a crack", crack, 0, 0, 0, {1, 1, 1, 1, 1}},
	    {"floor up to the ceiling", raised, 0, 0, 0, {1, 1, 0, 0, 0}},
	    {"ceiling down to the floor", lowered, 0, 0, 0, {1, 1, 0, 0, 0}},
	    {"a slit of one unit", slit, 0, 0, 0, {1, 1, 1, 1, 1}},
	    {"not two-sided", {}, 0, 0, ML_TWOSIDED, {1, 1, 0, 0, 0}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LoadCells(5, 1, c.heights);
		// Flags are added and then taken away on the 1|2 line; clear12 is used only to drop
		// ML_TWOSIDED.
		LineBetween(1, 0, 2, 0)->flags = (LineBetween(1, 0, 2, 0)->flags | c.set12) & ~c.clear12;
		LineBetween(2, 0, 3, 0)->flags |= c.set23;
		// The shooter sits 30 units left of cell 0's centre and each listener sits 20 units right
		// of its cell's centre, so cell 0's listener is a separate actor from the noise maker.
		AActor *shooter = Listener(0, 0, -30);
		std::vector<AActor *> listeners;
		for (int i = 0; i < 5; i++)
			listeners.push_back(Listener(i, 0, 20));
		P_NoiseAlert(shooter, shooter);
		for (int i = 0; i < 5; i++)
		{
			sector_t *sec = Grid->Cell(i, 0);
			EXPECT_EQ(Reached(sec), c.traversed[i] != 0) << i;
			if (c.traversed[i] != 0)
			{
				EXPECT_EQ(sec->soundtraversed, c.traversed[i]) << i;
			}
			EXPECT_EQ(sec->SoundTarget.Get(), c.traversed[i] != 0 ? shooter : nullptr) << i;
			EXPECT_EQ(listeners[i]->LastHeard.Get(), c.traversed[i] != 0 ? shooter : nullptr) << i;
		}
		EXPECT_EQ(shooter->LastHeard.Get(), nullptr) << "the noise maker does not hear itself";
		TearDown();
		SetUp();
	}
}

// The heights are listed row by row, so the sixth pair, {0, 0}, shuts cell 2,1. The open path 0,0
// → 0,1 → 1,1 → 1,0 reaches 1,0 with 1, and crossing the blocking line into 2,0 gives 2.
TEST_F(NoiseAlertTest, ASectorReachedAcrossABlockingLineIsFloodedAgainFromAnOpenPath)
{
	// 0,0 | 1,0 | 2,0 with blocking lines between them; the open way to
	// 1,0 goes round through the row above, whose right cell is shut. Only
	// when 1,0 is flooded again without a blocking line does the noise
	// cross the second blocking line into 2,0.
	LoadCells(3, 2, {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 0}});
	LineBetween(0, 0, 1, 0)->flags |= ML_SOUNDBLOCK;
	LineBetween(1, 0, 2, 0)->flags |= ML_SOUNDBLOCK;
	AActor *shooter = Listener(0, 0);
	AActor *far = Listener(2, 0);
	P_NoiseAlert(shooter, shooter);
	EXPECT_EQ(Grid->Cell(1, 0)->soundtraversed, 1);
	EXPECT_EQ(Grid->Cell(2, 0)->soundtraversed, 2);
	EXPECT_EQ(far->LastHeard.Get(), shooter);
	EXPECT_FALSE(Reached(Grid->Cell(2, 1)));

	// Without the way round, the second blocking line holds.
	TearDown();
	SetUp();
	// Here cells 1,1 and 2,1 are both shut, so 1,0 is reached only across the first blocking line,
	// with 2. The flood never crosses a second blocking line, so 2,0 stays unmarked.
	LoadCells(3, 2, {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 0}, {0, 0}});
	LineBetween(0, 0, 1, 0)->flags |= ML_SOUNDBLOCK;
	LineBetween(1, 0, 2, 0)->flags |= ML_SOUNDBLOCK;
	shooter = Listener(0, 0);
	far = Listener(2, 0);
	P_NoiseAlert(shooter, shooter);
	EXPECT_EQ(Grid->Cell(1, 0)->soundtraversed, 2);
	EXPECT_FALSE(Reached(Grid->Cell(2, 0)));
	EXPECT_EQ(far->LastHeard.Get(), nullptr);
}

// The near listeners are 50 units right of centre and the emitter is 40 left, so they are 90 units
// from the emitter. The case limited to 90 still expects them to hear, while the far listener in
// cell 2 falls outside both limits.
TEST_F(NoiseAlertTest, SplashesAndADistanceLimitChooseWhoHearsNotWhereItGoes)
{
	struct Case
	{
		const char *name;
		bool splash;
		double maxdist;
		bool heard[3]; // the plain near one, the one deaf to splashes, the far one
	};
	const Case cases[] = {
	    {"plain noise", false, 0, {true, true, true}},
	    {"splash", true, 0, {true, false, true}},
	    {"limited", false, 100, {true, true, false}},
	    {"limited to exactly the distance", false, 90, {true, true, false}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LoadCells(3, 1);
		AActor *emitter = Listener(0, 0, -40);
		AActor *target = Listener(0, 0, -10);
		AActor *listeners[3] = {Listener(0, 0, 50), Listener(0, 0, 50), Listener(2, 0)};
		// This listener is the one a splash must not wake; plain noise still reaches it.
		listeners[1]->flags4 |= MF4_NOSPLASHALERT;
		P_NoiseAlert(target, emitter, c.splash, c.maxdist);
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(listeners[i]->LastHeard.Get(), c.heard[i] ? target : nullptr) << i;
		// The emitter is a monster in the flooded cell too, and it hears because only the target
		// is excluded.
		EXPECT_EQ(emitter->LastHeard.Get(), target) << "the emitter is not the target";
		EXPECT_TRUE(Reached(Grid->Cell(2, 0))) << "sectors are marked whatever the distance";
		EXPECT_EQ(Grid->Cell(2, 0)->SoundTarget.Get(), target);
		TearDown();
		SetUp();
	}
}

TEST_F(NoiseAlertTest, APlayerWithNotargetMakesNoNoiseAndNothingComesOfNoEmitter)
{
	LoadCells(2, 1);
	auto *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
	pawn->radius = 16;
	pawn->Height = 56;
	pawn->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	pawn->SetOrigin(Grid->CenterX(0), Grid->CenterY(0), 0, false);
	Made.push_back(pawn);
	pawn->player = &players[0];
	players[0].mo = pawn;
	AActor *monster = Listener(1, 0);
	players[0].cheats = CHEAT_NOTARGET;
	// An unchanged validcount shows the flood never began; the alert returned before stamping any
	// sector.
	const int before = validcount;
	P_NoiseAlert(pawn, pawn);
	EXPECT_EQ(validcount, before);
	EXPECT_EQ(monster->LastHeard.Get(), nullptr);
	EXPECT_EQ(Grid->Cell(0, 0)->SoundTarget.Get(), nullptr);

	// Nothing to start from: no emitter, or one outside the level.
	P_NoiseAlert(pawn, nullptr);
	// This actor is created but never placed, so it has no position in the level to flood from.
	AActor *outside = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	Made.push_back(outside);
	P_NoiseAlert(pawn, outside);
	EXPECT_EQ(validcount, before);

	players[0].cheats = 0;
	P_NoiseAlert(pawn, pawn);
	EXPECT_EQ(monster->LastHeard.Get(), pawn);
	// No target is a noise too: it clears what the sector heard.
	P_NoiseAlert(nullptr, pawn);
	EXPECT_EQ(monster->LastHeard.Get(), nullptr);
	EXPECT_EQ(Grid->Cell(1, 0)->SoundTarget.Get(), nullptr);
}

TEST_F(NoiseAlertTest, PortalsCarryNoiseOnlyWhenTheyLetSoundThrough)
{
	// Two walled columns: the right one is reached only through a portal.
	struct Case
	{
		const char *name;
		bool plane;          // a ceiling portal, else a line portal
		uint32_t planeflags; // added to the linked portal's plane flags
		uint8_t lineflags;
		bool destination;
		bool heard;
	};
	const Case cases[] = {
	    {"linked ceiling portal", true, 0, 0, false, true},
	    {"ceiling portal that blocks sound", true, 0x20, 0, false, false},
	    {"disabled ceiling portal", true, PLANEF_DISABLED, 0, false, false},
	    {"obstructed ceiling portal", true, PLANEF_OBSTRUCTED, 0, false, false},
	    {"impassable ceiling portal still carries sound", true, PLANEF_NOPASS, 0, false, true},
	    {"line portal for sound", false, 0, PortalFlagSound, true, true},
	    {"line portal without sound", false, 0, PortalFlagVisible | PortalFlagPassable, true, false},
	    {"line portal without a destination", false, 0, PortalFlagSound, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// With walled columns there is no two-sided line between the two cells, so the right cell
		// can be reached only through the portal built below.
		LoadCells(2, 1, {}, true);
		sector_t *left = Grid->Cell(0, 0), *right = Grid->Cell(1, 0);
		if (c.plane)
		{
			// The link is displaced by one cell width across at height 128, so a noise rising
			// through the left ceiling lands in the right cell.
			Grid->LinkCeilingPortal(left, right, Grid->Desc.cellsize, 0, 128);
			left->planes[sector_t::ceiling].Flags |= c.planeflags;
		}
		else
		{
			// The destination is a line of the right cell that faces into it. Without one the
			// portal has nowhere to carry the noise, which the last case checks.
			line_t *origin = left->Lines[0];
			line_t *dest = nullptr;
			for (int i = 0; i < right->linecount; i++)
			{
				if (right->Lines[i]->frontsector == right)
					dest = right->Lines[i];
			}
			ASSERT_NE(dest, nullptr);
			FLinePortal portal;
			portal.mOrigin = origin;
			portal.mDestination = c.destination ? dest : nullptr;
			portal.mFlags = c.lineflags;
			origin->portalindex = linePortals.Push(portal);
		}
		AActor *shooter = Listener(0, 0);
		AActor *beyond = Listener(1, 0);
		P_NoiseAlert(shooter, shooter);
		EXPECT_EQ(beyond->LastHeard.Get(), c.heard ? shooter : nullptr);
		EXPECT_EQ(Reached(right), c.heard);
		TearDown();
		SetUp();
	}
}

TEST_F(NoiseAlertTest, ANoiseCrossesALevelOf10000SectorsWithoutGrowingItsList)
{
	LoadCells(100, 100);
	AActor *shooter = Listener(0, 0);
	AActor *far = Listener(99, 99);
	P_NoiseAlert(shooter, shooter);
	EXPECT_EQ(far->LastHeard.Get(), shooter);
	// 100 × 100 cells means every sector is marked exactly once. The second alert must reuse the
	// list's storage, so its capacity stays as the first flood left it.
	EXPECT_EQ(P_NoiseMarkedCount(), 10000u);
	const unsigned capacity = P_NoiseListCapacity();
	far->LastHeard = nullptr;
	P_NoiseAlert(shooter, shooter);
	EXPECT_EQ(far->LastHeard.Get(), shooter);
	EXPECT_EQ(P_NoiseListCapacity(), capacity);
}

class DaggerAlertTest : public NoiseAlertTest
{
protected:
	// A monster class with see and pain states, and a "Pain.Dagger" state
	// when asked.
	PClassActor *Monsters(bool dagger)
	{
		// The states exist so the tests can tell an alerted monster apart from a resting one: the
		// victim goes to pain, and a bystander that saw the attack goes to See.
		std::vector<StateRow> rows = {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
		    {.Label = "See", .Frames = "TNT1 B -1", .UseFlags = SUF_ACTOR},
		    {.Label = "Pain", .Frames = "TNT1 C -1", .UseFlags = SUF_ACTOR}};
		if (dagger)
			rows.push_back({.Label = "Pain.Dagger", .Frames = "TNT1 D -1", .UseFlags = SUF_ACTOR});
		PClassActor *cls = Class(dagger ? "Stabbed" : "Bystander", rows);
		AActor *defaults = Defaults(cls);
		defaults->flags3 |= MF3_ISMONSTER;
		defaults->health = 100;
		// The see sound gives the one S_Sound call of a bystander that calls out a value the test
		// can count.
		defaults->SeeSound = FSoundID(7);
		// Seen: a bare actor has no style, which counts as invisible.
		defaults->RenderStyle = FRenderStyle(STYLE_Normal);
		defaults->Alpha = 1;
		return cls;
	}

	AActor *SpawnAt(PClassActor *cls, double x, double y)
	{
		AActor *actor = Spawn(cls, DVector3(x, y, 0));
		actor->flags3 |= MF3_ISMONSTER;
		return actor;
	}
};

// The wall stands at x = -50 between y = -190 and y = 300. The attacker, the victim and the
// bystanders at x = -150 are all on its left, and the blind one at x = 100 is behind it. The
// uninterested bystander lacks MF4_SEESDAGGERS, and the dead one has health 0.
TEST_F(DaggerAlertTest, TheVictimAndTheBystandersThatSeeTheAttackTurnOnTheAttackerOnce)
{
	// One cell of 512 with a wall across its right part: a bystander
	// behind it sees neither the attacker nor the victim.
	GridLevelDesc desc;
	desc.columns = desc.rows = 1;
	desc.cellsize = 512;
	desc.diagonals.push_back({.column = 0, .row = 0, .x1 = -50, .y1 = 300, .x2 = -50, .y2 = -190, .wall = true});
	Load(desc);
	PClassActor *stabbed = Monsters(true);
	PClassActor *bystanders = Monsters(false);
	AActor *attacker = SpawnAt(bystanders, -250, 50);
	AActor *victim = SpawnAt(stabbed, -200, 50);
	AActor *seer = SpawnAt(bystanders, -150, 100);
	AActor *blind = SpawnAt(bystanders, 100, 50);
	AActor *uninterested = SpawnAt(bystanders, -150, 0);
	AActor *dead = SpawnAt(bystanders, -150, -50);
	for (AActor *actor : {seer, blind, dead})
		actor->flags4 |= MF4_SEESDAGGERS;
	dead->health = 0;
	FState *seerspawn = seer->curstate;

	P_DaggerAlert(attacker, victim);
	EXPECT_EQ(victim->target.Get(), attacker);
	EXPECT_TRUE(victim->flags4 & MF4_INCOMBAT);
	EXPECT_EQ(victim->curstate, Label(stabbed, "Pain.Dagger"));
	EXPECT_EQ(seer->target.Get(), attacker);
	EXPECT_EQ(seer->curstate, Label(bystanders, "See"));
	EXPECT_TRUE(seer->flags4 & MF4_INCOMBAT);
	// Only the one that saw it calls out.
	const std::vector<std::string> calls = StandInCalls();
	// The count must be exactly 1, so the victim and the other bystanders make no call with this
	// sound.
	EXPECT_EQ(std::count(calls.begin(), calls.end(), ExpectCall("S_Sound", seer, 2, FSoundID(7), 1., 1.)), 1);
	for (AActor *actor : {blind, uninterested, dead})
	{
		EXPECT_EQ(actor->target.Get(), nullptr);
		EXPECT_FALSE(actor->flags4 & MF4_INCOMBAT);
	}
	EXPECT_NE(seer->curstate, seerspawn);

	// Once: the victim is in combat now, and a second alert changes nothing.
	seer->SetState(seerspawn);
	victim->SetState(victim->SpawnState);
	P_DaggerAlert(attacker, victim);
	EXPECT_EQ(seer->curstate, seerspawn);
	EXPECT_EQ(victim->curstate, victim->SpawnState);
}

// Each flag breaks one condition: a heard noise, zero health, a missing MF3_ISMONSTER,
// MF4_INCOMBAT, or a null attacker. Any one of these leaves the victim with no target and in its
// spawn state. Without a Pain.Dagger state, the victim goes to plain Pain.
TEST_F(DaggerAlertTest, OnlyAnUnalertedLivingMonsterIsAlerted)
{
	struct Case
	{
		const char *name;
		bool heard, dead, notmonster, incombat, noattacker, nodagger;
		bool alerted;
	};
	const Case cases[] = {
	    {"plain", false, false, false, false, false, false, true},
	    {"already heard something", true, false, false, false, false, false, false},
	    {"dead", false, true, false, false, false, false, false},
	    {"not a monster", false, false, true, false, false, false, false},
	    {"in combat", false, false, false, true, false, false, false},
	    {"no attacker", false, false, false, false, true, false, false},
	    {"no dagger pain: the plain pain", false, false, false, false, false, true, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LoadCells(1, 1);
		PClassActor *cls = Monsters(!c.nodagger);
		AActor *attacker = SpawnAt(cls, Grid->CenterX(0) - 40, Grid->CenterY(0));
		AActor *victim = SpawnAt(cls, Grid->CenterX(0) + 40, Grid->CenterY(0));
		if (c.heard)
			victim->LastHeard = attacker;
		if (c.dead)
			victim->health = 0;
		if (c.notmonster)
			victim->flags3 &= ~MF3_ISMONSTER;
		if (c.incombat)
			victim->flags4 |= MF4_INCOMBAT;
		P_DaggerAlert(c.noattacker ? nullptr : attacker, victim);
		EXPECT_EQ(victim->target.Get(), c.alerted ? attacker : nullptr);
		EXPECT_EQ(victim->curstate, c.alerted ? Label(cls, c.nodagger ? "Pain" : "Pain.Dagger") : victim->SpawnState);
		TearDown();
		SetUp();
	}
}

} // namespace
