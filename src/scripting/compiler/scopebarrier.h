#pragma once
// The play/ui boundary checked when scripts call through objects and
// create them. For now every call and creation is allowed.

class PClass;
class VMFunction;

struct FScopeBarrier
{
	static void ValidateNew(PClass *cls, int outerside);
	static void ValidateCall(PClass *selftype, VMFunction *calledfunc, int outerside);
};
