#pragma once
// ExtraData: numbered line, sector and thing records of a text lump that
// give binary maps properties their records have no room for, and the map
// definition keys that name that lump and the map's extra ACS module.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "gameflow/g_level.h"

struct FMapThing;
struct line_t;
struct sector_t;

struct EDMapthing
{
	int recordnum = 0;
	int tid = 0;
	int type = 0; // editor number
	double height = 0;
	int args[5] = {};
	uint16_t skillfilter = 0; // bit n: present on skill n
	uint32_t flags = 0x700;   // MTF_*: present in every game mode
};

struct EDLinedef
{
	int recordnum = 0;
	int special = 0;
	int tag = 0;
	int id = 0;
	int args[5] = {};
	double alpha = 1;
	uint32_t flags = 0; // line flags to set
	uint32_t activation = 0;
};

struct EDSector
{
	int recordnum = 0;
	// Sector Flags bits: the replacing set, and those to remove and add.
	uint32_t flags = 0, flagsRemove = 0, flagsAdd = 0;
	int damageamount = 0, damageinterval = 0;
	FName damagetype;
	// Bit 0 leaks through the suit, bit 1 ignores the suit.
	uint8_t leak = 0, leakyadd = 0, leakyremove = 0;
	int floorterrain = -1, ceilingterrain = -1;
	uint32_t color = 0; // 0x00RRGGBB
	uint32_t damageflags = 0, damageflagsAdd = 0, damageflagsRemove = 0;
	bool flagsSet = false, damageflagsSet = false, colorSet = false;
	// Floor, then ceiling.
	double xoffs[2] = {}, yoffs[2] = {}, angle[2] = {};
	uint32_t portalflags[2] = {};
	double Overlayalpha[2] = {1, 1};
};

// The records of the map that InitED read last, by record number.
extern TMap<int, EDMapthing> EDMapthingRecords;
extern TMap<int, EDLinedef> EDLinedefRecords;
extern TMap<int, EDSector> EDSectorRecords;

// A map definition's "edata" and "loadacs" values, kept under "EData".
struct FEDOptions : public FOptionalMapinfoData
{
	FString EDName;  // the ExtraData lump
	FString acsName; // the extra ACS module's lump

	FEDOptions() { identifier = "EData"; }
	FOptionalMapinfoData *Clone() const override { return new FEDOptions(*this); }
};

// Reads the current map's ExtraData lump unless the records already belong
// to a map of that name.
void InitED();
// Applies the ExtraData line record of that number to a line whose special
// names one.
void ProcessEDLinedef(line_t *line, int recordnum);
// Applies the ExtraData thing record of that number to a thing whose editor
// number names one.
void ProcessEDMapthing(FMapThing *mt, int recordnum);
// Finds the lines that mark sectors for records and applies the records to
// those sectors.
void ProcessEDSectors();
// Applies one sector record to one sector.
void ProcessEDSector(sector_t *sec, int recordnum);
