// The autoload files of a start-up pass: the voxel file, the skins folders
// and the autoload sections of the configuration that fit the base game.

#include "console/c_cvars.h"
#include "core/cmdlib.h"
#include "objects/dargs.h"
#include "platform/d_datafiles.h"
#include "platform/d_gamecvars.h"
#include "platform/d_lumpfilter.h"

namespace
{

bool AutoloadDisabled()
{
	if (Args->CheckParm("-noautoload"))
		return true;
	return disableautoload;
}

} // namespace

void D_AddAutoloadFiles(TArray<FString> &wadfiles)
{
	if (AutoloadDisabled())
		return;

	const char *vox = FindDataFile("yvox.wad", nullptr, false);
	if (vox != nullptr)
	{
		FString path = vox;
		D_AddFile(wadfiles, path.GetChars(), true, -1);
	}

	FString shared = "/usr/local/share/";
	shared += "skins";
	D_AddDirectoryWads(wadfiles, shared.GetChars());
	D_AddDirectoryWads(wadfiles, NicePath("~/.config/thyrrel/skins").GetChars());

	D_AddConfigWads(wadfiles, "Global.Autoload");

	// "yelk.yelk2." reads "yelk.Autoload", then "yelk.yelk2.Autoload".
	const FString &filter = LumpFilterIWAD;
	for (size_t p = 1; p < filter.Len(); ++p)
	{
		if (filter[p] != '.')
			continue;
		FString section = filter.Left(p);
		section += ".Autoload";
		D_AddConfigWads(wadfiles, section.GetChars());
	}
}
