// Maintenance of the completion list.

#include "console/c_tabcomplete.h"

#include <strings.h>

namespace
{

// Made on first use: the names arrive from constructors of global objects
// all over the program, in no particular order of files.
TArray<TabData> *TabCommands;

const TArray<TabData> NoTabCommands;

} // namespace

void C_AddTabCommand(const char *name)
{
	if (TabCommands == nullptr)
	{
		TabCommands = new TArray<TabData>;
		NameTableExitHook = C_ClearTabCommands;
	}

	FName aname(name);
	unsigned i = 0;
	for (; i < TabCommands->Size(); i++)
	{
		TabData &entry = (*TabCommands)[i];
		int cmp = entry.TabName == aname ? 0 : strcasecmp(entry.TabName.GetChars(), name);
		if (cmp == 0)
		{
			entry.UseCount++;
			return;
		}
		if (cmp > 0)
			break;
	}
	TabCommands->Insert(i, TabData{1, aname});
}

void C_RemoveTabCommand(const char *name)
{
	if (TabCommands == nullptr || TabCommands->Size() == 0)
		return;
	FName aname(name, true);
	if (aname == NAME_None)
		return;
	for (unsigned i = 0; i < TabCommands->Size(); i++)
	{
		TabData &entry = (*TabCommands)[i];
		if (entry.TabName == aname)
		{
			if (--entry.UseCount <= 0)
				TabCommands->Delete(i);
			return;
		}
	}
}

void C_ClearTabCommands()
{
	delete TabCommands;
	TabCommands = nullptr;
}

const TArray<TabData> &C_TabCommands()
{
	return TabCommands != nullptr ? *TabCommands : NoTabCommands;
}
