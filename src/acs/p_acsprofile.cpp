// Instruction-count profiles of scripts and functions, the "acsprofile"
// report over them, and the statistics page of the time scripts take.

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "acs/p_acs.h"

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/stats.h"

//===========================================================================
// Report rows
//===========================================================================

void ArrangeScriptProfiles(TArray<ProfileCollector> &profiles)
{
	// Each script directory entry of every loaded module gets one row, holding a pointer to that
	// entry's own ProfileData. Sorting and clearing therefore work on the module's live counters,
	// not on copies.
	for (FBehavior *module : FBehavior::StaticModules)
	{
		for (int i = 0; i < module->ScriptCount; i++)
			profiles.Push({&module->ScriptDirectory[i].ProfileData, module, i});
	}
}

// Modules without a FunctionProfiles array get no rows. Only functions whose ImportNum is 0 are
// listed.
void ArrangeFunctionProfiles(TArray<ProfileCollector> &profiles)
{
	for (FBehavior *module : FBehavior::StaticModules)
	{
		if (module->FunctionProfiles == nullptr)
			continue;
		for (int i = 0; i < module->FunctionCount; i++)
		{
			// An imported function's runs are counted in its own module.
			if (module->Functions[i].ImportNum == 0)
				profiles.Push({&module->FunctionProfiles[i], module, i});
		}
	}
}

// Reset goes through each row's pointer, so the counters inside the modules themselves are zeroed.
void ClearProfiles(TArray<ProfileCollector> &profiles)
{
	for (ProfileCollector &row : profiles)
		row.ProfileData->Reset();
}

namespace
{

// The sort keys compare as differences taken in 32 bits, the larger first.
using ProfileOrder = int (*)(const ACSProfileInfo &a, const ACSProfileInfo &b);

int ByTotal(const ACSProfileInfo &a, const ACSProfileInfo &b)
{
	// TotalInstr is cut to 32 bits before subtracting. A positive result puts a after b, so with
	// a.Total 10 and b.Total 30 the result is 20 and the larger total comes first.
	return int(uint32_t(b.TotalInstr) - uint32_t(a.TotalInstr));
}
int ByMin(const ACSProfileInfo &a, const ACSProfileInfo &b)
{
	return int(b.MinInstrPerRun - a.MinInstrPerRun);
}
int ByMax(const ACSProfileInfo &a, const ACSProfileInfo &b)
{
	return int(b.MaxInstrPerRun - a.MaxInstrPerRun);
}
// Zero runs gives 0 rather than a division by zero. For example, 1000 instructions over 3 runs
// averages to 333.
uint32_t Average(const ACSProfileInfo &info)
{
	return info.NumRuns == 0 ? 0 : uint32_t(info.TotalInstr / info.NumRuns);
}
int ByAverage(const ACSProfileInfo &a, const ACSProfileInfo &b)
{
	return int(Average(b) - Average(a));
}
int ByRuns(const ACSProfileInfo &a, const ACSProfileInfo &b)
{
	return int(b.NumRuns - a.NumRuns);
}

struct SortWord
{
	const char *Word;
	size_t MinLength; // the shortest prefix that selects it
	ProfileOrder Order;
};
// "min" and "max" need two letters because "m" alone would match both. "mi" selects min and "ma"
// selects max.
constexpr SortWord SortWords[] = {
    {"total", 1, ByTotal},
    {"min", 2, ByMin},
    {"max", 2, ByMax},
    {"avg", 1, ByAverage},
    {"runs", 1, ByRuns},
};

ProfileOrder FindSortWord(const char *word)
{
	const size_t len = strlen(word);
	for (const SortWord &sort : SortWords)
	{
		// A word matches if its length lies between MinLength and the full word's length and it is
		// a case-insensitive prefix. "AV" gives ByAverage, "avgs" is too long to match, and an
		// empty word matches nothing.
		if (len >= sort.MinLength && len <= strlen(sort.Word) && strncasecmp(sort.Word, word, len) == 0)
			return sort.Order;
	}
	return nullptr;
}

// An insertion sort, stable and in bounds whatever the 32-bit differences
// say: wrapped differences need not order the rows consistently.
void SortRows(TArray<ProfileCollector> &rows, ProfileOrder order)
{
	for (unsigned i = 1; i < rows.Size(); i++)
	{
		// The row is copied out first because shifting overwrites rows[i].
		const ProfileCollector row = rows[i];
		unsigned j = i;
		// Only a strictly positive result moves a row up, so rows that compare equal keep their
		// arranged order.
		while (j > 0 && order(*rows[j - 1].ProfileData, *row.ProfileData) > 0)
		{
			rows[j] = rows[j - 1];
			j--;
		}
		rows[j] = row;
	}
}

// A script's name is its description without the word "script".
FString RowName(const ProfileCollector &row, bool functions)
{
	if (functions)
		return row.Module->GetFunctionName(row.Index);
	// Named scripts come back quoted and keep that form. Numbered ones lose the "script " prefix,
	// so "script 12" shows as "12".
	FString name = DescribeScript(row.Module->ScriptDirectory[row.Index].Number);
	const char *prefix = "script ";
	if (strncmp(name.GetChars(), prefix, strlen(prefix)) == 0)
		return FString(name.GetChars() + strlen(prefix));
	return name;
}

void ShowProfileData(TArray<ProfileCollector> &rows, long limit, ProfileOrder order, bool functions)
{
	if (rows.Size() == 0)
		return;
	const char *word = functions ? "function" : "script";
	SortRows(rows, order);

	// UINT_MAX means no cap, which is used when the limit is zero or negative.
	unsigned shown = UINT_MAX;
	if (limit > 0)
	{
		Printf("\034ITop %ld %ss:\n", limit, word);
		shown = limit > long(UINT_MAX) ? UINT_MAX : unsigned(limit);
	}
	else
	{
		Printf("\034IAll %ss:\n", word);
	}
	Printf("\034KModule       %-20s      Total    Runs     Avg     Min     Max\n", word);
	Printf("\034K------------ -------------------- ---------- ------- ------- ------- -------\n");
	for (unsigned i = 0; i < shown && i < rows.Size(); i++)
	{
		const ProfileCollector &row = rows[i];
		const ACSProfileInfo &info = *row.ProfileData;
		// A row with no runs is skipped, but it still uses up one of the shown slots.
		if (info.NumRuns == 0)
			continue;
		// The buffer sizes cut module names to 12 characters and row names to 20 to fit the
		// columns.
		char modname[13];
		char name[21];
		snprintf(modname, sizeof(modname), "%s", row.Module->GetModuleName());
		snprintf(name, sizeof(name), "%s", RowName(row, functions).GetChars());
		Printf("%-12s %-20s%11llu%8u%8u%8u%8u\n", modname, name, (unsigned long long)info.TotalInstr, info.NumRuns,
		    Average(info), info.MinInstrPerRun, info.MaxInstrPerRun);
	}
}

} // namespace

CCMD(acsprofile)
{
	TArray<ProfileCollector> scripts;
	TArray<ProfileCollector> functions;
	ArrangeScriptProfiles(scripts);
	ArrangeFunctionProfiles(functions);

	// "clear" is only recognised as the first argument. It resets both lists and prints nothing.
	if (argv.argc() > 1 && strcasecmp(argv[1], "clear") == 0)
	{
		ClearProfiles(scripts);
		ClearProfiles(functions);
		return;
	}

	ProfileOrder order = ByTotal;
	long limit = 10;
	for (int i = 1; i < argv.argc(); i++)
	{
		const char *arg = argv[i];
		// An argument starting with a digit sets the limit. strtol with base 0 also reads "0x10"
		// as 16 and "010" as 8, and a later limit or sort word replaces an earlier one.
		if (arg[0] >= '0' && arg[0] <= '9')
		{
			limit = strtol(arg, nullptr, 0);
			continue;
		}
		order = FindSortWord(arg);
		if (order == nullptr)
		{
			Printf("Unknown option '%s'\n", arg);
			Printf("acsprofile clear : Reset profiling information\n");
			Printf("acsprofile [total|min|max|avg|runs] [<limit>]\n");
			return;
		}
	}
	// Scripts and functions share the same limit and order.
	ShowProfileData(scripts, limit, order, false);
	ShowProfileData(functions, limit, order, true);
}

//===========================================================================
// The statistics page
//===========================================================================

namespace
{

// Reports ACSTime, the seconds spent in the last DACSThinker::Tick, converted to milliseconds.
class Stat_ACS : public FStat
{
public:
	Stat_ACS() : FStat("ACS") {}

	FString GetStats() override
	{
		FString out;
		out.Format("ACS time: %f ms", ACSTime * 1000);
		return out;
	}
};

Stat_ACS StaticStat_ACS;

} // namespace
