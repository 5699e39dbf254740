#pragma once
// The reader of a map's legacy script text and the map options that tune
// the script built-ins.

#include "core/fstring.h"
#include "gameflow/g_level.h"

struct MapData;

// One load of a map's header text.
class FScriptLoader
{
public:
	enum
	{
		READ_SCRIPTS = 0,
		READ_INFO = 1,
		READ_OTHER = 2,
	};

	FScriptLoader();
	// Reads and splits the header text; creates the script thinker when the
	// text has a scripts block. True when it has.
	bool ParseInfo(MapData *map);
	// One NUL-ended, writable line; script lines are collected in scriptsrc.
	void ParseInfoCmd(char *line, FString &scriptsrc);

	int32_t ReadState;
	int32_t DrownFlag; // -1 not set, else whether drowning stays possible
	bool HasScripts;
	bool IgnoreInfo; // every later line is skipped

private:
	void ParseKey(const char *line);
};

// The map options "qs_nocheckposition" and "qs_setcolormaterial", kept with
// a map's definition under "quilletscript".
struct FQsOptions : public FOptionalMapinfoData
{
	FQsOptions();
	FOptionalMapinfoData *Clone() const override;

	bool nocheckposition;
	bool setcolormaterial;
};
