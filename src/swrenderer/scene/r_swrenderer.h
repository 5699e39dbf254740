#pragma once
// The software renderer: the renderer object whose operations forward to
// the scene code. It keeps no state of its own.

#include "swrenderer/view/r_renderer.h"

class FTexture;

class FSoftwareRenderer : public FRenderer
{
public:
	~FSoftwareRenderer() override;
	bool UsesColormap() override;
	void Precache(uint8_t *texhitlist, TMap<PClassActor *, bool> &actorhitlist) override;
	void RenderView(player_t *player) override;
	void RemapVoxels() override;
	void WriteSavePic(player_t *player, FileWriter *file, int width, int height) override;
	void DrawRemainingPlayerSprites() override;
	int GetMaxViewPitch(bool down) override;
	void OnModeSet() override;
	void ErrorCleanup() override;
	void ClearBuffer(int color) override;
	void Init() override;
	void SetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, float trueratio) override;
	void SetupFrame(player_t *player) override;
	void CopyStackedViewParameters() override;
	void RenderTextureView(FCanvasTexture *tex, AActor *viewpoint, int fov) override;
	sector_t *FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel,
	    bool back) override;

	// Loads a texture the way its hit byte asks: for columns (walls, skies,
	// sprites), as pixels (flats only) or not at all.
	void PrecacheTexture(FTexture *tex, int cache);
};
