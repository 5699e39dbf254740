#pragma once
// FConfigFile: a small INI-style store. Named sections in file order, each an
// ordered list of key/value entries, walked and edited through a current
// section and an entry cursor. Section names and keys compare without regard
// to letter case; the case given at creation is what is stored and written.

#include <cstdint>
#include <cstdio>

#include "core/fstring.h"

// Where the end tags of multi-line values get their random bits: one 32-bit
// draw per call, two calls making one 64-bit draw, low half first. By
// default an unnamed random generator that the configuration code owns;
// null restores it.
typedef uint32_t (*FConfigTagSource)();
void SetConfigTagSource(FConfigTagSource source);

class FConfigFile
{
public:
	FConfigFile();
	explicit FConfigFile(const char *pathname);
	FConfigFile(const FConfigFile &other);
	virtual ~FConfigFile();

	FConfigFile &operator=(const FConfigFile &other);

	struct FConfigEntry
	{
		char *Value;          // owned heap copy, replaced by SetValue
		FConfigEntry *Next;

		// The key lives in the same allocation, right after the entry.
		const char *Key() const { return reinterpret_cast<const char *>(this + 1); }
		void SetValue(const char *value);
	};

	struct FConfigSection
	{
		FString SectionName;
		FString Note;         // written verbatim in front of the header
		FConfigEntry *RootEntry = nullptr;
		FConfigEntry **LastEntryPtr = &RootEntry;
		FConfigSection *Next = nullptr;
	};

	// A saved cursor, for code that walks a section while other code may
	// move the cursor.
	struct Position
	{
		FConfigSection *Section;
		FConfigEntry *Entry;
	};

	void ClearConfig();
	void ChangePathName(const char *pathname);
	const char *GetPathName() const { return PathName.GetChars(); }

	bool LoadConfigFile();
	bool WriteConfigFile() const;

	bool SetSection(const char *name, bool allowCreate = false);
	bool SetFirstSection();
	bool SetNextSection();
	const char *GetCurrentSection() const;
	void ClearCurrentSection();
	bool DeleteCurrentSection();
	bool SectionIsEmpty() const;
	FConfigSection *FindSection(const char *name) const;
	void RenameSection(const char *oldname, const char *newname);
	FConfigSection *NewConfigSection(const char *name);
	void CreateSectionAtStart(const char *name);
	void MoveSectionToStart(const char *name);
	void SetSectionNote(const char *section, const char *note);
	void SetSectionNote(const char *note);
	void SetSectionNote(FConfigSection *section, const char *note);

	bool NextInSection(const char *&key, const char *&value);
	const char *GetValueForKey(const char *key) const;
	void SetValueForKey(const char *key, const char *value, bool duplicates = false);
	void ClearKey(const char *key);
	FConfigEntry *FindEntry(FConfigSection *section, const char *key) const;
	FConfigEntry *NewConfigEntry(FConfigSection *section, const char *key, const char *value);

	void GetPosition(Position &pos) const;
	void SetPosition(const Position &pos);

protected:
	virtual void WriteCommentHeader(FILE *file) const;
	// One chunk of at most n - 1 characters, as fgets reads it; null at the
	// end of the file.
	virtual char *ReadLine(char *string, int n, void *file) const;

	bool ReadConfig(void *file);
	FConfigEntry *ReadMultiLineValue(void *file, FConfigSection *section, const char *key, const char *endtag);
	static const char *GenerateEndTag(const char *value);

	FString PathName;
	bool WritePermitted;   // false keeps a file that was read from being replaced
	bool FileRead;         // the last load read the file cleanly

private:
	FConfigSection *Sections = nullptr;
	FConfigSection **LastSectionPtr = &Sections;
	FConfigSection *CurrentSection = nullptr;
	FConfigEntry *CurrentEntry = nullptr;

	void CopySectionsFrom(const FConfigFile &other);
	bool WriteSections(FILE *file) const;
	// Unlinks a section from the list and fixes the last-link pointer.
	void UnlinkSection(FConfigSection *section);
	static void FreeEntries(FConfigSection *section);
};
