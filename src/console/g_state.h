#pragma once
// The state of the game that the console and its variables consult.

#include "console/c_cvars.h"

enum EGameState : int
{
	InLevel = 0,
	Intermission = 1,
	Finale = 2,
	DemoScreen = 3,
	FullConsole = 4,
	HideConsole = 5,
	Startup = 6,
	TitleLevel = 7,
};

// One of the EGameState values.
extern int gamestate;
extern bool netgame;
// The player slot of this machine's player.
extern int consoleplayer;
// More than one player slot is in use, over the network or in a demo.
extern bool multiplayer;
// The next new game uses multiplayer rules ("coop" or "dm" given to the
// map, open and recordmap commands).
extern bool multiplayernext;
extern bool demoplayback;
extern bool demorecording;
// Level setup precaches textures and sounds only while this is set; demo
// playback of a new game clears it.
extern bool precache;
// Game tics run so far; 35 per second.
extern int gametic;
// The 3D view is shown: set once a level is entered; the automap clears it
// while it covers the view.
extern bool viewactive;

// Developer message level: DPrintf prints only at or below it.
EXTERN_CVAR(Int, developer)
