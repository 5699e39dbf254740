// The least versions of the cheats that carry arguments, and of the typed
// cheat input: they record the call, with the player's pawn or the event's
// type, and change nothing.

#include "player/m_cheat.h"

#include "actors/info.h"
#include "core/fstring.h"
#include "platform/d_event.h"
#include "player/d_player.h"
#include "playsim/standinlog.h"

void cht_Give(player_t *player, const char *item, int amount)
{
	StandInLog.Record("cht_Give", player->mo.Get(), item, amount);
}

void cht_Take(player_t *player, const char *item, int amount)
{
	StandInLog.Record("cht_Take", player->mo.Get(), item, amount);
}

void cht_Suicide(player_t *player)
{
	StandInLog.Record("cht_Suicide", player->mo.Get());
}

FString cht_Morph(player_t *player, PClassActor *morphclass, bool quickundo)
{
	StandInLog.Record("cht_Morph", player->mo.Get(), static_cast<const PClass *>(morphclass), quickundo);
	return FString();
}

void cht_DoMDK(player_t *player, const char *mod)
{
	StandInLog.Record("cht_DoMDK", player->mo.Get(), mod);
}

bool ST_Responder(event_t *ev)
{
	StandInLog.Record("ST_Responder", int(ev->type));
	return false;
}
