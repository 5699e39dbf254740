// Doors: where they open to and close onto, their waits and reversals, the
// sounds they start, the lights they bring up, and who may start or close
// one through a line.

#include <gtest/gtest.h>

#include <cfloat>

#include "mapspecials/p_doors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_plats.h"
#include "mover_level_testing.h"
#include "playsim/actor.h"
#include "saved_keys_testing.h"
#include "support/fixed_class.h"
#include "support/lock_defs.h"
#include "support/texture_builder.h"
#include "player/a_pickups.h"

namespace
{

// Fixture for door tests on a row of three sectors, with the door in the middle one. Each test
// builds its DDoor directly or through EV_DoDoor and the line specials, then checks ceiling
// heights, the door's fields and the recorded sound calls.
class DoorTest : public MoverLevelTest
{
protected:
	// The middle sector closed between rooms whose lowest ceiling is 120:
	// a door there opens to 116.
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		// Each brace pair is one sector's {floor, ceiling}, left to right. The middle sector
		// starts shut, with its floor and ceiling both at 0.
		LoadRow({0, 128}, {0, 0}, {0, 120});
	}

	// Finds the ceiling mover attached to the door sector, as a DDoor. Tests that start doors
	// through EV_DoDoor or a line special use it to reach the door that was made.
	DDoor *Door() const { return dyn_cast<DDoor>(mid->ceilingdata.Get()); }
	// Checks the ObjDestroyed flag, which a door sets on itself when it finishes its last move.
	static bool Gone(const DObject *object) { return (object->ObjFlags & ObjDestroyed) != 0; }
	// Ticks until the door is gone or n tics have passed; the tics run.
	static int TickUntilGone(DDoor *door, int n)
	{
		// Counts tics from 1, so the result is the tic on which the door ended. For example, a
		// door that ends on its first tic returns 1.
		for (int i = 1; i <= n; i++)
		{
			door->Tick();
			if (Gone(door))
				return i;
		}
		// n + 1 means the door outlived all n tics. The speed-0 case expects 51 from 50 tics.
		return n + 1;
	}
};

// Checks the constructor alone, with speed 2, wait 10, no light tag and countdown 7. Each type
// sets its starting direction, its stored type, its top and bottom distances and a sound, with no
// tic run yet.
TEST_F(DoorTest, EachTypeStartsWhereItsTableSays)
{
	struct Case
	{
		int type;
		int16_t ceiling;
		int direction, typeAfter;
		double top;
		int soundMode; // -1 none
	};
	// Rows to note: the close-wait-open door keeps its current ceiling, 64, as its top so that it
	// reopens to where it was. The wait-close door starts at direction 0 and takes the number 2
	// that the raise rows keep. A raise door already at 116 starts silent.
	const Case cases[] = {
	    {DDoor::doorClose, 64, -1, 0, 116, 1},
	    {DDoor::doorOpen, 64, 1, 1, 116, 0},
	    {DDoor::doorRaise, 64, 1, 2, 116, 0},
	    {DDoor::doorRaise, 116, 1, 2, 116, -1}, // already open: silent
	    {DDoor::doorWaitRaise, 64, 2, 3, 116, -1},
	    {DDoor::doorCloseWaitOpen, 64, -1, 4, 64, 1},
	    {DDoor::doorWaitClose, 64, 0, 2, 64, -1},
	};
	for (const Case &c : cases)
	{
		LoadRow({0, 128}, {0, c.ceiling}, {0, 120});
		ResetWorldStandIns();
		auto *door = new DDoor(mid, DDoor::EVlDoor(c.type), 2, 10, 0, 7);
		const std::string what = "type " + std::to_string(c.type) + " at " + std::to_string(c.ceiling);
		EXPECT_EQ(door->direction, c.direction) << what;
		EXPECT_EQ(door->type, c.typeAfter) << what;
		EXPECT_EQ(door->topdist, c.top) << what;
		EXPECT_EQ(door->botdist, 0) << what;
		EXPECT_EQ(door->topwait, 10) << what;
		EXPECT_EQ(door->topcountdown, 7) << what;
		EXPECT_EQ(mid->ceilingdata.Get(), door) << what;
		std::vector<std::string> expected;
		if (c.soundMode >= 0)
			expected.push_back(Seq(mid->sectornum, 2, "DoorNormal", c.soundMode));
		// At speed 2, an opening door starts mode 0 and a closing door starts mode 1.
		EXPECT_EQ(Calls(), expected) << what;
		door->Destroy();
	}
}

// Worked trace at speed 29. Opening goes 0, 29, 58, 87, 116 in four tics. The door then waits its
// 10 tics and turns on the tenth. Closing goes 116, 87, 58, 29, 0 in four tics, and the door
// detaches from the sector on the tic it lands.
TEST_F(DoorTest, ARaiseDoorOpensWaitsClosesAndEnds)
{
	auto *door = new DDoor(mid, DDoor::doorRaise, 29, 10, 0, 0);
	door->Tick();
	EXPECT_EQ(Ceiling(mid), 29);
	for (int i = 0; i < 3; i++)
		door->Tick();
	EXPECT_EQ(Ceiling(mid), 116);
	EXPECT_EQ(door->direction, 0) << "arrived and waits";
	EXPECT_EQ(door->topcountdown, 10);
	for (int i = 0; i < 9; i++)
		door->Tick();
	EXPECT_EQ(door->direction, 0) << "still waiting after 9 tics";
	door->Tick();
	EXPECT_EQ(door->direction, -1) << "closes on the 10th";
	EXPECT_EQ(TickUntilGone(door, 10), 4);
	EXPECT_EQ(Ceiling(mid), 0);
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
	const int s = mid->sectornum;
	// One sequence starts on each move and stops on each arrival, in this order.
	EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(s, 2, "DoorNormal", 2), ExpectCall("SN_StopSequence", s, 2),
	                       Seq(s, 2, "DoorNormal", 3), ExpectCall("SN_StopSequence", s, 2)}))
	    << "speed 29 is a fast door: modes 2 and 3";
}

// Countdown 3: the door stays at direction 2 for two tics. On the third tic it becomes a raise
// door. At speed 200 it reaches 116 on the next tic and waits there.
TEST_F(DoorTest, OtherTypesWaitBeforeOrAfterTheirMove)
{
	// Wait then raise: 3 tics closed, then as a raise door.
	auto *wait = new DDoor(mid, DDoor::doorWaitRaise, 200, 5, 0, 3);
	wait->Tick();
	wait->Tick();
	EXPECT_EQ(wait->direction, 2);
	wait->Tick();
	EXPECT_EQ(wait->direction, 1);
	EXPECT_EQ(wait->type, DDoor::doorRaise);
	wait->Tick();
	EXPECT_EQ(Ceiling(mid), 116);
	EXPECT_EQ(wait->direction, 0);
	wait->Destroy();

	// Close, wait, open: back to where it was, then gone.
	mid->ceilingplane.set(0, 0, -1, 64);
	// Speed 100 closes 64 to 0 in one tic, then waits 2 tics. It turns on the third tic and
	// reopens to 64 on the next, ending there.
	auto *cwo = new DDoor(mid, DDoor::doorCloseWaitOpen, 100, 2, 0, 0);
	cwo->Tick();
	EXPECT_EQ(Ceiling(mid), 0);
	EXPECT_EQ(cwo->direction, 0);
	cwo->Tick();
	cwo->Tick();
	EXPECT_EQ(cwo->direction, 1);
	EXPECT_EQ(TickUntilGone(cwo, 3), 1);
	EXPECT_EQ(Ceiling(mid), 64);

	// Wait then close: open already, closes after its countdown.
	auto *wc = new DDoor(mid, DDoor::doorWaitClose, 100, 0, 0, 2);
	wc->Tick();
	EXPECT_EQ(wc->direction, 0);
	wc->Tick();
	EXPECT_EQ(wc->direction, -1);
	EXPECT_EQ(TickUntilGone(wc, 3), 1);
	EXPECT_EQ(Ceiling(mid), 0);
}

// Speed 16 from a ceiling of 64. In every row the blocked tic is undone. The direction afterwards
// depends on the type: raise and close-wait-open doors reopen when blocked while closing, a plain
// close keeps pressing, a raise door blocked while opening closes, and an open door keeps going
// up.
TEST_F(DoorTest, BlockedDoorsReverseByType)
{
	struct Case
	{
		int type;
		bool closing;
		int directionAfter;
	};
	const Case cases[] = {
	    {DDoor::doorRaise, true, 1},  {DDoor::doorCloseWaitOpen, true, 1}, {DDoor::doorClose, true, -1},
	    {DDoor::doorRaise, false, -1}, {DDoor::doorOpen, false, 1},
	};
	for (const Case &c : cases)
	{
		LoadRow({0, 128}, {0, 64}, {0, 120});
		sector_t *room = Grid->Cell(2, 0);
		if (c.closing)
		{
			// Something standing in the doorway.
			Blocker(Grid->CenterX(1), Grid->CenterY(0));
		}
		else
		{
			// The room's floor follows the door's ceiling up into a
			// thing that nothing moves.
			mid->e->Linked.Ceiling.Sectors.Push({room, 1});
			Blocker(Grid->CenterX(2), Grid->CenterY(0));
		}
		auto *door = new DDoor(mid, DDoor::EVlDoor(c.type), 16, 10, 0, 0);
		// Forces the direction, so the blocked move is the one the row names whatever the type
		// started with.
		door->direction = c.closing ? -1 : 1;
		door->Tick();
		EXPECT_EQ(door->direction, c.directionAfter) << c.type << (c.closing ? " closing" : " opening");
		EXPECT_EQ(Ceiling(mid), 64) << "the blocked step is undone";
		door->Destroy();
		// Removes the link so the next row starts without it.
		mid->e->Linked.Ceiling.Sectors.Clear();
	}
}

// A door's bottom distance tracks floor moves on each tic. The exception is when a lift of this
// type shares the sector: then the door closes onto the lowest point of its ceiling and ignores
// the floor.
TEST_F(DoorTest, TheClosedPositionFollowsTheFloorUnlessALiftMovesIt)
{
	// Doors held open, so that a tic only looks at the floor.
	auto hold = [](DDoor *door) {
		door->direction = 0;
		door->topcountdown = 100;
	};
	mid->ceilingplane.set(0, 0, -1, 64);
	auto *door = new DDoor(mid, DDoor::doorClose, 4, 0, 0, 0);
	hold(door);
	// Floor plane with distance -16 puts the floor at height 16. The door then records 16 as its
	// bottom and keeps the plane's -16 as oldfloordist.
	mid->floorplane.set(0, 0, 1, -16); // the floor went up to 16
	door->Tick();
	EXPECT_EQ(door->botdist, 16);
	EXPECT_EQ(door->oldfloordist, -16);
	door->Destroy();
	mid->floorplane.set(0, 0, 1, 0);

	// Creating the lift first means the door is constructed already knowing a lift owns the floor.
	auto *lift = new DPlat(mid);
	lift->type = DPlat::platDownWaitUpStay;
	auto *onLift = new DDoor(mid, DDoor::doorClose, 4, 0, 0, 0);
	hold(onLift);
	EXPECT_EQ(onLift->botdist, 64) << "closes onto the lowest ceiling point";
	mid->floorplane.set(0, 0, 1, 8);
	onLift->Tick();
	EXPECT_EQ(onLift->botdist, 64) << "a lift's floor is not followed";
	onLift->Destroy();
	lift->Destroy();
}

// The door sector is lit 200 and the tagged room 100. Light in the room scales with how far open
// the door is, between those two levels.
TEST_F(DoorTest, TheLightTagBrightensWithTheOpening)
{
	sector_t *room = Grid->Cell(2, 0);
	mid->lightlevel = 200;
	room->lightlevel = 100;
	tagManager.AddSectorTag(room->sectornum, 5);
	tagManager.HashTags();

	auto *door = new DDoor(mid, DDoor::doorOpen, 29, 0, 5, 0);
	door->Tick();
	EXPECT_EQ(Ceiling(mid), 29);
	// 29 of 116 is a quarter open, so the room gets 100 + (200 - 100) * 29 / 116 = 125.
	EXPECT_EQ(room->lightlevel, 125) << "a quarter open, a quarter of the way from 100 to 200";
	door->Destroy();

	// With this compatibility flag, the constructor drops the light tag, so the room's light never
	// follows the door.
	i_compatflags = COMPATF_NODOORLIGHT;
	auto *dark = new DDoor(mid, DDoor::doorOpen, 29, 0, 5, 0);
	EXPECT_EQ(dark->lighttag, 0);
	dark->Destroy();
}

// Sound choice, in the order the rows test it. A silent-move sector plays nothing. A sector
// sequence number is used next, then a sector sequence name. Otherwise each game has its default,
// and in one game the door lines' upper texture picks the sound by its name prefix. Names that
// match no prefix, including the 3-letter one, fall back to small metal.
TEST_F(DoorTest, DoorSoundsBySectorAndGame)
{
	struct Case
	{
		const char *what;
		int game;
		uint32_t flags;
		int seqType;
		const char *seqName;
		double speed;
		const char *upper; // front upper texture of the door's lines
		std::string expected;
	};
	const int s = mid->sectornum;
	const Case cases[] = {
	    {"silent", GAME_Yelk, SECF_SILENTMOVE, 3, "", 2, nullptr, ""},
	    {"by number", GAME_Yelk, 0, 3, "", 2, nullptr, ExpectCall("SN_StartSequence", s, 2, 3, 1, 0, false)},
	    {"by name", GAME_Valtrin, 0, -1, "Creak", 8, nullptr, Seq(s, 2, "Creak", 2)},
	    {"Valtrin", GAME_Valtrin, 0, -1, "", 2, nullptr, Seq(s, 2, "ValtrinDoor", 0)},
	    {"Orsek", GAME_Orsek, 0, -1, "", 2, nullptr, Seq(s, 2, "DoorNormal", 0)},
	    {"Calvur plain", GAME_Calvur, 0, -1, "", 2, "PLAIN", Seq(s, 2, "DoorSmallMetal", 0)},
	    {"Calvur stone", GAME_Calvur, 0, -1, "", 2, "DORS1", Seq(s, 2, "DoorStone", 0)},
	    {"Calvur large wood", GAME_Calvur, 0, -1, "", 2, "DORWL", Seq(s, 2, "DoorLargeWood", 0)},
	    {"Calvur small wood", GAME_Calvur, 0, -1, "", 2, "DORWS", Seq(s, 2, "DoorSmallWood", 0)},
	    {"Calvur large metal", GAME_Calvur, 0, -1, "", 2, "DORML", Seq(s, 2, "DoorLargeMetal", 0)},
	    {"Calvur small metal", GAME_Calvur, 0, -1, "", 2, "DORMS", Seq(s, 2, "DoorSmallMetal", 0)},
	    {"Calvur short name", GAME_Calvur, 0, -1, "", 2, "DOR", Seq(s, 2, "DoorSmallMetal", 0)},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.game;
		mid->Flags = c.flags;
		mid->seqType = int16_t(c.seqType);
		// An empty case name clears the sector's sequence name, so the number or the game default
		// decides.
		mid->SeqName = c.seqName[0] != 0 ? FName(c.seqName) : FName();
		FTextureID upper;
		if (c.upper != nullptr)
			upper = TexMan.AddTexture(new FTestTexture(c.upper, TEXUSE_Wall, 8, 8));
		// Only front sides get the texture. With no texture named, the upper stays an empty
		// texture id.
		for (int i = 0; i < mid->linecount; i++)
		{
			line_t *line = mid->Lines[i];
			if (line->sidedef[0] != nullptr)
				line->sidedef[0]->SetTexture(side_t::top, upper);
		}
		ResetWorldStandIns();
		auto *door = new DDoor(mid, DDoor::doorClose, c.speed, 0, 0, 0);
		// The second reset drops the constructor's own sound call, leaving only DoorSound's call
		// to compare.
		ResetWorldStandIns();
		door->DoorSound(true);
		std::vector<std::string> expected;
		if (!c.expected.empty())
			expected.push_back(c.expected);
		EXPECT_EQ(Calls(), expected) << c.what;
		door->Destroy();
	}
}

// When a sequence is already playing, DoorSound first asks whether the wanted mode matches the
// playing one. If it matches (opening, mode 0), nothing restarts. If it differs (closing, mode 1),
// the sequence restarts in mode 1.
TEST_F(DoorTest, APlayingSequenceInTheSameModeIsNotRestarted)
{
	auto *door = new DDoor(mid, DDoor::doorRaise, 2, 10, 0, 0);
	DSeqNode *playing = SN_CheckSequence(mid, 2);
	ASSERT_NE(playing, nullptr);
	ResetWorldStandIns();
	door->DoorSound(true, playing);
	EXPECT_EQ(Calls(), (std::vector<std::string>{ExpectCall("SN_AreModesSame", FName("DoorNormal"), 0, 0)}));
	ResetWorldStandIns();
	door->DoorSound(false, playing);
	EXPECT_EQ(Calls(), (std::vector<std::string>{ExpectCall("SN_AreModesSame", FName("DoorNormal"), 1, 0),
	                       Seq(mid->sectornum, 2, "DoorNormal", 1)}));
	door->Destroy();
}

// A raise door already sits behind the used line. EV_DoDoor with tag 0 acts on that sector: it
// never makes a second door, and only a player's use can turn an open or opening door to close.
TEST_F(DoorTest, ManualDoorsAndWhoMayCloseThem)
{
	line_t *line = LineInto(mid);
	ASSERT_NE(line, nullptr);
	player_t *player = &players[0];
	player_t *botPlayer = &players[1];
	// Attaching a bot object to player 1 makes that player's things count as a bot.
	auto *bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	botPlayer->Bot = bot;

	enum Who
	{
		Nobody,
		Player,
		Monster,
		BotPlayer
	};
	struct Case
	{
		const char *what;
		int direction; // of the raise door already there
		uint32_t activation;
		Who who;
		bool boomgen;
		bool result;
		int directionAfter;
	};
	const Case cases[] = {
	    {"a closing door reopens", -1, SPAC_Use, Player, false, false, 1},
	    {"a player closes an open door", 0, SPAC_Use, Player, false, true, -1},
	    {"a player closes an opening door", 1, SPAC_Use, Player, false, true, -1},
	    {"not from a push line", 0, SPAC_Push, Player, false, false, 0},
	    {"not from a monster push line", 0, SPAC_MPush, Player, false, false, 0},
	    {"not by a monster", 0, SPAC_Use, Monster, false, false, 0},
	    {"not by a bot", 0, SPAC_Use, BotPlayer, false, false, 0},
	    {"not without an activator", 0, SPAC_Use, Nobody, false, false, 0},
	    {"a generic door never re-triggers", -1, SPAC_Use, Player, true, false, -1},
	};
	for (const Case &c : cases)
	{
		mid->ceilingplane.set(0, 0, -1, 64);
		auto *door = new DDoor(mid, DDoor::doorRaise, 2, 10, 0, 0);
		door->direction = c.direction;
		line->activation = c.activation;
		// A thing with no player stands for a monster.
		AActor *thing = c.who == Nobody ? nullptr
		                : Activator(0, c.who == Player ? player : c.who == BotPlayer ? botPlayer : nullptr);
		// The arguments are type, line, activator, tag 0, speed 2, delay 10, lock 0 and light tag
		// 0. The last argument marks a generalised door.
		EXPECT_EQ(EV_DoDoor(DDoor::doorRaise, line, thing, 0, 2, 10, 0, 0, c.boomgen), c.result) << c.what;
		EXPECT_EQ(door->direction, c.directionAfter) << c.what;
		// In every row the existing door stays the sector's mover; no new one replaces it.
		EXPECT_EQ(mid->ceilingdata.Get(), door) << c.what;
		door->Destroy();
	}

	// Another type asked of a busy door does nothing.
	auto *open = new DDoor(mid, DDoor::doorOpen, 2, 10, 0, 0);
	EXPECT_FALSE(EV_DoDoor(DDoor::doorRaise, line, Activator(0, player), 0, 2, 10, 0, 0));
	EXPECT_EQ(open->direction, 1);
	open->Destroy();
}

// Lock 7 accepts any key. The refusal at close range prints the lock's near message, and nothing
// is attached to the sector.
TEST_F(DoorTest, LocksOneSidedLinesTagsAndUnknownTypes)
{
	line_t *line = LineInto(mid);
	AActor *user = Activator(0, &players[0]);

	// Any key opens lock 7; the refusal says the door was used up close.
	{
		TempDir dir;
		LoadLockDefs(dir, {"LOCK 7 { MESSAGE \"near\" REMOTEMESSAGE \"far\" }"});
		FMidPrintScope midprints;
		players[consoleplayer].camera = user;
		EXPECT_FALSE(EV_DoDoor(DDoor::doorRaise, line, user, 0, 2, 10, 7, 0));
		EXPECT_EQ(midprints.Take(), "near");
		EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
		// A class derived from Key, given to the user, is enough to pass lock 7.
		PClassActor *key = FixedClass("DoorTestKey", FixedClass("Key", RUNTIME_CLASS(AInventory)));
		user->Inv = static_cast<AInventory *>(key->CreateNew());
		EXPECT_TRUE(EV_DoDoor(DDoor::doorRaise, line, user, 0, 2, 10, 7, 0));
		EXPECT_EQ(midprints.Take(), "");
		ASSERT_NE(Door(), nullptr);
		Door()->Destroy();
		user->Inv = nullptr;
		players[consoleplayer].camera = nullptr;
	}

	// A one-sided wall: the user hears it fail; a script without an
	// activator hears nothing.
	line_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr);
	ASSERT_NE(wall, nullptr);
	ASSERT_EQ(wall->sidedef[1], nullptr);
	ResetWorldStandIns();
	EXPECT_FALSE(EV_DoDoor(DDoor::doorRaise, wall, user, 0, 2, 10, 0, 0));
	EXPECT_EQ(Calls(), (std::vector<std::string>{ExpectCall("S_Sound", user, 2, FSoundID("*usefail"), 1., 1.)}));
	ResetWorldStandIns();
	EXPECT_FALSE(EV_DoDoor(DDoor::doorRaise, wall, nullptr, 0, 2, 10, 0, 0));
	EXPECT_TRUE(Calls().empty());
	// No line and tag 0 leave no sector to act on.
	EXPECT_FALSE(EV_DoDoor(DDoor::doorRaise, nullptr, nullptr, 0, 2, 10, 0, 0));

	// Types beyond the table make no door.
	for (int type : {-1, 6, 255})
	{
		EXPECT_FALSE(EV_DoDoor(type, line, user, 0, 2, 10, 0, 0)) << type;
		EXPECT_EQ(mid->ceilingdata.Get(), nullptr) << type;
	}

	// Tagged: every free sector of the tag gets a door.
	sector_t *left = Grid->Cell(0, 0);
	tagManager.AddSectorTag(mid->sectornum, 9);
	tagManager.AddSectorTag(left->sectornum, 9);
	tagManager.HashTags();
	// The left sector already has a door, so only the middle one is free. The call still reports
	// success because one door was made.
	auto *busy = new DDoor(left, DDoor::doorOpen, 2, 0, 0, 0);
	EXPECT_TRUE(EV_DoDoor(DDoor::doorOpen, nullptr, nullptr, 9, 2, 0, 0, 0));
	EXPECT_NE(Door(), nullptr);
	EXPECT_EQ(left->ceilingdata.Get(), busy) << "a busy ceiling is left alone";
	EXPECT_FALSE(EV_DoDoor(DDoor::doorOpen, nullptr, nullptr, 9, 2, 0, 0, 0)) << "both busy now";
	Door()->Destroy();
	busy->Destroy();
}

// Edge values for speed, height and neighbours.
TEST_F(DoorTest, HostileSpeedsHeightsAndADoorWithoutNeighbours)
{
	// Huge speed: at the top in one tic.
	auto *fast = new DDoor(mid, DDoor::doorOpen, 1e30, 0, 0, 0);
	// An open door ends when it arrives. A speed of 1e30 clamps to 116 on the first tic.
	EXPECT_EQ(TickUntilGone(fast, 2), 1);
	EXPECT_EQ(Ceiling(mid), 116);

	// Speed 0: it never gets anywhere, and nothing breaks.
	mid->ceilingplane.set(0, 0, -1, 0);
	auto *still = new DDoor(mid, DDoor::doorOpen, 0, 0, 0, 0);
	// 51 means the door was still there after all 50 tics.
	EXPECT_EQ(TickUntilGone(still, 50), 51);
	EXPECT_EQ(Ceiling(mid), 0);
	still->Destroy();

	// Neighbours at the top of the map format's range.
	LoadRow({0, 32767}, {0, 0}, {0, 32767});
	auto *tall = new DDoor(mid, DDoor::doorOpen, 1e6, 0, 0, 0);
	EXPECT_EQ(TickUntilGone(tall, 2), 1);
	// The top stays 4 below the lowest neighbouring ceiling, even at the format's limit: 32767 - 4
	// = 32763.
	EXPECT_EQ(Ceiling(mid), 32763);

	// Walled in: no neighbour to open up to. The door has nowhere to go,
	// arrives where it is and, as a raise door, waits and ends.
	GridLevelDesc walled;
	walled.columns = 3;
	walled.rows = 1;
	walled.walledColumns = true;
	walled.heights = {{0, 128}, {0, 64}, {0, 128}};
	Reload(walled);
	auto *lonely = new DDoor(mid, DDoor::doorRaise, 8, 2, 0, 0);
	// With no neighbour to open up to, the top is the current ceiling of 64.
	EXPECT_EQ(lonely->topdist, 64);
	// Wait 2 tics, then close 64 at speed 8 in 8 tics, which is well under 20.
	EXPECT_LT(TickUntilGone(lonely, 20), 20);
	EXPECT_EQ(Ceiling(mid), 0);
}

// Saved field names must appear in this order.
TEST_F(DoorTest, SavegameKeys)
{
	auto *door = new DDoor(mid, DDoor::doorRaise, 2, 10, 4, 3);
	ExpectKeysInOrder(SavedText(door), {"sector", "interpolation", "type", "topdist", "botspot", "botdist",
	                                       "oldfloordist", "speed", "direction", "topwait", "topcountdown",
	                                       "lighttag"});
	door->Destroy();
}

// Through the line: a player uses the door line and the door behind it
// opens, stays open for the special's delay and closes.
TEST_F(DoorTest, APlayerOpensTheDoorThroughItsLine)
{
	line_t *line = LineInto(mid);
	// The arguments are passed to P_ExecuteSpecial directly below, so only the speed and delay set
	// here are checked.
	line->special = 12; // Door_Raise: tag, speed, delay, light tag
	line->args[1] = 64; // 8 units a tic
	line->args[2] = 20;
	line->activation = SPAC_Use;
	AActor *user = Activator(0, &players[0]);
	// Tag 0 makes the special act on the sector behind the line.
	ASSERT_TRUE(P_ExecuteSpecial(line->special, line, user, false, 0, 64, 20, 0, 0));
	DDoor *door = Door();
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(door->speed, 8);
	EXPECT_EQ(door->topwait, 20);
	// 116 at 8 a tic needs 15 tics (14.5, rounded up). Then 20 tics of waiting, turning on the
	// last.
	for (int i = 0; i < 15 + 20; i++)
		door->Tick();
	EXPECT_EQ(Ceiling(mid), 116);
	// Closing from 116 at 8 a tic takes 15 tics again.
	EXPECT_EQ(TickUntilGone(door, 20), 15);
	EXPECT_EQ(Ceiling(mid), 0);
}

} // namespace
