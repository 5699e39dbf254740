// The reject matrix: which sectors cannot see which.

#include <strings.h>

#include <cstring>

#include "console/c_console.h"
#include "core/files.h"
#include "gameflow/g_level.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_setup.h"

uint8_t *rejectmatrix;

namespace
{

bool AllZero(const uint8_t *data, size_t size)
{
	size_t i = 0;
	for (; i + 8 <= size; i += 8)
	{
		uint64_t word;
		memcpy(&word, data + i, 8);
		if (word != 0)
			return false;
	}
	for (; i < size; i++)
	{
		if (data[i] != 0)
			return false;
	}
	return true;
}

} // namespace

void P_FreeReject()
{
	delete[] rejectmatrix;
	rejectmatrix = nullptr;
}

void P_LoadReject(MapData *map, bool junk)
{
	P_FreeReject();
	const int64_t sectors = level.sectors.Size();
	const int64_t needed = (sectors * sectors + 7) >> 3;
	const bool named = strncasecmp(map->lumps[ML_REJECT].Name, "REJECT", 8) == 0;
	const int64_t size = named && !junk ? map->Size(ML_REJECT) : 0;
	if (size < needed)
	{
		if (size > 0)
		{
			const int64_t missing = needed - size;
			Printf("REJECT is %d byte%s too small.\n", int(missing), missing == 1 ? "" : "s");
		}
		return;
	}
	// A level without sectors has nothing to reject, and an absent slot has
	// no reader to read from.
	if (needed == 0 || map->Reader(ML_REJECT) == nullptr)
		return;
	rejectmatrix = new uint8_t[size_t(needed)]();
	map->Seek(ML_REJECT);
	map->current->Read(rejectmatrix, long(needed));
	if (AllZero(rejectmatrix, size_t(needed)))
		P_FreeReject();
}
