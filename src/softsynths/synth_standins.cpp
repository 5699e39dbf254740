// The built-in synthesizers have no instruments or patches to load yet:
// their renderers take every call and render silence, and the library state
// keeps only what the devices read back.

#include <cstdio>
#include <cstring>

#include "softsynths/timidity.h"
#include "softsynths/wildmidi_lib.h"

#ifdef THYRREL_TEST_HOOKS
std::vector<std::string> Timidity::RendererCalls;
Timidity::Renderer *Timidity::LastRenderer;
void (*Timidity::RenderProbe)(float *buffer, int count);
int WildMidiShutdownCalls;
int WildMidiInitCalls;
int WildMidiInitResult;
std::vector<std::string> WildMidiRendererCalls;
int WildMidiVoiceCount;
#endif

namespace
{
unsigned short WildMidiRate;

#ifdef THYRREL_TEST_HOOKS
void Note(std::vector<std::string> &log, const char *name, int a, int b, int c, int count = 3)
{
	char text[96];
	if (count == 2)
		snprintf(text, sizeof(text), "%s %d %d", name, a, b);
	else
		snprintf(text, sizeof(text), "%s %d %d %d", name, a, b, c);
	log.push_back(text);
}
#endif
} // namespace

void Timidity::Renderer::Reset()
{
	for (int i = 0; i < voices; i++)
		voice[i].status = 0;
	cut_notes = lost_notes = 0;
#ifdef THYRREL_TEST_HOOKS
	RendererCalls.push_back("Reset");
#endif
}

void Timidity::Renderer::HandleEvent(int status, int parm1, int parm2)
{
#ifdef THYRREL_TEST_HOOKS
	Note(RendererCalls, "HandleEvent", status, parm1, parm2);
#else
	(void)status, (void)parm1, (void)parm2;
#endif
}

void Timidity::Renderer::HandleLongMessage(const uint8_t *data, int len)
{
#ifdef THYRREL_TEST_HOOKS
	Note(RendererCalls, "HandleLongMessage", len, len > 0 ? data[0] : -1, 0, 2);
#else
	(void)data, (void)len;
#endif
}

void Timidity::Renderer::ComputeOutput(float *buffer, int count)
{
#ifdef THYRREL_TEST_HOOKS
	if (RenderProbe != nullptr)
	{
		RenderProbe(buffer, count);
		return;
	}
#endif
	if (count > 0)
		memset(buffer, 0, sizeof(float) * 2 * size_t(count));
}

int WildMidi_Init(const char *, unsigned short rate, unsigned short)
{
#ifdef THYRREL_TEST_HOOKS
	WildMidiInitCalls++;
	if (WildMidiInitResult != 0)
		return WildMidiInitResult;
#endif
	WildMidiRate = rate;
	return 0;
}

unsigned short WildMidi_GetSampleRate()
{
	return WildMidiRate;
}

void WildMidi_Shutdown()
{
	WildMidiRate = 0;
#ifdef THYRREL_TEST_HOOKS
	WildMidiShutdownCalls++;
#endif
}

WildMidi_Renderer::WildMidi_Renderer() = default;
WildMidi_Renderer::~WildMidi_Renderer() = default;

void WildMidi_Renderer::ShortEvent(int status, int parm1, int parm2)
{
#ifdef THYRREL_TEST_HOOKS
	Note(WildMidiRendererCalls, "ShortEvent", status, parm1, parm2);
#else
	(void)status, (void)parm1, (void)parm2;
#endif
}

void WildMidi_Renderer::LongEvent(const uint8_t *data, int len)
{
#ifdef THYRREL_TEST_HOOKS
	Note(WildMidiRendererCalls, "LongEvent", len, len > 0 ? data[0] : -1, 0, 2);
#else
	(void)data, (void)len;
#endif
}

void WildMidi_Renderer::ComputeOutput(float *buffer, int len)
{
	if (len > 0)
		memset(buffer, 0, sizeof(float) * 2 * size_t(len));
}

void WildMidi_Renderer::LoadInstrument(int bank, int percussion, int instr)
{
#ifdef THYRREL_TEST_HOOKS
	Note(WildMidiRendererCalls, "LoadInstrument", bank, percussion, instr);
#else
	(void)bank, (void)percussion, (void)instr;
#endif
}

int WildMidi_Renderer::GetVoiceCount()
{
#ifdef THYRREL_TEST_HOOKS
	return WildMidiVoiceCount;
#else
	return 0;
#endif
}

void WildMidi_Renderer::SetOption(int opt, int set)
{
#ifdef THYRREL_TEST_HOOKS
	Note(WildMidiRendererCalls, "SetOption", opt, set, 0, 2);
#else
	(void)opt, (void)set;
#endif
}
