// Until line specials act on the world, activating a line records the line
// number, the actor, the side and the kind, and runs only what a test put
// in MapSpecialsStandIn.

#include "mapspecials/p_spec.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/mapspecials_standins.h"
#include "playsim/standinlog.h"

namespace
{

int LineNumber(const line_t *line)
{
	return int(line - &level.lines[0]);
}

} // namespace

bool P_ActivateLine(line_t *line, AActor *mo, int side, int activationType, DVector3 *)
{
	StandInLog.Record("P_ActivateLine", LineNumber(line), mo, side, activationType);
	if (MapSpecialsStandIn.LineActivated != nullptr)
		MapSpecialsStandIn.LineActivated(line, mo);
	return false;
}

bool P_PredictLine(line_t *line, AActor *mo, int side, int activationType)
{
	StandInLog.Record("P_PredictLine", LineNumber(line), mo, side, activationType);
	return false;
}
