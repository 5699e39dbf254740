// The "kill" and "remove" console commands: the net commands they queue,
// and when they refuse.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "network/d_net.h"

namespace
{

// Tests for the "kill" and "remove" console commands. Run clears the local net stream, runs the
// command through C_DoCommand with stdout captured, and returns the bytes it queued, so each test
// compares exact byte sequences. SetUp puts the game into a level, and TearDown restores startup
// state, single play and a dmflags2 of zero so no case leaks into the next. An expected sequence
// is either bare codes or, through WithName, a code followed by a zero-terminated name.
class KillCommandTest : public ::testing::Test
{
protected:
	// Game commands reach the stream only while a level runs.
	void SetUp() override
	{
		Net_ResetLocalStream();
		gamestate = InLevel;
	}
	void TearDown() override
	{
		Net_ResetLocalStream();
		gamestate = Startup;
		netgame = false;
		SetDmflags2(0);
	}

	static void SetDmflags2(int value)
	{
		UCVarValue v;
		v.AsInt = value;
		dmflags2.ForceSet(v, CVT_Int);
	}

	std::vector<uint8_t> Run(const char *command)
	{
		// Clearing first means the bytes returned belong to this command alone, so a refused
		// command yields an empty vector.
		Net_ResetLocalStream();
		testing::internal::CaptureStdout();
		C_DoCommand(command);
		Output = testing::internal::GetCapturedStdout();
		const TArray<uint8_t> &stream = Net_LocalStream();
		return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
	}

	// For example, WithName(50, "Zombieman") gives 50, the nine name bytes and a terminating zero,
	// eleven bytes in all.
	static std::vector<uint8_t> WithName(uint8_t code, const std::string &name)
	{
		std::vector<uint8_t> bytes = {code};
		bytes.insert(bytes.end(), name.begin(), name.end());
		bytes.push_back(0);
		return bytes;
	}

	std::string Output;
};

TEST_F(KillCommandTest, KillQueuesTheNetCommandOfItsArgument)
{
	struct Case
	{
		const char *command;
		std::vector<uint8_t> bytes;
	} cases[] = {
	    {"kill", {15}},
	    {"kill monsters", {10, 19}},
	    {"kill MONSTERS", {10, 19}},
	    {"kill Baddies", {10, 53}},
	    {"kill Zombieman", WithName(50, "Zombieman")},
	    {"remove Zombieman", WithName(68, "Zombieman")},
	};
	// Each case also expects nothing printed, so a command that queued correctly but printed a
	// message would fail.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.command);
		EXPECT_EQ(Run(c.command), c.bytes);
		EXPECT_EQ(Output, "");
	}
}

TEST_F(KillCommandTest, RefusalsQueueNothing)
{
	SetDmflags2(DF2_DISALLOW_SUICIDE);
	EXPECT_TRUE(Run("kill").empty());
	// Cleared so the plain "kill" in the network game below is refused only for the cheat reason,
	// not this flag.
	SetDmflags2(0);

	// Cheats are refused in a network game without sv_cheats.
	netgame = true;
	for (const char *command : {"kill monsters", "kill Zombieman", "remove Zombieman"})
	{
		SCOPED_TRACE(command);
		EXPECT_TRUE(Run(command).empty());
		EXPECT_EQ(Output, "sv_cheats must be true to enable this command.\n");
	}
	// Suicide is no cheat.
	EXPECT_EQ(Run("kill"), std::vector<uint8_t>{15});

	// No argument and two arguments both fail the count check; only the usage text is printed.
	for (const char *command : {"remove", "remove a b"})
	{
		SCOPED_TRACE(command);
		EXPECT_TRUE(Run(command).empty());
		EXPECT_EQ(Output, "Usage: remove <actor class name>\n");
	}
}

} // namespace
