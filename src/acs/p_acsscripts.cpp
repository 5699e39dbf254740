// Started scripts and the thinker that runs them: starting by number, name
// and type, deferring to other maps, suspending, terminating, and saving.

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <iterator>

#include "acs/p_acs.h"
#include "acs/p_acsdefered.h"

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/name.h"
#include "core/standinlog.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "video/v_font.h"

// Lets network-started scripts run in a netgame even without bit 1 of the script's flags.
EXTERN_CVAR(Bool, sv_cheats)

IMPLEMENT_CLASS(DLevelScript, false, true)
IMPLEMENT_POINTERS_START(DLevelScript)
IMPLEMENT_POINTER(next)
IMPLEMENT_POINTER(prev)
IMPLEMENT_POINTER(activator)
IMPLEMENT_POINTERS_END

IMPLEMENT_POINTERS_START(DACSThinker)
IMPLEMENT_POINTER(LastScript)
IMPLEMENT_POINTER(Scripts)
IMPLEMENT_POINTERS_END

TArray<FString> ACS_StringBuilderStack;
// Set at the end of every DACSThinker::Tick to the seconds the pass took.
double ACSTime;

namespace
{

// The level's second flag word: scripts keep their starting order (set by
// the numbered map definitions of the old format).
constexpr uint32_t ScriptsInStartOrder = LEVEL2_OLDMAPDEFINITION;

// The monotonic clock ignores changes to the wall clock, so the difference Tick takes cannot jump
// with them.
double MonotonicSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Returns null when no thinker is active or the number is not in the map. ACS_ALWAYS scripts are
// never inserted, so they are never found here.
DLevelScript *RegisteredScript(int script)
{
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		return nullptr;
	DLevelScript **found = thinker->RunningScripts.CheckKey(script);
	return found != nullptr ? *found : nullptr;
}

// The index comes from the player's position in the players array. -1 means no actor or a
// non-player, and P_DoDeferedScripts then starts the script with no activator.
int PlayerNumber(AActor *who)
{
	if (who == nullptr || who->player == nullptr)
		return -1;
	return int(who->player - players);
}

// Appends a deferred action to the named map's information (the shared
// default information for a map without its own).
void DeferScript(const char *map, acsdefered_t::EType type, int script, const int *args, int argcount,
    AActor *who)
{
	// If no level information is found, the action is silently dropped.
	level_info_t *info = FindLevelInfo(map, true);
	if (info == nullptr)
		return;
	// Reserve(1) gives the index of the new slot, which is reset to defaults before it is filled.
	acsdefered_t &defer = info->deferred[info->deferred.Reserve(1)];
	defer = acsdefered_t();
	defer.type = type;
	defer.script = script;
	// Only three arguments are kept and missing ones become 0. An argcount of 1 with {5} stores
	// {5,0,0}, and a fourth or fifth argument is lost.
	for (int i = 0; i < 3; i++)
		defer.args[i] = i < argcount ? args[i] : 0;
	defer.playernum = PlayerNumber(who);
	DPrintf(4, "%s on map %s deferred\n", DescribeScript(script).GetChars(), info->MapName.GetChars());
}

// Test builds note each start and stop as the engine asks for it, so that
// the callers' tests read their conversation with the scripts in order;
// the program keeps nothing.
void NoteStart([[maybe_unused]] AActor *who, [[maybe_unused]] line_t *where, [[maybe_unused]] int script,
    [[maybe_unused]] const char *map, [[maybe_unused]] const int *args, [[maybe_unused]] int argcount,
    [[maybe_unused]] int flags)
{
#ifdef THYRREL_TEST_HOOKS
	FString argtext;
	for (int i = 0; i < argcount; i++)
		argtext.AppendFormat("%s%d", i == 0 ? "" : " ", args[i]);
	// The line number is the line's offset into level.lines, or -1 when there is no line.
	const int lineno = where != nullptr ? int(where - &level.lines[0]) : -1;
	StandInRecord("P_StartScript", who, lineno, script, map != nullptr ? map : "null", argtext.GetChars(), argcount,
	    flags);
#endif
}

bool IsOtherMap(const char *map)
{
	// Only the first 8 characters are compared, ignoring case, so "map01" and "MAP01" are the same
	// map. A null map always means the current one.
	return map != nullptr && strncasecmp(level.MapName.GetChars(), map, 8) != 0;
}

} // namespace

//===========================================================================
// Names
//===========================================================================

const char *ScriptTypeName(int type)
{
	// Types 9 to 11 have no name, and values out of range, negative ones included through the
	// unsigned cast, give "Unknown".
	static const char *const names[] = {"Closed", "Open", "Respawn", "Death", "Enter", "Pickup", "BlueReturn",
	    "RedReturn", "WhiteReturn", "Unknown", "Unknown", "Unknown", "Lightning", "Unloading", "Disconnect", "Return",
	    "Event", "Kill", "Reopen"};
	return unsigned(type) < std::size(names) ? names[type] : "Unknown";
}

const char *ScriptStateName(int state)
{
	static const char *const names[] = {"Running", "Suspended", "Delayed", "TagWait", "PolyWait", "ScriptWaitPre",
	    "ScriptWait", "PleaseRemove"};
	return unsigned(state) < std::size(names) ? names[state] : "Unknown";
}

FString DescribeScript(int script)
{
	// A negative number is a named script whose name index is its negation. The 64-bit negation
	// keeps INT_MIN from overflowing, and an index past the name table falls back to "script -5"
	// style text.
	if (script < 0)
	{
		const int64_t index = -int64_t(script);
		if (index < FName::NameData.NumNames)
			return FStringf("\"%s\"", FName(int(index)).GetChars());
	}
	return FStringf("script %d", script);
}

//===========================================================================
// DLevelScript
//===========================================================================

DLevelScript::DLevelScript() : activefont(SmallFont) {}

DLevelScript::DLevelScript(AActor *who, line_t *where, int num, const ScriptPtr *code, FBehavior *module,
    const int *args, int argcount, int flags)
    : script(num), activator(who), activationline(where), backside((flags & ACS_BACKSIDE) != 0),
      activefont(SmallFont), activeBehavior(module)
{
	// The first script to start creates the thinker when none is active.
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		thinker = DACSThinker::MakeActive();

	// The locals are zeroed, then the first min(argcount, ArgCount) arguments are copied, also
	// bounded by VarCount. With ArgCount 2 and three arguments given, the third is ignored.
	localvars.Resize(code->VarCount);
	for (unsigned i = 0; i < localvars.Size(); i++)
		localvars[i] = 0;
	const int copied = std::min(argcount, int(code->ArgCount));
	for (int i = 0; i < copied && unsigned(i) < localvars.Size(); i++)
		localvars[i] = args[i];

	pc = int(code->Address);
	// This is the script's index within its module's directory, taken as a pointer difference from
	// entry 0.
	InModuleScriptNumber = int(code - module->GetScriptPtr(0));

	// ACS_ALWAYS scripts stay out of the number map. Several of them can run with one number, and
	// P_SuspendScript and P_TerminateScript cannot reach them.
	if (!(flags & ACS_ALWAYS))
	{
		thinker->RunningScripts.Insert(num, this);
		// The thinker may already be marked, so the barrier keeps the collector from missing the
		// new pointer it now holds.
		GC::WriteBarrier(thinker, this);
	}
	// Link puts the script at the head, which Tick runs first. Old-format maps move it to the tail
	// so that scripts run in the order they started.
	Link();
	if (level.flags2 & ScriptsInStartOrder)
		PutLast();
	DPrintf(4, "%s started.\n", DescribeScript(num).GetChars());
}

DLevelScript::~DLevelScript() = default;

AActor *DLevelScript::GetActivator()
{
	// The pointer's read clears a destroyed activator.
	return activator;
}

// The script becomes the new head, and also the tail when the list was empty. It must not already
// be in the list.
void DLevelScript::Link()
{
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		return;
	next = thinker->Scripts;
	if (thinker->Scripts != nullptr)
		thinker->Scripts->prev = this;
	prev = nullptr;
	thinker->Scripts = this;
	if (thinker->LastScript == nullptr)
		thinker->LastScript = this;
	GC::WriteBarrier(thinker, this);
}

// Head, tail and neighbours are repaired before both links are cleared. A script that is not
// linked and is neither head nor tail changes nothing.
void DLevelScript::Unlink()
{
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		return;
	if (thinker->LastScript == this)
		thinker->LastScript = prev;
	if (thinker->Scripts == this)
		thinker->Scripts = next;
	if (prev != nullptr)
		prev->next = next;
	if (next != nullptr)
		next->prev = prev;
	next = nullptr;
	prev = nullptr;
}

void DLevelScript::PutFirst()
{
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr || thinker->Scripts == this)
		return;
	Unlink();
	Link();
}

// After Unlink an empty list means the script becomes both head and tail through Link. Otherwise
// it is attached after the old tail, and its next is already null from Unlink.
void DLevelScript::PutLast()
{
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr || thinker->LastScript == this)
		return;
	Unlink();
	if (thinker->Scripts == nullptr)
	{
		Link();
		return;
	}
	prev = thinker->LastScript;
	prev->next = this;
	thinker->LastScript = this;
	GC::WriteBarrier(thinker, this);
}

void DLevelScript::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	arc.ScriptNum("scriptnum", script);
	::Serialize(arc, "next", next, static_cast<TGCPtr<DLevelScript> *>(nullptr));
	::Serialize(arc, "prev", prev, static_cast<TGCPtr<DLevelScript> *>(nullptr));
	::Serialize(arc, "state", state, static_cast<int *>(nullptr));
	::Serialize(arc, "statedata", statedata, static_cast<int *>(nullptr));
	::Serialize(arc, "activator", activator, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "activationline", activationline, static_cast<line_t **>(nullptr));
	::Serialize(arc, "backside", backside, static_cast<bool *>(nullptr));
	::Serialize(arc, "localvars", localvars, static_cast<TArray<int32_t> *>(nullptr));

	// The library ID shifted down 20 bits is what is saved to find the module again, or -1 without
	// a module. On reading, a number that finds no module is fatal.
	int lib = activeBehavior != nullptr ? activeBehavior->GetLibraryID() >> 20 : -1;
	::Serialize(arc, "lib", lib, static_cast<int *>(nullptr));
	// The program counter is kept as saved: the run checks it against the
	// module's size before every fetch.
	::Serialize(arc, "pc", pc, static_cast<int *>(nullptr));
	if (arc.isReading())
	{
		// A damaged save may name any number, a negative one included.
		activeBehavior = FBehavior::StaticGetModule(lib);
		if (activeBehavior == nullptr)
			I_Error("Could not find ACS module");
	}
	::Serialize(arc, "activefont", activefont, static_cast<FFont **>(nullptr));
	::Serialize(arc, "hudwidth", hudwidth, static_cast<int *>(nullptr));
	::Serialize(arc, "hudheight", hudheight, static_cast<int *>(nullptr));
	::Serialize(arc, "cliprectleft", cliprectleft, static_cast<int *>(nullptr));
	::Serialize(arc, "cliprectop", cliprectop, static_cast<int *>(nullptr));
	::Serialize(arc, "cliprectwidth", cliprectwidth, static_cast<int *>(nullptr));
	::Serialize(arc, "cliprectheight", cliprectheight, static_cast<int *>(nullptr));
	::Serialize(arc, "wrapwidth", wrapwidth, static_cast<int *>(nullptr));
	::Serialize(arc, "inmodulescriptnum", InModuleScriptNumber, static_cast<int *>(nullptr));
}

//===========================================================================
// DACSThinker
//===========================================================================

IMPLEMENT_CLASS(DACSThinker, false, true)

DACSThinker *DACSThinker::ActiveThinker;

DACSThinker::DACSThinker() : DThinker(STAT_SCRIPTS) {}

DACSThinker::DACSThinker(int statnum) : DThinker(statnum) {}

// Clears the list ends and the map, and gives up the active slot if this thinker held it.
DACSThinker::~DACSThinker()
{
	Scripts = nullptr;
	LastScript = nullptr;
	RunningScripts.Clear();
	if (ActiveThinker == this)
		ActiveThinker = nullptr;
}

// A thinker that has been destroyed is dropped here, so callers never get one back.
DACSThinker *DACSThinker::Active()
{
	if (ActiveThinker != nullptr && (ActiveThinker->ObjFlags & ObjDestroyed))
		ActiveThinker = nullptr;
	return ActiveThinker;
}

// Creating a second live thinker is fatal.
DACSThinker *DACSThinker::MakeActive()
{
	if (Active() != nullptr)
		I_Error("Only one ACSThinker is allowed to exist at a time.\nCheck your code.");
	ActiveThinker = new DACSThinker(STAT_SCRIPTS);
	return ActiveThinker;
}

void DACSThinker::OnDestroy()
{
	if (ActiveThinker == this)
		ActiveThinker = nullptr;
	Super::OnDestroy();
}

// The result adds one unit of marking work for each map entry to the base class's count.
size_t DACSThinker::PropagateMark()
{
	// The map only names scripts of the list, but a script must never be
	// freed while a number still refers to it.
	for (auto &pair : RunningScripts)
		GC::Mark(pair.Value);
	return RunningScripts.CountUsed() + Super::PropagateMark();
}

void DACSThinker::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "scripts", Scripts, static_cast<TGCPtr<DLevelScript> *>(nullptr));
	::Serialize(arc, "lastscript", LastScript, static_cast<TGCPtr<DLevelScript> *>(nullptr));
	if (arc.isWriting())
	{
		// Nothing is written for an empty map. On reading, a missing array leaves the map empty.
		if (RunningScripts.CountUsed() != 0 && arc.BeginArray("runningscripts"))
		{
			for (auto &pair : RunningScripts)
			{
				arc.BeginObject(nullptr);
				int num = pair.Key;
				::Serialize(arc, "num", num, static_cast<int *>(nullptr));
				DLevelScript *script = pair.Value;
				::Serialize(arc, "script", script, static_cast<DLevelScript **>(nullptr));
				arc.EndObject();
			}
			arc.EndArray();
		}
	}
	else if (arc.isReading())
	{
		// A loaded thinker takes the active slot, and it is fatal if another live thinker already
		// holds it.
		if (Active() != nullptr && ActiveThinker != this)
			I_Error("Only one ACSThinker is allowed to exist at a time.\nCheck your code.");
		ActiveThinker = this;
		RunningScripts.Clear();
		if (arc.BeginArray("runningscripts"))
		{
			const unsigned count = arc.ArraySize();
			for (unsigned i = 0; i < count; i++)
			{
				// Entries that are not objects are skipped, and entries with a null script are not
				// inserted.
				if (!arc.BeginObject(nullptr))
					continue;
				int num = 0;
				DLevelScript *script = nullptr;
				::Serialize(arc, "num", num, static_cast<int *>(nullptr));
				::Serialize(arc, "script", script, static_cast<DLevelScript **>(nullptr));
				if (script != nullptr)
					RunningScripts.Insert(num, script);
				arc.EndObject();
			}
			arc.EndArray();
		}
	}
}

void DACSThinker::Tick()
{
	// The timing covers the whole pass, every script's run included.
	const double start = MonotonicSeconds();
	DLevelScript *script = Scripts;
	while (script != nullptr)
	{
		// The script may unlink itself while it runs.
		DLevelScript *following = script->next;
		script->RunScript();
		script = following;
	}
	// The string builder stack must be empty after each pass. Any leftover entries are counted,
	// the stack is cleared, and then the error is fatal.
	if (ACS_StringBuilderStack.Size() != 0)
	{
		const int garbage = int(ACS_StringBuilderStack.Size());
		ACS_StringBuilderStack.Clear();
		I_Error("Error: %d garbage entries on ACS string builder stack.", garbage);
	}
	ACSTime = MonotonicSeconds() - start;
}

void DACSThinker::DumpScriptStatus()
{
	for (DLevelScript *script = Scripts; script != nullptr; script = script->next)
		Printf("%s: %s\n", DescribeScript(script->script).GetChars(), ScriptStateName(script->state));
}

// A null actor matches no script. Matching scripts are only marked, and they leave the list when
// they next run.
void DACSThinker::StopScriptsFor(AActor *actor)
{
	for (DLevelScript *script = Scripts; script != nullptr; script = script->next)
	{
		// A destroyed activator is no longer anyone's.
		AActor *who = script->GetActivator();
		if (actor != nullptr && who == actor)
			script->state = SCRIPT_PleaseRemove;
	}
}

CCMD(scriptstat)
{
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		Printf("No scripts are running.\n");
	else
		thinker->DumpScriptStatus();
}

//===========================================================================
// Starting, suspending and stopping
//===========================================================================

int P_StartScript(AActor *who, line_t *where, int script, const char *map, const int *args, int argcount,
    int flags)
{
	NoteStart(who, where, script, map, args, argcount, flags);
	// Actions for another map are deferred, and that counts as a successful start, returning 1.
	if (IsOtherMap(map))
	{
		DeferScript(map, (flags & ACS_ALWAYS) ? acsdefered_t::defexealways : acsdefered_t::defexecute, script, args,
		    argcount, who);
		return 1;
	}

	FBehavior *module = nullptr;
	const ScriptPtr *code = FBehavior::StaticFindScript(script, module);
	if (code == nullptr)
	{
		// For network starts the unknown-script message is only printed when the console player's
		// body started it.
		if (!(flags & ACS_NET) || (who != nullptr && who == players[consoleplayer].mo))
			Printf("P_StartScript: Unknown %s\n", DescribeScript(script).GetChars());
		return 0;
	}

	// In a netgame without sv_cheats, a network start needs bit 1 of the script's flags. Otherwise
	// the attempt and its arguments are logged and 0 is returned.
	if ((flags & ACS_NET) && netgame && !sv_cheats && !(code->Flags & 1))
	{
		const char *name = who != nullptr && who->player != nullptr ? who->player->userinfo.GetName() : "";
		Printf(200, "%s tried to puke %s (\n", name, DescribeScript(script).GetChars());
		for (int i = 0; i < argcount; i++)
			Printf(200, "%d%s", args[i], i == argcount - 1 ? "" : ", ");
		Printf(200, ")\n");
		return 0;
	}

	DLevelScript *running = (flags & ACS_ALWAYS) ? nullptr : RegisteredScript(script);
	if (running != nullptr)
	{
		// A registered script that is not suspended is left alone and 0 is returned. A suspended
		// one resumes with its old locals, and the new arguments are ignored.
		if (running->state != SCRIPT_Suspended)
			return 0;
		running->state = SCRIPT_Running;
		// With ACS_WANTRESULT the script runs at once and RunScript's value is returned.
		return (flags & ACS_WANTRESULT) ? running->RunScript() : 1;
	}

	DLevelScript *started = new DLevelScript(who, where, script, code, module, args, argcount, flags);
	return (flags & ACS_WANTRESULT) ? started->RunScript() : 1;
}

void P_SuspendScript(int script, const char *map)
{
	StandInRecord("P_SuspendScript", script, map != nullptr ? map : "null");
	if (IsOtherMap(map))
	{
		DeferScript(map, acsdefered_t::defsuspend, script, nullptr, 0, nullptr);
		return;
	}
	// Only the state changes; the thinker acts on it when the script next runs.
	if (DLevelScript *running = RegisteredScript(script))
		running->state = SCRIPT_Suspended;
}

void P_TerminateScript(int script, const char *map)
{
	StandInRecord("P_TerminateScript", script, map != nullptr ? map : "null");
	if (IsOtherMap(map))
	{
		DeferScript(map, acsdefered_t::defterminate, script, nullptr, 0, nullptr);
		return;
	}
	if (DLevelScript *running = RegisteredScript(script))
		running->state = SCRIPT_PleaseRemove;
}

void FBehavior::StaticStartTypedScripts(uint16_t type, AActor *activator, bool always, int arg1, bool runNow)
{
	StandInRecord("FBehavior::StaticStartTypedScripts", int(type), activator, always, arg1, runNow);
	DPrintf(3, "Starting all scripts of type %d (%s)\n", type, ScriptTypeName(type));
	// A script run at once may load no modules, but the list is read by
	// index so that it never walks freed storage.
	for (unsigned m = 0; m < StaticModules.Size(); m++)
	{
		FBehavior *module = StaticModules[m];
		// Every script of the given type in each module starts with arg1 as its only argument.
		// Unless always is set, a registered script is skipped, or resumed if it was suspended.
		for (int i = 0; i < module->ScriptCount; i++)
		{
			const ScriptPtr *code = &module->ScriptDirectory[i];
			if (code->Type != type)
				continue;
			DLevelScript *script = nullptr;
			if (!always)
			{
				if (DLevelScript *running = RegisteredScript(code->Number))
				{
					if (running->state != SCRIPT_Suspended)
						continue;
					running->state = SCRIPT_Running;
					script = running;
				}
			}
			if (script == nullptr)
				script = new DLevelScript(activator, nullptr, code->Number, code, module, &arg1, 1,
				    always ? ACS_ALWAYS : 0);
			// runNow gives one extra run at once. The script stays linked, so the thinker's passes
			// run it as well.
			if (runNow)
				script->RunScript();
		}
	}
}

void FBehavior::StaticStopMyScripts(AActor *actor)
{
	StandInRecord("FBehavior::StaticStopMyScripts", actor);
	if (DACSThinker *thinker = DACSThinker::Active())
		thinker->StopScriptsFor(actor);
}

void P_DoDeferedScripts()
{
	StandInRecord("P_DoDeferedScripts");
	level_info_t *info = level.info;
	if (info == nullptr)
		return;
	// The records are taken off first: a script started here may defer new
	// actions, which must wait for the next entry.
	TArray<acsdefered_t> records = std::move(info->deferred);
	// After the move the level's list is emptied explicitly, so only actions deferred from here on
	// collect there.
	info->deferred.Clear();
	// The records are walked from last to first. An execute followed by a terminate therefore
	// terminates first, while nothing is registered, and then starts the script.
	for (int i = int(records.Size()) - 1; i >= 0; i--)
	{
		const acsdefered_t &defer = records[unsigned(i)];
		switch (defer.type)
		{
		case acsdefered_t::defexecute:
		case acsdefered_t::defexealways:
		{
			FBehavior *module = nullptr;
			const ScriptPtr *code = FBehavior::StaticFindScript(defer.script, module);
			if (code == nullptr)
			{
				Printf("P_DoDeferredScripts: Unknown %s\n", DescribeScript(defer.script).GetChars());
				break;
			}
			AActor *who = nullptr;
			// A stored player number is used only if it is in range and that player is in the
			// game; otherwise the script has no activator.
			if (defer.playernum >= 0 && defer.playernum < MAXPLAYERS && playeringame[defer.playernum])
				who = players[defer.playernum].mo;
			// defexecute resumes a suspended script, leaves a running one alone, and starts a new
			// one only when none is registered. defexealways always starts a new instance.
			if (defer.type == acsdefered_t::defexecute)
			{
				if (DLevelScript *running = RegisteredScript(defer.script))
				{
					if (running->state == SCRIPT_Suspended)
						running->state = SCRIPT_Running;
					break;
				}
			}
			// The script always gets the three stored arguments, zero-filled where fewer were
			// given.
			new DLevelScript(who, nullptr, defer.script, code, module, defer.args, 3,
			    defer.type == acsdefered_t::defexealways ? ACS_ALWAYS : 0);
			break;
		}
		case acsdefered_t::defsuspend:
			// Suspending or terminating an unregistered script does nothing, but the action is
			// still logged.
			if (DLevelScript *running = RegisteredScript(defer.script))
				running->state = SCRIPT_Suspended;
			DPrintf(4, "Deferred suspend of %s\n", DescribeScript(defer.script).GetChars());
			break;
		case acsdefered_t::defterminate:
			if (DLevelScript *running = RegisteredScript(defer.script))
				running->state = SCRIPT_PleaseRemove;
			DPrintf(4, "Deferred terminate of %s\n", DescribeScript(defer.script).GetChars());
			break;
		}
	}
}
