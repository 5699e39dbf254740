// Decals on walls: their list per side, the wall part they stick to, where
// they lie along it, their look from a template, and saving.

#include "combat/a_decals.h"

#include <cmath>
#include <unordered_set>

#include "combat/a_decalsides.h"
#include "combat/decallib.h"
#include "core/colormatcher.h"
#include "core/m_random.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "objects/serializer.h"
#include "playsim/actor.h"

IMPLEMENT_CLASS(DBaseDecal, false, false)

namespace
{

// Random source for the flip bits that ApplyToDecal may toggle.
FRandom pr_decal("Decal");

// These line flag bits choose which plane height a decal's Z is measured from, in both StickToWall
// and GetRealZ.
constexpr uint32_t DecalLineUpperUnpegged = 0x8;
constexpr uint32_t DecalLineLowerUnpegged = 0x10;

} // namespace

// --- DBaseDecal ---

DBaseDecal::DBaseDecal() : DThinker(STAT_DECAL) {}

DBaseDecal::DBaseDecal(double z) : DThinker(STAT_DECAL), Z(z) {}

DBaseDecal::DBaseDecal(int statnum, double z) : DThinker(statnum), Z(z) {}

// Copies an actor's look and absolute height; the new decal is not yet linked to any side.
DBaseDecal::DBaseDecal(const AActor *actor)
    : DThinker(STAT_DECAL), Z(actor->pos.Z), ScaleX(actor->Scale.X), ScaleY(actor->Scale.Y), Alpha(actor->Alpha),
      AlphaColor(actor->fillcolor), Translation(actor->Translation), PicNum(actor->picnum),
      RenderFlags(actor->renderflags), RenderStyle(actor->RenderStyle)
{
}

// Copies the other decal's look and its position along its side, but not its links or its side, so
// the copy must still be linked.
DBaseDecal::DBaseDecal(const DBaseDecal *basis)
    : DThinker(STAT_DECAL), LeftDistance(basis->LeftDistance), Z(basis->Z), ScaleX(basis->ScaleX),
      ScaleY(basis->ScaleY), Alpha(basis->Alpha), AlphaColor(basis->AlphaColor), Translation(basis->Translation),
      PicNum(basis->PicNum), RenderFlags(basis->RenderFlags), RenderStyle(basis->RenderStyle)
{
}

void DBaseDecal::OnDestroy()
{
	// Unlinking first keeps the side's list from pointing at a destroyed decal.
	Remove();
	Super::OnDestroy();
}

// Only links that point back at this decal are changed: after a damaged
// savegame a neighbour may not be part of the same list.
void DBaseDecal::Remove()
{
	if (WallPrev != nullptr && WallPrev->WallNext == this)
		WallPrev->WallNext = WallNext;
	else if (WallPrev == nullptr && Side != nullptr && Side->FirstDecal == this)
		Side->FirstDecal = WallNext;
	if (WallNext != nullptr && WallNext->WallPrev == this)
		WallNext->WallPrev = WallPrev;
	WallPrev = WallNext = nullptr;
}

void DBaseDecal::CheckLoadedList(side_t *side)
{
	// The set catches a cycle: a decal met twice means the links loop, and walking on would never
	// end.
	std::unordered_set<const DBaseDecal *> seen;
	const DBaseDecal *prev = nullptr;
	for (const DBaseDecal *decal = side->FirstDecal; decal != nullptr; decal = decal->WallNext)
	{
		if (decal->Side != side || decal->WallPrev != prev || (decal->ObjFlags & ObjDestroyed) ||
		    !seen.insert(decal).second)
		{
			side->FirstDecal = nullptr;
			return;
		}
		prev = decal;
	}
}

void DBaseDecal::LinkToSide(side_t *wall)
{
	Side = wall;
	// Linking walks to the end of the list every time, so it costs the list's length, and newer
	// decals always lie after older ones.
	DBaseDecal *last = wall->FirstDecal;
	if (last == nullptr)
	{
		wall->FirstDecal = this;
		WallPrev = nullptr;
	}
	else
	{
		while (last->WallNext != nullptr)
			last = last->WallNext;
		last->WallNext = this;
		WallPrev = last;
	}
	WallNext = nullptr;
}

void DBaseDecal::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "wallprev", WallPrev);
	SerializeField(arc, "wallnext", WallNext);
	SerializeField(arc, "leftdistance", LeftDistance);
	SerializeField(arc, "z", Z);
	SerializeField(arc, "scalex", ScaleX);
	SerializeField(arc, "scaley", ScaleY);
	SerializeField(arc, "alpha", Alpha);
	SerializeField(arc, "alphacolor", AlphaColor);
	SerializeField(arc, "translation", Translation);
	SerializeField(arc, "picnum", PicNum);
	SerializeField(arc, "renderflags", RenderFlags);
	SerializeField(arc, "renderstyle", RenderStyle);
	SerializeField(arc, "side", Side);
	SerializeField(arc, "sector", Sector);
}

FTextureID DBaseDecal::StickToWall(side_t *wall, double x, double y, F3DFloor *ffloor)
{
	// Without a wall or its line, nothing is linked and the texture is 0.
	if (wall == nullptr || wall->linedef == nullptr)
		return FTextureID(0);
	LinkToSide(wall);

	const line_t *line = wall->linedef;
	const sector_t *front = DecalFrontSector(wall);
	const sector_t *back = DecalBackSector(wall);
	const bool lowerUnpegged = (line->flags & DecalLineLowerUnpegged) != 0;
	const bool upperUnpegged = (line->flags & DecalLineUpperUnpegged) != 0;
	FTextureID tex;
	// On a one-sided line, Z is measured from the front floor when the line is lower unpegged and
	// from the front ceiling otherwise. For example, a hit at 96 with a ceiling texture height of
	// 128 stores -32.
	if (back == nullptr)
	{
		RenderFlags |= RF_DECAL_RELMID;
		Z -= front->GetPlaneTexZ(lowerUnpegged ? sector_t::floor : sector_t::ceiling);
		tex = wall->GetTexture(side_t::mid);
	}
	else if (Z <= back->floorplane.ZatPoint(x, y))
	{
		RenderFlags |= RF_DECAL_RELLOWER | RF_DECAL_CLIPLOWER;
		Z -= lowerUnpegged ? front->GetPlaneTexZ(sector_t::ceiling) : back->GetPlaneTexZ(sector_t::floor);
		tex = wall->GetTexture(side_t::bottom);
	}
	else if (Z >= back->ceilingplane.ZatPoint(x, y))
	{
		RenderFlags |= RF_DECAL_RELUPPER | RF_DECAL_CLIPUPPER;
		Z -= upperUnpegged ? front->GetPlaneTexZ(sector_t::ceiling) : back->GetPlaneTexZ(sector_t::ceiling);
		tex = wall->GetTexture(side_t::top);
	}
	else if (ffloor == nullptr)
	{
		return FTextureID(0);
	}
	else
	{
		// For a 3D floor, Z is taken relative to the model sector's plane. The texture comes from
		// the side's upper or lower part, or from the master line's first middle texture,
		// following the 3D floor's flags.
		RenderFlags |= RF_DECAL_RELMID | RF_DECAL_CLIPMID;
		Sector = ffloor->model;
		if (Sector != nullptr)
			Z -= Sector->GetPlaneTexZ(lowerUnpegged ? sector_t::floor : sector_t::ceiling);
		if (ffloor->flags & F3D_SIDEUPPER)
			tex = wall->GetTexture(side_t::top);
		else if (ffloor->flags & F3D_SIDELOWER)
			tex = wall->GetTexture(side_t::bottom);
		else if (ffloor->master != nullptr && ffloor->master->sidedef[0] != nullptr)
			tex = ffloor->master->sidedef[0]->GetTexture(side_t::mid);
		else
			tex = FTextureID(0);
	}
	CalcFracPos(wall, x, y);
	return DecalTextureUsable(tex) ? tex : FTextureID(0);
}

void DBaseDecal::CalcFracPos(side_t *wall, double x, double y)
{
	const vertex_t *left = DecalLeftVertex(wall);
	const vertex_t *right = DecalRightVertex(wall);
	const double dx = right->x - left->x;
	const double dy = right->y - left->y;
	// The position is measured along whichever axis changes more, so the divisor is the larger
	// delta. With left (0,0), right (128,32) and x = 32 this gives 0.25, and a zero-length side
	// gives 0.
	if (std::fabs(dx) > std::fabs(dy))
		LeftDistance = (x - left->x) / dx;
	else if (dy != 0)
		LeftDistance = (y - left->y) / dy;
	else
		LeftDistance = 0;
}

void DBaseDecal::GetXY(side_t *side, double &x, double &y) const
{
	const vertex_t *left = DecalLeftVertex(side);
	const vertex_t *right = DecalRightVertex(side);
	// This inverts CalcFracPos: 0.25 on that side gives (32, 8).
	x = left->x + (right->x - left->x) * LeftDistance;
	y = left->y + (right->y - left->y) * LeftDistance;
}

double DBaseDecal::GetRealZ(const side_t *wall) const
{
	const line_t *line = wall->linedef;
	const sector_t *front = DecalFrontSector(wall);
	const sector_t *back = DecalBackSector(wall);
	// With no back sector the front stands in for it, so a one-sided decal still resolves.
	if (back == nullptr)
		back = front;
	const bool lowerUnpegged = (line->flags & DecalLineLowerUnpegged) != 0;
	// The plane height is read now, so a decal measured from a plane moves when that plane's
	// texture height changes. For the upper and lower parts the choice of plane mirrors
	// StickToWall.
	switch (RenderFlags & RF_DECAL_RELMASK)
	{
	case RF_DECAL_RELUPPER:
		return Z + ((line->flags & DecalLineUpperUnpegged) ? front->GetPlaneTexZ(sector_t::ceiling)
		                                                    : back->GetPlaneTexZ(sector_t::ceiling));
	case RF_DECAL_RELLOWER:
		return Z + (lowerUnpegged ? front->GetPlaneTexZ(sector_t::ceiling) : back->GetPlaneTexZ(sector_t::floor));
	case RF_DECAL_RELMID:
		return Z + (lowerUnpegged ? front->GetPlaneTexZ(sector_t::floor) : front->GetPlaneTexZ(sector_t::ceiling));
	default:
		return Z;
	}
}

void DBaseDecal::SetShade(uint32_t rgb)
{
	const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
	// The low three bytes keep the RGB, and the top byte holds the palette index that ColorMatcher
	// picks for that colour.
	AlphaColor = (rgb & 0xFFFFFF) | (uint32_t(ColorMatcher.Pick(r, g, b)) << 24);
}

void DBaseDecal::SetShade(int r, int g, int b)
{
	// Each channel is masked to 8 bits, so r = 256 is stored as 0, while the palette pick still
	// receives the unmasked values.
	AlphaColor = ((uint32_t(r) & 0xFF) << 16) | ((uint32_t(g) & 0xFF) << 8) | (uint32_t(b) & 0xFF) |
	             (uint32_t(ColorMatcher.Pick(r, g, b)) << 24);
}

DBaseDecal *DBaseDecal::CloneSelf(const FDecalTemplate *tpl, double x, double y, double z, side_t *wall,
    F3DFloor *ffloor) const
{
	// The copy takes only the height from here; its look comes from the template, and its shade
	// from this decal.
	DBaseDecal *decal = new DBaseDecal(z);
	const FTextureID tex = decal->StickToWall(wall, x, y, ffloor);
	if (tex.GetIndex() <= 0 || !DecalTextureUsable(tex))
	{
		decal->Destroy();
		return nullptr;
	}
	tpl->ApplyToDecal(decal, wall);
	decal->AlphaColor = AlphaColor;
	// This decal's flags are kept except the wall-part bits 0x0F00, which come from where the copy
	// was stuck. A copy of an upper-part decal that lands on a lower part is therefore measured
	// from the lower part.
	decal->RenderFlags = (RenderFlags & ~RF_DECAL_CLIPMASK & ~RF_DECAL_RELMASK) | (decal->RenderFlags & 0x0F00);
	return decal;
}

// --- the template's look ---

void FDecalTemplate::ApplyToDecal(DBaseDecal *decal, side_t *wall) const
{
	// Fixed-colour styles take the template's shade; other styles keep the decal's AlphaColor.
	if (RenderStyle.Flags & STYLEF_FixedColor)
		decal->SetShade(ShadeRGB);
	decal->ScaleX = ScaleX;
	decal->ScaleY = ScaleY;
	decal->Alpha = Alpha;
	decal->Translation = Translation;
	decal->PicNum = PicNum;
	decal->RenderStyle = RenderStyle;
	// The template's flags replace the decal's, except the bits in RF_DECAL_KEPT, which include
	// the wall-part bits StickToWall set.
	decal->RenderFlags = (RenderFlags & ~RF_DECAL_RELMASK) | (decal->RenderFlags & RF_DECAL_KEPT);
	if (RenderFlags & RF_DECAL_RELMASK)
		decal->RenderFlags ^= pr_decal.GenRand32() & ((RenderFlags & RF_DECAL_RELMASK) >> 8);
	// The animator's thinker is made last, after the look is set, and is tied to this decal.
	if (Animator != nullptr)
		Animator->CreateThinker(decal, wall);
}
