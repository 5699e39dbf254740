#pragma once
// The level's script thinker: it owns the level script, keeps the runs that
// wait for something and resumes them once per tic.

#include <cstdint>

#include "objects/dthinker.h"
#include "quilletscript/qs_scriptobj.h"

enum
{
	WAIT_NONE = 0,
	WAIT_DELAY = 1,
	WAIT_TAG = 2,
	WAIT_SCRIPT = 3,
	WAIT_SCRIPTSTART = 4,
};

// A suspended or queued run of a script, a node of the thinker's list.
class DRunningScript : public DObject
{
	DECLARE_CLASS(DRunningScript, DObject)
	HAS_OBJECT_POINTERS
public:
	// With save point 0 the run sees only the script's labels; at any other
	// point it takes the script's chains (the suspended run's locals and the
	// labels), cutting the script's own back to the labels.
	DRunningScript(AActor *trigger = nullptr, DQsScript *script = nullptr, int save_point = 0);

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;

	// A collected reference: a waiting run keeps a replaced script alive.
	TGCPtr<DQsScript> script;
	int32_t save_point;
	int32_t wait_type;
	int32_t wait_data;
	TGCPtr<DRunningScript> prev;
	TGCPtr<DRunningScript> next;
	TGCPtr<AActor> trigger;
	TGCPtr<DQsVariable> variables[VARIABLESLOTS];
};

class DQuilletThinker : public DThinker
{
	DECLARE_CLASS(DQuilletThinker, DThinker)
	HAS_OBJECT_POINTERS
public:
	enum
	{
		STAT_SCRIPTS = 103,
	};
	DQuilletThinker();

	void Serialize(FSerializer &arc) override;
	void PostSerialize() override;
	void OnDestroy() override;
	int PointerSubstitution(DObject *old, DObject *notOld) override;
	size_t PropagateMark() override;
	void Tick() override;

	// Inserts at the head of the list, right after the sentinel.
	void AddRunningScript(DRunningScript *runscr);
	bool wait_finished(DRunningScript *script);

	static DQuilletThinker *ActiveThinker;

	TGCPtr<DQsScript> levelscript;
	TGCPtr<DRunningScript> runningscripts; // the sentinel, which has no script
	TArray<TGCPtr<AActor>> spawnedthings;
	bool nocheckposition;
	bool setcolormaterial; // not saved
};

// The actor behind the engine variable "trigger": the trigger of the run in
// progress.
extern TGCPtr<AActor> trigger_obj;
