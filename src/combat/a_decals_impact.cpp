// Impact decals: the marks hits leave, as many as cl_maxdecals allows, the
// oldest going first.

#include <unordered_set>
#include <vector>

#include "combat/a_decals.h"
#include "combat/a_decalsides.h"
#include "combat/decallib.h"
#include "console/c_cvars.h"
#include "core/colormatcher.h"
#include "maploader/r_defs.h"

IMPLEMENT_CLASS(DImpactDecal, false, false)

EXTERN_CVAR(Bool, cl_spreaddecals)
EXTERN_CVAR(Int, cl_maxdecals)

int ImpactDecalCount;

DImpactDecal::DImpactDecal() : DBaseDecal(STAT_AUTODECAL, 0.)
{
	// Every impact decal adds itself to the count when built, including one made by the default
	// constructor. OnDestroy takes it off again.
	ImpactDecalCount++;
}

DImpactDecal::DImpactDecal(double z) : DBaseDecal(STAT_AUTODECAL, z)
{
	ImpactDecalCount++;
}

void DImpactDecal::OnDestroy()
{
	ImpactDecalCount--;
	Super::OnDestroy();
}

void DImpactDecal::CheckMax()
{
	// At most one decal is removed per call, so a count already two or more above the limit
	// shrinks by only one here.
	if (ImpactDecalCount >= cl_maxdecals)
	{
		if (DThinker *oldest = DThinker::FirstThinker(STAT_AUTODECAL))
			oldest->Destroy();
	}
}

DBaseDecal *DImpactDecal::CloneSelf(const FDecalTemplate *tpl, double x, double y, double z, side_t *wall,
    F3DFloor *ffloor) const
{
	// Walls marked to take no automatic decals never receive a spread copy.
	if (wall->Flags & WALLF_NOAUTODECALS)
		return nullptr;
	CheckMax();
	DImpactDecal *decal = new DImpactDecal(z);
	const FTextureID tex = decal->StickToWall(wall, x, y, ffloor);
	if (tex.GetIndex() <= 0 || !DecalTextureUsable(tex))
	{
		decal->Destroy();
		return nullptr;
	}
	tpl->ApplyToDecal(decal, wall);
	decal->AlphaColor = AlphaColor;
	// As in the base CloneSelf, only the wall-part bits come from the new placement.
	decal->RenderFlags = (RenderFlags & ~0x0F00u) | (decal->RenderFlags & 0x0F00u);
	return decal;
}

namespace
{

// One decal of a lower-decal chain: steps 3 to 6 of making an impact decal.
DImpactDecal *CreateOneImpactDecal(const FDecalTemplate *tpl, const DVector3 &pos, side_t *wall, F3DFloor *ffloor,
    PalEntry color)
{
	// Room is made before the new decal counts itself. With cl_maxdecals at 1024 and 1024 decals
	// present, one is destroyed first and the count stays at 1024.
	DImpactDecal::CheckMax();
	DImpactDecal *decal = new DImpactDecal(pos.Z);
	const FTextureID tex = decal->StickToWall(wall, pos.X, pos.Y, ffloor);
	if (tex.GetIndex() <= 0 || !DecalTextureUsable(tex))
	{
		decal->Destroy();
		return nullptr;
	}
	tpl->ApplyToDecal(decal, wall);
	// A colour whose four bytes are all zero means no colour was given.
	if ((color.a | color.r | color.g | color.b) != 0)
		decal->SetShade(color.r, color.g, color.b);
	// Spreading runs only for a decal that has a picture.
	if (cl_spreaddecals && decal->PicNum.GetIndex() > 0)
		decal->Spread(tpl, wall, pos.X, pos.Y, pos.Z, ffloor);
	return decal;
}

} // namespace

DImpactDecal *DImpactDecal::StaticCreate(const FDecalTemplate *tpl, const DVector3 &pos, side_t *wall,
    F3DFloor *ffloor, PalEntry color)
{
	if (tpl == nullptr || cl_maxdecals <= 0 || wall == nullptr || wall->linedef == nullptr ||
	    (wall->Flags & WALLF_NOAUTODECALS))
		return nullptr;

	// The chain of lower decals, each placed before the one above it. A
	// redefinition can make the chain come back to a template already in
	// it; it ends there, so that every template is placed once.
	std::vector<const FDecalTemplate *> chain{tpl};
	std::vector<PalEntry> colors{color};
	std::unordered_set<const FDecalTemplate *> seen{tpl};
	for (;;)
	{
		const FDecalTemplate *upper = chain.back();
		if (upper->LowerDecal == nullptr)
			break;
		const FDecalTemplate *lower = upper->LowerDecal->GetDecal();
		if (lower == nullptr || !seen.insert(lower).second)
			break;
		// A lower decal inherits the colour given to its upper one only when both templates have
		// the same shade. Otherwise it gets no colour and keeps its template's own.
		colors.push_back(lower->ShadeRGB == upper->ShadeRGB ? colors.back() : PalEntry{});
		chain.push_back(lower);
	}
	DImpactDecal *decal = nullptr;
	// Decals are made from the bottom of the chain up, so for chain A, B, C this makes C, then B,
	// then A. The result is whatever the last one, A, gave, which may be null even if lower decals
	// were made.
	for (size_t i = chain.size(); i-- > 0;)
		decal = CreateOneImpactDecal(chain[i], pos, wall, ffloor, colors[i]);
	return decal;
}

DImpactDecal *DImpactDecal::StaticCreate(const char *name, const DVector3 &pos, side_t *wall, F3DFloor *ffloor,
    PalEntry color)
{
	// With the limit at 0 or below, no lookup is done.
	if (cl_maxdecals <= 0)
		return nullptr;
	const FDecalBase *base = DecalLibrary.GetDecalByName(name);
	const FDecalTemplate *tpl = base != nullptr ? base->GetDecal() : nullptr;
	return tpl != nullptr ? StaticCreate(tpl, pos, wall, ffloor, color) : nullptr;
}
