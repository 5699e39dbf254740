// What a hostile script runs into, compiled against the engine archive and
// run in both interpreters: recursion without end ends the script with the
// VM's abort, and the engine goes on.

#include "script_run_testing.h"

namespace
{

constexpr const char *Script = R"(version "2.4"
class Deep
{
	static int Tail(int n) { return Tail(n + 1); }
	static int Nested(int n) { return Nested(n + 1) + 1; }
	static int Counted(int n) { if (n == 0) return 0; return Counted(n - 1) + 1; }
	static int Countdown(int n) { if (n == 0) return 42; return Countdown(n - 1); }

	static int StartTail() { return Tail(0); }
	static int StartNested() { return Nested(0); }
	static int WithinTheLimit() { return Counted(900) + Countdown(900); }
}
)";

class ScriptLimitsTest : public ScriptRunTest
{
};

TEST_F(ScriptLimitsTest, RecursionWithoutEndAbortsAndTheNextCallRuns)
{
	ASSERT_TRUE(Load(Script)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		struct Case
		{
			const char *Start, *Recursing;
		} cases[] = {{"StartTail", "Deep.Tail"}, {"StartNested", "Deep.Nested"}};
		for (const Case &c : cases)
		{
			FScriptRun run = Run("Deep", c.Start);
			EXPECT_TRUE(run.Aborted) << EngineName(engine) << " " << c.Start;
			EXPECT_NE(run.Console.find("VM execution aborted:  Script calls nested more than 1000 deep"),
			    std::string::npos)
			    << run.Console;
			// Printed once, by the innermost frame.
			EXPECT_EQ(run.Console.find("Script calls nested"), run.Console.rfind("Script calls nested"));
			EXPECT_EQ(run.Trace.rfind("Called from ", 0), 0u) << c.Start;
			EXPECT_NE(run.Trace.find(std::string("Called from ") + c.Recursing + " at "), std::string::npos)
			    << run.Trace.substr(0, 200);
		}
		// Deep, but within the limit, in both forms; and the stack is whole
		// again after the aborts.
		FScriptRun fine = Run("Deep", "WithinTheLimit");
		EXPECT_FALSE(fine.Aborted) << EngineName(engine) << fine.Console;
		EXPECT_EQ(fine.Int, 942);
	}
}

} // namespace
