// The loaded-map copies and the difference rule: a line, side or sector of
// a snapshot holds only the fields that differ from the map as loaded, so
// an untouched level costs a few bytes per element.

#include "gameflow/g_mapbackup.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "combat/a_decals.h"
#include "gameflow/g_level.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_3dmidtex.h"
#include "mapspecials/po_actions.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "core/standinlog.h"
#include "sound/s_environment.h"
#include "swrenderer/view/r_interpolate.h"

// Indexed exactly like level.lines, level.sides and level.sectors, because BackupCopy copies each
// of those arrays whole and in the same order.
TStaticArray<line_t> BackupLines;
TStaticArray<side_t> BackupSides;
TStaticArray<sector_t> BackupSectors;

namespace
{

// The records hold no owning members: a plain byte copy is a valid copy.
template<class T>
void BackupCopy(TStaticArray<T> &backup, TArray<T> &source)
{
	// Alloc sizes the copy to the source even when the source is empty. The memcpy is skipped for
	// an empty source, so &source[0] is never taken on an empty array; a map with 0 sides yields
	// an empty BackupSides.
	backup.Alloc(source.Size());
	if (source.Size() > 0)
		memcpy(static_cast<void *>(backup.Data()), static_cast<const void *>(&source[0]), source.Size() * sizeof(T));
}

// Compares raw bit patterns rather than using ==. So 0.0 and -0.0 count as different, and a NaN
// counts as equal to a NaN with identical bits, which == would reject.
bool SameBits(double a, double b)
{
	return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameBits(float a, float b)
{
	return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A value is left out when it equals the loaded one inside an object;
// floating-point values compare by their bits.
template<class T>
bool Unchanged(FSerializer &arc, const T &value, const T *loaded)
{
	// Returns false, so the field is serialized, whenever there is no loaded record, the archive
	// is reading, or the archive forbids skipping. On reading, therefore, Diff always asks for the
	// key.
	if (loaded == nullptr || !arc.isWriting() || !arc.canSkip())
		return false;
	if constexpr (std::is_floating_point_v<T>)
		return SameBits(value, *loaded);
	else
		return value == *loaded;
}

template<class T>
void Diff(FSerializer &arc, const char *key, T &value, const T *loaded)
{
	// Only on writing can a field be left out: a value equal to the loaded one writes no key at
	// all. The nullptr passed on means Serialize itself gets no default to compare with.
	if (!Unchanged(arc, value, loaded))
		Serialize(arc, key, value, static_cast<T *>(nullptr));
}

template<class R>
const R *LoadedOf(const R *loaded, size_t offset)
{
	return loaded != nullptr ? reinterpret_cast<const R *>(reinterpret_cast<const char *>(loaded) + offset) : nullptr;
}

// A list of sector or line references: left out when empty.
template<class T>
void DiffRefs(FSerializer &arc, const char *key, TArray<T *> &refs)
{
	Serialize(arc, key, refs, static_cast<TArray<T *> *>(nullptr));
}

} // namespace

// Both are recorded as well: the level setup's and teardown's order is
// followed through the calls.
void P_BackupMapData()
{
	StandInRecord("P_BackupMapData");
	BackupCopy(BackupLines, level.lines);
	BackupCopy(BackupSides, level.sides);
	BackupCopy(BackupSectors, level.sectors);
}

// Empties all three copies; P_BackupMapData must run again before they describe a map.
void P_FreeMapDataBackup()
{
	StandInRecord("P_FreeMapDataBackup");
	BackupLines.Clear();
	BackupSides.Clear();
	BackupSectors.Clear();
}

// negiC is compared as well, although the plane serializer never writes it; on reading it is
// rebuilt from normal.Z.
bool SameRecord(const secplane_t &a, const secplane_t &b)
{
	return SameBits(a.normal.X, b.normal.X) && SameBits(a.normal.Y, b.normal.Y) && SameBits(a.normal.Z, b.normal.Z) &&
	       SameBits(a.D, b.D) && SameBits(a.negiC, b.negiC);
}

bool SameRecord(const sector_t::splane &a, const sector_t::splane &b)
{
	return SameBits(a.xOffset, b.xOffset) && SameBits(a.yOffset, b.yOffset) && SameBits(a.baseYOffset, b.baseYOffset) &&
	       SameBits(a.xScale, b.xScale) && SameBits(a.yScale, b.yScale) && SameBits(a.Angle, b.Angle) &&
	       SameBits(a.baseAngle, b.baseAngle) && a.Flags == b.Flags && a.Light == b.Light && SameBits(a.alpha, b.alpha) &&
	       SameBits(a.TexZ, b.TexZ) && a.GlowColor == b.GlowColor && SameBits(a.GlowHeight, b.GlowHeight) &&
	       a.Texture == b.Texture;
}

// The interpolation is compared by pointer through ForceGet. A part with a live interpolation
// object therefore differs from the loaded part even when its offsets, scales and texture match.
bool SameRecord(const side_t::part &a, const side_t::part &b)
{
	return SameBits(a.xOffset, b.xOffset) && SameBits(a.yOffset, b.yOffset) && SameBits(a.xScale, b.xScale) &&
	       SameBits(a.yScale, b.yScale) && a.texture == b.texture && a.interpolation.ForceGet() == b.interpolation.ForceGet();
}

FSerializer &Serialize(FSerializer &arc, const char *key, line_t &line, line_t *loaded)
{
	// If BeginObject returns false, the line is left as it is and none of its fields are read or
	// written.
	if (!arc.BeginObject(key))
		return arc;
	Diff(arc, "flags", line.flags, loaded ? &loaded->flags : nullptr);
	Diff(arc, "activation", line.activation, loaded ? &loaded->activation : nullptr);
	Diff(arc, "special", line.special, loaded ? &loaded->special : nullptr);
	Diff(arc, "alpha", line.alpha, loaded ? &loaded->alpha : nullptr);
	// The arguments go through the archive's own Args call, which receives the loaded arguments
	// (or nullptr) and the line's special.
	arc.Args("args", line.args, loaded ? loaded->args : nullptr, line.special);
	Diff(arc, "portalindex", line.portalindex, loaded ? &loaded->portalindex : nullptr);
	Diff(arc, "locknumber", line.locknumber, loaded ? &loaded->locknumber : nullptr);
	arc.EndObject();
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, side_t::part &part, side_t::part *loaded)
{
	// The check comes before BeginObject, so an unchanged part writes no key and not even an empty
	// object.
	if (arc.isWriting() && loaded != nullptr && arc.canSkip() && SameRecord(part, *loaded))
		return arc;
	if (!arc.BeginObject(key))
		return arc;
	Diff(arc, "xoffset", part.xOffset, loaded ? &loaded->xOffset : nullptr);
	Diff(arc, "yoffset", part.yOffset, loaded ? &loaded->yOffset : nullptr);
	Diff(arc, "xscale", part.xScale, loaded ? &loaded->xScale : nullptr);
	Diff(arc, "yscale", part.yScale, loaded ? &loaded->yScale : nullptr);
	Diff(arc, "texture", part.texture, loaded ? &loaded->texture : nullptr);
	// The interpolation is always serialized; no loaded value is given for it.
	Serialize(arc, "interpolation", part.interpolation, static_cast<TGCPtr<DInterpolation> *>(nullptr));
	arc.EndObject();
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, side_t &side, side_t *loaded)
{
	if (!arc.BeginObject(key))
		return arc;
	// partsSame is true only with a loaded side and all three parts matching by SameRecord.
	const bool partsSame = loaded != nullptr && SameRecord(side.textures[0], loaded->textures[0]) &&
	                       SameRecord(side.textures[1], loaded->textures[1]) &&
	                       SameRecord(side.textures[2], loaded->textures[2]);
	// The textures array is left out only when writing, all three parts match and skipping is
	// allowed. Otherwise, including every read, the array is opened.
	if (!(arc.isWriting() && partsSame && arc.canSkip()) && arc.BeginArray("textures"))
	{
		// Elements of an array are never left out: an unchanged part is an
		// empty object, so that the positions stay meaningful.
		const unsigned count = arc.isReading() ? std::min(arc.ArraySize(), 3u) : 3u;
		// On reading, count is capped at 3 so a longer saved array cannot run past textures[2]. A
		// saved array of 2 reads parts 0 and 1 and leaves part 2 as it is.
		for (unsigned i = 0; i < count; i++)
		{
			if (arc.BeginObject(nullptr))
			{
				side_t::part &part = side.textures[i];
				const side_t::part *lp = loaded ? &loaded->textures[i] : nullptr;
				// On writing, a matching part stays an empty object to hold its position. On
				// reading this condition is always true, so every field present is read.
				if (!(lp != nullptr && arc.isWriting() && SameRecord(part, *lp)))
				{
					Diff(arc, "xoffset", part.xOffset, lp ? &lp->xOffset : nullptr);
					Diff(arc, "yoffset", part.yOffset, lp ? &lp->yOffset : nullptr);
					Diff(arc, "xscale", part.xScale, lp ? &lp->xScale : nullptr);
					Diff(arc, "yscale", part.yScale, lp ? &lp->yScale : nullptr);
					Diff(arc, "texture", part.texture, lp ? &lp->texture : nullptr);
					Serialize(arc, "interpolation", part.interpolation, static_cast<TGCPtr<DInterpolation> *>(nullptr));
				}
				arc.EndObject();
			}
		}
		arc.EndArray();
	}
	Diff(arc, "light", side.Light, loaded ? &loaded->Light : nullptr);
	Diff(arc, "flags", side.Flags, loaded ? &loaded->Flags : nullptr);
	// Decals have no loaded counterpart and are serialized every time.
	Serialize(arc, "attacheddecals", side.FirstDecal, static_cast<DBaseDecal **>(nullptr));
	// Once the side's decal list has been read, CheckLoadedList is called on the side.
	if (arc.isReading())
		DBaseDecal::CheckLoadedList(&side);
	arc.EndObject();
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, secplane_t &plane, secplane_t *loaded)
{
	// As with side parts, an unchanged plane writes nothing, key included, when skipping is
	// allowed.
	if (arc.isWriting() && loaded != nullptr && arc.canSkip() && SameRecord(plane, *loaded))
		return arc;
	if (!arc.BeginObject(key))
		return arc;
	const bool normalSame = loaded != nullptr && SameBits(plane.normal.X, loaded->normal.X) &&
	                        SameBits(plane.normal.Y, loaded->normal.Y) && SameBits(plane.normal.Z, loaded->normal.Z);
	// The normal is written only when some component differs from the loaded one; reading always
	// asks for it.
	if (!(arc.isWriting() && normalSame))
		Serialize(arc, "normal", plane.normal, static_cast<DVector3 *>(nullptr));
	Diff(arc, "d", plane.D, loaded ? &loaded->D : nullptr);
	arc.EndObject();
	// negiC is derived rather than stored: normal.Z of 1 gives -1, and 0.5 gives -2. A zero Z
	// leaves negiC at its previous value.
	if (arc.isReading() && plane.normal.Z != 0)
		plane.negiC = -1 / plane.normal.Z;
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, sector_t::splane &p, sector_t::splane *loaded)
{
	if (!arc.BeginObject(key))
		return arc;
	Diff(arc, "xoffs", p.xOffset, loaded ? &loaded->xOffset : nullptr);
	Diff(arc, "yoffs", p.yOffset, loaded ? &loaded->yOffset : nullptr);
	Diff(arc, "xscale", p.xScale, loaded ? &loaded->xScale : nullptr);
	Diff(arc, "yscale", p.yScale, loaded ? &loaded->yScale : nullptr);
	Diff(arc, "angle", p.Angle, loaded ? &loaded->Angle : nullptr);
	Diff(arc, "baseyoffs", p.baseYOffset, loaded ? &loaded->baseYOffset : nullptr);
	Diff(arc, "baseangle", p.baseAngle, loaded ? &loaded->baseAngle : nullptr);
	// Flags passes through an int copy so that Diff compares and stores it as an int. The loaded
	// flags need a local too, since Diff takes a pointer. After a read, the value is stored back
	// as uint32_t.
	int flags = int(p.Flags);
	const int loadedFlags = loaded ? int(loaded->Flags) : 0;
	Diff(arc, "flags", flags, loaded ? &loadedFlags : nullptr);
	p.Flags = uint32_t(flags);
	Diff(arc, "light", p.Light, loaded ? &loaded->Light : nullptr);
	Diff(arc, "texture", p.Texture, loaded ? &loaded->Texture : nullptr);
	Diff(arc, "texz", p.TexZ, loaded ? &loaded->TexZ : nullptr);
	Diff(arc, "alpha", p.alpha, loaded ? &loaded->alpha : nullptr);
	Diff(arc, "glowcolor", p.GlowColor, loaded ? &loaded->GlowColor : nullptr);
	Diff(arc, "glowheight", p.GlowHeight, loaded ? &loaded->GlowHeight : nullptr);
	arc.EndObject();
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FLinkedSector &link, FLinkedSector *)
{
	// The loaded record is ignored here: a linked-sector entry is always written in full.
	if (arc.BeginObject(key))
	{
		Serialize(arc, "sector", link.Sector, static_cast<sector_t **>(nullptr));
		Serialize(arc, "type", link.Type, static_cast<int *>(nullptr));
		arc.EndObject();
	}
	return arc;
}

namespace
{

void SectorPlanes(FSerializer &arc, sector_t &sec, sector_t *loaded)
{
	// Both planes are compared, so the array is dropped only when floor and ceiling plane records
	// both match the loaded sector.
	const bool same = loaded != nullptr && SameRecord(sec.planes[0], loaded->planes[0]) &&
	                  SameRecord(sec.planes[1], loaded->planes[1]);
	if (arc.isWriting() && same && arc.canSkip())
		return;
	if (!arc.BeginArray("planes"))
		return;
	// The cap of 2 keeps a longer saved array from indexing past planes[1]; a shorter one leaves
	// the rest untouched.
	const unsigned count = arc.isReading() ? std::min(arc.ArraySize(), 2u) : 2u;
	for (unsigned i = 0; i < count; i++)
		Serialize(arc, nullptr, sec.planes[i], loaded ? &loaded->planes[i] : nullptr);
	arc.EndArray();
}

void SectorRefs(FSerializer &arc, sector_t &sec)
{
	// The interpolations array is written only when at least one of the slots holds an object.
	// Reading always tries to open it.
	bool anyInterpolation = false;
	for (auto &interpolation : sec.interpolations)
		anyInterpolation |= interpolation.ForceGet() != nullptr;
	if ((arc.isReading() || anyInterpolation) && arc.BeginArray("interpolations"))
	{
		// Capped at the 4 slots a sector holds, for the same reason as the plane and texture
		// arrays.
		const unsigned count = arc.isReading() ? std::min(arc.ArraySize(), 4u) : 4u;
		for (unsigned i = 0; i < count; i++)
			Serialize(arc, nullptr, sec.interpolations[i], static_cast<TGCPtr<DInterpolation> *>(nullptr));
		arc.EndArray();
	}
	Serialize(arc, "soundtarget", sec.SoundTarget, static_cast<TGCPtr<AActor> *>(nullptr));
	Serialize(arc, "secacttarget", sec.SecActTarget, static_cast<TGCPtr<AActor> *>(nullptr));
	Serialize(arc, "floordata", sec.floordata, static_cast<TGCPtr<DSectorEffect> *>(nullptr));
	Serialize(arc, "ceilingdata", sec.ceilingdata, static_cast<TGCPtr<DSectorEffect> *>(nullptr));
	Serialize(arc, "lightingdata", sec.lightingdata, static_cast<TGCPtr<DSectorEffect> *>(nullptr));
	// A sector without extra data skips the fake-floor, midtexture and linked lists, both when
	// writing and when reading.
	if (sec.e == nullptr)
		return;
	DiffRefs(arc, "fakefloor_sectors", sec.e->FakeFloor.Sectors);
	P_Serialize3dMidtexAttachments(arc, sec);
	Serialize(arc, "linked_floor", sec.e->Linked.Floor.Sectors, static_cast<TArray<FLinkedSector> *>(nullptr));
	Serialize(arc, "linked_ceiling", sec.e->Linked.Ceiling.Sectors, static_cast<TArray<FLinkedSector> *>(nullptr));
	if (!arc.isReading())
		return;
	// The plane movers and the fake-floor updates walk these lists without
	// checking.
	DropUnresolvedEntries(sec.e->FakeFloor.Sectors, "fakefloor_sectors");
	// A linked entry counts as unresolved when its Sector came back null after reading.
	auto noSector = [](const FLinkedSector &link) { return link.Sector == nullptr; };
	DropUnresolvedEntries(sec.e->Linked.Floor.Sectors, "linked_floor", noSector);
	DropUnresolvedEntries(sec.e->Linked.Ceiling.Sectors, "linked_ceiling", noSector);
}

void SectorScrolls(FSerializer &arc, sector_t &sec)
{
	// sectornum is the index into level.sectorScrolls, which may be shorter than the sector list
	// or empty.
	const int index = sec.sectornum;
	if (arc.isWriting())
	{
		DVector2 scroll(0., 0.);
		// A missing list or an index outside it counts as no scroll, and only a nonzero scroll is
		// written. A sector scrolling at (0.5, 0) writes it; a still one writes no key.
		if (index >= 0 && unsigned(index) < level.sectorScrolls.Size())
			scroll = level.sectorScrolls[index];
		if (scroll.X != 0 || scroll.Y != 0)
			Serialize(arc, "scrolls", scroll, static_cast<DVector2 *>(nullptr));
		return;
	}
	DVector2 scroll(0., 0.);
	Serialize(arc, "scrolls", scroll, static_cast<DVector2 *>(nullptr));
	// A zero or absent scroll, or an index outside level.sectors, changes nothing, so no list is
	// created while no sector scrolls.
	if ((scroll.X == 0 && scroll.Y == 0) || index < 0 || unsigned(index) >= level.sectors.Size())
		return;
	if (level.sectorScrolls.Size() == 0)
	{
		// The list is created on the first nonzero scroll read, sized to the sector count and
		// zero-filled, so other sectors read as still. For example, sector 5 reading (0.5, 0) into
		// an empty list creates it at full size and sets entry 5 only.
		level.sectorScrolls.Resize(level.sectors.Size());
		for (DVector2 &entry : level.sectorScrolls)
			entry = DVector2(0., 0.);
	}
	level.sectorScrolls[index] = scroll;
}

} // namespace

FSerializer &Serialize(FSerializer &arc, const char *key, sector_t &sec, sector_t *loaded)
{
	if (!arc.BeginObject(key))
		return arc;
	Serialize(arc, "floorplane", sec.floorplane, loaded ? &loaded->floorplane : nullptr);
	Serialize(arc, "ceilingplane", sec.ceilingplane, loaded ? &loaded->ceilingplane : nullptr);
	Diff(arc, "lightlevel", sec.lightlevel, loaded ? &loaded->lightlevel : nullptr);
	Diff(arc, "special", sec.special, loaded ? &loaded->special : nullptr);
	Diff(arc, "seqtype", sec.seqType, loaded ? &loaded->seqType : nullptr);
	Diff(arc, "seqname", sec.SeqName, loaded ? &loaded->SeqName : nullptr);
	Diff(arc, "friction", sec.friction, loaded ? &loaded->friction : nullptr);
	Diff(arc, "movefactor", sec.movefactor, loaded ? &loaded->movefactor : nullptr);
	// The lock of a staircase step is a small signed value: -2 to 0.
	int8_t stairlock = int8_t(sec.stairlock);
	const int8_t loadedStairlock = loaded ? int8_t(loaded->stairlock) : 0;
	Diff(arc, "stairlock", stairlock, loaded ? &loadedStairlock : nullptr);
	// stairlock is serialized through an int8_t copy and then written back to the sector.
	sec.stairlock = stairlock;
	Diff(arc, "prevsec", sec.prevsec, loaded ? &loaded->prevsec : nullptr);
	Diff(arc, "nextsec", sec.nextsec, loaded ? &loaded->nextsec : nullptr);
	SectorPlanes(arc, sec, loaded);
	Diff(arc, "damageamount", sec.damageamount, loaded ? &loaded->damageamount : nullptr);
	Diff(arc, "damageinterval", sec.damageinterval, loaded ? &loaded->damageinterval : nullptr);
	Diff(arc, "leakydamage", sec.leakydamage, loaded ? &loaded->leakydamage : nullptr);
	Diff(arc, "damagetype", sec.damagetype, loaded ? &loaded->damagetype : nullptr);
	Diff(arc, "sky", sec.sky, loaded ? &loaded->sky : nullptr);
	Diff(arc, "moreflags", sec.MoreFlags, loaded ? &loaded->MoreFlags : nullptr);
	Diff(arc, "flags", sec.Flags, loaded ? &loaded->Flags : nullptr);
	// The portals array is left out only when writing with skipping allowed and both portal
	// indices equal the loaded ones.
	if (!(arc.isWriting() && loaded != nullptr && arc.canSkip() && sec.Portals[0] == loaded->Portals[0] &&
	        sec.Portals[1] == loaded->Portals[1]) &&
	    arc.BeginArray("portals"))
	{
		const unsigned count = arc.isReading() ? std::min(arc.ArraySize(), 2u) : 2u;
		for (unsigned i = 0; i < count; i++)
		{
			// Each portal index goes through a uint32_t copy and is converted back to int after
			// reading.
			uint32_t portal = uint32_t(sec.Portals[i]);
			Serialize(arc, nullptr, portal, static_cast<uint32_t *>(nullptr));
			sec.Portals[i] = int(portal);
		}
		arc.EndArray();
	}
	Diff(arc, "zonenumber", sec.ZoneNumber, loaded ? &loaded->ZoneNumber : nullptr);
	SectorRefs(arc, sec);
	Diff(arc, "colormap", sec.ColorMap, loaded ? &loaded->ColorMap : nullptr);
	Serialize(arc, "specialcolors", sec.SpecialColors, loaded ? &loaded->SpecialColors : nullptr);
	Diff(arc, "gravity", sec.gravity, loaded ? &loaded->gravity : nullptr);
	// Terrain numbers go through the archive's Terrain call, which receives the loaded terrain (or
	// nullptr).
	arc.Terrain("floorterrain", sec.terrainnum[sector_t::floor], loaded ? &loaded->terrainnum[sector_t::floor] : nullptr);
	arc.Terrain("ceilingterrain", sec.terrainnum[sector_t::ceiling],
	    loaded ? &loaded->terrainnum[sector_t::ceiling] : nullptr);
	// Scrolls live outside the sector record, in level.sectorScrolls, and are handled last.
	SectorScrolls(arc, sec);
	arc.EndObject();
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FLinePortal &portal, FLinePortal *)
{
	// Line portals ignore the loaded record and write every field.
	if (arc.BeginObject(key))
	{
		Serialize(arc, "origin", portal.mOrigin, static_cast<line_t **>(nullptr));
		Serialize(arc, "destination", portal.mDestination, static_cast<line_t **>(nullptr));
		Serialize(arc, "displacement", portal.mDisplacement, static_cast<DVector2 *>(nullptr));
		Serialize(arc, "type", portal.mType, static_cast<uint8_t *>(nullptr));
		Serialize(arc, "flags", portal.mFlags, static_cast<uint8_t *>(nullptr));
		Serialize(arc, "defflags", portal.mKindFlags, static_cast<uint8_t *>(nullptr));
		Serialize(arc, "align", portal.mHeightAlign, static_cast<uint8_t *>(nullptr));
		arc.EndObject();
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FSectorPortal &portal, FSectorPortal *)
{
	if (arc.BeginObject(key))
	{
		Serialize(arc, "type", portal.mType, static_cast<int *>(nullptr));
		Serialize(arc, "flags", portal.mFlags, static_cast<int *>(nullptr));
		// The partner index round-trips through uint32_t, as sector portal indices do.
		uint32_t partner = uint32_t(portal.mPartner);
		Serialize(arc, "partner", partner, static_cast<uint32_t *>(nullptr));
		portal.mPartner = int(partner);
		Serialize(arc, "plane", portal.mPlane, static_cast<int *>(nullptr));
		Serialize(arc, "origin", portal.mOrigin, static_cast<sector_t **>(nullptr));
		Serialize(arc, "destination", portal.mDestination, static_cast<sector_t **>(nullptr));
		Serialize(arc, "displacement", portal.mDisplacement, static_cast<DVector2 *>(nullptr));
		Serialize(arc, "planez", portal.mPlaneZ, static_cast<double *>(nullptr));
		Serialize(arc, "skybox", portal.mSkybox, static_cast<TGCPtr<AActor> *>(nullptr));
		arc.EndObject();
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FPolyObj &poly, FPolyObj *)
{
	if (arc.BeginObject(key))
	{
		// Read into copies: the loader turns and moves the polyobject to
		// them afterwards, from where the fresh level put it.
		DAngle angle = poly.angle;
		DVector2 pos = poly.position;
		Serialize(arc, "angle", angle, static_cast<DAngle *>(nullptr));
		Serialize(arc, "pos", pos, static_cast<DVector2 *>(nullptr));
		// These fields are serialized straight into the polyobject; only the angle and position go
		// through copies.
		Serialize(arc, "interpolation", poly.interpolation, static_cast<TGCPtr<DInterpolation> *>(nullptr));
		Serialize(arc, "blocked", poly.blocked, static_cast<bool *>(nullptr));
		Serialize(arc, "hasportals", poly.hasPortals, static_cast<uint8_t *>(nullptr));
		Serialize(arc, "specialdata", poly.specialdata, static_cast<TGCPtr<DPolyAction> *>(nullptr));
		arc.EndObject();
		if (arc.isReading())
		{
			// Nothing may block a restore; a saved value that is no number
			// leaves the polyobject where the level put it.
			if (std::isfinite(angle.Degrees))
				poly.RotatePolyobj(angle, true);
			if (std::isfinite(pos.X) && std::isfinite(pos.Y))
				poly.MovePolyobj(pos - poly.position, true);
		}
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, zone_t &zone, zone_t *)
{
	// The environment is saved by its identifier, 0 for none, and found
	// again by it.
	int id = zone.environment != nullptr ? zone.environment->ID : 0;
	// The zone is written as a bare int under the given key, not as an object.
	Serialize(arc, key, id, static_cast<int *>(nullptr));
	if (arc.isReading())
		zone.environment = id != 0 ? S_FindEnvironment(id) : nullptr;
	return arc;
}
