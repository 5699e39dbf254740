#pragma once
// A savegame of the test game's machinery map as the real program writes
// it: the player walks the corridor whose lines set the door, the lift, the
// polyobject and the light going, finds the secret at its end (whose
// message stays on the screen), and "save" is typed at the console while
// all of them are still running.

#include <string>

// The level's entry in such a save.
constexpr const char *MachinerySaveLevelEntry = "map05.map.json";

// Writes the save to the file; empty on success, else what went wrong with
// the program's output.
std::string WriteMachinerySave(const std::string &file);
