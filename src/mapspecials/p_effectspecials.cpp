// The light, scroll, push and friction specials. Scroll speeds come in
// fixed-point units (1/65536) for walls and in 32nds of a unit per tic for
// planes; a texture scroller moves the flat against the carry direction,
// hence the negated x.

#include "mapspecials/p_effectspecials.h"

#include <climits>

#include "combat/a_lightning.h"
#include "mapspecials/p_friction.h"
#include "mapspecials/p_lights.h"
#include "mapspecials/p_pusher.h"
#include "mapspecials/p_scroll.h"

namespace
{

#define EFFECT_HANDLER(name) \
	int LS_##name([[maybe_unused]] line_t *ln, [[maybe_unused]] AActor *it, bool, [[maybe_unused]] int arg0, \
	    [[maybe_unused]] int arg1, [[maybe_unused]] int arg2, [[maybe_unused]] int arg3, [[maybe_unused]] int arg4)

// Plane scroll arguments are 32nds of a unit per tic.
double PlaneScrollSpeed(int arg)
{
	return arg / 32.;
}

} // namespace

// Lights

EFFECT_HANDLER(Light_ForceLightning)
{
	P_ForceLightning(arg0);
	return true;
}

EFFECT_HANDLER(Light_RaiseByValue)
{
	EV_LightChange(arg0, arg1);
	return true;
}

EFFECT_HANDLER(Light_LowerByValue)
{
	// Negated in 64 bits: the most negative argument has no 32-bit
	// opposite, and the light store clamps anyway.
	const long long lowered = -static_cast<long long>(arg1);
	EV_LightChange(arg0, lowered > INT_MAX ? INT_MAX : int(lowered));
	return true;
}

EFFECT_HANDLER(Light_ChangeToValue)
{
	EV_LightTurnOn(arg0, arg1);
	return true;
}

EFFECT_HANDLER(Light_Fade)
{
	EV_StartLightFading(arg0, arg1, arg2);
	return true;
}

EFFECT_HANDLER(Light_Glow)
{
	EV_StartLightGlowing(arg0, arg1, arg2, arg3);
	return true;
}

EFFECT_HANDLER(Light_Flicker)
{
	EV_StartLightFlickering(arg0, arg1, arg2);
	return true;
}

EFFECT_HANDLER(Light_Strobe)
{
	EV_StartLightStrobing(arg0, arg1, arg2, arg3, arg4);
	return true;
}

EFFECT_HANDLER(Light_Stop)
{
	EV_StopLightEffect(arg0);
	return true;
}

EFFECT_HANDLER(Light_StrobeYelk)
{
	EV_StartLightStrobing(arg0, arg1, arg2);
	return true;
}

EFFECT_HANDLER(Light_MinNeighbor)
{
	EV_TurnTagLightsOff(arg0);
	return true;
}

EFFECT_HANDLER(Light_MaxNeighbor)
{
	// -1 asks for the brightest neighbour.
	EV_LightTurnOn(arg0, -1);
	return true;
}

// Scrollers

EFFECT_HANDLER(Scroll_Wall)
{
	if (arg0 == 0)
		return false;
	SetWallScroller(arg0, arg3 != 0, arg1 / 65536., arg2 / 65536., EScrollPos(arg4));
	return true;
}

EFFECT_HANDLER(Scroll_Texture_Both)
{
	if (arg0 == 0)
		return false;
	// The sign picks the side; the most negative ID has no positive twin
	// that a line could carry, so it scrolls nothing.
	if (arg0 == INT_MIN)
		return true;
	const int id = arg0 < 0 ? -arg0 : arg0;
	// Differences in double: two extreme arguments overflow an int.
	const double dx = (double(arg1) - double(arg2)) / 64;
	const double dy = (double(arg4) - double(arg3)) / 64;
	SetWallScroller(id, arg0 < 0, dx, dy, scw_all);
	return true;
}

EFFECT_HANDLER(Scroll_Floor)
{
	const double dx = PlaneScrollSpeed(arg1);
	const double dy = PlaneScrollSpeed(arg2);
	// Type 0 scrolls the texture only, 1 carries only, 2 does both; the
	// part not asked for is stopped.
	if (arg3 == 0 || arg3 == 2)
		SetScroller(arg0, sc_floor, -dx, dy);
	else
		SetScroller(arg0, sc_floor, 0, 0);
	if (arg3 > 0)
		SetScroller(arg0, sc_carry, dx, dy);
	else
		SetScroller(arg0, sc_carry, 0, 0);
	return true;
}

EFFECT_HANDLER(Scroll_Ceiling)
{
	SetScroller(arg0, sc_ceiling, -PlaneScrollSpeed(arg1), PlaneScrollSpeed(arg2));
	return true;
}

// Pushers and friction

EFFECT_HANDLER(Sector_SetWind)
{
	// The line-angle form is set up at level start only.
	if (arg3 != 0)
		return false;
	AdjustPusher(arg0, arg1, arg2, true);
	return true;
}

EFFECT_HANDLER(Sector_SetCurrent)
{
	if (arg3 != 0)
		return false;
	AdjustPusher(arg0, arg1, arg2, false);
	return true;
}

EFFECT_HANDLER(Sector_SetFriction)
{
	P_SetSectorFriction(arg0, arg1, true);
	return true;
}
