#pragma once
// The table of logical sounds and the ids that name them.

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "sound/i_soundinterface.h"

#include <cstdint>

class FScanner;

// A logical sound: a name bound to a sample lump, or linked to other
// sounds (an alias, a random list or a player sound).
struct sfxinfo_t
{
	// The back end's handles of the loaded sample and of its mono copy for
	// positioned playback (may be the same handle); empty when not loaded.
	SoundHandle Sample = {};
	SoundHandle Sample3D = {};

	FString Name;           // compared without regard to case
	int LumpNum = -1;       // the sample's lump; -1 for none
	unsigned HashNext = 0;  // next index of this record's chain; 0 ends it
	unsigned HashHead = 0;  // first index of the chain of bucket = own index

	float Volume = 1.f;
	uint8_t PitchMask = 0;  // 2^n - 1 for a pitch-shift range n of 0 to 7
	int16_t NearLimit = 2;  // 0 unlimited; -1 the linked sound's limit
	float LimitRange = 65536.f; // squared radius of the near limit

	uint16_t IsRandomList : 1 = 0;     // Link indexes RandomSoundLists
	uint16_t IsPlayerReserved : 1 = 0; // a player-sound reference name
	uint16_t IsRawSample : 1 = 0;      // headerless 8-bit mono samples
	uint16_t IsPlayerCompat : 1 = 0;   // Link is the player sound it stands for
	uint16_t : 1;
	uint16_t IsUsed : 1 = 0;           // wanted for precaching
	uint16_t IsSingular : 1 = 0;       // at most one instance plays
	uint16_t IsTentative : 1 = 0;      // referred to before it was defined
	uint16_t IsPlayerSilent : 1 = 0;   // bound to the empty sound lump

	int RawSampleRate = 0;
	int LoopStartSample = -1;
	unsigned Link = NO_LINK; // alias target, random list or player-sound number
	FRolloffInfo Rolloff = {};
	float Attenuation = 1.f;

	static constexpr unsigned NO_LINK = 0xFFFFFFFF;

	void MarkUsed() { IsUsed = true; }
};

template<> struct IsRelocatable<sfxinfo_t> : std::true_type {};

// The choices of one random sound, owned by the list.
struct FRandomSoundList
{
	uint16_t *Choices = nullptr;
	uint16_t Owner = 0;
	uint16_t NumChoices = 0;
};

// Indexed by sound id; entry 0 is "{ no sound }".
extern TArray<sfxinfo_t> S_sfx;
extern TArray<FRandomSoundList> RandomSoundLists;
// The rolloff of sounds that set none of their own; survives clearing.
extern FRolloffInfo S_Rolloff;
// The lump of the empty sound "dsempty"; -1 when there is none.
extern int sfx_empty;
// The pitch mask given to each newly added record.
extern int DefaultPitchMask;

// Trivially constructed, as actors' members: an actor is constructed over its
// class's defaults, which an initialiser would overwrite. FSoundID() and
// FSoundID{} are no sound.
class FSoundID
{
public:
	constexpr FSoundID() = default;
	constexpr explicit FSoundID(int id) : ID(id) {}
	explicit FSoundID(const char *name);

	int GetIndex() const { return ID; }
	constexpr operator int() const { return ID; }
	// The logical name, or null for no sound and ids outside the table.
	const char *GetChars() const;
	bool operator==(const FSoundID &other) const { return ID == other.ID; }

private:
	int ID;
};

// Builds the hash chains of S_sfx; call after the table changes.
void S_HashSounds();
// The id of the sound of that name (case does not matter) through the hash;
// 0 for a null name or a name not in the table.
FSoundID S_FindSound(const char *logicalname);
// The same by searching the table from index 1, for a stale hash.
int S_FindSoundNoHash(const char *logicalname);
// A player sound of a class name (or skin name) and gender: the sound
// refid plays the lump, or is an alias of the sound aliasto; the new id.
// With fromskin the definition is also kept for re-applying after a reload.
int S_AddPlayerSound(const char *pclass, int gender, int refid, int lumpnum, bool fromskin = false);
int S_AddPlayerSoundExisting(const char *pclass, int gender, int refid, int aliasto, bool fromskin = false);
// Sorts the player classes by name and finds the default class again.
void S_ShrinkPlayerSoundLists();
// The first record from index 1 that plays that lump; 0 for none or -1.
int S_FindSoundByLump(int lump);
// The id of the name, appending a tentative record when it is absent.
int S_FindSoundTentative(const char *name);

// Appends a record with the defaults; neither looks for the name nor
// updates the hash.
int S_AddSoundLump(const char *logicalname, int lump);
// Defines the name as a plain sound of that lump (errors are reported at
// the scanner's position when there is one).
int S_DefineSound(const char *logicalname, int lump, FScanner *sc);
// Defines the name as the sound of the lump of that name in the sounds
// namespace.
int S_AddSound(const char *logicalname, const char *lumpname, FScanner *sc = nullptr);

// A concrete choice of a random sound; other ids come back unchanged.
FSoundID S_PickReplacement(FSoundID refid);
// Marks every choice of a random sound used and caches it; other records
// are left alone.
void S_CacheRandomSound(sfxinfo_t *sfx);
// The sound's length in milliseconds: of its sample, of what an alias or a
// player sound stands for, or of the longest choice of a random sound.
unsigned S_GetMSLength(FSoundID sound);
// Reports and breaks cycles of aliases and random lists.
void S_CheckIntegrity();
// Reads a loop tag: a sample count ("90") or a time ("m:s.fff",
// "h:m:s.fff", in milliseconds). False, with the outputs untouched, for
// invalid text.
bool S_ParseTimeTag(const char *tag, bool *as_samples, unsigned int *time);
// Empties the table and every sound definition table.
void S_ClearSoundData();
// Reads every global SNDINFO lump into the sound definition tables; a
// redefinition keeps the saved skin sounds to apply again.
void S_ParseSndInfo(bool redefine);
// Reads one more SNDINFO lump (a level's) over the definitions.
void S_AddLocalSndInfo(int lump);

class AActor;
// The sound the actor makes for the id: a player reference name becomes the
// sound of the actor's sound class and gender (a player pawn's), or of the
// game's default class; other ids come back unchanged.
FSoundID S_FindSkinnedSound(AActor *actor, FSoundID refid);
// The player sound of the name extended by a suffix (a damage type), as
// "name-suffix", when that exists; otherwise the sound of the plain name.
FSoundID S_FindSkinnedSoundEx(AActor *actor, const char *logicalname, const char *extendedname);

// Starts the level's sound state: every sound of the previous level ends,
// and its records go (when a level loads, or the full console replaces it).
void S_Start();

class AActor;
// Moves the sounds playing on from to to; with a null to, one-shot sounds
// finish where from stood and looping ones end. Test builds keep the calls,
// and Observer, when set, sees each as it is made; the program keeps none,
// since actors are relinked all through play.
void S_RelinkSound(AActor *from, AActor *to);
#ifdef THYRREL_TEST_HOOKS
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
#endif
// Moves the listener to the actor (none for null) and updates the
// positions of the playing sounds relative to it.
void S_UpdateSounds(AActor *listenactor);
#ifdef THYRREL_TEST_HOOKS
// The listener of the last update, for the tests of the game's input.
extern AActor *S_ListenerActor;
#endif

// The sound system's start-up (registers "S_Shutdown") and shutdown.
void S_Init();
void S_Shutdown();
// Read the sound definitions (SNDINFO, SNDSEQ), the reverbs and the music
// definitions.
void S_InitData();
void S_ParseReverbDef();
void S_ParseMusInfo();

// Plays a sound not attached to a place. The channel's bits 0..2 are the
// entity channel; the bits above are the SCF_ flags the caller may give.
void S_Sound(int channel, FSoundID sound, float volume, float attenuation);

// Channels and attenuations of actor sounds.
enum
{
	CHAN_WEAPON = 1,
};
constexpr float ATTN_NORM = 1.f;

// Plays a sound from the actor; sound 0 plays nothing, and neither does a
// null actor or one in a silent sector.
void S_Sound(AActor *ent, int channel, FSoundID sound, float volume, float attenuation);
// Plays a sound from a fixed point of the level; sound 0 plays nothing.
void S_Sound(const DVector3 &pos, int channel, FSoundID sound, float volume, float attenuation);
// Marks the player sounds of the sound class used, for the precache (the
// default class for an unknown one).
void S_MarkPlayerSounds(const char *playerclass);
// Starts a sound from the actor, heard only by its own player when local;
// channel bits 0..7 select the channel, 0x100 loops.
void S_PlaySound(AActor *a, int chan, FSoundID sid, float vol, float atten, bool local);
// Whether the two names play the same sound on the actor, after following
// player sounds and aliases.
bool S_AreSoundsEquivalent(AActor *actor, const char *name1, const char *name2);
// Stop every record of that source on the entity channel (any channel under
// compat_soundslots); the int form stops the sounds that play from no place.
void S_StopSound(AActor *actor, int channel);
void S_StopSound(int channel);
struct sector_t;
struct FPolyObj;
void S_StopSound(const sector_t *sec, int channel);
void S_StopSound(const FPolyObj *poly, int channel);
// Whether the actor plays that sound (any sound for 0 or less) on the
// channel (any channel for 0). Only the actor's newest record on the
// channel is asked.
bool S_IsActorPlayingSomething(AActor *actor, int channel, int sound_id);
inline bool S_IsActorPlayingSomething(AActor *actor, int channel, FSoundID sound)
{
	return S_IsActorPlayingSomething(actor, channel, sound.GetIndex());
}
// Sets the volume (clamped to 0..1) of the actor's newest record on the
// channel; false when there is none.
bool S_ChangeSoundVolume(AActor *actor, int channel, float volume);
// Whether the source has a record, evicted ones included, asked for that
// sound; false for ids of 0 or less.
bool S_GetSoundPlayingInfo(const AActor *actor, int sound_id);
bool S_GetSoundPlayingInfo(const sector_t *sec, int sound_id);
bool S_GetSoundPlayingInfo(const FPolyObj *poly, int sound_id);

// Changes the music to that name and order: a lump of the music namespace
// or a file, "*" for the level's own music, "$KEY" for the string-table
// text KEY names prefixed with "D_", an alias, ",CD,track[,id]" or a stream's
// location; null or "" stops the music. While a playlist plays, only a
// forced change is served. True when the request was served.
bool S_ChangeMusic(const char *musicname, int order = 0, bool looping = true, bool force = false);
// The name played once from its start (order 0, not looping, not forced).
bool S_StartMusic(const char *musicname);
// Plays a track of the CD with that identifier (0: any disc).
bool S_ChangeCDMusic(int track, unsigned int id = 0, bool looping = true);
// The current music's name (null when none) and the order it started at.
int S_GetMusic(const char **name);

class FSerializer;
// Saves or restores the playing sounds in a level snapshot. Until sounds
// play, nothing is written or read.
void S_SerializeSounds(FSerializer &arc);

// Stops and deletes the current song and keeps its name for S_RestartMusic;
// while a playlist plays only a forced stop does anything.
void S_StopMusic(bool force);
// Stops every sound and sequence.
void S_StopAllChannels();

// Pauses (0) or resumes (non-zero) sound and music when the window loses or
// gains the focus, unless the game itself is paused.
void S_SetSoundPaused(int state);

// Pauses the song (unless notmusic) and the effects (unless notsfx), and
// resumes them.
void S_PauseSound(bool notmusic, bool notsfx);
void S_ResumeSound(bool notsfx);
// Set while this module holds the current song paused.
extern bool MusicIsPaused;

class MusInfo;
// What music plays: its name (empty for none), the song object (null when
// only the name is known), the order it started at and whether it loops.
struct MusPlayingInfo
{
	FString Name;
	MusInfo *Song = nullptr;
	int BaseOrder = 0;
	bool Loop = false;
};
extern MusPlayingInfo CurrentMusic;
// The name S_RestartMusic brings back.
extern FString PreviousMusic;
// The level SNDINFO and SNDSEQ lump names the last S_Start applied.
extern FString LastLevelSndInfo;
extern FString LastLevelSndSeq;

// The sound debugging page, drawn last over the status bar while the
// "noise" console variable is on.
EXTERN_CVAR(Bool, noisedebug)
void S_NoiseDebug();
