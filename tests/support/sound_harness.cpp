#include "support/sound_harness.h"

#include "core/calltrace.h"
#include "core/standinlog.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/zip_builder.h"

#include <cstdio>
#include <set>

// Stands for a heard start in StandInLog until its record is read.
static const char *const HeardPlaceholder = "S_Sound(?)";

// The harness in force, read by the free functions here; the destructor sets it back to
// SavedCurrent.
FSoundHarness *FSoundHarness::Current;

void FillHeardSounds()
{
	if (FSoundHarness::Current != nullptr)
		FSoundHarness::Current->Renderer.FillStarts();
}

TArray<FString> &HeardLog()
{
	FillHeardSounds();
	// The game's one-shot sounds are short: by the time a test reads what
	// was heard they have ended, as they would have a moment later in play,
	// and free their actors' channels for the next case.
	FSoundHarness *harness = FSoundHarness::Current;
	// Only in game-hearing mode: each non-looping channel of this renderer is ended, with its
	// just-started flag cleared first. next is read before S_ChannelEnded because ending a channel
	// may take it off the list.
	if (harness != nullptr && harness->Renderer.NoteInLog)
	{
		FSoundChan *next;
		for (FSoundChan *chan = Channels; chan != nullptr; chan = next)
		{
			next = chan->NextChan;
			if (chan->SysChannel == &harness->Renderer && !(chan->ChanFlags & SCF_LOOP))
			{
				chan->ChanFlags &= ~SCF_JUSTSTARTED;
				S_ChannelEnded(chan);
			}
		}
	}
	return StandInLog.Calls;
}

// An actor that goes lets go of its records, which may then stand at a
// point: the starts are read before, while they still name the actor.
static void FillBeforeRelink(AActor *, AActor *)
{
	FillHeardSounds();
}

FSoundHarness::FSoundHarness(EHearGame) : FSoundHarness()
{
	Renderer.NoteInLog = true;
	// The observer is installed only when the slot is free. InstalledObserver tells the destructor
	// whether it must clear it.
	if (RelinkSoundStandIn.Observer == nullptr)
	{
		RelinkSoundStandIn.Observer = FillBeforeRelink;
		InstalledObserver = true;
	}
	// Grows the table to at least 64 entries, so ids 1 to 63 exist and get handles.
	MakePlayable(63);
	// The names the game's code starts by name.
	Playable({"*death", "*dive", "*drainhealth", "*falling", "*gasp", "*grunt", "*jump", "*keytry", "*land", "*puzzfail",
		"*surface", "*usefail", "misc/fallingsplat", "misc/keytry", "misc/ripslop", "misc/secret", "switches/normbutn",
		"vile/raise", "weapons/railgf", "world/quake", "world/thunder"});
	// Then every entry of the table, named or not, gets a handle.
	AllPlayable();
}

void HearAllSounds()
{
	if (FSoundHarness::Current != nullptr)
		FSoundHarness::Current->AllPlayable();
}

FRecordingSoundRenderer::~FRecordingSoundRenderer()
{
	// Lets a test see the renderer's deletion through a flag the test owns.
	if (Deleted != nullptr)
		*Deleted = true;
}

void FRecordingSoundRenderer::SetSfxVolume(float volume)
{
	SfxVolumes.push_back(volume);
}

SoundLoadResult FRecordingSoundRenderer::Record(Load load)
{
	// Handles are multiples of 16 counting from 1, so the third load gets 48. With FailLoads the
	// handle stays as the Load held it, and the load is still recorded.
	if (!FailLoads)
		load.Handle.Payload = reinterpret_cast<void *>(++NextHandle * 16);
	CallTrace.Note("%s %d", load.Kind.c_str(), load.Length);
	StandInLog.Record(("SoundRenderer::" + load.Kind).c_str(), load.Length);
	Loads.push_back(load);
	return {load.Handle, true};
}

SoundLoadResult FRecordingSoundRenderer::LoadSound(unsigned char *sfxdata, int length, bool monoize)
{
	Load load;
	load.Kind = "LoadSound";
	// A negative length copies no bytes but is recorded as given.
	load.Bytes.assign(sfxdata, sfxdata + (length > 0 ? length : 0));
	load.Length = length;
	load.Mono = monoize;
	return Record(load);
}

SoundLoadResult FRecordingSoundRenderer::LoadSoundRaw(unsigned char *sfxdata, int length, int frequency, int channels,
	int bits, int loopstart, int loopend, bool monoize)
{
	Load load;
	load.Kind = "LoadSoundRaw";
	load.Bytes.assign(sfxdata, sfxdata + (length > 0 ? length : 0));
	load.Length = length;
	load.Rate = frequency;
	load.Channels = channels;
	load.Bits = bits;
	load.LoopFrom = loopstart;
	load.LoopTo = loopend;
	load.Mono = monoize;
	return Record(load);
}

void FRecordingSoundRenderer::UnloadSound(SoundHandle sfx)
{
	CallTrace.Note("UnloadSound");
	Unloads.push_back(sfx);
}

void FRecordingSoundRenderer::SetSfxPaused(bool paused, int slot)
{
	CallTrace.Note("SetSfxPaused %d %d", int(paused), slot);
}

void FRecordingSoundRenderer::SetInactive(EInactiveState inactive)
{
	CallTrace.Note("SetInactive %d", int(inactive));
	Inactive.push_back(inactive);
}

void FRecordingSoundRenderer::Sync(bool sync)
{
	CallTrace.Note("Sync %d", int(sync));
}

void FRecordingSoundRenderer::ChannelVolume(FISoundChannel *chan, float volume)
{
	CallTrace.Note("ChannelVolume %g", volume);
	Volumes.push_back({chan, volume});
}

void FRecordingSoundRenderer::DrawWaveDebug(int mode)
{
	CallTrace.Note("DrawWaveDebug %d", mode);
}

unsigned int FRecordingSoundRenderer::GetMSLength(SoundHandle sfx)
{
	// Returns the length recorded for the load with this handle; an invalid or unknown handle
	// gives 0.
	if (!sfx.isValid())
		return 0;
	for (const Load &load : Loads)
	{
		if (load.Handle.Payload == sfx.Payload)
			return unsigned(load.Length);
	}
	return 0;
}

// sfx_empty is saved first, because the constructor points it at the zip's dsempty lump and the
// destructor puts it back.
FSoundLumps::FSoundLumps(const std::vector<std::pair<std::string, Bytes>> &sounds) : SavedEmpty(sfx_empty)
{
	ZipBuilder zip;
	// Besides the given sounds, every archive holds dsempty, a one-byte lump; each sound is stored
	// under sounds/ with .lmp added.
	zip.Stored("sounds/dsempty.lmp", Bytes{0x80});
	for (const auto &sound : sounds)
		zip.Stored("sounds/" + sound.first + ".lmp", sound.second);
	Bytes bytes = zip.Build();
	Dir.Write("sounds.zip", std::string(bytes.begin(), bytes.end()));
	TArray<FString> files;
	files.Push(FString(Dir.File("sounds.zip").c_str()));
	Wads.InitMultipleFiles(files);
	sfx_empty = Lump("dsempty");
}

FSoundLumps::~FSoundLumps()
{
	Wads.DeleteAll();
	sfx_empty = SavedEmpty;
}

int FSoundLumps::Lump(const std::string &name) const
{
	// Looks the name up in the sounds namespace of the loaded archive.
	return Wads.CheckNumForName(name.c_str(), NAMESPACE_SOUNDS);
}

FISoundChannel *FRecordingSoundRenderer::StartSound(SoundHandle sfx, float vol, int pitch, int chanflags,
	FISoundChannel *reuse_chan)
{
	// Any earlier start still unread is read before this one is added.
	FillStarts();
	Start start;
	start.Sample = sfx;
	start.Volume = vol;
	start.Pitch = pitch;
	start.Flags = chanflags;
	start.Reused = reuse_chan;
	if (!FailStarts)
		start.Channel = reuse_chan != nullptr ? reuse_chan : S_GetChannel(this);
	if (start.Channel != nullptr)
		start.Channel->SysChannel = this;
	CallTrace.Note("StartSound");
	if (NoteInLog && start.Channel != nullptr)
	{
		// Reserves the log line now, in call order, and keeps its index until FillStarts can write
		// the text.
		start.LogIndex = int(StandInLog.Calls.Size());
		StandInLog.Calls.Push(HeardPlaceholder);
	}
	Starts.push_back(start);
	return start.Channel;
}

FISoundChannel *FRecordingSoundRenderer::StartSound3D(SoundHandle sfx, SoundListener *listener, float vol,
	FRolloffInfo *rolloff, float distscale, int pitch, int priority, const TVector3<float> &pos,
	const TVector3<float> &vel, int channum, int chanflags, FISoundChannel *reuse_chan)
{
	FillStarts();
	Start start;
	start.Is3D = true;
	start.Sample = sfx;
	// Listener and rolloff are dereferenced, so neither may be null.
	start.Listener = *listener;
	start.Volume = vol;
	start.Rolloff = *rolloff;
	start.DistScale = distscale;
	start.Pitch = pitch;
	start.Priority = priority;
	start.Pos = pos;
	start.Vel = vel;
	start.EntChannel = channum;
	start.Flags = chanflags;
	start.Reused = reuse_chan;
	if (!FailStarts)
		start.Channel = reuse_chan != nullptr ? reuse_chan : S_GetChannel(this);
	if (start.Channel != nullptr)
	{
		start.Channel->SysChannel = this;
		// The rolloff is copied onto the channel as well as into the record.
		start.Channel->Rolloff = *rolloff;
	}
	CallTrace.Note("StartSound3D");
	if (NoteInLog && start.Channel != nullptr)
	{
		start.LogIndex = int(StandInLog.Calls.Size());
		StandInLog.Calls.Push(HeardPlaceholder);
	}
	Starts.push_back(start);
	return start.Channel;
}

void FRecordingSoundRenderer::StopChannel(FISoundChannel *chan)
{
	FillStarts();
	CallTrace.Note("StopChannel");
	Stops.push_back(chan);
	// Recorded, then reported to the core as ended.
	S_ChannelEnded(chan);
}

void FRecordingSoundRenderer::MarkStartTime(FISoundChannel *chan)
{
	FillStarts();
	Marked.push_back(chan);
}

unsigned int FRecordingSoundRenderer::GetPosition(FISoundChannel *chan)
{
	// Positions the test has set, where the first match wins; any other channel is at 0.
	for (const auto &entry : Positions)
	{
		if (entry.first == chan)
			return entry.second;
	}
	return 0;
}

unsigned int FRecordingSoundRenderer::GetSampleLength(SoundHandle sfx)
{
	// Every valid handle reports the same SampleLength.
	return sfx.isValid() ? SampleLength : 0;
}

void FRecordingSoundRenderer::UpdateSoundParams3D(SoundListener *, FISoundChannel *chan, bool areasound,
	const TVector3<float> &pos, const TVector3<float> &vel)
{
	FillStarts();
	CallTrace.Note("UpdateSoundParams3D");
	Updates.push_back({chan, areasound, pos, vel});
}

void FRecordingSoundRenderer::UpdateListener(SoundListener *listener)
{
	FillStarts();
	CallTrace.Note("UpdateListener");
	Listeners.push_back(*listener);
}

void FRecordingSoundRenderer::UpdateSounds()
{
	FillStarts();
	CallTrace.Note("UpdateSounds");
}

void FSoundHarness::ClearChannels()
{
	// The records of starts not yet read are read before they are zeroed.
	if (Current != nullptr)
		Current->Renderer.FillStarts();
	// Returns the head channel until the list is empty.
	while (Channels != nullptr)
		S_ReturnChannel(Channels);
	// The core's pause flag and eviction restart time are reset along with the channels.
	EffectsPaused = false;
	EvictionRestartTime = 0;
}

std::vector<FSoundChan *> FSoundHarness::Playing()
{
	std::vector<FSoundChan *> out;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
		out.push_back(chan);
	return out;
}

// Starts whose record let go of its actor before it was read (see
// FillStarts).
static std::set<std::pair<const FRecordingSoundRenderer *, size_t>> OrphanStarts;
// Declared ahead because FillStarts calls it.
static void WriteLine(const FRecordingSoundRenderer::Start &start, AActor *actor);

void FRecordingSoundRenderer::FillStarts()
{
	for (Start &start : Starts)
	{
		// Each start is read once. The destructor marks all remaining starts as read, so none is
		// touched after its actor may be gone.
		if (start.Filled)
			continue;
		start.Filled = true;
		auto *chan = static_cast<FSoundChan *>(start.Channel);
		if (chan == nullptr)
			continue;
		FSoundStart &out = start.Request;
		out.Sound = chan->OrgID;
		// The flags the caller may give; the listener-height flag is the
		// core's own on a start without attenuation, the caller's on others.
		int given = SCF_PICKUPLOCAL | SCF_UI | SCF_NOPAUSE | SCF_AREA | SCF_LOOP;
		if (chan->ChanFlags & SCF_3D)
			given |= SCF_LISTENERHEIGHT;
		// The entity channel is combined with only the given flags, so a looping start on entity
		// channel 2 reads 2 | SCF_LOOP.
		out.Channel = chan->EntChannel | (chan->ChanFlags & given);
		out.Volume = chan->Volume;
		// The channel's distance scale is recorded as the attenuation.
		out.Attenuation = chan->DistanceScale;
		out.SourceType = chan->SourceType;
		switch (chan->SourceType)
		{
		case SRC_ACTOR: out.Source = chan->Actor; break;
		case SRC_SECTOR: out.Source = chan->Sector; break;
		case SRC_POLYOBJ: out.Source = chan->Poly; break;
		// Elements 2 and 1 go into y and z.
		case SRC_POINT: out.Point = DVector3(chan->Point[0], chan->Point[2], chan->Point[1]); break;
		default: break;
		}
		if (out.SourceType == SRC_ACTOR && out.Source == nullptr)
		{
			// Stopped to make way for a new sound on the actor's channel,
			// which let go of the actor first: the new start names it.
			OrphanStarts.insert({this, size_t(&start - Starts.data())});
			continue;
		}
		if (out.SourceType == SRC_ACTOR)
		{
			// Only starts before this one are checked, since the loop stops at this start. An
			// orphan whose recorded channel has 3 in its low three bits takes the actor of a new
			// start on entity channel 3, and its line is written then.
			for (Start &earlier : Starts)
			{
				if (&earlier == &start)
					break;
				// Keys pair the renderer with the start's index rather than a pointer, because the
				// vector may move its elements when it grows.
				const std::pair<const FRecordingSoundRenderer *, size_t> key(this, size_t(&earlier - Starts.data()));
				if (OrphanStarts.count(key) != 0 && (earlier.Request.Channel & 7) == chan->EntChannel)
				{
					OrphanStarts.erase(key);
					earlier.Request.Source = chan->Actor;
					WriteLine(earlier, chan->Actor);
				}
			}
		}
		WriteLine(start, chan->Actor);
	}
}

static void WriteLine(const FRecordingSoundRenderer::Start &start, AActor *actor)
{
	// Writes nothing unless the start reserved a line that still holds the placeholder, so each
	// line is written once and a log cleared in between is left alone.
	if (start.LogIndex < 0 || unsigned(start.LogIndex) >= StandInLog.Calls.Size() ||
		StandInLog.Calls[start.LogIndex] != HeardPlaceholder)
		return;
	const FSoundStart &out = start.Request;
	const double volume = out.Volume, attenuation = out.Attenuation;
	switch (out.SourceType)
	{
	case SRC_ACTOR:
		StandInLog.Calls[start.LogIndex] = StandInCall("S_Sound", actor, out.Channel, out.Sound, volume, attenuation);
		break;
	case SRC_POINT:
		StandInLog.Calls[start.LogIndex] = StandInCall("S_Sound", out.Point, out.Channel, out.Sound, volume, attenuation);
		break;
	case SRC_SECTOR:
		StandInLog.Calls[start.LogIndex] = StandInCall("S_Sound", "sector", out.Channel, out.Sound, volume, attenuation);
		break;
	case SRC_POLYOBJ:
		StandInLog.Calls[start.LogIndex] =
			StandInCall("S_Sound", "polyobject", out.Channel, out.Sound, volume, attenuation);
		break;
	default:
		StandInLog.Calls[start.LogIndex] = StandInCall("S_Sound", out.Channel, out.Sound, volume, attenuation);
		break;
	}
}

// Only starts that got a channel are returned, in start order.
std::vector<FSoundStart> FRecordingSoundRenderer::Sounds()
{
	FillStarts();
	std::vector<FSoundStart> out;
	for (const Start &start : Starts)
	{
		if (start.Channel != nullptr)
			out.push_back(start.Request);
	}
	return out;
}

bool FSoundStart::operator==(const FSoundStart &other) const
{
	// Floats are compared exactly. Point is compared for every source type, and only point sources
	// set it on either side.
	return Sound == other.Sound && Channel == other.Channel && Volume == other.Volume &&
	       Attenuation == other.Attenuation && SourceType == other.SourceType && Source == other.Source &&
	       Point == other.Point;
}

std::string FSoundStart::Text() const
{
	char source[96];
	switch (SourceType)
	{
	case SRC_ACTOR: snprintf(source, sizeof(source), "actor %p", Source); break;
	case SRC_SECTOR: snprintf(source, sizeof(source), "sector %p", Source); break;
	case SRC_POLYOBJ: snprintf(source, sizeof(source), "polyobject %p", Source); break;
	case SRC_POINT: snprintf(source, sizeof(source), "point (%.9g, %.9g, %.9g)", Point.X, Point.Y, Point.Z); break;
	default: snprintf(source, sizeof(source), "no place"); break;
	}
	const char *name = Sound.GetChars();
	char line[256];
	// The sound is shown by name and index, with "?" when the name is null.
	snprintf(line, sizeof(line), "S_Sound(%s, %d, %s (%d), %.9g, %.9g)", source, Channel, name != nullptr ? name : "?",
		Sound.GetIndex(), double(Volume), double(Attenuation));
	return line;
}

void PrintTo(const FSoundStart &start, std::ostream *os)
{
	*os << start.Text();
}

static FSoundStart ExpectedStart(int type, const void *source, int channel, FSoundID sound, double volume,
	double attenuation)
{
	FSoundStart out;
	out.Sound = sound;
	out.Channel = channel;
	// Rounded to float like the record's fields, so an exact match still holds for values such as
	// 0.1.
	out.Volume = float(volume);
	out.Attenuation = float(attenuation);
	out.SourceType = type;
	out.Source = source;
	return out;
}

FSoundStart ExpectSound(const AActor *actor, int channel, FSoundID sound, double volume, double attenuation)
{
	return ExpectedStart(SRC_ACTOR, actor, channel, sound, volume, attenuation);
}

FSoundStart ExpectSound(const sector_t *sector, int channel, FSoundID sound, double volume, double attenuation)
{
	return ExpectedStart(SRC_SECTOR, sector, channel, sound, volume, attenuation);
}

FSoundStart ExpectSound(const FPolyObj *poly, int channel, FSoundID sound, double volume, double attenuation)
{
	return ExpectedStart(SRC_POLYOBJ, poly, channel, sound, volume, attenuation);
}

FSoundStart ExpectSound(const DVector3 &point, int channel, FSoundID sound, double volume, double attenuation)
{
	// With a point source the place is the point, not a pointer, so Source stays null here as in
	// the record.
	FSoundStart out = ExpectedStart(SRC_POINT, nullptr, channel, sound, volume, attenuation);
	// The record keeps floats.
	out.Point = DVector3(float(point.X), float(point.Y), float(point.Z));
	return out;
}

FSoundStart ExpectSound(int channel, FSoundID sound, double volume, double attenuation)
{
	return ExpectedStart(SRC_NONE, nullptr, channel, sound, volume, attenuation);
}

FSoundHarness::~FSoundHarness()
{
	// Starts not read by now stay unread: their actors may be gone.
	for (FRecordingSoundRenderer::Start &start : Renderer.Starts)
		start.Filled = true;
	// Forgets this renderer's orphans, so a later renderer at the same address finds none.
	for (auto it = OrphanStarts.begin(); it != OrphanStarts.end();)
		it = it->first == &Renderer ? OrphanStarts.erase(it) : std::next(it);
	// The observer is cleared only if this harness installed it and it was not replaced since.
	if (InstalledObserver && RelinkSoundStandIn.Observer == FillBeforeRelink)
		RelinkSoundStandIn.Observer = nullptr;
	// Current is restored before ClearChannels, which then reads the previous harness's starts, if
	// any; this renderer's starts are all marked read already.
	Current = SavedCurrent;
	ClearChannels();
	for (const SavedRecord &saved : SavedRecords)
	{
		// Entries the table has lost meanwhile are skipped.
		if (unsigned(saved.ID) >= S_sfx.Size())
			continue;
		sfxinfo_t &sfx = S_sfx[saved.ID];
		// A test that rebuilt the table meanwhile owns what is there now.
		if (reinterpret_cast<uintptr_t>(sfx.Sample.Payload) < 0x10000000 ||
			reinterpret_cast<uintptr_t>(sfx.Sample.Payload) > 0x10000000 + NextSample)
			continue;
		// Entries still holding a handle in the harness's range get back their lump, near limit
		// and pitch mask, and lose both samples.
		sfx.Sample.Clear();
		sfx.Sample3D.Clear();
		sfx.LumpNum = saved.LumpNum;
		sfx.NearLimit = saved.NearLimit;
		sfx.PitchMask = saved.PitchMask;
	}
	// The table is cut back to its size before the first growth and rehashed.
	if (Grown && S_sfx.Size() > SavedSize)
	{
		S_sfx.Resize(SavedSize);
		S_HashSounds();
	}
	// The renderer is restored last, after the channels and the table.
	GSnd = Saved;
}

void FSoundHarness::MakePlayable(int id)
{
	if (id <= 0)
		return;
	// SavedSize is taken only before the first growth, so it stays the size the table had before
	// the harness.
	if (!Grown)
		SavedSize = S_sfx.Size();
	while (S_sfx.Size() <= unsigned(id))
	{
		Grown = true;
		char name[32];
		// Entry 0 of an empty table becomes the no-sound entry; the others are named by their
		// index, for example test/sound5.
		snprintf(name, sizeof(name), S_sfx.Size() == 0 ? "{ no sound }" : "test/sound%u", S_sfx.Size());
		S_AddSoundLump(name, -1);
		// Rehashed after each addition, so lookups by name find the new entry.
		S_HashSounds();
	}
	sfxinfo_t &sfx = S_sfx[id];
	// An entry that already has a sample is left alone and not saved, so the destructor never
	// touches it.
	if (sfx.Sample.isValid())
		return;
	// The old lump, limit and mask are saved before they are overwritten.
	SavedRecords.push_back({id, sfx.LumpNum, sfx.NearLimit, sfx.PitchMask});
	// Handles of their own, far from the renderer's, so that they are
	// known again when the harness puts the table back.
	sfx.Sample.Payload = reinterpret_cast<void *>(0x10000000 + (++NextSample) * 16);
	// The 3D sample shares the same handle.
	sfx.Sample3D = sfx.Sample;
	// A lump other than the empty sound's, never read while the sample is
	// loaded.
	sfx.LumpNum = sfx_empty == 0x7FFFFFF ? 0x7FFFFFE : 0x7FFFFFF;
	sfx.NearLimit = 0;
	// No pitch draws: a heard sound must not move the game's random numbers
	// away from what the tests of the game expect.
	sfx.PitchMask = 0;
}

void FSoundHarness::Playable(std::initializer_list<FSoundID> sounds)
{
	for (FSoundID sound : sounds)
		MakePlayable(sound.GetIndex());
}

void FSoundHarness::Playable(std::initializer_list<const char *> names)
{
	for (const char *name : names)
	{
		int id = S_FindSound(name).GetIndex();
		// Id 0 means the name is missing. It is added, after the no-sound entry when the table is
		// empty, and the table is rehashed.
		if (id == 0)
		{
			if (!Grown)
				SavedSize = S_sfx.Size();
			Grown = true;
			if (S_sfx.Size() == 0)
				S_AddSoundLump("{ no sound }", -1);
			id = S_AddSoundLump(name, -1);
			S_HashSounds();
		}
		MakePlayable(id);
	}
}

void FSoundHarness::AllPlayable()
{
	// Entry 0 is skipped, as MakePlayable also ignores it.
	for (unsigned i = 1; i < S_sfx.Size(); i++)
		MakePlayable(int(i));
}

size_t FSoundHarness::CountSounds(FSoundID sound)
{
	size_t count = 0;
	// Sound 0 counts every start, any other only its own. Sounds reads any unread starts first.
	for (const FSoundStart &start : Sounds())
		count += sound.GetIndex() == 0 || start.Sound == sound;
	return count;
}
