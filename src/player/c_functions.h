#pragma once
// Actor reports shared by the console's information commands and the
// inventory commands.

class AActor;
struct FTranslatedLineTarget;

// "Player=<name>, " for a player's actor, then its class and health; with
// verbose, the actor's further details.
void C_PrintInfo(AActor *target, bool verbose);
// Aims from the console player's actor along its angle; with nonshootable,
// actors that cannot be shot are found too. The actor found is in t.
void C_AimLine(FTranslatedLineTarget *t, bool nonshootable);
// Lists the actor's inventory chain.
void C_PrintInv(AActor *target);
