/*
 * Drives property handlers directly: it finds the record by name, builds the cell array with the
 * argument count first, and calls the handler on the class's default instance.
 */
#include "support/property_dispatch.h"

#include <gtest/gtest.h>
#include <vector>

#include "scripting/vm/thingdef.h"

AActor *ClassDefaults(PClassActor *cls)
{
	return reinterpret_cast<AActor *>(cls->DefaultInstance);
}

void SetProperty(PClassActor *cls, const char *name, std::initializer_list<FPropParam> cells, Baggage *bag)
{
	const FPropertyInfo *prop = FindProperty(name);
	ASSERT_NE(prop, nullptr) << name;
	std::vector<FPropParam> params;
	// Cell 0 holds the argument count, so two cells a and b give {2, a, b}.
	params.push_back(PropInt(int(cells.size())));
	params.insert(params.end(), cells.begin(), cells.end());
	Baggage own;
	if (bag == nullptr)
	{
		own.DefinedClass = cls;
		bag = &own;
	}
	prop->Handler(ClassDefaults(cls), cls, *bag, params.data());
}
