// Map things become actors, player starts, deathmatch starts, polyobject
// spots and sound-sequence overrides; the game's mode, skill and class
// filters decide which appear.

#include <string>
#include <vector>

#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "objects/dobjtype.h"
#include "playsim/mapthing_testing.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/net_command_runner.h"
#include "video/r_renderstyle.h"

namespace
{

// The cell whose centre X() and Y() return, where most things below are placed.
constexpr int Column = 1, Row = 0;

class SpawnMapThingTest : public MapThingTest
{
protected:
	double X() const { return Grid->CenterX(Column); }
	double Y() const { return Grid->CenterY(Row); }
};

TEST_F(SpawnMapThingTest, EditorNumbersWithoutAnEntry)
{
	PClassActor *lamp = Shown("Lamp");
	// Numbers 0 and -1 without an entry spawn nothing.
	for (int16_t type : {int16_t(0), int16_t(-1)})
	{
		FMapThing mt = Thing(type, X(), Y());
		EXPECT_EQ(SpawnThing(mt), nullptr) << type;
	}

	// An unknown number is reported and spawns what number 0 stands for.
	FMapThing unknown = Thing(77, 10.5, -20.25);
	{
		PrintCapture capture;
		EXPECT_EQ(SpawnThing(unknown), nullptr);
		// The position is printed with one decimal place, so -20.25 shows as -20.2.
		EXPECT_EQ(capture.Text(), "Unknown type 77 at (10.5, -20.2)\n");
	}
	// Once number 0 has the lamp, the unknown number 77 spawns a lamp; the thing is moved into the
	// level before it spawns.
	EdNum(0, lamp);
	unknown.pos = DVector3(X(), Y(), 0);
	AActor *actor = SpawnThing(unknown);
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(actor->GetClass(), lamp);

	// An entry with neither class nor special spawns nothing on purpose.
	EdNum(5, nullptr);
	FMapThing nothing = Thing(5, X(), Y());
	EXPECT_EQ(SpawnThing(nothing), nullptr);
}

TEST_F(SpawnMapThingTest, TheLaterStartOfAPlayerIsTheOneUsed)
{
	Join(0);
	// Number 1 is entered with no class and 1 as its third argument, and things of it act as the
	// first player's start.
	EdNum(1, nullptr, 1);
	FMapThing first = Thing(1, Grid->CenterX(0), Grid->CenterY(0));
	first.angle = 90;
	FMapThing later = Thing(1, Grid->CenterX(2), Grid->CenterY(1));
	later.angle = 180;

	// The later start replaces the earlier one in playerstarts and in AllPlayerStarts, which holds
	// one entry, and the body is placed there.
	SpawnThing(first);
	AActor *body = SpawnThing(later);
	ASSERT_NE(body, nullptr);
	EXPECT_EQ(players[0].mo, body);
	EXPECT_EQ(body->pos.XY(), later.pos.XY());
	EXPECT_EQ(playerstarts[0].pos, later.pos);
	EXPECT_EQ(playerstarts[0].angle, 180);
	EXPECT_EQ(playerstarts[0].type, 1);
	ASSERT_EQ(AllPlayerStarts.Size(), 1u);
	EXPECT_EQ(AllPlayerStarts[0].pos, later.pos);

	// A start for another position is not this one's.
	FMapThing elsewhere = Thing(1, X(), Y());
	elsewhere.args[0] = 1;
	// It spawns no one and leaves both lists as they were.
	EXPECT_EQ(SpawnThing(elsewhere), nullptr);
	EXPECT_EQ(playerstarts[0].pos, later.pos);
	EXPECT_EQ(AllPlayerStarts.Size(), 1u);
}

TEST_F(SpawnMapThingTest, RandomStartsAreCollectedAndSpawnNoOne)
{
	Join(0);
	// Under random starts each start is kept in order in AllPlayerStarts and no body is spawned.
	level.flags2 |= LEVEL2_RANDOMPLAYERSTARTS;
	EdNum(1, nullptr, 1);
	FMapThing first = Thing(1, Grid->CenterX(0), Grid->CenterY(0));
	FMapThing later = Thing(1, Grid->CenterX(2), Grid->CenterY(1));
	EXPECT_EQ(SpawnThing(first), nullptr);
	EXPECT_EQ(SpawnThing(later), nullptr);
	EXPECT_EQ(players[0].mo, nullptr);
	ASSERT_EQ(AllPlayerStarts.Size(), 2u);
	EXPECT_EQ(AllPlayerStarts[0].pos, first.pos);
	EXPECT_EQ(AllPlayerStarts[1].pos, later.pos);
}

TEST_F(SpawnMapThingTest, StartsObeyTheFiltersOnlyWhenTheLevelAsks)
{
	Join(0);
	EdNum(1, nullptr, 1);
	EdNum(9, nullptr, 9);
	FMapThing start = Thing(1, X(), Y());
	start.skillmask = 0x1; // the skill's filter is 4
	// Without LEVEL_FILTERSTARTS the skill mask is ignored and the start spawns the body.
	EXPECT_NE(SpawnThing(start), nullptr);
	EXPECT_EQ(playerstarts[0].type, 1);

	playerstarts[0] = FPlayerStart();
	AllPlayerStarts.Clear();
	// With it, a mask that misses the skill's filter drops the start, and neither list gains it.
	level.flags |= LEVEL_FILTERSTARTS;
	EXPECT_EQ(SpawnThing(start), nullptr);
	EXPECT_EQ(playerstarts[0].type, 0);
	EXPECT_EQ(AllPlayerStarts.Size(), 0u);

	// Deathmatch starts are kept whatever the filters say, with type 0.
	FMapThing dm = Thing(9, Grid->CenterX(2), Grid->CenterY(1));
	dm.skillmask = 0x1;
	dm.angle = 45;
	// The deathmatch start spawns nothing; it is stored with its position and angle although its
	// mask misses the skill.
	EXPECT_EQ(SpawnThing(dm), nullptr);
	ASSERT_EQ(deathmatchstarts.Size(), 1u);
	EXPECT_EQ(deathmatchstarts[0].pos, dm.pos);
	EXPECT_EQ(deathmatchstarts[0].angle, 45);
	EXPECT_EQ(deathmatchstarts[0].type, 0);

	// In deathmatch the start is remembered and no one spawns there.
	level.flags &= ~LEVEL_FILTERSTARTS;
	// In deathmatch the player start is still recorded, type 1, but players[0].mo stays nullptr.
	SetServerVar(deathmatch, 1);
	players[0].mo = nullptr;
	EXPECT_EQ(SpawnThing(start), nullptr);
	EXPECT_EQ(playerstarts[0].type, 1);
	EXPECT_EQ(players[0].mo, nullptr);
}

TEST_F(SpawnMapThingTest, PolyobjectSpotsAreListedNewestFirst)
{
	// Numbers 111 to 114 carry the specials 11 to 14; they are spawned out of order to show the
	// list order.
	for (int special : {11, 12, 13, 14})
		EdNum(special + 100, nullptr, special);
	for (int special : {12, 11, 14, 13})
	{
		FMapThing spot = Thing(int16_t(special + 100), special * 10., 5.);
		spot.angle = int16_t(special + 1);
		EXPECT_EQ(SpawnThing(spot), nullptr);
	}
	std::vector<int> types;
	for (FPolySpawnRecord *spot = polyspawns; spot != nullptr; spot = spot->next)
	{
		types.push_back(spot->type);
		EXPECT_EQ(spot->pos, DVector2(spot->type * 10., 5.));
		EXPECT_EQ(spot->angle, spot->type + 1);
	}
	// Each spot is put at the head of the list, so spawning 12, 11, 14, 13 reads back as 13, 14,
	// 11, 12.
	EXPECT_EQ(types, (std::vector<int>{13, 14, 11, 12}));
	// The anchor is no polyobject of its own.
	EXPECT_EQ(po_NumPolyobjs, 3);
}

TEST_F(SpawnMapThingTest, SoundSequenceOverrides)
{
	// Number 1400 carries special 10, whose thing sets the sector's sound sequence from its first
	// argument.
	EdNum(1400, nullptr, 10);
	sector_t *sector = Grid->Cell(Column, Row);
	struct Case
	{
		int arg;
		int16_t seq;
		const char *printed;
	} cases[] = {
	    {7, 7, ""},
	    {63, 63, ""},
	    {255, -1, ""},
	    {64, -1, "Sound sequence 64 out of range\n"},
	    {0, 0, ""},
	};
	for (const Case &c : cases)
	{
		FMapThing mt = Thing(1400, X(), Y());
		mt.args[0] = c.arg;
		PrintCapture capture;
		EXPECT_EQ(SpawnThing(mt), nullptr);
		EXPECT_EQ(sector->seqType, c.seq) << c.arg;
		EXPECT_EQ(capture.Text(), c.printed) << c.arg;
	}
}

TEST_F(SpawnMapThingTest, AClassWithoutFramesIsReplacedByUnknown)
{
	PClassActor *blank = NewActorClass(RootActorClass(), "Blank");
	DefineStates(blank, {{.Label = "Spawn", .Frames = "NOFR A -1", .UseFlags = SUF_ACTOR}});
	// The sprite of the Spawn state is made to have no frames, which the spawn reports by the
	// class's name and position.
	sprites[TestSpriteIndex("NOFR")].numFrames = 0;
	EdNum(3000, blank);
	const std::string message = std::string(blank->TypeIdent.GetChars()) + " at (-12.0, 7.5) has no frames\n";

	FMapThing mt = Thing(3000, -12., 7.5);
	// When no Unknown class exists the report is printed and nothing spawns; the test then makes
	// Unknown itself with a Spawn state, so the spawn after this block always finds one.
	if (PClass::FindClass("Unknown") == nullptr)
	{
		// With no class to stand in, nothing spawns.
		PrintCapture capture;
		EXPECT_EQ(SpawnThing(mt), nullptr);
		EXPECT_EQ(capture.Text(), message);
		auto *unknown = static_cast<PClassActor *>(
		    RootActorClass()->CreateDerivedClass(FName("Unknown"), RootActorClass()->Size));
		DefineStates(unknown, {{.Label = "Spawn", .Frames = "THNG A -1", .UseFlags = SUF_ACTOR}});
	}
	mt.pos = DVector3(X(), Y(), 0);
	PrintCapture capture;
	AActor *actor = SpawnThing(mt);
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(actor->GetClass(), PClass::FindClass("Unknown"));
	EXPECT_NE(capture.Text().find("has no frames\n"), std::string::npos);
}

// Two pawn classes whose things are marked by class bits 1 and 2.
class SpawnFilterTest : public SpawnMapThingTest
{
protected:
	void SetUp() override
	{
		SpawnMapThingTest::SetUp();
		// Three pawns are pushed in order, so class numbers 0, 1 and 2 have spawn masks 1, 2 and
		// 0.
		for (int mask : {1, 2, 0})
		{
			PClassActor *pawn = Shown("Classed", static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
			reinterpret_cast<APlayerPawn *>(Defaults(pawn))->SpawnMask = mask;
			PlayerClasses.Push({pawn});
		}
		Lamp = Shown("FilteredLamp");
		EdNum(2000, Lamp);
	}

	// The thing with these filters, spawned or not.
	bool Spawns(uint32_t modeflags, uint16_t skillmask = 0xFFFF, uint16_t classmask = 0xFFFF)
	{
		// The default masks of 0xFFFF pass every skill and class.
		FMapThing mt = Thing(2000, X(), Y());
		mt.flags = modeflags;
		mt.skillmask = skillmask;
		mt.classmask = classmask;
		return SpawnThing(mt) != nullptr;
	}

	PClassActor *Lamp = nullptr;
};

TEST_F(SpawnFilterTest, ModeSkillAndClass)
{
	// The skill's filter is 4, so a skill mask passes when it has bit 4; a single player uses its
	// own class's bits, a class with no bits sees everything, cooperative games OR the bits of all
	// players present, and deathmatch ignores the class mask.
	struct Case
	{
		const char *what;
		bool multi;
		int dm;
		std::vector<int> classes; // the players in the game, by class number
		uint32_t modeflags;
		uint16_t skillmask, classmask;
		bool spawns;
	} cases[] = {
	    {"single player thing", false, 0, {0}, MTF_SINGLE, 0xFFFF, 0xFFFF, true},
	    {"not for single player", false, 0, {0}, MTF_COOPERATIVE | MTF_DEATHMATCH, 0xFFFF, 0xFFFF, false},
	    {"cooperative", true, 0, {0}, MTF_COOPERATIVE, 0xFFFF, 0xFFFF, true},
	    {"not cooperative", true, 0, {0}, MTF_SINGLE | MTF_DEATHMATCH, 0xFFFF, 0xFFFF, false},
	    {"deathmatch", true, 1, {0}, MTF_DEATHMATCH, 0xFFFF, 0xFFFF, true},
	    {"not deathmatch", true, 1, {0}, MTF_SINGLE | MTF_COOPERATIVE, 0xFFFF, 0xFFFF, false},
	    {"skill shares a bit", false, 0, {0}, MTF_SINGLE, 0x4 | 0x1, 0xFFFF, true},
	    {"skill shares none", false, 0, {0}, MTF_SINGLE, 0x1 | 0x2, 0xFFFF, false},
	    {"own class", false, 0, {0}, MTF_SINGLE, 0xFFFF, 0x1, true},
	    {"other class", false, 0, {0}, MTF_SINGLE, 0xFFFF, 0x2, false},
	    {"class without bits sees all", false, 0, {2}, MTF_SINGLE, 0xFFFF, 0x0, true},
	    {"cooperative ORs the classes", true, 0, {0, 1}, MTF_COOPERATIVE, 0xFFFF, 0x2, true},
	    {"cooperative, no class wants it", true, 0, {0, 0}, MTF_COOPERATIVE, 0xFFFF, 0x2, false},
	    {"cooperative, one class sees all", true, 0, {0, 2}, MTF_COOPERATIVE, 0xFFFF, 0x4, true},
	    {"deathmatch ignores classes", true, 1, {0}, MTF_DEATHMATCH, 0xFFFF, 0x2, true},
	};
	for (const Case &c : cases)
	{
		multiplayer = c.multi;
		SetServerVar(deathmatch, c.dm);
		// Every slot is cleared first so only the players this case lists are in the game.
		for (int i = 0; i < MAXPLAYERS; i++)
			playeringame[i] = false;
		for (size_t i = 0; i < c.classes.size(); i++)
		{
			playeringame[i] = true;
			players[i].CurrentPlayerClass = c.classes[i];
		}
		EXPECT_EQ(Spawns(c.modeflags, c.skillmask, c.classmask), c.spawns) << c.what;
	}
}

TEST_F(SpawnFilterTest, GameRulesKeepClassesOut)
{
	PClassActor *monster = Shown("FilteredMonster");
	Defaults(monster)->flags3 |= MF3_ISMONSTER;
	EdNum(2001, monster);
	PClassActor *nodm = Shown("NoDeathmatch");
	Defaults(nodm)->flags |= MF_NOTDMATCH;
	EdNum(2002, nodm);
	auto spawns = [&](int16_t type, uint32_t modeflags) {
		FMapThing mt = Thing(type, X(), Y());
		mt.flags = modeflags;
		return SpawnThing(mt) != nullptr;
	};
	playeringame[0] = true;

	// "sv_nothingspawn" keeps deathmatch-only things out of cooperative games.
	multiplayer = true;
	// With DF2_NO_THING_SPAWN a cooperative game drops a thing marked for cooperative and
	// deathmatch play unless it is also marked for single play.
	SetServerVar(dmflags2, DF2_NO_THING_SPAWN);
	EXPECT_FALSE(spawns(2000, MTF_COOPERATIVE | MTF_DEATHMATCH));
	EXPECT_TRUE(spawns(2000, MTF_COOPERATIVE | MTF_DEATHMATCH | MTF_SINGLE));
	SetServerVar(dmflags2, 0);
	EXPECT_TRUE(spawns(2000, MTF_COOPERATIVE | MTF_DEATHMATCH));

	// No monsters, by the level or by the server.
	multiplayer = false;
	EXPECT_TRUE(spawns(2001, MTF_SINGLE));
	// No monsters keeps out MF3_ISMONSTER things only; the lamp still spawns.
	level.flags2 |= LEVEL2_NOMONSTERS;
	EXPECT_FALSE(spawns(2001, MTF_SINGLE));
	EXPECT_TRUE(spawns(2000, MTF_SINGLE));
	level.flags2 = 0;
	SetServerVar(dmflags, DF_NO_MONSTERS);
	EXPECT_FALSE(spawns(2001, MTF_SINGLE));
	SetServerVar(dmflags, 0);

	// NOTDMATCH things stay out of deathmatch only.
	EXPECT_TRUE(spawns(2002, MTF_SINGLE | MTF_DEATHMATCH));
	multiplayer = true;
	SetServerVar(deathmatch, 1);
	// The same NOTDMATCH thing that spawned in single play is kept out once deathmatch is on.
	EXPECT_FALSE(spawns(2002, MTF_SINGLE | MTF_DEATHMATCH));
}

TEST_F(SpawnMapThingTest, HeightsGravityAndBobbing)
{
	// The plane with normal (0, 0, 1) and D of -16 puts the floor at 16, so the thing's height of
	// 24 lands at 40.
	Grid->Cell(Column, Row)->floorplane.set(0, 0, 1, -16.);
	PClassActor *floor = Shown("FloorThing");
	PClassActor *ceiling = Shown("CeilingThing");
	Defaults(ceiling)->flags |= MF_SPAWNCEILING | MF_NOGRAVITY;
	PClassActor *bob = Shown("BobThing");
	Defaults(bob)->flags2 |= MF2_FLOATBOB;
	Defaults(floor)->Gravity = 0.8;
	EdNum(4000, floor);
	EdNum(4001, ceiling);
	EdNum(4002, bob);

	FMapThing mt = Thing(4000, X(), Y(), 24.);
	AActor *actor = SpawnThing(mt);
	EXPECT_EQ(actor->pos.Z, 16. + 24.);
	EXPECT_EQ(actor->SpawnPoint, mt.pos);

	FMapThing up = Thing(4001, X(), Y(), 24.);
	// A ceiling thing hangs the given 24 below the ceiling at 128, less its own height of 32.
	EXPECT_EQ(SpawnThing(up)->pos.Z, 128. - 32. - 24.);

	// The old bobbing keeps the height in specialf1, only under the map's
	// setting.
	FMapThing bobbing = Thing(4002, X(), Y(), 10.);
	EXPECT_EQ(SpawnThing(bobbing)->specialf1, 0.);
	// With BCOMPATF_FLOATBOB the given 10 is kept in specialf1 and added to the floor at 16, which
	// gives 26.
	ib_compatflags = BCOMPATF_FLOATBOB;
	AActor *old = SpawnThing(bobbing);
	EXPECT_EQ(old->specialf1, 10.);
	EXPECT_EQ(old->pos.Z, 26.);
	ib_compatflags = 0;

	struct Case
	{
		double given;
		double gravity;
		bool nogravity;
	} cases[] = {{-0.5, 0.5, false}, {0.5, 0.4, false}, {1, 0.8, false}, {0, 0, true}};
	for (const Case &c : cases)
	{
		FMapThing g = Thing(4000, X(), Y());
		g.gravity = c.given;
		AActor *a = SpawnThing(g);
		EXPECT_EQ(a->Gravity, c.gravity) << c.given;
		EXPECT_EQ((a->flags & MF_NOGRAVITY) != 0, c.nogravity) << c.given;
	}
}

TEST_F(SpawnMapThingTest, TheSearchAfterTheSpawnFindsTheSolid3DFloorsOfTheSector)
{
	sector_t *sec = Grid->Cell(Column, Row);
	secplane_t top, bottom;
	top.set(0, 0, 1, -64);    // z = 64
	bottom.set(0, 0, -1, 48); // z = 48
	FTextureID toptex, bottomtex;
	toptex.SetInvalid();
	bottomtex.SetInvalid();
	F3DFloor shelf;
	shelf.top = {&top, &toptex, sec, nullptr, 0};
	shelf.bottom = {&bottom, &bottomtex, sec, nullptr, 1};
	shelf.flags = 0x3; // there, and solid
	sec->e->XFloor.ffloors.Push(&shelf);
	EdNum(4010, Shown("ShelfThing"));
	PClassActor *bob = Shown("ShelfBob");
	Defaults(bob)->flags2 |= MF2_FLOATBOB;
	EdNum(4011, bob);

	struct Case
	{
		const char *what;
		int16_t type;
		double z;
		bool oldbobbing;
		double floorz, ceilingz;
	} cases[] = {
	    {"above the shelf: its top is the floor", 4010, 80, false, 64, 128},
	    {"exactly on its top", 4010, 64, false, 64, 128},
	    {"under it: its bottom is the ceiling", 4010, 0, false, 0, 48},
	    {"bobbing the new way searches too", 4011, 80, false, 64, 128},
	    {"bobbing the old way keeps the sector's planes", 4011, 80, true, 0, 128},
	};
	// Each thing keeps its given height; the floor and ceiling come from the search for solid 3D
	// floors, which takes 64 as the floor from above or exactly on the shelf, 48 as the ceiling
	// from below, and is skipped under the old bobbing.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ib_compatflags = c.oldbobbing ? BCOMPATF_FLOATBOB : 0;
		FMapThing mt = Thing(c.type, X(), Y(), c.z);
		AActor *actor = SpawnThing(mt);
		ASSERT_NE(actor, nullptr);
		// The thing stays at its own height; it falls to the floor found
		// when it moves.
		EXPECT_EQ(actor->pos.Z, c.z);
		EXPECT_EQ(actor->floorz, c.floorz);
		EXPECT_EQ(actor->dropoffz, c.floorz);
		EXPECT_EQ(actor->ceilingz, c.ceilingz);
		EXPECT_EQ(actor->floorsector, sec);
	}
	// A shelf that does not stop actors is passed.
	ib_compatflags = 0;
	// With only bit 0x1 the shelf is there but not solid, so the search passes it and the floor
	// stays 0.
	shelf.flags = 0x1;
	FMapThing mt = Thing(4010, X(), Y(), 80);
	EXPECT_EQ(SpawnThing(mt)->floorz, 0.);
	// The shelf lives on the stack, so the sector's list is cleared before the test returns.
	sec->e->XFloor.ffloors.Clear();
}

TEST_F(SpawnMapThingTest, HealthFactors)
{
	PClassActor *cls = Shown("Healthy");
	Defaults(cls)->health = 60;
	EdNum(4100, cls);
	// A factor of 1 leaves the class's 60 and StartHealth at 0; a negative factor is the health
	// itself without its sign; a positive one scales 60, truncated, so 1.99 gives 119.4 and then
	// 119; 0 gives no health and MF6_KILLED.
	struct Case
	{
		double factor;
		int health;
		int starthealth;
		bool dead;
	} cases[] = {
	    {1, 60, 0, false},
	    {-50, 50, 50, false},
	    {2, 120, 120, false},
	    {0.5, 30, 30, false},
	    {1.99, 119, 119, false}, // truncated
	    {0, 0, 0, true},
	};
	for (const Case &c : cases)
	{
		FMapThing mt = Thing(4100, X(), Y());
		mt.health = c.factor;
		AActor *actor = SpawnThing(mt);
		ASSERT_NE(actor, nullptr) << c.factor;
		EXPECT_EQ(actor->health, c.health) << c.factor;
		EXPECT_EQ(actor->StartHealth, c.starthealth) << c.factor;
		EXPECT_EQ((actor->flags6 & MF6_KILLED) != 0, c.dead) << c.factor;
	}
}

TEST_F(SpawnMapThingTest, TheThingsOwnSettings)
{
	PClassActor *cls = Shown("Settled");
	// An entry with special 0 and no arguments lets the thing's own special and arguments through.
	EdNum(4200, cls, 0, {});
	FMapThing mt = Thing(4200, X(), Y());
	mt.id = 42;
	mt.angle = 135;
	mt.special = 80;
	mt.args[0] = 3;
	mt.args[4] = 9;
	mt.flags |= MTF_AMBUSH;
	mt.alpha = 0.5;
	mt.scale = DVector2(2, 0);
	mt.score = 7;
	mt.pitch = 10;
	mt.floatbobphase = 12;
	mt.renderstyle = STYLE_Add;
	AActor *actor = SpawnThing(mt);
	ASSERT_NE(actor, nullptr);
	EXPECT_EQ(actor->tid, 42);
	// The TID hash is looked up at bucket 42 & 127.
	EXPECT_EQ(AActor::TIDHash[42 & 127], actor);
	EXPECT_EQ(actor->angle.Degrees, 135.);
	EXPECT_EQ(actor->SpawnAngle, 135);
	EXPECT_EQ(actor->special, 80);
	EXPECT_EQ(actor->args[0], 3);
	EXPECT_EQ(actor->args[4], 9);
	EXPECT_TRUE(actor->flags & MF_AMBUSH);
	EXPECT_EQ(actor->Alpha, 0.5);
	// A scale of 2 multiplies the class's X scale, while a scale of 0 leaves its Y scale as it is.
	EXPECT_EQ(actor->Scale.X, 2 * Defaults(cls)->Scale.X);
	EXPECT_EQ(actor->Scale.Y, Defaults(cls)->Scale.Y);
	EXPECT_EQ(actor->Score, 7);
	EXPECT_EQ(actor->pitch.Degrees, 10.);
	EXPECT_EQ(actor->FloatBobPhase, 12);
	// The thing's style number indexes LegacyRenderStyles.
	EXPECT_EQ(actor->RenderStyle, LegacyRenderStyles[STYLE_Add]);

	// Style 14 keeps the class's; a number past the table is style 0.
	mt.id = 0;
	mt.renderstyle = 14;
	EXPECT_EQ(SpawnThing(mt)->RenderStyle, Defaults(cls)->RenderStyle);
	mt.renderstyle = 20;
	EXPECT_EQ(SpawnThing(mt)->RenderStyle, LegacyRenderStyles[0]);

	// An editor number that defines arguments gives its special and them.
	EdNum(4201, cls, 81, {5, 6});
	FMapThing defined = Thing(4201, X(), Y());
	defined.args[2] = 4;
	AActor *given = SpawnThing(defined);
	// The entry's special and its two arguments replace the thing's, while the thing's third
	// argument still comes through.
	EXPECT_EQ(given->special, 81);
	EXPECT_EQ(given->args[0], 5);
	EXPECT_EQ(given->args[1], 6);
	EXPECT_EQ(given->args[2], 4);
}

} // namespace
