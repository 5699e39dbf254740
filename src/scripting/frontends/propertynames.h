#pragma once
// The name a script-declared property is filed under in its class's symbol
// table. The compilers file it and the flag code looks it up; both go
// through here so that the two never drift apart.

#include "core/fstring.h"

// For a property name with its prefix, as "powerspeed.notrail".
inline FString ScriptPropertySymbolName(const char *name)
{
	return FString("@property@") + name;
}
