#pragma once
// Actor states and their labels. Each actor class owns one contiguous array
// of the states its own definition added; every state belongs to exactly one
// class's array, and a class's labels may point into any ancestor's array.
// Labels form a tree per class, sorted by name index so that every lookup is
// a binary search. Compiled scripts refer to labels through 32-bit values
// that StateLabels resolves.

#include <cstddef>
#include <cstdint>

#include "core/foundationimports.h"
#include "core/m_random.h"
#include "core/name.h"
#include "core/tarray.h"

class AActor;
class PClassActor;
class VMFunction;
struct FState;

// What kind of state called an action: the third implicit argument of every
// action function. Built by the caller for one call; never stored.
enum EStateType : int
{
	STATE_Actor = 0,      // a state of an actor
	STATE_Psprite = 1,    // a state of a player's weapon or overlay layer
	STATE_StateChain = 2, // a state run by an item state chain
};

struct FStateParamInfo
{
	FState *RunningState;
	int32_t StateKind; // an EStateType
	int32_t LayerID;   // the layer's ID for STATE_Psprite, else 1
};
static_assert(sizeof(FStateParamInfo) == 16, "the state information of an action is 16 bytes");

struct FState
{
	// Bits of FlagBits; scripts see each as a bool field of that name.
	enum : uint16_t
	{
		bSlow = 0x01,
		bFast = 0x02,
		bFullbright = 0x04,
		bNoDelay = 0x08,
		bSameFrame = 0x10,  // the frame came from "#": keep the actor's frame
		bCanRaise = 0x20,
		bDehacked = 0x40,
	};

	// The state entered when this one's time runs out; null for none. While
	// the class is being built it holds a label text or a one-based index
	// instead, as BuildKind says.
	FState *NextState = nullptr;
	VMFunction *Action = nullptr;  // run on entering the state, or null
	int32_t sprite = 0;            // an index into sprites; 1 "----", 2 "####"
	int16_t Tics = 0;              // -1 forever
	uint16_t TicRange = 0;         // random extra tics, 0 to TicRange
	uint16_t FlagBits = 0;
	uint8_t Frame = 0;             // 0 to 28: 'A' to ']'
	uint8_t UseFlags = 0;
	uint8_t BuildKind = 0;         // a StateLink, while building only
	int32_t Misc1 = 0;             // the x of "OFFSET"
	int32_t Misc2 = 0;             // the y of "OFFSET"

	// Runs the action, if any, with self, the state's owner and the state
	// information as its implicit arguments. With stateret, that is set to
	// null and receives a state the action returns: a jump. False when the
	// state has no action.
	bool CallAction(AActor *self, AActor *stateowner, FStateParamInfo *info, FState **stateret = nullptr);
	// Stores the action of that name of the actor classes (null when none)
	// and returns it.
	VMFunction *SetAction(const char *name);
	// The duration of the state when entered: Tics, plus a draw of
	// pr_statetics below TicRange + 1 when TicRange is set.
	int GetTics() const;

	// Random durations of states entered.
	static FRandom pr_statetics;

	// The first actor class, in PClassActor::AllActorClasses order, whose own
	// array holds the state; null when none does.
	static PClassActor *StaticFindStateOwner(const FState *state);
	// From info up through its parents, the first class that owns the state;
	// null at a null parent or one that is no actor class, and for null info.
	static PClassActor *StaticFindStateOwner(const FState *state, PClassActor *info);
};
// Pointers are 8 bytes here, which moves Misc1 to 32; state arithmetic
// steps by sizeof(FState), never by the 32-bit record size.
static_assert(sizeof(FState) == 40, "an actor state is 40 bytes");
static_assert(offsetof(FState, sprite) == 16 && offsetof(FState, Misc1) == 32, "actor state layout");

struct FStateLabels;

struct FStateLabel
{
	FName Name;
	FState *State;           // may be null
	FStateLabels *SubLabels; // null when there are none
};
static_assert(sizeof(FStateLabel) == 24, "a state label entry is 24 bytes");

// One M_Malloc'd block: the count, then Count entries sorted by ascending
// name index. The entries start 8 bytes in, after the count's padding.
struct alignas(FStateLabel) FStateLabels
{
	int32_t Count;

	FStateLabel *Labels() { return reinterpret_cast<FStateLabel *>(this + 1); }
	const FStateLabel *Labels() const { return reinterpret_cast<const FStateLabel *>(this + 1); }
	static size_t BlockSize(int count) { return sizeof(FStateLabels) + size_t(count) * sizeof(FStateLabel); }

	// The entry of that name (compared by index), or null.
	FStateLabel *FindLabel(FName label);
	// Frees every sub-list, depth first; the block itself is its owner's.
	void Destroy();
};
static_assert(sizeof(FStateLabels) == 8, "the label entries start 8 bytes into the block");

// Splits a dotted label text into names: empty pieces are skipped, no piece
// at all gives None, and the first piece has the synonyms Ice, XDeath, Burn
// and Disintegrate of the Death sub-labels. The list is shared: the next call
// overwrites it.
TArray<FName> &MakeStateNameList(const char *fname);

// The state a label path names in a label tree: the deepest match, or null
// when exact and not every name matched.
FState *FindStateInLabels(const FStateLabels *labels, int numnames, const FName *names, bool exact);

// The label references of compiled script code. A label value is a 32-bit
// integer:
//   0                   no state
//   0x10000000 and up   one top-level label, the name index plus 0x10000000
//   1 to 0x0FFFFFFF     a stored entry: its first data word's position, with
//                       the entry's count N in the word before; N = 0 holds a
//                       state pointer, N > 0 the name indices of a path
//   negative            a stored state (bits 0-15: its data word's position)
//                       plus a count of states (bits 16-30)
// A state pointer takes two data words, its low and high 32-bit halves.
class FStateLabelStorage
{
public:
	TArray<int32_t> Words;

	// Each returns the value of the new entry.
	int AddPointer(FState *state);
	int AddNames(const FName *names, int count);
	// The state pointer stored at a data word's position; null when the
	// position does not hold two words.
	FState *GetPointer(int pos) const;
	// The state a value names for a class; null for anything that does not
	// read as an entry of this storage.
	FState *GetState(int value, PClassActor *cls, bool exact = false) const;
	void Clear() { Words.Clear(); }
};

extern FStateLabelStorage StateLabels;
