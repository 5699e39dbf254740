/*
 * Holds the global renderer pointer; destroying the current software renderer clears it.
 */
#include "swrenderer/scene/r_renderer.h"

FRenderer *Renderer;

FRenderer::~FRenderer() = default;

FSoftwareRenderer::~FSoftwareRenderer()
{
	if (Renderer == this)
		Renderer = nullptr;
}

bool setsizeneeded;
int R_OldBlend = -1;
