#pragma once
// Turning a player into another body and back.

struct player_t;

// Bits of the morph style that say why a morph ends.
enum
{
	MORPH_UNDOBYTIMEOUT = 0x1000, // the morph's time ran out
};

// Gives player back the body it had before the morph; activator is who
// asks. False when the old body does not fit or the morph stays.
bool P_UndoPlayerMorph(player_t *activator, player_t *player, int unmorphflag = 0, bool force = false);
