// Interpolation of moving geometry: the objects the movers share, the
// interpolator's frame window, destruction and teardown, and the savegame
// form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/stats.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "objects/objects_testing.h"
#include "objects/serializer.h"
#include "core/standinlog.h"
#include "support/compressed_text.h"
#include "support/sound_harness.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

// A small level: four sectors with flat planes, six sides, and a square
// polyobject of four vertices around (64, 64).
class InterpolateFixture : public testing::Test
{
protected:
	// Each test starts from an empty interpolator, since the list, its count and the applied flag
	// are shared by every test. The collector is settled first, then a level of four sectors and
	// six sides is built, with a square polyobject of four vertices.
	void SetUp() override
	{
		EnsureClassesRegistered();
		SettleCollector();
		interpolator.ClearInterpolations();
		interpolator.count = 0;
		interpolator.Applied = false;
		// Sizes the global level arrays that the sector and side slots index into. Their numbers
		// are the positions, so a loaded savegame can find them again.
		level.sectors.Resize(4);
		level.sides.Resize(6);
		for (unsigned i = 0; i < level.sectors.Size(); i++)
		{
			sector_t &sec = level.sectors[i];
			sec.sectornum = int(i);
			// A plane set as (a, b, c, d) holds a x + b y + c z + d = 0. The floor (0, 0, 1, 0)
			// lies at z = 0, and the ceiling (0, 0, -1, 128) lies at z = 128.
			sec.floorplane.set(0., 0., 1., 0.);
			sec.ceilingplane.set(0., 0., -1., 128.);
			// The ceiling's texture height matches its plane, as SetFloor keeps the floor's in
			// step.
			sec.planes[sector_t::ceiling].TexZ = 128.;
		}
		for (unsigned i = 0; i < level.sides.Size(); i++)
			level.sides[i].Index = int(i);
		// The corners of the square polyobject, 64 units a side, in order around its centre (64,
		// 64).
		const double corners[4][2] = {{32., 32.}, {96., 32.}, {96., 96.}, {32., 96.}};
		for (int i = 0; i < 4; i++)
		{
			Vertices[i].x = corners[i][0];
			Vertices[i].y = corners[i][1];
		}
		// The polyobject is reset before its vertex pointers are pushed. Without this, a test's
		// vertices would stack on the last one's.
		Poly[0] = FPolyObj();
		for (vertex_t &vert : Vertices)
			Poly[0].wallVertices.Push(&vert);
		Poly[0].centroid = DVector2(64., 64.);
		// The global polyobject table points into this fixture, so TearDown must null it before
		// the array goes.
		polyobjs = Poly;
		po_NumPolyobjs = 1;
		HeardLog().Clear();
	}

	// Undoes SetUp in reverse. Tests point sector extensions at stack objects, so each e is nulled
	// before the sectors are cleared. Clearing the interpolations first destroys every listed
	// object while the slots they name still exist.
	void TearDown() override
	{
		interpolator.ClearInterpolations();
		interpolator.Applied = false;
		for (sector_t &sec : level.sectors)
			sec.e = nullptr;
		level.sectors.Clear();
		level.sides.Clear();
		Poly[0] = FPolyObj();
		polyobjs = nullptr;
		po_NumPolyobjs = 0;
		SettleCollector();
		HeardLog().Clear();
	}

	// Moves the floor of the sector to that height, as a mover does.
	static void SetFloor(sector_t &sec, double height)
	{
		// With the normal (0, 0, 1) the plane holds z + D = 0, so D = -height puts the floor at
		// that height. Height 8 gives D = -8, the value the tests read back.
		sec.floorplane.D = -height;
		sec.planes[sector_t::floor].TexZ = height;
	}

	// Walks from Head along Next, so the order is the list's own. New objects go in at the head,
	// so for sectors 0, 1 and 2 this gives c, b, a.
	static std::vector<DInterpolation *> Listed()
	{
		std::vector<DInterpolation *> list;
		for (DInterpolation *probe = interpolator.Head; probe != nullptr; probe = probe->Next)
			list.push_back(probe);
		return list;
	}

	vertex_t Vertices[4];
	FPolyObj Poly[1];
};

// Checks that each class registers under its own name, that only the abstract base has no
// constructor, and that the base derives from DObject while the other kinds derive from the base.
TEST_F(InterpolateFixture, TheClassesAreRegisteredUnderTheirNames)
{
	struct Case
	{
		const ClassReg *reg;
		const char *name;
		bool abstract;
	} cases[] = {
	    {&DInterpolation::RegistrationInfo, "DInterpolation", true},
	    {&DSectorPlaneInterpolation::RegistrationInfo, "DSectorPlaneInterpolation", false},
	    {&DSectorScrollInterpolation::RegistrationInfo, "DSectorScrollInterpolation", false},
	    {&DWallScrollInterpolation::RegistrationInfo, "DWallScrollInterpolation", false},
	    {&DPolyobjInterpolation::RegistrationInfo, "DPolyobjInterpolation", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_STREQ(c.reg->RegName, c.name);
		EXPECT_EQ(c.reg->RegConstructor == nullptr, c.abstract);
		ASSERT_NE(c.reg->RegClass, nullptr);
		// The name plus one skips the leading D, so the class table is looked up by the name
		// without it.
		EXPECT_EQ(PClass::FindClass(c.name + 1), c.reg->RegClass);
		EXPECT_EQ(c.reg->RegClass->Parent, c.abstract ? RUNTIME_CLASS(DObject) : RUNTIME_CLASS(DInterpolation));
	}
}

// Each of the four sector slots makes its own kind and records the end of the plane it moves. A
// second request for the same slot hands back the same object with one more reference. Positions
// outside the slots (-1, 4, 100) give null and add nothing, so the count stays at 4.
TEST_F(InterpolateFixture, SectorSlotsMakeTheirKindAndShareIt)
{
	sector_t &sec = level.sectors[1];
	struct Case
	{
		int position;
		const PClass *type;
		bool ceiling;
	} cases[] = {
	    {SLOT_CeilingHeight, RUNTIME_CLASS(DSectorPlaneInterpolation), true},
	    {SLOT_FloorHeight, RUNTIME_CLASS(DSectorPlaneInterpolation), false},
	    {SLOT_CeilingScroll, RUNTIME_CLASS(DSectorScrollInterpolation), true},
	    {SLOT_FloorScroll, RUNTIME_CLASS(DSectorScrollInterpolation), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.position);
		DInterpolation *first = sec.SetInterpolation(c.position, false);
		ASSERT_NE(first, nullptr);
		EXPECT_EQ(first->GetClass(), c.type);
		EXPECT_EQ(sec.interpolations[c.position], first);
		EXPECT_EQ(first->refcount, 1);
		// The ceiling flag lives in each concrete kind, so it is read through the class the slot
		// made.
		const bool ceiling = c.type == RUNTIME_CLASS(DSectorPlaneInterpolation)
		                         ? static_cast<DSectorPlaneInterpolation *>(first)->ceiling
		                         : static_cast<DSectorScrollInterpolation *>(first)->ceiling;
		EXPECT_EQ(ceiling, c.ceiling);
		EXPECT_EQ(sec.SetInterpolation(c.position, false), first);
		EXPECT_EQ(first->refcount, 2);
	}
	EXPECT_EQ(interpolator.CountInterpolations(), 4);
	for (int bad : {-1, 4, 100})
		EXPECT_EQ(sec.SetInterpolation(bad, false), nullptr) << bad;
	EXPECT_EQ(interpolator.CountInterpolations(), 4);
}

// A side part and a polyobject share one object per slot, like sectors. Parts are separate slots:
// the top part gets an object of its own.
TEST_F(InterpolateFixture, SidesAndPolyobjectsShareTheirSlotAndStopWithoutDestroying)
{
	side_t &side = level.sides[2];
	DInterpolation *wall = side.SetInterpolation(side_t::bottom);
	ASSERT_EQ(wall->GetClass(), RUNTIME_CLASS(DWallScrollInterpolation));
	EXPECT_EQ(static_cast<DWallScrollInterpolation *>(wall)->part, side_t::bottom);
	EXPECT_EQ(side.SetInterpolation(side_t::bottom), wall);
	EXPECT_NE(side.SetInterpolation(side_t::top), wall);

	DInterpolation *poly = Poly[0].SetInterpolation();
	ASSERT_EQ(poly->GetClass(), RUNTIME_CLASS(DPolyobjInterpolation));
	EXPECT_EQ(Poly[0].SetInterpolation(), poly);
	// Two coordinates per vertex: four vertices give eight values.
	EXPECT_EQ(static_cast<DPolyobjInterpolation *>(poly)->oldverts.Size(), 8u);

	// Stopping releases a reference and never goes below 0 or destroys.
	for (int i = 0; i < 3; i++)
	{
		side.StopInterpolation(side_t::bottom);
		Poly[0].StopInterpolation();
	}
	EXPECT_EQ(wall->refcount, 0);
	EXPECT_EQ(poly->refcount, 0);
	EXPECT_FALSE(wall->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(poly->ObjFlags & ObjDestroyed);
	EXPECT_EQ(side.textures[side_t::bottom].interpolation, wall);
	// An empty slot stops nothing.
	side.StopInterpolation(side_t::mid);
}

// DelRef returns the count after release, never below 0. It destroys only when forced and the
// count reaches 0, and destruction also empties the sector's slot. With 0 references and force,
// the result is 0 and the object is destroyed.
TEST_F(InterpolateFixture, DelRefDestroysOnlyWithForceAtZero)
{
	struct Case
	{
		int refs;
		bool force;
		int result;
		bool destroyed;
	} cases[] = {
	    {2, false, 1, false},
	    {2, true, 1, false},
	    {1, false, 0, false},
	    {1, true, 0, true},
	    {0, false, 0, false},
	    {0, true, 0, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.refs << " " << c.force);
		sector_t &sec = level.sectors[0];
		DInterpolation *interp = sec.SetInterpolation(SLOT_FloorScroll, false);
		// The reference count is set by hand to each case's start, bypassing SetInterpolation.
		interp->refcount = c.refs;
		EXPECT_EQ(interp->DelRef(c.force), c.result);
		EXPECT_EQ(bool(interp->ObjFlags & ObjDestroyed), c.destroyed);
		EXPECT_EQ(sec.interpolations[SLOT_FloorScroll] == nullptr, c.destroyed);
		// Empties the list and slot. Otherwise the next case's SetInterpolation would return this
		// same object.
		interpolator.ClearInterpolations();
	}
}

// UpdateInterpolations records the start of the tic. The tic's movement follows, then a frame at
// 0.25 draws each value as old + 0.25 (new - old). The floor goes from 0 to 8 and is drawn at 2.
// The wall's x offset goes 0.1 to 0.7, giving 0.25. The vertices move by (8, -4), giving (+2, -1)
// from the start, that is (-6, +3) from the end. The centroid goes 64 to 72 and 64 to 60, giving
// (66, 63).
TEST_F(InterpolateFixture, AFrameMovesTheGeometryPartWayAndRestoreIsExact)
{
	sector_t &sec = level.sectors[0];
	DInterpolation *floor = sec.SetInterpolation(SLOT_FloorHeight, false);
	side_t &side = level.sides[0];
	side.textures[side_t::mid].xOffset = 0.1;
	DInterpolation *wall = side.SetInterpolation(side_t::mid);
	DInterpolation *scroll = sec.SetInterpolation(SLOT_CeilingScroll, false);
	DInterpolation *poly = Poly[0].SetInterpolation();
	interpolator.UpdateInterpolations();

	// One tic of movement: the floor rises from 0 to 8, the offsets scroll
	// and the polyobject moves by (8, -4) except its first vertex.
	SetFloor(sec, 8.);
	side.textures[side_t::mid].xOffset = 0.7;
	side.textures[side_t::mid].yOffset = -2.;
	sec.planes[sector_t::ceiling].xOffset = 4.;
	for (int i = 1; i < 4; i++)
	{
		Vertices[i].x += 8.;
		Vertices[i].y -= 4.;
	}
	Poly[0].centroid = DVector2(72., 60.);
	// Copies taken after the tic's movement: restore must bring back these end values, not the
	// start values.
	const sector_t before = sec;
	const side_t::part partBefore = side.textures[side_t::mid];
	vertex_t vertsBefore[4];
	memcpy(vertsBefore, Vertices, sizeof(Vertices));
	// Relinking the polyobject counts one clear per move. The frame adds one and the restore
	// another.
	const int clears = po_SubsectorLinkClears;

	interpolator.DoInterpolations(0.25);
	EXPECT_TRUE(interpolator.Applied);
	EXPECT_EQ(sec.floorplane.ZatPoint(0., 0.), 2.);
	EXPECT_EQ(sec.floorplane.D, -2.);
	EXPECT_EQ(sec.planes[sector_t::floor].TexZ, 2.);
	EXPECT_DOUBLE_EQ(side.textures[side_t::mid].xOffset, 0.1 + 0.25 * 0.6);
	EXPECT_EQ(side.textures[side_t::mid].yOffset, -0.5);
	EXPECT_EQ(sec.planes[sector_t::ceiling].xOffset, 1.);
	EXPECT_EQ(Vertices[0].x, 32.);
	EXPECT_EQ(Vertices[0].y, 32.);
	for (int i = 1; i < 4; i++)
	{
		EXPECT_EQ(Vertices[i].x, vertsBefore[i].x - 6.) << i;
		EXPECT_EQ(Vertices[i].y, vertsBefore[i].y + 3.) << i;
	}
	EXPECT_EQ(Poly[0].centroid, DVector2(66., 63.));
	EXPECT_EQ(po_SubsectorLinkClears, clears + 1) << "the polyobject is linked anew where it is drawn";

	// Compared by bytes, not as numbers: the restore must bring back the exact values, not values
	// worked out again from the ratio.
	interpolator.RestoreInterpolations();
	EXPECT_FALSE(interpolator.Applied);
	EXPECT_EQ(memcmp(&sec.floorplane, &before.floorplane, sizeof(secplane_t)), 0);
	EXPECT_EQ(memcmp(&sec.planes[sector_t::floor].TexZ, &before.planes[sector_t::floor].TexZ, sizeof(double)), 0);
	EXPECT_EQ(memcmp(&sec.planes[sector_t::ceiling].xOffset, &before.planes[sector_t::ceiling].xOffset,
	              2 * sizeof(double)),
	    0);
	EXPECT_EQ(memcmp(&side.textures[side_t::mid].xOffset, &partBefore.xOffset, 2 * sizeof(double)), 0);
	EXPECT_EQ(memcmp(Vertices, vertsBefore, sizeof(Vertices)), 0);
	EXPECT_EQ(Poly[0].centroid, DVector2(72., 60.));
	EXPECT_EQ(po_SubsectorLinkClears, clears + 2);

	// A second restore finds nothing applied.
	SetFloor(sec, 20.);
	interpolator.RestoreInterpolations();
	EXPECT_EQ(sec.floorplane.D, -20.);
	for (DInterpolation *interp : {floor, wall, scroll, poly})
		EXPECT_FALSE(interp->ObjFlags & ObjDestroyed);
}

// At a ratio of 1 or above, the tic's end is already in place, so nothing is applied. A later
// restore leaves alone a value changed since then (12), and the floor is put back to 8 for the
// next ratio.
TEST_F(InterpolateFixture, AWholeTicLeavesTheGeometryAlone)
{
	sector_t &sec = level.sectors[0];
	sec.SetInterpolation(SLOT_FloorHeight, false);
	SetFloor(sec, 8.);
	for (double ratio : {1., 1.5})
	{
		interpolator.DoInterpolations(ratio);
		EXPECT_FALSE(interpolator.Applied);
		EXPECT_EQ(sec.floorplane.D, -8.);
		SetFloor(sec, 12.);
		interpolator.RestoreInterpolations();
		EXPECT_EQ(sec.floorplane.D, -12.) << "nothing to restore";
		SetFloor(sec, 8.);
	}
}

// The door's ceiling is recorded at D 64, then moves to 72 as its reference is dropped. In that
// tic it still moved, so the frame at 0.5 draws it at 68 and keeps it. After the next
// UpdateInterpolations start and end are both 72. The first frame at rest then destroys the
// object, empties its slot and the list, and leaves nothing to restore.
TEST_F(InterpolateFixture, AStoppedDoorsInterpolationGoesAtTheFirstFrameAtRest)
{
	sector_t &sec = level.sectors[2];
	sec.ceilingplane.D = 64.;
	DInterpolation *door = sec.SetInterpolation(SLOT_CeilingHeight, false);
	interpolator.UpdateInterpolations();
	// The last tic of the door: it moves and stops, releasing its object.
	sec.ceilingplane.D = 72.;
	door->DelRef();
	interpolator.DoInterpolations(0.5);
	EXPECT_EQ(sec.ceilingplane.D, 68.);
	interpolator.RestoreInterpolations();
	EXPECT_FALSE(door->ObjFlags & ObjDestroyed) << "it moved in this tic";

	// The next tic: at rest, and the first frame drops it.
	interpolator.UpdateInterpolations();
	interpolator.DoInterpolations(0.5);
	EXPECT_TRUE(door->ObjFlags & ObjDestroyed);
	EXPECT_EQ(sec.interpolations[SLOT_CeilingHeight], nullptr);
	EXPECT_EQ(interpolator.CountInterpolations(), 0);
	EXPECT_EQ(interpolator.Head, nullptr);
	interpolator.RestoreInterpolations();
	EXPECT_EQ(sec.ceilingplane.D, 72.);
}

// Sector 3 holds a 3D floor whose top is sector 0's floor plane. Moving that floor in a frame must
// rebuild sector 3's light list at the drawn plane, and the restore must rebuild it at the real
// floor, height 8.
TEST_F(InterpolateFixture, APlaneRechecksWhatMovesWithIt)
{
	sector_t &sec = level.sectors[0];
	sector_t &held = level.sectors[3];
	extsector_t ext, heldext;
	sec.e = &ext;
	held.e = &heldext;
	// A 3D floor in sector 3 whose top is sector 0's floor: its light band
	// follows the floor to where it is drawn, and back.
	F3DFloor slab;
	slab.model = &sec;
	slab.target = &held;
	slab.flags = F3D_EXISTS | F3D_SOLID;
	slab.top.plane = slab.bottom.plane = &sec.floorplane;
	slab.top.model = slab.bottom.model = &sec;
	slab.topLightLevel = &sec.lightlevel;
	heldext.XFloor.ffloors.Push(&slab);
	ext.XFloor.attached.Push(&held);
	sec.SetInterpolation(SLOT_FloorHeight, false);
	SetFloor(sec, 8.);
	interpolator.DoInterpolations(0.5);
	ASSERT_EQ(heldext.XFloor.lightlist.Size(), 2u);
	EXPECT_EQ(heldext.XFloor.lightlist[1].plane, sec.floorplane);
	interpolator.RestoreInterpolations();
	ASSERT_EQ(heldext.XFloor.lightlist.Size(), 2u);
	EXPECT_EQ(heldext.XFloor.lightlist[1].plane.ZatPoint(0, 0), 8.);
	// The extensions are locals of this test, so the sectors must not keep them.
	sec.e = nullptr;
	held.e = nullptr;
}

// A linked portal at height 3 in the floor: the floor drawn at 2 lies below
// it, the real floor at 8 above it, where it blocks the portal.
TEST_F(InterpolateFixture, APlaneRechecksItsPortalWhereItIsDrawn)
{
	sector_t &sec = level.sectors[0];
	const unsigned savedPortals = level.sectorPortals.Size();
	level.sectorPortals.Resize(savedPortals + 1);
	level.sectorPortals[savedPortals].mType = SectorPortalLinked;
	level.sectorPortals[savedPortals].mPlaneZ = 3.;
	sec.Portals[sector_t::floor] = int(savedPortals);
	sec.SetInterpolation(SLOT_FloorHeight, false);
	SetFloor(sec, 8.);
	sec.CheckPortalPlane(sector_t::floor);
	ASSERT_TRUE(sec.planes[sector_t::floor].Flags & PLANEF_OBSTRUCTED);
	interpolator.DoInterpolations(0.25);
	EXPECT_FALSE(sec.planes[sector_t::floor].Flags & PLANEF_OBSTRUCTED);
	interpolator.RestoreInterpolations();
	EXPECT_TRUE(sec.planes[sector_t::floor].Flags & PLANEF_OBSTRUCTED);
	sec.Portals[sector_t::floor] = 0;
	sec.planes[sector_t::floor].Flags = 0;
	level.sectorPortals.Resize(savedPortals);
}

// Objects are listed newest first. Destroying one from the middle, then the head, then the last
// keeps the chain linked. Each count drops by one, the removed object's links and references are
// zeroed, and the new head has no Prev.
TEST_F(InterpolateFixture, UnlinkingKeepsTheListWhole)
{
	DInterpolation *a = level.sectors[0].SetInterpolation(SLOT_FloorHeight, false);
	DInterpolation *b = level.sectors[1].SetInterpolation(SLOT_FloorHeight, false);
	DInterpolation *c = level.sectors[2].SetInterpolation(SLOT_FloorHeight, false);
	ASSERT_EQ(Listed(), (std::vector<DInterpolation *>{c, b, a}));
	EXPECT_EQ(c->Prev, nullptr);
	EXPECT_EQ(b->Prev, c);

	struct Case
	{
		DInterpolation *gone;
		std::vector<DInterpolation *> left;
	} cases[] = {{b, {c, a}}, {c, {a}}, {a, {}}};
	int count = 3;
	for (const Case &k : cases)
	{
		k.gone->Destroy();
		count--;
		EXPECT_EQ(Listed(), k.left);
		EXPECT_EQ(interpolator.CountInterpolations(), count);
		EXPECT_EQ(k.gone->Next, nullptr);
		EXPECT_EQ(k.gone->Prev, nullptr);
		EXPECT_EQ(k.gone->refcount, 0);
		if (!k.left.empty())
		{
			EXPECT_EQ(k.left.front()->Prev, nullptr);
		}
	}
	for (sector_t &sec : level.sectors)
		EXPECT_EQ(sec.interpolations[SLOT_FloorHeight], nullptr);
}

// Level teardown destroys every listed object after taking the whole list:
// the objects then have no links left to unlink.
TEST_F(InterpolateFixture, ClearingDestroysEveryObjectAndEmptiesTheSlots)
{
	// One object of each kind goes on the list. Clearing destroys all three, zeroes their counts
	// and empties the sector, side and polyobject slots that named them.
	DInterpolation *plane = level.sectors[0].SetInterpolation(SLOT_FloorHeight, false);
	DInterpolation *wall = level.sides[1].SetInterpolation(side_t::top);
	DInterpolation *poly = Poly[0].SetInterpolation();
	ASSERT_EQ(interpolator.CountInterpolations(), 3);
	interpolator.ClearInterpolations();
	EXPECT_EQ(interpolator.CountInterpolations(), 0);
	EXPECT_EQ(interpolator.Head, nullptr);
	for (DInterpolation *interp : {plane, wall, poly})
	{
		EXPECT_TRUE(interp->ObjFlags & ObjDestroyed);
		EXPECT_EQ(interp->refcount, 0);
	}
	EXPECT_EQ(level.sectors[0].interpolations[SLOT_FloorHeight], nullptr);
	EXPECT_EQ(level.sides[1].textures[side_t::top].interpolation, nullptr);
	EXPECT_EQ(Poly[0].interpolation, nullptr);
}

// A control sector whose floor carries two 3D middle textures: its plane
// interpolation starts theirs and holds one reference of each.
TEST_F(InterpolateFixture, AttachedInterpolationsAreReleasedWithThePlane)
{
	// Two lines of two sides each attach four middle textures to the control sector's floor.
	// Starting the floor's plane interpolation with attach set starts one scroll per side. Side 3
	// already scrolled on its own, so it ends with two references.
	extsector_t ext;
	line_t lines[2];
	for (int i = 0; i < 2; i++)
	{
		lines[i].sidedef[0] = &level.sides[2 * i];
		lines[i].sidedef[1] = &level.sides[2 * i + 1];
		ext.Midtex.Floor.AttachedLines.Push(&lines[i]);
	}
	sector_t &sec = level.sectors[0];
	sec.e = &ext;
	// One middle texture also scrolls on its own.
	DInterpolation *shared = level.sides[3].SetInterpolation(side_t::mid);
	// The true argument asks for the attached interpolations. The ceiling below passes false and
	// gets none.
	auto *plane = static_cast<DSectorPlaneInterpolation *>(sec.SetInterpolation(SLOT_FloorHeight, true));
	ASSERT_EQ(plane->attached.Size(), 4u);
	for (unsigned i = 0; i < 4; i++)
	{
		EXPECT_EQ(plane->attached[i], level.sides[i].textures[side_t::mid].interpolation) << i;
		EXPECT_EQ(plane->attached[i]->refcount, i == 3 ? 2 : 1) << i;
	}
	EXPECT_EQ(plane->attached[3], shared);
	// Without attach nothing else starts.
	auto *ceiling = static_cast<DSectorPlaneInterpolation *>(sec.SetInterpolation(SLOT_CeilingHeight, false));
	EXPECT_EQ(ceiling->attached.Size(), 0u);

	std::vector<DInterpolation *> attached(plane->attached.begin(), plane->attached.end());
	// A forced release of the plane drops one reference from each attached object but destroys
	// none of them. The three held only by the plane are left at 0, and the shared one at 1.
	plane->DelRef(true);
	for (unsigned i = 0; i < 4; i++)
	{
		EXPECT_FALSE(attached[i]->ObjFlags & ObjDestroyed) << i;
		EXPECT_EQ(attached[i]->refcount, i == 3 ? 1 : 0) << i;
	}
	// Released, the others go at their first frame at rest; the shared one
	// stays.
	interpolator.DoInterpolations(0.5);
	for (unsigned i = 0; i < 3; i++)
		EXPECT_TRUE(attached[i]->ObjFlags & ObjDestroyed) << i;
	EXPECT_FALSE(shared->ObjFlags & ObjDestroyed);
	interpolator.RestoreInterpolations();
	interpolator.ClearInterpolations();
	sec.e = nullptr;
}

// PointerSubstitution replaces every entry equal to the old pointer and returns how many it
// replaced. The wall appears twice, so the first call gives 2 and the second finds none.
TEST_F(InterpolateFixture, TheAttachedListIsMarkedAndSubstituted)
{
	auto *plane = static_cast<DSectorPlaneInterpolation *>(level.sectors[0].SetInterpolation(SLOT_FloorHeight, false));
	DInterpolation *wall = level.sides[0].SetInterpolation(side_t::mid);
	DInterpolation *other = level.sides[1].SetInterpolation(side_t::mid);
	plane->attached.Push(wall);
	plane->attached.Push(other);
	plane->attached.Push(wall);
	EXPECT_EQ(plane->PointerSubstitution(wall, other), 2);
	EXPECT_EQ(plane->attached[0], other);
	EXPECT_EQ(plane->attached[2], other);
	EXPECT_EQ(plane->PointerSubstitution(wall, other), 0);

	// Taken out of the list and its slot, the wall survives a collection
	// only while the plane holds it.
	plane->attached.Clear();
	plane->attached.Push(wall);
	interpolator.RemoveInterpolation(wall);
	interpolator.count++;
	level.sides[0].textures[side_t::mid].interpolation = nullptr;
	SettleCollector();
	EXPECT_TRUE(InObjectList(wall));
	plane->attached.Clear();
	static_cast<DWallScrollInterpolation *>(wall)->side = nullptr;
	SettleCollector();
	EXPECT_FALSE(InObjectList(wall));
	EXPECT_EQ(interpolator.CountInterpolations(), 2);
}

TEST_F(InterpolateFixture, TheStatisticCountsTheObjects)
{
	// The statistic reads the interpolator's count, so an empty level reports 0. Two slots of one
	// sector give 2.
	FStat *stat = FStat::FindStat("interpolations");
	ASSERT_NE(stat, nullptr);
	EXPECT_EQ(stat->GetStats(), "0 interpolations");
	level.sectors[0].SetInterpolation(SLOT_FloorHeight, false);
	level.sectors[0].SetInterpolation(SLOT_FloorScroll, false);
	EXPECT_EQ(stat->GetStats(), "2 interpolations");
}

class InterpolateSaveFixture : public InterpolateFixture
{
protected:
	// Writes each object under its index as a key. The compressed output is unpacked to text for
	// searching, and its payload is freed here.
	static std::string Write(const std::vector<DInterpolation *> &objects)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		for (size_t i = 0; i < objects.size(); i++)
		{
			DInterpolation *interp = objects[i];
			::Serialize(arc, std::to_string(i).c_str(), interp, static_cast<DInterpolation **>(nullptr));
		}
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	}

	// ReadObjects runs before the keys, so the objects exist when the indices are read back in the
	// order they were written.
	static std::vector<DInterpolation *> Read(const std::string &text, size_t count)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		arc.ReadObjects(false);
		std::vector<DInterpolation *> objects(count);
		for (size_t i = 0; i < count; i++)
			::Serialize(arc, std::to_string(i).c_str(), objects[i], static_cast<DInterpolation **>(nullptr));
		arc.Close();
		return objects;
	}

	// The object's keys in the document, in their order.
	static void ExpectKeysInOrder(const std::string &text, const std::vector<std::string> &keys)
	{
		// Each key is searched for from where the last one was found, so the keys must appear in
		// this order. Other keys may lie between them.
		size_t at = 0;
		for (const std::string &key : keys)
		{
			const size_t found = text.find("\"" + key + "\"", at);
			ASSERT_NE(found, std::string::npos) << key << " in " << text;
			at = found;
		}
	}
};

// One object of each kind is saved with distinctive old values. The plane holds the wall in its
// attached list, and AddRef gives the wall the reference that list counts.
TEST_F(InterpolateSaveFixture, EveryKindWritesItsKeysAndComesBackLinked)
{
	sector_t &sec = level.sectors[1];
	SetFloor(sec, 4.);
	auto *plane = static_cast<DSectorPlaneInterpolation *>(sec.SetInterpolation(SLOT_FloorHeight, false));
	auto *scroll = static_cast<DSectorScrollInterpolation *>(level.sectors[2].SetInterpolation(SLOT_CeilingScroll, false));
	auto *wall = static_cast<DWallScrollInterpolation *>(level.sides[5].SetInterpolation(side_t::bottom));
	auto *poly = static_cast<DPolyobjInterpolation *>(Poly[0].SetInterpolation());
	plane->attached.Push(wall);
	wall->AddRef();
	scroll->oldx = 1.5;
	scroll->oldy = -2.5;
	wall->oldx = 3.;
	wall->oldy = 7.;
	poly->oldverts[3] = 40.;
	poly->oldcx = 60.;
	poly->oldcy = 61.;
	// A frame's saved values never reach the savegame.
	plane->SavedPlaneD = 12345.;

	const std::string text = Write({plane, scroll, wall, poly});
	EXPECT_EQ(text.find("12345"), std::string::npos) << text;
	EXPECT_EQ(text.find("Saved"), std::string::npos) << text;
	ExpectKeysInOrder(text, {"refcount", "sector", "ceiling", "oldheight", "oldtexz", "attached"});
	ExpectKeysInOrder(text, {"refcount", "side", "part", "oldx", "oldy"});
	ExpectKeysInOrder(text, {"refcount", "poly", "oldverts", "oldcx", "oldcy"});

	interpolator.ClearInterpolations();
	ASSERT_EQ(interpolator.CountInterpolations(), 0);
	std::vector<DInterpolation *> loaded = Read(text, 4);
	// Loading puts the objects back on the list, so the count returns from 0 to 4.
	EXPECT_EQ(interpolator.CountInterpolations(), 4);
	std::vector<DInterpolation *> listed = Listed();
	ASSERT_EQ(listed.size(), 4u);
	for (DInterpolation *interp : loaded)
		EXPECT_NE(std::find(listed.begin(), listed.end(), interp), listed.end());

	auto *plane2 = static_cast<DSectorPlaneInterpolation *>(loaded[0]);
	ASSERT_EQ(plane2->GetClass(), RUNTIME_CLASS(DSectorPlaneInterpolation));
	EXPECT_EQ(plane2->sector, &sec);
	EXPECT_FALSE(plane2->ceiling);
	// The floor was at 4 when the plane was made, so its start is recorded as plane D -4 and
	// texture height 4.
	EXPECT_EQ(plane2->oldheight, -4.);
	EXPECT_EQ(plane2->oldtexz, 4.);
	EXPECT_EQ(plane2->refcount, 1);
	ASSERT_EQ(plane2->attached.Size(), 1u);
	// The attached entry loads as the same object as the loaded wall, not a copy: the link
	// survives the round trip.
	EXPECT_EQ(plane2->attached[0], loaded[2]);

	auto *scroll2 = static_cast<DSectorScrollInterpolation *>(loaded[1]);
	EXPECT_EQ(scroll2->sector, &level.sectors[2]);
	EXPECT_TRUE(scroll2->ceiling);
	EXPECT_EQ(scroll2->oldx, 1.5);
	EXPECT_EQ(scroll2->oldy, -2.5);

	auto *wall2 = static_cast<DWallScrollInterpolation *>(loaded[2]);
	EXPECT_EQ(wall2->side, &level.sides[5]);
	EXPECT_EQ(wall2->part, side_t::bottom);
	EXPECT_EQ(wall2->oldx, 3.);
	EXPECT_EQ(wall2->oldy, 7.);
	// The slot's reference and the plane's attached reference, both saved in refcount.
	EXPECT_EQ(wall2->refcount, 2);

	auto *poly2 = static_cast<DPolyobjInterpolation *>(loaded[3]);
	EXPECT_EQ(poly2->poly, &Poly[0]);
	ASSERT_EQ(poly2->oldverts.Size(), 8u);
	EXPECT_EQ(poly2->oldverts[3], 40.);
	// The frame's vertex store is sized on load to match oldverts, two values per vertex.
	EXPECT_EQ(poly2->SavedVertices.Size(), 8u);
	EXPECT_EQ(poly2->oldcx, 60.);
	EXPECT_EQ(poly2->oldcy, 61.);
}

// An empty attached list and a polyobject with no vertices write no array key, and both load back
// as empty arrays.
TEST_F(InterpolateSaveFixture, EmptyArraysAreLeftOut)
{
	auto *plane = static_cast<DSectorPlaneInterpolation *>(level.sectors[0].SetInterpolation(SLOT_FloorHeight, false));
	Poly[0].wallVertices.Clear();
	auto *poly = static_cast<DPolyobjInterpolation *>(Poly[0].SetInterpolation());
	ASSERT_EQ(poly->oldverts.Size(), 0u);
	const std::string text = Write({plane, poly});
	EXPECT_EQ(text.find("\"attached\""), std::string::npos) << text;
	EXPECT_EQ(text.find("\"oldverts\""), std::string::npos) << text;
	interpolator.ClearInterpolations();
	std::vector<DInterpolation *> loaded = Read(text, 2);
	EXPECT_EQ(static_cast<DSectorPlaneInterpolation *>(loaded[0])->attached.Size(), 0u);
	EXPECT_EQ(static_cast<DPolyobjInterpolation *>(loaded[1])->oldverts.Size(), 0u);
}

// A damaged savegame with two vertices for a polyobject of four: the start
// of the tic is taken from where the polyobject is, so a frame and a restore
// touch only its own four vertices.
TEST_F(InterpolateSaveFixture, AShortVertexArrayStartsFromTheCurrentVertices)
{
	auto *poly = static_cast<DPolyobjInterpolation *>(Poly[0].SetInterpolation());
	poly->oldverts.Resize(4);
	std::string text = Write({poly});
	ASSERT_NE(text.find("\"oldverts\":["), std::string::npos) << text;
	interpolator.ClearInterpolations();

	for (int i = 0; i < 4; i++)
		Vertices[i].x += 16.;
	const vertex_t *expected = Vertices;
	vertex_t vertsBefore[4];
	memcpy(vertsBefore, expected, sizeof(vertsBefore));
	std::vector<DInterpolation *> loaded = Read(text, 1);
	auto *poly2 = static_cast<DPolyobjInterpolation *>(loaded[0]);
	ASSERT_EQ(poly2->oldverts.Size(), 8u);
	ASSERT_EQ(poly2->SavedVertices.Size(), 8u);
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(poly2->oldverts[2 * i], Vertices[i].x) << i;
		EXPECT_EQ(poly2->oldverts[2 * i + 1], Vertices[i].y) << i;
	}
	interpolator.DoInterpolations(0.5);
	EXPECT_EQ(memcmp(Vertices, vertsBefore, sizeof(Vertices)), 0);
	interpolator.RestoreInterpolations();
	EXPECT_EQ(memcmp(Vertices, vertsBefore, sizeof(Vertices)), 0);
}

} // namespace
