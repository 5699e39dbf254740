// Poison doses and the end of a morph do not exist yet: their least
// versions record each call in StandInLog (without the player records,
// which the combat code does not see) and change nothing.

#include "combat/p_interaction.h"
#include "combat/p_morph.h"
#include "playsim/standinlog.h"

void P_PoisonDamage(player_t *, AActor *source, int damage, bool playPainSound)
{
	StandInLog.Record("P_PoisonDamage", source, damage, playPainSound);
}

bool P_UndoPlayerMorph(player_t *, player_t *, int unmorphflag, bool force)
{
	StandInLog.Record("P_UndoPlayerMorph", unmorphflag, force);
	return false;
}
