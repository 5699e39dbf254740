#pragma once
// Running line specials when actors cross, push, hit or use lines.

#include "console/c_cvars.h"
#include "core/vectors.h"

class AActor;
struct level_info_t;
struct line_t;

// Runs the line's special for an actor on side 0 (front) or 1 (back) when
// the activation kind (SPAC_ bits) is one the line answers to; optpos is
// where the activation happened, for the switch's reach. True when the
// special ran, whether or not it did anything.
bool P_ActivateLine(line_t *line, AActor *mo, int side, int activationType, DVector3 *optpos = nullptr);
// Whether P_ActivateLine would run the special, leaving locks aside;
// nothing runs.
bool P_TestActivateLine(line_t *line, AActor *mo, int side, int activationType, DVector3 *optpos = nullptr);
// What a predicting client does in place of P_ActivateLine: only teleport
// lines run, and nothing of the line changes.
bool P_PredictLine(line_t *line, AActor *mo, int side, int activationType);
// Whether the actor can reach the switch on that side of the line, measured
// from optpos when given.
bool P_CheckSwitchRange(AActor *user, line_t *line, int sideno, const DVector3 *optpos = nullptr);
// Whether the actor may leave the level for the map of that definition
// (either may be null); a forbidden deathmatch exit kills the actor.
bool CheckIfExitIsGood(AActor *self, level_info_t *info);

// Sectors under a height transfer count as water.
EXTERN_CVAR(Bool, forcewater)

struct sector_t;
// Starts the sector and line specials of a new level: sector specials,
// scrollers, friction, pushers, portals, the lines that describe the map at
// load time, then the open scripts.
void P_SpawnSpecials();
// Applies one sector's special number (with its secret, friction, push and
// damage bits) at level start.
void P_InitSectorSpecial(sector_t *sector, int special);

#ifdef THYRREL_TEST_HOOKS
// Test builds only. The steps of a level's set-up and teardown that belong
// to the specials (3D floors, specials, polyobjects, portals) name
// themselves to the observer as they begin, so that a test reads the order
// of a load; the observer changes nothing.
struct FSpecialsTestHooks
{
	void (*SetupStepObserver)(const char *step) = nullptr;
};
extern FSpecialsTestHooks SpecialsTestHooks;
#endif

// The step begins: told to the observer of a test build, nothing in the
// program.
inline void P_ObserveSetupStep([[maybe_unused]] const char *step)
{
#ifdef THYRREL_TEST_HOOKS
	if (SpecialsTestHooks.SetupStepObserver != nullptr)
		SpecialsTestHooks.SetupStepObserver(step);
#endif
}

struct player_t;
// What a player standing in a sector takes from it each tic: the damage
// and specials of a 3D floor the player is in, of the sector (the player's
// own when sector is null), and of the floor's terrain.
void P_PlayerOnSpecial3DFloor(player_t *player);
void P_PlayerInSpecialSector(player_t *player, sector_t *sector = nullptr);
void P_PlayerOnSpecialFlat(player_t *player, int floorType);
