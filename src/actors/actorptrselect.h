#pragma once
// Actor pointer selectors: which actor, seen from a starting actor, an
// action or an ACS function works on. A selector combines at most one bit
// of each of three groups; the groups are tried in the order player, actor,
// static, and the first that matches decides.

class AActor;

enum AAPTR
{
	AAPTR_DEFAULT = 0,             // the starting actor itself
	AAPTR_NULL = 0x1,
	AAPTR_TARGET = 0x2,
	AAPTR_MASTER = 0x4,
	AAPTR_TRACER = 0x8,

	AAPTR_PLAYER_GETTARGET = 0x10, // what the player's bullet-slope aim finds
	AAPTR_PLAYER_GETCONVERSATION = 0x20,

	AAPTR_PLAYER1 = 0x40,          // the pawns of players 1 to 8
	AAPTR_PLAYER2 = 0x80,
	AAPTR_PLAYER3 = 0x100,
	AAPTR_PLAYER4 = 0x200,
	AAPTR_PLAYER5 = 0x400,
	AAPTR_PLAYER6 = 0x800,
	AAPTR_PLAYER7 = 0x1000,
	AAPTR_PLAYER8 = 0x2000,

	AAPTR_FRIENDPLAYER = 0x4000,   // the pawn of the actor's one-based FriendPlayer
	AAPTR_GET_LINETARGET = 0x8000, // the same aim as 0x10, for any actor

	AAPTR_PLAYER_SELECTORS = AAPTR_PLAYER_GETTARGET | AAPTR_PLAYER_GETCONVERSATION,
	AAPTR_GENERAL_SELECTORS =
	    AAPTR_TARGET | AAPTR_MASTER | AAPTR_TRACER | AAPTR_FRIENDPLAYER | AAPTR_GET_LINETARGET,
	AAPTR_STATIC_SELECTORS = AAPTR_NULL | AAPTR_PLAYER1 | AAPTR_PLAYER2 | AAPTR_PLAYER3 | AAPTR_PLAYER4 |
	    AAPTR_PLAYER5 | AAPTR_PLAYER6 | AAPTR_PLAYER7 | AAPTR_PLAYER8,
};

// The links ASSIGN_AAPTR stores into, and the checks its flags skip.
enum PTROP
{
	PTROP_UNSAFETARGET = 1,        // keep a target chain that loops
	PTROP_UNSAFEMASTER = 2,        // keep a master chain that loops
	PTROP_NOSAFEGUARDS = PTROP_UNSAFETARGET | PTROP_UNSAFEMASTER,
};

// The actor the selector picks from origin (which may be null), or null.
AActor *COPY_AAPTR(AActor *origin, int selector);
// Stores ptr into toActor's target (2), master (4) or tracer (8); any other
// slot does nothing. A stored target or master that closes a loop is
// cleared again unless flags keep it.
void ASSIGN_AAPTR(AActor *toActor, int toSlot, AActor *ptr, int flags);

// Clears actor's target when the chain of missile targets from it comes
// back to an actor already on it. With preciseMissileCheck an actor is also
// a missile when its class's defaults are.
void VerifyTargetChain(AActor *self, bool preciseMissileCheck = true);
// Clears actor's master when the chain of masters from it loops.
void VerifyMasterChain(AActor *self);
