// The state-definition builder.

#include "actors/statedefinitions.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/i_error.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"

namespace
{

// Marks a node whose goto is being resolved, so that a cycle of gotos ends
// instead of recursing for ever.
constexpr uint8_t LinkResolving = 0xFF;

// The three things a pointer field holds while building.
uintptr_t IndexOf(const FState *target)
{
	// Indices are stored one above the state's position, so state 0 is held as 1 and a null field
	// never reads as an index.
	return reinterpret_cast<uintptr_t>(target);
}

FState *IndexTarget(uintptr_t index)
{
	return reinterpret_cast<FState *>(index);
}

FState *TextTarget(const char *text)
{
	// The copy is owned by the field that stores it and is freed with delete[] by SetNext,
	// SetTarget or ResolveGotoLabel.
	return reinterpret_cast<FState *>(copystring(text));
}

// Replaces a state's next link, freeing a goto text it held.
void SetNext(FState *state, uint8_t kind, FState *next)
{
	// Only a LinkLabel field owns a text. Any other kind holds a state or an index, which must not
	// be freed.
	if (state->BuildKind == LinkLabel)
		delete[] reinterpret_cast<char *>(state->NextState);
	state->NextState = next;
	state->BuildKind = kind;
}

void SetTarget(FStateDefine &node, uint8_t kind, FState *target)
{
	if (node.Kind == LinkLabel)
		delete[] reinterpret_cast<char *>(node.Target);
	node.Target = target;
	node.Kind = kind;
}

// Every node of the tree, each before its sub-labels.
template<class Func>
void ForEachNode(TArray<FStateDefine> &list, Func &&func)
{
	for (FStateDefine &node : list)
	{
		func(node);
		ForEachNode(node.SubLabels, func);
	}
}

void LoadLabels(TArray<FStateDefine> &list, const FStateLabels *labels)
{
	for (int i = 0; i < labels->Count; i++)
	{
		const FStateLabel &label = labels->Labels()[i];
		FStateDefine node;
		node.Name = label.Name;
		node.Target = label.State;
		node.Kind = LinkState;
		// The child list is filled through list[at], because the local node was copied into the
		// array and filling the local would not reach the entry.
		unsigned at = list.Push(node);
		if (label.SubLabels != nullptr)
			LoadLabels(list[at].SubLabels, label.SubLabels);
	}
}

FStateDefine *FindNode(TArray<FStateDefine> &list, FName name)
{
	for (FStateDefine &node : list)
	{
		if (node.Name == name)
			return &node;
	}
	return nullptr;
}

// A node's final state; nothing but a resolved link becomes one.
FState *InstalledTarget(const FStateDefine &node)
{
	return node.Kind == LinkState ? node.Target : nullptr;
}

FStateLabels *CreateStateLabelList(TArray<FStateDefine> &list)
{
	TArray<FStateDefine *> kept;
	for (FStateDefine &node : list)
	{
		// Unnamed nodes, and nodes with neither a final state nor sub-labels, are left out. A node
		// whose link ended as a stop or stayed unresolved is kept only for its sub-labels, with a
		// null state.
		if (node.Name == NAME_None || (InstalledTarget(node) == nullptr && node.SubLabels.Size() == 0))
			continue;
		kept.Push(&node);
	}
	// An empty tree gives no list at all, so a class without labels has a null LabelList.
	if (kept.Size() == 0)
		return nullptr;

	auto *labels = static_cast<FStateLabels *>(M_Malloc(FStateLabels::BlockSize(int(kept.Size()))));
	labels->Count = int(kept.Size());
	FStateLabel *entries = labels->Labels();
	for (unsigned i = 0; i < kept.Size(); i++)
	{
		entries[i].Name = kept[i]->Name;
		entries[i].State = InstalledTarget(*kept[i]);
		entries[i].SubLabels = CreateStateLabelList(kept[i]->SubLabels);
	}
	std::sort(entries, entries + labels->Count,
	    [](const FStateLabel &a, const FStateLabel &b) { return a.Name.GetIndex() < b.Name.GetIndex(); });
	return labels;
}

} // namespace

FStateDefinitions::~FStateDefinitions()
{
	FreeTexts();
}

void FStateDefinitions::FreeTexts()
{
	// Each owned text is freed, and its holder becomes a null target or a stop, so a later
	// SetTarget or SetNext frees nothing twice.
	ForEachNode(Defines, [](FStateDefine &node) {
		if (node.Kind == LinkLabel)
			SetTarget(node, LinkState, nullptr);
	});
	for (FState &state : NewStates)
	{
		if (state.BuildKind == LinkLabel)
			SetNext(&state, LinkStop, nullptr);
	}
}

//===========================================================================
// Nodes
//===========================================================================

void FStateDefinitions::MakeStateDefines(PClassActor *cls)
{
	// Texts are freed before the arrays are cleared, because clearing would drop the only pointers
	// to them. The tree then starts as a copy of the class's installed labels, all of them
	// resolved states. A null class gives an empty tree.
	FreeTexts();
	NewStates.Clear();
	NewStatePositions.Clear();
	GotoPositions.Clear();
	SequenceEnd = nullptr;
	OpenEnd = nullptr;
	LabelStart = -1;
	Defines.Clear();
	if (cls != nullptr && cls->LabelList != nullptr)
		LoadLabels(Defines, cls->LabelList);
}

void FStateDefinitions::AddStateDefines(FStateLabels *list)
{
	if (list == nullptr)
		return;
	for (int i = 0; i < list->Count; i++)
	{
		const FStateLabel &label = list->Labels()[i];
		// Only top-level labels without sub-labels are taken, and a name already in the tree keeps
		// its existing node.
		if (label.SubLabels != nullptr || FindNode(Defines, label.Name) != nullptr)
			continue;
		FStateDefine node;
		node.Name = label.Name;
		node.Target = label.State;
		node.Kind = LinkState;
		Defines.Push(node);
	}
}

FStateDefine *FStateDefinitions::FindStateAddress(const char *name)
{
	TArray<FName> &names = MakeStateNameList(name);
	TArray<FStateDefine> *level = &Defines;
	FStateDefine *node = nullptr;
	for (FName piece : names)
	{
		// Missing pieces are created, so "Death.Fire" on an empty tree makes Death with Fire under
		// it and returns the Fire node.
		node = FindNode(*level, piece);
		if (node == nullptr)
		{
			FStateDefine fresh;
			fresh.Name = piece;
			node = &(*level)[level->Push(fresh)];
		}
		level = &node->SubLabels;
	}
	return node;
}

FStateDefine *FStateDefinitions::FindStateDefine(const char *name)
{
	TArray<FName> &names = MakeStateNameList(name);
	TArray<FStateDefine> *level = &Defines;
	FStateDefine *node = nullptr;
	for (FName piece : names)
	{
		node = FindNode(*level, piece);
		// Unlike FindStateAddress, this creates nothing, and any missing piece gives null.
		if (node == nullptr)
			return nullptr;
		level = &node->SubLabels;
	}
	return node;
}

FState *FStateDefinitions::FindState(const char *name)
{
	FStateDefine *node = FindStateDefine(name);
	// Before FinishStates, the target may still be an index or a goto text. InstallStates asks
	// only after FinishStates has run.
	return node != nullptr ? node->Target : nullptr;
}

int FStateDefinitions::GetStateLabelIndex(FName statename)
{
	// Only a label that waits for new states has an index; an inherited
	// one holds a pointer, which is no index of this class's states.
	FStateDefine *node = FindNode(Defines, statename);
	if (node == nullptr || node->Kind != LinkIndex)
		return -1;
	// For example, a label added when 3 new states existed stores 4 and gives 3.
	return int(IndexOf(node->Target)) - 1;
}

void FStateDefinitions::SetStateLabel(const char *label, FState *state, uint8_t defflags)
{
	SetTarget(*FindStateAddress(label), defflags, state);
}

void FStateDefinitions::AddStateLabel(const char *statename)
{
	const unsigned index = NewStates.Size();
	// The label waits for the next state added. SequenceEnd is cleared so that a goto or stop
	// right after the labels applies to the labels. LabelStart lets RelabelPending find every
	// label of the run.
	SetTarget(*FindStateAddress(statename), LinkIndex, IndexTarget(index + 1));
	SequenceEnd = nullptr;
	LabelStart = int(index);
}

//===========================================================================
// States and flow keywords
//===========================================================================

int FStateDefinitions::AddStates(FState *state, const char *framechars, const FScriptPosition &sc)
{
	bool error = false;
	int count = 0;
	uint8_t lastframe = 0;
	for (const char *c = framechars; *c != '\0'; c++, count++)
	{
		const unsigned char ch = *c;
		if (ch == '#')
		{
			state->Frame = lastframe;
			state->FlagBits |= FState::bSameFrame;
		}
		else
		{
			int frame;
			if (ch == '^')
			{
				// '^' gives the same frame as a backslash, 27.
				frame = '\\' - 'A';
			}
			else
			{
				// Either case: "[\]" and "{|}" both give 26 to 28.
				frame = (ch & 0xDF) - 'A';
				// For example, 'b' & 0xDF is 'B', frame 1, and both ']' and '}' give 28. A
				// character outside the range still makes a state, with frame 0, and turns the
				// result negative.
				if (frame < 0 || frame > 28)
				{
					frame = 0;
					error = true;
				}
			}
			state->Frame = uint8_t(frame);
			state->FlagBits &= ~FState::bSameFrame;
			lastframe = uint8_t(frame);
		}
		unsigned at = NewStates.Push(*state);
		// The copies own no goto text of the template's.
		NewStates[at].NextState = nullptr;
		NewStates[at].BuildKind = LinkNext;
		NewStatePositions.Push(sc);
		// Only the first state of the text waits for its first tic.
		state->FlagBits &= ~FState::bNoDelay;
	}
	if (NewStates.Size() > 0)
	{
		// The newest state ends the open sequence, and a goto, stop, wait or loop that follows
		// sets its next link.
		SequenceEnd = &NewStates.Last();
		OpenEnd = SequenceEnd;
	}
	// The count includes the bad characters, so "AB?" gives -3.
	return error ? -count : count;
}

namespace
{

// Points the labels written since the last states at what a goto or stop
// that follows them gives.
void RelabelPending(TArray<FStateDefine> &defines, int labelstart, uint8_t kind, const char *text, int position)
{
	ForEachNode(defines, [&](FStateDefine &node) {
		// Labels of the current run hold LabelStart + 1. Each gets its own copy of the text,
		// because each node frees its own.
		if (node.Kind == LinkIndex && IndexOf(node.Target) == uintptr_t(labelstart + 1))
		{
			SetTarget(node, kind, text != nullptr ? TextTarget(text) : nullptr);
			node.GotoPosition = position;
		}
	});
}

// A goto resolution error: at the position when there is one, so that the
// front end can report it there.
[[noreturn]] void GotoError(const FScriptPosition *where, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

void GotoError(const FScriptPosition *where, const char *format, ...)
{
	char buffer[CYelkError::MAX_ERRORTEXT];
	va_list argptr;
	va_start(argptr, format);
	vsnprintf(buffer, sizeof(buffer), format, argptr);
	va_end(argptr);
	if (where == nullptr)
		throw CRecoverableError(buffer);
	throw CStateGotoError(*where, buffer);
}

} // namespace

bool FStateDefinitions::SetGotoLabel(const char *string, const FScriptPosition *where)
{
	// After states, only the last state gets the goto. After labels with no state since, the
	// labels become gotos, and so does the previous sequence's last state if nothing closed it.
	// For example, "Spawn: A 1 See: goto Walk" sends both See and the A state to Walk. Returns
	// false when neither states nor labels came before.
	if (SequenceEnd != nullptr)
	{
		SetNext(SequenceEnd, LinkLabel, TextTarget(string));
		OpenEnd = nullptr;
		return true;
	}
	if (LabelStart == -1)
		return false;
	int position = -1;
	// Label gotos keep their position here, while a state's goto is reported at the state's own
	// position.
	if (where != nullptr)
		position = int(GotoPositions.Push(*where));
	RelabelPending(Defines, LabelStart, LinkLabel, string, position);
	if (OpenEnd != nullptr)
	{
		SetNext(OpenEnd, LinkLabel, TextTarget(string));
		OpenEnd = nullptr;
	}
	return true;
}

bool FStateDefinitions::SetStop()
{
	if (SequenceEnd != nullptr)
	{
		SetNext(SequenceEnd, LinkStop, nullptr);
		OpenEnd = nullptr;
		return true;
	}
	if (LabelStart == -1)
		return false;
	// Labels of the run become stops with a null target, like the goto case but with no text.
	RelabelPending(Defines, LabelStart, LinkStop, nullptr, -1);
	if (OpenEnd != nullptr)
	{
		SetNext(OpenEnd, LinkStop, nullptr);
		OpenEnd = nullptr;
	}
	return true;
}

bool FStateDefinitions::SetWait()
{
	// Wait and loop need states, so after bare labels they give false.
	if (SequenceEnd == nullptr)
		return false;
	SetNext(SequenceEnd, LinkWait, nullptr);
	OpenEnd = nullptr;
	return true;
}

bool FStateDefinitions::SetLoop()
{
	if (SequenceEnd == nullptr)
		return false;
	// Before any label the loop returns to the class's first new state, not
	// to the record before the array.
	const int start = LabelStart < 0 ? 0 : LabelStart;
	// For example, states added after a label at index 3 loop to state 3, which is stored as 4.
	SetNext(SequenceEnd, LinkIndex, IndexTarget(uintptr_t(start) + 1));
	OpenEnd = nullptr;
	return true;
}

//===========================================================================
// Finishing
//===========================================================================

FState *FStateDefinitions::ResolveGotoLabel(AActor *, PClassActor *mytype, char *name, const FScriptPosition *where)
{
	// The text was the caller's; it is freed whatever comes of it.
	FString label = name;
	delete[] name;

	PClassActor *type = mytype;
	FString classname;
	// "Super::" takes the parent, which gives null when the parent is no actor class. Any other
	// prefix must name an actor class that this one inherits from, or the goto fails.
	const long sep = label.IndexOf("::");
	if (sep >= 0)
	{
		classname = label.Left(size_t(sep));
		label = label.Mid(size_t(sep) + 2);
		if (classname.CompareNoCase("Super") == 0)
		{
			type = dyn_cast<PClassActor>(static_cast<DObject *>(mytype->Parent));
		}
		else
		{
			PClass *stype = PClass::FindClass(classname.GetChars());
			if (stype == nullptr)
				GotoError(where, "%s is an unknown class.", classname.GetChars());
			if (RUNTIME_CLASS(AActor) == nullptr || !stype->InheritsFrom(RUNTIME_CLASS(AActor)))
				GotoError(where, "%s is not an actor class, so it has no states.", stype->TypeIdent.GetChars());
			if (!mytype->InheritsFrom(stype))
			{
				GotoError(where, "%s is not derived from %s so cannot access its states.", mytype->TypeIdent.GetChars(),
				    stype->TypeIdent.GetChars());
			}
			type = static_cast<PClassActor *>(stype);
		}
	}

	long offset = 0;
	const long plus = label.IndexOf("+");
	if (plus >= 0)
	{
		// strtol uses base 0, so "Spawn+0x10" is an offset of 16, and any text after the digits is
		// ignored.
		offset = strtol(label.GetChars() + plus + 1, nullptr, 0);
		label.Truncate(size_t(plus));
	}

	FState *state = nullptr;
	if (type == mytype)
	{
		if (FStateDefine *node = FindStateDefine(label.GetChars()))
		{
			// A label that is itself a goto is resolved first, so that chains
			// end at a state in any order of the nodes.
			ResolveNode(*node, mytype);
			state = InstalledTarget(*node);
		}
	}
	else if (type != nullptr)
	{
		TArray<FName> &names = MakeStateNameList(label.GetChars());
		// Another class's states come from its installed labels, matched exactly.
		state = FindStateInLabels(type->LabelList, int(names.Size()), names.Data(), true);
	}

	// An offset must stay inside the array of the state's owner.
	if (state != nullptr && offset != 0)
	{
		PClassActor *owner = FState::StaticFindStateOwner(state);
		const long long index = owner != nullptr ? (long long)(state - owner->StateArray) + offset : -1;
		// For example, a state at index 5 of an owner with 8 states and an offset of 3 gives index
		// 8, which is out of range, so the result is null.
		state = owner != nullptr && index >= 0 && index < owner->StateCount ? owner->StateArray + index : nullptr;
	}

	if (state == nullptr)
	{
		const char *typetext = type != nullptr ? type->TypeIdent.GetChars() : classname.GetChars();
		// A missing state with an offset is an error. Without an offset it is only a warning, and
		// the null result leaves the goto's holder with no state.
		if (offset != 0)
			GotoError(where, "Attempt to get invalid state %s from actor %s.", label.GetChars(), typetext);
		FString at;
		if (where != nullptr)
			at.Format("%s, line %d: ", where->ScriptFile.GetChars(), where->Line);
		Printf("\034G" "%sAttempt to get invalid state %s from actor %s.\n", at.GetChars(), label.GetChars(), typetext);
	}
	return state;
}

void FStateDefinitions::ResolveNode(FStateDefine &node, PClassActor *actor)
{
	if (node.Kind != LinkLabel)
		return;
	char *text = reinterpret_cast<char *>(node.Target);
	// The text is taken out of the node before resolving, so a throw leaves no freed text in it.
	// The cycle guard works like this: with See a goto to Walk and Walk a goto to See, resolving
	// See marks it, and Walk's lookup of See returns at once and finds no final state, so Walk
	// gets null with a warning.
	node.Target = nullptr;
	node.Kind = LinkResolving;
	const FScriptPosition *where = node.GotoPosition >= 0 && unsigned(node.GotoPosition) < GotoPositions.Size()
	                                   ? &GotoPositions[node.GotoPosition]
	                                   : nullptr;
	node.Target = ResolveGotoLabel(nullptr, actor, text, where);
	node.Kind = LinkState;
}

void FStateDefinitions::FixStatePointers(FState *states, int count, TArray<FStateDefine> &list)
{
	// A label after which no state came points at nothing, never past the
	// end of the array.
	ForEachNode(list, [&](FStateDefine &node) {
		if (node.Kind != LinkIndex)
			return;
		const uintptr_t index = IndexOf(node.Target);
		node.Target = index >= 1 && index <= uintptr_t(count) ? states + (index - 1) : nullptr;
		node.Kind = LinkState;
	});
}

int FStateDefinitions::FinishStates(PClassActor *actor, AActor *defaults)
{
	const int count = int(NewStates.Size());
	FState *realstates = nullptr;
	if (count > 0)
	{
		realstates = new FState[count];
		for (int i = 0; i < count; i++)
			realstates[i] = NewStates[i];
		// The class's previous array is freed and replaced. A class with no new states keeps its
		// old one.
		delete[] actor->StateArray;
		actor->StateArray = realstates;
		actor->StateCount = count;
		SaveStateSourceLines(realstates, NewStatePositions);
		// The goto texts belong to the class's array from here on.
		NewStates.Clear();
		SequenceEnd = nullptr;
		OpenEnd = nullptr;
	}

	try
	{
		// Index labels become pointers first, because a node goto that reaches one needs its final
		// state through InstalledTarget.
		FixStatePointers(realstates, count, Defines);
		ForEachNode(Defines, [&](FStateDefine &node) { ResolveNode(node, actor); });

		for (int i = 0; i < count; i++)
		{
			FState &state = realstates[i];
			switch (state.BuildKind)
			{
			case LinkNext:
				// The last state falls through to the first: with 3 states, state 2's next is
				// state 0.
				state.NextState = i + 1 < count ? &realstates[i + 1] : &realstates[0];
				break;
			case LinkStop:
				state.NextState = nullptr;
				break;
			case LinkWait:
				state.NextState = &state;
				break;
			case LinkLabel:
			{
				char *text = reinterpret_cast<char *>(state.NextState);
				state.NextState = nullptr;
				// The state is marked a stop before resolving, because ResolveGotoLabel frees the
				// text even when it throws, and the catch below must not free it again.
				state.BuildKind = LinkStop;
				// The errors name the state that holds the goto.
				const FScriptPosition *where = unsigned(i) < NewStatePositions.Size() ? &NewStatePositions[i] : nullptr;
				state.NextState = ResolveGotoLabel(defaults, actor, text, where);
				break;
			}
			case LinkIndex:
			{
				const uintptr_t index = IndexOf(state.NextState);
				state.NextState = index >= 1 && index <= uintptr_t(count) ? &realstates[index - 1] : nullptr;
				break;
			}
			default:
				break;
			}
			state.BuildKind = LinkState;
		}
	}
	catch (...)
	{
		// No state keeps a text as its next state, and none is leaked.
		for (int i = 0; i < count; i++)
		{
			if (realstates[i].BuildKind == LinkLabel)
				SetNext(&realstates[i], LinkStop, nullptr);
		}
		FreeTexts();
		throw;
	}
	return count;
}

void FStateDefinitions::InstallStates(PClassActor *info, AActor *defaults)
{
	if (defaults == nullptr)
		I_Error("Called InstallStates without actor defaults in %s", info->TypeIdent.GetChars());

	if (FindState("Spawn") == nullptr)
	{
		PClass *root = RUNTIME_CLASS(AActor);
		auto *rootdefaults = root != nullptr ? reinterpret_cast<AActor *>(root->DefaultInstance) : nullptr;
		// A class without a Spawn label gets the root actor class's spawn state, or a null one.
		SetStateLabel("Spawn", rootdefaults != nullptr ? rootdefaults->SpawnState : nullptr);
	}

	if (info->LabelList != nullptr)
	{
		info->LabelList->Destroy();
		M_Free(info->LabelList);
	}
	// The old list is freed and rebuilt from the tree. Labels with a null state and no sub-labels,
	// such as a missing Spawn, leave no entry.
	info->LabelList = CreateStateLabelList(Defines);

	auto toplevel = [info](FName name) -> FState * {
		FStateLabel *label = info->LabelList != nullptr ? info->LabelList->FindLabel(name) : nullptr;
		return label != nullptr ? label->State : nullptr;
	};
	// Each of the four is null when the class has no such top-level label.
	defaults->SpawnState = toplevel(NAME_Spawn);
	defaults->SeeState = toplevel(NAME_See);
	defaults->MeleeState = toplevel(NAME_Melee);
	defaults->MissileState = toplevel(NAME_Missile);
}
