#pragma once
// Reverb environments: the acoustics a sound zone gives the sounds heard in
// it. An environment is known by its 16-bit ID, two bytes as 0xHHLL.

#include <cstdint>

class ReverbContainer
{
public:
	ReverbContainer *Next = nullptr; // the list is sorted by ID
	const char *Name = nullptr;
	uint16_t ID = 0;
	bool Builtin = false;
};

// The head of the sorted list of every known environment.
extern ReverbContainer *Environments;
// The built-in environments; entry 0 (no reverb) is the fallback.
extern ReverbContainer *DefaultEnvironments[];

// The environment with that ID, null when there is none.
ReverbContainer *S_FindEnvironment(int id);
// The environment of that name (any case), null when there is none. Until
// the reverb definitions are read, only the list's own entries are known.
ReverbContainer *S_FindEnvironment(const char *name);
