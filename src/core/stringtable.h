#pragma once
// FStringTable: localised texts by identifier, filled from the LANGUAGE
// lumps of the loaded game data. Each text carries the pass that loaded it,
// so that the user's language wins over its language family and both win
// over the default texts, while texts set at run time (pass 0) win over
// everything the lumps bring.

#include <cstddef>
#include <cstdint>

class FStringTable
{
public:
	// One heap block per entry: the header, then the text and the
	// identifier, each NUL-terminated.
	struct StringEntry
	{
		StringEntry *Next;
		char *Key;     // points into EntryText, behind the text
		uint8_t Pass;  // 0 set at run time, 1 to 14 loaded; lower is stronger
		char EntryText[];
	};

	// Chains are chosen by the low 7 bits of the identifier's MakeKey.
	static constexpr unsigned HASH_SIZE = 128;

	FStringTable();
	~FStringTable();
	FStringTable(const FStringTable &) = delete;
	FStringTable &operator=(const FStringTable &) = delete;

	// Empties the table and reads every LANGUAGE lump again; with enuonly,
	// only the default texts. Texts of pass 0 stay.
	void LoadStrings(bool enuonly);
	// Reads the sections of one lump meant for one language id. Without an
	// exact match only the first two letters of the codes count.
	void LoadLanguage(int lumpnum, uint32_t code, bool exactMatch, int passnum);

	void FreeData();
	void FreeNonDehackedStrings();

	// Decodes \n, \c, \r, \t, backslash-newline and \<any> in place; a
	// backslash at the end ends the text. Returns the new length.
	static size_t ProcessEscapes(char *text);

	// Null when the identifier is null or not present.
	const char *operator[](const char *name) const;
	// The identifier itself when it is not present.
	const char *operator()(const char *name) const;

	// The entry of the identifier (or null), and the link that points at it
	// or at the place where it would be inserted.
	void FindString(const char *name, StringEntry **&link, StringEntry *&entry);

	// The identifier of the first text (chains 0 to 127, each from its head)
	// that equals the given text exactly.
	const char *MatchString(const char *text) const;

	// Stores a text of pass 0.
	void SetString(const char *name, const char *text);

private:
	// Puts a text of the given pass in place, unless an entry of a lower
	// pass already holds the identifier.
	void StoreText(const char *name, const char *text, size_t textlen, int passnum);
	static StringEntry *NewEntry(const char *name, const char *text, size_t textlen, int passnum);
	StringEntry *const *Chain(const char *name) const;

	StringEntry *Buckets[HASH_SIZE];
};

extern FStringTable GStrings;

// The user's language ids, four alike, set from "language": two or three
// characters packed first character lowest; "enu" for anything else.
extern uint32_t LanguageIDs[4];
