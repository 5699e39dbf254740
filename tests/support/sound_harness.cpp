#include "support/sound_harness.h"

#include "core/calltrace.h"
#include "core/standinlog.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/zip_builder.h"

FRecordingSoundRenderer::~FRecordingSoundRenderer()
{
	if (Deleted != nullptr)
		*Deleted = true;
}

void FRecordingSoundRenderer::SetSfxVolume(float volume)
{
	SfxVolumes.push_back(volume);
}

SoundLoadResult FRecordingSoundRenderer::Record(Load load)
{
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

void FRecordingSoundRenderer::DrawWaveDebug(int mode)
{
	CallTrace.Note("DrawWaveDebug %d", mode);
}

unsigned int FRecordingSoundRenderer::GetMSLength(SoundHandle sfx)
{
	if (!sfx.isValid())
		return 0;
	for (const Load &load : Loads)
	{
		if (load.Handle.Payload == sfx.Payload)
			return unsigned(load.Length);
	}
	return 0;
}

FSoundLumps::FSoundLumps(const std::vector<std::pair<std::string, Bytes>> &sounds) : SavedEmpty(sfx_empty)
{
	ZipBuilder zip;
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
	return Wads.CheckNumForName(name.c_str(), NAMESPACE_SOUNDS);
}

FISoundChannel *FRecordingSoundRenderer::StartSound(SoundHandle sfx, float vol, int pitch, int chanflags,
	FISoundChannel *reuse_chan)
{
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
	Starts.push_back(start);
	return start.Channel;
}

FISoundChannel *FRecordingSoundRenderer::StartSound3D(SoundHandle sfx, SoundListener *listener, float vol,
	FRolloffInfo *rolloff, float distscale, int pitch, int priority, const TVector3<float> &pos,
	const TVector3<float> &vel, int channum, int chanflags, FISoundChannel *reuse_chan)
{
	Start start;
	start.Is3D = true;
	start.Sample = sfx;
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
		start.Channel->Rolloff = *rolloff;
	}
	CallTrace.Note("StartSound3D");
	Starts.push_back(start);
	return start.Channel;
}

void FRecordingSoundRenderer::StopChannel(FISoundChannel *chan)
{
	CallTrace.Note("StopChannel");
	Stops.push_back(chan);
	S_ChannelEnded(chan);
}

void FRecordingSoundRenderer::MarkStartTime(FISoundChannel *chan)
{
	Marked.push_back(chan);
}

unsigned int FRecordingSoundRenderer::GetPosition(FISoundChannel *chan)
{
	for (const auto &entry : Positions)
	{
		if (entry.first == chan)
			return entry.second;
	}
	return 0;
}

unsigned int FRecordingSoundRenderer::GetSampleLength(SoundHandle sfx)
{
	return sfx.isValid() ? SampleLength : 0;
}

void FRecordingSoundRenderer::UpdateSoundParams3D(SoundListener *, FISoundChannel *chan, bool areasound,
	const TVector3<float> &pos, const TVector3<float> &vel)
{
	CallTrace.Note("UpdateSoundParams3D");
	Updates.push_back({chan, areasound, pos, vel});
}

void FRecordingSoundRenderer::UpdateListener(SoundListener *listener)
{
	CallTrace.Note("UpdateListener");
	Listeners.push_back(*listener);
}

void FRecordingSoundRenderer::UpdateSounds()
{
	CallTrace.Note("UpdateSounds");
}

void FSoundHarness::ClearChannels()
{
	while (Channels != nullptr)
		S_ReturnChannel(Channels);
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
