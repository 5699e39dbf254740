// The renderer of the sample synthesizer: its creation at an output rate and
// its default instrument.

#include <cstdlib>

#include "console/c_cvars.h"
#include "softsynths/timidity.h"

EXTERN_CVAR(Int, midi_voices)

namespace Timidity
{
Renderer::Renderer(float outputRate, const char *args) : rate(outputRate)
{
	const double ratio = outputRate / 1000.0;
	control_ratio = !(ratio >= 1) ? 1 : ratio > 255 ? 255 : int(ratio);
	default_program = 0;
	if (!def_instr_name.IsEmpty())
		set_default_instrument(def_instr_name);
	voices = midi_voices < 16 ? 16 : int(midi_voices);
	voice = new Voice[voices];
	drumchannels = 1 << 9;
#ifdef THYRREL_TEST_HOOKS
	Args = args != nullptr ? args : "";
	LastRenderer = this;
#else
	(void)args;
#endif
}

Renderer::~Renderer()
{
#ifdef THYRREL_TEST_HOOKS
	if (LastRenderer == this)
		LastRenderer = nullptr;
#endif
	delete default_instrument;
	free(resample_buffer);
	delete[] voice;
}
} // namespace Timidity
