#pragma once
// Running sound sequences.

#include <cstdint>

#include "core/name.h"
#include "objects/dobject.h"

struct FPolyObj;
struct sector_t;

class DSeqNode : public DObject
{
	DECLARE_CLASS(DSeqNode, DObject)
public:
	// The first running sequence.
	static DSeqNode *SequenceListHead;
	// Saves or restores the list of running sequences in a level snapshot.
	// Until sequences run, nothing is written or read.
	static void SerializeSequences(class FSerializer &arc);

	// The mode the sequence was started in; picks among a choice
	// sequence's choices.
	int32_t ModeNum = 0;
};

// The sound positions of a sector.
enum
{
	CHAN_FLOOR = 1,
	CHAN_CEILING = 2,
	CHAN_INTERIOR = 4,
};

// Kinds of numbered sequence, each with its own table of numbers.
enum seqtype_t
{
	SEQ_PLATFORM,
	SEQ_DOOR,
	SEQ_ENVIRONMENT,
};

// Stops every sound sequence.
void SN_StopAllSequences();
// Reads the sequence definitions: every global SNDSEQ lump, then the
// level's own lump when it is not -1.
void S_ParseSndSeq(int levellump);
// Starts a sequence at a sound position of the sector (1 floor, 2 ceiling,
// 4 interior), by number within a kind or by name; unless nostop, what
// plays at that position stops first.
DSeqNode *SN_StartSequence(sector_t *sector, int chan, int sequence, seqtype_t type, int modenum,
    bool nostop = false);
DSeqNode *SN_StartSequence(sector_t *sector, int chan, const char *name, int modenum);
DSeqNode *SN_StartSequence(sector_t *sector, int chan, FName seqname, int modenum);
// Starts a numbered sequence on the polyobject; unless nostop, every
// sequence playing on it stops first.
DSeqNode *SN_StartSequence(FPolyObj *poly, int sequence, seqtype_t type, int modenum, bool nostop = false);
// Stops the sequence playing at that sound position of the sector.
void SN_StopSequence(sector_t *sector, int chan);
// Stops every sequence playing on the polyobject.
void SN_StopSequence(FPolyObj *poly);
// The sequence playing at that sound position of the sector, or null.
DSeqNode *SN_CheckSequence(sector_t *sector, int chan);
// Whether the two modes of a sequence lead to the same sound, so that a
// sequence playing in one need not restart in the other.
bool SN_AreModesSame(int sequence, seqtype_t type, int mode1, int mode2);
bool SN_AreModesSame(FName name, int mode1, int mode2);
// Whether the first sequence of the sector plays a looping sound.
bool SN_IsMakingLoopingSound(sector_t *sector);
// Runs every active sequence once a frame.
void SN_UpdateActiveSequences();

// Until sequences are defined, their least versions record their calls in
// StandInLog, and a sector's sequences loop when Looping says so.
struct FSequenceStandIn
{
	bool Looping = false;
};
extern FSequenceStandIn SequenceStandIn;
