#pragma once
// The texture kinds that decode their whole picture on first use into one
// column-major buffer, with spans made from it on the first request.

#include <memory>

#include "textures/textures.h"

class FImageTexture : public FTexture
{
public:
	using FTexture::FTexture;
	~FImageTexture() override;

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override;
	// The spans stay: they only change when the picture does.
	void Unload() override { Pixels.reset(); }

protected:
	// Fills Pixels.
	virtual void MakeTexture() = 0;
	void DropSpans();

	std::unique_ptr<uint8_t[]> Pixels;

private:
	Span **Spans = nullptr; // owned
};
