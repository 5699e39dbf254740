#pragma once
// The canvas and the frame buffer. Until the video system is up, `screen` is
// null and everything that needs a display (colour names, palette indices,
// notify lines, centre messages) waits for it.
//
// There is no display yet: a canvas records every drawing call with its tags
// in DrawCalls, in order, and draws nothing. The video system replaces the
// recording with the drawers; the calls and their tags stay.

#include <cstdint>
#include <initializer_list>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "video/palentry.h"

class FFont;
class FNativePalette;
struct FRemapTable;
class FTexture;

// Tags of the drawing calls.
enum EDrawTag : uint32_t
{
	DTA_DestWidth = 1,     // int: width of the drawn texture in pixels
	DTA_DestHeight,        // int
	DTA_Alpha,             // double: opacity, clamped to 1
	DTA_ColorOverlay,      // uint32 ARGB: blended over the texture by its alpha byte
	DTA_Masked,            // bool: transparent pixels stay transparent; default true
	DTA_VirtualWidth,      // int: draw in a virtual screen of this width ...
	DTA_VirtualHeight,     // int: ... and this height
	DTA_KeepRatio,         // int 1: the virtual screen keeps the aspect ratio
	DTA_CleanNoMove,       // bool: scaled by CleanXfac/CleanYfac, position unscaled
};

// One tag and its value. Every value a tag takes (ints, 32-bit colours,
// bools, opacities) is exact in a double.
struct FDrawTag
{
	FDrawTag(EDrawTag tag, int value) : Tag(tag), Value(value) {}
	FDrawTag(EDrawTag tag, uint32_t value) : Tag(tag), Value(value) {}
	FDrawTag(EDrawTag tag, bool value) : Tag(tag), Value(value ? 1 : 0) {}
	FDrawTag(EDrawTag tag, double value) : Tag(tag), Value(value) {}

	EDrawTag Tag;
	double Value;
};

enum EDrawCallKind
{
	DRAWCALL_Text,
	DRAWCALL_Char,
	DRAWCALL_Texture,
	DRAWCALL_Clear,
	DRAWCALL_Dim,
};

// A recorded drawing call; the fields its kind does not use stay zero.
struct FDrawCall
{
	EDrawCallKind Kind = DRAWCALL_Text;
	FFont *Font = nullptr;
	FTexture *Texture = nullptr;
	int Color = 0;          // colour range of text; palette index of Clear
	double X = 0, Y = 0;
	FString Text;
	int Character = 0;
	// Clear: left, top, right, bottom. Dim: x, y, width, height.
	int Rect[4] = {0, 0, 0, 0};
	uint32_t RGB = 0;       // Clear: the true colour
	PalEntry DimColor = {0, 0, 0, 0};
	float DimAmount = 0;
	TArray<FDrawTag> Tags;

	bool HasTag(EDrawTag tag) const;
	// The value of the tag, or def when the call does not carry it.
	double TagValue(EDrawTag tag, double def = 0) const;
};

template<> struct IsRelocatable<FDrawCall> : std::true_type {};

class DCanvas : public DObject
{
	DECLARE_CLASS(DCanvas, DObject)
public:
	DCanvas() = default;
	DCanvas(int width, int height) : Width(width), Height(height) {}

	int GetWidth() const { return Width; }
	int GetHeight() const { return Height; }

	// Fills a rectangle with a palette index, or with the colour where the
	// canvas holds true colour.
	void Clear(int left, int top, int right, int bottom, int palcolor, uint32_t color);
	// Blends a rectangle towards a colour by amount.
	void Dim(PalEntry color, float amount, int x0, int y0, int w, int h);
	// Text in a colour range, honouring colour escapes.
	void DrawText(FFont *font, int normalcolor, double x, double y, const char *string,
	    std::initializer_list<FDrawTag> tags = {});
	void DrawChar(FFont *font, int normalcolor, double x, double y, int character,
	    std::initializer_list<FDrawTag> tags = {});
	void DrawTexture(FTexture *img, double x, double y, std::initializer_list<FDrawTag> tags = {});

	// Every call since the last ClearDrawCalls, oldest first.
	TArray<FDrawCall> DrawCalls;
	void ClearDrawCalls() { DrawCalls.Clear(); }

protected:
	int Width = 0;
	int Height = 0;

private:
	FDrawCall &Record(EDrawCallKind kind, std::initializer_list<FDrawTag> tags);
};

// A collected object and a root of the collector.
class DFrameBuffer : public DCanvas
{
	DECLARE_CLASS(DFrameBuffer, DCanvas)
public:
	DFrameBuffer() = default;
	DFrameBuffer(int width, int height) : DCanvas(width, height) {}

	void Lock() { Locked = true; }
	void Unlock() { Locked = false; }
	bool IsLocked() const { return Locked; }
	// Presents the frame and unlocks the buffer.
	void Update();
	// Pages of the swap chain: every page needs a border repainted once.
	int GetPageCount() const { return PageCount; }
	// Starts the frame's 2D drawing; true only when 2D is drawn in
	// hardware, which this frame buffer does not do.
	bool Begin2D(bool copy3d);
	// The screen flash: a colour and its strength 0 to 256.
	virtual void SetFlash(PalEntry rgb, int amount);
	virtual void SetGamma(float gamma);
	// The display's own copy of a translation; none here.
	virtual FNativePalette *CreatePalette(FRemapTable *) { return nullptr; }

	// Set by a frame buffer that draws 2D in hardware.
	bool Accel2D = false;
	int PageCount = 1;
	// Frames presented so far.
	int FramesPresented = 0;

private:
	bool Locked = false;
};

extern DFrameBuffer *screen;

// The size of the display in pixels.
extern int DisplayWidth;
extern int DisplayHeight;
// The factors of the clean scaling: the largest whole multiples of 320x200
// that fit the display, at least 1.
extern int CleanXfac;
extern int CleanYfac;

// Pages whose top border must still be repainted (under the notify lines
// and the chat line).
extern int BorderTopRefresh;
// Requests a repaint of the border around a reduced 3D view.
void V_SetBorderNeedRefresh();
// The count of such requests so far.
extern int BorderNeedRefresh;

// Scale of the interface: 0 for the clean scaling, else the factor.
EXTERN_CVAR(Int, uiscale)
