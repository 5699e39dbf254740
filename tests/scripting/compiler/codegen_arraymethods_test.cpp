// Methods called on array elements and on dynamic arrays held in locals,
// compiled together with the engine archive as a mod's script is and run in
// both interpreters: the element of an engine array of records, of a
// member array and of a local array as the method's self or as a record
// passed by reference, and every method of a local dynamic array and of a
// dynamic array parameter.

#include "../vm/script_run_testing.h"

#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_calls.h"
#include "scripting/compiler/codegen_member.h"
#include "scripting/vm/vmfunction.h"
#include "codegen_body_testing.h"

namespace
{

// Each static function returns 1 when what it checks holds; anything else
// says where it went wrong.
constexpr const char *ArrayMethodsScript = R"(version "2.4"
struct ArrayMethodsCounter
{
	int n;
	int Bump(int by) { n += by; return n; }
}

struct ArrayMethodsCounters
{
	ArrayMethodsCounter inner[2];
}

class ArrayMethodsProbe
{
	ArrayMethodsCounter counters[3];
	ArrayMethodsCounters nested;
	ArrayMethodsCounter grid[2][3];

	static int GlobalElementConstantIndex()
	{
		players[1].SetLogText("first");
		return players[1].LogText == "first" && players[0].LogText == "" ? 1 : 0;
	}
	static int GlobalElementVariableIndex()
	{
		int i = 2;
		players[i].SetLogText("second");
		return players[2].LogText == "second" && players[1].LogText == "" ? 1 : 0;
	}
	static int GlobalElementReturnsValue()
	{
		int i = 3;
		return players[i].GetTeam() == players[3].GetTeam() ? 1 : 0;
	}
	static int MemberElement()
	{
		let h = new("ArrayMethodsProbe");
		h.counters[1].Bump(5);
		int i = 2;
		h.counters[i].Bump(7);
		h.counters[i].Bump(1);
		return h.counters[0].n == 0 && h.counters[1].n == 5 && h.counters[2].n == 8 ? 1 : 0;
	}
	static int LocalElement()
	{
		ArrayMethodsCounter local[2];
		local[1].Bump(4);
		int i = 0;
		local[i].Bump(6);
		return local[0].n == 6 && local[1].n == 4 ? 1 : 0;
	}
	static int NestedMemberElement()
	{
		let h = new("ArrayMethodsProbe");
		int i = 1;
		h.nested.inner[i].Bump(3);
		h.nested.inner[0].Bump(2);
		return h.nested.inner[0].n == 2 && h.nested.inner[1].n == 3 ? 1 : 0;
	}
	// The first dimension written is the innermost: grid holds 3 arrays of 2.
	static int TwoDimensionElement()
	{
		let h = new("ArrayMethodsProbe");
		int i = 2, j = 1;
		h.grid[i][j].Bump(9);
		h.grid[0][1].Bump(4);
		return h.grid[2][1].n == 9 && h.grid[0][1].n == 4 && h.grid[1][1].n == 0 ? 1 : 0;
	}
	static int LocalTwoDimensionElement()
	{
		ArrayMethodsCounter local[2][2];
		int i = 1;
		local[i][0].Bump(5);
		return local[1][0].n == 5 && local[0][0].n == 0 ? 1 : 0;
	}
	// The engine's player classes are a resizable array of records; an
	// element goes to the native by its address.
	static int EngineRecordAsArgumentConstantIndex()
	{
		return Translation.SetPlayerTranslation(9999, 0, 0, PlayerClasses[0]) ? 0 : 1;
	}
	static int EngineRecordAsArgumentVariableIndex()
	{
		int i = PlayerClasses.Size() - 1;
		return Translation.SetPlayerTranslation(9999, 0, 0, PlayerClasses[i]) ? 0 : 1;
	}
}
)";

// Fixture that saves the engine globals the scripts change, PlayerClasses and each player's
// LogText, and puts them back after each test.
class ArrayMethodsTest : public ScriptRunTest
{
protected:
	void SetUp() override
	{
		ScriptRunTest::SetUp();
		// After Clear, Reserve(2) leaves the entries that the script reaches as PlayerClasses[0]
		// and PlayerClasses[Size() - 1]. The cases expect those reads not to abort.
		SavedClasses = PlayerClasses;
		PlayerClasses.Clear();
		PlayerClasses.Reserve(2);
		// The logs are saved before they are cleared, because the scripts compare them with the
		// empty string.
		for (int i = 0; i < MAXPLAYERS; ++i)
			SavedLogs[i] = players[i].LogText;
		for (int i = 0; i < MAXPLAYERS; ++i)
			players[i].LogText = "";
	}
	// The engine state is restored before the base fixture's TearDown runs.
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; ++i)
			players[i].LogText = SavedLogs[i];
		PlayerClasses = SavedClasses;
		ScriptRunTest::TearDown();
	}

	// The list that was in place before the test, copied back in TearDown.
	TArray<FPlayerClass> SavedClasses;
	FString SavedLogs[MAXPLAYERS];
};

TEST_F(ArrayMethodsTest, MethodsOnArrayElementsCompileAndRun)
{
	// The script is compiled once. Each case is then a static function that returns 1 on success,
	// run without aborting under each interpreter.
	ASSERT_TRUE(Load(ArrayMethodsScript)) << Error << CompileOutput;
	static const char *const cases[] = {
	    "GlobalElementConstantIndex",
	    "GlobalElementVariableIndex",
	    "GlobalElementReturnsValue",
	    "MemberElement",
	    "LocalElement",
	    "NestedMemberElement",
	    "TwoDimensionElement",
	    "LocalTwoDimensionElement",
	    "EngineRecordAsArgumentConstantIndex",
	    "EngineRecordAsArgumentVariableIndex",
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const char *name : cases)
		{
			// The logs are cleared before every case. The global-element cases check that players
			// they did not touch still have an empty log, and an earlier case or engine would
			// otherwise leave text behind.
			for (int i = 0; i < MAXPLAYERS; ++i)
				players[i].LogText = "";
			FScriptRun run = Run("ArrayMethodsProbe", name);
			EXPECT_FALSE(run.Aborted) << name << " " << EngineName(engine) << run.Console;
			EXPECT_EQ(run.Int, 1) << name << " " << EngineName(engine);
		}
	}
}

// An engine record with a method, in an engine global that is a resizable
// array of such records, as the engine's player classes are.
struct ArrayMethodsRecord
{
	// The only field. Its layout must match the script record built from one int, which the test
	// asserts before it casts to this type.
	int32_t Value;
};
// Global resizable array whose address a PField uses as its offset. The node test's TearDown
// clears it.
TArray<ArrayMethodsRecord> ArrayMethodsRecords;

// The method: the record's value times 100 plus the argument.
int ArrayMethodsRecordGet(VMValue *param, TArray<VMValue> &, int numparam, VMReturn *rets, int numrets)
{
	// param[0] is self: the address of the array element that the compiled code computed.
	const auto *self = static_cast<const ArrayMethodsRecord *>(param[0].a);
	// Without a second parameter the argument counts as 0.
	const int arg = numparam > 1 ? param[1].i : 0;
	if (numrets > 0)
		rets[0].SetInt(self != nullptr ? self->Value * 100 + arg : -1);
	// Reports how many results were written: one if any were asked for, else none.
	return numrets > 0 ? 1 : 0;
}

// Clears the global records after each test, so no entries carry over into the next one.
class ArrayMethodsNodeTest : public CodegenTest
{
protected:
	// The records are cleared before the base fixture's TearDown runs.
	void TearDown() override
	{
		ArrayMethodsRecords.Clear();
		CodegenTest::TearDown();
	}
};

// The method's self is the element itself, by its address, and the index
// is checked against the array's count when the code runs.
TEST_F(ArrayMethodsNodeTest, MethodOnAnElementOfAnEngineArrayOfRecords)
{
	// A record of one int, checked against the size of the native struct, so the native's cast
	// reads Value at the right place.
	PStruct *record = NewStruct(FName("ArrayMethodsRecordType"), nullptr);
	record->AddField(FName("Value"), TypeSInt32);
	ASSERT_EQ(record->Size, sizeof(ArrayMethodsRecord));
	// Builds Get with prototype int(self pointer, int), flagged as a native read-only method, and
	// binds it to ArrayMethodsRecordGet.
	auto *func = new PFunction(record, FName("Get"));
	{
		TArray<PType *> rets, args;
		TArray<uint32_t> flags;
		TArray<FName> names;
		rets.Push(TypeSInt32);
		args.Push(NewPointer(record));
		args.Push(TypeSInt32);
		flags.Push(0);
		flags.Push(0);
		names.Push(NAME_self);
		names.Push(FName("arg"));
		func->AddVariant(NewPrototype(rets, args), flags, names,
		    new VMNativeFunction(ArrayMethodsRecordGet, FName("Get")), VFLAG_Method | VFLAG_Native | VFLAG_ReadOnly, 1);
	}
	// Adds Get to the record's symbols, so FxMemberFunctionCall can find it by name on an
	// element's type.
	record->TypeSymbols.AddSymbol(func);
	// A static native field whose type is a pointer to a resizable array of records and whose
	// offset is the address of ArrayMethodsRecords.
	auto *global = new PField(FName("ArrayMethodsRecords"), NewPointer(NewResizableArray(record)),
	    VFLAG_Static | VFLAG_Native | VFLAG_ReadOnly, reinterpret_cast<uintptr_t>(&ArrayMethodsRecords));

	struct Case
	{
		bool variable; // the index from the argument, else the constant 1
	} cases[] = {{false}, {true}};
	// Each case compiles once and then runs against different counts.
	for (const Case &c : cases)
	{
		FBody body({TypeSInt32});
		body.Ctx.Class = record;
		auto *i = body.Arg(TypeSInt32, "i");
		FxExpression *index = c.variable ? static_cast<FxExpression *>(Use(i)) : Int(1);
		TArray<FxExpression *> args = List({Int(7)});
		auto *call = new FxMemberFunctionCall(new FxArrayElement(new FxGlobalVariable(global, Here), index),
		    FName("Get"), args, Here);
		// Even the constant index 1 compiles with no message, because the array's count is unknown
		// while compiling.
		ASSERT_TRUE(body.Compile(Block({Return(call)}))) << body.Messages;
		EXPECT_EQ(body.Messages, "") << c.variable;

		// With one record, index 1 is out of bounds and aborts in both cases. With three records,
		// index 1 gives 4 * 100 + 7 = 407, and index 2 (variable case only) gives 507.
		ArrayMethodsRecords.Clear();
		ArrayMethodsRecords.Push({3});
		EXPECT_TRUE(body.Run({VMValue(1)}).Aborted) << c.variable;
		ArrayMethodsRecords.Push({4});
		ArrayMethodsRecords.Push({5});
		EXPECT_EQ(body.Run({VMValue(1)}).D, 407) << c.variable;
		if (c.variable)
		{
			EXPECT_EQ(body.Run({VMValue(2)}).D, 507);
		}
	}
	// Destroys the global field built at the start of this test.
	global->Destroy();
}

// Every method of a dynamic array, on arrays that are locals of the
// function or its parameters.
constexpr const char *ArrayMethodsLocalsScript = R"(version "2.4"
class ArrayMethodsLocals
{
	static int SizeAfterPush()
	{
		Array<int> a;
		if (a.Size() != 0) return 10;
		a.Push(1);
		return a.Size() == 1 ? 1 : 11;
	}
	static int Methods()
	{
		Array<int> a;
		a.Push(4); a.Push(5);
		if (a.Push(6) != 2 || a.Size() != 3) return 10;
		if (a.Find(5) != 1 || a.Find(9) != 3) return 11;
		a.Insert(1, 9);
		if (a[1] != 9 || a[2] != 5 || a.Size() != 4) return 12;
		a.Delete(0);
		if (a[0] != 9 || a.Size() != 3) return 13;
		if (!a.Pop() || a.Size() != 2) return 14;
		a.Resize(5);
		if (a.Size() != 5) return 15;
		if (a.Reserve(2) != 5 || a.Size() != 7) return 16;
		a.Grow(100);
		if (a.Max() < 107) return 17;
		a.ShrinkToFit();
		if (a.Max() != 7) return 18;
		a.Delete(1, 10);
		if (a.Size() != 1 || a[0] != 9) return 19;
		a.Clear();
		if (a.Size() != 0 || a.Pop()) return 20;
		int sum = 0;
		for (int i = 0; i < 3; i++) a.Push(i + 1);
		for (int i = 0; i < a.Size(); i++) sum += a[i];
		return sum == 6 ? 1 : 21;
	}
	static int CopyAndMoveBetweenLocals()
	{
		Array<int> a;
		Array<int> b;
		Array<int> c;
		a.Push(3); a.Push(4);
		b.Copy(a);
		if (b.Size() != 2 || b[1] != 4 || a.Size() != 2) return 10;
		c.Move(b);
		return b.Size() == 0 && c.Size() == 2 && c[0] == 3 ? 1 : 11;
	}
	static int Strings()
	{
		Array<String> s;
		s.Push("a"); s.Push("b");
		s[0].AppendFormat("%d", s.Size());
		if (s.Find("a2") != 0 || s.Size() != 2) return 10;
		s.Delete(0);
		return s.Size() == 1 && s[0] == "b" ? 1 : 11;
	}
	static int Floats()
	{
		Array<double> f;
		f.Push(1.5); f.Push(2.5);
		return f.Size() == 2 && f.Find(2.5) == 1 ? 1 : 0;
	}
	static int Objects()
	{
		Array<ArrayMethodsLocals> o;
		let x = new("ArrayMethodsLocals");
		o.Push(x); o.Push(null);
		return o.Size() == 2 && o.Find(x) == 0 && o.Find(null) == 1 ? 1 : 0;
	}
	// A parameter holds the caller's array: what the callee does shows.
	static int PushAndCount(Array<int> a, int value) { a.Push(value); return a.Size(); }
	static void Copied(Array<int> to, Array<int> from) { to.Copy(from); }
	static int Parameters()
	{
		Array<int> a;
		Array<int> b;
		a.Push(1);
		if (PushAndCount(a, 8) != 2 || a.Size() != 2 || a[1] != 8) return 10;
		Copied(b, a);
		return b.Size() == 2 && b[1] == 8 ? 1 : 11;
	}
	// The size of a local array is a value like any other.
	static int SizeInExpressions()
	{
		Array<int> a;
		for (int i = 0; i < 4; i++) a.Push(i);
		int last = a[a.Size() - 1];
		uint n = a.Size();
		return last == 3 && n == 4 && a.Size() * 2 == 8 ? 1 : 0;
	}
}
)";

TEST_F(ArrayMethodsTest, DynamicArrayMethodsWorkOnLocals)
{
	// Same pattern as above: every function in the script returns 1 when its checks hold and
	// another number that names the failing check.
	ASSERT_TRUE(Load(ArrayMethodsLocalsScript)) << Error << CompileOutput;
	static const char *const cases[] = {
	    "SizeAfterPush", "Methods", "CopyAndMoveBetweenLocals", "Strings", "Floats", "Objects", "Parameters",
	    "SizeInExpressions",
	};
	// Each case runs under both interpreters, one engine after the other.
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const char *name : cases)
		{
			FScriptRun run = Run("ArrayMethodsLocals", name);
			EXPECT_FALSE(run.Aborted) << name << " " << EngineName(engine) << run.Console;
			EXPECT_EQ(run.Int, 1) << name << " " << EngineName(engine);
		}
	}
}

} // namespace
