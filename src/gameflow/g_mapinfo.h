#pragma once
// The MAPINFO reader, as far as the definitions it hands to other parts of
// the engine need it.

#include "core/sc_man.h"

struct level_info_t;

// The syntax of the text being read: old blocks carry their keys without
// braces, new ones between "{" and "}" in C mode.
enum EMapinfoFormat
{
	FormatUnknown,
	FormatOld,
	FormatNew,
};

class FMapInfoParser
{
public:
	FScanner sc;
	// Carries over into included lumps and back out of them.
	EMapinfoFormat format = FormatUnknown;
	bool OrsekStyle = false;

	// Reads the top-level keywords of one lump. Of the blocks only
	// "gameinfo" and "damagetype" are read yet; any other keyword is an
	// error.
	void ParseMapInfo(int lump, level_info_t &gamedefaults, level_info_t &defaultinfo);
	// In the new format requires "{"; in an unknown format a "{" decides for
	// the new format and anything else for the old one.
	void ParseOpenBrace();
	// Skips the values of an unwanted key: "=" and one value, then one more
	// after each ",". Without "=" nothing is read.
	void SkipToNext();
	// One "damagetype" block, after its keyword.
	void ParseDamageDefinition();
	// One "gameinfo" block, after its keyword.
	void ParseGameInfo();

private:
	// A block of the new syntax alone: refused in a lump of the old one,
	// else it decides the lump's syntax.
	void SetNewFormatFor(const char *block);
};
