#pragma once
// The files a lump includes, recorded by the parser as it meets each
// "#include" and read by the parse driver after the lump's own tokens.

#include <vector>

#include "core/fstring.h"
#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_ast.h"

// The names in the order they were first met, and where each was met. The
// driver empties both after each lump.
extern std::vector<FString> Includes;
extern std::vector<FScriptPosition> IncludeLocs;

// Records the string constant's text and position, unless exactly the same
// text (byte for byte, case counting) is recorded already.
void AddInclude(YCC_ExprConstant *node);
