#pragma once
// Line specials: the numbered actions that map lines, things and scripts run.

#include <cstdint>

// A special that scripts and the console may name.
struct FLineSpecial
{
	const char *name;
	int32_t number;
	int8_t min_args;   // -1: only a map line may carry the special
	int8_t max_args;
	uint8_t map_args;
};

// The number of the special of that name (any case), with its least and
// most argument counts for a call by name when the pointers are given; 0
// when the name is no special.
int P_FindLineSpecial(const char *string, int *min_args = nullptr, int *max_args = nullptr);

// Fills the spawn-number tables from the map definitions.
void InitSpawnablesFromMapinfo();
