// Actor states, label trees and the label values of compiled scripts.

#include "actors/states.h"

#include <cstring>

#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"
#include "textures/r_sprites.h"

// The single store whose Words the natives below decode label values against; AddPointer and
// AddNames append to it, and GetState only reads it.
FStateLabelStorage StateLabels;

//===========================================================================
// Owners
//===========================================================================

PClassActor *FState::StaticFindStateOwner(const FState *state)
{
	// Scans the actor classes in list order and returns the first one whose OwnsState accepts the
	// pointer, or null when none does; the cost grows with the number of classes.
	for (PClassActor *info : PClassActor::AllActorClasses)
	{
		if (info->OwnsState(state))
			return info;
	}
	return nullptr;
}

PClassActor *FState::StaticFindStateOwner(const FState *state, PClassActor *info)
{
	PClass *actormeta = RUNTIME_CLASS(PClassActor);
	// Only the given class and its ancestors are checked, from the class upward, so a state of an
	// unrelated class yields null.
	while (info != nullptr)
	{
		if (info->OwnsState(state))
			return info;
		PClass *parent = info->Parent;
		// A missing parent or one that is not an actor class ends the walk with null, before the
		// static_cast below could be applied to it.
		if (parent == nullptr || !parent->IsKindOf(actormeta))
			return nullptr;
		info = static_cast<PClassActor *>(parent);
	}
	return nullptr;
}

//===========================================================================
// Label trees
//===========================================================================

FStateLabel *FStateLabels::FindLabel(FName label)
{
	// Sorted by index, not spelling: two spellings of one name are one label.
	int lo = 0, hi = Count - 1;
	// Binary search that needs the labels sorted ascending by name index; with Count 0, hi is -1
	// and the loop never runs. Example: indices 3, 7, 12 and key 7 give mid 1 on the first pass.
	FStateLabel *labels = Labels();
	const int key = label.GetIndex();
	while (lo <= hi)
	{
		// Written as lo plus half the gap so that lo + hi is never formed.
		int mid = lo + (hi - lo) / 2;
		int at = labels[mid].Name.GetIndex();
		if (at == key)
			return &labels[mid];
		if (at < key)
			lo = mid + 1;
		else
			hi = mid - 1;
	}
	return nullptr;
}

void FStateLabels::Destroy()
{
	// Frees only the sub-label blocks, depth first; the block holding these labels stays with the
	// caller.
	FStateLabel *labels = Labels();
	for (int i = 0; i < Count; i++)
	{
		if (labels[i].SubLabels != nullptr)
		{
			labels[i].SubLabels->Destroy();
			M_Free(labels[i].SubLabels);
			// Clearing the pointer makes a second Destroy skip this block instead of freeing it
			// again.
			labels[i].SubLabels = nullptr;
		}
	}
}

// Returns a reference to one static array that the next call clears and refills, so callers must
// use or copy it first.
TArray<FName> &MakeStateNameList(const char *fname)
{
	static TArray<FName> namelist;
	namelist.Clear();

	const char *text = fname != nullptr ? fname : "";
	bool first = true;
	while (*text != '\0')
	{
		const char *dot = strchr(text, '.');
		// The piece runs to the next dot or to the end, so empty pieces from "a..b" or a leading
		// dot have length 0 and are dropped.
		size_t length = dot != nullptr ? size_t(dot - text) : strlen(text);
		if (length > 0)
		{
			FName piece(text, length, false);
			if (first)
			{
				struct Synonym
				{
					ENamedName Name;
					ENamedName Sub;
				};
				// Only the first piece is checked: "XDeath.Foo" becomes Death, Extreme, Foo, and
				// "Burn" becomes Death, Fire.
				static const Synonym synonyms[] = {
					{NAME_Ice, NAME_Ice},
					{NAME_XDeath, NAME_Extreme},
					{NAME_Burn, NAME_Fire},
					{NAME_Disintegrate, NAME_Disintegrate},
				};
				for (const Synonym &synonym : synonyms)
				{
					if (piece == synonym.Name)
					{
						namelist.Push(NAME_Death);
						piece = synonym.Sub;
						break;
					}
				}
			}
			namelist.Push(piece);
			first = false;
		}
		// Steps over the piece and at most one dot, so each dot starts a new piece.
		text += length;
		if (*text == '.')
			text++;
	}
	// Null, empty or all-dot text still yields one name, NAME_None, so callers always get at least
	// one entry.
	if (namelist.Size() == 0)
		namelist.Push(NAME_None);
	return namelist;
}

namespace
{

// The label path walk, with the i-th name given by nameat.
template<class NameAt>
FState *WalkLabels(const FStateLabels *labels, int numnames, NameAt nameat, bool exact)
{
	// Follows one name per level, keeping in best the State of the deepest label found. Example:
	// Death.Fire on a class with Death but no Death.Fire matches 1 of 2, so exact gives null and
	// inexact gives Death's state.
	if (labels == nullptr || numnames <= 0)
		return nullptr;
	FState *best = nullptr;
	int matched = 0;
	while (labels != nullptr && matched < numnames)
	{
		// FindLabel is not const but only reads, so the const_cast changes nothing here.
		const FStateLabel *found = const_cast<FStateLabels *>(labels)->FindLabel(nameat(matched));
		if (found == nullptr)
			break;
		best = found->State;
		labels = found->SubLabels;
		matched++;
	}
	if (matched < numnames && exact)
		return nullptr;
	return best;
}

} // namespace

FState *FindStateInLabels(const FStateLabels *labels, int numnames, const FName *names, bool exact)
{
	return WalkLabels(labels, numnames, [names](int i) { return names[i]; }, exact);
}

//===========================================================================
// Label values of compiled code
//===========================================================================

int FStateLabelStorage::AddPointer(FState *state)
{
	// Lays out a zero header word, then the low and high halves of the pointer; the header 0 is
	// what GetState reads as "pointer". Example: on empty Words the header goes to 0, the value is
	// 1, and the halves go to 1 and 2.
	auto bits = uint64_t(reinterpret_cast<uintptr_t>(state));
	Words.Push(0);
	int value = int(Words.Size());
	Words.Push(int32_t(uint32_t(bits)));
	Words.Push(int32_t(uint32_t(bits >> 32)));
	return value;
}

int FStateLabelStorage::AddNames(const FName *names, int count)
{
	if (count <= 0)
		return 0;
	// A single name is never stored.
	if (count == 1)
		return 0x10000000 + names[0].GetIndex();
	// The header word holds the name count. Example: with 3 words stored, Death.Fire pushes 2 at
	// index 3 and returns 4, with the indices at 4 and 5.
	Words.Push(count);
	int value = int(Words.Size());
	for (int i = 0; i < count; i++)
		Words.Push(names[i].GetIndex());
	return value;
}

FState *FStateLabelStorage::GetPointer(int pos) const
{
	// Both halves must lie inside Words; position 0 is refused because a stored value always
	// follows its header word.
	if (pos < 1 || unsigned(pos) + 1 >= Words.Size())
		return nullptr;
	uint64_t bits = uint32_t(Words[pos]) | (uint64_t(uint32_t(Words[pos + 1])) << 32);
	return reinterpret_cast<FState *>(uintptr_t(bits));
}

FState *FStateLabelStorage::GetState(int value, PClassActor *cls, bool exact) const
{
	// The value ranges are: from 0x10000000 a single name, negative a pointer position plus
	// offset, 0 nothing, and any other value a stored entry.
	if (value >= 0x10000000)
	{
		if (cls == nullptr || cls->LabelList == nullptr)
			return nullptr;
		const FStateLabel *label = cls->LabelList->FindLabel(FName(value - 0x10000000));
		return label != nullptr ? label->State : nullptr;
	}
	if (value < 0)
	{
		// The low 16 bits give the pointer's position and bits 16 to 30 give a state offset.
		// Example: 0x80020001 reads the pointer at 1 and returns two states further on.
		FState *base = GetPointer(value & 0xFFFF);
		int offset = (value >> 16) & 0x7FFF;
		PClass *root = RUNTIME_CLASS(AActor);
		if (base == nullptr || cls == nullptr || cls == root)
			return nullptr;
		// The root actor's own states are never reached this way.
		for (PClass *walk = cls; walk != nullptr && walk != root; walk = walk->Parent)
		{
			// An ancestor that is not an actor class is passed over rather than ending the walk.
			auto *owner = dyn_cast<PClassActor>(static_cast<DObject *>(walk));
			if (owner == nullptr || !owner->OwnsState(base))
				continue;
			// The base's index in the owning class's array plus the offset must stay below that
			// class's StateCount, or the result is null without trying further ancestors.
			if (base - owner->StateArray + offset < owner->StateCount)
				return base + offset;
			return nullptr;
		}
		return nullptr;
	}
	if (value == 0)
		return nullptr;

	// A value that does not come from this start's compiler (one loaded from
	// a savegame) may point anywhere: every word read must lie in Words.
	if (unsigned(value) >= Words.Size())
		return nullptr;
	// A header of 0 means a stored pointer, which is returned whatever cls is, even null; a
	// positive header is a name count.
	int count = Words[value - 1];
	if (count == 0)
		return GetPointer(value);
	if (count < 0 || uint64_t(value) + uint64_t(count) > Words.Size())
		return nullptr;
	if (cls == nullptr || cls->LabelList == nullptr)
		return nullptr;
	const int32_t *path = &Words[value];
	// The stored name indices are walked through cls's label tree like a dotted name.
	return WalkLabels(cls->LabelList, count, [path](int i) { return FName(int(path[i])); }, exact);
}

//===========================================================================
// AActor's label lookups
//===========================================================================

FState *AActor::FindState(FName label, bool exact) const
{
	return static_cast<PClassActor *>(GetClass())->FindState(1, &label, exact);
}

FState *AActor::FindState(FName label, FName sublabel, bool exact) const
{
	FName names[] = {label, sublabel};
	return static_cast<PClassActor *>(GetClass())->FindState(2, names, exact);
}

bool AActor::HasSpecialDeathStates() const
{
	FStateLabels *labels = static_cast<PClassActor *>(GetClass())->LabelList;
	if (labels == nullptr)
		return false;
	// True only when some sub-label of Death has a state, for example Death.Fire; a plain Death
	// label gives false.
	FStateLabel *death = labels->FindLabel(NAME_Death);
	if (death == nullptr || death->SubLabels == nullptr)
		return false;
	for (int i = 0; i < death->SubLabels->Count; i++)
	{
		if (death->SubLabels->Labels()[i].State != nullptr)
			return true;
	}
	return false;
}

//===========================================================================
// Natives
//===========================================================================

namespace
{

// DistanceTo(State other): other minus this in states of one class's array.
int FState_DistanceTo(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 0));
	auto *other = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 1));
	// INT32_MIN is returned when other is null, self has no owner, or the two states do not lie in
	// one class's array.
	int distance = INT32_MIN;
	if (other != nullptr)
	{
		PClassActor *owner = FState::StaticFindStateOwner(self);
		if (owner != nullptr && owner->OwnsState(other))
			distance = int(other - self);
	}
	// With no return slot nothing is written and 0 values are reported.
	if (numrets < 1)
		return 0;
	rets[0].SetInt(distance);
	return 1;
}

bool ValidSpriteFrame(const FState *state)
{
	// The unsigned cast turns a negative sprite into a large value that fails the size check.
	return unsigned(state->sprite) < sprites.Size() && state->Frame < sprites[state->sprite].numFrames;
}

int FState_ValidateSpriteFrame(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 0));
	if (numrets < 1)
		return 0;
	rets[0].SetInt(ValidSpriteFrame(self));
	return 1;
}

// GetSpriteTexture(int rotation, int skin, Vector2 scale): the texture of
// the state's frame for a rotation, whether it is mirrored, and the scale.
// Rotation and skin are script arguments; nothing outside the tables is
// read.
int FState_GetSpriteTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = static_cast<FState *>(VMReadPointer(params, defaults, numparams, 0));
	int rotation = VMReadInt(params, defaults, numparams, 1);
	int skin = VMReadInt(params, defaults, numparams, 2);
	DVector2 scale(VMReadFloat(params, defaults, numparams, 3), VMReadFloat(params, defaults, numparams, 4));

	int sprite = self->sprite;
	// Skin 0 or an out-of-range skin keeps the state's own sprite and the passed scale; a valid
	// skin replaces both.
	if (skin != 0 && unsigned(skin) < Skins.Size())
	{
		sprite = Skins[skin].sprite;
		scale = Skins[skin].Scale;
	}

	FTextureID texture;
	bool mirror = false;
	// Any failed check leaves the texture at its default and mirror false rather than reading
	// outside the sprite tables.
	if (unsigned(rotation) < 16 && unsigned(sprite) < sprites.Size() && self->Frame < sprites[sprite].numFrames)
	{
		unsigned frame = sprites[sprite].firstFrame + self->Frame;
		if (frame < SpriteFrames.Size())
		{
			texture = SpriteFrames[frame].rotations[rotation];
			// flipBits has one bit per rotation, bit n for rotation n.
			mirror = ((SpriteFrames[frame].flipBits >> rotation) & 1) != 0;
		}
	}

	if (numrets > 0)
		rets[0].SetInt(texture.GetIndex());
	if (numrets > 1)
		rets[1].SetInt(mirror);
	if (numrets > 2)
		rets[2].SetVector2(scale);
	// Reports how many of the three values were written.
	return numrets < 3 ? numrets : 3;
}

PClassActor *ClassOf(DObject *actor)
{
	// Null for a null object or one whose class is not an actor class; GetState then resolves only
	// stored pointers.
	return actor != nullptr ? dyn_cast<PClassActor>(static_cast<DObject *>(actor->GetClass())) : nullptr;
}

// ResolveState(StateLabel label), an action: for the class of the state's
// owner, the invoker, not exact.
int AActor_ResolveState(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// The label is resolved against the invoker's class, read from parameter 1, and not against
	// self's.
	auto *invoker = VMReadObject(params, defaults, numparams, 1);
	int label = VMReadInt(params, defaults, numparams, 3);
	FState *state = StateLabels.GetState(label, ClassOf(invoker), false);
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(state);
	return 1;
}

// FindState(StateLabel label, bool exact): for self's class.
int AActor_FindState(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *self = VMReadObject(params, defaults, numparams, 0);
	int label = VMReadInt(params, defaults, numparams, 1);
	bool exact = VMReadInt(params, defaults, numparams, 2) != 0;
	FState *state = StateLabels.GetState(label, ClassOf(self), exact);
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(state);
	return 1;
}

VMNativeFunction *FState_DistanceTo_VMPtr;
VMNativeFunction *FState_ValidateSpriteFrame_VMPtr;
VMNativeFunction *FState_GetSpriteTexture_VMPtr;
VMNativeFunction *AActor_ResolveState_VMPtr;
VMNativeFunction *AActor_FindState_VMPtr;

// Each descriptor pairs a script class and method name with its native and the slot for its VM
// function pointer.
const AFuncDesc FState_DistanceTo_Desc = {"FState", "DistanceTo", FState_DistanceTo, &FState_DistanceTo_VMPtr};
const AFuncDesc FState_ValidateSpriteFrame_Desc = {"FState", "ValidateSpriteFrame", FState_ValidateSpriteFrame,
    &FState_ValidateSpriteFrame_VMPtr};
const AFuncDesc FState_GetSpriteTexture_Desc = {"FState", "GetSpriteTexture", FState_GetSpriteTexture,
    &FState_GetSpriteTexture_VMPtr};
const AFuncDesc AActor_ResolveState_Desc = {"AActor", "ResolveState", AActor_ResolveState, &AActor_ResolveState_VMPtr};
const AFuncDesc AActor_FindState_Desc = {"AActor", "FindState", AActor_FindState, &AActor_FindState_VMPtr};

} // namespace

AREG_RECORD(FState_DistanceTo_Desc);
AREG_RECORD(FState_ValidateSpriteFrame_Desc);
AREG_RECORD(FState_GetSpriteTexture_Desc);
AREG_RECORD(AActor_ResolveState_Desc);
AREG_RECORD(AActor_FindState_Desc);

//===========================================================================
// "dumpstates"
//===========================================================================

namespace
{

// Recurses with the dotted path so far as the prefix. Example: a Fire sub-label under Death prints
// "Death.Fire: " followed by the owner's name and the state's index in its array.
void DumpStateLabels(const FStateLabels *labels, const FString &prefix)
{
	for (int i = 0; i < labels->Count; i++)
	{
		const FStateLabel &label = labels->Labels()[i];
		// A label without a state prints nothing, but its sub-labels are still visited.
		if (label.State != nullptr)
		{
			if (PClassActor *owner = FState::StaticFindStateOwner(label.State))
			{
				Printf(MSG_LOGONLY, "%s%s: %s.%d\n", prefix.GetChars(), label.Name.GetChars(),
				    owner->TypeIdent.GetChars(), int(label.State - owner->StateArray));
			}
			else
			{
				Printf(MSG_LOGONLY, "%s%s: invalid\n", prefix.GetChars(), label.Name.GetChars());
			}
		}
		if (label.SubLabels != nullptr)
			DumpStateLabels(label.SubLabels, prefix + label.Name.GetChars() + ".");
	}
}

} // namespace

CCMD(dumpstates)
{
	// Every actor class gets a header and a separator in the log, even when it has no label tree.
	for (PClassActor *info : PClassActor::AllActorClasses)
	{
		Printf(MSG_LOGONLY, "State labels for %s\n", info->TypeIdent.GetChars());
		if (info->LabelList != nullptr)
			DumpStateLabels(info->LabelList, "");
		Printf(MSG_LOGONLY, "----------------------------\n");
	}
}
