// Reading PNG files: the verification pass that builds the chunk directory
// and loads the text chunks, and lookups in that directory.

#include <algorithm>
#include <cstring>

#include "core/files.h"
#include "platform/m_png.h"

namespace
{

// The PNG standard's limit for a chunk length; more is a damaged file.
constexpr uint32_t PNG_MAX_CHUNK = 0x7FFFFFFF;
// A keyword is at most 79 characters and its zero.
constexpr size_t PNG_MAX_KEYWORD = 80;

uint32_t GetBig32(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t GetId(const uint8_t *p)
{
	return PNGChunkId(char(p[0]), char(p[1]), char(p[2]), char(p[3]));
}

// Walks the chunks after IHDR; false for a damaged file.
bool ReadChunkDirectory(PNGHandle *png)
{
	FileReader *file = png->Reader;
	const uint64_t filelen = uint64_t(std::max<long>(file->GetWindowLength(), 0));
	bool sawIDAT = false;
	// The chunk just passed: its data lies ahead, then its CRC.
	uint32_t skip = png->Chunks[0].Size;

	for (;;)
	{
		uint8_t head[8];
		if (file->Seek(long(skip) + 4, SEEK_CUR) != 0 || file->Read(head, 8) != 8)
			return false;
		uint32_t len = GetBig32(head);
		uint32_t id = GetId(head + 4);

		if (id == PNGChunkId('I', 'E', 'N', 'D'))
			return len == 0 && sawIDAT;

		uint64_t offset = uint64_t(file->Tell());
		// Nothing is read or allocated for a length the file cannot hold.
		if (len > PNG_MAX_CHUNK || offset + len + 4 > filelen)
			return false;
		png->Chunks.Push({id, uint32_t(offset), len});
		skip = len;

		if (id == PNGChunkId('I', 'D', 'A', 'T'))
		{
			sawIDAT = true;
		}
		else if (id == PNGChunkId('t', 'E', 'X', 't'))
		{
			char *text = new char[size_t(len) + 1];
			if (file->Read(text, long(len)) != long(len))
			{
				delete[] text;
				return false;
			}
			text[len] = '\0';
			png->TextChunks.Push(text);
			skip = 0;
		}
	}
}

} // namespace

PNGHandle::PNGHandle(FileReader *file, bool takereader) : Reader(file), OwnsReader(takereader)
{
}

PNGHandle::~PNGHandle()
{
	for (char *text : TextChunks)
		delete[] text;
	if (OwnsReader)
		delete Reader;
}

PNGHandle *M_VerifyPNG(FileReader *filer, bool takereader)
{
	uint8_t head[16];
	if (filer->Read(head, 16) != 16 || memcmp(head, PNGSignature, 8) != 0 ||
	    GetId(head + 12) != PNGChunkId('I', 'H', 'D', 'R'))
	{
		if (takereader)
			delete filer;
		return nullptr;
	}

	PNGHandle *png = new PNGHandle(filer, takereader);
	uint32_t ihdrlen = GetBig32(head + 8);
	if (ihdrlen <= PNG_MAX_CHUNK)
	{
		png->Chunks.Push({PNGChunkId('I', 'H', 'D', 'R'), 16, ihdrlen});
		if (filer->Seek(16, SEEK_SET) == 0 && ReadChunkDirectory(png))
			return png;
	}
	delete png;
	return nullptr;
}

PNGHandle *M_VerifyPNG(FILE *file)
{
	return M_VerifyPNG(new FileReader(file), true);
}

void M_FreePNG(PNGHandle *png)
{
	delete png;
}

unsigned int M_NextPNGChunk(PNGHandle *png, uint32_t id)
{
	for (; png->ChunkCursor < png->Chunks.Size(); ++png->ChunkCursor)
	{
		const PNGHandle::Chunk &chunk = png->Chunks[png->ChunkCursor];
		if (chunk.Id == id)
		{
			png->Reader->Seek(long(chunk.Offset), SEEK_SET);
			++png->ChunkCursor;
			return chunk.Size;
		}
	}
	return 0;
}

unsigned int M_FindPNGChunk(PNGHandle *png, uint32_t id)
{
	png->ChunkCursor = 0;
	return M_NextPNGChunk(png, id);
}

namespace
{

// The text after the keyword in the first matching chunk, or null.
const char *FindPNGText(PNGHandle *png, const char *keyword)
{
	for (const char *chunk : png->TextChunks)
	{
		// Equal up to the keyword's zero means the chunk's keyword ends
		// where this one does; the text follows that zero.
		if (strncmp(keyword, chunk, PNG_MAX_KEYWORD) == 0)
			return chunk + std::min(PNG_MAX_KEYWORD, strlen(keyword) + 1);
	}
	return nullptr;
}

} // namespace

char *M_GetPNGText(PNGHandle *png, const char *keyword)
{
	const char *text = FindPNGText(png, keyword);
	if (text == nullptr)
		return nullptr;
	size_t len = strlen(text) + 1;
	char *copy = new char[len];
	memcpy(copy, text, len);
	return copy;
}

bool M_GetPNGText(PNGHandle *png, const char *keyword, char *buffer, size_t buffsize)
{
	const char *text = FindPNGText(png, keyword);
	if (text == nullptr)
		return false;
	// Callers print the result as C text: it always ends in a zero.
	if (buffsize > 0)
	{
		size_t len = std::min(strlen(text), buffsize - 1);
		memcpy(buffer, text, len);
		buffer[len] = '\0';
	}
	return true;
}
