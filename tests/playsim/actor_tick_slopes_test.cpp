// Steep slopes in the actor tick: what pushes an actor standing on one
// downhill, and when a slope that is only almost too steep holds it because
// level ground lies within a step.

#include <cmath>

#include "playsim/tick_testing.h"

namespace
{

// A floor normal's z below this is too steep to stand on, and above this
// (two thirds of it) a slope holds next to level ground.
constexpr double Steep = 0.707122802734375;
constexpr double AlmostSteep = 0.4714152018229167;

class SteepSlopeTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
	}

	AActor *Thing(double x, double y, double z = 0.) { return Spawn(NamedClass("SlopeThing"), x, y, z); }

	// A floor with that normal z, at height h at x and falling toward +x.
	static void Slope(sector_t *sec, double normalz, double x, double h = 0.)
	{
		const double nx = std::sqrt(1 - normalz * normalz);
		sec->floorplane.set(nx, 0, normalz, -normalz * h - nx * x);
	}

	// Ticks a solid actor standing at z 0 on the floor of cell (0, 0), at x,
	// that slope's floor passing through height h at the actor; the level
	// floor of cell (1, 0) may get a slope of its own. True when the actor
	// was pushed.
	bool Pushed(double x, double normalz, double h, double neighbournormalz, double stepheight)
	{
		sector_t *sec = Grid->Cell(0, 0), *neighbour = Grid->Cell(1, 0);
		const secplane_t flat = sec->floorplane, flatneighbour = neighbour->floorplane;
		AActor *actor = Thing(x, Grid->CenterY(0));
		// Narrow, so that the slope under its box stays within a step of
		// its feet, and free to cross from the slope onto level ground: the
		// move after the push is not blocked.
		actor->UnlinkFromWorld();
		actor->radius = 4;
		actor->flags |= MF_SOLID | MF_DROPOFF;
		actor->LinkToWorld();
		actor->MaxStepHeight = stepheight;
		Slope(sec, normalz, x, h);
		if (neighbournormalz != 1)
			Slope(neighbour, neighbournormalz, FirstEdge());
		actor->floorsector = sec;
		actor->floorz = 0;
		actor->Tick();
		const bool pushed = actor->Vel.X > 0.3;
		EXPECT_EQ(actor->Vel.X != 0, pushed) << actor->Vel.X;
		sec->floorplane = flat;
		neighbour->floorplane = flatneighbour;
		actor->Destroy();
		return pushed;
	}
};

TEST_F(SteepSlopeTest, AnAlmostSteepSlopeHoldsOnlyNextToLevelGroundWithinAStep)
{
	// Straddling the line to cell (1, 0), or in the middle of cell (0, 0).
	const double edge = FirstEdge() - 2, middle = Grid->CenterX(0);
	struct Case
	{
		const char *what;
		double x, normalz, h, neighbournormalz, stepheight;
		bool pushed;
	};
	const Case cases[] = {
	    {"level ground", middle, 1, 0, 1, 24, false},
	    {"just not steep", edge, Steep, 0, 1, 24, false},
	    {"just not steep, alone", middle, Steep, 0, 1, 24, false},
	    {"steep, alone", middle, 0.6, 0, 1, 24, true},
	    {"almost steep, next to level ground", edge, 0.6, 0, 1, 24, false},
	    {"just above the almost-steep limit", edge, AlmostSteep + 1e-9, 0, 1, 24, false},
	    {"at the almost-steep limit", edge, AlmostSteep, 0, 1, 24, true},
	    {"steeper than almost steep", edge, 0.4, 0, 1, 24, true},
	    // The neighbour counts as level ground when it is itself no steep
	    // slope.
	    {"next to a steep neighbour", edge, 0.6, 0, Steep - 1e-9, 24, true},
	    {"next to a neighbour just not steep", edge, 0.6, 0, Steep, 24, false},
	    // The slope's height where the actor stands must lie within a step
	    // below it.
	    {"the slope within a step below", edge, 0.6, -20, 1, 24, false},
	    {"the slope more than a step below", edge, 0.6, -30, 1, 24, true},
	    {"the slope more than a step below a higher stepper", edge, 0.6, -30, 1, 32, false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Pushed(c.x, c.normalz, c.h, c.neighbournormalz, c.stepheight), c.pushed) << c.what;
	}
}

TEST_F(SteepSlopeTest, OnlySolidGroundedActorsSlide)
{
	// A slope with no level ground near: every actor that counts slides.
	struct Case
	{
		const char *what;
		uint32_t clear, set;
		double z, velz;
		bool pushed;
	};
	const Case cases[] = {
	    {"solid, standing", 0, 0, 0, 0, true},
	    {"solid, falling", 0, 0, 0, -1, true},
	    {"not solid", MF_SOLID, 0, 0, 0, false},
	    {"no clipping", 0, MF_NOCLIP, 0, 0, false},
	    {"no gravity", 0, MF_NOGRAVITY, 0, 0, false},
	    {"out of the blockmap", 0, MF_NOBLOCKMAP, 0, 0, false},
	    {"rising", 0, 0, 0, 1, false},
	    {"above the floor", 0, 0, 1, 0, false},
	};
	sector_t *sec = Grid->Cell(0, 0);
	const secplane_t flat = sec->floorplane;
	for (const Case &c : cases)
	{
		const double x = Grid->CenterX(0);
		AActor *actor = Thing(x, Grid->CenterY(0));
		// Relinked, so that leaving the blockmap takes it out of it.
		actor->UnlinkFromWorld();
		actor->flags |= MF_SOLID;
		actor->flags = (actor->flags & ~c.clear) | c.set;
		actor->LinkToWorld();
		Slope(sec, 0.6, x);
		actor->floorsector = sec;
		actor->floorz = 0;
		actor->pos.Z = c.z;
		actor->Vel.Z = c.velz;
		// The push is the plane normal's x, before any move.
		const double before = actor->Vel.X;
		actor->Tick();
		EXPECT_EQ(actor->Vel.X > before, c.pushed) << c.what << " " << actor->Vel.X;
		sec->floorplane = flat;
		actor->Destroy();
	}
}

} // namespace
