// Friction: the rule that turns a friction special's amount into a
// friction and a move factor, and what a plane's friction is: the sector's
// own when a special gave it one, else its terrain's, else the normal one.

#include "mapspecials/p_friction.h"

#include <algorithm>

#include "maploader/p_terrain.h"
#include "core/tarray.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "playsim/p_playdefs.h"

CVAR(Bool, var_friction, true, CVF_SERVERINFO)

namespace
{

constexpr double ORIG_FRICTION_FACTOR = 0.03125;
// The sector flag of a sector with its own friction.
constexpr uint32_t SECF_FRICTION = 0x10;

} // namespace

double FrictionToMoveFactor(double friction)
{
	// The formulas work in 16.16 units: slippery floors raise the factor
	// from the normal 0x800, sludge lowers it, and it never reaches zero.
	double movefactor;
	if (friction >= ORIG_FRICTION)
		movefactor = ((65682 - friction * 65536) * 1024 / 4352 + 568) / 65536.;
	else
		movefactor = ((friction * 65536 - 56116) * 10 / 128) / 65536;
	return std::max(movefactor, 1 / 2048.);
}

void P_FrictionOfAmount(int amount, double &friction, double &movefactor)
{
	// The table of 16.16 frictions runs from the normal 0xE800 at amount
	// 100; the product wraps as 32-bit arithmetic does, whatever a script
	// passes, and the clamps below then catch what lies beyond the table.
	const int32_t scaled = int32_t(uint32_t(amount) * 0x1EB8u);
	const int32_t fixed = int32_t(uint32_t(scaled / 0x80) + 0xD001u);
	friction = fixed / 65536.;
	if (friction <= 0)
	{
		friction = 0;
		movefactor = 1 / 2048.;
	}
	else if (friction >= 1)
	{
		friction = 1;
		movefactor = 0.009191176470588236;
	}
	else
	{
		movefactor = FrictionToMoveFactor(friction);
	}
}

void P_SetSectorFriction(int tag, int amount, bool alterFlag)
{
	double friction, movefactor;
	P_FrictionOfAmount(amount, friction, movefactor);
	FSectorTagIterator it(tag);
	for (int s; (s = it.Next()) >= 0;)
	{
		sector_t &sector = level.sectors[unsigned(s)];
		sector.friction = friction;
		sector.movefactor = movefactor;
		if (alterFlag)
		{
			// The normal friction needs no friction sector.
			if (friction == ORIG_FRICTION)
				sector.Flags &= ~SECF_FRICTION;
			else
				sector.Flags |= SECF_FRICTION;
		}
	}
}

double sector_t::GetFriction(int plane, double *movefac) const
{
	if (Flags & SECF_FRICTION)
	{
		if (movefac != nullptr)
			*movefac = movefactor;
		return friction;
	}
	const int terrain = GetTerrain(plane);
	// A terrain index from outside data may lie beyond the definitions.
	if (terrain >= 0 && unsigned(terrain) < Terrains.Size() && Terrains[terrain].Friction != 0)
	{
		if (movefac != nullptr)
			*movefac = Terrains[terrain].MoveFactor;
		return Terrains[terrain].Friction;
	}
	if (movefac != nullptr)
		*movefac = ORIG_FRICTION_FACTOR;
	return ORIG_FRICTION;
}
