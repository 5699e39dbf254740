// Warp textures: two wave distortions over a wrapped source, remade once per
// rendered frame.

#include "textures/warptexture.h"

#include <cassert>
#include <cstring>

#include "video/mediaimports.h"

namespace
{

// The phase wraps in 32 bits and is shifted as an unsigned number.
int Sine(uint32_t phase)
{
	// The table has 2048 entries and the two low bits of the phase are dropped, so the wave
	// repeats every 8192 phase units.
	return TexMan.SineTable[(phase >> 2) & 2047];
}

// Keeps the result in 0 .. size-1 for negative values too, where % alone would give a negative
// index: Wrap(-3, 8) is -3 + 8 = 5. size must be positive.
int Wrap(int value, int size)
{
	int wrapped = value % size;
	return wrapped < 0 ? wrapped + size : wrapped;
}

// Two passes over column-major buffers: each row is shifted sideways by an amount from its row's
// phase, writing dest from source, then each column of dest is rotated in place by an amount from
// its column's phase. The row phase uses the time scaled by speed*32/28: at speed 1 a time of 2800
// gives 3200.
void WarpWaves(uint8_t *dest, const uint8_t *source, int width, int height, int xmul, int ymul, uint32_t time,
	float speed)
{
	const uint32_t timebase = uint32_t(int64_t(double(time) * speed * 32 / 28));
	for (int y = 0; y < height; y++)
	{
		const int xt = Wrap(Sine(timebase + uint32_t(ymul) * uint32_t(y)) >> 11, width);
		for (int x = 0; x < width; x++)
			dest[x * height + y] = source[((x + xt) % width) * height + y];
	}

	// Heights fit 16 bits: one column always fits without allocating.
	uint8_t column[65536];
	for (int x = 0; x < width; x++)
	{
		const int yt = Wrap(Sine(time + uint32_t(xmul) * uint32_t(x + 17)) >> 11, height);
		uint8_t *col = dest + x * height;
		// The column is copied out first because the rotation reads and writes the same column of
		// dest.
		memcpy(column, col, size_t(height));
		for (int y = 0; y < height; y++)
			col[y] = column[size_t((y + yt) % height)];
	}
}

// One pass straight from source: each pixel is moved by two column-driven and two row-driven sines
// at 3, 4 and 5 times the scaled time, with distinct constant phase offsets.
void WarpRipples(uint8_t *dest, const uint8_t *source, int width, int height, int xmul, int ymul, uint32_t time,
	float speed)
{
	const uint32_t t = uint32_t(int64_t(double(time) * speed * 40 / 28));
	for (int x = 0; x < width; x++)
	{
		const int d = Sine(4 * t + uint32_t(xmul) * uint32_t(x) + 300) >> 13;
		const int b = Sine(4 * t + uint32_t(xmul) * uint32_t(x) + 1200) >> 13;
		for (int y = 0; y < height; y++)
		{
			const int a = Sine(3 * t + 700 + uint32_t(ymul) * uint32_t(y)) >> 13;
			const int c = Sine(5 * t + 900 + uint32_t(ymul) * uint32_t(y)) >> 13;
			const int sx = (x + 128 + c + d) % width;
			const int sy = (y + 128 + a + b) % height;
			dest[x * height + y] = source[sx * height + sy];
		}
	}
}

} // namespace

// Doubles from 1 until it reaches v: 48 goes 1, 2, ..., 32, 64 and gives 64; a power of two gives
// itself.
int NextPo2(int v)
{
	assert(v >= 1);
	int p = 1;
	while (p < v)
		p <<= 1;
	return p;
}

void WarpBuffer(uint8_t *dest, const uint8_t *source, int width, int height, int xmul, int ymul, uint32_t time,
	float speed, int warptype)
{
	if (width <= 0 || height <= 0)
		return;
	if (warptype == 1)
		WarpWaves(dest, source, width, height, xmul, ymul, time, speed);
	else if (warptype == 2)
		WarpRipples(dest, source, width, height, xmul, ymul, time, speed);
	else
		memcpy(dest, source, size_t(width) * size_t(height));
}

FWarpTexture::FWarpTexture(FTexture *source, int warptype) : FTexture(nullptr, -1), SourceTexture(source)
{
	CopySize(source);
	NoDecals = source->NoDecals;
	Rotations = source->Rotations;
	WarpKind = warptype;
	SetupMultipliers(128, 128);
}

FWarpTexture::~FWarpTexture()
{
	DropPixels();
	SourceTexture->Unload();
	delete SourceTexture;
}

// Keeps the given steps for power-of-two sizes and scales them by NextPo2(size)/size otherwise: a
// width of 48 with 128 gives 64/48*128, truncated to 170. A size of 0 keeps the given step.
void FWarpTexture::SetupMultipliers(int width, int height)
{
	XMultiplier = width;
	YMultiplier = height;
	if (Width != 0 && Width != NextPo2(Width))
		XMultiplier = int(double(NextPo2(Width)) / Width * width);
	if (Height != 0 && Height != NextPo2(Height))
		YMultiplier = int(double(NextPo2(Height)) / Height * height);
}

void FWarpTexture::DropPixels()
{
	delete[] Pixels;
	Pixels = nullptr;
	if (Spans != nullptr)
		FreeSpans(Spans);
	Spans = nullptr;
}

// Remakes the pixels at most once per frame time: on first use and whenever the renderer's frame
// time has moved on.
void FWarpTexture::Regenerate()
{
	if (Pixels == nullptr || GeneratedTime != *MediaImports.r_FrameTime)
		MakeTexture(*MediaImports.r_FrameTime);
}

// The pixel buffer is allocated once and reused; the spans are always dropped because they
// describe the old pixels, and GetColumn rebuilds them on demand. A source without pixels gives an
// all-zero texture.
void FWarpTexture::MakeTexture(uint32_t time)
{
	const uint8_t *source = SourceTexture->GetPixels();
	if (Pixels == nullptr)
		Pixels = new uint8_t[size_t(Width) * Height];
	if (Spans != nullptr)
		FreeSpans(Spans);
	Spans = nullptr;
	GeneratedTime = time;
	if (source == nullptr)
	{
		memset(Pixels, 0, size_t(Width) * Height);
		return;
	}
	WarpBuffer(Pixels, source, Width, Height, XMultiplier, YMultiplier, time, Speed, WarpKind);
}

// Regenerates first so the column and its spans belong to the current frame. Spans are built only
// when a caller asks for them; columns lie Height bytes apart.
const uint8_t *FWarpTexture::GetColumn(unsigned int column, const Span **spans_out)
{
	Regenerate();
	column = WrapColumn(column);
	if (spans_out != nullptr)
	{
		if (Spans == nullptr)
			Spans = CreateSpans(Pixels);
		*spans_out = Spans[column];
	}
	return Pixels + size_t(column) * Height;
}

const uint8_t *FWarpTexture::GetPixels()
{
	Regenerate();
	return Pixels;
}

int FWarpTexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	return SourceTexture->CopyTrueColorPixels(bmp, x, y, rotate, inf);
}

int FWarpTexture::GetSourceLump()
{
	return SourceTexture->GetSourceLump();
}

FTexture *FWarpTexture::GetRedirect(bool wantwarped)
{
	return wantwarped ? this : SourceTexture->GetRedirect(false);
}

void FWarpTexture::Unload()
{
	DropPixels();
	SourceTexture->Unload();
}

// True whenever the current frame time has not been generated yet, so users rebuild their copy
// once a frame.
bool FWarpTexture::CheckModified()
{
	return *MediaImports.r_FrameTime != GeneratedTime;
}
