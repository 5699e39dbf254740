// The end of a morph does not exist yet: its least version records each
// call in StandInLog (without the player records, which the combat code
// does not see) and changes nothing.

#include "combat/p_morph.h"
#include "playsim/standinlog.h"

bool P_UndoPlayerMorph(player_t *, player_t *, int unmorphflag, bool force)
{
	StandInLog.Record("P_UndoPlayerMorph", unmorphflag, force);
	return false;
}

// No morph is ever undone by a death yet: the morphed body stays dead.
bool P_MorphedDeath(AActor *, AActor **, int *, int *)
{
	return false;
}

// No body can be taken yet: every morph is refused.
bool P_MorphPlayer(player_t *, player_t *, PClassActor *, int duration, int style, PClassActor *, PClassActor *)
{
	StandInLog.Record("P_MorphPlayer", duration, style);
	return false;
}
