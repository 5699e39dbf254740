#pragma once
// The second built-in synthesizer: its process-wide library state and the
// renderer a MIDI device plays one song through.

#include <cstdint>

struct _mdi;

// 0 on success; -1 after the library has printed why.
int WildMidi_Init(const char *config_file, unsigned short rate, unsigned short options);
// The rate of the last successful initialisation; 0 when none is running.
unsigned short WildMidi_GetSampleRate();
// Closes every song and frees every patch; 0 also when nothing was running.
int WildMidi_Shutdown();

// One song of the initialised library. Construct it only while the library
// runs, and delete it before the library shuts down.
class WildMidi_Renderer
{
public:
	WildMidi_Renderer();
	~WildMidi_Renderer();
	WildMidi_Renderer(const WildMidi_Renderer &) = delete;
	WildMidi_Renderer &operator=(const WildMidi_Renderer &) = delete;

	void ShortEvent(int status, int parm1, int parm2);
	// A system-exclusive message, starting with its F0 byte.
	void LongEvent(const uint8_t *data, int len);
	// Interleaved stereo floats, left first, replacing the buffer.
	void ComputeOutput(float *buffer, int len);
	void LoadInstrument(int bank, int percussion, int instr);
	int GetVoiceCount();
	// mask and values: bit 2 reverb, bit 1 enhanced resampling.
	void SetOption(int opt, int set);

#ifdef THYRREL_TEST_HOOKS
	_mdi *Handle() const { return handle; }
#endif

private:
	_mdi *handle; // owned; null when the library could not open a song
};
