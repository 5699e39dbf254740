// Variables as text: into the configuration file, into mass strings for
// demo headers, savegames and network arbitration, and the server variables
// saved around demo playback.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/configfile.h"

namespace
{

// The flags that decide which configuration section a variable goes to.
constexpr uint32_t ARCHIVE_MASK = CVF_ARCHIVE | CVF_USERINFO | CVF_SERVERINFO | CVF_RUNTIME |
    CVF_GLOBAL | CVF_UNSAVED | CVF_MODDEFINED;
static_assert(ARCHIVE_MASK == 0x3507);

struct FCVarBackup
{
	FString BackupName;
	FString BackupText;
};

} // namespace

template<> struct IsRelocatable<FCVarBackup> : std::true_type {};

namespace
{

TArray<FCVarBackup> CVarBackups;

UCVarValue Text(const char *text)
{
	UCVarValue value;
	value.AsText = text;
	return value;
}

// Items are separated by backslashes and a compact string pairs values
// with variables by position, so a backslash inside a value would shift
// every later value onto the wrong variable; it travels as a slash.
void AppendItem(FString &dump, const char *text)
{
	dump += '\\';
	size_t start = dump.Len();
	dump += text;
	for (size_t i = start; i < dump.Len(); i++)
	{
		if (dump[i] == '\\')
			dump[i] = '/';
	}
}

// The next item of a mass string: from text to the next backslash or the
// end. Returns where the item ends.
const char *ItemEnd(const char *text)
{
	const char *end = strchr(text, '\\');
	return end != nullptr ? end : text + strlen(text);
}

void ReadCompact(const char *text)
{
	// "\\<filter>x\value\value..."
	uint32_t filter = uint32_t(strtoul(text + 2, nullptr, 16));
	const char *ptr = strchr(text + 2, '\\');

	TArray<FBaseCVar *> cvars;
	FilterCompactCVars(cvars, filter);
	unsigned next = cvars.Size();
	while (ptr != nullptr && *ptr == '\\' && next > 0)
	{
		const char *value = ptr + 1;
		const char *end = ItemEnd(value);
		FString item(value, size_t(end - value));
		cvars[--next]->ForceSet(Text(item), CVT_String);
		ptr = end;
	}
}

void ReadPlain(const char *text)
{
	// "\name\value\name\value..."
	const char *ptr = text + 1;
	for (;;)
	{
		const char *nameEnd = strchr(ptr, '\\');
		if (nameEnd == nullptr)
			break;
		const char *value = nameEnd + 1;
		const char *valueEnd = ItemEnd(value);

		FString name(ptr, size_t(nameEnd - ptr));
		FBaseCVar *var = FindCVar(name);
		if (var != nullptr)
			var->SetGenericRep(Text(FString(value, size_t(valueEnd - value))), CVT_String);

		if (*valueEnd == '\0')
			break;
		ptr = valueEnd + 1;
	}
}

} // namespace

void C_ArchiveCVars(FConfigFile *f, uint32_t filter)
{
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		if ((var->Flags & ARCHIVE_MASK) != filter)
			continue;
		// What the user last set, never what a mod set behind their back.
		const char *text = (var->Flags & CVF_ATDEFAULT) ? var->GetGenericRep(CVT_String).AsText
		                                                : var->SafeText.GetChars();
		f->SetValueForKey(var->GetName(), text);
	}
}

void FilterCompactCVars(TArray<FBaseCVar *> &cvars, uint32_t filter)
{
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		if ((var->GetFlags() & filter) && !(var->GetFlags() & CVF_HIDDEN))
			cvars.Push(var);
	}
	// Writer and reader pair values with variables by this order.
	std::sort(cvars.Data(), cvars.Data() + cvars.Size(),
	    [](FBaseCVar *a, FBaseCVar *b) { return strcmp(a->GetName(), b->GetName()) < 0; });
}

namespace
{

// The mass string, and in ends the length of its text after the head and
// after each whole variable, so that a writer short of room can cut it
// where a reader still pairs every value with its variable.
FString BuildMassString(uint32_t filter, bool compact, TArray<size_t> &ends)
{
	FString dump;
	if (compact)
	{
		TArray<FBaseCVar *> cvars;
		FilterCompactCVars(cvars, filter);
		dump.Format("\\\\%xx", filter);
		ends.Push(dump.Len());
		for (unsigned i = cvars.Size(); i-- > 0;)
		{
			AppendItem(dump, cvars[i]->GetGenericRep(CVT_String).AsText);
			ends.Push(dump.Len());
		}
	}
	else
	{
		ends.Push(0);
		for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
		{
			uint32_t flags = var->GetFlags();
			if ((flags & filter) && !(flags & (CVF_UNSAVED | CVF_HIDDEN)))
			{
				AppendItem(dump, var->GetName());
				AppendItem(dump, var->GetGenericRep(CVT_String).AsText);
				ends.Push(dump.Len());
			}
		}
	}
	return dump;
}

} // namespace

FString C_GetMassCVarString(uint32_t filter, bool compact)
{
	TArray<size_t> ends;
	return BuildMassString(filter, compact, ends);
}

bool C_WriteCVars(uint8_t **demo_p, const uint8_t *end, uint32_t filter, bool compact)
{
	TArray<size_t> ends;
	FString dump = BuildMassString(filter, compact, ends);
	size_t room = end > *demo_p ? size_t(end - *demo_p) : 0;
	if (room == 0)
	{
		Printf("No room for the console variables: none were written\n");
		return false;
	}

	// Every variable, or as many whole ones as fit with the NUL; when not
	// even the head fits, an empty text.
	unsigned variables = ends.Size() - 1;
	unsigned kept = variables;
	while (kept > 0 && ends[kept] >= room)
		kept--;
	size_t len = ends[kept] < room ? ends[kept] : 0;
	bool whole = len == dump.Len();
	if (!whole)
		Printf("No room for all console variables: %u of %u were written\n", kept, variables);

	memcpy(*demo_p, dump.GetChars(), len);
	(*demo_p)[len] = '\0';
	*demo_p += len + 1;
	return whole;
}

// Demo chunks and network packets need not hold the NUL the writer put
// there: the text ends at end as surely as at a NUL.
void C_ReadCVars(uint8_t **demo_p, const uint8_t *end)
{
	const char *start = reinterpret_cast<const char *>(*demo_p);
	if (*demo_p >= end || *start != '\\')
		return;

	size_t room = size_t(end - *demo_p);
	size_t len = strnlen(start, room);
	// Read from a terminated copy; the stream itself is never written.
	FString text(start, len);
	if (text.Len() > 1 && text[1] == '\\')
		ReadCompact(text);
	else
		ReadPlain(text);

	*demo_p += len < room ? len + 1 : len;
}

void C_BackupCVars()
{
	CVarBackups.Clear();
	for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
	{
		uint32_t flags = var->GetFlags();
		if ((flags & (CVF_SERVERINFO | CVF_INDEMO)) && !(flags & CVF_LATCH))
			CVarBackups.Push({ var->GetName(), var->GetGenericRep(CVT_String).AsText });
	}
}

void C_RestoreCVars()
{
	for (unsigned i = 0; i < CVarBackups.Size(); i++)
	{
		FBaseCVar *var = FindCVar(CVarBackups[i].BackupName);
		if (var != nullptr)
			var->SetGenericRep(Text(CVarBackups[i].BackupText), CVT_String);
	}
	CVarBackups.Clear();
}

void C_ForgetCVars()
{
	CVarBackups.Clear();
}
