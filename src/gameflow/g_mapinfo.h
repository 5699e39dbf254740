#pragma once
// The MAPINFO reader: the parser with its two syntaxes and the operations
// that every block parser of the MAPINFO family uses.

#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"

struct level_info_t;
struct FIntermissionDescriptor;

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
	// The lump uses the numbered map headers of the third game's format.
	// Reset at the start of every lump, included ones too.
	bool OrsekStyle = false;

	// Reads the top-level keywords of one lump.
	void ParseMapInfo(int lump, level_info_t &gamedefaults, level_info_t &defaultinfo);

	// The syntax operations; what each does depends on format.
	// In the new format requires "{"; in an unknown format a "{" decides for
	// the new format and anything else for the old one.
	void ParseOpenBrace();
	// Whether the block has ended: in the new format the current token is
	// "}"; otherwise the token is pushed back and the block is over.
	bool ParseCloseBrace();
	// Takes an "=" that follows, in the new format only.
	bool CheckAssign();
	// The "=" between a key and its value: demanded in the new format,
	// absent from the old one.
	void ParseAssign();
	// An "=" that only the new format allows: anything else is an error.
	void MustParseAssign();
	void ParseComma();
	// An optional further number: after "," in the new format, as the next
	// word in the others.
	bool CheckNumber();
	bool CheckFloat();
	// A new-format block must have ended with "}".
	void CheckEndOfFile(const char *block);
	// Skips the values of an unwanted key: "=" and one value, then one more
	// after each ",". Without "=" nothing is read.
	void SkipToNext();
	// Skips a whole brace block, nested ones included; the least readers of
	// blocks not read yet use it.
	void SkipBlock(const char *block);
	// Old-format blocks have no end of their own: the least readers skip
	// words up to the next top-level keyword.
	void SkipOldBlock();

	// A text value; true when it is a string-table key.
	bool ParseLookupName(FString &out);
	void ParseLumpOrTextureName(FString &out);
	// A music name with its optional order number.
	void ParseMusic(FString &name, int &order);
	// A map name, a number standing for one, or an end sequence.
	void ParseNextMap(FString &out);

	// The definition a "map" header names, with the defaults copied over it.
	level_info_t *ParseMapHeader(level_info_t &defaultinfo);
	// The keys of one map block.
	void ParseMapDefinition(level_info_t &info);

	// One part of an exit's end text, read into the definition's entry for
	// that exit name, which is made when it does not exist.
	void ParseExitText(FName formap, level_info_t *info);
	void ParseExitMusic(FName formap, level_info_t *info);
	void ParseExitBackdrop(FName formap, level_info_t *info, bool ispic);

	// The blocks of the top level, each after its keyword.
	void ParseCluster();
	void ParseEpisodeInfo();
	void ParseSkill();
	void ParseGameInfo();
	void ParseYelkEdNums();
	void ParseDamageDefinition();
	void ParseSpawnNums();
	void ParseConversationIDs();
	void ParseIntermission();
	// One action of an intermission block, or its link.
	void ParseIntermissionAction(FIntermissionDescriptor *desc);
	// An "endgame" block after its "{": the name of the sequence it makes.
	FName ParseEndGame();
	void ParseAMColors(bool overlay);
	// The intermission sequence an end-game keyword names, or None.
	FName CheckEndSequence();

private:
	// A block of the new syntax alone: refused in a lump of the old one,
	// else it decides the lump's syntax.
	void SetNewFormatFor(const char *block);
	void ParseInclude(level_info_t &gamedefaults, level_info_t &defaultinfo);

	// The lumps being read, outermost first: an include of one of them
	// would never end.
	TArray<int> LumpsBeingRead;
};

// How a flag key of a map block changes the definition.
// Scoped: a global function elsewhere is called SetFlag as well.
enum class EMIType
{
	Ignore,         // a key that is accepted and does nothing
	EatNext,        // takes one value and ignores it
	SetFlag,        // flags |= value1 | value2
	ClearFlag,      // flags = (flags & ~value1) | value2
	SetClearFlags,  // flags = (flags & value2) | value1
	SetFlag2,       // the same three on flags2
	ClearFlag2,
	SetClearFlags2,
	SetFlag3,       // and on flags3
	ClearFlag3,
	SetClearFlags3,
	CompatFlag,     // an optional switch over value1 in the first and value2 in the second compatibility word
};

// One flag key of the map block.
struct FMapFlagHandler
{
	const char *name;
	EMIType kind;
	uint32_t value1;
	uint32_t value2;
};
// Ended by a record with a null name.
extern FMapFlagHandler MapFlagHandlers[];
// Applies a flag key just read to the definition; EatNext and CompatFlag
// keys read their values first.
void ApplyMapFlag(FMapInfoParser &parse, const FMapFlagHandler &handler, level_info_t &info);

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

// Frees every definition the MAPINFO family made.
void ClearMapinfo();

// The UMAPINFO lumps: one is read into entries of its own, and a commit
// turns the entries read so far into map definitions over the defaults.
int ParseUMapInfo(int lumpnum);
void CommitUMapinfo(level_info_t *defaultinfo);
