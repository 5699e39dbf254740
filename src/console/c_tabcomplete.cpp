// Maintenance of the completion list.

#include "console/c_tabcomplete.h"

#include <strings.h>

#include <cctype>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/c_input.h"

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

//==========================================================================
// Completion on the input line
//==========================================================================

CVAR(Bool, con_notablist, false, CVF_ARCHIVE)

namespace
{

int TabPos;          // the list entry tabbed to last
int TabStart;        // the first non-space character of the line
int TabSize;         // characters being completed, from TabStart
bool TabbedLast;     // Tab was the last completion key: cycling
bool TabbedList;     // the candidates were listed for this prefix

// Characters the two names have in common at their start, letter case
// ignored.
int FindDiffPoint(const char *a, const char *b)
{
	int i = 0;
	while (a[i] != '\0' && tolower(uint8_t(a[i])) == tolower(uint8_t(b[i])))
		i++;
	return i;
}

bool BeginsWith(const TabData &entry, const char *prefix, int size)
{
	return strncasecmp(entry.TabName.GetChars(), prefix, size_t(size)) == 0;
}

// The first entry that is not less than the prefix, in *stoppos; true when
// it begins with the prefix. An entry that is the whole rest of the line
// counts as found at once.
bool FindTabCommand(const char *name, int len, int *stoppos)
{
	const TArray<TabData> &list = C_TabCommands();
	FName aname(name, true);
	int cval = 1;
	unsigned i = 0;
	for (; i < list.Size(); i++)
	{
		if (aname != NAME_None && list[i].TabName == aname)
		{
			*stoppos = int(i);
			return true;
		}
		cval = strncasecmp(list[i].TabName.GetChars(), name, size_t(len));
		if (cval >= 0)
			break;
	}
	*stoppos = int(i);
	return cval == 0;
}

// The entries from TabPos on that begin with the prefix.
int MatchingRun(const FString &line)
{
	const TArray<TabData> &list = C_TabCommands();
	int end = TabPos;
	while (end < int(list.Size()) && BeginsWith(list[end], line.GetChars() + TabStart, TabSize))
		end++;
	return end - TabPos;
}

const char *CompletionColor(const FName &name)
{
	if (FindCVar(name.GetChars()) != nullptr)
		return "\034D";
	FConsoleCommand *ccmd = FConsoleCommand::FindByName(name.GetChars());
	if (ccmd == nullptr)
		return "";
	return ccmd->IsAlias() ? "\034G" : "\034N";
}

// Prints the candidates of a run of two or more, in columns, and fills in
// their common prefix when it is longer than what was typed.
void ListCompletions(int count)
{
	const TArray<TabData> &list = C_TabCommands();
	FString line = CmdLine.GetText();

	int maxwidth = 0;
	int commonsize = TabSize;
	for (int i = TabPos; i < TabPos + count; i++)
	{
		int len = int(strlen(list[i].TabName.GetChars()));
		if (len > maxwidth)
			maxwidth = len;
		if (i > TabPos)
		{
			int diffpt = FindDiffPoint(list[i - 1].TabName.GetChars(), list[i].TabName.GetChars());
			if (i == TabPos + 1 || diffpt < commonsize)
				commonsize = diffpt;
		}
	}

	int colwidth = maxwidth + 3;
	int cols = ConCols / active_con_scale();
	Printf("\034HCompletions for %s:\n", line.GetChars());
	int x = 0;
	for (int i = TabPos; i < TabPos + count; i++)
	{
		Printf("%s%-*s", CompletionColor(list[i].TabName), colwidth, list[i].TabName.GetChars());
		x += colwidth;
		if (cols - colwidth < x)
		{
			x = 0;
			Printf("\n");
		}
	}
	if (x != 0)
		Printf("\n");

	if (commonsize != TabSize)
	{
		TabSize = commonsize;
		line.Truncate(size_t(TabStart));
		line.AppendCStrPart(list[TabPos].TabName.GetChars(), size_t(commonsize));
		CmdLine.SetString(line);
	}
}

// Steps through the candidates; past them the line goes back to the text as
// typed.
void CycleCompletion(bool goForward)
{
	const TArray<TabData> &list = C_TabCommands();
	FString line = CmdLine.GetText();
	bool past = goForward ? ++TabPos >= int(list.Size()) : --TabPos < 0;
	if (!past && TabPos >= int(list.Size()))
		past = true;
	if (past || !BeginsWith(list[TabPos], line.GetChars() + TabStart, TabSize))
	{
		TabbedLast = false;
		if (line.Len() > size_t(TabStart + TabSize))
			line.Truncate(size_t(TabStart + TabSize));
	}
	else
	{
		line.Truncate(size_t(TabStart));
		line += list[TabPos].TabName.GetChars();
		line += ' ';
	}
	CmdLine.SetString(line);
}

} // namespace

void C_TabComplete(bool goForward)
{
	if (!TabbedLast)
	{
		const FString &line = CmdLine.GetText();
		unsigned i = 0;
		while (i < line.Len() && line[i] == ' ')
			i++;
		if (i == line.Len())
			return;
		TabStart = int(i);
		TabSize = int(line.Len()) - TabStart;

		if (!FindTabCommand(line.GetChars() + TabStart, TabSize, &TabPos))
			return;

		bool cancomplete;
		int count = MatchingRun(line);
		if (TabbedList || con_notablist)
		{
			cancomplete = true;
		}
		else
		{
			if (count > 1)
				ListCompletions(count);
			cancomplete = count == 1;
			TabbedList = true;
		}

		if (goForward)
			TabPos--;
		else
			TabPos += count;
		TabbedLast = true;
		if (!cancomplete)
			return;
	}
	CycleCompletion(goForward);
}

void C_ResetTabCompletion()
{
	TabbedLast = false;
	TabbedList = false;
}
