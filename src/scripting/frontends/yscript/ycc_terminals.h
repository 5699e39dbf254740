#pragma once
// The terminals of the YScript grammar and the process-wide tables that tie
// them to the scanner's token kinds. The grammar file declares its tokens
// first and in exactly this order, so that the generator gives each the code
// listed here; the parser checks that at compile time.

#include <cstdint>

#include "core/tarray.h"

enum EYCCTerminal : int
{
	YT_EndOfInput = 0, // the whole parse is over
	YT_Identifier,
	YT_StringConst,
	YT_NameConst,
	YT_IntConst,
	YT_UIntConst,
	YT_FloatConst,
	YT_NonWhitespace,
	YT_EndOfFile, // one file of the unit is over

	// Operators, in the scanner's order.
	YT_ColonColon,
	YT_DotDot,
	YT_Ellipsis,
	YT_RShiftEq,
	YT_URShiftEq,
	YT_LShiftEq,
	YT_AddEq,
	YT_SubEq,
	YT_MulEq,
	YT_DivEq,
	YT_ModEq,
	YT_AndEq,
	YT_XorEq,
	YT_OrEq,
	YT_RShift,
	YT_URShift,
	YT_LShift,
	YT_Incr,
	YT_Decr,
	YT_AndAnd,
	YT_OrOr,
	YT_Leq,
	YT_Geq,
	YT_Eq,
	YT_Neq,
	YT_ApproxEq,
	YT_LtGtEq,
	YT_MulMul,

	// Single characters.
	YT_Not,       // !
	YT_Mod,       // %
	YT_And,       // &
	YT_LParen,    // (
	YT_RParen,    // )
	YT_Mul,       // *
	YT_Add,       // +
	YT_Comma,     // ,
	YT_Sub,       // -
	YT_Dot,       // .
	YT_Div,       // /
	YT_Colon,     // :
	YT_Semicolon, // ;
	YT_Lt,        // <
	YT_Assign,    // =
	YT_Gt,        // >
	YT_Question,  // ?
	YT_LBracket,  // [
	YT_RBracket,  // ]
	YT_Xor,       // ^
	YT_LBrace,    // {
	YT_Or,        // |
	YT_RBrace,    // }
	YT_Tilde,     // ~

	// Keywords, in the scanner's order; four terminals are shared by two
	// spellings each.
	YT_Action,
	YT_Break,
	YT_Case,
	YT_Const,
	YT_Continue,
	YT_Default,
	YT_Do,
	YT_Else,
	YT_For,
	YT_If,
	YT_Return,
	YT_Switch,
	YT_Until,
	YT_While,
	YT_Bool,
	YT_Float,
	YT_Double,
	YT_UInt8,  // byte, uint8
	YT_SInt8,  // sbyte, int8
	YT_SInt16, // short, int16
	YT_UInt16, // ushort, uint16
	YT_Int,
	YT_UInt,
	YT_Void,
	YT_Struct,
	YT_Property,
	YT_Class,
	YT_Enum,
	YT_Name,
	YT_String,
	YT_Sound,
	YT_State,
	YT_Color,
	YT_Goto,
	YT_Abstract,
	YT_True,
	YT_False,
	YT_Native,
	YT_Out,
	YT_Static,
	YT_Transient,
	YT_Final,
	YT_Extend,
	YT_Protected,
	YT_Private,
	YT_DotKeyword,
	YT_Cross,
	YT_Virtual,
	YT_VarArg,
	YT_UI,
	YT_Play,
	YT_ClearScope,
	YT_VirtualScope,
	YT_Override,
	YT_Super,
	YT_Null,
	YT_Stop,
	YT_Include,
	YT_Is,
	YT_Replaces,
	YT_Vector2,
	YT_Vector3,
	YT_Map,
	YT_Array,
	YT_In,
	YT_SizeOf,
	YT_AlignOf,
	YT_States,
	YT_Loop,
	YT_Fail,
	YT_Wait,
	YT_Meta,
	YT_Deprecated,
	YT_Version,
	YT_ReadOnly,
	YT_CanRaise,
	YT_Fast,
	YT_Light,
	YT_NoDelay,
	YT_Offset,
	YT_Slow,
	YT_Bright,
	YT_Let,

	YT_NumTerminals
};

// What a scanner token kind becomes in the grammar.
struct TokenMapEntry
{
	int16_t TokenType;  // the terminal
	uint16_t TokenName; // the predefined name carried as the value; 0 for none
};

// Keyed by scanner token kind. Empty until BuildTerminalMap runs, which the
// parse driver does once per process; restarts keep the tables.
extern TMap<int16_t, TokenMapEntry> TerminalMap;
// The scanner token kind that spells each terminal, for syntax messages; 0
// where no token produces the terminal.
extern int16_t TerminalToToken[YT_NumTerminals];

void BuildTerminalMap();
