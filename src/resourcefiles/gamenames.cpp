/*
 * Maps a game type to its name through a 17-entry table, giving null for unnamed or out-of-range
 * types.
 */
#include "resourcefiles/gamenames.h"

#include <iterator>

const char *GameNames[17] = {
	nullptr, "Yelk", "Valtrin", nullptr, "Orsek", nullptr, nullptr, nullptr,
	"Calvur", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	"Quon",
};

const char *GameTypeName(int type)
{
	if (type < 0 || unsigned(type) >= std::size(GameNames))
		return nullptr;
	return GameNames[type];
}
