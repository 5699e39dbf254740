#pragma once
// XlatParse, the map translator parser. The build generates it from the
// grammar in xlat_parser.lemon. It is created per load, fed one token with
// its value per call, and finally the end of the input as token 0.

#include <cstddef>

#include "maploader/parsecontext.h"

void *XlatParseAlloc(void *(*mallocProc)(size_t));
void XlatParseFree(void *parser, void (*freeProc)(void *));
void XlatParse(void *parser, int tokentype, FParseToken token, FParseContext *context);

// The parser's code of each token kind of the lexer.
extern const int XlatTokenTrans[PT_NUMKINDS];
