// Sound sequence nodes: creating them, their sources' sounds, and their end.

#include "sound/world/s_sndseq.h"

#include <algorithm>

#include "gameflow/g_level.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "sound/s_channel.h"
#include "sound/world/s_sndseq_compiled.h"

// The four list and chain links are registered as object pointers of DSeqNode and Actor as one of
// DSeqActorNode; the sector and polyobject nodes register none, so Sector and Poly are plain
// pointers.
IMPLEMENT_CLASS(DSeqNode, false, true)
IMPLEMENT_POINTERS_START(DSeqNode)
IMPLEMENT_POINTER(ChildNode)
IMPLEMENT_POINTER(ParentNode)
IMPLEMENT_POINTER(NextNode)
IMPLEMENT_POINTER(PrevNode)
IMPLEMENT_POINTERS_END

IMPLEMENT_CLASS(DSeqActorNode, false, true)
IMPLEMENT_POINTERS_START(DSeqActorNode)
IMPLEMENT_POINTER(Actor)
IMPLEMENT_POINTERS_END

IMPLEMENT_CLASS(DSeqSectorNode, false, false)
IMPLEMENT_CLASS(DSeqPolyNode, false, false)

DSeqNode *DSeqNode::SequenceListHead;
// Link raises this count and sets Counted; OnDestroy lowers it only when Counted is set, so each
// node counts at most once.
int ActiveSequences;

namespace
{

// Actor and polyobject nodes always sound on this channel; sector nodes use the channel they were
// given.
constexpr int SEQ_ENTITY_CHANNEL = 4;

// A parent or child link may point at a node that is already destroyed, so links are checked with
// this before they are used.
bool Alive(const DObject *obj)
{
	return obj != nullptr && !(obj->ObjFlags & ObjDestroyed);
}

float ClampedVolume(float volume)
{
	// The script can push Volume outside 0..1; for example 1.5 plays at 1 and -0.2 at 0.
	return std::clamp(volume, 0.f, 1.f);
}

} // namespace

// ModeNum is set first because ActivateSequence leaves it alone, and Link runs last, so the node
// joins the list already fully set up.
DSeqNode::DSeqNode(int sequence, int modenum)
{
	ModeNum = modenum;
	ActivateSequence(sequence);
	Link();
}

void DSeqNode::ActivateSequence(int sequence)
{
	// Sequences[sequence] is not range-checked here, so callers must pass a valid number whose
	// slot is not null.
	FSoundSequence *seq = Sequences[sequence];
	SequenceNum = sequence;
	ScriptPos = seq->Script;
	WakeTic = 0;
	StopSound = seq->StopSound;
	CurrentSound = FSoundID();
	Volume = 1.f;
	// 1.001 is the value the parser gives the "idle" attenuation keyword.
	Atten = 1.001f;
}

// The node is pushed at the head, and each pointer store is followed by its write barrier.
void DSeqNode::Link()
{
	ActiveSequences++;
	Counted = true;
	NextNode = SequenceListHead;
	GC::WriteBarrier(this, NextNode);
	if (SequenceListHead != nullptr)
	{
		SequenceListHead->PrevNode = this;
		GC::WriteBarrier(SequenceListHead, this);
	}
	PrevNode = nullptr;
	SequenceListHead = this;
	GC::WriteBarrier(this);
	ChildNode = nullptr;
	ParentNode = nullptr;
}

void DSeqNode::PlayStopSound()
{
	// A StopSound of 0 or -1 plays nothing; the stop sound is started without the loop flag.
	if (StopSound > 0)
		MakeSound(0, FSoundID(StopSound));
}

void DSeqNode::OnDestroy()
{
	// The node detaches only when the parent still names it as its child; the parent then resumes
	// at the next word with no child.
	if (Alive(ParentNode) && ParentNode->ChildNode == this)
	{
		ParentNode->ScriptPos++;
		ParentNode->ChildNode = nullptr;
		ParentNode = nullptr;
	}
	// A node never linked (made for a save to fill and not reached from
	// the list's head) has nothing to unlink.
	if (!Counted)
	{
		// The links of an uncounted node are never unlinked, because such a node was never put in
		// the list.
		Super::OnDestroy();
		return;
	}
	// Removing a node from a doubly linked list: the head moves on if this node was first, and
	// each neighbour is joined to the other.
	if (SequenceListHead == this)
	{
		SequenceListHead = NextNode;
		GC::WriteBarrier(NextNode);
	}
	if (PrevNode != nullptr)
	{
		PrevNode->NextNode = NextNode;
		GC::WriteBarrier(PrevNode, NextNode);
	}
	if (NextNode != nullptr)
	{
		NextNode->PrevNode = PrevNode;
		GC::WriteBarrier(NextNode, PrevNode);
	}
	// The node keeps its own links: the update loop takes the next node
	// from it after a run that ended it.
	ActiveSequences--;
	Counted = false;
	Super::OnDestroy();
}

void DSeqNode::StopAndDestroy()
{
	// The child link is dropped before the child goes, so that a chain that
	// comes back to this node (a damaged save) ends.
	DSeqNode *child = ChildNode;
	ChildNode = nullptr;
	if (Alive(child))
		child->StopAndDestroy();
	// The node is checked as well, because it may already have been destroyed before this call.
	if (Alive(this))
		Destroy();
}

void DSeqNode::AddChoice(int seqnum, int type)
{
	// A number that resolves to -1 (out of range, untranslated or undefined) adds no choice.
	const int num = S_ResolveSequence(seqnum, type);
	if (num >= 0)
		SequenceChoices.Push(num);
}

FName DSeqNode::GetSequenceName() const
{
	// The unsigned cast makes a negative SequenceNum fail the size test, so bad numbers yield
	// None.
	if (unsigned(SequenceNum) < Sequences.Size() && Sequences[SequenceNum] != nullptr)
		return Sequences[SequenceNum]->SeqName;
	return NAME_None;
}

void DSeqNode::ChangeData(int seqOffset, int delayTics, float volume, FSoundID currentSoundID)
{
	// WakeTic is absolute, counted from the current level time.
	WakeTic = level.time + delayTics;
	// An offset that leaves the words puts the node on its final SeqEnd.
	if (unsigned(SequenceNum) < Sequences.Size() && Sequences[SequenceNum] != nullptr)
	{
		const FSoundSequence *seq = Sequences[SequenceNum];
		// Worked in 64 bits so that a large offset cannot overflow. With 5 words (last is 4) and
		// the position at 2, an offset of 10 gives 12 and one of -3 gives -1; both land on word 4,
		// the SeqEnd.
		const int64_t at = int64_t(ScriptPos - seq->Script) + seqOffset;
		const int64_t last = int64_t(seq->NumWords) - 1;
		ScriptPos = const_cast<uint32_t *>(seq->Script) + ((at < 0 || at > last) ? last : at);
	}
	Volume = volume;
	CurrentSound = currentSoundID;
}

// Actor nodes.

DSeqActorNode::DSeqActorNode(AActor *actor, int sequence, int modenum) : DSeqNode(sequence, modenum)
{
	Actor = actor;
}

void DSeqActorNode::OnDestroy()
{
	if (StopSound >= 0)
	{
		// The entity channel is stopped before the stop sound starts on that same channel; in the
		// reverse order the stop would cut off the new sound.
		if (AActor *actor = Actor.Get())
			S_StopSound(actor, SEQ_ENTITY_CHANNEL);
		PlayStopSound();
	}
	// The base class unlinks the node only after its sounds are handled.
	Super::OnDestroy();
}

void DSeqActorNode::MakeSound(int loop, FSoundID id)
{
	// The loop flag is ORed into the channel number.
	S_Sound(Actor.Get(), SEQ_ENTITY_CHANNEL | loop, id, ClampedVolume(Volume), Atten);
}

void *DSeqActorNode::Source()
{
	return Actor.Get();
}

bool DSeqActorNode::IsPlaying()
{
	return S_IsActorPlayingSomething(Actor.Get(), SEQ_ENTITY_CHANNEL, CurrentSound);
}

DSeqNode *DSeqActorNode::SpawnChild(int seqnum)
{
	// A child plays on the same source and in the same mode as its parent.
	if (unsigned(seqnum) < Sequences.Size() && Sequences[seqnum] != nullptr)
		return new DSeqActorNode(Actor.Get(), seqnum, ModeNum);
	return nullptr;
}

// Sector nodes.

DSeqSectorNode::DSeqSectorNode(sector_t *sec, int chan, int sequence, int modenum)
    : DSeqNode(sequence, modenum)
{
	Sector = sec;
	Channel = chan;
}

void DSeqSectorNode::OnDestroy()
{
	if (StopSound >= 0)
	{
		if (Sector != nullptr)
			S_StopSound(Sector, GetChannel());
		PlayStopSound();
	}
	Super::OnDestroy();
}

void DSeqSectorNode::MakeSound(int loop, FSoundID id)
{
	// The flags from the last start are stored in Channel even when there is no sector. For
	// example, channel 2 with loop 256 stores 2|128|256 = 386, and GetChannel later masks this
	// back to 2.
	Channel = GetChannel() | SCF_AREA | loop;
	// A sector lost from a damaged save has no place to sound from.
	if (Sector != nullptr)
		S_Sound(Sector, Channel, id, ClampedVolume(Volume), Atten);
}

bool DSeqSectorNode::IsPlaying()
{
	return Sector != nullptr && S_GetSoundPlayingInfo(Sector, CurrentSound.GetIndex());
}

DSeqNode *DSeqSectorNode::SpawnChild(int seqnum)
{
	if (unsigned(seqnum) < Sequences.Size() && Sequences[seqnum] != nullptr)
		return new DSeqSectorNode(Sector, Channel, seqnum, ModeNum);
	return nullptr;
}

// Polyobject nodes.

DSeqPolyNode::DSeqPolyNode(FPolyObj *poly, int sequence, int modenum) : DSeqNode(sequence, modenum)
{
	Poly = poly;
}

void DSeqPolyNode::OnDestroy()
{
	if (StopSound >= 0)
	{
		if (Poly != nullptr)
			S_StopSound(Poly, SEQ_ENTITY_CHANNEL);
		PlayStopSound();
	}
	Super::OnDestroy();
}

void DSeqPolyNode::MakeSound(int loop, FSoundID id)
{
	if (Poly != nullptr)
		S_Sound(Poly, SEQ_ENTITY_CHANNEL | loop, id, ClampedVolume(Volume), Atten);
}

bool DSeqPolyNode::IsPlaying()
{
	return Poly != nullptr && S_GetSoundPlayingInfo(Poly, CurrentSound.GetIndex());
}

DSeqNode *DSeqPolyNode::SpawnChild(int seqnum)
{
	if (unsigned(seqnum) < Sequences.Size() && Sequences[seqnum] != nullptr)
		return new DSeqPolyNode(Poly, seqnum, ModeNum);
	return nullptr;
}
