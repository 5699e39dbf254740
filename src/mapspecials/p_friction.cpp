// Until friction specials set sectors up, a sector's plane has the friction
// its loader or a test gave it, or its terrain's.

#include "mapspecials/p_friction.h"

#include <algorithm>

#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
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
