#pragma once
// The sound core's channel records: one per sound that plays, waits to be
// restarted or is kept for a savegame, in the lists Channels and
// FreeChannels.

#include "sound/i_soundrenderer.h"
#include "sound/s_sound.h"

class AActor;
struct sector_t;
struct FPolyObj;

// Channel flags. Bits 3 to 8 come from the caller's channel argument; the
// others are the core's own state.
enum
{
	SCF_3D = 0x1,
	SCF_EVICTED = 0x2,
	SCF_FORGET = 0x4,
	SCF_LISTENERHEIGHT = 0x8,
	SCF_PICKUPLOCAL = 0x10,
	SCF_UI = 0x20,
	SCF_NOPAUSE = 0x40,
	SCF_AREA = 0x80,
	SCF_LOOP = 0x100,
	SCF_JUSTSTARTED = 0x200,
	SCF_ATPOSITION = 0x400,
	SCF_VIRTUAL = 0x800,
};

// Entity channel 0 lets the core choose a free channel of an actor.
enum
{
	ECHAN_AUTO = 0,
};

// Source kinds.
enum
{
	SRC_NONE = 0,
	SRC_ACTOR = 1,
	SRC_SECTOR = 2,
	SRC_POLYOBJ = 3,
	SRC_POINT = 4,
};

// The core's fields follow the back end's head; records are saved by key,
// never as bytes, so the host's pointer sizes are kept.
struct FSoundChan : public FISoundChannel
{
	FSoundChan *NextChan;  // next record of the list that holds this one
	FSoundChan **PrevChan; // the link that points at this record
	FSoundID SoundID;      // the sound played, after links were resolved
	FSoundID OrgID;        // the sound asked for
	float Volume;
	int ChanFlags;
	int16_t Pitch;         // 128 unchanged
	uint8_t EntChannel;    // 0 to 7
	int8_t Priority;       // base priority, 80 or 0
	int16_t NearLimit;     // used when restarted; 0 none
	uint8_t SourceType;    // SRC_*
	float LimitRange;      // squared
	union
	{
		AActor *Actor;
		const sector_t *Sector;
		const FPolyObj *Poly;
		float Point[3]; // map x, height, map y
	};
};

// The records in use (playing, evicted or virtual), newest first, and the
// free ones.
extern FSoundChan *Channels;
extern FSoundChan *FreeChannels;

// Takes a free record (or a new zeroed one), links it at the head of
// Channels with the back end's channel. The back end calls it for a start
// without a record to reuse.
FSoundChan *S_GetChannel(void *syschan);
// Unlinks, zeroes and links at the head of FreeChannels.
void S_ReturnChannel(FSoundChan *chan);
void S_UnlinkChannel(FSoundChan *chan);
void S_LinkChannel(FSoundChan *chan, FSoundChan **head);
// Stops a record: a playing one through the back end (which reports the
// end), any other is returned at once. Null does nothing.
void S_StopChannel(FSoundChan *chan);
// Whether any record, in any state, was asked for that sound.
bool S_CheckSingular(int sound_id);

// The back end's callbacks.
void S_ChannelEnded(FISoundChannel *ichan);
void S_ChannelVirtualChanged(FISoundChannel *ichan, bool is_virtual);

// The volume factor, 0 to 1, of a rolloff setting at a distance.
float S_GetRolloff(FRolloffInfo *rolloff, float distance, bool logarithmic);

// Set while sound effects are paused: only interface, unpausable and
// looping sounds start.
extern bool EffectsPaused;
// The level tic before which evicted records are not restored; 0 normally.
extern int EvictionRestartTime;
// The custom rolloff curve, each byte a volume where 127 is full.
extern uint8_t *S_SoundCurve;
extern int S_SoundCurveSize;

// The start functions besides those of s_sound.h. The channel argument
// carries the entity channel in bits 0 to 2 and the SCF_ flags of bits 3 to
// 8 (0x20 interface, 0x40 no pause, 0x80 area, 0x100 loop).
void S_Sound(const sector_t *sec, int channel, FSoundID sound, float volume, float attenuation);
void S_Sound(const FPolyObj *poly, int channel, FSoundID sound, float volume, float attenuation);
// An actor sound at attenuation 1 with a linear rolloff between the two
// distances; nothing for a null actor or one in a silent sector.
void S_SoundMinMaxDist(AActor *ent, int channel, FSoundID sound, float volume, float mindist, float maxdist);

// The start procedure behind every start function: the record used, or
// null when nothing starts.
FSoundChan *S_StartSoundOnChannel(AActor *actor, const sector_t *sec, const FPolyObj *poly, const DVector3 *pt,
	int channel, FSoundID sound_id, float volume, float attenuation, FRolloffInfo *forcedrolloff = nullptr);
// Where a source is heard from (map x, height, map y) and how it moves (per
// second), relative to the console player's camera; either output may be null.
void S_CalcSourcePosVel(int type, const AActor *actor, const sector_t *sector, const FPolyObj *poly, const float pt[3],
	int channum, int chanflags, TVector3<float> *pos, TVector3<float> *vel);
// The record's own position and velocity.
void S_CalcChanPosVel(const FSoundChan *chan, TVector3<float> *pos, TVector3<float> *vel);
// The listener record of an actor (or none).
void S_ListenerFromActor(AActor *listenactor, SoundListener *listener);
// Restarts an evicted record when it may play again.
void S_RestartSound(FSoundChan *chan);
void S_RestoreEvictedChannel(FSoundChan *chan);
