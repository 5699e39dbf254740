// The plane watcher: a thinker that fires a line special once a sector's
// floor or ceiling has moved by a height.

#include "acs/p_acs.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "objects/serializer.h"
#include "playsim/actor.h"

IMPLEMENT_CLASS(DPlaneWatcher, false, true)
IMPLEMENT_POINTERS_START(DPlaneWatcher)
IMPLEMENT_POINTER(Activator)
IMPLEMENT_POINTERS_END

namespace
{

// The watched plane's distance: its D, which grows as a floor goes down
// and as a ceiling goes up.
double PlaneDistance(const sector_t *sector, bool ceiling)
{
	return ceiling ? sector->ceilingplane.D : sector->floorplane.D;
}

} // namespace

DPlaneWatcher::DPlaneWatcher() : DThinker(STAT_DEFAULT) {}

DPlaneWatcher::DPlaneWatcher(AActor *it, line_t *line, int lineSide, bool ceiling, int tag, int height, int special,
    int arg0, int arg1, int arg2, int arg3, int arg4)
    : DThinker(STAT_DEFAULT), Special(special), Activator(it), Line(line), LineSide(lineSide != 0),
      bCeiling(ceiling)
{
	SpecialArgs[0] = arg0;
	SpecialArgs[1] = arg1;
	SpecialArgs[2] = arg2;
	SpecialArgs[3] = arg3;
	SpecialArgs[4] = arg4;

	FSectorTagIterator tagged(tag);
	const int secnum = tagged.Next();
	if (secnum < 0)
		return;
	Sector = &level.sectors[unsigned(secnum)];
	const secplane_t &plane = ceiling ? Sector->ceilingplane : Sector->floorplane;
	LastD = plane.D;
	WatchD = LastD - plane.normal.Z * height;
}

void DPlaneWatcher::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "sector", Sector, static_cast<sector_t **>(nullptr));
	::Serialize(arc, "watchd", WatchD, static_cast<double *>(nullptr));
	::Serialize(arc, "lastd", LastD, static_cast<double *>(nullptr));
	::Serialize(arc, "special", Special, static_cast<int *>(nullptr));
	arc.Args("args", SpecialArgs, nullptr, Special);
	::Serialize(arc, "activator", Activator, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "line", Line, static_cast<line_t **>(nullptr));
	::Serialize(arc, "lineside", LineSide, static_cast<bool *>(nullptr));
	::Serialize(arc, "ceiling", bCeiling, static_cast<bool *>(nullptr));
}

void DPlaneWatcher::Tick()
{
	if (Sector == nullptr)
	{
		Destroy();
		return;
	}
	const double d = PlaneDistance(Sector, bCeiling);
	// Equal distances (a height of 0) match neither direction, so such a
	// watcher waits for ever, as the height asks.
	if ((WatchD > LastD && d >= WatchD) || (WatchD < LastD && d <= WatchD))
	{
		// The pointer's read clears a destroyed activator.
		AActor *activator = Activator;
		P_ExecuteSpecial(Special, Line, activator, LineSide, SpecialArgs[0], SpecialArgs[1], SpecialArgs[2],
		    SpecialArgs[3], SpecialArgs[4]);
		Destroy();
	}
}
