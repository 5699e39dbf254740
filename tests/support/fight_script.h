#pragma once
// The test game's fourth map played through by the console's buttons at
// fixed tics: the weapon, both monsters, the pickups, the locked door and
// its key, the secret and the exit switch. Program tests run it from a
// configuration file and follow its steps by the marks it prints.

#include <string>

// The games' random numbers start from this seed, so a run plays alike each
// time; a demo carries its seed for its playback.
inline constexpr const char *FightSeed = "3";

// The run as console lines, its centre messages logged to the file. Each
// step prints its mark ("FightStepArmed", "FightStepFought",
// "FightStepRefused", "FightStepFinal") and the player then stands still
// for a while; the last step prints the level's counts ("printstats",
// "countitems") and presses the exit switch 70 tics later.
std::string FightScript(const std::string &logfile);

// What the output holds after the marker, up to the next step's mark.
std::string FightSection(const std::string &text, const std::string &marker);
