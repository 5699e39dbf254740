#pragma once
// Statistics pages: named texts that the "stat" command switches on and the
// frame shows at the bottom of the screen. A page is a global object that
// registers itself under its name while it lives. The registry is kept in
// this header, apart from the drawing, so that subsystems below the drawing
// code can define pages; the list head needs no dynamic initialisation.

#include <strings.h>

#include "core/fstring.h"
#include "core/printhook.h"

class FStat
{
public:
	explicit FStat(const char *name) : Next(FirstStat), Name(name)
	{
		FirstStat = this;
	}

	virtual ~FStat()
	{
		for (FStat **link = &FirstStat; *link != nullptr; link = &(*link)->Next)
		{
			if (*link == this)
			{
				*link = Next;
				break;
			}
		}
	}

	FStat(const FStat &) = delete;
	FStat &operator=(const FStat &) = delete;

	virtual FString GetStats() = 0;

	const char *GetName() const { return Name; }
	FStat *GetNext() const { return Next; }
	bool IsActive() const { return Active; }

	// The page of that name (any case), or null.
	static FStat *FindStat(const char *name)
	{
		for (FStat *stat = FirstStat; stat != nullptr; stat = stat->Next)
		{
			if (strcasecmp(stat->Name, name) == 0)
				return stat;
		}
		return nullptr;
	}

	// Switches the page of that name on or off; false when there is none.
	static bool ToggleStat(const char *name)
	{
		FStat *stat = FindStat(name);
		if (stat == nullptr)
		{
			CorePrintf("Unknown stat: %s\n", name);
			return false;
		}
		stat->ToggleStat();
		return true;
	}

	void ToggleStat() { Active = !Active; }

	static void DumpRegisteredStats()
	{
		CorePrintf("Available stats:\n");
		for (FStat *stat = FirstStat; stat != nullptr; stat = stat->Next)
			CorePrintf(" %c%s\n", stat->Active ? '*' : ' ', stat->Name);
	}

	// Draws the active pages; once per displayed frame.
	static void PrintStat();

	static FStat *GetFirst() { return FirstStat; }

private:
	FStat *Next;
	const char *Name;
	bool Active = false;
	static inline FStat *FirstStat = nullptr;
};
