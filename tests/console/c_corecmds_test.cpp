#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "support/console_state.h"
#include "support/temp_dir.h"

namespace
{

// Runs a console command and returns what it printed.
std::string RunCommand(const char *command)
{
	testing::internal::CaptureStdout();
	C_DoCommand(command);
	return testing::internal::GetCapturedStdout();
}

// Every write the command made to standard output, one element per write.
// Standard output is a packet socket while it runs, which keeps the
// boundaries; each print flushes once, so a write is a print.
std::vector<std::string> Writes(const std::string &command)
{
	std::vector<std::string> writes;
	int fds[2];
	if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0)
	{
		ADD_FAILURE() << strerror(errno);
		return writes;
	}
	fflush(stdout);
	int saved = dup(STDOUT_FILENO);
	dup2(fds[0], STDOUT_FILENO);
	C_DoCommand(command.c_str());
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	close(fds[0]);

	char buffer[8192];
	ssize_t got;
	while ((got = recv(fds[1], buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
		writes.emplace_back(buffer, size_t(got));
	close(fds[1]);
	return writes;
}

class MD5SumTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override { gamestate = FullConsole; }
	void TearDown() override { gamestate = Startup; }

	std::string Run(const std::string &command)
	{
		testing::internal::CaptureStdout();
		C_DoCommand(command.c_str());
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(MD5SumTest, PrintsDigestsAndGoesOnPastMissingFiles)
{
	TempDir dir;
	dir.Write("abc.txt", "abc");
	std::string missing = dir.File("missing.txt");
	std::string present = dir.File("abc.txt");

	std::string out = Run("md5sum " + missing + " " + present);
	EXPECT_EQ(out, missing + ": " + strerror(ENOENT) + "\n"
	    "900150983cd24fb0d6963f7d28e17f72 *" + present + "\n");
}

TEST_F(MD5SumTest, WithoutArgumentsPrintsUsage)
{
	EXPECT_EQ(Run("md5sum"), "Usage: md5sum <file> ...\n");
}

// A folder opens for reading but cannot be read: an error, not the digest
// of empty input.
TEST_F(MD5SumTest, UnreadableFileIsAnError)
{
	TempDir dir;
	EXPECT_EQ(Run("md5sum " + dir.Path()), dir.Path() + ": " + strerror(EISDIR) + "\n");
}

// Each result is one print of a whole line, so that the console and the
// notify lines never show part of one.
TEST_F(MD5SumTest, EachResultIsOneWholeLine)
{
	TempDir dir;
	dir.Write("abc.txt", "abc");
	dir.Write("empty.txt", "");
	std::string abc = dir.File("abc.txt");
	std::string empty = dir.File("empty.txt");
	std::string missing = dir.File("missing.txt");

	std::vector<std::string> writes = Writes("md5sum " + abc + " " + missing + " " + empty);
	EXPECT_EQ(writes, (std::vector<std::string>{
	    "900150983cd24fb0d6963f7d28e17f72 *" + abc + "\n",
	    missing + ": " + strerror(ENOENT) + "\n",
	    "d41d8cd98f00b204e9800998ecf8427e *" + empty + "\n",
	}));
}

TEST(RNGSeedCommand, Messages)
{
	gamestate = FullConsole;
	use_staticrng = false;
	rngseed = 4000000000u;
	struct Case
	{
		const char *command;
		const char *output;
	};
	const Case cases[] = {
	    {"rngseed", "Usage: rngseed get|set|clear\n"},
	    {"rngseed get", "rngseed is -294967296\n"},
	    {"rngseed GET", "rngseed is -294967296\n"},
	    {"rngseed set", "You need to specify a value to set\n"},
	    {"rngseed SeT 42", "Static rngseed 42 will be set for next game\n"},
	    {"rngseed clear", "Static rngseed cleared\n"},
	    {"rngseed what", ""},
	    {"rngseed set 99999999999", "Static rngseed 2147483647 will be set for next game\n"},
	    {"rngseed set -99999999999", "Static rngseed -2147483648 will be set for next game\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(RunCommand(c.command), c.output) << c.command;
}

} // namespace
