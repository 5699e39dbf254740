#pragma once
// The generic cheats of net command 10, by number.

struct player_t;

enum ECheatCommand
{
	CHT_GOD = 0,
	CHT_NOCLIP = 1,
	CHT_NOTARGET = 2,
	CHT_IDDQD = 18,       // god mode with the god-mode health
	CHT_CHASECAM = 20,
	CHT_FLY = 21,
	CHT_MORPH = 22,
	CHT_POWER = 23,
	CHT_ANUBIS = 31,
	CHT_RESURRECT = 35,
	CHT_CLEARFROZENPROPS = 36,
	CHT_BUDDHA = 49,
	CHT_NOCLIP2 = 50,
	CHT_BUDDHA2 = 51,
	CHT_GOD2 = 52,
};

// Applies one cheat to a player.
void cht_DoCheat(player_t *player, int cheat);

struct event_t;
// Feeds one input event to the typed cheat sequences; true when it was
// taken. Until the sequences exist, the least version records the event's
// type in StandInLog and takes nothing.
bool ST_Responder(event_t *ev);

class FString;
class PClassActor;
// The cheats that carry arguments, run by their net commands. Until they
// exist, the calls are recorded in StandInLog.
void cht_Give(player_t *player, const char *item, int amount = 1);
void cht_Take(player_t *player, const char *item, int amount = 1);
void cht_Suicide(player_t *player);
// The message to show the player; empty when the morph failed.
FString cht_Morph(player_t *player, PClassActor *morphclass, bool quickundo);
void cht_DoMDK(player_t *player, const char *mod);
