#include "scripting/frontends/yscript/ycc_codes.h"

#include "core/sc_man_tokens.h"

const int16_t YCCOperatorTokens[PEX_COUNT_OF] = {
	TK_None,          // YOP_None
	TK_Identifier,    // YOP_Identifier
	TK_Super,         // YOP_Super
	TK_Null,          // YOP_Null
	TK_Const,         // YOP_Constant
	'(',              // YOP_Call
	TK_Array,         // YOP_Index
	'.',              // YOP_Member
	TK_Class,         // YOP_ClassCast
	TK_Class,         // YOP_TypeReference
	TK_Vector2,       // YOP_VectorLiteral
	TK_Incr,          // YOP_PostIncrement
	TK_Decr,          // YOP_PostDecrement
	TK_Incr,          // YOP_PreIncrement
	TK_Decr,          // YOP_PreDecrement
	'-',              // YOP_Minus
	'+',              // YOP_Plus
	'~',              // YOP_Complement
	'!',              // YOP_Not
	TK_SizeOf,        // YOP_SizeOf
	TK_AlignOf,       // YOP_AlignOf
	'+',              // YOP_Add
	'-',              // YOP_Subtract
	'*',              // YOP_Multiply
	'/',              // YOP_Divide
	'%',              // YOP_Modulo
	TK_MulMul,        // YOP_Power
	TK_Cross,         // YOP_Cross
	TK_Dot,           // YOP_Dot
	TK_LShift,        // YOP_ShiftLeft
	TK_RShift,        // YOP_ShiftRight
	TK_URShift,       // YOP_ShiftRightUnsigned
	TK_DotDot,        // YOP_Concat
	'<',              // YOP_Less
	TK_Leq,           // YOP_LessEqual
	'>',              // YOP_Greater
	TK_Geq,           // YOP_GreaterEqual
	TK_LtGtEq,        // YOP_ThreeWay
	TK_Is,            // YOP_Is
	TK_Eq,            // YOP_Equal
	TK_Neq,           // YOP_NotEqual
	TK_ApproxEq,      // YOP_ApproxEqual
	'&',              // YOP_BitAnd
	'|',              // YOP_BitOr
	'^',              // YOP_BitXor
	TK_AndAnd,        // YOP_And
	TK_OrOr,          // YOP_Or
	'=',              // YOP_Assign
	'+',              // YOP_AddAssign
	'-',              // YOP_SubtractAssign
	'*',              // YOP_MultiplyAssign
	'/',              // YOP_DivideAssign
	'%',              // YOP_ModuloAssign
	TK_LShift,        // YOP_ShiftLeftAssign
	TK_RShift,        // YOP_ShiftRightAssign
	TK_URShift,       // YOP_ShiftRightUnsignedAssign
	'&',              // YOP_BitAndAssign
	'|',              // YOP_BitOrAssign
	'^',              // YOP_BitXorAssign
	TK_ColonColon,    // YOP_Scope
	'?',              // YOP_Conditional
	TK_Coerce,        // YOP_Coerce
};

const char *const YCCTypeCodeNames[TC_NumTypeCodes] = {
	"sint8", "uint8", "sint16", "uint16", "sint32", "uint32", "intauto", "bool", "float64", "float32",
	"string", "vector2", "vector3", "name", "color", "state", "sound", "usertype", "auto",
};

const YCCQualifierName YCCQualifierNames[21] = {
	{ YCC_Native, "native" },
	{ YCC_Static, "static" },
	{ YCC_Private, "private" },
	{ YCC_Protected, "protected" },
	{ YCC_Latent, "latent" },
	{ YCC_Final, "final" },
	{ YCC_Meta, "meta" },
	{ YCC_Action, "action" },
	{ YCC_Deprecated, "deprecated" },
	{ YCC_ReadOnly, "readonly" },
	{ YCC_FuncConst, "const" },
	{ YCC_Abstract, "abstract" },
	{ YCC_Extension, "extend" },
	{ YCC_Virtual, "virtual" },
	{ YCC_Override, "override" },
	{ YCC_Transient, "transient" },
	{ YCC_VarArg, "vararg" },
	{ YCC_UIFlag, "ui" },
	{ YCC_Play, "play" },
	{ YCC_ClearScope, "clearscope" },
	{ YCC_VirtualScope, "virtualscope" },
};
