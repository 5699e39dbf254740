// The level object's ExecuteSpecial as scripts reach it: declared in the
// engine archive, compiled with it, and run in both interpreters.

#include "scripting/vm/script_run_testing.h"

#include "mapspecials/p_lnspec.h"
#include "support/special_recorder.h"

namespace
{

// Four probes: Short passes two arguments and leaves three to their defaults, Full passes all five
// and the back-side flag, Outside uses a number past the table, and Unused drops the result.
constexpr const char *LnSpecProbeScript = R"(version "2.4"
class SpecialProbe
{
	static int Short() { return level.ExecuteSpecial(12, null, null, false, 4, 5); }
	static int Full() { return level.ExecuteSpecial(80, null, null, true, 1, 2, 3, 4, 5); }
	static int Outside() { return level.ExecuteSpecial(281, null, null, false, 1); }
	static int Unused()
	{
		level.ExecuteSpecial(20, null, null, false, 9);
		return 1;
	}
}
)";

class SpecialScriptTest : public ScriptRunTest
{
};

TEST_F(SpecialScriptTest, ScriptsRunSpecialsThroughTheLevel)
{
	ASSERT_TRUE(Load(LnSpecProbeScript)) << Error << CompileOutput;
	struct Case
	{
		const char *Name;
		int Result;
		int Calls;
		int Special;
		bool BackSide;
		int Args[5];
	} cases[] = {
	    {"Short", 6, 1, 12, false, {4, 5, 0, 0, 0}},
	    {"Full", 6, 1, 80, true, {1, 2, 3, 4, 5}},
	    {"Outside", 0, 0, 0, false, {0, 0, 0, 0, 0}},
	    {"Unused", 1, 1, 20, false, {9, 0, 0, 0, 0}},
	};
	// Each case runs under both interpreters, so the compiled call must behave the same in each.
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			SCOPED_TRACE(testing::Message() << EngineName(engine) << " " << c.Name);
			// A fresh recorder per case counts calls from zero; SpecialResult is what its handler
			// returns.
			FSpecialRecorder recording;
			SpecialResult = 6;
			FScriptRun run = Run("SpecialProbe", c.Name);
			EXPECT_FALSE(run.Aborted) << run.Console;
			// Outside gets 0 and makes no call, even though the recorder would answer 6.
			EXPECT_EQ(run.Int, c.Result);
			EXPECT_EQ(SpecialCallCount, c.Calls);
			EXPECT_EQ(LastSpecialCall.Special, c.Special);
			EXPECT_EQ(LastSpecialCall.BackSide, c.BackSide);
			for (int i = 0; i < 5; i++)
				EXPECT_EQ(LastSpecialCall.Args[i], c.Args[i]) << i;
		}
	}
}

} // namespace
