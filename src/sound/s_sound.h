#pragma once
// The table of logical sounds and the ids that name them.

#include "core/fstring.h"
#include "core/tarray.h"
#include "core/vectors.h"

struct sfxinfo_t
{
	FString name;      // the logical name
	unsigned index = 0; // first entry of the hash chain that this slot heads
	unsigned next = 0;  // next entry of this entry's chain; 0 ends it
	bool bUsed = false; // loaded before play

	void MarkUsed() { bUsed = true; }
};

template<> struct IsRelocatable<sfxinfo_t> : std::true_type {};

// Indexed by sound id; entry 0 is "no sound".
extern TArray<sfxinfo_t> S_sfx;

// Builds the hash chains of S_sfx; call after the table changes.
void S_HashSounds();
// The id of the sound of that name (case does not matter); 0 for a null
// name or a name not in the table.
int S_FindSound(const char *logicalname);

// Trivially constructed, as actors' members: an actor is constructed over its
// class's defaults, which an initialiser would overwrite. FSoundID() and
// FSoundID{} are no sound.
class FSoundID
{
public:
	constexpr FSoundID() = default;
	constexpr explicit FSoundID(int id) : ID(id) {}
	explicit FSoundID(const char *name) : ID(S_FindSound(name)) {}

	int GetIndex() const { return ID; }
	// The logical name, or null for no sound and ids outside the table.
	const char *GetChars() const;
	bool operator==(const FSoundID &other) const { return ID == other.ID; }

private:
	int ID;
};

// Restarts the level's sound state (when the full console replaces a level).
void S_Start();
// Loads the sounds the level uses.
void S_PrecacheLevel();

class AActor;
// Moves the sounds playing on from to to; with a null to they stay where
// from was. No channel plays yet: the calls are recorded, and Observer,
// when set, sees each as it is made.
void S_RelinkSound(AActor *from, AActor *to);
struct FRelinkSoundStandIn
{
	struct Call
	{
		AActor *From;
		AActor *To;
	};
	TArray<Call> Calls;
	void (*Observer)(AActor *from, AActor *to) = nullptr;
};
extern FRelinkSoundStandIn RelinkSoundStandIn;
// Moves the listener to the actor (none for null) and updates the
// positions of the playing sounds relative to it.
void S_UpdateSounds(AActor *listenactor);
// The listener of the last update. Until sounds play it is all there is.
extern AActor *S_ListenerActor;

// The sound system's start-up (registers "S_Shutdown") and shutdown.
void S_Init();
void S_Shutdown();
// Read the sound definitions (SNDINFO, SNDSEQ), the reverbs and the music
// definitions.
void S_InitData();
void S_ParseReverbDef();
void S_ParseMusInfo();

// Plays a sound not attached to a place. No sound can be heard yet: the
// request of the last call is kept in S_LastSound.
void S_Sound(int channel, FSoundID sound, float volume, float attenuation);
struct FSoundRequest
{
	int Channel = 0;
	FSoundID Sound{};
	float Volume = 0;
	float Attenuation = 0;
};
extern FSoundRequest S_LastSound;
extern int S_SoundCalls;

// Channels and attenuations of actor sounds.
enum
{
	CHAN_WEAPON = 1,
};
constexpr float ATTN_NORM = 1.f;

// Plays a sound from the actor; sound 0 plays nothing. No sound can be
// heard yet: the call is recorded in StandInLog.
void S_Sound(AActor *ent, int channel, FSoundID sound, float volume, float attenuation);
// Plays a sound from a fixed point of the level; sound 0 plays nothing. No
// sound can be heard yet: the call is recorded in StandInLog.
void S_Sound(const DVector3 &pos, int channel, FSoundID sound, float volume, float attenuation);
// Starts a sound from the actor, heard only by its own player when local;
// channel bits 0..7 select the channel, 0x100 loops.
void S_PlaySound(AActor *a, int chan, FSoundID sid, float vol, float atten, bool local);
// Whether the two names play the same sound on the actor. Until player
// sound classes exist, that is whether they name the same table entry.
bool S_AreSoundsEquivalent(AActor *actor, const char *name1, const char *name2);
// Stops the actor's sound on the channel.
void S_StopSound(AActor *actor, int channel);
// Whether the actor plays that sound (any sound for 0 or less) on the
// channel (any channel for a negative one).
bool S_IsActorPlayingSomething(AActor *actor, int channel, FSoundID sound);
// Until the sound core plays, these record their calls in StandInLog and
// answer what ActorSoundStandIn holds: playing when Playing is set, or when
// the actor and channel are those it names.
struct FActorSoundStandIn
{
	bool Playing = false;
	AActor *Actor = nullptr;
	int Channel = 0;
};
extern FActorSoundStandIn ActorSoundStandIn;

// Changes the music to that song and order. No music plays yet: the last
// request is kept in S_LastMusic.
bool S_ChangeMusic(const char *musicname, int order = 0, bool looping = true, bool force = false);
struct FMusicRequest
{
	FString Name;
	int Order = 0;
	bool Looping = false;
	bool Force = false;
};
extern FMusicRequest S_LastMusic;
extern int S_MusicChanges;

// Stops the music, and every sound and sequence.
void S_StopMusic(bool force);
void S_StopAllChannels();

// Pauses (0) or resumes (1) sound and music when the window loses or gains
// the focus. No sound plays yet: the last state asked for is kept.
void S_SetSoundPaused(int state);
extern int SoundPausedState;

// Pauses the playing sounds (with sfxOnly the music plays on; with
// pausableOnly only the sounds that a pause may hold), and resumes them.
// Until sounds play, the calls are recorded in StandInLog.
void S_PauseSound(bool sfxOnly, bool pausableOnly);
void S_ResumeSound(bool pausableOnly);
