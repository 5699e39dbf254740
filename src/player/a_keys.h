#pragma once
// Lock definitions and the messages of locked doors.

// Reads the lock definitions; start-up.
void P_InitKeyMessages();
// Frees them; shutdown.
void P_DeinitKeyMessages();

class AActor;

// Whether the actor holds what the lock asks; remote says the lock is not
// on the door itself, for the message. Until locks are read, the call is
// recorded in StandInLog and answers PlayerStandIn.KeysFit.
bool P_CheckKeys(AActor *owner, int keynum, bool remote, bool quiet = false);
