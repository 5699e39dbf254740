#pragma once
// A small walled scene for the wall code's tests: a view of 320 x 200 at 90
// degrees with square pixels, an eye 41 units up looking along +x, sectors
// and lines built in code, coded wall textures, and the wall code's globals
// kept and put back around each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "console/g_state.h"
#include "core/m_alloc.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "support/texture_builder.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

// A plane record with room for its bottom rows, laid out as the plane pool
// lays them out, for walls stored outside a frame's planes.
struct SegsTestPlane : visplane_s
{
	uint16_t Rows[MAXWIDTH] = {};
	SegsTestPlane() : visplane_s() { bottom = Rows; }
	SegsTestPlane(const SegsTestPlane &) = delete;
	void Reset()
	{
		static_cast<visplane_s &>(*this) = visplane_s();
		std::fill(std::begin(Rows), std::end(Rows), uint16_t(0));
		bottom = Rows;
	}
};

// The coded wall texture: each texel names its column (low five bits) and
// its band of eight rows (high three bits).
inline uint8_t SegsCodedTexel(int column, int row)
{
	return uint8_t((column & 31) | (((row / 8) & 7) << 5));
}

inline std::vector<uint8_t> SegsCodedPixels(int width, int height)
{
	std::vector<uint8_t> pixels(size_t(width) * height);
	for (int x = 0; x < width; x++)
		for (int y = 0; y < height; y++)
			pixels[size_t(x) * height + y] = SegsCodedTexel(x, y);
	return pixels;
}

// The view and the wall code's state, put back after each test.
class SegsSceneState
{
public:
	SegsSceneState()
	{
		Save();
		viewwidth = 320;
		viewheight = 200;
		centerx = 160;
		centery = 100;
		CenterX = 160;
		CenterY = 100;
		InvZtoScale = 160;
		WallTMapScale2 = 1. / 160;
		FocalTangent = 1;
		ViewPos = DVector3(0, 0, 41);
		ViewAngle = DAngle(0.);
		ViewSin = 0;
		ViewCos = 1;
		ViewTanSin = 0;
		ViewTanCos = 1;
		MirrorFlags = 0;
		fixedcolormap = nullptr;
		fixedlightlev = -1;
		r_actualextralight = 0;
		foggy = false;
		fake3D = 0;
		fakeFloor = nullptr;
		r_dontmaplines = false;
		viewactive = true;
		CurrentPortalUniq = 0;
		r_WallVisibility = 100;
		// No sector of the tests shows the sky unless it asks for it.
		skyflatnum = FTextureID(9999);
		for (int x = 0; x < MAXWIDTH; x++)
		{
			ceilingclip[x] = 0;
			floorclip[x] = int16_t(viewheight);
		}
		// Every light table is the identity, so a pixel is its texel.
		LightTables.resize(32 * 256);
		for (size_t i = 0; i < LightTables.size(); i++)
			LightTables[i] = uint8_t(i & 255);
		Colormap.LightMaps = LightTables.data();
		basecolormap = &Colormap;
		ResetPools();
		TexMan.Init();
		// The network step between long parts of a frame is counted.
		SavedNetUpdate = ViewImports.Scene.NetUpdate;
		NetUpdates() = 0;
		ViewImports.Scene.NetUpdate = [] { NetUpdates()++; };
	}

	static int &NetUpdates()
	{
		static int count;
		return count;
	}

	~SegsSceneState()
	{
		ViewImports.Scene.NetUpdate = SavedNetUpdate;
		TexMan.DeleteAll();
		M_Free(drawsegs);
		M_Free(openings);
		drawsegs = SavedDrawsegs;
		openings = SavedOpenings;
		MaxDrawSegs = SavedMaxDrawSegs;
		maxopenings = SavedMaxOpenings;
		lastopening = SavedLastOpening;
		ds_p = SavedDsP;
		firstdrawseg = SavedFirstDrawseg;
		InterestingDrawsegs = std::move(SavedInteresting);
		WallPortals.Clear();
		viewwidth = Width;
		viewheight = Height;
		centerx = CX;
		centery = CY;
		CenterX = FCX;
		CenterY = FCY;
		InvZtoScale = InvZ;
		WallTMapScale2 = TMap;
		FocalTangent = Tangent;
		ViewPos = Pos;
		ViewAngle = Angle;
		ViewSin = Sin;
		ViewCos = Cos;
		ViewTanSin = TanSin;
		ViewTanCos = TanCos;
		MirrorFlags = Mirror;
		fixedcolormap = FixedMap;
		fixedlightlev = FixedLev;
		r_actualextralight = Extra;
		foggy = Foggy;
		fake3D = Fake;
		fakeFloor = nullptr;
		r_dontmaplines = DontMap;
		viewactive = Active;
		CurrentPortalUniq = Uniq;
		r_WallVisibility = Vis;
		basecolormap = BaseMap;
		curline = nullptr;
		frontsector = backsector = nullptr;
		floorplane = ceilingplane = nullptr;
		sky1texture = Sky1;
		skyflatnum = SkyFlat;
		rw_prepped = false;
	}

	// Empty pools owned by the test.
	void ResetPools()
	{
		drawsegs = nullptr;
		openings = nullptr;
		MaxDrawSegs = 0;
		maxopenings = 0;
		lastopening = 0;
		ds_p = nullptr;
		firstdrawseg = nullptr;
		InterestingDrawsegs.Clear();
	}

	std::vector<uint8_t> LightTables;
	FDynamicColormap Colormap;

private:
	void Save()
	{
		SavedDrawsegs = drawsegs;
		SavedOpenings = openings;
		SavedMaxDrawSegs = MaxDrawSegs;
		SavedMaxOpenings = maxopenings;
		SavedLastOpening = lastopening;
		SavedDsP = ds_p;
		SavedFirstDrawseg = firstdrawseg;
		SavedInteresting = std::move(InterestingDrawsegs);
		Width = viewwidth;
		Height = viewheight;
		CX = centerx;
		CY = centery;
		FCX = CenterX;
		FCY = CenterY;
		InvZ = InvZtoScale;
		TMap = WallTMapScale2;
		Tangent = FocalTangent;
		Pos = ViewPos;
		Angle = ViewAngle;
		Sin = ViewSin;
		Cos = ViewCos;
		TanSin = ViewTanSin;
		TanCos = ViewTanCos;
		Mirror = MirrorFlags;
		FixedMap = fixedcolormap;
		FixedLev = fixedlightlev;
		Extra = r_actualextralight;
		Foggy = foggy;
		Fake = fake3D;
		DontMap = r_dontmaplines;
		Active = viewactive;
		Uniq = CurrentPortalUniq;
		Vis = r_WallVisibility;
		BaseMap = basecolormap;
		Sky1 = sky1texture;
		SkyFlat = skyflatnum;
	}

	void (*SavedNetUpdate)();
	drawseg_t *SavedDrawsegs, *SavedDsP, *SavedFirstDrawseg;
	int16_t *SavedOpenings;
	size_t SavedMaxDrawSegs, SavedMaxOpenings, SavedLastOpening;
	TArray<int> SavedInteresting;
	int Width, Height, CX, CY;
	double FCX, FCY, InvZ, TMap, Tangent;
	DVector3 Pos;
	DAngle Angle;
	double Sin, Cos, TanSin, TanCos;
	int16_t Mirror;
	uint8_t *FixedMap;
	int FixedLev, Extra;
	bool Foggy;
	int Fake;
	bool DontMap, Active;
	int Uniq;
	double Vis;
	FDynamicColormap *BaseMap;
	FTextureID Sky1, SkyFlat;
};

// Sectors, lines, sides and segs of the tests' scenes; the records point
// into each other, so they live in fixed arrays.
struct SegsWorld
{
	vertex_t Vertices[16];
	sector_t Sectors[4];
	extsector_t Ext[4];
	line_t Lines[8];
	side_t Sides[16];
	seg_t Segs[8];
	int NextVertex = 0, NextLine = 0, NextSide = 0;

	SegsWorld()
	{
		for (int i = 0; i < 4; i++)
			SetSector(i, 0, 128, 160);
	}

	void SetSector(int i, double floorz, double ceilz, int light)
	{
		sector_t &s = Sectors[i];
		s.floorplane.set(0, 0, 1, -floorz);
		s.ceilingplane.set(0, 0, -1, ceilz);
		s.SetPlaneTexZ(sector_t::floor, floorz);
		s.SetPlaneTexZ(sector_t::ceiling, ceilz);
		s.lightlevel = int16_t(light);
		s.e = &Ext[i];
		s.sectornum = i;
	}

	// A seg from (x1, y1) to (x2, y2) with the front sector on its right
	// (seen from the first vertex), one-sided without a back sector.
	seg_t *AddSeg(double x1, double y1, double x2, double y2, int front, int back, FTextureID mid,
	    FTextureID top = FTextureID(0), FTextureID bottom = FTextureID(0))
	{
		vertex_t *a = &Vertices[NextVertex++];
		vertex_t *b = &Vertices[NextVertex++];
		*a = {x1, y1};
		*b = {x2, y2};
		line_t *line = &Lines[NextLine];
		side_t *side = &Sides[NextSide++];
		*line = line_t{};
		line->v1 = a;
		line->v2 = b;
		line->dx = x2 - x1;
		line->dy = y2 - y1;
		line->sidedef[0] = side;
		line->frontsector = &Sectors[front];
		line->backsector = back >= 0 ? &Sectors[back] : nullptr;
		line->portalindex = 0xFFFFFFFFu;
		side->sector = &Sectors[front];
		side->linedef = line;
		side->TexelLength = int16_t(std::lround(std::hypot(x2 - x1, y2 - y1)));
		for (int part = 0; part < 3; part++)
		{
			side->textures[part].xScale = 1;
			side->textures[part].yScale = 1;
		}
		side->SetTexture(side_t::mid, mid);
		side->SetTexture(side_t::top, top);
		side->SetTexture(side_t::bottom, bottom);
		seg_t *seg = &Segs[NextLine];
		*seg = seg_t{};
		seg->v1 = a;
		seg->v2 = b;
		seg->sidedef = side;
		seg->linedef = line;
		seg->frontsector = &Sectors[front];
		seg->backsector = back >= 0 ? &Sectors[back] : nullptr;
		NextLine++;
		return seg;
	}
};

// The projection of a seg by the walk's rule, and the mapping values of a
// seg that is its whole line; false when the seg is not in view.
inline bool SegsProject(const seg_t *seg)
{
	auto view = [](const vertex_t *v) {
		const double x = v->x - ViewPos.X, y = v->y - ViewPos.Y;
		return TVector2<float>(float(x * ViewSin - y * ViewCos), float(x * ViewTanCos + y * ViewTanSin));
	};
	TVector2<float> L = view(seg->v1), R = view(seg->v2);
	if (MirrorFlags & 1)
	{
		const TVector2<float> oldL = L;
		L = TVector2<float>(-R.X, R.Y);
		R = TVector2<float>(-oldL.X, oldL.Y);
	}
	FWallCoords &wc = WallC;
	wc.left = L;
	wc.right = R;
	if (L.X >= -L.Y)
	{
		if (L.X > L.Y || L.Y == 0)
			return false;
		wc.firstColumn = int16_t(std::nearbyint(CenterX + L.X * CenterX / L.Y));
		wc.leftDepth = L.Y;
	}
	else
	{
		if (R.X < -R.Y)
			return false;
		const float d = L.X - R.X - R.Y + L.Y;
		if (d == 0)
			return false;
		wc.firstColumn = 0;
		wc.leftDepth = L.Y + (R.Y - L.Y) * (L.X + L.Y) / d;
	}
	if (R.X <= R.Y)
	{
		if (R.X < -R.Y || R.Y == 0)
			return false;
		wc.endColumn = int16_t(std::nearbyint(CenterX + R.X * CenterX / R.Y));
		wc.rightDepth = R.Y;
	}
	else
	{
		if (L.X > L.Y)
			return false;
		const float d = R.Y - L.Y - R.X + L.X;
		if (d == 0)
			return false;
		wc.endColumn = int16_t(viewwidth);
		wc.rightDepth = L.Y + (R.Y - L.Y) * (L.X - L.Y) / d;
	}
	if (wc.firstColumn >= wc.endColumn)
		return false;
	WallT.UOverZOrigin = float(L.X * centerx);
	WallT.UOverZStep = -L.Y;
	WallT.InvZOrigin = float(centerx * (L.X - R.X));
	WallT.InvZStep = R.Y - L.Y;
	return true;
}

// Makes the seg current as the walk does before its first range: heights,
// parts and the front rows.
inline void SegsBegin(seg_t *seg)
{
	curline = seg;
	frontsector = seg->frontsector;
	backsector = seg->backsector;
	const vertex_t *a = seg->v1, *b = seg->v2;
	rw_frontcz1 = frontsector->ceilingplane.ZatPoint(a->x, a->y);
	rw_frontfz1 = frontsector->floorplane.ZatPoint(a->x, a->y);
	rw_frontcz2 = frontsector->ceilingplane.ZatPoint(b->x, b->y);
	rw_frontfz2 = frontsector->floorplane.ZatPoint(b->x, b->y);
	rw_havehigh = rw_havelow = false;
	rw_mustmarkfloor = rw_mustmarkceiling = false;
	doorclosed = 0;
	if (backsector != nullptr)
	{
		rw_backcz1 = backsector->ceilingplane.ZatPoint(a->x, a->y);
		rw_backfz1 = backsector->floorplane.ZatPoint(a->x, a->y);
		rw_backcz2 = backsector->ceilingplane.ZatPoint(b->x, b->y);
		rw_backfz2 = backsector->floorplane.ZatPoint(b->x, b->y);
		if (rw_backcz1 < rw_frontcz1 || rw_backcz2 < rw_frontcz2)
		{
			rw_havehigh = true;
			R_CreateWallSegmentYSloped(wallupper, backsector->ceilingplane, &WallC);
		}
		if (rw_backfz1 > rw_frontfz1 || rw_backfz2 > rw_frontfz2)
		{
			rw_havelow = true;
			R_CreateWallSegmentYSloped(walllower, backsector->floorplane, &WallC);
		}
		if (rw_backcz1 <= rw_backfz1 && rw_backcz2 <= rw_backfz2)
			doorclosed = 1;
	}
	rw_prepped = false;
	rw_ceilstat = R_CreateWallSegmentYSloped(walltop, frontsector->ceilingplane, &WallC);
	rw_floorstat = R_CreateWallSegmentYSloped(wallbottom, frontsector->floorplane, &WallC);
}
