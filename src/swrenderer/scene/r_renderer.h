#pragma once
// The renderer as the rest of the engine sees it: one object behind the
// global Renderer. Only the operations the 2D code calls are declared yet.

class FRenderer
{
public:
	virtual ~FRenderer();
	// True when lighting goes through 8-bit colormap blocks.
	virtual bool UsesColormap() const = 0;
	// After a new frame buffer: voxel colours to the current palette.
	virtual void RemapVoxels() {}
	// After every video mode change.
	virtual void OnModeSet() {}
	// After a recoverable error: drops what a frame left half done.
	virtual void ErrorCleanup() {}
};

class FSoftwareRenderer : public FRenderer
{
public:
	~FSoftwareRenderer() override;
	bool UsesColormap() const override { return true; }
};

// Null until the video layer creates the renderer.
extern FRenderer *Renderer;

// Asks for the view size to be computed before the next frame.
extern bool setsizeneeded;
// The last blend sent to the palette; -1 forces the next one out.
extern int R_OldBlend;
