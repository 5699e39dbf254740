// Zip archives. Reading them is not in yet: the probe declines every file,
// so the format probe moves on to the next format.

#include "resourcefiles/resourcefile.h"

FResourceFile *CheckZip(const char *, FileReader *, bool)
{
	return nullptr;
}
