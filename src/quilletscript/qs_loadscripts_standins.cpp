// The least version of loading a level's script: it records the call.

#include "core/standinlog.h"
#include "quilletscript/qs_script.h"

void T_LoadScripts(MapData *)
{
	StandInRecord("T_LoadScripts");
}
