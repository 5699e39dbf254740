// The data and arithmetic instructions, each run in both interpreters.

#include <climits>
#include <cmath>

#include "scripting/vm/vmexec_support.h"
#include "vmexec_testing.h"

namespace
{

// Runs the VM's data and arithmetic instructions in tiny assembled functions, mostly through
// RunBoth so both interpreters execute the same program, then checks the returned register, the
// abort flag or the printed abort text. IntOp, FloatOp and Branch build the common shapes: one
// instruction writing register 0 of its type from parameters 1 and 2, or a compare followed by a
// JMP and two RETI whose result shows whether the jump was taken. Most tests loop over case tables
// under SCOPED_TRACE. FINAL_VMEXEC_DATA is ORed into RET's and RETI's first operand to end the
// function; its low bits, 0 throughout, pick the result slot.
constexpr int FINAL_VMEXEC_DATA = 0x80;

// d0 = op(d1, d2) with the inputs as parameters 1 and 2; constant forms
// read kd[0] = y.
FOutcome IntOp(int op, int x, int y, bool konstc = false, bool konstb = false)
{
	FAsmFunction src;
	src.NumArgs = 3;
	// With konstb the b operand reads kd[0], so the constant must hold x; otherwise a konstc form
	// reads kd[0] as c, so it holds y.
	src.KonstD = {konstb ? x : y};
	// Example: IntOp(OP_SUB_KR, 10, 3, false, true) gives kd[0] = 10, b = 0 and c = 2, so d0 =
	// kd[0] - d2 = 10 - 3 = 7.
	const int b = konstb ? 0 : 1, c = konstc ? 0 : 2;
	src.Code = {AsmOp(op, 0, b, c), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_INT, 0)};
	// Parameter 0 only reserves d0 as the destination; with three integer arguments, x and y land
	// in d1 and d2.
	return RunBoth(Assemble(src), {VMValue(0), VMValue(x), VMValue(y)}, REGT_INT);
}

// Computes f0 = op(f1, f2). c is a parameter because OP_FLOP reads its c operand as the function
// code, not as a register.
FOutcome FloatOp(int op, double x, double y, int c = 2)
{
	FAsmFunction src;
	src.NumArgs = 3;
	src.Code = {AsmOp(op, 0, 1, c), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_FLOAT, 0)};
	return RunBoth(Assemble(src), {VMValue(0.0), VMValue(x), VMValue(y)}, REGT_FLOAT);
}

// 1 when the compare's jump is taken, else 0.
FOutcome Branch(int op, int mode, std::vector<VMValue> params, std::vector<double> konstf = {})
{
	FAsmFunction src;
	// Parameter 0 is a placeholder, so the compared values sit in registers 1 and 2 of whichever
	// set their type selects.
	src.NumArgs = int(params.size());
	src.KonstF = konstf;
	// The jump is taken when the comparison's truth matches the CMP_CHECK bit in mode: a taken JMP
	// skips RETI 0 and lands on RETI 1. With mode 0, BEQ of 3 and 3 is true, does not match, and
	// returns 0.
	src.Code = {AsmOp(op, mode, 1, 2), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 0), AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 1)};
	return RunBoth(Assemble(src), params, REGT_INT);
}

TEST(VMIntegerTest, ArithmeticWrapsAndDividesSafely)
{
	// Integer results wrap modulo 2^32: INT_MAX + 1 gives INT_MIN, and 65536 * 65536 = 2^32 gives
	// 0. Signed division truncates toward zero (-7 / 2 = -3, -7 % 2 = -1). INT_MIN / -1 gives
	// INT_MIN and INT_MIN % -1 gives 0 instead of trapping. Only a zero divisor aborts.
	struct Case
	{
		int op, x, y;
		// Unsigned forms read the bits: -2 is 0xFFFFFFFE, halved 0x7FFFFFFF; -1 is 4294967295, mod
		// 10 is 5. Shift counts use their low five bits: 33 acts as 1, 34 as 2, so -16 >> 2 = -4
		// arithmetically, and -1 >>> 28 = 15 logically. ZAPNOT with mask 5 keeps bytes 0 and 2;
		// ZAP clears them.
		int expect;
		const char *abort; // reason text, or null
	} cases[] = {
		{OP_ADD_RR, INT_MAX, 1, INT_MIN, nullptr},
		{OP_SUB_RR, INT_MIN, 1, INT_MAX, nullptr},
		{OP_MUL_RR, 65536, 65536, 0, nullptr},
		{OP_DIV_RR, -7, 2, -3, nullptr},
		{OP_MOD_RR, -7, 2, -1, nullptr},
		{OP_DIV_RR, INT_MIN, -1, INT_MIN, nullptr},
		{OP_MOD_RR, INT_MIN, -1, 0, nullptr},
		{OP_DIV_RR, 1, 0, 0, "division by zero."},
		{OP_MOD_RR, 1, 0, 0, "division by zero."},
		{OP_DIVU_RR, -2, 2, int(0x7FFFFFFF), nullptr},
		{OP_MODU_RR, -1, 10, 5, nullptr},
		{OP_DIVU_RR, 1, 0, 0, "division by zero."},
		{OP_MODU_RR, 1, 0, 0, "division by zero."},
		{OP_SLL_RR, 1, 33, 2, nullptr},
		{OP_SRL_RR, -1, 28, 15, nullptr},
		{OP_SRA_RR, -16, 34, -4, nullptr},
		{OP_MIN_RR, -3, 2, -3, nullptr},
		{OP_MAX_RR, -3, 2, 2, nullptr},
		{OP_ZAPNOT_R, 0x12345678, 5, 0x00340078, nullptr},
		{OP_ZAP_R, 0x12345678, 5, 0x12005600, nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << OpInfo[c.op].Name << " " << c.x << ", " << c.y);
		FOutcome out = IntOp(c.op, c.x, c.y);
		// An aborted run leaves d0 meaningless, so those rows check only the flag and the text.
		EXPECT_EQ(out.Aborted, c.abort != nullptr);
		if (c.abort != nullptr)
		{
			// A substring search, because Printed carries the abort prefix and newline around the
			// reason.
			EXPECT_NE(out.Printed.find(c.abort), std::string::npos) << out.Printed;
		}
		else
		{
			EXPECT_EQ(out.D, c.expect);
		}
	}
}

TEST(VMIntegerTest, ConstantFormsReadTheConstantTable)
{
	EXPECT_EQ(IntOp(OP_SUB_KR, 10, 3, false, true).D, 7);
	// DIV_RK divides d1 = INT_MIN by kd[0] = -1 and keeps the register form's overflow result.
	EXPECT_EQ(IntOp(OP_DIV_RK, INT_MIN, -1, true).D, INT_MIN);
	// MOD_KR takes its dividend INT_MIN from kd[0] and its divisor -1 from d2, giving 0 as the
	// register form does.
	EXPECT_EQ(IntOp(OP_MOD_KR, INT_MIN, -1, false, true).D, 0);
	// The constant 5 is the dividend here; the zero divisor comes from d2, and the constant form
	// aborts just like the register one.
	EXPECT_TRUE(IntOp(OP_DIV_KR, 5, 0, false, true).Aborted);
}

TEST(VMIntegerTest, UnaryAndImmediateForms)
{
	// Each row carries its whole instruction because the immediate operand differs per opcode.
	struct Case
	{
		VMOP op;
		int x;
		int expect;
	} cases[] = {
		{AsmOp(OP_ABS, 0, 1), INT_MIN, INT_MIN},
		{AsmOp(OP_ABS, 0, 1), -5, 5},
		{AsmOp(OP_NEG, 0, 1), INT_MIN, INT_MIN},
		{AsmOp(OP_NOT, 0, 1), 0, -1},
		{AsmOp(OP_ADDI, 0, 1, 0xFF), 10, 9},
		{AsmOp(OP_SEXT, 0, 1, 24), 0x80, -128},
		{AsmOp(OP_SEXT, 0, 1, 16), 0x7FFF, 0x7FFF},
		{AsmOp(OP_SLL_RI, 0, 1, 31), 1, INT_MIN},
		{AsmOp(OP_ZAPNOT_I, 0, 1, 15), -1, -1},
		{AsmOp(OP_ZAP_I, 0, 1, 0), 0x1234, 0x1234},
		{AsmBC(OP_LI, 0, -32768), 0, -32768},
	};
	for (const Case &c : cases)
	{
		// c.op.op is the opcode field of the assembled word, used to look up its printable name.
		SCOPED_TRACE(testing::Message() << OpInfo[c.op.op].Name << " " << c.x);
		FAsmFunction src;
		src.NumArgs = 2;
		src.Code = {c.op, AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_INT, 0)};
		// NumArgs 2 places x in d1; every row's instruction writes d0, which the final RET
		// returns.
		EXPECT_EQ(RunBoth(Assemble(src), {VMValue(0), VMValue(c.x)}, REGT_INT).D, c.expect);
	}
}

TEST(VMIntegerTest, ComparesTakeTheJumpOnCheck)
{
	struct Case
	{
		int op, mode, x, y, expect;
	} cases[] = {
		{OP_BEQ_RR, CMP_CHECK, 3, 3, 1},
		{OP_BEQ_RR, 0, 3, 3, 0},
		{OP_BLT_RR, CMP_CHECK, -1, 0, 1},
		{OP_BLTU_RR, CMP_CHECK, -1, 0, 0},
		{OP_BLE_RR, CMP_CHECK, 2, 2, 1},
		{OP_BLEU_RR, 0, 1, 2, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << OpInfo[c.op].Name << " " << c.x << ", " << c.y);
		EXPECT_EQ(Branch(c.op, c.mode, {VMValue(0), VMValue(c.x), VMValue(c.y)}).D, c.expect);
	}
}

TEST(VMFloatTest, ArithmeticAndItsAborts)
{
	const double nan = std::nan("");
	struct Case
	{
		int op;
		double x, y, expect;
		bool aborts;
	} cases[] = {
		{OP_DIVF_RR, 1.0, -0.0, 0, true},
		{OP_DIVF_RR, 1.0, 0.0, 0, true},
		{OP_MODF_RR, 1.0, 0.0, 0, true},
		{OP_MODF_RR, -7, 2, 1, false},
		{OP_MODF_RR, 7, -2, -1, false},
		{OP_POWF_RR, 2, 10, 1024, false},
		{OP_MINF_RR, 1, 2, 1, false},
		{OP_MINF_RR, nan, 2, 2, false},
		{OP_MAXF_RR, 1, 2, 2, false},
		{OP_MAXF_RR, 3, nan, nan, false},
		{OP_ATAN2, 1, 1, 45, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << OpInfo[c.op].Name << " " << c.x << ", " << c.y);
		FOutcome out = FloatOp(c.op, c.x, c.y);
		EXPECT_EQ(out.Aborted, c.aborts);
		if (c.aborts)
		{
			// Every aborting row here is a zero divisor, so one reason text fits all.
			EXPECT_NE(out.Printed.find("division by zero."), std::string::npos);
		}
		else if (std::isnan(c.expect))
		{
			EXPECT_TRUE(std::isnan(out.F));
		}
		else
		{
			// EXPECT_NEAR absorbs rounding in POWF and ATAN2.
			EXPECT_NEAR(out.F, c.expect, 1e-12);
		}
	}
	// A NaN divisor is not zero, so the result is NaN instead of an abort.
	EXPECT_TRUE(std::isnan(FloatOp(OP_DIVF_RR, 1.0, nan).F));
}

TEST(VMFloatTest, ComparesWithAndWithoutTolerance)
{
	const double nan = std::nan("");
	struct Case
	{
		int op, mode;
		double x, y;
		int expect;
	} cases[] = {
		{OP_BEQF_RR, CMP_CHECK, 1.0, 1.00001, 0},
		{OP_BEQF_RR, CMP_CHECK | CMP_APPROX, 1.0, 1.00001, 1},
		{OP_BLEF_RR, CMP_CHECK | CMP_APPROX, 2.0, 2.0, 0},
		{OP_BLEF_RR, CMP_CHECK, 2.0, 2.0, 1},
		{OP_BLTF_RR, CMP_CHECK | CMP_APPROX, 1.0, 1.0 + 1 / 65536.0, 0},
		{OP_BLTF_RR, CMP_CHECK, nan, 1.0, 0},
		{OP_BEQF_RR, CMP_CHECK, nan, nan, 0},
		{OP_BLEF_RR, 0, nan, 1.0, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << OpInfo[c.op].Name << " mode " << c.mode << " " << c.x << ", " << c.y);
		EXPECT_EQ(Branch(c.op, c.mode, {VMValue(0.0), VMValue(c.x), VMValue(c.y)}).D, c.expect);
	}
}

TEST(VMFloatTest, FlopCodes)
{
	struct Case
	{
		int code;
		double x, expect;
	} cases[] = {
		{FLOP_ABS, -2, 2},
		{FLOP_NEG, 2, -2},
		{FLOP_SQRT, 16, 4},
		{FLOP_CEIL, 1.5, 2},
		{FLOP_FLOOR, -1.5, -2},
		{FLOP_SIN_DEG, 90, 1},
		{FLOP_COS_DEG, 0, 1},
		{FLOP_COS, 0, 1},
		{FLOP_ATAN_DEG, 1, 45},
		{FLOP_TAN_DEG, 45, 1},
		{FLOP_EXP, 0, 1},
		{FLOP_COSH, 0, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "flop " << FlopNames[c.code] << " " << c.x);
		// FLOP reads f1 and takes the function code from c; y is unused.
		FOutcome out = FloatOp(OP_FLOP, c.x, 0, c.code);
		EXPECT_NEAR(out.F, c.expect, 1e-9);
	}
	// Beyond the table's own precision the result is the table's: both
	// degree and radian forms land on the same binary angle.
	EXPECT_EQ(VMDoFLOP(FLOP_SIN, M_PI / 2), VMDoFLOP(FLOP_SIN_DEG, 90));
	// Code 23 is past FLOP_TANH, the highest code the checked interpreter accepts, and the
	// function returns 0.0 for it.
	EXPECT_EQ(VMDoFLOP(23, 5.0), 0.0);
	// A NaN angle reads the same table entry as 0.
	EXPECT_EQ(VMDoFLOP(FLOP_SIN, std::nan("")), VMDoFLOP(FLOP_SIN, 0.0));
}

TEST(VMCastTest, ConversionsToText)
{
	// Each cast reads register 0 of the input's set and writes s0. Rows show the formats: U2S
	// prints the unsigned bits, F2S prints five decimals, COLOR2S prints the three low bytes in
	// hex, out-of-range texture indexes print "(null)", out-of-range sound and name indexes print
	// empty text, and a null pointer prints "null".
	struct Case
	{
		int cast;
		VMValue in;
		const char *expect;
	} cases[] = {
		{CAST_I2S, VMValue(-5), "-5"},
		{CAST_U2S, VMValue(-1), "4294967295"},
		{CAST_F2S, VMValue(1.5), "1.50000"},
		{CAST_COLOR2S, VMValue(0x123456), "12 34 56"},
		{CAST_SPRITE2S, VMValue(-1), "TNT1"},
		{CAST_TEXTURE2S, VMValue(-1), "(null)"},
		{CAST_TEXTURE2S, VMValue(1 << 20), "(null)"},
		{CAST_SOUND2S, VMValue(1 << 20), ""},
		{CAST_N2S, VMValue(0x7FFFFFFF), ""},
		{CAST_N2S, VMValue(int(NAME_Actor)), "Actor"},
		{CAST_P2S, VMValue(static_cast<void *>(nullptr)), "null"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "cast " << c.cast);
		FAsmFunction src;
		src.NumArgs = 1;
		// The input and the result sit in different register sets, so both can be register 0.
		src.Code = {AsmOp(OP_CAST, 0, 0, c.cast), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_STRING, 0)};
		EXPECT_EQ(RunBoth(Assemble(src), {c.in}, REGT_STRING).S, c.expect);
	}
}

TEST(VMCastTest, VectorsAndPointersToText)
{
	FAsmFunction src;
	src.NumArgs = 3;
	// V32S reads three consecutive float registers f0 to f2, filled by the three float arguments.
	src.Code = {AsmOp(OP_CAST, 0, 0, CAST_V32S), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_STRING, 0)};
	EXPECT_EQ(RunBoth(Assemble(src), {VMValue(1.0), VMValue(-2.0), VMValue(0.5)}, REGT_STRING).S,
	    "(1.00000, -2.00000, 0.50000)");

	int cell = 0;
	FString expect;
	// A pointer without an object tag prints as Pointer<...> with its address in %p form.
	expect.Format("Pointer<%p>", static_cast<void *>(&cell));
	// src is reused: only the argument count and code change.
	src.NumArgs = 1;
	src.Code = {AsmOp(OP_CAST, 0, 0, CAST_P2S), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_STRING, 0)};
	EXPECT_EQ(RunBoth(Assemble(src), {VMValue(static_cast<void *>(&cell))}, REGT_STRING).S, expect.GetChars());
}

TEST(VMCastTest, NumericConversions)
{
	const double nan = std::nan("");
	struct Case
	{
		// F2I truncates toward zero (-2.9 gives -2); NaN and 3e9, which does not fit, both give
		// INT_MIN. F2U stores unsigned bits, so 4294967295.0 and -1.0 both read back as -1, while
		// NaN gives 0. S2I accepts the 0x prefix, so "0x10" gives 16.
		int cast;
		VMValue in;
		int expect;
	} cases[] = {
		{CAST_F2I, VMValue(-2.9), -2},
		{CAST_F2I, VMValue(nan), INT_MIN},
		{CAST_F2I, VMValue(3e9), INT_MIN},
		{CAST_F2U, VMValue(4294967295.0), -1},
		{CAST_F2U, VMValue(nan), 0},
		{CAST_F2U, VMValue(-1.0), -1},
		{CAST_S2I, VMValue("0x10"), 16},
		{CAST_S2N, VMValue(""), 0},
		{CAST_S2N, VMValue("Actor"), int(NAME_Actor)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "cast " << c.cast);
		FAsmFunction src;
		src.NumArgs = 1;
		src.Code = {AsmOp(OP_CAST, 0, 0, c.cast), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_INT, 0)};
		EXPECT_EQ(RunBoth(Assemble(src), {c.in}, REGT_INT).D, c.expect);
	}
}

TEST(VMCastTest, TruthAndUnknownCodes)
{
	struct Case
	{
		int cast;
		VMValue in;
		int expect;
	} cases[] = {
		{CASTB_I, VMValue(7), 1},
		{CASTB_F, VMValue(0.0), 0},
		{CASTB_F, VMValue(std::nan("")), 1},
		{CASTB_A, VMValue(static_cast<void *>(nullptr)), 0},
		{CASTB_S, VMValue("x"), 1},
		{CASTB_S, VMValue(""), 0},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src;
		src.NumArgs = 1;
		src.Code = {AsmOp(OP_CASTB, 0, 0, c.cast), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_INT, 0)};
		EXPECT_EQ(RunBoth(Assemble(src), {c.in}, REGT_INT).D, c.expect) << "castb " << c.cast;
	}

	// A code above 19 leaves the destination alone (unchecked only: the
	// checked interpreter refuses it).
	FAsmFunction src;
	src.NumArgs = 1;
	// The float argument goes to f0, so d0 holds only the 42 from LI before the unknown cast code
	// is run on it.
	src.Code = {AsmBC(OP_LI, 0, 42), AsmOp(OP_CAST, 0, 0, 30), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_INT, 0)};
	VMSelectEngine(EngineUnchecked);
	EXPECT_EQ(Execute(Assemble(src), {VMValue(1.0)}, REGT_INT).D, 42);
}

TEST(VMStringTest, ConcatLengthAndCompare)
{
	FAsmFunction src;
	src.NumArgs = 2;
	// The first CONCAT makes s0 = "ab" + "c"; the second appends s0 to itself, giving "abcabc".
	src.Code = {AsmOp(OP_CONCAT, 0, 0, 1), AsmOp(OP_CONCAT, 0, 0, 0), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_STRING, 0)};
	EXPECT_EQ(RunBoth(Assemble(src), {VMValue("ab"), VMValue("c")}, REGT_STRING).S, "abcabc");

	// LENS reads s1 = "four"; the empty s0 only fills the first string slot.
	src.Code = {AsmOp(OP_LENS, 0, 1), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_INT, 0)};
	EXPECT_EQ(RunBoth(Assemble(src), {VMValue(""), VMValue("four")}, REGT_INT).D, 4);

	struct Case
	{
		int mode;
		const char *x, *y;
		int expect;
	} cases[] = {
		{CMP_CHECK | CMP_EQ, "abc", "abc", 1},
		{CMP_CHECK | CMP_EQ, "abc", "ABC", 0},
		{CMP_CHECK | CMP_EQ | CMP_APPROX, "abc", "ABC", 1},
		{CMP_CHECK | CMP_LT, "abc", "abd", 1},
		{CMP_CHECK | CMP_LE, "abd", "abd", 1},
		{CMP_CHECK | CMP_EQ | CMP_KONST_C, "konst", "", 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "cmps " << c.mode << " " << c.x << ", " << c.y);
		FAsmFunction cmp;
		cmp.NumArgs = 2;
		cmp.KonstS = {"konst"};
		const int creg = (c.mode & CMP_KONST_C) ? 0 : 1;
		// Same layout as Branch: a taken jump skips RETI 0 and returns 1.
		cmp.Code = {AsmOp(OP_CMPS, c.mode, 0, creg), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 0), AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 1)};
		EXPECT_EQ(RunBoth(Assemble(cmp), {VMValue(c.x), VMValue(c.y)}, REGT_INT).D, c.expect);
	}
}

TEST(VMBoundTest, LimitsAndNegativeIndexes)
{
	struct Case
	{
		// Parameters place the index in d1 and 4 in d2. BOUND takes its limit from BC, BOUND_K
		// from kd[BC] = 7 and BOUND_R from d2; a valid index runs 0 to limit - 1, and negatives
		// get their own message.
		VMOP op;
		int index;
		const char *message; // null: passes
	} cases[] = {
		{AsmBC(OP_BOUND, 1, 5), 4, nullptr},
		{AsmBC(OP_BOUND, 1, 5), 5, "Max.index = 5, current index = 5\n"},
		{AsmBC(OP_BOUND, 1, 5), -1, "Negative current index = -1\n"},
		{AsmBC(OP_BOUND_K, 1, 0), 7, "Max.index = 7, current index = 7\n"},
		{AsmOp(OP_BOUND_R, 1, 2), 3, nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << OpInfo[c.op.op].Name << " " << c.index);
		FAsmFunction src;
		src.NumArgs = 3;
		src.KonstD = {7};
		// The RETI returns only on success; an out-of-range index aborts first.
		src.Code = {c.op, AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 1)};
		FOutcome out = RunBoth(Assemble(src), {VMValue(0), VMValue(c.index), VMValue(4)}, REGT_INT);
		EXPECT_EQ(out.Aborted, c.message != nullptr);
		if (c.message != nullptr)
		{
			EXPECT_NE(out.Printed.find(std::string("array access out of bounds. ") + c.message), std::string::npos)
			    << out.Printed;
		}
	}
}

TEST(VMVectorTest, ComponentOperations)
{
	// f1-f3 and f4-f6 are the two vectors.
	auto run = [](VMOP op, int rettype, std::vector<double> konstf = {}) {
		FAsmFunction src;
		src.NumArgs = 7;
		src.KonstF = konstf;
		src.Code = {op, AsmOp(OP_RET, FINAL_VMEXEC_DATA, rettype, 0)};
		return RunBoth(Assemble(src),
		    {VMValue(0.0), VMValue(1.0), VMValue(2.0), VMValue(3.0), VMValue(4.0), VMValue(5.0), VMValue(6.0)}, rettype);
	};
	// f1..f3 = (1, 2, 3) and f4..f6 = (4, 5, 6), so the cross product is (2*6 - 3*5, 3*4 - 1*6,
	// 1*5 - 2*4) = (-3, 6, -3).
	FOutcome cross = run(AsmOp(OP_CROSSV, 0, 1, 4), REGT_FLOAT | REGT_MULTIREG3);
	EXPECT_EQ(cross.F2[0], -3.0);
	EXPECT_EQ(cross.F2[1], 6.0);
	EXPECT_EQ(cross.F2[2], -3.0);
	// 1*4 + 2*5 + 3*6 = 32.
	EXPECT_EQ(run(AsmOp(OP_DOTV3, 0, 1, 4), REGT_FLOAT).F, 32.0);
	// LENV2 uses only f1 and f2: sqrt(1 + 4).
	EXPECT_EQ(run(AsmOp(OP_LENV2, 0, 1), REGT_FLOAT).F, std::sqrt(5.0));
	// Vector division by the zero constant kf[0] yields infinity and does not abort, unlike scalar
	// DIVF.
	FOutcome divided = run(AsmOp(OP_DIVV2_K, 0, 1, 0), REGT_FLOAT | REGT_MULTIREG2, {0.0});
	EXPECT_TRUE(std::isinf(divided.F2[0]));
	EXPECT_FALSE(divided.Aborted);
	// ADDV3 writes (5, 7, 9) to f1..f3, while the return reads f0..f2, so F2[1] is the first sum.
	FOutcome sum = run(AsmOp(OP_ADDV3, 1, 1, 4), REGT_FLOAT | REGT_MULTIREG3);
	EXPECT_EQ(sum.F2[1], 5.0); // f0 is untouched: a started at f1

	// beqv3 against consecutive constants, exactly and within 1/65536.
	FAsmFunction src;
	src.NumArgs = 4;
	// The third constant differs from f3 = 3.0 by 0.00001, less than 1/65536 (about 0.0000153), so
	// only the approximate mode takes the jump.
	src.KonstF = {1.0, 2.0, 3.00001};
	// CMP_CHECK is cast to int so both initializers share one type.
	for (int mode : {int(CMP_CHECK), CMP_CHECK | CMP_APPROX})
	{
		src.Code = {AsmOp(OP_BEQV3_K, mode, 1, 0), AsmABC(OP_JMP, 1), AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 0), AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 1)};
		EXPECT_EQ(RunBoth(Assemble(src), {VMValue(0.0), VMValue(1.0), VMValue(2.0), VMValue(3.0)}, REGT_INT).D,
		    mode & CMP_APPROX ? 1 : 0);
	}
}

TEST(VMPointerTest, AddingOffsetsKeepsOrDropsTheTag)
{
	// Static storage keeps the block's addresses fixed across cases and both runs.
	static char block[16];
	struct Case
	{
		void *base;
		int tag, offset;
		void *expect;
		int expecttag;
	} cases[] = {
		{block, ATAG_OBJECT, 8, block + 8, ATAG_PLAIN},
		{block, ATAG_OBJECT, 0, block, ATAG_OBJECT},
		{nullptr, ATAG_OBJECT, 8, nullptr, ATAG_OBJECT},
		{block + 8, ATAG_PLAIN, -8, block, ATAG_PLAIN},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src;
		src.NumArgs = 2;
		src.Code = {AsmOp(OP_ADDA_RR, 0, 0, 0), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_POINTER, 0)};
		// The integer offset lands in d0 and the pointer in a0, so a0 is both source and
		// destination.
		FOutcome out = RunBoth(Assemble(src), {VMValue(c.offset), VMValue(c.base, c.tag)}, REGT_POINTER);
		EXPECT_EQ(out.A, c.expect);
		EXPECT_EQ(out.Tag, c.expecttag);
	}

	FAsmFunction sub;
	sub.NumArgs = 2;
	sub.Code = {AsmOp(OP_SUBA, 0, 0, 1), AsmOp(OP_RET, FINAL_VMEXEC_DATA, REGT_INT, 0)};
	// SUBA stores a0 - a1 in bytes into d0: (block + 3) - (block + 11) = -8.
	EXPECT_EQ(RunBoth(Assemble(sub), {VMValue(static_cast<void *>(block + 3)), VMValue(static_cast<void *>(block + 11))}, REGT_INT).D, -8);
}

TEST(VMMemoryTest, LoadsAndStoresWithTheirWidths)
{
	// Layout the constant offsets rely on: Byte at 0, Bits at 1, Half at 2, Single at 4, Vec at 8
	// to 31 and Text at 32.
	struct alignas(8) FRecord
	{
		int8_t Byte = -2;
		uint8_t Bits = 0x05;
		int16_t Half = -300;
		float Single = 0.1f;
		double Vec[3] = {1, 2, 3};
		const char *Text = nullptr;
	} record;

	auto load = [&](VMOP op, int rettype, std::vector<int> konstd) {
		FAsmFunction src;
		src.NumArgs = 1;
		src.KonstD = konstd;
		src.Code = {op, AsmOp(OP_RET, FINAL_VMEXEC_DATA, rettype, 0)};
		return RunBoth(Assemble(src), {VMValue(static_cast<void *>(&record))}, rettype);
	};
	// LB sign-extends the byte 0xFE to -2; LBU zero-extends it to 254.
	EXPECT_EQ(load(AsmOp(OP_LB, 0, 0, 0), REGT_INT, {0}).D, -2);
	EXPECT_EQ(load(AsmOp(OP_LBU, 0, 0, 0), REGT_INT, {0}).D, 254);
	EXPECT_EQ(load(AsmOp(OP_LH, 0, 0, 0), REGT_INT, {2}).D, -300);
	// -300 as 16-bit unsigned is 65536 - 300 = 65236.
	EXPECT_EQ(load(AsmOp(OP_LHU, 0, 0, 0), REGT_INT, {2}).D, 65236);
	// LSP widens the stored float, so the result is 0.1f as a double, not 0.1.
	EXPECT_EQ(load(AsmOp(OP_LSP, 0, 0, 0), REGT_FLOAT, {4}).F, double(0.1f));
	EXPECT_EQ(load(AsmOp(OP_LBIT, 0, 0, 1), REGT_INT, {}).D, 0); // no offset: byte 0 is 0xFE
	// LBIT's c is a bit mask on the byte at a0: 0xFE & 2 is set.
	EXPECT_EQ(load(AsmOp(OP_LBIT, 0, 0, 2), REGT_INT, {}).D, 1);
	FOutcome vec = load(AsmOp(OP_LV3, 0, 0, 0), REGT_FLOAT | REGT_MULTIREG3, {8});
	EXPECT_EQ(vec.F2[2], 3.0);
	// A string variable that never got a value reads as empty.
	EXPECT_EQ(load(AsmOp(OP_LCS, 0, 0, 0), REGT_STRING, {32}).S, "");

	// Stores: single precision rounds, bits set and clear.
	FAsmFunction src;
	src.NumArgs = 3;
	src.KonstD = {4};
	// Arguments place the record in a0, 0.3 in f0 and 0 in d0. SSP stores f0 as a float at offset
	// kd[0] = 4; SBIT with d0 = 0 clears mask 0x80 in byte 0.
	src.Code = {AsmOp(OP_SSP, 0, 0, 0), AsmOp(OP_SBIT, 0, 0, 0x80), AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 0)};
	RunBoth(Assemble(src), {VMValue(static_cast<void *>(&record)), VMValue(0.3), VMValue(0)}, REGT_INT);
	EXPECT_EQ(record.Single, 0.3f);
	// 0xFE with bit 0x80 cleared is 0x7E.
	EXPECT_EQ(uint8_t(record.Byte), 0x7E);
}

TEST(VMMemoryTest, NullAddressesAbortBeforeAnyAccess)
{
	struct Case
	{
		VMOP op;
		const char *reason;
	} cases[] = {
		{AsmOp(OP_LW, 1, 0, 0), "tried to read from address zero."},
		{AsmOp(OP_LO_R, 1, 0, 1), "tried to read from address zero."},
		{AsmOp(OP_LBIT, 1, 0, 1), "tried to read from address zero."},
		{AsmOp(OP_SW, 0, 1, 0), "tried to write to address zero."},
		{AsmOp(OP_SO_R, 0, 1, 1), "tried to write to address zero."},
		{AsmOp(OP_SBIT, 0, 1, 1), "tried to write to address zero."},
		{AsmOp(OP_CLSS, 1, 0), "tried to read from address zero."},
		{AsmOp(OP_META, 1, 0), "tried to read from address zero."},
		{AsmOp(OP_VTBL, 1, 0, 0), "tried to read from address zero."},
		{AsmOp(OP_SCOPE, 0, 1, 0), "tried to read from address zero."},
		{AsmOp(OP_LS, 0, 0, 0), "tried to read from address zero."},
		{AsmOp(OP_SS_R, 0, 0, 1), "tried to write to address zero."},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(OpInfo[c.op.op].Name);
		FAsmFunction src;
		src.NumArgs = 1;
		src.KonstD = {0};
		src.Code = {c.op, AsmBC(OP_RETI, FINAL_VMEXEC_DATA, 0)};
		FOutcome out = RunBoth(Assemble(src), {VMValue(static_cast<void *>(nullptr))}, REGT_INT);
		EXPECT_TRUE(out.Aborted);
		// AbortText adds the standard abort prefix around the reason.
		EXPECT_NE(out.Printed.find(AbortText(c.reason)), std::string::npos) << out.Printed;
	}
}

TEST(VMMoveTest, MovesConstantLoadsAndStrings)
{
	struct Case
	{
		std::vector<VMOP> code;
		int rettype;
		const char *text;
		int value;
	} cases[] = {
		// Constant tables indexed by a register plus c.
		{{AsmBC(OP_LI, 1, 1), AsmOp(OP_LK_R, 0, 1, 1), AsmOp(OP_RET, 0x80, REGT_INT, 0)}, REGT_INT, "", 30},
		{{AsmBC(OP_LI, 1, 1), AsmOp(OP_LKS_R, 0, 1, 0), AsmOp(OP_RET, 0x80, REGT_STRING, 0)}, REGT_STRING, "second", 0},
		{{AsmBC(OP_LKS, 1, 0), AsmOp(OP_MOVS, 0, 1), AsmOp(OP_RET, 0x80, REGT_STRING, 0)}, REGT_STRING, "first", 0},
		{{AsmBC(OP_LK, 1, 1), AsmOp(OP_MOV, 0, 1), AsmOp(OP_RET, 0x80, REGT_INT, 0)}, REGT_INT, "", 20},
	};
	for (const Case &c : cases)
	{
		FAsmFunction src;
		src.KonstD = {10, 20, 30};
		src.KonstS = {"first", "second"};
		src.Code = c.code;
		// No arguments: every register starts from the loads in the code.
		FOutcome out = RunBoth(Assemble(src), {}, c.rettype);
		if (c.rettype == REGT_STRING)
		{
			EXPECT_EQ(out.S, c.text);
		}
		else
		{
			EXPECT_EQ(out.D, c.value);
		}
	}

	// Strings through memory: ss assigns, ls copies.
	FString slot = "old";
	FAsmFunction src;
	src.NumArgs = 2;
	src.KonstD = {0};
	// Arguments place &slot in a0 and "new" in s0. SS stores s0 into the slot at offset kd[0], LS
	// reads it back into s1, and CONCAT doubles it.
	src.Code = {AsmOp(OP_SS, 0, 0, 0), AsmOp(OP_LS, 1, 0, 0), AsmOp(OP_CONCAT, 0, 1, 1), AsmOp(OP_RET, 0x80, REGT_STRING, 0)};
	EXPECT_EQ(RunBoth(Assemble(src), {VMValue(static_cast<void *>(&slot)), VMValue("new")}, REGT_STRING).S, "newnew");
	EXPECT_STREQ(slot.GetChars(), "new");

	// lf gives the frame's extra space.
	FAsmFunction extra;
	extra.KonstD = {0};
	// LF points a0 at the frame's extra space; 77 goes there from d0 and comes back through d1.
	extra.Code = {AsmOp(OP_LF, 0), AsmBC(OP_LI, 0, 77), AsmOp(OP_SW, 0, 0, 0), AsmOp(OP_LW, 1, 0, 0),
	    AsmOp(OP_RET, 0x80, REGT_INT, 1)};
	VMScriptFunction *func = Assemble(extra);
	// ExtraSpace is set after assembly and before the runs, so each frame gets 16 bytes for the
	// store.
	func->ExtraSpace = 16;
	EXPECT_EQ(RunBoth(func, {}, REGT_INT).D, 77);
}

} // namespace
