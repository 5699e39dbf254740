// The scanner's way to a script on disk, read whole through M_ReadFile.

#include "core/sc_man.h"

#include <memory>

#include "platform/m_misc.h"

void FScanner::OpenFile(const char *filename)
{
	Close();
	uint8_t *filebuf;
	size_t filesize = M_ReadFile(filename, &filebuf);
	std::unique_ptr<uint8_t[]> owner(filebuf);
	Source = FString(reinterpret_cast<const char *>(filebuf), filesize);
	ScriptName = filename;
	TextLump = -1;
	PrepareScript();
}
