// What a hostile script runs into, compiled against the engine archive and
// run in both interpreters: recursion without end, locals larger than a
// frame may be, and arrays larger than memory. Each ends the script with
// the VM's abort (or the compiler's error) and the engine goes on.

#include "script_run_testing.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr const char *ScriptLimitsScript = R"(version "2.4"
class Deep
{
	Array<double> values;

	static int Tail(int n) { return Tail(n + 1); }
	static int Nested(int n) { return Nested(n + 1) + 1; }
	static int Counted(int n) { if (n == 0) return 0; return Counted(n - 1) + 1; }
	static int Countdown(int n) { if (n == 0) return 42; return Countdown(n - 1); }

	static int StartTail() { return Tail(0); }
	static int StartNested() { return Nested(0); }
	static int WithinTheLimit() { return Counted(900) + Countdown(900); }
	static int HugeArray()
	{
		let d = new("Deep");
		d.values.Resize(0x7fffffff);
		return d.values.Size();
	}
	// 800 MB: below the array cap, above what this program's heap gives.
	static int ArrayBeyondTheHeap()
	{
		let d = new("Deep");
		d.values.Push(1);
		d.values.Resize(100000000);
		return d.values.Size();
	}
	static int LargeLocal()
	{
		int many[100000];
		many[99999] = 5;
		return many[99999] + many[0];
	}
}
)";

class ScriptLimitsTest : public ScriptRunTest
{
};

TEST_F(ScriptLimitsTest, RecursionWithoutEndAbortsAndTheNextCallRuns)
{
	ASSERT_TRUE(Load(ScriptLimitsScript)) << Error << CompileOutput;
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
			// Bounded: a tail call runs in its caller's frame, and a nested
			// recursion keeps its innermost and outermost frames with how
			// many were left out between them.
			const size_t lines = size_t(std::count(run.Trace.begin(), run.Trace.end(), '\n'));
			EXPECT_LE(lines, CVMAbortException::TRACE_FIRST + CVMAbortException::TRACE_LAST + 1) << run.Trace;
			if (strcmp(c.Start, "StartNested") == 0)
			{
				EXPECT_NE(run.Trace.find("more calls not listed ..."), std::string::npos) << run.Trace;
			}
		}
		// Deep, but within the limit, in both forms; and the stack is whole
		// again after the aborts.
		FScriptRun fine = Run("Deep", "WithinTheLimit");
		EXPECT_FALSE(fine.Aborted) << EngineName(engine) << fine.Console;
		EXPECT_EQ(fine.Int, 942);
	}
}

TEST_F(ScriptLimitsTest, AnArrayLargerThanMemoryAborts)
{
	ASSERT_TRUE(Load(ScriptLimitsScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		FScriptRun run = Run("Deep", "HugeArray");
		EXPECT_TRUE(run.Aborted) << EngineName(engine);
		EXPECT_NE(run.Console.find("Out of memory"), std::string::npos) << run.Console;
		EXPECT_NE(run.Trace.find("Called from DynArray_F64.Resize"), std::string::npos) << run.Trace;
	}
}

// Below the cap the heap itself may run out: that too is the script's
// abort, and the engine goes on. The heap's limit here is the address
// sanitizer's, so only its build has the case.
#if defined(__SANITIZE_ADDRESS__)
TEST_F(ScriptLimitsTest, AnArrayTheHeapCannotHoldAborts)
{
	ASSERT_TRUE(Load(ScriptLimitsScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		FScriptRun run = Run("Deep", "ArrayBeyondTheHeap");
		EXPECT_TRUE(run.Aborted) << EngineName(engine);
		EXPECT_NE(run.Console.find("VM execution aborted:  Out of memory"), std::string::npos) << run.Console;
		EXPECT_NE(run.Trace.find("Called from DynArray_F64.Resize"), std::string::npos) << run.Trace;
		EXPECT_NE(run.Trace.find("Called from Deep.ArrayBeyondTheHeap at "), std::string::npos) << run.Trace;
	}
}
#endif

TEST_F(ScriptLimitsTest, LocalsUpToTheFrameLimitWork)
{
	ASSERT_TRUE(Load(ScriptLimitsScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		FScriptRun run = Run("Deep", "LargeLocal");
		EXPECT_FALSE(run.Aborted) << EngineName(engine) << run.Console;
		EXPECT_EQ(run.Int, 5);
	}
}

// Two locals of 2 GB each would wrap a 32-bit sum; one alone is past the
// limit too, and so is one just past it.
TEST_F(ScriptLimitsTest, LocalsLargerThanAFrameAreACompileError)
{
	const char *const script = R"(version "2.4"
class Huge
{
	static void Pair() { int a[536870910]; int b[536870910]; a[0] = 1; b[0] = 1; }
	static void Single() { int a[536870910]; a[0] = 1; }
	static void JustPast() { int a[4194305]; a[0] = 1; }
}
)";
	EXPECT_FALSE(Load(script));
	for (const char *name : {"Pair", "Single", "JustPast"})
	{
		const std::string message =
		    std::string("Local variables of function ") + name + " are too large (more than 16777216 bytes)";
		EXPECT_NE(CompileOutput.find(message), std::string::npos) << name << "\n" << CompileOutput;
	}
}

} // namespace
