/*
 * Holds the global renderer pointer and FRenderer's default operations, which do nothing unless a
 * renderer overrides them.
 */
#include "swrenderer/view/r_renderer.h"

#include "core/calltrace.h"

FRenderer *Renderer;

FRenderer::~FRenderer() = default;

// What a renderer that needs none of these steps does.
void FRenderer::RemapVoxels() {}
void FRenderer::DrawRemainingPlayerSprites()
{
	// The default only records the call in the call trace.
	CallTrace.Note("DrawRemainingPlayerSprites");
}
void FRenderer::StateChanged(AActor *) {}
void FRenderer::StartSerialize(FSerializer &) {}
void FRenderer::EndSerialize(FSerializer &) {}
void FRenderer::OnModeSet() {}
void FRenderer::ErrorCleanup() {}
void FRenderer::SetWindow(int, int, int, int, float) {}
void FRenderer::SetupFrame(player_t *) {}
void FRenderer::CopyStackedViewParameters() {}
void FRenderer::SetFogParams(int, PalEntry, int, int) {}
void FRenderer::PreprocessLevel() {}
void FRenderer::CleanLevelData() {}

// By default no GL nodes are asked for.
bool FRenderer::RequireGLNodes()
{
	return false;
}

bool setsizeneeded;
int R_OldBlend = -1;
