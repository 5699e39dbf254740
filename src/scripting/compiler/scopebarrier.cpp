/*
 * Converts between scope sides and the variable or object flag bits that encode them, and applies
 * the play/ui access rules. AddFlags runs once for each member of an access chain. The first call
 * fixes the accessing side from flags1, and each call then moves the last side to the member's own
 * ui or play binding, clearing Readable, Writable or Callable and formatting messages as rules
 * fail. ValidateNew and ValidateCall apply the same side test at run time, aborting the script
 * instead of recording a result.
 */
#include "scripting/compiler/scopebarrier.h"

#include "objects/dobjtype.h"
#include "objects/varflags.h"
#include "scripting/vm/vmexec.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// All side bits are cleared before the new side's bit is set, so each flag word leaves the change
// functions with at most one side bit.
constexpr int SideFlagBits = VFLAG_UI | VFLAG_Play | VFLAG_VirtualScope | VFLAG_ClearScope;
constexpr int ObjectSideBits = ObjUiScope | ObjPlayScope;

// Only ui and play bind code here; virtualscope and clearscope count as
// plain data.
int BoundSide(int flags)
{
	if (flags & VFLAG_UI)
		return FScopeBarrier::Side_UI;
	if (flags & VFLAG_Play)
		return FScopeBarrier::Side_Play;
	return FScopeBarrier::Side_PlainData;
}

// The side a class binds its objects to; plain data when none.
int ClassSide(PClass *cls)
{
	return FScopeBarrier::SideFromObjectFlags(int(cls->ObjFlags));
}

} // namespace

// Tested in order, so a word carrying both the ui and the play bit reports ui.
int FScopeBarrier::SideFromFlags(int flags)
{
	if (flags & VFLAG_UI)
		return Side_UI;
	if (flags & VFLAG_Play)
		return Side_Play;
	if (flags & VFLAG_VirtualScope)
		return Side_Virtual;
	if (flags & VFLAG_ClearScope)
		return Side_Clear;
	return Side_PlainData;
}

int FScopeBarrier::SideFromObjectFlags(int flags)
{
	if (flags & ObjUiScope)
		return Side_UI;
	if (flags & ObjPlayScope)
		return Side_Play;
	return Side_PlainData;
}

int FScopeBarrier::FlagsFromSide(int side)
{
	switch (side)
	{
	case Side_UI: return VFLAG_UI;
	case Side_Play: return VFLAG_Play;
	case Side_Virtual: return VFLAG_VirtualScope;
	case Side_Clear: return VFLAG_ClearScope;
	default: return 0;
	}
}

int FScopeBarrier::ObjectFlagsFromSide(int side)
{
	switch (side)
	{
	case Side_UI: return ObjUiScope;
	case Side_Play: return ObjPlayScope;
	default: return 0;
	}
}

int FScopeBarrier::ChangeSideInFlags(int flags, int side)
{
	// For example, flags holding VFLAG_Play changed to Side_UI lose the play bit and gain the ui
	// bit; Side_PlainData or an unknown side only clears the side bits.
	return (flags & ~SideFlagBits) | FlagsFromSide(side);
}

int FScopeBarrier::ChangeSideInObjectFlags(int flags, int side)
{
	return (flags & ~ObjectSideBits) | ObjectFlagsFromSide(side);
}

const char *FScopeBarrier::StringFromSide(int side)
{
	switch (side)
	{
	case Side_PlainData: return "data";
	case Side_UI: return "ui";
	case Side_Play: return "play";
	case Side_Virtual: return "virtualscope";
	case Side_Clear: return "clearscope";
	default: return "unknown";
	}
}

void FScopeBarrier::AddFlags(int flags1, int flags2, const char *name)
{
	// An earlier link of the chain already failed.
	if (!Readable)
		return;
	if (SideFrom < 0)
		SideFrom = BoundSide(flags1);
	if (SideLast < 0)
		SideLast = SideFrom;
	// A member bound to no side inherits the side of what holds it.
	if (flags2 & (VFLAG_UI | VFLAG_Play))
		SideLast = BoundSide(flags2);

	// Reaching into ui from any other side blocks reading, writing and calling at once, and
	// because Readable is now false every later AddFlags call on this chain returns at its first
	// check.
	if (SideLast == Side_UI && SideFrom != Side_UI)
	{
		Readable = Writable = Callable = false;
		if (name == nullptr)
			return;
		const char *from = StringFromSide(SideFrom);
		ReadError.Format("Can't read %s field %s from %s context", "ui", name, from);
		WriteError.Format("Can't write %s field %s from %s context (not readable)", "ui", name, from);
		CallError.Format("Can't call %s function %s from %s context (not readable)", "ui", name, from);
		return;
	}
	// Writing is allowed only within one side. Data code reaching a play field can read it but not
	// write it, and can call a play function only when that function is read-only.
	if (Writable && SideLast != SideFrom)
	{
		Writable = false;
		if (name != nullptr)
			WriteError.Format("Can't write %s field %s from %s context", StringFromSide(SideLast), name,
			    StringFromSide(SideFrom));
	}
	// A read-only function changes nothing: any side may call it.
	if (Callable && SideLast != SideFrom && !(flags2 & VFLAG_ReadOnly))
	{
		Callable = false;
		if (name != nullptr)
			CallError.Format("Can't call %s function %s from %s context", StringFromSide(SideLast), name,
			    StringFromSide(SideFrom));
	}
}

void FScopeBarrier::ValidateNew(PClass *cls, int outerside)
{
	const int side = ClassSide(cls);
	// A class bound to no side can be constructed from any context; a bound class only from its
	// own side.
	if (side != Side_PlainData && side != outerside)
		ThrowAbortException(VMABORT_OTHER, "Cannot construct %s class %s from %s context", StringFromSide(side),
		    cls->TypeIdent.GetChars(), StringFromSide(outerside));
}

void FScopeBarrier::ValidateCall(PClass *selftype, VMFunction *calledfunc, int outerside)
{
	const int side = ClassSide(selftype);
	if (side != Side_PlainData && side != outerside)
		ThrowAbortException(VMABORT_OTHER, "Cannot call %s function %s from %s context", StringFromSide(side),
		    calledfunc->PrintableName.GetChars(), StringFromSide(outerside));
}
