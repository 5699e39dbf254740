// Starting and stopping sound sequences on their sources, and the questions
// movers and scripts ask about them.

#include <cstdlib>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/standinlog.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "sound/s_channel.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"

namespace
{

// The movers' tests read the starts, stops and questions in call order
// among the other services' calls; the program notes nothing.
template<class... Args>
void NoteCall([[maybe_unused]] const char *service, [[maybe_unused]] const Args &...args)
{
#ifdef THYRREL_TEST_HOOKS
	StandInLog.Record(service, args...);
#endif
}


// The first node of the sector whose channel number is chan; any channel
// for a negative one.
DSeqSectorNode *FindSectorNode(const sector_t *sector, int chan)
{
	// Walks the list from its head, so when one sector holds several nodes, the one met first is
	// returned.
	for (DSeqNode *node = DSeqNode::SequenceListHead; node != nullptr; node = node->NextNode)
	{
		// dyn_cast gives null for actor and polyobject nodes, so only sector nodes are compared
		// against the sector.
		auto *secnode = dyn_cast<DSeqSectorNode>(node);
		if (secnode != nullptr && secnode->Sector == sector && (chan < 0 || secnode->GetChannel() == chan))
			return secnode;
	}
	return nullptr;
}

// A null source is noted as -1, so a record still holds a number for it.
int SectorIndex(const sector_t *sector)
{
	return sector != nullptr ? sector->sectornum : -1;
}

int PolyIndex(const FPolyObj *poly)
{
	return poly != nullptr ? poly->number : -1;
}

// Stops only the first matching node. With a negative chan that is the sector's first node on any
// channel.
void StopSectorChannel(sector_t *sector, int chan)
{
	if (DSeqSectorNode *node = FindSectorNode(sector, chan))
		node->StopAndDestroy();
}

// NAME_None is turned away without a search, so an empty name starts nothing.
int FindByName(FName name)
{
	return name == NAME_None ? -1 : S_FindSequence(name);
}

// The sequence's result for one mode, through its chain of choices.
int FollowMode(int sequence, int mode)
{
	// The script opens with a SeqSelect word whose argument counts pairs of (mode, sequence name).
	// For example, with pairs (0, A) and (1, B), mode 1 moves to B; if B also opens with a
	// SeqSelect of at least one pair, B's pairs are read next.
	int current = sequence;
	// Each step moves to another sequence; more steps than sequences means
	// the choices go round in a circle, which ends where it stands.
	for (unsigned steps = 0; steps <= Sequences.Size(); steps++)
	{
		const uint32_t *script = Sequences[current]->Script;
		const int pairs = GetSeqArgument(script[0]);
		int next = current;
		bool found = false;
		for (int i = 0; i < pairs; i++)
		{
			if (int32_t(script[1 + 2 * i]) == mode)
			{
				next = S_FindSequence(FName(int(script[2 + 2 * i])));
				found = true;
				break;
			}
		}
		// A mode that is not listed keeps the current sequence. A listed name that is not found
		// gives -1, so two modes that both name missing sequences compare as the same.
		if (!found || next == current || next < 1)
			return found ? next : current;
		const uint32_t first = Sequences[next]->Script[0];
		if (GetSeqCommand(first) != SeqSelect || GetSeqArgument(first) < 1)
			return next;
		current = next;
	}
	return current;
}

bool ModesSameFrom(int sequence, int mode1, int mode2)
{
	if (mode1 == mode2)
		return true;
	// A number out of range, an empty slot or a sequence that does not open with SeqSelect plays
	// alike for every mode, so the answer is true.
	if (sequence <= 0 || unsigned(sequence) >= Sequences.Size() || Sequences[sequence] == nullptr)
		return true;
	if (GetSeqCommand(Sequences[sequence]->Script[0]) != SeqSelect)
		return true;
	return FollowMode(sequence, mode1) == FollowMode(sequence, mode2);
}

} // namespace

void SN_DoStop(void *source)
{
	for (DSeqNode *node = DSeqNode::SequenceListHead; node != nullptr;)
	{
		// The next link is read before the node is stopped, because stopping takes the node out of
		// the list.
		DSeqNode *next = node->NextNode;
		// The source is compared only as a pointer, so one loop serves both actors and
		// polyobjects.
		if (node->Source() == source)
		{
			node->StopAndDestroy();
			// The child chain may have held the next node.
			next = DSeqNode::SequenceListHead;
		}
		node = next;
	}
}

void SN_StopSequence(AActor *actor)
{
	SN_DoStop(actor);
}

void SN_StopSequence(FPolyObj *poly)
{
	NoteCall("SN_StopSequence", "poly", PolyIndex(poly));
	SN_DoStop(poly);
}

void SN_StopSequence(sector_t *sector, int chan)
{
	NoteCall("SN_StopSequence", SectorIndex(sector), chan);
	StopSectorChannel(sector, chan);
}

DSeqNode *SN_StartSequence(AActor *actor, int sequence, seqtype_t type, int modenum, bool nostop)
{
	// With nostop false, the actor's nodes are stopped even when the sequence then fails to
	// resolve.
	if (!nostop)
		SN_StopSequence(actor);
	const int num = S_ResolveSequence(sequence, type);
	return num < 0 ? nullptr : new DSeqActorNode(actor, num, modenum);
}

DSeqNode *SN_StartSequence(AActor *actor, FName seqname, int modenum)
{
	const int num = FindByName(seqname);
	if (num < 0)
		return nullptr;
	// Unlike the numbered start, this one stops the actor's sequences only after the name is
	// found, so an unknown name leaves the current one playing.
	SN_StopSequence(actor);
	return new DSeqActorNode(actor, num, modenum);
}

DSeqNode *SN_StartSequence(AActor *actor, const char *name, int modenum)
{
	return SN_StartSequence(actor, FName(name, true), modenum);
}

DSeqNode *SN_StartSequence(sector_t *sector, int chan, int sequence, seqtype_t type, int modenum, bool nostop)
{
	NoteCall("SN_StartSequence", SectorIndex(sector), chan, sequence, int(type), modenum, nostop);
	if (!nostop)
		StopSectorChannel(sector, chan);
	const int num = S_ResolveSequence(sequence, type);
	return num < 0 ? nullptr : new DSeqSectorNode(sector, chan, num, modenum);
}

namespace
{

DSeqNode *StartSectorByName(sector_t *sector, int chan, FName seqname, int modenum)
{
	const int num = FindByName(seqname);
	if (num < 0)
		return nullptr;
	// The old node on the channel is stopped only once the new sequence exists.
	StopSectorChannel(sector, chan);
	return new DSeqSectorNode(sector, chan, num, modenum);
}

} // namespace

DSeqNode *SN_StartSequence(sector_t *sector, int chan, FName seqname, int modenum)
{
	NoteCall("SN_StartSequence", SectorIndex(sector), chan, seqname, modenum);
	return StartSectorByName(sector, chan, seqname, modenum);
}

DSeqNode *SN_StartSequence(sector_t *sector, int chan, const char *name, int modenum)
{
#ifdef THYRREL_TEST_HOOKS
	// Noted by the name asked for, which need not exist.
	NoteCall("SN_StartSequence", SectorIndex(sector), chan, FName(name), modenum);
#endif
	return StartSectorByName(sector, chan, FName(name, true), modenum);
}

DSeqNode *SN_StartSequence(FPolyObj *poly, int sequence, seqtype_t type, int modenum, bool nostop)
{
	NoteCall("SN_StartSequence", "poly", PolyIndex(poly), sequence, int(type), modenum, nostop);
	if (!nostop)
		SN_DoStop(poly);
	const int num = S_ResolveSequence(sequence, type);
	return num < 0 ? nullptr : new DSeqPolyNode(poly, num, modenum);
}

DSeqNode *SN_StartSequence(FPolyObj *poly, const char *name, int modenum)
{
	const int num = FindByName(FName(name, true));
	if (num < 0)
		return nullptr;
	// Stops every node whose source is this polyobject, not just one channel.
	SN_DoStop(poly);
	return new DSeqPolyNode(poly, num, modenum);
}

DSeqNode *SN_CheckSequence(sector_t *sector, int chan)
{
	return FindSectorNode(sector, chan);
}

bool SN_IsMakingLoopingSound(sector_t *sector)
{
	NoteCall("SN_IsMakingLoopingSound", SectorIndex(sector));
	// Only the sector's first node is checked, on any channel. The loop flag is read from its
	// Channel bits.
	const DSeqSectorNode *node = FindSectorNode(sector, -1);
	return node != nullptr && (node->Channel & SCF_LOOP) != 0;
}

void SN_StopAllSequences()
{
	NoteCall("SN_StopAllSequences");
	for (DSeqNode *node = DSeqNode::SequenceListHead; node != nullptr;)
	{
		DSeqNode *next = node->NextNode;
		// Destroy is used rather than StopAndDestroy, and the stop sound is cleared first, so no
		// closing sound is heard.
		node->StopSound = 0; // cut off, with no stop sound
		node->Destroy();
		node = next;
	}
}

bool SN_AreModesSame(int sequence, seqtype_t type, int mode1, int mode2)
{
	NoteCall("SN_AreModesSame", sequence, int(type), mode1, mode2);
	// Equal modes are answered before the number is translated, even when the number is out of
	// range.
	if (mode1 == mode2)
		return true;
	// Types below SEQ_TRANSLATION_TYPES go through a table with one row per type. For a row width
	// W, type 2 and sequence 5 read entry 2W+5.
	if (int(type) < int(SEQ_TRANSLATION_TYPES))
	{
		// The unsigned cast also sends a negative sequence to this answer.
		if (unsigned(sequence) >= unsigned(SEQ_TRANSLATION_SIZE))
			return true;
		sequence = SequenceTranslation[int(type) * int(SEQ_TRANSLATION_SIZE) + sequence];
	}
	return ModesSameFrom(sequence, mode1, mode2);
}

bool SN_AreModesSame(FName name, int mode1, int mode2)
{
	NoteCall("SN_AreModesSame", name, mode1, mode2);
	const int num = FindByName(name);
	// An unknown name counts as the same for every mode.
	return num < 0 || ModesSameFrom(num, mode1, mode2);
}

void SN_ChangeNodeData(int nodeNum, int seqOffset, int delayTics, float volume, FSoundID currentSoundID)
{
	DSeqNode *node = DSeqNode::SequenceListHead;
	// nodeNum counts from the head, which is node 0; a number past the end changes nothing.
	for (int i = 0; i < nodeNum && node != nullptr; i++)
		node = node->NextNode;
	if (node != nullptr)
		node->ChangeData(seqOffset, delayTics, volume, currentSoundID);
}

CCMD(playsequence)
{
	if (argv.argc() < 2 || argv.argc() > 3)
	{
		Printf("Usage: playsequence <sound sequence name> [choice number]\n");
		return;
	}
	// Without a console player's body there is no source to play from, so the command does
	// nothing.
	if (unsigned(consoleplayer) >= unsigned(MAXPLAYERS) || players[consoleplayer].mo == nullptr)
		return;
	// atoi gives 0 for text that is not a number, so such a choice acts as mode 0.
	const int mode = argv.argc() == 3 ? atoi(argv[2]) : 0;
	SN_StartSequence(players[consoleplayer].mo, argv[1], mode);
}
