/*
 * Sector effect thinkers join the STAT_SECTOREFFECT list. The floor and ceiling movers claim their
 * sector's floordata or ceilingdata when built, and may take the plane's height interpolation. On
 * destruction a mover first drops its interpolation reference, then the base clears each sector
 * part that still points at the effect. Saving writes the sector and, for a mover, the
 * interpolation; after a load, InvalidSavedKey reports a null sector.
 */
#include "mapspecials/dsectoreffect.h"

#include "maploader/r_defs.h"
#include "objects/serializer.h"
#include "swrenderer/view/r_interpolate.h"

IMPLEMENT_CLASS(DSectorEffect, false, false)
IMPLEMENT_CLASS(DMover, false, true)
IMPLEMENT_POINTERS_START(DMover)
IMPLEMENT_POINTER(interpolation)
IMPLEMENT_POINTERS_END
IMPLEMENT_CLASS(DMovingFloor, false, false)
IMPLEMENT_CLASS(DMovingCeiling, false, false)

namespace
{

// Frees the sector's part that points to the effect, and any part left
// pointing to an effect already gone.
void ReleaseSectorPart(TGCPtr<DSectorEffect> &part, const DSectorEffect *effect)
{
	if (part.ForceGet() == effect || part.Get() == nullptr)
		part = nullptr;
}

} // namespace

DSectorEffect::DSectorEffect() : DThinker(STAT_SECTOREFFECT)
{
}

DSectorEffect::DSectorEffect(sector_t *sector) : DThinker(STAT_SECTOREFFECT), sector(sector)
{
}

void DSectorEffect::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "sector", sector, static_cast<sector_t **>(nullptr));
}

const char *DSectorEffect::InvalidSavedKey() const
{
	return sector == nullptr ? "sector" : nullptr;
}

void DSectorEffect::OnDestroy()
{
	if (sector != nullptr)
	{
		// All three parts are checked; a part owned by a different live effect is kept.
		ReleaseSectorPart(sector->floordata, this);
		ReleaseSectorPart(sector->ceilingdata, this);
		ReleaseSectorPart(sector->lightingdata, this);
	}
	Super::OnDestroy();
}

DMover::DMover(sector_t *sector) : DSectorEffect(sector)
{
}

void DMover::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "interpolation", interpolation, static_cast<TGCPtr<DInterpolation> *>(nullptr));
}

void DMover::OnDestroy()
{
	// Get is null for an interpolation already gone, so only a live one is released; the pointer
	// is cleared either way.
	if (DInterpolation *interp = interpolation.Get())
		interp->DelRef(false);
	interpolation = nullptr;
	Super::OnDestroy();
}

void DMover::StopInterpolation(bool force)
{
	// An empty pointer means nothing to give up, so a second call does nothing.
	if (interpolation.ForceGet() == nullptr)
		return;
	if (DInterpolation *interp = interpolation.Get())
		interp->DelRef(force);
	interpolation = nullptr;
}

DMovingFloor::DMovingFloor(sector_t *sector) : DMover(sector)
{
	sector->floordata = this;
	interpolation = sector->SetInterpolation(SLOT_FloorHeight, true);
}

DMovingCeiling::DMovingCeiling(sector_t *sector, bool interpolate) : DMover(sector)
{
	sector->ceilingdata = this;
	// Without interpolate the pointer stays null, and stopping or destroying leaves interpolation
	// alone.
	if (interpolate)
		interpolation = sector->SetInterpolation(SLOT_CeilingHeight, true);
}
