// The string methods and the string table as scripts call them, compiled
// against the engine archive's declarations alone and run in both
// interpreters.

#include "script_run_testing.h"

namespace
{

constexpr const char *ScriptStringsScript = R"(version "2.4"
class TextUser
{
	static String Methods()
	{
		String s = "hello world";
		String text = s.Mid(1, 3) .. "|" .. s.Mid(6) .. "|" .. s.Left(2) .. "|" .. s.CharAt(4) .. s.CharAt(-1);
		text = text .. "|" .. String.Format("%d-%s-%.1f", s.CharCodeAt(0), "x", 2.25);
		String t = "abcabc";
		t.Replace("b", "XY");
		text = text .. "|" .. t;
		t.Truncate(3);
		t.AppendFormat("%03d", 7);
		text = text .. "|" .. t;
		String escaped = "a\\tb";
		text = text .. "|" .. escaped.Filter().Length();
		return text;
	}
	static String Localized()
	{
		return StringTable.Localize("PLAINID") .. "|" .. StringTable.Localize("$PREFIXED", true) .. "|" ..
		    StringTable.Localize("unprefixed", true);
	}
	static String BadFormat()
	{
		return String.Format("%s", 3);
	}
}
)";

class ScriptStringsTest : public ScriptRunTest
{
};

TEST_F(ScriptStringsTest, StringMethodsAndTheStringTableRunFromAScript)
{
	ASSERT_TRUE(Load(ScriptStringsScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		FScriptRun methods = Run("TextUser", "Methods", REGT_STRING);
		EXPECT_FALSE(methods.Aborted) << EngineName(engine) << methods.Console;
		// Traced from "hello world": Mid(1, 3) gives ell, Mid(6) gives world, Left(2) gives he,
		// CharAt(4) gives o, and CharAt(-1) adds nothing. 104 is the code of h, and 2.25 prints as
		// 2.2. Replace makes aXYcaXYc; Truncate(3) then leaves aXY, and AppendFormat adds 007.
		// Filter turns the backslash and the t into one tab, so a, tab, b counts 3.
		EXPECT_STREQ(methods.String.GetChars(), "ell|world|he|o|104-x-2.2|aXYcaXYc|aXY007|3") << EngineName(engine);

		// Without a table entry the text is its own id.
		FScriptRun localized = Run("TextUser", "Localized", REGT_STRING);
		EXPECT_FALSE(localized.Aborted) << EngineName(engine) << localized.Console;
		// With the prefixed-only flag, "$PREFIXED" loses its dollar sign, while "unprefixed",
		// which has none, comes back unchanged.
		EXPECT_STREQ(localized.String.GetChars(), "PLAINID|PREFIXED|unprefixed") << EngineName(engine);
	}
}

TEST_F(ScriptStringsTest, AFormatFaultIsTheScriptsAbort)
{
	ASSERT_TRUE(Load(ScriptStringsScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// String.Format with an int for %s does not return a string; the VM aborts, and the abort
		// carries the format message and a trace that names BadFormat.
		FScriptRun run = Run("TextUser", "BadFormat", REGT_STRING);
		EXPECT_TRUE(run.Aborted) << EngineName(engine);
		EXPECT_NE(run.Console.find("string format failed. Expected a string for format %s."), std::string::npos)
		    << run.Console;
		EXPECT_NE(run.Trace.find("Called from TextUser.BadFormat"), std::string::npos) << run.Trace;
	}
}

} // namespace
