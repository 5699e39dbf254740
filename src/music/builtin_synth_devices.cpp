// The built-in synthesizer devices: the events, the rendering, the
// instrument precaching and the statistics they forward to their renderers,
// and the wave writer's file.

#include "music/builtin_synth_devices.h"

#include <cerrno>
#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "music/musinfo.h"
#include "softsynths/timidity.h"
#include "softsynths/wildmidi_lib.h"

// WildMidiConfig is shared by every WildMIDIDevice. A new device reuses the running library when
// its configuration and rate match.
FString WildMidiConfig;

namespace
{

// A precache word: bits 0-6 the program or drum key, bits 7-13 the bank,
// bit 14 a drum.
struct FInstrumentWord
{
	// For example, the word 0x4123 gives Instrument 35, Bank 2 and Percussion 1. Percussion is the
	// word shifted right by 14, so a set bit 15 would also count.
	int Bank, Percussion, Instrument;
	explicit FInstrumentWord(uint16_t word) : Bank((word >> 7) & 127), Percussion(word >> 14), Instrument(word & 127) {}
};

// Writes the low byte first, so 0xFFFE with 2 bytes becomes FE FF.
void PutLE(uint8_t *at, uint32_t value, int bytes)
{
	for (int i = 0; i < bytes; i++)
		at[i] = uint8_t(value >> (i * 8));
}

// The header is 68 bytes: 12 for RIFF and WAVE, 8 plus 40 for the fmt chunk, and 8 for the data
// chunk's id and length. Samples start right after it.
constexpr int WaveHeaderSize = 68;
// This is 4096 floats, or 2048 stereo frames, for each write.
constexpr int WaveBufferBytes = 16384;

} // namespace

//===========================================================================
// Console variables
//===========================================================================

CVAR(String, wildmidi_config, "", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, wildmidi_frequency, 0, CVF_ARCHIVE | CVF_GLOBAL)

CUSTOM_CVAR(Bool, wildmidi_reverb, false, CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL)
{
	// Only a running song is changed. A new WildMIDIDevice reads both of these CVars when it is
	// made.
	if (currSong != nullptr)
		currSong->WildMidiSetOption(4, self ? 4 : 0);
}

CUSTOM_CVAR(Bool, wildmidi_enhanced_resampling, true, CVF_ARCHIVE | CVF_GLOBAL | CVF_NOSTARTCALL)
{
	if (currSong != nullptr)
		currSong->WildMidiSetOption(2, self ? 2 : 0);
}

//===========================================================================
// TimidityMIDIDevice
//===========================================================================

TimidityMIDIDevice::TimidityMIDIDevice(const char *args)
	: Renderer(new Timidity::Renderer(float(SampleRate), args != nullptr ? args : ""))
{
}

TimidityMIDIDevice::~TimidityMIDIDevice()
{
	// The mixer thread renders through Renderer until the stream is gone.
	Close();
	delete Renderer;
}

int TimidityMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	// The renderer is reset only after the stream opens, so a failed open leaves it untouched.
	const int result = OpenStream(2, 0, callback, userdata);
	if (result == 0)
		Renderer->Reset();
	return result;
}

void TimidityMIDIDevice::PrecacheInstruments(const uint16_t *instruments, int count)
{
	// Each instrument is marked first, and all the missing ones are then loaded in a single pass.
	for (int i = 0; i < count; i++)
	{
		const FInstrumentWord word(instruments[i]);
		Renderer->MarkInstrument(word.Bank, word.Percussion, word.Instrument);
	}
	Renderer->load_missing_instruments();
}

void TimidityMIDIDevice::HandleEvent(int status, int parm1, int parm2)
{
	Renderer->HandleEvent(status, parm1, parm2);
}

void TimidityMIDIDevice::HandleLongEvent(const uint8_t *data, int len)
{
	Renderer->HandleLongMessage(data, len);
}

void TimidityMIDIDevice::ComputeOutput(float *buffer, int len)
{
	Renderer->ComputeOutput(buffer, len);
}

FString TimidityMIDIDevice::GetStats()
{
	FString row;
	int active = 0;

	// Only the reads of the renderer's voices and counters happen under Lock. The formatting is
	// done after leaving it.
	Lock.Enter();
	const int voices = Renderer->voices;
	for (int i = 0; i < voices; i++)
	{
		const Timidity::Voice &voice = Renderer->voice[i];
		if (!(voice.status & 1))
		{
			row += "\034T.";
			continue;
		}
		active++;
		// The first set bit among 2, 4 and 8 picks the letter, and D is used when none is set. The
		// next character is the digit of the first envelope's stage while it updates, else '+'.
		const char colour = (voice.status & 2) ? 'H' : (voice.status & 4) ? 'I' : (voice.status & 8) ? 'G' : 'D';
		row += '\034';
		row += colour;
		row += voice.eg1.updating() ? char('0' + voice.eg1.stage()) : '+';
	}
	const int cut = Renderer->cut_notes;
	const int lost = Renderer->lost_notes;
	Lock.Leave();

	FString out;
	out.Format("\034K%3d/%3d ", active, voices);
	out += row;
	// The cut and lost note counts are appended only when either of them is nonzero.
	if (cut != 0 || lost != 0)
		out.AppendFormat("\034G %d/%d", cut, lost);
	return out;
}

//===========================================================================
// TimidityWaveWriterMIDIDevice
//===========================================================================

TimidityWaveWriterMIDIDevice::TimidityWaveWriterMIDIDevice(const char *filename, int) : TimidityMIDIDevice(nullptr)
{
	// The RIFF length at offset 4 and the data length at offset 64 stay zero until the destructor
	// writes them.
	uint8_t header[WaveHeaderSize] = {};
	static const uint8_t floatFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
		0x38, 0x9B, 0x71};
	memcpy(header, "RIFF", 4);
	memcpy(header + 8, "WAVE", 4);
	memcpy(header + 12, "fmt ", 4);
	PutLE(header + 16, 40, 4);
	PutLE(header + 20, 0xFFFE, 2);            // extensible
	PutLE(header + 22, 2, 2);                 // channels
	PutLE(header + 24, uint32_t(SampleRate), 4);
	// The byte rate is two channels of 4-byte floats, so 44100 Hz gives 352800.
	PutLE(header + 28, uint32_t(SampleRate) * 8, 4);
	PutLE(header + 32, 8, 2);                 // bytes per frame
	PutLE(header + 34, 32, 2);                // bits per sample
	PutLE(header + 36, 22, 2);                // extension size
	PutLE(header + 38, 32, 2);                // valid bits
	PutLE(header + 40, 3, 4);                 // front left and right
	memcpy(header + 44, floatFormat, sizeof(floatFormat));
	memcpy(header + 60, "data", 4);

	File = fopen(filename, "wb");
	if (File == nullptr || fwrite(header, 1, sizeof(header), File) != sizeof(header))
	{
		Printf("Failed to write %s: %s\n", filename, strerror(errno));
		if (File != nullptr)
			fclose(File);
		File = nullptr;
	}
}

TimidityWaveWriterMIDIDevice::~TimidityWaveWriterMIDIDevice()
{
	if (File == nullptr)
		return;
	// The lengths are known only now that the song is written.
	const long size = ftell(File);
	uint8_t length[4];
	// A file shorter than the header keeps its zero lengths and counts as a failure.
	bool ok = size >= WaveHeaderSize;
	if (ok)
	{
		// For example, a 1000068-byte file gets a RIFF length of 1000060 and a data length of
		// 1000000.
		PutLE(length, uint32_t(size - 8), 4);
		ok = fseek(File, 4, SEEK_SET) == 0 && fwrite(length, 1, 4, File) == 4;
	}
	if (ok)
	{
		PutLE(length, uint32_t(size - WaveHeaderSize), 4);
		ok = fseek(File, 64, SEEK_SET) == 0 && fwrite(length, 1, 4, File) == 4;
	}
	// The file is closed even after a failed patch, and a close error also counts as a failure.
	if (fclose(File) != 0)
		ok = false;
	if (!ok)
		Printf("Could not finish writing wave file: %s\n", strerror(errno));
	File = nullptr;
}

int TimidityWaveWriterMIDIDevice::Resume()
{
	// A file that could not be opened makes Resume fail at once, with nothing rendered.
	if (File == nullptr)
		return 1;
	float buffer[WaveBufferBytes / sizeof(float)];
	bool more;
	do
	{
		// The buffer that ends the song is written too: it holds the last
		// events and the release after the final notes-off.
		more = ServiceStream(buffer, WaveBufferBytes);
		if (fwrite(buffer, 1, WaveBufferBytes, File) != WaveBufferBytes)
		{
			Printf("Could not write entire wave file: %s\n", strerror(errno));
			return 1;
		}
	} while (more);
	return 0;
}

void TimidityWaveWriterMIDIDevice::Stop()
{
}

//===========================================================================
// WildMIDIDevice
//===========================================================================

WildMIDIDevice::WildMIDIDevice(const char *args)
{
	// A wildmidi_frequency outside 11025 to 65535 falls back to the device rate, clamped to that
	// range. For example, a frequency of 0 with a device rate of 8000 gives 11025. The clamped
	// value also becomes SampleRate.
	int rate = wildmidi_frequency;
	if (rate < 11025 || rate > 65535)
		rate = SampleRate < 11025 ? 11025 : SampleRate > 65535 ? 65535 : SampleRate;
	SampleRate = rate;

	if (args == nullptr || *args == '\0')
		args = wildmidi_config;

	// The library restarts only when the configuration differs ignoring case, or its rate differs.
	// If WildMidi_Init fails, WildMidiConfig stays empty, so Renderer stays null and Open returns
	// 1.
	if (WildMidiConfig.CompareNoCase(args) != 0 || WildMidi_GetSampleRate() != rate)
	{
		if (WildMidiConfig.IsNotEmpty())
		{
			WildMidi_Shutdown();
			WildMidiConfig = "";
		}
		if (WildMidi_Init(args, uint16_t(rate), 0) == 0)
			WildMidiConfig = args;
	}

	if (WildMidiConfig.IsNotEmpty())
	{
		Renderer = new WildMidi_Renderer();
		// Option 6 covers both bits, 4 and 2, which the two CVar callbacks set one at a time.
		Renderer->SetOption(6, (wildmidi_reverb ? 4 : 0) | (wildmidi_enhanced_resampling ? 2 : 0));
	}
}

WildMIDIDevice::~WildMIDIDevice()
{
	// The library stays up for the next device; music shutdown ends it.
	Close();
	delete Renderer;
}

int WildMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	if (Renderer == nullptr)
		return 1;
	return OpenStream(2, 0, callback, userdata);
}

void WildMIDIDevice::PrecacheInstruments(const uint16_t *instruments, int count)
{
	if (Renderer == nullptr)
		return;
	for (int i = 0; i < count; i++)
	{
		const FInstrumentWord word(instruments[i]);
		Renderer->LoadInstrument(word.Bank, word.Percussion, word.Instrument);
	}
}

void WildMIDIDevice::HandleEvent(int status, int parm1, int parm2)
{
	Renderer->ShortEvent(status, parm1, parm2);
}

void WildMIDIDevice::HandleLongEvent(const uint8_t *data, int len)
{
	Renderer->LongEvent(data, len);
}

void WildMIDIDevice::ComputeOutput(float *buffer, int len)
{
	Renderer->ComputeOutput(buffer, len);
}

// A device whose library failed to start ignores live option changes.
void WildMIDIDevice::WildMidiSetOption(int opt, int set)
{
	if (Renderer != nullptr)
		Renderer->SetOption(opt, set);
}

FString WildMIDIDevice::GetStats()
{
	FString out;
	// Reports 0 voices when there is no renderer.
	out.Format("%3d voices", Renderer != nullptr ? Renderer->GetVoiceCount() : 0);
	return out;
}
