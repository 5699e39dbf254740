/*
 * Ends the program with a fatal error naming the first hook entry left unset.
 */
#include "core/hooktable.h"

#include "core/i_error.h"

void I_CheckHookTable(const char *table, std::initializer_list<FHookEntry> entries)
{
	for (const FHookEntry &entry : entries)
	{
		if (!entry.Set)
		{
			I_FatalError("%s.%s is not set: the program was linked without the code that provides it.", table,
			    entry.Name);
			return;
		}
	}
}
