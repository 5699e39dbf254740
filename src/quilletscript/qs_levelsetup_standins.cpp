// The least versions of loading and starting a level's script: they record
// the call.

#include "core/standinlog.h"
#include "quilletscript/qs_script.h"

void T_LoadScripts(MapData *)
{
	StandInRecord("T_LoadScripts");
}

void T_PreprocessScripts()
{
	StandInRecord("T_PreprocessScripts");
}
