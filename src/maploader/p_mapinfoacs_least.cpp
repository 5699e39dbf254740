// The map definition's ACS library is not loaded yet.

#include "maploader/p_setup.h"
#include "playsim/standinlog.h"

void LoadMapinfoACSLump()
{
	StandInLog.Record("LoadMapinfoACSLump");
}
