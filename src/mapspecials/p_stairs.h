#pragma once
// Staircases and donuts: groups of floors that belong together, started by
// one special.

struct line_t;

// The kinds of staircase.
enum EStair
{
	buildUp = 0,
	buildDown = 1,
};

// How a staircase finds and moves its steps, as bits.
enum EStairType
{
	stairUseSpecials = 1, // the next step by sector special, not by lines
	stairSync = 2,        // every step arrives at the same tic
	stairCrush = 4,       // the first step crushes
};

// Builds a staircase from each free sector of the tag (tag 0: the line's
// back sector): every further step one stairsize higher (lower) than the
// last. speed in units a tic; delay the pause between two moves and reset
// the tics after which the steps go back, in tics, 0 for none; igntxt
// follows lines whatever the floor texture. False for speed 0 or when no
// staircase started.
bool EV_BuildStairs(int tag, int type, line_t *line, double stairsize, double speed, int delay, int reset,
    int igntxt, int usespecials);
// Lowers each free sector of the tag as a pillar and raises the ring around
// it to the floor outside the ring. True when a tagged floor was free.
bool EV_DoDonut(int tag, line_t *line, double pillarspeed, double slimespeed);
