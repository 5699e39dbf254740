// The table from scanner tokens to grammar terminals.

#include "scripting/frontends/yscript/ycc_terminals.h"

#include "core/name.h"
#include "core/sc_man_tokens.h"

// Filled only from TerminalSources. The tokens in DirectSources are converted without it, so they
// have no entries here.
TMap<int16_t, TokenMapEntry> TerminalMap;
// Terminals that no row names, such as YT_EndOfInput and YT_EndOfFile, keep 0 because the array is
// a zero-initialized global. TerminalName handles end of file separately.
int16_t TerminalToToken[YT_NumTerminals];

namespace
{

// One row per scanner token kind: the terminal it becomes and the predefined name index passed as
// its value.
struct TerminalSource
{
	int16_t Token;
	int16_t Terminal;
	// 0 for tokens that carry no name. The type keywords carry names so that they can also stand
	// as names in the grammar.
	uint16_t Name;
};

// Where two spellings share a terminal, the second one is the one that
// syntax messages name.
const TerminalSource TerminalSources[] = {
	{ TK_ColonColon, YT_ColonColon, 0 },
	{ TK_DotDot, YT_DotDot, 0 },
	{ TK_Ellipsis, YT_Ellipsis, 0 },
	{ TK_RShiftEq, YT_RShiftEq, 0 },
	{ TK_URShiftEq, YT_URShiftEq, 0 },
	{ TK_LShiftEq, YT_LShiftEq, 0 },
	{ TK_AddEq, YT_AddEq, 0 },
	{ TK_SubEq, YT_SubEq, 0 },
	{ TK_MulEq, YT_MulEq, 0 },
	{ TK_DivEq, YT_DivEq, 0 },
	{ TK_ModEq, YT_ModEq, 0 },
	{ TK_AndEq, YT_AndEq, 0 },
	{ TK_XorEq, YT_XorEq, 0 },
	{ TK_OrEq, YT_OrEq, 0 },
	{ TK_RShift, YT_RShift, 0 },
	{ TK_URShift, YT_URShift, 0 },
	{ TK_LShift, YT_LShift, 0 },
	{ TK_Incr, YT_Incr, 0 },
	{ TK_Decr, YT_Decr, 0 },
	{ TK_AndAnd, YT_AndAnd, 0 },
	{ TK_OrOr, YT_OrOr, 0 },
	{ TK_Leq, YT_Leq, 0 },
	{ TK_Geq, YT_Geq, 0 },
	{ TK_Eq, YT_Eq, 0 },
	{ TK_Neq, YT_Neq, 0 },
	{ TK_ApproxEq, YT_ApproxEq, 0 },
	{ TK_LtGtEq, YT_LtGtEq, 0 },
	{ TK_MulMul, YT_MulMul, 0 },

	{ '!', YT_Not, 0 },
	{ '%', YT_Mod, 0 },
	{ '&', YT_And, 0 },
	{ '(', YT_LParen, 0 },
	{ ')', YT_RParen, 0 },
	{ '*', YT_Mul, 0 },
	{ '+', YT_Add, 0 },
	{ ',', YT_Comma, 0 },
	{ '-', YT_Sub, 0 },
	{ '.', YT_Dot, 0 },
	{ '/', YT_Div, 0 },
	{ ':', YT_Colon, 0 },
	{ ';', YT_Semicolon, 0 },
	{ '<', YT_Lt, 0 },
	{ '=', YT_Assign, 0 },
	{ '>', YT_Gt, 0 },
	{ '?', YT_Question, 0 },
	{ '[', YT_LBracket, 0 },
	{ ']', YT_RBracket, 0 },
	{ '^', YT_Xor, 0 },
	{ '{', YT_LBrace, 0 },
	{ '|', YT_Or, 0 },
	{ '}', YT_RBrace, 0 },
	{ '~', YT_Tilde, 0 },

	{ TK_SByte, YT_SInt8, NAME_sByte },
	{ TK_Int8, YT_SInt8, NAME_int8 },
	{ TK_Byte, YT_UInt8, NAME_Byte },
	{ TK_UInt8, YT_UInt8, NAME_uint8 },
	{ TK_Short, YT_SInt16, NAME_Short },
	{ TK_Int16, YT_SInt16, NAME_int16 },
	{ TK_UShort, YT_UInt16, NAME_uShort },
	{ TK_UInt16, YT_UInt16, NAME_uint16 },
	{ TK_Int, YT_Int, NAME_Int },
	{ TK_UInt, YT_UInt, NAME_uInt },
	{ TK_Bool, YT_Bool, NAME_Bool },
	{ TK_Float, YT_Float, NAME_Float },
	{ TK_Double, YT_Double, NAME_Double },
	{ TK_Vector2, YT_Vector2, NAME_Vector2 },
	{ TK_Vector3, YT_Vector3, NAME_Vector3 },
	{ TK_Name, YT_Name, NAME_Name },
	{ TK_Sound, YT_Sound, NAME_Sound },
	{ TK_State, YT_State, NAME_State },
	{ TK_String, YT_String, NAME_String },
	{ TK_Map, YT_Map, NAME_Map },
	{ TK_Array, YT_Array, NAME_Array },
	{ TK_Default, YT_Default, NAME_Default },
	{ TK_Color, YT_Color, NAME_Color },
	{ TK_Void, YT_Void, 0 },
	{ TK_Property, YT_Property, 0 },
	{ TK_Let, YT_Let, NAME_let },
	{ TK_Include, YT_Include, NAME_Include },

	{ TK_Action, YT_Action, 0 },
	{ TK_Break, YT_Break, 0 },
	{ TK_Case, YT_Case, 0 },
	{ TK_Const, YT_Const, 0 },
	{ TK_Continue, YT_Continue, 0 },
	{ TK_Do, YT_Do, 0 },
	{ TK_Else, YT_Else, 0 },
	{ TK_For, YT_For, 0 },
	{ TK_If, YT_If, 0 },
	{ TK_Return, YT_Return, 0 },
	{ TK_Switch, YT_Switch, 0 },
	{ TK_Until, YT_Until, 0 },
	{ TK_While, YT_While, 0 },
	{ TK_Struct, YT_Struct, 0 },
	{ TK_Class, YT_Class, 0 },
	{ TK_Enum, YT_Enum, 0 },
	{ TK_Goto, YT_Goto, 0 },
	{ TK_Abstract, YT_Abstract, 0 },
	{ TK_True, YT_True, 0 },
	{ TK_False, YT_False, 0 },
	{ TK_Native, YT_Native, 0 },
	{ TK_Out, YT_Out, 0 },
	{ TK_Static, YT_Static, 0 },
	{ TK_Transient, YT_Transient, 0 },
	{ TK_Final, YT_Final, 0 },
	{ TK_Extend, YT_Extend, 0 },
	{ TK_Protected, YT_Protected, 0 },
	{ TK_Private, YT_Private, 0 },
	{ TK_Dot, YT_DotKeyword, 0 },
	{ TK_Cross, YT_Cross, 0 },
	{ TK_Virtual, YT_Virtual, 0 },
	{ TK_VarArg, YT_VarArg, 0 },
	{ TK_UI, YT_UI, 0 },
	{ TK_Play, YT_Play, 0 },
	{ TK_ClearScope, YT_ClearScope, 0 },
	{ TK_VirtualScope, YT_VirtualScope, 0 },
	{ TK_Override, YT_Override, 0 },
	{ TK_Super, YT_Super, 0 },
	{ TK_Null, YT_Null, 0 },
	{ TK_Stop, YT_Stop, 0 },
	{ TK_Is, YT_Is, 0 },
	{ TK_Replaces, YT_Replaces, 0 },
	{ TK_In, YT_In, 0 },
	{ TK_SizeOf, YT_SizeOf, 0 },
	{ TK_AlignOf, YT_AlignOf, 0 },
	{ TK_States, YT_States, 0 },
	{ TK_Loop, YT_Loop, 0 },
	{ TK_Fail, YT_Fail, 0 },
	{ TK_Wait, YT_Wait, 0 },
	{ TK_Meta, YT_Meta, 0 },
	{ TK_Deprecated, YT_Deprecated, 0 },
	{ TK_Version, YT_Version, 0 },
	{ TK_ReadOnly, YT_ReadOnly, 0 },
	{ TK_CanRaise, YT_CanRaise, 0 },
	{ TK_Fast, YT_Fast, 0 },
	{ TK_Light, YT_Light, 0 },
	{ TK_NoDelay, YT_NoDelay, 0 },
	{ TK_Offset, YT_Offset, 0 },
	{ TK_Slow, YT_Slow, 0 },
	{ TK_Bright, YT_Bright, 0 },
};

// The terminals that the token conversion makes itself, without the map.
const TerminalSource DirectSources[] = {
	{ TK_Identifier, YT_Identifier, 0 },
	{ TK_StringConst, YT_StringConst, 0 },
	{ TK_NameConst, YT_NameConst, 0 },
	{ TK_IntConst, YT_IntConst, 0 },
	{ TK_UIntConst, YT_UIntConst, 0 },
	{ TK_FloatConst, YT_FloatConst, 0 },
	{ TK_NonWhitespace, YT_NonWhitespace, 0 },
};

} // namespace

// Fills both tables in a single pass. Each token kind appears in only one row, so no two map keys
// collide. A terminal shared by two rows keeps the token of the later row in TerminalToToken. For
// example, YT_SInt8 ends with TK_Int8, so syntax messages spell it int8 rather than sbyte.
void BuildTerminalMap()
{
	for (const TerminalSource &source : TerminalSources)
	{
		TerminalMap.Insert(source.Token, TokenMapEntry{ source.Terminal, source.Name });
		// Rows later in the table overwrite earlier ones for the same terminal, so the order of
		// the rows decides which spelling messages use.
		TerminalToToken[source.Terminal] = source.Token;
	}
	// These rows fill only the reverse table, so that syntax messages can name identifiers,
	// constants and other literals.
	for (const TerminalSource &source : DirectSources)
		TerminalToToken[source.Terminal] = source.Token;
}
