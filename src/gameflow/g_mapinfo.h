#pragma once
// The MAPINFO reader, as far as the definitions it hands to other parts of
// the engine need it.

#include "core/sc_man.h"

class FMapInfoParser
{
public:
	FScanner sc;

	// Requires "{" as the next string.
	void ParseOpenBrace();
	// One "damagetype" block, after its keyword.
	void ParseDamageDefinition();
};
