/*
 * Keeps the shared list of included names in first-seen order, skipping byte-identical repeats,
 * and stores each name's source position at the same index in IncludeLocs.
 */
#include "scripting/frontends/yscript/ycc_includes.h"

#include <cstring>

std::vector<FString> Includes;
std::vector<FScriptPosition> IncludeLocs;

void AddInclude(YCC_ExprConstant *node)
{
	const FString &name = *node->Value.String;
	for (const FString &known : Includes)
	{
		if (known.Len() == name.Len() && memcmp(known.GetChars(), name.GetChars(), name.Len()) == 0)
			return;
	}
	Includes.push_back(name);
	IncludeLocs.push_back(FScriptPosition(node->SourceFile != nullptr ? *node->SourceFile : FString(), node->Line));
}
