#pragma once
// YCCParse, the YScript parser. The build generates it from the grammar in
// ycc_parser.lemon. It is fed one terminal with its value per call and keeps
// its stack between calls, so a file and the files it includes make one
// unit: the per-file end terminal ends one file, terminal 0 the whole unit,
// after which the parse state's TopNode holds the unit's declarations.

#include <cstddef>

#include "core/tarray.h"
#include "scripting/frontends/yscript/ycc_ast.h"
#include "scripting/frontends/yscript/ycc_tokens.h"

void *YCCParseAlloc(void *(*mallocProc)(size_t));
void YCCParseFree(void *parser, void (*freeProc)(void *));
void YCCParse(void *parser, int terminal, YCCToken token, YCCParseState *state);

// The terminals the parser could shift in one of its states, in ascending
// order.
void YCC_ExpectedTerminals(int stateno, TArray<int> &terminals);

// The parser's messages, through the current scanner; each counts one error.
void YCC_ReportSyntaxError(YCCParseState *state, int terminal, int stateno);
void YCC_ReportNestingTooDeep(YCCParseState *state);
