#pragma once
// Scripts compiled together with the engine archive, as a mod's are, and
// their static functions run through the frame stack the way the engine
// calls scripts, in the interpreter a test picks. An abort is caught as the
// main loop catches it, with what the console got meanwhile.

#include "../frontends/yscript/ycc_compiler_testing.h"

#include <initializer_list>
#include <string>

#include "core/i_error.h"
#include "playsim/actor_virtual.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmexec.h"
#include "support/native_records.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

// What one call of a script function gave.
struct FScriptRun
{
	int Int = 0;
	FString String;
	bool Aborted = false;
	std::string Trace;   // the "Called from" lines
	std::string Console; // what the call printed
};

// What one call of a script function with arguments gave; the values a
// call did not set keep marks no native returns by chance.
struct FScriptCall
{
	int Int = -12345;
	double Float = -12345;
	void *Pointer = reinterpret_cast<void *>(1);
	bool Aborted = false;
	std::string Console;
};

class ScriptRunTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
	}
	void TearDown() override
	{
		// The compiled functions go with the case: no class may keep them in
		// its virtual table for a later case's actors to call.
		for (PClass *cls : PClass::AllClasses)
			cls->VirtualTable.Clear();
		ForgetVirtualSlots();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		VMSelectEngine(EngineUnchecked);
		YCCCompilerTest::TearDown();
	}

	// Compiles the script after the engine archive; false with the
	// compiler's words in CompileOutput when it did not compile.
	bool Load(const std::string &script)
	{
		LoadScriptArchive(Dir, "scripts.wad", script, Error, CompileOutput);
		return Error.empty() && FScriptPosition::ErrorCounter == 0;
	}

	static VMFunction *Function(const char *classname, const char *name)
	{
		PClass *cls = PClass::FindClass(FName(classname));
		if (cls == nullptr)
			return nullptr;
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name), true));
		return func != nullptr && func->VariantList.Size() != 0 ? func->VariantList[0].Impl : nullptr;
	}

	// Calls a static function without arguments that returns an int or a
	// string (by regtype).
	FScriptRun Run(const char *classname, const char *name, int regtype = REGT_INT)
	{
		FScriptRun out;
		VMFunction *func = Function(classname, name);
		EXPECT_NE(func, nullptr) << classname << "." << name;
		if (func == nullptr)
			return out;
		VMReturn ret;
		if (regtype == REGT_STRING)
			ret.StringAt(&out.String);
		else
			ret.IntAt(&out.Int);
		out.Console = Printed([&] {
			try
			{
				GlobalVMStack.Call(func, nullptr, 0, &ret, 1);
			}
			catch (CVMAbortException &err)
			{
				out.Aborted = true;
				// As the main loop does: what no script frame printed.
				err.MaybePrintMessage();
				out.Trace = CVMAbortException::stacktrace.GetChars();
			}
		});
		EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr) << "frames left after " << name;
		return out;
	}

	// Calls a static function with the arguments, its one result read as
	// regtype (REGT_NIL for none).
	FScriptCall CallWith(const char *classname, const char *name, std::initializer_list<VMValue> args,
	    int regtype = REGT_NIL)
	{
		FScriptCall out;
		VMFunction *func = Function(classname, name);
		EXPECT_NE(func, nullptr) << classname << "." << name;
		if (func == nullptr)
			return out;
		TArray<VMValue> params;
		for (const VMValue &arg : args)
			params.Push(arg);
		VMReturn ret;
		if (regtype == REGT_INT)
			ret.IntAt(&out.Int);
		else if (regtype == REGT_FLOAT)
			ret.FloatAt(&out.Float);
		else if (regtype == REGT_POINTER)
			ret.PointerAt(&out.Pointer);
		out.Console = Printed([&] {
			try
			{
				GlobalVMStack.Call(func, params.Data(), int(params.Size()), &ret, regtype == REGT_NIL ? 0 : 1);
			}
			catch (CVMAbortException &err)
			{
				out.Aborted = true;
				err.MaybePrintMessage();
			}
		});
		EXPECT_EQ(GlobalVMStack.TopFrame(), nullptr) << "frames left after " << name;
		return out;
	}

	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string CompileOutput;
};

// Both interpreters run every script case.
constexpr EVMEngine BothEngines[] = {EngineUnchecked, EngineChecked};

inline const char *EngineName(EVMEngine engine)
{
	return engine == EngineChecked ? "checked" : "unchecked";
}

} // namespace
