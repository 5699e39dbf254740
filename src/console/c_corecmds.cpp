// The console commands of core's services: "md5sum" over files on disk and
// "rngseed" for the seed of the next game. Core cannot register commands, so
// they live with the console.

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/m_random.h"
#include "core/md5.h"

namespace
{

// The piece size of file input.
constexpr unsigned READ_PIECE = 8192;

// A 32-bit strtol saturates; so does this, whatever the width of long.
int SeedFromText(const char *text)
{
	long value = strtol(text, nullptr, 10);
	return int(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// Prints the digest of each file named, in the format of the common
// checksum tools ("binary" marker included), so their check mode reads it.
// Each result is one print, so that the console and notify lines never hold
// part of one.
CCMD(md5sum)
{
	if (argv.argc() < 2)
	{
		Printf("Usage: md5sum <file> ...\n");
		return;
	}
	for (int i = 1; i < argv.argc(); ++i)
	{
		FILE *file = fopen(argv[i], "rb");
		if (file == nullptr)
		{
			Printf("%s: %s\n", argv[i], strerror(errno));
			continue;
		}

		MD5Context md5;
		uint8_t readbuf[READ_PIECE];
		size_t len;
		while ((len = fread(readbuf, 1, sizeof(readbuf), file)) > 0)
			md5.Update(readbuf, unsigned(len));
		bool failed = ferror(file) != 0;
		int error = errno;
		fclose(file);
		if (failed)
		{
			// A read error must not pass for the digest of a shorter file.
			Printf("%s: %s\n", argv[i], strerror(error));
			continue;
		}

		uint8_t digest[16];
		md5.Final(digest);
		static const char digits[] = "0123456789abcdef";
		char hex[2 * sizeof(digest) + 1];
		for (size_t b = 0; b < sizeof(digest); b++)
		{
			hex[2 * b] = digits[digest[b] >> 4];
			hex[2 * b + 1] = digits[digest[b] & 15];
		}
		hex[2 * sizeof(digest)] = '\0';
		Printf("%s *%s\n", hex, argv[i]);
	}
}

CCMD(rngseed)
{
	if (argv.argc() == 1)
	{
		Printf("Usage: rngseed get|set|clear\n");
		return;
	}
	if (strcasecmp(argv[1], "get") == 0)
	{
		Printf("rngseed is %d\n", int(rngseed));
	}
	else if (strcasecmp(argv[1], "set") == 0)
	{
		if (argv.argc() == 2)
		{
			Printf("You need to specify a value to set\n");
			return;
		}
		staticrngseed = SeedFromText(argv[2]);
		use_staticrng = true;
		Printf("Static rngseed %d will be set for next game\n", staticrngseed);
	}
	else if (strcasecmp(argv[1], "clear") == 0)
	{
		use_staticrng = false;
		Printf("Static rngseed cleared\n");
	}
}
