// Function declarations: flags, implicit arguments, parameters and their
// defaults, native binding, virtual tables, queued bodies, and compiled
// functions run end to end.

#include "ycc_compiler_testing.h"

#include "objects/varflags.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "support/name_spellings.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// Spellings the messages below print.
const FNameSpellings FunctionsSpellings{"Absent", "Missing", "TestNode"};

// What the recording native received, one cell per argument, defaults
// filled in.
std::vector<VMValue> Received;

// Records every position up to the larger of the passed count and the defaults count. It returns a
// + b from positions 1 and 2, since position 0 is self. Example: Record(3) with b defaulting to 7
// returns 10.
int RecordingNative(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	Received.clear();
	for (unsigned i = 0; i < defaults.Size() || int(i) < numparams; ++i)
		Received.push_back(VMArgument(params, defaults, numparams, i));
	// It writes a result only when the caller asked for one, and returns how many it wrote.
	if (numrets > 0)
	{
		rets[0].SetInt(VMReadInt(params, defaults, numparams, 1) + VMReadInt(params, defaults, numparams, 2));
		return 1;
	}
	return 0;
}

// The binding stores the VM function here; the TearDown methods set it back to null.
VMNativeFunction *TestNode_Record_VMPtr;
// Binds RecordingNative as the native Record method of DTestNode.
const AFuncDesc TestNode_Record_Desc = {"DTestNode", "Record", RecordingNative, &TestNode_Record_VMPtr};

} // namespace

// Makes the descriptor visible to FRecordSections<AFuncDesc>::ForEach, which the TearDown methods
// walk.
AREG_RECORD(TestNode_Record_Desc);

namespace
{

class YCCFunctionsTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		// Native functions must be bound before any script that declares them is compiled.
		InitThingdef();
	}
	void TearDown() override
	{
		// Queued bodies point at this case's types: emit them while those
		// still exist.
		{
			YCCMessageSink sink;
			FunctionBuildList.Build();
		}
		// Unbinds every native and destroys the VM functions, so no case sees another case's
		// functions.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		YCCCompilerTest::TearDown();
	}

	// Compiles the text up to its fields, then declares its functions.
	std::unique_ptr<YCCCompileRun> Functions(const std::string &text, const char *version = "2.4",
	    const std::function<void(YCC_AST &)> &edit = nullptr, int file = 1)
	{
		// Fields are laid out first because function declarations need the types complete.
		auto run = YCCCompile(text, YCCStep::Fields, file, version, edit);
		YCCMessageSink sink;
		run->Compiler->InitFunctions();
		for (const std::string &line : sink.Lines())
		{
			// Only sink lines that begin with the three-character marker are kept, with their
			// first two characters cut off, so they compare against the Err texts.
			if (line.size() > 3 && line.compare(0, 3, "\034B\034") == 0)
				run->Messages.push_back(line.substr(2));
		}
		// The counters are copied after InitFunctions, so they include declaration errors.
		run->Errors = FScriptPosition::ErrorCounter;
		run->Warnings = FScriptPosition::WarnCounter;
		return run;
	}

	// Looks only in the type's own symbol table, and gives null for anything that is not a
	// function.
	static PFunction *FuncOf(PStruct *type, const char *name)
	{
		return type != nullptr ? dyn_cast<PFunction>(type->TypeSymbols.FindSymbol(FName(name), false)) : nullptr;
	}
	// Only the first variant is returned; each function in these tests has one.
	static PFunction::Variant &VariantOf(PStruct *type, const char *name)
	{
		PFunction *func = FuncOf(type, name);
		EXPECT_NE(func, nullptr) << name;
		return func->VariantList[0];
	}

	// Runs a compiled function that returns an int, with self as its only
	// argument.
	static int CallInt(VMFunction *func, DObject *self)
	{
		// self is the only argument passed. -12345 stays in the result if the call writes nothing,
		// and the call must report exactly one result.
		VMValue params[] = {VMValue(self)};
		int result = -12345;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(GlobalVMStack.Call(func, params, 1, &ret, 1), 1);
		return result;
	}
};

// The declaration of that name among the members of the file's classes.
YCC_FuncDeclarator *FuncDecl(YCC_AST &tree, const char *name)
{
	// Top-level nodes form a ring, walked until it returns to TopNode. Members are a ring too,
	// stopped when Next comes back to the first member. If the name is missing, a test failure is
	// added and null is returned.
	YCC_TreeNode *top = tree.TopNode;
	do
	{
		if (top->Kind == AST_Class || top->Kind == AST_Struct)
		{
			YCC_TreeNode *members = static_cast<YCC_Struct *>(top)->Members;
			for (YCC_TreeNode *member = members; member != nullptr;)
			{
				auto *func = static_cast<YCC_FuncDeclarator *>(member);
				if (member->Kind == AST_FuncDeclarator && func->Name == FName(name))
					return func;
				member = member->Next != members ? member->Next : nullptr;
			}
		}
		top = top->Next;
	} while (top != tree.TopNode);
	ADD_FAILURE() << name << " is not declared";
	return nullptr;
}

// The flags every implicit argument (self, invoker, stateinfo) carries.
constexpr uint32_t ImplicitFlags = VFLAG_Implicit | VFLAG_ReadOnly;
// Scope bits are masked off where a case checks the other flags.
constexpr uint32_t ScopeFlags = VFLAG_UI | VFLAG_Play | VFLAG_ClearScope | VFLAG_VirtualScope;

//===========================================================================
// Flags and implicit arguments
//===========================================================================

TEST_F(YCCFunctionsTest, KindsGiveFlagsAndImplicitArguments)
{
	// Thing derives from Actor, so action functions are allowed in it. Weapon is only named as an
	// action qualifier.
	auto run = Functions("class Actor native {}\n"
	                     "class Thing : Actor {\n"
	                     "void M() {}\n"
	                     "static void S() {}\n"
	                     "action void A() {}\n"
	                     "action(Actor) void AA() {}\n"
	                     "action(Weapon) void AW() {}\n"
	                     "void C() const {}\n"
	                     "private protected deprecated(\"2.0\") void P() {}\n"
	                     "}\n");
	EXPECT_THAT(run->Messages, IsEmpty());
	PClass *thing = ClassOf(*run, "Thing");
	PClass *actor = ClassOf(*run, "Actor");
	ASSERT_NE(thing, nullptr);
	struct Case
	{
		const char *Name;
		uint32_t Flags; // scope bits aside
		int Implicit;
		uint32_t Usage;
	};
	// static gives no self and is final. A plain action has three implicit arguments.
	// action(Actor) has one implicit argument and no VFLAG_Action. const becomes VFLAG_ReadOnly.
	// Usage values are compared as plain numbers.
	const Case cases[] = {
	    {"M", VFLAG_Method, 1, 15},
	    {"S", VFLAG_Final, 0, 15},
	    {"A", VFLAG_Method | VFLAG_Action | VFLAG_Final, 3, 15},
	    {"AA", VFLAG_Method | VFLAG_Final, 1, 1},
	    {"AW", VFLAG_Method | VFLAG_Action | VFLAG_Final, 3, 4},
	    {"C", VFLAG_Method | VFLAG_ReadOnly, 1, 15},
	    {"P", VFLAG_Method | VFLAG_Private | VFLAG_Protected | VFLAG_Deprecated, 1, 15},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Name);
		PFunction *func = FuncOf(thing, c.Name);
		ASSERT_NE(func, nullptr);
		const PFunction::Variant &v = func->VariantList[0];
		EXPECT_EQ(v.VariantFlags & ~ScopeFlags, c.Flags);
		EXPECT_EQ(func->GetImplicitArgs(), c.Implicit);
		EXPECT_EQ(v.UsageFlags, c.Usage);
		// No function declares parameters, so the prototype holds only the implicit arguments.
		EXPECT_EQ(v.Prototype->ArgTypes.Size(), unsigned(c.Implicit));
		ASSERT_NE(v.Impl, nullptr);
		EXPECT_EQ(v.Impl->VarFlags, v.VariantFlags);
		// One empty cell per implicit argument; no defaults, so none moved.
		EXPECT_EQ(v.Impl->DefaultArgs.Size(), 0u);
		for (uint32_t flags : v.ArgFlagList)
			EXPECT_EQ(flags, ImplicitFlags);
	}
	// deprecated("2.0") is stored as SinceVersion 2.0.
	EXPECT_EQ(FuncOf(thing, "P")->SinceVersion.Minor, 0);
	EXPECT_EQ(FuncOf(thing, "P")->SinceVersion.Major, 2);

	// A weapon action runs on the actor that uses it: self is an Actor, the
	// declaring class is the invoker, then the state information.
	const PFunction::Variant &aw = VariantOf(thing, "AW");
	auto *self = dyn_cast<PPointer>(aw.Prototype->ArgTypes[0]);
	auto *invoker = dyn_cast<PPointer>(aw.Prototype->ArgTypes[1]);
	auto *info = dyn_cast<PPointer>(aw.Prototype->ArgTypes[2]);
	ASSERT_TRUE(self && invoker && info);
	EXPECT_EQ(self->TargetType, actor);
	EXPECT_EQ(invoker->TargetType, thing);
	EXPECT_EQ(dyn_cast<PNamedType>(info->TargetType)->TypeIdent, FName("FStateParamInfo"));
	EXPECT_THAT(aw.ArgNameList, ElementsAre(FName("self"), FName("invoker"), FName("stateinfo")));
	// An overlay action keeps the class as self.
	const PFunction::Variant &a = VariantOf(thing, "A");
	EXPECT_EQ(static_cast<PPointer *>(a.Prototype->ArgTypes[0])->TargetType, actor);
	EXPECT_EQ(static_cast<PPointer *>(a.Prototype->ArgTypes[1])->TargetType, thing);

	// const makes self read-only.
	EXPECT_TRUE(static_cast<PPointer *>(VariantOf(thing, "C").Prototype->ArgTypes[0])->IsReadOnly);
	EXPECT_FALSE(static_cast<PPointer *>(VariantOf(thing, "M").Prototype->ArgTypes[0])->IsReadOnly);
}

TEST_F(YCCFunctionsTest, ScopeFromClassAndQualifiersFromVersionOn)
{
	auto now = Functions("class Panel ui {\n"
	                     "void Own() {}\n"
	                     "play void Played() {}\n"
	                     "clearscope void Clear() {}\n"
	                     "virtualscope void Either() {}\n"
	                     "}\n",
	    "2.4");
	// The older language has no scope words; qualifiers set on the tree are
	// not read either.
	auto old = Functions("class Older {\n"
	                     "void Own() {}\n"
	                     "void Clear() {}\n"
	                     "}\n",
	    "2.3", [](YCC_AST &tree) {
		    FuncDecl(tree, "Own")->Flags |= YCC_UIFlag;
		    FuncDecl(tree, "Clear")->Flags |= YCC_ClearScope;
	    });
	EXPECT_THAT(now->Messages, IsEmpty());
	EXPECT_THAT(old->Messages, IsEmpty());
	struct Case
	{
		PClass *Owner;
		const char *Name;
		uint32_t Scope;
	};
	const Case cases[] = {
	    {ClassOf(*now, "Panel"), "Own", VFLAG_UI},
	    {ClassOf(*now, "Panel"), "Played", VFLAG_Play},
	    {ClassOf(*now, "Panel"), "Clear", VFLAG_ClearScope},
	    {ClassOf(*now, "Panel"), "Either", VFLAG_VirtualScope},
	    {ClassOf(*old, "Older"), "Own", VFLAG_Play},
	    {ClassOf(*old, "Older"), "Clear", VFLAG_Play},
	};
	for (const Case &c : cases)
		EXPECT_EQ(VariantOf(c.Owner, c.Name).VariantFlags & ScopeFlags, c.Scope) << c.Name;
}

TEST_F(YCCFunctionsTest, QualifierMessages)
{
	// Script lines: Holder's functions are on 3 to 8, and Walker, a ui subclass of Actor, has Bad
	// on 11 and Odd on 12.
	auto run = Functions("class Actor native {}\n"
	                     "class Holder {\n"
	                     "action void NotActor() {}\n"
	                     "vararg void Variadic() {}\n"
	                     "static void ConstStatic() const {}\n"
	                     "static virtualscope void ScopeStatic() {}\n"
	                     "ui play void TwoScopes() {}\n"
	                     "virtual static void TwoKinds() {}\n"
	                     "}\n"
	                     "class Walker : Actor ui {\n"
	                     "action void Bad() const {}\n"
	                     "action(Actor, Ghost) void Odd() {}\n"
	                     "}\n");
	// Walker's ui scope gives each of its action functions a UI message. Ghost is reported as
	// unknown and then ignored.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(3, "'Action' can only be used in child classes of Actor"),
	        Err(4, "'VarArg' can only be used with native methods"),
	        Err(5, "'Const' on a static method is not supported"),
	        Err(6, "'VirtualScope' on a static method is not supported"),
	        Err(7, "Invalid combination of scope qualifiers ui, play on function TwoScopes"),
	        Err(8, "Invalid combination of qualifiers static, virtual on function TwoKinds"),
	        Err(11, "Action functions cannot be declared const"),
	        Err(11, "Action functions cannot be declared UI"),
	        Err(12, "Unknown Action qualifier Ghost"),
	        Err(12, "Action functions cannot be declared UI")));
	PClass *holder = ClassOf(*run, "Holder");
	// Two scopes give neither; two kinds keep the method.
	EXPECT_EQ(VariantOf(holder, "TwoScopes").VariantFlags & (VFLAG_UI | VFLAG_Play), 0u);
	EXPECT_NE(VariantOf(holder, "TwoKinds").VariantFlags & VFLAG_Method, 0u);
	EXPECT_NE(VariantOf(holder, "TwoKinds").VariantFlags & VFLAG_Virtual, 0u);
	PClass *mover = ClassOf(*run, "Walker");
	// const is removed from an action function.
	EXPECT_EQ(VariantOf(mover, "Bad").VariantFlags & VFLAG_ReadOnly, 0u);
	// Ghost is ignored, so Odd's usage comes from Actor alone, the same 1 as action(Actor)
	// elsewhere.
	EXPECT_EQ(VariantOf(mover, "Odd").UsageFlags, 1u);
}

//===========================================================================
// Return types and parameters
//===========================================================================

TEST_F(YCCFunctionsTest, ReturnAndParameterTypes)
{
	// Get has self plus six parameters, which makes seven arguments.
	auto run = Functions("struct Pair { int a; int b; }\n"
	                     "class Holder {\n"
	                     "Pair Get(Pair p, out Pair q, array<int> list, out int n, vector2 v2, vector3 v3) "
	                     "{ return p; }\n"
	                     "vector3 Vec() { return (0, 0, 0); }\n"
	                     "}\n");
	EXPECT_THAT(run->Messages, IsEmpty());
	PClass *holder = ClassOf(*run, "Holder");
	PStruct *pair = StructOf(*run, "Pair");
	const PFunction::Variant &get = VariantOf(holder, "Get");
	// A struct return is returned as a pointer to it.
	EXPECT_THAT(get.Prototype->RetTypes, ElementsAre(NewPointer(pair)));
	const TArray<PType *> &args = get.Prototype->ArgTypes;
	ASSERT_EQ(args.Size(), 7u);
	EXPECT_EQ(args[1], NewPointer(pair));
	EXPECT_EQ(args[2], NewPointer(pair));
	// The dynamic array goes by pointer, the out int stays an int, and the vectors go by value.
	EXPECT_EQ(args[3], NewPointer(NewDynArray(TypeSInt32)));
	EXPECT_EQ(args[4], TypeSInt32);
	EXPECT_EQ(args[5], TypeVector2);
	EXPECT_EQ(args[6], TypeVector3);
	// A struct goes by reference and its out is not recorded.
	EXPECT_THAT(get.ArgFlagList, ElementsAre(ImplicitFlags, VFLAG_Ref, VFLAG_Ref, VFLAG_Ref, VFLAG_Out, 0u, 0u));
	EXPECT_THAT(get.ArgNameList, ElementsAre(FName("self"), FName("p"), FName("q"), FName("list"), FName("n"),
	                                 FName("v2"), FName("v3")));
	EXPECT_THAT(VariantOf(holder, "Vec").Prototype->RetTypes, ElementsAre(TypeVector3));
}

TEST_F(YCCFunctionsTest, DefaultCellsByType)
{
	// One default of each kind. The name literal 'nm' is stored in a string cell.
	auto run = Functions("class Holder {\n"
	                     "void F(int i = 4, double d = 1.5, string s = \"txt\", string n = 'nm', "
	                     "vector3 v = (1, 2, 3), vector2 w = (5, 6), class<Holder> c = null, Holder h = null) {}\n"
	                     "}\n");
	EXPECT_THAT(run->Messages, IsEmpty());
	PClass *holder = ClassOf(*run, "Holder");
	const PFunction::Variant &f = VariantOf(holder, "F");
	// Position 0 is self, which carries the implicit flags instead of VFLAG_Optional.
	for (unsigned i = 1; i < f.ArgFlagList.Size(); ++i)
		EXPECT_EQ(f.ArgFlagList[i], uint32_t(VFLAG_Optional)) << i;
	ASSERT_NE(f.Impl, nullptr);
	const TArray<VMValue> &cells = f.Impl->DefaultArgs;
	// self, then one cell per register: the vectors take three and two.
	ASSERT_EQ(cells.Size(), 1u + 4 + 3 + 2 + 2);
	EXPECT_EQ(cells[0].Type, REGT_NIL);
	EXPECT_EQ(cells[1].Type, REGT_INT);
	EXPECT_EQ(cells[1].i, 4);
	EXPECT_EQ(cells[2].Type, REGT_FLOAT);
	EXPECT_EQ(cells[2].f, 1.5);
	EXPECT_EQ(cells[3].Type, REGT_STRING);
	EXPECT_STREQ(cells[3].s().GetChars(), "txt");
	EXPECT_EQ(cells[4].Type, REGT_STRING);
	EXPECT_STREQ(cells[4].s().GetChars(), "nm");
	const double expected[] = {1, 2, 3, 5, 6};
	for (unsigned i = 0; i < 5; ++i)
	{
		EXPECT_EQ(cells[5 + i].Type, REGT_FLOAT) << i;
		EXPECT_EQ(cells[5 + i].f, expected[i]) << i;
	}
	// Cell 10 is the class pointer, with the object tag; cell 11 is the object pointer, with the
	// plain tag.
	EXPECT_EQ(cells[10].Type, REGT_POINTER);
	EXPECT_EQ(cells[10].a, nullptr);
	EXPECT_EQ(cells[10].atag, ATAG_OBJECT);
	EXPECT_EQ(cells[11].Type, REGT_POINTER);
	EXPECT_EQ(cells[11].atag, ATAG_PLAIN);
}

TEST_F(YCCFunctionsTest, ParameterMessages)
{
	// Script lines: Late 2, Vary 3, Map 4. Map has no body, so it is also reported as empty.
	auto run = Functions("class Holder {\n"
	                     "void Late(int a = 1, int b) {}\n"
	                     "void Vary(int a = gametic, int b = 2) {}\n"
	                     "void Map(map<int, int> m);\n"
	                     "}\n");
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(2, "All arguments after the first optional one need also be optional"),
	        Err(3, "Default parameter a is not constant in Vary"),
	        Err(4, "Invalid type Type for function parameter"), Err(4, "Empty function Map")));
	PClass *holder = ClassOf(*run, "Holder");
	// Every parameter with a default is optional, even after an error.
	const PFunction::Variant &vary = VariantOf(holder, "Vary");
	// gametic is not constant, yet a still counts as optional, and so does b after it.
	EXPECT_EQ(vary.ArgFlagList[1], uint32_t(VFLAG_Optional));
	EXPECT_EQ(vary.ArgFlagList[2], uint32_t(VFLAG_Optional));
	// b in Late follows an optional argument without a default of its own, so it stays required.
	EXPECT_EQ(VariantOf(holder, "Late").ArgFlagList[2], 0u);
}

// The bodies of such functions are still queued; building them reports
// the argument again instead of giving it a register, and the functions
// after them are built.
TEST_F(YCCFunctionsTest, BodiesWithArgumentsWithoutRegistersBuildNothing)
{
	// Map's parameter is refused at declaration. Spread's "..." is accepted there and only refused
	// when the body is built.
	auto run = Functions("class Holder {\n"
	                     "void Map(map<int, int> m) {}\n"
	                     "void Spread(int a, ...) {}\n"
	                     "int Fine() { return 3; }\n"
	                     "}\n");
	EXPECT_THAT(run->Messages, ElementsAre(Err(2, "Invalid type Type for function parameter")));
	std::vector<std::string> built;
	{
		YCCMessageSink sink;
		// The build is run under a sink, and only the parameter messages are kept.
		FunctionBuildList.Build();
		for (const std::string &line : sink.Lines())
		{
			if (line.find("for function parameter") != std::string::npos)
				built.push_back(line);
		}
	}
	EXPECT_THAT(built, ElementsAre(testing::HasSubstr("Invalid type Type for function parameter in Holder.Map"),
	                       testing::HasSubstr("Invalid type ... for function parameter in Holder.Spread")));
	PClass *holder = ClassOf(*run, "Holder");
	// Fine is still built after the two failures, so it can be run on a new Holder.
	DObject *self = holder->CreateNew();
	EXPECT_EQ(CallInt(VariantOf(holder, "Fine").Impl, self), 3);
	self->Destroy();
}

//===========================================================================
// Natives and bodies
//===========================================================================

TEST_F(YCCFunctionsTest, NativesBindAndMissingOnesAreReportedOnce)
{
	// Script lines: Record 2, Missing 3, Absent 4, Bodiless 5. Absent is both unexported and
	// virtual, so it gets two messages.
	auto run = Functions("class TestNode native {\n"
	                     "native int Record(int a, int b = 7);\n"
	                     "native static void Missing();\n"
	                     "native virtual void Absent();\n"
	                     "void Bodiless();\n"
	                     "}\n");
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(3, "The function 'TestNode.Missing' has not been exported from the executable"),
	        Err(4, "The function 'TestNode.Absent' has not been exported from the executable"),
	        Err(4, "Virtual function TestNode.Absent not present"), Err(5, "Empty function Bodiless")));
	PClass *node = ClassOf(*run, "TestNode");
	const PFunction::Variant &record = VariantOf(node, "Record");
	ASSERT_NE(TestNode_Record_VMPtr, nullptr);
	EXPECT_EQ(record.Impl, TestNode_Record_VMPtr);
	EXPECT_NE(record.VariantFlags & VFLAG_Native, 0u);
	// Default cells are self, a and b, so b's 7 is at index 2.
	EXPECT_EQ(TestNode_Record_VMPtr->ImplicitArgs, 1);
	ASSERT_EQ(TestNode_Record_VMPtr->DefaultArgs.Size(), 3u);
	EXPECT_EQ(TestNode_Record_VMPtr->DefaultArgs[2].i, 7);
	// A missing native still has its symbol, without implementation.
	const PFunction::Variant &missing = VariantOf(node, "Missing");
	EXPECT_EQ(missing.Impl, nullptr);
	EXPECT_NE(missing.VariantFlags & VFLAG_Native, 0u);
}

TEST_F(YCCFunctionsTest, BodiesAreQueuedUnderTheirNames)
{
	// The build list is shared across cases, so only the growth is counted: one body for Pod and
	// one for Holder.
	const unsigned before = FunctionBuildList.Size();
	auto run = Functions("struct Pod { int Twice(int x) { return x * 2; } }\n"
	                     "class Holder { int One() { return 1; } }\n");
	EXPECT_THAT(run->Messages, IsEmpty());
	EXPECT_EQ(FunctionBuildList.Size(), before + 2);
	VMFunction *twice = VariantOf(StructOf(*run, "Pod"), "Twice").Impl;
	VMFunction *one = VariantOf(ClassOf(*run, "Holder"), "One").Impl;
	ASSERT_TRUE(twice && one);
	// A printable name is the type name and the function name joined by a dot.
	EXPECT_STREQ(twice->PrintableName.GetChars(), "Pod.Twice");
	EXPECT_STREQ(one->PrintableName.GetChars(), "Holder.One");
	EXPECT_EQ(one->ImplicitArgs, 1);
	// A name taken twice in one body is reported there and not compiled again.
	auto twiceDeclared = Functions("class Dup { void F() {} void F() {} }\n");
	EXPECT_EQ(twiceDeclared->Errors > 0, true);
}

//===========================================================================
// Virtual tables
//===========================================================================

TEST_F(YCCFunctionsTest, OverridesTakeTheParentSlotAndItsContract)
{
	// Base's table gets V and W; Derived reuses their slots and adds Extra at index 2.
	auto run = Functions("class Base {\n"
	                     "virtual int V() { return 1; }\n"
	                     "virtual clearscope protected void W() const {}\n"
	                     "}\n"
	                     "class Derived : Base {\n"
	                     "override int V() { return 2; }\n"
	                     "override void W() {}\n"
	                     "virtual int Extra() { return 3; }\n"
	                     "}\n");
	EXPECT_THAT(run->Messages, IsEmpty());
	PClass *base = ClassOf(*run, "Base");
	PClass *derived = ClassOf(*run, "Derived");
	ASSERT_EQ(base->VirtualTable.Size(), 2u);
	ASSERT_EQ(derived->VirtualTable.Size(), 3u);
	VMFunction *baseV = VariantOf(base, "V").Impl;
	VMFunction *derivedV = VariantOf(derived, "V").Impl;
	EXPECT_EQ(base->VirtualTable[baseV->VirtualIndex], baseV);
	EXPECT_EQ(derivedV->VirtualIndex, baseV->VirtualIndex);
	EXPECT_EQ(derived->VirtualTable[derivedV->VirtualIndex], derivedV);
	EXPECT_EQ(VariantOf(derived, "Extra").Impl->VirtualIndex, 2u);
	// The override keeps the parent's scope, const and protected.
	const uint32_t w = VariantOf(derived, "W").VariantFlags;
	EXPECT_EQ(w & ScopeFlags, uint32_t(VFLAG_ClearScope));
	EXPECT_NE(w & VFLAG_ReadOnly, 0u);
	EXPECT_NE(w & VFLAG_Protected, 0u);
	EXPECT_NE(w & VFLAG_Virtual, 0u);
	EXPECT_EQ(VariantOf(derived, "W").Impl->VarFlags, w);
}

TEST_F(YCCFunctionsTest, VirtualMessages)
{
	// Script lines: Derived's functions are on 9 to 14, and the struct Pod is on 16.
	auto run = Functions("class Base {\n"
	                     "virtual void Alpha() {}\n"
	                     "virtual void Beta() {}\n"
	                     "virtual void Gamma() {}\n"
	                     "virtual void Delta() {}\n"
	                     "virtual void Epsilon() {}\n"
	                     "}\n"
	                     "class Derived : Base {\n"
	                     "override void Ghost() {}\n"
	                     "ui override void Alpha() {}\n"
	                     "override void Beta() const {}\n"
	                     "private override void Gamma() {}\n"
	                     "void Delta() {}\n"
	                     "virtual void Epsilon() {}\n"
	                     "}\n"
	                     "struct Pod { virtual int F() { return 0; } }\n");
	// Struct functions come first.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(16, "Virtual functions can only be defined for classes"),
	        Err(9, "Attempt to override non-existent virtual function Ghost"),
	        Err(10, "Attempt to change scope for virtual function Alpha"),
	        Err(11, "Attempt to add const qualifier to virtual function Beta"),
	        Err(12, "Attempt to change private/protected qualifiers for virtual function Gamma"),
	        Err(13, "Function Delta attempts to override parent function without 'override' qualifier"),
	        Err(14, "Function Epsilon attempts to override parent function without 'override' qualifier")));
	// A struct's virtual is an ordinary function.
	EXPECT_NE(VariantOf(StructOf(*run, "Pod"), "F").Impl, nullptr);
}

TEST_F(YCCFunctionsTest, FinalBasesVersionsAndMissingBases)
{
	// File 1 is compiled at version 3.0, so Newer is allowed there. Fixed becomes a final
	// function, and Unbound stays unbound.
	auto base = Functions("class TestNode native {\n"
	                      "virtual static void Fixed() {}\n"
	                      "native void Unbound();\n"
	                      "version(\"3.0\") virtual void Newer() {}\n"
	                      "virtual void Plain() {}\n"
	                      "}\n",
	    "3.0", nullptr, 1);
	EXPECT_THAT(base->Messages,
	    ElementsAre(Err(2, "Invalid combination of qualifiers static, virtual on function Fixed"),
	        Err(3, "The function 'TestNode.Unbound' has not been exported from the executable")));
	// File 2 is compiled at 2.4 and its script lines start again at 1. Each of its overrides
	// breaks a different rule of TestNode's.
	auto run = Functions("class Child : TestNode {\n"
	                     "override static void Fixed() {}\n"
	                     "void Unbound() {}\n"
	                     "override void Newer() {}\n"
	                     "deprecated(\"2.0\") override void Plain() {}\n"
	                     "}\n",
	    "2.4", nullptr, 2);
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(2, "Invalid combination of qualifiers static, override on function Fixed"),
	        Err(2, "Attempt to override final function Fixed"),
	        Err(3, "Virtual base function Unbound not found in TestNode"),
	        Err(4, "Attempt to override function Newer which is incompatible with version 2.4.0"),
	        Err(5, "Overridden function Plain may not alter version restriction in TestNode")));
}

TEST_F(YCCFunctionsTest, QualifiersThatMeanNothingAreDropped)
{
	// The qualifiers are set on the tree, not in the text. All four are reported in one message.
	auto run = Functions("class Holder {\n"
	                     "void Odd() {}\n"
	                     "}\n",
	    "2.4", [](YCC_AST &tree) { FuncDecl(tree, "Odd")->Flags |= YCC_Latent | YCC_Meta | YCC_ReadOnly | YCC_Abstract; });
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(2, "Invalid qualifiers for Odd (latent, meta, readonly, abstract not allowed)")));
	// Compiled on without them.
	const PFunction::Variant &odd = VariantOf(ClassOf(*run, "Holder"), "Odd");
	EXPECT_NE(odd.Impl, nullptr);
	// Only VFLAG_Method is left once the qualifiers are dropped.
	EXPECT_EQ(odd.VariantFlags & ~ScopeFlags, uint32_t(VFLAG_Method));
}

//===========================================================================
// End to end
//===========================================================================

TEST_F(YCCFunctionsTest, DefaultArgumentReachesTheNative)
{
	// The call leaves out b, so its default 7 must be filled in before the native runs.
	auto run = Functions("class TestNode native {\n"
	                     "native int Record(int a, int b = 7);\n"
	                     "int Caller() { return Record(3); }\n"
	                     "}\n");
	EXPECT_THAT(run->Messages, IsEmpty());
	{
		YCCMessageSink sink;
		// The queued bodies must be built before Caller can run.
		FunctionBuildList.Build();
	}
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
	PClass *node = ClassOf(*run, "TestNode");
	DObject *self = node->CreateNew();
	Received.clear();
	// Record(3) sees a = 3 and b = 7, so it returns 3 + 7 = 10.
	EXPECT_EQ(CallInt(VariantOf(node, "Caller").Impl, self), 10);
	ASSERT_EQ(Received.size(), 3u);
	EXPECT_EQ(Received[0].a, self);
	EXPECT_EQ(Received[1].i, 3);
	EXPECT_EQ(Received[2].i, 7);
	self->Destroy();
}

TEST_F(YCCFunctionsTest, OverrideIsCalledThroughTheVirtualTable)
{
	auto run = Functions("class Base {\n"
	                     "virtual int V() { return 1; }\n"
	                     "int CallV() { return V() * 10; }\n"
	                     "}\n"
	                     "class Derived : Base {\n"
	                     "override int V() { return 2; }\n"
	                     "}\n");
	EXPECT_THAT(run->Messages, IsEmpty());
	{
		YCCMessageSink sink;
		FunctionBuildList.Build();
	}
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
	PClass *base = ClassOf(*run, "Base");
	PClass *derived = ClassOf(*run, "Derived");
	// Both classes set up their defaults before any object is created from them.
	base->InitializeDefaults();
	derived->InitializeDefaults();
	VMFunction *callv = VariantOf(base, "CallV").Impl;
	DObject *b = base->CreateNew();
	DObject *d = derived->CreateNew();
	EXPECT_EQ(CallInt(callv, b), 10);
	// CallV is compiled once in Base. With a Derived self the table gives V = 2, so the result is
	// 2 × 10 = 20.
	EXPECT_EQ(CallInt(callv, d), 20);
	b->Destroy();
	d->Destroy();
}

} // namespace
