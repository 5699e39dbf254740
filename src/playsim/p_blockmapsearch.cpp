// Ring searches of the blockmap: the cells around an actor in growing
// square rings, nearest ring first, until a check accepts an actor.

#include <algorithm>

#include "maploader/p_blockmap.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_blockiterators.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_traverse.h"
#include "swrenderer/view/r_viewpoint.h"

namespace
{

struct RoughSearchParams
{
	bool onlyseekable;
	bool frontonly;
	divline_t frontline;
};

AActor *RoughBlockCheck(AActor *mo, int index, void *param)
{
	const auto *info = static_cast<const RoughSearchParams *>(param);
	for (FBlockNode *link = blocklinks[index]; link != nullptr; link = link->nextactor)
	{
		AActor *other = link->actor;
		if (other == nullptr || other == mo)
			continue;
		if (info->onlyseekable && !mo->CanSeek(other))
			continue;
		if (info->frontonly && P_PointOnDivlineSide(other->pos.X, other->pos.Y, &info->frontline) != 0)
			continue;
		if (mo->IsOkayToAttack(other))
			return other;
	}
	return nullptr;
}

} // namespace

AActor *P_BlockmapSearch(AActor *mo, int distance, AActor *(*check)(AActor *, int, void *), void *params)
{
	const int startX = BlockmapColumn(mo->pos.X);
	const int startY = BlockmapRow(mo->pos.Y);
	validcount++;

	if (startX >= 0 && startX < bmapwidth && startY >= 0 && startY < bmapheight)
	{
		if (AActor *target = check(mo, startY * bmapwidth + startX, params))
			return target;
	}

	for (int count = 1; count <= distance; count++)
	{
		// A ring wholly left of or below the grid has no cell in it.
		if (startX + count < 0 || startY + count < 0)
			continue;
		const int minX = std::clamp(startX - count, 0, bmapwidth - 1);
		const int minY = std::clamp(startY - count, 0, bmapheight - 1);
		const int maxX = std::min(startX + count, bmapwidth - 1);
		const int maxY = std::min(startY + count, bmapheight - 1);

		// Each side starts on the corner the side before ended on, so the
		// corners are checked twice (and clamped sides more often).
		for (int x = minX; x <= maxX; x++)
			if (AActor *target = check(mo, minY * bmapwidth + x, params))
				return target;
		for (int y = minY; y <= maxY; y++)
			if (AActor *target = check(mo, y * bmapwidth + maxX, params))
				return target;
		for (int x = maxX; x >= minX; x--)
			if (AActor *target = check(mo, maxY * bmapwidth + x, params))
				return target;
		for (int y = maxY; y > minY; y--)
			if (AActor *target = check(mo, y * bmapwidth + minX, params))
				return target;
	}
	return nullptr;
}

AActor *P_RoughMonsterSearch(AActor *mo, int distance, bool onlyseekable, bool frontonly)
{
	RoughSearchParams info;
	info.onlyseekable = onlyseekable;
	info.frontonly = frontonly;
	info.frontline = divline_t{mo->pos.X, mo->pos.Y, -mo->angle.Sin(), -mo->angle.Cos()};
	return P_BlockmapSearch(mo, distance, RoughBlockCheck, &info);
}
