#pragma once
// Interned, case-insensitive names. A name is an index into one process-wide
// table that stores each distinct text (ignoring letter case) once, so
// comparing, hashing and storing names costs what it costs for an int.
// Names are never removed: an index stays valid for the life of the process.

#include <cstddef>
#include <cstdint>

#include "core/noinit.h"

// The predefined names; NAME_x is the fixed index of the name x.
enum ENamedName
{
#define xx(n) NAME_##n,
#include "core/namedef.h"
#undef xx
	NUM_PREDEFINED_NAMES
};

// Set by the console: its tab-completion list holds names, so it must be
// emptied before the name table is freed at exit.
extern void (*NameTableExitHook)();

class FName
{
public:
	constexpr FName() : Index(NAME_None) {}
	explicit FName(ENoInit) {}
	FName(const char *text) : Index(NameData.FindName(text, false)) {}
	// With noCreate set, a text not in the table gives None instead of a new name.
	FName(const char *text, bool noCreate) : Index(NameData.FindName(text, noCreate)) {}
	// Exactly length characters of text (fewer if a NUL comes first).
	FName(const char *text, size_t length, bool noCreate) : Index(NameData.FindName(text, length, noCreate)) {}
	FName(ENamedName index) : Index(index) {}
	explicit FName(int index) : Index(index) {}

	// Comparisons, switch statements and map hashing all go through the index.
	operator int() const { return Index; }
	int GetIndex() const { return Index; }
	// Loads the table first when no lookup has yet, so that the text of a
	// predefined constant can be read at any time.
	const char *GetChars() const
	{
		if (!NameData.Inited)
			NameData.FindName(nullptr, true);
		return NameData.NameArray[Index].Text;
	}

	struct NameEntry
	{
		char *Text;        // NUL-terminated, inside a text block
		uint32_t Hash;     // MakeKey of Text
		int NextHash;      // next entry of the same chain, -1 ends it
	};

	// Texts are packed back to back into blocks that are never freed before
	// exit, so entry text pointers stay valid.
	struct NameBlock
	{
		NameBlock *NextBlock;
		size_t NextAlloc;  // offset of the first free byte, from the block start
	};

	class NameManager
	{
	public:
		enum
		{
			HASH_SIZE = 1024,
			BLOCK_SIZE = 4096,
			// A standard block never fills its last byte.
			BLOCK_LIMIT = BLOCK_SIZE - 1,
		};

		constexpr NameManager() = default;
		~NameManager();
		NameManager(const NameManager &) = delete;
		NameManager &operator=(const NameManager &) = delete;

		int FindName(const char *text, bool noCreate);
		int FindName(const char *text, size_t length, bool noCreate);

		NameBlock *Blocks = nullptr;      // newest first; only the head is filled
		NameEntry *NameArray = nullptr;   // indexed by name
		int NumNames = 0;                 // read by anyone, changed only here
		int MaxNames = 0;
		// Chain heads, -1 for an empty chain: HASH_SIZE of them at first,
		// twice as many whenever the names outnumber them twice, so that
		// the chains of the largest mods stay as short as those of a base
		// game. A lookup finds the one entry of its text in any of them.
		int *Buckets = nullptr;
		int NumBuckets = 0;
		// False until the predefined names are loaded. One per table (there
		// is one table in the program) so that a table can be built apart.
		bool Inited = false;

	private:
		int AddName(const char *text, size_t length, uint32_t hash, uint32_t bucket);
		NameBlock *AddBlock(size_t size);
		void InitBuckets();
		void Rehash(int numbuckets);
		int FindExisting(const char *text, uint32_t hash) const;
	};

	static NameManager NameData;

private:
	int Index;
};
