// Whole-file helpers of the platform layer.

#include "platform/m_misc.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "core/cmdlib.h"
#include "core/m_alloc.h"
#include "core/i_error.h"

namespace
{

struct FileCloser
{
	void operator()(FILE *f) const { fclose(f); }
};

struct MallocFree
{
	void operator()(uint8_t *p) const { M_Free(p); }
};

// Opens the file and measures it; raises the error when either fails.
std::unique_ptr<FILE, FileCloser> OpenForReading(const char *name, size_t &size)
{
	std::unique_ptr<FILE, FileCloser> file(fopen(name, "rb"));
	struct stat info;
	// Only a regular file has a size to read; a folder or a device does not.
	if (file == nullptr || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
		I_Error("Couldn't read file %s", name);
	size = size_t(info.st_size);
	return file;
}

void ReadAll(FILE *file, uint8_t *data, size_t size, const char *name)
{
	if (fread(data, 1, size, file) != size)
		I_Error("Couldn't read file %s", name);
}

} // namespace

size_t M_ReadFile(const char *name, uint8_t **buffer)
{
	size_t size;
	auto file = OpenForReading(name, size);
	std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
	ReadAll(file.get(), data.get(), size, name);
	*buffer = data.release();
	return size;
}

size_t M_ReadFileMalloc(const char *name, uint8_t **buffer)
{
	size_t size;
	auto file = OpenForReading(name, size);
	// M_Malloc of 0 bytes may give null, which a caller takes for failure.
	std::unique_ptr<uint8_t, MallocFree> data(static_cast<uint8_t *>(M_Malloc(size > 0 ? size : 1)));
	ReadAll(file.get(), data.get(), size, name);
	*buffer = data.release();
	return size;
}

bool M_WriteFile(const char *name, const void *source, int length)
{
	if (length < 0)
		return false;
	FFileReplacement replacement(name);
	FILE *file = replacement.File();
	if (file == nullptr)
		return false;
	if (fwrite(source, 1, size_t(length), file) != size_t(length))
	{
		replacement.Discard();
		return false;
	}
	return replacement.Commit();
}
