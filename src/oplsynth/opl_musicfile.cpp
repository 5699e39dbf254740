#include "oplsynth/opl_musicfile.h"

#include <cstring>

#include "core/files.h"

#ifdef THYRREL_TEST_HOOKS
std::vector<std::string> OPLmusicFile::Dumped;
#endif

OPLmusicFile::OPLmusicFile(FileReader *reader)
{
	uint8_t chunk[4096];
	long got;
	while ((got = reader->Read(chunk, sizeof(chunk))) > 0)
		Bytes.insert(Bytes.end(), chunk, chunk + got);
}

OPLmusicFile::OPLmusicFile(const OPLmusicFile *source, const char *filename)
	: Bytes(source->Bytes), DumpFile(filename), Looping(false)
{
}

void OPLmusicFile::Record([[maybe_unused]] const char *call)
{
#ifdef THYRREL_TEST_HOOKS
	Calls.emplace_back(call);
#endif
}

void OPLmusicFile::SetLooping(bool loop)
{
	std::lock_guard<std::mutex> guard(Lock);
	Looping = loop;
	Record(loop ? "SetLooping 1" : "SetLooping 0");
}

void OPLmusicFile::Restart()
{
	std::lock_guard<std::mutex> guard(Lock);
	Record("Restart");
}

bool OPLmusicFile::ServiceStream(void *buffer, int bytes)
{
	std::lock_guard<std::mutex> guard(Lock);
	memset(buffer, 0, size_t(bytes));
	Record("ServiceStream");
	return true;
}

void OPLmusicFile::Dump()
{
	std::lock_guard<std::mutex> guard(Lock);
	Record("Dump");
#ifdef THYRREL_TEST_HOOKS
	Dumped.push_back(std::string(DumpFile.GetChars()) + " " + std::to_string(Bytes.size()));
#endif
}

void OPLmusicFile::ResetChips()
{
	std::lock_guard<std::mutex> guard(Lock);
	Record("ResetChips");
}
