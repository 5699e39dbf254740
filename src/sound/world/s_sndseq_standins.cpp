// The least version of sound sequences: no sequence is defined yet, so
// every start, stop and question is recorded, and the sector positions
// remember which mode was started there. Modes count as the same only when
// they are equal, as if each mode had a sequence of its own.

#include <vector>

#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "objects/dobjtype.h"
#include "core/calltrace.h"
#include "core/standinlog.h"
#include "sound/world/s_sndseq.h"

FSequenceStandIn SequenceStandIn;

namespace
{

struct PlayingAt
{
	sector_t *sector;
	int chan;
	DSeqNode *node;
};
std::vector<PlayingAt> SectorSequences;

// The node is no collected object's member: the stand-in owns it until the
// sequence stops.
void StopPlaying(size_t i)
{
	SectorSequences[i].node->Destroy();
	SectorSequences.erase(SectorSequences.begin() + i);
}

int FindPlaying(const sector_t *sector, int chan)
{
	for (size_t i = 0; i < SectorSequences.size(); i++)
	{
		if (SectorSequences[i].sector == sector && SectorSequences[i].chan == chan)
			return int(i);
	}
	return -1;
}

DSeqNode *StartPlaying(sector_t *sector, int chan, int modenum, bool nostop)
{
	const int at = FindPlaying(sector, chan);
	if (at >= 0 && !nostop)
		StopPlaying(size_t(at));
	auto *node = static_cast<DSeqNode *>(RUNTIME_CLASS(DSeqNode)->CreateNew());
	node->ObjFlags |= ObjFixed;
	node->ModeNum = modenum;
	SectorSequences.push_back({sector, chan, node});
	return node;
}

int SeqSectorIndex(const sector_t *sector)
{
	return sector != nullptr ? sector->sectornum : -1;
}

} // namespace

void SN_StopAllSequences()
{
	StandInRecord("SN_StopAllSequences");
	while (!SectorSequences.empty())
		StopPlaying(SectorSequences.size() - 1);
	DSeqNode::SequenceListHead = nullptr;
}

DSeqNode *SN_StartSequence(sector_t *sector, int chan, int sequence, seqtype_t type, int modenum, bool nostop)
{
	StandInRecord("SN_StartSequence", SeqSectorIndex(sector), chan, sequence, int(type), modenum, nostop);
	return StartPlaying(sector, chan, modenum, nostop);
}

DSeqNode *SN_StartSequence(sector_t *sector, int chan, const char *name, int modenum)
{
	return SN_StartSequence(sector, chan, FName(name), modenum);
}

DSeqNode *SN_StartSequence(sector_t *sector, int chan, FName seqname, int modenum)
{
	StandInRecord("SN_StartSequence", SeqSectorIndex(sector), chan, seqname, modenum);
	return StartPlaying(sector, chan, modenum, false);
}

void SN_StopSequence(sector_t *sector, int chan)
{
	StandInRecord("SN_StopSequence", SeqSectorIndex(sector), chan);
	const int at = FindPlaying(sector, chan);
	if (at >= 0)
		StopPlaying(size_t(at));
}

// A polyobject is written as "poly" and its number; nothing plays, so no
// node is handed back.
DSeqNode *SN_StartSequence(FPolyObj *poly, int sequence, seqtype_t type, int modenum, bool nostop)
{
	StandInRecord("SN_StartSequence", "poly", poly != nullptr ? poly->number : -1, sequence, int(type), modenum,
	    nostop);
	return nullptr;
}

void SN_StopSequence(FPolyObj *poly)
{
	StandInRecord("SN_StopSequence", "poly", poly != nullptr ? poly->number : -1);
}

DSeqNode *SN_CheckSequence(sector_t *sector, int chan)
{
	const int at = FindPlaying(sector, chan);
	return at >= 0 ? SectorSequences[size_t(at)].node : nullptr;
}

bool SN_AreModesSame(int sequence, seqtype_t type, int mode1, int mode2)
{
	StandInRecord("SN_AreModesSame", sequence, int(type), mode1, mode2);
	return mode1 == mode2;
}

bool SN_AreModesSame(FName name, int mode1, int mode2)
{
	StandInRecord("SN_AreModesSame", name, mode1, mode2);
	return mode1 == mode2;
}

bool SN_IsMakingLoopingSound(sector_t *sector)
{
	StandInRecord("SN_IsMakingLoopingSound", SeqSectorIndex(sector));
	return SequenceStandIn.Looping;
}

void DSeqNode::SerializeSequences(FSerializer &)
{
}

// No sequence runs yet; the frame's call is noted in CallTrace.
void SN_UpdateActiveSequences()
{
	CallTrace.Note("SN_UpdateActiveSequences");
}
