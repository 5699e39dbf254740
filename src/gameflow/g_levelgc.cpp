// The level's geometry as collector roots, as the sector marker's work and
// as places of pointer substitution.

#include "gameflow/g_level.h"

#include "mapspecials/dsectoreffect.h"
#include "playsim/actor.h"

namespace
{

void MarkSector(unsigned index)
{
	sector_t &sec = level.sectors[index];
	GC::Mark(sec.SoundTarget);
	GC::Mark(sec.SecActTarget);
	GC::Mark(sec.floordata);
	GC::Mark(sec.ceilingdata);
	GC::Mark(sec.lightingdata);
	for (auto &interpolation : sec.interpolations)
		GC::Mark(interpolation);
}

void MarkSide(unsigned index)
{
	for (auto &part : level.sides[index].textures)
		GC::Mark(part.interpolation);
}

// Replaces one field when it holds old; counts the replacement.
template<class T>
void Substitute(TGCPtr<T> &field, DObject *old, DObject *notOld, int &changed)
{
	if (field.ForceGet() != nullptr && static_cast<DObject *>(field.ForceGet()) == old)
	{
		field = static_cast<T *>(notOld);
		changed++;
	}
}

} // namespace

void MarkSectorPortals()
{
	for (FSectorPortal &portal : level.sectorPortals)
		GC::Mark(portal.mSkybox);
}

const GC::FGeometryMarking LevelSectorMarking = {[] { return level.sectors.Size(); }, sizeof(sector_t), MarkSector};
const GC::FGeometryMarking LevelSideMarking = {[] { return level.sides.Size(); }, sizeof(side_t), MarkSide};

int SubstituteInSectorPortals(DObject *old, DObject *notOld, bool)
{
	int changed = 0;
	for (FSectorPortal &portal : level.sectorPortals)
	{
		// A destroyed skybox is cleared by reading it.
		portal.mSkybox.Get();
		Substitute(portal.mSkybox, old, notOld, changed);
	}
	return changed;
}

int SubstituteInSectors(DObject *old, DObject *notOld, bool)
{
	int changed = 0;
	for (sector_t &sec : level.sectors)
	{
		Substitute(sec.SoundTarget, old, notOld, changed);
		Substitute(sec.SecActTarget, old, notOld, changed);
		Substitute(sec.floordata, old, notOld, changed);
		Substitute(sec.ceilingdata, old, notOld, changed);
		Substitute(sec.lightingdata, old, notOld, changed);
	}
	return changed;
}
