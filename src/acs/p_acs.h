#pragma once
// The ACS interpreter's thinker, which runs every started script.

#include "core/i_error.h"
#include "objects/dobjgc.h"
#include "objects/dthinker.h"

class AActor;
class FileReader;
class FSerializer;
class FBaseCVar;
class FName;

#include <cstdint>
#include <memory>
#include <vector>

#include "core/fstring.h"
#include "core/tarray.h"
#include "core/vectors.h"

// Kinds of scripts: the Type of a directory entry, and what the engine
// starts on its events.
enum
{
	SCRIPT_Closed = 0,
	SCRIPT_Open = 1,
	SCRIPT_Respawn = 2,
	SCRIPT_Death = 3,
	SCRIPT_Enter = 4,
	SCRIPT_Pickup = 5,
	SCRIPT_BlueReturn = 6,
	SCRIPT_RedReturn = 7,
	SCRIPT_WhiteReturn = 8,
	SCRIPT_Lightning = 12,
	SCRIPT_Unloading = 13,
	SCRIPT_Disconnect = 14,
	SCRIPT_Return = 15,
	SCRIPT_Event = 16,
	SCRIPT_Kill = 17,
	SCRIPT_Reopen = 18,
};

// The script global variables and arrays, shared by every module and kept
// for the whole game. A global array maps an index to a value; reading an
// index through operator[] inserts it with 0.
using FWorldGlobalArray = TMap<int32_t, int32_t>;
constexpr int NUM_WORLDVARS = 256;
constexpr int NUM_GLOBALVARS = 64;
constexpr int NUM_MAPVARS = 128;

// A fixed table whose scripted indexes are checked: an index a script
// computes must never reach outside it.
template<class T, unsigned N>
class BoundsCheckingArray
{
public:
	// The index is taken unsigned, so a negative one is out of range too.
	T &operator[](size_t index)
	{
		if (index >= N)
			I_Error("Out of bounds memory access in ACS VM");
		return Buffer[index];
	}
	T *Pointer() { return Buffer; }
	static constexpr unsigned Size() { return N; }

private:
	T Buffer[N];
};

extern int32_t ACS_WorldVars[NUM_WORLDVARS];
extern BoundsCheckingArray<FWorldGlobalArray, NUM_WORLDVARS> ACS_WorldArrays;
extern int32_t ACS_GlobalVars[NUM_GLOBALVARS];
extern BoundsCheckingArray<FWorldGlobalArray, NUM_GLOBALVARS> ACS_GlobalArrays;

// How often a script or function ran and how many instructions it took.
struct ACSProfileInfo
{
	uint64_t TotalInstr;
	uint32_t NumRuns;
	uint32_t MinInstrPerRun;
	uint32_t MaxInstrPerRun;

	ACSProfileInfo() { Reset(); }
	void Reset()
	{
		TotalInstr = 0;
		NumRuns = 0;
		MinInstrPerRun = 0xFFFFFFFF;
		MaxInstrPerRun = 0;
	}
	void AddRun(uint32_t numinstr)
	{
		TotalInstr += numinstr;
		NumRuns++;
		if (numinstr < MinInstrPerRun)
			MinInstrPerRun = numinstr;
		if (numinstr > MaxInstrPerRun)
			MaxInstrPerRun = numinstr;
	}
};

// One local array inside a frame's locals.
struct LocalArrayInfo
{
	uint32_t Size;
	uint32_t Offset;
};

// A view of one running frame's locals.
struct ACSLocalVariables
{
	int32_t *Memory;
	uint32_t Count;
};

// The local arrays of a script or function, laid out behind its plain
// locals.
struct ACSLocalArrays
{
	uint32_t Count = 0;
	std::unique_ptr<LocalArrayInfo[]> Info;

	// Out-of-range arrays and indexes read 0 and ignore writes; an element
	// outside the frame's locals is a damaged module.
	int32_t Get(ACSLocalVariables &locals, int arraynum, int index) const;
	void Set(ACSLocalVariables &locals, int arraynum, int index, int32_t value);

private:
	int32_t *Element(ACSLocalVariables &locals, int arraynum, int index) const;
};

// One entry of a module's script directory.
struct ScriptPtr
{
	// Named scripts carry the negated index of their name.
	int Number;
	uint32_t Address;
	uint8_t Type;
	uint8_t ArgCount;
	uint16_t VarCount;
	uint16_t Flags;
	ACSLocalArrays LocalArrays;
	ACSProfileInfo ProfileData;
};

// One entry of a module's function table.
struct ModuleFunction
{
	uint8_t ArgCount;
	uint8_t HasReturnValue;
	// 0: defined here; n: resolved in the module's Imports[n - 1].
	uint8_t ImportNum;
	uint32_t LocalCount;
	// The code offset, or for an imported function its index in the
	// library's function table; 0 while unresolved.
	uint32_t Address;
	ACSLocalArrays LocalArrays;
};

// A map array of one module.
struct ModuleArray
{
	uint32_t ArraySize = 0;
	std::unique_ptr<int32_t[]> Elements;
};

// One loaded compiled script module: the map's BEHAVIOR or a library. Its
// position in StaticModules is its index, which tags its strings and
// functions in handles.
class FBehavior
{
public:
	FBehavior();
	~FBehavior();
	FBehavior(const FBehavior &) = delete;
	FBehavior &operator=(const FBehavior &) = delete;

	// Reads and links the module; false for a module that cannot be used
	// at all (the caller destroys it).
	bool Init(int lumpnum, FileReader *reader = nullptr, int length = 0);

	bool IsGood();
	const uint8_t *FindChunk(uint32_t id) const;
	const uint8_t *NextChunk(const uint8_t *chunk) const;
	const ScriptPtr *FindScript(int number) const;
	ScriptPtr *FindScript(int number);
	ModuleFunction *GetFunction(int funcnum, FBehavior *&module);
	int FindFunctionName(const char *funcname) const;
	int FindMapVarName(const char *varname) const;
	int FindMapArray(const char *arrayname) const;
	int FindStringInChunk(const uint8_t *names, const char *varname) const;
	int GetArrayVal(int arraynum, int index) const;
	void SetArrayVal(int arraynum, int index, int value);
	const char *LookupString(uint32_t index) const;
	// The FNAM name of a function, or "Function <index>" without one.
	FString GetFunctionName(int funcnum) const;

	void LockMapVarStrings() const;
	void UnlockMapVarStrings() const;
	void MarkMapVarStrings() const;
	void SerializeVars(FSerializer &arc);
	static void SerializeVarSet(FSerializer &arc, int32_t *vars, int count);

	int GetDataSize() const { return DataSize; }
	const uint8_t *GetData() const { return Data.get(); }
	int GetScriptCount() const { return ScriptCount; }
	const ScriptPtr *GetScriptPtr(int index) const { return index >= 0 && index < ScriptCount ? &ScriptDirectory[index] : nullptr; }
	int GetFunctionCount() const { return FunctionCount; }
	int GetFormat() const { return ModuleFormat; }
	int GetLumpNum() const { return SourceLump; }
	int GetLibraryID() const { return LibraryBase; }
	const char *GetModuleName() const { return ModuleName; }
	// Each points at this module's own storage or at an exporting library's.
	int32_t *MapVarSlots[NUM_MAPVARS];

	static TArray<FBehavior *> StaticModules;
	static FBehavior *StaticLoadModule(int lumpnum, FileReader *reader = nullptr, int length = 0);
	static void StaticLoadDefaultModules();
	static void StaticUnloadModules();
	static bool StaticCheckAllGood();
	static FBehavior *StaticGetModule(int lib);
	static void StaticSerializeModuleStates(FSerializer &arc);
	static const ScriptPtr *StaticFindScript(int script, FBehavior *&module);
	static const char *StaticLookupString(uint32_t index);
	static void StaticLockLevelVarStrings();
	static void StaticUnlockLevelVarStrings();
	static void StaticMarkLevelVarStrings();
	static int SortScripts(const ScriptPtr &a, const ScriptPtr &b);

	// Starts every script of that type with the activator.
	static void StaticStartTypedScripts(uint16_t type, AActor *activator, bool always, int arg1 = 0,
	    bool runNow = false);
	// Stops every running script whose activator is the actor.
	static void StaticStopMyScripts(AActor *actor);

	int32_t MapVarStorage[NUM_MAPVARS];
	int ModuleFormat = 3;
	int SourceLump = -1;
	std::unique_ptr<uint8_t[]> Data;
	int DataSize = 0;
	const uint8_t *FirstChunk = nullptr;
	std::unique_ptr<ScriptPtr[]> ScriptDirectory;
	int ScriptCount = 0;
	std::unique_ptr<ModuleFunction[]> Functions;
	std::unique_ptr<ACSProfileInfo[]> FunctionProfiles;
	int FunctionCount = 0;
	std::unique_ptr<ModuleArray[]> OwnArrays;
	int OwnArrayCount = 0;
	// Own arrays first, then the arrays imported from libraries (null
	// while an import is unresolved).
	std::unique_ptr<ModuleArray *[]> ArrayTable;
	int ArrayTableCount = 0;
	int StringTableOffset = 0;
	TArray<FBehavior *> Imports;
	int LibraryBase = 0;
	char ModuleName[9] = {};
	TArray<uint32_t> JumpTargets;

	// Whether the enhanced module's SPTR entries have the long layout.
	bool LongScriptEntries = false;

private:
	bool ReadModule(int lumpnum, FileReader *reader, int length);
	bool LocateChunks();
	bool CheckBasicTables() const;
	bool CheckArraySizes() const;
	void LoadScriptsDirectory();
	void LoadBasicDirectory();
	void LoadEnhancedDirectory();
	void ReportDuplicateScripts();
	void ApplyScriptChunks();
	void ApplyScriptNames();
	void SortDirectory();
	void UnencryptStrings();
	void UnescapeStringTable(uint8_t *table, uint32_t tableSize, bool enhanced);
	void LoadStrings();
	void LoadFunctions();
	void LoadJumpTargets();
	void LoadMapVars();
	void LoadArrays();
	void ConvertLibraryStrings();
	void LoadLibraries();
	void LinkLibrary(FBehavior *lib, unsigned importnum);
	void LinkFunctions(FBehavior *lib, unsigned importnum);
	void LinkMapVars(FBehavior *lib);
	void LinkArrays(FBehavior *lib);
	const uint8_t *FindChunkFrom(const uint8_t *chunk, uint32_t id) const;
	uint32_t ChunkLength(const uint8_t *chunk) const;
	uint8_t *Mutable(const uint8_t *at) { return Data.get() + (at - Data.get()); }
	FString NameInChunk(const uint8_t *names, uint32_t index) const;
	uint32_t NameCount(const uint8_t *names) const;
};

// Builds a four-character chunk id as it lies in the module's bytes.
constexpr uint32_t MAKE_ID(char a, char b, char c, char d)
{
	return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
	       (uint32_t(uint8_t(d)) << 24);
}

// One interpreter operand stack. Every live stack is in one list, so a
// collection of the string pool sees strings held only on a stack.
struct FACSStack
{
	enum
	{
		STACK_SIZE = 4096
	};
	int32_t buffer[STACK_SIZE];
	int sp = 0;
	FACSStack *next = nullptr;
	FACSStack *prev = nullptr;
	static FACSStack *head;

	FACSStack();
	~FACSStack();
	FACSStack(const FACSStack &) = delete;
	FACSStack &operator=(const FACSStack &) = delete;
};

// The run-time strings that scripts create, interned and collected. A
// handle is 0x7FF00000 | index.
class ACSStringPool
{
public:
	enum
	{
		NUM_BUCKETS = 251,
		FREE_ENTRY = 0xFFFFFFFE,
		NO_ENTRY = 0xFFFFFFFF,
		LIBRARYID_MASK = 0xFFF00000,
		STRPOOL_LIBRARYID = 0x7FF00000,
		STRPOOL_LIBRARYID_OR = 0x7FF00000,
		MAX_ENTRIES = 1 << 20,
	};

	struct PoolEntry
	{
		FString Str;
		uint32_t Hash = 0;
		uint32_t Next = FREE_ENTRY;
		bool Mark = false;
		TArray<int> Locks;

		void Lock();
		void Unlock();
	};

	ACSStringPool();
	int AddString(const char *str);
	int AddString(const FString &str);
	const char *GetString(int strnum) const;
	void LockString(int strnum);
	void UnlockString(int strnum);
	void MarkString(int strnum);
	void LockStringArray(const int32_t *strnum, unsigned count);
	void UnlockStringArray(const int32_t *strnum, unsigned count);
	void MarkStringArray(const int32_t *strnum, unsigned count);
	void MarkStringMap(const FWorldGlobalArray &array);
	// Releases every lock that stored levels hold on strings of the pool.
	void UnlockAll();
	void UnlockForLevel(int level);
	void PurgeStrings();
	void Clear();
	void Dump() const;
	void ReadStrings(FSerializer &file, const char *key);
	void WriteStrings(FSerializer &file, const char *key) const;

	unsigned Count() const { return unsigned(Pool.size()); }
	unsigned Capacity() const { return PoolCapacity; }
	unsigned GetFirstFreeEntry() const { return FirstFreeEntry; }
	const PoolEntry &Entry(unsigned index) const { return Pool[index]; }
	uint32_t Bucket(unsigned bucket) const { return PoolBuckets[bucket]; }

	int InsertString(const FString &str, uint32_t h, uint32_t bucketnum);
	uint32_t FindString(const char *str, size_t len, uint32_t h, uint32_t bucketnum) const;
	uint32_t FindFirstFreeEntry(uint32_t base);

private:
	// A live entry named by a value, or null when the value is no pool
	// handle of a live entry.
	PoolEntry *LiveEntry(int strnum);
	void AddEntries(uint32_t count);

	std::vector<PoolEntry> Pool;
	// Growth keeps its own capacity, so when a full pool collects does not
	// depend on the allocator's rounding.
	uint32_t PoolCapacity = 0;
	uint32_t PoolBuckets[NUM_BUCKETS];
	uint32_t FirstFreeEntry = 0;
};
extern ACSStringPool GlobalACSStrings;
#ifdef THYRREL_TEST_HOOKS
// How many collections of the pool have run.
extern unsigned ACSStringCollections;
#endif

void P_CollectACSGlobalStrings();
void P_MarkWorldVarStrings();
void P_MarkGlobalVarStrings();

// Clears the world variables (and the global ones with alsoGlobal).
void P_ClearACSVars(bool alsoGlobal);

struct line_t;
struct sector_t;
class FFont;
class PClassActor;
struct level_info_t;

// Script flags of P_StartScript.
enum
{
	ACS_BACKSIDE = 1, // the line was activated from its back
	ACS_ALWAYS = 2,   // start another instance even when one runs, and register none
	ACS_WANTRESULT = 4, // run the script at once and answer its result
	ACS_NET = 8,      // started from a player's console over the net
};

// What a started script is doing between tics.
enum EScriptState
{
	SCRIPT_Running,
	SCRIPT_Suspended,
	SCRIPT_Delayed,
	SCRIPT_TagWait,
	SCRIPT_PolyWait,
	SCRIPT_ScriptWaitPre,
	SCRIPT_ScriptWait,
	SCRIPT_PleaseRemove,
	// Only inside one run: a division or modulus found a zero divisor, and
	// the end of the run reports it and removes the script.
	SCRIPT_DivisionByZero,
	SCRIPT_ModuloByZero,
};

// The names printed for script types and states.
const char *ScriptTypeName(int type);
const char *ScriptStateName(int state);
// "script 5", or the quoted name of a named script.
FString DescribeScript(int script);

// One started script: its place in the thinker's list, program counter,
// state, activator, locals and printing settings.
class DLevelScript : public DObject
{
	DECLARE_CLASS(DLevelScript, DObject)
	HAS_OBJECT_POINTERS
public:
	// For savegames, which fill in the fields.
	DLevelScript();
	DLevelScript(AActor *who, line_t *where, int num, const ScriptPtr *code, FBehavior *module, const int *args,
	    int argcount, int flags);
	~DLevelScript() override;

	void Serialize(FSerializer &arc) override;
	// Runs the script until it waits or ends; the result of a run-at-once
	// start.
	int RunScript();
	// Built-in function funcIndex with the argCount values pushed for it,
	// first first; 0 for a number that names none.
	int CallFunction(int argCount, int funcIndex, int32_t *args);

	int GetScriptNum() const { return script; }
	int GetState() const { return state; }
	void SetState(int newstate) { state = newstate; }
	AActor *GetActivator();

	// World access for the interpreter and the built-in functions. Script
	// values: strings as handles, positions and alphas fixed-point (16
	// fraction bits), angles in bytes of 256 a turn. A missing actor, class,
	// texture or string does nothing and answers 0 or -1.
	static int Random(int min, int max);
	static int ThingCount(int type, int stringid, int tid, int tag);
	static int CountPlayers();
	int DoClassifyActor(int tid);
	int GetPlayerInput(int playernum, int inputnum);
	// Angle in degrees.
	static int DoSpawn(int type, const DVector3 &pos, int tid, DAngle angle, bool force);
	static int DoSpawn(int type, int x, int y, int z, int tid, int angle, bool force);
	int DoSpawnSpot(int type, int spot, int tid, int angle, bool force);
	int DoSpawnSpotFacing(int type, int spot, int tid, bool force);
	static void ChangeFlat(int tag, int name, bool floorOrCeiling);
	static void SetLineTexture(int lineid, int side, int position, int name);
	int SideFromID(int id, int side);
	int LineFromID(int id);
	static int DoCheckActorTexture(int tid, AActor *activator, int string, bool floor);
	void DoFadeTo(int r, int g, int b, int a, int time);
	void DoFadeRange(int r1, int g1, int b1, int a1, int r2, int g2, int b2, int a2, int time);
	void DoSetFont(int fontnum);

	// Actor properties by number, values as script values. ID 0 is the
	// activator; a missing actor or property reads 0, writes nothing and
	// compares false.
	void SetActorProperty(int tid, int property, int value);
	void DoSetActorProperty(AActor *actor, int property, int value);
	int GetActorProperty(int tid, int property);
	bool CheckActorProperty(int tid, int property, int value);

	// Inventory by class name; a null actor stands for every player in the
	// game.
	static void DoGiveInventory(AActor *actor, const char *type, int amount);
	static void DoTakeInventory(AActor *actor, const char *type, int amount);
	static int DoUseInventory(AActor *actor, const char *type);
	static int DoCheckInventory(AActor *actor, const char *type, bool max);

	// Console variables and each player's copies of the user variables.
	static int DoGetCVar(FBaseCVar *cvar, bool isString);
	static int DoSetCVar(AActor *activator, const char *cvarname, int value, bool isString);
	static int DoSetUserCVar(int playernum, const char *cvarname, int value, bool isString);

	// Script-declared fields of the actor by name.
	static int DoGetUserVariable(AActor *self, FName varname, int index);
	static void DoSetUserVariable(AActor *self, FName varname, int index, int value);

	// List maintenance in the active thinker's list.
	void Link();
	void Unlink();
	void PutFirst();
	void PutLast();

	TGCPtr<DLevelScript> next, prev;
	int script = 0;
	TArray<int32_t> localvars;
	// An offset into activeBehavior's bytes; the run checks it before every
	// fetch, so a damaged save cannot make it read outside the module.
	int pc = 0;
	int state = SCRIPT_Running;
	int statedata = 0;
	TGCPtr<AActor> activator;
	line_t *activationline = nullptr;
	bool backside = false;
	FFont *activefont = nullptr;
	int hudwidth = 0, hudheight = 0;
	int cliprectleft = 0, cliprectop = 0, cliprectwidth = 0, cliprectheight = 0;
	int wrapwidth = 0;
	bool HandleAspect = true;
	FBehavior *activeBehavior = nullptr;
	int InModuleScriptNumber = -1;
};

// The single thinker that runs every started script once per tic, in list
// order.
class DACSThinker : public DThinker
{
	DECLARE_CLASS(DACSThinker, DThinker)
	HAS_OBJECT_POINTERS
public:
	enum
	{
		STAT_SCRIPTS = 103
	};

	// For savegames and class defaults; becomes the active thinker when read.
	DACSThinker();
	~DACSThinker() override;
	// Creates the active thinker; a live one already active is an error.
	static DACSThinker *MakeActive();
	// The active thinker; a destroyed one reads as absent and is cleared.
	static DACSThinker *Active();

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void Tick() override;
	void DumpScriptStatus();
	void StopScriptsFor(AActor *actor);

	// The instance that each script number refers to.
	TMap<int, DLevelScript *> RunningScripts;
	TGCPtr<DLevelScript> LastScript;
	TGCPtr<DLevelScript> Scripts;

	// The single script thinker, or null.
	static DACSThinker *ActiveThinker;

	size_t PropagateMark() override;

private:
	explicit DACSThinker(int statnum);
};

// Nested string building of the interpreter; empty between scripts.
extern TArray<FString> ACS_StringBuilderStack;
// A new text is begun while another is built: the unfinished one is saved.
void ACS_BeginString(FString &work);
// The text is done: the one it interrupted comes back, or none.
void ACS_FinishString(FString &work);
// Seconds the script thinker spent in its last tick.
extern double ACSTime;

// The first actor of the thing ID in its hash chain; null for ID 0.
AActor *FirstActorByTID(int tid);
// Makes master the monster's master, or for a player's actor its friend;
// false for an actor that is no monster or a master that is neither.
bool DoSetMaster(AActor *self, AActor *master);
// The ID of the actor's living master, else of its friend player's actor.
int DoGetMasterTID(AActor *self);
// Pitch as a fixed angle (65536 a turn) for every actor of the ID, or the
// activator for ID 0.
void DoSetActorPitch(AActor *activator, int tid, int angle, bool interpolate);
// The scripted marine's own functions, when its class has them.
void SetMarineWeapon(AActor *marine, int weapon);
void SetMarineSprite(AActor *marine, PClassActor *source);

// Runs the deferred script actions of the current map.
void P_DoDeferedScripts();
// Starts script number script for who, from the line where (null when no
// line set it off), with argcount arguments; flags are ACS_*. Answers 1 when
// started, resumed or deferred, 0 when not, or with ACS_WANTRESULT the
// result of the first run.
int P_StartScript(AActor *who, line_t *where, int script, const char *map, const int *args, int argcount,
    int flags);
// Suspends, or ends, the running script of that number in the named map (now
// when it is the current one, else when that map is entered next).
void P_SuspendScript(int script, const char *map);
void P_TerminateScript(int script, const char *map);

// A thinker that fires a line special once a sector's floor or ceiling has
// moved by a height.
class DPlaneWatcher : public DThinker
{
	DECLARE_CLASS(DPlaneWatcher, DThinker)
	HAS_OBJECT_POINTERS
public:
	// For savegames, which fill in the fields.
	DPlaneWatcher();
	DPlaneWatcher(AActor *it, line_t *line, int lineSide, bool ceiling, int tag, int height, int special, int arg0,
	    int arg1, int arg2, int arg3, int arg4);
	void Serialize(FSerializer &arc) override;
	void Tick() override;

	sector_t *Sector = nullptr;
	double WatchD = 0, LastD = 0;
	int Special = 0;
	int SpecialArgs[5] = {};
	TGCPtr<AActor> Activator;
	line_t *Line = nullptr;
	bool LineSide = false;
	bool bCeiling = false;
};

// One row of the profile report: a script's or a function's profile.
struct ProfileCollector
{
	ACSProfileInfo *ProfileData;
	FBehavior *Module;
	int Index;
};
void ArrangeScriptProfiles(TArray<ProfileCollector> &profiles);
void ArrangeFunctionProfiles(TArray<ProfileCollector> &profiles);
void ClearProfiles(TArray<ProfileCollector> &profiles);

// The world and global variables, arrays and strings of the scripts in a
// savegame.
void P_WriteACSVars(FSerializer &arc);
void P_ReadACSVars(FSerializer &arc);

#ifdef THYRREL_TEST_HOOKS
// Called with each script before its run, so that a test can see the order
// of the runs and act on the list as a running script would.
extern void (*ACSRunObserver)(DLevelScript *script);
#endif
