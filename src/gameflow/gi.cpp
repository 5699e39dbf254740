#include "gameflow/gi.h"

gameinfo_t gameinfo;

const char *GameNames[17] = {
	nullptr, "Yelk", "Valtrin", nullptr, "Orsek", nullptr, nullptr, nullptr,
	"Calvur", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	"Quon",
};
