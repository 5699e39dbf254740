#pragma once
// What the table sections share.

#include <cstddef>
#include <cstdint>

class AActor;

// A key ending in " frame" whose prefix binds a state label.
struct FFrameKey
{
	const char *Prefix;
	const char *Label;
};

// The entry whose prefix starts the key (without case, on the prefix's
// length), for a key ending in " frame"; null otherwise.
const FFrameKey *FindFrameKey(const FFrameKey *keys, size_t count, const char *key);

// Applies a Thing "Bits" value to the defaults; true when it set an alpha.
bool ApplyThingBits(AActor *info, int thingnum, char *value);

// An explicit "Ammo use" of a Weapon section, kept in a flag bit that weapon
// defaults never use until FinishDehPatch reads and clears it.
constexpr uint32_t DehAmmoUseMarker = 0x10000000;
