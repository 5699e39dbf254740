// The lump directory Wads: building it from the file list, the hash chains
// behind name and path lookups, the queries on lump and file numbers, and
// the readers that read lumps.

#include "resourcefiles/w_wad.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "core/md5.h"
#include "core/superfasthash.h"
#include "platform/d_hashfile.h"
#include "platform/d_runstate.h"
#include "platform/i_system.h"

// The one lump directory of the program. Code outside this file reaches it by name, as the
// scanner's script loading and the FString lump constructor below do.
FWadCollection Wads;

namespace
{

// Chains end at this index.
constexpr uint32_t NULL_INDEX = 0xffffffff;

// Namespaces above this one exist only as folders of path-based archives;
// a short-name lookup in them also accepts a global lump of a WAD or a
// single file, which has no folders to put it there.
constexpr int LAST_MARKER_NAMESPACE = 12;

// Short names compare as one 64-bit value.
uint64_t NameKey(const char *name8)
{
	uint64_t key;
	// Always reads 8 bytes, so the name must have 8 readable bytes. Names from uppercopy and lump
	// short names are NUL-padded to 8, so "IMP" and "IMP\0\0\0\0\0" give the same key.
	memcpy(&key, name8, sizeof(key));
	return key;
}

// Digests as 32 upper-case hexadecimal digits.
void WriteDigest(char (&text)[33], MD5Context &md5)
{
	uint8_t digest[16];
	md5.Final(digest);
	// Each snprintf writes two digits and a NUL; the next pair overwrites that NUL, and the last
	// one ends the 32-digit string inside text[33].
	for (int i = 0; i < 16; i++)
		snprintf(text + 2 * i, 3, "%02X", digest[i]);
}

} // namespace

//==========================================================================
//
// Utility functions
//
//==========================================================================

void uppercopy(char *to, const char *from)
{
	int i;
	// Copies at most 8 bytes and stops at the first NUL. The target gets no terminator of its own:
	// "imp" becomes "IMP" and five NULs, and an 8-letter name fills all 8 bytes.
	for (i = 0; i < 8 && from[i] != '\0'; i++)
	{
		// C-locale upper case; bytes above 0x7F pass unchanged.
		char c = from[i];
		to[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
	}
	for (; i < 8; i++)
		to[i] = '\0';
}

uint32_t LumpNameHash(const char *name)
{
	// Hashes only up to the first NUL or 8 bytes, so an 8-byte short name without a terminator is
	// read no further. Callers pass upper-cased names, so any case of a name lands in the same
	// bucket.
	return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(name), uInt(strnlen(name, 8))));
}

//==========================================================================
//
// Building
//
//==========================================================================

FWadCollection::~FWadCollection()
{
	// Deletes the external lumps, every archive and the hash chains, the same cleanup a new
	// InitMultipleFiles starts with.
	DeleteAll();
}

void FWadCollection::InitMultipleFiles(TArray<FString> &filenames)
{
	// Empties any earlier directory first, so a restart rebuilds from nothing.
	DeleteAll();
	for (unsigned i = 0; i < filenames.Size(); i++)
	{
		AddFile(filenames[i].GetChars());
	}

	if (Records.Size() == 0)
	{
		I_FatalError("W_InitMultipleFiles: no files found");
		return;
	}
	// LumpTotal is set only once every file is in. Until then the lookups find nothing, and the
	// hash chains get a nonzero bucket count.
	LumpTotal = Records.Size();

	// The fixes rename short names, so they run before the chains that hash those names. Otherwise
	// a renamed lump would sit in the bucket of its old name.
	RenameTalvo();
	RenameSprites();
	FixMacOrsek();

	InitHashChains();
	Records.ShrinkToFit();
	Archives.ShrinkToFit();
}

void FWadCollection::AddFile(const char *filename, FileReader *wadinfo)
{
	// Each top-level file gets its own budget for the archives nested in it, starting at depth 0.
	FEmbeddingBudget budget{ filename };
	AddFileAt(filename, wadinfo, 0, budget);
}

void FWadCollection::ReportEmbeddingBudget(const char *filename, FEmbeddingBudget &budget)
{
	// Zeroing LumpsLeft refuses every later nested archive of the same top-level file. The message
	// appears only once per budget.
	budget.LumpsLeft = 0;
	if (budget.Reported)
		return;
	budget.Reported = true;
	Printf("\034G%s is not opened: the archives nested in %s would hold more than %u lumps; "
		"the rest of them are not loaded either.\n",
		filename, budget.TopFile, unsigned(MAX_EMBEDDED_LUMPS));
}

bool FWadCollection::AddFileAt(const char *filename, FileReader *wadinfo, int depth, FEmbeddingBudget &budget)
{
	// Owns the given reader. If the archive fails to open, the reader is destroyed on return.
	std::unique_ptr<FileReader> reader(wadinfo);
	bool isdir = false;

	if (reader == nullptr)
	{
		struct stat info;
		if (stat(filename, &info) != 0)
		{
			// errno is saved before Printf, which may change it.
			int error = errno;
			Printf("\034GCould not stat %s\n", filename);
			Printf("\034G  %s\n", strerror(error));
			// Failures to open return true. Only a refused nested archive returns false, and that
			// tells the caller to keep the lump as a plain one.
			return true;
		}
		isdir = S_ISDIR(info.st_mode);
		if (!isdir)
		{
			try
			{
				reader.reset(new FileReader(filename));
			}
			catch (CRecoverableError &err)
			{
				int error = errno;
				Printf("\034G%s\n", err.GetMessage());
				Printf("\034G  %s\n", strerror(error));
				return true;
			}
		}
	}

	if (!batchrun)
		Printf(" adding %s", filename);

	FResourceFile *resfile = isdir ? FResourceFile::OpenDirectory(filename, false)
		: FResourceFile::OpenResourceFile(filename, reader.get(), false, false);
	if (resfile == nullptr)
		return true;
	// Opened: the reader is let go, so this function no longer destroys it, and the archive reads
	// through it.
	reader.release();

	if (depth > 0)
	{
		// Only nested archives use up the budget. For example, with 100 lumps left a nested
		// archive of 150 is deleted and refused, while one of 40 leaves 60.
		if (resfile->LumpCount > budget.LumpsLeft)
		{
			delete resfile;
			ReportEmbeddingBudget(filename, budget);
			return false;
		}
		budget.LumpsLeft -= resfile->LumpCount;
	}

	int wadnum = int(Archives.Size());
	// BaseLump is the first number the archive's lumps get. The archive occupies [BaseLump,
	// BaseLump + LumpCount), which GetFirstLump and GetLastLump rely on.
	resfile->BaseLump = Records.Size();
	for (uint32_t i = 0; i < resfile->LumpCount; i++)
	{
		Records.Push({ wadnum, resfile->GetLump(int(i)) });
	}
	Archives.Push(resfile);

	// Nested archives are added after all of their container's lumps. Their lumps get higher
	// numbers and later file numbers, so they override the container's lumps in lookups.
	for (uint32_t i = 0; i < resfile->LumpCount; i++)
	{
		FResourceLump *lump = resfile->GetLump(int(i));
		if (!(lump->Flags & LUMPFLAG_EMBEDDED))
			continue;

		// The nested archive is named as container path, colon, lump path, such as
		// "base.pk3:maps/extra.wad".
		FStringf path("%s:%s", filename, lump->PathName.GetChars());
		if (depth >= MAX_EMBEDDING_DEPTH)
		{
			// Left in its container as an ordinary lump.
			Printf("\034G%s is not opened: archives nested more than %d deep are not loaded.\n",
				path.GetChars(), MAX_EMBEDDING_DEPTH);
			lump->Flags &= ~LUMPFLAG_EMBEDDED;
			continue;
		}
		if (budget.LumpsLeft == 0)
		{
			ReportEmbeddingBudget(path.GetChars(), budget);
			lump->Flags &= ~LUMPFLAG_EMBEDDED;
			continue;
		}
		// Recursion at depth + 1, against the same budget as the outer file.
		if (!AddFileAt(path.GetChars(), lump->NewReader(), depth + 1, budget))
			lump->Flags &= ~LUMPFLAG_EMBEDDED;
	}

	// Runs after the nested archives were added, so their lines come before their container's
	// lines. Lumps whose embedded flag was cleared above are listed here as ordinary lumps.
	if (hashfile != nullptr)
	{
		WriteHashes(filename, resfile->Stream, resfile);
	}
	return true;
}

void FWadCollection::WriteHashes(const char *filename, FileReader *reader, FResourceFile *archive)
{
	char text[33];
	if (reader != nullptr)
	{
		MD5Context md5;
		long length = reader->GetWindowLength();
		// The stream may stand anywhere after the archive was read, so hashing starts from offset
		// 0.
		reader->Seek(0, SEEK_SET);
		md5.Update(reader, unsigned(length));
		WriteDigest(text, md5);
		fprintf(hashfile, "file: %s, hash: %s, size: %ld\n", filename, text, length);
	}
	else
	{
		fprintf(hashfile, "file: %s, Directory structure\n", filename);
	}

	for (uint32_t i = 0; i < archive->LumpCount; i++)
	{
		FResourceLump *lump = archive->GetLump(int(i));
		// Embedded lumps that opened are hashed as files of their own by their own AddFileAt call.
		if (lump->Flags & LUMPFLAG_EMBEDDED)
			continue;
		// A folder's file may not open (no permission, gone since the folder
		// was listed); it has no digest to list.
		std::unique_ptr<FileReader> lumpreader(lump->NewReader());
		if (lumpreader == nullptr)
			continue;
		MD5Context md5;
		md5.Update(lumpreader.get(), unsigned(lump->Size));
		WriteDigest(text, md5);
		fprintf(hashfile, "file: %s, lump: %s, hash: %s, size: %d\n", filename, lump->FullName(), text, lump->Size);
	}
}

int FWadCollection::AddExternalFile(const char *filename)
{
	// The directory owns this lump, with file number -1, and DeleteAll deletes it. The hash chains
	// cover only the first LumpTotal lumps, so a lump added after they were built is reached only
	// by the returned number.
	FResourceLump *lump = new FExternalLump(filename);
	Records.Push({ -1, lump });
	return int(Records.Size()) - 1;
}

void FWadCollection::DeleteAll()
{
	// Freeing the chains and zeroing LumpTotal first makes every lookup return -1 while the
	// directory is torn down.
	FreeHashChains();
	LumpTotal = 0;

	// External lumps belong to no archive.
	for (LumpEntry &entry : Records)
	{
		// Archive lumps belong to their archive and go with it below. Deleting them here too would
		// free them twice.
		if (entry.FileIndex < 0)
			delete entry.Lump;
	}
	Records.Clear();

	// Last first: an embedded archive reads through a reader that holds a
	// cache reference on its container's lump.
	for (unsigned i = Archives.Size(); i-- > 0;)
	{
		delete Archives[i];
	}
	Archives.Clear();
}

void FWadCollection::InitHashChains()
{
	FreeHashChains();
	// One block holds four arrays of LumpTotal entries each: the name heads, the name links, the
	// path heads and the path links. There are as many buckets as lumps.
	uint32_t *chains = static_cast<uint32_t *>(M_Malloc(size_t(LumpTotal) * 4 * sizeof(uint32_t)));
	// 0xff bytes make every entry 0xffffffff, which is NULL_INDEX, so every chain starts empty.
	memset(chains, 0xff, size_t(LumpTotal) * 4 * sizeof(uint32_t));
	NameHeads = chains;
	NameNext = chains + LumpTotal;
	PathHeads = chains + 2 * size_t(LumpTotal);
	PathNext = chains + 3 * size_t(LumpTotal);

	// Every insertion goes to the head of its chain, so a walk meets the
	// lump loaded last first: the override rule of the whole engine.
	for (uint32_t i = 0; i < LumpTotal; i++)
	{
		FResourceLump *lump = Records[i].Lump;
		char name[8];
		// The name is upper-cased before hashing, as the lookups do, so both land in the same
		// bucket.
		uppercopy(name, lump->ShortName);
		uint32_t bucket = LumpNameHash(name) % LumpTotal;
		NameNext[i] = NameHeads[bucket];
		NameHeads[bucket] = i;

		// Lumps without a path, such as WAD lumps and hidden lumps, stay out of the path chains.
		if (lump->PathName.IsNotEmpty())
		{
			bucket = MakeKey(lump->PathName.GetChars()) % LumpTotal;
			PathNext[i] = PathHeads[bucket];
			PathHeads[bucket] = i;
		}
	}
}

void FWadCollection::FreeHashChains()
{
	// The four chains share one block.
	M_Free(NameHeads);
	NameHeads = NameNext = PathHeads = PathNext = nullptr;
}

//==========================================================================
//
// Lookups
//
// With no directory built (LumpTotal 0, also while a restart rebuilds it)
// every lookup finds nothing. An empty name finds nothing either: lumps
// with an all-zero short name (embedded archives, hidden lumps) must stay
// unreachable by name.
//
//==========================================================================

int FWadCollection::CheckNumForName(const char *name, int space)
{
	// A null or empty name never matches. Without this check, lumps whose short name is all NUL
	// could be found.
	if (name == nullptr || name[0] == '\0' || LumpTotal == 0)
		return -1;
	// A long name with a path's characters is no short name at all.
	if (strnlen(name, 9) > 8 && strpbrk(name, "./") != nullptr)
		return -1;

	char uname[8];
	uppercopy(uname, name);
	uint64_t key = NameKey(uname);
	// A walk meets the lump loaded last first, so the first key match that passes the namespace
	// tests is the overriding one.
	for (uint32_t i = NameHeads[LumpNameHash(uname) % LumpTotal]; i != NULL_INDEX; i = NameNext[i])
	{
		const FResourceLump *lump = Records[i].Lump;
		if (NameKey(lump->ShortName) != key)
			continue;
		if (lump->Space == space)
			return int(i);
		// The first lump that passes either test wins. For a namespace above 12, a global lump
		// from a WAD or a single file, loaded later, beats an older lump in that very namespace.
		if (space > LAST_MARKER_NAMESPACE && lump->Space == NAMESPACE_GLOBAL && !(lump->Flags & LUMPFLAG_ARCHIVED))
			return int(i);
	}
	return -1;
}

int FWadCollection::CheckNumForName(const char *name, int space, int wadfile, bool exact)
{
	if (wadfile < 0)
		return CheckNumForName(name, space);
	if (name == nullptr || name[0] == '\0' || LumpTotal == 0)
		return -1;

	char uname[8];
	uppercopy(uname, name);
	uint64_t key = NameKey(uname);
	for (uint32_t i = NameHeads[LumpNameHash(uname) % LumpTotal]; i != NULL_INDEX; i = NameNext[i])
	{
		const LumpEntry &entry = Records[i];
		if (NameKey(entry.Lump->ShortName) == key && entry.Lump->Space == space
			&& (exact ? entry.FileIndex == wadfile : entry.FileIndex <= wadfile))
		{
			return int(i);
		}
	}
	return -1;
}

int FWadCollection::GetNumForName(const char *name, int space)
{
	int i = CheckNumForName(name, space);
	if (i == -1)
		I_Error("W_GetNumForName: %s not found!", name);
	return i;
}

// The path chain is searched case-insensitively first. Only a name that could be a short name (8
// characters or fewer, with no '.' or '/') falls back to the name chains.
int FWadCollection::CheckNumForFullName(const char *name, bool trynormal, int space)
{
	if (name == nullptr)
		return -1;
	if (LumpTotal != 0)
	{
		for (uint32_t i = PathHeads[MakeKey(name) % LumpTotal]; i != NULL_INDEX; i = PathNext[i])
		{
			if (Records[i].Lump->PathName.CompareNoCase(name) == 0)
				return int(i);
		}
	}
	if (trynormal && strnlen(name, 9) <= 8 && strpbrk(name, "./") == nullptr)
		return CheckNumForName(name, space);
	return -1;
}

int FWadCollection::CheckNumForFullName(const char *name, int wadfile)
{
	// A negative file number means any file, through the global namespace with no short-name
	// fallback.
	if (wadfile < 0)
		return CheckNumForFullName(name, false, NAMESPACE_GLOBAL);
	if (name == nullptr || LumpTotal == 0)
		return -1;
	for (uint32_t i = PathHeads[MakeKey(name) % LumpTotal]; i != NULL_INDEX; i = PathNext[i])
	{
		// Only lumps of exactly this file count; a later file's lump of the same path is skipped.
		if (Records[i].FileIndex == wadfile && Records[i].Lump->PathName.CompareNoCase(name) == 0)
			return int(i);
	}
	return -1;
}

int FWadCollection::GetNumForFullName(const char *name)
{
	int i = CheckNumForFullName(name);
	if (i == -1)
		I_Error("GetNumForFullName: %s not found!", name);
	return i;
}

//==========================================================================
//
// Iteration
//
//==========================================================================

int FWadCollection::FindLump(const char *name, int *lastlump, bool anyns)
{
	// Scans in lump order, not through the hash chains, so repeated calls see the matches from the
	// first-loaded file to the last. For example, with matches at 5 and 9 and *lastlump 0, the
	// calls return 5, then 9, then -1.
	if (name != nullptr && name[0] != '\0')
	{
		char uname[8];
		uppercopy(uname, name);
		uint64_t key = NameKey(uname);
		for (uint32_t i = uint32_t(*lastlump); i < LumpTotal; i++)
		{
			const FResourceLump *lump = Records[i].Lump;
			if (NameKey(lump->ShortName) == key && (anyns || lump->Space == NAMESPACE_GLOBAL))
			{
				*lastlump = int(i) + 1;
				return int(i);
			}
		}
	}
	*lastlump = int(LumpTotal);
	return -1;
}

int FWadCollection::FindLumpMulti(const char **names, int *lastlump, bool anyns, int *nameindex)
{
	for (uint32_t i = uint32_t(*lastlump); i < LumpTotal; i++)
	{
		const FResourceLump *lump = Records[i].Lump;
		if (!anyns && lump->Space != NAMESPACE_GLOBAL)
			continue;
		// The list ends at a null pointer, and empty entries are skipped. For each lump every name
		// is tried, so results come in lump order and nameindex tells which name matched.
		for (const char **name = names; *name != nullptr; name++)
		{
			if ((*name)[0] != '\0' && strncasecmp(*name, lump->ShortName, 8) == 0)
			{
				*lastlump = int(i) + 1;
				if (nameindex != nullptr)
					*nameindex = int(name - names);
				return int(i);
			}
		}
	}
	*lastlump = int(LumpTotal);
	return -1;
}

int FWadCollection::CheckIfWadLoaded(const char *name)
{
	if (name == nullptr)
		return -1;
	// A name with a '/' is compared with the full paths, otherwise with the part after the last
	// '/'. The archive added first wins.
	bool whole = strchr(name, '/') != nullptr;
	for (unsigned i = 0; i < Archives.Size(); i++)
	{
		const char *candidate = whole ? GetWadFullName(int(i)) : GetWadName(int(i));
		if (candidate != nullptr && strcasecmp(candidate, name) == 0)
			return int(i);
	}
	return -1;
}

//==========================================================================
//
// Information about a lump number. Numbers compare as unsigned, so a
// negative number is out of range too.
//
//==========================================================================

int FWadCollection::LumpLength(int lump) const
{
	// Fatal outside the directory; the queries below return 0 instead.
	if (!InRange(lump))
		I_Error("W_LumpLength: %i >= NumLumps", lump);
	return Records[lump].Lump->Size;
}

int FWadCollection::GetLumpOffset(int lump)
{
	if (!InRange(lump))
		I_Error("GetLumpOffset: %i >= NumLumps", lump);
	return Records[lump].Lump->GetFileOffset();
}

int FWadCollection::GetLumpFlags(int lump)
{
	return InRange(lump) ? Records[lump].Lump->Flags : 0;
}

int FWadCollection::GetLumpNamespace(int lump) const
{
	return InRange(lump) ? Records[lump].Lump->Space : 0;
}

int FWadCollection::GetLumpIndexNum(int lump) const
{
	return InRange(lump) ? Records[lump].Lump->GetIndexNum() : 0;
}

int FWadCollection::GetLumpFile(int lump) const
{
	// The result is -1 both for a bad number and for an external lump.
	return unsigned(lump) < Records.Size() ? Records[lump].FileIndex : -1;
}

void FWadCollection::GetLumpName(char *to, int lump) const
{
	// Writes 8 bytes with no terminator when the name has all 8 characters, so a caller that needs
	// a C string needs a ninth byte and must set it. Out of range it writes one NUL.
	if (!InRange(lump))
		*to = '\0';
	else
		uppercopy(to, Records[lump].Lump->ShortName);
}

void FWadCollection::GetLumpName(FString &to, int lump) const
{
	if (!InRange(lump))
	{
		to = "";
		return;
	}
	to.CopyCStrPart(Records[lump].Lump->ShortName, 8);
	to.ToUpper();
}

const char *FWadCollection::GetLumpFullName(int lump) const
{
	return InRange(lump) ? Records[lump].Lump->FullName() : nullptr;
}

FString FWadCollection::GetLumpFullPath(int lump) const
{
	FString path;
	if (InRange(lump))
	{
		const char *wadname = GetWadName(Records[lump].FileIndex);
		// The result is file name, colon, lump name; an external lump has no file and gets an
		// empty name before the colon.
		path.Format("%s:%s", wadname != nullptr ? wadname : "", Records[lump].Lump->FullName());
	}
	return path;
}

bool FWadCollection::CheckLumpName(int lump, const char *name) const
{
	if (!InRange(lump) || name == nullptr || name[0] == '\0')
		return false;
	return strncasecmp(Records[lump].Lump->ShortName, name, 8) == 0;
}

bool FWadCollection::IsUncompressedFile(int lump) const
{
	if (!InRange(lump))
		I_Error("IsUncompressedFile: %u >= NumLumps", unsigned(lump));
	FileReader *reader = Records[lump].Lump->GetReader();
	// Counts as uncompressed when the lump reads through a plain FILE stream rather than through
	// unpacked data.
	return reader != nullptr && FWadLump::StreamOf(reader) != nullptr;
}

bool FWadCollection::IsEncryptedFile(int lump) const
{
	return InRange(lump) && (Records[lump].Lump->Flags & LUMPFLAG_SCRAMBLED);
}

void FWadCollection::SetLinkedTexture(int lump, FTexture *tex)
{
	if (InRange(lump))
		Records[lump].Lump->LinkedTex = tex;
}

FTexture *FWadCollection::GetLinkedTexture(int lump)
{
	return InRange(lump) ? Records[lump].Lump->LinkedTex : nullptr;
}

//==========================================================================
//
// Information about a file number
//
//==========================================================================

const char *FWadCollection::GetWadName(int wadnum) const
{
	const char *name = GetWadFullName(wadnum);
	if (name == nullptr)
		return nullptr;
	const char *slash = strrchr(name, '/');
	// Only '/' separates folders here.
	return slash != nullptr ? slash + 1 : name;
}

const char *FWadCollection::GetWadFullName(int wadnum) const
{
	return unsigned(wadnum) < Archives.Size() ? Archives[wadnum]->FilePath : nullptr;
}

int FWadCollection::GetFirstLump(int wadnum) const
{
	// Out of range gives 0 for both the first and the last lump. Otherwise, with BaseLump 10 and
	// LumpCount 5, lumps 10 to 14 belong to the file.
	return unsigned(wadnum) < Archives.Size() ? int(Archives[wadnum]->BaseLump) : 0;
}

int FWadCollection::GetLastLump(int wadnum) const
{
	if (unsigned(wadnum) >= Archives.Size())
		return 0;
	return int(Archives[wadnum]->BaseLump + Archives[wadnum]->LumpCount) - 1;
}

FileReader *FWadCollection::GetFileReader(int wadnum)
{
	return unsigned(wadnum) < Archives.Size() ? Archives[wadnum]->Stream : nullptr;
}

//==========================================================================
//
// Reading
//
//==========================================================================

void FWadCollection::ReadLump(int lump, void *dest)
{
	if (unsigned(lump) >= Records.Size())
		I_Error("W_OpenLumpNum: %u >= NumLumps", unsigned(lump));

	FWadLump reader = OpenLumpNum(lump);
	long size = reader.GetWindowLength();
	// The whole lump is read at once, and a short read is fatal.
	long numread = reader.Read(dest, size);
	if (numread != size)
		I_Error("W_ReadLump: only read %ld of %ld on lump %i\n", numread, size, lump);
}

FMemLump FWadCollection::ReadLump(int lump)
{
	// Built through the string, so the memory lump carries the NUL after the data.
	return FMemLump(ConstructStringFromLump(ELumpNum(lump)));
}

FString::FString(ELumpNum lumpnum)
{
	// Constructor members start uninitialized; the assignment must find a valid empty string to
	// replace.
	ResetToNull();
	*this = Wads.ConstructStringFromLump(lumpnum);
}

FString FWadCollection::ConstructStringFromLump(ELumpNum lumpnum)
{
	int lump = int(lumpnum);
	FWadLump reader = OpenLumpNum(lump);
	long size = reader.GetWindowLength();

	// The NUL after the data counts in the string's length.
	FString text;
	char *buffer = text.LockNewBuffer(size_t(size) + 1);
	long numread = reader.Read(buffer, size);
	// The terminator is written even after a short read.
	buffer[size] = '\0';
	text.UnlockBuffer();
	if (numread != size)
	{
		I_Error("ConstructStringFromLump: Only read %ld of %ld bytes on lump %i (%s)\n",
			numread, size, lump, GetLumpFullName(lump));
	}
	return text;
}

FWadLump FWadCollection::OpenLumpNum(int lump)
{
	if (unsigned(lump) >= Records.Size())
		I_Error("W_OpenLumpNum: %u >= NumLumps", unsigned(lump));
	return FWadLump(Records[lump].Lump);
}

FWadLump *FWadCollection::ReopenLumpNum(int lump)
{
	if (unsigned(lump) >= Records.Size())
		I_Error("W_ReopenLumpNum: %u >= NumLumps", unsigned(lump));
	// Always reads from the cached data, so its position does not depend on the archive's shared
	// stream. The caller deletes the result.
	return new FWadLump(Records[lump].Lump, true);
}

FWadLump *FWadCollection::ReopenLumpNumNewFile(int lump)
{
	if (unsigned(lump) >= Records.Size())
		return nullptr;

	FResourceLump *rl = Records[lump].Lump;
	FileReader *reader = rl->GetReader();
	if (reader != nullptr && FWadLump::StreamOf(reader) != nullptr)
	{
		// A stream of its own keeps its position whatever else reads the
		// archive.
		const char *filename = GetWadFullName(Records[lump].FileIndex);
		// A new FILE gives an uncompressed lump a position of its own. If fopen fails, or the lump
		// is compressed, the cached data is used instead.
		FILE *file = filename != nullptr ? fopen(filename, "rb") : nullptr;
		if (file != nullptr)
			return new FWadLump(file, rl->GetFileOffset(), rl->Size);
	}
	return new FWadLump(rl, true);
}

//==========================================================================
//
// FWadLump
//
//==========================================================================

FWadLump::FWadLump() = default;

FWadLump::FWadLump(FResourceLump *lump, bool alwayscache)
{
	// There are two modes. A lump with a plain stream is read in place through the shared, unowned
	// handle, windowed to its offset and size. Any other lump is read from its cache, which takes
	// a reference that Release gives back.
	FileReader *reader = alwayscache ? nullptr : lump->GetReader();
	FILE *stream = reader != nullptr ? StreamOf(reader) : nullptr;
	if (stream != nullptr)
	{
		// GetReader left the shared stream standing at the lump's data.
		Handle = stream;
		OwnsHandle = false;
		WindowStart = Position = lump->GetFileOffset();
		WindowLength = lump->Size;
	}
	else
	{
		WindowLength = lump->Size;
		CachedLump = lump;
		lump->CacheLump();
	}
}

FWadLump::FWadLump(FILE *file, long start, long length)
{
	Handle = file;
	OwnsHandle = true;
	WindowStart = Position = start;
	WindowLength = length;
	// This handle belongs to the reader, which closes it, and it starts at the lump's offset.
	fseek(file, start, SEEK_SET);
}

FWadLump::FWadLump(const FWadLump &other)
	: FileReader()
{
	// A copy never owns the handle, so only the original closes it. It takes its own cache
	// reference, so each copy releases exactly one.
	CopyFrom(other);
}

FWadLump &FWadLump::operator=(const FWadLump &other)
{
	// Without this check, Release would drop the cache reference, and possibly the data, before
	// copying from itself.
	if (this != &other)
	{
		Release();
		CopyFrom(other);
	}
	return *this;
}

FWadLump::~FWadLump()
{
	Release();
}

void FWadLump::CopyFrom(const FWadLump &other)
{
	Handle = other.Handle;
	OwnsHandle = false;
	WindowStart = other.WindowStart;
	WindowLength = other.WindowLength;
	Position = other.Position;
	CachedLump = other.CachedLump;
	if (CachedLump != nullptr)
		CachedLump->CacheLump();
}

void FWadLump::Release()
{
	if (CachedLump != nullptr)
	{
		CachedLump->ReleaseCache();
		CachedLump = nullptr;
	}
	if (OwnsHandle && Handle != nullptr)
		fclose(Handle);
	Handle = nullptr;
	OwnsHandle = false;
}

long FWadLump::Read(void *buffer, long len)
{
	if (CachedLump == nullptr)
		return FileReader::Read(buffer, len);

	// Positions count from the lump's start. For example, with WindowLength 100 and Position 90,
	// reading 32 bytes yields 10 and a second read yields 0.
	long count = std::min(len, WindowLength - Position);
	if (count <= 0)
		return 0;
	memcpy(buffer, CachedLump->CacheData + Position, count);
	Position += count;
	return count;
}

int FWadLump::Seek(long offset, int origin)
{
	if (CachedLump == nullptr)
		return FileReader::Seek(offset, origin);

	if (origin == SEEK_CUR)
		offset += Position;
	else if (origin == SEEK_END)
		offset += WindowLength;
	// Clamped to the lump: SEEK_END -10 on 100 bytes gives 90, then SEEK_CUR +50 gives 100. Every
	// seek reports success.
	Position = std::clamp(offset, 0L, WindowLength);
	return 0;
}

char *FWadLump::Gets(char *strbuf, int len)
{
	if (CachedLump == nullptr)
		return FileReader::Gets(strbuf, len);
	// Lines come from the cached data, not from the file.
	return GetsFromBuffer(CachedLump->CacheData, strbuf, len);
}
