#pragma once
// The numbered ambient-sound definitions that ambient actors play, filled by
// "$ambient" lines and by the sound descriptors of RFF archives.

#include "core/tarray.h"
#include "sound/s_sound.h"

#include <cstdint>

// The low two bits steer the actor; the position bits are only recorded,
// since how the sound is heard follows from Attenuation alone.
enum
{
	AMB_RANDOM = 1,
	AMB_PERIODIC = 2,
	AMB_CONTINUOUS = 3,
	AMB_TYPEMASK = 3,
	AMB_POSITIONAL = 4,
	AMB_SURROUND = 16,
};

struct FAmbientSound
{
	int32_t Type = 0;      // AMB_ bits; 0 in the position bits is world
	int32_t PeriodMin = 0; // tics: the period, the shortest pause, or a
	                       // measured length for a definition of no type
	int32_t PeriodMax = 0; // tics: the longest random pause
	float Volume = 0;
	float Attenuation = 0; // 0 or below plays unpositioned
	FSoundID Sound{};      // 0 disables the definition
};

extern TMap<int, FAmbientSound> Ambients;
