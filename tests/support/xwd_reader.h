#pragma once
// Reads the window dumps of xwd: ZPixmap images of 24 or 32 bits per pixel
// in either byte order, as 0xRRGGBB values.

#include <cstdint>
#include <string>
#include <vector>

struct FXwdImage
{
	int Width = 0;
	int Height = 0;
	std::vector<uint32_t> Pixels; // row by row

	uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// False, with the reason in error, when the dump is not such an image.
bool ReadXwd(const std::vector<uint8_t> &data, FXwdImage &image, std::string &error);
