// A sector's lines as scripts see them: an array they can size and index,
// read from a script compiled with the engine archive on a loaded map, in
// both interpreters.

#include "script_run_testing.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "support/grid_level.h"

namespace
{

constexpr const char *SectorLinesScript = R"(version "2.4"
class SectorLinesProbe
{
	static int Count(int sec) { return level.sectors[sec].lines.Size(); }
	static Line LineOf(int sec, int i) { return level.sectors[sec].lines[i]; }
	static int CountOf(Sector s) { return s.lines.Size(); }
	// Walks the array the usual way, counting the lines it holds.
	static int Facing(Sector s)
	{
		int n = 0;
		for (int i = 0; i < s.lines.Size(); i++)
		{
			if (s.lines[i] != null) n++;
		}
		return n;
	}
	static Line PastTheEnd(Sector s) { return s.lines[s.lines.Size()]; }
}
)";

class ScriptSectorLinesTest : public ScriptRunTest
{
protected:
	int CallInt(const char *name, VMValue param)
	{
		VMFunction *func = Function("SectorLinesProbe", name);
		EXPECT_NE(func, nullptr) << name;
		int result = -1;
		if (func == nullptr)
			return result;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(GlobalVMStack.Call(func, &param, 1, &ret, 1), 1) << name;
		return result;
	}
	line_t *LineOf(int sec, int i)
	{
		VMFunction *func = Function("SectorLinesProbe", "LineOf");
		EXPECT_NE(func, nullptr);
		void *result = nullptr;
		if (func == nullptr)
			return nullptr;
		VMValue params[2] = {VMValue(sec), VMValue(i)};
		VMReturn ret;
		ret.PointerAt(&result);
		EXPECT_EQ(GlobalVMStack.Call(func, params, 2, &ret, 1), 1);
		return static_cast<line_t *>(result);
	}
};

TEST_F(ScriptSectorLinesTest, ScriptsSizeAndIndexASectorsLines)
{
	ASSERT_TRUE(Load(SectorLinesScript)) << Error << CompileOutput;
	// A diagonal in one cell gives its sector a fifth line, so the sizes
	// differ between sectors.
	GridLevelDesc desc;
	desc.diagonals.push_back({1, 0, -150, -180, -100, -100, true});
	GridLevel grid(desc);
	ASSERT_EQ(level.sectors.Size(), 6u);
	EXPECT_NE(grid.Cell(1, 0)->linecount, grid.Cell(0, 0)->linecount);
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (unsigned sec = 0; sec < level.sectors.Size(); sec++)
		{
			sector_t &sector = level.sectors[sec];
			ASSERT_GT(sector.linecount, 0);
			EXPECT_EQ(CallInt("Count", VMValue(int(sec))), sector.linecount) << EngineName(engine) << " " << sec;
			EXPECT_EQ(CallInt("CountOf", VMValue(static_cast<void *>(&sector))), sector.linecount)
			    << EngineName(engine) << " " << sec;
			EXPECT_EQ(CallInt("Facing", VMValue(static_cast<void *>(&sector))), sector.linecount)
			    << EngineName(engine) << " " << sec;
			for (int i = 0; i < sector.linecount; i++)
				EXPECT_EQ(LineOf(int(sec), i), sector.Lines[i]) << EngineName(engine) << " " << sec << " " << i;
		}
	}
}

// An index past the end is the script's abort, never a read beyond the
// sector's part of the line buffer.
TEST_F(ScriptSectorLinesTest, AnIndexPastTheEndAborts)
{
	ASSERT_TRUE(Load(SectorLinesScript)) << Error << CompileOutput;
	GridLevel grid;
	sector_t *sector = grid.Cell(0, 0);
	VMFunction *func = Function("SectorLinesProbe", "PastTheEnd");
	ASSERT_NE(func, nullptr);
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		bool aborted = false;
		std::string console = Printed([&] {
			try
			{
				VMValue param(static_cast<void *>(sector));
				void *result = nullptr;
				VMReturn ret;
				ret.PointerAt(&result);
				GlobalVMStack.Call(func, &param, 1, &ret, 1);
			}
			catch (CVMAbortException &err)
			{
				aborted = true;
				err.MaybePrintMessage();
			}
		});
		EXPECT_TRUE(aborted) << EngineName(engine);
		EXPECT_NE(console.find("Max.index = " + std::to_string(sector->linecount)), std::string::npos)
		    << EngineName(engine) << console;
		EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr);
	}
}

// The list is the engine's, shared with every walk over a sector's lines:
// a script can neither store into it, nor replace it, nor hand an element
// out to be written.
TEST_F(ScriptSectorLinesTest, ScriptsCannotWriteASectorsLines)
{
	const char *const script = R"(version "2.4"
class SectorLinesWriter
{
	static void Store(Sector s, Line l) { s.lines[0] = l; }
	static void Replace(Sector s) { s.lines = null; }
	static void Take(out Line l) { l = null; }
	static void HandOut(Sector s) { Take(s.lines[0]); }
}
)";
	EXPECT_FALSE(Load(script));
	// Each error names its line, and the message follows on the next.
	for (int line : {4, 5, 7})
	{
		const size_t at = CompileOutput.find("line " + std::to_string(line) + ":\n");
		ASSERT_NE(at, std::string::npos) << line << "\n" << CompileOutput;
		const size_t next = CompileOutput.find('\n', at) + 1;
		const std::string message = CompileOutput.substr(next, CompileOutput.find('\n', next) - next);
		EXPECT_NE(message.find("Expression must be a modifiable value"), std::string::npos) << line << "\n" << CompileOutput;
	}
}

} // namespace
