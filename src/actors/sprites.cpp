// The sprite table.

#include "actors/sprites.h"

TArray<spritedef_t> sprites;
unsigned NumStdSprites;
