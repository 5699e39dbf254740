#pragma once
// How the special handlers read their integer arguments: one set of rules
// for every family, so that a speed or a delay means the same thing in a
// door as in a platform.

#include <cstdint>

#include "core/vectors.h"

// Map units per tic: an argument of 8 is one unit.
constexpr double SpecialSpeed(int arg)
{
	return arg * 0.125;
}

// Eighths of a second into tics, in integer arithmetic that wraps as a
// 32-bit register does.
constexpr int SpecialOctics(int arg)
{
	return static_cast<int>(static_cast<uint32_t>(arg) * 35u) / 8;
}

// A height given in eighths: the argument times 8, wrapping as a 32-bit
// register does.
constexpr int SpecialTimes8(int arg)
{
	return static_cast<int>(static_cast<uint32_t>(arg) * 8u);
}

// 256 steps per turn.
constexpr DAngle SpecialByteAngle(int arg)
{
	return DAngle(arg * 1.40625);
}

// A 16.16 fixed-point argument.
constexpr double SpecialFixed(int arg)
{
	return arg / 65536.;
}

// The crush damage; -1 for no crushing.
constexpr int SpecialCrush(int arg)
{
	return arg > 0 ? arg : -1;
}

// What a floor or ceiling mover changes when it arrives (texture, special,
// both), from the argument 0 to 7; 0 for anything else.
constexpr int SpecialChange(int arg)
{
	constexpr int modes[8] = {0, 1, 5, 3, 7, 2, 6, 0};
	return arg >= 0 && arg < 8 ? modes[arg] : 0;
}

// The crush mode of a crusher: 1, 2 and 3 pick modes 0, 1 and 2; anything
// else the game's own mode (1 in the Orsek game, else 0).
int SpecialCrushMode(int arg);

// The game-style switch of some crushers, stops and pillars: 1 off, 2 on,
// anything else on exactly in the Orsek game.
bool SpecialThreeWay(int arg);
