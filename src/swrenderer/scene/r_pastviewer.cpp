// Until the view interpolates between frames, its least version records
// its calls in StandInLog.

#include "swrenderer/scene/r_pastviewer.h"

#include "playsim/standinlog.h"

void R_ClearPastViewer(AActor *actor)
{
	StandInLog.Record("R_ClearPastViewer", actor);
}
