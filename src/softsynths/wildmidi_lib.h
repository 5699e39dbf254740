#pragma once
// The second built-in synthesizer: its process-wide library state and the
// renderer a MIDI device plays one song through.

#include <cstdint>
#include <string>
#include <vector>

// 0 on success.
int WildMidi_Init(const char *config_file, unsigned short rate, unsigned short options);
// The rate of the last successful initialisation; 0 when none is running.
unsigned short WildMidi_GetSampleRate();
void WildMidi_Shutdown();

class WildMidi_Renderer
{
public:
	WildMidi_Renderer();
	~WildMidi_Renderer();
	WildMidi_Renderer(const WildMidi_Renderer &) = delete;
	WildMidi_Renderer &operator=(const WildMidi_Renderer &) = delete;

	void ShortEvent(int status, int parm1, int parm2);
	void LongEvent(const uint8_t *data, int len);
	// Interleaved stereo floats, left first.
	void ComputeOutput(float *buffer, int len);
	void LoadInstrument(int bank, int percussion, int instr);
	int GetVoiceCount();
	// mask and values: bit 2 reverb, bit 1 enhanced resampling.
	void SetOption(int opt, int set);
};

#ifdef THYRREL_TEST_HOOKS
// How often each was called since the program started.
extern int WildMidiShutdownCalls;
extern int WildMidiInitCalls;
// What WildMidi_Init answers while set to other than 0.
extern int WildMidiInitResult;
// The calls of every renderer: "SetOption 6 4", "ShortEvent 144 60 100", ...
extern std::vector<std::string> WildMidiRendererCalls;
extern int WildMidiVoiceCount;
#endif
