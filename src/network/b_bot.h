#pragma once
// The bot manager.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "objects/dthinker.h"

class AActor;
struct player_t;
struct sector_t;

// The status list of the bots' brains.
enum
{
	STAT_BOT = 104,
};

// A computer-controlled player's brain. Until bots think, it holds only what
// the movement code reads and writes of it: the player it drives and where
// it is going.
class DBot : public DThinker
{
	DECLARE_CLASS(DBot, DThinker)
	HAS_OBJECT_POINTERS
public:
	DBot();
	// The player's record forgets a brain that goes away.
	void OnDestroy() override;

	player_t *player = nullptr;
	TGCPtr<AActor> dest; // where the bot is going
	TGCPtr<AActor> prev; // the previous destination
	bool allround = false; // looks all around for enemies: it was hurt
	TGCPtr<AActor> enemy;  // the actor the bot fights
	int t_respawn = 0;     // tics before the dead bot asks to respawn
};

// How well a bot plays; each value travels as one byte of the add command.
struct botskill_t
{
	int aiming = 0;
	int perfection = 0;
	int reaction = 0;
	int isp = 0;
};

// Where a definition stands: free to add, its add command on its way, or
// driving a player in the game.
enum BotUse : uint8_t
{
	BOTUSE_No = 0,
	BOTUSE_Waiting = 1,
	BOTUSE_Yes = 2,
};

// One block of "bots.cfg". The definitions form a singly linked list owned
// by the manager, newest first; ForgetBots frees it.
struct botdef_t
{
	botdef_t *next = nullptr;
	FString name; // compared without regard to case
	FString info; // the user-info string, verbose form
	botskill_t skill;
	BotUse inuse = BOTUSE_No;
	int lastteam = 255; // the team it had when last removed keeping teams; 255 none
};

class FCajunMaster
{
public:
	~FCajunMaster();

	// Reads "bots.cfg" in place of the definitions held; false when there
	// is no file to read or it cannot be opened. Errors inside the file are
	// the scanner's script errors.
	bool LoadBots();
	void ForgetBots();

	// Actors the bots aim at and move by.
	TGCPtr<AActor> firstthing;
	TGCPtr<AActor> body1;
	TGCPtr<AActor> body2;
	// Set while the freeze cheat holds everything but the players.
	bool freeze = false;
	// Set by the freeze cheat; the play tic flips freeze on its next tic
	// boundary and clears this.
	bool changefreeze = false;
	// Set while the bots think, so that what they spawn draws from the
	// bots' own random generator.
	bool m_Thinking = false;

	// The bots' work of one tic, run by the game ticker. Until bots think,
	// the call is recorded in StandInLog.
	void Main();
	// Resets the bot manager for a new game or level. Until bots think,
	// the call is recorded in StandInLog.
	void Init();
	// The bots stop their level work when the level is left, move out of it
	// with the players and arrive with them. Until bots think, the calls are
	// recorded in StandInLog.
	void End();
	void StartTravel();
	void FinishTravel();
	// Removes every bot from the game; with fromlist the wanted bots are
	// cancelled too. No bot can join yet, so there is none to remove.
	void RemoveAllBots(bool fromlist);
	// Adds the bot that command 16 of player describes (a byte, the bot's
	// definition string and four bytes), moving past it; false when it could
	// not join. Until bots join, it only moves past the description and
	// records the call in StandInLog.
	bool TryAddBot(uint8_t **stream, int player);
	// Whether a bot should keep out of the sector: it hurts.
	bool IsDangerous(sector_t *sec);
	// Lets the bots notice an item, missile or monster once per tic. Until
	// bots think, the call is recorded in StandInLog.
	void BotTick(AActor *actor);

	TArray<FString> SpawnNames; // the bots to spawn at level start, by name
	int SpawnIndex = 0;         // the next entry of SpawnNames to try
	int WantedBots = 0;
	int BotCount = 0;           // bots in the game
	botdef_t *Definitions = nullptr; // the head of the definition list
};

extern FCajunMaster bglobal;
// The bot manager's actor pointers as collector roots and as a place of
// pointer substitution.
void MarkBotGlobals();
int SubstituteInBotGlobals(DObject *old, DObject *notOld, bool scandefaults);

// Per-tic counters of the bot code: item evaluations, and the seconds spent
// in the brains' thinking and in BotTick.
extern int BotWTG;
extern double BotThinkCycles;
extern double BotSupportCycles;

// Applies the built-in weapon hints of the bots to the weapon classes;
// while the actor classes are built.
void InitBotStuff();

// On: players without a bot watch only; they can neither fire nor use the
// extra weapon buttons.
EXTERN_CVAR(Bool, bot_observer)
