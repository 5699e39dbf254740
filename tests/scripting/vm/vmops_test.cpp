// The instruction set: the views of an instruction word, the opcode table,
// the remapping of wide constants, and the codes of special operands.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scripting/vm/vm.h"
#include "scripting/vm/vmops.h"

namespace
{

// The X-macro expands VM_OPCODES once more, turning each row into its stringized enumerator, so
// entry n spells opcode n in the same order as OpInfo; the suffix checks below depend on that
// shared order.
const char *const Enumerators[] = {
#define xx(op, name, mode) #op,
	VM_OPCODES(xx)
#undef xx
};

// The size check comes first so compare never gets a start position past the end of a name shorter
// than the tail.
bool EndsWith(const std::string &text, const char *tail)
{
	size_t n = strlen(tail);
	return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Every kind numbered at or below OPND_V counts as a register set in these checks.
bool IsRegisterKind(unsigned kind)
{
	return kind <= OPND_V;
}

// The constant kinds are taken as the contiguous range OPND_KD through OPND_KV.
bool IsConstantKind(unsigned kind)
{
	return kind >= OPND_KD && kind <= OPND_KV;
}

// Each word is read through the VMOP fields. For example, in 0xFFFE0301 the low byte 0x01 is
// OP_LI, a is 0x03, b is 0xFE and c is 0xFF; i16 reads the top 16 bits 0xFFFE as signed -2 and
// i16u as 65534, and i24 sign-extends the top 24 bits 0xFFFE03 to -509.
TEST(VMOPTest, Views)
{
	struct Case
	{
		uint32_t word;
		int op, a, b, c;
		int i16;
		unsigned i16u;
		int i24;
	} cases[] = {
		{0xFFFFFF4D, OP_JMP, 0xFF, 0xFF, 0xFF, -1, 0xFFFF, -1},
		{0xFFFE0301, OP_LI, 3, 0xFE, 0xFF, -2, 65534, -509},
		{0x0302014F, OP_PARAM, 1, 2, 3, 0x0302, 0x0302, 0x030201},
		{0x80000058, OP_RET, 0, 0, 0x80, -32768, 0x8000, -8388608},
		{0x7FFFFF00, OP_NOP, 0xFF, 0xFF, 0x7F, 0x7FFF, 0x7FFF, 0x7FFFFF},
	};
	for (const Case &c : cases)
	{
		VMOP op;
		op.word = c.word;
		EXPECT_EQ(op.op, c.op) << std::hex << c.word;
		EXPECT_EQ(op.a, c.a) << std::hex << c.word;
		EXPECT_EQ(op.b, c.b) << std::hex << c.word;
		EXPECT_EQ(op.c, c.c) << std::hex << c.word;
		EXPECT_EQ(op.i16, c.i16) << std::hex << c.word;
		EXPECT_EQ(op.i16u, c.i16u) << std::hex << c.word;
		EXPECT_EQ(op.i24(), c.i24) << std::hex << c.word;
	}

	// A jump goes to its own index + 1 + JMPOFS: -1 jumps to itself.
	VMOP code[4] = {};
	code[2].word = 0xFFFFFF4D;
	EXPECT_EQ(&code[2] + 1 + JMPOFS(&code[2]), &code[2]);
	// Here the offset above the opcode byte is 2, so the target is index 0 + 1 + 2, which is
	// code[3].
	code[0].word = 0x0000024D;
	EXPECT_EQ(&code[0] + 1 + JMPOFS(&code[0]), &code[3]);
}

// Opcodes index OpInfo directly, so the table must have exactly NUM_OPS rows; variants of one
// operation share a printed name.
TEST(OpInfoTest, NumbersAndSharedNames)
{
	EXPECT_EQ(NUM_OPS, 221);
	// Dividing the sizes counts elements only because OpInfo is a real array here, not a pointer.
	EXPECT_EQ(sizeof(OpInfo) / sizeof(OpInfo[0]), 221u);
	struct Case
	{
		int op, number;
		const char *name;
	} cases[] = {
		{OP_NOP, 0, "nop"},
		{OP_LK, 2, "lk"},
		{OP_LKF, 3, "lk"},
		{OP_LKA_R, 9, "lk"},
		{OP_LO, 29, "lo"},
		{OP_LO_R, 30, "lo"},
		{OP_LOS, 31, "los"},
		{OP_LOS_R, 32, "los"},
		{OP_MOV, 63, "mov"},
		{OP_MOVA, 66, "mov"},
		{OP_JMP, 77, "jmp"},
		{OP_CALL_K, 82, "call"},
		{OP_RET, 88, "ret"},
		{OP_CMPS, 101, "cmps"},
		{OP_ADD_RK, 112, "add"},
		{OP_MODF_KR, 175, "mod"},
		{OP_FLOP, 184, "flop"},
		{OP_ADDA_RK, 217, "add"},
		{OP_BEQA_RK, 220, "beq"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.op, c.number) << c.name;
		EXPECT_STREQ(OpInfo[c.op].Name, c.name) << c.number;
	}
	for (int op = 2; op <= 9; ++op)
		EXPECT_STREQ(OpInfo[op].Name, "lk") << op;
}

// Each mode word is compared whole against a fixed value, so changing any operand kind of these
// forms fails here.
TEST(OpInfoTest, ModesOfTheSpecialForms)
{
	struct Case
	{
		int op;
		uint32_t mode;
	} cases[] = {
		{OP_CAST, 0x13d55},
		{OP_CASTB, 0x13d55},
		{OP_PARAM, 0x10eeb},
		{OP_RESULT, 0x10eeb},
		{OP_RET, 0x10eed},
		{OP_RETI, 0xd00d},
		{OP_THROW, 0x1100d},
		{OP_CATCH, 0x1200d},
		{OP_JMP, 0xeee},
		{OP_TRY, 0xeee},
		{OP_PARAMI, 0xeee},
		{OP_NEW_K, 0xb93},
		{OP_LI, 0xcee0},
		{OP_LKA, 0x9ee3},
		{OP_SCOPE, 0xbd3},
		{OP_CMPS, 0x55d},
		{OP_BEQV3_K, 0xa4f},
		{OP_SUBA, 0x330},
	};
	for (const Case &c : cases)
		EXPECT_EQ(OpInfo[c.op].Mode, c.mode) << OpInfo[c.op].Name << " " << c.op;
}

// The kinds of every row agree with what its enumerator says of its
// operands.
TEST(OpInfoTest, KindsAgreeWithTheOperands)
{
	for (int op = 0; op < NUM_OPS; ++op)
	{
		const std::string name = Enumerators[op];
		const uint32_t mode = OpInfo[op].Mode;
		const unsigned a = ModeKindA(mode), b = ModeKindB(mode), c = ModeKindC(mode), form = ModeForm(mode);
		SCOPED_TRACE(name);
		// No mode may use bits above bit 16; 0x13d55 of the cast forms still has zero there after
		// the shift.
		EXPECT_LE(mode >> 17, 0u);
		EXPECT_LE(form, unsigned(OPND_CAST));

		// The else-if chain puts each name only in its first matching branch, and the longer
		// suffixes come first because "_RK", "_KR" and "_RR" also end in "_K" or "_R".
		if (EndsWith(name, "_RK"))
		{
			EXPECT_TRUE(IsRegisterKind(b));
			EXPECT_TRUE(IsConstantKind(c));
		}
		else if (EndsWith(name, "_KR"))
		{
			EXPECT_TRUE(IsConstantKind(b));
			EXPECT_TRUE(IsRegisterKind(c));
		}
		else if (EndsWith(name, "_RR"))
		{
			EXPECT_TRUE(IsRegisterKind(b));
			EXPECT_TRUE(IsRegisterKind(c));
		}
		else if (EndsWith(name, "_RI"))
		{
			// For "_RI" only c is checked: it must be an unsigned immediate.
			EXPECT_EQ(c, unsigned(OPND_IMMU));
		}
		else if (EndsWith(name, "_K"))
		{
			// A "_K" form needs a constant kind in at least one of a, b, c or the form field.
			EXPECT_TRUE(IsConstantKind(a) || IsConstantKind(b) || IsConstantKind(c) || IsConstantKind(form));
		}

		// The offset of a load or store comes from KonstD, or from an
		// integer register in the _R form.
		if (op >= OP_LB && op <= OP_SV3_R && op != OP_LBIT)
		{
			// Within the load and store range, a name ending in "_R" expects the integer register
			// kind in c and any other name expects KonstD; OP_LBIT is left out.
			EXPECT_EQ(c, EndsWith(name, "_R") ? unsigned(OPND_D) : unsigned(OPND_KD));
		}

		// Every branch has its compare mode in a.
		if (OpInfo[op].Name[0] == 'b' && op != OP_BOUND && op != OP_BOUND_K && op != OP_BOUND_R)
		{
			// OP_BOUND and its variants also print a name starting with 'b', but they are not
			// compare branches, so they are excluded.
			EXPECT_EQ(a, unsigned(OPND_CMP));
		}

		// The joined operands: bc when b and c are joint, abc when all are.
		if (b == OPND_JOINT || c == OPND_JOINT)
		{
			// A joint operand in b or c requires both to be joint; the form is then zero only when
			// a is joint too.
			EXPECT_EQ(b, c);
			if (a == OPND_JOINT)
			{
				EXPECT_EQ(form, 0u);
			}
			else
			{
				EXPECT_NE(form, 0u);
			}
		}
	}
}

TEST(OpRemapTest, ExactlyThePartsList)
{
	struct Case
	{
		int op, newop, operand, regtype;
	} cases[] = {
		{82, 81, 1, 3}, {86, 85, 1, 3},
		{104, 102, 2, 0}, {107, 105, 2, 0}, {110, 108, 2, 0}, {116, 114, 2, 0}, {121, 119, 2, 0}, {124, 122, 2, 0},
		{127, 125, 2, 0}, {130, 128, 2, 0}, {153, 151, 2, 0}, {156, 154, 2, 0}, {159, 157, 2, 0}, {162, 160, 2, 0},
		{167, 165, 2, 1}, {172, 170, 2, 1}, {175, 173, 2, 1}, {178, 176, 2, 1}, {189, 187, 2, 1}, {192, 190, 2, 1},
		{13, 14, 4, 0}, {15, 16, 4, 0}, {17, 18, 4, 0}, {19, 20, 4, 0}, {21, 22, 4, 0}, {23, 24, 4, 0}, {25, 26, 4, 0},
		{27, 28, 4, 0}, {29, 30, 4, 0}, {31, 32, 4, 0}, {33, 34, 4, 0}, {35, 36, 4, 0}, {37, 38, 4, 0}, {39, 40, 4, 0},
		{42, 43, 4, 0}, {44, 45, 4, 0}, {46, 47, 4, 0}, {48, 49, 4, 0}, {50, 51, 4, 0}, {52, 53, 4, 0}, {54, 55, 4, 0},
		{56, 57, 4, 0}, {58, 59, 4, 0}, {60, 61, 4, 0}, {112, 111, 4, 0}, {115, 114, 4, 0}, {118, 117, 4, 0},
		{120, 119, 4, 0}, {123, 122, 4, 0}, {126, 125, 4, 0}, {129, 128, 4, 0}, {132, 131, 4, 0}, {134, 133, 4, 0},
		{136, 135, 4, 0}, {138, 137, 4, 0}, {140, 139, 4, 0}, {150, 149, 4, 0}, {152, 151, 4, 0}, {155, 154, 4, 0},
		{158, 157, 4, 0}, {161, 160, 4, 0}, {217, 216, 4, 0},
		{164, 163, 4, 1}, {166, 165, 4, 1}, {169, 168, 4, 1}, {171, 170, 4, 1}, {174, 173, 4, 1}, {177, 176, 4, 1},
		{180, 179, 4, 1}, {182, 181, 4, 1}, {186, 185, 4, 1}, {188, 187, 4, 1}, {191, 190, 4, 1}, {198, 197, 4, 1},
		{200, 199, 4, 1}, {210, 209, 4, 1}, {212, 211, 4, 1},
		{220, 219, 4, 3},
	};
	// This guards the hand-written list, so an added or lost row is reported before the table
	// comparison.
	ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), 78u);

	// The zero-initialized array gives every unlisted opcode an all-zero entry, so the loop checks
	// listed and unlisted opcodes alike. For example, row {82, 81, 1, 3} maps 82 to 81 with
	// operand a taken from register type 3.
	VMRemap expected[NUM_OPS] = {};
	for (const Case &c : cases)
		expected[c.op] = {uint8_t(c.newop), uint8_t(c.operand), uint8_t(c.regtype)};
	int nonzero = 0;
	for (int op = 0; op < NUM_OPS; ++op)
	{
		const VMRemap &r = opRemap[op];
		EXPECT_EQ(r.NewOp, expected[op].NewOp) << op;
		EXPECT_EQ(r.Operand, expected[op].Operand) << op;
		EXPECT_EQ(r.RegType, expected[op].RegType) << op;
		if (r.NewOp == 0 && r.Operand == 0 && r.RegType == 0)
			continue;
		nonzero++;

		// The replacement prints alike and takes the named operand from a
		// register of the temporary's set.
		EXPECT_STREQ(OpInfo[r.NewOp].Name, OpInfo[op].Name) << op;
		const uint32_t mode = OpInfo[r.NewOp].Mode;
		// An operand of 1 selects a and 2 selects b; any other value, as the 4 in the table,
		// selects c.
		const unsigned kind = r.Operand == 1 ? ModeKindA(mode) : r.Operand == 2 ? ModeKindB(mode) : ModeKindC(mode);
		const unsigned want[] = {OPND_D, OPND_F, OPND_S, OPND_A};
		// RegType indexes this list: 0 for integer, 1 for float, 2 for string and 3 for address
		// registers; the row for 220 uses 3, so its c must be OPND_A.
		EXPECT_EQ(kind, want[r.RegType]) << op;
		// In the original that operand was a constant.
		const uint32_t old = OpInfo[op].Mode;
		const unsigned oldkind = r.Operand == 1 ? ModeKindA(old) : r.Operand == 2 ? ModeKindB(old) : ModeKindC(old);
		EXPECT_TRUE(IsConstantKind(oldkind)) << op;
	}
	// Only rows with some nonzero field are counted, so reaching exactly 78 means opRemap has no
	// entries beyond the list.
	EXPECT_EQ(nonzero, 78);
}

// CMP_EQ is zero and CMP_METHOD_MASK is CMP_LT | CMP_LE, so the method takes bits 1 and 2, next to
// the check bit and the constant flags.
TEST(VMCodesTest, CompareBits)
{
	EXPECT_EQ(CMP_CHECK, 1);
	EXPECT_EQ(CMP_EQ, 0);
	EXPECT_EQ(CMP_LT, 2);
	EXPECT_EQ(CMP_LE, 4);
	EXPECT_EQ(CMP_METHOD_MASK, 6);
	EXPECT_EQ(CMP_KONST_B, 8);
	EXPECT_EQ(CMP_KONST_C, 16);
	EXPECT_EQ(CMP_APPROX, 32);
}

// CastModes has one mode word per cast code, compared whole; the fixed codes pin where the CASTB
// group starts and ends.
TEST(VMCodesTest, CastModes)
{
	const uint32_t modes[] = {
		0xb01, 0xb02, 0xb01, 0xb02, 0xb10, 0xb10, 0xb12, 0xb32, 0xb20, 0xb21, 0xb20, 0xb02,
		0xb20, 0xb20, 0xb02, 0xb02, 0xb12, 0xb12, 0xd55, 0xd55, 0xb00, 0xb10, 0xb30, 0xb20,
	};
	ASSERT_EQ(NUM_CASTS, 24);
	for (int code = 0; code < NUM_CASTS; ++code)
		EXPECT_EQ(CastModes[code], modes[code]) << code;
	EXPECT_EQ(CAST_TEXTURE2S, 19);
	EXPECT_EQ(CASTB_I, 20);
	EXPECT_EQ(CASTB_S, 23);
}

// FlopNames is indexed by FLOP code, and the trigonometric entries carry a "rad" or "deg" suffix
// to tell their units apart.
TEST(VMCodesTest, FlopNames)
{
	ASSERT_EQ(NUM_FLOPS, 23);
	struct Case
	{
		int code;
		const char *name;
	} cases[] = {
		{FLOP_ABS, "abs"}, {FLOP_LOG10, "log10"}, {FLOP_FLOOR, "floor"}, {FLOP_ACOS, "acos rad"},
		{FLOP_TAN, "tan rad"}, {FLOP_ACOS_DEG, "acos deg"}, {FLOP_TAN_DEG, "tan deg"}, {FLOP_COSH, "cosh"},
		{FLOP_TANH, "tanh"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(FlopNames[c.code], c.name) << c.code;
	EXPECT_EQ(FLOP_ACOS, 8);
	EXPECT_EQ(FLOP_TAN_DEG, 19);
	EXPECT_EQ(FLOP_TANH, 22);
}

TEST(VMCodesTest, ThrowAndCatchKinds)
{
	EXPECT_EQ(THROW_REG, 0);
	EXPECT_EQ(THROW_KONST, 1);
	const uint32_t modes[] = {0xbb0, 0x3b0, 0x330, 0x390};
	// CatchModes is indexed by catch kind from 0 to NUM_CATCH_KINDS - 1.
	for (int kind = 0; kind < NUM_CATCH_KINDS; ++kind)
		EXPECT_EQ(CatchModes[kind], modes[kind]) << kind;
}

// Each of the low four selector bits turns one byte of the mask to all ones: 5 sets bits 0 and 2,
// giving 0x00FF00FF. Higher bits are ignored, so 0x1F gives the same mask as 15.
TEST(VMCodesTest, ByteSelectMasks)
{
	struct Case
	{
		unsigned selector;
		uint32_t mask;
	} cases[] = {{0, 0}, {1, 0xFF}, {5, 0x00FF00FF}, {10, 0xFF00FF00}, {15, 0xFFFFFFFF}, {0x1F, 0xFFFFFFFF}};
	for (const Case &c : cases)
		EXPECT_EQ(ZapMask(c.selector), c.mask) << c.selector;
}

} // namespace
