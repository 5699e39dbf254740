#pragma once
// Statistics pages: named texts that the "stat" command switches on and the
// frame shows at the bottom of the screen. A page is a global object that
// registers itself under its name while it lives. The registry is kept in
// this header so that subsystems below the drawing code can define pages.

#include <cstring>
#include <strings.h>

#include "core/fstring.h"

class FStat
{
public:
	explicit FStat(const char *name) : Name(name), Next(FirstStat)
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

	static FStat *GetFirst() { return FirstStat; }

private:
	const char *Name;
	FStat *Next;
	static inline FStat *FirstStat = nullptr;
};
