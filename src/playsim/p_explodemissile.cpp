// Until missiles die through their death states, the least version records
// its calls in StandInLog.

#include "playsim/p_explodemissile.h"

#include "playsim/standinlog.h"

void P_ExplodeMissile(AActor *missile, line_t *line, AActor *victim, bool onsky)
{
	StandInLog.Record("P_ExplodeMissile", missile, line == nullptr ? "no line" : "line", victim, onsky);
}
