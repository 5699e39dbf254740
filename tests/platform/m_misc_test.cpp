// Whole files: reading them into memory and replacing them safely.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <string>

#include "core/i_error.h"
#include "core/m_alloc.h"
#include "platform/m_misc.h"
#include "support/temp_dir.h"

namespace
{

// Blocks from M_ReadFileMalloc must be released with M_Free, whereas the buffer from M_ReadFile is
// owned by a unique_ptr of an array, which uses delete[].
struct MallocFree
{
	void operator()(uint8_t *p) const { M_Free(p); }
};

// Returns the message of a CRecoverableError thrown by call, or an empty string if nothing was
// thrown; other exceptions pass through.
std::string MMiscErrorOf(auto &&call)
{
	try
	{
		call();
	}
	catch (const CRecoverableError &error)
	{
		return error.GetMessage();
	}
	return "";
}

// Files may grow only to limit bytes while the object lives; a write past
// it fails with EFBIG instead of ending the process.
class FileSizeLimit
{
public:
	// SIGXFSZ is ignored first, because by default going past the limit ends the process. Only the
	// soft limit is lowered; the hard limit is kept, so the saved value can be restored later.
	explicit FileSizeLimit(rlim_t limit)
	{
		getrlimit(RLIMIT_FSIZE, &Saved);
		OldHandler = signal(SIGXFSZ, SIG_IGN);
		rlimit small = Saved;
		small.rlim_cur = limit;
		setrlimit(RLIMIT_FSIZE, &small);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &Saved);
		signal(SIGXFSZ, OldHandler);
	}

private:
	rlimit Saved;
	void (*OldHandler)(int);
};

} // namespace

TEST(WholeFile, ReadGivesEveryByteAndTheSize)
{
	TempDir dir;
	// The length is given explicitly so the embedded NUL is kept: eight bytes.
	std::string contents("abc\0def\n", 8);
	dir.Write("data.bin", contents);
	dir.Write("empty.bin", "");

	uint8_t *bytes = nullptr;
	ASSERT_EQ(M_ReadFile(dir.File("data.bin").c_str(), &bytes), 8u);
	std::unique_ptr<uint8_t[]> owned(bytes);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), 8), contents);

	uint8_t *block = nullptr;
	ASSERT_EQ(M_ReadFileMalloc(dir.File("data.bin").c_str(), &block), 8u);
	std::unique_ptr<uint8_t, MallocFree> ownedblock(block);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(block), 8), contents);

	uint8_t *none = nullptr;
	// An empty file reads as size 0.
	EXPECT_EQ(M_ReadFileMalloc(dir.File("empty.bin").c_str(), &none), 0u);
	M_Free(none);
}

TEST(WholeFile, UnreadableFilesRaiseTheRecoverableError)
{
	TempDir dir;
	const std::string missing = dir.File("missing.txt");
	const std::string folder = dir.Path();
	// A missing file and a folder both raise "Couldn't read file " followed by the name, and leave
	// the output pointer null.
	for (const std::string &name : {missing, folder})
	{
		uint8_t *bytes = nullptr;
		EXPECT_EQ(MMiscErrorOf([&] { M_ReadFile(name.c_str(), &bytes); }), "Couldn't read file " + name);
		EXPECT_EQ(MMiscErrorOf([&] { M_ReadFileMalloc(name.c_str(), &bytes); }), "Couldn't read file " + name);
		EXPECT_EQ(bytes, nullptr);
	}
}

TEST(WholeFile, WriteCreatesWithTheUsualPermissions)
{
	TempDir dir;
	// With umask 022 a new file comes out as 0644; the umask is restored before any assertion can
	// return early.
	mode_t old = umask(022);
	bool written = M_WriteFile(dir.File("new.bin").c_str(), "hello", 5);
	umask(old);
	ASSERT_TRUE(written);
	EXPECT_EQ(dir.Read("new.bin"), "hello");
	struct stat info;
	ASSERT_EQ(stat(dir.File("new.bin").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0644u);

	// Replacing keeps nothing of the old contents and leaves no other file.
	dir.Write("old.bin", "a much longer old text");
	ASSERT_TRUE(M_WriteFile(dir.File("old.bin").c_str(), "new", 3));
	EXPECT_EQ(dir.Read("old.bin"), "new");
	// Only the two named files remain, so no temporary file is left behind by the replacement.
	EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"new.bin", "old.bin"}));
}

TEST(WholeFile, AFailedWriteKeepsTheOldFile)
{
	TempDir dir;
	EXPECT_FALSE(M_WriteFile(dir.File("no/such/folder/x.bin").c_str(), "x", 1));

	dir.Write("keep.bin", "precious");
	std::string big(1 << 16, 'b');
	bool written;
	{
		// 64 KiB cannot fit under a 4096-byte limit, so the write fails, and the old contents must
		// survive.
		FileSizeLimit limit(4096);
		written = M_WriteFile(dir.File("keep.bin").c_str(), big.data(), int(big.size()));
	}
	EXPECT_FALSE(written);
	EXPECT_EQ(dir.Read("keep.bin"), "precious");
	EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"keep.bin"}) << "no partial file is left";
}
