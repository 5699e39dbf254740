#pragma once
// A geometric oracle for whole frames: per pixel, in double, from the
// level's lines and sectors and the camera alone, the ray through the
// pixel's centre, the first wall part or plane it meets and the texture
// coordinates there. It shares nothing with the renderer: walls of scale 1
// under flat ceilings, floors and ceilings flat or sloped, flats offset,
// scaled and rotated by their sector's plane transform.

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
	const sector_t *sector = nullptr; // the sector whose floor or ceiling was met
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

// The distance along a ray, per unit of forward distance (dx, dy, dz), from
// (ex, ey, ez) inside a sector to where it meets one of the sector's planes;
// infinity when it runs away from it.
inline double SceneOraclePlaneDistance(const secplane_t &plane, double ex, double ey, double ez, double dx, double dy,
                                       double dz)
{
	// Positive on the sector's side of either plane.
	const double side = plane.normal.X * ex + plane.normal.Y * ey + plane.normal.Z * ez + plane.D;
	const double towards = plane.normal.X * dx + plane.normal.Y * dy + plane.normal.Z * dz;
	return towards < 0 ? -side / towards : std::numeric_limits<double>::infinity();
}

// The texel coordinates of map point (x, y) on a flat with the transform of
// the sector's plane: its offsets in texels, its scale in texels per unit,
// its rotation about the map's origin.
inline void SceneOracleFlatTexel(const sector_t::splane &flat, double x, double y, double &u, double &v)
{
	const double a = (flat.Angle + flat.baseAngle) * (M_PI / 180);
	u = flat.xScale * (flat.xOffset + std::cos(a) * x - std::sin(a) * y);
	v = flat.yScale * (flat.yOffset + flat.baseYOffset - (std::sin(a) * x + std::cos(a) * y));
}

// The yaw in degrees of the ray through screen column px.
inline double SceneOracleRayYaw(double px, DAngle yaw = ViewAngle)
{
	return yaw.Degrees + std::atan2(CenterX - px, FocalLengthX) * (180 / M_PI);
}

// The surface the ray through screen point (px, py) meets, starting in
// sector start at the eye and yaw given, by default the view of the last
// frame (ViewPos, ViewAngle), with the projection of the view size.
inline SceneOracleHit SceneOracleCast(const sector_t *start, double px, double py, DVector3 eye = ViewPos,
                                      DAngle yaw = ViewAngle)
{
	SceneOracleHit hit;
	const double va = yaw.Radians();
	const double fx = std::cos(va), fy = std::sin(va);
	const double rx = (px - CenterX) / FocalLengthX;
	const double dz = -(py - CenterY) / FocalLengthY;
	// Per unit of forward distance.
	const double dx = fx + rx * std::sin(va), dy = fy - rx * std::cos(va);
	double ex = eye.X, ey = eye.Y, ez = eye.Z;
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
		const auto plane = [&](SceneOracleHit::Kind kind, double t) {
			hit.kind = kind;
			hit.sector = sector;
			hit.distance = travelled + t;
			const int which = kind == SceneOracleHit::Floor ? sector_t::floor : sector_t::ceiling;
			SceneOracleFlatTexel(sector->planes[which], ex + t * dx, ey + t * dy, hit.u, hit.v);
			return hit;
		};
		const double tfloor = SceneOraclePlaneDistance(sector->floorplane, ex, ey, ez, dx, dy, dz);
		const double tceiling = SceneOraclePlaneDistance(sector->ceilingplane, ex, ey, ez, dx, dy, dz);
		if (tfloor < best && tfloor <= tceiling)
			return plane(SceneOracleHit::Floor, tfloor);
		if (tceiling < best)
			return plane(SceneOracleHit::Ceiling, tceiling);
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
