// Running sound sequences in savegames: each node by key, the list through
// its head. Compiled sequences are not saved; a node finds its sequence
// again by name.

#include <algorithm>
#include <vector>

#include "core/i_error.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"

void DSeqNode::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	if (arc.isWriting())
	{
		const FSoundSequence *seq = Sequences[SequenceNum];
		int32_t offset = int32_t(ScriptPos - seq->Script);
		FName seqname = seq->SeqName;
		unsigned numchoices = SequenceChoices.Size();
		SerializeField(arc, "seqoffset", offset);
		SerializeField(arc, "delaytics", WakeTic);
		SerializeField(arc, "volume", Volume);
		SerializeField(arc, "atten", Atten);
		SerializeField(arc, "modelnum", ModeNum);
		SerializeField(arc, "next", NextNode);
		SerializeField(arc, "prev", PrevNode);
		SerializeField(arc, "childseqnode", ChildNode);
		SerializeField(arc, "parentseqnode", ParentNode);
		SerializeField(arc, "id", CurrentSound);
		SerializeField(arc, "seqname", seqname);
		SerializeField(arc, "numchoices", numchoices);
		if (numchoices > 0)
		{
			TArray<FName> choices;
			for (int32_t choice : SequenceChoices)
				choices.Push(Sequences[choice]->SeqName);
			SerializeField(arc, "choices", choices);
		}
		return;
	}

	int32_t offset = 0;
	int32_t waketic = 0;
	float volume = 1.f, atten = 1.001f;
	FSoundID id{};
	FName seqname = NAME_None;
	unsigned numchoices = 0;
	SerializeField(arc, "seqoffset", offset);
	SerializeField(arc, "delaytics", waketic);
	SerializeField(arc, "volume", volume);
	SerializeField(arc, "atten", atten);
	SerializeField(arc, "modelnum", ModeNum);
	SerializeField(arc, "next", NextNode);
	SerializeField(arc, "prev", PrevNode);
	SerializeField(arc, "childseqnode", ChildNode);
	SerializeField(arc, "parentseqnode", ParentNode);
	SerializeField(arc, "id", id);
	SerializeField(arc, "seqname", seqname);
	SerializeField(arc, "numchoices", numchoices);

	const int sequence = S_FindSequence(seqname);
	if (sequence < 0)
		I_Error("Unknown sound sequence '%s'\n", seqname.GetChars());
	// Counted once the list it belongs to is read (SerializeSequences).
	ActivateSequence(sequence);
	WakeTic = waketic;
	Volume = volume;
	Atten = atten;
	CurrentSound = id;
	// A damaged save, or a sequence defined shorter since, may name a word
	// outside the sequence: the node then stands on its final SeqEnd.
	const FSoundSequence *seq = Sequences[sequence];
	const uint32_t last = seq->NumWords - 1;
	ScriptPos = const_cast<uint32_t *>(seq->Script) + (uint32_t(offset) > last ? last : uint32_t(offset));

	SequenceChoices.Clear();
	if (numchoices > 0)
	{
		TArray<FName> choices;
		SerializeField(arc, "choices", choices);
		for (FName name : choices)
		{
			// A name no longer defined gives no sequence to choose.
			const int choice = S_FindSequence(name);
			if (choice >= 0)
				SequenceChoices.Push(choice);
		}
	}
}

void DSeqActorNode::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "actor", Actor);
}

void DSeqPolyNode::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "poly", Poly);
}

void DSeqSectorNode::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "sector", Sector);
	SerializeField(arc, "channel", Channel);
}

void DSeqNode::SerializeSequences(FSerializer &arc)
{
	SerializeField(arc, "sndseqlisthead", SequenceListHead);
	if (!arc.isReading())
		return;

	// The links come from the file: the list is walked once from its head,
	// a link back to a node already seen ends it, and the back links are
	// made from the walk. Nodes not reached stay out of the count.
	std::vector<DSeqNode *> list;
	auto inList = [&list](const DSeqNode *node) {
		return std::find(list.begin(), list.end(), node) != list.end();
	};
	DSeqNode *prev = nullptr;
	for (DSeqNode *node = SequenceListHead; node != nullptr; node = node->NextNode)
	{
		// A node that failed to read (its sequence is gone) has no words.
		if (inList(node) || node->ScriptPos == nullptr)
		{
			if (prev != nullptr)
				prev->NextNode = nullptr;
			else
				SequenceListHead = nullptr;
			break;
		}
		node->PrevNode = prev;
		node->Counted = true;
		list.push_back(node);
		prev = node;
	}
	ActiveSequences = int(list.size());
	// A child and its parent must name each other, both in the list.
	for (DSeqNode *node : list)
	{
		DSeqNode *child = node->ChildNode;
		if (child != nullptr && (child == node || !inList(child) || child->ParentNode != node))
			node->ChildNode = nullptr;
		DSeqNode *parent = node->ParentNode;
		if (parent != nullptr && (parent == node || !inList(parent) || parent->ChildNode != node))
			node->ParentNode = nullptr;
	}
}
