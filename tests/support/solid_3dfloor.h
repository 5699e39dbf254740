#pragma once
// A solid 3D floor put straight into a sector's list, bounded by the planes
// of a control sector: what the play code's tests stand an actor on, or
// watch being hit, on a level with no control line. Given heights, the
// control sector's planes are set to them.

#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"

class FSolid3DFloor
{
public:
	FSolid3DFloor(sector_t *target, sector_t *control, double bottom, double top) : FSolid3DFloor(target, control)
	{
		control->floorplane.set(0, 0, 1, -bottom);
		control->ceilingplane.set(0, 0, -1, top);
	}
	FSolid3DFloor(sector_t *target, sector_t *control) : Target(target), Control(control)
	{
		Floor.model = control;
		Floor.target = target;
		Floor.flags = F3D_EXISTS | F3D_SOLID | F3D_DRAWSIDES | F3D_DRAWPLANES;
		Floor.alpha = 255;
		Floor.topLightLevel = &control->lightlevel;
		Floor.top = {&control->ceilingplane, &control->planes[sector_t::ceiling].Texture, control,
		    &control->SpecialColors[sector_t::ceiling], 1};
		Floor.bottom = {&control->floorplane, &control->planes[sector_t::floor].Texture, control,
		    &control->SpecialColors[sector_t::floor], 0};
		target->e->XFloor.ffloors.Push(&Floor);
		TArray<sector_t *> &attached = control->e->XFloor.attached;
		Attached = attached.Find(target) == attached.Size();
		if (Attached)
			attached.Push(target);
	}
	// Out of both lists again, before the level that holds them goes.
	~FSolid3DFloor()
	{
		TArray<F3DFloor *> &list = Target->e->XFloor.ffloors;
		for (unsigned i = list.Size(); i-- > 0;)
			if (list[i] == &Floor)
				list.Delete(i);
		TArray<sector_t *> &attached = Control->e->XFloor.attached;
		const unsigned at = attached.Find(Target);
		if (Attached && at < attached.Size())
			attached.Delete(at);
		Target->e->XFloor.lightlist.Clear();
	}
	FSolid3DFloor(const FSolid3DFloor &) = delete;
	FSolid3DFloor &operator=(const FSolid3DFloor &) = delete;

	F3DFloor Floor;

private:
	sector_t *Target, *Control;
	bool Attached = false;
};
