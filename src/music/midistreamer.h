#pragma once
// The song base of every event-based format: it owns one device at a time
// and feeds it the song's events in small double-buffered batches. A format
// reader only turns its file into events on request (MakeEvents).

#include <cstddef>
#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"
#include "music/mididevice.h"
#include "music/musinfo.h"

class FOptionValues;

enum EMidiDevice
{
	MIDIDEV_DEFAULT = -1,
	MIDIDEV_STANDARD = 0,
	MIDIDEV_OPL = 1,
	MIDIDEV_SNDSYS = 2,
	MIDIDEV_TIMIDITYPP = 3,
	MIDIDEV_FLUIDSYNTH = 4,
	MIDIDEV_GUS = 5,
	MIDIDEV_WILDMIDI = 6,
};

// The data bytes that follow a status byte, for the kinds 0x80 to 0xE0.
extern const uint8_t MIDI_EventLengths[7];

// The data bytes of the system common statuses 0xF1 to 0xFE, indexed by
// status & 15.
extern const uint8_t MIDI_CommonLengths[15];

// Longer system-exclusive messages are skipped by every reader: no device
// needs them, and an event buffer holds little more.
constexpr uint32_t MaxSysExLength = 1523;

class MIDIStreamer : public MusInfo
{
public:
	MIDIStreamer(EMidiDevice type, const char *args);
	// A dump copy: the song is rendered into dumpname instead of played.
	MIDIStreamer(const char *dumpname, EMidiDevice type);
	~MIDIStreamer() override;

	void MusicVolumeChanged() override;
	void TimidityVolumeChanged() override;
	void Play(bool looping, int subsong) override;
	void Pause() override;
	void Resume() override;
	void Stop() override;
	bool IsPlaying() override;
	bool IsMIDI() const override;
	bool IsValid() const override;
	bool SetSubsong(int subsong) override;
	void Update() override;
	FString GetStats() override;
	void FluidSettingInt(const char *setting, int value) override;
	void FluidSettingNum(const char *setting, double value) override;
	void FluidSettingStr(const char *setting, const char *value) override;
	void WildMidiSetOption(int opt, int set) override;

	// Appends a Standard MIDI File of the song, each infinite loop played
	// looplimit times (30 when not positive).
	void CreateSMF(TArray<uint8_t> &file, int looplimit = 0);

	// The refill behind Callback: 0 or a device code.
	int ServiceEvent();
	static void Callback(unsigned message, void *userdata, unsigned param1, unsigned param2);

	static EMidiDevice SelectMIDIDevice(EMidiDevice devtype);
	MIDIDevice *CreateMIDIDevice(EMidiDevice devtype) const;

	// The value a reader emits for a channel volume controller.
	int VolumeControllerChange(int channel, int volume);
	// A tempo found in the song.
	void SetTempo(int new_tempo);
	// The loop count of a loop found in the song; 0 means forever.
	int ClampLoopCount(int loopcount);

	enum
	{
		MAX_EVENTS = 128,
		WORDS_PER_BUFFER = MAX_EVENTS * 3,
	};
	enum
	{
		FILL_MORE,
		FILL_DONE,
		FILL_ERROR,
	};

protected:
	virtual void StartPlayback();
	virtual void CheckCaps(int tech);
	// Sets ChannelLevels and the reader's own state before the first events.
	virtual void DoInitialSetup() = 0;
	// Rewinds the song to its beginning.
	virtual void DoRestart() = 0;
	virtual bool CheckDone() = 0;
	virtual void Precache();
	virtual bool SetMIDISubsong(int subsong);
	// Writes whole events from events on, none starting at or beyond
	// max_event_p, until the song ends or they span more than max_time
	// microseconds; returns the end of what was written.
	virtual uint32_t *MakeEvents(uint32_t *events, uint32_t *max_event_p, uint32_t max_time) = 0;

	// What every track of the MIDI-family readers keeps of its place.
	struct FTrackBase
	{
		const uint8_t *DataStart = nullptr;
		uint32_t ReadPos = 0;
		uint32_t DataLength = 0;
		uint32_t Wait = 0;
		uint32_t Elapsed = 0;
		bool Done = false;
	};

	// One event as ReadTrackEvent read it; the reader handles its own
	// controllers before it sends a short message.
	struct FTrackEvent
	{
		uint8_t Status = 0;
		uint8_t Data1 = 0;
		uint8_t Data2 = 0;
		// A channel or system common message with all its data bytes.
		bool ShortMessage = false;
		// A system-exclusive message does not fit the room left: the track
		// stands at the message again and nothing was written.
		bool NoSpace = false;
	};

	// Starts the event at events with delay ticks before it; false, the
	// track done, when it has too few bytes left for one.
	static bool BeginTrackEvent(uint32_t *events, uint32_t delay, FTrackBase &track);
	// Reads the event led by status (its byte already taken) the way the
	// MIDI-family formats share: system-exclusive messages, meta events,
	// system common and channel messages, with running status where
	// lastStatus is given. A track that cannot be followed further is
	// done. readVarLen reads the format's own length coding.
	template <class ReadVarLen>
	FTrackEvent ReadTrackEvent(uint32_t *events, FTrackBase &track, uint8_t status, uint8_t *lastStatus,
		ReadVarLen readVarLen, ptrdiff_t room, bool skipSysEx, bool tempoEvents);
	// Takes the meta events a track opens with at delay 0 before play
	// starts, so its first tempo holds from the first tick.
	template <class ReadVarLen>
	void ProcessInitialTrackMetaEvents(FTrackBase &track, ReadVarLen readVarLen);
	static uint32_t ShortMessageEvent(const FTrackEvent &ev)
	{
		return uint32_t(MEV_SHORTMSG) << 24 | ev.Status | uint32_t(ev.Data1) << 8 | uint32_t(ev.Data2) << 16;
	}
	// Where the next event goes after the one at events.
	static uint32_t *EndTrackEvent(uint32_t *events, uint32_t delay);

	int FillBuffer(int buffer_num, int max_events, uint32_t max_time);
	int FillStopBuffer(int buffer_num);
	uint32_t *WriteStopNotes(uint32_t *events);
	static bool EventsTakeTime(const uint32_t *from, const uint32_t *to);
	// A system-exclusive message of len bytes as a long event at events,
	// led by 0xF0 when that was its status, zero-padded to whole words.
	static void WriteSysExEvent(uint32_t *events, uint8_t status, const uint8_t *bytes, uint32_t len);
	void OutputVolume(uint32_t volume);

	MIDIDevice *Device = nullptr;
	int CurrentBuffer = 0;
	uint32_t EventBuffers[2][WORDS_PER_BUFFER] = {};
	MIDIHDR Headers[2] = {};
	int EndState = 0;
	bool VolumePending = false;
	uint32_t PendingVolume = 0;
	bool RestartPending = false;
	bool FirstFill = false;
	// Whether the events made since the song last started over take any
	// time: a looping song that takes none would refill for ever without
	// its device ever reaching a tick.
	bool PassHasTime = false;
	// Whether that pass made any event: a song with none stops at the start.
	bool PassHasEvents = false;
	int Division = 0;
	int Tempo = 500000;
	int StartTempo = 500000;
	uint8_t ChannelLevels[16] = {};
	uint32_t MasterVolume = 65535;
	EMidiDevice RequestedDevice;
	int LoopCap = 0;
	FString DumpPath;
	FString DeviceArgs;
};

// Appends the devices the user may choose, as the menus list them.
void I_BuildMIDIMenuList(FOptionValues *list);
