// Line portals and mirrors: each one a pass sees is rendered in a pass of
// its own, from the view moved through it, clipped to its area, nested up
// to r_portal_recursions deep.

#include "swrenderer/scene/r_portal.h"

#include <algorithm>
#include <cmath>

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "video/v_bestcolor.h"
#include "video/v_palette.h"
#include "video/v_video.h"

TArray<PortalDrawseg> WallPortals;

CVAR(Int, r_portal_recursions, 4, CVF_ARCHIVE)
CVAR(Bool, r_highlight_portals, false, CVF_ARCHIVE)

namespace
{

// Room for the portals of a busy view, so that a frame does not grow it.
const bool PortalReserve = [] {
	WallPortals.Grow(1000);
	return true;
}();

// Portal maths treats differences below one 16.16 unit as none.
constexpr double PortalEpsilon = 1. / 65536.;

void PortalNetUpdate()
{
	if (ViewImports.Scene.NetUpdate != nullptr)
		ViewImports.Scene.NetUpdate();
}

// The palette entry nearest to the colour among entries first .. end - 1.
int PortalNearestColor(int r, int g, int b, int end)
{
	return BestColor(reinterpret_cast<const uint32_t *>(GPalette.Colors), r, g, b, 0, end);
}

// The column's rows clamped to the target, so that clip arrays that reach
// past it never write outside the buffer; false when nothing is left.
bool PortalClampRows(int &top, int &bottom, int height)
{
	top = std::max(top, 0);
	bottom = std::min(bottom, height - 1);
	return top <= bottom;
}

void PortalFillBlack(const PortalDrawseg *pds)
{
	if (RenderTarget == nullptr || RenderTarget->GetBuffer() == nullptr)
		return;
	// Queued commands would otherwise land on top of the fill.
	if (ViewImports.Scene.WaitForWorkers != nullptr)
		ViewImports.Scene.WaitForWorkers();
	const uint8_t color = uint8_t(PortalNearestColor(0, 0, 0, 255));
	uint8_t *buffer = RenderTarget->GetBuffer();
	const int pitch = RenderTarget->GetPitch();
	const int width = RenderTarget->GetWidth();
	const int height = RenderTarget->GetHeight();
	for (int x = pds->x1; x < pds->x2; x++)
	{
		const unsigned i = unsigned(x - pds->x1);
		if (x < 0 || x >= width || i >= pds->topClip.Size() || i >= pds->bottomClip.Size())
			continue;
		int top = pds->topClip[i];
		int bottom = pds->bottomClip[i];
		if (!PortalClampRows(top, bottom, height))
			continue;
		for (int y = top; y <= bottom; y++)
			buffer[ptrdiff_t(y) * pitch + x] = color;
	}
}

// Which side of the line the point is on: true on the front.
bool PortalPointOnSide(const DVector3 &p, const line_t *line)
{
	const double ax = line->v1->x, ay = line->v1->y;
	return (p.Y - ay) * line->dx + (ax - p.X) * line->dy > PortalEpsilon;
}

void PortalMirrorView(const line_t *line, DAngle startangle)
{
	const double ax = line->v1->x, ay = line->v1->y;
	const double dx = line->dx, dy = line->dy;
	const double x = ViewPos.X, y = ViewPos.Y;
	if (dx == 0)
	{
		ViewPos.X = 2 * ax - x;
	}
	else if (dy == 0)
	{
		ViewPos.Y = 2 * ay - y;
	}
	else
	{
		const double r = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
		ViewPos.X = 2 * (ax + r * dx) - x;
		ViewPos.Y = 2 * (ay + r * dy) - y;
	}
	ViewAngle = DAngle(2 * std::atan2(dy, dx) * (180. / M_PI)) - startangle;
}

// Moves the view through the line portal; true when the camera walked
// through it along this tic's path and so stands in the way of the view.
bool PortalTranslateView(const PortalDrawseg *pds)
{
	const line_t *src = pds->sourceLine;
	P_TranslatePortalXY(src, ViewPos.X, ViewPos.Y);
	P_TranslatePortalZ(src, ViewPos.Z);
	P_TranslatePortalAngle(src, ViewAngle);
	P_TranslatePortalXY(src, ViewPath[0].X, ViewPath[0].Y);
	P_TranslatePortalXY(src, ViewPath[1].X, ViewPath[1].Y);
	if (r_showviewer || camera == nullptr || pds->destLine == nullptr)
		return false;
	if (PortalPointOnSide(ViewPath[0], pds->destLine) == PortalPointOnSide(ViewPath[1], pds->destLine))
		return false;
	const double pathLength = (ViewPath[1] - ViewPath[0]).Length();
	if (!(pathLength > PortalEpsilon))
		return false;
	const double viaView = (ViewPos - ViewPath[0]).Length() + (ViewPos - ViewPath[1]).Length();
	return viaView < pathLength + 1;
}

void PortalDrawLine(int x, int y0, int y1, int color, int height)
{
	int top = std::min(y0, y1), bottom = std::max(y0, y1);
	if (!PortalClampRows(top, bottom, height))
		return;
	RenderTarget->DrawLine(x, top, x, bottom, color, 0);
}

void PortalDrawPixel(int x, int y, int color, int height)
{
	if (y >= 0 && y < height)
		RenderTarget->DrawPixel(x, y, color, 0);
}

// A record of WallPortals is found again by its index once nested passes
// may have grown (and moved) the array; other records stay where they are.
long PortalIndexOf(const PortalDrawseg *pds)
{
	if (pds == nullptr || WallPortals.Size() == 0 || pds < &WallPortals[0] || pds > &WallPortals.Last())
		return -1;
	return long(pds - &WallPortals[0]);
}

PortalDrawseg *PortalFromIndex(long index, PortalDrawseg *other)
{
	return index >= 0 ? &WallPortals[unsigned(index)] : other;
}

} // namespace

void R_HighlightPortal(PortalDrawseg *pds)
{
	if (RenderTarget == nullptr || RenderTarget->GetBuffer() == nullptr)
		return;
	if (ViewImports.Scene.WaitForWorkers != nullptr)
		ViewImports.Scene.WaitForWorkers();
	const int color = PortalNearestColor(255, 0, 0, 256);
	const int width = RenderTarget->GetWidth();
	const int height = RenderTarget->GetHeight();
	const unsigned columns = std::min(pds->topClip.Size(), pds->bottomClip.Size());
	int prevtop = 0, prevbottom = 0;
	for (int x = pds->x1; x < pds->x2; x++)
	{
		const unsigned i = unsigned(x - pds->x1);
		if (i >= columns)
			break;
		const int top = pds->topClip[i];
		const int bottom = pds->bottomClip[i];
		if (x >= 0 && x < width)
		{
			if (x == pds->x1 || x == pds->x2 - 1)
			{
				PortalDrawLine(x, top, bottom + 1, color, height);
			}
			else
			{
				if (std::abs(top - prevtop) > 1)
					PortalDrawLine(x, prevtop, top, color, height);
				else
					PortalDrawPixel(x, top, color, height);
				if (std::abs(bottom - prevbottom) < 2)
					PortalDrawPixel(x, bottom, color, height);
				else
					PortalDrawLine(x, prevbottom, bottom, color, height);
			}
		}
		prevtop = top;
		prevbottom = bottom;
	}
}

void R_EnterPortal(PortalDrawseg *pds, int depth)
{
	if (depth >= r_portal_recursions)
	{
		PortalFillBlack(pds);
		if (r_highlight_portals)
			R_HighlightPortal(pds);
		return;
	}

	const DAngle startang = ViewAngle;
	const DVector3 startpos = ViewPos;
	const DVector3 savedpath[2] = {ViewPath[0], ViewPath[1]};
	const int16_t savedMirrorFlags = MirrorFlags;
	PortalDrawseg *const savedPortal = CurrentPortal;
	const long savedPortalIndex = PortalIndexOf(savedPortal);
	const long pdsIndex = PortalIndexOf(pds);
	const bool savedvisibility = camera != nullptr && (camera->renderflags & RF_INVISIBLE) != 0;

	CurrentPortalUniq++;
	const unsigned portalsAtStart = WallPortals.Size();

	if (pds->isMirror)
	{
		PortalMirrorView(pds->sourceLine, startang);
	}
	else if (PortalTranslateView(pds))
	{
		camera->renderflags |= RF_INVISIBLE;
	}

	R_SetViewAngle();
	R_CopyStackedViewParameters();
	ValidCountNext();
	CurrentPortal = pds;

	R_ClearPlanes(false);
	R_ClearClipSegs(int16_t(pds->x1), int16_t(pds->x2));
	WindowLeft = pds->x1;
	WindowRight = pds->x2;
	if (pds->isMirror)
		MirrorFlags ^= 1;
	R_3D_EnterSkybox();
	CurrentPortalInSkybox = false;

	for (int x = pds->x1; x < pds->x2; x++)
	{
		const unsigned i = unsigned(x - pds->x1);
		if (x < 0 || x >= MAXWIDTH || i >= pds->topClip.Size() || i >= pds->bottomClip.Size())
			continue;
		ceilingclip[x] = pds->topClip[i];
		floorclip[x] = pds->bottomClip[i];
	}

	InSubsector = nullptr;
	R_RenderBSPNode(numnodes > 0 ? &nodes[numnodes - 1] : nullptr);
	R_3D_ResetClip();
	if (camera != nullptr && !savedvisibility)
		camera->renderflags &= ~RF_INVISIBLE;

	PlaneCycles -= R_ClockSeconds();
	R_DrawPlanes();
	R_DrawPortals();
	PlaneCycles += R_ClockSeconds();
	const int u1 = CurrentPortalUniq;

	// Portals found in this pass; the array may grow while they are drawn,
	// so they are reached by index.
	const unsigned portalsAtEnd = WallPortals.Size();
	for (unsigned i = portalsAtStart; i < portalsAtEnd; i++)
		R_EnterPortal(&WallPortals[i], depth + 1);
	const int u2 = CurrentPortalUniq;
	CurrentPortalUniq = u1;
	pds = PortalFromIndex(pdsIndex, pds);
	CurrentPortal = pds;

	PortalNetUpdate();
	MaskedCycles -= R_ClockSeconds();
	R_DrawMasked();
	MaskedCycles += R_ClockSeconds();
	PortalNetUpdate();

	R_3D_LeaveSkybox();
	CurrentPortalUniq = u2;
	if (r_highlight_portals)
		R_HighlightPortal(pds);

	CurrentPortal = PortalFromIndex(savedPortalIndex, savedPortal);
	MirrorFlags = savedMirrorFlags;
	ViewAngle = startang;
	ViewPos = startpos;
	ViewPath[0] = savedpath[0];
	ViewPath[1] = savedpath[1];
}
