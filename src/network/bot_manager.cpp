// The bot manager's game work: bots join through net command 16 so that
// every machine puts the same bot into the same slot on the same tic, the
// arbitrator paces the bots wanted at level start, and bots leave as a
// whole.

#include <cstring>

#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/vm/events.h"

namespace
{

constexpr const char *BotsFileName = "bots.cfg";

// Tics between two bots asked for at level start.
constexpr int JoinInterval = 80;

// The colour that "bot_next_color" leaves unchosen.
constexpr int NoBotColor = 11;

// The script type started when a player leaves.
constexpr uint16_t DisconnectScriptType = 14;

// The largest add command's info text, its NUL included.
constexpr size_t BotInfoBufferSize = 512;

constexpr const char *BotColors[11] = {
    "\\color\\40 cf 00",
    "\\color\\b0 b0 b0",
    "\\color\\50 50 60",
    "\\color\\8f 00 00",
    "\\color\\ff ff ff",
    "\\color\\ff af 3f",
    "\\color\\bf 00 00",
    "\\color\\00 00 ff",
    "\\color\\00 00 7f",
    "\\color\\ff ff 00",
    "\\color\\cf df 90",
};

FRandom pr_botspawn("BotSpawn");

botdef_t *DefinitionAt(int index)
{
	botdef_t *def = bglobal.Definitions;
	for (int i = 0; def != nullptr && i < index; i++)
		def = def->next;
	return def;
}

botdef_t *DefinitionNamed(const char *name)
{
	for (botdef_t *def = bglobal.Definitions; def != nullptr; def = def->next)
	{
		if (def->name.CompareNoCase(name) == 0)
			return def;
	}
	return nullptr;
}

int IndexOf(const botdef_t *wanted)
{
	int index = 0;
	for (const botdef_t *def = bglobal.Definitions; def != wanted; def = def->next)
		index++;
	return index;
}

bool LiveBot(const player_t &player)
{
	DBot *bot = player.Bot.ForceGet();
	return bot != nullptr && !(bot->ObjFlags & ObjDestroyed);
}

// The observer's flag words: flying through walls unseen, or back in the
// fight as an ordinary player.
void SwitchObserver(bool observe)
{
	player_t &player = players[consoleplayer];
	Printf(observe ? "%s is now observer\n" : "%s returned to the fray\n", player.userinfo.GetName());
	bglobal.Observer = observe;
	AActor *pawn = player.mo;
	if (pawn == nullptr)
		return;
	pawn->UnlinkFromWorld();
	if (observe)
	{
		pawn->flags = MF_DROPOFF | MF_NOBLOCKMAP | MF_NOCLIP | MF_NOTDMATCH | MF_NOGRAVITY | MF_FRIENDLY;
		pawn->flags2 |= MF2_FLY;
	}
	else
	{
		pawn->flags = MF_SOLID | MF_SHOOTABLE | MF_DROPOFF | MF_PICKUP | MF_NOTDMATCH | MF_FRIENDLY;
		pawn->flags2 &= ~MF2_FLY;
	}
	pawn->LinkToWorld();
}

} // namespace

CVAR(Int, bot_next_color, 11, 0)

void FCajunMaster::Init()
{
	BotCount = 0;
	SpawnIndex = 0;
	ItemScanStart = nullptr;
	Body1 = nullptr;
	Body2 = nullptr;
	Freeze = false;
	Observer = false;
	JoinTimer = (WantedBots + 1) * JoinInterval;

	if (Definitions == nullptr)
	{
		LoadBots();
		return;
	}
	for (botdef_t *def = Definitions; def != nullptr; def = def->next)
		def->inuse = BOTUSE_No;
}

void FCajunMaster::Main()
{
	BotThinkCycles = 0;

	if (demoplayback || gamestate != InLevel || consoleplayer != Net_Arbitrator)
		return;

	if (BotCount < WantedBots && !Freeze)
	{
		if (JoinTimer == (WantedBots - BotCount) * JoinInterval)
		{
			// The names run out when a new game keeps the wanted count of
			// the last one; then no more bots are asked for.
			if (SpawnIndex >= int(SpawnNames.Size()))
				WantedBots = BotCount;
			else
			{
				if (!SpawnBot(SpawnNames[SpawnIndex].GetChars(), NoBotColor))
					WantedBots--;
				SpawnIndex++;
			}
		}
		JoinTimer--;
	}

	if (!netgame)
	{
		if (bot_observer && !Observer)
			SwitchObserver(true);
		else if (!bot_observer && Observer)
			SwitchObserver(false);
	}
}

void FCajunMaster::End()
{
	SpawnNames.Clear();
	if (!deathmatch)
		return;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && LiveBot(players[i]))
			SpawnNames.Push(players[i].userinfo.GetName());
	}
	WantedBots = BotCount;
}

bool FCajunMaster::SpawnBot(const char *name, int color)
{
	botdef_t *def = nullptr;
	if (name != nullptr)
	{
		def = DefinitionNamed(name);
		if (def == nullptr)
		{
			Printf("couldn't find %s in %s\n", name, BotsFileName);
			return false;
		}
		if (def->inuse == BOTUSE_Waiting)
			return false;
		if (def->inuse == BOTUSE_Yes)
		{
			Printf("%s is already in the thick\n", name);
			return false;
		}
	}
	else
	{
		TArray<botdef_t *> free;
		for (botdef_t *each = Definitions; each != nullptr; each = each->next)
		{
			if (each->inuse == BOTUSE_No)
				free.Push(each);
		}
		if (free.Size() == 0)
		{
			Printf("Couldn't spawn bot; no bot left in %s\n", BotsFileName);
			return false;
		}
		def = free[unsigned(pr_botspawn()) % free.Size()];
	}

	FString info = def->info;
	if (color == NoBotColor && bot_next_color >= 0 && bot_next_color <= 10)
		info += BotColors[bot_next_color];
	if (TeamLibrary.IsValidTeam(unsigned(def->lastteam)))
		info.AppendFormat("\\team\\%d\n", def->lastteam);
	// The add command's text was built in a buffer of fixed size; a longer
	// one is refused rather than cut, so a bot never joins with half its
	// settings.
	if (info.Len() + 1 > BotInfoBufferSize)
	{
		Printf("Couldn't spawn bot %s: its definition is too long\n", def->name.GetChars());
		return false;
	}

	def->inuse = BOTUSE_Waiting;
	Net_WriteByte(DEM_ADDBOT);
	Net_WriteByte(uint8_t(IndexOf(def)));
	Net_WriteString(info.GetChars());
	Net_WriteByte(uint8_t(def->skill.aiming));
	Net_WriteByte(uint8_t(def->skill.perfection));
	Net_WriteByte(uint8_t(def->skill.reaction));
	Net_WriteByte(uint8_t(def->skill.isp));
	return true;
}

void FCajunMaster::TryAddBot(uint8_t **stream, int player)
{
	const int index = *(*stream)++;
	uint8_t *info = *stream;
	*stream += strlen(reinterpret_cast<const char *>(info)) + 1;

	botskill_t skill;
	skill.aiming = *(*stream)++;
	skill.perfection = *(*stream)++;
	skill.reaction = *(*stream)++;
	skill.isp = *(*stream)++;

	const bool added = DoAddBot(info, skill);
	if (player == consoleplayer)
	{
		// A demo recorded on a machine with more definitions can name one
		// that this machine lacks: that touches none of ours.
		botdef_t *def = DefinitionAt(index);
		if (def != nullptr)
			def->inuse = added ? BOTUSE_Yes : BOTUSE_No;
	}
	if (added)
		BotCount++;
}

bool FCajunMaster::DoAddBot(uint8_t *info, botskill_t skill)
{
	int slot = 0;
	while (slot < MAXPLAYERS && playeringame[slot])
		slot++;
	if (slot == MAXPLAYERS)
	{
		Printf("The maximum of %d players/bots has been reached\n", MAXPLAYERS);
		return false;
	}

	player_t &player = players[slot];
	D_ReadUserInfoStrings(slot, &info, false);
	multiplayer = true;

	DBot *bot = new DBot();
	bot->player = &player;
	bot->skill = skill;
	player.Bot = bot;
	playeringame[slot] = true;
	player.mo = nullptr;
	player.playerstate = EPlayerState::Enter;

	if (teamplay)
	{
		const unsigned team = unsigned(player.userinfo.GetTeam());
		Printf("%s joined the %s team\n", player.userinfo.GetName(),
		    TeamLibrary.IsValidTeam(team) ? Teams[team].GetName() : "");
	}
	else
		Printf("%s joined the game\n", player.userinfo.GetName());

	G_DoReborn(slot, true);
	WorldImports.StatusBar.MultiplayerChanged();
	return true;
}

void FCajunMaster::RemoveAllBots(bool fromlist)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (players[i].Bot == nullptr)
			continue;
		AActor *pawn = players[i].mo;
		if (pawn != nullptr)
		{
			// Whoever watched through the bot's eyes sees through their own
			// again.
			for (int j = 0; j < MAXPLAYERS; j++)
			{
				if (j == i || !playeringame[j] || players[j].Bot != nullptr || players[j].camera != pawn)
					continue;
				players[j].camera = players[j].mo;
				if (j == consoleplayer)
					WorldImports.StatusBar.AttachToPlayer(&players[j]);
			}
		}
		E_PlayerDisconnected(i);
		CallLevelLoadHook(WorldImports.PlayerFlow.StartTypedScripts, DisconnectScriptType, pawn, true, i, true);
		ClearPlayer(i, !fromlist);
	}
	if (fromlist)
		WantedBots = 0;
	BotCount = 0;
}

void FCajunMaster::ClearPlayer(int slot, bool keepTeam)
{
	player_t &player = players[slot];
	if (player.mo != nullptr)
	{
		AActor *pawn = player.mo;
		pawn->player = nullptr;
		pawn->Destroy();
		player.mo = nullptr;
	}

	if (botdef_t *def = DefinitionNamed(player.userinfo.GetName()))
	{
		def->inuse = BOTUSE_No;
		def->lastteam = keepTeam ? player.userinfo.GetTeam() : 255;
	}

	DBot *bot = player.Bot.ForceGet();
	if (bot != nullptr && !(bot->ObjFlags & ObjDestroyed))
		bot->Destroy();
	player.Bot = nullptr;

	player.DestroyPSprites();
	{
		player_t fresh;
		player = fresh;
	}
	player.userinfo.Reset();
	playeringame[slot] = false;
}

void FCajunMaster::StartTravel()
{
	TArray<DThinker *> bots;
	FThinkerIterator it(RUNTIME_CLASS(DBot), STAT_BOT);
	while (DThinker *bot = it.Next())
		bots.Push(bot);
	for (DThinker *bot : bots)
		bot->ChangeStatNum(STAT_TRAVELLING);
}

void FCajunMaster::FinishTravel()
{
	TArray<DThinker *> bots;
	FThinkerIterator it(RUNTIME_CLASS(DBot), STAT_TRAVELLING);
	while (DThinker *bot = it.Next())
		bots.Push(bot);
	for (DThinker *bot : bots)
		bot->ChangeStatNum(STAT_BOT);
}
