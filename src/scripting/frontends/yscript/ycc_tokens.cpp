// Scanner tokens to grammar terminals.

#include "scripting/frontends/yscript/ycc_tokens.h"

#include <cstdlib>

// Fills terminal and value from the scanner's current token. Kinds that carry a literal value are
// handled in the switch, and every other kind goes through TerminalMap.
bool YCC_ConvertToken(FScanner &sc, YCC_AST &ast, int &terminal, YCCToken &value)
{
	value.Bits = 0;
	value.SourceLoc = sc.GetMessageLine();

	switch (sc.TokenKind)
	{
	case TK_Identifier:
		terminal = YT_Identifier;
		value.Name = FName(sc.TokenText).GetIndex();
		return true;

	// TK_None reaches the parser as an identifier spelled None.
	case TK_None:
		terminal = YT_Identifier;
		value.Name = NAME_None;
		return true;

	case TK_StringConst:
		terminal = YT_StringConst;
		value.String = ast.Strings.Alloc(sc.TokenText, size_t(sc.TokenLength));
		return true;

	case TK_NameConst:
		terminal = YT_NameConst;
		// '' is the empty name, None, which the scanner's own name table
		// would keep apart as a name spelled with no letters.
		value.Name = sc.TokenLength == 0 ? int32_t(NAME_None) : sc.NameValue.GetIndex();
		return true;

	case TK_IntConst:
		terminal = YT_IntConst;
		// Base 0 accepts 0x hex and leading-zero octal, so 010 gives 8. The 64-bit result is cut
		// to 32 bits, so 4294967295 becomes -1.
		value.Int = int32_t(strtoll(sc.TokenText, nullptr, 0));
		return true;

	case TK_UIntConst:
		terminal = YT_UIntConst;
		value.UInt = uint32_t(strtoull(sc.TokenText, nullptr, 0));
		return true;

	case TK_FloatConst:
		terminal = YT_FloatConst;
		value.Float = strtod(sc.TokenText, nullptr);
		return true;

	case TK_NonWhitespace:
		terminal = YT_NonWhitespace;
		value.Name = FName(sc.TokenText).GetIndex();
		return true;

	default:
		break;
	}

	// The map's entry supplies both the terminal and the name index stored as the value.
	const TokenMapEntry *entry = TerminalMap.CheckKey(int16_t(sc.TokenKind));
	if (entry == nullptr)
	{
		sc.ScriptMessage("Unexpected token %s.\n", FScanner::TokenName(sc.TokenKind).GetChars());
		return false;
	}
	terminal = entry->TokenType;
	value.Name = entry->TokenName;
	return true;
}
