// Recalculating a sector's 3D floors, which every step of a moving control
// plane does for each sector holding its floors, and narrowing a line
// opening by the floors on both sides. Read BM_Recalculate3DFloors against
// BM_MoveFloorStep (a moving control floor should not cost many times its
// own step), and BM_LineOpeningXFloors against BM_CheckPositionOpen, which
// measures the opening without 3D floors.

#include <benchmark/benchmark.h>

#include <vector>

#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/p_lineopening.h"

namespace
{

// A target and the control sectors of six floors: two solid, two
// translucent ones crossing them, one liquid with its inside copy.
struct FloorStack
{
	sector_t target;
	extsector_t targetExtra;
	std::vector<sector_t> controls = std::vector<sector_t>(5);
	std::vector<extsector_t> extras = std::vector<extsector_t>(5);

	// With solid, four solid floors and no others.
	explicit FloorStack(bool solid = false)
	{
		target.floorplane.set(0, 0, 1, 0);
		target.ceilingplane.set(0, 0, -1, 512);
		target.e = &targetExtra;
		const double spans[5][2] = {{300, 340}, {100, 140}, {280, 360}, {80, 120}, {0, 60}};
		const double solids[4][2] = {{300, 340}, {200, 240}, {100, 140}, {20, 40}};
		const uint32_t kinds[5] = {F3D_SOLID, F3D_SOLID, F3D_TRANSLUCENT, F3D_TRANSLUCENT, F3D_LIQUID};
		for (int i = 0; i < (solid ? 4 : 5); i++)
		{
			if (solid)
			{
				sector_t &c = controls[unsigned(i)];
				c.e = &extras[unsigned(i)];
				c.floorplane.set(0, 0, 1, -solids[i][0]);
				c.ceilingplane.set(0, 0, -1, solids[i][1]);
				Add(c, F3D_SOLID | F3D_EXISTS | F3D_DRAWSIDES | F3D_DRAWPLANES, false);
				continue;
			}
			sector_t &c = controls[unsigned(i)];
			c.e = &extras[unsigned(i)];
			c.floorplane.set(0, 0, 1, -spans[i][0]);
			c.ceilingplane.set(0, 0, -1, spans[i][1]);
			Add(c, kinds[i] | F3D_EXISTS | F3D_DRAWSIDES | F3D_DRAWPLANES, false);
			if (kinds[i] == F3D_LIQUID)
				Add(c, F3D_EXISTS | F3D_INSIDE | F3D_DRAWPLANES | F3D_NOLIGHT, true);
		}
	}
	~FloorStack()
	{
		for (F3DFloor *f : targetExtra.XFloor.ffloors)
			delete f;
	}

	void Add(sector_t &control, uint32_t flags, bool inside)
	{
		auto *f = new F3DFloor;
		f->model = &control;
		f->target = &target;
		f->top.plane = inside ? &control.floorplane : &control.ceilingplane;
		f->bottom.plane = inside ? &control.ceilingplane : &control.floorplane;
		f->top.model = f->bottom.model = &control;
		// The opening reads the faces' pictures, as a floor made from a map has.
		const int top = inside ? sector_t::floor : sector_t::ceiling;
		f->top.texture = &control.planes[top].Texture;
		f->bottom.texture = &control.planes[top == sector_t::floor ? sector_t::ceiling : sector_t::floor].Texture;
		f->top.color = &control.SpecialColors[top];
		f->bottom.color = &control.SpecialColors[top == sector_t::floor ? sector_t::ceiling : sector_t::floor];
		f->top.isCeiling = !inside;
		f->bottom.isCeiling = inside;
		f->topLightLevel = &control.lightlevel;
		f->flags = flags;
		f->alpha = 255;
		targetExtra.XFloor.ffloors.Push(f);
	}
};

void BM_Recalculate3DFloors(benchmark::State &state)
{
	FloorStack stack;
	for (auto _ : state)
	{
		P_Recalculate3DFloors(&stack.target);
		benchmark::DoNotOptimize(stack.targetExtra.XFloor.lightlist.Size());
	}
}
BENCHMARK(BM_Recalculate3DFloors);

void BM_LineOpeningXFloors(benchmark::State &state)
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	FloorStack front(true), back(true);
	line_t line;
	line.frontsector = &front.target;
	line.backsector = &back.target;
	auto *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	actor->Height = 56;
	actor->MaxStepHeight = 24;
	actor->pos = DVector3(0, 0, 140);
	for (auto _ : state)
	{
		FLineOpening open;
		open.top = 512;
		open.frontfloorplane = front.target.floorplane;
		open.backfloorplane = back.target.floorplane;
		P_LineOpening_XFloors(open, actor, &line, 0, 0);
		benchmark::DoNotOptimize(open.bottom);
	}
	actor->Destroy();
}
BENCHMARK(BM_LineOpeningXFloors);

} // namespace
