#pragma once
// Sets the "developer" level, which gates the engine's DPrintf messages, for
// the life of one object.

#include "console/g_state.h"

class DeveloperLevel
{
public:
	explicit DeveloperLevel(int level) : Saved(developer) { developer = level; }
	~DeveloperLevel() { developer = Saved; }
	DeveloperLevel(const DeveloperLevel &) = delete;
	DeveloperLevel &operator=(const DeveloperLevel &) = delete;

private:
	int Saved;
};
