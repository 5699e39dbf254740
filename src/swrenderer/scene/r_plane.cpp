// The visplane pool: planes are found by hash, split where a wall range
// overlaps rows already written, and handed back to the free list at the
// start of each view. Records are never freed during play, so a frame
// allocates nothing once the pool is warm.

#include "swrenderer/scene/r_plane.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/c_console.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/m_alloc.h"
#include "mapspecials/portal.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sky.h"

namespace swrenderer
{
int16_t spanend[MAXHEIGHT];
} // namespace swrenderer

using swrenderer::spanend;

visplane_s *PlaneBuckets[MAXVISPLANEBUCKETS];
visplane_s *FreePlaneList;
visplane_s **FreePlaneListTail = &FreePlaneList;
visplane_s *floorplane;
visplane_s *ceilingplane;
bool CurrentPortalInSkybox;

namespace
{

// A portal plane renders its portal unless that portal is being rendered
// right now (bit 0x2 of its flags).
constexpr int PlanePortalBusy = 0x2;

bool PlaneIsPortal(const FSectorPortal *portal)
{
	return portal != nullptr && !(portal->mFlags & PlanePortalBusy);
}

visplane_s *PlaneNewRecord()
{
	visplane_s *pl = FreePlaneList;
	if (pl != nullptr)
	{
		FreePlaneList = pl->next;
		if (FreePlaneList == nullptr)
			FreePlaneListTail = &FreePlaneList;
		return pl;
	}
	const size_t size = sizeof(visplane_s) + MAXWIDTH * sizeof(uint16_t);
	void *block = M_Malloc(size);
	memset(block, 0, size);
	pl = new (block) visplane_s;
	pl->bottom = pl->top + MAXWIDTH + 2;
	return pl;
}

void PlaneLink(visplane_s *pl, unsigned bucket)
{
	pl->next = PlaneBuckets[bucket];
	PlaneBuckets[bucket] = pl;
}

void PlaneClearTop(visplane_s *pl)
{
	std::fill_n(pl->top, std::clamp(viewwidth, 0, MAXWIDTH), VISPLANE_UNUSED);
}

bool PlaneSameHeight(const secplane_t &a, const secplane_t &b)
{
	return a.normal.X == b.normal.X && a.normal.Y == b.normal.Y && a.normal.Z == b.normal.Z && a.D == b.D;
}

bool PlaneOrdinaryMatch(const visplane_s *pl, const secplane_t &height, FTextureID picnum, int lightlevel,
                        const FTransform &xform, int sky)
{
	return PlaneSameHeight(pl->height, height) && pl->picnum == picnum && pl->light == lightlevel &&
	       pl->colormap == basecolormap && pl->xform == xform && pl->sky == sky &&
	       pl->portalUniq == CurrentPortalUniq && pl->mirrorFlags == MirrorFlags &&
	       pl->skyboxDepth == CurrentSkybox && pl->viewpos == ViewPos;
}

bool PlanePortalMatch(const visplane_s *pl, const secplane_t &height, FTextureID picnum, int lightlevel,
                      int alpha, bool additive, const FTransform &xform, FSectorPortal *portal)
{
	if (pl->portal != portal || !PlaneSameHeight(pl->height, height))
		return false;
	if (portal->mType == SectorPortalSkyViewpoint)
		return true;
	if (pl->extralight != stacked_extralight || pl->visibility != stacked_visibility ||
	    pl->viewpos != stacked_viewpos)
		return false;
	if (portal->mType != SectorPortalStacked)
		return true;
	if (pl->alpha != alpha || pl->additive != additive)
		return false;
	if (alpha != 0 && !(pl->picnum == picnum && pl->light == lightlevel && pl->colormap == basecolormap &&
	                    pl->xform == xform))
		return false;
	return pl->viewangle == stacked_angle.Degrees;
}

// Appends the chain starting at pl to the free list.
void PlaneAppendFree(visplane_s *pl)
{
	*FreePlaneListTail = pl;
	while (pl != nullptr)
	{
		FreePlaneListTail = &pl->next;
		pl = pl->next;
	}
}

void PlaneFreeChain(visplane_s *pl)
{
	while (pl != nullptr)
	{
		visplane_s *next = pl->next;
		pl->~visplane_s();
		M_Free(pl);
		pl = next;
	}
}

} // namespace

// 7 x Dfix leaves the int range beyond +-4,681 units, so the sum is taken
// modulo 2^32, which gives the same low bits as the 32-bit code's wrap.
unsigned R_PlaneHash(FTextureID picnum, int lightlevel, const secplane_t &height)
{
	const uint32_t dfix = uint32_t(R_FixedRound(height.D * 65536.0));
	return (3u * uint32_t(picnum.GetIndex()) + uint32_t(lightlevel) + 7u * dfix) & 127u;
}

// The frame driver's steps note their calls, so that a frame's order can be
// read back in the tests of the driver.
void R_InitPlanes()
{
	CallTrace.Note("R_InitPlanes");
}

void R_DeinitPlanes()
{
	CallTrace.Note("R_DeinitPlanes");
	fakeActive = 0;
	for (visplane_s *&bucket : PlaneBuckets)
	{
		PlaneAppendFree(bucket);
		bucket = nullptr;
	}
	PlaneFreeChain(FreePlaneList);
	FreePlaneList = nullptr;
	FreePlaneListTail = &FreePlaneList;
	// No wall may mark rows in a freed record.
	floorplane = ceilingplane = nullptr;
}

bool R_PlaneInitData()
{
	CallTrace.Note("R_PlaneInitData");
	for (int i = 0; i < PORTAL_BUCKET; i++)
	{
		PlaneFreeChain(PlaneBuckets[i]);
		PlaneBuckets[i] = nullptr;
	}
	PlaneFreeChain(FreePlaneList);
	FreePlaneList = nullptr;
	FreePlaneListTail = &FreePlaneList;
	floorplane = ceilingplane = nullptr;
	return true;
}

void R_ClearPlanes(bool fullclear)
{
	CallTrace.Note("R_ClearPlanes %d", int(fullclear));
	if (!fullclear)
	{
		// A portal view keeps the 3D-floor planes of the view it lies in.
		for (int i = 0; i < PORTAL_BUCKET; i++)
		{
			visplane_s **link = &PlaneBuckets[i];
			while (*link != nullptr)
			{
				visplane_s *pl = *link;
				if (pl->sky < 0)
				{
					link = &pl->next;
					continue;
				}
				*link = pl->next;
				pl->next = nullptr;
				PlaneAppendFree(pl);
			}
		}
		return;
	}

	for (visplane_s *&bucket : PlaneBuckets)
	{
		if (bucket != nullptr)
			PlaneAppendFree(bucket);
		bucket = nullptr;
	}
	// The software frame buffer draws the console over the view itself, so
	// the rows it covers are closed for the planes.
	const int top = (ConBottom > viewwindowy && !bRenderingToCanvas) ? ConBottom - viewwindowy : 0;
	const int width = std::clamp(viewwidth, 0, MAXWIDTH);
	std::fill_n(floorclip, width, int16_t(viewheight));
	std::fill_n(ceilingclip, width, int16_t(top));
	lastopening = 0;
}

visplane_s *R_FindPlane(const secplane_t &height, FTextureID picnum, int lightlevel, double alpha, bool additive,
                        const FTransform &xform, int sky, FSectorPortal *portal)
{
	static const FTransform identity; // offsets 0, scales 1, angles 0
	// The walk's order of plane requests is read back by its checks.
	if (CallTrace.Enabled)
		CallTrace.Note("R_FindPlane %g %g %g %g tex %d light %d alpha %g add %d sky %d portal %d", height.normal.X,
		               height.normal.Y, height.normal.Z, height.D, picnum.GetIndex(), lightlevel, alpha,
		               int(additive), sky, int(portal != nullptr));
	const int fixedAlpha = R_FixedRound(alpha * 65536.0);
	const unsigned hash = R_PlaneHash(picnum, lightlevel, height);
	secplane_t stored = height;
	const FTransform *usedXform = &xform;

	const bool isPortal = PlaneIsPortal(portal);
	int usedAlpha = fixedAlpha;
	if (picnum == skyflatnum)
	{
		// Every sky facing the same way stores the same height.
		usedXform = &identity;
		lightlevel = 0;
		additive = false;
		stored.normal = DVector3(0, 0, height.normal.Z);
		stored.D = 0;
		stored.negiC = -1 / height.normal.Z;
	}
	else if (!isPortal)
	{
		usedAlpha = 0x10000;
		// The surfaces of a 3D floor carry their alpha in sky, negative.
		sky = (fake3D & 0x3) ? int(0x80000000u | unsigned(fakeAlpha)) : 0;
	}
	if (!isPortal)
		portal = nullptr;
	const unsigned bucket = isPortal ? unsigned(PORTAL_BUCKET) : hash;

	for (visplane_s *pl = PlaneBuckets[bucket]; pl != nullptr; pl = pl->next)
	{
		const bool match = isPortal
		    ? PlanePortalMatch(pl, stored, picnum, lightlevel, usedAlpha, additive, *usedXform, portal)
		    : PlaneOrdinaryMatch(pl, stored, picnum, lightlevel, *usedXform, sky);
		if (match)
			return pl;
	}

	visplane_s *pl = PlaneNewRecord();
	PlaneLink(pl, bucket);
	pl->height = stored;
	pl->picnum = picnum;
	pl->light = lightlevel;
	pl->xform = *usedXform;
	pl->colormap = basecolormap;
	pl->portal = portal;
	pl->left = viewwidth;
	pl->right = 0;
	pl->sky = sky;
	pl->extralight = stacked_extralight;
	pl->visibility = stacked_visibility;
	pl->viewpos = stacked_viewpos;
	pl->viewangle = stacked_angle.Degrees;
	pl->alpha = usedAlpha;
	pl->additive = additive;
	pl->portalUniq = CurrentPortalUniq;
	pl->mirrorFlags = MirrorFlags;
	pl->skyboxDepth = CurrentSkybox;
	PlaneClearTop(pl);
	return pl;
}

visplane_s *R_CheckPlane(visplane_s *pl, int start, int stop)
{
	const int intrl = std::max(start, pl->left);
	const int unionl = std::min(start, pl->left);
	const int intrh = std::min(stop, pl->right);
	const int unionh = std::max(stop, pl->right);

	int x = intrl;
	while (x < intrh && pl->top[x] == VISPLANE_UNUSED)
		x++;
	if (x >= intrh)
	{
		pl->left = unionl;
		pl->right = unionh;
		return pl;
	}

	const unsigned bucket = (PlaneIsPortal(pl->portal) && viewactive)
	    ? unsigned(PORTAL_BUCKET) : R_PlaneHash(pl->picnum, pl->light, pl->height);
	visplane_s *copy = PlaneNewRecord();
	PlaneLink(copy, bucket);
	copy->height = pl->height;
	copy->picnum = pl->picnum;
	copy->light = pl->light;
	copy->xform = pl->xform;
	copy->colormap = pl->colormap;
	copy->portal = pl->portal;
	copy->extralight = pl->extralight;
	copy->visibility = pl->visibility;
	copy->viewpos = pl->viewpos;
	copy->viewangle = pl->viewangle;
	copy->sky = pl->sky;
	copy->alpha = pl->alpha;
	copy->additive = pl->additive;
	copy->portalUniq = pl->portalUniq;
	copy->mirrorFlags = pl->mirrorFlags;
	copy->skyboxDepth = pl->skyboxDepth;
	copy->left = start;
	copy->right = stop;
	PlaneClearTop(copy);
	return copy;
}

// The right-to-left walk: a row's span opens at the column where the plane
// starts covering it and closes (is handed over) where it stops; spanend
// keeps the open end per row. A column with top 0x7fff is empty, since
// 0x7fff is above every bottom. The texture factors step once per column.
void R_MapVisPlane(visplane_s *pl, void (*mapfunc)(int y, int x1))
{
	if (pl->left >= pl->right)
		return;
	int x = pl->right - 1;
	int t2 = pl->top[x];
	int b2 = pl->bottom[x];
	for (int y = t2; y < b2; y++)
		spanend[y] = int16_t(x);

	for (--x; x >= pl->left; --x)
	{
		const int t1 = pl->top[x];
		const int b1 = pl->bottom[x];
		const int xr = x + 1;
		const int stop = std::min(t1, b2);
		while (t2 < stop)
			mapfunc(t2++, xr);
		const int stop2 = std::max(b1, t2);
		while (b2 > stop2)
			mapfunc(--b2, xr);
		const int open1 = std::min(t2, b1);
		for (int y = t1; y < open1; y++)
			spanend[y] = int16_t(x);
		for (int y = std::max(t2, b2); y < b1; y++)
			spanend[y] = int16_t(x);
		t2 = t1;
		b2 = b1;
		spanxbase -= spanxstep;
		spanybase -= spanystep;
	}
	while (b2 > t2)
		mapfunc(--b2, pl->left);
}
