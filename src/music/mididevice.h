#pragma once
// The interface every output for event-based music implements, and the
// event buffers the MIDI streamer hands it.

#include <cstdint>

#include "core/fstring.h"

class MIDIStreamer;

// An event is three host-order words: the delta in ticks since the previous
// event, a stream word (always 0), and the kind in bits 24-31 over its data.
// A long message's bytes follow its three words, padded to whole words.
enum
{
	MEV_SHORTMSG = 0x00,
	MEV_TEMPO = 0x01,
	MEV_NOP = 0x02,
	MEV_LONGMSG = 0x80,
};

constexpr uint32_t MEVT_EVENTTYPE(uint32_t word) { return word >> 24; }
constexpr uint32_t MEVT_EVENTPARM(uint32_t word) { return word & 0xFFFFFF; }

// The message a device sends its user each time a whole buffer has played.
enum
{
	BUFFER_DONE = 969,
};

enum
{
	TECH_MIDIPORT = 1,
	TECH_FMSYNTH = 4,
	TECH_SWSYNTH = 7,
};

// The header of one filled buffer. The streamer sets both lengths to the
// same value and Chain to null; a device chains queued headers through it.
struct MIDIHDR
{
	uint8_t *EventData;
	uint32_t DataBytes;
	uint32_t UsedBytes;
	MIDIHDR *Chain;
};

typedef void (*MidiCallback)(unsigned message, void *userdata, unsigned param1, unsigned param2);

// Operations return 0 on success and a device code on failure.
class MIDIDevice
{
public:
	MIDIDevice() = default;
	virtual ~MIDIDevice() = default;
	MIDIDevice(const MIDIDevice &) = delete;
	MIDIDevice &operator=(const MIDIDevice &) = delete;

	virtual int Open(MidiCallback callback, void *userdata) = 0;
	virtual void Close() = 0;
	virtual bool IsOpen() const = 0;
	virtual int GetTechnology() const = 0;
	virtual int SetTempo(int tempo) = 0;
	virtual int SetTimeDiv(int timediv) = 0;
	// Queues a buffer from inside the device's own callback.
	virtual int StreamOut(MIDIHDR *data) = 0;
	// Queues a buffer from outside the callback.
	virtual int StreamOutSync(MIDIHDR *data) = 0;
	virtual int Resume() = 0;
	virtual void Stop() = 0;
	virtual int PrepareHeader(MIDIHDR *data);
	virtual int UnprepareHeader(MIDIHDR *data);
	// True when the device has no volume of its own, so the streamer scales
	// the volume controllers instead.
	virtual bool FakeVolume();
	// False when the device cannot pause; the streamer then mutes by volume.
	virtual bool Pause(bool paused) = 0;
	virtual bool NeedThreadedCallback();
	virtual void PrecacheInstruments(const uint16_t *instruments, int count);
	virtual void TimidityVolumeChanged();
	virtual void FluidSettingInt(const char *setting, int value);
	virtual void FluidSettingNum(const char *setting, double value);
	virtual void FluidSettingStr(const char *setting, const char *value);
	virtual void WildMidiSetOption(int opt, int set);
	// False when the device has taken the whole song itself and starts it in
	// Resume, so it wants no event stream.
	virtual bool Preprocess(MIDIStreamer *song, bool looping);
	virtual FString GetStats();
};
