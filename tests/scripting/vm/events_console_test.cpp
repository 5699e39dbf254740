// Console and network events: the commands "event" and "netevent", net
// command 70 byte by byte and back through its executor, and the script
// native SendNetworkEvent.

#include <climits>

#include "events_testing.h"

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "network/d_net.h"
#include "objects/serializer_testing.h"
#include "scripting/vm/vmframe.h"
#include "support/developer_level.h"

using namespace eventtest;

namespace
{

// Fixture with a static handler tagged "c" that overrides only ConsoleProcess and a map handler
// tagged "n" that overrides only NetworkProcess, so each log line shows which path an event took.
class ConsoleEventTest : public EventsTest
{
protected:
	void SetUp() override
	{
		EventsTest::SetUp();
		// Commands run at once outside the start-up.
		SavedGameState = gamestate;
		gamestate = FullConsole;
		// Emptied here and again in TearDown, because the tests compare the whole local stream
		// byte for byte.
		Net_ResetLocalStream();
		ASSERT_TRUE(E_RegisterHandler(Create(Derive(true, {.Tag = "c"}, {"ConsoleProcess"}))));
		ASSERT_TRUE(E_RegisterHandler(Create(Derive(false, {.Tag = "n"}, {"NetworkProcess"}))));
		// Cleared after registering, so only what the commands cause is compared.
		Log.clear();
	}
	void TearDown() override
	{
		Net_ResetLocalStream();
		gamestate = SavedGameState;
		EventsTest::TearDown();
	}
	int SavedGameState = 0;

	// Copies the local stream into a std::vector so it can be indexed and compared with brace
	// lists.
	static std::vector<uint8_t> Stream()
	{
		const TArray<uint8_t> &bytes = Net_LocalStream();
		return std::vector<uint8_t>(bytes.begin(), bytes.end());
	}
};

TEST_F(ConsoleEventTest, EventDeliversAtOnceToConsoleProcess)
{
	// Words that are not numbers read as 0, a leading number as its digits ("12abc" gives 12),
	// out-of-range values clamp to INT_MAX and INT_MIN, and a missing name or more than three
	// arguments prints the usage line and sends nothing.
	struct Case
	{
		const char *Command;
		std::vector<std::string> Expected;
		std::string Printed;
	} cases[] = {
	    {"event hello", {"c:ConsoleProcess -1 hello 0,0,0 manual"}, ""},
	    {"event Hello 12abc -5 zz", {"c:ConsoleProcess -1 Hello 12,-5,0 manual"}, ""},
	    {"event big 99999999999 -99999999999 7", {"c:ConsoleProcess -1 big 2147483647,-2147483648,7 manual"}, ""},
	    {"event", {}, "Usage: event <name> [arg1] [arg2] [arg3]\n"},
	    {"event hello 1 2 3 4", {}, "Usage: event <name> [arg1] [arg2] [arg3]\n"},
	};
	GameState = 3; // not in a level: console events still go
	for (const Case &c : cases)
	{
		Log.clear();
		FPrintCapture capture;
		C_DoCommand(c.Command);
		EXPECT_EQ(Log, c.Expected) << c.Command;
		EXPECT_EQ(capture.Text(), c.Printed) << c.Command;
	}
	// The event command runs locally only and writes nothing to the net stream.
	EXPECT_TRUE(Stream().empty());
}

TEST_F(ConsoleEventTest, NeteventWritesCommand70AndRunsInTheExecutedTic)
{
	{
		GameState = 1;
		DeveloperLevel developer(4);
		FPrintCapture capture;
		C_DoCommand("netevent hello 7");
		EXPECT_EQ(capture.Text(), "netevent cannot be used outside of a map.\n");
		EXPECT_TRUE(Stream().empty());
	}
	GameState = 0;
	{
		FPrintCapture capture;
		C_DoCommand("netevent hello 1 2 3 4");
		EXPECT_EQ(capture.Text(), "Usage: netevent <name> [arg1] [arg2] [arg3]\n");
	}
	C_DoCommand("netevent hello 7 -2");
	EXPECT_TRUE(Log.empty()); // not before the tic runs
	// Command byte 70, the name with its terminator, a count byte of 3, three big-endian 32-bit
	// arguments with the unset third as 0 (-2 is FF FF FF FE), then 1 for a manual event: 1 + 6 +
	// 1 + 12 + 1 = 21 bytes.
	const std::vector<uint8_t> expected = {70, 'h', 'e', 'l', 'l', 'o', 0, 3, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0,
	    0, 0, 1};
	std::vector<uint8_t> bytes = Stream();
	ASSERT_EQ(bytes, expected);
	// The payload after the command byte is the name plus 15: terminator, count, twelve argument
	// bytes and the flag, so 5 + 15 = 20.
	EXPECT_EQ(bytes.size() - 1, strlen("hello") + 15);

	uint8_t *stream = bytes.data() + 1;
	// Skipping must consume exactly the payload, or the next command in the tic would be read from
	// the wrong byte.
	Net_SkipCommand(bytes[0], &stream);
	EXPECT_EQ(stream, bytes.data() + bytes.size());
	stream = bytes.data() + 1;
	// Run as player 2, it reaches only the NetworkProcess handler, with player, arguments and
	// manual flag read back from the bytes.
	Net_DoCommand(bytes[0], &stream, 2);
	EXPECT_EQ(stream, bytes.data() + bytes.size());
	EXPECT_EQ(Log, std::vector<std::string>{"n:NetworkProcess 2 hello 7,-2,0 manual"});
}

TEST_F(ConsoleEventTest, SendNetworkEventNativeTakesDefaultsAndReportsItsResult)
{
	FScopedFunctions scoped;
	VMNativeFunction *send = scoped.Native("DEventHandler", "SendNetworkEvent");
	ASSERT_NE(send, nullptr);
	// One default per parameter, name and three arguments; the call passes two values, so the last
	// two arguments take 5 and 6.
	send->DefaultArgs.Push(VMValue(""));
	send->DefaultArgs.Push(VMValue(0));
	send->DefaultArgs.Push(VMValue(5));
	send->DefaultArgs.Push(VMValue(6));

	VMValue params[] = {VMValue("ping"), VMValue(1)};
	int result = -1;
	VMReturn ret;
	ret.IntAt(&result);
	GameState = 2;
	// Call returns the number of results written; with GameState 2 the native reports 0 and queues
	// nothing.
	EXPECT_EQ(GlobalVMStack.Call(send, params, 2, &ret, 1), 1);
	EXPECT_EQ(result, 0);
	EXPECT_TRUE(Stream().empty());

	GameState = 0;
	EXPECT_EQ(GlobalVMStack.Call(send, params, 2, &ret, 1), 1);
	EXPECT_EQ(result, 1);
	// With no return slot the call yields no result, yet the event is still queued, so the stream
	// holds two identical commands.
	EXPECT_EQ(GlobalVMStack.Call(send, params, 2, nullptr, 0), 0);
	std::vector<uint8_t> bytes = Stream();
	// The final byte is 0, so the executed copy logs "script" rather than "manual".
	const std::vector<uint8_t> one = {70, 'p', 'i', 'n', 'g', 0, 3, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 6, 0};
	ASSERT_EQ(bytes.size(), 2 * one.size());
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + one.size()), one);
	uint8_t *stream = bytes.data() + 1;
	Net_DoCommand(bytes[0], &stream, 0);
	EXPECT_EQ(Log, std::vector<std::string>{"n:NetworkProcess 0 ping 1,5,6 script"});
}

} // namespace
