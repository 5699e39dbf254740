// What every object shows scripts, declared by the engine archive's Object
// and read from a script in both interpreters.

#include "script_run_testing.h"

namespace
{

constexpr const char *ScriptObjectScript = R"(version "2.4"
class Watcher
{
	static bool Gone(Object o) { return o.bDestroyed; }
	static int DestroyedBySelf()
	{
		let w = new("Watcher");
		if (w.bDestroyed || w.GetClassName() != 'Watcher') return 0;
		w.Destroy();
		return w.bDestroyed ? 1 : 2;
	}
	static int Angles() { return Object.BAM(90.0) == 1073741824 && BAM(-90.0) == -1073741824 ? 1 : 0; }
}
)";

class ScriptObjectTest : public ScriptRunTest
{
};

// The field is the destroyed bit of the object flag word, as the object
// code sets it.
TEST_F(ScriptObjectTest, DestroyedIsTheFlagWordsBit)
{
	ASSERT_TRUE(Load(ScriptObjectScript)) << Error << CompileOutput;
	VMFunction *gone = Function("Watcher", "Gone");
	ASSERT_NE(gone, nullptr);
	DObject *obj = RUNTIME_CLASS(DObject)->CreateNew();
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (bool destroyed : {false, true, false})
		{
			if (destroyed)
				obj->ObjFlags |= ObjDestroyed;
			else
				obj->ObjFlags &= ~uint32_t(ObjDestroyed);
			VMValue param(obj);
			int result = -1;
			VMReturn ret;
			ret.IntAt(&result);
			EXPECT_EQ(GlobalVMStack.Call(gone, &param, 1, &ret, 1), 1);
			EXPECT_EQ(result, destroyed ? 1 : 0) << EngineName(engine);
		}
	}
	obj->Destroy();
}

TEST_F(ScriptObjectTest, ObjectNativesRunFromAScript)
{
	ASSERT_TRUE(Load(ScriptObjectScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const char *name : {"DestroyedBySelf", "Angles"})
		{
			FScriptRun run = Run("Watcher", name);
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << name << run.Console;
			EXPECT_EQ(run.Int, 1) << EngineName(engine) << " " << name;
		}
	}
}

} // namespace
