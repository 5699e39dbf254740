// Sector, plane and side properties: terrain and the height sector in
// force, plane lights and movers, plane portals as drawn, the damage
// special as one unit, force fields, colours and the light of walls.

#include "mapspecials/p_sectors.h"

#include <algorithm>
#include <cmath>

#include "console/c_cvars.h"
#include "gameflow/g_level.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "playsim/p_secnodes.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"

// 0 no fake contrast, 1 for walls along an axis, 2 smooth for every wall.
CUSTOM_CVAR(Int, r_fakecontrast, 1, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Out-of-range values are stored back corrected: a negative value becomes 1, not 0, and a
	// value above 2 becomes 2.
	UCVarValue value;
	if (self < 0)
	{
		value.AsInt = 1;
		self.SetGenericRep(value, CVT_Int);
	}
	else if (self > 2)
	{
		value.AsInt = 2;
		self.SetGenericRep(value, CVT_Int);
	}
}

namespace
{

// Plane flag bits.
constexpr uint32_t PLANEF_ABSLIGHTING = 0x1;
// Together with PLANEF_DISABLED and PLANEF_OBSTRUCTED, this bit stops ValidatePortal from
// returning a linked portal.
constexpr uint32_t PLANEF_NORENDER = 0x8;
// A height sector with this bit changes nothing any more.
constexpr uint16_t SECMF_IGNOREHEIGHTSEC = 0x10;
// The sector flag bits that belong to the damage special.
constexpr int SECF_DAMAGEFLAGS = 0x7B0;
// The line flag bit that RemoveForceField clears together with ML_BLOCKEVERYTHING.
constexpr uint32_t ML_BLOCKING_FIELD = 0x1;
// The line special number that RemoveForceField looks for.
constexpr int ForceField = 33;

// Only relative light, the sector's level plus the plane's offset, passes through here; an
// absolute plane light is returned unclamped.
int ClampLight(int light)
{
	return std::clamp(light, -32768, 32767);
}

} // namespace

// Clipping moves no actor and links none: the list stays as it is.
void sector_t::AdjustFloorClip() const
{
	for (msecnode_t *node = touching_thinglist; node != nullptr; node = node->ownernext)
	{
		// Only actors with MF2_FLOORCLIP are adjusted; the rest of the touching list is passed
		// over.
		if (node->thing->flags2 & MF2_FLOORCLIP)
			node->thing->AdjustFloorClip();
	}
}

// Sectors share one colormap per combination of light, fade and
// desaturation.
void sector_t::SetColor(int r, int g, int b, int desat)
{
	const uint32_t light = uint32_t(r << 16 | g << 8 | b) & 0xFFFFFF;
	// SetColor keeps the current fade and replaces light and desaturation, while SetFade keeps
	// light and desaturation and replaces the fade. Both fall back to NormalLight when the sector
	// has no colormap and then recompute the attached lights.
	const PalEntry fade = ColorMap != nullptr ? ColorMap->FadeColor : NormalLight.FadeColor;
	ColorMap = GetSpecialLights(MakePalEntry(light), fade, desat);
	P_RecalculateAttachedLights(this);
}

void sector_t::SetFade(int r, int g, int b)
{
	const uint32_t fade = uint32_t(r << 16 | g << 8 | b) & 0xFFFFFF;
	const FDynamicColormap *current = ColorMap != nullptr ? ColorMap : &NormalLight;
	ColorMap = GetSpecialLights(current->LightColor, MakePalEntry(fade), current->Desaturation);
	P_RecalculateAttachedLights(this);
}

sector_t *sector_t::GetHeightSec() const
{
	if (heightsec == nullptr || (heightsec->MoreFlags & SECMF_IGNOREHEIGHTSEC))
		return nullptr;
	if (e != nullptr)
	{
		// A drawn 3D floor replaces the height transfer.
		for (unsigned i = e->XFloor.ffloors.Size(); i-- > 0;)
		{
			// The 3D floors are walked from last to first, and the first one that both exists and
			// draws planes ends the search with null.
			const F3DFloor *rover = e->XFloor.ffloors[i];
			if ((rover->flags & (F3D_EXISTS | F3D_DRAWPLANES)) == (F3D_EXISTS | F3D_DRAWPLANES))
				return nullptr;
		}
	}
	return heightsec;
}

int sector_t::GetTerrain(int pos) const
{
	// A non-negative terrainnum overrides the plane's own terrain; otherwise the terrain comes
	// from the texture's entry in TerrainTypes.
	if (terrainnum[pos] >= 0)
		return terrainnum[pos];
	return TerrainTypes[GetTexture(pos)];
}

int sector_t::GetFloorLight() const
{
	const splane &plane = planes[floor];
	// Example: lightlevel 160 with a relative plane light of -32 gives 128; with
	// PLANEF_ABSLIGHTING and a plane light of 200 the result is 200, whatever the sector's level.
	return (plane.Flags & PLANEF_ABSLIGHTING) ? plane.Light : ClampLight(lightlevel + plane.Light);
}

int sector_t::GetCeilingLight() const
{
	const splane &plane = planes[ceiling];
	return (plane.Flags & PLANEF_ABSLIGHTING) ? plane.Light : ClampLight(lightlevel + plane.Light);
}

bool sector_t::PlaneMoving(int pos)
{
	// Reading a pointer to a destroyed mover clears it.
	DSectorEffect *mover = pos == floor ? floordata.Get() : ceilingdata.Get();
	// A plane counts as moving when it has a live mover or when PLANEF_BLOCKED is set on it.
	return mover != nullptr || (planes[pos].Flags & PLANEF_BLOCKED);
}

FSectorPortal *sector_t::ValidatePortal(int which)
{
	// The cast makes a negative index very large, so it fails the size check just like an index
	// past the end.
	const unsigned index = unsigned(Portals[which]);
	if (index >= level.sectorPortals.Size())
		return nullptr;
	FSectorPortal *portal = &level.sectorPortals[index];
	// Null means the plane is drawn without a portal: a sky viewpoint whose actor is gone, a
	// linked portal on a hidden, disabled or obstructed plane, or a sky-only portal on a plane
	// that is not the sky flat.
	if (portal->mType == SectorPortalSkyViewpoint && portal->mSkybox == nullptr)
		return nullptr;
	if (portal->mType == SectorPortalLinked && (planes[which].Flags & (PLANEF_NORENDER | PLANEF_DISABLED | PLANEF_OBSTRUCTED)))
		return nullptr;
	if ((portal->mFlags & PORTSF_SKYFLATONLY) && GetTexture(which) != skyflatnum)
		return nullptr;
	return portal;
}

void sector_t::CheckPortalPlane(int plane)
{
	const unsigned index = unsigned(Portals[plane]);
	if (index >= level.sectorPortals.Size() || level.sectorPortals[index].mType != SectorPortalLinked)
		return;
	const double portalz = level.sectorPortals[index].mPlaneZ;
	const double planez = planes[plane].TexZ;
	// Example: a floor portal at height 0 becomes obstructed when the floor's TexZ rises to 8, and
	// the flag clears once the floor is back at 0. Only linked portals are checked.
	const bool obstructed = plane == floor ? portalz < planez : portalz > planez;
	if (obstructed)
		planes[plane].Flags |= PLANEF_OBSTRUCTED;
	else
		planes[plane].Flags &= ~PLANEF_OBSTRUCTED;
}

void sector_t::GetSpecial(secspecial_t *spec)
{
	spec->special = special;
	spec->damageamount = damageamount;
	spec->damagetype = damagetype;
	spec->damageinterval = damageinterval;
	spec->leakydamage = leakydamage;
	// Only the damage bits of Flags travel with the special; the sector's other flags stay where
	// they are.
	spec->Flags = int(Flags) & SECF_DAMAGEFLAGS;
}

void sector_t::SetSpecial(const secspecial_t *spec)
{
	special = spec->special;
	damageamount = spec->damageamount;
	damagetype = spec->damagetype;
	damageinterval = spec->damageinterval;
	leakydamage = spec->leakydamage;
	// The sector's other flag bits are kept, and only the bits inside SECF_DAMAGEFLAGS are
	// replaced.
	Flags = (Flags & ~uint32_t(SECF_DAMAGEFLAGS)) | (uint32_t(spec->Flags) & SECF_DAMAGEFLAGS);
}

void sector_t::TransferSpecial(sector_t *model)
{
	// The special passes through a local copy, so model may be this very sector.
	secspecial_t spec;
	model->GetSpecial(&spec);
	SetSpecial(&spec);
}

void sector_t::ClearSpecial()
{
	secspecial_t none;
	// damagetype is set explicitly before the whole record replaces the sector's special.
	none.damagetype = NAME_None;
	SetSpecial(&none);
}

void sector_t::RemoveForceField()
{
	for (int i = 0; i < linecount; i++)
	{
		line_t *line = Lines[i];
		if (line->backsector == nullptr || line->special != ForceField)
			continue;
		// Each two-sided line with the force-field special loses its blocking bits and its
		// special, and the middle textures of both its sides are emptied.
		line->flags &= ~(ML_BLOCKING_FIELD | ML_BLOCKEVERYTHING);
		line->special = 0;
		line->sidedef[0]->SetTexture(side_t::mid, FTextureID(0));
		line->sidedef[1]->SetTexture(side_t::mid, FTextureID(0));
	}
}

bool secplane_t::CopyPlaneIfValid(secplane_t *dest, const secplane_t *opp) const
{
	// Copies when the normals differ at all. With equal normals it copies only for a smaller D,
	// and when opp faces exactly the opposite way D must also stay above -opp->D. The return value
	// tells whether dest changed.
	bool copy = false;
	// Exact comparisons: only a plane of the very same slope is the same.
	if (normal != dest->normal)
		copy = true;
	else if (opp->normal != -dest->normal)
		copy = D < dest->D;
	else
		copy = D < dest->D && D > -opp->D;
	if (copy)
	{
		dest->normal = normal;
		dest->D = D;
		dest->negiC = negiC;
	}
	return copy;
}

int side_t::GetLightLevel(bool foggy, int baselight, bool is3dlight, int *pfakecontrast) const
{
	// An absolute wall light replaces the base, except for 3D-floor light.
	if (!is3dlight && (Flags & WALLF_ABSLIGHTING))
		baselight = Light;
	if (pfakecontrast != nullptr)
		*pfakecontrast = 0;

	// Fake contrast applies when the wall is not foggy (or the level forces it), the side does not
	// refuse it, and r_fakecontrast is not 0.
	if ((!foggy || (level.flags3 & LEVEL3_FORCEFAKECONTRAST)) && !(Flags & WALLF_NOFAKECONTRAST) &&
	    r_fakecontrast != 0)
	{
		const double dx = linedef->dx, dy = linedef->dy;
		const int vert = level.VertWallLight, horiz = level.HorizWallLight;
		int rel;
		// Smooth mode blends from horiz to vert by the wall's angle. Example with vert 16 and
		// horiz -16: a 45-degree wall gives about 32 * 0.5 - 16 = 0, a wall with dx 0 gives 16,
		// and one with dy 0 gives -16.
		if ((level.flags2 & LEVEL2_SMOOTHLIGHTING) || (Flags & WALLF_SMOOTHLIGHTING) || r_fakecontrast == 2)
		{
			// The divisor is a rounded quarter turn, kept as the maps
			// were lit with it.
			rel = dx == 0 ? vert
			              : int(std::lround((vert - horiz) * std::fabs(std::atan(dy / dx) / 1.57079) + horiz + 1.5e-8));
		}
		else
		{
			// Without smoothing only walls that lie exactly along an axis change; every diagonal
			// wall gets 0.
			rel = dx == 0 ? vert : dy == 0 ? horiz : 0;
		}
		// A caller that asks for the offset receives it on its own, and it is not added to the
		// light.
		if (pfakecontrast != nullptr)
			*pfakecontrast = rel;
		else
			baselight += rel;
	}
	// 3D-floor light stops here, without the side's relative light.
	if (is3dlight)
		return baselight;
	// The side's relative light is added unless its light is absolute (already used above) or the
	// wall is foggy without WALLF_LIGHT_FOG.
	if (!(Flags & WALLF_ABSLIGHTING) && (!foggy || (Flags & WALLF_LIGHT_FOG)))
		baselight += Light;
	return baselight;
}

bool P_AlignFlat(int linenum, int side, int fc)
{
	line_t *line = &level.lines[linenum];
	// A non-zero side picks the back sector.
	sector_t *sec = side != 0 ? line->backsector : line->frontsector;
	if (sec == nullptr)
		return false;

	DAngle angle = DAngle::FromRadians(std::atan2(line->dy, line->dx));
	// Through the fast table from the nearest 32-bit angle, as the maps
	// were aligned with it.
	const DAngle norm(angle.Degrees - 90);
	// dist is the offset of the line along the direction 90 degrees off its angle, measured at v1;
	// the back side turns the angle by 180 degrees and flips the sign of dist.
	double dist = -(norm.Cos() * line->v1->x + norm.Sin() * line->v1->y);
	if (side != 0)
	{
		angle = DAngle(angle.Degrees + 180);
		dist = -dist;
	}
	// The plane's base y offset and base angle are overwritten, the angle stored negated.
	sec->planes[fc].baseYOffset = dist;
	sec->planes[fc].baseAngle = -angle.Degrees;
	return true;
}

void P_ReplaceTextures(const char *fromname, const char *toname, int flags)
{
	// Only fromname is checked for null.
	if (fromname == nullptr)
		return;
	enum
	{
		NOT_BOTTOM = 1,
		NOT_MIDDLE = 2,
		NOT_TOP = 4,
		NOT_FLOOR = 8,
		NOT_CEILING = 16,
		NOT_WALLS = NOT_BOTTOM | NOT_MIDDLE | NOT_TOP,
		NOT_FLATS = NOT_FLOOR | NOT_CEILING,
	};

	// The flag value exactly equal to NOT_WALLS skips the walls; any other value enters the loop,
	// where each part's own bit decides whether it changes.
	if (flags != NOT_WALLS)
	{
		// The names are looked up separately for walls and for flats, because the same name can
		// resolve to a different texture for each use.
		const FTextureID picnum1 = TexMan.GetTexture(fromname, TEXUSE_Wall, TEXLOOKUP_Overridable);
		const FTextureID picnum2 = TexMan.GetTexture(toname, TEXUSE_Wall, TEXLOOKUP_Overridable);
		for (side_t &side : level.sides)
		{
			const struct
			{
				int part, skip;
			} parts[] = {{side_t::top, NOT_TOP}, {side_t::mid, NOT_MIDDLE}, {side_t::bottom, NOT_BOTTOM}};
			for (const auto &part : parts)
			{
				if (!(flags & part.skip) && side.GetTexture(part.part) == picnum1)
					side.SetTexture(part.part, picnum2);
			}
		}
	}
	if (flags != NOT_FLATS)
	{
		const FTextureID picnum1 = TexMan.GetTexture(fromname, TEXUSE_Flat, TEXLOOKUP_Overridable);
		const FTextureID picnum2 = TexMan.GetTexture(toname, TEXUSE_Flat, TEXLOOKUP_Overridable);
		for (sector_t &sec : level.sectors)
		{
			if (!(flags & NOT_FLOOR) && sec.GetTexture(sector_t::floor) == picnum1)
			{
				sec.SetTexture(sector_t::floor, picnum2);
				// Floor clipping is redone only when the texture really changes.
				if (!(picnum1 == picnum2))
					sec.AdjustFloorClip();
			}
			if (!(flags & NOT_CEILING) && sec.GetTexture(sector_t::ceiling) == picnum1)
				sec.SetTexture(sector_t::ceiling, picnum2);
		}
	}
}

FSerializer &Serialize(FSerializer &arc, const char *key, secspecial_t &spec, secspecial_t *)
{
	// The fields are read or written only when BeginObject succeeds, and EndObject closes the
	// object.
	if (arc.BeginObject(key))
	{
		::Serialize(arc, "special", spec.special, static_cast<int16_t *>(nullptr));
		::Serialize(arc, "damageamount", spec.damageamount, static_cast<int *>(nullptr));
		::Serialize(arc, "damagetype", spec.damagetype, static_cast<FName *>(nullptr));
		::Serialize(arc, "damageinterval", spec.damageinterval, static_cast<int16_t *>(nullptr));
		::Serialize(arc, "leakydamage", spec.leakydamage, static_cast<int16_t *>(nullptr));
		::Serialize(arc, "flags", spec.Flags, static_cast<int *>(nullptr));
		arc.EndObject();
	}
	return arc;
}
