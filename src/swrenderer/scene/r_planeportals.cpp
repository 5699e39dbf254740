// Sector portals: skybox viewpoints, stacked sectors and plane or linked
// portals, each rendered as a view of its own into the area its plane
// covers. Portals found while one is rendered join the same bucket, so the
// nesting is a loop rather than recursion; their masked passes then run in
// reverse order of rendering.

#include <algorithm>
#include <vector>

#include "core/calltrace.h"
#include "core/stats.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_skyplane.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sky.h"

int PortalPlaneCount;

namespace swrenderer
{

class Stat_skyboxes : public FStat
{
public:
	Stat_skyboxes() : FStat("skyboxes") {}

	FString GetStats() override
	{
		FString out;
		out.Format("%d skybox planes", PortalPlaneCount);
		return out;
	}
};

Stat_skyboxes StaticStat_skyboxes;

} // namespace swrenderer

namespace
{

constexpr int PortalBusyFlag = 0x2;

// What the masked pass of one portal view needs: where its interesting
// draw segments, its draw segments and its vissprites begin (indexes, as
// the arrays may move when they grow), its view position and its plane.
struct PortalPass
{
	size_t firstInteresting;
	ptrdiff_t firstDrawseg;
	ptrdiff_t firstVissprite;
	DVector3 viewpos;
	visplane_s *plane;
};

// The portals rendered this frame, in order; kept for the program run so a
// frame allocates nothing once it has seen its deepest nesting.
std::vector<PortalPass> PortalPasses;

void PortalFree(visplane_s *pl)
{
	pl->next = nullptr;
	*FreePlaneListTail = pl;
	FreePlaneListTail = &pl->next;
}

void PortalDrawPlainly(visplane_s *pl)
{
	if (pl->left < pl->right)
		R_DrawSinglePlane(pl, 0x10000, false, false);
	PortalFree(pl);
}

// A skybox viewpoint that is gone is drawn as an ordinary plane.
AActor *PortalViewpoint(FSectorPortal *portal)
{
	AActor *viewpoint = portal->mSkybox.Get();
	if (viewpoint == nullptr || (viewpoint->ObjFlags & ObjDestroyed))
		return nullptr;
	return viewpoint;
}

void PortalSkyboxView(AActor *viewpoint, DAngle savedAngle)
{
	extralight = 0;
	R_SetVisibility(viewpoint->args[0] * 0.25);
	if (viewpoint->renderflags & RF_DONTINTERPOLATE)
		ViewPos = viewpoint->pos;
	else
		ViewPos = viewpoint->Prev + (viewpoint->pos - viewpoint->Prev) * r_TicFracF;
	const double turn = (viewpoint->angle - viewpoint->PrevAngles.Yaw).Normalized180().Degrees;
	ViewAngle = DAngle(savedAngle.Degrees + viewpoint->PrevAngles.Yaw.Degrees + r_TicFracF * turn);
	R_CopyStackedViewParameters();
}

void PortalSetBusy(FSectorPortal *portal, bool busy)
{
	auto mark = [busy](FSectorPortal *p) {
		if (busy)
			p->mFlags |= PortalBusyFlag;
		else
			p->mFlags &= ~PortalBusyFlag;
	};
	mark(portal);
	if (portal->mPartner != 0 && unsigned(portal->mPartner) < level.sectorPortals.Size())
		mark(&level.sectorPortals[portal->mPartner]);
}

// Closes the columns the plane does not cover and opens the ones it does.
void PortalSetClips(const visplane_s *pl)
{
	for (int x = pl->left; x < pl->right; x++)
	{
		if (pl->top[x] == VISPLANE_UNUSED)
		{
			ceilingclip[x] = int16_t(viewheight);
			floorclip[x] = -1;
		}
		else
		{
			ceilingclip[x] = int16_t(pl->top[x]);
			floorclip[x] = int16_t(pl->bottom[x]);
		}
	}
}

// The record that clips the portal view's sprites to the plane's outline:
// whatever the view shows lies within the rows the plane covered.
void PortalAddClosingDrawseg(const visplane_s *pl)
{
	R_CheckDrawSegs();
	drawseg_t *ds = ds_p;
	ds->portalUniq = CurrentPortalUniq;
	ds->invDepth1 = ds->invDepth2 = 2147483648.f;
	ds->depth1 = ds->depth2 = 0;
	ds->x1 = int16_t(pl->left);
	ds->x2 = int16_t(pl->right);
	ds->spriteClip = 3;
	const int n = pl->right - pl->left;
	const size_t bottom = R_NewOpening(n);
	std::copy(floorclip + pl->left, floorclip + pl->right, openings + bottom);
	const size_t top = R_NewOpening(n);
	std::copy(ceilingclip + pl->left, ceilingclip + pl->right, openings + top);
	ds->spriteBottomClip = int32_t(bottom);
	ds->spriteTopClip = int32_t(top);
	ds->maskedColumns = ds->maskedScales = -1;
	ds->fogBoundary = false;
	ds->curline = nullptr;
	ds->isFake = 0;
}

void PortalDrawPassPlanes()
{
	for (int i = 0; i < PORTAL_BUCKET; i++)
	{
		for (visplane_s *pl = PlaneBuckets[i]; pl != nullptr; pl = pl->next)
		{
			if (pl->portalUniq == CurrentPortalUniq && pl->skyboxDepth == CurrentSkybox && pl->sky >= 0)
				R_DrawSinglePlane(pl, 0x10000, false, false);
		}
	}
}

} // namespace

void R_DrawPortals()
{
	CallTrace.Note("R_DrawPortals");
	PortalPlaneCount = 0;
	if (PlaneBuckets[PORTAL_BUCKET] == nullptr)
		return;

	R_3D_EnterSkybox();
	CurrentPortalInSkybox = true;
	const int savedextralight = extralight;
	const DVector3 savedpos = ViewPos;
	const DAngle savedangle = ViewAngle;
	const double savedvisibility = R_GetVisibility();
	AActor *const savedcamera = camera;
	sector_t *const savedsector = viewsector;
	const size_t savedlastopening = lastopening;
	const size_t savedFirstInteresting = FirstInterestingDrawseg;
	// The pass's own interesting records stay for its masked pass, even
	// when no portal view is rendered here.
	const size_t savedInteresting = InterestingDrawsegs.Size();
	const ptrdiff_t savedDrawsegs = ds_p - drawsegs;
	const ptrdiff_t savedVissprites = vissprite_p - vissprites;
	const size_t passesAtStart = PortalPasses.size();

	while (visplane_s *pl = PlaneBuckets[PORTAL_BUCKET])
	{
		PlaneBuckets[PORTAL_BUCKET] = pl->next;
		if (pl->right < pl->left)
		{
			PortalFree(pl);
			continue;
		}
		if (!r_skyboxes || PortalPlaneCount == MAX_PORTAL_PLANES || pl->portal == nullptr)
		{
			PortalDrawPlainly(pl);
			continue;
		}
		FSectorPortal *portal = pl->portal;
		switch (portal->mType)
		{
		case SectorPortalSkyViewpoint:
		{
			AActor *viewpoint = PortalViewpoint(portal);
			if (viewpoint == nullptr)
			{
				PortalDrawPlainly(pl);
				continue;
			}
			PortalSkyboxView(viewpoint, savedangle);
			break;
		}
		case SectorPortalStacked:
		case SectorPortalPortal:
		case SectorPortalLinked:
			extralight = pl->extralight;
			R_SetVisibility(pl->visibility);
			ViewPos = pl->viewpos + DVector3(portal->mDisplacement.X, portal->mDisplacement.Y, 0);
			ViewAngle = DAngle(pl->viewangle);
			break;
		default:
			PortalDrawPlainly(pl);
			continue;
		}
		PortalPlaneCount++;
		PortalSetBusy(portal, true);

		camera = nullptr;
		viewsector = portal->mDestination;
		R_SetViewAngle();
		validcount++;
		R_ClearPlanes(false);
		R_ClearClipSegs(int16_t(pl->left), int16_t(pl->right));
		WindowLeft = pl->left;
		WindowRight = pl->right;
		PortalSetClips(pl);
		PortalAddClosingDrawseg(pl);
		firstvissprite = vissprite_p;
		firstdrawseg = ds_p++;
		FirstInterestingDrawseg = InterestingDrawsegs.Size();
		PortalPasses.push_back(
		    {FirstInterestingDrawseg, firstdrawseg - drawsegs, firstvissprite - vissprites, ViewPos, pl});

		InSubsector = nullptr;
		R_RenderBSPNode(numnodes > 0 ? &nodes[numnodes - 1] : nullptr);
		R_3D_ResetClip();
		PortalDrawPassPlanes();

		PortalSetBusy(portal, false);
	}

	// The masked passes in reverse order, each over its own view, with the
	// translucent surface of a stacked sector drawn over what it shows.
	while (PortalPasses.size() > passesAtStart)
	{
		const PortalPass pass = PortalPasses.back();
		PortalPasses.pop_back();
		FirstInterestingDrawseg = pass.firstInteresting;
		firstdrawseg = drawsegs + pass.firstDrawseg;
		firstvissprite = vissprites + pass.firstVissprite;
		ViewPos = pass.viewpos;
		R_DrawMasked();
		ds_p = firstdrawseg;
		vissprite_p = firstvissprite;
		visplane_s *pl = pass.plane;
		if (pl->alpha > 0 && !(pl->picnum == skyflatnum) && pl->left < pl->right)
			R_DrawSinglePlane(pl, pl->alpha, pl->additive, true);
		PortalFree(pl);
	}

	firstvissprite = vissprites;
	vissprite_p = vissprites + savedVissprites;
	ds_p = drawsegs + savedDrawsegs;
	firstdrawseg = drawsegs;
	InterestingDrawsegs.Resize(unsigned(savedInteresting));
	FirstInterestingDrawseg = savedFirstInteresting;
	lastopening = savedlastopening;
	camera = savedcamera;
	viewsector = savedsector;
	ViewPos = savedpos;
	R_SetVisibility(savedvisibility);
	ViewAngle = savedangle;
	extralight = savedextralight;
	R_SetViewAngle();
	CurrentPortalInSkybox = false;
	R_3D_LeaveSkybox();

	if (!fakeActive)
	{
		while (visplane_s *pl = PlaneBuckets[PORTAL_BUCKET])
		{
			PlaneBuckets[PORTAL_BUCKET] = pl->next;
			PortalFree(pl);
		}
	}
}
