// Canvases: the list of all of them, lock counting, owned pixel memory and
// the gamma table.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/x86.h"
#include "video/v_video.h"

IMPLEMENT_CLASS(DCanvas, true, false)
IMPLEMENT_CLASS(DSimpleCanvas, false, false)

DCanvas *DCanvas::CanvasChain;

DCanvas::DCanvas(int width, int height) : Width(width), Height(height)
{
	Next = CanvasChain;
	CanvasChain = this;
}

DCanvas::~DCanvas()
{
	for (DCanvas **link = &CanvasChain; *link != nullptr; link = &(*link)->Next)
	{
		if (*link == this)
		{
			*link = Next;
			break;
		}
	}
}

bool DCanvas::IsValid()
{
	return false;
}

void DCanvas::GetScreenshotBuffer(const uint8_t *&buffer, int &pitch, ESSType &color_type)
{
	Lock(true);
	buffer = Buffer;
	pitch = Pitch;
	color_type = SS_PAL;
}

void DCanvas::ReleaseScreenshotBuffer()
{
	Unlock();
}

// A gamma that is not a finite positive number would give infinite or
// undefined entries, so every entry is kept to 0..255 before it is
// converted; any usable gamma gives the plain table.
void DCanvas::CalcGamma(float gamma, uint8_t gammalookup[256])
{
	const double invgamma = 1.0 / gamma;
	for (int i = 0; i < 256; i++)
	{
		double value = 255.0 * pow(i / 255.0, invgamma);
		if (!(value >= 0))
			value = 0;
		gammalookup[i] = uint8_t(int16_t(std::min(value, 255.0)));
	}
}

DSimpleCanvas::DSimpleCanvas(int width, int height) : DCanvas(width, height)
{
	MakeBuffer(width, height);
}

DSimpleCanvas::~DSimpleCanvas()
{
	delete[] MemBuffer;
}

void DSimpleCanvas::MakeBuffer(int width, int height)
{
	Width = width;
	Height = height;
	Pitch = width;
	if (width > 640)
	{
		// Rows that start on the same cache sets evict each other when
		// drawing runs down a column; a pad that is not a whole line
		// spreads them. The vendor whose caches suffer least gets a whole
		// line.
		const int line = CPU.DataL1LineSize() != 0 ? CPU.DataL1LineSize() : 32;
		Pitch += CPU.bIsAMD ? line : std::max(line - 8, 0);
	}
	MemBuffer = new uint8_t[size_t(Pitch) * size_t(std::max(height, 0))]();
}

void DSimpleCanvas::Resize(int width, int height)
{
	delete[] MemBuffer;
	MemBuffer = nullptr;
	MakeBuffer(width, height);
}

bool DSimpleCanvas::IsValid()
{
	return MemBuffer != nullptr;
}

bool DSimpleCanvas::Lock(bool)
{
	if (LockCount == 0)
		Buffer = MemBuffer;
	LockCount++;
	return false;
}

void DSimpleCanvas::Unlock()
{
	if (--LockCount <= 0)
	{
		LockCount = 0;
		Buffer = nullptr;
	}
}
