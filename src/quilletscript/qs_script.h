#pragma once
// The legacy map script interpreter, as the rest of the engine sees it.

#include "core/i_error.h"

// A fault in a map's legacy script.
class CQuilletScriptError : public CYelkError
{
public:
	using CYelkError::CYelkError;
};

// Destroys the interpreter's global scope and drops its soft root.
void QS_Close();
