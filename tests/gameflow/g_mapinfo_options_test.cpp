// Two map keys of the test program's own, registered as map-option records
// from a file that nothing else refers to: the reader finds them through
// the record section alone. One is allowed in the old syntax, one is not.
// Each reads one number and notes it in StandInLog, so that a test sees
// when a lump's map block was read.

#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "core/standinlog.h"

DEFINE_MAP_OPTION(testoldnumber, true)
{
	parse.ParseAssign();
	parse.sc.MustGetNumber();
	info->sucktime = parse.sc.IntValue;
	StandInLog.Record("testoldnumber", parse.sc.IntValue);
}

DEFINE_MAP_OPTION(testnewnumber, false)
{
	parse.ParseAssign();
	parse.sc.MustGetNumber();
	info->CDTrack = parse.sc.IntValue;
	StandInLog.Record("testnewnumber", parse.sc.IntValue);
}
