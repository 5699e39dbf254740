#pragma once
// The lump directory: every loaded archive's lumps in one numbered list,
// found by short name and namespace, by full path, by file and by
// iteration. A later file's lump overrides an earlier one of the same name.

#include <cstdint>
#include <cstdio>

#include "core/files.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "resourcefiles/resourcefile.h"

class FTexture;

// Copies at most 8 characters, upper-cased, stopping at a NUL, and pads the
// 8 bytes with NULs; no ninth byte is written.
void uppercopy(char *to, const char *from);
// CRC-32 of the name's bytes up to its first NUL, at most 8.
uint32_t LumpNameHash(const char *name);

// Selects the FString that holds a whole lump.
enum ELumpNum : int
{
};

// A reader over one lump: straight from the container's file when the lump
// is stored plainly on disk (file mode), otherwise over the lump's cache
// (memory mode).
class FWadLump : public FileReader
{
public:
	// Reads nothing.
	FWadLump();
	// With alwayscache the reader is in memory mode whatever the lump.
	explicit FWadLump(FResourceLump *lump, bool alwayscache = false);
	// A copy never owns the file handle; in memory mode it holds a cache
	// reference of its own.
	FWadLump(const FWadLump &other);
	FWadLump &operator=(const FWadLump &other);
	~FWadLump() override;

	long Read(void *buffer, long len) override;
	int Seek(long offset, int origin) override;
	char *Gets(char *strbuf, int len) override;

private:
	friend class FWadCollection;

	// The open stream behind a reader, or null for a memory reader.
	static FILE *StreamOf(FileReader *reader) { return reader->*(&FWadLump::Handle); }
	// File mode on a handle of its own, standing at the lump's start.
	FWadLump(FILE *file, long start, long length);

	void CopyFrom(const FWadLump &other);
	void Release();

	FResourceLump *CachedLump = nullptr;
};

// A whole lump: its bytes followed by one NUL that counts in the length.
class FMemLump
{
public:
	FMemLump() = default;
	explicit FMemLump(const FString &source) : Content(source) {}

	// Null for a lump of 0 bytes.
	const void *GetMem() const { return Content.Len() > 1 ? Content.GetChars() : nullptr; }
	// The lump's size + 1.
	size_t GetSize() const { return Content.Len(); }
	FString GetString() const { return Content; }

private:
	FString Content;
};

class FWadCollection
{
public:
	FWadCollection() = default;
	FWadCollection(const FWadCollection &) = delete;
	FWadCollection &operator=(const FWadCollection &) = delete;
	~FWadCollection();

	// Rebuilds the directory from the files, in load order.
	void InitMultipleFiles(TArray<FString> &filenames);
	// Appends one file's lumps, then those of the archives embedded in it.
	// A reader passed in becomes the directory's.
	void AddFile(const char *filename, FileReader *wadinfo = nullptr);
	// A lump reachable by number only.
	int AddExternalFile(const char *filename);
	void DeleteAll();

	int CheckNumForName(const char *name, int space = NAMESPACE_GLOBAL);
	int CheckNumForName(const char *name, int space, int wadfile, bool exact);
	int GetNumForName(const char *name, int space = NAMESPACE_GLOBAL);
	int CheckNumForFullName(const char *name, bool trynormal = false, int space = NAMESPACE_GLOBAL);
	int CheckNumForFullName(const char *name, int wadfile);
	int GetNumForFullName(const char *name);

	// Iteration in load order; start with *lastlump = 0 and loop until -1.
	int FindLump(const char *name, int *lastlump, bool anyns = false);
	int FindLumpMulti(const char **names, int *lastlump, bool anyns = false, int *nameindex = nullptr);
	int CheckIfWadLoaded(const char *name);

	int LumpLength(int lump) const;
	int GetLumpOffset(int lump);
	int GetLumpFlags(int lump);
	int GetLumpNamespace(int lump) const;
	int GetLumpIndexNum(int lump) const;
	int GetLumpFile(int lump) const;
	void GetLumpName(char *to, int lump) const;
	void GetLumpName(FString &to, int lump) const;
	const char *GetLumpFullName(int lump) const;
	FString GetLumpFullPath(int lump) const;
	bool CheckLumpName(int lump, const char *name) const;
	bool IsUncompressedFile(int lump) const;
	bool IsEncryptedFile(int lump) const;
	void SetLinkedTexture(int lump, FTexture *tex);
	FTexture *GetLinkedTexture(int lump);

	int GetNumLumps() const { return int(LumpTotal); }
	int GetNumWads() const { return int(Archives.Size()); }
	const char *GetWadName(int wadnum) const;
	const char *GetWadFullName(int wadnum) const;
	int GetFirstLump(int wadnum) const;
	int GetLastLump(int wadnum) const;
	FileReader *GetFileReader(int wadnum);

	void ReadLump(int lump, void *dest);
	FMemLump ReadLump(int lump);
	FWadLump OpenLumpNum(int lump);
	FWadLump *ReopenLumpNum(int lump);
	FWadLump *ReopenLumpNumNewFile(int lump);

	// The whole lump and a NUL, for the string that ELumpNum selects.
	FString ConstructStringFromLump(ELumpNum lump);

	// Fixes of particular base-game files, applied after all files are in.
	void RenameTalvo();
	void RenameSprites();
	void FixMacOrsek();

private:
	struct LumpEntry
	{
		int FileIndex;
		FResourceLump *Lump;
	};

	// Embedded archives open at most this deep below a file of the list:
	// real mods nest one or two levels, and an archive that contains itself
	// would otherwise recurse until memory runs out.
	static constexpr int MAX_EMBEDDING_DEPTH = 8;

	// The archives nested in one file of the list hold at most this many
	// lumps together. Directory entries may share their data, so without
	// it a file of a few kilobytes whose entries all name the same archive,
	// level after level, would open millions of archives.
	static constexpr uint32_t MAX_EMBEDDED_LUMPS = 1u << 17;

	struct FEmbeddingBudget
	{
		const char *TopFile;
		uint32_t LumpsLeft = MAX_EMBEDDED_LUMPS;
		bool Reported = false;
	};

	// False when the archive opened but the budget could not take its lumps;
	// it is then closed again.
	bool AddFileAt(const char *filename, FileReader *wadinfo, int depth, FEmbeddingBudget &budget);
	void ReportEmbeddingBudget(const char *filename, FEmbeddingBudget &budget);
	void WriteHashes(const char *filename, FileReader *reader, FResourceFile *archive);
	void InitHashChains();
	void FreeHashChains();
	bool InRange(int lump) const { return unsigned(lump) < LumpTotal; }

	TArray<FResourceFile *> Archives;
	TArray<LumpEntry> Records;
	uint32_t *NameHeads = nullptr;
	uint32_t *NameNext = nullptr;
	uint32_t *PathHeads = nullptr;
	uint32_t *PathNext = nullptr;
	uint32_t LumpTotal = 0;
};

extern FWadCollection Wads;
