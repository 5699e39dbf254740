// Feeding a MIDI device with a song's events in double-buffered batches,
// the device choice, and the export of a song as a Standard MIDI File.

#include "music/midistreamer.h"

#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "core/printhook.h"
#include "music/builtin_synth_devices.h"
#include "music/fluidsynth_device.h"
#include "music/i_music.h"
#include "music/pseudo_devices.h"
#include "oplsynth/opl_mididevice.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"
#include "sound/s_soundcore.h"
#include "video/mediaimports.h"

EXTERN_CVAR(Float, snd_mastervolume)

const uint8_t MIDI_EventLengths[7] = {2, 2, 2, 2, 1, 1, 2};
const uint8_t MIDI_CommonLengths[15] = {0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace
{

// The universal real-time master-volume message at full volume.
const uint8_t FullMasterVolume[8] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x7F, 0xF7};

// BufferTime is one tenth of a second per buffer; ScanTime is ten minutes per MakeEvents call
// while scanning or exporting.
constexpr uint32_t BufferTime = 100000;     // microseconds of song per buffer
constexpr uint32_t ScanTime = 600000000;    // microseconds per scanning pass
// The no-op gives the stop notes time to play before the final buffer-done callback.
constexpr int StopBufferDelay = 500;        // ticks of the stop buffer's no-op
// The number of plays an endless loop gets in an export when no limit is given.
constexpr int DefaultExportLoops = 30;

// The data bytes of a short message of that status; a system status has
// only the one the event word carries.
int ShortMessageDataBytes(int status)
{
	// Bits 4-6 index the table for statuses 0x80 to 0xE0. For example, 0xC0 gives kind 4, which
	// has one byte, and 0x90 gives kind 1, which has two.
	const int kind = (status >> 4) & 7;
	return kind < 7 ? MIDI_EventLengths[kind] : 1;
}

// The words a buffered event occupies.
uint32_t EventWords(uint32_t word)
{
	uint32_t words = 3;
	// For a long message, the bytes are rounded up to whole words, so an 8-byte message takes 3 +
	// 2 words.
	if (MEVT_EVENTTYPE(word) & 0x80)
		words += (MEVT_EVENTPARM(word) + 3) / 4;
	return words;
}

// Collects groups of seven bits from the low end and writes them from the high end, setting the
// continuation bit on all but the last. For example, 200 becomes 0x81 0x48. Five groups cover 32
// bits.
void WriteVarLen(TArray<uint8_t> &file, uint32_t value)
{
	uint8_t groups[5];
	int count = 0;
	do
	{
		groups[count++] = value & 0x7F;
		value >>= 7;
	} while (value != 0);
	while (count > 1)
		file.Push(groups[--count] | 0x80);
	file.Push(groups[0]);
}

void WriteBigEndian(TArray<uint8_t> &file, uint32_t value, int bytes)
{
	// Writes the most significant byte first, so 0x07A120 over 3 bytes gives 07 A1 20.
	for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
		file.Push(uint8_t(value >> shift));
}

} // namespace

//===========================================================================
// Construction
//===========================================================================

MIDIStreamer::MIDIStreamer(EMidiDevice type, const char *args) : RequestedDevice(type), DeviceArgs(args)
{
}

// A non-empty DumpPath makes Play create a dumping device instead of an output.
MIDIStreamer::MIDIStreamer(const char *dumpname, EMidiDevice type) : RequestedDevice(type), DumpPath(dumpname)
{
}

MIDIStreamer::~MIDIStreamer()
{
	Stop();
}

bool MIDIStreamer::IsMIDI() const
{
	return true;
}

bool MIDIStreamer::IsValid() const
{
	// A nonzero Division is the only test of validity.
	return Division != 0;
}

void MIDIStreamer::Update()
{
}

void MIDIStreamer::CheckCaps(int)
{
}

bool MIDIStreamer::SetMIDISubsong(int subsong)
{
	// A plain MIDI song has only subsong 0.
	return subsong == 0;
}

FString MIDIStreamer::GetStats()
{
	if (Device == nullptr)
		return "No MIDI device in use.";
	return Device->GetStats();
}

void MIDIStreamer::TimidityVolumeChanged()
{
	if (Device != nullptr)
		Device->TimidityVolumeChanged();
}

void MIDIStreamer::FluidSettingInt(const char *setting, int value)
{
	if (Device != nullptr)
		Device->FluidSettingInt(setting, value);
}

void MIDIStreamer::FluidSettingNum(const char *setting, double value)
{
	if (Device != nullptr)
		Device->FluidSettingNum(setting, value);
}

void MIDIStreamer::FluidSettingStr(const char *setting, const char *value)
{
	if (Device != nullptr)
		Device->FluidSettingStr(setting, value);
}

void MIDIStreamer::WildMidiSetOption(int opt, int set)
{
	if (Device != nullptr)
		Device->WildMidiSetOption(opt, set);
}

//===========================================================================
// Choosing the device
//===========================================================================

CUSTOM_CVAR(Int, snd_mididevice, -1, CVF_ARCHIVE | CVF_GLOBAL)
{
	static bool seen = false;
	static int previous = 0;

	// Values below -6 become -6, and values of 0 or more become -1. The seen and previous flags
	// make a repeat of the same value do nothing.
	if (self < -6)
	{
		self = -6;
	}
	else if (self >= 0)
	{
		self = -1;
	}
	else if (!seen || self != previous)
	{
		seen = true;
		previous = self;
		if (currSong != nullptr && currSong->IsMIDI())
		{
			if (currSong->Status == MusInfo::STATE_Playing)
			{
				// A playing MIDI song is stopped and restarted with its Looping setting, so the
				// new choice takes effect at once.
				MusInfo *song = currSong;
				song->Stop();
				song->Start(song->Looping, -1.f, 0);
			}
		}
		else
		{
			S_MIDIDeviceChanged();
		}
	}
}

EMidiDevice MIDIStreamer::SelectMIDIDevice(EMidiDevice devtype)
{
	// An explicitly requested device wins. -1, and any value not listed, mean the sound system.
	if (devtype != MIDIDEV_DEFAULT)
		return devtype;
	switch (snd_mididevice)
	{
	case -6: return MIDIDEV_WILDMIDI;
	case -5: return MIDIDEV_FLUIDSYNTH;
	case -4: return MIDIDEV_GUS;
	case -3: return MIDIDEV_OPL;
	case -2: return MIDIDEV_TIMIDITYPP;
	default: return MIDIDEV_SNDSYS;
	}
}

MIDIDevice *MIDIStreamer::CreateMIDIDevice(EMidiDevice devtype) const
{
	switch (devtype)
	{
	// The standard device is played through FluidSynth.
	case MIDIDEV_STANDARD:
	case MIDIDEV_FLUIDSYNTH:
		return new FluidSynthMIDIDevice(DeviceArgs);

	case MIDIDEV_OPL:
		try
		{
			return new OPLMIDIDevice(DeviceArgs);
		}
		catch (CRecoverableError &err)
		{
			// The sound system's own MIDI device is whatever the back end
			// gives for MIDI, as for MIDIDEV_SNDSYS.
			Printf("Unable to create OPL MIDI device: %s\nFalling back to Sound System playback", err.GetMessage());
			// When there is no sound back end, the result is null, and Play then reports that no
			// device could be opened.
			return GSnd != nullptr ? GSnd->CreateMIDIDevice() : nullptr;
		}

	case MIDIDEV_SNDSYS:
		return GSnd != nullptr ? GSnd->CreateMIDIDevice() : nullptr;

	case MIDIDEV_TIMIDITYPP:
		return new TimidityPPMIDIDevice(DeviceArgs);

	case MIDIDEV_GUS:
		return new TimidityMIDIDevice(DeviceArgs);

	case MIDIDEV_WILDMIDI:
		return new WildMIDIDevice(DeviceArgs);

	default:
		return nullptr;
	}
}

CCMD(snd_listmididevices)
{
	// The lines run from -6 to -1, so index i stands for the value i - 6, and the current choice
	// gets a marker prefix.
	static const char *const lines[6] = {"%s-6. WildMidi\n", "%s-5. FluidSynth\n", "%s-4. Gravis Ultrasound Emulation\n",
		"%s-3. Emulated OPL FM Synth\n", "%s-2. TiMidity++\n", "%s-1. Sound System\n"};
	for (int i = 0; i < 6; i++)
	{
		const char *mark = snd_mididevice == i - 6 ? "\034+" : "";
		Printf(lines[i], mark);
	}
}

void I_BuildMIDIMenuList(FOptionValues *list)
{
	static const struct
	{
		int Value;
		const char *Text;
	} devices[] = {{-5, "FluidSynth"}, {-4, "GUS"}, {-3, "OPL Synth Emulation"}, {-2, "TiMidity++"}, {-6, "WildMidi"},
		{-1, "Sound System"}};
	for (const auto &device : devices)
		MediaImports.FOptionValues_Append(list, device.Value, device.Text);
}

//===========================================================================
// Playing
//===========================================================================

void MIDIStreamer::Play(bool looping, int subsong)
{
	Status = STATE_Stopped;
	EndState = 0;
	Looping = looping;
	VolumePending = false;
	// RestartPending makes the first fill write the tempo, stop all notes and rewind the song.
	// FirstFill adds the full master-volume message before that.
	RestartPending = true;
	FirstFill = true;

	const EMidiDevice devtype = SelectMIDIDevice(RequestedDevice);
	if (DumpPath.IsNotEmpty())
	{
		// Any other device type creates no dumper here.
		if (devtype == MIDIDEV_OPL)
			Device = new OPLDumperMIDIDevice(DumpPath);
		else if (devtype == MIDIDEV_GUS)
			Device = new TimidityWaveWriterMIDIDevice(DumpPath, 0);
	}
	else
	{
		// A device left from a Play without a Stop is not kept: every Play
		// starts on a fresh one.
		delete Device;
		Device = CreateMIDIDevice(devtype);
	}

	// When Open fails, the device is deleted and the song stays stopped.
	if (Device == nullptr || Device->Open(Callback, this) != 0)
	{
		Printf(MSG_BOLD, "Could not open MIDI out device\n");
		delete Device;
		Device = nullptr;
		return;
	}

	SetMIDISubsong(subsong);
	// DeviceMask must be set before any event is made.
	CheckCaps(Device->GetTechnology());

	if (Device->Preprocess(this, looping))
	{
		// StartPlayback may call Stop, which deletes the device, so Device is checked again.
		StartPlayback();
		if (Device == nullptr)
			return;
	}

	if (Device->Resume() != 0)
	{
		Printf("Starting MIDI playback failed\n");
		Stop();
	}
	else
	{
		Status = STATE_Playing;
	}
}

void MIDIStreamer::StartPlayback()
{
	// Precache writes into EventBuffers[0], so it runs before the buffers are filled. It leaves
	// LoopCap at 1, which is why LoopCap is reset to 0 right after.
	Precache();
	LoopCap = 0;

	bool refused = Device->SetTimeDiv(Division) != 0;
	if (!refused)
	{
		Tempo = StartTempo;
		refused = Device->SetTempo(Tempo) != 0;
	}
	if (refused)
	{
		Printf(MSG_BOLD, "Setting MIDI stream speed failed\n");
		Device->Close();
		return;
	}

	// With a fake-volume device, the first buffer also carries a controller 7 for every channel at
	// the master volume.
	MusicVolumeChanged();
	if (Device->FakeVolume())
	{
		PendingVolume = MasterVolume;
		VolumePending = true;
	}

	CurrentBuffer = 0;
	do
	{
		if (!RestartPending && CheckDone())
		{
			// A song whose events all went into the first buffer must still
			// be heard: it goes round again in the second buffer when it
			// loops, and otherwise its stop buffer follows the first once
			// that has played. Stopping here silenced every such song.
			if (CurrentBuffer == 0 || !PassHasEvents)
			{
				Stop();
				return;
			}
			// EndState 1 makes the callback for buffer 0 fill the stop buffer. A loop that takes
			// no time would otherwise refill forever.
			if (!Looping || !PassHasTime)
			{
				EndState = 1;
				break;
			}
			// The second buffer starts the song over.
			RestartPending = true;
		}
		if (FillBuffer(CurrentBuffer, MAX_EVENTS, BufferTime) != FILL_MORE)
		{
			Stop();
			return;
		}
		if (Device->StreamOutSync(&Headers[CurrentBuffer]) != 0)
		{
			Printf("Initial midiStreamOut failed\n");
			Stop();
			return;
		}
		// Buffer 0 is filled first, then buffer 1, and the loop ends once the index returns to 0.
		CurrentBuffer ^= 1;
	} while (CurrentBuffer != 0);
}

void MIDIStreamer::Stop()
{
	// Set first, so that a device callback arriving meanwhile does nothing.
	EndState = 4;
	if (Device != nullptr)
	{
		if (Device->IsOpen())
		{
			Device->Stop();
			// Both headers are unprepared before Close. Device is null afterwards, so a second
			// call only resets Status.
			Device->UnprepareHeader(&Headers[0]);
			Device->UnprepareHeader(&Headers[1]);
			Device->Close();
		}
		delete Device;
		Device = nullptr;
	}
	Status = STATE_Stopped;
}

bool MIDIStreamer::IsPlaying()
{
	if (Status == STATE_Stopped)
		return false;
	// EndState 1 to 3 mean the song has reached its end. A device that closed on its own stops the
	// song as well.
	if (Device == nullptr || (EndState >= 1 && EndState <= 3))
	{
		Stop();
		return false;
	}
	if (!Device->IsOpen())
		Stop();
	return Status != STATE_Stopped;
}

void MIDIStreamer::Pause()
{
	if (Status != STATE_Playing)
		return;
	Status = STATE_Paused;
	// A device that cannot pause is muted instead, which only has an effect with fake volume.
	if (Device != nullptr && !Device->Pause(true))
		OutputVolume(0);
}

void MIDIStreamer::Resume()
{
	if (Status != STATE_Paused)
		return;
	if (Device != nullptr && !Device->Pause(false))
		OutputVolume(MasterVolume);
	Status = STATE_Playing;
}

bool MIDIStreamer::SetSubsong(int subsong)
{
	if (!SetMIDISubsong(subsong))
		return false;
	Stop();
	// The restart keeps the song's Looping setting.
	Play(Looping, subsong);
	return true;
}

//===========================================================================
// Volume
//===========================================================================

void MIDIStreamer::OutputVolume(uint32_t volume)
{
	// Only queued here: the next FillBuffer writes it as controller-7 events on all 16 channels.
	if (Device != nullptr && Device->FakeVolume())
	{
		PendingVolume = volume;
		VolumePending = true;
	}
}

void MIDIStreamer::MusicVolumeChanged()
{
	if (Device != nullptr && Device->FakeVolume())
	{
		// For example, relative 1, music 0.5 and master 1 give 32767.
		const float volume = relative_volume * snd_musicvolume * snd_mastervolume;
		if (volume <= 0.f)
			MasterVolume = 0;
		else if (volume >= 1.f)
			MasterVolume = 65535;
		else
			MasterVolume = uint32_t(volume * 65535.f) > 65535 ? 65535 : uint32_t(volume * 65535.f);
	}
	else
	{
		// A device with its own volume control stays at full here.
		MasterVolume = 65535;
	}
	if (Status == STATE_Playing)
		OutputVolume(MasterVolume);
}

int MIDIStreamer::VolumeControllerChange(int channel, int volume)
{
	// Records the song's own level for FillBuffer. While scanning or exporting (LoopCap nonzero)
	// the value passes unscaled. Otherwise 100 at 32767 gives 101 × 32767 >> 16 = 50, and 127 at
	// 65535 gives 127.
	ChannelLevels[channel & 15] = uint8_t(volume);
	if (LoopCap != 0)
		return volume;
	return int(((uint32_t(volume) + 1) * MasterVolume) >> 16);
}

void MIDIStreamer::SetTempo(int new_tempo)
{
	// StartTempo changes even when the device refuses, so later restarts use the new tempo. Tempo
	// changes only when the device accepts.
	StartTempo = new_tempo;
	if (Device != nullptr && Device->SetTempo(new_tempo) == 0)
		Tempo = new_tempo;
}

int MIDIStreamer::ClampLoopCount(int loopcount)
{
	// 0 is normal play, with counts unchanged. 1 is precaching, where every loop plays once so the
	// scan ends. Any other cap is an export, where an endless loop (0) gets the cap, such as 30
	// plays, and finite counts stay.
	if (LoopCap == 0)
		return loopcount;
	if (LoopCap == 1)
		return 1;
	return loopcount == 0 ? LoopCap : loopcount;
}

//===========================================================================
// Filling buffers
//===========================================================================

void MIDIStreamer::Callback(unsigned message, void *userdata, unsigned, unsigned)
{
	MIDIStreamer *self = static_cast<MIDIStreamer *>(userdata);
	// Once EndState is 2 or more, the stop buffer has gone out or the song has stopped, so
	// completions are ignored.
	if (message == BUFFER_DONE && (self->EndState == 0 || self->EndState == 1))
		self->ServiceEvent();
}

int MIDIStreamer::ServiceEvent()
{
	if (EndState == 2)
		return 0;
	// The buffers alternate, so CurrentBuffer is the one that has just played, and it is refilled.
	int res = Device->UnprepareHeader(&Headers[CurrentBuffer]);
	if (res != 0)
		return res;

	for (;;)
	{
		if (EndState == 1)
		{
			res = FillStopBuffer(CurrentBuffer);
			// A fill packs a device error code into the bits above its low two bits.
			if ((res & 3) == FILL_ERROR)
				return res >> 2;
			EndState = 2;
			break;
		}
		res = FillBuffer(CurrentBuffer, MAX_EVENTS, BufferTime);
		if ((res & 3) == FILL_MORE)
			break;
		if ((res & 3) == FILL_ERROR)
			return res >> 2;
		// The song is done: a looping one fills the same buffer again from
		// its start; the stop buffer of another goes out on the next call.
		// A loop that takes no time ends as a song played once would.
		if (!Looping || !PassHasTime)
		{
			// Nothing is queued; the other buffer's completion fills the stop buffer.
			EndState = 1;
			return 0;
		}
		RestartPending = true;
	}

	// A device that needs a threaded callback gets StreamOutSync.
	if (Device->NeedThreadedCallback())
		res = Device->StreamOutSync(&Headers[CurrentBuffer]);
	else
		res = Device->StreamOut(&Headers[CurrentBuffer]);
	if (res != 0)
		return res;
	CurrentBuffer ^= 1;
	return 0;
}

bool MIDIStreamer::EventsTakeTime(const uint32_t *from, const uint32_t *to)
{
	// Returns true at the first event with a nonzero delay, stepping over long-message bodies. A
	// body that reaches the end of the events ends the scan.
	while (to - from >= 3)
	{
		if (from[0] != 0)
			return true;
		const uint32_t kind = MEVT_EVENTTYPE(from[2]);
		from += 3;
		if (kind & 0x80)
		{
			const ptrdiff_t words = ptrdiff_t((MEVT_EVENTPARM(from[-1]) + 3) / 4);
			if (words >= to - from)
				break;
			from += words;
		}
	}
	return false;
}

void MIDIStreamer::WriteSysExEvent(uint32_t *events, uint8_t status, const uint8_t *bytes, uint32_t len)
{
	uint8_t *out = reinterpret_cast<uint8_t *>(events + 3);
	uint32_t total = len;
	// With status 0xF0 the byte is written first and counted. For example, 5 bytes give a total of
	// 6, two zero pad bytes, and 2 body words.
	if (status == 0xF0)
	{
		*out++ = 0xF0;
		total++;
	}
	memcpy(out, bytes, len);
	for (uint32_t i = total; i & 3; i++)
		reinterpret_cast<uint8_t *>(events + 3)[i] = 0;
	events[2] = uint32_t(MEV_LONGMSG) << 24 | total;
}

bool MIDIStreamer::BeginTrackEvent(uint32_t *events, uint32_t delay, FTrackBase &track)
{
	// Fewer than two bytes left means the track is over. Otherwise a no-op carrying the delay is
	// written, so an event dropped later still keeps its time.
	if (track.ReadPos + 1 >= track.DataLength)
	{
		track.Done = true;
		return false;
	}
	events[0] = delay;
	events[1] = 0;
	events[2] = uint32_t(MEV_NOP) << 24;
	return true;
}

uint32_t *MIDIStreamer::EndTrackEvent(uint32_t *events, uint32_t delay)
{
	// An empty event is kept only for the time it carries.
	const uint32_t kind = MEVT_EVENTTYPE(events[2]);
	// A zero-delay no-op is discarded, and the next event overwrites it.
	if (kind == MEV_NOP && delay == 0)
		return events;
	if (kind == MEV_LONGMSG)
		return events + 3 + (MEVT_EVENTPARM(events[2]) + 3) / 4;
	return events + 3;
}

uint32_t *MIDIStreamer::WriteStopNotes(uint32_t *events)
{
	// For each of the 16 channels, writes controller 123 (all notes off) and then 121 (reset all
	// controllers), each with zero delay, for 96 words in all.
	for (uint32_t c = 0; c < 16; c++)
	{
		events[0] = 0;
		events[1] = 0;
		events[2] = uint32_t(MEV_SHORTMSG) << 24 | 123 << 8 | (0xB0 + c);
		events[3] = 0;
		events[4] = 0;
		events[5] = uint32_t(MEV_SHORTMSG) << 24 | 121 << 8 | (0xB0 + c);
		events += 6;
	}
	return events;
}

int MIDIStreamer::FillBuffer(int buffer_num, int max_events, uint32_t max_time)
{
	// A finished song that is not restarting writes nothing and leaves its header untouched.
	if (!RestartPending && CheckDone())
		return FILL_DONE;

	uint32_t *const start = EventBuffers[buffer_num];
	uint32_t *events = start;

	if (FirstFill)
	{
		FirstFill = false;
		// Done once per Play: the 8-byte message takes 3 + 2 words, and DoInitialSetup then resets
		// the channel levels.
		events[0] = 0;
		events[1] = 0;
		events[2] = uint32_t(MEV_LONGMSG) << 24 | sizeof(FullMasterVolume);
		memcpy(&events[3], FullMasterVolume, sizeof(FullMasterVolume));
		events += 3 + sizeof(FullMasterVolume) / 4;
		DoInitialSetup();
	}

	const bool paused = Status == STATE_Paused;
	// A paused song turned back up waits for its resume.
	if (VolumePending && !(paused && PendingVolume != 0))
	{
		VolumePending = false;
		for (uint32_t c = 0; c < 16; c++)
		{
			// The level is rebuilt from the song's own value, so a pending volume of 0 silences
			// every channel.
			const uint32_t level = ((ChannelLevels[c] + 1u) * PendingVolume) >> 16;
			events[0] = 0;
			events[1] = 0;
			events[2] = uint32_t(MEV_SHORTMSG) << 24 | level << 16 | 7 << 8 | (0xB0 + c);
			events += 3;
		}
	}

	if (paused)
	{
		// Only a no-op lasting a third of the buffer's time, so the device
		// keeps calling back without playing notes.
		int64_t ticks = Tempo > 0 ? int64_t(max_time / 3) * Division / Tempo : 1;
		if (ticks < 1)
			ticks = 1;
		events[0] = uint32_t(ticks);
		events[1] = 0;
		events[2] = uint32_t(MEV_NOP) << 24;
		events += 3;
	}
	else
	{
		if (RestartPending)
		{
			// A restart writes the start tempo, stops all notes, rewinds the song and clears the
			// pass flags.
			RestartPending = false;
			events[0] = 0;
			events[1] = 0;
			events[2] = uint32_t(MEV_TEMPO) << 24 | (uint32_t(StartTempo) & 0xFFFFFF);
			events += 3;
			events = WriteStopNotes(events);
			DoRestart();
			PassHasTime = false;
			PassHasEvents = false;
		}
		uint32_t *const made = events;
		events = MakeEvents(events, start + max_events * 3 - 3, max_time);
		// Both flags gather over every buffer of one pass through the song. StartPlayback and
		// ServiceEvent read them to decide how a song ends.
		PassHasEvents = PassHasEvents || events != made;
		if (!PassHasTime)
			PassHasTime = EventsTakeTime(made, events);
	}

	MIDIHDR &header = Headers[buffer_num];
	header.EventData = reinterpret_cast<uint8_t *>(start);
	header.DataBytes = header.UsedBytes = uint32_t(events - start) * 4;
	header.Chain = nullptr;
	const int res = Device->PrepareHeader(&header);
	// The device's code is packed above the two low bits.
	if (res != 0)
		return res * 4 + FILL_ERROR;
	return FILL_MORE;
}

int MIDIStreamer::FillStopBuffer(int buffer_num)
{
	uint32_t *const start = EventBuffers[buffer_num];
	uint32_t *events = WriteStopNotes(start);
	// The completion of this buffer arrives with EndState 2 and is ignored.
	events[0] = StopBufferDelay;
	events[1] = 0;
	events[2] = uint32_t(MEV_NOP) << 24;
	events += 3;

	MIDIHDR &header = Headers[buffer_num];
	header.EventData = reinterpret_cast<uint8_t *>(start);
	header.DataBytes = header.UsedBytes = uint32_t(events - start) * 4;
	header.Chain = nullptr;
	const int res = Device->PrepareHeader(&header);
	if (res != 0)
		return res * 4 + FILL_ERROR;
	return FILL_MORE;
}

//===========================================================================
// Scanning the song
//===========================================================================

void MIDIStreamer::Precache()
{
	// Indexes 0-127 are melodic programs or banks, and 128-255 are drum keys or drum banks.
	bool instruments[256] = {};
	bool banks[256] = {};
	bool multipleBanks = false;
	// A channel plays program 0 until a program change names another, so a
	// note before any program change needs instrument 0 loaded too; without
	// it a song that never changes programs stayed silent on devices that
	// load only what is precached.
	bool programNamed[16] = {};

	// LoopCap 1 makes every loop play once so the scan ends. DoRestart before and after means
	// playback still starts from the beginning.
	LoopCap = 1;
	DoRestart();
	// Bank 0 of both halves is always counted.
	banks[0] = banks[128] = true;

	uint32_t *const start = EventBuffers[0];
	while (!CheckDone())
	{
		const uint32_t *end = MakeEvents(start, start + WORDS_PER_BUFFER, ScanTime);
		// A reader that writes nothing yet is not done would scan forever.
		if (end == start)
			break;
		for (const uint32_t *event = start; event + 3 <= end; event += EventWords(event[2]))
		{
			if (MEVT_EVENTTYPE(event[2]) != MEV_SHORTMSG)
				continue;
			const int channel = event[2] & 0x0F;
			const int command = event[2] & 0xF0;
			const int data1 = (event[2] >> 8) & 0x7F;
			const int data2 = (event[2] >> 16) & 0x7F;

			if (command == 0xC0)
			{
				programNamed[channel] = true;
				// On channel 9 a program change chooses a drum bank, and 0 is the default drum
				// bank.
				if (channel != 9)
					instruments[data1] = true;
				else if (data1 != 0)
				{
					banks[data1 | 128] = true;
					multipleBanks = true;
				}
			}
			else if (command == 0x90 && channel == 9 && data2 != 0)
			{
				// A note-on with velocity 0 is a note-off and loads nothing.
				instruments[data1 | 128] = true;
			}
			else if (command == 0x90 && data2 != 0 && !programNamed[channel])
			{
				instruments[0] = true;
			}
			else if (command == 0xB0 && data1 == 0 && data2 != 0)
			{
				// Controller 0 selects a bank.
				banks[data2 | (channel == 9 ? 128 : 0)] = true;
				multipleBanks = true;
			}
		}
	}
	DoRestart();

	// Bits 0-6 the program or drum key, bits 7-13 the bank, bit 14 a drum.
	TArray<uint16_t> list;
	for (int i = 0; i < 256; i++)
	{
		if (!instruments[i])
			continue;
		// For example, drum key 36 (index 164) gives 36 | 0x4000.
		const uint16_t patch = uint16_t((i & 127) | ((i & 128) << 7));
		// Without any bank change, only bank 0 is meant.
		if (!multipleBanks)
		{
			list.Push(patch);
			continue;
		}
		const int half = i & 128;
		// Each marked bank of the same half is added, so program 5 with melodic banks 0 and 8
		// gives 5 and 1029.
		for (int b = 0; b < 128; b++)
		{
			if (banks[half | b])
				list.Push(uint16_t(patch | (b << 7)));
		}
	}
	Device->PrecacheInstruments(list.Data(), int(list.Size()));
}

void MIDIStreamer::CreateSMF(TArray<uint8_t> &file, int looplimit)
{
	// The format 0 file is appended after whatever file already holds.
	const unsigned base = file.Size();

	CheckCaps(TECH_MIDIPORT);
	// A limit of 0 or less gives endless loops 30 plays.
	LoopCap = looplimit > 0 ? looplimit : DefaultExportLoops;
	// A song that never played has its per-song state set up too, or the
	// events that depend on it would be written from stale values.
	DoInitialSetup();
	DoRestart();
	Tempo = StartTempo;

	// Writes the header chunk (length 6, format 0, one track), then Division. The track header
	// carries a zero length, filled in at the end, and is followed by a zero delay and a tempo
	// meta event.
	static const uint8_t head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
	for (uint8_t byte : head)
		file.Push(byte);
	WriteBigEndian(file, uint32_t(Division), 2);
	static const uint8_t track[] = {'M', 'T', 'r', 'k', 0, 0, 0, 0, 0, 0xFF, 0x51, 3};
	for (uint8_t byte : track)
		file.Push(byte);
	WriteBigEndian(file, uint32_t(StartTempo), 3);

	uint32_t delay = 0;
	// 255 is never a status, so the first message writes its status. Meta and system-exclusive
	// events break running status.
	int runningStatus = 255;
	uint32_t *const start = EventBuffers[0];
	while (!CheckDone())
	{
		const uint32_t *end = MakeEvents(start, start + WORDS_PER_BUFFER, ScanTime);
		if (end == start)
			break;
		for (const uint32_t *event = start; event + 3 <= end; event += EventWords(event[2]))
		{
			// Delays gather across no-ops and unwritten events, so no time is lost.
			delay += event[0];
			const uint32_t kind = MEVT_EVENTTYPE(event[2]);
			const uint32_t data = MEVT_EVENTPARM(event[2]);
			if (kind == MEV_TEMPO)
			{
				WriteVarLen(file, delay);
				file.Push(0xFF);
				file.Push(0x51);
				file.Push(3);
				WriteBigEndian(file, data, 3);
				delay = 0;
				runningStatus = 255;
			}
			else if (kind == MEV_LONGMSG)
			{
				// Only what the buffer holds of it.
				if (event + EventWords(event[2]) > end)
					break;
				const uint8_t *bytes = reinterpret_cast<const uint8_t *>(event + 3);
				WriteVarLen(file, delay);
				// An 0xF0 message is written with the length of the rest. Anything else goes out
				// whole after the 0xF7 escape.
				if (data > 0 && bytes[0] == 0xF0)
				{
					file.Push(0xF0);
					WriteVarLen(file, data - 1);
					for (uint32_t i = 1; i < data; i++)
						file.Push(bytes[i]);
				}
				else
				{
					file.Push(0xF7);
					WriteVarLen(file, data);
					for (uint32_t i = 0; i < data; i++)
						file.Push(bytes[i]);
				}
				delay = 0;
				runningStatus = 255;
			}
			else if (kind == MEV_SHORTMSG)
			{
				const int status = data & 0xFF;
				WriteVarLen(file, delay);
				if (status != runningStatus)
				{
					runningStatus = status;
					file.Push(uint8_t(status));
				}
				file.Push((data >> 8) & 0x7F);
				// A second data byte is written only for kinds that have two.
				if (ShortMessageDataBytes(status) == 2)
					file.Push((data >> 16) & 0x7F);
				delay = 0;
			}
		}
	}

	WriteVarLen(file, delay);
	file.Push(0xFF);
	file.Push(0x2F);
	file.Push(0);

	// The 14-byte header chunk and the 8-byte track header are not counted. The length goes
	// big-endian into the track header's length field.
	const uint32_t length = file.Size() - base - 22;
	for (int i = 0; i < 4; i++)
		file[base + 18 + i] = uint8_t(length >> (24 - i * 8));
	LoopCap = 0;
}
