// The localised string table; its LANGUAGE lump reader lives with the game
// flow, which knows the lump directory and the chosen game.

#include "core/stringtable.h"

#include <cstring>
#include <strings.h>

#include "core/m_alloc.h"
#include "core/superfasthash.h"

FStringTable GStrings;
uint32_t LanguageIDs[4];

FStringTable::FStringTable()
{
	for (StringEntry *&head : Buckets)
		head = nullptr;
}

FStringTable::~FStringTable()
{
	FreeData();
}

void FStringTable::FreeData()
{
	for (StringEntry *&head : Buckets)
	{
		while (head != nullptr)
		{
			StringEntry *next = head->Next;
			M_Free(head);
			head = next;
		}
	}
}

// Keeps only the entries of pass 0. The walk holds a pointer to the link rather than to the entry,
// so removing a chain's head needs no special case.
void FStringTable::FreeNonDehackedStrings()
{
	for (StringEntry *&head : Buckets)
	{
		StringEntry **link = &head;
		while (*link != nullptr)
		{
			StringEntry *entry = *link;
			if (entry->Pass != 0)
			{
				*link = entry->Next;
				M_Free(entry);
			}
			else
			{
				link = &entry->Next;
			}
		}
	}
}

size_t FStringTable::ProcessEscapes(char *text)
{
	// The output can be written over the input because each escape reads two characters and writes
	// at most one; "a\nb" (backslash, n) becomes a, newline, b and returns 3, and an unknown
	// escape such as \q leaves just q.
	char *out = text;
	const char *in = text;
	char c;
	while ((c = *in++) != '\0')
	{
		if (c == '\\')
		{
			c = *in++;
			if (c == 'n')
				c = '\n';
			else if (c == 'c')
				c = '\034';
			else if (c == 'r')
				c = '\r';
			else if (c == 't')
				c = '\t';
			else if (c == '\n')
				continue;
			else if (c == '\0')
				break;
		}
		*out++ = c;
	}
	*out = '\0';
	return size_t(out - text);
}

FStringTable::StringEntry *const *FStringTable::Chain(const char *name) const
{
	// Because HASH_SIZE is a power of two, the mask keeps the key's low bits and gives a chain
	// index from 0 to 127.
	return &Buckets[MakeKey(name) & (HASH_SIZE - 1)];
}

void FStringTable::FindString(const char *name, StringEntry **&link, StringEntry *&entry)
{
	link = const_cast<StringEntry **>(Chain(name));
	while ((entry = *link) != nullptr)
	{
		int cmp = strcasecmp(entry->Key, name);
		if (cmp == 0)
			return;
		// Chains are kept in ascending case-insensitive key order, so the search stops at the
		// first larger key. The link then marks where the name belongs: looking for "BB" in the
		// chain "AB", "CD" stops at "CD" with the link at the Next of "AB".
		if (cmp > 0)
			break;
		link = &entry->Next;
	}
	entry = nullptr;
}

const char *FStringTable::operator[](const char *name) const
{
	if (name == nullptr)
		return nullptr;
	for (const StringEntry *entry = *Chain(name); entry != nullptr; entry = entry->Next)
	{
		int cmp = strcasecmp(entry->Key, name);
		if (cmp == 0)
			return entry->EntryText;
		if (cmp > 0)
			break;
	}
	return nullptr;
}

const char *FStringTable::operator()(const char *name) const
{
	const char *text = (*this)[name];
	return text != nullptr ? text : name;
}

const char *FStringTable::MatchString(const char *text) const
{
	for (const StringEntry *head : Buckets)
	{
		for (const StringEntry *entry = head; entry != nullptr; entry = entry->Next)
		{
			// The comparison is case-sensitive and visits every entry until a match, so its cost
			// grows with the table.
			if (strcmp(entry->EntryText, text) == 0)
				return entry->Key;
		}
	}
	return nullptr;
}

void FStringTable::SetString(const char *name, const char *text)
{
	StringEntry **link, *entry;
	FindString(name, link, entry);
	StringEntry *fresh = NewEntry(name, text, strlen(text), 0);
	if (entry != nullptr)
	{
		fresh->Next = entry->Next;
		M_Free(entry);
	}
	else
	{
		fresh->Next = *link;
	}
	*link = fresh;
}

void FStringTable::StoreText(const char *name, const char *text, size_t textlen, int passnum)
{
	StringEntry **link, *entry;
	FindString(name, link, entry);
	// A lower pass keeps its text and an equal pass is overwritten. An entry of pass 2 ignores a
	// text of pass 5 but is replaced by one of pass 1 or 2.
	if (entry != nullptr && entry->Pass < passnum)
		return;
	StringEntry *fresh = NewEntry(name, text, textlen, passnum);
	if (entry != nullptr)
	{
		// The new block takes the old entry's place and successor, so the chain keeps its order.
		fresh->Next = entry->Next;
		M_Free(entry);
	}
	else
	{
		fresh->Next = *link;
	}
	*link = fresh;
}

FStringTable::StringEntry *FStringTable::NewEntry(const char *name, const char *text, size_t textlen, int passnum)
{
	size_t namelen = strlen(name);
	// For text "Hi" and name "X", the block holds the header plus 3 bytes for the text and 2 for
	// the name.
	auto *entry = static_cast<StringEntry *>(M_Malloc(sizeof(StringEntry) + textlen + 1 + namelen + 1));
	entry->Next = nullptr;
	memcpy(entry->EntryText, text, textlen);
	entry->EntryText[textlen] = '\0';
	entry->Key = entry->EntryText + textlen + 1;
	memcpy(entry->Key, name, namelen + 1);
	entry->Pass = uint8_t(passnum);
	return entry;
}
