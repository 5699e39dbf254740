#pragma once
// The play/ui boundary. Script code runs either for the play simulation or
// for the user interface, which must not change the simulation; classes,
// fields and functions may be bound to one side, and every read, write,
// call and object creation across the sides is checked here, at compile
// time and, for values whose class is known only then, at run time.

#include "core/fstring.h"

class PClass;
class VMFunction;

struct FScopeBarrier
{
	// The sides of code: plain data, ui, play, and the two that take the
	// side of their caller or allow both.
	enum Side
	{
		Side_PlainData = 0,
		Side_UI = 1,
		Side_Play = 2,
		Side_Virtual = 3,
		Side_Clear = 4,
	};

	bool Callable = true;
	bool Readable = true;
	bool Writable = true;
	FString CallError;
	FString ReadError;
	FString WriteError;
	int SideFrom = -1; // the accessing code's side
	int SideLast = -1; // the side of the last member of the access chain

	FScopeBarrier() = default;
	FScopeBarrier(int flags1, int flags2, const char *name) { AddFlags(flags1, flags2, name); }

	// Adds one member to the access chain; a null name applies the rules
	// without building messages.
	void AddFlags(int flags1, int flags2, const char *name);

	static int SideFromFlags(int flags);
	static int SideFromObjectFlags(int flags);
	static int FlagsFromSide(int side);
	static int ObjectFlagsFromSide(int side);
	static int ChangeSideInFlags(int flags, int side);
	static int ChangeSideInObjectFlags(int flags, int side);
	static const char *StringFromSide(int side);

	// The run-time checks of the interpreter: they abort the script when
	// code of the side may not create the class or call through it.
	static void ValidateNew(PClass *cls, int outerside);
	static void ValidateCall(PClass *selftype, VMFunction *calledfunc, int outerside);
};
