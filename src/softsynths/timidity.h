#pragma once
// The built-in sample-based synthesizer: its process-wide configuration,
// which music start-up loads and shutdown frees, and the renderer a MIDI
// device plays one song through.

#include <cstdint>
#include <string>
#include <vector>

namespace Timidity
{
void LoadConfig();
void FreeAll();

// What the statistics of a device read of one envelope.
struct Envelope
{
	uint8_t stage = 0;
	uint8_t bUpdating = 0;
};

struct Voice
{
	// 0x01 active, 0x02 held at the sustain point, 0x04 released,
	// 0x08 stopping; 0 is a free voice.
	uint8_t status = 0;
	Envelope eg1;
};

class Renderer
{
public:
	// rate: the output rate; args: a configuration or patch source, empty
	// for the default configuration.
	Renderer(float rate, const char *args);
	~Renderer();
	Renderer(const Renderer &) = delete;
	Renderer &operator=(const Renderer &) = delete;

	void Reset();
	void MarkInstrument(int bank, int percussion, int instrument);
	void load_missing_instruments();
	void HandleEvent(int status, int parm1, int parm2);
	void HandleLongMessage(const uint8_t *data, int len);
	// Interleaved stereo floats, left first.
	void ComputeOutput(float *buffer, int count);

	float rate;
	Voice *voice;
	int voices;
	// Notes cut off to free a voice, and notes that found none.
	int cut_notes = 0;
	int lost_notes = 0;

#ifdef THYRREL_TEST_HOOKS
	std::string Args;
#endif
};

#ifdef THYRREL_TEST_HOOKS
// How often each was called since the program started.
extern int LoadConfigCalls;
extern int FreeAllCalls;
// The calls of every renderer, in order ("Reset", "MarkInstrument 0 1 35",
// ...), and the renderer made last.
extern std::vector<std::string> RendererCalls;
extern Renderer *LastRenderer;
// Called by ComputeOutput when set, in place of the silence it renders.
extern void (*RenderProbe)(float *buffer, int count);
#endif
} // namespace Timidity
