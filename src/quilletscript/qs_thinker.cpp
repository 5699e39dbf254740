// The script thinker and its waiting runs: once per tic every run whose
// wait is over continues where it stopped.

#include "quilletscript/qs_thinker.h"

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_tags.h"
#include "objects/serializer.h"
#include "playsim/actor.h"

TGCPtr<AActor> trigger_obj;

//===========================================================================
// Running scripts
//===========================================================================

IMPLEMENT_CLASS(DRunningScript, false, true)
IMPLEMENT_POINTERS_START(DRunningScript)
IMPLEMENT_POINTER(script)
IMPLEMENT_POINTER(prev)
IMPLEMENT_POINTER(next)
IMPLEMENT_POINTER(trigger)
IMPLEMENT_POINTER(variables[0])
IMPLEMENT_POINTER(variables[1])
IMPLEMENT_POINTER(variables[2])
IMPLEMENT_POINTER(variables[3])
IMPLEMENT_POINTER(variables[4])
IMPLEMENT_POINTER(variables[5])
IMPLEMENT_POINTER(variables[6])
IMPLEMENT_POINTER(variables[7])
IMPLEMENT_POINTER(variables[8])
IMPLEMENT_POINTER(variables[9])
IMPLEMENT_POINTER(variables[10])
IMPLEMENT_POINTER(variables[11])
IMPLEMENT_POINTER(variables[12])
IMPLEMENT_POINTER(variables[13])
IMPLEMENT_POINTER(variables[14])
IMPLEMENT_POINTER(variables[15])
IMPLEMENT_POINTERS_END

static_assert(VARIABLESLOTS == 16, "the pointer list above");

namespace
{

DQsVariable *FirstLabel(DQsVariable *variable)
{
	while (variable != nullptr && variable->type != SV_LABEL)
		variable = variable->next;
	return variable;
}

} // namespace

DRunningScript::DRunningScript(AActor *trigger, DQsScript *script, int save_point)
    : script(script), save_point(save_point), wait_type(WAIT_NONE), wait_data(0), trigger(trigger)
{
	if (script == nullptr)
		return;
	for (int i = 0; i < VARIABLESLOTS; i++)
	{
		if (save_point == 0)
		{
			variables[i] = FirstLabel(script->variables[i]);
		}
		else
		{
			// The locals move here, so that the end of the current run,
			// which clears the script down to its labels, keeps them.
			variables[i] = script->variables[i];
			script->variables[i] = FirstLabel(script->variables[i]);
		}
	}
}

void DRunningScript::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "script", script, static_cast<TGCPtr<DQsScript> *>(nullptr));
	::Serialize(arc, "save_point", save_point, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "wait_type", wait_type, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "wait_data", wait_data, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "prev", prev, static_cast<TGCPtr<DRunningScript> *>(nullptr));
	::Serialize(arc, "next", next, static_cast<TGCPtr<DRunningScript> *>(nullptr));
	::Serialize(arc, "trigger", trigger, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "variables", variables, static_cast<TGCPtr<DQsVariable>(*)[VARIABLESLOTS]>(nullptr));
}

void DRunningScript::OnDestroy()
{
	for (TGCPtr<DQsVariable> &chain : variables)
	{
		DQsVariable *variable = chain;
		while (variable != nullptr)
		{
			DQsVariable *next = variable->next;
			variable->Destroy();
			variable = next;
		}
		chain = nullptr;
	}
	Super::OnDestroy();
}

//===========================================================================
// The thinker
//===========================================================================

IMPLEMENT_CLASS(DQuilletThinker, false, true)
IMPLEMENT_POINTERS_START(DQuilletThinker)
IMPLEMENT_POINTER(levelscript)
IMPLEMENT_POINTER(runningscripts)
IMPLEMENT_POINTERS_END

DQuilletThinker *DQuilletThinker::ActiveThinker;

namespace
{

// Checked before the thinker joins its list, so that the refused one leaves
// nothing behind.
int SoleThinkerStatNum()
{
	DQuilletThinker *active = DQuilletThinker::ActiveThinker;
	if (active != nullptr && !(active->ObjFlags & ObjDestroyed))
		I_Error("Only one QuilletThinker is allowed to exist at a time.\nCheck your code.");
	return DQuilletThinker::STAT_SCRIPTS;
}

} // namespace

DQuilletThinker::DQuilletThinker() : DThinker(SoleThinkerStatNum()), nocheckposition(false), setcolormaterial(false)
{
	ActiveThinker = this;
	runningscripts = new DRunningScript;
	levelscript = new DQsScript;
	levelscript->scriptnum = -1;
	levelscript->parent = global_script;
}

void DQuilletThinker::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "levelscript", levelscript, static_cast<TGCPtr<DQsScript> *>(nullptr));
	::Serialize(arc, "runningscripts", runningscripts, static_cast<TGCPtr<DRunningScript> *>(nullptr));
	::Serialize(arc, "spawnedthings", spawnedthings, static_cast<TArray<TGCPtr<AActor>> *>(nullptr));
	::Serialize(arc, "nocheckposition", nocheckposition, static_cast<bool *>(nullptr));
	if (arc.isReading())
	{
		// The loaded thinker is the level's one from now on.
		ActiveThinker = this;
		setcolormaterial = false;
	}
}

// Tick and wait_finished walk the list without a bound, so a saved list is
// checked once the whole level is read: a sentinel, and every node's "prev"
// naming the node before it. With the sentinel's own "prev" null, this also
// rules out a cycle in "next".
void DQuilletThinker::PostSerialize()
{
	Super::PostSerialize();
	DRunningScript *sentinel = runningscripts;
	if (sentinel == nullptr)
		I_Error("Invalid object reference for '%s'\n", "runningscripts");
	if (sentinel->prev != nullptr)
		I_Error("Invalid object reference for '%s'\n", "prev");
	for (DRunningScript *node = sentinel; node->next != nullptr; node = node->next)
	{
		if (node->next->prev.Get() != node)
			I_Error("Invalid object reference for '%s'\n", "next");
	}
}

void DQuilletThinker::OnDestroy()
{
	DRunningScript *current = runningscripts;
	while (current != nullptr)
	{
		DRunningScript *next = current->next;
		current->prev = nullptr;
		current->next = nullptr;
		current->Destroy();
		current = next;
	}
	runningscripts = nullptr;
	if (levelscript != nullptr)
		levelscript->Destroy();
	levelscript = nullptr;
	spawnedthings.Clear();
	// Only this thinker marks the run's trigger: once it is gone, the actor
	// may be freed under the global.
	trigger_obj = nullptr;
	if (ActiveThinker == this)
		ActiveThinker = nullptr;
	Super::OnDestroy();
}

int DQuilletThinker::PointerSubstitution(DObject *old, DObject *notOld)
{
	int changed = Super::PointerSubstitution(old, notOld);
	for (TGCPtr<AActor> &thing : spawnedthings)
	{
		if (thing.Get() == old)
		{
			thing = static_cast<AActor *>(notOld);
			changed++;
		}
	}
	return changed;
}

size_t DQuilletThinker::PropagateMark()
{
	for (TGCPtr<AActor> &thing : spawnedthings)
		GC::Mark(thing);
	// The trigger of the run in progress is read through a global.
	GC::Mark(trigger_obj);
	return Super::PropagateMark();
}

void DQuilletThinker::AddRunningScript(DRunningScript *runscr)
{
	DRunningScript *sentinel = runningscripts;
	runscr->prev = sentinel;
	runscr->next = sentinel->next;
	if (sentinel->next != nullptr)
		sentinel->next->prev = runscr;
	sentinel->next = runscr;
}

bool DQuilletThinker::wait_finished(DRunningScript *script)
{
	switch (script->wait_type)
	{
	case WAIT_DELAY:
		return --script->wait_data <= 0;

	case WAIT_TAG:
	{
		FSectorTagIterator it(script->wait_data);
		for (int secnum; (secnum = it.Next()) >= 0;)
		{
			const sector_t &sec = level.sectors[secnum];
			if (sec.floordata != nullptr || sec.ceilingdata != nullptr || sec.lightingdata != nullptr)
				return false;
		}
		return true;
	}

	case WAIT_SCRIPT:
	case WAIT_SCRIPTSTART:
	{
		// A run whose script is gone belongs to no number.
		bool found = false;
		for (DRunningScript *other = runningscripts->next; other != nullptr && !found; other = other->next)
		{
			DQsScript *otherscript = other->script;
			found = other != script && otherscript != nullptr && otherscript->scriptnum == script->wait_data;
		}
		return script->wait_type == WAIT_SCRIPT ? !found : found;
	}

	default:
		return true;
	}
}

void DQuilletThinker::Tick()
{
	// Runs added while the list is walked go to its head, behind the walk,
	// so they wait for the next tic.
	DRunningScript *current = runningscripts->next;
	while (current != nullptr)
	{
		// A run whose script is gone has nothing to resume: it ends at its
		// turn, whatever it waits for.
		if (current->script != nullptr && !wait_finished(current))
		{
			current = current->next;
			continue;
		}
		DRunningScript *next = current->next;
		DQsScript *script = current->script;
		if (script != nullptr)
		{
			for (int i = 0; i < VARIABLESLOTS; i++)
			{
				script->variables[i] = current->variables[i];
				current->variables[i] = nullptr;
			}
			script->trigger = current->trigger;
		}
		current->prev->next = next;
		if (next != nullptr)
			next->prev = current->prev;
		current->prev = nullptr;
		current->next = nullptr;
		const int32_t save_point = current->save_point;
		if (script != nullptr)
			script->ParseScriptAt(save_point);
		current->Destroy();
		// A script that ended the level may have destroyed the thinker.
		if (ObjFlags & ObjDestroyed)
			return;
		current = next;
	}
}

//===========================================================================
// Starting scripts
//===========================================================================

bool T_RunScript(int snum, AActor *t_trigger)
{
	DQuilletThinker *thinker = DQuilletThinker::ActiveThinker;
	if (thinker == nullptr || snum < 0 || snum >= MAXSCRIPTS)
		return false;
	DQsScript *script = thinker->levelscript != nullptr ? thinker->levelscript->children[snum].Get() : nullptr;
	if (script == nullptr)
		return false;
	thinker->AddRunningScript(new DRunningScript(t_trigger, script, 0));
	return true;
}

void T_AddSpawnedThing(AActor *actor)
{
	if (DQuilletThinker::ActiveThinker != nullptr)
		DQuilletThinker::ActiveThinker->spawnedthings.Push(actor);
}
