#pragma once
// The one set of flags that fields, function variants, their arguments and
// script functions share. The script compiler sets them; the type system,
// the savegame code and the script machine read them.

#include <cstdint>

enum EVarFlags : uint32_t
{
	VFLAG_Optional = 0x1,           // argument with a default
	VFLAG_Method = 0x2,             // has a self argument
	VFLAG_Action = 0x4,             // action function: self, invoker and state
	VFLAG_Native = 0x8,             // belongs to the engine's own layout or code
	VFLAG_ReadOnly = 0x10,
	VFLAG_Private = 0x20,
	VFLAG_Protected = 0x40,
	VFLAG_Deprecated = 0x80,        // SinceVersion is the deprecating version
	VFLAG_Virtual = 0x100,
	VFLAG_Final = 0x200,
	// 0x400 is unused.
	VFLAG_Out = 0x800,
	VFLAG_Implicit = 0x1000,
	VFLAG_Static = 0x2000,          // a global variable
	VFLAG_Internal = 0x4000,        // internal access
	VFLAG_Override = 0x8000,
	VFLAG_Ref = 0x10000,
	VFLAG_Transient = 0x20000,      // never saved
	VFLAG_Meta = 0x40000,           // lives in the class metadata block
	VFLAG_VarArg = 0x80000,
	VFLAG_UI = 0x100000,
	VFLAG_Play = 0x200000,
	VFLAG_VirtualScope = 0x400000,
	VFLAG_ClearScope = 0x800000,
};
