// The script natives of morphing: the player record's morph and its undo.

#include "actors/actions/actionargs.h"
#include "combat/p_morph.h"
#include "playsim/actor.h"

// bool MorphPlayer(PlayerInfo activator, class<PlayerPawn> spawntype, int duration, int style,
//     class<Actor> enter_flash, class<Actor> exit_flash), of the player to morph.
int _PlayerInfo_MorphPlayer(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *player = static_cast<player_t *>(VMReadPointer(params, defaults, numparams, 0));
	auto *activator = static_cast<player_t *>(VMReadPointer(params, defaults, numparams, 1));
	auto *spawntype = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 2));
	const int duration = VMReadInt(params, defaults, numparams, 3);
	const int style = VMReadInt(params, defaults, numparams, 4);
	auto *enterFlash = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 5));
	auto *exitFlash = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 6));
	return ReturnInt(rets, numrets, P_MorphPlayer(activator, player, spawntype, duration, style, enterFlash, exitFlash));
}

// bool UndoPlayerMorph(PlayerInfo player, int unmorphflag, bool force), asked by
// the record itself.
int _PlayerInfo_UndoPlayerMorph(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *activator = static_cast<player_t *>(VMReadPointer(params, defaults, numparams, 0));
	auto *player = static_cast<player_t *>(VMReadPointer(params, defaults, numparams, 1));
	if (player == nullptr)
		NullParam("\"player\"");
	const int unmorphflag = VMReadInt(params, defaults, numparams, 2);
	const bool force = VMReadInt(params, defaults, numparams, 3) != 0;
	return ReturnInt(rets, numrets, P_UndoPlayerMorph(activator, player, unmorphflag, force));
}

REGISTER_ACTION_NATIVE(_PlayerInfo, MorphPlayer);
REGISTER_ACTION_NATIVE(_PlayerInfo, UndoPlayerMorph);
