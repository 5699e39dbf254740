// The script compile driver: implicit arguments, unnamed and damage
// functions, member function lookup with its access rules, the source
// positions of states, and LoadActors with its class checks.

#include <gmock/gmock.h>

#include "../compiler/codegen_testing.h"
#include "actors/info.h"
#include "actors/states.h"
#include "objects/symbols.h"
#include "platform/d_main.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"

namespace
{

class CompileDriverTest : public CodegenTest
{
protected:
	void SetUp() override
	{
		CodegenTest::SetUp();
		SavedHooks = ScriptCompileHooks;
		// Only the classes a test makes are checked: the engine's own get
		// their defaults from start-up, which a test program skips.
		SavedClasses = std::move(PClassActor::AllActorClasses);
	}
	void TearDown() override
	{
		ScriptCompileHooks = SavedHooks;
		PClassActor::AllActorClasses = std::move(SavedClasses);
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		PClass::bVMOperational = false;
		FScriptPosition::StrictErrors = false;
		CodegenTest::TearDown();
	}
	FScriptCompileHooks SavedHooks;
	TArray<PClassActor *> SavedClasses;
};

VersionInfo FBodyVersion()
{
	VersionInfo ver;
	ver = "4.0.0";
	return ver;
}

// Runs LoadActors to its fatal error; returns the error's text, and what was
// printed through printed.
std::string LoadActorsError(std::string &printed)
{
	std::string error = "no error";
	testing::internal::CaptureStdout();
	try
	{
		LoadActors();
	}
	catch (const CRecoverableError &err)
	{
		error = err.GetMessage();
	}
	printed = testing::internal::GetCapturedStdout();
	return error;
}

PType *StateInfo()
{
	return NewPointer(NewNativeStruct(FName("FStateParamInfo"), nullptr));
}

TEST_F(CompileDriverTest, ImplicitArguments)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	PClass *actor = PClass::FindClass(FName("Actor"));
	ASSERT_NE(actor, nullptr);
	struct Case
	{
		const char *What;
		uint32_t FuncFlags;
		int UseFlags;
		std::vector<PType *> Types;
		std::vector<const char *> Names;
	};
	const Case cases[] = {
	    {"static", 0, 0, {TypeSInt32}, {"first"}},
	    {"method", VFLAG_Method, 0, {TypeSInt32, NewPointer(cls)}, {"first", "self"}},
	    {"read-only method", VFLAG_Method | VFLAG_ReadOnly, 0, {TypeSInt32, NewPointer(cls, true)},
	        {"first", "self"}},
	    {"actor action", VFLAG_Method | VFLAG_Action, SUF_ACTOR,
	        {TypeSInt32, NewPointer(cls), NewPointer(cls), StateInfo()}, {"first", "self", "invoker", "stateinfo"}},
	    {"weapon action", VFLAG_Method | VFLAG_Action, SUF_WEAPON | SUF_ITEM,
	        {NewPointer(actor), TypeSInt32, NewPointer(cls), StateInfo()}, {"self", "first", "invoker", "stateinfo"}},
	    {"read-only item action: invoker stays writable", VFLAG_Method | VFLAG_Action | VFLAG_ReadOnly, SUF_ITEM,
	        {NewPointer(actor), TypeSInt32, NewPointer(cls), StateInfo()}, {"self", "first", "invoker", "stateinfo"}},
	};
	for (const Case &c : cases)
	{
		// An argument already there shows where the implicit ones go.
		TArray<PType *> types;
		TArray<uint32_t> flags;
		TArray<FName> names;
		types.Push(TypeSInt32);
		flags.Push(0);
		names.Push(FName("first"));
		SetImplicitArgs(&types, &flags, &names, cls, c.FuncFlags, c.UseFlags);
		ASSERT_EQ(types.Size(), c.Types.size()) << c.What;
		for (unsigned i = 0; i < types.Size(); ++i)
		{
			EXPECT_EQ(types[i], c.Types[i]) << c.What << " " << i;
			EXPECT_EQ(names[i], FName(c.Names[i])) << c.What << " " << i;
			EXPECT_EQ(flags[i], names[i] == FName("first") ? 0u : 0x1010u) << c.What << " " << i;
		}
	}
	// Null arrays are skipped.
	TArray<FName> names;
	SetImplicitArgs(nullptr, nullptr, &names, cls, VFLAG_Method | VFLAG_Action, 0);
	EXPECT_EQ(names.Size(), 3u);
}

TEST_F(CompileDriverTest, AnonymousFunctions)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	struct Case
	{
		int UseFlags;
		uint32_t Flags;
		unsigned Args;
	};
	for (const Case c : {Case{0, 0x200002, 1}, Case{SUF_ACTOR, 0x200002, 1}, Case{SUF_OVERLAY, 0x200006, 3},
	         Case{SUF_WEAPON, 0x200006, 3}, Case{SUF_ITEM, 0x200006, 3}})
	{
		PFunction *func = CreateAnonymousFunction(cls, TypeFloat64, c.UseFlags);
		EXPECT_EQ(func->Ident, FName(NAME_None));
		ASSERT_EQ(func->VariantList.Size(), 1u);
		const PFunction::Variant &v = func->VariantList[0];
		EXPECT_EQ(v.VariantFlags, c.Flags) << c.UseFlags;
		EXPECT_EQ(v.UsageFlags, uint32_t(c.UseFlags));
		EXPECT_EQ(v.Impl, nullptr);
		ASSERT_EQ(v.Prototype->RetTypes.Size(), 1u);
		EXPECT_EQ(v.Prototype->RetTypes[0], TypeFloat64);
		EXPECT_EQ(v.Prototype->ArgTypes.Size(), c.Args);
	}
	PFunction *untyped = CreateAnonymousFunction(cls, nullptr, 0);
	EXPECT_EQ(untyped->VariantList[0].Prototype->RetTypes[0], TypeError);
}

// A struct with member functions of the given flags.
PFunction *AddMember(PStruct *owner, const char *name, uint32_t flags)
{
	auto *func = new PFunction(owner, FName(name));
	TArray<uint32_t> argflags;
	TArray<FName> argnames;
	func->AddVariant(NewPrototype({}, {}), argflags, argnames, nullptr, flags, 0);
	owner->TypeSymbols.AddSymbol(func);
	return func;
}

TEST_F(CompileDriverTest, MemberFunctionAccess)
{
	auto *owner = NewStruct(FName("DriverOwner"), nullptr);
	auto *other = NewStruct(FName("DriverOther"), nullptr);
	PFunction *open = AddMember(owner, "DriverOpen", 0);
	PFunction *hidden = AddMember(owner, "DriverHidden", VFLAG_Private);
	AddMember(owner, "DriverGuarded", VFLAG_Protected);
	PFunction *old = AddMember(owner, "DriverOld", VFLAG_Deprecated);
	owner->AddField(FName("DriverValue"), TypeSInt32);

	struct Case
	{
		const char *Name;
		PStruct *Caller;
		PFunction *Result;
		const char *Message; // "" none
	};
	const Case cases[] = {
	    {"DriverOpen", other, open, ""},
	    {"DriverMissing", other, nullptr, ""},
	    {"ACS_NamedExecuteWithResult", owner, nullptr, ""},
	    {"DriverValue", other, nullptr, "DriverValue is not a member function of DriverOwner"},
	    {"DriverHidden", owner, hidden, ""},
	    {"DriverHidden", other, hidden, "DriverHidden is declared private and not accessible"},
	    {"DriverGuarded", other, nullptr, "DriverGuarded is declared protected and not accessible"},
	    {"DriverOld", other, old, "Call to deprecated function DriverOld"},
	};
	for (const Case &c : cases)
	{
		FScriptPosition pos(FString("calls.ys"), 7);
		bool error = false;
		PFunction *found = nullptr;
		const std::string printed =
		    Printed([&] { found = FindClassMemberFunction(owner, c.Caller, FName(c.Name), pos, &error); });
		EXPECT_EQ(found, c.Result) << c.Name;
		if (*c.Message == 0)
			EXPECT_EQ(printed, "") << c.Name;
		else
			EXPECT_THAT(printed, testing::HasSubstr(c.Message)) << c.Name;
		EXPECT_FALSE(error);
	}
	EXPECT_EQ(FScriptPosition::ErrorCounter, 3);
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);
}

TEST_F(CompileDriverTest, ProtectedFunctionsOfAnAncestorClass)
{
	PClass *base = RUNTIME_CLASS(DObject);
	PClass *derived = RUNTIME_CLASS(DTestNode);
	PFunction *inBase = AddMember(base, "DriverBaseGuarded", VFLAG_Protected);
	PFunction *inDerived = AddMember(derived, "DriverDerivedGuarded", VFLAG_Protected);
	FScriptPosition pos(FString("calls.ys"), 7);
	EXPECT_EQ(Printed([&] {
		EXPECT_EQ(FindClassMemberFunction(derived, derived, FName("DriverBaseGuarded"), pos, nullptr), inBase);
	}),
	    "");
	// From a class that does not descend from the owner: refused.
	EXPECT_THAT(Printed([&] {
		EXPECT_EQ(FindClassMemberFunction(derived, base, FName("DriverDerivedGuarded"), pos, nullptr), nullptr);
	}),
	    testing::HasSubstr("DriverDerivedGuarded is declared protected and not accessible"));
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	base->TypeSymbols.RemoveSymbol(inBase);
	derived->TypeSymbols.RemoveSymbol(inDerived);
}

TEST_F(CompileDriverTest, DamageFunctions)
{
	static VMFunction *slot;
	static int calls;
	slot = reinterpret_cast<VMFunction *>(uintptr_t(1));
	calls = 0;
	ScriptCompileHooks.SetDamageFunction = [](AActor *, VMFunction *func) {
		slot = func;
		calls++;
	};
	PClass *cls = RUNTIME_CLASS(DTestNode);
	CreateDamageFunction(nullptr, FBodyVersion(), cls, nullptr, new FxConstant(4.0, Here), true, -1);
	ASSERT_NE(slot, nullptr);
	auto *func = static_cast<VMScriptFunction *>(slot);
	EXPECT_EQ(func->PrintableName, FString("TestNode.DamageFunction"));
	EXPECT_EQ(func->ImplicitArgs, 1);
	EXPECT_EQ(FunctionBuildList.Size(), 1u);
	EXPECT_EQ(Printed([] { FunctionBuildList.Build(); }), "");
	EXPECT_EQ(RunBoth(func, {VMValue(static_cast<DObject *>(nullptr))}, REGT_INT).D, 4);

	CreateDamageFunction(nullptr, FBodyVersion(), cls, nullptr, nullptr, true, -1);
	EXPECT_EQ(slot, nullptr);
	EXPECT_EQ(calls, 2);
	EXPECT_EQ(FunctionBuildList.Size(), 0u);
}

TEST_F(CompileDriverTest, StateSourcesUntilLoadActorsEnds)
{
	FState states[3];
	TArray<FScriptPosition> positions;
	positions.Push(FScriptPosition(FString("a.txt"), 10));
	positions.Push(FScriptPosition(FString("a.txt"), 11));
	SaveStateSourceLines(&states[0], positions);
	TArray<FScriptPosition> again;
	again.Push(FScriptPosition(FString("b.txt"), 4));
	SaveStateSourceLines(&states[1], again);

	EXPECT_STREQ(GetStateSource(&states[0]).ScriptFile.GetChars(), "a.txt");
	EXPECT_EQ(GetStateSource(&states[0]).Line, 10);
	EXPECT_STREQ(GetStateSource(&states[1]).ScriptFile.GetChars(), "b.txt");
	EXPECT_EQ(GetStateSource(&states[1]).Line, 4);
	EXPECT_STREQ(GetStateSource(&states[2]).ScriptFile.GetChars(), "unknown file");
	EXPECT_EQ(GetStateSource(&states[2]).Line, 0);

	batchrun = true;
	LoadActors();
	batchrun = false;
	EXPECT_STREQ(GetStateSource(&states[0]).ScriptFile.GetChars(), "unknown file");
	EXPECT_EQ(GetStateSource(&states[0]).Line, 0);
}

TEST_F(CompileDriverTest, LoadActorsRunsTheFrontEndsInOrder)
{
	static std::string log;
	log.clear();
	ScriptCompileHooks.ParseScripts = [] { log += FScriptPosition::StrictErrors ? "Y(strict)" : "Y"; };
	ScriptCompileHooks.ParseAllDecorate = [] { log += FScriptPosition::StrictErrors ? " D(strict)" : " D"; };
	FScriptPosition::WarnCounter = 5;
	const std::string printed = Printed([] { LoadActors(); });
	EXPECT_EQ(log, "Y(strict) D");
	EXPECT_THAT(printed, testing::MatchesRegex("script parsing took [0-9]+\\.[0-9][0-9] ms\n"));
	EXPECT_TRUE(PClass::bVMOperational);
	EXPECT_EQ(FScriptPosition::WarnCounter, 0);

	// Batch mode: nothing at all.
	PClass::bVMOperational = false;
	batchrun = true;
	EXPECT_EQ(Printed([] { LoadActors(); }), "");
	batchrun = false;
	EXPECT_TRUE(PClass::bVMOperational);
}

TEST_F(CompileDriverTest, CompileErrorsStopStartUp)
{
	ScriptCompileHooks.ParseScripts = [] { FScriptPosition(FString("a.ys"), 1).Message(MSGSEV_Error, "one"); };
	ScriptCompileHooks.ParseAllDecorate = [] { FScriptPosition(FString("b.txt"), 2).Message(MSGSEV_Error, "two"); };
	std::string printed;
	EXPECT_EQ(LoadActorsError(printed), "2 errors while parsing DECORATE scripts");
	EXPECT_THAT(printed, testing::HasSubstr("one"));
	EXPECT_THAT(printed, testing::HasSubstr("two"));
	EXPECT_FALSE(PClass::bVMOperational);
}

TEST_F(CompileDriverTest, PlaceholderClasses)
{
	PClass *actor = PClass::FindClass(FName("Actor"));
	ASSERT_NE(actor, nullptr);
	auto *optional = new PClassActor();
	optional->TypeIdent = FName("OptionalThing");
	optional->Size = ~uint32_t(0);
	optional->ObjFlags |= ObjTransient;
	const std::string printed = Printed([] { LoadActors(); });
	// Standard output drops the colour escape.
	EXPECT_THAT(printed, testing::StartsWith("Class OptionalThing referenced but not defined\n"));
	EXPECT_EQ(optional->Size, actor->Size);
	EXPECT_EQ(optional->Parent, actor);
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);

	// Repaired, it is an actor class without defaults; the next check is
	// about another class only.
	PClassActor::AllActorClasses.Delete(PClassActor::AllActorClasses.Find(optional));
	auto *missing = new PClassActor();
	missing->TypeIdent = FName("MissingThing");
	missing->Size = ~uint32_t(0);
	PClass::bVMOperational = false;
	std::string failed;
	EXPECT_EQ(LoadActorsError(failed), "1 errors during actor postprocessing");
	EXPECT_EQ(failed, "Class MissingThing referenced but not defined\n");
	EXPECT_EQ(missing->Size, ~uint32_t(0));
	EXPECT_FALSE(PClass::bVMOperational);
}

} // namespace
