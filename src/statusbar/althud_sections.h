#pragma once
// The parts of the alternative HUD's frame, drawn in the order DrawHUD
// calls them; each reads the virtual screen DrawHUD has set.

struct player_t;
class FFont;

// Text of the canvas's proportional drawing on the virtual screen.
void HudDrawText(FFont *font, int color, int x, int y, const char *text, double alpha);
// The colour of a value against its red, yellow and green thresholds.
int HudLevelColor(int value, int red, int yellow, int green);
// The map, the level and the coordinates in the top right corner.
void HudDrawMapInfo(player_t *player);

// The keys at the bottom right; the row the next section starts on.
int HudDrawKeys(player_t *player);
// The ammunition list upwards from y; the row after it.
int HudDrawAmmo(player_t *player, int y);
// The weapon icons upwards from y.
void HudDrawWeapons(player_t *player, int y);
// The inventory bar at the bottom centre.
void HudDrawInventory(player_t *player);
