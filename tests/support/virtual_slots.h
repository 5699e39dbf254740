#pragma once
// The override slots the play code looks up by name once per start of the
// actor classes (FVirtualSlot), forgotten when a case starts and again when
// it ends. A case that declares a virtual on the native classes itself, in
// a slot of its choosing, must not meet a slot an earlier case looked up
// against other declarations (or none), nor leave its own to the next case.
// A fixture holds one as a member, so that it is taken before SetUp and
// ends after TearDown.

#include "playsim/actor_virtual.h"

class FVirtualSlotsScope
{
public:
	FVirtualSlotsScope() { ForgetVirtualSlots(); }
	~FVirtualSlotsScope() { ForgetVirtualSlots(); }
	FVirtualSlotsScope(const FVirtualSlotsScope &) = delete;
	FVirtualSlotsScope &operator=(const FVirtualSlotsScope &) = delete;
};
