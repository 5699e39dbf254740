// The least drawing passes of the automap: until the lines, things, marks
// and floors are drawn, each pass notes its call and draws nothing.

#include "core/standinlog.h"
#include "screens/am_map.h"

void AM_drawPlayers()
{
	StandInRecord("AM_drawPlayers");
}

void AM_drawKeys()
{
	StandInRecord("AM_drawKeys");
}

void AM_drawThings()
{
	StandInRecord("AM_drawThings");
}

void AM_drawAuthorMarkers()
{
	StandInRecord("AM_drawAuthorMarkers");
}

void AM_drawMarks()
{
	StandInRecord("AM_drawMarks");
}

void AM_drawSubsectors()
{
	StandInRecord("AM_drawSubsectors");
}
