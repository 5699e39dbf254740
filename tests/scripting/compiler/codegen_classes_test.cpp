// Class references from names and strings, checked casts, is, new and the
// class queries.

#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_classqueries.h"
#include "scripting/compiler/codegen_self.h"
#include "scripting/compiler/codegen_specials.h"
#include "scripting/compiler/scopebarrier.h"
#include "codegen_names_testing.h"

namespace
{

class ClassesTest : public CodegenTest
{
protected:
	// Runs the base setup first and then calls World(), the accessor every test here uses to reach
	// its classes, before any test body starts.
	void SetUp() override
	{
		CodegenTest::SetUp();
		World();
	}
	// StrictErrors is a static flag that one name-lookup case switches on. Clearing it here,
	// before the base teardown, keeps a strict setting from carrying into later tests.
	void TearDown() override
	{
		FScriptPosition::StrictErrors = false;
		CodegenTest::TearDown();
	}
};

// A name constant at Here. Resolution against a class type turns it into a class reference.
FxConstant *NameConst(const char *name)
{
	return new FxConstant(FName(name), Here);
}

// The constant's value is the class, and its type is a class pointer to that same class. So, for
// example, ClassConst(w.Low) is typed as a pointer to NamesLow, not to NamesBase.
FxExpression *ClassConst(PClass *cls)
{
	return new FxConstant(cls, NewClassPointer(cls), Here);
}

// Each case resolves a cast to a NamesBase class pointer inside a body of NamesOther and checks
// both the first message and the folded constant.
TEST_F(ClassesTest, NamesBecomeClassReferences)
{
	FNamesWorld &w = World();
	// fails means resolution returns no node; value is the class the folded constant must hold;
	// message is the first message text, or empty when none is expected.
	struct Case
	{
		FxExpression *operand;
		bool strict;
		bool fails;
		PClass *value;
		const char *message;
	} cases[] = {
		{NameConst("NamesLow"), false, false, w.Low, ""},
		{NameConst("NamesOther"), false, false, nullptr, "class 'NamesOther' is not compatible with 'NamesBase'"},
		{new FxConstant(FString(""), Here), false, false, nullptr, ""},
		// Lax: a warning, and the code goes on with no class.
		{NameConst("NoSuchClassHere"), false, false, nullptr, "Unknown class name 'NoSuchClassHere' of type 'NamesBase'"},
		{NameConst("NoSuchClassHere"), true, true, nullptr, "Unknown class name 'NoSuchClassHere' of type 'NamesBase'"},
		{ClassConst(w.Low), false, false, w.Low, ""},
		{ClassConst(w.Other), false, true, nullptr, "Cannot convert from NamesOther to NamesBase: Incompatible class types"},
		{new FxConstant(3, Here), false, true, nullptr, "Cannot convert SInt4 to class type"},
	};
	for (const Case &c : cases)
	{
		// The unknown name takes the same text both ways. Lax, it warns and folds to a null class.
		// Strict, resolution fails.
		FScriptPosition::StrictErrors = c.strict;
		// A fresh body for each case, since each operand node is handed to its own cast.
		FClassBody body(w.Other, w.Other);
		FResolution r = ResolveIn(body.Ctx, new FxClassTypeCast(NewClassPointer(w.Base), c.operand));
		EXPECT_EQ(r.FirstText(), c.message);
		if (c.fails)
		{
			EXPECT_EQ(r.Node, nullptr) << c.message;
			continue;
		}
		ASSERT_NE(r.Node, nullptr) << r.Printed;
		// The type is always the target class pointer, even when an incompatible name folds to
		// null, as NamesOther does.
		EXPECT_EQ(r.Node->ValueType, NewClassPointer(w.Base));
		ASSERT_TRUE(r.Node->isConstant());
		EXPECT_EQ(ConstantValue(r.Node).GetPointer(), c.value);
	}
}

// A string operand cannot be folded, so the cast becomes a call that looks the class up at run
// time.
TEST_F(ClassesTest, AStringIsLookedUpWhenTheCodeRuns)
{
	FNamesWorld &w = World();
	FClassBody body(w.Other, nullptr, {NewClassPointer(w.Base)});
	auto *text = body.Arg(TypeString, "text");
	ASSERT_TRUE(body.Compile(Block({Return(new FxClassTypeCast(NewClassPointer(w.Base), Use(text)))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_CAST, OP_PARAM, OP_PARAM, OP_CALL_K, OP_RESULT, OP_RET));
	// The second parameter word passes the target class as a constant pointer.
	EXPECT_EQ(body.Build.Code[2].b, REGT_POINTER | REGT_KONST);
	// The call word carries 2 parameters in b and 1 result in c.
	EXPECT_EQ(body.Build.Code[3].b, 2);
	EXPECT_EQ(body.Build.Code[3].c, 1);
	struct Run
	{
		const char *name;
		PClass *result;
	} runs[] = {{"NamesMid", w.Mid}, {"NamesOther", nullptr}, {"NoSuchClassHere", nullptr}, {"", nullptr}};
	// Each name is looked up at run time. A class outside NamesBase, an unknown name and the empty
	// string all give null rather than an error.
	for (const Run &run : runs)
		EXPECT_EQ(body.Run({VMValue(FString(run.name))}, REGT_POINTER).A, run.result) << run.name;
}

TEST_F(ClassesTest, DownCastsAreCheckedWhenTheCodeRuns)
{
	FNamesWorld &w = World();
	// Up: no code at all.
	FClassBody up(w.Other, nullptr, {NewClassPointer(w.Base)});
	auto *low = up.Arg(NewClassPointer(w.Low), "low");
	// NamesLow to NamesBase needs no check, so only the return word is emitted.
	ASSERT_TRUE(up.Compile(Block({Return(new FxClassPtrCast(w.Base, Use(low)))}))) << up.Messages;
	EXPECT_THAT(up.Ops(), testing::ElementsAre(OP_RET));

	FClassBody down(w.Other, nullptr, {NewClassPointer(w.Mid)});
	auto *base = down.Arg(NewClassPointer(w.Base), "base");
	// Going down from NamesBase to NamesMid emits a call with the value and the target as its two
	// parameters.
	ASSERT_TRUE(down.Compile(Block({Return(new FxClassPtrCast(w.Mid, Use(base)))}))) << down.Messages;
	EXPECT_THAT(down.Ops(), testing::ElementsAre(OP_PARAM, OP_PARAM, OP_CALL_K, OP_RESULT, OP_RET));
	struct Run
	{
		PClass *in, *out;
	} runs[] = {{w.Low, w.Low}, {w.Mid, w.Mid}, {w.Base, nullptr}, {nullptr, nullptr}};
	// Low and Mid pass unchanged. Base is not a NamesMid, so it gives null, and null in gives null
	// out.
	for (const Run &run : runs)
		EXPECT_EQ(down.Run({VMValue(static_cast<void *>(run.in))}, REGT_POINTER).A, run.out);

	FClassBody other(w.Other, nullptr, {NewClassPointer(w.Mid)});
	auto *unrelated = other.Arg(NewClassPointer(w.Other), "unrelated");
	// NamesOther and NamesMid lie on separate branches, so the cast is refused when it resolves,
	// not when it runs.
	EXPECT_FALSE(other.Resolve(new FxClassPtrCast(w.Mid, Use(unrelated))));
	EXPECT_NE(other.Messages.find("The types are incompatible."), std::string::npos) << other.Messages;
}

// Calls the cast native directly. The result is the first class when it descends from the second,
// and null otherwise, including when either class is null.
TEST_F(ClassesTest, TheClassCastNative)
{
	FNamesWorld &w = World();
	struct Case
	{
		PClass *cls, *target, *result;
	} cases[] = {
		{w.Low, w.Base, w.Low}, {w.Base, w.Base, w.Base}, {w.Base, w.Low, nullptr},
		{w.Other, w.Base, nullptr}, {nullptr, w.Base, nullptr}, {w.Low, nullptr, nullptr},
	};
	for (const Case &c : cases)
	{
		VMValue params[2] = {VMValue(static_cast<void *>(c.cls)), VMValue(static_cast<void *>(c.target))};
		// The slot starts non-null, so a null result is known to have been written by the native.
		void *result = reinterpret_cast<void *>(1);
		VMReturn ret(&result);
		TArray<VMValue> defaults;
		// The native returns the number of results it wrote: 1 with a return slot here, 0 below
		// when no slot is given.
		EXPECT_EQ(BuiltinClassCast(params, defaults, 2, &ret, 1), 1);
		EXPECT_EQ(result, c.result);
		EXPECT_EQ(BuiltinClassCast(params, defaults, 2, nullptr, 0), 0);
	}
}

// The cast word depends on the left operand: DYNCAST for an object, DYNCASTC for a class. The
// suffix depends on the right operand: _K when it is a constant, _R when it is in a register.
TEST_F(ClassesTest, IsTestsObjectsAndClasses)
{
	FNamesWorld &w = World();
	struct Case
	{
		PType *left;
		bool constright;
		int op;
	} cases[] = {
		{NewPointer(RUNTIME_CLASS(DTestNode)), true, OP_DYNCAST_K},
		{NewPointer(RUNTIME_CLASS(DTestNode)), false, OP_DYNCAST_R},
		{NewClassPointer(RUNTIME_CLASS(DTestNode)), true, OP_DYNCASTC_K},
		{NewClassPointer(RUNTIME_CLASS(DTestNode)), false, OP_DYNCASTC_R},
	};
	for (const Case &c : cases)
	{
		FClassBody body(w.Other, nullptr, {TypeBool});
		auto *left = body.Arg(c.left, "left");
		auto *right = body.Arg(NewClassPointer(RUNTIME_CLASS(DObject)), "right");
		FxExpression *r = c.constright ? ClassConst(RUNTIME_CLASS(DTestNodeA)) : Use(right);
		ASSERT_TRUE(body.Compile(Block({Return(new FxTypeCheck(Use(left), r))}))) << body.Messages;
		EXPECT_THAT(body.Ops(), testing::ElementsAre(c.op, OP_CASTB, OP_RET));
		// The cast result is turned into a bool by CASTB with the CASTB_A mode.
		EXPECT_EQ(body.Build.Code[1].c, CASTB_A);

		const bool classes = c.left->IsKindOf(RUNTIME_CLASS(PClassPointer));
		DTestNode *a = new DTestNodeA;
		DTestNode *b = new DTestNodeB;
		auto leftof = [&](DTestNode *o) {
			// A class-pointer left operand is passed the object's class, not the object.
			return classes ? VMValue(static_cast<void *>(o->GetClass())) : VMValue(static_cast<DObject *>(o));
		};
		// The target is passed even when the right side is a constant. It must be DTestNodeA so
		// that both forms expect the same answers.
		VMValue target(static_cast<void *>(RUNTIME_CLASS(DTestNodeA)));
		EXPECT_EQ(body.Run({leftof(a), target}).D, 1);
		EXPECT_EQ(body.Run({leftof(b), target}).D, 0);
	}
}

// Used as a condition, the check branches on the cast result against null, so no bool is made
// first.
TEST_F(ClassesTest, IsAsAConditionBranchesOnNull)
{
	FNamesWorld &w = World();
	FClassBody body(w.Other, nullptr, {TypeSInt32});
	auto *left = body.Arg(NewPointer(RUNTIME_CLASS(DTestNode)), "left");
	auto *test = new FxTypeCheck(Use(left), ClassConst(RUNTIME_CLASS(DTestNodeB)));
	ASSERT_TRUE(body.Compile(Block({new FxIfStatement(test, Return(Int(1)), Return(Int(2)), Here)}))) << body.Messages;
	EXPECT_EQ(body.Build.Code[1].op, OP_BEQA_RK);
	EXPECT_EQ(body.Build.Code[1].a, 1);
	EXPECT_EQ(body.Build.Code[2].op, OP_JMP);
	// A DTestNodeB passes the check and takes the first return.
	EXPECT_EQ(body.Run({VMValue(static_cast<DObject *>(new DTestNodeB))}).D, 1);
	EXPECT_EQ(body.Run({VMValue(static_cast<DObject *>(new DTestNodeA))}).D, 2);
}

TEST_F(ClassesTest, DynamicCasts)
{
	FNamesWorld &w = World();
	FClassBody body(w.Other, nullptr, {NewPointer(RUNTIME_CLASS(DTestNodeA))});
	auto *obj = body.Arg(NewPointer(RUNTIME_CLASS(DTestNode)), "obj");
	// The target is a constant class, so one DYNCAST_K both tests the object and yields it or
	// null.
	ASSERT_TRUE(body.Compile(Block({Return(new FxDynamicCast(RUNTIME_CLASS(DTestNodeA), Use(obj)))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_DYNCAST_K, OP_RET));
	DObject *a = new DTestNodeA;
	EXPECT_EQ(body.Run({VMValue(a)}, REGT_POINTER).A, a);
	EXPECT_EQ(body.Run({VMValue(static_cast<DObject *>(new DTestNodeB))}, REGT_POINTER).A, nullptr);

	FClassBody ro(w.Other, nullptr, {NewPointer(RUNTIME_CLASS(DTestNodeA))});
	// The second argument of NewPointer marks the pointer readonly, and a dynamic cast of it is
	// refused.
	auto *fixed = ro.Arg(NewPointer(RUNTIME_CLASS(DTestNode), true), "fixed");
	EXPECT_FALSE(ro.Resolve(new FxDynamicCast(RUNTIME_CLASS(DTestNodeA), Use(fixed))));
	EXPECT_NE(ro.Messages.find("Cannot cast a readonly pointer"), std::string::npos) << ro.Messages;
}

TEST_F(ClassesTest, NewChecksWhatItCan)
{
	FNamesWorld &w = World();
	struct Case
	{
		FxExpression *cls;
		const char *message;
	} cases[] = {
		{ClassConst(w.Abstract), "Cannot instantiate abstract class NamesAbstract"},
		{ClassConst(w.Ui), "Cannot construct ui class NamesUi from play context"},
		{new FxConstant(2, Here), "Cannot convert SInt4 to class type"},
	};
	// Each case fails while resolving, so no code is built. The first message is checked exactly.
	for (const Case &c : cases)
	{
		FClassBody body(w.Other, w.Other);
		// The play flag on the first variant makes the body a play context, and a ui class cannot
		// be constructed from there.
		body.Func->VariantList[0].VariantFlags |= VFLAG_Play;
		FResolution r = ResolveIn(body.Ctx, new FxNew(c.cls));
		EXPECT_EQ(r.Node, nullptr);
		EXPECT_EQ(r.FirstText(), c.message);
	}

	// A constant class: created without a check at run time.
	FClassBody konst(w.Other, nullptr, {NewPointer(RUNTIME_CLASS(DObject))});
	ASSERT_TRUE(konst.Compile(Block({Return(new FxNew(ClassConst(RUNTIME_CLASS(DTestNodeA))))}))) << konst.Messages;
	EXPECT_THAT(konst.Ops(), testing::ElementsAre(OP_NEW_K, OP_RET));
	// c is 0 because a constant class is checked when compiling, so the run time skips the scope
	// check.
	EXPECT_EQ(konst.Build.Code[0].c, 0);
	// Executes the built function with no arguments and takes the new object from the pointer
	// result.
	auto *made = static_cast<DObject *>(Execute(konst.Impl, {}, REGT_POINTER).A);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->GetClass(), RUNTIME_CLASS(DTestNodeA));

	// A class known only at run time: checked there, from the play side.
	FClassBody play(w.Other, nullptr, {NewPointer(RUNTIME_CLASS(DObject))});
	play.Func->VariantList[0].VariantFlags |= VFLAG_Play;
	auto *cls = play.Arg(NewClassPointer(RUNTIME_CLASS(DTestNode)), "cls");
	ASSERT_TRUE(play.Compile(Block({Return(new FxNew(Use(cls)))}))) << play.Messages;
	EXPECT_THAT(play.Ops(), testing::ElementsAre(OP_NEW, OP_RET));
	// c holds the caller's side plus one, so the run-time check knows it is constructing from
	// play.
	EXPECT_EQ(play.Build.Code[0].c, FScopeBarrier::Side_Play + 1);
	FOutcome ui = play.Run({VMValue(static_cast<void *>(w.Ui))}, REGT_POINTER);
	// The Ui class only becomes known at run time, so the check there aborts the run and prints
	// the same text that the compile-time case gives.
	EXPECT_TRUE(ui.Aborted);
	EXPECT_NE(ui.Printed.find("Cannot construct ui class NamesUi from play context"), std::string::npos) << ui.Printed;
}

TEST_F(ClassesTest, NewOfAClassPastTheFirstAddressConstants)
{
	// The constant form holds one byte of the class's index; past that
	// the class is loaded into a register first.
	FNamesWorld &w = World();
	FClassBody body(w.Other, nullptr, {NewPointer(RUNTIME_CLASS(DObject))});
	// 300 distinct addresses fill the constant table, pushing the class's index past 255.
	static int filler[300];
	for (int &f : filler)
		body.Build.GetConstantAddress(&f, ATAG_PLAIN);
	ASSERT_TRUE(body.Compile(Block({Return(new FxNew(ClassConst(RUNTIME_CLASS(DTestNodeB))))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LKA, OP_NEW, OP_RET));
	// The NEW word then takes the class from the loaded register, with c 0 because the class was
	// known at compile time.
	EXPECT_EQ(body.Build.Code[1].c, 0);
	auto *made = static_cast<DObject *>(Execute(body.Impl, {}, REGT_POINTER).A);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->GetClass(), RUNTIME_CLASS(DTestNodeB));
}

TEST_F(ClassesTest, ClassQueries)
{
	FNamesWorld &w = World();
	FClassBody getclass(w.Other, nullptr, {NewClassPointer(RUNTIME_CLASS(DTestNode))});
	auto *obj = getclass.Arg(NewPointer(RUNTIME_CLASS(DTestNode)), "obj");
	ASSERT_TRUE(getclass.Compile(Block({Return(new FxGetClass(Use(obj)))}))) << getclass.Messages;
	// CLSS reads the object's class in one word.
	EXPECT_THAT(getclass.Ops(), testing::ElementsAre(OP_CLSS, OP_RET));
	EXPECT_EQ(getclass.Run({VMValue(static_cast<DObject *>(new DTestNodeB))}, REGT_POINTER).A, RUNTIME_CLASS(DTestNodeB));

	FClassBody parent(w.Other, nullptr, {NewClassPointer(RUNTIME_CLASS(DObject))});
	auto *cls = parent.Arg(NewClassPointer(RUNTIME_CLASS(DObject)), "cls");
	ASSERT_TRUE(parent.Compile(Block({Return(new FxGetParentClass(Use(cls)))}))) << parent.Messages;
	// The parent is read with a single load from the class: NamesLow gives NamesMid, and the root
	// DObject gives null.
	EXPECT_THAT(parent.Ops(), testing::ElementsAre(OP_LOS, OP_RET));
	EXPECT_EQ(parent.Run({VMValue(static_cast<void *>(w.Low))}, REGT_POINTER).A, w.Mid);
	EXPECT_EQ(parent.Run({VMValue(static_cast<void *>(RUNTIME_CLASS(DObject)))}, REGT_POINTER).A, nullptr);

	FClassBody objparent(w.Other, nullptr, {NewClassPointer(RUNTIME_CLASS(DObject))});
	auto *o = objparent.Arg(NewPointer(RUNTIME_CLASS(DTestNode)), "o");
	ASSERT_TRUE(objparent.Compile(Block({Return(new FxGetParentClass(Use(o)))}))) << objparent.Messages;
	// An object operand gets its class first and then loads that class's parent.
	EXPECT_THAT(objparent.Ops(), testing::ElementsAre(OP_CLSS, OP_LOS, OP_RET));
	EXPECT_EQ(objparent.Run({VMValue(static_cast<DObject *>(new DTestNodeA))}, REGT_POINTER).A, RUNTIME_CLASS(DTestNode));

	struct Case
	{
		FxExpression *node;
		const char *message;
	} errors[] = {
		{new FxGetClass(new FxConstant(1, Here)), "GetClass() requires an object"},
		{new FxGetParentClass(new FxConstant(1, Here)), "GetClass() requires an object"},
		{new FxGetDefaultByType(NameConst("NamesBase")), "GetDefaultByType() requires an actor class type, but got NamesBase"},
		{new FxGetDefaultByType(ClassConst(w.Base)), "GetDefaultByType() requires an actor class type"},
	};
	for (const Case &c : errors)
	{
		FClassBody body(w.Other, nullptr);
		FResolution r = ResolveIn(body.Ctx, c.node);
		EXPECT_EQ(r.Node, nullptr);
		EXPECT_EQ(r.FirstText(), c.message);
	}

	FClassBody defaults(w.Other, nullptr, {NewPointer(w.Actor, true)});
	// The operand is the actor's type name, and the result type is a readonly pointer to the
	// actor.
	ASSERT_TRUE(defaults.Compile(Block({Return(new FxGetDefaultByType(new FxConstant(w.Actor->TypeIdent, Here)))}))) << defaults.Messages;
	// The class is loaded as an address constant, and its default instance is loaded from it.
	EXPECT_THAT(defaults.Ops(), testing::ElementsAre(OP_LKA, OP_LOS, OP_RET));
	EXPECT_EQ(defaults.Run({}, REGT_POINTER).A, w.Actor->DefaultInstance);
}

} // namespace
