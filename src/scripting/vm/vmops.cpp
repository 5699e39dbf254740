// The tables of the instruction set that the builder, the listing and the
// interpreters read.

#include "scripting/vm/vmops.h"

#include "scripting/vm/vm.h"

const VMOpInfo OpInfo[NUM_OPS] = {
#define xx(op, name, mode) {name, mode},
	VM_OPCODES(xx)
#undef xx
};

namespace
{

constexpr uint8_t OPERAND_A = 1;
constexpr uint8_t OPERAND_B = 2;
constexpr uint8_t OPERAND_C = 4;

struct FRemapRow
{
	EVMOpNum Op;
	VMRemap Remap;
};

// Each opcode with a constant operand that may overflow one byte, and the
// register form that replaces it.
constexpr FRemapRow RemapRows[] = {
	// A constant function.
	{OP_CALL_K, {OP_CALL, OPERAND_A, REGT_POINTER}},
	{OP_TAIL_K, {OP_TAIL, OPERAND_A, REGT_POINTER}},

	// An integer constant on the left.
	{OP_SLL_KR, {OP_SLL_RR, OPERAND_B, REGT_INT}},
	{OP_SRL_KR, {OP_SRL_RR, OPERAND_B, REGT_INT}},
	{OP_SRA_KR, {OP_SRA_RR, OPERAND_B, REGT_INT}},
	{OP_SUB_KR, {OP_SUB_RR, OPERAND_B, REGT_INT}},
	{OP_DIV_KR, {OP_DIV_RR, OPERAND_B, REGT_INT}},
	{OP_DIVU_KR, {OP_DIVU_RR, OPERAND_B, REGT_INT}},
	{OP_MOD_KR, {OP_MOD_RR, OPERAND_B, REGT_INT}},
	{OP_MODU_KR, {OP_MODU_RR, OPERAND_B, REGT_INT}},
	{OP_BLT_KR, {OP_BLT_RR, OPERAND_B, REGT_INT}},
	{OP_BLE_KR, {OP_BLE_RR, OPERAND_B, REGT_INT}},
	{OP_BLTU_KR, {OP_BLTU_RR, OPERAND_B, REGT_INT}},
	{OP_BLEU_KR, {OP_BLEU_RR, OPERAND_B, REGT_INT}},

	// A float constant on the left.
	{OP_SUBF_KR, {OP_SUBF_RR, OPERAND_B, REGT_FLOAT}},
	{OP_DIVF_KR, {OP_DIVF_RR, OPERAND_B, REGT_FLOAT}},
	{OP_MODF_KR, {OP_MODF_RR, OPERAND_B, REGT_FLOAT}},
	{OP_POWF_KR, {OP_POWF_RR, OPERAND_B, REGT_FLOAT}},
	{OP_BLTF_KR, {OP_BLTF_RR, OPERAND_B, REGT_FLOAT}},
	{OP_BLEF_KR, {OP_BLEF_RR, OPERAND_B, REGT_FLOAT}},

	// An integer constant on the right: offsets of loads and stores, and
	// the right operand of integer arithmetic.
	{OP_LB, {OP_LB_R, OPERAND_C, REGT_INT}},
	{OP_LH, {OP_LH_R, OPERAND_C, REGT_INT}},
	{OP_LW, {OP_LW_R, OPERAND_C, REGT_INT}},
	{OP_LBU, {OP_LBU_R, OPERAND_C, REGT_INT}},
	{OP_LHU, {OP_LHU_R, OPERAND_C, REGT_INT}},
	{OP_LSP, {OP_LSP_R, OPERAND_C, REGT_INT}},
	{OP_LDP, {OP_LDP_R, OPERAND_C, REGT_INT}},
	{OP_LS, {OP_LS_R, OPERAND_C, REGT_INT}},
	{OP_LO, {OP_LO_R, OPERAND_C, REGT_INT}},
	{OP_LOS, {OP_LOS_R, OPERAND_C, REGT_INT}},
	{OP_LP, {OP_LP_R, OPERAND_C, REGT_INT}},
	{OP_LV2, {OP_LV2_R, OPERAND_C, REGT_INT}},
	{OP_LV3, {OP_LV3_R, OPERAND_C, REGT_INT}},
	{OP_LCS, {OP_LCS_R, OPERAND_C, REGT_INT}},
	{OP_SB, {OP_SB_R, OPERAND_C, REGT_INT}},
	{OP_SH, {OP_SH_R, OPERAND_C, REGT_INT}},
	{OP_SW, {OP_SW_R, OPERAND_C, REGT_INT}},
	{OP_SSP, {OP_SSP_R, OPERAND_C, REGT_INT}},
	{OP_SDP, {OP_SDP_R, OPERAND_C, REGT_INT}},
	{OP_SS, {OP_SS_R, OPERAND_C, REGT_INT}},
	{OP_SP, {OP_SP_R, OPERAND_C, REGT_INT}},
	{OP_SO, {OP_SO_R, OPERAND_C, REGT_INT}},
	{OP_SV2, {OP_SV2_R, OPERAND_C, REGT_INT}},
	{OP_SV3, {OP_SV3_R, OPERAND_C, REGT_INT}},
	{OP_ADD_RK, {OP_ADD_RR, OPERAND_C, REGT_INT}},
	{OP_SUB_RK, {OP_SUB_RR, OPERAND_C, REGT_INT}},
	{OP_MUL_RK, {OP_MUL_RR, OPERAND_C, REGT_INT}},
	{OP_DIV_RK, {OP_DIV_RR, OPERAND_C, REGT_INT}},
	{OP_DIVU_RK, {OP_DIVU_RR, OPERAND_C, REGT_INT}},
	{OP_MOD_RK, {OP_MOD_RR, OPERAND_C, REGT_INT}},
	{OP_MODU_RK, {OP_MODU_RR, OPERAND_C, REGT_INT}},
	{OP_AND_RK, {OP_AND_RR, OPERAND_C, REGT_INT}},
	{OP_OR_RK, {OP_OR_RR, OPERAND_C, REGT_INT}},
	{OP_XOR_RK, {OP_XOR_RR, OPERAND_C, REGT_INT}},
	{OP_MIN_RK, {OP_MIN_RR, OPERAND_C, REGT_INT}},
	{OP_MAX_RK, {OP_MAX_RR, OPERAND_C, REGT_INT}},
	{OP_BEQ_RK, {OP_BEQ_RR, OPERAND_C, REGT_INT}},
	{OP_BLT_RK, {OP_BLT_RR, OPERAND_C, REGT_INT}},
	{OP_BLE_RK, {OP_BLE_RR, OPERAND_C, REGT_INT}},
	{OP_BLTU_RK, {OP_BLTU_RR, OPERAND_C, REGT_INT}},
	{OP_BLEU_RK, {OP_BLEU_RR, OPERAND_C, REGT_INT}},
	{OP_ADDA_RK, {OP_ADDA_RR, OPERAND_C, REGT_INT}},

	// A float constant on the right.
	{OP_ADDF_RK, {OP_ADDF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_SUBF_RK, {OP_SUBF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_MULF_RK, {OP_MULF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_DIVF_RK, {OP_DIVF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_MODF_RK, {OP_MODF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_POWF_RK, {OP_POWF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_MINF_RK, {OP_MINF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_MAXF_RK, {OP_MAXF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_BEQF_RK, {OP_BEQF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_BLTF_RK, {OP_BLTF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_BLEF_RK, {OP_BLEF_RR, OPERAND_C, REGT_FLOAT}},
	{OP_MULV2_K, {OP_MULV2_R, OPERAND_C, REGT_FLOAT}},
	{OP_DIVV2_K, {OP_DIVV2_R, OPERAND_C, REGT_FLOAT}},
	{OP_MULV3_K, {OP_MULV3_R, OPERAND_C, REGT_FLOAT}},
	{OP_DIVV3_K, {OP_DIVV3_R, OPERAND_C, REGT_FLOAT}},

	// An address constant on the right.
	{OP_BEQA_RK, {OP_BEQA_RR, OPERAND_C, REGT_POINTER}},
};

struct FRemapTable
{
	VMRemap Rows[NUM_OPS] = {};
	constexpr FRemapTable()
	{
		for (const FRemapRow &row : RemapRows)
			Rows[row.Op] = row.Remap;
	}
};
constexpr FRemapTable RemapTable;

} // namespace

const VMRemap opRemap[NUM_OPS] = {
#define xx(op, name, mode) RemapTable.Rows[OP_##op],
	VM_OPCODES(xx)
#undef xx
};

const uint32_t CastModes[NUM_CASTS] = {
	MODE3(F, D, NONE),     // CAST_I2F
	MODE3(S, D, NONE),     // CAST_I2S
	MODE3(F, D, NONE),     // CAST_U2F
	MODE3(S, D, NONE),     // CAST_U2S
	MODE3(D, F, NONE),     // CAST_F2I
	MODE3(D, F, NONE),     // CAST_F2U
	MODE3(S, F, NONE),     // CAST_F2S
	MODE3(S, A, NONE),     // CAST_P2S
	MODE3(D, S, NONE),     // CAST_S2I
	MODE3(F, S, NONE),     // CAST_S2F
	MODE3(D, S, NONE),     // CAST_S2N
	MODE3(S, D, NONE),     // CAST_N2S
	MODE3(D, S, NONE),     // CAST_S2COLOR
	MODE3(D, S, NONE),     // CAST_S2SOUND
	MODE3(S, D, NONE),     // CAST_COLOR2S
	MODE3(S, D, NONE),     // CAST_SOUND2S
	MODE3(S, F, NONE),     // CAST_V22S
	MODE3(S, F, NONE),     // CAST_V32S
	MODE3(ANY, ANY, IMMU), // CAST_SPRITE2S
	MODE3(ANY, ANY, IMMU), // CAST_TEXTURE2S
	MODE3(D, D, NONE),     // CASTB_I
	MODE3(D, F, NONE),     // CASTB_F
	MODE3(D, A, NONE),     // CASTB_A
	MODE3(D, S, NONE),     // CASTB_S
};

const char *const FlopNames[NUM_FLOPS] = {
	"abs",
	"neg",
	"exp",
	"log",
	"log10",
	"sqrt",
	"ceil",
	"floor",
	"acos rad",
	"asin rad",
	"atan rad",
	"cos rad",
	"sin rad",
	"tan rad",
	"acos deg",
	"asin deg",
	"atan deg",
	"cos deg",
	"sin deg",
	"tan deg",
	"cosh",
	"sinh",
	"tanh",
};

const uint32_t CatchModes[NUM_CATCH_KINDS] = {
	MODE3(D, NONE, NONE), // CATCH_END: nothing
	MODE3(D, NONE, A),    // CATCH_ALL: c
	MODE3(D, A, A),       // CATCH_CLASS: b and c
	MODE3(D, KA, A),      // CATCH_KCLASS: the constant b and c
};
