#include "network/b_bot.h"

#include <cstring>

#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"
#include "core/standinlog.h"

IMPLEMENT_CLASS(DBot, false, true)
IMPLEMENT_POINTERS_START(DBot)
IMPLEMENT_POINTER(dest)
IMPLEMENT_POINTER(prev)
IMPLEMENT_POINTER(enemy)
IMPLEMENT_POINTERS_END

FCajunMaster bglobal;

CVAR(Bool, bot_observer, false, 0)

int BotWTG;
double BotThinkCycles;
double BotSupportCycles;

DBot::DBot() : DThinker(STAT_BOT)
{
}

void DBot::OnDestroy()
{
	if (player != nullptr && player->Bot == this)
		player->Bot = nullptr;
	Super::OnDestroy();
}

bool FCajunMaster::IsDangerous(sector_t *sec)
{
	return sec->damageamount > 0;
}

void FCajunMaster::BotTick(AActor *actor)
{
	StandInRecord("FCajunMaster::BotTick", actor);
}

bool FCajunMaster::TryAddBot(uint8_t **stream, int player)
{
	const int botshift = *(*stream)++;
	const char *info = reinterpret_cast<const char *>(*stream);
	*stream += strlen(info) + 1;
	*stream += 4; // skill
	StandInRecord("FCajunMaster::TryAddBot", botshift, info, player);
	return false;
}

void FCajunMaster::Main()
{
	StandInRecord("FCajunMaster::Main");
}

void FCajunMaster::Init()
{
	StandInRecord("FCajunMaster::Init");
}

void FCajunMaster::End()
{
	StandInRecord("FCajunMaster::End");
}

void FCajunMaster::StartTravel()
{
	StandInRecord("FCajunMaster::StartTravel");
}

void FCajunMaster::FinishTravel()
{
	StandInRecord("FCajunMaster::FinishTravel");
}

void FCajunMaster::RemoveAllBots(bool fromlist)
{
	if (fromlist)
		WantedBots = 0;
	BotCount = 0;
}

void MarkBotGlobals()
{
	GC::Mark(bglobal.firstthing);
	GC::Mark(bglobal.body1);
	GC::Mark(bglobal.body2);
}

int SubstituteInBotGlobals(DObject *old, DObject *notOld, bool)
{
	int changed = 0;
	for (TGCPtr<AActor> *field : {&bglobal.firstthing, &bglobal.body1, &bglobal.body2})
	{
		if (field->ForceGet() != nullptr && static_cast<DObject *>(field->ForceGet()) == old)
		{
			*field = static_cast<AActor *>(notOld);
			changed++;
		}
	}
	return changed;
}

// No bot weapon hints exist yet: no weapon class is touched.
void InitBotStuff()
{
}
