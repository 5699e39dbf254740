// The first built-in synthesizer has no instruments or patches to load yet:
// its renderer takes every call and renders silence, and its state
// keeps only what the devices read back.

#include <cstdio>
#include <cstring>

#include "softsynths/timidity.h"

#ifdef THYRREL_TEST_HOOKS
int Timidity::LoadConfigCalls;
int Timidity::FreeAllCalls;
std::vector<std::string> Timidity::RendererCalls;
Timidity::Renderer *Timidity::LastRenderer;
void (*Timidity::RenderProbe)(float *buffer, int count);
#endif

namespace
{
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

void Timidity::LoadConfig()
{
#ifdef THYRREL_TEST_HOOKS
	LoadConfigCalls++;
#endif
}

void Timidity::FreeAll()
{
#ifdef THYRREL_TEST_HOOKS
	FreeAllCalls++;
#endif
}

Timidity::Renderer::Renderer(float outputRate, const char *args) : rate(outputRate), voice(new Voice[32]), voices(32)
{
#ifdef THYRREL_TEST_HOOKS
	Args = args != nullptr ? args : "";
	LastRenderer = this;
#else
	(void)args;
#endif
}

Timidity::Renderer::~Renderer()
{
#ifdef THYRREL_TEST_HOOKS
	if (LastRenderer == this)
		LastRenderer = nullptr;
#endif
	delete[] voice;
}

void Timidity::Renderer::Reset()
{
	for (int i = 0; i < voices; i++)
		voice[i].status = 0;
	cut_notes = lost_notes = 0;
#ifdef THYRREL_TEST_HOOKS
	RendererCalls.push_back("Reset");
#endif
}

void Timidity::Renderer::MarkInstrument(int bank, int percussion, int instrument)
{
#ifdef THYRREL_TEST_HOOKS
	Note(RendererCalls, "MarkInstrument", bank, percussion, instrument);
#else
	(void)bank, (void)percussion, (void)instrument;
#endif
}

void Timidity::Renderer::load_missing_instruments()
{
#ifdef THYRREL_TEST_HOOKS
	RendererCalls.push_back("load_missing_instruments");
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
