// The plane moves and the link query as scripts reach them: declared in the
// engine archive, compiled with it, and run in both interpreters.

#include "scripting/vm/script_run_testing.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"

namespace
{

// Packs the results: floor move, ceiling move, then isLinked.
constexpr const char *PlaneMoveProbeScript = R"(version "2.4"
class PlaneMoveProbe
{
	static int Move(Sector s, Sector other)
	{
		int a = s.MoveFloor(100, -16, -1, 1, false);
		int b = s.MoveCeiling(8, 0, -1, -1, false);
		int c = s.MoveFloor(4, -64, -1, 1, false, true);
		return a * 1000 + b * 100 + c * 10 + s.isLinked(other, false);
	}
}
)";

class PlaneMoveScriptTest : public ScriptRunTest
{
protected:
	void SetUp() override
	{
		ScriptRunTest::SetUp();
		// Each sector needs its `e` pointing somewhere before a Linked list is pushed onto it; the
		// fixture's `ext` array serves and lives as long as the test.
		level.sectors.Resize(2);
		for (int i = 0; i < 2; i++)
		{
			sector_t &sector = level.sectors[i];
			sector.sectornum = i;
			sector.e = &ext[i];
			// A normal z of 1 with D 0 puts the floor at 0, and a normal z of -1 with D 128 puts
			// the ceiling at 128, level with the ceiling texture height set next.
			sector.floorplane.set(0, 0, 1, 0);
			sector.ceilingplane.set(0, 0, -1, 128);
			sector.SetPlaneTexZ(sector_t::ceiling, 128);
		}
	}
	void TearDown() override
	{
		// The sectors point into `ext`, so they are cleared before the base class tears down.
		level.sectors.Clear();
		ScriptRunTest::TearDown();
	}

	extsector_t ext[2];
};

TEST_F(PlaneMoveScriptTest, ScriptsMovePlanesAndAskForLinks)
{
	ASSERT_TRUE(Load(PlaneMoveProbeScript)) << Error << CompileOutput;
	VMFunction *func = Function("PlaneMoveProbe", "Move");
	ASSERT_NE(func, nullptr);
	sector_t *s = &level.sectors[0];
	sector_t *other = &level.sectors[1];
	// Flag 1 on this floor link lets `other`'s floor follow `s`'s floor; the last check of each
	// pass expects it at 20 too.
	s->e->Linked.Floor.Sectors.Push({other, 1});
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// The planes are reset on every pass, so the second engine starts from the same heights
		// and must reach the same numbers.
		s->floorplane.set(0, 0, 1, 0);
		s->ceilingplane.set(0, 0, -1, 128);
		other->floorplane.set(0, 0, 1, 0);
		VMValue params[] = {VMValue(static_cast<void *>(s)), VMValue(static_cast<void *>(other))};
		int result = -1;
		VMReturn ret;
		// `result` starts at -1, so a call that writes no return fails the first check.
		ret.IntAt(&result);
		GlobalVMStack.Call(func, params, 2, &ret, 1);
		// Traced: the floor goes from 0 to 16 in one move of 100 and gives 2, the ceiling steps 8
		// from 128 to 120 and gives 0, the floor then steps 4 to 20 and gives 0, and isLinked adds
		// 1, for 2001.
		EXPECT_EQ(result, 2 * 1000 + 0 * 100 + 0 * 10 + 1) << EngineName(engine);
		EXPECT_EQ(s->floorplane.ZatPoint(0., 0.), 20) << EngineName(engine);
		EXPECT_EQ(s->ceilingplane.ZatPoint(0., 0.), 120) << EngineName(engine);
		EXPECT_EQ(other->floorplane.ZatPoint(0., 0.), 20) << "the linked floor followed, " << EngineName(engine);
	}
}

} // namespace
