#pragma once
// The bot manager.

#include "objects/dobject.h"

class AActor;

class FCajunMaster
{
public:
	// Actors the bots aim at and move by.
	TGCPtr<AActor> firstthing;
	TGCPtr<AActor> body1;
	TGCPtr<AActor> body2;
};

extern FCajunMaster bglobal;

// Per-tic counter and timer (seconds) of the bot code.
extern int BotWTG;
extern double BotSupportCycles;

// Applies the built-in weapon hints of the bots to the weapon classes;
// while the actor classes are built.
void InitBotStuff();
