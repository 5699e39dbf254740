// Slopes of sector planes: the line specials that align and copy planes,
// the slope things and the vertex heights of text maps.
//
// Every plane set here passes one rule: a floor's normal points up and a
// ceiling's down, and the plane is then moved to pass through a given
// point. A plane whose normal lies flat (z = 0) would have no height
// anywhere (the last term is -1 / z), so such a plane is never stored.

#include "maploader/p_slopes.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "console/c_console.h"
#include "core/numconv.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_level.h"
#include "maploader/compatibility.h"
#include "maploader/mapthing.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_tags.h"

namespace
{

// Line specials of the binary Orsek layout and text maps.
constexpr int Plane_Copy = 118;
constexpr int Plane_Align = 181;

// The special numbers the map definitions give the slope things.
enum
{
	SMT_SlopeFloorPointLine = 15,
	SMT_SlopeCeilingPointLine = 16,
	SMT_SetFloorSlope = 17,
	SMT_SetCeilingSlope = 18,
	SMT_VavoomFloor = 19,
	SMT_VavoomCeiling = 20,
	SMT_CopyFloorPlane = 21,
	SMT_CopyCeilingPlane = 22,
	SMT_VertexFloorZ = 23,
	SMT_VertexCeilingZ = 24,
};

DVector3 Cross(const DVector3 &a, const DVector3 &b)
{
	return DVector3(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
}

double Dot(const DVector3 &a, const DVector3 &b)
{
	return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

// Stores a unit normal turned to face up for a floor and down for a
// ceiling, with the plane passing through pos.
void OrientAndPlace(secplane_t &plane, DVector3 normal, bool ceiling, const DVector3 &pos)
{
	if (ceiling ? normal.Z > 0 : normal.Z < 0)
		normal = DVector3(-normal.X, -normal.Y, -normal.Z);
	plane.normal = normal;
	plane.D = -Dot(normal, pos);
	plane.negiC = -1 / normal.Z;
}

// A normal that gives a usable plane: not of zero length and not lying
// flat. Unit length on success.
bool Normalize(DVector3 &normal)
{
	const double length = normal.Length();
	if (length == 0)
		return false;
	normal /= length;
	return normal.Z != 0;
}

// The old fixed-point product kept by "setslopeoverflow": two 16.16 numbers
// multiplied into 32.32, of which only the low 32 bits survive as a signed
// number. Done unsigned so that the wrap is defined.
double OverflowingProduct(double a, double b)
{
	const uint32_t product = uint32_t(FloatToFixed(a)) * uint32_t(FloatToFixed(b));
	return int32_t(product) / 4294967296.0;
}

int VertexIndex(const vertex_t *v)
{
	return int(v - &level.vertexes[0]);
}

secplane_t &PlaneOf(sector_t *sec, bool ceiling)
{
	return ceiling ? sec->ceilingplane : sec->floorplane;
}

double TexZOf(const sector_t *sec, bool ceiling)
{
	return sec->planes[ceiling ? sector_t::ceiling : sector_t::floor].TexZ;
}

sector_t *FirstTaggedSector(int tag)
{
	FSectorTagIterator it(tag);
	const int secnum = it.Next();
	return secnum >= 0 ? &level.sectors[secnum] : nullptr;
}

void CopyPlane(secplane_t &dest, const secplane_t &source)
{
	dest = source;
}

// Tilts the floor (ceiling) of sec so that it runs along line at the height
// of the line's other sector and through the vertex of sec farthest from
// the line at sec's own height.
void AlignPlane(sector_t *sec, line_t *line, bool ceiling)
{
	if (sec->linecount <= 0)
		return;
	const sector_t *source = line->frontsector == sec ? line->backsector : line->frontsector;
	const vertex_t *a = line->v1;
	const double dx = line->dx, dy = line->dy;

	const vertex_t *refvert = sec->Lines[0]->v1;
	double bestdist = 0;
	for (int i = 0; i < sec->linecount; i++)
	{
		for (const vertex_t *p : {sec->Lines[i]->v1, sec->Lines[i]->v2})
		{
			const double dist = std::fabs(dx * (a->y - p->y) - dy * (a->x - p->x));
			if (dist > bestdist)
			{
				bestdist = dist;
				refvert = p;
			}
		}
	}

	const double srcheight = TexZOf(source, ceiling);
	const double dz = TexZOf(sec, ceiling) - srcheight;
	const double rx = refvert->x - a->x, ry = refvert->y - a->y;
	DVector3 normal(dy * dz, -dx * dz, dx * ry - dy * rx);
	// Every vertex on the line: there is no plane to tilt to.
	if (!Normalize(normal))
		return;
	OrientAndPlace(PlaneOf(sec, ceiling), normal, ceiling, DVector3(a->x, a->y, srcheight));
}

sector_t *SectorAt(double x, double y)
{
	return P_PointInSubsector(x, y)->sector;
}

void ReportOnLine(const DVector3 &pos)
{
	Printf("Slope thing at (%f,%f) lies directly on its target line.\n", pos.X, pos.Y);
}

// Tilts, for every line with the thing's ID, the sector on the thing's side
// of it so that its plane runs along the line and through the thing.
void SlopeFromPointLine(const FMapThing &mt, const DVector3 &pos, bool ceiling)
{
	FLineIdIterator it(mt.args[0]);
	int linenum;
	while ((linenum = it.Next()) >= 0)
	{
		line_t *line = &level.lines[linenum];
		const vertex_t *a = line->v1, *b = line->v2;
		const bool backside = line->dx * (pos.Y - a->y) - line->dy * (pos.X - a->x) > 1. / 65536;
		sector_t *sec = backside ? line->backsector : line->frontsector;
		if (sec == nullptr)
			continue;
		const secplane_t &plane = PlaneOf(sec, ceiling);
		const double z1 = plane.ZatPoint(a->x, a->y);
		const double z2 = plane.ZatPoint(b->x, b->y);
		const DVector3 along(line->dx, line->dy, z2 - z1);
		const DVector3 toThing(pos.X - a->x, pos.Y - a->y, pos.Z - z1);
		DVector3 normal = Cross(along, toThing);
		if (!Normalize(normal))
		{
			ReportOnLine(pos);
			return;
		}
		OrientAndPlace(PlaneOf(sec, ceiling), normal, ceiling, pos);
	}
}

bool IsSlopeThing(const FMapThing &mt, int first, int last)
{
	return mt.edentry != nullptr && mt.edentry->ActorClass == nullptr && mt.edentry->SpecialNum >= first &&
	    mt.edentry->SpecialNum <= last;
}

// Pass 1: things 15 to 20.
void SpawnPlaneThings(FMapThing *firstmt, FMapThing *lastmt)
{
	for (FMapThing *mt = firstmt; mt < lastmt; mt++)
	{
		if (!IsSlopeThing(*mt, SMT_SlopeFloorPointLine, SMT_VavoomCeiling))
			continue;
		const int kind = mt->edentry->SpecialNum;
		const bool ceiling = kind == SMT_SlopeCeilingPointLine || kind == SMT_SetCeilingSlope ||
		    kind == SMT_VavoomCeiling;
		sector_t *sec = SectorAt(mt->pos.X, mt->pos.Y);
		const DVector3 pos(mt->pos.X, mt->pos.Y,
		    PlaneOf(sec, ceiling).ZatPoint(mt->pos.X, mt->pos.Y) + mt->pos.Z);
		switch (kind)
		{
		case SMT_SlopeFloorPointLine:
		case SMT_SlopeCeilingPointLine:
			SlopeFromPointLine(*mt, pos, ceiling);
			break;
		case SMT_SetFloorSlope:
		case SMT_SetCeilingSlope:
			P_SetSlope(&PlaneOf(sec, ceiling), ceiling, mt->angle, mt->args[0], pos);
			break;
		default:
			P_VavoomSlope(sec, mt->id, mt->pos, ceiling ? 1 : 0);
			break;
		}
		mt->type = 0;
	}
}

// Pass 2: things 21 and 22.
void CopyPlaneThings(FMapThing *firstmt, FMapThing *lastmt)
{
	for (FMapThing *mt = firstmt; mt < lastmt; mt++)
	{
		if (!IsSlopeThing(*mt, SMT_CopyFloorPlane, SMT_CopyCeilingPlane))
			continue;
		const bool ceiling = mt->edentry->SpecialNum == SMT_CopyCeilingPlane;
		if (sector_t *source = FirstTaggedSector(mt->args[0]))
		{
			sector_t *dest = SectorAt(mt->pos.X, mt->pos.Y);
			CopyPlane(PlaneOf(dest, ceiling), PlaneOf(source, ceiling));
		}
		mt->type = 0;
	}
}

using FVertexHeights = std::unordered_map<int, double>;

// Pass 3: things 23 and 24; true when a vertex got a height.
bool VertexHeightThings(FMapThing *firstmt, FMapThing *lastmt, FVertexHeights heights[2])
{
	bool found = false;
	for (FMapThing *mt = firstmt; mt < lastmt; mt++)
	{
		if (!IsSlopeThing(*mt, SMT_VertexFloorZ, SMT_VertexCeilingZ))
			continue;
		const int plane = mt->edentry->SpecialNum == SMT_VertexCeilingZ ? 1 : 0;
		for (unsigned i = 0; i < level.vertexes.Size(); i++)
		{
			if (level.vertexes[i].x == mt->pos.X && level.vertexes[i].y == mt->pos.Y)
			{
				heights[plane][int(i)] = mt->pos.Z;
				found = true;
			}
		}
		mt->type = 0;
	}
	return found;
}

// Pass 4: the heights of the text map's vertex blocks; true when a vertex
// got one.
bool TextMapVertexHeights(const int *oldvertextable, FVertexHeights heights[2])
{
	bool found = false;
	for (unsigned j = 0; j < vertexdatas.Size(); j++)
	{
		const vertexdata_t &data = vertexdatas[j];
		const int vertnum = oldvertextable != nullptr ? oldvertextable[j] : int(j);
		// A vertex no line uses may have no place in a renumbered array.
		if (vertnum < 0)
			continue;
		if (data.flags & VERTEXFLAG_ZCeilingEnabled)
			heights[1][vertnum] = data.zCeiling;
		if (data.flags & VERTEXFLAG_ZFloorEnabled)
			heights[0][vertnum] = data.zFloor;
		if (data.flags != 0)
			found = true;
	}
	vertexdatas.Clear();
	vertexdatas.ShrinkToFit();
	return found;
}

// Pass 5: a triangular sector with a height at any corner takes the plane
// through its three corners.
void SlopeTriangles(const FVertexHeights heights[2])
{
	for (sector_t &sec : level.sectors)
	{
		if (sec.linecount != 3)
			continue;
		vertex_t *corners[3] = {sec.Lines[0]->v1, sec.Lines[0]->v2, sec.Lines[1]->v1};
		if (corners[2] == corners[0] || corners[2] == corners[1])
			corners[2] = sec.Lines[1]->v2;

		for (int plane = 0; plane < 2; plane++)
		{
			const bool ceiling = plane == 1;
			bool given = false;
			DVector3 points[3];
			for (int k = 0; k < 3; k++)
			{
				auto found = heights[plane].find(VertexIndex(corners[k]));
				given |= found != heights[plane].end();
				const double z = found != heights[plane].end() ? found->second : TexZOf(&sec, ceiling);
				points[k] = DVector3(corners[k]->x, corners[k]->y, z);
			}
			if (!given)
				continue;
			DVector3 normal = Cross(points[1] - points[0], points[2] - points[0]);
			if (!Normalize(normal))
				continue;
			OrientAndPlace(PlaneOf(&sec, ceiling), normal, ceiling, points[2]);
		}
	}
}

} // namespace

void P_SetSlope(secplane_t *plane, bool setCeil, int xyangi, int zangi, const DVector3 &pos)
{
	if (zangi > 179)
		zangi = 179;
	else if (zangi <= 0)
		zangi = 1;
	if (setCeil)
		zangi += 180;

	const DAngle xyang(xyangi);
	const DAngle zang(zangi);
	DVector3 normal;
	if (ib_compatflags & BCOMPATF_SETSLOPEOVERFLOW)
	{
		normal.X = OverflowingProduct(zang.Cos(), xyang.Cos());
		normal.Y = OverflowingProduct(zang.Cos(), xyang.Sin());
	}
	else
	{
		normal.X = zang.Cos() * xyang.Cos();
		normal.Y = zang.Cos() * xyang.Sin();
	}
	normal.Z = zang.Sin();
	const double length = normal.Length();
	if (length != 0)
		normal /= length;
	plane->normal = normal;
	plane->D = -Dot(normal, pos);
	plane->negiC = -1 / normal.Z;
}

void P_VavoomSlope(sector_t *sec, int lineid, const DVector3 &pos, int which)
{
	const bool ceiling = which == 1;
	for (int i = 0; i < sec->linecount; i++)
	{
		const line_t *line = sec->Lines[i];
		if (line->args[0] != lineid)
			continue;
		const vertex_t *a = line->v1, *b = line->v2;
		const double e = pos.Z - TexZOf(sec, ceiling);
		DVector3 normal(e * (a->y - b->y), e * (b->x - a->x),
		    (pos.X - b->x) * (pos.Y - a->y) - (pos.Y - b->y) * (pos.X - a->x));
		// On the line or its extension the plane would stand upright.
		if (!Normalize(normal))
		{
			ReportOnLine(pos);
			return;
		}
		OrientAndPlace(PlaneOf(sec, ceiling), normal, ceiling, pos);
		return;
	}
}

void P_SetSlopes()
{
	for (line_t &line : level.lines)
	{
		if (line.special != Plane_Align)
			continue;
		line.special = 0;
		if (line.backsector == nullptr)
			continue;
		const int floorcode = line.args[0] & 3;
		int ceilcode = line.args[1] & 3;
		if (ceilcode == 0)
			ceilcode = (line.args[0] >> 2) & 3;
		if (floorcode == 1)
			AlignPlane(line.frontsector, &line, false);
		else if (floorcode == 2)
			AlignPlane(line.backsector, &line, false);
		if (ceilcode == 1)
			AlignPlane(line.frontsector, &line, true);
		else if (ceilcode == 2)
			AlignPlane(line.backsector, &line, true);
	}
}

void P_CopySlopes()
{
	for (line_t &line : level.lines)
	{
		if (line.special != Plane_Copy)
			continue;
		line.special = 0;
		const int count = line.backsector != nullptr ? 4 : 2;
		for (int i = 0; i < count; i++)
		{
			if (line.args[i] == 0)
				continue;
			sector_t *source = FirstTaggedSector(line.args[i]);
			if (source == nullptr)
				continue;
			const bool ceiling = (i & 1) != 0;
			sector_t *dest = i < 2 ? line.frontsector : line.backsector;
			CopyPlane(PlaneOf(dest, ceiling), PlaneOf(source, ceiling));
		}
		if (line.backsector == nullptr)
			continue;
		sector_t *front = line.frontsector, *back = line.backsector;
		switch (line.args[4] & 3)
		{
		case 1: CopyPlane(back->floorplane, front->floorplane); break;
		case 2: CopyPlane(front->floorplane, back->floorplane); break;
		}
		switch (line.args[4] & 12)
		{
		case 4: CopyPlane(back->ceilingplane, front->ceilingplane); break;
		case 8: CopyPlane(front->ceilingplane, back->ceilingplane); break;
		}
	}
}

void P_SpawnSlopeMakers(FMapThing *firstmt, FMapThing *lastmt, const int *oldvertextable)
{
	SpawnPlaneThings(firstmt, lastmt);
	CopyPlaneThings(firstmt, lastmt);
	FVertexHeights heights[2];
	bool found = VertexHeightThings(firstmt, lastmt, heights);
	found |= TextMapVertexHeights(oldvertextable, heights);
	if (found)
		SlopeTriangles(heights);
}
