// Directories as archives: a mod under development is loaded straight from
// its folder tree. Every regular file below the folder is a lump named by
// its path inside the folder, and reads its own disk file when wanted.

#include <fts.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "console/c_console.h"
#include "core/files.h"
#include "core/fstring.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/resourcefile_sort.h"

namespace
{

// Lump paths are the file paths less this prefix, so it ends in '/'. An
// empty path stays empty: as "/" it would name the whole file system.
FString NormalizeDirectoryPath(const char *path)
{
	FString normalized = path;
	normalized.ReplaceChars('\\', '/');
	if (normalized.IsNotEmpty() && normalized[normalized.Len() - 1] != '/')
		normalized += '/';
	return normalized;
}

} // namespace

//==========================================================================
//
// FDirectoryLump
//
//==========================================================================

class FDirectoryLump : public FResourceLump
{
public:
	FDirectoryLump() = default;
	FDirectoryLump(FDirectoryLump &&other) noexcept { *this = std::move(other); }
	FDirectoryLump &operator=(FDirectoryLump &&other) noexcept
	{
		MoveLumpBase(*this, other);
		RealPath = std::move(other.RealPath);
		return *this;
	}

	FileReader *NewReader() override;

	FString RealPath;

protected:
	int FillCache() override;
};

FileReader *FDirectoryLump::NewReader()
{
	auto *reader = new FileReader;
	if (!reader->Open(RealPath.GetChars()))
	{
		delete reader;
		return nullptr;
	}
	return reader;
}

int FDirectoryLump::FillCache()
{
	// The size was taken when the folder was walked; a file that has since
	// shrunk or gone reads as zeros past its end, with a warning.
	FileReader file;
	bool opened = file.Open(RealPath.GetChars());
	ReadIntoCache(file, OwnerFile->FilePath);
	if (!opened)
	{
		// The zeros stay until the archive goes.
		CacheRefs = 0;
		return 0;
	}
	CacheRefs = 1;
	return 1;
}

//==========================================================================
//
// FDirectory
//
//==========================================================================

class FDirectory : public FResourceFile
{
public:
	explicit FDirectory(const char *directory) : FResourceFile(NormalizeDirectoryPath(directory).GetChars(), nullptr) {}

	bool Open(bool quiet) override;
	FResourceLump *GetLump(int index) override { return unsigned(index) < LumpCount ? &LumpArray[index] : nullptr; }

	// Walks the tree and adds its regular files; returns their number.
	int AddDirectory(const char *dirpath);
	void AddEntry(const char *fullpath, int size);

private:
	std::vector<FDirectoryLump> LumpArray;
	// Set by Open for the walk: the scan for base games wants no output.
	bool Quiet = false;
};

bool FDirectory::Open(bool quiet)
{
	Quiet = quiet;
	LumpCount = unsigned(AddDirectory(FilePath));
	if (!quiet)
		Printf(", %d lumps\n", int(LumpCount));
	PostProcessArchive(FLumpArrayRef(LumpArray.data(), LumpCount));
	return true;
}

int FDirectory::AddDirectory(const char *dirpath)
{
	// fts may write into the paths it is given.
	char *copy = strdup(dirpath);
	char *argv[] = { copy, nullptr };
	FTS *fts = fts_open(argv, FTS_LOGICAL, nullptr);
	if (fts == nullptr)
	{
		Printf("Failed to start directory traversal: %s\n", strerror(errno));
		free(copy);
		return 0;
	}

	int count = 0;
	while (FTSENT *ent = fts_read(fts))
	{
		// Hidden folders (version control and the like) are no part of a
		// mod; the folder asked for is walked whatever its name.
		if (ent->fts_info == FTS_D && ent->fts_level > FTS_ROOTLEVEL && ent->fts_name[0] == '.')
		{
			fts_set(fts, ent, FTS_SKIP);
			continue;
		}
		if (ent->fts_info != FTS_F || ent->fts_pathlen < strlen(FilePath))
			continue;
		if (ent->fts_statp->st_size > INT_MAX)
		{
			// A lump's size is an int.
			if (!Quiet)
				Printf("\034K\n%s: '%s' is larger than 2 GiB. This is not supported.\n", FilePath,
					ent->fts_path + strlen(FilePath));
			continue;
		}
		AddEntry(ent->fts_path, int(ent->fts_statp->st_size));
		count++;
	}
	fts_close(fts);
	free(copy);
	return count;
}

void FDirectory::AddEntry(const char *fullpath, int size)
{
	FDirectoryLump &lump = LumpArray.emplace_back();
	lump.RealPath = fullpath;

	FString name = fullpath + strlen(FilePath);
	name.ToLower();
	lump.LumpNameSetup(name);
	lump.OwnerFile = this;
	lump.Flags = 0;
	lump.Size = size;
	lump.CheckEmbedded();
}

//==========================================================================
//
// Opening
//
//==========================================================================

FResourceFile *CheckDir(const char *filename, FileReader *, bool quiet)
{
	auto *directory = new FDirectory(filename);
	directory->Open(quiet);
	return directory;
}

FResourceFile *FResourceFile::OpenDirectory(const char *path, bool quiet)
{
	return CheckDir(path, nullptr, quiet);
}
