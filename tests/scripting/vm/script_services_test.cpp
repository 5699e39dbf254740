// Engine services that the engine archive declares, called from a script
// compiled with it, in both interpreters: the lump directory, console
// variables, the console, textures and the thinker walk.

#include "script_run_testing.h"

namespace
{

constexpr const char *Script = R"(version "2.4"
class ServiceProbe
{
	static int Lumps()
	{
		return Wads.CheckNumForName("YSCRIPT", 0) >= 0 && Wads.CheckNumForName("NOSUCHLUMP", 0) == -1 ? 1 : 0;
	}
	static int UnknownVariable() { return CVar.FindCVar('no_such_variable') == null ? 1 : 0; }
	static int Print()
	{
		Console.Printf("probe %d %s", 7, "done");
		return 1;
	}
	static int NoTexture()
	{
		Vector2 size = TexMan.GetScaledSize(-1);
		int width = TexMan.GetSize(-1);
		return size.x == -1 && size.y == -1 && width == -1 && TexMan.CheckForTexture("", 0) == -1 ? 1 : 0;
	}
	static int NoThinkers() { return ThinkerIterator.Create("Actor").Next() == null ? 1 : 0; }
}
)";

class ScriptServicesTest : public ScriptRunTest
{
};

TEST_F(ScriptServicesTest, DeclaredServicesRunFromAScript)
{
	ASSERT_TRUE(Load(Script)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const char *name : {"Lumps", "UnknownVariable", "Print", "NoTexture", "NoThinkers"})
		{
			FScriptRun run = Run("ServiceProbe", name);
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << name << run.Console;
			EXPECT_EQ(run.Int, 1) << EngineName(engine) << " " << name;
			if (std::string(name) == "Print")
			{
				EXPECT_NE(run.Console.find("probe 7 done\n"), std::string::npos) << run.Console;
			}
		}
	}
}

} // namespace
