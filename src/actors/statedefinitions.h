#pragma once
// The state-definition builder: collects one actor class's states, labels
// and flow keywords while a front end reads its state block, and turns them
// into the class's state array and label tree when the definition finishes.
// Labels may come before their states and gotos may name labels not read
// yet; everything is held in a tree of nodes and resolved at the end.

#include <cstdint>

#include "actors/states.h"
#include "core/i_error.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"

class AActor;
class PClassActor;

// How a next-state reference is held while building: in FState::BuildKind
// for NextState, and in FStateDefine::Kind for Target.
enum StateLink : uint8_t
{
	LinkNext = 0,  // nothing yet: falls through to the following state
	LinkState = 1, // a final state pointer, or null
	LinkStop = 2,  // no next state
	LinkWait = 3,  // the state repeats itself
	LinkLabel = 4, // a heap copy of a goto text (copystring), resolved at the end
	LinkIndex = 5, // one plus an index into the class's new states
};

// One label node. Target is a state, a one-based index (a uintptr_t in the
// pointer) or a text, as Kind says.
struct FStateDefine
{
	FName Name;
	TArray<FStateDefine> SubLabels;
	FState *Target = nullptr;
	uint8_t Kind = LinkNext;
	// Where the goto that made this a LinkLabel node was written: an index
	// into the builder's GotoPositions, or -1.
	int GotoPosition = -1;
};
template<> struct IsRelocatable<FStateDefine> : std::true_type {};

// A goto that could not be resolved, raised where the goto is resolved.
// It carries the position of the state that holds the goto (or of the goto
// itself, when it follows a label directly), so that the front end reports
// it there and not at the class.
class CStateGotoError : public CRecoverableError
{
public:
	CStateGotoError(const FScriptPosition &where, const char *message) : CRecoverableError(message), Where(where) {}

	FScriptPosition Where;
};

class FStateDefinitions
{
public:
	FStateDefinitions() = default;
	~FStateDefinitions();
	FStateDefinitions(const FStateDefinitions &) = delete;
	FStateDefinitions &operator=(const FStateDefinitions &) = delete;

	// Starts a class: with a class, its installed labels become the nodes (a
	// subclass starts from its parent's); with null, only clears.
	void MakeStateDefines(PClassActor *cls);
	// Copies the top-level labels without sub-labels whose names are not
	// present yet.
	void AddStateDefines(FStateLabels *list);

	// The following states start at the label.
	void AddStateLabel(const char *statename);
	// Appends one state per frame character, copies of the template. Returns
	// the character count, negated when a character was invalid.
	int AddStates(FState *state, const char *framechars, const FScriptPosition &sc);
	// Flow keywords; false when there is nothing to apply them to. The
	// position of a goto is the one its errors name when it follows a
	// label directly; after states they name the state that holds it.
	bool SetGotoLabel(const char *string, const FScriptPosition *where = nullptr);
	bool SetStop();
	bool SetWait();
	bool SetLoop();
	// Binds a label directly (DeHackEd, old-style decorations).
	void SetStateLabel(const char *label, FState *state, uint8_t defflags = LinkState);

	// The Target of the node a dotted text names, or null when any name on
	// the path is missing.
	FState *FindState(const char *name);
	// The index among the new states of the first top-level label of that
	// name; -1 when there is none or it names no new state.
	int GetStateLabelIndex(FName statename);

	// Allocates the class's state array and resolves every link; returns
	// the number of states. Resolution errors are recoverable errors.
	int FinishStates(PClassActor *actor, AActor *defaults);
	// Installs the label tree and the four state shortcuts of the defaults.
	void InstallStates(PClassActor *info, AActor *defaults);

	TArray<FStateDefine> Defines;   // top-level nodes, inherited ones first
	FState *SequenceEnd = nullptr;  // last state of the sequence being written
	FState *OpenEnd = nullptr;      // last state whose next link is still open
	int LabelStart = -1;            // first new state after the latest label
	TArray<FState> NewStates;
	TArray<FScriptPosition> NewStatePositions;
	TArray<FScriptPosition> GotoPositions; // of the gotos that label nodes hold

private:
	FStateDefine *FindStateAddress(const char *name);
	FStateDefine *FindStateDefine(const char *name);
	// where: the position errors and warnings name, or null.
	FState *ResolveGotoLabel(AActor *actor, PClassActor *mytype, char *name, const FScriptPosition *where);
	void ResolveNode(FStateDefine &node, PClassActor *actor);
	void FixStatePointers(FState *states, int count, TArray<FStateDefine> &list);
	void FreeTexts();
};

