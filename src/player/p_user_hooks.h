#pragma once
// What a player's thinking and its prediction ask of the game flow, the
// network and the renderer: the game state and the level, the network's tic
// counters, command ring and debug file, and the renderer's skins and view
// interpolation. The program fills every entry at start-up
// (D_FillInterfaces); none is optional, and P_CheckHooks stops a program
// that lacks one.

#include <cstdio>

#include "core/vectors.h"

struct player_t;
struct ticcmd_t;

struct FPlayerThinkHooks
{
	// Game flow.
	int (*GameTic)() = nullptr;
	bool (*TitleLevel)() = nullptr;        // the game state is the title level
	bool (*NetGame)() = nullptr;
	bool (*Multiplayer)() = nullptr;
	bool (*DemoPlayback)() = nullptr;
	bool (*AlwaysApplyDMFlags)() = nullptr;
	uint32_t (*LevelFlags)() = nullptr;
	uint32_t (*LevelFlags2)() = nullptr;
	double (*AirControl)() = nullptr;
	bool (*CrouchingAllowed)() = nullptr;
	bool (*JumpingAllowed)() = nullptr;
	bool (*FreelookAllowed)() = nullptr;
	// The music the map definition gives a music-change number; null none.
	const char *(*ChangedMusic)(int number) = nullptr;
	// Forgets the view pitch the input code has built up for the console
	// player.
	void (*ClearLocalViewPitch)() = nullptr;
	// The network.
	FILE *(*DebugFile)() = nullptr;
	int (*MakeTic)() = nullptr;
	int (*TicDup)() = nullptr;
	const ticcmd_t *(*LocalCmd)(int tic) = nullptr;
	// The renderer: a skin's scale, sprite and crouch sprite (false for a
	// skin that does not exist), and the view interpolation.
	bool (*SkinSprites)(int skin, DVector2 *scale, int *sprite, int *crouchsprite) = nullptr;
	bool (*ViewInterpolationSuppressed)() = nullptr;
	void (*RebuildViewInterpolation)(player_t *player) = nullptr;
};
extern FPlayerThinkHooks PlayerThinkHooks;
