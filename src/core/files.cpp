// Stream and memory readers, and the file and memory writers.

#include "core/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "core/fstring.h"
#include "core/i_error.h"
#include "core/streamtally.h"

namespace
{
// Seek and read rules shared by the two memory readers: the position is
// clamped into the data and never leaves it.
long MemorySeek(long position, long length, long offset, int origin)
{
	if (origin == SEEK_CUR)
		offset += position;
	else if (origin == SEEK_END)
		offset += length;
	return std::clamp(offset, 0L, length);
}

long MemoryRead(const void *data, long &position, long length, void *buffer, long len)
{
	long count = std::clamp(length - position, 0L, std::max(len, 0L));
	if (count > 0)
	{
		memcpy(buffer, static_cast<const char *>(data) + position, count);
		position += count;
	}
	return count;
}
}

//==========================================================================
//
// FileReader
//
//==========================================================================

FileReader::FileReader()
	: Handle(nullptr), WindowLength(0), WindowStart(0), Position(0), OwnsHandle(false)
{
}

FileReader::FileReader(const char *filename)
	: FileReader()
{
	if (!Open(filename))
	{
		I_Error("Could not open %s", filename);
	}
}

FileReader::FileReader(FILE *file)
	: Handle(file), WindowLength(0), WindowStart(0), Position(0), OwnsHandle(false)
{
	WindowLength = CalcFileLen();
}

FileReader::FileReader(FILE *file, long length)
	: Handle(file), WindowLength(length), WindowStart(ftell(file)), Position(0), OwnsHandle(true)
{
	Position = WindowStart;
}

FileReader::FileReader(FileReader &other, long length)
	: Handle(other.Handle), WindowLength(length), WindowStart(0), Position(0), OwnsHandle(false)
{
	WindowStart = Position = ResetFilePtr();
}

FileReader::~FileReader()
{
	Close();
}

void FileReader::Close()
{
	if (OwnsHandle && Handle != nullptr)
	{
		fclose(Handle);
	}
	Handle = nullptr;
	OwnsHandle = false;
}

bool FileReader::Open(const char *filename)
{
	FILE *file = fopen(filename, "rb");
	if (file == nullptr)
		return false;
	// A folder opens for reading too, but reads nothing and reports the
	// largest length there is, which a caller would try to allocate.
	struct stat info;
	if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode))
	{
		fclose(file);
		errno = EISDIR;
		return false;
	}

	// Re-opening must not leak the stream this reader held.
	Close();
	Handle = file;
	OwnsHandle = true;
	WindowStart = 0;
	Position = 0;
	WindowLength = CalcFileLen();
	return true;
}

long FileReader::CalcFileLen() const
{
	if (Handle == nullptr)
		return 0;
	fseek(Handle, 0, SEEK_END);
	long length = ftell(Handle);
	fseek(Handle, 0, SEEK_SET);
	return length;
}

long FileReader::ResetFilePtr()
{
	Position = Handle != nullptr ? ftell(Handle) : 0;
	return Position;
}

#ifdef THYRREL_TEST_HOOKS
FStreamTally StreamTally;
#endif

long FileReader::Tell() const
{
	return Position - WindowStart;
}

int FileReader::Seek(long offset, int origin)
{
	if (origin == SEEK_SET)
		offset += WindowStart;
	else if (origin == SEEK_CUR)
		offset += Position;
	else if (origin == SEEK_END)
		offset += WindowStart + WindowLength;

	// The target may lie outside the window (a caller may seek back in);
	// Read and Gets refuse to leave it.
	if (Handle == nullptr)
		return -1;
	// Format probes seek to where the stream already stands, lump after
	// lump; a real seek would cost a system call and throw the buffered
	// bytes away. The stream's own position decides, not this reader's:
	// the readers of one archive share the stream. A stream at its end
	// keeps the seek, which is what clears that state.
	if (offset < 0 || feof(Handle) || ferror(Handle) || ftell(Handle) != offset)
	{
		if (fseek(Handle, offset, SEEK_SET) != 0)
			return -1;
#ifdef THYRREL_TEST_HOOKS
		StreamTally.Seeks++;
#endif
	}
	Position = offset;
	return 0;
}

long FileReader::CountLeftInWindow(long len) const
{
	// Before the window lie other lumps of a shared stream; past its end,
	// the count would go negative.
	if (Position < WindowStart)
		return 0;
	return std::clamp(WindowStart + WindowLength - Position, 0L, len);
}

long FileReader::Read(void *buffer, long len)
{
	if (len <= 0 || Handle == nullptr)
		return 0;
	long count = CountLeftInWindow(len);
	if (count == 0)
		return 0;
#ifdef THYRREL_TEST_HOOKS
	if (Position == WindowStart)
		StreamTally.FirstByteReads.Push(WindowStart);
#endif
	count = static_cast<long>(fread(buffer, 1, count, Handle));
	Position += count;
	return count;
}

char *FileReader::Gets(char *strbuf, int len)
{
	if (len <= 0 || Handle == nullptr || CountLeftInWindow(1) == 0)
		return nullptr;

	long start = Position;
	char *line = fgets(strbuf, len, Handle);
	if (line == nullptr)
		return nullptr;

	Position = ftell(Handle);
	long windowEnd = WindowStart + WindowLength;
	if (Position > windowEnd)
	{
		// The stream went on past the window: keep only the window's part.
		strbuf[windowEnd - start] = '\0';
	}
	return line;
}

// Lines of memory-backed text: a NUL byte ends the line and is consumed, a
// carriage return is dropped and does not count against the room.
char *FileReader::GetsFromBuffer(const char *bufptr, char *strbuf, int len)
{
	if (len <= 1 || Position >= WindowLength)
		return nullptr;

	long room = len - 1;
	long stored = 0;
	while (Position < WindowLength)
	{
		char c = bufptr[Position++];
		if (c == '\0')
			break;
		if (c == '\r')
			continue;
		strbuf[stored++] = c;
		if (c == '\n' || stored == room)
			break;
	}
	if (stored == 0)
		return nullptr;
	strbuf[stored] = '\0';
	return strbuf;
}

//==========================================================================
//
// MemoryReader
//
//==========================================================================

MemoryReader::MemoryReader(const char *buffer, long length)
	: Data(buffer)
{
	WindowLength = length;
}

long MemoryReader::Tell() const
{
	return Position;
}

int MemoryReader::Seek(long offset, int origin)
{
	Position = MemorySeek(Position, WindowLength, offset, origin);
	return 0;
}

long MemoryReader::Read(void *buffer, long len)
{
	return MemoryRead(Data, Position, WindowLength, buffer, len);
}

char *MemoryReader::Gets(char *strbuf, int len)
{
	return GetsFromBuffer(Data, strbuf, len);
}

//==========================================================================
//
// MemoryArrayReader
//
//==========================================================================

MemoryArrayReader::MemoryArrayReader(const char *buffer, long length)
{
	if (length > 0)
	{
		Bytes.Resize(static_cast<unsigned>(length));
		memcpy(Bytes.Data(), buffer, length);
	}
	WindowLength = length > 0 ? length : 0;
}

long MemoryArrayReader::Tell() const
{
	return Position;
}

int MemoryArrayReader::Seek(long offset, int origin)
{
	Position = MemorySeek(Position, WindowLength, offset, origin);
	return 0;
}

long MemoryArrayReader::Read(void *buffer, long len)
{
	return MemoryRead(Bytes.Data(), Position, WindowLength, buffer, len);
}

char *MemoryArrayReader::Gets(char *strbuf, int len)
{
	return GetsFromBuffer(reinterpret_cast<const char *>(Bytes.Data()), strbuf, len);
}

//==========================================================================
//
// FileWriter
//
//==========================================================================

FileWriter::~FileWriter()
{
	if (Handle != nullptr)
	{
		fclose(Handle);
	}
}

bool FileWriter::OpenDirect(const char *filename)
{
	Handle = fopen(filename, "wb");
	return Handle != nullptr;
}

FileWriter *FileWriter::Open(const char *filename)
{
	FileWriter *writer = new FileWriter;
	if (!writer->OpenDirect(filename))
	{
		delete writer;
		return nullptr;
	}
	return writer;
}

size_t FileWriter::Write(const void *buffer, size_t len)
{
	if (Handle == nullptr)
		return 0;
	return fwrite(buffer, 1, len, Handle);
}

size_t FileWriter::Printf(const char *fmt, ...)
{
	FString text;
	va_list arglist;
	va_start(arglist, fmt);
	text.VFormat(fmt, arglist);
	va_end(arglist);
	return Write(text.GetChars(), text.Len());
}

size_t BufferWriter::Write(const void *buffer, size_t len)
{
	if (len > 0)
	{
		unsigned start = Bytes.Reserve(static_cast<unsigned>(len));
		memcpy(&Bytes[start], buffer, len);
	}
	return len;
}
