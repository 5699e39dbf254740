// The first built-in synthesizer has no instruments or patches to load yet:
// its renderer takes every call and renders silence, and its state
// keeps only what the devices read back.

#include <cstdio>
#include <cstring>

#include "softsynths/timidity.h"

#ifdef THYRREL_TEST_HOOKS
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
