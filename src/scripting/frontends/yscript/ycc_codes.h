#pragma once
// The codes that syntax-tree nodes carry: operators, basic types and
// declaration qualifiers.

#include <cstdint>

enum EYCCOperator : int
{
	YOP_None,
	YOP_Identifier,
	YOP_Super,
	YOP_Null,
	YOP_Constant,
	YOP_Call,
	YOP_Index,
	YOP_Member,
	YOP_ClassCast,
	YOP_TypeReference,
	YOP_VectorLiteral,
	YOP_PostIncrement,
	YOP_PostDecrement,
	YOP_PreIncrement,
	YOP_PreDecrement,
	YOP_Minus,
	YOP_Plus,
	YOP_Complement,
	YOP_Not,
	YOP_SizeOf,
	YOP_AlignOf,
	YOP_Add,
	YOP_Subtract,
	YOP_Multiply,
	YOP_Divide,
	YOP_Modulo,
	YOP_Power,
	YOP_Cross,
	YOP_Dot,
	YOP_ShiftLeft,
	YOP_ShiftRight,
	YOP_ShiftRightUnsigned,
	YOP_Concat,
	YOP_Less,
	YOP_LessEqual,
	YOP_Greater,
	YOP_GreaterEqual,
	YOP_ThreeWay,
	YOP_Is,
	YOP_Equal,
	YOP_NotEqual,
	YOP_ApproxEqual,
	YOP_BitAnd,
	YOP_BitOr,
	YOP_BitXor,
	YOP_And,
	YOP_Or,
	YOP_Assign,
	YOP_AddAssign,
	YOP_SubtractAssign,
	YOP_MultiplyAssign,
	YOP_DivideAssign,
	YOP_ModuloAssign,
	YOP_ShiftLeftAssign,
	YOP_ShiftRightAssign,
	YOP_ShiftRightUnsignedAssign,
	YOP_BitAndAssign,
	YOP_BitOrAssign,
	YOP_BitXorAssign,
	YOP_Scope,
	YOP_Conditional,
	YOP_Coerce,

	PEX_COUNT_OF
};

// The scanner token that spells each operator; the expressions made from the
// tree carry it. A compound assignment carries the token of the arithmetic it
// combines with the store.
extern const int16_t YCCOperatorTokens[PEX_COUNT_OF];

enum EYCCTypeCode : int
{
	TC_SInt8,
	TC_UInt8,
	TC_SInt16,
	TC_UInt16,
	TC_SInt32,
	TC_UInt32,
	TC_IntAuto,
	TC_Bool,
	TC_Float64,
	TC_Float32,
	TC_String,
	TC_Vector2,
	TC_Vector3,
	TC_Name,
	TC_Color,
	TC_State,
	TC_Sound,
	TC_UserType,
	TC_Auto,

	TC_NumTypeCodes
};

// The dump's name of each code.
extern const char *const YCCTypeCodeNames[TC_NumTypeCodes];

enum EYCCQualifiers : uint32_t
{
	YCC_Native = 1u << 0,
	YCC_Static = 1u << 1,
	YCC_Private = 1u << 2,
	YCC_Protected = 1u << 3,
	YCC_Latent = 1u << 4,
	YCC_Final = 1u << 5,
	YCC_Meta = 1u << 6,
	YCC_Action = 1u << 7,
	YCC_Deprecated = 1u << 8,
	YCC_ReadOnly = 1u << 9,
	YCC_FuncConst = 1u << 10,
	YCC_Abstract = 1u << 11,
	YCC_Extension = 1u << 12,
	YCC_Virtual = 1u << 13,
	YCC_Override = 1u << 14,
	YCC_Transient = 1u << 15,
	YCC_VarArg = 1u << 16,
	YCC_UIFlag = 1u << 17,
	YCC_Play = 1u << 18,
	YCC_ClearScope = 1u << 19,
	YCC_VirtualScope = 1u << 20,
	YCC_Version = 1u << 21,
};

struct YCCQualifierName
{
	uint32_t Bit;
	const char *Name;
};

// The printed name of every qualifier bit that has one, lowest bit first;
// the version bit has none.
extern const YCCQualifierName YCCQualifierNames[21];
