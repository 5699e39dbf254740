// What the floor of the sector does to an actor standing on it.

#include <string>
#include <vector>

#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"

namespace
{

using ACheckterrainLog = std::vector<std::string>;

class CheckTerrainTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
		LoadLevel();
		Self->SetOrigin(DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), false);
		Sector = Self->Sector;
		ASSERT_EQ(Sector, Grid->Cell(0, 0));
		HeardLog().Clear();
	}
	void TearDown() override
	{
		tagManager.Reset();
		AttackTest::TearDown();
		Displacements.Reset(1);
		level.sectorPortals.Clear();
	}
	void Check() { Caller.CallMethod("AActor", "A_CheckTerrain", Self, {}, {}); }
	sector_t *Sector = nullptr;
};

TEST_F(CheckTerrainTest, ACurrentPushesByTheTagsDigits)
{
	Sector->special = 118;
	struct Case
	{
		int Tag;
		DVector2 Push;
	};
	// Tag 100 + t: (t mod 10) / 16 along (t / 10) eighths of a turn.
	const Case cases[] = {
	    {103, {3. / 16, 0.}},
	    {125, {0., 5. / 16}},
	    {148, {-8. / 16, 0.}},
	    {100, {0., 0.}},
	};
	for (const Case &c : cases)
	{
		tagManager.Reset();
		tagManager.AddSectorTag(Sector->sectornum, c.Tag);
		Self->Vel = DVector3(1., 1., 1.);
		Check();
		EXPECT_NEAR(Self->Vel.X, 1 + c.Push.X, 1e-9) << c.Tag;
		EXPECT_NEAR(Self->Vel.Y, 1 + c.Push.Y, 1e-9) << c.Tag;
		EXPECT_EQ(Self->Vel.Z, 1.);
	}
	// Off the floor, or another special: nothing.
	Self->Vel = DVector3(0., 0., 0.);
	Self->pos.Z = 1;
	Check();
	Self->pos.Z = 0;
	Sector->special = 117;
	Check();
	EXPECT_EQ(Self->Vel, DVector3(0., 0., 0.));
	EXPECT_EQ(StandInCalls(), ACheckterrainLog{});
}

TEST_F(CheckTerrainTest, AHugeDamageAmountKillsAtOnce)
{
	Sector->special = 118;
	tagManager.AddSectorTag(Sector->sectornum, 103);
	Sector->damageamount = 999999;
	Check();
	EXPECT_EQ(StandInCalls(), ACheckterrainLog{});
	EXPECT_NE(Self->Vel.X, 0.); // below the mark the current still pushes
	Self->Vel = DVector3(0., 0., 0.);
	Sector->damageamount = 1000000;
	Check();
	EXPECT_EQ(StandInCalls(), ACheckterrainLog{ExpectCall("P_DamageMobj", Self, nullptr, nullptr, 999, NAME_InstantDeath, 0, DAngle(0.))});
	EXPECT_EQ(Self->Vel, DVector3(0., 0., 0.));
}

TEST_F(CheckTerrainTest, AFloorThatActorsPassThroughIsNoFloor)
{
	// The caller's sector seen as the space above another's ceiling: its
	// floor is a linked portal at the caller's feet.
	Sector->special = 118;
	tagManager.AddSectorTag(Sector->sectornum, 103);
	Grid->LinkCeilingPortal(Grid->Cell(1, 0), Sector, 0., 0., 0.);
	Sector->damageamount = 1000000;
	Check();
	EXPECT_EQ(Self->Vel, DVector3(0., 0., 0.));
	EXPECT_EQ(StandInCalls(), ACheckterrainLog{});
	// A portal closed to actors is a floor again.
	Sector->planes[sector_t::floor].Flags |= PLANEF_NOPASS;
	Check();
	EXPECT_EQ(StandInCalls(), ACheckterrainLog{ExpectCall("P_DamageMobj", Self, nullptr, nullptr, 999, NAME_InstantDeath, 0, DAngle(0.))});
	Sector->damageamount = 0;
	Check();
	EXPECT_NEAR(Self->Vel.X, 3. / 16, 1e-9);
}

} // namespace
