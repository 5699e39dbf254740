// The parser's own messages: syntax errors and nesting past the stack.

#include "console/c_console.h"
#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_parser.h"
#include "scripting/frontends/yscript/ycc_terminals.h"

namespace
{

FString TerminalName(int terminal)
{
	if (terminal == YT_EndOfFile)
		return "end of file";
	return FScanner::TokenName(TerminalToToken[terminal]);
}

// Through the scanner that fed the token; the end of the whole unit comes
// after the last scanner is gone, so the text then goes out plainly.
void ParserMessage(YCCParseState *state, const FString &text)
{
	if (state->sc != nullptr)
		state->sc->ScriptMessage("%s", text.GetChars());
	else
		Printf("\034G%s\n", text.GetChars());
	FScriptPosition::ErrorCounter++;
}

} // namespace

void YCC_ReportSyntaxError(YCCParseState *state, int terminal, int stateno)
{
	FString unexpected = "Unexpected ";
	unexpected += TerminalName(terminal);

	TArray<int> terminals;
	YCC_ExpectedTerminals(stateno, terminals);
	FString expecting;
	for (unsigned i = 0; i < terminals.Size(); i++)
	{
		expecting += i == 0 ? "Expecting " : " or ";
		expecting += TerminalName(terminals[i]);
	}

	FString text;
	text.Format("%s\n%s\n", unexpected.GetChars(), expecting.GetChars());
	ParserMessage(state, text);
}

void YCC_ReportNestingTooDeep(YCCParseState *state)
{
	ParserMessage(state, "Script nesting too deep\n");
}
