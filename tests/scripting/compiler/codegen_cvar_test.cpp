// Console variables read by script code: the load of each kind, read when
// the code runs so that later changes are seen.

#include "console/c_cvars.h"
#include "scripting/compiler/codegen_cvar.h"
#include "codegen_body_testing.h"

namespace
{

class CVarTest : public CodegenTest
{
};

// Each kind compiles to a load of the variable's address followed by a load of its value. The
// value is changed after compiling but before running, so the result shows that the read happens
// when the code runs.
TEST_F(CVarTest, EachKindLoadsTheCurrentValue)
{
	FBoolCVar flagged("cvt_bool", false, 0);
	FIntCVar number("cvt_int", 1, 0);
	FFloatCVar real("cvt_float", 0.5f, 0);
	FStringCVar text("cvt_string", "before", 0);
	FColorCVar colour("cvt_colour", 0x102030, 0);
	FIntCVar host("cvt_host", 0, 0);
	// The flag and mask variables read bits of host. Bit 0x8 of 0x7f is set, giving 1; the mask
	// 0x70 over 0x5f leaves 0x50, which the shift right by 4 turns into 5.
	FFlagCVar bit("cvt_bit", host, 0x8);
	FMaskCVar field("cvt_field", host, 0x70);

	struct Case
	{
		FBaseCVar *var;
		PType *type;
		int regtype;
		std::vector<int> ops;
		std::function<void()> change;
		double expected; // after the change; strings compare with after
	} cases[] = {
		{&flagged, TypeBool, REGT_INT, {OP_LKA, OP_LBU}, [&] { flagged = true; }, 1},
		{&number, TypeSInt32, REGT_INT, {OP_LKA, OP_LW}, [&] { number = -7; }, -7},
		{&real, TypeFloat64, REGT_FLOAT, {OP_LKA, OP_LSP}, [&] { real = 2.25f; }, 2.25},
		{&text, TypeString, REGT_STRING, {OP_LKA, OP_LCS}, [&] { text = "after"; }, 0},
		{&colour, TypeColor, REGT_INT, {OP_LKA, OP_LW}, [&] { colour = 0x405060; }, 0x405060},
		{&bit, TypeBool, REGT_INT, {OP_LKA, OP_LW, OP_SRL_RI, OP_AND_RK}, [&] { host = 0x7f; }, 1},
		{&field, TypeSInt32, REGT_INT, {OP_LKA, OP_LW, OP_AND_RK, OP_SRL_RI}, [&] { host = 0x5f; }, 5},
	};
	for (Case &c : cases)
	{
		FBody body({c.type});
		ASSERT_TRUE(body.Compile(Block({Return(new FxCVar(c.var, Here))}))) << body.Messages;
		std::vector<int> ops = c.ops;
		// Every body ends with the return after the loads.
		ops.push_back(OP_RET);
		EXPECT_EQ(body.Ops(), ops) << c.var->GetName();
		c.change();
		FOutcome out = body.Run({}, c.regtype);
		if (c.regtype == REGT_INT)
			EXPECT_EQ(out.D, c.expected) << c.var->GetName();
		else if (c.regtype == REGT_FLOAT)
			EXPECT_EQ(out.F, c.expected) << c.var->GetName();
		else
			EXPECT_EQ(out.S, "after");
	}
}

TEST_F(CVarTest, AGuidVariableIsRefused)
{
	FGUIDCVar guid("cvt_guid", nullptr, 0);
	FBody body;
	// Resolving fails, and the message names the variable.
	ASSERT_FALSE(body.Resolve(new FxCVar(&guid, Here)));
	EXPECT_NE(body.Messages.find("Unknown CVar type for cvt_guid"), std::string::npos) << body.Messages;
}

} // namespace
