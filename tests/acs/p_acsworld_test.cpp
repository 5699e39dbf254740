// What scripts reach of the world, on a small grid level with tagged
// sectors, lines with IDs and actors of code-built classes: lookups by
// thing ID, the script random numbers, counting and classifying actors,
// player input, spawning, flats and wall textures, sides and lines, texture
// tests, fades, fonts, masters and pitch.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "actors/info.h"
#include "combat/a_flashfader.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/p_things.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_tidhash.h"
#include "support/grid_level.h"
#include "support/state_table_driver.h"
#include "support/stream_twin.h"
#include "support/world_standins.h"
#include "textures/textures.h"
#include "video/v_font.h"

EXTERN_CVAR(Int, dmflags)

namespace
{

// The fixture builds a GridLevel and seven classes in code. Monster is counted, solid and
// shootable, with health 100 and a 20 by 56 size. Item is an inventory subclass, Pawn a player
// pawn, and Old is replaced by New.
class ACSWorldTest : public ::testing::Test
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		ResetWorldStandIns();
		Grid = std::make_unique<GridLevel>();
		Thing = NewActorClass(RootActorClass(), "Thing");
		Monster = NewActorClass(RootActorClass(), "Monster");
		GetDefaultByType(Monster)->flags3 |= MF3_ISMONSTER;
		GetDefaultByType(Monster)->flags |= MF_COUNTKILL | MF_SOLID | MF_SHOOTABLE;
		GetDefaultByType(Monster)->health = 100;
		GetDefaultByType(Monster)->radius = 20;
		GetDefaultByType(Monster)->Height = 56;
		GetDefaultByType(Monster)->flags &= ~(MF_NOBLOCKMAP | MF_NOSECTOR);
		Missile = NewActorClass(RootActorClass(), "Missile");
		GetDefaultByType(Missile)->flags |= MF_MISSILE;
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "Item");
		GetDefaultByType(Item)->flags |= MF_SPECIAL;
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		Old = NewActorClass(RootActorClass(), "Old");
		New = NewActorClass(RootActorClass(), "New");
		Old->Replacement = New;
		New->Replacee = Old;
		// Any class whose default health is zero or below gets 1, so actors made from it count as
		// living in ThingCount and classification; Monster keeps 100.
		for (PClassActor *cls : {Thing, Monster, Missile, Item, Pawn, Old, New})
		{
			if (GetDefaultByType(cls)->health <= 0)
				GetDefaultByType(cls)->health = 1;
		}
		// Level flags, the monster total and dmflags are saved here and restored in TearDown,
		// because the spawn and master tests change them.
		savedFlags2 = level.flags2;
		savedMonsters = level.total_monsters;
		savedDmflags = dmflags;
		// Sectors 0 and 1 carry tag 5, sector 5 tag 6; the line between
		// cells (0,0) and (1,0) has ID 7, and so does the one between (1,0)
		// and (2,0).
		tagManager.AddSectorTag(Grid->Cell(0, 0)->sectornum, 5);
		tagManager.AddSectorTag(Grid->Cell(1, 0)->sectornum, 5);
		tagManager.AddSectorTag(Grid->Cell(2, 1)->sectornum, 6);
		tagManager.AddLineID(LineIndex(Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))), 7);
		tagManager.AddLineID(LineIndex(Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0))), 7);
		tagManager.AddLineID(LineIndex(Grid->Between(Grid->Cell(0, 0), nullptr)), 8);
		// Tags are hashed after all of them are added, so the sector and line lookups in the tests
		// can find them.
		tagManager.HashTags();
		Script = new DLevelScript();
	}
	void TearDown() override
	{
		// TearDown removes thinkers, spawn numbers, tags and the grid, then restores level state
		// and each player's blend, state and attacker, which the fade, classify and master tests
		// change.
		Script = nullptr;
		DThinker::DestroyAllThinkers();
		SpawnableThings.Clear();
		tagManager.Reset();
		Grid.reset();
		level.flags2 = savedFlags2;
		level.total_monsters = savedMonsters;
		dmflags = savedDmflags;
		for (player_t &player : players)
		{
			player.BlendR = player.BlendG = player.BlendB = player.BlendA = 0;
			player.playerstate = EPlayerState::Live;
			player.attacker = nullptr;
		}
		ResetWorldStandIns();
	}

	// The line's position in level.lines, found by pointer difference, so the line must belong to
	// that array.
	static int LineIndex(const line_t *line) { return int(line - &level.lines[0]); }
	// Interns the text in the global pool and returns its handle, the form in which scripts pass
	// names. The class overload uses the class's type name.
	static int Handle(const char *text) { return GlobalACSStrings.AddString(text); }
	static int Handle(PClass *cls) { return Handle(cls->TypeIdent.GetChars()); }

	// An actor of the class standing in the cell's middle, with that ID.
	AActor *At(PClassActor *cls, int column, int row, int tid = 0)
	{
		AActor *actor = MakeActor(cls, "actor");
		actor->radius = 20;
		actor->Height = 56;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(Grid->CenterX(column), Grid->CenterY(row), 0, false);
		actor->tid = tid;
		actor->AddToHash();
		return actor;
	}

	static std::vector<AActor *> WithTID(int tid)
	{
		std::vector<AActor *> found;
		// Walks the bucket tid & 127 and keeps only exact matches, since IDs 128 apart share one
		// chain.
		for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
		{
			if (actor->tid == tid)
				found.push_back(actor);
		}
		return found;
	}

	// Lists every thinker of class T or a subclass, in iterator order.
	template<class T>
	static std::vector<T *> ThinkersOf()
	{
		std::vector<T *> found;
		FThinkerIterator it(RUNTIME_CLASS(T));
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<T *>(thinker));
		return found;
	}

	std::unique_ptr<GridLevel> Grid;
	PClassActor *Thing = nullptr, *Monster = nullptr, *Missile = nullptr, *Item = nullptr, *Pawn = nullptr;
	PClassActor *Old = nullptr, *New = nullptr;
	DLevelScript *Script = nullptr;
	uint32_t savedFlags2 = 0;
	int savedMonsters = 0;
	int savedDmflags = 0;
};

TEST_F(ACSWorldTest, ActorsByThingIDFollowTheHashChain)
{
	AActor *first = At(Thing, 0, 0, 3);
	AActor *second = At(Thing, 1, 0, 3);
	// 131 & 127 is 3, so this actor shares the chain, and the lookups must compare the whole ID.
	AActor *other = At(Thing, 2, 0, 3 + 128); // the same chain, another ID
	const std::vector<AActor *> chain = WithTID(3);
	ASSERT_EQ(chain.size(), 2u);
	EXPECT_EQ(FirstActorByTID(3), chain[0]);
	// Which of the two is first depends on the chain order, so only membership is checked.
	EXPECT_TRUE(chain[0] == first || chain[0] == second);
	EXPECT_EQ(FirstActorByTID(3 + 128), other);
	EXPECT_EQ(FirstActorByTID(0), nullptr);
	EXPECT_EQ(FirstActorByTID(99), nullptr);
	// With ID 0, SingleActorFromTID returns the given actor. With a nonzero ID it ignores that
	// actor and returns the chain's first match, or null if there is none.
	EXPECT_EQ(SingleActorFromTID(0, first), first);
	EXPECT_EQ(SingleActorFromTID(3, nullptr), chain[0]);
	EXPECT_EQ(SingleActorFromTID(99, first), nullptr);
}

TEST_F(ACSWorldTest, RandomSwapsTheBoundsAndNeverDrawsForTheWholeRange)
{
	// The twin follows pr_acs from seed 11, so each Word() is the draw the next Random call uses.
	// Random(5, 1) swaps its bounds to 1..5 and returns 1 + draw % 5; a draw of 17, for example,
	// gives 3.
	FStreamTwin twin(pr_acs, 11);
	for (int i = 0; i < 20; i++)
	{
		const uint32_t draw = twin.Word();
		const int value = DLevelScript::Random(5, 1);
		EXPECT_EQ(value, 1 + int(draw % 5));
		EXPECT_GE(value, 1);
		EXPECT_LE(value, 5);
	}
	// The whole 32-bit span takes no draw: the next draw is the twin's.
	EXPECT_EQ(DLevelScript::Random(int(0x80000000), 0x7FFFFFFF), int(0x80000000));
	EXPECT_EQ(DLevelScript::Random(0x7FFFFFFF, int(0x80000000)), int(0x80000000));
	// This is the draw right after the twenty above, which shows that the two whole-range calls
	// used none.
	const uint32_t draw = twin.Word();
	// A span wider than 2^31 wraps without overflow.
	EXPECT_EQ(DLevelScript::Random(-2, 0x7FFFFFF0), int(uint32_t(-2) + draw % 0x7FFFFFF3u));
	// Equal bounds return that bound.
	EXPECT_EQ(DLevelScript::Random(9, 9), 9);
}

TEST_F(ACSWorldTest, ThingCountCountsLivingActorsOfExactlyTheClass)
{
	// The three Monsters with ID 4 stand in a tag 5 sector (two of them) and the tag 6 sector
	// (one, dead). A living one without an ID also stands there, giving three living Monsters in
	// all, two with ID 4 and two in tag 5.
	At(Monster, 0, 0, 4);
	At(Monster, 1, 0, 4);
	AActor *dead = At(Monster, 2, 1, 4);
	dead->health = 0;
	At(Monster, 2, 1);
	At(Thing, 2, 1, 4);
	// The owned item is unlinked from its sector and has an owner, so it is skipped; the unowned
	// item is counted, giving 1.
	AActor *owned = At(Item, 0, 1);
	owned->flags |= MF_NOSECTOR;
	static_cast<AInventory *>(owned)->Owner = At(Thing, 0, 1);
	At(Item, 0, 1);
	// Old and New carry ID 9, and one more New has no ID. Counting Old includes its replacement,
	// giving 3; New alone gives 2, and Old with ID 9 gives 2.
	At(Old, 1, 1, 9);
	At(New, 1, 1, 9);
	At(New, 1, 1);
	// Spawn number 33 maps to Monster. The case with 34 passes a Monster name handle yet counts 0,
	// so a nonzero type is used instead of the string.
	SpawnableThings.Insert(33, Monster);

	struct Case
	{
		const char *Name;
		int Type;
		int String;
		int Tid;
		int Tag;
		int Count;
	};
	// Type 0 means look up the String. String -1 means any class, Tid 0 sets no ID limit and Tag
	// -1 no tag limit. 12345 is no handle and matches nothing.
	const Case cases[] = {
	    {"by spawn number", 33, -1, 0, -1, 3},
	    {"unknown spawn number", 34, Handle(Monster), 0, -1, 0},
	    {"by name", 0, Handle(Monster), 0, -1, 3},
	    {"by name and ID", 0, Handle(Monster), 4, -1, 2},
	    {"by name and tag", 0, Handle(Monster), 0, 5, 2},
	    {"by name, ID and tag", 0, Handle(Monster), 4, 6, 0},
	    {"no such class", 0, Handle("NoSuchClass"), 0, -1, 0},
	    {"a string that is not", 0, 12345, 0, -1, 0},
	    {"an owned item is never counted", 0, Handle(Item), 0, -1, 1},
	    {"a replaced class counts its replacement", 0, Handle(Old), 0, -1, 3},
	    {"the replacement alone", 0, Handle(New), 0, -1, 2},
	    {"the replaced class by ID", 0, Handle(Old), 9, -1, 2},
	    {"any class of an ID", 0, -1, 4, -1, 3},
	    {"any class of a tag", 0, -1, 0, 6, 2},
	};
	for (const Case &c : cases)
		EXPECT_EQ(DLevelScript::ThingCount(c.Type, c.String, c.Tid, c.Tag), c.Count) << c.Name;
}

TEST_F(ACSWorldTest, ClassifyingActors)
{
	// doll and realone are both made for player 1, realone last. doll is then given a link to
	// player 1, so it classifies differently from body.
	AActor *body = MakePlayer(0, Pawn, "body");
	AActor *doll = MakePlayer(1, Pawn, "doll");
	AActor *realOne = MakePlayer(1, Pawn, "realone");
	(void)realOne;
	doll->player = &players[1];
	body->tid = 20;
	body->AddToHash();
	doll->tid = 21;
	doll->AddToHash();
	// Marking player 0 dead changes what body classifies as.
	players[0].playerstate = EPlayerState::Dead;
	AActor *deadMonster = At(Monster, 0, 0, 22);
	deadMonster->health = 0;
	At(Monster, 1, 0, 23);
	At(Missile, 2, 0, 24);
	At(Thing, 2, 1, 25);

	struct Case
	{
		int Tid;
		int Classified;
	};
	// Each value is the expected classification for the actor with that ID; ID 26 matches no actor
	// and gives 0.
	const Case cases[] = {{20, 0x42}, {21, 0x2A}, {22, 0x50}, {23, 0x30}, {24, 0x80}, {25, 0x100}, {26, 0}};
	for (const Case &c : cases)
		EXPECT_EQ(Script->DoClassifyActor(c.Tid), c.Classified) << c.Tid;
	// The world as activator, then an actor.
	EXPECT_EQ(Script->DoClassifyActor(0), 0x01);
	// ID 0 classifies the activator. Having none gives the same result as a destroyed one.
	Script->activator = FirstActorByTID(24);
	EXPECT_EQ(Script->DoClassifyActor(0), 0x80);
	// A destroyed activator is the world.
	FirstActorByTID(24)->Destroy();
	EXPECT_EQ(Script->DoClassifyActor(0), 0x01);
}

TEST_F(ACSWorldTest, PlayerInputGoesThroughThePlayersCommand)
{
	AActor *pawn = MakePlayer(2, Pawn, "two");
	players[2].cmd.ucmd.yaw = 1234;
	const int yawInput = 11; // the yaw of the command as the game uses it
	// The expected value comes from P_Thing_CheckInputNum on the same player, so GetPlayerInput
	// must route through it. Being nonzero shows that the yaw of 1234 reaches it.
	const int expected = P_Thing_CheckInputNum(&players[2], yawInput);
	EXPECT_NE(expected, 0);
	EXPECT_EQ(Script->GetPlayerInput(2, yawInput), expected);
	// Player -1 stands for the activator's player.
	EXPECT_EQ(Script->GetPlayerInput(-1, yawInput), 0); // no activator
	Script->activator = pawn;
	EXPECT_EQ(Script->GetPlayerInput(-1, yawInput), expected);
	EXPECT_EQ(Script->GetPlayerInput(3, yawInput), 0); // not in the game
	EXPECT_EQ(Script->GetPlayerInput(8, yawInput), 0);
	Script->activator = At(Thing, 0, 0);
	EXPECT_EQ(Script->GetPlayerInput(-1, yawInput), 0); // no player's
	// Only player 2 was made, so one player is counted.
	EXPECT_EQ(DLevelScript::CountPlayers(), 1);
}

TEST_F(ACSWorldTest, SpawningPlacesTheReplacementAndTakesBackAFailedSpawn)
{
	const int monster = Handle(Monster);
	const double x = Grid->CenterX(1), y = Grid->CenterY(0);
	// Zeroing the total makes the counts below reflect only these spawns. DoSpawn returns 1 per
	// actor left standing.
	level.total_monsters = 0;
	EXPECT_EQ(DLevelScript::DoSpawn(monster, DVector3(x, y, 0), 40, DAngle(90.), false), 1);
	AActor *spawned = FirstActorByTID(40);
	ASSERT_NE(spawned, nullptr);
	EXPECT_EQ(spawned->GetClass(), Monster);
	EXPECT_DOUBLE_EQ(spawned->angle.Degrees, 90.);
	EXPECT_FALSE(spawned->flags2 & MF2_CANPASS);
	EXPECT_EQ(level.total_monsters, 1);

	// A second one in the same place does not fit: it goes, uncounted.
	EXPECT_EQ(DLevelScript::DoSpawn(monster, DVector3(x, y, 0), 41, DAngle(0.), false), 0);
	EXPECT_EQ(FirstActorByTID(41), nullptr);
	EXPECT_EQ(level.total_monsters, 1);
	// Forced, it stays.
	EXPECT_EQ(DLevelScript::DoSpawn(monster, DVector3(x, y, 0), 41, DAngle(0.), true), 1);
	EXPECT_NE(FirstActorByTID(41), nullptr);

	// The fixed-point form: 16.16 positions and byte angles.
	EXPECT_EQ(DLevelScript::DoSpawn(Handle(Thing), int(Grid->CenterX(2) * 65536), int(Grid->CenterY(1) * 65536),
	              8 << 16, 42, 64, false),
	    1);
	// A byte angle of 64 is a quarter of 256, hence 90 degrees. Coordinates scaled by 65536 come
	// back exactly as the cell centre.
	AActor *fixed = FirstActorByTID(42);
	ASSERT_NE(fixed, nullptr);
	EXPECT_DOUBLE_EQ(fixed->pos.X, Grid->CenterX(2));
	EXPECT_DOUBLE_EQ(fixed->angle.Degrees, 90.);

	// The replacement is spawned; an item is marked dropped.
	EXPECT_EQ(DLevelScript::DoSpawn(Handle(Old), DVector3(Grid->CenterX(0), y, 0), 43, DAngle(0.), false), 1);
	// Old has New as its replacement, so New is what appears.
	EXPECT_EQ(FirstActorByTID(43)->GetClass(), New);
	EXPECT_EQ(DLevelScript::DoSpawn(Handle(Item), DVector3(Grid->CenterX(0), Grid->CenterY(1), 0), 44, DAngle(0.),
	              false),
	    1);
	EXPECT_TRUE(FirstActorByTID(44)->flags & MF_DROPPED);

	// Nothing for a missing class, a string that is none, or a class that
	// is no actor's.
	EXPECT_EQ(DLevelScript::DoSpawn(Handle("NoSuchClass"), DVector3(x, y, 0), 45, DAngle(0.), true), 0);
	EXPECT_EQ(DLevelScript::DoSpawn(54321, DVector3(x, y, 0), 45, DAngle(0.), true), 0);
	// Object names a class, but not an actor class.
	EXPECT_EQ(DLevelScript::DoSpawn(Handle("Object"), DVector3(x, y, 0), 45, DAngle(0.), true), 0);

	// Monsters do not appear while they are disabled.
	for (const auto &[flags, level2] : {std::pair<int, uint32_t>{DF_NO_MONSTERS, 0u}, {0, LEVEL2_NOMONSTERS}})
	{
		// The no-monster flag is first in dmflags, then in the level flags. Even forced, a monster
		// spawn returns 0 and leaves the thinker count unchanged, so nothing is left behind.
		dmflags = flags;
		level.flags2 = savedFlags2 | level2;
		const size_t before = ThinkersOf<AActor>().size();
		EXPECT_EQ(DLevelScript::DoSpawn(monster, DVector3(Grid->CenterX(2), y, 0), 46, DAngle(0.), true), 0);
		EXPECT_EQ(ThinkersOf<AActor>().size(), before);
	}
}

TEST_F(ACSWorldTest, SpawningAtSpots)
{
	// Two spots with ID 50, facing 45 and 180 degrees.
	AActor *spot1 = At(Thing, 0, 1, 50);
	AActor *spot2 = At(Thing, 2, 1, 50);
	spot1->flags |= MF_NOBLOCKMAP;
	spot2->flags |= MF_NOBLOCKMAP;
	spot1->angle = DAngle(45.);
	spot2->angle = DAngle(180.);
	const int thing = Handle(Thing);
	// One actor is spawned per spot. The byte angle 128 is half a turn, so both face 180 whatever
	// the spot faces.
	EXPECT_EQ(Script->DoSpawnSpot(thing, 50, 51, 128, true), 2);
	for (AActor *spawned : WithTID(51))
		EXPECT_DOUBLE_EQ(spawned->angle.Degrees, 180.);
	// The facing form copies each spot's angle. The yaws are sorted because the hash order is not
	// fixed.
	EXPECT_EQ(Script->DoSpawnSpotFacing(thing, 50, 52, true), 2);
	std::vector<double> yaws;
	for (AActor *spawned : WithTID(52))
		yaws.push_back(spawned->angle.Degrees);
	std::sort(yaws.begin(), yaws.end());
	EXPECT_EQ(yaws, (std::vector<double>{45., 180.}));
	// No spot has ID 59.
	EXPECT_EQ(Script->DoSpawnSpot(thing, 59, 53, 0, true), 0);

	// Spot 0 is the activator: none, or a destroyed one, spawns nothing.
	EXPECT_EQ(Script->DoSpawnSpot(thing, 0, 54, 0, true), 0);
	AActor *who = At(Thing, 1, 1);
	Script->activator = who;
	EXPECT_EQ(Script->DoSpawnSpot(thing, 0, 54, 0, true), 1);
	// Spot 0 spawns at the activator's position.
	EXPECT_EQ(FirstActorByTID(54)->pos, who->pos);
	who->Destroy();
	EXPECT_EQ(Script->DoSpawnSpot(thing, 0, 55, 0, true), 0);
	EXPECT_EQ(Script->DoSpawnSpotFacing(thing, 0, 55, true), 0);
	EXPECT_EQ(FirstActorByTID(55), nullptr);
}

TEST_F(ACSWorldTest, FlatsAndWallTextures)
{
	// The grid level's floors are "FLOOR", its ceilings "CEILING", its
	// walls "WALL".
	const FTextureID floorflat = TexMan.CheckForTexture("FLOOR", TEXUSE_Flat);
	const FTextureID ceilflat = TexMan.CheckForTexture("CEILING", TEXUSE_Flat);
	const FTextureID wall = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
	ASSERT_TRUE(floorflat.isValid());
	ASSERT_TRUE(ceilflat.isValid());
	ASSERT_TRUE(wall.isValid());
	ASSERT_EQ(Grid->Cell(0, 0)->GetTexture(sector_t::floor), floorflat);

	// Tag 5 changes the floors of (0,0) and (1,0) but not (2,0). The lower-case "ceiling" finds
	// CEILING, so the name lookup ignores case. True in the next call means the ceiling.
	DLevelScript::ChangeFlat(5, Handle("ceiling"), false);
	EXPECT_EQ(Grid->Cell(0, 0)->GetTexture(sector_t::floor), ceilflat);
	EXPECT_EQ(Grid->Cell(1, 0)->GetTexture(sector_t::floor), ceilflat);
	EXPECT_EQ(Grid->Cell(2, 0)->GetTexture(sector_t::floor), floorflat);
	DLevelScript::ChangeFlat(6, Handle("FLOOR"), true);
	EXPECT_EQ(Grid->Cell(2, 1)->GetTexture(sector_t::ceiling), floorflat);
	EXPECT_EQ(Grid->Cell(2, 1)->GetTexture(sector_t::floor), floorflat);
	// A string that is none changes nothing.
	DLevelScript::ChangeFlat(5, 98765, false);
	EXPECT_EQ(Grid->Cell(0, 0)->GetTexture(sector_t::floor), ceilflat);

	const int wallname = Handle("WALL");
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	// Line ID 7 names two lines; only the first is checked. Side 0 changes the front sidedef. A
	// side of 5 changes the back, like 1. Positions 0, 1 and 2 select top, mid and bottom. Each
	// case clears its part first, so the check sees only the new setting.
	struct Case
	{
		int Side;
		int Position;
		int Which;
		int Part;
	};
	const Case cases[] = {{0, 0, 0, side_t::top}, {0, 1, 0, side_t::mid}, {5, 2, 1, side_t::bottom},
	    {1, 0, 1, side_t::top}};
	for (const Case &c : cases)
	{
		line->sidedef[c.Which]->SetTexture(c.Part, FTextureID());
		DLevelScript::SetLineTexture(7, c.Side, c.Position, wallname);
		EXPECT_EQ(line->sidedef[c.Which]->GetTexture(c.Part), wall) << c.Side << " " << c.Position;
	}
	// Other positions change nothing.
	for (side_t *side : line->sidedef)
	{
		for (int part = 0; part < 3; part++)
			side->SetTexture(part, FTextureID());
	}
	// With all parts cleared, positions 3 and -1 must leave every part unset.
	DLevelScript::SetLineTexture(7, 0, 3, wallname);
	DLevelScript::SetLineTexture(7, 0, -1, wallname);
	for (side_t *side : line->sidedef)
	{
		for (int part = 0; part < 3; part++)
			EXPECT_FALSE(side->GetTexture(part).isValid());
	}
	// A one-sided line's missing back side is passed over.
	DLevelScript::SetLineTexture(8, 1, 1, wallname);
}

TEST_F(ACSWorldTest, SidesAndLinesByID)
{
	line_t *first = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *outer = Grid->Between(Grid->Cell(0, 0), nullptr);
	const int firstIndex = LineIndex(first);
	// The first line that the ID iterator yields is what LineFromID must return. An unknown ID
	// gives -1, and ID 0 means the activation line, or -1 when there is none.
	const int firstID = FLineIdIterator(7).Next();
	EXPECT_EQ(Script->LineFromID(7), firstID);
	EXPECT_EQ(Script->LineFromID(99), -1);
	EXPECT_EQ(Script->LineFromID(0), -1);
	Script->activationline = outer;
	EXPECT_EQ(Script->LineFromID(0), LineIndex(outer));

	const line_t *byID = &level.lines[unsigned(firstID)];
	// SideFromID returns the side's index in level.sides. Side numbers other than 0 or 1 give -1,
	// and with ID 0 the outer line's missing back side also gives -1.
	EXPECT_EQ(Script->SideFromID(7, 0), int(byID->sidedef[0] - &level.sides[0]));
	EXPECT_EQ(Script->SideFromID(7, 1), int(byID->sidedef[1] - &level.sides[0]));
	EXPECT_EQ(Script->SideFromID(7, 2), -1);
	EXPECT_EQ(Script->SideFromID(7, -1), -1);
	EXPECT_EQ(Script->SideFromID(99, 0), -1);
	EXPECT_EQ(Script->SideFromID(0, 0), int(outer->sidedef[0] - &level.sides[0]));
	EXPECT_EQ(Script->SideFromID(0, 1), -1); // one-sided
	Script->activationline = nullptr;
	EXPECT_EQ(Script->SideFromID(0, 0), -1);
	(void)firstIndex;
}

TEST_F(ACSWorldTest, CheckingTheTextureUnderAndAboveAnActor)
{
	At(Thing, 1, 1, 60);
	const char *floorname = "FLOOR";
	const char *ceilname = "CEILING";
	// The actor stands at cell (1,1), under FLOOR and CEILING. True tests the floor and false the
	// ceiling. ID 0 uses the given actor. With no actor, an unknown ID, an unknown name or a
	// non-handle, the result is 0.
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(60, nullptr, Handle(floorname), true), 1);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(0, FirstActorByTID(60), Handle(floorname), true), 1);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(60, nullptr, Handle(ceilname), false), 1);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(60, nullptr, Handle(ceilname), true), 0);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(60, nullptr, Handle(floorname), false), 0);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(60, nullptr, Handle("NOSUCHTX"), true), 0);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(61, nullptr, Handle(floorname), true), 0);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(0, nullptr, Handle(floorname), true), 0);
	EXPECT_EQ(DLevelScript::DoCheckActorTexture(60, nullptr, 76543, true), 0);
}

TEST_F(ACSWorldTest, FadesForTheActivatorsPlayerOrEveryone)
{
	AActor *zero = MakePlayer(0, Pawn, "zero");
	MakePlayer(3, Pawn, "three");

	// No activator: every player; alpha 2.0 is 1.0, channels clamped.
	Script->DoFadeTo(300, -5, 51, 131072, 0);
	for (int i : {0, 3})
	{
		EXPECT_FLOAT_EQ(players[i].BlendR, 1.f);
		EXPECT_FLOAT_EQ(players[i].BlendG, 0.f);
		EXPECT_FLOAT_EQ(players[i].BlendB, 0.2f);
		EXPECT_FLOAT_EQ(players[i].BlendA, 1.f);
	}
	// Player 1 was never made, so it stays unblended.
	EXPECT_FLOAT_EQ(players[1].BlendA, 0.f);
	EXPECT_TRUE(ThinkersOf<DFlashFader>().empty());

	// The activator's player alone, over a time: from the current blend.
	Script->activator = zero;
	// A time of 2 << 16 creates one fader for the activator's player alone. It starts from the
	// current red blend at alpha 1 and ends at green with 32768/65536 = 0.5 alpha.
	Script->DoFadeTo(0, 255, 0, 32768, 2 << 16);
	std::vector<DFlashFader *> faders = ThinkersOf<DFlashFader>();
	ASSERT_EQ(faders.size(), 1u);
	EXPECT_EQ(faders[0]->WhoFor(), zero);
	EXPECT_FLOAT_EQ(faders[0]->Blends[0][0], 1.f);
	EXPECT_FLOAT_EQ(faders[0]->Blends[0][3], 1.f);
	EXPECT_FLOAT_EQ(faders[0]->Blends[1][1], 1.f);
	EXPECT_FLOAT_EQ(faders[0]->Blends[1][3], 0.5f);
	faders[0]->Destroy();

	// From no blend: the target colour at alpha 0.
	players[0].BlendA = 0;
	Script->DoFadeTo(0, 0, 255, 65536, 1 << 16);
	faders = ThinkersOf<DFlashFader>();
	ASSERT_EQ(faders.size(), 1u);
	EXPECT_FLOAT_EQ(faders[0]->Blends[0][2], 1.f);
	EXPECT_FLOAT_EQ(faders[0]->Blends[0][3], 0.f);
	faders[0]->Destroy();

	// An explicit start, not clamped.
	Script->DoFadeRange(510, 0, 0, 32768, 0, 0, 0, 65536, 1 << 16);
	faders = ThinkersOf<DFlashFader>();
	ASSERT_EQ(faders.size(), 1u);
	// 510/255 gives 2.0, kept as is; 32768 is 0.5 alpha.
	EXPECT_FLOAT_EQ(faders[0]->Blends[0][0], 2.f);
	EXPECT_FLOAT_EQ(faders[0]->Blends[0][3], 0.5f);
	faders[0]->Destroy();

	// An activator that is no player's fades nothing.
	players[3].BlendA = 0;
	Script->activator = At(Thing, 0, 0);
	Script->DoFadeTo(255, 255, 255, 65536, 0);
	EXPECT_FLOAT_EQ(players[3].BlendA, 0.f);
	EXPECT_TRUE(ThinkersOf<DFlashFader>().empty());
}

TEST_F(ACSWorldTest, FontsFallBackToTheSmallFont)
{
	// A font made under this name is found by DoSetFont. An unknown name and a non-handle both
	// fall back to SmallFont, replacing whatever font was active.
	FFont *listed = new FFont(FName("ScriptFontX"));
	Script->DoSetFont(Handle("ScriptFontX"));
	EXPECT_EQ(Script->activefont, listed);
	Script->DoSetFont(Handle("NoSuchFontHere"));
	EXPECT_EQ(Script->activefont, SmallFont);
	Script->activefont = listed;
	Script->DoSetFont(24680);
	EXPECT_EQ(Script->activefont, SmallFont);
	delete listed;
}

TEST_F(ACSWorldTest, MastersAndFriends)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	AActor *self = At(Monster, 0, 0, 70);
	AActor *boss = At(Monster, 1, 0, 71);
	AActor *thing = At(Thing, 2, 0);
	// Setting the total to the two monsters makes the changes below visible.
	level.total_monsters = 2;

	// Only monsters take a master, and only a monster or a player's actor
	// is one.
	EXPECT_FALSE(DoSetMaster(thing, boss));
	EXPECT_FALSE(DoSetMaster(self, thing));

	// A friendly monster master makes it friendly too: one monster less.
	boss->flags |= MF_FRIENDLY;
	// The old target is set so that taking a friendly master can be seen to clear it.
	self->target = boss;
	EXPECT_TRUE(DoSetMaster(self, boss));
	EXPECT_EQ(self->master, boss);
	EXPECT_TRUE(self->flags & MF_FRIENDLY);
	EXPECT_EQ(self->target, nullptr);
	EXPECT_EQ(level.total_monsters, 1);
	EXPECT_EQ(DoGetMasterTID(self), 71);
	// A dead master reports ID 0.
	boss->health = 0;
	EXPECT_EQ(DoGetMasterTID(self), 0);

	// A player's actor: friend player 1, and the player's attacker becomes
	// the target.
	pawn->tid = 72;
	pawn->AddToHash();
	AActor *attacker = At(Monster, 2, 1);
	players[0].attacker = attacker;
	EXPECT_TRUE(DoSetMaster(self, pawn));
	EXPECT_EQ(self->master, nullptr);
	EXPECT_EQ(self->FriendPlayer, 1);
	EXPECT_EQ(self->target, attacker);
	EXPECT_EQ(self->LastHeard, attacker);
	EXPECT_EQ(level.total_monsters, 1);
	EXPECT_EQ(DoGetMasterTID(self), 72);

	// No master: back to its kind, and counted again.
	EXPECT_TRUE(DoSetMaster(self, nullptr));
	EXPECT_EQ(self->FriendPlayer, 0);
	EXPECT_FALSE(self->flags & MF_FRIENDLY);
	EXPECT_EQ(level.total_monsters, 2);
	EXPECT_EQ(DoGetMasterTID(self), 0);
}

TEST_F(ACSWorldTest, PitchIsBroughtIntoHalfATurnEitherWay)
{
	AActor *a = At(Thing, 0, 0, 80);
	AActor *b = At(Thing, 1, 0, 80);
	AActor *c = At(Thing, 2, 0);
	struct Case
	{
		int Fixed;
		double Degrees;
	};
	// Pitch is in 16.16 turns, with 65536 a full turn. 16384 is 90, and 49152 comes back as -90.
	// 65536 + 8192 wraps to 45, and half a turn comes out as -180, not 180. ID 80 sets both a and
	// b.
	const Case cases[] = {{16384, 90.}, {49152, -90.}, {65536 + 8192, 45.}, {-8192, -45.}, {32768, -180.}};
	for (const Case &k : cases)
	{
		DoSetActorPitch(nullptr, 80, k.Fixed, false);
		EXPECT_DOUBLE_EQ(a->pitch.Degrees, k.Degrees) << k.Fixed;
		EXPECT_DOUBLE_EQ(b->pitch.Degrees, k.Degrees) << k.Fixed;
	}
	// ID 0 uses the given actor; with none, the call changes nothing.
	DoSetActorPitch(c, 0, 16384, false);
	EXPECT_DOUBLE_EQ(c->pitch.Degrees, 90.);
	DoSetActorPitch(nullptr, 0, 8192, false); // nobody
}

TEST_F(ACSWorldTest, TheScriptedMarinesFunctionsAreSkippedWithoutTheClass)
{
	// Without a ScriptedMarine class, both marine calls leave the actor alive and undestroyed.
	ASSERT_EQ(PClass::FindClass(FName("ScriptedMarine")), nullptr);
	AActor *marine = At(Thing, 0, 0);
	SetMarineWeapon(marine, 3);
	SetMarineSprite(marine, Thing);
	EXPECT_FALSE(marine->ObjFlags & ObjDestroyed);
}

} // namespace
