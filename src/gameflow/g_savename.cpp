// Where savegames live: "-savedir", else the save_dir setting, else the
// user's own savegame folder.

#include "objects/dargs.h"
#include "core/cmdlib.h"
#include "gameflow/g_game.h"
#include "gameflow/g_savegame.h"
#include "platform/m_specialpaths.h"

FString G_BuildSaveName(const char *prefix, int slot)
{
	// Before start-up has read the command line there is no "-savedir".
	const char *savedir = Args != nullptr ? Args->CheckValue("-savedir") : nullptr;
	FString folder = savedir != nullptr ? savedir : "";
	if (folder.IsEmpty())
		folder = *save_dir;
	if (folder.IsEmpty())
		folder = M_GetSavegamesPath();
	if (folder.IsNotEmpty() && folder[folder.Len() - 1] != '/' && folder[folder.Len() - 1] != '\\')
		folder += '/';
	FString name = NicePath(folder.GetChars());
	CreatePath(name.GetChars());
	name += prefix;
	if (slot >= 0)
		name.AppendFormat("%d.qvs", slot);
	return name;
}
