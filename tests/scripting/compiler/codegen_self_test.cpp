// self and super: where they may stand, and the self-is-invoker check.

#include "scripting/compiler/codegen_self.h"
#include "codegen_body_testing.h"

namespace
{

class SelfTest : public CodegenTest
{
};

TEST_F(SelfTest, OutsideAMemberFunction)
{
	struct Case
	{
		FxExpression *node;
		const char *message;
	} cases[] = {
		{new FxSelf(Here), "self used outside of a member function"},
		{new FxSuper(Here), "super used outside of a member function"},
	};
	for (const Case &c : cases)
	{
		FBody body;
		FxExpression *out = nullptr;
		// Each node is resolved in a plain body with no self struct, so each must fail with its
		// own message.
		std::string printed = Printed([&] { out = c.node->Resolve(body.Ctx); });
		EXPECT_EQ(out, nullptr);
		auto messages = ParseMessages(printed);
		// Exactly one message, whose text names the misplaced keyword.
		ASSERT_EQ(messages.size(), 1u) << printed;
		EXPECT_EQ(messages[0].Text, c.message);
	}
}

TEST_F(SelfTest, SelfIsRegisterZeroAndCanBeChecked)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	// Compiled without and with the invoker check: without it self is register 0 returned as is,
	// with it a compare, jump and throw come before the return.
	for (bool check : {false, true})
	{
		FBody body({NewPointer(cls)});
		body.Func->VariantList[0].SelfStruct = cls;
		body.Arg(NewPointer(cls), "self");
		body.Arg(NewPointer(cls), "invoker");
		ASSERT_TRUE(body.Compile(Block({Return(new FxSelf(Here, check))}))) << body.Messages;
		if (check)
			EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_BEQA_RR, OP_JMP, OP_THROW, OP_RET));
		else
			EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_RET));
		EXPECT_EQ(body.Build.Code.Last().c, 0); // the result is register 0

		auto *a = new DTestNode;
		auto *b = new DTestNode;
		EXPECT_EQ(body.Run({VMValue(static_cast<void *>(a)), VMValue(static_cast<void *>(a))}, REGT_POINTER).A, a);
		// A different invoker aborts only the checked variant, which prints the invalid self
		// pointer message.
		FOutcome other = body.Run({VMValue(static_cast<void *>(a)), VMValue(static_cast<void *>(b))}, REGT_POINTER);
		EXPECT_EQ(other.Aborted, check);
		if (check)
		{
			EXPECT_NE(other.Printed.find("invalid self pointer."), std::string::npos) << other.Printed;
		}
	}

	// super in a method has no value of its own.
	FBody body;
	body.Func->VariantList[0].SelfStruct = cls;
	// With a self struct set, super resolves, but to an error-typed node with no value to emit; it
	// is deleted by hand.
	FxExpression *super = (new FxSuper(Here))->Resolve(body.Ctx);
	ASSERT_NE(super, nullptr);
	EXPECT_EQ(super->ValueType, TypeError);
	delete super;
}

TEST_F(SelfTest, ClassDefaultsAreReadOnlyAndComeFromTheObjectsClass)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	FBody body({NewPointer(cls, true)});
	body.Func->VariantList[0].SelfStruct = cls;
	body.Arg(NewPointer(cls), "self");
	auto *defaults = new FxClassDefaults(new FxSelf(Here), Here);
	ASSERT_TRUE(body.Compile(Block({Return(defaults)}))) << body.Messages;
	// The defaults come as a read-only pointer to the class, matching the declared return type.
	auto *type = static_cast<PPointer *>(defaults->ValueType);
	EXPECT_TRUE(type->IsReadOnly);
	EXPECT_EQ(type->TargetType, cls);
	// CLSS takes the object's class and LOS loads the default instance pointer from it, so the
	// result equals that class's DefaultInstance.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_CLSS, OP_LOS, OP_RET));
	auto *object = new DTestNode;
	EXPECT_EQ(body.Run({VMValue(static_cast<DObject *>(object))}, REGT_POINTER).A,
	    static_cast<void *>(object->GetClass()->DefaultInstance));
}

} // namespace
