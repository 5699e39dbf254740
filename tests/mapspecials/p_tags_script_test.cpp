// The tag and line ID iterators as scripts reach them: declared in the
// engine archive, compiled with it, and run in both interpreters.

#include "scripting/vm/script_run_testing.h"

#include "gameflow/g_level.h"
#include "mapspecials/p_tags.h"

namespace
{

// Each probe packs what the iterator gave into one number, two digits a
// value, with 99 for the end (-1).
constexpr const char *TagsProbeScript = R"(version "2.4"
class TagProbe
{
	static int Pack(int a, int b, int c)
	{
		return (a < 0 ? 99 : a) * 10000 + (b < 0 ? 99 : b) * 100 + (c < 0 ? 99 : c);
	}
	static int Tagged()
	{
		SectorTagIterator it = SectorTagIterator.Create(5);
		int a = it.Next();
		int b = it.Next();
		return Pack(a, b, it.Next());
	}
	static int Untagged()
	{
		SectorTagIterator it = SectorTagIterator.Create(0);
		int a = it.Next();
		int b = it.Next();
		return Pack(a, b, it.Next());
	}
	static int Compat()
	{
		SectorTagIterator it = SectorTagIterator.Create(5);
		int a = it.NextCompat(true, -1);
		int b = it.NextCompat(true, a);
		return Pack(a, b, it.NextCompat(true, b));
	}
	static int Lines()
	{
		LineIdIterator it = LineIdIterator.Create(9);
		int a = it.Next();
		int b = it.Next();
		return Pack(a, b, it.Next());
	}
}
)";

class TagScriptTest : public ScriptRunTest
{
protected:
	void TearDown() override
	{
		tagManager.Reset();
		level.sectors.Clear();
		ScriptRunTest::TearDown();
	}
};

TEST_F(TagScriptTest, ScriptsWalkTheStore)
{
	ASSERT_TRUE(Load(TagsProbeScript)) << Error << CompileOutput;
	level.sectors.Resize(4);
	for (int i = 0; i < 4; i++)
		level.sectors[i].sectornum = i;
	tagManager.AddSectorTag(1, 5);
	tagManager.AddSectorTag(2, 261);
	tagManager.AddSectorTag(3, 5);
	tagManager.AddLineID(2, 9);
	tagManager.AddLineID(7, 9);
	tagManager.HashTags();
	struct Case
	{
		const char *Name;
		int Packed;
	} cases[] = {
	    {"Tagged", 10399},
	    {"Untagged", 9999},
	    {"Compat", 10399},
	    {"Lines", 20799},
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			FScriptRun run = Run("TagProbe", c.Name);
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << c.Name << run.Console;
			EXPECT_EQ(run.Int, c.Packed) << EngineName(engine) << " " << c.Name;
		}
	}
}

} // namespace
