// Dynamic arrays as scripts use them, compiled against the engine archive's
// declarations and run in both interpreters: the methods of every element
// kind, and elements reached while the array grows, shrinks or moves in the
// middle of the statement that reaches them.

#include "script_run_testing.h"

namespace
{

// Each static function returns 1 when what it checks holds; anything else
// says how it went wrong.
constexpr const char *ScriptDynarrayScript = R"(version "2.4"
class ArrayHolder
{
	Array<int> arr;
	Array<String> strs;

	// Each moves the storage: 64 more elements outgrow any room left.
	int Grow() { for (int i = 0; i < 64; i++) arr.Push(100 + i); return 7; }
	int GrowZero() { Grow(); return 0; }
	void SetOut(out int x) { Grow(); x = 9; }
	void AddOut(out int x) { Grow(); x += 10; }
	int GrowStrings() { for (int i = 0; i < 64; i++) strs.Push("x"); return 3; }
	int ClearAll() { arr.Clear(); return 1; }

	static ArrayHolder Make(int count)
	{
		let h = new("ArrayHolder");
		for (int i = 0; i < count; i++) h.arr.Push(i);
		return h;
	}

	static int AssignFromGrowingCall()
	{
		let h = Make(1);
		h.arr[0] = h.Grow();
		return h.arr[0] == 7 && h.arr.Size() == 65 ? 1 : h.arr[0];
	}
	static int IndexFromGrowingCall()
	{
		let h = Make(1);
		h.arr[0] = 5;
		return h.arr[h.GrowZero()] == 5 ? 1 : 0;
	}
	static int OutArgumentThatGrows()
	{
		let h = Make(1);
		h.SetOut(h.arr[0]);
		return h.arr[0] == 9 && h.arr.Size() == 65 ? 1 : h.arr[0];
	}
	// ++ and -- before an element give the element itself, stepped first.
	static int IncrementedOutArgumentThatGrows()
	{
		let h = Make(1);
		h.arr[0] = 4;
		h.AddOut(++h.arr[0]);
		return h.arr[0] == 15 && h.arr.Size() == 65 ? 1 : h.arr[0];
	}
	static int AssignToAnIncrementFromGrowingCall()
	{
		let h = Make(1);
		h.arr[0] = 4;
		++h.arr[0] = h.Grow();
		return h.arr[0] == 7 && h.arr.Size() == 65 ? 1 : h.arr[0];
	}
	static int CompoundAssignToADecrementFromGrowingCall()
	{
		let h = Make(1);
		h.arr[0] = 4;
		--h.arr[0] += h.Grow();
		return h.arr[0] == 10 && h.arr.Size() == 65 ? 1 : h.arr[0];
	}
	static int PushInTheIndexMinusOne()
	{
		let h = Make(16);
		h.arr[h.arr.Push(0) - 1] = 5;
		return h.arr[15] == 5 && h.arr[16] == 0 && h.arr.Size() == 17 ? 1 : 0;
	}
	static int PushInTheIndex()
	{
		let h = Make(16);
		h.arr[h.arr.Push(0)] = 5;
		return h.arr[16] == 5 && h.arr.Size() == 17 ? 1 : 0;
	}
	static int CompoundAssignFromGrowingCall()
	{
		let h = Make(1);
		h.arr[0] = 10;
		h.arr[0] += h.Grow();
		return h.arr[0] == 17 ? 1 : h.arr[0];
	}
	static int StringMethodWithGrowingArgument()
	{
		let h = new("ArrayHolder");
		h.strs.Push("a");
		h.strs[0].AppendFormat("%d", h.GrowStrings());
		return h.strs[0] == "a3" && h.strs.Size() == 65 ? 1 : 0;
	}
	static int ElementGoneWhileAssigning()
	{
		let h = Make(1);
		h.arr[0] = h.ClearAll();
		return 0;
	}
}
)";

// The methods of one element kind, each once, written as a script writes
// them; T is the element type and V1 to V4 four different values of it.
constexpr const char *KindTemplate = R"(
class HolderOf_K
{
	Array<T> a;
	Array<T> b;
	Array<T> c;

	static int Methods()
	{
		SETUP
		let h = new("HolderOf_K");
		h.a.Push(V1); h.a.Push(V2);
		if (h.a.Push(V3) != 2 || h.a.Size() != 3) return 10;
		if (h.a.Find(V2) != 1 || h.a.Find(V4) != 3) return 11;
		h.a.Insert(1, V4);
		if (h.a[1] != V4 || h.a[2] != V2 || h.a.Size() != 4) return 12;
		h.a.Delete(0);
		if (h.a[0] != V4 || h.a.Size() != 3) return 13;
		if (!h.a.Pop() || h.a.Size() != 2) return 14;
		h.b.Copy(h.a);
		if (h.b.Size() != 2 || h.b[1] != V2) return 15;
		h.c.Move(h.b);
		if (h.b.Size() != 0 || h.b.Max() != 0 || h.c.Size() != 2 || h.c[0] != V4) return 16;
		h.a.Resize(5);
		if (h.a.Size() != 5) return 17;
		if (h.a.Reserve(2) != 5 || h.a.Size() != 7) return 18;
		h.a.Grow(100);
		if (h.a.Max() < 107) return 19;
		h.a.ShrinkToFit();
		if (h.a.Max() != 7) return 20;
		h.a.Delete(1, 10);
		if (h.a.Size() != 1 || h.a[0] != V4) return 21;
		h.a.Clear();
		if (h.a.Size() != 0 || h.a.Max() != 7) return 22;
		for (int i = 0; i < 3; i++) h.a.Push(V3);
		int sum = 0;
		for (int i = 0; i < h.a.Size(); i++) if (h.a[i] == V3) sum++;
		return sum == 3 ? 1 : 23;
	}
}
)";

// One element kind, whose fields replace the placeholders of KindTemplate.
struct FKind
{
	// Replaces "_K", so "HolderOf_K" becomes, for example, "HolderOfI8". The Ptr kind's element
	// type is that same generated class.
	const char *Name;
	const char *Type;
	// Script text put where SETUP stands. Only Ptr uses it, to create the four objects its values
	// name.
	const char *Setup;
	// V1 to V4 in order. They must differ, since Find(V4) must miss before V4 is inserted. The
	// String kind's "b" and "B" require Find(V2) to tell case apart.
	const char *Values[4];
};

// 300 and 100000 do not fit the next smaller integer kind.
const FKind Kinds[] = {
    {"I8", "int8", "", {"1", "-2", "3", "4"}},
    {"I16", "int16", "", {"300", "-2", "3", "4"}},
    {"I32", "int", "", {"100000", "-2", "3", "4"}},
    {"F64", "double", "", {"1.5", "-2.5", "3.5", "4.5"}},
    {"String", "String", "", {"\"a\"", "\"b\"", "\"B\"", "\"d\""}},
    {"Ptr", "HolderOfPtr", "let o1 = new(\"HolderOfPtr\"); let o2 = new(\"HolderOfPtr\"); let o3 = new(\"HolderOfPtr\"); "
                       "let o4 = new(\"HolderOfPtr\");",
        {"o1", "o2", "o3", "o4"}},
};

// Each search resumes after the text just inserted, so a replacement that itself contains from is
// not replaced again.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

std::string KindScript()
{
	// One version header covers all the generated classes.
	std::string script = "version \"2.4\"\n";
	for (const FKind &kind : Kinds)
	{
		std::string text = Replaced(KindTemplate, "_K", kind.Name);
		// Only "Array<T>" is replaced, not every T, because the template has other capital Ts, as
		// in ShrinkToFit.
		text = Replaced(text, "Array<T>", std::string("Array<") + kind.Type + ">");
		text = Replaced(text, "SETUP", kind.Setup);
		for (int i = 0; i < 4; ++i)
			text = Replaced(text, "V" + std::to_string(i + 1), kind.Values[i]);
		script += text;
	}
	return script;
}

class ScriptDynArrayTest : public ScriptRunTest
{
};

// Against the engine archive's declarations alone: no test adds a symbol.
TEST_F(ScriptDynArrayTest, EveryMethodOfEveryKindRunsFromAScript)
{
	// On a compile failure the message shows the error and the compiler's output.
	ASSERT_TRUE(Load(KindScript())) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		// Every function runs once in each engine.
		VMSelectEngine(engine);
		for (const FKind &kind : Kinds)
		{
			const std::string holder = std::string("HolderOf") + kind.Name;
			FScriptRun run = Run(holder.c_str(), "Methods");
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << kind.Name << ": " << run.Console;
			// Methods returns 1, or the code from 10 to 23 of the first check that failed.
			EXPECT_EQ(run.Int, 1) << EngineName(engine) << " " << kind.Name;
		}
	}
}

TEST_F(ScriptDynArrayTest, ElementsAreFoundAfterWhatMovesTheArray)
{
	ASSERT_TRUE(Load(ScriptDynarrayScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// Each returns 1 only when the statement reached the element in the array's current
		// storage, after Grow or Push moved it.
		for (const char *name : {"AssignFromGrowingCall", "IndexFromGrowingCall", "OutArgumentThatGrows",
		         "IncrementedOutArgumentThatGrows", "AssignToAnIncrementFromGrowingCall",
		         "CompoundAssignToADecrementFromGrowingCall", "PushInTheIndexMinusOne", "PushInTheIndex",
		         "CompoundAssignFromGrowingCall", "StringMethodWithGrowingArgument"})
		{
			FScriptRun run = Run("ArrayHolder", name);
			EXPECT_FALSE(run.Aborted) << EngineName(engine) << " " << name << ": " << run.Console;
			EXPECT_EQ(run.Int, 1) << EngineName(engine) << " " << name;
		}
	}
}

// A source that empties the array leaves no element to store into: the
// bound is tested after the source ran.
TEST_F(ScriptDynArrayTest, StoringIntoAnElementTheSourceRemovedAborts)
{
	ASSERT_TRUE(Load(ScriptDynarrayScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		FScriptRun run = Run("ArrayHolder", "ElementGoneWhileAssigning");
		EXPECT_TRUE(run.Aborted) << EngineName(engine);
		EXPECT_NE(run.Console.find("array access out of bounds."), std::string::npos) << run.Console;
		// The message reports Max.index 0, the size after ClearAll emptied the array, against the
		// stored-to index 0.
		EXPECT_NE(run.Console.find("Max.index = 0, current index = 0"), std::string::npos) << run.Console;
	}
}

} // namespace
