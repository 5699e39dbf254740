#pragma once
// Byte streams. Every parser reads through FileReaderBase, so that a window
// of a disk file, a lump and a block of memory are all read alike; every file
// the engine writes goes through FileWriter.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/tarray.h"

class FileReaderBase
{
public:
	virtual ~FileReaderBase() = default;
	// Returns the number of bytes delivered; fewer than len at the end.
	virtual long Read(void *buffer, long len) = 0;

	// On-disk records are little-endian. Each extraction reads exactly the
	// size of its value; bytes the source cannot deliver read as zero.
	FileReaderBase &operator>>(uint8_t &v) { v = ReadLittle<uint8_t>(); return *this; }
	FileReaderBase &operator>>(int8_t &v) { v = ReadLittle<int8_t>(); return *this; }
	FileReaderBase &operator>>(uint16_t &v) { v = ReadLittle<uint16_t>(); return *this; }
	FileReaderBase &operator>>(int16_t &v) { v = ReadLittle<int16_t>(); return *this; }
	FileReaderBase &operator>>(uint32_t &v) { v = ReadLittle<uint32_t>(); return *this; }
	FileReaderBase &operator>>(int32_t &v) { v = ReadLittle<int32_t>(); return *this; }

private:
	template<class T> T ReadLittle()
	{
		uint8_t bytes[sizeof(T)] = {};
		Read(bytes, sizeof(T));
		uint32_t value = 0;
		for (size_t i = sizeof(T); i-- > 0;)
			value = (value << 8) | bytes[i];
		return static_cast<T>(value);
	}
};

// A window of a stdio stream. Position is absolute in the stream, so several
// readers can share one stream (the lumps of one archive); Read trusts the
// stream to stand at Position, so whoever interleaves readers seeks first.
class FileReader : public FileReaderBase
{
public:
	FileReader();
	// Raises "Could not open %s" when the file cannot be opened.
	explicit FileReader(const char *filename);
	// The whole stream; the caller keeps owning it.
	explicit FileReader(FILE *file);
	// A window of length bytes from the stream's current position; the
	// reader takes the stream over.
	FileReader(FILE *file, long length);
	// A window of length bytes over the other reader's stream, from that
	// stream's current position; the stream stays the other reader's.
	FileReader(FileReader &other, long length);
	~FileReader() override;

	FileReader(const FileReader &) = delete;
	FileReader &operator=(const FileReader &) = delete;

	// False when the file cannot be opened; raises nothing.
	bool Open(const char *filename);

	long Read(void *buffer, long len) override;
	virtual long Tell() const;
	// 0 on success, -1 when the stream cannot seek there.
	virtual int Seek(long offset, int origin);
	// One line, newline kept, at most len - 1 bytes; null at the end.
	virtual char *Gets(char *strbuf, int len);
	// The first byte of a memory reader's data; null for a stream.
	virtual const char *GetBuffer() { return nullptr; }

	long ResetFilePtr();
	long GetWindowLength() const { return WindowLength; }

protected:
	long CalcFileLen() const;
	// The line reader of the memory readers, over their bytes.
	char *GetsFromBuffer(const char *bufptr, char *strbuf, int len);

	FILE *Handle;
	long WindowLength;
	long WindowStart;
	long Position;
	bool OwnsHandle;

private:
	void Close();
	// How many of len bytes the window still holds at Position.
	long CountLeftInWindow(long len) const;
};

// A window over a buffer the caller owns and keeps alive.
class MemoryReader : public FileReader
{
public:
	MemoryReader(const char *buffer, long length);

	long Read(void *buffer, long len) override;
	long Tell() const override;
	int Seek(long offset, int origin) override;
	char *Gets(char *strbuf, int len) override;
	const char *GetBuffer() override { return Data; }

protected:
	const char *Data;
};

// A reader that owns its bytes. A producer may build the data in place
// through GetByteArray and then call SyncLength.
class MemoryArrayReader : public FileReader
{
public:
	MemoryArrayReader(const char *buffer, long length);

	long Read(void *buffer, long len) override;
	long Tell() const override;
	int Seek(long offset, int origin) override;
	char *Gets(char *strbuf, int len) override;
	const char *GetBuffer() override { return reinterpret_cast<const char *>(Bytes.Data()); }

	TArray<uint8_t> &GetByteArray() { return Bytes; }
	void SyncLength() { WindowLength = static_cast<long>(Bytes.Size()); }

protected:
	TArray<uint8_t> Bytes;
};

class FileWriter
{
public:
	virtual ~FileWriter();
	FileWriter(const FileWriter &) = delete;
	FileWriter &operator=(const FileWriter &) = delete;

	// Null when the file cannot be created.
	static FileWriter *Open(const char *filename);

	// Returns how many bytes were taken.
	virtual size_t Write(const void *buffer, size_t len);
	// Writes the formatted text without its terminating NUL.
	size_t Printf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

protected:
	explicit FileWriter(FILE *file = nullptr) : Handle(file) {}
	bool OpenDirect(const char *filename);

	FILE *Handle;
};

// Collects everything written in memory; the owner takes the bytes.
class BufferWriter : public FileWriter
{
public:
	BufferWriter() = default;

	size_t Write(const void *buffer, size_t len) override;
	TArray<uint8_t> *GetBuffer() { return &Bytes; }

protected:
	TArray<uint8_t> Bytes;
};
