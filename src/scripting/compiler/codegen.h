#pragma once
// Expression nodes of the script compiler. For now only what the code
// builder reads of a statement: its place in the script.

#include "core/sc_man.h"

class FxExpression
{
public:
	explicit FxExpression(const FScriptPosition &pos) : ScriptPosition(pos) {}
	virtual ~FxExpression() = default;

	FScriptPosition ScriptPosition;
};
