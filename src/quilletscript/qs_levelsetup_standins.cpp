// The least versions of loading and starting a level's script: they record
// the call.

#include "playsim/standinlog.h"
#include "quilletscript/qs_script.h"

void T_LoadScripts(MapData *)
{
	StandInLog.Record("T_LoadScripts");
}

void T_PreprocessScripts()
{
	StandInLog.Record("T_PreprocessScripts");
}
