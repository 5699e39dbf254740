#pragma once
// What the spawning actions share: the set-up of a spawned actor and the
// walk up a missile's target chain to whoever fired it.

class AActor;

// Flags of PrepareSpawnedItem, as A_SpawnItemEx takes them.
enum ESpawnItemFlags
{
	SIXF_TRANSFERTRANSLATION = 0x1,
	SIXF_ABSOLUTEPOSITION = 0x2,
	SIXF_ABSOLUTEANGLE = 0x4,
	SIXF_ABSOLUTEVELOCITY = 0x8,
	SIXF_SETMASTER = 0x10,
	SIXF_NOCHECKPOSITION = 0x20,
	SIXF_TELEFRAG = 0x40,
	SIXF_TRANSFERAMBUSHFLAG = 0x100,
	SIXF_TRANSFERPITCH = 0x200,
	SIXF_TRANSFERPOINTERS = 0x400,
	SIXF_USEBLOODCOLOR = 0x800,
	SIXF_CLEARCALLERTID = 0x1000,
	SIXF_MULTIPLYSPEED = 0x2000,
	SIXF_TRANSFERSCALE = 0x4000,
	SIXF_TRANSFERSPECIAL = 0x8000,
	SIXF_CLEARCALLERSPECIAL = 0x10000,
	SIXF_TRANSFERSTENCILCOL = 0x20000,
	SIXF_TRANSFERALPHA = 0x40000,
	SIXF_TRANSFERRENDERSTYLE = 0x80000,
	SIXF_SETTARGET = 0x100000,
	SIXF_SETTRACER = 0x200000,
	SIXF_NOPOINTERS = 0x400000,
	SIXF_ORIGINATOR = 0x800000,
	SIXF_TRANSFERSPRITEFRAME = 0x1000000,
	SIXF_TRANSFERROLL = 0x2000000,
	SIXF_ISTARGET = 0x4000000,
	SIXF_ISMASTER = 0x8000000,
	SIXF_ISTRACER = 0x10000000,
};

// Gives the spawn what the flags take from its spawner; false when there is
// no spawn, or when a monster spawn did not fit and was removed.
bool PrepareSpawnedItem(AActor *spawner, AActor *spawn, int flags);

// Whether the actor counts as a missile: by its flag, or with byclass also
// by its class's defaults.
bool IsMissile(AActor *actor, bool byclass);

// Walks from start along target while the current actor is a missile (see
// IsMissile) with a target, and returns where the walk stopped. Scripts can
// link missiles into a loop; a walk that would return to an actor already
// walked stops at the last new one and sets looped.
AActor *WalkMissileOwners(AActor *start, bool byclass, bool &looped);
