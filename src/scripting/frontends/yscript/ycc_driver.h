#pragma once
// The YSCRIPT driver: every YSCRIPT lump of the loaded game data, with the
// files it includes, is parsed into one syntax tree and compiled into
// run-time types. The actor loader reaches it through its hook table.

#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_ast.h"

// The highest version a file may declare.
inline constexpr VersionInfo YScriptSupportedVersion{2, 4, 0};

// Every YSCRIPT lump of the global namespace in load order; ends start-up
// through I_Error when a lump fails to parse or compile.
void ParseScripts();
// One lump with its version header and its includes.
void ParseScriptLump(int lumpnum);
// Feeds every token of the scanner's file to the parser, then the end of
// that file; several calls before the end of the input make one unit.
void ParseSingleFile(void *parser, YCCParseState &state, FScanner &sc);
