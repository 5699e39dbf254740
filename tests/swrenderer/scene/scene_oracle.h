#pragma once
// A geometric oracle for whole frames: per pixel, in double, from the
// level's lines and sectors and the camera alone, the ray through the
// pixel's centre, the first wall part or plane it meets and the texture
// coordinates there. It shares nothing with the renderer: levels of flat
// sectors, walls of scale 1, flats without a transform.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "maploader/r_defs.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"

struct SceneOracleHit
{
	enum Kind : uint8_t
	{
		None,
		Wall,
		Floor,
		Ceiling
	};
	Kind kind = None;
	const line_t *line = nullptr;
	int part = 0; // side_t::top, mid or bottom for walls
	double u = 0, v = 0; // texel coordinates (walls: texture rows from the top)
	int texHeight = 0;
	double distance = 0; // along the view direction

	bool SameSurface(const SceneOracleHit &other) const
	{
		return kind == other.kind && line == other.line && part == other.part;
	}
};

// Peg flags of the lines, as the map format stores them.
constexpr uint32_t SceneOracleUpperUnpegged = 0x8;
constexpr uint32_t SceneOracleLowerUnpegged = 0x10;

// The surface the ray through screen point (px, py) meets, starting in
// sector start at the view of the last frame (ViewPos, ViewAngle and the
// projection of the view size).
inline SceneOracleHit SceneOracleCast(const sector_t *start, double px, double py)
{
	SceneOracleHit hit;
	const double va = ViewAngle.Radians();
	const double fx = std::cos(va), fy = std::sin(va);
	const double rx = (px - CenterX) / FocalLengthX;
	const double dz = -(py - CenterY) / FocalLengthY;
	// Per unit of forward distance.
	const double dx = fx + rx * std::sin(va), dy = fy - rx * std::cos(va);
	double ex = ViewPos.X, ey = ViewPos.Y, ez = ViewPos.Z;
	const sector_t *sector = start;
	const line_t *from = nullptr;
	double travelled = 0; // forward distance to the current start point
	for (int hops = 0; hops < 64 && sector != nullptr; hops++)
	{
		// The nearest line of the sector the ray leaves it through.
		double best = std::numeric_limits<double>::infinity();
		const line_t *crossed = nullptr;
		for (const line_t &line : level.lines)
		{
			if (&line == from || (line.frontsector != sector && line.backsector != sector) ||
			    line.frontsector == line.backsector)
				continue;
			const double ax = line.v1->x, ay = line.v1->y;
			const double lx = line.v2->x - ax, ly = line.v2->y - ay;
			const double den = dx * ly - dy * lx;
			if (den == 0)
				continue;
			const double t = ((ax - ex) * ly - (ay - ey) * lx) / den;
			const double s = ((ax - ex) * dy - (ay - ey) * dx) / den;
			if (t > 1e-9 && s >= 0 && s <= 1 && t < best)
			{
				best = t;
				crossed = &line;
			}
		}
		const double floorz = sector->floorplane.ZatPoint(ex, ey);
		const double ceilz = sector->ceilingplane.ZatPoint(ex, ey);
		const auto plane = [&](SceneOracleHit::Kind kind, double z) {
			const double t = (z - ez) / dz;
			hit.kind = kind;
			hit.distance = travelled + t;
			hit.u = ex + t * dx;
			hit.v = -(ey + t * dy);
			return hit;
		};
		if (dz < 0 && (floorz - ez) / dz < best)
			return plane(SceneOracleHit::Floor, floorz);
		if (dz > 0 && (ceilz - ez) / dz < best)
			return plane(SceneOracleHit::Ceiling, ceilz);
		if (crossed == nullptr)
			return hit;
		const double z = ez + best * dz;
		const bool front = crossed->frontsector == sector;
		const sector_t *other = front ? crossed->backsector : crossed->frontsector;
		const side_t *side = crossed->sidedef[front ? 0 : 1];
		int part = -1;
		double v = 0;
		const double wx = ex + best * dx, wy = ey + best * dy;
		if (other == nullptr)
		{
			part = side_t::mid;
			FTexture *tex = TexMan[side->GetTexture(part)];
			hit.texHeight = tex != nullptr ? int(tex->Height) : 1;
			v = crossed->flags & SceneOracleLowerUnpegged ? hit.texHeight - (z - floorz) : ceilz - z;
		}
		else
		{
			const double ofloor = other->floorplane.ZatPoint(wx, wy);
			const double oceil = other->ceilingplane.ZatPoint(wx, wy);
			if (z > oceil)
			{
				part = side_t::top;
				FTexture *tex = TexMan[side->GetTexture(part)];
				hit.texHeight = tex != nullptr ? int(tex->Height) : 1;
				v = crossed->flags & SceneOracleUpperUnpegged ? ceilz - z : oceil + hit.texHeight - z;
			}
			else if (z < ofloor)
			{
				part = side_t::bottom;
				FTexture *tex = TexMan[side->GetTexture(part)];
				hit.texHeight = tex != nullptr ? int(tex->Height) : 1;
				v = crossed->flags & SceneOracleLowerUnpegged ? ceilz - z : ofloor - z;
			}
		}
		if (part >= 0)
		{
			// Along the side from its own first vertex.
			const vertex_t *origin = front ? crossed->v1 : crossed->v2;
			hit.kind = SceneOracleHit::Wall;
			hit.line = crossed;
			hit.part = part;
			hit.distance = travelled + best;
			hit.u = std::hypot(wx - origin->x, wy - origin->y) + side->textures[part].xOffset;
			hit.v = v + side->textures[part].yOffset;
			return hit;
		}
		from = crossed;
		sector = other;
		ex = wx, ey = wy;
		ez = z;
		travelled += best;
	}
	return hit;
}

// The hits of every pixel of a width x height view.
inline std::vector<SceneOracleHit> SceneOracleFrame(const sector_t *start, int width, int height)
{
	std::vector<SceneOracleHit> hits(size_t(width) * height);
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			hits[size_t(y) * width + x] = SceneOracleCast(start, x + 0.5, y + 0.5);
	return hits;
}

inline int SceneOracleCircular(int a, int b, int period)
{
	const int d = ((a - b) % period + period) % period;
	return d < period - d ? d : period - d;
}

inline int SceneOracleFloorMod(double value, int period)
{
	const int i = int(std::floor(value));
	return ((i % period) + period) % period;
}
