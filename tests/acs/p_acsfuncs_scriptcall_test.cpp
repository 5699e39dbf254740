// Calls of static script functions from compiled scripts: the classes are
// compiled from script text onto the engine archive's classes, and each
// call converts the script's numbers by the declared parameter types.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "acs/p_acs.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "objects/dthinker.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

constexpr const char *CallScript = "version \"2.4\"\n"
                                   "class ACSCallee : Object\n"
                                   "{\n"
                                   "\tstatic double Scale(int a, double b = 2.0) { return a * b; }\n"
                                   "\tstatic double Strict(int a, double b) { return a * b; }\n"
                                   "\tstatic string Echo(string s) { return s; }\n"
                                   "\tstatic Name Naming(Name n) { return n; }\n"
                                   "\tstatic bool Truth(bool b) { return b; }\n"
                                   "\tstatic int Count(int a, int b, color c) { return a - b + c; }\n"
                                   "\tstatic void Nothing(int a) { }\n"
                                   "\tint Method() { return 5; }\n"
                                   "\tstatic int Typed(Object o) { return 1; }\n"
                                   "\tint Field;\n"
                                   "}\n"
                                   "class ACSCalleeChild : ACSCallee\n"
                                   "{\n"
                                   "}\n";

class ACSScriptCallTest : public ACSTest
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ScriptedClasses.Compile(ScriptDir, "callee.wad", CallScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
	}

	void TearDown() override
	{
		DThinker::DestroyAllThinkers();
		ACSTest::TearDown();
	}

	static int Handle(const char *text) { return GlobalACSStrings.AddString(text); }

	// The call with the class and function names first, from a started
	// script.
	int Call(const char *cls, const char *func, std::vector<int32_t> args)
	{
		if (Script == nullptr)
		{
			AcsAssembler acs(AcsAssembler::Header::Enhanced);
			acs.Label("one").Op(56).Int(1).Op(1);
			acs.Script(1, 0, 0, "one");
			EXPECT_NE(LoadBehavior(acs.Build()), nullptr);
			EXPECT_NE(P_StartScript(nullptr, nullptr, 1, nullptr, nullptr, 0, 0), 0);
			Script = *DACSThinker::Active()->RunningScripts.CheckKey(1);
		}
		args.insert(args.begin(), {Handle(cls), Handle(func)});
		return Script->CallFunction(int(args.size()), 210, args.data());
	}

	// The error message of the call, or "" when it raised none.
	std::string CallError(const char *cls, const char *func, std::vector<int32_t> args)
	{
		try
		{
			Call(cls, func, std::move(args));
		}
		catch (const CRecoverableError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir ScriptDir;
	std::string Error, Printed;
	DLevelScript *Script = nullptr;
};

TEST_F(ACSScriptCallTest, ParametersAndResultsConvertByTheirTypes)
{
	// An optional parameter may be left out; a double comes back as fixed.
	EXPECT_EQ(Call("ACSCallee", "Scale", {3}), FloatToFixed(6));
	EXPECT_EQ(Call("ACSCallee", "Scale", {3, FloatToFixed(0.5)}), FloatToFixed(1.5));
	EXPECT_EQ(Call("ACSCallee", "Strict", {-2, FloatToFixed(1.25)}), FloatToFixed(-2.5));
	// Found through the parent's symbols.
	EXPECT_EQ(Call("ACSCalleeChild", "Scale", {5}), FloatToFixed(10));
	// Strings in and out as pool handles; a handle without text is "".
	const int echoed = Call("ACSCallee", "Echo", {Handle("hello")});
	EXPECT_EQ(PoolText(echoed), "hello");
	EXPECT_EQ(Call("ACSCallee", "Echo", {Handle("hello")}), echoed) << "an equal pool string is reused";
	EXPECT_EQ(PoolText(Call("ACSCallee", "Echo", {0x7FFFF00})), "");
	EXPECT_EQ(PoolText(Call("ACSCallee", "Naming", {Handle("Zeta")})), "Zeta");
	EXPECT_EQ(Call("ACSCallee", "Truth", {-7}), 1);
	EXPECT_EQ(Call("ACSCallee", "Truth", {0}), 0);
	EXPECT_EQ(Call("ACSCallee", "Count", {10, 3, 0x100}), 10 - 3 + 0x100);
	EXPECT_EQ(Call("ACSCallee", "Nothing", {1}), 0);
	// Fewer than two arguments: nothing is called.
	int32_t one = Handle("ACSCallee");
	ASSERT_NE(Script, nullptr);
	EXPECT_EQ(Script->CallFunction(1, 210, &one), 0);
	EXPECT_EQ(Script->CallFunction(0, 210, &one), 0);
}

struct CallErrorCase
{
	const char *Class;
	const char *Function;
	std::vector<int32_t> Args;
	const char *Message;
};

TEST_F(ACSScriptCallTest, MistakesAreErrorsNamingTheCall)
{
	const CallErrorCase cases[] = {
	    {"ACSNoSuchClassAnywhere", "Scale", {1}, "ACS call to unknown class in script function ACSNoSuchClassAnywhere.Scale"},
	    {"ACSCallee", "NoSuchFunctionHere", {1}, "ACS call to unknown script function ACSCallee.NoSuchFunctionHere"},
	    {"ACSCallee", "Field", {1}, "ACS call to unknown script function ACSCallee.Field"},
	    {"ACSCallee", "Method", {}, "ACS call to non-static script function ACSCallee.Method"},
	    {"ACSCallee", "Scale", {1, 2, 3}, "Too many parameters in call to ACSCallee.Scale"},
	    {"ACSCallee", "Strict", {1}, "Insufficient parameters in call to ACSCallee.Strict"},
	    {"ACSCallee", "Count", {}, "Insufficient parameters in call to ACSCallee.Count"},
	};
	for (const CallErrorCase &c : cases)
		EXPECT_EQ(CallError(c.Class, c.Function, c.Args), c.Message) << c.Class << "." << c.Function;
	const std::string typed = CallError("ACSCallee", "Typed", {0});
	EXPECT_EQ(typed.rfind("Invalid type ", 0), 0u) << typed;
	EXPECT_NE(typed.find(" in call to ACSCallee.Typed"), std::string::npos) << typed;
	// No class name was created by the lookup of a missing class.
	EXPECT_EQ(FName("ACSNoSuchClassAnywhere", true), NAME_None);
}

} // namespace
