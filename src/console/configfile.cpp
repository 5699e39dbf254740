// The INI store: reading, editing and writing.
//
// File form: "[name]" headers, "key=value" lines, and multi-line values as
// "key=<<<TAG", the lines of the value, ">>>TAG". Lines starting with "#" or
// "//" are comments. Every section is followed by one empty line.

#include "console/configfile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmdlib.h"
#include "core/m_alloc.h"
#include "core/m_random.h"

namespace
{

// One read yields at most 255 characters; a longer line comes in chunks.
constexpr int READBUFFERSIZE = 256;

// The configuration code's own generator: unnamed, so no savegame carries
// it, and seeded with the others at start-up.
FRandom ConfigRandom;

uint32_t ConfigTagRandom()
{
	return ConfigRandom.GenRand32();
}

FConfigTagSource TagRandom = ConfigTagRandom;

// Codes 1 to 32: control characters and the space.
bool IsConfigBlank(char c)
{
	return c > 0 && c <= ' ';
}

bool IsWholeLine(const char *chunk, size_t len)
{
	return len < READBUFFERSIZE - 1 || chunk[len - 1] == '\n';
}

void FreeEntry(FConfigFile::FConfigEntry *entry)
{
	delete[] entry->Value;
	M_Free(entry);
}

} // namespace

void SetConfigTagSource(FConfigTagSource source)
{
	TagRandom = source != nullptr ? source : ConfigTagRandom;
}

void FConfigFile::FConfigEntry::SetValue(const char *value)
{
	char *copy = copystring(value);
	delete[] Value;
	Value = copy;
}

//==========================================================================
// Construction
//==========================================================================

FConfigFile::FConfigFile() : WritePermitted(true), FileRead(true)
{
}

FConfigFile::FConfigFile(const char *pathname) : PathName(pathname)
{
	if (FILE *file = fopen(PathName.GetChars(), "r"))
	{
		ReadConfig(file);
		fclose(file);
	}
	WritePermitted = true;
	FileRead = true;
}

FConfigFile::FConfigFile(const FConfigFile &other)
	: PathName(other.PathName), WritePermitted(other.WritePermitted), FileRead(other.FileRead)
{
	CopySectionsFrom(other);
}

FConfigFile::~FConfigFile()
{
	ClearConfig();
}

FConfigFile &FConfigFile::operator=(const FConfigFile &other)
{
	if (&other != this)
	{
		ClearConfig();
		CopySectionsFrom(other);
	}
	return *this;
}

// Notes are not copied. A source section whose name was copied already is
// merged into it.
void FConfigFile::CopySectionsFrom(const FConfigFile &other)
{
	for (FConfigSection *from = other.Sections; from != nullptr; from = from->Next)
	{
		FConfigSection *to = NewConfigSection(from->SectionName.GetChars());
		for (FConfigEntry *entry = from->RootEntry; entry != nullptr; entry = entry->Next)
			NewConfigEntry(to, entry->Key(), entry->Value);
	}
	CurrentSection = nullptr;
	CurrentEntry = nullptr;
}

void FConfigFile::FreeEntries(FConfigSection *section)
{
	for (FConfigEntry *entry = section->RootEntry, *next; entry != nullptr; entry = next)
	{
		next = entry->Next;
		FreeEntry(entry);
	}
	section->RootEntry = nullptr;
	section->LastEntryPtr = &section->RootEntry;
}

void FConfigFile::ClearConfig()
{
	for (FConfigSection *section = Sections, *next; section != nullptr; section = next)
	{
		next = section->Next;
		FreeEntries(section);
		delete section;
	}
	Sections = nullptr;
	LastSectionPtr = &Sections;
	CurrentSection = nullptr;
	CurrentEntry = nullptr;
}

void FConfigFile::ChangePathName(const char *pathname)
{
	PathName = pathname;
}

//==========================================================================
// Sections
//==========================================================================

FConfigFile::FConfigSection *FConfigFile::FindSection(const char *name) const
{
	for (FConfigSection *section = Sections; section != nullptr; section = section->Next)
	{
		if (section->SectionName.CompareNoCase(name) == 0)
			return section;
	}
	return nullptr;
}

FConfigFile::FConfigSection *FConfigFile::NewConfigSection(const char *name)
{
	if (FConfigSection *section = FindSection(name))
		return section;
	auto *section = new FConfigSection;
	section->SectionName = name;
	*LastSectionPtr = section;
	LastSectionPtr = &section->Next;
	return section;
}

void FConfigFile::UnlinkSection(FConfigSection *section)
{
	FConfigSection **link = &Sections;
	while (*link != section)
		link = &(*link)->Next;
	*link = section->Next;
	if (LastSectionPtr == &section->Next)
		LastSectionPtr = link;
	section->Next = nullptr;
}

bool FConfigFile::SetSection(const char *name, bool allowCreate)
{
	FConfigSection *section = FindSection(name);
	if (section == nullptr)
	{
		if (!allowCreate)
			return false;
		section = NewConfigSection(name);
	}
	CurrentSection = section;
	CurrentEntry = section->RootEntry;
	return true;
}

bool FConfigFile::SetFirstSection()
{
	CurrentSection = Sections;
	CurrentEntry = CurrentSection != nullptr ? CurrentSection->RootEntry : nullptr;
	return CurrentSection != nullptr;
}

bool FConfigFile::SetNextSection()
{
	if (CurrentSection != nullptr)
		CurrentSection = CurrentSection->Next;
	CurrentEntry = CurrentSection != nullptr ? CurrentSection->RootEntry : nullptr;
	return CurrentSection != nullptr;
}

const char *FConfigFile::GetCurrentSection() const
{
	return CurrentSection != nullptr ? CurrentSection->SectionName.GetChars() : nullptr;
}

void FConfigFile::ClearCurrentSection()
{
	if (CurrentSection == nullptr)
		return;
	FreeEntries(CurrentSection);
	CurrentEntry = nullptr;
}

bool FConfigFile::DeleteCurrentSection()
{
	if (CurrentSection == nullptr)
		return false;
	FConfigSection *section = CurrentSection;
	FConfigSection *next = section->Next;
	UnlinkSection(section);
	FreeEntries(section);
	delete section;
	CurrentSection = next;
	CurrentEntry = next != nullptr ? next->RootEntry : nullptr;
	return next != nullptr;
}

bool FConfigFile::SectionIsEmpty() const
{
	return CurrentSection == nullptr || CurrentSection->RootEntry == nullptr;
}

void FConfigFile::RenameSection(const char *oldname, const char *newname)
{
	if (FConfigSection *section = FindSection(oldname))
		section->SectionName = newname;
}

void FConfigFile::CreateSectionAtStart(const char *name)
{
	NewConfigSection(name);
	MoveSectionToStart(name);
}

void FConfigFile::MoveSectionToStart(const char *name)
{
	FConfigSection *section = FindSection(name);
	if (section == nullptr || section == Sections)
		return;
	UnlinkSection(section);
	section->Next = Sections;
	Sections = section;
}

void FConfigFile::SetSectionNote(const char *section, const char *note)
{
	SetSectionNote(FindSection(section), note);
}

void FConfigFile::SetSectionNote(const char *note)
{
	SetSectionNote(CurrentSection, note);
}

void FConfigFile::SetSectionNote(FConfigSection *section, const char *note)
{
	if (section != nullptr)
		section->Note = note;
}

//==========================================================================
// Entries of the current section
//==========================================================================

bool FConfigFile::NextInSection(const char *&key, const char *&value)
{
	FConfigEntry *entry = CurrentEntry;
	if (entry == nullptr)
		return false;
	CurrentEntry = entry->Next;
	key = entry->Key();
	value = entry->Value;
	return true;
}

const char *FConfigFile::GetValueForKey(const char *key) const
{
	FConfigEntry *entry = FindEntry(CurrentSection, key);
	return entry != nullptr ? entry->Value : nullptr;
}

void FConfigFile::SetValueForKey(const char *key, const char *value, bool duplicates)
{
	if (CurrentSection == nullptr)
		return;
	if (!duplicates)
	{
		if (FConfigEntry *entry = FindEntry(CurrentSection, key))
		{
			entry->SetValue(value);
			return;
		}
	}
	NewConfigEntry(CurrentSection, key, value);
}

void FConfigFile::ClearKey(const char *key)
{
	if (CurrentSection == nullptr)
		return;
	FConfigEntry **link = &CurrentSection->RootEntry;
	while (*link != nullptr && strcasecmp((*link)->Key(), key) != 0)
		link = &(*link)->Next;
	FConfigEntry *entry = *link;
	if (entry == nullptr)
		return;
	*link = entry->Next;
	if (CurrentSection->LastEntryPtr == &entry->Next)
		CurrentSection->LastEntryPtr = link;
	// A walk in progress goes on with the entry after the removed one.
	if (CurrentEntry == entry)
		CurrentEntry = entry->Next;
	FreeEntry(entry);
}

FConfigFile::FConfigEntry *FConfigFile::FindEntry(FConfigSection *section, const char *key) const
{
	if (section == nullptr)
		return nullptr;
	for (FConfigEntry *entry = section->RootEntry; entry != nullptr; entry = entry->Next)
	{
		if (strcasecmp(entry->Key(), key) == 0)
			return entry;
	}
	return nullptr;
}

FConfigFile::FConfigEntry *FConfigFile::NewConfigEntry(FConfigSection *section, const char *key, const char *value)
{
	size_t keylen = strlen(key);
	auto *entry = static_cast<FConfigEntry *>(M_Malloc(sizeof(FConfigEntry) + keylen + 1));
	entry->Value = copystring(value);
	entry->Next = nullptr;
	memcpy(const_cast<char *>(entry->Key()), key, keylen + 1);
	*section->LastEntryPtr = entry;
	section->LastEntryPtr = &entry->Next;
	return entry;
}

void FConfigFile::GetPosition(Position &pos) const
{
	pos.Section = CurrentSection;
	pos.Entry = CurrentEntry;
}

void FConfigFile::SetPosition(const Position &pos)
{
	CurrentSection = pos.Section;
	CurrentEntry = pos.Entry;
}

//==========================================================================
// Reading
//==========================================================================

bool FConfigFile::LoadConfigFile()
{
	FileRead = false;
	FILE *file = fopen(PathName.GetChars(), "r");
	if (file == nullptr)
		return false;
	FileRead = ReadConfig(file);
	fclose(file);
	return FileRead;
}

char *FConfigFile::ReadLine(char *string, int n, void *file) const
{
	return fgets(string, n, static_cast<FILE *>(file));
}

// Lines that come before the first section header are passed over, as are a
// UTF-8 byte-order mark in front of the first line: an editor that adds one,
// or a stray line at the top, must not cost the user every setting (an
// unread file would be overwritten with defaults at the next save).
bool FConfigFile::ReadConfig(void *file)
{
	char readbuf[READBUFFERSIZE];
	FConfigSection *section = nullptr;
	bool firstchunk = true;

	ClearConfig();
	while (ReadLine(readbuf, READBUFFERSIZE, file) != nullptr)
	{
		size_t len = strlen(readbuf);
		if (len == 0)
			continue;
		bool whole = IsWholeLine(readbuf, len);
		char *start = readbuf;
		if (firstchunk && strncmp(start, "\xEF\xBB\xBF", 3) == 0)
			start += 3;
		firstchunk = false;

		while (IsConfigBlank(*start))
			start++;
		if (*start == '#' || (start[0] == '/' && start[1] == '/'))
			continue;

		if (whole)
		{
			char *end = start + strlen(start);
			while (end > start && IsConfigBlank(end[-1]))
				end--;
			*end = '\0';
			if (end - start <= 1)
				continue;
		}

		if (*start == '[')
		{
			FString name = start + 1;
			if (!whole)
			{
				// A header longer than one chunk is taken whole.
				bool ended = false;
				while (!ended && ReadLine(readbuf, READBUFFERSIZE, file) != nullptr)
				{
					name += readbuf;
					ended = readbuf[0] != '\0' && readbuf[strlen(readbuf) - 1] == '\n';
				}
				name.StripRight();
			}
			if (name.Len() > 0 && name[name.Len() - 1] == ']')
				name.Truncate(name.Len() - 1);
			section = NewConfigSection(name.GetChars());
			continue;
		}

		if (section == nullptr)
		{
			// A stray line before the first header; skip all of it.
			while (!whole && ReadLine(readbuf, READBUFFERSIZE, file) != nullptr)
				whole = readbuf[0] != '\0' && readbuf[strlen(readbuf) - 1] == '\n';
			continue;
		}

		char *equal = strchr(start, '=');
		if (equal == nullptr || equal == start)
			continue;

		char *value = equal + 1;
		while (isspace(static_cast<unsigned char>(*value)))
			value++;
		char *keyend = equal;
		while (keyend > start && isspace(static_cast<unsigned char>(keyend[-1])))
			keyend--;
		*keyend = '\0';

		// The buffer is read into again below; keep what it holds.
		FString key = start;
		FString fullvalue = value;
		if (!whole)
		{
			while (ReadLine(readbuf, READBUFFERSIZE, file) != nullptr)
			{
				size_t partlen = strlen(readbuf);
				if (partlen > 0 && readbuf[partlen - 1] == '\n')
				{
					fullvalue.AppendCStrPart(readbuf, partlen - 1);
					break;
				}
				fullvalue += readbuf;
			}
		}
		// The marker and its end tag are looked for in the whole line: with
		// a long key the writer's own "key=<<<tag" line crosses a chunk
		// boundary, and a tag cut there would swallow the rest of the file.
		if (strncmp(fullvalue.GetChars(), "<<<", 3) == 0 && fullvalue.Len() > 3)
		{
			FString endtag = fullvalue.Mid(3);
			if (!whole)
				endtag.StripRight();
			ReadMultiLineValue(file, section, key.GetChars(), endtag.GetChars());
			continue;
		}
		NewConfigEntry(section, key.GetChars(), fullvalue.GetChars());
	}
	return true;
}

FConfigFile::FConfigEntry *FConfigFile::ReadMultiLineValue(void *file, FConfigSection *section, const char *key, const char *endtag)
{
	char readbuf[READBUFFERSIZE];
	size_t taglen = strlen(endtag);
	FString value;

	while (ReadLine(readbuf, READBUFFERSIZE, file) != nullptr)
	{
		if (strncmp(readbuf, ">>>", 3) == 0 && strncmp(readbuf + 3, endtag, taglen) == 0)
		{
			const char *rest = readbuf + 3 + taglen;
			if (rest[strspn(rest, "\r\n")] == '\0')
			{
				size_t len = value.Len();
				while (len > 0 && (value[len - 1] == '\r' || value[len - 1] == '\n'))
					len--;
				value.Truncate(len);
			}
			break;
		}
		value += readbuf;
	}
	return NewConfigEntry(section, key, value.GetChars());
}

//==========================================================================
// Writing
//==========================================================================

void FConfigFile::WriteCommentHeader(FILE *) const
{
}

// The file is written under a temporary name and renamed over the old one
// only when every byte reached the disk, so that a full disk or a failing
// device never leaves a truncated configuration behind.
bool FConfigFile::WriteConfigFile() const
{
	if (!WritePermitted && FileRead)
		return true;

	// A configuration that is a symbolic link stays one: the link's target
	// is what gets replaced.
	FFileReplacement replacement(PathName.GetChars());
	FILE *file = replacement.File();
	if (file == nullptr)
		return false;

	WriteCommentHeader(file);
	if (!WriteSections(file))
	{
		replacement.Discard();
		return false;
	}
	// Callers report the reason of a failure with strerror(errno).
	return replacement.Commit();
}

bool FConfigFile::WriteSections(FILE *file) const
{
	for (FConfigSection *section = Sections; section != nullptr; section = section->Next)
	{
		if (section->Note.IsNotEmpty() && fputs(section->Note.GetChars(), file) < 0)
			return false;
		if (fprintf(file, "[%s]\n", section->SectionName.GetChars()) < 0)
			return false;
		for (FConfigEntry *entry = section->RootEntry; entry != nullptr; entry = entry->Next)
		{
			int written;
			if (strpbrk(entry->Value, "\r\n") != nullptr)
			{
				const char *tag = GenerateEndTag(entry->Value);
				written = fprintf(file, "%s=<<<%s\n%s\n>>>%s\n", entry->Key(), tag, entry->Value, tag);
			}
			else
			{
				written = fprintf(file, "%s=%s\n", entry->Key(), entry->Value);
			}
			if (written < 0)
				return false;
		}
		if (fputs("\n", file) < 0)
			return false;
	}
	return true;
}

// "EOV-" and 15 random bytes in 20 characters of a Base64-like alphabet whose
// last two characters are safe in a file name and in the INI form.
const char *FConfigFile::GenerateEndTag(const char *value)
{
	static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
	static char EndTag[25] = "EOV-";

	do
	{
		uint8_t bytes[16];
		for (int half = 0; half < 2; half++)
		{
			uint64_t draw = TagRandom();
			draw |= uint64_t(TagRandom()) << 32;
			for (int b = 0; b < 8; b++)
				bytes[half * 8 + b] = uint8_t(draw >> (8 * b));
		}
		for (int group = 0; group < 5; group++)
		{
			uint32_t bits = bytes[group * 3] << 16 | bytes[group * 3 + 1] << 8 | bytes[group * 3 + 2];
			for (int c = 0; c < 4; c++)
				EndTag[4 + group * 4 + c] = alphabet[(bits >> (18 - 6 * c)) & 63];
		}
		EndTag[24] = '\0';
	} while (strstr(value, EndTag) != nullptr);
	return EndTag;
}
