// The floor and ceiling natives as scripts reach them: declared in the
// engine archive with their defaults, compiled with it, and run in both
// interpreters.

#include "scripting/vm/script_run_testing.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_ceiling.h"
#include "mapspecials/p_floor.h"

namespace
{

// The defaults: crush -1, no change, crush mode 0, no forced offset, not
// silent. The second floor finds its plane busy.
constexpr const char *MoverProbeScript = R"(version "2.4"
class MoverProbe
{
	static int Make(Sector s)
	{
		bool a = Floor.CreateFloor(s, 4, null, 8, 16);
		bool b = Ceiling.CreateCeiling(s, 0, null, 8, 4, 16);
		bool c = Floor.CreateFloor(s, 4, null, 8);
		return a * 100 + b * 10 + c;
	}
	static int NoSector()
	{
		return Ceiling.CreateCeiling(null, 0, null, 8, 8) ? 1 : 0;
	}
	static int NoFloorSector()
	{
		return Floor.CreateFloor(null, 0, null, 8) ? 1 : 0;
	}
}
)";

// Gives the script a one-sector level: floor at 0, ceiling and ceiling texture height at 128. The
// test's expected heights depend on these values.
class MoverScriptTest : public ScriptRunTest
{
protected:
	void SetUp() override
	{
		ScriptRunTest::SetUp();
		level.sectors.Resize(1);
		sector_t &sector = level.sectors[0];
		sector.sectornum = 0;
		// The sector's extension points at the fixture's member. TearDown clears the sectors
		// before the fixture, and with it ext, goes away.
		sector.e = &ext;
		sector.seqType = -1;
		sector.floorplane.set(0, 0, 1, 0);
		sector.ceilingplane.set(0, 0, -1, 128);
		sector.SetPlaneTexZ(sector_t::ceiling, 128);
	}
	// Destroys any mover still on either plane, for example when an ASSERT ends a test before its
	// own Destroy calls, and then clears the sectors before the base teardown.
	void TearDown() override
	{
		sector_t &sector = level.sectors[0];
		for (auto *mover : {sector.floordata.Get(), sector.ceilingdata.Get()})
		{
			if (mover != nullptr)
				mover->Destroy();
		}
		level.sectors.Clear();
		ScriptRunTest::TearDown();
	}

	extsector_t ext;
};

// Make returns a*100 + b*10 + c. Here 110 means the floor and the ceiling started and the second
// floor was refused because its plane was busy.
TEST_F(MoverScriptTest, ScriptsStartFloorsAndCeilingsWithTheDeclaredDefaults)
{
	ASSERT_TRUE(Load(MoverProbeScript)) << Error << CompileOutput;
	VMFunction *func = Function("MoverProbe", "Make");
	ASSERT_NE(func, nullptr);
	sector_t *s = &level.sectors[0];
	// Both movers are destroyed at the end of each pass. The second engine's run expects 110
	// again, so it needs both planes free.
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		VMValue params[] = {VMValue(static_cast<void *>(s))};
		// Starting at -1 means a call that never writes its return value fails the check.
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		// One parameter, the sector as a plain pointer, and one integer return.
		GlobalVMStack.Call(func, params, 1, &ret, 1);
		EXPECT_EQ(result, 110) << EngineName(engine);

		auto *floor = dyn_cast<DFloor>(s->floordata.Get());
		ASSERT_NE(floor, nullptr) << EngineName(engine);
		EXPECT_EQ(floor->type, DFloor::floorRaiseByValue);
		EXPECT_EQ(floor->speed, 8);
		// The floor rises by 16 from 0, so its destination is held as the plane distance -16. The
		// speed 8 comes from the fourth script argument.
		EXPECT_EQ(floor->floordestdist, -16);
		EXPECT_EQ(floor->crush, -1);
		EXPECT_FALSE(floor->crushmode);
		auto *ceiling = dyn_cast<DCeiling>(s->ceilingdata.Get());
		ASSERT_NE(ceiling, nullptr) << EngineName(engine);
		EXPECT_EQ(ceiling->type, DCeiling::ceilLowerByValue);
		EXPECT_EQ(ceiling->speed2, 4);
		// The ceiling lowers by 16 from 128, giving bottomheight 112. The 4 in speed2 is the fifth
		// script argument.
		EXPECT_EQ(ceiling->bottomheight, 112);
		EXPECT_EQ(ceiling->crush, -1);
		EXPECT_EQ(ceiling->silent, 0);
		EXPECT_EQ(ceiling->crushmode, 0);
		EXPECT_EQ(ceiling->tag, 0);
		floor->Destroy();
		ceiling->Destroy();
	}
}

// Both the ceiling and the floor native must abort on a null sector in each interpreter, and the
// console must name the parameter "sec".
TEST_F(MoverScriptTest, ANullSectorAbortsTheScript)
{
	ASSERT_TRUE(Load(MoverProbeScript)) << Error << CompileOutput;
	for (const char *name : {"NoSector", "NoFloorSector"})
	{
		for (EVMEngine engine : BothEngines)
		{
			VMSelectEngine(engine);
			const FScriptRun run = Run("MoverProbe", name);
			EXPECT_TRUE(run.Aborted) << name << " " << EngineName(engine);
			EXPECT_NE(run.Console.find("In function parameter \"sec\""), std::string::npos) << run.Console;
		}
	}
}

} // namespace
