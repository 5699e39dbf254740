#include "combat/a_quake.h"

FQuakeStandIn QuakeStandIn;

int DEarthquake::StaticGetQuakeIntensities(AActor *, FQuakeJiggers &jiggers)
{
	jiggers = QuakeStandIn.Jiggers;
	return QuakeStandIn.Count;
}
