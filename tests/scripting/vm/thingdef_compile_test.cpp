// The script compile driver: implicit arguments, unnamed and damage
// functions, member function lookup with its access rules, the source
// positions of states, and LoadActors with its class checks.

#include <gmock/gmock.h>

#include <cstring>
#include <map>

#include "../compiler/codegen_testing.h"
#include "actors/info.h"
#include "actors/states.h"
#include "core/m_alloc.h"
#include "objects/symbols.h"
#include "program/d_main.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"

namespace
{

// Each case runs on an empty actor class list and the saved compile hooks. TearDown puts both
// back, drops the classes the case made and clears the VM state, so no case sees another's
// classes, functions or flags.
class CompileDriverTest : public CodegenTest
{
protected:
	void SetUp() override
	{
		CodegenTest::SetUp();
		SavedHooks = FoundationImports.ScriptCompile;
		// Only the classes a test makes are checked: the engine's own get
		// their defaults from start-up, which a test program skips.
		SavedClasses = std::move(PClassActor::AllActorClasses);
		// Marks where this case's classes begin in the list of all classes, for TearDown's loop.
		ClassesBefore = PClass::AllClasses.Size();
	}
	void TearDown() override
	{
		FoundationImports.ScriptCompile = SavedHooks;
		PClassActor::AllActorClasses = std::move(SavedClasses);
		// A descriptor a case made bare, outside the type table, belongs to
		// the collector, which frees it below: the list of all classes lets
		// go of it first, or the next shutdown of the class system would
		// walk into freed memory.
		for (unsigned i = PClass::AllClasses.Size(); i-- > ClassesBefore;)
		{
			PClass *cls = PClass::AllClasses[i];
			if (PClass::FindClass(cls->TypeIdent) != cls)
				PClass::AllClasses.Delete(i);
		}
		// Each native function record's VM pointer is set to null before the next line destroys
		// the VM functions, so no record is left pointing at one of them.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		PClass::bVMOperational = false;
		// LoadActors parses scripts with strict errors on. Resetting the flag here keeps a case
		// that stopped inside it from passing strictness on.
		FScriptPosition::StrictErrors = false;
		CodegenTest::TearDown();
	}
	FScriptCompileImports SavedHooks;
	TArray<PClassActor *> SavedClasses;
	unsigned ClassesBefore = 0;
};

// The language version under which the damage function bodies are compiled.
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
	// Stays "no error" when LoadActors returns normally; several cases compare against exactly
	// that text.
	std::string error = "no error";
	// LoadActors reports through standard output, so the output is captured for the caller to
	// match.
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
	// The type of the implicit stateinfo argument of an action function: a pointer to the native
	// FStateParamInfo struct.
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
	// A plain method gets self, and a read-only one gets a read-only self. An actor action appends
	// self, invoker and stateinfo after the explicit argument. Weapon and item actions instead put
	// self, typed as Actor, in front of it, and the invoker keeps the owning class's type. The
	// invoker stays writable even for a read-only action.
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
			// The explicit argument keeps its flags of 0, and every implicit argument gets 0x1010.
			EXPECT_EQ(flags[i], names[i] == FName("first") ? 0u : 0x1010u) << c.What << " " << i;
		}
	}
	// Null arrays are skipped.
	TArray<FName> names;
	// With only a names array given, an action method with no use flags still adds its three
	// implicit names: self, invoker and stateinfo.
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
	// With no use flags, or with actor use alone, the function takes one argument. Overlay, weapon
	// and item use give three arguments, and the variant flags differ by 4.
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
	// Without a return type, the single return type is TypeError.
	PFunction *untyped = CreateAnonymousFunction(cls, nullptr, 0);
	EXPECT_EQ(untyped->VariantList[0].Prototype->RetTypes[0], TypeError);
}

// A struct with member functions of the given flags.
PFunction *AddMember(PStruct *owner, const char *name, uint32_t flags)
{
	// The function gets one variant with an empty prototype and the given flags, and goes into the
	// owner's symbol table, where FindClassMemberFunction looks it up.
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
	// A missing name, and ACS_NamedExecuteWithResult, come back null with no message. A field is
	// refused with an error. A private function is found from its owner; from another struct it is
	// still returned, but with an error. A protected function from outside comes back null with an
	// error. A deprecated function is returned with a warning.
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
		// The error out-parameter stays false in every case; the problems show only in the printed
		// messages and the counters.
		EXPECT_FALSE(error);
	}
	// Three errors (field, private, protected) and one warning (deprecated).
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
		// The caller descends from the owner of the protected function, so the call resolves with
		// nothing printed.
		EXPECT_EQ(FindClassMemberFunction(derived, derived, FName("DriverBaseGuarded"), pos, nullptr), inBase);
	}),
	    "");
	// From a class that does not descend from the owner: refused.
	EXPECT_THAT(Printed([&] {
		EXPECT_EQ(FindClassMemberFunction(derived, base, FName("DriverDerivedGuarded"), pos, nullptr), nullptr);
	}),
	    testing::HasSubstr("DriverDerivedGuarded is declared protected and not accessible"));
	// Only the refused lookup counts as an error.
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	// DObject and DTestNode are shared runtime classes that outlive the case, so the added symbols
	// are taken out again.
	base->TypeSymbols.RemoveSymbol(inBase);
	derived->TypeSymbols.RemoveSymbol(inDerived);
}

TEST_F(CompileDriverTest, DamageFunctions)
{
	// These are statics, so the hook, a lambda without captures, can reach them. slot starts as a
	// non-null mark, so the later null check shows that the hook itself wrote the null.
	static VMFunction *slot;
	static int calls;
	slot = reinterpret_cast<VMFunction *>(uintptr_t(1));
	calls = 0;
	FoundationImports.ScriptCompile.SetDamageFunction = [](AActor *, VMFunction *func) {
		slot = func;
		calls++;
	};
	PClass *cls = RUNTIME_CLASS(DTestNode);
	// A constant body of 4.0 becomes TestNode.DamageFunction with one implicit argument, queued in
	// the build list. Building prints nothing, and run with a null self it returns 4.
	CreateDamageFunction(nullptr, FBodyVersion(), cls, nullptr, new FxConstant(4.0, Here), true, -1);
	ASSERT_NE(slot, nullptr);
	auto *func = static_cast<VMScriptFunction *>(slot);
	EXPECT_EQ(func->PrintableName, FString("TestNode.DamageFunction"));
	EXPECT_EQ(func->ImplicitArgs, 1);
	EXPECT_EQ(FunctionBuildList.Size(), 1u);
	EXPECT_EQ(Printed([] { FunctionBuildList.Build(); }), "");
	EXPECT_EQ(RunBoth(func, {VMValue(static_cast<DObject *>(nullptr))}, REGT_INT).D, 4);

	// With no body, the hook still runs, now with null, and the build list holds nothing
	// afterwards.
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

	// Even in batch mode, LoadActors drops the saved source positions when it ends.
	batchrun = true;
	LoadActors();
	batchrun = false;
	EXPECT_STREQ(GetStateSource(&states[0]).ScriptFile.GetChars(), "unknown file");
	EXPECT_EQ(GetStateSource(&states[0]).Line, 0);
}

TEST_F(CompileDriverTest, LoadActorsStopsWithoutTheActorCodesStateReaders)
{
	// Runs in a child process. With the label visitor unset, LoadActors ends the program with code
	// 255 and names the missing hook.
	EXPECT_EXIT(
	    {
		    FoundationImports.ActorState.VisitLabel = nullptr;
		    LoadActors();
	    },
	    testing::ExitedWithCode(255), "^FoundationImports.ActorState\\.VisitLabel is not set");
}

TEST_F(CompileDriverTest, LoadActorsRunsTheFrontEndsInOrder)
{
	static std::string log;
	log.clear();
	// The hooks log their order and the strict flag: scripts are parsed first with strict errors,
	// and Decorate after them without.
	FoundationImports.ScriptCompile.ParseScripts = [] { log += FScriptPosition::StrictErrors ? "Y(strict)" : "Y"; };
	FoundationImports.ScriptCompile.ParseAllDecorate = [] { log += FScriptPosition::StrictErrors ? " D(strict)" : " D"; };
	// A warning count left over from before is reset to 0 by LoadActors.
	FScriptPosition::WarnCounter = 5;
	const std::string printed = Printed([] { LoadActors(); });
	EXPECT_EQ(log, "Y(strict) D");
	EXPECT_THAT(printed, testing::MatchesRegex("script parsing took [0-9]+\\.[0-9][0-9] ms\n"));
	EXPECT_TRUE(PClass::bVMOperational);
	EXPECT_EQ(FScriptPosition::WarnCounter, 0);

	// Batch mode: nothing at all.
	PClass::bVMOperational = false;
	batchrun = true;
	// Batch mode prints not even the timing line, yet the VM is still marked operational.
	EXPECT_EQ(Printed([] { LoadActors(); }), "");
	batchrun = false;
	EXPECT_TRUE(PClass::bVMOperational);
}

TEST_F(CompileDriverTest, CompileErrorsStopStartUp)
{
	// Each front end reports one error. LoadActors prints both, throws a recoverable error with
	// their count, and leaves the VM off.
	FoundationImports.ScriptCompile.ParseScripts = [] { FScriptPosition(FString("a.ys"), 1).Message(MSGSEV_Error, "one"); };
	FoundationImports.ScriptCompile.ParseAllDecorate = [] { FScriptPosition(FString("b.txt"), 2).Message(MSGSEV_Error, "two"); };
	std::string printed;
	EXPECT_EQ(LoadActorsError(printed), "2 errors while parsing DECORATE scripts");
	EXPECT_THAT(printed, testing::HasSubstr("one"));
	EXPECT_THAT(printed, testing::HasSubstr("two"));
	EXPECT_FALSE(PClass::bVMOperational);
}

TEST_F(CompileDriverTest, ClassesAreCheckedFromTheLastToTheFirst)
{
	// A size of all ones marks a class as referenced but not defined. Making FirstOptional before
	// SecondOptional shows the report runs backwards through the list.
	for (const char *name : {"FirstOptional", "SecondOptional"})
	{
		auto *cls = new PClassActor();
		cls->TypeIdent = FName(name);
		cls->Size = ~uint32_t(0);
		cls->ObjFlags |= ObjTransient;
	}
	EXPECT_THAT(Printed([] { LoadActors(); }),
	    testing::StartsWith("Class SecondOptional referenced but not defined\n"
	                        "Class FirstOptional referenced but not defined\n"));
}

TEST_F(CompileDriverTest, PlaceholderClasses)
{
	PClass *actor = PClass::FindClass(FName("Actor"));
	ASSERT_NE(actor, nullptr);
	auto *optional = new PClassActor();
	optional->TypeIdent = FName("OptionalThing");
	optional->Size = ~uint32_t(0);
	optional->ObjFlags |= ObjTransient;
	// A transient undefined class draws only a warning, and is repaired to an Actor child of
	// Actor's size.
	const std::string printed = Printed([] { LoadActors(); });
	// Standard output drops the colour escape.
	EXPECT_THAT(printed, testing::StartsWith("Class OptionalThing referenced but not defined\n"));
	EXPECT_EQ(optional->Size, actor->Size);
	EXPECT_EQ(optional->Parent, actor);
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);

	// Repaired, it is an actor class without defaults; the next check is
	// about another class only.
	PClassActor::AllActorClasses.Delete(PClassActor::AllActorClasses.Find(optional));
	// Without the transient flag, the undefined class is an error instead. It is not repaired, so
	// its size stays all ones, and the VM stays off.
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

namespace
{

// States, labels and actions as the actor code will keep them, read
// through the hooks.
struct FFakeLabel
{
	// A label's own state may be null. Children are labels nested under it, and their states are
	// visited as part of it.
	FState *State;
	std::vector<FFakeLabel> Children;
};
// These maps and FakeProvider back the hooks installed in SetUp. Each case fills them, and SetUp
// clears them.
std::map<const FState *, uint8_t> FakeUse;
std::map<const FState *, VMFunction *> FakeAction;
std::map<std::pair<PClass *, std::string>, FFakeLabel> FakeLabels;
PClass *FakeProvider;

// Depth first: the label's state, then each child in order.
void VisitFake(const FFakeLabel &label, void (*visit)(FState *, void *), void *context)
{
	visit(label.State, context);
	for (const FFakeLabel &child : label.Children)
		VisitFake(child, visit, context);
}

class ClassCheckTest : public CompileDriverTest
{
protected:
	void SetUp() override
	{
		CompileDriverTest::SetUp();
		FakeUse.clear();
		FakeAction.clear();
		FakeLabels.clear();
		// operator[] makes a state that was never set read as having no use flags and no action.
		FoundationImports.ActorState.UseFlags = [](const FState *s) { return FakeUse[s]; };
		FoundationImports.ActorState.ActionFunc = [](const FState *s) { return FakeAction[s]; };
		// A label the case did not define makes VisitLabel return false, and FindState return
		// null.
		FoundationImports.ActorState.VisitLabel = [](PClass *cls, FName name, void (*visit)(FState *, void *), void *context) {
			auto it = FakeLabels.find({cls, name.GetChars()});
			if (it == FakeLabels.end())
				return false;
			VisitFake(it->second, visit, context);
			return true;
		};
		FoundationImports.ActorState.FindState = [](PClass *cls, FName name) {
			auto it = FakeLabels.find({cls, name.GetChars()});
			return it == FakeLabels.end() ? static_cast<FState *>(nullptr) : it->second.State;
		};
		FoundationImports.ActorState.StateProviderClass = [] { return FakeProvider; };
		Actor = PClass::FindClass(FName("Actor"));
		Weapon = PClass::FindClass(FName("Weapon"));
		ASSERT_NE(Actor, nullptr);
		ASSERT_NE(Weapon, nullptr);
		FakeProvider = Weapon;
	}
	void TearDown() override
	{
		// SavedStateHooks was filled when the fixture was built, before SetUp replaced the hooks,
		// so this restores the real ones.
		FoundationImports.ActorState = SavedStateHooks;
		CompileDriverTest::TearDown();
	}

	// An actor class with defaults and its own states.
	PClassActor *Class(const char *name, PClass *parent, int numstates)
	{
		// The defaults are zeroed and sized like the parent. The states are value-initialized, so
		// they start with no next state.
		auto *cls = new PClassActor();
		cls->TypeIdent = FName(name);
		cls->Parent = parent;
		cls->Size = parent->Size;
		// The class frees its defaults.
		cls->DefaultInstance = static_cast<uint8_t *>(M_Malloc(parent->Size));
		memset(cls->DefaultInstance, 0, parent->Size);
		// The class owns its states as well.
		cls->StateArray = new FState[numstates]();
		cls->StateCount = numstates;
		return cls;
	}

	FActorStateImports SavedStateHooks = FoundationImports.ActorState;
	PClass *Actor = nullptr;
	PClass *Weapon = nullptr;
};

TEST_F(ClassCheckTest, LabelsAndLinksMustAllowTheirUse)
{
	PClassActor *thing = Class("LabelThing", Actor, 3);
	FState *s = thing->StateArray;
	FakeUse[&s[0]] = SUF_OVERLAY;
	FakeUse[&s[1]] = 0;
	FakeUse[&s[2]] = SUF_ACTOR;
	// A state reached by a child label is reported under the parent label.
	FakeLabels[{thing, "Spawn"}] = {&s[0], {{&s[1], {}}}};
	FakeLabels[{thing, "See"}] = {&s[2], {}};
	// A label without a state is skipped and adds no error.
	FakeLabels[{thing, "Death"}] = {nullptr, {}};
	s[2].NextState = &s[0];
	TArray<FScriptPosition> positions;
	positions.Push(FScriptPosition(FString("things.txt"), 20));
	SaveStateSourceLines(&s[0], positions);

	std::string printed;
	EXPECT_EQ(LoadActorsError(printed), "3 errors during actor postprocessing");
	EXPECT_THAT(printed, testing::HasSubstr("\"things.txt\" line 20:\nLabelThing references state LabelThing.0 as "
	                                        "Spawn state, but this state is not flagged for use as actor sprites.\n"));
	EXPECT_THAT(printed, testing::HasSubstr("LabelThing references state LabelThing.1 as Spawn state, but this state "
	                                        "is not flagged for use as actor sprites.\n"));
	EXPECT_THAT(printed, testing::HasSubstr("State LabelThing.2 links to a state with incompatible restrictions.\n"));
}

TEST_F(ClassCheckTest, WeaponLabelsOfWeapons)
{
	// A weapon's Ready and Fire states must allow weapon sprites. The actor-only s1 under Fire is
	// the one error.
	PClassActor *gun = Class("LabelGun", Weapon, 2);
	FState *s = gun->StateArray;
	FakeUse[&s[0]] = SUF_WEAPON;
	FakeUse[&s[1]] = SUF_ACTOR;
	FakeLabels[{gun, "Ready"}] = {&s[0], {}};
	FakeLabels[{gun, "Fire"}] = {&s[1], {}};
	std::string printed;
	EXPECT_EQ(LoadActorsError(printed), "1 errors during actor postprocessing");
	EXPECT_THAT(printed, testing::HasSubstr("LabelGun references state LabelGun.1 as Fire state, but this state is "
	                                        "not flagged for use as weapon sprites.\n"));
}

TEST_F(ClassCheckTest, UnsafeCallsOfDecorateWeapons)
{
	struct Case
	{
		const char *What;
		bool FromDecorate;
		unsigned AddedBytes;
		const char *Error;
	};
	// Only a Decorate weapon that adds bytes beyond Weapon's size fails on the unsafe call. Adding
	// none, or being defined in YScript, passes.
	const Case cases[] = {
	    {"adds variables", true, 8, "1 errors during actor postprocessing"},
	    {"adds none", true, 0, "no error"},
	    {"from YScript", false, 8, "no error"},
	};
	for (const Case &c : cases)
	{
		FakeUse.clear();
		FakeLabels.clear();
		FakeAction.clear();
		// Emptied each round, so only this round's UnsafeGun is checked.
		PClassActor::AllActorClasses.Clear();
		PClassActor *gun = Class("UnsafeGun", Weapon, 3);
		gun->DefinedByActorParser = c.FromDecorate;
		gun->Size = Weapon->Size + c.AddedBytes;
		FState *s = gun->StateArray;
		for (int i = 0; i < 3; ++i)
			FakeUse[&s[i]] = SUF_ACTOR | SUF_WEAPON;
		// Fire reaches the unsafe s1 through s0's next-state link; AltFire starts at it.
		s[0].NextState = &s[1];
		s[1].NextState = &s[2];
		FakeLabels[{gun, "Fire"}] = {&s[0], {}};
		// Reaches the unsafe state again: reported once, under Fire.
		FakeLabels[{gun, "AltFire"}] = {&s[1], {}};
		auto *unsafe = new VMScriptFunction(FName("UsesVariables"));
		unsafe->Unsafe = true;
		FakeAction[&s[1]] = unsafe;

		std::string printed;
		EXPECT_EQ(LoadActorsError(printed), c.Error) << c.What;
		const std::string message =
		    "Unsafe state call in state UnsafeGun.1 which accesses user variables, reached by UnsafeGun.Fire.\n";
		// The erroring case is the one whose expected text starts with "1".
		if (*c.Error == '1')
		{
			EXPECT_THAT(printed, testing::HasSubstr(message)) << c.What;
		}
		EXPECT_EQ(printed.find("reached by UnsafeGun.AltFire"), std::string::npos) << c.What;
	}
}

TEST_F(ClassCheckTest, BouncersPassThroughActors)
{
	// Loads the flag definitions that FindFlag reads.
	InitThingdef();
	for (const char *flag : {"ALLOWBOUNCEONACTORS", "BOUNCEONACTORS"})
	{
		PClassActor::AllActorClasses.Clear();
		PClassActor *ball = Class("Bouncer", Actor, 0);
		const FFlagDef *bounce = FindFlag(ball, flag, nullptr);
		const FFlagDef *pass = FindFlag(ball, "CANPASS", nullptr);
		ASSERT_NE(bounce, nullptr);
		ASSERT_NE(pass, nullptr);
		// Only the bounce bit is set in its flag word of the defaults, so the CANPASS bit can only
		// come from LoadActors.
		uint32_t word = bounce->Bit;
		memcpy(ball->DefaultInstance + bounce->WordOffset, &word, size_t(bounce->WordSize));
		batchrun = true;
		LoadActors();
		batchrun = false;
		uint32_t passWord = 0;
		memcpy(&passWord, ball->DefaultInstance + pass->WordOffset, size_t(pass->WordSize));
		EXPECT_NE(passWord & pass->Bit, 0u) << flag;
	}
	// Without either flag, nothing changes.
	PClassActor::AllActorClasses.Clear();
	PClassActor *still = Class("Still", Actor, 0);
	const FFlagDef *pass = FindFlag(still, "CANPASS", nullptr);
	batchrun = true;
	LoadActors();
	batchrun = false;
	uint32_t passWord = 0;
	memcpy(&passWord, still->DefaultInstance + pass->WordOffset, size_t(pass->WordSize));
	// Neither bounce flag is set, so CANPASS stays clear in the zeroed defaults.
	EXPECT_EQ(passWord & pass->Bit, 0u);
}

} // namespace
