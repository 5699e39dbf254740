#pragma once
// Sets a class's defaults property by property the way both script front
// ends do it, without any script text: the record found by name, the cells
// laid out count first, the handler called on the class's defaults.

#include <initializer_list>

#include "scripting/frontends/thingdef_properties.h"

class AActor;

// Cells of one argument.
inline FPropParam PropInt(int i)
{
	FPropParam p;
	p.i = i;
	return p;
}
inline FPropParam PropFloat(double d)
{
	FPropParam p;
	p.d = d;
	return p;
}
inline FPropParam PropString(const char *s)
{
	FPropParam p;
	p.s = s;
	return p;
}

// The class's default actor.
AActor *ClassDefaults(PClassActor *cls);

// Calls the named property's handler on cls with the cells; a bag that is
// not given is made for the call with cls as its class. The handler's
// errors pass on; an unknown property fails the test.
void SetProperty(PClassActor *cls, const char *name, std::initializer_list<FPropParam> cells, Baggage *bag = nullptr);
