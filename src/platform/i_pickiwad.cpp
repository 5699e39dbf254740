// The base-game choice as a text prompt on the terminal.

#include "platform/i_pickiwad.h"

#include <cstdio>
#include <cstdlib>

#include "resourcefiles/d_iwad.h"

namespace
{

int AskOnTerminal(WadStuff *wads, int numwads, int defaultiwad)
{
	printf("Please select a game wad (or 0 to exit):\n");
	for (int i = 0; i < numwads; i++)
		printf("%d. %s (%s)%s\n", i + 1, wads[i].WadTitle.GetChars(), wads[i].WadPath.GetChars(),
		    i == defaultiwad ? " [default]" : "");
	fflush(stdout);

	char line[64];
	if (fgets(line, sizeof(line), stdin) == nullptr)
		return -1;
	char *end;
	long choice = strtol(line, &end, 10);
	if (end == line)
		return defaultiwad; // an empty answer takes the default
	if (choice < 1 || choice > numwads)
		return -1;
	return int(choice - 1);
}

} // namespace

int (*I_AskIWad)(WadStuff *wads, int numwads, int defaultiwad) = AskOnTerminal;

int I_PickIWad(WadStuff *wads, int numwads, bool showwin, int defaultiwad)
{
	if (!showwin)
		return defaultiwad;
	return I_AskIWad(wads, numwads, defaultiwad);
}

void I_SetIWADInfo()
{
}
