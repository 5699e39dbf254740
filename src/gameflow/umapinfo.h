#pragma once
// UMAPINFO: the simple map-definition format. A lump is read into pending
// entries, which a commit turns into map definitions in load order between
// the MAPINFO lumps.

#include "core/fstring.h"
#include "core/tarray.h"
#include "gameflow/g_level.h"

class FScanner;

// One map block. A lump name is up to 8 upper-case characters, zero-filled;
// empty when its key was not given.
struct UMapEntry
{
	FString mapname; // as written, case kept
	FString levelname;
	// Lines joined by "\n"; "-" for "clear"; empty when not given.
	FString intertext;
	FString intertextsecret;
	TArray<FMapSpecialAction> bossactions;
	char levelpic[9] = "";
	char next[9] = "";
	char nextsecret[9] = "";
	char music[9] = "";
	char skytexture[9] = "";
	// Besides a picture: "$CAST", "$BUNNY", "!" (end the game) or "-".
	char endpic[9] = "";
	char exitpic[9] = "";
	char enterpic[9] = "";
	char interbackdrop[9] = "FLOOR4_8";
	char intermusic[9] = "";
	int partime = 0;
	int nointermission = 0;
};
template<> struct IsRelocatable<UMapEntry> : std::true_type {};

// The entries read since the last commit.
extern TArray<UMapEntry> UMapEntries;

// A string constant of at most 8 characters, stored upper-cased in buffer.
void ParseLumpName(FScanner &sc, char *buffer);
// "clear" gives "-"; otherwise string constants separated by "," joined
// with "\n".
FString ParseMultiString(FScanner &sc);
