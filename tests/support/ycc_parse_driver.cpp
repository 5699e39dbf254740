/*
 * Drives the YScript parser over a text held in memory. YCCParseText allocates a parser, feeds it
 * the scanner's tokens through YCCFeedText and ends the input with YCCFinishParse. It reports what
 * was printed and how many syntax errors were counted meanwhile.
 */
#include "support/ycc_parse_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "scripting/frontends/yscript/ycc_driver.h"
#include "scripting/frontends/yscript/ycc_dump.h"
#include "scripting/frontends/yscript/ycc_parser.h"
#include "scripting/frontends/yscript/ycc_terminals.h"
#include "scripting/frontends/yscript/ycc_tokens.h"

void YCCFeedText(void *parser, YCCParseState &state, FScanner &sc, const std::string &text, const char *version)
{
	// The terminal map is built on first use, while it is still empty.
	if (TerminalMap.CountUsed() == 0)
		BuildTerminalMap();
	// The file name is the same one that YCCReport uses by default.
	sc.OpenMem("yscript/test.ys", text.data(), text.size());
	sc.LanguageVersion = version;
	ParseSingleFile(parser, state, sc);
}

void YCCFinishParse(void *parser, YCCParsedText &result)
{
	YCCToken end;
	end.Bits = 0;
	end.Int = -1;
	end.SourceLoc = 0;
	// After the end-of-input token the parser is freed, so it cannot take more text.
	YCCParse(parser, YT_EndOfInput, end, result.State.get());
	YCCParseFree(parser, free);
	result.Dump = YCC_PrintAST(result.State->TopNode).GetChars();
}

YCCParsedText YCCParseText(const std::string &text, const char *version)
{
	YCCParsedText result;
	result.State = std::make_unique<YCCParseState>();
	result.State->ParseVersion = version;

	const int errorsBefore = FScriptPosition::ErrorCounter;
	testing::internal::CaptureStdout();
	void *parser = YCCParseAlloc(malloc);
	FScanner sc;
	try
	{
		YCCFeedText(parser, *result.State, sc, text, version);
		YCCFinishParse(parser, result);
	}
	catch (...)
	{
		// A fatal parse error: the caller sees the exception, with the
		// capture ended and the parser freed.
		YCCParseFree(parser, free);
		testing::internal::GetCapturedStdout();
		throw;
	}
	result.Messages = testing::internal::GetCapturedStdout();
	// The error counter is global, so the count is how far it rose during this parse.
	result.Errors = FScriptPosition::ErrorCounter - errorsBefore;
	return result;
}
