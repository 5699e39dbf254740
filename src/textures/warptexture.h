#pragma once
// Warped textures: liquids whose pixels ripple with the frame time, made
// from the texture they replace in the registry.

#include <cstdint>

#include "textures/textures.h"

class FWarpTexture : public FTexture
{
public:
	// Takes ownership of the source. The registry's replacement gives this
	// texture the source's name, use type and id.
	FWarpTexture(FTexture *source, int warptype);
	~FWarpTexture() override;

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override;
	int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate = 0, FCopyInfo *inf = nullptr) override;
	int GetSourceLump() override;
	FTexture *GetRedirect(bool wantwarped) override;
	void Unload() override;
	bool CheckModified() override;

	void SetSpeed(float speed) { Speed = speed; }
	float GetSpeed() const { return Speed; }
	// Phase steps per column and row, stretched for sizes that are not
	// powers of two so that the wave still closes over the texture.
	void SetupMultipliers(int width, int height);
	FTexture *GetSourceTexture() const { return SourceTexture; }

	uint32_t GeneratedTime = 0;
	int XMultiplier = 128;
	int YMultiplier = 128;

protected:
	virtual void MakeTexture(uint32_t time);

private:
	void Regenerate();
	void DropPixels();

	float Speed = 1.0f;
	FTexture *SourceTexture; // owned
	uint8_t *Pixels = nullptr; // new[], owned
	Span **Spans = nullptr;    // owned
};

// Fills dest (width x height, column-major) with the warped source for the
// millisecond time. Kinds other than 1 and 2 copy the source.
void WarpBuffer(uint8_t *dest, const uint8_t *source, int width, int height, int xmul, int ymul, uint32_t time,
	float speed, int warptype);

// The smallest power of two not below v (v >= 1).
int NextPo2(int v);
