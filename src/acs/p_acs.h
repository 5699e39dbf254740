#pragma once
// The ACS interpreter's thinker, which runs every started script.

#include "objects/dthinker.h"

class DACSThinker : public DThinker
{
	DECLARE_CLASS(DACSThinker, DThinker)
public:
	// The single script thinker, or null.
	static DACSThinker *ActiveThinker;
};

class AActor;
class FileReader;

// Kinds of scripts that events start.
enum
{
	SCRIPT_Open = 1,
	SCRIPT_Respawn = 2,
	SCRIPT_Death = 3,
	SCRIPT_Enter = 4,
	SCRIPT_Kill = 17,
};

// The loaded script modules. Until modules load, starting and stopping
// scripts records the call in StandInLog.
class FBehavior
{
public:
	// Starts every script of that type with the activator.
	static void StaticStartTypedScripts(uint16_t type, AActor *activator, bool always, int arg1 = 0,
	    bool runNow = false);
	// Stops every running script whose activator is the actor.
	static void StaticStopMyScripts(AActor *actor);
	// Destroys every loaded module.
	static void StaticUnloadModules();
	// Loads a module from the reader (lumpnum -1: the map's BEHAVIOR).
	static void StaticLoadModule(int lumpnum, FileReader *reader, int length);
	// Whether every loaded module is valid.
	static bool StaticCheckAllGood();
	// Loads the libraries the LOADACS lumps name.
	static void StaticLoadDefaultModules();
	// Keeps the strings that the level's variables refer to while the level
	// waits in a hub snapshot, and lets them go when it is back. Until the
	// variables exist, the calls are recorded in StandInLog.
	static void StaticLockLevelVarStrings();
	// Saves or restores the loaded modules' variables and running scripts
	// in a level snapshot. Until modules keep state, nothing is written or
	// read.
	static void StaticSerializeModuleStates(class FSerializer &arc);
	static void StaticUnlockLevelVarStrings();
	// The text of a script string by its number, or null. Until modules
	// load there are no strings of their own.
	static const char *StaticLookupString(uint32_t index);
};

// Script types that a level load starts.
enum
{
	SCRIPT_Return = 15,
	SCRIPT_Reopen = 18,
};

// Clears the world variables (and the global ones with alsoGlobal). Until
// the variables exist, the call is recorded in StandInLog.
void P_ClearACSVars(bool alsoGlobal);
// Runs the deferred script actions of the current map. Until scripts run,
// the call is recorded in StandInLog.
void P_DoDeferedScripts();

struct line_t;
// Script flags of P_StartScript.
enum
{
	ACS_ALWAYS = 2, // start the script even when it runs already
};
// Starts script number script for who, from the line where (null when no
// line set it off), with argcount arguments. Until scripts run, the call is
// recorded in StandInLog and answers P_StartScriptStandInResult (0: nothing
// started).
int P_StartScript(AActor *who, line_t *where, int script, const char *map, const int *args, int argcount,
    int flags);
// Suspends, or ends, the running script of that number in the named map (now
// when it is the current one, else when that map is entered next). Until
// scripts run, the calls are recorded in StandInLog.
void P_SuspendScript(int script, const char *map);
void P_TerminateScript(int script, const char *map);

// The run-time strings that scripts create.
class ACSStringPool
{
public:
	// Releases every lock that stored levels hold on strings of the pool.
	// Until the pool exists, the call is recorded in StandInLog.
	void UnlockAll();
};
extern ACSStringPool GlobalACSStrings;

class FSerializer;
// The world and global variables, arrays and strings of the scripts in a
// savegame. Until the variables exist, nothing is written or read.
void P_WriteACSVars(FSerializer &arc);
void P_ReadACSVars(FSerializer &arc);

#include "core/tarray.h"

// The script global variables and arrays, shared by every module and kept
// for the whole game. A global array maps an index to a value; reading an
// index through operator[] inserts it with 0.
using FWorldGlobalArray = TMap<int32_t, int32_t>;
constexpr int NUM_GLOBALVARS = 64;
extern int32_t ACS_GlobalVars[NUM_GLOBALVARS];
extern FWorldGlobalArray ACS_GlobalArrays[NUM_GLOBALVARS];

#ifdef THYRREL_TEST_HOOKS
// The strings StaticLookupString gives by number while no module is loaded.
extern TArray<FString> ACSStandInStrings;
#endif
