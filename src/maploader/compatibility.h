#pragma once
// The per-map compatibility table: known maps that need options of their
// own, found by their digest when they are loaded.

// Compatibility bits the table forces for the current map, whatever the
// console words say; 0 for a map the table does not name.
extern int ii_compatflags;
extern int ii_compatflags2;

// Per-map boolean options the table sets for the current map.
enum
{
	BCOMPATF_NOSLOPEID = 0x200, // Plane_Align lines get no line ID
};
extern int ib_compatflags;

// Reads the table from the game data.
void ParseCompatibility();
