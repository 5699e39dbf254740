#pragma once
// The frame buffer's own copies of palettes and textures. A frame buffer that
// draws 8-bit surfaces in software keeps none; the interface stays for
// displays that would.

struct FRemapTable;

class FNativePalette
{
public:
	virtual ~FNativePalette() = default;
	// The table it mirrors changed; false when the copy could not follow.
	virtual bool Update() = 0;
};

class FNativeTexture
{
public:
	virtual ~FNativeTexture() = default;
	virtual bool Update() = 0;
	virtual bool CheckWrapping(bool) { return true; }
};
