// The least drawing passes of the automap: until the lines, things, marks
// and floors are drawn, each pass notes its call and draws nothing.

#include "core/standinlog.h"
#include "screens/am_map.h"






void AM_drawSubsectors()
{
	StandInRecord("AM_drawSubsectors");
}
