#include "support/fight_script.h"

#include "support/playable_window.h"

// The run, in tics after the level starts: the player runs facing east the
// whole way, reaches the side rooms by stepping sideways, and every move
// ends against a wall or a door. A demo's playback runs the same lines,
// whose buttons then do nothing.
std::string FightScript(const std::string &logfile)
{
	// The command line's later commands wait for these lines, the window's
	// sign that the level has run a second among them: it is given here.
	// The mouse stays out: the pointer's moves in the window would turn the
	// player by what the X server happens to send. The run button is held
	// from the level's start, which lets go of every button.
	return "logfile " + logfile + "\n"
	       "use_mouse 0\n"
	       "wait 35\n"
	       "echo " + std::string(FPlayableWindow::ReadyText) + "\n"
	       "+speed\n"
	       // Over the weapon to the first door, the weapon raised.
	       "+forward\nwait 10\n-forward\n"
	       "echo FightStepArmed\nwait 60\n"
	       // Open it and shoot down the corridor: the walking monster comes
	       // first, then the one in the hall.
	       "+use\nwait 2\n-use\nwait 10\n"
	       "+attack\nwait 90\n-attack\nwait 20\n"
	       "echo FightStepFought\nprintstats\nwait 60\n"
	       // Over the pickups to the locked door, which refuses.
	       "+forward\nwait 40\n-forward\nwait 5\n"
	       "+use\nwait 2\n-use\nwait 5\n"
	       "echo FightStepRefused\ncurrentpos\n"
	       // South over the passage's burning floor to the key room's far
	       // wall, the key on the way; north again to the hall's north wall,
	       // where the door opens now.
	       "+moveright\nwait 25\n-moveright\nwait 5\n"
	       "+moveleft\nwait 35\n-moveleft\nwait 5\n"
	       "+use\nwait 2\n-use\nwait 20\n"
	       // Through it along the secret strip to the exit switch.
	       "+forward\nwait 15\n-forward\nwait 10\n"
	       "echo FightStepFinal\ncurrentpos\nprintstats\ncountitems\nwait 70\n"
	       "+use\nwait 2\n-use\n";
}

std::string FightSection(const std::string &text, const std::string &marker)
{
	const size_t at = text.find(marker);
	if (at == std::string::npos)
		return "";
	const size_t next = text.find("FightStep", at + marker.size());
	return text.substr(at, next == std::string::npos ? std::string::npos : next - at);
}
