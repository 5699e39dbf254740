#pragma once
// Script classes that tests make once per program and find again by name.

#include <initializer_list>
#include <utility>

#include "actors/info.h"
#include "objects/dobjtype.h"

// A script class under parent with script fields, made once per program.
inline PClassActor *FixedClass(const char *name, PClass *parent,
    std::initializer_list<std::pair<const char *, PType *>> fields = {})
{
	if (PClass *cls = PClass::FindClass(name))
		return static_cast<PClassActor *>(cls);
	PClass *cls = parent->CreateDerivedClass(name, parent->Size);
	for (const auto &field : fields)
		cls->AddField(field.first, field.second);
	cls->InitializeDefaults();
	return static_cast<PClassActor *>(cls);
}
