#pragma once
// Turning a player or a monster into another body and back.

class AActor;
class AInventory;
class AMorphedMonster;
class PClassActor;
struct player_t;

// Bits of the morph style: how a morph may end and what it carries over.
enum
{
	MRF_ADDSTAMINA = 0x1,
	MRF_FULLHEALTH = 0x2,
	MRF_UNDOBYTOMEOFPOWER = 0x4,
	MRF_UNDOBYCHAOSDEVICE = 0x8,
	MRF_FAILNOTELEFRAG = 0x10,
	MRF_FAILNOLAUGH = 0x20,
	MRF_WHENINVULNERABLE = 0x40,
	MRF_LOSEACTUALWEAPON = 0x80,
	MRF_NEWTIDBEHAVIOUR = 0x100,
	MRF_UNDOBYDEATH = 0x200,
	MRF_UNDOBYDEATHFORCED = 0x400,
	MRF_UNDOBYDEATHSAVES = 0x800,
	MORPH_UNDOBYTIMEOUT = 0x1000, // the morph's time ran out
	MRF_UNDOALWAYS = 0x2000,
	MRF_TRANSFERTRANSLATION = 0x4000,
};

// Tics a morph lasts when no duration is given.
constexpr int MORPHTICS = 1400;

// When the death of a morphed actor undoes the morph: the restored actor,
// its morph style and the dying body's health. False when the morphed body
// stays dead.
bool P_MorphedDeath(AActor *actor, AActor **restored, int *style, int *health);

// Gives player back the body it had before the morph; activator is who
// asks (null: nobody). False when the old body does not fit or the morph
// stays.
bool P_UndoPlayerMorph(player_t *activator, player_t *player, int unmorphflag = 0, bool force = false);

// Turns player into a body of morphClass for duration tics (0: the default);
// activator is who asks (null: nobody). True when the player was morphed.
bool P_MorphPlayer(player_t *activator, player_t *player, PClassActor *morphClass, int duration, int style,
	PClassActor *enterFlash, PClassActor *exitFlash);

// Hides the monster and puts a body of morphClass (a kind of
// AMorphedMonster) in its place for duration tics (0: the default) and a
// little more. True when it was morphed.
bool P_MorphMonster(AActor *actor, PClassActor *morphClass, int duration, int style, PClassActor *enterFlash,
	PClassActor *exitFlash);
// Brings the hidden monster back in the morphed body's place (unless force,
// only where it fits). True when it came back.
bool P_UndoMonsterMorph(AMorphedMonster *beast, bool force = false);
// Ends the morph once its time has come; true when the monster came back
// (and the morphed body is gone).
bool P_UpdateMorphedMonster(AMorphedMonster *beast);

// Ends, or starts, the effects of every powerup of the inventory chain from
// item on: powerups move between the bodies of a morph.
void EndAllPowerupEffects(AInventory *item);
void InitAllPowerupEffects(AInventory *item);
