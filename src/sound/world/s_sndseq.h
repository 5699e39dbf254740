#pragma once
// Running sound sequences.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "sound/s_sound.h"

class AActor;
struct FPolyObj;
struct sector_t;

// A running sound sequence: one compiled sequence executed for one sound
// source. Every node alive is in the list that starts at SequenceListHead.
class DSeqNode : public DObject
{
	DECLARE_CLASS(DSeqNode, DObject)
	HAS_OBJECT_POINTERS
public:
	DSeqNode() = default;
	DSeqNode(int sequence, int modenum);

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;

	virtual void MakeSound(int /*loop*/, FSoundID /*id*/) {}
	virtual void *Source() { return nullptr; }
	virtual bool IsPlaying() { return false; }
	virtual DSeqNode *SpawnChild(int /*seqnum*/) { return nullptr; }

	// Runs the interpreter once when the level time has reached WakeTic.
	void Tick();
	// Destroys the child chain, then the node.
	void StopAndDestroy();
	// Appends the sequence the number of that kind stands for, when it
	// exists, to the choices of "randomsequence".
	void AddChoice(int seqnum, int type);
	FName GetSequenceName() const;
	// Skips offset words, sets the delay, volume and current sound.
	void ChangeData(int seqOffset, int delayTics, float volume, FSoundID currentSoundID);

	// The first running sequence.
	static DSeqNode *SequenceListHead;
	// Saves or restores the list of running sequences in a level snapshot.
	static void SerializeSequences(FSerializer &arc);

	uint32_t *ScriptPos = nullptr; // the next word to run
	int32_t SequenceNum = 0;
	FSoundID CurrentSound{};
	int32_t StopSound = 0;
	int32_t WakeTic = 0;
	float Volume = 1.f;
	float Atten = 1.001f;
	// The mode the sequence was started in; picks among a choice
	// sequence's choices.
	int32_t ModeNum = 0;
	TArray<int32_t> SequenceChoices;
	DSeqNode *ChildNode = nullptr;
	DSeqNode *ParentNode = nullptr;
	DSeqNode *NextNode = nullptr;
	DSeqNode *PrevNode = nullptr;

protected:
	// The values a node takes when it starts a sequence, or continues with
	// the one a choice picked.
	void ActivateSequence(int sequence);
	// Counts the node and links it at the head of the list.
	void Link();
	// Plays the sequence's stop sound, when it has one, as the node ends.
	void PlayStopSound();

	// In ActiveSequences and the list; a node made empty for a savegame
	// to fill is not until it has read its sequence.
	bool Counted = false;

private:
	void RunScript();
};

class DSeqActorNode : public DSeqNode
{
	DECLARE_CLASS(DSeqActorNode, DSeqNode)
	HAS_OBJECT_POINTERS
public:
	DSeqActorNode() = default;
	DSeqActorNode(AActor *actor, int sequence, int modenum);
	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void MakeSound(int loop, FSoundID id) override;
	void *Source() override;
	bool IsPlaying() override;
	DSeqNode *SpawnChild(int seqnum) override;

	TGCPtr<AActor> Actor;
};

class DSeqSectorNode : public DSeqNode
{
	DECLARE_CLASS(DSeqSectorNode, DSeqNode)
public:
	DSeqSectorNode() = default;
	DSeqSectorNode(sector_t *sec, int chan, int sequence, int modenum);
	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void MakeSound(int loop, FSoundID id) override;
	void *Source() override { return Sector; }
	bool IsPlaying() override;
	DSeqNode *SpawnChild(int seqnum) override;
	// The entity channel, without the flags of the last start.
	int GetChannel() const { return Channel & 7; }

	int32_t Channel = 0; // bits 0..2 the channel; area 128 and loop 256 of the last start
	sector_t *Sector = nullptr;
};

class DSeqPolyNode : public DSeqNode
{
	DECLARE_CLASS(DSeqPolyNode, DSeqNode)
public:
	DSeqPolyNode() = default;
	DSeqPolyNode(FPolyObj *poly, int sequence, int modenum);
	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	void MakeSound(int loop, FSoundID id) override;
	void *Source() override { return Poly; }
	bool IsPlaying() override;
	DSeqNode *SpawnChild(int seqnum) override;

	FPolyObj *Poly = nullptr;
};

// The number of nodes alive.
extern int ActiveSequences;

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
	SEQ_NOTRANS, // the number is a sequence number already
};

// Stops every sound sequence, with no stop sounds.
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
DSeqNode *SN_StartSequence(FPolyObj *poly, const char *name, int modenum);
// The same on an actor.
DSeqNode *SN_StartSequence(AActor *actor, int sequence, seqtype_t type, int modenum, bool nostop = false);
DSeqNode *SN_StartSequence(AActor *actor, const char *name, int modenum);
DSeqNode *SN_StartSequence(AActor *actor, FName seqname, int modenum);
// Stops the sequence playing at that sound position of the sector.
void SN_StopSequence(sector_t *sector, int chan);
// Stops every sequence playing on the polyobject or actor.
void SN_StopSequence(FPolyObj *poly);
void SN_StopSequence(AActor *actor);
// Destroys every node of that source.
void SN_DoStop(void *source);
// The sequence playing at that sound position of the sector, or null.
DSeqNode *SN_CheckSequence(sector_t *sector, int chan);
// Whether the two modes of a sequence lead to the same sound, so that a
// sequence playing in one need not restart in the other.
bool SN_AreModesSame(int sequence, seqtype_t type, int mode1, int mode2);
bool SN_AreModesSame(FName name, int mode1, int mode2);
// Whether the first sequence of the sector last started a looping sound.
bool SN_IsMakingLoopingSound(sector_t *sector);
// Runs every active sequence once a frame.
void SN_UpdateActiveSequences();
// Changes the node at that place of the list from the head; nothing when
// the list is shorter.
void SN_ChangeNodeData(int nodeNum, int seqOffset, int delayTics, float volume, FSoundID currentSoundID);
