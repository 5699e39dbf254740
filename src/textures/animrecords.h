#pragma once
// Pieces of the animation definitions that the switch and door readers
// share: the name fields of the binary tables and ANIMDEFS frame numbers.

#include <cstdint>

#include "core/fstring.h"

// A name field of ANIMATED and SWITCHES: 9 bytes, zero-padded, perhaps
// without a terminating zero.
FString AnimRecordName(const uint8_t *field);

// A frame given as a number relative to the animated texture: digits and
// minus signs only.
bool IsFrameNumber(const char *text);
