#pragma once
// Player translations: the skin's colour range recoloured in the player's
// colour or in a colour set of the player class, by the game's own ramps.

struct FPlayerColorSet;
struct FPlayerSkin;
struct FRemapTable;

// Rebuilds the player slot's three tables (kinds 1, 2 and 9) from its user
// information.
void R_BuildPlayerTranslation(int player);
// Fills one table for a packed RGB colour, an optional colour set and a skin.
void R_GetPlayerTranslation(int color, const FPlayerColorSet *colorset, FPlayerSkin *skin, FRemapTable *table);
// The common procedure: hue, saturation and value 0 to 1; the second and
// pillar tables are optional.
void FillPlayerTranslation(float h, float s, float v, const FPlayerColorSet *colorset, FPlayerSkin *skin,
    FRemapTable *table, FRemapTable *alttable, FRemapTable *pillartable);
