// Floors: the destination of each type from the neighbourhood, instant
// moves and their sounds, the texture and special a floor brings, the
// staircase steps, and the stops.

#include <gtest/gtest.h>

#include <algorithm>

#include "mapspecials/p_floor.h"
#include "mapspecials/p_plats.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"
#include "support/texture_builder.h"

namespace
{

// Fixture of three sectors in a row with mid in the centre and three distinct flats, so a test can
// tell which neighbour a floor took its look from.
class FloorMoverTest : public MoverLevelTest
{
protected:
	// Left floor -32 under 128, the floor's own 0 under 128, right 48
	// under 96; the two-sided lines' lower textures 24 tall.
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		Prepare({-32, 128}, {0, 128}, {48, 96});
	}

	// Rebuilds the whole row; tests that need other heights call it again and get the same flats
	// and lower textures.
	void Prepare(std::pair<int16_t, int16_t> left, std::pair<int16_t, int16_t> middle,
	    std::pair<int16_t, int16_t> right)
	{
		LoadRow(left, middle, right);
		Left = Grid->Cell(0, 0);
		Right = Grid->Cell(2, 0);
		// Every two-sided line gets the 24-tall lower texture, which the by-texture types measure.
		DressTwoSidedLines(side_t::bottom, "LOWER24");
		Flats[0] = TexMan.AddTexture(new FTestTexture("LEFTFLAT", TEXUSE_Flat, 64, 64));
		Flats[1] = TexMan.AddTexture(new FTestTexture("MIDFLAT", TEXUSE_Flat, 64, 64));
		Flats[2] = TexMan.AddTexture(new FTestTexture("RIGHTFLAT", TEXUSE_Flat, 64, 64));
		Left->SetTexture(sector_t::floor, Flats[0]);
		mid->SetTexture(sector_t::floor, Flats[1]);
		Right->SetTexture(sector_t::floor, Flats[2]);
		ResetWorldStandIns();
	}

	DFloor *Mover() const { return dyn_cast<DFloor>(mid->floordata.Get()); }
	// A floor plane facing up stores minus its height, so negating floordestdist gives the
	// destination height.
	static double DestHeight(const DFloor *floor) { return -floor->floordestdist; }
	// Ticks until the floor is gone; the tics it took.
	static int RunOut(DFloor *floor, int n = 1000)
	{
		for (int i = 1; i <= n; i++)
		{
			floor->Tick();
			if (floor->ObjFlags & ObjDestroyed)
				return i;
		}
		return n + 1;
	}

	sector_t *Left = nullptr, *Right = nullptr;
	FTextureID Flats[3];
};

TEST_F(FloorMoverTest, DestinationsByType)
{
	struct Case
	{
		int type;
		double height;
		int direction;
		double dest;
	};
	// Height 10 from mid at 0 under 128, neighbours -32 under 128 and 48 under 96.
	// Lower-to-highest adds the height to the highest neighbour floor, 48 + 10 = 58;
	// raise-and-crush ends 8 under the own ceiling, 120, and the Yelk form 8 under the lowest
	// neighbour ceiling, 88; raise-to-lowest-ceiling is 96 - 10 = 86; raise and lower to ceiling
	// are 128 - 10 = 118; the by-texture types move 24, the lower texture's height.
	const Case cases[] = {
	    {DFloor::floorLowerToLowest, 10, -1, -32},
	    {DFloor::floorLowerToNearest, 10, -1, -32},
	    {DFloor::floorLowerToHighest, 10, -1, 58},
	    {DFloor::floorLowerByValue, 10, -1, -10},
	    {DFloor::floorRaiseByValue, 10, 1, 10},
	    {DFloor::floorRaiseToHighest, 10, 1, 48},
	    {DFloor::floorRaiseToNearest, 10, 1, 48},
	    {DFloor::floorRaiseAndCrush, 10, 1, 120},
	    {DFloor::floorRaiseAndCrushYelk, 10, 1, 88},
	    {DFloor::floorLowerInstant, 10, -1, -10},
	    {DFloor::floorRaiseInstant, 10, 1, 10},
	    {DFloor::floorMoveToValue, 10, 1, 10},
	    {DFloor::floorMoveToValue, 0, 1, 0},
	    {DFloor::floorMoveToValue, -20, -1, -20},
	    {DFloor::floorRaiseToLowestCeiling, 10, 1, 86},
	    {DFloor::floorRaiseByTexture, 10, 1, 24},
	    {DFloor::floorLowerAndChange, 10, -1, -32},
	    {DFloor::floorRaiseAndChange, 10, 1, 10},
	    {DFloor::floorRaiseToLowest, 10, 1, -32},
	    {DFloor::floorRaiseToCeiling, 10, 1, 118},
	    {DFloor::floorLowerToLowestCeiling, 10, -1, 96},
	    {DFloor::floorLowerByTexture, 10, -1, -24},
	    {DFloor::floorLowerToCeiling, 10, -1, 118},
	};
	// Move-to-value takes the height as absolute and goes up unless the value lies below the
	// floor, so 0 counts as up; raise-to-lowest and lower-to-lowest-ceiling keep their nominal
	// direction although their destinations lie the other way.
	for (const Case &c : cases)
	{
		ASSERT_TRUE(P_CreateFloor(mid, c.type, nullptr, 1, c.height, -1, 0, false, false)) << c.type;
		DFloor *floor = Mover();
		ASSERT_NE(floor, nullptr) << c.type;
		EXPECT_EQ(floor->direction, c.direction) << c.type;
		EXPECT_EQ(DestHeight(floor), c.dest) << c.type << " by " << c.height;
		// orgdist records where the floor began, here mid's 0.
		EXPECT_EQ(floor->orgdist, 0) << c.type;
		floor->Destroy();
	}
	// An instant type gets its height as speed, so it arrives on its first tic.
	EXPECT_EQ(P_CreateFloor(mid, DFloor::floorLowerInstant, nullptr, 1, 10, -1, 0, false, false), true);
	EXPECT_EQ(Mover()->speed, 10) << "the instant types move their height in one tic";
	EXPECT_TRUE(Mover()->instant);
	Mover()->Destroy();
}

TEST_F(FloorMoverTest, TheSpecialCasesOfTypes2And13)
{
	// Level with the highest neighbour: no offset unless forced.
	Prepare({-32, 128}, {48, 128}, {48, 96});
	// Mid at 48 is level with the right's 48, so the height is not added and the destination stays
	// 48.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorLowerToHighest, nullptr, 1, 10, -1, 0, false, false));
	EXPECT_EQ(DestHeight(Mover()), 48);
	Mover()->Destroy();
	// The last argument forces the height on: 48 + 10 = 58.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorLowerToHighest, nullptr, 1, 10, -1, 0, false, true));
	EXPECT_EQ(DestHeight(Mover()), 58);
	Mover()->Destroy();

	// Lowest neighbour ceiling 96 less 10 would pass the own ceiling at 64:
	// 64 less 10 instead.
	Prepare({-32, 128}, {0, 64}, {48, 96});
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseToLowestCeiling, nullptr, 1, 10, -1, 0, false, false));
	EXPECT_EQ(DestHeight(Mover()), 54);
	Mover()->Destroy();
}

TEST_F(FloorMoverTest, TypesThatStartNoFloorAndBusyFloors)
{
	// Stop, donut, stair and floor-change types, -1 and numbers past the table all return false
	// and leave mid's floor slot empty.
	for (int type : {-1, int(DFloor::floorCrushStop), int(DFloor::donutRaise), int(DFloor::buildStair),
	         int(DFloor::genFloorChg), 29, 1000})
	{
		EXPECT_FALSE(P_CreateFloor(mid, type, nullptr, 1, 10, -1, 0, false, false)) << type;
		EXPECT_EQ(mid->floordata.Get(), nullptr) << type;
	}
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseByValue, nullptr, 1, 10, -1, 0, false, false));
	DFloor *first = Mover();
	// A second floor on a busy sector is refused and the first stays in place.
	EXPECT_FALSE(P_CreateFloor(mid, DFloor::floorLowerByValue, nullptr, 1, 10, -1, 0, false, false));
	EXPECT_EQ(Mover(), first);
	first->Destroy();
}

TEST_F(FloorMoverTest, InstantFloorsAndTheirSounds)
{
	line_t *line = LineInto(mid);
	ASSERT_NE(line, nullptr);
	const std::string floorSound = Seq(mid->sectornum, 1, "Floor", 0);
	struct Case
	{
		const char *what;
		double speed;
		int type;
		uint32_t activation;
		bool lineGiven;
		uint32_t compat;
		bool instant, heard;
	};
	// Speed 1 over a distance of 10 is slow and interpolated; speed 100, or a speed equal to the
	// distance, is instant, and so is raise-to-lowest going up to -32. Instant floors are silent
	// when crossed or lineless, and heard when used, pushed or under the compatibility flag.
	const Case cases[] = {
	    {"a slow floor is heard", 1, DFloor::floorLowerByValue, SPAC_Cross, true, 0, false, true},
	    {"an instant walk-over floor is silent", 100, DFloor::floorLowerByValue, SPAC_Cross, true, 0, true, false},
	    {"an instant floor without a line is silent", 100, DFloor::floorLowerByValue, 0, false, 0, true, false},
	    {"used from its own side it is heard", 100, DFloor::floorLowerByValue, SPAC_Use, true, 0, true, true},
	    {"pushed from its own side it is heard", 100, DFloor::floorLowerByValue, SPAC_Push, true, 0, true, true},
	    {"compatibility makes it heard", 100, DFloor::floorLowerByValue, SPAC_Cross, true,
	        COMPATF_SILENTINSTANTFLOORS, true, true},
	    {"a destination the wrong way is instant", 1, DFloor::floorRaiseToLowest, SPAC_Cross, true, 0, true, false},
	    {"a speed exactly the distance is instant", 10, DFloor::floorLowerByValue, SPAC_Cross, true, 0, true,
	        false},
	};
	for (const Case &c : cases)
	{
		// The last case sets 0, so the loop leaves the compatibility flags cleared.
		i_compatflags = c.compat;
		line->activation = c.activation;
		ResetWorldStandIns();
		ASSERT_TRUE(P_CreateFloor(mid, c.type, c.lineGiven ? line : nullptr, c.speed, 10, -1, 0, false, false));
		DFloor *floor = Mover();
		EXPECT_EQ(floor->instant, c.instant) << c.what;
		// An instant floor gets no interpolation; a slow one does.
		EXPECT_EQ(floor->interpolation.ForceGet() == nullptr, c.instant) << c.what;
		EXPECT_EQ(Calls(), c.heard ? std::vector<std::string>{floorSound} : std::vector<std::string>{}) << c.what;
		floor->Destroy();
	}

	// A sector's own sequence wins; a silent sector is never heard.
	mid->seqType = 4;
	ResetWorldStandIns();
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorLowerByValue, nullptr, 1, 10, -1, 0, false, false));
	EXPECT_EQ(Calls(),
	    (std::vector<std::string>{ExpectCall("SN_StartSequence", mid->sectornum, 1, 4, 0, 0, false)}));
	Mover()->Destroy();
	// With the number at -1 the sector's sequence name is used instead.
	mid->seqType = -1;
	mid->SeqName = FName("Grind");
	ResetWorldStandIns();
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorLowerByValue, nullptr, 1, 10, -1, 0, false, false));
	EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 1, "Grind", 0)}));
	Mover()->Destroy();
	// A silent-move sector starts no sequence at all.
	mid->Flags |= SECF_SILENTMOVE;
	ResetWorldStandIns();
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorLowerByValue, nullptr, 1, 10, -1, 0, false, false));
	EXPECT_TRUE(Calls().empty());
	Mover()->Destroy();
}

TEST_F(FloorMoverTest, ChangeRequestsAndTheirArrival)
{
	line_t *line = LineInto(mid);
	// The line's front is the trigger model.
	sector_t *front = line->frontsector;
	Left->special = 5;
	Right->special = 9;
	struct Case
	{
		const char *what;
		int type;
		double height;
		int change;
		bool withLine;
		int typeAfter;
		FTextureID texture;
		int special;
	};
	// The change value's low bits choose what is copied: 1 clears the special, 2 takes the flat
	// only, 3 the flat and special; 4 takes the model from a neighbour at the destination instead
	// of the line's front. Lower-to-lowest with 4 finds the left at -32; the by-ceiling type finds
	// the right, whose ceiling is the destination 96. A raise by 7 finds no neighbour at 7, and
	// the trigger form without a line has no model, so the type stays.
	const Case cases[] = {
	    {"numeric, texture only", DFloor::floorLowerToLowest, 0, 4 | 2, false, DFloor::genFloorChg, Flats[0], 3},
	    {"numeric, with the special", DFloor::floorLowerToLowest, 0, 4 | 3, false, DFloor::genFloorChgT, Flats[0],
	        5},
	    {"numeric, special cleared", DFloor::floorLowerToLowest, 0, 4 | 1, false, DFloor::genFloorChg0, Flats[0], 0},
	    {"numeric by ceiling", DFloor::floorLowerToLowestCeiling, 0, 4 | 3, false, DFloor::genFloorChgT, Flats[2],
	        9},
	    {"trigger model", DFloor::floorRaiseByValue, 8, 3, true, DFloor::genFloorChgT,
	        front->GetTexture(sector_t::floor), front->special},
	    {"no model at that height", DFloor::floorRaiseByValue, 7, 4 | 3, false, DFloor::floorRaiseByValue, Flats[1],
	        3},
	    {"trigger model without a line", DFloor::floorRaiseByValue, 7, 3, false, DFloor::floorRaiseByValue, Flats[1],
	        3},
	    {"bit 4 alone changes nothing", DFloor::floorLowerToLowest, 0, 4, false, DFloor::floorLowerToLowest,
	        Flats[1], 3},
	};
	for (const Case &c : cases)
	{
		// Each case starts from floor 0, the own flat and special 3, since the previous case moved
		// and changed mid.
		mid->floorplane.set(0, 0, 1, 0);
		mid->SetTexture(sector_t::floor, Flats[1]);
		mid->special = 3;
		// Speed 1000 ends every move on the first tic, where the change is applied.
		ASSERT_TRUE(P_CreateFloor(mid, c.type, c.withLine ? line : nullptr, 1000, c.height, -1, c.change, false,
		    false))
		    << c.what;
		DFloor *floor = Mover();
		EXPECT_EQ(floor->type, c.typeAfter) << c.what;
		EXPECT_EQ(RunOut(floor), 1) << c.what;
		EXPECT_EQ(mid->GetTexture(sector_t::floor), c.texture) << c.what;
		EXPECT_EQ(mid->special, c.special) << c.what;
	}
}

TEST_F(FloorMoverTest, TheTextureAndSpecialTypes)
{
	// Lowered to the lowest neighbour, it takes the model's look there.
	Left->special = 5;
	// The lowest neighbour is the left at -32, which brings flat 0 and special 5.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorLowerAndChange, nullptr, 1000, 0, -1, 0, false, false));
	EXPECT_EQ(Mover()->texture, Flats[0]);
	EXPECT_EQ(RunOut(Mover()), 1);
	EXPECT_EQ(mid->GetTexture(sector_t::floor), Flats[0]);
	EXPECT_EQ(mid->special, 5);

	// Without a lower neighbour it stays, and no neighbour is a model at
	// its own height: it keeps its own look.
	Prepare({32, 128}, {0, 128}, {48, 96});
	mid->special = 4;
	// Left at 32 and right at 48 both lie above mid, so the floor stays at 0, and no neighbour
	// floor at 0 can serve as model.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorLowerAndChange, nullptr, 1000, 0, -1, 0, false, false));
	EXPECT_EQ(RunOut(Mover()), 1);
	EXPECT_EQ(mid->GetTexture(sector_t::floor), Flats[1]);
	EXPECT_EQ(mid->special, 4);

	// Raised by value and changed at once from the line's front, or
	// cleared without a line.
	Prepare({-32, 128}, {0, 128}, {48, 96});
	line_t *line = LineInto(mid);
	line->frontsector->special = 6;
	mid->special = 2;
	// Raise-and-change copies the front's flat and special when it is created, before any tick.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseAndChange, line, 1, 8, -1, 0, false, false));
	EXPECT_EQ(mid->GetTexture(sector_t::floor), line->frontsector->GetTexture(sector_t::floor));
	EXPECT_EQ(mid->special, 6);
	Mover()->Destroy();
	// Without a line the special becomes 0.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseAndChange, nullptr, 1, 8, -1, 0, false, false));
	EXPECT_EQ(mid->special, 0);
	Mover()->Destroy();
}

TEST_F(FloorMoverTest, StairStepsPauseWaitResetAndReleaseTheirLock)
{
	// A step of 16 at 4 a tic, moving 2 tics then pausing 3.
	auto *step = new DFloor(mid);
	step->type = DFloor::buildStair;
	step->direction = 1;
	step->speed = 4;
	step->floordestdist = -16;
	step->crush = -1;
	step->orgdist = 0;
	step->delay = 3;
	step->steptime = step->persteptime = 2;
	// Heights after each tic: two moving tics of 4 reach 8, the delay of 3 holds 8 for three tics,
	// and two more moving tics reach the destination 16.
	const double expected[] = {4, 8, 8, 8, 8, 12, 16};
	for (double h : expected)
	{
		step->Tick();
		EXPECT_EQ(Floor(mid), h);
	}
	EXPECT_EQ(step->type, DFloor::waitStair) << "arrived, stays for no reset: gone";
	EXPECT_EQ(mid->floordata.Get(), nullptr);

	// A waiting step with a reset count goes back to where it began.
	auto *back = new DFloor(mid);
	back->type = DFloor::waitStair;
	back->direction = 1;
	back->speed = 100;
	back->floordestdist = -16;
	back->orgdist = 0;
	// With resetcount 2 the first tick only counts down; the second turns it into a reset stair
	// headed down to orgdist 0, which speed 100 reaches at once.
	back->resetcount = 2;
	back->Tick();
	EXPECT_EQ(Floor(mid), 16) << "waits";
	EXPECT_FALSE(back->ObjFlags & ObjDestroyed);
	back->Tick();
	EXPECT_EQ(back->type, DFloor::resetStair);
	EXPECT_EQ(back->direction, -1);
	EXPECT_EQ(Floor(mid), 0);
	EXPECT_TRUE(back->ObjFlags & ObjDestroyed);

	// A chain left, mid, right: the lock stays until the last step is in.
	Left->prevsec = -1;
	Left->nextsec = mid->sectornum;
	mid->prevsec = Left->sectornum;
	mid->nextsec = Right->sectornum;
	Right->prevsec = mid->sectornum;
	Right->nextsec = -1;
	mid->stairlock = Right->stairlock = -2;
	auto makeStep = [](sector_t *sec) {
		auto *f = new DFloor(sec);
		f->type = DFloor::buildStair;
		f->direction = 1;
		f->speed = 1000;
		// D minus 8 puts the destination 8 above the current floor, and speed 1000 arrives on the
		// first tick.
		f->floordestdist = sec->floorplane.D - 8;
		return f;
	};
	DFloor *midStep = makeStep(mid);
	DFloor *rightStep = makeStep(Right);
	midStep->Tick();
	// Mid in place sets its own lock to -1, while the right step, still moving, keeps -2.
	EXPECT_EQ(mid->stairlock, -1);
	EXPECT_EQ(Right->stairlock, -2);
	// The right step ends the chain with nextsec -1; its arrival sets every lock in the chain, the
	// left's included, to 0.
	rightStep->Tick();
	EXPECT_EQ(Left->stairlock, 0);
	EXPECT_EQ(mid->stairlock, 0);
	EXPECT_EQ(Right->stairlock, 0);

	// A chain that loops back on itself does not hang the release.
	mid->nextsec = Right->sectornum;
	Right->nextsec = mid->sectornum;
	Right->stairlock = -1;
	DFloor *loop = makeStep(mid);
	EXPECT_EQ(RunOut(loop), 1);
}

TEST_F(FloorMoverTest, CrushStopsAndStops)
{
	tagManager.AddSectorTag(mid->sectornum, 3);
	tagManager.AddSectorTag(Right->sectornum, 3);
	tagManager.HashTags();
	// Tag 3 on mid and right: raise-and-crush starts on both, and Mover reads the one on mid.
	ASSERT_TRUE(EV_DoFloor(DFloor::floorRaiseAndCrush, nullptr, 3, 1, 0, 10, 0, false));
	DFloor *crusher = Mover();
	ASSERT_NE(crusher, nullptr);
	// A Yelk crusher on the left is built by hand and only then tagged 3, so both stops see it.
	auto *yelk = new DFloor(Left);
	yelk->type = DFloor::floorRaiseAndCrushYelk;
	tagManager.AddSectorTag(Left->sectornum, 3);
	tagManager.HashTags();
	ResetWorldStandIns();
	EXPECT_TRUE(EV_FloorCrushStop(3, nullptr));
	EXPECT_TRUE(crusher->ObjFlags & ObjDestroyed);
	EXPECT_EQ(mid->floordata.Get(), nullptr);
	EXPECT_EQ(Left->floordata.Get(), yelk) << "type 8 keeps going";
	// Sorted, since the order in which tagged sectors are visited is not what is checked.
	std::vector<std::string> calls = Calls();
	std::sort(calls.begin(), calls.end());
	std::vector<std::string> stops = {ExpectCall("SN_StopSequence", mid->sectornum, 1),
	    ExpectCall("SN_StopSequence", Right->sectornum, 1)};
	std::sort(stops.begin(), stops.end());
	EXPECT_EQ(calls, stops);
	// Nothing crushing remains on tag 3, and the call still returns true.
	EXPECT_TRUE(EV_FloorCrushStop(3, nullptr)) << "nothing left: still true";

	// EV_StopFloor removes a plat as well as the remaining Yelk floor.
	auto *lift = new DPlat(mid);
	EXPECT_TRUE(EV_StopFloor(3, nullptr));
	EXPECT_TRUE(lift->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(yelk->ObjFlags & ObjDestroyed);
	EXPECT_EQ(Left->floordata.Get(), nullptr);
}

// A rising floor that does not crush stops under an actor with no room
// left above it, even one that is no blocker; a crushing one hurts it.
TEST_F(FloorMoverTest, APlainActorStopsAFloorThatDoesNotCrush)
{
	struct Case
	{
		int type, crush;
		bool hurts;
	};
	const Case cases[] = {
	    {DFloor::floorRaiseByValue, -1, false},
	    {DFloor::floorRaiseToLowestCeiling, -1, false},
	    {DFloor::floorRaiseAndCrush, 10, true},
	};
	for (const Case &c : cases)
	{
		// The actor is as tall as the room.
		mid->floorplane.set(0, 0, 1, 0);
		mid->ceilingplane.set(0, 0, -1, 56);
		AActor *victim = Solid(Grid->CenterX(1), Grid->CenterY(0));
		victim->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		victim->health = 100;
		ASSERT_EQ(victim->flags4 & MF4_ACTLIKEBRIDGE, 0u);
		// Speed 4 and height 10, with crush -1 for the non-crushers and 10 for the crusher.
		ASSERT_TRUE(P_CreateFloor(mid, c.type, nullptr, 4, 10, c.crush, 0, false, false)) << c.type;
		DFloor *floor = Mover();
		ResetWorldStandIns();
		// Every case starts from maptime 0 before its one tick.
		level.maptime = 0;
		floor->Tick();
		const std::vector<std::string> calls = Calls();
		// A hit is a P_DamageMobj call for 10 of Crush damage, the crush value of the crushing
		// case.
		const bool hurt = std::find(calls.begin(), calls.end(),
		                      ExpectCall("P_DamageMobj", victim, nullptr, nullptr, 10, FName("Crush"), 0, DAngle(0.))) !=
		                  calls.end();
		EXPECT_EQ(hurt, c.hurts) << c.type;
		if (!c.hurts)
		{
			// A blocked non-crusher leaves floor and actor at 0 and keeps direction 1, trying
			// again next tic.
			EXPECT_EQ(Floor(mid), 0) << c.type;
			EXPECT_EQ(victim->pos.Z, 0) << c.type;
			EXPECT_EQ(floor->direction, 1) << c.type << ": still trying";
		}
		floor->Destroy();
		victim->Destroy();
		ASSERT_EQ(mid->floordata.Get(), nullptr);
	}
}

TEST_F(FloorMoverTest, EvDoFloorTagsAndTheLinesBackSector)
{
	tagManager.AddSectorTag(Left->sectornum, 2);
	tagManager.AddSectorTag(Right->sectornum, 2);
	tagManager.HashTags();
	// A plat makes the right sector busy, so only the left gets a floor; a second call finds both
	// busy.
	auto *busy = new DPlat(Right);
	EXPECT_TRUE(EV_DoFloor(DFloor::floorRaiseByValue, nullptr, 2, 1, 8, -1, 0, false));
	EXPECT_NE(dyn_cast<DFloor>(Left->floordata.Get()), nullptr);
	EXPECT_EQ(Right->floordata.Get(), busy);
	EXPECT_FALSE(EV_DoFloor(DFloor::floorRaiseByValue, nullptr, 2, 1, 8, -1, 0, false)) << "all busy";
	// Tag 0 with a line moves the line's back sector; the line into mid has mid behind it, as
	// Mover shows.
	EXPECT_TRUE(EV_DoFloor(DFloor::floorRaiseByValue, LineInto(mid), 0, 1, 8, -1, 0, false));
	EXPECT_NE(Mover(), nullptr);
	EXPECT_FALSE(EV_DoFloor(DFloor::floorRaiseByValue, nullptr, 0, 1, 8, -1, 0, false)) << "no line, no sector";
	busy->Destroy();
}

TEST_F(FloorMoverTest, HostileSpeedsAndHeights)
{
	// Speed 0 never arrives and never breaks anything.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseByValue, nullptr, 0, 8, -1, 0, false, false));
	// Speed 0 never covers the 8: after 20 tics the floor is still live and at 0.
	EXPECT_EQ(RunOut(Mover(), 20), 21);
	EXPECT_EQ(Floor(mid), 0);
	Mover()->Destroy();
	// A height far past the ceiling stops at the ceiling.
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseByValue, nullptr, 1e9, 2147483647., -1, 0, false, false));
	EXPECT_EQ(RunOut(Mover()), 1);
	EXPECT_EQ(Floor(mid), 128);
}

TEST_F(FloorMoverTest, SavegameKeys)
{
	ASSERT_TRUE(P_CreateFloor(mid, DFloor::floorRaiseByValue, nullptr, 1, 8, -1, 0, false, false));
	// The keys are checked in their written order.
	ExpectKeysInOrder(SavedText(Mover()),
	    {"sector", "interpolation", "type", "crush", "direction", "newspecial", "texture", "floordestdist", "speed",
	        "resetcount", "orgdist", "delay", "pausetime", "steptime", "persteptime", "crushmode", "instant"});
	Mover()->Destroy();
}

} // namespace
