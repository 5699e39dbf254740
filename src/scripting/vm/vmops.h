#pragma once
// The instruction set of the script machine: the instruction word and its
// views, the opcodes with their printed names and operand kinds, and the
// codes of the special operands. The numbers are fixed: the code builder
// emits exactly these encodings and both interpreters execute them.

#include <cstdint>

// One instruction: op in bits 0-7, then the operands a, b and c, one byte
// each. b and c together form the 16-bit operand, a, b and c the signed
// 24-bit one.
union VMOP
{
	struct
	{
		uint8_t op, a, b, c;
	};
	struct
	{
		uint8_t op_, a_;
		union
		{
			uint16_t i16u;
			int16_t i16;
		};
	};
	uint32_t word;

	// The signed 24-bit operand: the word shifted right arithmetically.
	int i24() const { return int32_t(word) >> 8; }
};
static_assert(sizeof(VMOP) == 4, "an instruction is one 32-bit word");

// The offset of a jump, a try and the jump after a compare: the target is
// own index + 1 + JMPOFS.
inline int JMPOFS(const VMOP *op)
{
	return op->i24();
}

// Operand kinds, as the mode words of the opcode table store them.
enum EOperandKind
{
	OPND_D,     // integer register
	OPND_F,     // float register
	OPND_S,     // string register
	OPND_A,     // address register
	OPND_V,     // first of two or three float registers
	OPND_ANY,   // a register of the set another operand chooses
	OPND_KD,    // integer constant
	OPND_KF,    // float constant
	OPND_KS,    // string constant
	OPND_KA,    // address constant
	OPND_KV,    // first of consecutive float constants
	OPND_NONE,
	OPND_IMMS,  // signed immediate
	OPND_IMMU,  // unsigned immediate
	OPND_JOINT, // part of the joined bc or abc operand
	OPND_CMP,   // compare mode
	OPND_PARAM, // register-type byte in b, register or constant in c
	OPND_THROW, // b or bc by the throw kind in a
	OPND_CATCH, // b and c by the catch kind in a
	OPND_CAST,  // a and b kinds by the cast code in c
};

// The mode word: a kind in bits 0-3, b kind 4-7, c kind 8-11, and the kind
// of the joined bc operand or a special form in bits 12-16.
#define MODE4(a, b, c, form) \
	(uint32_t(OPND_##a) | (uint32_t(OPND_##b) << 4) | (uint32_t(OPND_##c) << 8) | (uint32_t(OPND_##form) << 12))
#define MODE3(a, b, c) (uint32_t(OPND_##a) | (uint32_t(OPND_##b) << 4) | (uint32_t(OPND_##c) << 8))
#define MODEBC(a, form) MODE4(a, JOINT, JOINT, form)
#define MODEABC MODE3(JOINT, JOINT, JOINT)

inline unsigned ModeKindA(uint32_t mode) { return mode & 15; }
inline unsigned ModeKindB(uint32_t mode) { return (mode >> 4) & 15; }
inline unsigned ModeKindC(uint32_t mode) { return (mode >> 8) & 15; }
inline unsigned ModeForm(uint32_t mode) { return (mode >> 12) & 31; }

// Every opcode in number order: enumerator without OP_, printed name, mode.
#define VM_OPCODES(xx) \
	xx(NOP, "nop", MODE3(NONE, NONE, NONE)) \
	xx(LI, "li", MODEBC(D, IMMS)) \
	xx(LK, "lk", MODEBC(D, KD)) \
	xx(LKF, "lk", MODEBC(F, KF)) \
	xx(LKS, "lk", MODEBC(S, KS)) \
	xx(LKA, "lk", MODEBC(A, KA)) \
	xx(LK_R, "lk", MODE3(D, D, IMMU)) \
	xx(LKF_R, "lk", MODE3(F, D, IMMU)) \
	xx(LKS_R, "lk", MODE3(S, D, IMMU)) \
	xx(LKA_R, "lk", MODE3(A, D, IMMU)) \
	xx(LF, "lf", MODE3(A, NONE, NONE)) \
	xx(META, "meta", MODE3(A, A, NONE)) \
	xx(CLSS, "clss", MODE3(A, A, NONE)) \
	xx(LB, "lb", MODE3(D, A, KD)) \
	xx(LB_R, "lb", MODE3(D, A, D)) \
	xx(LH, "lh", MODE3(D, A, KD)) \
	xx(LH_R, "lh", MODE3(D, A, D)) \
	xx(LW, "lw", MODE3(D, A, KD)) \
	xx(LW_R, "lw", MODE3(D, A, D)) \
	xx(LBU, "lbu", MODE3(D, A, KD)) \
	xx(LBU_R, "lbu", MODE3(D, A, D)) \
	xx(LHU, "lhu", MODE3(D, A, KD)) \
	xx(LHU_R, "lhu", MODE3(D, A, D)) \
	xx(LSP, "lsp", MODE3(F, A, KD)) \
	xx(LSP_R, "lsp", MODE3(F, A, D)) \
	xx(LDP, "ldp", MODE3(F, A, KD)) \
	xx(LDP_R, "ldp", MODE3(F, A, D)) \
	xx(LS, "ls", MODE3(S, A, KD)) \
	xx(LS_R, "ls", MODE3(S, A, D)) \
	xx(LO, "lo", MODE3(A, A, KD)) \
	xx(LO_R, "lo", MODE3(A, A, D)) \
	xx(LOS, "los", MODE3(A, A, KD)) \
	xx(LOS_R, "los", MODE3(A, A, D)) \
	xx(LP, "lp", MODE3(A, A, KD)) \
	xx(LP_R, "lp", MODE3(A, A, D)) \
	xx(LV2, "lv2", MODE3(V, A, KD)) \
	xx(LV2_R, "lv2", MODE3(V, A, D)) \
	xx(LV3, "lv3", MODE3(V, A, KD)) \
	xx(LV3_R, "lv3", MODE3(V, A, D)) \
	xx(LCS, "lcs", MODE3(S, A, KD)) \
	xx(LCS_R, "lcs", MODE3(S, A, D)) \
	xx(LBIT, "lbit", MODE3(D, A, IMMU)) \
	xx(SB, "sb", MODE3(A, D, KD)) \
	xx(SB_R, "sb", MODE3(A, D, D)) \
	xx(SH, "sh", MODE3(A, D, KD)) \
	xx(SH_R, "sh", MODE3(A, D, D)) \
	xx(SW, "sw", MODE3(A, D, KD)) \
	xx(SW_R, "sw", MODE3(A, D, D)) \
	xx(SSP, "ssp", MODE3(A, F, KD)) \
	xx(SSP_R, "ssp", MODE3(A, F, D)) \
	xx(SDP, "sdp", MODE3(A, F, KD)) \
	xx(SDP_R, "sdp", MODE3(A, F, D)) \
	xx(SS, "ss", MODE3(A, S, KD)) \
	xx(SS_R, "ss", MODE3(A, S, D)) \
	xx(SP, "sp", MODE3(A, A, KD)) \
	xx(SP_R, "sp", MODE3(A, A, D)) \
	xx(SO, "so", MODE3(A, A, KD)) \
	xx(SO_R, "so", MODE3(A, A, D)) \
	xx(SV2, "sv2", MODE3(A, V, KD)) \
	xx(SV2_R, "sv2", MODE3(A, V, D)) \
	xx(SV3, "sv3", MODE3(A, V, KD)) \
	xx(SV3_R, "sv3", MODE3(A, V, D)) \
	xx(SBIT, "sbit", MODE3(A, D, IMMU)) \
	xx(MOV, "mov", MODE3(D, D, NONE)) \
	xx(MOVF, "mov", MODE3(F, F, NONE)) \
	xx(MOVS, "mov", MODE3(S, S, NONE)) \
	xx(MOVA, "mov", MODE3(A, A, NONE)) \
	xx(MOV2, "mov2", MODE3(F, F, NONE)) \
	xx(MOV3, "mov3", MODE3(F, F, NONE)) \
	xx(CAST, "cast", MODE4(ANY, ANY, IMMU, CAST)) \
	xx(CASTB, "castb", MODE4(ANY, ANY, IMMU, CAST)) \
	xx(DYNCAST_R, "dyncast", MODE3(A, A, A)) \
	xx(DYNCAST_K, "dyncast", MODE3(A, A, KA)) \
	xx(DYNCASTC_R, "dyncastc", MODE3(A, A, A)) \
	xx(DYNCASTC_K, "dyncastc", MODE3(A, A, KA)) \
	xx(TEST, "test", MODEBC(D, IMMS)) \
	xx(TESTN, "testn", MODEBC(D, IMMS)) \
	xx(JMP, "jmp", MODEABC) \
	xx(IJMP, "ijmp", MODEBC(D, IMMS)) \
	xx(PARAM, "param", MODEBC(NONE, PARAM)) \
	xx(PARAMI, "parami", MODEABC) \
	xx(CALL, "call", MODE3(A, IMMU, IMMU)) \
	xx(CALL_K, "call", MODE3(KA, IMMU, IMMU)) \
	xx(VTBL, "vtbl", MODE3(A, A, IMMU)) \
	xx(SCOPE, "scope", MODE3(A, IMMU, NONE)) \
	xx(TAIL, "tail", MODE3(A, IMMU, NONE)) \
	xx(TAIL_K, "tail", MODE3(KA, IMMU, NONE)) \
	xx(RESULT, "result", MODEBC(NONE, PARAM)) \
	xx(RET, "ret", MODEBC(IMMU, PARAM)) \
	xx(RETI, "reti", MODE4(IMMU, D, D, IMMU)) \
	xx(NEW, "new", MODE3(A, A, IMMU)) \
	xx(NEW_K, "new", MODE3(A, KA, NONE)) \
	xx(TRY, "try", MODEABC) \
	xx(UNTRY, "untry", MODE3(IMMU, NONE, NONE)) \
	xx(THROW, "throw", MODE4(IMMU, D, D, THROW)) \
	xx(CATCH, "catch", MODE4(IMMU, D, D, CATCH)) \
	xx(BOUND, "bound", MODEBC(D, IMMS)) \
	xx(BOUND_K, "bound", MODEBC(D, KD)) \
	xx(BOUND_R, "bound", MODE3(D, D, NONE)) \
	xx(CONCAT, "concat", MODE3(S, S, S)) \
	xx(LENS, "lens", MODE3(D, S, NONE)) \
	xx(CMPS, "cmps", MODE3(IMMU, ANY, ANY)) \
	xx(SLL_RR, "sll", MODE3(D, D, D)) \
	xx(SLL_RI, "sll", MODE3(D, D, IMMU)) \
	xx(SLL_KR, "sll", MODE3(D, KD, D)) \
	xx(SRL_RR, "srl", MODE3(D, D, D)) \
	xx(SRL_RI, "srl", MODE3(D, D, IMMU)) \
	xx(SRL_KR, "srl", MODE3(D, KD, D)) \
	xx(SRA_RR, "sra", MODE3(D, D, D)) \
	xx(SRA_RI, "sra", MODE3(D, D, IMMU)) \
	xx(SRA_KR, "sra", MODE3(D, KD, D)) \
	xx(ADD_RR, "add", MODE3(D, D, D)) \
	xx(ADD_RK, "add", MODE3(D, D, KD)) \
	xx(ADDI, "addi", MODE3(D, D, IMMS)) \
	xx(SUB_RR, "sub", MODE3(D, D, D)) \
	xx(SUB_RK, "sub", MODE3(D, D, KD)) \
	xx(SUB_KR, "sub", MODE3(D, KD, D)) \
	xx(MUL_RR, "mul", MODE3(D, D, D)) \
	xx(MUL_RK, "mul", MODE3(D, D, KD)) \
	xx(DIV_RR, "div", MODE3(D, D, D)) \
	xx(DIV_RK, "div", MODE3(D, D, KD)) \
	xx(DIV_KR, "div", MODE3(D, KD, D)) \
	xx(DIVU_RR, "divu", MODE3(D, D, D)) \
	xx(DIVU_RK, "divu", MODE3(D, D, KD)) \
	xx(DIVU_KR, "divu", MODE3(D, KD, D)) \
	xx(MOD_RR, "mod", MODE3(D, D, D)) \
	xx(MOD_RK, "mod", MODE3(D, D, KD)) \
	xx(MOD_KR, "mod", MODE3(D, KD, D)) \
	xx(MODU_RR, "modu", MODE3(D, D, D)) \
	xx(MODU_RK, "modu", MODE3(D, D, KD)) \
	xx(MODU_KR, "modu", MODE3(D, KD, D)) \
	xx(AND_RR, "and", MODE3(D, D, D)) \
	xx(AND_RK, "and", MODE3(D, D, KD)) \
	xx(OR_RR, "or", MODE3(D, D, D)) \
	xx(OR_RK, "or", MODE3(D, D, KD)) \
	xx(XOR_RR, "xor", MODE3(D, D, D)) \
	xx(XOR_RK, "xor", MODE3(D, D, KD)) \
	xx(MIN_RR, "min", MODE3(D, D, D)) \
	xx(MIN_RK, "min", MODE3(D, D, KD)) \
	xx(MAX_RR, "max", MODE3(D, D, D)) \
	xx(MAX_RK, "max", MODE3(D, D, KD)) \
	xx(ABS, "abs", MODE3(D, D, NONE)) \
	xx(NEG, "neg", MODE3(D, D, NONE)) \
	xx(NOT, "not", MODE3(D, D, NONE)) \
	xx(SEXT, "sext", MODE3(D, D, IMMU)) \
	xx(ZAP_R, "zap", MODE3(D, D, D)) \
	xx(ZAP_I, "zap", MODE3(D, D, IMMU)) \
	xx(ZAPNOT_R, "zapnot", MODE3(D, D, D)) \
	xx(ZAPNOT_I, "zapnot", MODE3(D, D, IMMU)) \
	xx(BEQ_RR, "beq", MODE3(CMP, D, D)) \
	xx(BEQ_RK, "beq", MODE3(CMP, D, KD)) \
	xx(BLT_RR, "blt", MODE3(CMP, D, D)) \
	xx(BLT_RK, "blt", MODE3(CMP, D, KD)) \
	xx(BLT_KR, "blt", MODE3(CMP, KD, D)) \
	xx(BLE_RR, "ble", MODE3(CMP, D, D)) \
	xx(BLE_RK, "ble", MODE3(CMP, D, KD)) \
	xx(BLE_KR, "ble", MODE3(CMP, KD, D)) \
	xx(BLTU_RR, "bltu", MODE3(CMP, D, D)) \
	xx(BLTU_RK, "bltu", MODE3(CMP, D, KD)) \
	xx(BLTU_KR, "bltu", MODE3(CMP, KD, D)) \
	xx(BLEU_RR, "bleu", MODE3(CMP, D, D)) \
	xx(BLEU_RK, "bleu", MODE3(CMP, D, KD)) \
	xx(BLEU_KR, "bleu", MODE3(CMP, KD, D)) \
	xx(ADDF_RR, "add", MODE3(F, F, F)) \
	xx(ADDF_RK, "add", MODE3(F, F, KF)) \
	xx(SUBF_RR, "sub", MODE3(F, F, F)) \
	xx(SUBF_RK, "sub", MODE3(F, F, KF)) \
	xx(SUBF_KR, "sub", MODE3(F, KF, F)) \
	xx(MULF_RR, "mul", MODE3(F, F, F)) \
	xx(MULF_RK, "mul", MODE3(F, F, KF)) \
	xx(DIVF_RR, "div", MODE3(F, F, F)) \
	xx(DIVF_RK, "div", MODE3(F, F, KF)) \
	xx(DIVF_KR, "div", MODE3(F, KF, F)) \
	xx(MODF_RR, "mod", MODE3(F, F, F)) \
	xx(MODF_RK, "mod", MODE3(F, F, KF)) \
	xx(MODF_KR, "mod", MODE3(F, KF, F)) \
	xx(POWF_RR, "pow", MODE3(F, F, F)) \
	xx(POWF_RK, "pow", MODE3(F, F, KF)) \
	xx(POWF_KR, "pow", MODE3(F, KF, F)) \
	xx(MINF_RR, "min", MODE3(F, F, F)) \
	xx(MINF_RK, "min", MODE3(F, F, KF)) \
	xx(MAXF_RR, "max", MODE3(F, F, F)) \
	xx(MAXF_RK, "max", MODE3(F, F, KF)) \
	xx(ATAN2, "atan2", MODE3(F, F, F)) \
	xx(FLOP, "flop", MODE3(F, F, IMMU)) \
	xx(BEQF_RR, "beq", MODE3(CMP, F, F)) \
	xx(BEQF_RK, "beq", MODE3(CMP, F, KF)) \
	xx(BLTF_RR, "blt", MODE3(CMP, F, F)) \
	xx(BLTF_RK, "blt", MODE3(CMP, F, KF)) \
	xx(BLTF_KR, "blt", MODE3(CMP, KF, F)) \
	xx(BLEF_RR, "ble", MODE3(CMP, F, F)) \
	xx(BLEF_RK, "ble", MODE3(CMP, F, KF)) \
	xx(BLEF_KR, "ble", MODE3(CMP, KF, F)) \
	xx(NEGV2, "negv2", MODE3(V, V, NONE)) \
	xx(ADDV2, "addv2", MODE3(V, V, V)) \
	xx(SUBV2, "subv2", MODE3(V, V, V)) \
	xx(DOTV2, "dotv2", MODE3(V, V, V)) \
	xx(MULV2_R, "mulv2", MODE3(V, V, F)) \
	xx(MULV2_K, "mulv2", MODE3(V, V, KF)) \
	xx(DIVV2_R, "divv2", MODE3(V, V, F)) \
	xx(DIVV2_K, "divv2", MODE3(V, V, KF)) \
	xx(LENV2, "lenv2", MODE3(F, V, NONE)) \
	xx(BEQV2_R, "beqv2", MODE3(CMP, V, V)) \
	xx(BEQV2_K, "beqv2", MODE3(CMP, V, KV)) \
	xx(NEGV3, "negv3", MODE3(V, V, NONE)) \
	xx(ADDV3, "addv3", MODE3(V, V, V)) \
	xx(SUBV3, "subv3", MODE3(V, V, V)) \
	xx(DOTV3, "dotv3", MODE3(V, V, V)) \
	xx(CROSSV, "crossv", MODE3(V, V, V)) \
	xx(MULV3_R, "mulv3", MODE3(V, V, F)) \
	xx(MULV3_K, "mulv3", MODE3(V, V, KF)) \
	xx(DIVV3_R, "divv3", MODE3(V, V, F)) \
	xx(DIVV3_K, "divv3", MODE3(V, V, KF)) \
	xx(LENV3, "lenv3", MODE3(F, V, NONE)) \
	xx(BEQV3_R, "beqv3", MODE3(CMP, V, V)) \
	xx(BEQV3_K, "beqv3", MODE3(CMP, V, KV)) \
	xx(ADDA_RR, "add", MODE3(A, A, D)) \
	xx(ADDA_RK, "add", MODE3(A, A, KD)) \
	xx(SUBA, "sub", MODE3(D, A, A)) \
	xx(BEQA_RR, "beq", MODE3(CMP, A, A)) \
	xx(BEQA_RK, "beq", MODE3(CMP, A, KA)) \

enum EVMOpNum : unsigned char
{
#define xx(op, name, mode) OP_##op,
	VM_OPCODES(xx)
#undef xx
};

enum
{
	NUM_OPS = OP_BEQA_RK + 1
};
static_assert(NUM_OPS == 221, "the instruction set has 221 opcodes");

struct VMOpInfo
{
	const char *Name;
	uint32_t Mode;
};

// One entry per opcode; opcodes NUM_OPS to 255 have none.
extern const VMOpInfo OpInfo[NUM_OPS];

// The replacement of an opcode whose constant operand does not fit one
// byte: the builder loads the constant into a temporary of RegType and
// emits NewOp, which reads that operand (1 a, 2 b, 4 c) from the register.
// All zero for an opcode without one.
struct VMRemap
{
	uint8_t NewOp;
	uint8_t Operand;
	uint8_t RegType;
};
extern const VMRemap opRemap[NUM_OPS];

// The a operand of the compare-and-branch instructions and cmps.
enum
{
	CMP_CHECK = 1,        // the result that takes the branch
	CMP_EQ = 0,
	CMP_LT = 2,
	CMP_LE = 4,
	CMP_METHOD_MASK = 6,  // cmps only
	CMP_KONST_B = 8,      // cmps only: b is a string constant
	CMP_KONST_C = 16,     // cmps only: c is a string constant
	CMP_APPROX = 32,      // floats within 1/65536; cmps ignoring case
};

// The c operand of cast (0-19) and castb (20-23).
enum
{
	CAST_I2F,
	CAST_I2S,
	CAST_U2F,
	CAST_U2S,
	CAST_F2I,
	CAST_F2U,
	CAST_F2S,
	CAST_P2S,
	CAST_S2I,
	CAST_S2F,
	CAST_S2N,
	CAST_N2S,
	CAST_S2COLOR,
	CAST_S2SOUND,
	CAST_COLOR2S,
	CAST_SOUND2S,
	CAST_V22S,
	CAST_V32S,
	CAST_SPRITE2S,
	CAST_TEXTURE2S,

	CASTB_I,
	CASTB_F,
	CASTB_A,
	CASTB_S,

	NUM_CASTS
};
// The kinds of a and b that a listing prints, per cast code.
extern const uint32_t CastModes[NUM_CASTS];

// The c operand of flop.
enum
{
	FLOP_ABS,
	FLOP_NEG,
	FLOP_EXP,
	FLOP_LOG,
	FLOP_LOG10,
	FLOP_SQRT,
	FLOP_CEIL,
	FLOP_FLOOR,

	FLOP_ACOS,
	FLOP_ASIN,
	FLOP_ATAN,
	FLOP_COS,
	FLOP_SIN,
	FLOP_TAN,

	FLOP_ACOS_DEG,
	FLOP_ASIN_DEG,
	FLOP_ATAN_DEG,
	FLOP_COS_DEG,
	FLOP_SIN_DEG,
	FLOP_TAN_DEG,

	FLOP_COSH,
	FLOP_SINH,
	FLOP_TANH,

	NUM_FLOPS
};
extern const char *const FlopNames[NUM_FLOPS];

// The a operand of throw: an object in address register b, an object at
// address constant b, or, for any other kind, an abort with code bc.
enum
{
	THROW_REG = 0,
	THROW_KONST = 1,
};

// The a operand of catch.
enum
{
	CATCH_END = 0,     // ends the handler list of a try level
	CATCH_ALL = 1,     // every object, into address register c
	CATCH_CLASS = 2,   // objects of exactly the class in address register b
	CATCH_KCLASS = 3,  // objects of exactly the class at address constant b
	NUM_CATCH_KINDS
};
// The kinds of b and c that a listing prints, per catch kind.
extern const uint32_t CatchModes[NUM_CATCH_KINDS];

// The mask of zap and zapnot: byte k is 0xFF when bit k of the selector is
// set.
constexpr uint32_t ZapMask(unsigned selector)
{
	return ((selector & 1) ? 0x000000FFu : 0) | ((selector & 2) ? 0x0000FF00u : 0) |
	    ((selector & 4) ? 0x00FF0000u : 0) | ((selector & 8) ? 0xFF000000u : 0);
}
