// The state, drop-item and patch-setting records that scripts see.

#include "actors/d_dehacked.h"
#include "actors/info.h"
#include "actors/states.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

DEFINE_FIELD_RECORD(FState, FState, NextState, NextState, 0);
DEFINE_FIELD_RECORD(FState, FState, sprite, sprite, 0);
DEFINE_FIELD_RECORD(FState, FState, Tics, Tics, 0);
DEFINE_FIELD_RECORD(FState, FState, TicRange, TicRange, 0);
DEFINE_FIELD_RECORD(FState, FState, Frame, Frame, 0);
DEFINE_FIELD_RECORD(FState, FState, UseFlags, UseFlags, 0);
DEFINE_FIELD_RECORD(FState, FState, Misc1, Misc1, 0);
DEFINE_FIELD_RECORD(FState, FState, Misc2, Misc2, 0);
// Each state flag is a one-bit view of the 16-bit FlagBits word.
DEFINE_FIELD_RECORD(FState, FState, bSlow, FlagBits, FState::bSlow);
DEFINE_FIELD_RECORD(FState, FState, bFast, FlagBits, FState::bFast);
DEFINE_FIELD_RECORD(FState, FState, bFullbright, FlagBits, FState::bFullbright);
DEFINE_FIELD_RECORD(FState, FState, bNoDelay, FlagBits, FState::bNoDelay);
DEFINE_FIELD_RECORD(FState, FState, bSameFrame, FlagBits, FState::bSameFrame);
DEFINE_FIELD_RECORD(FState, FState, bCanRaise, FlagBits, FState::bCanRaise);
DEFINE_FIELD_RECORD(FState, FState, bDehacked, FlagBits, FState::bDehacked);

DEFINE_FIELD_RECORD(FDropItem, FDropItem, Next, Next, 0);
DEFINE_FIELD_RECORD(FDropItem, FDropItem, Name, Name, 0);
DEFINE_FIELD_RECORD(FDropItem, FDropItem, Probability, Probability, 0);
DEFINE_FIELD_RECORD(FDropItem, FDropItem, Amount, Amount, 0);

// The script type is "DehInfo"; records name their type with one leading
// letter before the script name.
DEFINE_FIELD_RECORD(ADehInfo, DehInfo, BlueAC, BlueAC, 0);
DEFINE_FIELD_RECORD(ADehInfo, DehInfo, MaxSoulsphere, MaxSoulsphere, 0);
DEFINE_FIELD_RECORD(ADehInfo, DehInfo, ExplosionStyle, ExplosionStyle, 0);
DEFINE_FIELD_RECORD(ADehInfo, DehInfo, ExplosionAlpha, ExplosionAlpha, 0);
DEFINE_FIELD_RECORD(ADehInfo, DehInfo, NoAutofreeze, NoAutofreeze, 0);
DEFINE_FIELD_RECORD(ADehInfo, DehInfo, BFGCells, BFGCells, 0);
