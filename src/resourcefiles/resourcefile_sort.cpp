// Sorting and filter folders of path-based archives.

#include "resourcefiles/resourcefile_sort.h"

#include <strings.h>

#include <cstring>
#include <utility>

#include "core/foundationimports.h"
#include "platform/d_lumpfilter.h"
#include "resourcefiles/gamenames.h"

namespace
{

// Filters shared by several games, applied before the game's own folder
// "game-<name>" so that the more specific folder wins.
struct FSharedGameFilter
{
	int GameTypes;
	const char *Name;
};

constexpr FSharedGameFilter SharedGameFilters[] = {
	{ 2 | 4, "game-Sorle" },
	{ 1 | 8 | 16, "game-YelkCalvurQuon" },
	{ 1 | 16, "game-YelkQuon" },
};

} // namespace

int lumpcmp(const FResourceLump *a, const FResourceLump *b)
{
	return strcasecmp(a->PathName.GetChars(), b->PathName.GetChars());
}

void MoveLumpBase(FResourceLump &to, FResourceLump &from) noexcept
{
	if (&to == &from)
		return;
	if (to.CacheData != nullptr && to.CacheRefs >= 0)
		delete[] to.CacheData;

	to.Size = from.Size;
	to.PathName = std::move(from.PathName);
	memcpy(to.ShortName, from.ShortName, sizeof(to.ShortName));
	to.Flags = from.Flags;
	to.CacheRefs = from.CacheRefs;
	to.CacheData = from.CacheData;
	to.OwnerFile = from.OwnerFile;
	to.LinkedTex = from.LinkedTex;
	to.Space = from.Space;

	from.CacheData = nullptr;
	from.CacheRefs = 0;
}

void PostProcessArchive(const FLumpArrayRef &lumps)
{
	lumps.SortByPath();

	unsigned max = lumps.Size();
	max -= FilterLumpsByGameType(*FoundationImports.GameInfo.GameType, lumps, max);

	// "alpha.beta.gamma." filters by alpha, then alpha.beta, then
	// alpha.beta.gamma: the longer name is applied later and wins.
	const FString &filter = LumpFilterIWAD;
	for (long dot = filter.IndexOf('.'); dot >= 0; dot = filter.IndexOf('.', dot + 1))
	{
		if (dot > 0)
			max -= FilterLumps(filter.Left(size_t(dot)), lumps, max);
	}

	JunkLeftoverFilters(lumps, max);
}

int FilterLumpsByGameType(int gametype, const FLumpArrayRef &lumps, unsigned max)
{
	if (gametype == 0)
		return 0;

	int count = 0;
	for (const FSharedGameFilter &filter : SharedGameFilters)
	{
		if (gametype & filter.GameTypes)
			count += FilterLumps(filter.Name, lumps, max - count);
	}
	// A type outside the table names no game and has no folder of its own.
	if (const char *game = GameTypeName(gametype))
		count += FilterLumps(FString("game-") + game, lumps, max - count);
	return count;
}

int FilterLumps(const FString &filtername, const FLumpArrayRef &lumps, unsigned max)
{
	if (filtername.IsEmpty())
		return 0;

	FString prefix = "filter/" + filtername + "/";
	unsigned start, end;
	if (!FindPrefixRange(prefix, lumps, max, start, end))
		return 0;

	for (unsigned i = start; i < end; i++)
	{
		FResourceLump &lump = lumps[i];
		lump.LumpNameSetup(lump.PathName.Mid(prefix.Len()));
	}
	// The lump directory lets later lumps win, so the filtered lumps go
	// behind everything, also behind those of earlier filters.
	if (end < lumps.Size())
		lumps.MoveToEnd(start, end);
	return int(end - start);
}

void JunkLeftoverFilters(const FLumpArrayRef &lumps, unsigned max)
{
	unsigned start, end;
	if (!FindPrefixRange("filter/", lumps, max, start, end))
		return;
	for (unsigned i = start; i < end; i++)
	{
		FResourceLump &lump = lumps[i];
		lump.PathName = "";
		lump.ShortName[0] = '\0';
		lump.Space = NAMESPACE_HIDDEN;
	}
}

bool FindPrefixRange(const FString &prefix, const FLumpArrayRef &lumps, unsigned max, unsigned &start, unsigned &end)
{
	start = end = 0;
	size_t length = prefix.Len();
	auto compare = [&](unsigned index) { return strncasecmp(lumps[index].PathName.GetChars(), prefix.GetChars(), length); };

	// Any match first; the first and the last match lie on either side of it.
	unsigned low = 0, high = max, found = max;
	while (low < high)
	{
		unsigned mid = low + (high - low) / 2;
		int c = compare(mid);
		if (c == 0)
		{
			found = mid;
			break;
		}
		if (c < 0)
			low = mid + 1;
		else
			high = mid;
	}
	if (found == max)
		return false;

	low = 0;
	high = found;
	while (low < high)
	{
		unsigned mid = low + (high - low) / 2;
		if (compare(mid) < 0)
			low = mid + 1;
		else
			high = mid;
	}
	start = low;

	low = found + 1;
	high = max;
	while (low < high)
	{
		unsigned mid = low + (high - low) / 2;
		if (compare(mid) > 0)
			high = mid;
		else
			low = mid + 1;
	}
	end = low;
	return true;
}
