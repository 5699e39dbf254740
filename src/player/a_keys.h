#pragma once
// Locks and keys: the lock definitions of the LOCKDEFS lumps, the key check
// of locked doors and switches with its message, and the automap colours of
// locks and keys.

class AActor;
class AInventory;
class PClass;

// Clears the locks and reads every LOCKDEFS lump in lump order; start-up,
// or the first key check.
void P_InitKeyMessages();
// Frees the locks and the key numbers; shutdown.
void P_DeinitKeyMessages();

// Whether the actor holds what lock asks (numbers outside 1 to 255 pass);
// remote says the lock is not on the door itself, for the message. A refusal
// is told only to the console player viewing from the actor.
bool P_CheckKeys(AActor *owner, int lock, bool remote);

// The automap colour of the lock, 0xRRGGBB, or -1 when the number has no
// lock or the lock no colour.
int P_GetMapColorForLock(int lock);
// The colour of the first lock the key item opens (-1 when that lock has
// none), or -1 when it opens none.
int P_GetMapColorForKey(AInventory *key);

// The number LOCKDEFS gave the key class, 0 for a key known by its species
// or a class that is no key.
int P_GetKeyNumber(PClass *cls);
