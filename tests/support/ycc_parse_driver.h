#pragma once
// Parses one YScript text into a syntax tree the way the per-lump driver
// feeds the parser: every token converted and passed on, then the end of the
// file, then the end of the input.

#include <memory>
#include <string>

#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_ast.h"

struct YCCParsedText
{
	std::unique_ptr<YCCParseState> State; // owns the tree
	std::string Dump;     // YCC_PrintAST of the top node
	std::string Messages; // what the parse printed
	int Errors = 0;       // syntax errors counted
};

// The version is the one the file would have declared; the scanner's
// keywords follow it.
YCCParsedText YCCParseText(const std::string &text, const char *version = "2.4");

// Feeds the tokens of a text to a parser the caller owns, and then the end
// of the file: a unit of several files makes several calls before the end of
// the input.
void YCCFeedText(void *parser, YCCParseState &state, FScanner &sc, const std::string &text, const char *version);
// Ends the input and stores the dump and the error count.
void YCCFinishParse(void *parser, YCCParsedText &result);
