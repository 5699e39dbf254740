#pragma once
// Token codes of FScanner's token mode and the keyword table. A one-character
// token is its own byte value (33 to 255); the codes below start past that
// range. The numbers are shared with the script compilers' terminal maps and
// with every parser that tests TokenKind, so they never change.

#include <cstdint>

enum EScannerToken
{
	TK_Identifier = 257,
	TK_StringConst,   // 258
	TK_NameConst,     // 259
	TK_IntConst,      // 260
	TK_UIntConst,     // 261: made by classifying an integer, never by the scan
	TK_FloatConst,    // 262
	TK_NonWhitespace, // 263: state-definition mode only

	// Multi-character operators.
	TK_ColonColon = 264, // ::
	TK_DotDot,           // ..
	TK_Ellipsis,         // ...
	TK_RShiftEq,         // >>=
	TK_URShiftEq,        // >>>=
	TK_LShiftEq,         // <<=
	TK_AddEq,            // +=
	TK_SubEq,            // -=
	TK_MulEq,            // *=
	TK_DivEq,            // /=
	TK_ModEq,            // %=
	TK_AndEq,            // &=
	TK_XorEq,            // ^=
	TK_OrEq,             // |=
	TK_RShift,           // >>
	TK_URShift,          // >>>
	TK_LShift,           // <<
	TK_Incr,             // ++
	TK_Decr,             // --
	TK_AndAnd,           // &&
	TK_OrOr,             // ||
	TK_Leq,              // <=
	TK_Geq,              // >=
	TK_Eq,               // ==
	TK_Neq,              // !=
	TK_ApproxEq,         // ~==
	TK_LtGtEq,           // <>=
	TK_MulMul,           // **
	TK_Arrow,            // ->

	// Keywords.
	TK_Action = 293,
	TK_Break,
	TK_Case,
	TK_Const,
	TK_Continue,
	TK_Default,
	TK_Do,
	TK_Else,
	TK_For,
	TK_If,
	TK_Return,
	TK_Switch,
	TK_Until,
	TK_While,
	TK_Bool,
	TK_Float,
	TK_Float32,
	TK_Double,
	TK_Char,
	TK_Byte,
	TK_SByte,
	TK_Short,
	TK_UShort,
	TK_Int8,
	TK_UInt8,
	TK_Int16,
	TK_UInt16,
	TK_Int,
	TK_UInt,
	TK_Long,
	TK_ULong,
	TK_Void,
	TK_Struct,
	TK_Property,
	TK_Class,
	TK_Enum,
	TK_Name,
	TK_String,
	TK_Sound,
	TK_State,
	TK_Color,
	TK_Goto,
	TK_Abstract,
	TK_ForEach,
	TK_True,
	TK_False,
	TK_None,
	TK_InstanceOf,
	TK_Auto,
	TK_Exec,
	TK_DefaultProperties,
	TK_Native,
	TK_Var,
	TK_Out,
	TK_Ref,
	TK_Event,
	TK_Static,
	TK_Transient,
	TK_Volatile,
	TK_Final,
	TK_Throws,
	TK_Extend,
	TK_Public,
	TK_Protected,
	TK_Private,
	TK_Dot,
	TK_Cross,
	TK_Ignores,
	TK_Localized,
	TK_Latent,
	TK_Singular,
	TK_Config,
	TK_Coerce,
	TK_Iterator,
	TK_Virtual,
	TK_VarArg,
	TK_UI,
	TK_Play,
	TK_ClearScope,
	TK_VirtualScope,
	TK_Override,
	TK_Super,
	TK_Null,
	TK_Global,
	TK_Stop,
	TK_Include,
	TK_Is,
	TK_Replaces,
	TK_Vector2,
	TK_Vector3,
	TK_Map,
	TK_Array,
	TK_In,
	TK_SizeOf,
	TK_AlignOf,
	TK_States,
	TK_Loop,
	TK_Fail,
	TK_Wait,
	TK_Meta,
	TK_Deprecated,
	TK_Version,
	TK_ReadOnly,
	TK_CanRaise,
	TK_Fast,
	TK_Light,
	TK_NoDelay,
	TK_Offset,
	TK_Slow,
	TK_Bright,
	TK_Let, // 403

	TK_LastToken = TK_Let,
};

static_assert(TK_Arrow == 292 && TK_Goto == 334 && TK_Include == 378 && TK_Let == 403);

// When the token scan turns a word spelled like a keyword into the keyword;
// otherwise it stays an identifier.
enum EKeywordGate : uint8_t
{
	KWG_Always,
	KWG_Version1_0,  // LanguageVersion at least 1.0.0
	KWG_Version2_4,  // LanguageVersion at least 2.4.0
	KWG_StateOption, // while StateKeywords is set
	KWG_StateLine,   // only at the start of a token in state-definition mode
	KWG_Include,     // only spelled #include
	KWG_Never,       // the code exists for TokenName and for callers
};

struct FScannerKeyword
{
	const char *Text; // lower case; matched ignoring case
	uint16_t Code;
	EKeywordGate Gate;
};

// Every keyword, in code order from TK_Action to TK_Let.
inline constexpr FScannerKeyword ScannerKeywords[] = {
	{"action", 293, KWG_Version1_0},
	{"break", 294, KWG_Always},
	{"case", 295, KWG_Always},
	{"const", 296, KWG_Always},
	{"continue", 297, KWG_Always},
	{"default", 298, KWG_Always},
	{"do", 299, KWG_Always},
	{"else", 300, KWG_Always},
	{"for", 301, KWG_Always},
	{"if", 302, KWG_Always},
	{"return", 303, KWG_Always},
	{"switch", 304, KWG_Always},
	{"until", 305, KWG_Always},
	{"while", 306, KWG_Always},
	{"bool", 307, KWG_Always},
	{"float", 308, KWG_Always},
	{"float32", 309, KWG_Never},
	{"double", 310, KWG_Always},
	{"char", 311, KWG_Always},
	{"byte", 312, KWG_Always},
	{"sbyte", 313, KWG_Always},
	{"short", 314, KWG_Always},
	{"ushort", 315, KWG_Always},
	{"int8", 316, KWG_Always},
	{"uint8", 317, KWG_Always},
	{"int16", 318, KWG_Always},
	{"uint16", 319, KWG_Always},
	{"int", 320, KWG_Always},
	{"uint", 321, KWG_Always},
	{"long", 322, KWG_Always},
	{"ulong", 323, KWG_Always},
	{"void", 324, KWG_Always},
	{"struct", 325, KWG_Always},
	{"property", 326, KWG_Always},
	{"class", 327, KWG_Always},
	{"enum", 328, KWG_Always},
	{"name", 329, KWG_Always},
	{"string", 330, KWG_Always},
	{"sound", 331, KWG_Always},
	{"state", 332, KWG_Always},
	{"color", 333, KWG_Always},
	{"goto", 334, KWG_Always},
	{"abstract", 335, KWG_Always},
	{"foreach", 336, KWG_Always},
	{"true", 337, KWG_Always},
	{"false", 338, KWG_Always},
	{"none", 339, KWG_Always},
	{"instanceof", 340, KWG_Never},
	{"auto", 341, KWG_Always},
	{"exec", 342, KWG_Never},
	{"defaultproperties", 343, KWG_Never},
	{"native", 344, KWG_Always},
	{"var", 345, KWG_Always},
	{"out", 346, KWG_Version1_0},
	{"ref", 347, KWG_Never},
	{"event", 348, KWG_Never},
	{"static", 349, KWG_Always},
	{"transient", 350, KWG_Version1_0},
	{"volatile", 351, KWG_Always},
	{"final", 352, KWG_Version1_0},
	{"throws", 353, KWG_Never},
	{"extend", 354, KWG_Version1_0},
	{"public", 355, KWG_Never},
	{"protected", 356, KWG_Version1_0},
	{"private", 357, KWG_Version1_0},
	{"dot", 358, KWG_Always},
	{"cross", 359, KWG_Always},
	{"ignores", 360, KWG_Never},
	{"localized", 361, KWG_Never},
	{"latent", 362, KWG_Never},
	{"singular", 363, KWG_Never},
	{"config", 364, KWG_Never},
	{"coerce", 365, KWG_Never},
	{"iterator", 366, KWG_Never},
	{"virtual", 367, KWG_Version1_0},
	{"vararg", 368, KWG_Version1_0},
	{"ui", 369, KWG_Version2_4},
	{"play", 370, KWG_Version2_4},
	{"clearscope", 371, KWG_Version2_4},
	{"virtualscope", 372, KWG_Version2_4},
	{"override", 373, KWG_Version1_0},
	{"super", 374, KWG_Version1_0},
	{"null", 375, KWG_Always},
	{"global", 376, KWG_Never},
	{"stop", 377, KWG_Always},
	{"include", 378, KWG_Include},
	{"is", 379, KWG_Version1_0},
	{"replaces", 380, KWG_Version1_0},
	{"vector2", 381, KWG_Always},
	{"vector3", 382, KWG_Always},
	{"map", 383, KWG_Always},
	{"array", 384, KWG_Always},
	{"in", 385, KWG_Always},
	{"sizeof", 386, KWG_Always},
	{"alignof", 387, KWG_Always},
	{"states", 388, KWG_Always},
	{"loop", 389, KWG_StateLine},
	{"fail", 390, KWG_StateLine},
	{"wait", 391, KWG_StateLine},
	{"meta", 392, KWG_Version1_0},
	{"deprecated", 393, KWG_Version1_0},
	{"version", 394, KWG_Version2_4},
	{"readonly", 395, KWG_Version1_0},
	{"canraise", 396, KWG_StateOption},
	{"fast", 397, KWG_StateOption},
	{"light", 398, KWG_StateOption},
	{"nodelay", 399, KWG_StateOption},
	{"offset", 400, KWG_StateOption},
	{"slow", 401, KWG_StateOption},
	{"bright", 402, KWG_StateOption},
	{"let", 403, KWG_Version1_0},
};
static_assert(sizeof(ScannerKeywords) / sizeof(ScannerKeywords[0]) == TK_LastToken - TK_Action + 1);
