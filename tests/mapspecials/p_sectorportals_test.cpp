// The level's sector portal table: its default skies and the entries sky
// viewpoints, stack points and portal specials append.

#include <gtest/gtest.h>

#include "gameflow/g_level.h"
#include "mapspecials/portal.h"
#include "playsim/playsim_testing.h"

namespace
{

// Fixture on the grid level: each test starts from a loaded level whose portal table has been
// reset, and TearDown resets it again so that entries appended by one test never reach the next.
class SectorPortalTableTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		Load();
		// Loading the level may itself add portals, so the table is cleared after Load; that
		// leaves only the two default entries, and the first entry a test appends gets index 2.
		P_ClearPortals();
	}
	void TearDown() override
	{
		P_ClearPortals();
		GridLevelTest::TearDown();
	}

	// A class of that name under the parent, made once per program.
	static PClass *SectorPortalTestClass(const char *name, PClass *parent)
	{
		// The lookup is by name, so a later test asking for the same name gets the class already
		// made; a new class takes the parent's Size and adds no fields of its own.
		PClass *cls = PClass::FindClass(name);
		if (cls == nullptr)
			cls = parent->CreateDerivedClass(FName(name), parent->Size);
		return cls;
	}

	AActor *ActorOf(PClass *cls, int column)
	{
		// The actor is created through the class, so a derived class such as the compat child is
		// honoured by the portal code.
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		actor->radius = 10;
		actor->Height = 16;
		// Clearing MF_NOSECTOR and MF_NOBLOCKMAP before SetOrigin lets the actor be linked into
		// the sector of its cell, and a viewpoint entry takes its destination sector from there:
		// column 2 gives Grid->Cell(2, 0).
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(Grid->CenterX(column), Grid->CenterY(0), 0, false);
		Made.push_back(actor);
		return actor;
	}
};

} // namespace

TEST_F(SectorPortalTableTest, AFreshTableHoldsTheTwoDefaultSkies)
{
	// Growing the table to 7 entries first shows that P_ClearPortals does more than append: it
	// cuts the table back to exactly the two defaults.
	level.sectorPortals.Resize(7);
	P_ClearPortals();
	ASSERT_EQ(level.sectorPortals.Size(), 2u);
	for (const FSectorPortal &portal : level.sectorPortals)
	{
		EXPECT_EQ(portal.mType, SectorPortalSkyViewpoint);
		EXPECT_EQ(portal.mFlags, 1);
		EXPECT_EQ(portal.mPartner, 0);
		EXPECT_EQ(portal.mPlane, 0);
		EXPECT_EQ(portal.mOrigin, nullptr);
		EXPECT_EQ(portal.mDestination, nullptr);
		EXPECT_EQ(portal.mDisplacement, DVector2(0., 0.));
		EXPECT_EQ(portal.mPlaneZ, 0);
		EXPECT_EQ(portal.mSkybox.ForceGet(), nullptr);
	}
}

TEST_F(SectorPortalTableTest, EachViewpointHasOneEntryAndNoneIsTheDefault)
{
	// A null viewpoint maps to entry 1 without growing the table. Each new actor appends one
	// entry, and asking again for the same actor returns its old index: first stays at 2.
	EXPECT_EQ(P_GetSkyboxPortal(nullptr), 1u);
	EXPECT_EQ(level.sectorPortals.Size(), 2u);

	AActor *first = ActorOf(RUNTIME_CLASS(AActor), 0);
	AActor *second = ActorOf(RUNTIME_CLASS(AActor), 2);
	EXPECT_EQ(P_GetSkyboxPortal(first), 2u);
	EXPECT_EQ(P_GetSkyboxPortal(second), 3u);
	EXPECT_EQ(P_GetSkyboxPortal(first), 2u);
	EXPECT_EQ(level.sectorPortals.Size(), 4u);
	const FSectorPortal &portal = level.sectorPortals[3];
	EXPECT_EQ(portal.mType, SectorPortalSkyViewpoint);
	EXPECT_EQ(portal.mSkybox.ForceGet(), second);
	EXPECT_EQ(portal.mDestination, Grid->Cell(2, 0));
	EXPECT_EQ(portal.mPlaneZ, 0);

	// A destroyed viewpoint's entry is cleared on the way and not reused.
	first->Destroy();
	// After first is destroyed, the new actor gets index 4 rather than reusing 2, and entry 2's
	// skybox pointer now reads null.
	AActor *third = ActorOf(RUNTIME_CLASS(AActor), 1);
	EXPECT_EQ(P_GetSkyboxPortal(third), 4u);
	EXPECT_EQ(level.sectorPortals[2].mSkybox.ForceGet(), nullptr);
}

TEST_F(SectorPortalTableTest, OlderCompatibleViewpointsShowOnEveryPlane)
{
	PClass *compat = SectorPortalTestClass("SkyCamCompat", RUNTIME_CLASS(AActor));
	PClass *derived = SectorPortalTestClass("SectorPortalTestCompatChild", compat);
	PClass *other = SectorPortalTestClass("SectorPortalTestViewpoint", RUNTIME_CLASS(AActor));
	struct Case
	{
		PClass *cls;
		int flags;
	};
	// The compat class and a class derived from it both expect flags 0, while an unrelated class
	// and plain AActor expect 1, so the check follows inheritance and not only the exact class.
	const Case cases[] = {{compat, 0}, {derived, 0}, {other, 1}, {RUNTIME_CLASS(AActor), 1}};
	for (const Case &c : cases)
	{
		const unsigned index = P_GetSkyboxPortal(ActorOf(c.cls, 1));
		EXPECT_EQ(level.sectorPortals[index].mFlags, c.flags) << c.flags;
	}
}

TEST_F(SectorPortalTableTest, ALinkedPortalLiesInItsPlaneAndOthersHaveNoHeight)
{
	// Only the origin sector's plane heights are set, because a linked entry takes its plane Z
	// from the origin plane's TexZ: 96 for the ceiling and 8 for the floor.
	sector_t *from = Grid->Cell(0, 0), *to = Grid->Cell(2, 1);
	from->planes[sector_t::ceiling].TexZ = 96;
	from->planes[sector_t::floor].TexZ = 8;
	struct Case
	{
		int type, plane;
		double planez;
	};
	const Case cases[] = {
	    {SectorPortalLinked, sector_t::ceiling, 96},
	    {SectorPortalLinked, sector_t::floor, 8},
	    {SectorPortalPortal, sector_t::ceiling, 3.4028234663852886e38},
	    {SectorPortalPlane, sector_t::floor, 3.4028234663852886e38},
	    {SectorPortalHorizon, sector_t::floor, 3.4028234663852886e38},
	};
	for (const Case &c : cases)
	{
		const unsigned index = P_GetPortal(c.type, c.plane, from, to, DVector2(5, -6));
		// Each call appends a new entry even when origin and destination repeat, so the returned
		// index is always the last one.
		ASSERT_EQ(index, level.sectorPortals.Size() - 1);
		const FSectorPortal &portal = level.sectorPortals[index];
		EXPECT_EQ(portal.mType, c.type);
		EXPECT_EQ(portal.mFlags, 0);
		EXPECT_EQ(portal.mPartner, 0);
		EXPECT_EQ(portal.mPlane, c.plane);
		EXPECT_EQ(portal.mOrigin, from);
		EXPECT_EQ(portal.mDestination, to);
		EXPECT_EQ(portal.mDisplacement, DVector2(5, -6));
		EXPECT_EQ(portal.mPlaneZ, c.planez) << c.type;
	}
}

TEST_F(SectorPortalTableTest, AStackPointLooksFromItsTargetsSector)
{
	AActor *point = ActorOf(RUNTIME_CLASS(AActor), 2);
	AActor *partner = ActorOf(RUNTIME_CLASS(AActor), 0);
	point->target = partner;
	// The stack entry's origin is the sector of the point's target (column 0, Cell(0, 0)), its
	// destination is the point's own sector (Cell(2, 0)), and its skybox is the point itself.
	const unsigned index = P_GetStackPortal(point, sector_t::ceiling);
	ASSERT_EQ(index, 2u);
	const FSectorPortal &portal = level.sectorPortals[index];
	EXPECT_EQ(portal.mType, SectorPortalStacked);
	EXPECT_EQ(portal.mPlane, sector_t::ceiling);
	EXPECT_EQ(portal.mOrigin, Grid->Cell(0, 0));
	EXPECT_EQ(portal.mDestination, Grid->Cell(2, 0));
	EXPECT_EQ(portal.mPlaneZ, 3.4028234663852886e38);
	EXPECT_EQ(portal.mSkybox.ForceGet(), point);
}
