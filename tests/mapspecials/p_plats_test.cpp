// Platforms: the ends and first moves of each type, the status machine at
// both ends and when blocked, suspension and reactivation, the toggle, and
// what a savegame holds.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/m_random.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_plats.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"
#include "support/texture_builder.h"

namespace
{

class PlatTest : public MoverLevelTest
{
protected:
	// Left 0 under 128, the lift's own 64 under 128, right 96 under 160;
	// the lift's sector carries tag 1.
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		Prepare(64);
	}

	// LoadRow builds three sectors in a row, and `mid` gets tag 1. The DoPlat generator is
	// reseeded to 1234 so a random first direction repeats from run to run.
	void Prepare(int16_t liftFloor)
	{
		LoadRow({0, 128}, {liftFloor, 128}, {96, 160});
		tagManager.AddSectorTag(mid->sectornum, 1);
		tagManager.HashTags();
		FRandom::StaticFindRNG("DoPlat")->Init(1234);
		// Calls() is read after this reset, so it holds only what the next action records.
		ResetWorldStandIns();
	}

	// Returns null when the floor's data is empty or is not a DPlat.
	DPlat *Lift() const { return dyn_cast<DPlat>(mid->floordata.Get()); }
	// Platform ends are stored as floor plane D, so a low of -8 is height 8.
	static double Height(double d) { return -d; }
	// Ticks until the platform is gone or the tic limit; the tics it ran.
	static int RunOut(DPlat *plat, int n = 1000)
	{
		for (int i = 1; i <= n; i++)
		{
			plat->Tick();
			if (plat->ObjFlags & ObjDestroyed)
				return i;
		}
		return n + 1;
	}
};

TEST_F(PlatTest, EndsFirstStatusAndSoundByType)
{
	struct Case
	{
		int type;
		double height;
		int lip;
		double low, high;
		int status;
		const char *sound;
	};
	// The lift is at 64, between neighbour floors 0 and 96. Down types with a lip end at the
	// lowest neighbour plus the lip (0 + 8), by-value types move 16 from 64 (to 48 or 80), and up
	// types go to the highest neighbour floor, 96. The toggle's low is the ceiling, 128. Only the
	// toggle crushes, with 10.
	const Case cases[] = {
	    {DPlat::platDownWaitUpStay, 0, 8, 8, 64, DPlat::down, "Platform"},
	    {DPlat::platDownWaitUpStayLip, 0, 4, 4, 64, DPlat::down, "Floor"},
	    {DPlat::platUpWaitDownStay, 0, 0, 64, 96, DPlat::up, "Platform"},
	    {DPlat::platUpNearestWaitDownStay, 0, 0, 64, 96, DPlat::up, "Platform"},
	    {DPlat::platDownByValue, 16, 0, 48, 64, DPlat::down, "Floor"},
	    {DPlat::platUpByValue, 16, 0, 64, 80, DPlat::up, "Floor"},
	    {DPlat::platUpByValueStay, 16, 0, 64, 80, DPlat::up, "Floor"},
	    {DPlat::platRaiseAndStay, 0, 0, 64, 96, DPlat::up, "Floor"},
	    {DPlat::platRaiseAndStayLockout, 0, 0, 64, 96, DPlat::up, "Floor"},
	    {DPlat::platToggle, 0, 0, 128, 64, DPlat::down, "Silence"},
	    {DPlat::platDownToNearestFloor, 0, 8, 8, 64, DPlat::down, "Platform"},
	    // The lowest neighbour ceiling (128) lies above the floor: clamped.
	    {DPlat::platDownToLowestCeiling, 0, 0, 64, 64, DPlat::down, "Platform"},
	};
	for (const Case &c : cases)
	{
		// Special 5 is set before each call, so the check below shows that only the raise-and-stay
		// types clear it.
		mid->special = 5;
		ResetWorldStandIns();
		// With tag 0 the lift is reached through the line. The call passes speed 2, wait 35, the
		// case's lip and no change.
		ASSERT_TRUE(EV_DoPlat(0, LineInto(mid), c.type, c.height, 2, 35, c.lip, 0)) << c.type;
		DPlat *plat = Lift();
		ASSERT_NE(plat, nullptr) << c.type;
		EXPECT_EQ(Height(plat->low), c.low) << c.type;
		EXPECT_EQ(Height(plat->high), c.high) << c.type;
		EXPECT_EQ(plat->status, c.status) << c.type;
		EXPECT_EQ(plat->wait, 35) << c.type;
		EXPECT_EQ(plat->crush, c.type == DPlat::platToggle ? 10 : -1) << c.type;
		// Each type starts exactly one sound sequence, named by type.
		EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 1, c.sound, 0)})) << c.type;
		const bool cleared = c.type == DPlat::platRaiseAndStay || c.type == DPlat::platRaiseAndStayLockout;
		EXPECT_EQ(mid->special, cleared ? 0 : 5) << c.type;
		plat->Destroy();
	}
}

TEST_F(PlatTest, ALiftBelowItsNeighboursDoesNotGoLower)
{
	// With the lift at -16, below every neighbour, the low end stays -16 rather than rising to 0 +
	// 8.
	Prepare(-16);
	ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platDownWaitUpStay, 0, 2, 35, 8, 0));
	EXPECT_EQ(Height(Lift()->low), -16);
	// Raising to the highest neighbour from above it stays where it is.
	Lift()->Destroy();
	// At 120, above the highest neighbour floor of 96, the high end stays 120.
	Prepare(120);
	ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platUpWaitDownStay, 0, 2, 35, 0, 0));
	EXPECT_EQ(Height(Lift()->high), 120);
	Lift()->Destroy();
}

TEST_F(PlatTest, PerpetualFirstDirectionFollowsTheGenerator)
{
	std::vector<int> first, second;
	// Two runs from the same seed, 99, must give the same eight first directions.
	for (std::vector<int> *run : {&first, &second})
	{
		FRandom::StaticFindRNG("DoPlat")->Init(99);
		for (int i = 0; i < 8; i++)
		{
			ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platPerpetualRaise, 0, 2, 35, 8, 0));
			run->push_back(Lift()->status);
			EXPECT_EQ(Height(Lift()->low), 8);
			EXPECT_EQ(Height(Lift()->high), 96);
			Lift()->Destroy();
		}
	}
	EXPECT_EQ(first, second);

	FRandom *rng = FRandom::StaticFindRNG("DoPlat");
	rng->Init(99);
	std::vector<int> expected;
	for (int i = 0; i < 8; i++)
		expected.push_back((rng->GenRand32() & 1) != 0 ? DPlat::up : DPlat::down);
	EXPECT_EQ(first, expected) << "up on an odd draw";
	EXPECT_NE(std::count(first.begin(), first.end(), int(DPlat::up)), 0);
	EXPECT_NE(std::count(first.begin(), first.end(), int(DPlat::down)), 0);
}

TEST_F(PlatTest, ADownWaitUpLiftGoesDownWaitsAndComesBack)
{
	ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platDownWaitUpStay, 0, 8, 3, 8, 0));
	DPlat *plat = Lift();
	// From 64 down to 8 at speed 8 is 56, seven ticks, after which the platform waits with count
	// 3.
	for (int i = 0; i < 7; i++)
		plat->Tick();
	EXPECT_EQ(Floor(mid), 8);
	EXPECT_EQ(plat->status, DPlat::waiting);
	EXPECT_EQ(plat->count, 3);
	ResetWorldStandIns();
	for (int i = 0; i < 3; i++)
		plat->Tick();
	EXPECT_EQ(plat->status, DPlat::up) << "the floor is at the low end";
	EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 1, "Platform", 0)}));
	// Three waiting ticks turn it up with a new Platform sequence; 8 back to 64 takes seven more
	// ticks, on the last of which it is destroyed and the floor's data slot is empty.
	EXPECT_EQ(RunOut(plat), 7);
	EXPECT_EQ(Floor(mid), 64);
	EXPECT_EQ(mid->floordata.Get(), nullptr);
}

TEST_F(PlatTest, WhichTypesEndWhere)
{
	// At each end: whether the platform is gone.
	struct Case
	{
		int type;
		bool goneUp, goneDown;
	};
	const Case cases[] = {
	    {DPlat::platPerpetualRaise, false, false},   {DPlat::platDownWaitUpStay, true, false},
	    {DPlat::platDownWaitUpStayLip, true, false}, {DPlat::platUpWaitDownStay, false, true},
	    {DPlat::platUpNearestWaitDownStay, false, true}, {DPlat::platDownByValue, true, false},
	    {DPlat::platUpByValue, false, true},          {DPlat::platDownToNearestFloor, true, false},
	    {DPlat::platDownToLowestCeiling, true, false},
	};
	for (const Case &c : cases)
	{
		for (int status : {int(DPlat::up), int(DPlat::down)})
		{
			Prepare(64);
			// Fields are set directly, bypassing EV_DoPlat: at speed 100 from 64, one tick reaches
			// either end, 32 or 96.
			auto *plat = new DPlat(mid);
			plat->type = c.type;
			plat->speed = 100;
			plat->low = -32;
			plat->high = -96;
			plat->wait = 5;
			plat->status = status;
			ResetWorldStandIns();
			plat->Tick();
			// Reaching an end stops the sequence before anything else is recorded.
			EXPECT_EQ(Calls().front(), ExpectCall("SN_StopSequence", mid->sectornum, 1)) << c.type;
			const bool gone = (plat->ObjFlags & ObjDestroyed) != 0;
			// Types that keep running wait at that end with count equal to wait, 5.
			EXPECT_EQ(gone, status == DPlat::up ? c.goneUp : c.goneDown) << c.type << " " << status;
			if (!gone)
			{
				EXPECT_EQ(plat->status, DPlat::waiting);
				EXPECT_EQ(plat->count, 5);
				plat->Destroy();
			}
		}
	}
}

TEST_F(PlatTest, RaiseOnlyTypesGiveUpOnTheWayDownAndTheLockoutBlocksTheFloor)
{
	// Sent down, the raise-only types take one step of 1 (64 to 63), are destroyed and leave the
	// floor unmarked.
	for (int type : {int(DPlat::platUpByValueStay), int(DPlat::platRaiseAndStay), int(DPlat::platRaiseAndStayLockout)})
	{
		Prepare(64);
		auto *plat = new DPlat(mid);
		plat->type = type;
		plat->speed = 1;
		plat->low = -32;
		plat->high = -96;
		plat->status = DPlat::down;
		plat->Tick();
		EXPECT_TRUE(plat->ObjFlags & ObjDestroyed) << type;
		EXPECT_EQ(Floor(mid), 63) << type << ": one step down, then gone";
		EXPECT_FALSE(mid->PlaneMoving(sector_t::floor)) << type;
	}

	Prepare(64);
	// The lockout type reaches 96 in one tick of 100 and is destroyed, but the floor stays marked
	// as moving, so a later floor special on tag 1 fails and the floor stays at 96.
	ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platRaiseAndStayLockout, 0, 100, 0, 0, 0));
	EXPECT_EQ(RunOut(Lift()), 1);
	EXPECT_EQ(Floor(mid), 96);
	EXPECT_TRUE(mid->PlaneMoving(sector_t::floor)) << "blocked for good";
	EXPECT_FALSE(EV_DoFloor(DFloor::floorLowerToLowest, nullptr, 1, 8, 0, -1, 0, false));
	EXPECT_EQ(Floor(mid), 96);
}

TEST_F(PlatTest, BlockedOnTheWayUp)
{
	struct Case
	{
		int crush;
		int status;
	};
	// With crush -1 the platform stays at 64, turns down, waits 7 and starts a Platform sequence.
	// With crush 10 it keeps going up.
	const Case cases[] = {{-1, DPlat::down}, {10, DPlat::up}};
	for (const Case &c : cases)
	{
		Prepare(64);
		// The blocker at the lift's centre is too tall for the lift going from 64 toward 80 under
		// the 128 ceiling.
		AActor *blocker = Blocker(Grid->CenterX(1), Grid->CenterY(0));
		auto *plat = new DPlat(mid);
		plat->type = DPlat::platUpWaitDownStay;
		plat->speed = 16;
		plat->low = -64;
		plat->high = -96;
		plat->wait = 7;
		plat->crush = c.crush;
		plat->status = DPlat::up;
		ResetWorldStandIns();
		plat->Tick();
		if (c.crush == -1)
		{
			EXPECT_EQ(Floor(mid), 64);
		}
		EXPECT_EQ(plat->status, c.status) << c.crush << ": a crushing platform keeps pushing";
		if (c.crush == -1)
		{
			EXPECT_EQ(plat->count, 7);
			const std::vector<std::string> calls = Calls();
			EXPECT_NE(std::find(calls.begin(), calls.end(), Seq(mid->sectornum, 1, "Platform", 0)), calls.end());
		}
		plat->Destroy();
		blocker->Destroy();
	}
}

TEST_F(PlatTest, StopSuspendsOrRemovesAndAPerpetualRaiseResumes)
{
	ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platDownWaitUpStay, 0, 1, 35, 8, 0));
	DPlat *plat = Lift();
	// At speed 1, one tick takes the floor from 64 to 63 before the stop.
	plat->Tick();
	// Stopping with false suspends: the status goes into oldstatus and becomes in_stasis, and a
	// suspended platform neither moves nor has its oldstatus overwritten by a second stop.
	EV_StopPlat(1, false);
	EXPECT_EQ(plat->status, DPlat::in_stasis);
	EXPECT_EQ(plat->oldstatus, DPlat::down);
	plat->Tick();
	EXPECT_EQ(Floor(mid), 63) << "suspended: still";
	EV_StopPlat(1, false);
	EXPECT_EQ(plat->oldstatus, DPlat::down) << "a suspended platform is left alone";

	// A new perpetual raise on the tag wakes it in its old status; its
	// floor is busy, so nothing new starts, and nothing started is false.
	EXPECT_FALSE(EV_DoPlat(1, nullptr, DPlat::platPerpetualRaise, 0, 1, 35, 8, 0));
	EXPECT_EQ(Lift(), plat);
	EXPECT_EQ(plat->status, DPlat::down);

	// Removing on tag 2 leaves the tag-1 platform; removing on tag 1 empties the floor's data
	// slot.
	EV_StopPlat(2, true);
	EXPECT_EQ(Lift(), plat) << "another tag";
	EV_StopPlat(1, true);
	EXPECT_EQ(mid->floordata.Get(), nullptr);
}

TEST_F(PlatTest, TheToggleJumpsAndSuspendsAtEachEnd)
{
	ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platToggle, 0, 0, 0, 0, 0));
	DPlat *plat = Lift();
	// The toggle covers the whole distance in one tick, then suspends with the direction it came
	// from in oldstatus.
	plat->Tick();
	EXPECT_EQ(Floor(mid), 128) << "to the lowest ceiling point in one move";
	EXPECT_EQ(plat->status, DPlat::in_stasis);
	EXPECT_EQ(plat->oldstatus, DPlat::down);

	ResetWorldStandIns();
	// A second toggle call wakes the suspended platform the other way and returns true;
	// P_ActivateInStasis then sends it down again from the top.
	EXPECT_TRUE(EV_DoPlat(1, nullptr, DPlat::platToggle, 0, 0, 0, 0, 0)) << "true even with nothing new";
	EXPECT_EQ(plat->status, DPlat::up);
	plat->Tick();
	EXPECT_EQ(Floor(mid), 64) << "and back";
	EXPECT_EQ(plat->status, DPlat::in_stasis);
	P_ActivateInStasis(1);
	EXPECT_EQ(plat->status, DPlat::down);
	plat->Destroy();
}

TEST_F(PlatTest, SequencesAndSilentSectors)
{
	struct Case
	{
		int seqType;
		const char *seqName;
		bool silent;
		int type;
		std::string expected; // empty: nothing
	};
	const int sec = 1;
	// A sequence number starts that sequence, a sequence name starts the named one, and a silent
	// sector starts none. The toggle always starts Silence, even in a silent sector or one with a
	// sequence number.
	const Case cases[] = {
	    {3, nullptr, false, DPlat::platDownWaitUpStay, ExpectCall("SN_StartSequence", sec, 1, 3, 0, 0, false)},
	    {-1, "Grind", false, DPlat::platDownWaitUpStay, Seq(sec, 1, "Grind", 0)},
	    {-1, nullptr, true, DPlat::platDownWaitUpStay, ""},
	    {-1, nullptr, true, DPlat::platToggle, Seq(sec, 1, "Silence", 0)},
	    {3, nullptr, false, DPlat::platToggle, Seq(sec, 1, "Silence", 0)},
	};
	for (const Case &c : cases)
	{
		Prepare(64);
		ASSERT_EQ(mid->sectornum, sec);
		mid->seqType = int16_t(c.seqType);
		// SeqName is reset on every case because Prepare may leave the previous case's name.
		mid->SeqName = c.seqName != nullptr ? FName(c.seqName) : FName(NAME_None);
		if (c.silent)
			mid->Flags |= SECF_SILENTMOVE;
		ResetWorldStandIns();
		ASSERT_TRUE(EV_DoPlat(1, nullptr, c.type, 0, 2, 35, 8, 0));
		const std::vector<std::string> expected =
		    c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
		EXPECT_EQ(Calls(), expected) << c.type << " " << c.seqType;
		Lift()->Destroy();
	}
}

TEST_F(PlatTest, ChangeRequestsAndTypesWithoutASetup)
{
	const FTextureID front = TexMan.AddTexture(new FTestTexture("FRONTFLT", TEXUSE_Flat, 64, 64));
	const FTextureID own = TexMan.AddTexture(new FTestTexture("OWNFLAT", TEXUSE_Flat, 64, 64));
	line_t *line = LineInto(mid);
	struct Case
	{
		bool withLine;
		int change;
		FTextureID texture;
		int special;
	};
	// With the line, change 0 keeps the lift's own texture and special, 1 copies the line's front
	// floor texture and clears the special, and 2 copies the texture and keeps the special.
	// Without a line the texture stays its own, while change 1 still clears the special.
	const Case cases[] = {
	    {true, 0, own, 4}, {true, 1, front, 0}, {true, 2, front, 4}, {false, 1, own, 0}, {false, 2, own, 4},
	};
	for (const Case &c : cases)
	{
		line->frontsector->SetTexture(sector_t::floor, front);
		mid->SetTexture(sector_t::floor, own);
		mid->special = 4;
		ASSERT_TRUE(EV_DoPlat(1, c.withLine ? line : nullptr, DPlat::platUpByValue, 8, 1, 0, 0, c.change));
		EXPECT_EQ(mid->GetTexture(sector_t::floor), c.texture) << c.change << c.withLine;
		EXPECT_EQ(mid->special, c.special) << c.change << c.withLine;
		Lift()->Destroy();
	}

	// Types 13, 100 and -1 still give true but leave no platform.
	for (int type : {13, 100, -1})
	{
		EXPECT_TRUE(EV_DoPlat(1, nullptr, type, 8, 1, 0, 0, 0)) << type;
		EXPECT_EQ(mid->floordata.Get(), nullptr) << type << ": no platform without ends";
	}
	// No sector carries tag 7, so nothing starts and the call gives false.
	EXPECT_FALSE(EV_DoPlat(7, nullptr, DPlat::platUpByValue, 8, 1, 0, 0, 0)) << "no sector";
}

TEST_F(PlatTest, SavegameKeys)
{
	ASSERT_TRUE(EV_DoPlat(1, nullptr, DPlat::platDownWaitUpStay, 0, 2, 35, 8, 0));
	DPlat *plat = Lift();
	// After one tick the platform is still going down, stored as status 1; low and high are saved
	// as raw D values, -8 and -64.
	plat->Tick();
	const std::string text = SavedText(plat);
	ExpectKeysInOrder(text, {"sector", "interpolation", "type", "speed", "low", "high", "wait", "count", "status",
	                            "oldstatus", "crush", "tag"});

	EXPECT_NE(text.find("\"low\":-8"), std::string::npos) << text;
	EXPECT_NE(text.find("\"high\":-64"), std::string::npos) << text;
	EXPECT_NE(text.find("\"status\":1"), std::string::npos) << text;
	plat->Destroy();
}

} // namespace
