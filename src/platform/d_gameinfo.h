#pragma once
// Settings a mod's GAMEINFO gives the start-up code.

// Set by the "nospriterename" key: sprite renaming then applies to the
// sprites of every file, not only the base game's.
extern bool nospriterename;
