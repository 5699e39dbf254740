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
	// The "=" between a key and its value: demanded in the new format,
	// absent from the old one.
	void ParseAssign();
	// One "damagetype" block, after its keyword.
	void ParseDamageDefinition();
	// One "gameinfo" block, after its keyword.
	void ParseGameInfo();

private:
	// A block of the new syntax alone: refused in a lump of the old one,
	// else it decides the lump's syntax.
	void SetNewFormatFor(const char *block);
};

// A map key that another part of the engine defines: its handler reads the
// value, after the key, into the definition being filled. Every record's
// address goes into the "yreg" section, which the map-definition reader
// walks to find a key.
struct FMapOptionRecord
{
	const char *name;
	void (*handler)(FMapInfoParser &parse, level_info_t *info);
	bool OldFormatAllowed; // the key may be used in old-format blocks
};

#define DEFINE_MAP_OPTION(optname, oldformat) \
	static void MapOptHandler_##optname(FMapInfoParser &parse, level_info_t *info); \
	static const FMapOptionRecord MapOpt_##optname = {#optname, MapOptHandler_##optname, oldformat}; \
	__attribute__((section("yreg"), used, retain)) static const FMapOptionRecord *const MapOptReg_##optname = \
	    &MapOpt_##optname; \
	static void MapOptHandler_##optname(FMapInfoParser &parse, level_info_t *info)

// The first record of the section whose name equals the key, ignoring case;
// null for none.
const FMapOptionRecord *FindMapOptionRecord(const char *key);
