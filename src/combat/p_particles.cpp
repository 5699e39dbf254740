// The particle pool. Nothing here allocates after the pool is built: records
// move between the active and the free list by index.

#include "combat/p_particles.h"

#include "combat/p_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/colormatcher.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "network/b_bot.h"
#include "objects/dargs.h"
#include "platform/i_system.h"
#include "swrenderer/view/r_viewpoint.h"
#include "video/gi.h"

static_assert(sizeof(particle_t) == 120, "the particle record keeps its layout");

TArray<particle_t> Particles;
uint16_t NumParticles;
uint16_t ActiveParticles = NO_PARTICLE;
uint16_t InactiveParticles = NO_PARTICLE;
TArray<uint16_t> ParticlesInSubsec;
TMap<uint32_t, uint32_t> ParticleColorCache;
FEffectColors EffectColors;

CUSTOM_CVAR(Int, r_maxparticles, 4000, CVF_ARCHIVE)
{
	// Each correction sets the variable again, whose callback then rebuilds
	// the pool with the corrected size.
	if (self == 0)
		self = 4000;
	else if (self > 65535)
		self = 65535;
	else if (self < 100)
		self = 100;
	else if (gamestate != Startup)
	{
		P_DeinitParticles();
		P_InitParticles();
	}
}

CVAR(Bool, r_particles, true, 0)

namespace
{

// 100 to 65535 records: the links are 16-bit and 0xFFFF ends a chain.
int ParticlePoolSize()
{
	long size = *r_maxparticles;
	if (Args != nullptr)
	{
		if (const char *value = Args->CheckValue("-numparticles"))
			size = strtol(value, nullptr, 10);
	}
	if (size <= 100)
		return 100;
	if (size >= 65535)
		return 65535;
	return int(size);
}

// Every record zeroed and on the free list, in index order.
void ChainFreeParticles()
{
	for (unsigned i = 0; i < Particles.Size(); i++)
	{
		Particles[i] = particle_t();
		Particles[i].NextInPool = uint16_t(i + 1);
	}
	if (Particles.Size() > 0)
		Particles[Particles.Size() - 1].NextInPool = NO_PARTICLE;
	ActiveParticles = NO_PARTICLE;
	InactiveParticles = Particles.Size() > 0 ? 0 : NO_PARTICLE;
}

// Where a particle is: the leaf the render tree's walk gives for its 16.16
// point. For all the points of a small square of the level most of that
// walk is the same, so a grid over the level keeps, per square, the leaf
// that every point of the square reaches or else the deepest node that
// every point of it reaches, and the walk starts there. It is built from
// the tree once a level and answers exactly as the whole walk would.
struct FParticleGrid
{
	// The tree it was built from: another one (a new level, a test's own
	// tree) is walked whole until the grid is built again.
	const node_t *Nodes = nullptr;
	int NumNodes = 0;
	const subsector_t *Leaves = nullptr;
	int NumLeaves = 0;
	int64_t Left = 0, Bottom = 0; // 16.16, the low corner of square 0
	int Shift = 0;                // a square is 1 << Shift 16.16 units wide
	int Columns = 0, Rows = 0;
	// Row by row from the bottom: leaf number * 2 + 1, or node number * 2.
	TArray<uint32_t> Squares;
};

FParticleGrid ParticleGrid;

// A square at least 32 units wide, and few enough squares that the grid
// stays small beside the level (a quarter of a megabyte at most).
constexpr int kGridMinShift = 16 + 5;
constexpr int64_t kGridMaxSquares = 1 << 16;

// The render tree's side test exactly as R_PointInSubsector makes it: only
// the whole part of the 64-bit cross product counts, and the sum wraps.
int NodeSide(const node_t *node, int32_t x, int32_t y)
{
	const int64_t cross = int64_t(uint64_t(int64_t(y) - node->y) * uint64_t(int64_t(node->dx)) +
	    uint64_t(int64_t(node->x) - x) * uint64_t(int64_t(node->dy)));
	return (cross >> 32) > 0 ? 1 : 0;
}

// The side every point of the box [x0, x1] x [y0, y1] takes, or -1 when
// they may differ. Unwrapped, the cross product is an affine function of
// the point, so over a box it lies between its values at the corners: when
// no corner's value leaves the 64-bit range (so no point's sum wraps) and
// every corner is on the same side of the threshold, so is every point.
int BoxSide(const node_t *node, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
	const int64_t xs[2] = {x0, x1}, ys[2] = {y0, y1};
	int side = -1;
	for (int64_t x : xs)
	{
		for (int64_t y : ys)
		{
			const __int128 cross = __int128(y - node->y) * node->dx + __int128(node->x - x) * node->dy;
			if (cross < INT64_MIN || cross > INT64_MAX)
				return -1;
			const int here = cross >= (__int128(1) << 32) ? 1 : 0;
			if (side >= 0 && here != side)
				return -1;
			side = here;
		}
	}
	return side;
}

// The squares [c0, c1) x [r0, r1), every point of which reaches node:
// walks down as far as all of them go the same way, then splits the block.
void FillGridBlock(FParticleGrid &grid, int c0, int r0, int c1, int r1, const node_t *node)
{
	const int64_t x0 = grid.Left + (int64_t(c0) << grid.Shift), x1 = grid.Left + (int64_t(c1) << grid.Shift) - 1;
	const int64_t y0 = grid.Bottom + (int64_t(r0) << grid.Shift), y1 = grid.Bottom + (int64_t(r1) << grid.Shift) - 1;
	uint32_t square = uint32_t(node - nodes) * 2;
	// A tree is no deeper than its node count; a bad one that loops stops
	// the descent.
	for (int depth = 0; depth < numnodes; depth++)
	{
		const int side = BoxSide(node, x0, y0, x1, y1);
		if (side < 0)
			break;
		void *child = node->children[side];
		if (IsLeafChild(child))
		{
			const ptrdiff_t leaf = ChildLeaf(child) - subsectors;
			if (leaf >= 0 && leaf < numsubsectors)
				square = uint32_t(leaf) * 2 + 1;
			break;
		}
		const ptrdiff_t next = static_cast<const node_t *>(child) - nodes;
		if (next < 0 || next >= numnodes)
			break;
		node = &nodes[next];
		square = uint32_t(next) * 2;
	}
	if ((square & 1) || (c1 - c0 == 1 && r1 - r0 == 1))
	{
		for (int r = r0; r < r1; r++)
		{
			for (int c = c0; c < c1; c++)
				grid.Squares[unsigned(r * grid.Columns + c)] = square;
		}
		return;
	}
	const int cm = c1 - c0 > 1 ? (c0 + c1) / 2 : c1;
	const int rm = r1 - r0 > 1 ? (r0 + r1) / 2 : r1;
	FillGridBlock(grid, c0, r0, cm, rm, node);
	if (cm < c1)
		FillGridBlock(grid, cm, r0, c1, rm, node);
	if (rm < r1)
		FillGridBlock(grid, c0, rm, cm, r1, node);
	if (cm < c1 && rm < r1)
		FillGridBlock(grid, cm, rm, c1, r1, node);
}

void ClearParticleGrid()
{
	ParticleGrid = FParticleGrid();
}

// Once a level: the grid over the box of the level's vertices.
void BuildParticleGrid()
{
	FParticleGrid &grid = ParticleGrid;
	ClearParticleGrid();
	grid.Nodes = nodes;
	grid.NumNodes = numnodes;
	grid.Leaves = subsectors;
	grid.NumLeaves = numsubsectors;
	if (numnodes <= 0 || numsubsectors <= 0 || level.vertexes.Size() == 0)
		return;
	double left = level.vertexes[0].x, right = left, bottom = level.vertexes[0].y, top = bottom;
	for (const vertex_t &v : level.vertexes)
	{
		left = std::min(left, v.x);
		right = std::max(right, v.x);
		bottom = std::min(bottom, v.y);
		top = std::max(top, v.y);
	}
	// Points are 16.16 in 32 bits: the grid need not reach beyond them.
	constexpr double kFixedLimit = 32768.;
	if (!(left >= -kFixedLimit) || !(right <= kFixedLimit) || !(bottom >= -kFixedLimit) || !(top <= kFixedLimit))
		return;
	grid.Left = int64_t(std::floor(left)) << 16;
	grid.Bottom = int64_t(std::floor(bottom)) << 16;
	const int64_t width = (int64_t(std::ceil(right)) << 16) - grid.Left + 1;
	const int64_t height = (int64_t(std::ceil(top)) << 16) - grid.Bottom + 1;
	int shift = kGridMinShift;
	auto squaresAcross = [&](int64_t extent) { return ((extent - 1) >> shift) + 1; };
	while (squaresAcross(width) * squaresAcross(height) > kGridMaxSquares)
		shift++;
	grid.Shift = shift;
	grid.Columns = int(squaresAcross(width));
	grid.Rows = int(squaresAcross(height));
	grid.Squares.Resize(unsigned(grid.Columns * grid.Rows));
	FillGridBlock(grid, 0, 0, grid.Columns, grid.Rows, &nodes[numnodes - 1]);
}

subsector_t *WalkFromNode(const node_t *node, int32_t x, int32_t y)
{
	for (;;)
	{
		void *child = node->children[NodeSide(node, x, y)];
		if (IsLeafChild(child))
			return ChildLeaf(child);
		node = static_cast<const node_t *>(child);
	}
}

subsector_t *ParticleSubsector(const particle_t &particle)
{
	const int32_t x = FloatToFixed(particle.Position.X);
	const int32_t y = FloatToFixed(particle.Position.Y);
	const FParticleGrid &grid = ParticleGrid;
	if (grid.Nodes == nodes && grid.NumNodes == numnodes && grid.Leaves == subsectors
	    && grid.NumLeaves == numsubsectors)
	{
		// Left of or below the grid, the difference wraps to a huge square
		// number and misses it too.
		const uint64_t column = uint64_t(int64_t(x) - grid.Left) >> grid.Shift;
		const uint64_t row = uint64_t(int64_t(y) - grid.Bottom) >> grid.Shift;
		if (column < uint64_t(grid.Columns) && row < uint64_t(grid.Rows))
		{
			const uint32_t square = grid.Squares[unsigned(row * uint64_t(grid.Columns) + column)];
			if (square & 1)
				return &subsectors[square >> 1];
			return WalkFromNode(&nodes[square >> 1], x, y);
		}
	}
	return R_PointInSubsector(x, y);
}

// Carries a particle that rose above a passable linked ceiling portal, or
// sank below a floor one, into the space beyond.
void CrossParticlePortal(particle_t &particle)
{
	const sector_t *sector = particle.CachedSubsector->sector;
	int plane;
	if (!sector->PortalBlocksMovement(sector_t::ceiling) &&
	    particle.Position.Z > sector->GetPortalPlaneZ(sector_t::ceiling))
		plane = sector_t::ceiling;
	else if (!sector->PortalBlocksMovement(sector_t::floor) &&
	    particle.Position.Z < sector->GetPortalPlaneZ(sector_t::floor))
		plane = sector_t::floor;
	else
		return;
	const DVector2 shift = sector->GetPortalDisplacement(plane);
	particle.Position.X += shift.X;
	particle.Position.Y += shift.Y;
	particle.CachedSubsector = nullptr;
}

void MoveParticle(particle_t &particle)
{
	const DVector2 moved =
	    P_GetOffsetPosition(particle.Position.X, particle.Position.Y, particle.Velocity.X, particle.Velocity.Y);
	particle.Position.X = moved.X;
	particle.Position.Y = moved.Y;
	particle.Position.Z += particle.Velocity.Z;
	particle.Velocity += particle.Acceleration;
	particle.CachedSubsector = ParticleSubsector(particle);
	if (particle.CachedSubsector != nullptr)
		CrossParticlePortal(particle);
}

// Fades, grows and ages the particle; false when that ends it.
bool AgeParticle(particle_t &particle)
{
	const float oldOpacity = particle.Opacity;
	particle.Opacity = float(double(particle.Opacity) - double(particle.OpacityStep));
	particle.DrawSize += particle.DrawSizeStep;
	if (particle.Opacity <= 0 || particle.Opacity > oldOpacity)
		return false;
	if (--particle.TicsLeft <= 0)
		return false;
	return particle.DrawSize > 0;
}

} // namespace

particle_t *NewParticle()
{
	const uint16_t index = InactiveParticles;
	if (index == NO_PARTICLE)
		return nullptr;
	particle_t *particle = &Particles[index];
	InactiveParticles = particle->NextInPool;
	particle->NextInPool = ActiveParticles;
	ActiveParticles = index;
	return particle;
}

void P_InitParticles()
{
	const int size = ParticlePoolSize();
	P_DeinitParticles();
	Particles.Resize(unsigned(size));
	NumParticles = uint16_t(size);
	ChainFreeParticles();
	BuildParticleGrid();
	addterm(P_DeinitParticles, "P_DeinitParticles");
}

void P_DeinitParticles()
{
	Particles.Clear();
	Particles.ShrinkToFit();
	NumParticles = 0;
	ActiveParticles = NO_PARTICLE;
	InactiveParticles = NO_PARTICLE;
	ClearParticleGrid();
}

void P_ClearParticles()
{
	ChainFreeParticles();
	// A new level: its tree is new.
	BuildParticleGrid();
}

void P_ThinkParticles()
{
	const bool frozen = bglobal.Freeze || (level.flags2 & LEVEL2_FROZEN) != 0;
	uint16_t previous = NO_PARTICLE;
	uint16_t index = ActiveParticles;
	while (index != NO_PARTICLE)
	{
		particle_t &particle = Particles[index];
		const uint16_t next = particle.NextInPool;
		if (frozen && !particle.IgnoresFreeze)
		{
			previous = index;
			index = next;
			continue;
		}
		if (AgeParticle(particle))
		{
			MoveParticle(particle);
			previous = index;
			index = next;
			continue;
		}
		if (previous == NO_PARTICLE)
			ActiveParticles = next;
		else
			Particles[previous].NextInPool = next;
		particle = particle_t();
		particle.NextInPool = InactiveParticles;
		InactiveParticles = index;
		index = next;
	}
}

void P_FindParticleSubsectors()
{
	// Noted in the renderer's call trace, which reads the order of a frame.
	CallTrace.Note("P_FindParticleSubsectors");
	const unsigned count = numsubsectors > 0 ? unsigned(numsubsectors) : 0u;
	ParticlesInSubsec.Resize(count);
	for (uint16_t &head : ParticlesInSubsec)
		head = NO_PARTICLE;
	if (!r_particles || count == 0)
		return;
	for (uint16_t index = ActiveParticles; index != NO_PARTICLE; index = Particles[index].NextInPool)
	{
		particle_t &particle = Particles[index];
		if (particle.CachedSubsector == nullptr)
			particle.CachedSubsector = ParticleSubsector(particle);
		const ptrdiff_t sub = particle.CachedSubsector - subsectors;
		if (sub < 0 || sub >= ptrdiff_t(count))
			continue;
		particle.NextInSubsector = ParticlesInSubsec[unsigned(sub)];
		ParticlesInSubsec[unsigned(sub)] = index;
	}
}

void P_SpawnParticle(const DVector3 &pos, const DVector3 &vel, const DVector3 &accel, uint32_t color,
    double startalpha, int lifetime, double size, double fadestep, double sizestep, int flags)
{
	particle_t *particle = NewParticle();
	if (particle == nullptr)
		return;
	particle->Position = pos;
	particle->Velocity = vel;
	particle->Acceleration = accel;
	particle->PaletteColor = ParticlePaletteColor(color);
	particle->Opacity = float(startalpha);
	particle->OpacityStep = float(fadestep < 0 ? 1. / lifetime : fadestep);
	particle->DrawSize = size;
	particle->TicsLeft = int16_t(lifetime);
	particle->DrawSizeStep = sizestep;
	particle->FullBright = (flags & SPF_FULLBRIGHT) != 0;
	particle->IgnoresFreeze = (flags & SPF_NOTIMEFREEZE) != 0;
}

particle_t *JitterParticle(int lifetime, double jitter)
{
	particle_t *particle = NewParticle();
	if (particle == nullptr)
		return nullptr;
	// z, y, x: the draw order of the generator is part of the effect.
	particle->Velocity.Z = jitter * (M_Random() - 128) / 4096;
	particle->Velocity.Y = jitter * (M_Random() - 128) / 4096;
	particle->Velocity.X = jitter * (M_Random() - 128) / 4096;
	particle->Acceleration.Z = jitter * (M_Random() - 128) / 16384;
	particle->Acceleration.Y = jitter * (M_Random() - 128) / 16384;
	particle->Acceleration.X = jitter * (M_Random() - 128) / 16384;
	particle->TicsLeft = int16_t(lifetime);
	particle->Opacity = 1.f;
	particle->OpacityStep = float(1. / lifetime);
	return particle;
}

uint32_t ParticlePaletteColor(uint32_t color)
{
	if (const uint32_t *cached = ParticleColorCache.CheckKey(color))
		return *cached;
	const int index = ColorMatcher.Pick(int((color >> 16) & 255), int((color >> 8) & 255), int(color & 255));
	const uint32_t value = color | uint32_t(index) << 24;
	ParticleColorCache.Insert(color, value);
	return value;
}

void P_InitEffects()
{
	P_InitParticles();
	FEffectColors &c = EffectColors;
	struct NamedColor
	{
		uint32_t *Value;
		uint32_t Color;
	};
	const NamedColor colors[] = {{&c.c555555, 0x555555}, {&c.cababab, 0xababab}, {&c.c323232, 0x323232},
	    {&c.cd2d2d2, 0xd2d2d2}, {&c.c808080, 0x808080}, {&c.cff0000, 0xff0000}, {&c.c00c800, 0x00c800},
	    {&c.c0000ff, 0x0000ff}, {&c.cffff00, 0xffff00}, {&c.c000000, 0x000000}, {&c.cff7f7f, 0xff7f7f},
	    {&c.c7fff7f, 0x7fff7f}, {&c.c7f7fff, 0x7f7fff}, {&c.cffffb4, 0xffffb4}, {&c.c7800a0, 0x7800a0},
	    {&c.cc81eff, 0xc81eff}, {&c.cffffff, 0xffffff}, {&c.c5151ff, 0x5151ff}, {&c.c0000e3, 0x0000e3},
	    {&c.c000082, 0x000082}, {&c.c000050, 0x000050}, {&c.cff7800, 0xff7800}, {&c.cffaa00, 0xffaa00},
	    {&c.c500000, 0x500000}, {&c.c9a3131, 0x9a3131}, {&c.c7d1818, 0x7d1818}};
	for (const NamedColor &named : colors)
		*named.Value = ParticlePaletteColor(named.Color);
	const PalEntry blood = gameinfo.defaultbloodparticlecolor;
	c.blood1 = ParticlePaletteColor(uint32_t(blood.r) << 16 | uint32_t(blood.g) << 8 | blood.b);
	c.blood2 = ParticlePaletteColor(uint32_t(blood.r / 3) << 16 | uint32_t(blood.g / 3) << 8 | uint32_t(blood.b / 3));
}
