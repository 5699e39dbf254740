#pragma once
// The renderer as the rest of the engine sees it: one object behind the
// global Renderer. The interface is complete; the software renderer's own
// scene code fills in its operations.

#include <cstdint>

#include "core/tarray.h"
#include "core/palentry.h"

class AActor;
class FCanvasTexture;
class FileWriter;
class FSerializer;
class PClassActor;
struct player_t;
struct sector_t;

class FRenderer
{
public:
	virtual ~FRenderer();

	// True when lighting goes through 8-bit colormap blocks.
	virtual bool UsesColormap() = 0;
	// texhitlist: one byte of use bits per texture.
	virtual void Precache(uint8_t *texhitlist, TMap<PClassActor *, bool> &actorhitlist) = 0;
	virtual void RenderView(player_t *player) = 0;
	// After a new frame buffer: voxel colours to the current palette.
	virtual void RemapVoxels();
	virtual void WriteSavePic(player_t *player, FileWriter *file, int width, int height) = 0;
	virtual void DrawRemainingPlayerSprites();
	virtual void StateChanged(AActor *actor);
	virtual void StartSerialize(FSerializer &arc);
	virtual void EndSerialize(FSerializer &arc);
	// Degrees the view may look down (down) or up.
	virtual int GetMaxViewPitch(bool down) = 0;
	// After every video mode change.
	virtual void OnModeSet();
	virtual void ErrorCleanup();
	virtual void ClearBuffer(int color) = 0;
	virtual void Init() = 0;
	virtual void SetWindow(int windowsize, int fullwidth, int fullheight, int stbartop, float trueratio);
	virtual void SetupFrame(player_t *player);
	virtual void CopyStackedViewParameters();
	virtual void RenderTextureView(FCanvasTexture *tex, AActor *viewpoint, int fov) = 0;
	// The two light pointers may be null.
	virtual sector_t *FakeFlat(sector_t *sec, sector_t *tempsec, int *floorlightlevel, int *ceilinglightlevel,
	    bool back) = 0;
	virtual void SetFogParams(int fogdensity, PalEntry lightcolor, int outsidefogdensity, int skyfog);
	virtual void PreprocessLevel();
	virtual void CleanLevelData();
	virtual bool RequireGLNodes();
};

// Makes the software renderer; the video layer's start-up keeps it in
// Renderer.
FRenderer *R_NewSoftwareRenderer();

// Null until the video layer creates the renderer.
extern FRenderer *Renderer;

// Asks for the view size to be computed before the next frame.
extern bool setsizeneeded;
// The last blend sent to the palette; -1 forces the next one out.
extern int R_OldBlend;
