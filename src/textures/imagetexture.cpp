/*
 * Image textures decode lazily. GetColumn and GetPixels call MakeTexture whenever Pixels is empty,
 * spans are built only when asked for, and DropSpans frees them, which the destructor also does.
 */
#include "textures/imagetexture.h"

FImageTexture::~FImageTexture()
{
	DropSpans();
}

const uint8_t *FImageTexture::GetColumn(unsigned int column, const Span **spans_out)
{
	if (Pixels == nullptr)
		MakeTexture();
	column = WrapColumn(column);
	if (spans_out != nullptr)
	{
		if (Spans == nullptr)
			Spans = CreateSpans(Pixels.get());
		*spans_out = Spans[column];
	}
	return Pixels.get() + column * Height;
}

const uint8_t *FImageTexture::GetPixels()
{
	if (Pixels == nullptr)
		MakeTexture();
	return Pixels.get();
}

void FImageTexture::DropSpans()
{
	if (Spans != nullptr)
		FreeSpans(Spans);
	Spans = nullptr;
}
