#pragma once
// True-colour bitmaps: 32-bit blue, green, red, alpha pixels with a clip
// rectangle, filled from true-colour or paletted sources with orientation,
// clipping, a colour transform and a blend operation.

#include <cstdint>

#include "core/palentry.h"

struct FClipRect
{
	int X, Y, Width, Height;

	// Keeps the overlap with the rectangle; true when it is not empty.
	bool Intersect(int ix, int iy, int iw, int ih);
};

// Source formats of true-colour rows.
enum ColorType
{
	CF_RGB,
	CF_RGBT,
	CF_RGBA,
	CF_IA,
	CF_CMYK,
	CF_BGR,
	CF_BGRA,
	CF_I16,
	CF_RGB555,
	CF_PalEntry,
	CF_NumFormats,
};

// Blend operations.
enum EBlend
{
	BLEND_Copy,
	BLEND_Blend,
	BLEND_Add,
	BLEND_Subtract,
	BLEND_ReverseSubtract,
	BLEND_Modulate,
	BLEND_CopyAlpha,
	BLEND_CopyNewAlpha,
	BLEND_Overlay,
	BLEND_Overwrite,
	BLEND_NumOps,
};

// Colour transforms besides the numbered ones: 1 ice, 2..32 desaturation,
// 33 and up a special colormap's gradient.
enum
{
	BLEND_ICEMAP = 1,
	BLEND_DESATURATE1 = 2,
	BLEND_SPECIALCOLORMAP1 = 33,
	BLEND_MODULATE = -1,
	BLEND_OVERLAY = -2,
};

struct FCopyInfo
{
	int Op;
	int Blend;
	int BlendArgs[4];
	int Alpha;          // 16.16
	int InverseAlpha;   // 16.16
};

class FBitmap
{
public:
	FBitmap();
	// Over a caller's pixels, which stay as they are.
	FBitmap(uint8_t *buffer, int pitch, int width, int height);
	virtual ~FBitmap();
	FBitmap(const FBitmap &) = delete;
	FBitmap &operator=(const FBitmap &) = delete;

	// Zero-filled pixels of an empty bitmap.
	bool Allocate(int width, int height);

	virtual void CopyPixelDataRGB(int originx, int originy, const uint8_t *patch, int srcwidth, int srcheight,
	    int step_x, int step_y, int rotate, int ct, FCopyInfo *inf = nullptr, int r = 0, int g = 0, int b = 0);
	virtual void CopyPixelData(int originx, int originy, const uint8_t *patch, int srcwidth, int srcheight,
	    int step_x, int step_y, int rotate, const PalEntry *palette, FCopyInfo *inf = nullptr);

	// Clears the pixels inside Clip.
	void Zero();

	uint8_t *GetPixels() const { return Pixels; }
	int GetWidth() const { return Width; }
	int GetHeight() const { return Height; }
	int GetPitch() const { return Pitch; }

	FClipRect Clip = {0, 0, 0, 0};

protected:
	uint8_t *Pixels = nullptr;
	int Width = 0;
	int Height = 0;
	int Pitch = 0;
	bool OwnsPixels = false;
};

// Orients the source and clips it; false when nothing is left.
bool ClipCopyPixelRect(const FClipRect *cr, int &originx, int &originy, const uint8_t *&patch, int &srcwidth,
    int &srcheight, int &step_x, int &step_y, int rotate);

using CopyFunc = void (*)(uint8_t *pout, const uint8_t *pin, int count, int step, FCopyInfo *inf, uint8_t r,
    uint8_t g, uint8_t b);
using CopyPalettedFunc = void (*)(uint8_t *buffer, const uint8_t *patch, int srcwidth, int srcheight, int Pitch,
    int step_x, int step_y, int rotate, const PalEntry *palette, FCopyInfo *inf);

extern const CopyFunc RowCopiers[BLEND_NumOps][CF_NumFormats];
extern const CopyPalettedFunc PalettedCopiers[BLEND_NumOps];
