// Script variables beyond one module: the world tables, kept across the
// levels of a hub, and the global tables, kept for the whole game; their
// clearing and their savegame form, and the level snapshot of every
// module's map variables and arrays.

#include "acs/p_acs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "objects/serializer.h"

// Keeps the world and global script variables as fixed int tables plus arrays keyed by int, and
// moves them to and from savegames along with the string pool. Writing leaves out zeros at the
// ends and empty tables; reading zeroes or clears first, so whatever the save lacks reads back as
// zero. Each module's map variables go into level snapshots, checked against the loaded modules'
// names and sizes.
int32_t ACS_WorldVars[NUM_WORLDVARS];
BoundsCheckingArray<FWorldGlobalArray, NUM_WORLDVARS> ACS_WorldArrays;
int32_t ACS_GlobalVars[NUM_GLOBALVARS];
BoundsCheckingArray<FWorldGlobalArray, NUM_GLOBALVARS> ACS_GlobalArrays;

namespace
{

// A member name that is a whole decimal int, and nothing else.
bool ParseDecimal(const char *text, int32_t &value)
{
	// Whitespace is refused up front because strtoll would skip it; a sign is accepted, so
	// negative element keys written with %d parse back. "12" gives 12, while " 12", "12x" and
	// "3000000000" fail.
	if (text == nullptr || *text == 0 || isspace(uint8_t(*text)))
		return false;
	errno = 0;
	char *end;
	const long long parsed = strtoll(text, &end, 10);
	if (*end != 0 || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
		return false;
	value = int32_t(parsed);
	return true;
}

void WriteVars(FSerializer &arc, const int32_t *vars, int count, const char *key)
{
	// Trailing zeros are not written: {3, 0, 7, 0, 0} is saved as [3, 0, 7], and an all-zero table
	// writes no key at all, which ReadVars reads back as zeros.
	int last = count - 1;
	while (last >= 0 && vars[last] == 0)
		last--;
	if (last < 0 || !arc.BeginArray(key))
		return;
	for (int i = 0; i <= last; i++)
	{
		int32_t value = vars[i];
		Serialize(arc, nullptr, value, nullptr);
	}
	arc.EndArray();
}

void ReadVars(FSerializer &arc, int32_t *vars, int count, const char *key)
{
	memset(vars, 0, sizeof(*vars) * count);
	if (!arc.BeginArray(key))
		return;
	// A saved array longer than the table is cut to count values; a shorter one leaves the rest
	// zero.
	const int saved = int(std::min(arc.ArraySize(), unsigned(count)));
	for (int i = 0; i < saved; i++)
		Serialize(arc, nullptr, vars[i], nullptr);
	arc.EndArray();
}

template<unsigned N>
void WriteArrayVars(FSerializer &arc, BoundsCheckingArray<FWorldGlobalArray, N> &arrays, const char *key)
{
	// The key is written only if some array holds an element; each non-empty array becomes an
	// object named by its decimal number, with members named by their element keys.
	unsigned used = 0;
	for (unsigned i = 0; i < N; i++)
		used += arrays[i].CountUsed();
	if (used == 0 || !arc.BeginObject(key))
		return;
	for (unsigned i = 0; i < N; i++)
	{
		if (arrays[i].CountUsed() == 0)
			continue;
		FString arraykey;
		arraykey.Format("%u", i);
		if (!arc.BeginObject(arraykey.GetChars()))
			continue;
		for (auto &pair : arrays[i])
		{
			FString elementkey;
			elementkey.Format("%d", int(pair.Key));
			int32_t value = pair.Value;
			Serialize(arc, elementkey.GetChars(), value, nullptr);
		}
		arc.EndObject();
	}
	arc.EndObject();
}

// Members that name no array of the table, and elements whose name is no
// number, are left out: nothing is stored outside the tables.
template<unsigned N>
void ReadArrayVars(FSerializer &arc, BoundsCheckingArray<FWorldGlobalArray, N> &arrays, const char *key)
{
	for (unsigned i = 0; i < N; i++)
		arrays[i].Clear();
	if (!arc.BeginObject(key))
		return;
	while (const char *arraykey = arc.GetKey())
	{
		int32_t arraynum;
		if (!ParseDecimal(arraykey, arraynum) || arraynum < 0 || unsigned(arraynum) >= N || !arc.BeginObject(nullptr))
			continue;
		FWorldGlobalArray &array = arrays[unsigned(arraynum)];
		while (const char *elementkey = arc.GetKey())
		{
			int32_t index;
			if (!ParseDecimal(elementkey, index))
				continue;
			int32_t value = 0;
			Serialize(arc, nullptr, value, nullptr);
			array.Insert(index, value);
		}
		arc.EndObject();
	}
	arc.EndObject();
}

} // namespace

void P_ClearACSVars(bool alsoGlobal)
{
	memset(ACS_WorldVars, 0, sizeof(ACS_WorldVars));
	for (unsigned i = 0; i < NUM_WORLDVARS; i++)
		ACS_WorldArrays[i].Clear();
	if (alsoGlobal)
	{
		memset(ACS_GlobalVars, 0, sizeof(ACS_GlobalVars));
		for (unsigned i = 0; i < NUM_GLOBALVARS; i++)
			ACS_GlobalArrays[i].Clear();
		GlobalACSStrings.Clear();
	}
	else
	{
		// Another hub: only the globals (and the locks of levels still
		// stored) keep strings alive.
		P_MarkGlobalVarStrings();
		// Frees every string neither held by a global variable nor locked by a level, including
		// those held only by the world variables just cleared.
		GlobalACSStrings.PurgeStrings();
	}
}

void P_WriteACSVars(FSerializer &arc)
{
	WriteVars(arc, ACS_WorldVars, NUM_WORLDVARS, "acsworldvars");
	WriteVars(arc, ACS_GlobalVars, NUM_GLOBALVARS, "acsglobalvars");
	WriteArrayVars(arc, ACS_WorldArrays, "acsworldarrays");
	WriteArrayVars(arc, ACS_GlobalArrays, "acsglobalarrays");
	GlobalACSStrings.WriteStrings(arc, "acsglobalstrings");
}

void P_ReadACSVars(FSerializer &arc)
{
	ReadVars(arc, ACS_WorldVars, NUM_WORLDVARS, "acsworldvars");
	ReadVars(arc, ACS_GlobalVars, NUM_GLOBALVARS, "acsglobalvars");
	ReadArrayVars(arc, ACS_WorldArrays, "acsworldarrays");
	ReadArrayVars(arc, ACS_GlobalArrays, "acsglobalarrays");
	// The pool is read last and replaces the current one whole, so handles read into the tables
	// above name entries of the saved pool.
	GlobalACSStrings.ReadStrings(arc, "acsglobalstrings");
}

//===========================================================================
// Module states in level snapshots
//===========================================================================

void FBehavior::SerializeVarSet(FSerializer &arc, int32_t *vars, int count)
{
	if (!arc.BeginObject(nullptr))
		return;
	if (arc.isWriting())
	{
		// Only the span from the first to the last nonzero value is written: {0, 0, 5, 0, 9, 0}
		// gives count 3, first 2 and values [5, 0, 9]. An all-zero set ends with first = count and
		// last = count - 1, so count is 0 and nothing else is written.
		int first = 0;
		while (first < count && vars[first] == 0)
			first++;
		int last = count - 1;
		while (last >= first && vars[last] == 0)
			last--;
		int setcount = last - first + 1;
		Serialize(arc, "count", setcount, nullptr);
		if (setcount > 0)
		{
			Serialize(arc, "first", first, nullptr);
			if (arc.BeginArray("values"))
			{
				for (int i = first; i <= last; i++)
					Serialize(arc, nullptr, vars[i], nullptr);
				arc.EndArray();
			}
		}
	}
	else
	{
		memset(vars, 0, sizeof(*vars) * size_t(count));
		int setcount = 0;
		int first = 0;
		Serialize(arc, "count", setcount, nullptr);
		Serialize(arc, "first", first, nullptr);
		// A damaged set never writes outside the buffer.
		if (setcount > 0 && first >= 0 && first < count && arc.BeginArray("values"))
		{
			const int room = count - first;
			// No more than the saved count, the room after first or the saved array's size is
			// read: with count 10 and first 8 only 2 values are read.
			const int stored = std::min({setcount, room, int(arc.ArraySize())});
			for (int i = 0; i < stored; i++)
				Serialize(arc, nullptr, vars[first + i], nullptr);
			arc.EndArray();
		}
	}
	arc.EndObject();
}

void FBehavior::SerializeVars(FSerializer &arc)
{
	if (!arc.BeginArray("variables"))
		return;
	// Map variables come first, then one set per own array in order, so reading needs the same
	// arrays in the same order.
	SerializeVarSet(arc, MapVarStorage, NUM_MAPVARS);
	for (int i = 0; i < OwnArrayCount; i++)
		SerializeVarSet(arc, OwnArrays[i].Elements.get(), int(OwnArrays[i].ArraySize));
	arc.EndArray();
}

void FBehavior::StaticSerializeModuleStates(FSerializer &arc)
{
	if (!arc.BeginArray("acsmodules"))
		return;
	const int modcount = int(StaticModules.Size());
	if (arc.isReading())
	{
		const int saved = int(arc.ArraySize());
		if (saved != modcount)
		{
			arc.EndArray();
			I_Error("Level was saved with a different number of ACS modules. (Have %d, save has %d)", modcount,
			    saved);
		}
	}
	for (FBehavior *module : StaticModules)
	{
		if (!arc.BeginObject(nullptr))
			continue;
		FString modname = module->ModuleName;
		int modsize = module->DataSize;
		// Name and size go with every module so a later read can compare them with the loaded
		// module; reading overwrites these copies before the checks.
		Serialize(arc, "modname", modname, nullptr);
		Serialize(arc, "modsize", modsize, nullptr);
		if (arc.isReading())
		{
			if (strcasecmp(modname.GetChars(), module->ModuleName) != 0)
			{
				arc.EndObject();
				arc.EndArray();
				I_Error("Level was saved with a different set or order of ACS modules. (Have %s, save has %s)",
				    module->ModuleName, modname.GetChars());
			}
			if (modsize != module->DataSize)
			{
				arc.EndObject();
				arc.EndArray();
				I_Error("ACS module %s has changed from what was saved. (Have %d bytes, save has %d bytes)",
				    module->ModuleName, module->DataSize, modsize);
			}
		}
		module->SerializeVars(arc);
		arc.EndObject();
	}
	arc.EndArray();
}
