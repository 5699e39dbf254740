// Whole-file helpers of the platform layer.

#include "platform/m_misc.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/i_system.h"

namespace
{

struct FileCloser
{
	void operator()(FILE *f) const { fclose(f); }
};

} // namespace

size_t M_ReadFile(const char *name, uint8_t **buffer)
{
	std::unique_ptr<FILE, FileCloser> file(fopen(name, "rb"));
	struct stat info;
	// Only a regular file has a size to read; a folder or a device does not.
	if (file == nullptr || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
		I_Error("Couldn't read file %s", name);

	size_t size = size_t(info.st_size);
	std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
	if (fread(data.get(), 1, size, file.get()) != size)
		I_Error("Couldn't read file %s", name);
	*buffer = data.release();
	return size;
}
