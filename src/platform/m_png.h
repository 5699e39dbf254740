#pragma once
// PNG files at the level of chunks: writing screenshots, savegame pictures
// and placeholders; verifying a file into a chunk directory and decoding its
// image data for PNG textures and savegame pictures.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "core/zliberror.h"

class FileReader;
class FileWriter;
struct PalEntry;

// The layout of a screenshot buffer: palette indices, red-green-blue
// triples, or blue-green-red plus an ignored fourth byte.
enum ESSType
{
	SS_PAL,
	SS_RGB,
	SS_BGRA
};

// A chunk type as its four bytes lie in the file, read as a little-endian
// number, so that it compares with the bytes without swapping.
// The eight bytes every PNG file starts with.
inline constexpr uint8_t PNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

constexpr uint32_t PNGChunkId(char a, char b, char c, char d)
{
	return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// A verified PNG file: the directory of its chunks before IEND and the text
// of every tEXt chunk.
struct PNGHandle
{
	struct Chunk
	{
		uint32_t Id;      // the four type bytes as stored
		uint32_t Offset;  // where the chunk's data begins in the file
		uint32_t Size;    // length of the data
	};

	explicit PNGHandle(FileReader *file, bool takereader = false);
	~PNGHandle();
	PNGHandle(const PNGHandle &) = delete;
	PNGHandle &operator=(const PNGHandle &) = delete;

	FileReader *Reader;
	TArray<Chunk> Chunks;
	// Keyword, zero, text, zero; each owned by the handle (array delete).
	TArray<char *> TextChunks;
	// The index after the chunk found last.
	unsigned ChunkCursor = 0;
	bool OwnsReader;
};

// Writing. Each returns true when every write succeeded.

// Signature, IHDR, gAMA, for a paletted buffer PLTE, then the image data.
// No IEND: the caller may append chunks first.
bool M_CreatePNG(FileWriter *file, const uint8_t *buffer, const PalEntry *pal, ESSType color_type, int width,
    int height, int pitch);
// A 1x1 grey picture without IEND: 55 bytes.
bool M_CreateDummyPNG(FileWriter *file);
bool M_AppendPNGChunk(FileWriter *file, uint32_t chunkID, const uint8_t *chunkData, uint32_t len);
bool M_AppendPNGText(FileWriter *file, const char *keyword, const char *text);
bool M_FinishPNG(FileWriter *file);
// Compresses the rows into IDAT chunks. False as well for a row longer than
// the writer's row buffer holds.
bool M_SaveBitmap(const uint8_t *from, ESSType color_type, int width, int height, int pitch, FileWriter *file);

// Reading. Nothing here prints.

// A new handle, or null when the file is no PNG or its chunks are damaged.
// With takereader the reader is passed on: the handle deletes it, or, when
// null is returned, it is deleted at once.
PNGHandle *M_VerifyPNG(FileReader *file, bool takereader = false);
// Reads from the stream, which stays the caller's.
PNGHandle *M_VerifyPNG(FILE *file);
void M_FreePNG(PNGHandle *png);

// The data length of the first (or the next) chunk of the type, with the
// reader at its data; 0 when there is none.
unsigned int M_FindPNGChunk(PNGHandle *png, uint32_t chunkID);
unsigned int M_NextPNGChunk(PNGHandle *png, uint32_t chunkID);

// The text of the first tEXt chunk with the keyword as a new array (array
// delete), or null.
char *M_GetPNGText(PNGHandle *png, const char *keyword);
// The same into the caller's buffer, cut to fit and always terminated;
// whether the keyword was found.
bool M_GetPNGText(PNGHandle *png, const char *keyword, char *buffer, size_t buffsize);

// Decodes the image data that starts at the reader's position (the data of
// the first IDAT chunk, idatlen bytes long) into one byte per sample: for
// depths below 8 one byte per pixel, grey scaled to 0-255, palette indices
// as they are.
bool M_ReadIDAT(FileReader *file, uint8_t *buffer, int width, int height, int pitch, uint8_t bitdepth,
    uint8_t colortype, uint8_t interlace, unsigned int idatlen);

// The deflate level of written image data, 0 to 9.
EXTERN_CVAR(Int, png_level)
// The gamma stored in written files; 0 stands for the display gamma.
EXTERN_CVAR(Float, png_gamma)
