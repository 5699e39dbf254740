#pragma once
// The bot manager.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"
#include "objects/dthinker.h"

class AActor;
class FSerializer;
struct FCheckPosition;
struct player_t;
struct sector_t;
struct ticcmd_t;

// Bit 31 of a weapon's flags, given only by the bots' weapon hints: the
// first shot at a new enemy comes without the reaction delay.
constexpr uint32_t WIF_BOT_REACTION_SKIP = 0x80000000u;

// The status list of the bots' brains.
enum
{
	STAT_BOT = 104,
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

// A computer-controlled player's brain. It writes its player's tic
// commands; until the brain thinks, it holds what the death, pickup and
// movement code read and write of it.
class DBot : public DThinker
{
	DECLARE_CLASS(DBot, DThinker)
	HAS_OBJECT_POINTERS
public:
	DBot();
	// The player's record forgets a brain that goes away.
	void OnDestroy() override;
	void Tick() override;
	// Every field back to its state at construction, player and skill
	// included; the rebirth code restores those two.
	void Clear();

	void Serialize(FSerializer &arc) override;

	// One brain cycle: fills the slot's command for the next tic.
	void Think();
	// The brain's item evaluation, run by BotTick for every item each tic:
	// a wanted item becomes the destination unless one is chosen already.
	void WhatToGet(AActor *item);
	// Whether the pawn sees the actor within a view of vangle degrees
	// centred on its yaw.
	bool Check_LOS(AActor *to, DAngle vangle);
	void Set_enemy();
	AActor *Find_enemy();
	AActor *Choose_Mate();
	void ThinkForMove(ticcmd_t *cmd);
	// The roaming step's new destination: the enemy, the mate, a player or
	// the next items of the scan.
	void ChooseDestination(ticcmd_t *cmd);
	// Turns the pawn a part of the way toward angle.
	void TurnToAng();
	// Points the pawn's view at the target's feet.
	void Pitch(AActor *target);

	// Movement toward dest; the caller makes sure dest is set.
	void Roam(ticcmd_t *cmd);
	// One step in movedir, or use on a line that blocks it.
	bool Move(ticcmd_t *cmd);
	bool TryWalk(ticcmd_t *cmd);
	void NewChaseDir(ticcmd_t *cmd);
	// Whether a straight walk reaches the target.
	bool Reachable(AActor *target);

	// Whether to press attack this tic, and where to aim.
	void Dofire(ticcmd_t *cmd);
	// The angle of a safe rocket shot at the enemy; 0 for none.
	DAngle FireRox(AActor *enemy, ticcmd_t *cmd);

	player_t *player = nullptr;
	DAngle angle;              // the yaw the bot wants
	TGCPtr<AActor> dest;       // where the bot is going
	TGCPtr<AActor> prev;       // the previous destination
	TGCPtr<AActor> enemy;      // whom the bot fights
	TGCPtr<AActor> missile;    // an incoming missile to dodge
	TGCPtr<AActor> mate;       // whom the bot follows
	TGCPtr<AActor> lastmate;   // the last live mate
	botskill_t skill;
	int active = 0;            // tics
	int respawn = 0;           // tics before the dead bot asks to respawn
	int strafe = 0;            // tics the strafe direction stays locked
	int react = 0;             // tics of delay before firing
	int fight = 0;             // tics a fight with a player is remembered
	int roam = 0;              // tics left to reach dest
	int rocket = 0;            // tics since a rocket shot
	bool firstshot = true;     // the next shot is the first at this enemy
	bool sleft = false;        // strafe left, else right
	bool allround = false;     // looks all around for enemies: it was hurt
	bool increase = false;     // the aim wobble's direction
	DVector2 old = {0, 0};     // the pawn's position at the end of the last tic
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

	// Prepares the manager for a level: no bots counted, the join pacing
	// restarted and every definition free (loaded the first time).
	void Init();
	// Keeps the bots of a deathmatch level for the next one.
	void End();
	// The manager's work of one game tic: paces the joining bots on the
	// arbitrator and switches the observer mode.
	void Main();
	// Sends the add command for the named definition, or for a random free
	// one when name is null; color 11 means none was chosen. False, with
	// nothing sent, when no definition can join.
	bool SpawnBot(const char *name, int color = 11);
	// Executes add command 16 sent by the player, moving past its bytes.
	void TryAddBot(uint8_t **stream, int player);
	// Puts the bot into the lowest free slot; false when every slot is
	// taken.
	bool DoAddBot(uint8_t *info, botskill_t skill);
	// Removes every bot from the game; with fromlist the wanted bots are
	// cancelled too.
	void RemoveAllBots(bool fromlist);
	// Empties a slot, freeing its definition; keepTeam remembers the team
	// the definition had.
	void ClearPlayer(int slot, bool keepTeam);
	// Bots leave the level with the travelling players and come back with
	// them.
	void StartTravel();
	void FinishTravel();
	// Lets every bot notice an item, missile or monster once per tic.
	void BotTick(AActor *mo);
	// Whether a bot should keep out of the sector: it hurts.
	bool IsDangerous(sector_t *sec);
	// Whether a live bot follows the player's pawn.
	bool IsLeader(player_t *player);
	// The engine's position test at (x, y), picking nothing up.
	bool SafeCheckPosition(AActor *actor, double x, double y, FCheckPosition &tm);
	// Whether the thing can step to (x, y): fits there, is not blocked by a
	// ledge up or down. A ledge it can only jump presses jump in cmd.
	bool CleanAhead(AActor *thing, double x, double y, ticcmd_t *cmd);
	// Puts aim marker 1 or 2 at pos; other numbers do nothing.
	void SetBodyAt(const DVector3 &pos, int hostnum);
	// How far a test projectile flies from source toward dest before
	// something stops it, counted up to the safe rocket distance.
	double FakeFire(AActor *source, AActor *dest, ticcmd_t *cmd);

	TArray<FString> SpawnNames; // the bots to spawn at level start, by name
	// Set while the freeze cheat holds everything but the players. One byte:
	// scripts read it as "globalfreeze".
	bool Freeze = false;
	// Set by the freeze cheat; the play tic flips Freeze on its next
	// boundary of 4 tics and clears this.
	bool FreezePending = false;
	int BotCount = 0;           // bots in the game
	botdef_t *Definitions = nullptr; // the head of the definition list
	int SpawnIndex = 0;         // the next entry of SpawnNames to try
	int WantedBots = 0;
	// Actors the bots' brains look at and move by; collector roots.
	TGCPtr<AActor> ItemScanStart;
	TGCPtr<AActor> Body1;
	TGCPtr<AActor> Body2;
	// Set while a bot thinks or BotTick runs, so that the spawner and the
	// sight check draw from the bots' own random streams.
	bool Thinking = false;
	int JoinTimer = 0;          // tics; paces the bots that join
	bool Observer = false;      // the console player only watches
};

extern FCajunMaster bglobal;
// The bot manager's actor pointers as collector roots and as a place of
// pointer substitution.
void MarkBotGlobals();
int SubstituteInBotGlobals(DObject *old, DObject *notOld, bool scandefaults);

// Per-tic counters of the bot code: item evaluations, and the seconds
// spent in the brains and in BotTick.
extern int BotWTG;
extern double BotThinkCycles;
extern double BotSupportCycles;

// Applies the built-in weapon hints of the bots to the weapon classes;
// while the actor classes are built.
void InitBotStuff();

// On: players without a bot watch only; they can neither fire nor use the
// extra weapon buttons.
EXTERN_CVAR(Bool, bot_observer)
// The colour, 0 to 10, given to bots added without one; others give none.
EXTERN_CVAR(Int, bot_next_color)
