#pragma once
// Turning a player into another body and back.

class AActor;
class PClassActor;
struct player_t;

// Bits of the morph style that say why a morph ends.
enum
{
	MORPH_UNDOBYTIMEOUT = 0x1000, // the morph's time ran out
};

// Gives player back the body it had before the morph; activator is who
// asks. False when the old body does not fit or the morph stays.
// When the death of a morphed actor undoes the morph: the restored actor,
// its morph style and the dying body's health. False when the morphed body
// stays dead.
bool P_MorphedDeath(AActor *actor, AActor **restored, int *style, int *health);

bool P_UndoPlayerMorph(player_t *activator, player_t *player, int unmorphflag = 0, bool force = false);

// Turns player into a body of morphClass for duration tics (0: the default);
// activator is who asks. True when the player was morphed.
bool P_MorphPlayer(player_t *activator, player_t *player, PClassActor *morphClass, int duration, int style,
	PClassActor *enterFlash, PClassActor *exitFlash);
