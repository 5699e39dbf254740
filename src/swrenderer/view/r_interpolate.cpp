/*
 * Smooths moving sector planes, floor and ceiling scrolls, wall texture scrolls and polyobject
 * vertices between game tics. Each interpolation keeps its starting values. Before drawing,
 * DoInterpolations has every object save the current values and write a blend of old and current;
 * RestoreInterpolations then writes the saved values back. Objects are shared through a slot on
 * their owner and reference-counted: the owners' Set and Stop calls add and drop references. An
 * object left with no references destroys itself on the first frame its value is found at rest.
 * The interpolator threads all live objects through an intrusive doubly linked list starting at
 * Head.
 */
#include "swrenderer/view/r_interpolate.h"

#include "core/stats.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_3dmidtex.h"
#include "mapspecials/p_linkedsectors.h"
#include "mapspecials/po_man.h"
#include "objects/serializer.h"

// Next and Prev are registered as the object's pointer fields for the collector.
IMPLEMENT_CLASS(DInterpolation, true, true)
IMPLEMENT_POINTERS_START(DInterpolation)
IMPLEMENT_POINTER(Next)
IMPLEMENT_POINTER(Prev)
IMPLEMENT_POINTERS_END

IMPLEMENT_CLASS(DSectorPlaneInterpolation, false, false)
IMPLEMENT_CLASS(DSectorScrollInterpolation, false, false)
IMPLEMENT_CLASS(DWallScrollInterpolation, false, false)
IMPLEMENT_CLASS(DPolyobjInterpolation, false, false)

FInterpolator interpolator;

namespace
{

// A side has three parts; a saved part outside them is no part of it.
bool WallPartValid(int part)
{
	// Relies on top and bottom bounding the part values. It rejects a loaded part before it is
	// used to index a side's textures.
	return part >= side_t::top && part <= side_t::bottom;
}

double InterpolateLerp(double old, double now, double smoothratio)
{
	// A ratio of 0 gives old and 1 gives now. For example, old 10, now 20 and ratio 0.25 give
	// 12.5.
	return old + smoothratio * (now - old);
}

// The plane a plane interpolation moves.
secplane_t &InterpolatedPlane(sector_t *sector, bool ceiling)
{
	return ceiling ? sector->ceilingplane : sector->floorplane;
}

// Reuses the live object in the slot or makes one, and takes a reference.
template<class Make>
DInterpolation *ShareInterpolation(TGCPtr<DInterpolation> &slot, Make make)
{
	DInterpolation *interp = slot;
	if (interp == nullptr)
	{
		interp = make();
		slot = interp;
	}
	// Every caller, the one that created the object included, gets one added reference.
	interp->AddRef();
	return interp;
}

void ReleaseInterpolation(DInterpolation *interp)
{
	// Drops a reference without destroying the object and never goes below zero. An object at zero
	// lingers until its Interpolate finds the value at rest.
	if (interp != nullptr && interp->refcount > 0)
		interp->refcount--;
}

} // namespace

//==========================================================================
// The owners' entry points.
//==========================================================================

DInterpolation *sector_t::SetInterpolation(int position, bool attach)
{
	// Only the four plane slots interpolate. Any other position returns null and takes no
	// reference. attach matters only when a new height interpolation is made; an existing one
	// keeps its attached list.
	switch (position)
	{
	case SLOT_CeilingHeight:
	case SLOT_FloorHeight:
		return ShareInterpolation(interpolations[position],
		    [&] { return new DSectorPlaneInterpolation(this, position == SLOT_CeilingHeight, attach); });
	case SLOT_CeilingScroll:
	case SLOT_FloorScroll:
		return ShareInterpolation(interpolations[position],
		    [&] { return new DSectorScrollInterpolation(this, position == SLOT_CeilingScroll); });
	default:
		return nullptr;
	}
}

DInterpolation *side_t::SetInterpolation(int part)
{
	// part indexes textures directly, so it must be one of the side's three parts.
	return ShareInterpolation(textures[part].interpolation, [&] { return new DWallScrollInterpolation(this, part); });
}

void side_t::StopInterpolation(int part)
{
	ReleaseInterpolation(textures[part].interpolation);
}

DInterpolation *FPolyObj::SetInterpolation()
{
	return ShareInterpolation(interpolation, [&] { return new DPolyobjInterpolation(this); });
}

void FPolyObj::StopInterpolation()
{
	ReleaseInterpolation(interpolation);
}

//==========================================================================
// DInterpolation
//==========================================================================

int DInterpolation::AddRef()
{
	return ++refcount;
}

int DInterpolation::DelRef(bool force)
{
	// Without force, reaching zero leaves the object alive for Interpolate to retire. With force,
	// an object at zero is destroyed at once, even if it was already at zero.
	if (refcount > 0)
		--refcount;
	if (force && refcount == 0)
	{
		Destroy();
		return 0;
	}
	return refcount;
}

void DInterpolation::OnDestroy()
{
	// Unlinking here means the interpolator's loops never reach a destroyed object.
	interpolator.RemoveInterpolation(this);
	refcount = 0;
	Super::OnDestroy();
}

void DInterpolation::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "refcount", refcount, static_cast<int32_t *>(nullptr));
	// Reading puts each loaded object back into the interpolator's list.
	if (arc.isReading())
		interpolator.AddInterpolation(this);
}

//==========================================================================
// DSectorPlaneInterpolation
//==========================================================================

DSectorPlaneInterpolation::DSectorPlaneInterpolation(sector_t *sec, bool plane, bool attach)
    : sector(sec), ceiling(plane)
{
	// The starting values are the current ones, so a new interpolation blends nothing until the
	// plane moves.
	UpdateInterpolation();
	if (attach)
	{
		// With attach, the 3D middle textures and linked sectors that move with this plane get
		// their own interpolations. They are collected in attached and released when this object
		// is destroyed.
		P_Start3dMidtexInterpolations(attached, sector, ceiling);
		P_StartLinkedSectorInterpolations(attached, sector, ceiling);
	}
	interpolator.AddInterpolation(this);
}

void DSectorPlaneInterpolation::OnDestroy()
{
	if (sector != nullptr)
	{
		TGCPtr<DInterpolation> &slot = sector->interpolations[ceiling ? SLOT_CeilingHeight : SLOT_FloorHeight];
		// The slot is cleared only if it still points here, so a newer object already in the slot
		// survives.
		if (slot.ForceGet() == this)
			slot = nullptr;
		sector = nullptr;
	}
	// Attached objects only lose a reference here; each one retires itself later, once at rest.
	for (DInterpolation *interp : attached)
		ReleaseInterpolation(interp);
	Super::OnDestroy();
}

void DSectorPlaneInterpolation::UpdateInterpolation()
{
	oldheight = InterpolatedPlane(sector, ceiling).D;
	oldtexz = sector->planes[ceiling ? sector_t::ceiling : sector_t::floor].TexZ;
}

void DSectorPlaneInterpolation::AfterMove()
{
	// Runs both after blending and after restoring, so the 3D floors and the plane portal match
	// whichever height is current.
	P_RecalculateAttached3DFloors(sector);
	sector->CheckPortalPlane(ceiling ? sector_t::ceiling : sector_t::floor);
}

void DSectorPlaneInterpolation::Restore()
{
	InterpolatedPlane(sector, ceiling).D = SavedPlaneD;
	sector->planes[ceiling ? sector_t::ceiling : sector_t::floor].TexZ = SavedTexZ;
	AfterMove();
}

void DSectorPlaneInterpolation::Interpolate(double smoothratio)
{
	secplane_t &plane = InterpolatedPlane(sector, ceiling);
	double &texz = sector->planes[ceiling ? sector_t::ceiling : sector_t::floor].TexZ;
	SavedPlaneD = plane.D;
	SavedTexZ = texz;
	// An unreferenced plane that has stopped moving destroys itself before anything is written.
	// Its Restore is then never called, since it has left the list, and nothing needs undoing.
	if (refcount == 0 && oldheight == SavedPlaneD)
	{
		Destroy();
		return;
	}
	// For example, oldheight 64, current D 128 and ratio 0.5 draw the plane at D 96 for this
	// frame.
	plane.D = InterpolateLerp(oldheight, SavedPlaneD, smoothratio);
	texz = InterpolateLerp(oldtexz, SavedTexZ, smoothratio);
	AfterMove();
}

void DSectorPlaneInterpolation::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "sector", sector, static_cast<sector_t **>(nullptr));
	::Serialize(arc, "ceiling", ceiling, static_cast<bool *>(nullptr));
	::Serialize(arc, "oldheight", oldheight, static_cast<double *>(nullptr));
	::Serialize(arc, "oldtexz", oldtexz, static_cast<double *>(nullptr));
	::Serialize(arc, "attached", attached, static_cast<TArray<DInterpolation *> *>(nullptr));
}

const char *DSectorPlaneInterpolation::InvalidSavedKey() const
{
	// Returns the loaded key whose pointer came back null, or null when every key resolved.
	return sector == nullptr ? "sector" : nullptr;
}

size_t DSectorPlaneInterpolation::PropagateMark()
{
	// The attached objects are reached only through this plain array, so they are marked here.
	for (DInterpolation *&interp : attached)
		GC::Mark(interp);
	return Super::PropagateMark();
}

// Only the attached list: the list links are the interpolator's, and an
// object put in their place would cut the list.
int DSectorPlaneInterpolation::PointerSubstitution(DObject *old, DObject *notOld)
{
	// An object listed twice is replaced twice and counted twice.
	int changed = 0;
	for (DInterpolation *&interp : attached)
	{
		if (interp == old)
		{
			interp = static_cast<DInterpolation *>(notOld);
			changed++;
		}
	}
	return changed;
}

//==========================================================================
// DSectorScrollInterpolation
//==========================================================================

DSectorScrollInterpolation::DSectorScrollInterpolation(sector_t *sec, bool plane) : sector(sec), ceiling(plane)
{
	UpdateInterpolation();
	interpolator.AddInterpolation(this);
}

void DSectorScrollInterpolation::OnDestroy()
{
	if (sector != nullptr)
	{
		TGCPtr<DInterpolation> &slot = sector->interpolations[ceiling ? SLOT_CeilingScroll : SLOT_FloorScroll];
		// Same guard as for the height slot: a newer object in the slot is left in place.
		if (slot.ForceGet() == this)
			slot = nullptr;
		sector = nullptr;
	}
	Super::OnDestroy();
}

void DSectorScrollInterpolation::UpdateInterpolation()
{
	const sector_t::splane &plane = sector->planes[ceiling ? sector_t::ceiling : sector_t::floor];
	oldx = plane.xOffset;
	oldy = plane.yOffset;
}

void DSectorScrollInterpolation::Restore()
{
	sector_t::splane &plane = sector->planes[ceiling ? sector_t::ceiling : sector_t::floor];
	plane.xOffset = SavedX;
	plane.yOffset = SavedY;
}

void DSectorScrollInterpolation::Interpolate(double smoothratio)
{
	sector_t::splane &plane = sector->planes[ceiling ? sector_t::ceiling : sector_t::floor];
	SavedX = plane.xOffset;
	SavedY = plane.yOffset;
	// The object retires only when both axes are at rest.
	if (refcount == 0 && oldx == SavedX && oldy == SavedY)
	{
		Destroy();
		return;
	}
	plane.xOffset = InterpolateLerp(oldx, SavedX, smoothratio);
	plane.yOffset = InterpolateLerp(oldy, SavedY, smoothratio);
}

void DSectorScrollInterpolation::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "sector", sector, static_cast<sector_t **>(nullptr));
	::Serialize(arc, "ceiling", ceiling, static_cast<bool *>(nullptr));
	::Serialize(arc, "oldx", oldx, static_cast<double *>(nullptr));
	::Serialize(arc, "oldy", oldy, static_cast<double *>(nullptr));
}

const char *DSectorScrollInterpolation::InvalidSavedKey() const
{
	return sector == nullptr ? "sector" : nullptr;
}

//==========================================================================
// DWallScrollInterpolation
//==========================================================================

DWallScrollInterpolation::DWallScrollInterpolation(side_t *sd, int p) : side(sd), part(p)
{
	UpdateInterpolation();
	interpolator.AddInterpolation(this);
}

void DWallScrollInterpolation::OnDestroy()
{
	// A part outside the three skips the slot lookup, so textures is never indexed out of range.
	if (side != nullptr && WallPartValid(part))
	{
		TGCPtr<DInterpolation> &slot = side->textures[part].interpolation;
		if (slot.ForceGet() == this)
			slot = nullptr;
		side = nullptr;
	}
	Super::OnDestroy();
}

void DWallScrollInterpolation::UpdateInterpolation()
{
	oldx = side->textures[part].xOffset;
	oldy = side->textures[part].yOffset;
}

void DWallScrollInterpolation::Restore()
{
	side->textures[part].xOffset = SavedX;
	side->textures[part].yOffset = SavedY;
}

void DWallScrollInterpolation::Interpolate(double smoothratio)
{
	side_t::part &texture = side->textures[part];
	SavedX = texture.xOffset;
	SavedY = texture.yOffset;
	if (refcount == 0 && oldx == SavedX && oldy == SavedY)
	{
		Destroy();
		return;
	}
	texture.xOffset = InterpolateLerp(oldx, SavedX, smoothratio);
	texture.yOffset = InterpolateLerp(oldy, SavedY, smoothratio);
}

void DWallScrollInterpolation::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "side", side, static_cast<side_t **>(nullptr));
	::Serialize(arc, "part", part, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "oldx", oldx, static_cast<double *>(nullptr));
	::Serialize(arc, "oldy", oldy, static_cast<double *>(nullptr));
}

const char *DWallScrollInterpolation::InvalidSavedKey() const
{
	// side is checked before part, so a null side is reported even when part is also bad.
	if (side == nullptr)
		return "side";
	return WallPartValid(part) ? nullptr : "part";
}

//==========================================================================
// DPolyobjInterpolation
//==========================================================================

DPolyobjInterpolation::DPolyobjInterpolation(FPolyObj *p) : poly(p)
{
	// Two doubles per vertex, x then y: vertex i sits at 2i and 2i + 1. Interpolate and Restore
	// index both arrays by the current vertex count.
	oldverts.Resize(poly->wallVertices.Size() * 2);
	SavedVertices.Resize(oldverts.Size());
	UpdateInterpolation();
	interpolator.AddInterpolation(this);
}

void DPolyobjInterpolation::OnDestroy()
{
	if (poly != nullptr)
	{
		if (poly->interpolation.ForceGet() == this)
			poly->interpolation = nullptr;
		poly = nullptr;
	}
	Super::OnDestroy();
}

void DPolyobjInterpolation::UpdateInterpolation()
{
	for (unsigned i = 0; i < poly->wallVertices.Size(); i++)
	{
		oldverts[i * 2] = poly->wallVertices[i]->x;
		oldverts[i * 2 + 1] = poly->wallVertices[i]->y;
	}
	oldcx = poly->centroid.X;
	oldcy = poly->centroid.Y;
}

void DPolyobjInterpolation::Restore()
{
	for (unsigned i = 0; i < poly->wallVertices.Size(); i++)
	{
		poly->wallVertices[i]->x = SavedVertices[i * 2];
		poly->wallVertices[i]->y = SavedVertices[i * 2 + 1];
	}
	poly->centroid = DVector2(SavedCenterX, SavedCenterY);
	// Moving vertices invalidates the polyobject's subsector links, both here and after blending.
	poly->ClearSubsectorLinks();
}

void DPolyobjInterpolation::Interpolate(double smoothratio)
{
	bool changed = false;
	for (unsigned i = 0; i < poly->wallVertices.Size(); i++)
	{
		vertex_t *vert = poly->wallVertices[i];
		const double oldx = oldverts[i * 2], oldy = oldverts[i * 2 + 1];
		SavedVertices[i * 2] = vert->x;
		SavedVertices[i * 2 + 1] = vert->y;
		// Only vertices that moved since the start are blended. An unmoved vertex is left as it is
		// and does not set changed.
		if (vert->x != oldx || vert->y != oldy)
		{
			changed = true;
			vert->x = InterpolateLerp(oldx, vert->x, smoothratio);
			vert->y = InterpolateLerp(oldy, vert->y, smoothratio);
		}
	}
	// The centroid is saved before the retire check but blended only when the object survives.
	SavedCenterX = poly->centroid.X;
	SavedCenterY = poly->centroid.Y;
	// When changed is false no vertex was touched, so destroying the object here leaves nothing to
	// restore.
	if (refcount == 0 && !changed)
	{
		Destroy();
		return;
	}
	poly->centroid = DVector2(InterpolateLerp(oldcx, SavedCenterX, smoothratio),
	    InterpolateLerp(oldcy, SavedCenterY, smoothratio));
	poly->ClearSubsectorLinks();
}

void DPolyobjInterpolation::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "poly", poly, static_cast<FPolyObj **>(nullptr));
	::Serialize(arc, "oldverts", oldverts, static_cast<TArray<double> *>(nullptr));
	::Serialize(arc, "oldcx", oldcx, static_cast<double *>(nullptr));
	::Serialize(arc, "oldcy", oldcy, static_cast<double *>(nullptr));
	if (arc.isReading())
	{
		// Interpolate and Restore walk the polyobject's vertices: an array
		// of another length, from a damaged or foreign savegame, starts
		// afresh from where the vertices are now, as a new interpolation
		// does.
		const unsigned count = poly != nullptr ? poly->wallVertices.Size() * 2 : 0;
		// For example, a polyobject with 4 vertices expects 8 values. A saved array of 6 is
		// resized to 8 and refilled from the current vertices; with a null poly the array is
		// emptied.
		if (oldverts.Size() != count)
		{
			oldverts.Resize(count);
			if (poly != nullptr)
				UpdateInterpolation();
		}
		// SavedVertices always matches oldverts in length.
		SavedVertices.Resize(oldverts.Size());
	}
}

const char *DPolyobjInterpolation::InvalidSavedKey() const
{
	return poly == nullptr ? "poly" : nullptr;
}

//==========================================================================
// FInterpolator
//==========================================================================

void FInterpolator::AddInterpolation(DInterpolation *interp)
{
	// Pushing at the head keeps adding constant-time; the newest object is walked first.
	interp->Next = Head;
	if (Head != nullptr)
		Head->Prev = interp;
	interp->Prev = nullptr;
	Head = interp;
	count++;
}

void FInterpolator::RemoveInterpolation(DInterpolation *interp)
{
	// An object whose links were already cleared (ClearInterpolations takes
	// the whole list first) has nothing to unlink: follow only real links.
	DInterpolation *next = interp->Next.ForceGet();
	DInterpolation *prev = interp->Prev.ForceGet();
	// The head has no Prev to patch, so only Head and the new first object's Prev change.
	if (Head.ForceGet() == interp)
	{
		Head = next;
		if (next != nullptr)
			next->Prev = nullptr;
	}
	else
	{
		if (prev != nullptr)
			prev->Next = next;
		if (next != nullptr)
			next->Prev = prev;
	}
	interp->Next = nullptr;
	interp->Prev = nullptr;
	// ClearInterpolations never resets count. Each destroyed object lowers it by one here, so it
	// ends at zero.
	count--;
}

void FInterpolator::UpdateInterpolations()
{
	// Takes the current values as every object's new starting point.
	for (DInterpolation *probe = Head; probe != nullptr; probe = probe->Next)
		probe->UpdateInterpolation();
}

void FInterpolator::DoInterpolations(double smoothratio)
{
	// A ratio of 1 or more is the tic's own position: nothing is blended, and Applied stays false,
	// so the next Restore does nothing.
	if (smoothratio >= 1.)
	{
		Applied = false;
		return;
	}
	// Applied pairs this call with RestoreInterpolations, so values are restored at most once per
	// blend.
	Applied = true;
	for (DInterpolation *probe = Head; probe != nullptr;)
	{
		// Interpolate may destroy the object and unlink it.
		DInterpolation *next = probe->Next;
		probe->Interpolate(smoothratio);
		probe = next;
	}
}

void FInterpolator::RestoreInterpolations()
{
	if (!Applied)
		return;
	Applied = false;
	// Objects that destroyed themselves during DoInterpolations are gone from the list and had
	// changed nothing.
	for (DInterpolation *probe = Head; probe != nullptr; probe = probe->Next)
		probe->Restore();
}

void FInterpolator::ClearInterpolations()
{
	// Head is emptied and each object's links are cleared before Destroy. The RemoveInterpolation
	// that Destroy triggers then finds nothing to unlink.
	DInterpolation *probe = Head;
	Head = nullptr;
	while (probe != nullptr)
	{
		DInterpolation *next = probe->Next;
		probe->Next = nullptr;
		probe->Prev = nullptr;
		// Destroyed regardless of its reference count.
		probe->Destroy();
		probe = next;
	}
}

namespace
{

class Stat_interpolations : public FStat
{
public:
	Stat_interpolations() : FStat("interpolations") {}

	FString GetStats() override
	{
		FString out;
		// Reports the interpolator's count of live objects.
		out.Format("%d interpolations", interpolator.CountInterpolations());
		return out;
	}
};

Stat_interpolations StaticStat_interpolations;

} // namespace
