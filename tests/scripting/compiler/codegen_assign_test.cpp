// Assignments, compound assignments and ++/--: conversions, writability,
// the emitted words, and what the code leaves in registers and memory.

#include <cstring>

#include "core/sc_man_tokens.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_bitops.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/vm/vmfunction.h"
#include "codegen_body_testing.h"

namespace
{

// Fixture with nothing of its own: each test builds its own bodies from CodegenTest's helpers.
class AssignTest : public CodegenTest
{
};

// An out parameter: the caller passes the address of its value.
FxLocalVariableDeclaration *OutArg(FBody &body, PType *type, const char *name)
{
	// The out parameter sits in a pointer register and is pushed among the function's arguments.
	// ParamCells counts it as a parameter, so a Run argument that is an address lands in it.
	auto *decl = new FxLocalVariableDeclaration(type, FName(name), nullptr, VFLAG_Out, Here);
	decl->SetReg(ExpEmit(&body.Build, REGT_POINTER));
	body.Ctx.FunctionArgs.Push(decl);
	body.ParamCells++;
	return decl;
}

// One bit of a flag byte, reached through the address in pointer register
// Reg: stands in for a flag field.
class FxBitLeaf : public FxExpression
{
public:
	// Bool-typed node. A bit-field store uses GetBitValue's index to build its mask, for example
	// bit 3 gives 1 << 3 = 8.
	FxBitLeaf(int reg, int bit) : FxExpression(EFX_StructMember, Here), Reg(reg), Bit(bit) { ValueType = TypeBool; }
	// Always reports the bit as addressable and writable, as a flag field would be.
	bool RequestAddress(FCompileContext &, bool *writable) override
	{
		*writable = true;
		return true;
	}
	int GetBitValue() override { return Bit; }
	// The value emitted is the pointer register that holds the flag byte's address.
	ExpEmit Emit(VMFunctionBuilder *) override { return ExpEmit(Reg, REGT_POINTER, false, true); }
	int Reg, Bit;
};

// A compound assignment put together as the front ends build one.
FxAssign *Compound(FxExpression *dest, FxBinary *(*op)(FxExpression *self), const FScriptPosition &pos = Here)
{
	// FxAssignSelf stands for the destination inside the operation. Its Assignment link lets it
	// read the value that the assignment loads, so the destination is only fetched once.
	auto *self = new FxAssignSelf(pos);
	auto *assign = new FxAssign(dest, op(self), true);
	self->Assignment = assign;
	return assign;
}

// Opcodes of the words in the range from inclusive to to exclusive.
std::vector<int> OpsOf(const VMFunctionBuilder &build, unsigned from, unsigned to)
{
	std::vector<int> out;
	for (unsigned i = from; i < to; ++i)
		out.push_back(build.Code[i].op);
	return out;
}

TEST_F(AssignTest, IntegerConstantGoesStraightIntoALocal)
{
	FBody body({TypeSInt32});
	auto *x = body.Arg(TypeSInt32, "x");
	// The constant is loaded straight into x's register with LI, with no scratch register and no
	// move.
	ASSERT_TRUE(body.Compile(Block({new FxAssign(Use(x), Int(7)), Return(Use(x))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LI, OP_RET));
	EXPECT_EQ(body.Build.Code[0].a, x->RegNumber);
	EXPECT_EQ(body.Run({VMValue(1)}).D, 7);

	// Through an address: a scratch register and the type's store at
	// offset 0. A large value comes from the pool.
	FBody out;
	auto *o = OutArg(out, TypeSInt32, "o");
	// 100000 is loaded from the constant pool with LK, and SW stores it at offset 0 from the
	// address in o's register.
	ASSERT_TRUE(out.Compile(Block({new FxAssign(Use(o), Int(100000))}))) << out.Messages;
	EXPECT_THAT(out.Ops(), testing::ElementsAre(OP_LK, OP_SW, OP_RET));
	EXPECT_EQ(out.Impl->KonstD[out.Build.Code[1].c], 0);
	EXPECT_EQ(out.Build.Code[1].a, o->RegNumber);
	int memory = 0;
	out.Run({VMValue(static_cast<void *>(&memory))});
	EXPECT_EQ(memory, 100000);
}

TEST_F(AssignTest, ConversionsAndCopies)
{
	// A float into an int local truncates, silently in DECORATE code.
	for (bool decorate : {false, true})
	{
		FBody body({TypeSInt32});
		body.Ctx.FromDecorate = decorate;
		auto *x = body.Arg(TypeSInt32, "x");
		auto *f = body.Arg(TypeFloat64, "f");
		ASSERT_TRUE(body.Compile(Block({new FxAssign(Use(x), Use(f)), Return(Use(x))}))) << body.Messages;
		// The float source is wrapped in an int cast. -2.75 becomes -2, truncated toward zero, and
		// neither mode counts a warning.
		EXPECT_EQ(static_cast<FxAssign *>(static_cast<FxCompoundStatement *>(body.Tree)->Statements[0])->Source->Kind,
		    EFX_IntCast);
		EXPECT_EQ(body.Run({VMValue(0), VMValue(-2.75)}).D, -2);
		EXPECT_EQ(FScriptPosition::WarnCounter, 0);
	}
	// Vectors copy every register.
	FBody vec({TypeVector3});
	auto *v = vec.Arg(TypeVector3, "v");
	auto *w = vec.Arg(TypeVector3, "w");
	// A three-component vector is copied with one MOV3. With v = 1, 2, 3 and w = 4, 5, 6, the
	// returned v is 4, 5, 6.
	ASSERT_TRUE(vec.Compile(Block({new FxAssign(Use(v), Use(w)), Return(Use(v))}))) << vec.Messages;
	EXPECT_EQ(vec.Build.Code[0].op, OP_MOV3);
	FOutcome got = vec.Run({VMValue(1.0), VMValue(2.0), VMValue(3.0), VMValue(4.0), VMValue(5.0), VMValue(6.0)},
	    REGT_FLOAT | REGT_MULTIREG3);
	EXPECT_EQ(got.F2[0], 4.0);
	EXPECT_EQ(got.F2[1], 5.0);
	EXPECT_EQ(got.F2[2], 6.0);
}

TEST_F(AssignTest, ChainedAssignmentsStoreTheConvertedValue)
{
	// f = i = 2.5: i holds 2, and f receives 2.0, not 2.5.
	FBody body;
	auto *f = OutArg(body, TypeFloat64, "f");
	auto *i = OutArg(body, TypeSInt32, "i");
	// The inner assignment's value is the int 2 it stored, so the outer one converts 2 to 2.0, not
	// 2.5.
	ASSERT_TRUE(body.Compile(Block({new FxAssign(Use(f), new FxAssign(Use(i), new FxConstant(2.5, Here)))})))
	    << body.Messages;
	double fv = 9;
	int iv = 9;
	body.Run({VMValue(static_cast<void *>(&fv)), VMValue(static_cast<void *>(&iv))});
	EXPECT_EQ(iv, 2);
	EXPECT_EQ(fv, 2.0);
}

TEST_F(AssignTest, Errors)
{
	PType *array = NewArray(TypeSInt32, 3);
	PType *record = NewStruct(FName("AssignTestRecord"), nullptr);
	auto *readonly = new FxLocalVariableDeclaration(TypeSInt32, FName("r"), nullptr, VFLAG_ReadOnly, Here);
	struct Case
	{
		const char *what;
		FxExpression *node;
		const char *message;
	} cases[] = {
		{"bool += int", Compound(new FxRegisterLeaf(TypeBool, 0), [](FxExpression *self) -> FxBinary * {
			 return new FxBitOp('|', self, Int(1));
		 }),
		    "Invalid modify/assign operation with a boolean operand"},
		{"array = array", new FxAssign(new FxRegisterLeaf(array, 0), new FxRegisterLeaf(array, 1)), "Cannot assign arrays"},
		{"struct = struct", new FxAssign(new FxRegisterLeaf(record, 0), new FxRegisterLeaf(record, 1)),
		    "Struct assignment not implemented yet"},
		{"constant = 1", new FxAssign(Int(2), Int(1)), "Expression must be a modifiable value"},
		{"read-only = 1", new FxAssign(new FxLocalVariable(readonly, Here), Int(1)), "Expression must be a modifiable value"},
		{"++string", new FxPreIncrDecr(new FxRegisterLeaf(TypeString, 0), TK_Incr), "Numeric type expected"},
		{"bool--", new FxPostIncrDecr(new FxRegisterLeaf(TypeBool, 0), TK_Decr), "'--' is not allowed on type bool"},
		{"++bool", new FxPreIncrDecr(new FxRegisterLeaf(TypeBool, 0), TK_Incr), "'++' is not allowed on type bool"},
		{"constant++", new FxPostIncrDecr(Int(1), TK_Incr), "Expression must be a modifiable value"},
	};
	// Each case gets a fresh body. Resolve must fail and print exactly one error with the expected
	// text.
	for (const Case &c : cases)
	{
		FBody body;
		ASSERT_FALSE(body.Resolve(c.node)) << c.what;
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u) << c.what << body.Messages;
		EXPECT_EQ(messages[0].Kind, "error") << c.what;
		EXPECT_EQ(messages[0].Text, c.message) << c.what;
	}
	// The read-only declaration built for one of the cases is freed after the loop.
	delete readonly;
}

TEST_F(AssignTest, BitFieldsStoreAndReadTheirBit)
{
	FBody body;
	auto *flags = body.Arg(TypeVoidPtr, "flags");
	auto *on = body.Arg(TypeBool, "on");
	// The store is one SBIT with mask 8. 0x81 with the bit set becomes 0x89, and setting it to 0
	// gives back 0x81.
	ASSERT_TRUE(body.Compile(Block({new FxAssign(new FxBitLeaf(flags->RegNumber, 3), Use(on))}))) << body.Messages;
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_SBIT, OP_RET));
	EXPECT_EQ(body.Build.Code[0].c, 1 << 3);
	uint8_t byte = 0x81;
	body.Run({VMValue(static_cast<void *>(&byte)), VMValue(1)});
	EXPECT_EQ(byte, 0x89);
	body.Run({VMValue(static_cast<void *>(&byte)), VMValue(0)});
	EXPECT_EQ(byte, 0x81);

	// flag ^= true reads the bit first.
	FBody toggle;
	auto *tflags = toggle.Arg(TypeVoidPtr, "flags");
	// The compound form first reads bit 0 with LBIT (mask 1), XORs it with true, and stores it
	// back with the SBIT just before the return.
	ASSERT_TRUE(toggle.Compile(Block({Compound(new FxBitLeaf(tflags->RegNumber, 0),
	    [](FxExpression *self) -> FxBinary * { return new FxBitOp('^', self, FxConstant::MakeTyped(TypeBool, 1, Here)); })})))
	    << toggle.Messages;
	EXPECT_EQ(toggle.Build.Code[0].op, OP_LBIT);
	EXPECT_EQ(toggle.Build.Code[0].c, 1);
	EXPECT_EQ(toggle.Build.Code[toggle.Build.Code.Size() - 2].op, OP_SBIT);
	// Run once in one interpreter: each run toggles.
	byte = 0x80;
	Execute(toggle.Impl, {VMValue(static_cast<void *>(&byte))}, REGT_INT);
	EXPECT_EQ(byte, 0x81);
	Execute(toggle.Impl, {VMValue(static_cast<void *>(&byte))}, REGT_INT);
	EXPECT_EQ(byte, 0x80);
}

TEST_F(AssignTest, CompoundAssignmentsBuiltAsTheFrontEndsBuildThem)
{
	auto add = [](FxExpression *self) -> FxBinary * { return new FxAddSub('+', self, Int(5)); };
	// A local: its own register is read, and the sum moved back.
	FBody local({TypeSInt32});
	auto *x = local.Arg(TypeSInt32, "x");
	// The sum goes into a scratch register, read from x's register, and MOV copies it back into x:
	// 10 + 5 = 15.
	ASSERT_TRUE(local.Compile(Block({Compound(Use(x), add), Return(Use(x))}))) << local.Messages;
	EXPECT_THAT(local.Ops(), testing::ElementsAre(OP_ADD_RK, OP_MOV, OP_RET));
	EXPECT_EQ(local.Build.Code[0].b, x->RegNumber);
	EXPECT_EQ(local.Build.Code[1].a, x->RegNumber);
	EXPECT_EQ(local.Run({VMValue(10)}).D, 15);

	// Through an address: load, add, store. A float destination converts
	// the int result of the operation.
	FBody out;
	auto *o = OutArg(out, TypeFloat64, "o");
	ASSERT_TRUE(out.Compile(Block({Compound(Use(o), add)}))) << out.Messages;
	// LDP loads the double and ADDF_RK adds 5 as a float. The int 5 of the operation is converted,
	// so 1.5 becomes 6.5, which SDP stores.
	EXPECT_THAT(out.Ops(), testing::ElementsAre(OP_LDP, OP_ADDF_RK, OP_SDP, OP_RET));
	double memory = 1.5;
	Execute(out.Impl, {VMValue(static_cast<void *>(&memory))}, REGT_INT);
	EXPECT_EQ(memory, 6.5);
}

// Each case gives the expected opcodes at the start, the value before the step, the variable's
// value after it, and the expression's value, unused when needresult is false.
TEST_F(AssignTest, IncrementsAndDecrements)
{
	struct Case
	{
		const char *what;
		PType *type;
		bool pre;
		int token;
		bool needresult;
		std::vector<int> ops;
		double before, after, result;
	} cases[] = {
		{"++i", TypeSInt32, true, TK_Incr, true, {OP_ADDI}, 5, 6, 6},
		{"--i", TypeSInt32, true, TK_Decr, true, {OP_ADDI}, 5, 4, 4},
		{"i++ value", TypeSInt32, false, TK_Incr, true, {OP_MOV, OP_ADDI}, 5, 6, 5},
		{"i-- statement", TypeSInt32, false, TK_Decr, false, {OP_ADDI}, 5, 4, -1},
		{"++f", TypeFloat64, true, TK_Incr, true, {OP_ADDF_RK}, 0.5, 1.5, 1.5},
		{"f-- value", TypeFloat64, false, TK_Decr, true, {OP_MOVF, OP_SUBF_RK}, 0.5, -0.5, 0.5},
	};
	for (const Case &c : cases)
	{
		// Returns the result when it is wanted, else the variable.
		const bool isfloat = c.type == TypeFloat64;
		// The function returns two values of the variable's type: the step's result or the
		// variable, then the variable.
		FBody body({isfloat ? static_cast<PType *>(TypeFloat64) : TypeSInt32, isfloat ? static_cast<PType *>(TypeFloat64) : TypeSInt32});
		auto *v = body.Arg(c.type, "v");
		FxExpression *step = c.pre ? static_cast<FxExpression *>(new FxPreIncrDecr(Use(v), c.token))
		                           : new FxPostIncrDecr(Use(v), c.token);
		step->NeedResult = c.needresult;
		TArray<FxExpression *> values = List({c.needresult ? step : Use(v), Use(v)});
		auto *ret = new FxReturnStatement(values, Here);
		// Without a wanted result, the step runs as a statement before the return, so a
		// post-decrement needs no saving move.
		FxExpression *body_tree = c.needresult ? Block({ret}) : Block({step, ret});
		ASSERT_TRUE(body.Compile(body_tree)) << c.what << body.Messages;
		std::vector<int> ops = body.Ops();
		ASSERT_GE(ops.size(), c.ops.size());
		EXPECT_EQ(std::vector<int>(ops.begin(), ops.begin() + c.ops.size()), c.ops) << c.what;
		// The step's own word is the last of the expected opcodes. For ints its c is 1, or 255 for
		// a decrement, which is -1 in the byte-wide field. Floats take 1.0 from the pool instead.
		const VMOP &stepword = body.Build.Code[unsigned(c.ops.size() - 1)];
		if (!isfloat)
			EXPECT_EQ(stepword.c, c.token == TK_Incr ? 1 : 255) << c.what;
		else
			EXPECT_EQ(body.Build.FloatConstants[stepword.c], 1.0) << c.what;

		// The two VMReturn slots write into these locals. GlobalVMStack.Call asks for both results
		// directly.
		double results[2] = {};
		int iresults[2] = {};
		VMReturn rets[2];
		if (isfloat)
		{
			rets[0].FloatAt(&results[0]);
			rets[1].FloatAt(&results[1]);
		}
		else
		{
			rets[0].IntAt(&iresults[0]);
			rets[1].IntAt(&iresults[1]);
		}
		VMValue arg = isfloat ? VMValue(c.before) : VMValue(int(c.before));
		GlobalVMStack.Call(body.Impl, &arg, 1, rets, 2);
		const double first = isfloat ? results[0] : iresults[0];
		const double second = isfloat ? results[1] : iresults[1];
		// A post-step that is wanted returns the old value, for example i++ on 5 gives 5 and
		// leaves 6.
		if (c.needresult)
		{
			EXPECT_EQ(first, c.result) << c.what;
		}
		EXPECT_EQ(second, c.after) << c.what;
	}
}

TEST_F(AssignTest, IncrementsThroughAnAddress)
{
	for (bool pre : {true, false})
	{
		FBody body({TypeSInt32});
		auto *o = OutArg(body, TypeSInt32, "o");
		FxExpression *step = pre ? static_cast<FxExpression *>(new FxPreIncrDecr(Use(o), TK_Incr))
		                         : new FxPostIncrDecr(Use(o), TK_Incr);
		ASSERT_TRUE(body.Compile(Block({Return(step)}))) << body.Messages;
		// Through an address, both forms load with LW, add 1 with ADDI and store with SW.
		EXPECT_THAT(OpsOf(body.Build, 0, 3), testing::ElementsAre(OP_LW, OP_ADDI, OP_SW)) << pre;
		int memory = 41;
		// From 41, the pre-increment returns 42 and the post-increment returns 41, and memory
		// holds 42 after either.
		EXPECT_EQ(Execute(body.Impl, {VMValue(static_cast<void *>(&memory))}, REGT_INT).D, pre ? 42 : 41);
		EXPECT_EQ(memory, 42);
	}
}

TEST_F(AssignTest, APreIncrementCanBePassedByReference)
{
	FBody body;
	auto *x = body.Arg(TypeSInt32, "x");
	// A read-only argument with its own int register, the case whose increment must be rejected.
	auto *ro = new FxLocalVariableDeclaration(TypeSInt32, FName("r"), nullptr, VFLAG_ReadOnly, Here);
	ro->SetReg(ExpEmit(&body.Build, REGT_INT));
	body.Ctx.FunctionArgs.Push(ro);
	struct Case
	{
		FxLocalVariableDeclaration *var;
		bool writable;
	} cases[] = {{x, true}, {ro, false}};
	for (const Case &c : cases)
	{
		auto *step = new FxPreIncrDecr(Use(c.var), TK_Incr);
		FxExpression *resolved = nullptr;
		const std::string printed = Printed([&] { resolved = step->Resolve(body.Ctx); });
		if (!c.writable)
		{
			// The operand itself must be writable.
			EXPECT_EQ(resolved, nullptr);
			EXPECT_NE(printed.find("Expression must be a modifiable value"), std::string::npos);
			continue;
		}
		ASSERT_NE(resolved, nullptr);
		bool writable = false;
		EXPECT_TRUE(resolved->RequestAddress(body.Ctx, &writable));
		EXPECT_TRUE(writable);
		// The resolved pre-increment stands for the variable itself: its address is x's register,
		// marked as a target, so a reference parameter can take it.
		ExpEmit e = resolved->Emit(&body.Build);
		EXPECT_TRUE(e.Target);
		EXPECT_EQ(e.RegNumber, x->RegNumber);
		delete resolved;
	}
}

// Returns 10, 11, 12, ... for as many results as are asked.
int Counting(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// Each result slot i gets 10 + i. The number of results filled is the number asked for.
	for (int i = 0; i < numrets; ++i)
		rets[i].SetInt(10 + i);
	return numrets;
}

FxExpression *CallOfThree()
{
	// A native function with no arguments and three int results.
	auto *func = new PFunction(nullptr, FName("Three"));
	TArray<PType *> rets, args;
	rets.Push(TypeSInt32);
	rets.Push(TypeSInt32);
	rets.Push(TypeSInt32);
	TArray<uint32_t> flags;
	TArray<FName> names;
	func->AddVariant(NewPrototype(rets, args), flags, names, new VMNativeFunction(Counting, FName("Three")), 0, 0);
	TArray<FxExpression *> none;
	return new FxVMFunctionCall(nullptr, func, none, Here, false);
}

TEST_F(AssignTest, MultipleAssignmentTakesTheFirstResults)
{
	FBody body({TypeFloat64});
	auto *a = body.Arg(TypeSInt32, "a");
	auto *b = body.Arg(TypeFloat64, "b");
	TArray<FxExpression *> dests = List({Use(a), Use(b)});
	// FxMultiAssign takes over the destinations and leaves the passed array empty.
	auto *multi = new FxMultiAssign(dests, CallOfThree(), Here);
	EXPECT_EQ(dests.Size(), 0u);
	ASSERT_TRUE(body.Compile(Block({multi, Return(new FxAddSub('+', Use(a), Use(b)))}))) << body.Messages;
	// Two results, taken straight from the call's result registers.
	EXPECT_EQ(body.Build.Code[0].op, OP_CALL_K);
	// Only two results are requested from the call, so a = 10 and b = 11.0, which sum to 21.0.
	EXPECT_EQ(body.Build.Code[0].c, 2);
	EXPECT_EQ(static_cast<FxVMFunctionCall *>(multi->Call)->WantedResults, 2);
	EXPECT_EQ(body.Run({VMValue(0), VMValue(0.0)}, REGT_FLOAT).F, 21.0);
}

TEST_F(AssignTest, MultipleAssignmentErrors)
{
	struct Case
	{
		const char *what;
		int destinations;
		FxExpression *right;
		const char *message;
	} cases[] = {
		{"four from three", 4, CallOfThree(), "Insufficient returns in function Three"},
		{"not a call", 2, Int(1), "Function call expected on right side of multi-assigment"},
	};
	for (const Case &c : cases)
	{
		FBody body;
		TArray<FxExpression *> dests;
		for (int i = 0; i < c.destinations; ++i)
			dests.Push(Use(body.Arg(TypeSInt32, "x")));
		ASSERT_FALSE(body.Resolve(Block({new FxMultiAssign(dests, c.right, Here)}))) << c.what;
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u) << c.what << body.Messages;
		EXPECT_EQ(messages[0].Text, c.message) << c.what;
	}
}

} // namespace
