// Camera textures. The canvas is made on first use and dropped on unload, so
// a camera nobody looks at holds no drawing memory.

#include "textures/canvastexture.h"

#include <cstring>

#include "objects/dobjgc.h"
#include "video/v_video.h"

FCanvasTexture::FCanvasTexture(const char *name, int width, int height) : FTexture(nullptr, -1)
{
	Name = name;
	Width = uint16_t(width);
	Height = uint16_t(height);
	CalcBitSize();
	UseType = TEXUSE_Wall;
	Masked = false;
	HasCanvas = true;
	DummySpans[0] = {0, uint16_t(height)};
	DummySpans[1] = {0, 0};
}

FCanvasTexture::~FCanvasTexture()
{
	Unload();
}

void FCanvasTexture::MakeTexture()
{
	Canvas = new DSimpleCanvas(Width, Height);
	Canvas->Lock();
	GC::AddSoftRoot(Canvas);

	const size_t size = size_t(Width) * Height;
	if (Width == Height && Canvas->GetPitch() == Width)
	{
		Pixels = Canvas->GetBuffer();
		OwnsPixels = false;
	}
	else
	{
		Pixels = new uint8_t[size];
		OwnsPixels = true;
	}
	// An undrawn camera shows two tones; an odd last byte takes the second.
	memset(Pixels, 0, size / 2);
	memset(Pixels + size / 2, 255, size - size / 2);
}

const uint8_t *FCanvasTexture::GetColumn(unsigned int column, const Span **spans_out)
{
	NeedsUpdate = true;
	if (Canvas == nullptr)
		MakeTexture();
	column = WrapColumn(column);
	if (spans_out != nullptr)
		*spans_out = DummySpans;
	return Pixels + size_t(column) * Height;
}

const uint8_t *FCanvasTexture::GetPixels()
{
	NeedsUpdate = true;
	if (Canvas == nullptr)
		MakeTexture();
	return Pixels;
}

bool FCanvasTexture::CheckModified()
{
	const bool modified = DidUpdate;
	DidUpdate = false;
	return modified;
}

void FCanvasTexture::Unload()
{
	if (OwnsPixels)
		delete[] Pixels;
	Pixels = nullptr;
	OwnsPixels = false;
	if (Canvas != nullptr)
	{
		GC::DelSoftRoot(Canvas);
		Canvas->Destroy();
		Canvas = nullptr;
	}
}
