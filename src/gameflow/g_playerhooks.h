#pragma once
// What putting players into the level and taking them out asks of the
// script interpreter and of the renderer's player skins. The program fills
// every entry at start-up (D_FillInterfaces); none is optional, and
// G_CheckHooks stops a program that lacks one.

#include <cstdint>

#include "core/vectors.h"

class AActor;

struct FPlayerFlowHooks
{
	// The script interpreter: stop every script the actor started; start
	// every script of the type with the activator and one argument.
	void (*StopMyScripts)(AActor *actor) = nullptr;
	void (*StartTypedScripts)(uint16_t type, AActor *activator, bool always, int arg1) = nullptr;
	// The renderer's player skins: the scale of the skin, false for a skin
	// that does not exist.
	bool (*SkinScale)(int skin, DVector2 *scale) = nullptr;
};
inline FPlayerFlowHooks PlayerFlowHooks;
