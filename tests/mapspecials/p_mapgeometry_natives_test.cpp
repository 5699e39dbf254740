// The natives of the map structs as scripts reach them: a script compiled
// with the engine archive calls them on a loaded map, in both interpreters,
// and the level's records are checked afterwards.

#include "../scripting/vm/script_run_testing.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "support/grid_level.h"
#include "support/native_lookup.h"
#include "video/v_colormaps.h"

namespace
{

// Script source compiled by SetUp. Each static function wraps one native so C++ can call it by
// name with raw arguments. The dispatchers take a selector, `what`, so one test loop covers
// several natives. GetPlane, GetSide and HeightQuery return -1 for an unknown selector, while
// PortalAsk answers PortalIsLinked for any selector past 3. MoveFactor and HighestCeilingSector
// unpack a two-result native and return its second result. NullSector calls a method on a null
// Sector so the script's own null check runs.
constexpr const char *GeometryProbeScript = R"(version "2.4"
class GeometryProbe
{
	// Plane placement: 0 x offset, 1 y offset, 2 x scale, 3 y scale,
	// 4 angle, 5 alpha, 6 texture z.
	static void SetPlane(Sector s, int what, int pos, double v)
	{
		switch (what)
		{
		case 0: s.SetXOffset(pos, v); break;
		case 1: s.SetYOffset(pos, v); break;
		case 2: s.SetXScale(pos, v); break;
		case 3: s.SetYScale(pos, v); break;
		case 4: s.SetAngle(pos, v); break;
		case 5: s.SetAlpha(pos, v); break;
		case 6: s.SetPlaneTexZ(pos, v); break;
		}
	}
	static double GetPlane(Sector s, int what, int pos)
	{
		switch (what)
		{
		case 0: return s.GetXOffset(pos);
		case 1: return s.GetYOffset(pos, false);
		case 2: return s.GetXScale(pos);
		case 3: return s.GetYScale(pos);
		case 4: return s.GetAngle(pos, false);
		case 5: return s.GetAlpha(pos);
		case 6: return s.GetPlaneTexZ(pos);
		}
		return -1;
	}
	static void AddOffsets(Sector s, int pos, double x, double y) { s.AddXOffset(pos, x); s.AddYOffset(pos, y); }
	static void SetBase(Sector s, int pos, double y, double a) { s.SetBase(pos, y, a); }
	static double YOffsetWithBase(Sector s, int pos) { return s.GetYOffset(pos); }
	static double AngleWithBase(Sector s, int pos) { return s.GetAngle(pos, true); }

	static void ChangeFlags(Sector s, int pos, int clear, int set) { s.ChangeFlags(pos, clear, set); }
	static int Flags(Sector s, int pos) { return s.GetFlags(pos); }
	static int VisFlags(Sector s, int pos) { return s.GetVisFlags(pos); }
	static void SetPlaneLight(Sector s, int pos, int l) { s.SetPlaneLight(pos, l); }
	static int PlaneLight(Sector s, int pos) { return s.GetPlaneLight(pos); }
	static void SetTexture(Sector s, int pos, int tex) { s.SetTexture(pos, tex, false); }
	static int Texture(Sector s, int pos) { return s.GetTexture(pos); }

	static void SetLight(Sector s, int l) { s.SetLightLevel(l); }
	static void ChangeLight(Sector s, int d) { s.ChangeLightLevel(d); }
	static int Light(Sector s) { return s.GetLightLevel(); }
	static int FloorLight(Sector s) { return s.GetFloorLight(); }
	static int CeilingLight(Sector s) { return s.GetCeilingLight(); }
	static void SetColor(Sector s, int c, int desat) { s.SetColor(c, desat); }
	static void SetFade(Sector s, int c) { s.SetFade(c); }
	static void TransferSpecial(Sector s, Sector model) { s.TransferSpecial(model); }
	static void ClearSpecial(Sector s) { s.ClearSpecial(); }
	static int SectorIndex(Sector s) { return s.Index(); }
	static int FirstSectorIndex() { return level.sectors[0].Index(); }
	static int NullSector() { Sector s = null; return s.GetLightLevel(); }

	// Portals: 0 view, 1 sight, 2 movement, 3 sound, 4 linked.
	static bool PortalAsk(Sector s, int what, int pos)
	{
		switch (what)
		{
		case 0: return s.PortalBlocksView(pos);
		case 1: return s.PortalBlocksSight(pos);
		case 2: return s.PortalBlocksMovement(pos);
		case 3: return s.PortalBlocksSound(pos);
		}
		return s.PortalIsLinked(pos);
	}
	static int PortalType(Sector s, int pos) { return s.GetPortalType(pos); }
	static int OppositeGroup(Sector s, int pos) { return s.GetOppositePortalGroup(pos); }
	static double PortalPlaneZ(Sector s, int pos) { return s.GetPortalPlaneZ(pos); }
	static double PortalDisplacementX(Sector s, int pos) { Vector2 d = s.GetPortalDisplacement(pos); return d.x; }
	static void ClearPortal(Sector s, int pos) { s.ClearPortal(pos); }
	static void CheckPortalPlane(Sector s, int pos) { s.CheckPortalPlane(pos); }

	// Sides: 0 x offset, 1 y offset, 2 x scale, 3 y scale.
	static void SetSide(Side sd, int what, int part, double v)
	{
		switch (what)
		{
		case 0: sd.SetTextureXOffset(part, v); break;
		case 1: sd.SetTextureYOffset(part, v); break;
		case 2: sd.SetTextureXScale(part, v); break;
		case 3: sd.SetTextureYScale(part, v); break;
		}
	}
	static void ChangeSide(Side sd, int what, int part, double v)
	{
		switch (what)
		{
		case 0: sd.AddTextureXOffset(part, v); break;
		case 1: sd.AddTextureYOffset(part, v); break;
		case 2: sd.MultiplyTextureXScale(part, v); break;
		case 3: sd.MultiplyTextureYScale(part, v); break;
		}
	}
	static double GetSide(Side sd, int what, int part)
	{
		switch (what)
		{
		case 0: return sd.GetTextureXOffset(part);
		case 1: return sd.GetTextureYOffset(part);
		case 2: return sd.GetTextureXScale(part);
		case 3: return sd.GetTextureYScale(part);
		}
		return -1;
	}
	static void SetSideTexture(Side sd, int part, int tex) { sd.SetTexture(part, tex); }
	static int SideTexture(Side sd, int part) { return sd.GetTexture(part); }
	static Vertex SideV1(Side sd) { return sd.V1(); }
	static Vertex SideV2(Side sd) { return sd.V2(); }
	static int SideIndex(Side sd) { return sd.Index(); }
	static int VertexIndex(Vertex v) { return v.Index(); }

	static int LineIndex(Line l) { return l.Index(); }
	static bool LinePortal(Line l) { return l.isLinePortal(); }
	static bool VisualPortal(Line l) { return l.isVisualPortal(); }
	static Line PortalDestination(Line l) { return l.getPortalDestination(); }
	static int PortalAlignment(Line l) { return l.getPortalAlignment(); }

	// Plane equations, of a sector's floor.
	static bool IsSlope(Sector s) { return s.floorplane.isSlope(); }
	static int PointOnSide(Sector s, double x, double y, double z) { return s.floorplane.PointOnSide((x, y, z)); }
	static double ZatPoint(Sector s, double x, double y) { return s.floorplane.ZatPoint((x, y)); }
	static double ZatPointDist(Sector s, double x, double y, double d) { return s.floorplane.ZatPointDist((x, y), d); }
	static bool IsEqual(Sector s, Sector other) { return s.floorplane.isEqual(other.floorplane); }
	static double ChangedHeight(Sector s, double d) { return s.floorplane.GetChangedHeight(d); }
	static double HeightDiff1(Sector s, double oldd) { return s.floorplane.HeightDiff(oldd); }
	static double HeightDiff2(Sector s, double oldd, double newd) { return s.floorplane.HeightDiff(oldd, newd); }
	static double PointToDist(Sector s, double x, double y, double z) { return s.floorplane.PointToDist((x, y), z); }

	static void Replace(String from, String to, int flags) { TexMan.ReplaceTextures(from, to, flags); }

	// Surroundings: 0 .. 9 in the order of the declarations.
	static double HeightQuery(Sector s, int what)
	{
		switch (what)
		{
		case 0: return s.FindLowestFloorSurrounding();
		case 1: return s.FindHighestFloorSurrounding();
		case 2: return s.FindNextHighestFloor();
		case 3: return s.FindNextLowestFloor();
		case 4: return s.FindNextLowestCeiling();
		case 5: return s.FindNextHighestCeiling();
		case 6: return s.FindLowestCeilingSurrounding();
		case 7: return s.FindHighestCeilingSurrounding();
		case 8: return s.FindHighestFloorPoint();
		case 9: return s.FindLowestCeilingPoint();
		}
		return -1;
	}
	static Vertex VertexQuery(Sector s, int what)
	{
		double h;
		Vertex v;
		switch (what)
		{
		case 0: [h, v] = s.FindLowestFloorSurrounding(); break;
		case 1: [h, v] = s.FindHighestFloorSurrounding(); break;
		case 2: [h, v] = s.FindNextHighestFloor(); break;
		case 3: [h, v] = s.FindNextLowestFloor(); break;
		case 4: [h, v] = s.FindNextLowestCeiling(); break;
		case 5: [h, v] = s.FindNextHighestCeiling(); break;
		case 6: [h, v] = s.FindLowestCeilingSurrounding(); break;
		case 7: [h, v] = s.FindHighestCeilingSurrounding(); break;
		case 8: [h, v] = s.FindHighestFloorPoint(); break;
		case 9: [h, v] = s.FindLowestCeilingPoint(); break;
		}
		return v;
	}
	static Sector PointIn(double x, double y) { return Sector.PointInSector((x, y)); }
	static double CenterFloor(Sector s) { return s.CenterFloor(); }
	static double CenterCeiling(Sector s) { return s.CenterCeiling(); }
	static double Friction(Sector s, int pos) { return s.GetFriction(pos); }
	static double MoveFactor(Sector s, int pos) { double f, m; [f, m] = s.GetFriction(pos); return m; }
	static int Terrain(Sector s, int pos) { return s.GetTerrain(pos); }
	static bool Moving(Sector s, int pos) { return s.PlaneMoving(pos); }
	static Sector HeightSec(Sector s) { return s.GetHeightSec(); }
	static int MinLight(Sector s, int max) { return s.FindMinSurroundingLight(max); }
	static Sector ModelFloor(Sector s, double h) { return s.FindModelFloorSector(h); }
	static Sector ModelCeiling(Sector s, double h) { return s.FindModelCeilingSector(h); }
	static Sector NextSpecial(Sector s, int type, Sector prev) { return s.NextSpecialSector(type, prev); }
	static double ShortestLower(Sector s) { return s.FindShortestTextureAround(); }
	static double LowestFloorAt(Sector s, double x, double y) { return s.LowestFloorAt((x, y)); }
	static Sector HighestCeilingSector(Sector s, double x, double y) { double h; Sector r; [h, r] = s.HighestCeilingAt((x, y)); return r; }
	static bool Trigger(Sector s, Actor a, int kind) { return s.TriggerSectorActions(a, kind); }
	static void Unclip(Sector s) { s.AdjustFloorClip(); s.RemoveForceField(); }
}
)";

// What one call gave: the first result in the cell its kind asks for.
using FGeometryCall = FScriptCall;

// Fixture for these tests. It recompiles the probe script before each test, and its helpers call
// the script's functions by name, reading one typed result from each call.
class MapGeometryNativesTest : public ScriptRunTest
{
protected:
	void SetUp() override
	{
		// The base setup runs first, since Load depends on whatever it prepares.
		ScriptRunTest::SetUp();
		// A failed compile stops the test here and prints both the error and the compiler output,
		// so later calls never run against a missing class.
		ASSERT_TRUE(Load(GeometryProbeScript)) << Error << CompileOutput;
	}

	// Every call goes to the GeometryProbe class. `regtype` picks which result field gets filled.
	// The default, REGT_NIL, is for void functions whose result is ignored. The returned record
	// also carries Aborted and Console, which the abort tests inspect.
	FGeometryCall Call(const char *name, std::initializer_list<VMValue> args, int regtype = REGT_NIL)
	{
		return CallWith("GeometryProbe", name, args, regtype);
	}
	// Reads the Int result. It means something only when the call did not abort.
	int CallInt(const char *name, std::initializer_list<VMValue> args) { return Call(name, args, REGT_INT).Int; }
	double CallFloat(const char *name, std::initializer_list<VMValue> args)
	{
		// Same as CallInt, but reads the floating-point result.
		return Call(name, args, REGT_FLOAT).Float;
	}
	void *CallPointer(const char *name, std::initializer_list<VMValue> args)
	{
		// Reads a returned struct pointer, such as a Sector, Vertex or Line. The tests compare it
		// with the C++ record's address.
		return Call(name, args, REGT_POINTER).Pointer;
	}
};

uint32_t PalRGB(const PalEntry &entry)
{
	// Packs the colour as 0xRRGGBB and drops alpha, so it compares directly with the int passed to
	// SetColor. For example r=0x80, g=0x40, b=0x20 gives 0x804020.
	return uint32_t(entry.r) << 16 | uint32_t(entry.g) << 8 | entry.b;
}

VMValue Ptr(const void *p)
{
	// VMValue takes a non-const pointer, and several probes write through the struct they receive.
	return VMValue(const_cast<void *>(p));
}

TEST_F(MapGeometryNativesTest, PlanePlacementIsReadAndWrittenPerPlane)
{
	GridLevel grid;
	// One cell's sector serves for every case. Each case writes it and reads it back, so the order
	// of writes matters only to the tail checks.
	sector_t *s = grid.Cell(0, 0);
	// Pairs a selector of SetPlane/GetPlane with the splane field it must touch. One loop can then
	// check every accessor against the raw record.
	struct Case
	{
		int what;
		double sector_t::splane::*field;
	} cases[] = {
	    {0, &sector_t::splane::xOffset}, {1, &sector_t::splane::yOffset}, {2, &sector_t::splane::xScale},
	    {3, &sector_t::splane::yScale},  {4, &sector_t::splane::Angle},   {5, &sector_t::splane::alpha},
	    {6, &sector_t::splane::TexZ},
	};
	// Every check runs once per interpreter. State left by the first pass is overwritten before
	// the second pass relies on it.
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			for (int pos : {0, 1})
			{
				// Gives each field and plane its own value, e.g. what 2, pos 1 gives 3.25 + 2 + 10
				// = 15.25. A write to the wrong field or plane then shows up as a mismatch.
				const double value = 3.25 + c.what + 10 * pos;
				// A copy of the other plane, taken before the call, shows that the setter touched
				// only the plane it was given.
				const sector_t::splane other = s->planes[1 - pos];
				Call("SetPlane", {Ptr(s), VMValue(c.what), VMValue(pos), VMValue(value)});
				EXPECT_EQ(s->planes[pos].*c.field, value) << c.what << " " << pos << " " << EngineName(engine);
				EXPECT_EQ(s->planes[1 - pos].*c.field, other.*c.field) << "the other plane kept its value";
				EXPECT_EQ(CallFloat("GetPlane", {Ptr(s), VMValue(c.what), VMValue(pos)}), value) << c.what;
			}
		}
		// The y setters leave the x values, and the adders add.
		s->planes[0].xOffset = 1;
		s->planes[0].yOffset = 2;
		s->planes[0].xScale = 5;
		// Selector 3 sets the y scale. The check on xScale below shows it left the x scale at 5.
		Call("SetPlane", {Ptr(s), VMValue(3), VMValue(0), VMValue(0.5)});
		// Adds 10 to x and -4 to y. The offsets set just above were 1 and 2, so the results are 11
		// and -2.
		Call("AddOffsets", {Ptr(s), VMValue(0), VMValue(10.), VMValue(-4.)});
		EXPECT_EQ(s->planes[0].xOffset, 11);
		EXPECT_EQ(s->planes[0].yOffset, -2);
		EXPECT_EQ(s->planes[0].xScale, 5);
		// The base counts only when asked for; it is the default.
		Call("SetBase", {Ptr(s), VMValue(0), VMValue(7.), VMValue(30.)});
		// SetBase stores its two arguments in separate base fields. It does not fold them into
		// yOffset or Angle.
		EXPECT_EQ(s->planes[0].baseYOffset, 7);
		EXPECT_EQ(s->planes[0].baseAngle, 30);
		s->planes[0].Angle = 15;
		// GetPlane selector 1 passes false, so it reads the raw y offset of -2.
		EXPECT_EQ(CallFloat("GetPlane", {Ptr(s), VMValue(1), VMValue(0)}), -2);
		// Without the flag the base is added: -2 + 7 = 5.
		EXPECT_EQ(CallFloat("YOffsetWithBase", {Ptr(s), VMValue(0)}), 5);
		EXPECT_EQ(CallFloat("GetPlane", {Ptr(s), VMValue(4), VMValue(0)}), 15);
		// The angle read with the base adds baseAngle: 15 + 30 = 45.
		EXPECT_EQ(CallFloat("AngleWithBase", {Ptr(s), VMValue(0)}), 45);
	}
}

// A plane past the two records, or a part past the three, ends the script
// with an index out of bounds and changes nothing.
TEST_F(MapGeometryNativesTest, PlanesAndPartsOutOfRangeAbort)
{
	GridLevel grid;
	sector_t *s = grid.Cell(0, 0);
	side_t *side = &level.sides[0];
	// Snapshot of both planes. The checks after the loops use it to show that no aborted call
	// wrote anything.
	const sector_t::splane before[2] = {s->planes[0], s->planes[1]};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// Tests one past the top (2), one below the bottom (-1) and a far-out value, in case a
		// check only catches small overruns.
		for (int bad : {2, -1, 1 << 30})
		{
			// Selector 5 is alpha, so a write that slipped through would show in the alpha check
			// below.
			FGeometryCall set = Call("SetPlane", {Ptr(s), VMValue(5), VMValue(bad), VMValue(0.25)});
			EXPECT_TRUE(set.Aborted) << bad << " " << EngineName(engine);
			// The abort message names the offending index as well as reporting out of bounds.
			EXPECT_NE(set.Console.find("Invalid plane " + std::to_string(bad)), std::string::npos) << set.Console;
			EXPECT_NE(set.Console.find("out of bounds"), std::string::npos) << set.Console;
			// The same plane check also guards natives that only read or clear, not just the
			// setters.
			EXPECT_TRUE(Call("VisFlags", {Ptr(s), VMValue(bad)}, REGT_INT).Aborted) << bad;
			EXPECT_TRUE(Call("ClearPortal", {Ptr(s), VMValue(bad)}).Aborted) << bad;
			EXPECT_TRUE(Call("PortalAsk", {Ptr(s), VMValue(2), VMValue(bad)}, REGT_INT).Aborted) << bad;
		}
		// A side has three texture parts (0 to 2), so 3 and -1 are the nearest bad values.
		for (int bad : {3, -1})
		{
			// Selector 0 writes the x offset, so any write that leaked through would break the
			// check at the end of the test.
			FGeometryCall set = Call("SetSide", {Ptr(side), VMValue(0), VMValue(bad), VMValue(9.)});
			EXPECT_TRUE(set.Aborted) << bad << " " << EngineName(engine);
			EXPECT_NE(set.Console.find("Invalid texture part " + std::to_string(bad)), std::string::npos)
			    << set.Console;
			EXPECT_TRUE(Call("SideTexture", {Ptr(side), VMValue(bad)}, REGT_INT).Aborted) << bad;
		}
	}
	// Runs once after both interpreters. A single leaked write from either pass would still show
	// here.
	for (int pos : {0, 1})
	{
		EXPECT_EQ(s->planes[pos].alpha, before[pos].alpha);
		EXPECT_EQ(s->planes[pos].Flags, before[pos].Flags);
	}
	for (const side_t::part &part : side->textures)
		EXPECT_EQ(part.xOffset, 0);
}

// A null struct is the script's null error, never a read through null.
TEST_F(MapGeometryNativesTest, NullStructsAbort)
{
	GridLevel grid;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// The null is the receiver of GetLightLevel, so the abort message names "self".
		FGeometryCall light = Call("NullSector", {}, REGT_INT);
		EXPECT_TRUE(light.Aborted) << EngineName(engine);
		EXPECT_NE(light.Console.find("self"), std::string::npos) << light.Console;
		// Null passed as the receiver of Side, Vertex and Line methods must also abort, not
		// dereference.
		EXPECT_TRUE(Call("SideIndex", {Ptr(nullptr)}, REGT_INT).Aborted);
		EXPECT_TRUE(Call("VertexIndex", {Ptr(nullptr)}, REGT_INT).Aborted);
		EXPECT_TRUE(Call("LineIndex", {Ptr(nullptr)}, REGT_INT).Aborted);
		// A null Sector whose floorplane would be read must also abort.
		EXPECT_TRUE(Call("ZatPoint", {Ptr(nullptr), VMValue(0.), VMValue(0.)}, REGT_FLOAT).Aborted);
		// Null as a later argument, not the receiver, is caught as well.
		EXPECT_TRUE(Call("TransferSpecial", {Ptr(grid.Cell(0, 0)), Ptr(nullptr)}).Aborted);
		EXPECT_TRUE(Call("IsEqual", {Ptr(grid.Cell(0, 0)), Ptr(nullptr)}, REGT_INT).Aborted);
	}
}

TEST_F(MapGeometryNativesTest, FlagsMaskAndTheLinkedMarkNeedsALinkedEntry)
{
	GridLevel grid;
	sector_t *lower = grid.Cell(0, 0);
	sector_t *upper = grid.Cell(1, 0);
	// The default skies first, as a loaded level has them.
	P_ResetSectorPortals();
	// Gives the lower sector's ceiling a linked portal entry, so the linked mark can be set on
	// that plane.
	grid.LinkCeilingPortal(lower, upper, 0, 0, 128);
	sector_t *plain = grid.Cell(2, 0);
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// Reset on each pass, because the previous pass leaves 0x2F0 behind.
		plain->planes[0].Flags = 0;
		// Asks for 0x1FF but gets 0xFF back. Because this plane has no linked entry, the 0x100
		// bit, the linked mark, is dropped.
		Call("ChangeFlags", {Ptr(plain), VMValue(0), VMValue(0), VMValue(0x1FF)});
		EXPECT_EQ(plain->planes[0].Flags, 0xFFu) << "no linked mark without a linked entry, " << EngineName(engine);
		EXPECT_EQ(CallInt("Flags", {Ptr(plain), VMValue(0)}), 0xFF);
		// VisFlags masks out 0x2, 0x10 and 0x20: 0xFF & ~0x32 = 0xCD.
		EXPECT_EQ(CallInt("VisFlags", {Ptr(plain), VMValue(0)}), 0xFF & ~(0x2 | 0x10 | 0x20));
		// Clearing 0x0F leaves 0xF0, and setting 0x200 gives 0x2F0. That bit is kept, even though
		// it lies above the byte set earlier.
		Call("ChangeFlags", {Ptr(plain), VMValue(0), VMValue(0x0F), VMValue(0x200)});
		EXPECT_EQ(plain->planes[0].Flags, 0x2F0u);

		// The ceiling of the lower sector has a linked entry: the mark
		// sticks, and clearing it works.
		const uint32_t linked = lower->planes[sector_t::ceiling].Flags;
		// Without the linked mark already set, the clear-and-restore checks below would prove
		// nothing.
		ASSERT_NE(linked & PLANEF_LINKED, 0u);
		// Plane 1 is the ceiling. Clearing the mark is allowed even though it has a linked entry.
		Call("ChangeFlags", {Ptr(lower), VMValue(1), VMValue(int(PLANEF_LINKED)), VMValue(0)});
		EXPECT_EQ(lower->planes[1].Flags & PLANEF_LINKED, 0u);
		Call("ChangeFlags", {Ptr(lower), VMValue(1), VMValue(0), VMValue(int(PLANEF_LINKED))});
		// Setting the mark again restores the exact original flags, so no other bit changed along
		// the way.
		EXPECT_EQ(lower->planes[1].Flags, linked) << EngineName(engine);
	}
}

TEST_F(MapGeometryNativesTest, PortalQueriesAndClearing)
{
	GridLevel grid;
	sector_t *lower = grid.Cell(0, 0);
	sector_t *upper = grid.Cell(1, 0);
	P_ResetSectorPortals();
	grid.LinkCeilingPortal(lower, upper, 512, 0, 128);
	// Saved once, so each pass can start from the linked state even after the case table and
	// ClearPortal have overwritten the flags.
	const uint32_t linkedflags = lower->planes[1].Flags;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		lower->planes[1].Flags = linkedflags;
		// The ceiling entry made by LinkCeilingPortal reads back as linked. Its opposite group is
		// the upper sector's group, and its plane height is 128.
		EXPECT_EQ(CallInt("PortalType", {Ptr(lower), VMValue(1)}), SectorPortalLinked) << EngineName(engine);
		EXPECT_EQ(CallInt("OppositeGroup", {Ptr(lower), VMValue(1)}), upper->PortalGroup);
		EXPECT_EQ(CallFloat("PortalPlaneZ", {Ptr(lower), VMValue(1)}), 128);
		// The displacement is compared with the C++ method rather than a fixed number, so only the
		// script binding is under test here.
		EXPECT_EQ(CallFloat("PortalDisplacementX", {Ptr(lower), VMValue(1)}),
		    lower->GetPortalDisplacement(1).X);
		// Selector 4 falls through to PortalIsLinked. The ceiling (1) is linked and the floor (0)
		// is not.
		EXPECT_EQ(CallInt("PortalAsk", {Ptr(lower), VMValue(4), VMValue(1)}), 1);
		EXPECT_EQ(CallInt("PortalAsk", {Ptr(lower), VMValue(4), VMValue(0)}), 0);

		// Each query against its own mask: which bits stop what.
		struct Case
		{
			// Plane flags to install, followed by the expected answers of the four blocking
			// queries.
			uint32_t flags;
			// Expected answers: 1 means the query reports the plane as blocking. In the last row,
			// with no linked mark, everything but view is blocked.
			int view, sight, movement, sound;
		} cases[] = {
		    {PLANEF_LINKED, 0, 0, 0, 0},
		    {PLANEF_LINKED | 0x8, 1, 1, 0, 0},
		    {PLANEF_LINKED | 0x20, 0, 0, 0, 1},
		    {PLANEF_LINKED | 0x40, 1, 1, 1, 1},
		    {PLANEF_LINKED | 0x80, 1, 1, 1, 1},
		    {PLANEF_LINKED | 0x10, 0, 1, 1, 0},
		    {0, 0, 1, 1, 1},
		};
		for (const Case &c : cases)
		{
			lower->planes[1].Flags = c.flags;
			// Ordered to match PortalAsk selectors 0 to 3: view, sight, movement, sound.
			const int expected[4] = {c.view, c.sight, c.movement, c.sound};
			for (int what = 0; what < 4; what++)
				EXPECT_EQ(CallInt("PortalAsk", {Ptr(lower), VMValue(what), VMValue(1)}), expected[what])
				    << std::hex << c.flags << " " << what << " " << EngineName(engine);
		}

		// Clearing leaves the default sky and no linked mark to follow.
		const int entry = lower->Portals[1];
		// Adds the obstructed bit, so the check below shows ClearPortal removes both bits, not
		// just the linked one.
		lower->planes[1].Flags = linkedflags | PLANEF_OBSTRUCTED;
		Call("ClearPortal", {Ptr(lower), VMValue(1)});
		// The entry becomes 0, which the comment above calls the default sky.
		EXPECT_EQ(lower->Portals[1], 0);
		EXPECT_EQ(lower->planes[1].Flags & (PLANEF_LINKED | PLANEF_OBSTRUCTED), 0u);
		// Checked through the C++ method: after clearing, the plane blocks movement, matching the
		// unlinked row of the table.
		EXPECT_TRUE(lower->PortalBlocksMovement(1));
		EXPECT_EQ(CallInt("PortalAsk", {Ptr(lower), VMValue(4), VMValue(1)}), 0);
		// The entry is put back so the next pass, whose flags are restored at its start, again
		// sees a linked ceiling.
		lower->Portals[1] = entry;
		// Only shows that the native runs in both interpreters on the restored entry. Its effect
		// is not checked.
		Call("CheckPortalPlane", {Ptr(lower), VMValue(1)});
	}
}

TEST_F(MapGeometryNativesTest, LightLevelsClampToSixteenBits)
{
	GridLevel grid;
	sector_t *s = grid.Cell(0, 0);
	// One call per case: start light, argument, and the expected int16 result.
	struct Case
	{
		const char *func;
		int start, arg, expected;
	} cases[] = {
	    {"SetLight", 0, 200, 200},
	    {"SetLight", 0, 40000, 32767},
	    {"SetLight", 0, -40000, -32768},
	    {"ChangeLight", 32700, 100, 32767},
	    {"ChangeLight", -32700, -100, -32768},
	    {"ChangeLight", 100, -40, 60},
	    {"ChangeLight", 32767, std::numeric_limits<int>::max(), 32767},
	    {"ChangeLight", -32768, std::numeric_limits<int>::min(), -32768},
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			// Stored as int16_t, so every expected value must lie in -32768 to 32767.
			s->lightlevel = int16_t(c.start);
			Call(c.func, {Ptr(s), VMValue(c.arg)});
			// For example 32700 + 100 = 32800 saturates to 32767, and adding INT_MAX to 32767 also
			// stays at 32767 rather than wrapping.
			EXPECT_EQ(s->lightlevel, c.expected) << c.func << " " << c.start << " " << c.arg;
			EXPECT_EQ(CallInt("Light", {Ptr(s)}), c.expected);
		}
		// A plane's own light is not clamped.
		Call("SetPlaneLight", {Ptr(s), VMValue(0), VMValue(40000)});
		EXPECT_EQ(s->planes[0].Light, 40000) << EngineName(engine);
		EXPECT_EQ(CallInt("PlaneLight", {Ptr(s), VMValue(0)}), 40000);
		// The values are chosen so the C++ floor and ceiling lights differ, as the final check
		// requires. A script binding that swapped floor and ceiling would then fail.
		s->lightlevel = 100;
		s->planes[0].Light = 20;
		s->planes[0].Flags = 0;
		s->planes[1].Light = 0;
		EXPECT_EQ(CallInt("FloorLight", {Ptr(s)}), s->GetFloorLight());
		EXPECT_EQ(CallInt("CeilingLight", {Ptr(s)}), s->GetCeilingLight());
		EXPECT_NE(s->GetFloorLight(), s->GetCeilingLight());
	}
}

TEST_F(MapGeometryNativesTest, TexturesColoursAndSpecials)
{
	GridLevel grid;
	sector_t *s = grid.Cell(0, 0);
	sector_t *model = grid.Cell(1, 0);
	// The floor and ceiling need different textures; otherwise moving one onto the other would
	// change nothing.
	const int floortex = s->GetTexture(sector_t::floor).GetIndex();
	const int ceilingtex = s->GetTexture(sector_t::ceiling).GetIndex();
	ASSERT_NE(floortex, ceilingtex);
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// Plane 0 is the floor. The script passes false as SetTexture's third argument.
		Call("SetTexture", {Ptr(s), VMValue(0), VMValue(ceilingtex)});
		EXPECT_EQ(s->GetTexture(sector_t::floor).GetIndex(), ceilingtex) << EngineName(engine);
		// The ceiling keeps its texture, so the setter touched one plane only.
		EXPECT_EQ(s->GetTexture(sector_t::ceiling).GetIndex(), ceilingtex);
		EXPECT_EQ(CallInt("Texture", {Ptr(s), VMValue(0)}), ceilingtex);
		// Restores the floor directly, so the next pass starts from the original textures.
		s->SetTexture(sector_t::floor, FTextureID(floortex));

		// Desaturation 0. The sector's ColorMap must exist afterwards and hold the light colour.
		Call("SetColor", {Ptr(s), VMValue(0x804020), VMValue(0)});
		ASSERT_NE(s->ColorMap, nullptr);
		EXPECT_EQ(PalRGB(s->ColorMap->LightColor), 0x804020u) << EngineName(engine);
		// SetFade changes only the fade, as the next two checks show.
		Call("SetFade", {Ptr(s), VMValue(0x102030)});
		EXPECT_EQ(PalRGB(s->ColorMap->FadeColor), 0x102030u);
		EXPECT_EQ(PalRGB(s->ColorMap->LightColor), 0x804020u) << "the fade keeps the light";

		// Distinct non-zero values, so the transfer and the clear can each be seen on all three
		// fields.
		model->special = 0x60;
		model->damageamount = 12;
		model->damageinterval = 32;
		// TransferSpecial copies the special and both damage fields from the model into the
		// target.
		Call("TransferSpecial", {Ptr(s), Ptr(model)});
		EXPECT_EQ(s->special, 0x60);
		EXPECT_EQ(s->damageamount, 12);
		EXPECT_EQ(s->damageinterval, 32);
		// ClearSpecial zeroes all three fields.
		Call("ClearSpecial", {Ptr(s)});
		EXPECT_EQ(s->special, 0);
		EXPECT_EQ(s->damageamount, 0);
		EXPECT_EQ(s->damageinterval, 0);
	}
}

// Sector and line numbers are checked against their lists; sides and
// vertices are not.
TEST_F(MapGeometryNativesTest, IndexChecksSectorsAndLinesOnly)
{
	GridLevel grid;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// The script reads level.sectors[0] itself, so both sides see the same list.
		EXPECT_EQ(CallInt("FirstSectorIndex", {}), 0) << EngineName(engine);
		// The last valid sector, as the top edge of the check.
		const unsigned last = level.sectors.Size() - 1;
		EXPECT_EQ(CallInt("SectorIndex", {Ptr(&level.sectors[last])}), int(last));
		EXPECT_EQ(CallInt("LineIndex", {Ptr(&level.lines[3])}), 3);
		EXPECT_EQ(CallInt("SideIndex", {Ptr(&level.sides[5])}), 5);
		EXPECT_EQ(CallInt("VertexIndex", {Ptr(&level.vertexes[2])}), 2);

		// Pointers just outside the sector and line arrays. Each must abort with its own message.
		struct Case
		{
			const char *func;
			const void *pointer;
			const char *message;
		} cases[] = {
		    {"SectorIndex", level.sectors.Data() + level.sectors.Size(), "Accessed invalid sector"},
		    {"SectorIndex", level.sectors.Data() - 1, "Accessed invalid sector"},
		    {"LineIndex", level.lines.Data() + level.lines.Size(), "Accessed invalid line"},
		};
		for (const Case &c : cases)
		{
			FGeometryCall out = Call(c.func, {Ptr(c.pointer)}, REGT_INT);
			EXPECT_TRUE(out.Aborted) << c.func << " " << EngineName(engine);
			EXPECT_NE(out.Console.find(c.message), std::string::npos) << out.Console;
			EXPECT_NE(out.Console.find("out of bounds"), std::string::npos) << out.Console;
		}
		// A side pointer one past the end does not abort. The returned index equals sides.Size(),
		// its distance from the first side.
		FGeometryCall side = Call("SideIndex", {Ptr(level.sides.Data() + level.sides.Size())}, REGT_INT);
		EXPECT_FALSE(side.Aborted);
		EXPECT_EQ(side.Int, int(level.sides.Size()));
	}
}

TEST_F(MapGeometryNativesTest, SideTextureParts)
{
	GridLevel grid;
	// Gives lines back sides, so the line between two cells has two sides for the vertex checks.
	grid.MarkTwoSided();
	line_t *line = grid.Between(grid.Cell(0, 0), grid.Cell(1, 0));
	ASSERT_NE(line, nullptr);
	// The vertex-order checks below need a back side.
	ASSERT_NE(line->sidedef[1], nullptr);
	side_t *side = line->sidedef[0];
	struct Case
	{
		int what;
		// Pointer to the field of the part record that each selector must write.
		double side_t::part::*field;
	} cases[] = {
	    {0, &side_t::part::xOffset}, {1, &side_t::part::yOffset},
	    {2, &side_t::part::xScale},  {3, &side_t::part::yScale},
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			for (int part = 0; part < 3; part++)
			{
				// A distinct value per part and field, e.g. part 2 with selector 3 gives 1.5 + 2 +
				// 3 = 6.5.
				const double value = 1.5 + part + c.what;
				// The next part around, which must not change when this part does.
				const double neighbour = side->textures[(part + 1) % 3].*c.field;
				Call("SetSide", {Ptr(side), VMValue(c.what), VMValue(part), VMValue(value)});
				EXPECT_EQ(side->textures[part].*c.field, value) << c.what << " " << part << " " << EngineName(engine);
				EXPECT_EQ(CallFloat("GetSide", {Ptr(side), VMValue(c.what), VMValue(part)}), value);
				// ChangeSide with 2 adds to offsets (selectors 0, 1) and multiplies scales (2, 3).
				// For example selector 2 on part 0 goes from 3.5 to 7.
				Call("ChangeSide", {Ptr(side), VMValue(c.what), VMValue(part), VMValue(2.)});
				const double changed = c.what < 2 ? value + 2 : value * 2;
				EXPECT_EQ(side->textures[part].*c.field, changed) << c.what << " " << part;
				EXPECT_EQ(side->textures[(part + 1) % 3].*c.field, neighbour) << "the other parts kept theirs";
			}
		}
		// A scale of exactly 0 stores 1; the offsets store it as it is.
		Call("SetSide", {Ptr(side), VMValue(2), VMValue(1), VMValue(0.)});
		Call("SetSide", {Ptr(side), VMValue(3), VMValue(1), VMValue(0.)});
		Call("SetSide", {Ptr(side), VMValue(0), VMValue(1), VMValue(0.)});
		EXPECT_EQ(side->textures[1].xScale, 1);
		EXPECT_EQ(side->textures[1].yScale, 1);
		EXPECT_EQ(side->textures[1].xOffset, 0);

		// Reuses the mid texture index as a known valid texture for the top part.
		const int wall = side->GetTexture(side_t::mid).GetIndex();
		Call("SetSideTexture", {Ptr(side), VMValue(side_t::top), VMValue(wall)});
		EXPECT_EQ(side->GetTexture(side_t::top).GetIndex(), wall);
		EXPECT_EQ(CallInt("SideTexture", {Ptr(side), VMValue(side_t::top)}), wall);

		// The back side runs the line the other way.
		EXPECT_EQ(CallPointer("SideV1", {Ptr(line->sidedef[0])}), line->v1) << EngineName(engine);
		// The front side's second vertex is the line's v2.
		EXPECT_EQ(CallPointer("SideV2", {Ptr(line->sidedef[0])}), line->v2);
		// The back side swaps the vertices: its V1 is the line's v2 and its V2 is the line's v1.
		EXPECT_EQ(CallPointer("SideV1", {Ptr(line->sidedef[1])}), line->v2);
		EXPECT_EQ(CallPointer("SideV2", {Ptr(line->sidedef[1])}), line->v1);
	}
}

TEST_F(MapGeometryNativesTest, LinePortals)
{
	GridLevel grid;
	line_t *line = &level.lines[0];
	line_t *target = &level.lines[1];
	struct Case
	{
		bool hasportal;
		uint8_t flags;
		// Expected isLinePortal and isVisualPortal answers for that flag set.
		int linePortal, visual;
	} cases[] = {
	    {false, 0, 0, 0},
	    {true, PortalFlagVisible, 0, 1},
	    {true, PortalFlagVisible | PortalFlagPassable, 1, 1},
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			// Each case starts with an empty table and the line marked with 0xFFFFFFFF, the value
			// this test uses for no portal.
			linePortals.Clear();
			line->portalindex = 0xFFFFFFFF;
			if (c.hasportal)
			{
				FLinePortal portal;
				portal.mOrigin = line;
				portal.mDestination = target;
				portal.mFlags = c.flags;
				// Chosen as a non-zero value so PortalAlignment can be told apart from the
				// no-portal answer of 0.
				portal.mHeightAlign = 2;
				linePortals.Push(portal);
				// The line points at the only entry in the table.
				line->portalindex = 0;
			}
			EXPECT_EQ(CallInt("LinePortal", {Ptr(line)}), c.linePortal) << int(c.flags) << EngineName(engine);
			EXPECT_EQ(CallInt("VisualPortal", {Ptr(line)}), c.visual) << int(c.flags);
			// With no portal, the destination is null and the alignment is 0.
			EXPECT_EQ(CallPointer("PortalDestination", {Ptr(line)}), c.hasportal ? target : nullptr);
			EXPECT_EQ(CallInt("PortalAlignment", {Ptr(line)}), c.hasportal ? 2 : 0);
		}
		// An index past the table is no portal.
		line->portalindex = 5;
		// Index 5 is past the one-entry table, so the line reads as having no portal instead of
		// reading outside the table.
		EXPECT_EQ(CallPointer("PortalDestination", {Ptr(line)}), nullptr);
	}
	// linePortals is level-wide state, so it is emptied and the line reset before the next test.
	linePortals.Clear();
	line->portalindex = 0xFFFFFFFF;
}

void ChangeFloorHeight(sector_t *s, double delta)
{
	// Looks up the native by struct and method name and calls it directly, with the plane pointer
	// and delta as its two parameters and no result slots.
	const AFuncDesc *record = FindNativeRecord("_Secplane", "ChangeHeight");
	// A failed ASSERT only leaves this helper. The calling test keeps running.
	ASSERT_NE(record, nullptr);
	VMValue params[] = {Ptr(&s->floorplane), VMValue(delta)};
	TArray<VMValue> defaults;
	record->Function(params, defaults, 2, nullptr, 0);
}

TEST_F(MapGeometryNativesTest, PlaneEquations)
{
	GridLevelDesc desc;
	desc.heights = {{64, 128}};
	GridLevel grid(desc);
	sector_t *s = grid.Cell(0, 0);
	sector_t *other = grid.Cell(1, 0);
	// The tolerance band for PointOnSide: 1/65536.
	const double eps = 1. / 65536.;
	const double nan = std::numeric_limits<double>::quiet_NaN();
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// Normal (0,0,1) with D -64 is a flat floor at z = 64. The expected values below are
		// worked from it: ZatPointDist with d -16 gives 16, ChangedHeight(8) gives -64 - 8 = -72,
		// and PointToDist at z 40 gives -40.
		s->floorplane.set(0, 0, 1, -64);
		other->floorplane.set(0, 0, 1, 0);
		EXPECT_EQ(CallInt("IsSlope", {Ptr(s)}), 0) << EngineName(engine);
		EXPECT_EQ(CallFloat("ZatPoint", {Ptr(s), VMValue(10.), VMValue(20.)}), 64);
		EXPECT_EQ(CallFloat("ZatPointDist", {Ptr(s), VMValue(10.), VMValue(20.), VMValue(-16.)}), 16);
		EXPECT_EQ(CallFloat("HeightDiff1", {Ptr(s), VMValue(-32.)}), 32) << "old D -32 to a floor at 64";
		EXPECT_EQ(CallFloat("HeightDiff2", {Ptr(s), VMValue(-32.), VMValue(-48.)}), 16);
		EXPECT_EQ(CallFloat("ChangedHeight", {Ptr(s), VMValue(8.)}), -72);
		EXPECT_EQ(CallFloat("PointToDist", {Ptr(s), VMValue(1.), VMValue(2.), VMValue(40.)}), -40);
		// `other` is a flat plane at 0 with a different D, so the two planes are unequal, while a
		// plane always equals itself.
		EXPECT_EQ(CallInt("IsEqual", {Ptr(s), Ptr(other)}), 0);
		EXPECT_EQ(CallInt("IsEqual", {Ptr(s), Ptr(s)}), 1);

		// Within 1/65536 of the plane is on it.
		struct Side
		{
			double z;
			int side;
		} sides[] = {{64, 0}, {64 + eps / 2, 0}, {64 - eps / 2, 0}, {64 + 2 * eps, 1}, {64 - 2 * eps, -1},
		    {1e300, 1}, {-1e300, -1}, {nan, 0}};
		// Probes at x=3, y=4. Half a tolerance on either side counts as on the plane, and two
		// tolerances does not. Huge values keep their sign, and NaN reports 0.
		for (const Side &c : sides)
			EXPECT_EQ(CallInt("PointOnSide", {Ptr(s), VMValue(3.), VMValue(4.), VMValue(c.z)}), c.side) << c.z;

		// A sector's planes are read-only to scripts, so the one changing
		// native is called through its record.
		ChangeFloorHeight(s, 16.);
		EXPECT_EQ(s->floorplane.D, -80);
		EXPECT_EQ(s->floorplane.ZatPoint(0., 0.), 80);

		// Huge and undefined heights go through as numbers: no trap.
		ChangeFloorHeight(s, 1e308);
		ChangeFloorHeight(s, 1e308);
		EXPECT_TRUE(std::isinf(s->floorplane.D));
		// A NaN delta makes D NaN, and ZatPoint then returns NaN as well.
		ChangeFloorHeight(s, nan);
		EXPECT_TRUE(std::isnan(s->floorplane.D));
		EXPECT_TRUE(std::isnan(CallFloat("ZatPoint", {Ptr(s), VMValue(0.), VMValue(0.)})));

		// A normal with x component 0.6 and z component 0.8, so the plane tilts and IsSlope
		// reports true.
		s->floorplane.set(0.6, 0, 0.8, -64);
		EXPECT_EQ(CallInt("IsSlope", {Ptr(s)}), 1);
	}
}

TEST_F(MapGeometryNativesTest, ScriptsReplaceTexturesLevelWide)
{
	GridLevel grid;
	// Read from sector 0 and compared against every sector below. The check assumes all sectors
	// start with the same pair.
	const FTextureID floortex = level.sectors[0].GetTexture(sector_t::floor);
	const FTextureID ceilingtex = level.sectors[0].GetTexture(sector_t::ceiling);
	// 16 keeps the ceilings as they are.
	Call("Replace", {VMValue(FString("CEILING")), VMValue(FString("FLOOR")), VMValue(16)});
	for (const sector_t &sector : level.sectors)
		EXPECT_EQ(sector.GetTexture(sector_t::ceiling), ceilingtex);
	// Flags 0 replaces the floors with CEILING, so afterwards floors and ceilings hold the same
	// texture.
	Call("Replace", {VMValue(FString("FLOOR")), VMValue(FString("CEILING")), VMValue(0)});
	for (const sector_t &sector : level.sectors)
	{
		EXPECT_EQ(sector.GetTexture(sector_t::floor), ceilingtex);
		EXPECT_EQ(sector.GetTexture(sector_t::ceiling), ceilingtex);
	}
	// Confirms the two textures were different, which the floor checks above need in order to mean
	// anything.
	EXPECT_NE(floortex, ceilingtex);
}

// The queries answer as the sector's own methods do, through one result or
// both.
TEST_F(MapGeometryNativesTest, SurroundingQueries)
{
	GridLevelDesc desc;
	// Floor and ceiling heights per cell. Cell (1,0) gets -16 and 96, the values the center checks
	// below expect.
	desc.heights = {{0, 128}, {-16, 96}, {32, 160}, {8, 120}, {24, 200}, {-8, 64}};
	GridLevel grid(desc);
	grid.MarkTwoSided();
	// An interior cell with neighbours on several sides, so the surrounding queries have more than
	// one candidate.
	sector_t *s = grid.Cell(1, 0);
	using Query = double (sector_t::*)(vertex_t **) const;
	const Query queries[] = {&sector_t::FindLowestFloorSurrounding, &sector_t::FindHighestFloorSurrounding,
	    &sector_t::FindNextHighestFloor, &sector_t::FindNextLowestFloor, &sector_t::FindNextLowestCeiling,
	    &sector_t::FindNextHighestCeiling, &sector_t::FindLowestCeilingSurrounding,
	    &sector_t::FindHighestCeilingSurrounding, &sector_t::FindHighestFloorPoint,
	    &sector_t::FindLowestCeilingPoint};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (int what = 0; what < 10; what++)
		{
			vertex_t *vertex = nullptr;
			// The C++ method gives the reference height and vertex. The script must match both,
			// once through the height alone and once through both results.
			const double height = (s->*queries[what])(&vertex);
			EXPECT_EQ(CallFloat("HeightQuery", {Ptr(s), VMValue(what)}), height) << what << " " << EngineName(engine);
			EXPECT_EQ(CallPointer("VertexQuery", {Ptr(s), VMValue(what)}), vertex) << what;
		}
		// A fixed value, in case both sides agree on a wrong answer: 32 is the highest floor in
		// the description.
		EXPECT_EQ(CallFloat("HeightQuery", {Ptr(s), VMValue(1)}), 32) << "the highest floor around";

		// The center of cell (2,1) must map back to that cell's sector.
		EXPECT_EQ(CallPointer("PointIn", {VMValue(grid.CenterX(2)), VMValue(grid.CenterY(1))}), grid.Cell(2, 1));
		EXPECT_EQ(CallFloat("CenterFloor", {Ptr(s)}), -16);
		EXPECT_EQ(CallFloat("CenterCeiling", {Ptr(s)}), 96);
		double movefactor = 0;
		// The C++ method returns the friction and writes the move factor. The script gets the same
		// two numbers as its first and second results.
		const double friction = s->GetFriction(sector_t::floor, &movefactor);
		EXPECT_EQ(CallFloat("Friction", {Ptr(s), VMValue(0)}), friction);
		EXPECT_EQ(CallFloat("MoveFactor", {Ptr(s), VMValue(0)}), movefactor);
		// Position 1 is the ceiling, compared with the C++ ceiling terrain.
		EXPECT_EQ(CallInt("Terrain", {Ptr(s), VMValue(1)}), s->GetTerrain(sector_t::ceiling));
		EXPECT_EQ(CallInt("Moving", {Ptr(s), VMValue(0)}), 0);
		EXPECT_EQ(CallPointer("HeightSec", {Ptr(s)}), nullptr);
		EXPECT_EQ(CallInt("MinLight", {Ptr(s), VMValue(255)}), s->FindMinSurroundingLight(255));
		EXPECT_EQ(CallPointer("ModelFloor", {Ptr(s), VMValue(32.)}), s->FindModelFloorSector(32));
		EXPECT_EQ(CallPointer("ModelCeiling", {Ptr(s), VMValue(200.)}), s->FindModelCeilingSector(200));
		// Only cell (1,1) gets special 77, so the search finds that cell, and 78 finds nothing.
		grid.Cell(1, 1)->special = 77;
		EXPECT_EQ(CallPointer("NextSpecial", {Ptr(s), VMValue(77), Ptr(nullptr)}), grid.Cell(1, 1));
		EXPECT_EQ(CallPointer("NextSpecial", {Ptr(s), VMValue(78), Ptr(nullptr)}), nullptr);
		EXPECT_EQ(CallFloat("ShortestLower", {Ptr(s)}), s->FindShortestTextureAround());
		// At the center of cell (1,0) itself, the lowest floor is that cell's own -16 and the
		// highest ceiling sector is the cell itself.
		EXPECT_EQ(CallFloat("LowestFloorAt", {Ptr(s), VMValue(grid.CenterX(1)), VMValue(grid.CenterY(0))}), -16);
		EXPECT_EQ(CallPointer("HighestCeilingSector", {Ptr(s), VMValue(grid.CenterX(1)), VMValue(grid.CenterY(0))}),
		    s);
		// Only shows that both calls run without aborting. Their effects are not checked.
		Call("Unclip", {Ptr(s)});

		// Friction and PlaneMoving also check their plane index: 2 and -1 abort.
		EXPECT_TRUE(Call("Friction", {Ptr(s), VMValue(2)}, REGT_FLOAT).Aborted);
		EXPECT_TRUE(Call("Moving", {Ptr(s), VMValue(-1)}, REGT_INT).Aborted);
		// A null actor aborts, and the message mentions "thing".
		FGeometryCall trigger = Call("Trigger", {Ptr(s), Ptr(nullptr), VMValue(1)}, REGT_INT);
		EXPECT_TRUE(trigger.Aborted);
		EXPECT_NE(trigger.Console.find("thing"), std::string::npos) << trigger.Console;
	}
}

} // namespace
