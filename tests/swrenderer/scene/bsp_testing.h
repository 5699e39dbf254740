#pragma once
// The state the BSP walk reads and writes, kept and put back around each
// test of the walk; a view looking north with a 90 degree field of view on a
// 320 x 200 screen; and small levels built in code: sectors, lines, sides,
// segs and subsectors in arrays the test owns, lent to the level's globals.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "combat/p_effects.h"
#include "core/calltrace.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "swrenderer/scene/r_3dfloors.h"
#include "swrenderer/scene/r_bsp.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_portal.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/r_sky.h"
#include "video/v_colormaps.h"

// Every global of the walk a test may change, restored in the destructor.
class BspWalkState
{
public:
	BspWalkState()
	    : Pos(ViewPos), Angle(ViewAngle), Sin(ViewSin), Cos(ViewCos), TanSin(ViewTanSin), TanCos(ViewTanCos),
	      Tangent(FocalTangent), CX(CenterX), CY(CenterY), cx(centerx), cy(centery), Width(viewwidth),
	      Height(viewheight), ZtoScale(InvZtoScale), Mirror(MirrorFlags), Left(WindowLeft), Right(WindowRight),
	      Portal(CurrentPortal), InSkybox(CurrentPortalInSkybox), Faking(r_fakingunderwater), ViewSector(viewsector),
	      Sky(skyflatnum), Extra(extralight), LightLev(fixedlightlev), Fade(level.FadeColor), Flags(level.flags),
	      SectorPortals(level.sectorPortals), LinePortals(linePortals), GLNodes(hasglnodes), Segs(segs),
	      NumSegs(numsegs), Subsectors(subsectors), NumSubsectors(numsubsectors), Nodes(nodes), NumNodes(numnodes),
	      Hooks(ViewImports.Scene), ThreeD(r_3dfloors), Valid(validcount), Colormap(basecolormap),
	      PartSubsec(ParticlesInSubsec), Parts(Particles), Floor(floorplane), Ceiling(ceilingplane)
	{
		CallTrace.Stop();
		// Walls mark no plane unless a test gives them one.
		floorplane = ceilingplane = nullptr;
		ViewPos = DVector3(0, 0, 41);
		ViewAngle = DAngle(90.);
		LookNorth();
		FocalTangent = 1;
		CenterX = 160;
		CenterY = 100;
		centerx = 160;
		centery = 100;
		viewwidth = 320;
		viewheight = 200;
		InvZtoScale = 160;
		MirrorFlags = 0;
		WindowLeft = 0;
		WindowRight = 320;
		CurrentPortal = nullptr;
		CurrentPortalInSkybox = false;
		r_fakingunderwater = false;
		viewsector = nullptr;
		skyflatnum = FTextureID(1);
		extralight = 0;
		fixedlightlev = -1;
		level.FadeColor = PalEntry{0, 0, 0, 0};
		level.flags = 0;
		level.sectorPortals.Clear();
		linePortals.Clear();
		hasglnodes = false;
		segs = nullptr;
		numsegs = 0;
		subsectors = nullptr;
		numsubsectors = 0;
		nodes = nullptr;
		numnodes = 0;
		ViewImports.Scene.dc_color = nullptr;
		r_3dfloors = 1;
		InSubsector = nullptr;
		fake3D = 0;
		fakeFloor = nullptr;
		ParticlesInSubsec.Clear();
		Particles.Clear();
		for (int x = 0; x < MAXWIDTH; x++)
		{
			ceilingclip[x] = -1;
			floorclip[x] = 200;
		}
		R_ClearClipSegs(0, 320);
	}

	~BspWalkState()
	{
		CallTrace.Stop();
		CallTrace.Observer = nullptr;
		// The line portals the wall code recorded point into this test's
		// level; a frame empties the list at its end, a walk does not.
		WallPortals.Clear();
		ViewPos = Pos;
		ViewAngle = Angle;
		ViewSin = Sin;
		ViewCos = Cos;
		ViewTanSin = TanSin;
		ViewTanCos = TanCos;
		FocalTangent = Tangent;
		CenterX = CX;
		CenterY = CY;
		centerx = cx;
		centery = cy;
		viewwidth = Width;
		viewheight = Height;
		InvZtoScale = ZtoScale;
		MirrorFlags = Mirror;
		WindowLeft = Left;
		WindowRight = Right;
		CurrentPortal = Portal;
		CurrentPortalInSkybox = InSkybox;
		r_fakingunderwater = Faking;
		viewsector = ViewSector;
		skyflatnum = Sky;
		extralight = Extra;
		fixedlightlev = LightLev;
		level.FadeColor = Fade;
		level.flags = Flags;
		level.sectorPortals = SectorPortals;
		linePortals = LinePortals;
		hasglnodes = GLNodes;
		segs = Segs;
		numsegs = NumSegs;
		subsectors = Subsectors;
		numsubsectors = NumSubsectors;
		nodes = Nodes;
		numnodes = NumNodes;
		ViewImports.Scene = Hooks;
		r_3dfloors = ThreeD;
		validcount = Valid;
		basecolormap = Colormap;
		ParticlesInSubsec = PartSubsec;
		Particles = Parts;
		floorplane = Floor;
		ceilingplane = Ceiling;
		InSubsector = nullptr;
		fake3D = 0;
		fakeFloor = nullptr;
		curline = nullptr;
		frontsector = backsector = nullptr;
		R_3D_ResetClip();
		R_3D_DeleteHeights();
		CallTrace.Stop();
		R_ClearClipSegs(0, int16_t(viewwidth));
	}

	BspWalkState(const BspWalkState &) = delete;
	BspWalkState &operator=(const BspWalkState &) = delete;

	// Exact unit vectors, so that expected columns are exact.
	static void LookNorth()
	{
		ViewSin = 1;
		ViewCos = 0;
		ViewTanSin = 1;
		ViewTanCos = 0;
	}
	static void LookSouth()
	{
		ViewSin = -1;
		ViewCos = 0;
		ViewTanSin = -1;
		ViewTanCos = 0;
	}

private:
	DVector3 Pos;
	DAngle Angle;
	double Sin, Cos, TanSin, TanCos, Tangent, CX, CY;
	int cx, cy, Width, Height;
	double ZtoScale;
	int16_t Mirror;
	int Left, Right;
	PortalDrawseg *Portal;
	bool InSkybox, Faking;
	sector_t *ViewSector;
	FTextureID Sky;
	int Extra, LightLev;
	PalEntry Fade;
	uint32_t Flags;
	TArray<FSectorPortal> SectorPortals;
	TArray<FLinePortal> LinePortals;
	bool GLNodes;
	seg_t *Segs;
	int NumSegs;
	subsector_t *Subsectors;
	int NumSubsectors;
	node_t *Nodes;
	int NumNodes;
	FSceneImports Hooks;
	int ThreeD;
	int Valid;
	FDynamicColormap *Colormap;
	TArray<uint16_t> PartSubsec;
	TArray<particle_t> Parts;
	visplane_s *Floor;
	visplane_s *Ceiling;
};

// A flat floor at height f: normal up; a flat ceiling at c: normal down.
inline void BspSetFloor(sector_t &sector, double f)
{
	sector.floorplane.set(0, 0, 1, -f);
	sector.planes[sector_t::floor].TexZ = f;
}

inline void BspSetCeiling(sector_t &sector, double c)
{
	sector.ceilingplane.set(0, 0, -1, c);
	sector.planes[sector_t::ceiling].TexZ = c;
}

// The calls noted in the trace, oldest first.
inline std::vector<std::string> BspCalls()
{
	std::vector<std::string> calls;
	for (const FString &call : CallTrace.Calls)
		calls.push_back(call.GetChars());
	return calls;
}

// Only the calls whose text starts with prefix.
inline std::vector<std::string> BspCallsOf(const char *prefix)
{
	std::vector<std::string> calls;
	for (const std::string &call : BspCalls())
	{
		if (call.rfind(prefix, 0) == 0)
			calls.push_back(call);
	}
	return calls;
}

// A small level in arrays that live as long as the builder: every record
// is added by a call and the pointers between them stay valid (deques).
class BspLevel
{
public:
	sector_t &AddSector(double floorz, double ceilingz, int light = 160)
	{
		sector_t &sector = Sectors.emplace_back();
		sector.sectornum = int(Sectors.size()) - 1;
		BspSetFloor(sector, floorz);
		BspSetCeiling(sector, ceilingz);
		sector.lightlevel = int16_t(light);
		sector.planes[sector_t::floor].Texture = FTextureID(10);
		sector.planes[sector_t::ceiling].Texture = FTextureID(11);
		return sector;
	}

	vertex_t *Vertex(double x, double y)
	{
		vertex_t &v = Vertices.emplace_back();
		v.x = x;
		v.y = y;
		return &v;
	}

	// A line from (x1, y1) to (x2, y2) with a front side in front (its
	// right) and, when back is given, a back side.
	line_t &AddLine(double x1, double y1, double x2, double y2, sector_t *front, sector_t *back = nullptr)
	{
		line_t &line = Lines.emplace_back();
		line.v1 = Vertex(x1, y1);
		line.v2 = Vertex(x2, y2);
		line.dx = x2 - x1;
		line.dy = y2 - y1;
		line.frontsector = front;
		line.backsector = back;
		line.portalindex = 0xffffffff;
		side_t &fside = Sides.emplace_back();
		fside.sector = front;
		fside.linedef = &line;
		line.sidedef[0] = &fside;
		if (back != nullptr)
		{
			side_t &bside = Sides.emplace_back();
			bside.sector = back;
			bside.linedef = &line;
			line.sidedef[1] = &bside;
			line.flags |= ML_TWOSIDED;
		}
		return line;
	}

	// The seg on the line's front (side 0) or back side, over the whole
	// line unless other vertices are given.
	seg_t MakeSeg(line_t &line, int side, vertex_t *v1 = nullptr, vertex_t *v2 = nullptr)
	{
		seg_t seg;
		seg.linedef = &line;
		seg.sidedef = line.sidedef[side];
		seg.frontsector = side == 0 ? line.frontsector : line.backsector;
		seg.backsector = side == 0 ? line.backsector : line.frontsector;
		seg.v1 = v1 != nullptr ? v1 : side == 0 ? line.v1 : line.v2;
		seg.v2 = v2 != nullptr ? v2 : side == 0 ? line.v2 : line.v1;
		return seg;
	}

	// Lends the level's seg and subsector arrays.
	void Install()
	{
		segs = SegArray.data();
		numsegs = int(SegArray.size());
		subsectors = SubArray.data();
		numsubsectors = int(SubArray.size());
		for (subsector_t &sub : SubArray)
		{
			for (uint32_t i = 0; i < sub.numsegs; i++)
				sub.firstseg[i].subsector = &sub;
		}
	}

	// One subsector of the sector holding the given segs, which are
	// appended to the level's seg array. The arrays are reserved, so
	// pointers into them stay valid while the level is built.
	subsector_t &AddSubsector(sector_t *sector, const std::vector<seg_t> &list)
	{
		const size_t first = SegArray.size();
		for (const seg_t &seg : list)
			SegArray.push_back(seg);
		subsector_t &sub = SubArray.emplace_back();
		sub.sector = sector;
		sub.render_sector = sector;
		sub.firstseg = SegArray.data() + first;
		sub.numsegs = uint32_t(list.size());
		return sub;
	}

	BspLevel()
	{
		SegArray.reserve(256);
		SubArray.reserve(64);
	}

	std::deque<sector_t> Sectors;
	std::deque<vertex_t> Vertices;
	std::deque<line_t> Lines;
	std::deque<side_t> Sides;
	std::vector<seg_t> SegArray;
	std::vector<subsector_t> SubArray;
	std::deque<F3DFloor> Floors;
	std::deque<extsector_t> Extras;
	std::deque<secplane_t> Planes;
};
