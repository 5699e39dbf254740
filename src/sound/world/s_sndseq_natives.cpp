// What scripts reach of sound sequences: the questions and choices of a
// running node, and starting and stopping sequences on sectors and actors.

#include "playsim/actor.h"
#include "scripting/vm/vm.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"

namespace
{

// A name argument arrives as an integer index into the name table.
FName ReadName(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return FName(ENamedName(VMReadInt(params, defaults, numparams, index)));
}

// Returns how many results were set: 0 when the caller asked for none, otherwise 1.
int Return(VMReturn *rets, int numrets, int value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value);
	return 1;
}

int Return(VMReturn *rets, int numrets, DObject *value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetObject(value);
	return 1;
}

// Argument 0 is always self; the first real argument is at index 1.
DSeqNode *NodeSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return VMReadObjectNotNull<DSeqNode>(params, defaults, numparams, 0, "self");
}

sector_t *SectorSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	// A null sector raises the script's null-parameter error instead of being returned.
	auto *self = static_cast<sector_t *>(VMReadPointer(params, defaults, numparams, 0));
	if (self == nullptr)
		NullParam("self");
	return self;
}

AActor *ActorSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return VMReadObjectNotNull<AActor>(params, defaults, numparams, 0, "self");
}

// SeqNode.

int SeqNode_AreModesSame(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	DSeqNode *self = NodeSelf(params, defaults, numparams);
	const FName name = ReadName(params, defaults, numparams, 1);
	const int mode = VMReadInt(params, defaults, numparams, 2);
	// The given mode is compared with the node's own ModeNum, for a sequence given by name.
	return Return(rets, numrets, SN_AreModesSame(name, mode, self->ModeNum));
}

int SeqNode_AreModesSameID(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	DSeqNode *self = NodeSelf(params, defaults, numparams);
	const int sequence = VMReadInt(params, defaults, numparams, 1);
	const int type = VMReadInt(params, defaults, numparams, 2);
	const int mode = VMReadInt(params, defaults, numparams, 3);
	// The same comparison for a numbered sequence of a kind; the type integer is cast to seqtype_t
	// without checking it.
	return Return(rets, numrets, SN_AreModesSame(sequence, seqtype_t(type), mode, self->ModeNum));
}

int SeqNode_MarkPrecacheSounds(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// No self here: the sequence number and type are arguments 0 and 1.
	SN_MarkPrecacheSounds(VMReadInt(params, defaults, numparams, 0),
	    seqtype_t(VMReadInt(params, defaults, numparams, 1)));
	return 0;
}

int SeqNode_GetSequenceSlot(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Also takes no self; the slot is returned as its name index, which is None when the number
	// does not resolve.
	const FName slot = SN_GetSequenceSlot(VMReadInt(params, defaults, numparams, 0),
	    seqtype_t(VMReadInt(params, defaults, numparams, 1)));
	return Return(rets, numrets, slot.GetIndex());
}

int SeqNode_GetSequenceName(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Returns the name index, which is None when the node's sequence number is out of range or its
	// slot is null.
	return Return(rets, numrets, NodeSelf(params, defaults, numparams)->GetSequenceName().GetIndex());
}

int SeqNode_AddChoice(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	DSeqNode *self = NodeSelf(params, defaults, numparams);
	// Arguments 1 and 2 are the number and its kind; a number that does not resolve is dropped in
	// AddChoice.
	self->AddChoice(VMReadInt(params, defaults, numparams, 1), VMReadInt(params, defaults, numparams, 2));
	return 0;
}

// Sector.

int Sector_IsMakingLoopingSound(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	// This checks only the first sequence of the sector, as the declaration states.
	return Return(rets, numrets, SN_IsMakingLoopingSound(SectorSelf(params, defaults, numparams)));
}

int Sector_StopSoundSequence(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Argument 1 is the sound position: 1 floor, 2 ceiling, 4 interior.
	SN_StopSequence(SectorSelf(params, defaults, numparams), VMReadInt(params, defaults, numparams, 1));
	return 0;
}

int Sector_CheckSoundSequence(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	// Returns the node as an object, which is null when nothing plays at that position.
	return Return(rets, numrets, SN_CheckSequence(self, VMReadInt(params, defaults, numparams, 1)));
}

int Sector_StartSoundSequence(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	const int chan = VMReadInt(params, defaults, numparams, 1);
	const FName name = ReadName(params, defaults, numparams, 2);
	const int mode = VMReadInt(params, defaults, numparams, 3);
	// Starts by name with no nostop choice, so what plays at that position stops first.
	return Return(rets, numrets, SN_StartSequence(self, chan, name, mode));
}

int Sector_StartSoundSequenceID(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	sector_t *self = SectorSelf(params, defaults, numparams);
	const int chan = VMReadInt(params, defaults, numparams, 1);
	const int sequence = VMReadInt(params, defaults, numparams, 2);
	const int type = VMReadInt(params, defaults, numparams, 3);
	const int mode = VMReadInt(params, defaults, numparams, 4);
	// Any nonzero integer counts as true for nostop.
	const bool nostop = VMReadInt(params, defaults, numparams, 5) != 0;
	return Return(rets, numrets, SN_StartSequence(self, chan, sequence, seqtype_t(type), mode, nostop));
}

// Actor.

int Actor_StopSoundSequence(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Every sequence on the actor stops, not only one channel.
	SN_StopSequence(ActorSelf(params, defaults, numparams));
	return 0;
}

int Actor_StartSoundSequence(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	AActor *self = ActorSelf(params, defaults, numparams);
	const FName name = ReadName(params, defaults, numparams, 1);
	const int mode = VMReadInt(params, defaults, numparams, 2);
	// Starts by name; unlike the ID form, there is no nostop argument.
	return Return(rets, numrets, SN_StartSequence(self, name, mode));
}

int Actor_StartSoundSequenceID(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	AActor *self = ActorSelf(params, defaults, numparams);
	const int sequence = VMReadInt(params, defaults, numparams, 1);
	const int type = VMReadInt(params, defaults, numparams, 2);
	const int mode = VMReadInt(params, defaults, numparams, 3);
	const bool nostop = VMReadInt(params, defaults, numparams, 4) != 0;
	// Arguments follow the order sequence, type, mode, nostop, after self.
	return Return(rets, numrets, SN_StartSequence(self, sequence, seqtype_t(type), mode, nostop));
}

// Each use defines a VM function pointer and a descriptor that ties the script class and method
// name to the native; the string name is made from the method token.
#define SNDSEQ_NATIVE(prefix, cls, name)                                                                       \
	VMNativeFunction *prefix##_##name##_VMPtr;                                                                 \
	const AFuncDesc prefix##_##name##_Desc = {cls, #name, prefix##_##name, &prefix##_##name##_VMPtr};

// The class strings must match the script-side class names; the sector natives belong to
// "_Sector".
SNDSEQ_NATIVE(SeqNode, "DSeqNode", AreModesSame)
SNDSEQ_NATIVE(SeqNode, "DSeqNode", AreModesSameID)
SNDSEQ_NATIVE(SeqNode, "DSeqNode", MarkPrecacheSounds)
SNDSEQ_NATIVE(SeqNode, "DSeqNode", GetSequenceSlot)
SNDSEQ_NATIVE(SeqNode, "DSeqNode", GetSequenceName)
SNDSEQ_NATIVE(SeqNode, "DSeqNode", AddChoice)
SNDSEQ_NATIVE(Sector, "_Sector", IsMakingLoopingSound)
SNDSEQ_NATIVE(Sector, "_Sector", StopSoundSequence)
SNDSEQ_NATIVE(Sector, "_Sector", CheckSoundSequence)
SNDSEQ_NATIVE(Sector, "_Sector", StartSoundSequence)
SNDSEQ_NATIVE(Sector, "_Sector", StartSoundSequenceID)
SNDSEQ_NATIVE(Actor, "AActor", StopSoundSequence)
SNDSEQ_NATIVE(Actor, "AActor", StartSoundSequence)
SNDSEQ_NATIVE(Actor, "AActor", StartSoundSequenceID)

} // namespace

// Each descriptor defined above is registered, one record per native.
AREG_RECORD(SeqNode_AreModesSame_Desc);
AREG_RECORD(SeqNode_AreModesSameID_Desc);
AREG_RECORD(SeqNode_MarkPrecacheSounds_Desc);
AREG_RECORD(SeqNode_GetSequenceSlot_Desc);
AREG_RECORD(SeqNode_GetSequenceName_Desc);
AREG_RECORD(SeqNode_AddChoice_Desc);
AREG_RECORD(Sector_IsMakingLoopingSound_Desc);
AREG_RECORD(Sector_StopSoundSequence_Desc);
AREG_RECORD(Sector_CheckSoundSequence_Desc);
AREG_RECORD(Sector_StartSoundSequence_Desc);
AREG_RECORD(Sector_StartSoundSequenceID_Desc);
AREG_RECORD(Actor_StopSoundSequence_Desc);
AREG_RECORD(Actor_StartSoundSequence_Desc);
AREG_RECORD(Actor_StartSoundSequenceID_Desc);
