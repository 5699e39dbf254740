// The summon commands: their checks and the net commands they send.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "network/d_net.h"
#include "support/state_table_driver.h"

namespace
{

// Each test starts in a level with a new actor class whose registered spelling is kept in Name for
// typing commands. TearDown puts the game state back to Startup and clears netgame, which the last
// test sets.
class SummonTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		EnsureActorClasses();
		Net_ResetLocalStream();
		gamestate = InLevel;
		Summoned = NewActorClass(RootActorClass(), "Summonable");
		// TheNameTablesSpellingIsSent depends on this spelling differing from its uppercase copy.
		Name = Summoned->TypeIdent.GetChars();
	}
	void TearDown() override
	{
		Net_ResetLocalStream();
		gamestate = Startup;
		netgame = false;
	}

	// The local net stream is cleared first, so the returned bytes are only those this one command
	// wrote. Stdout is captured into Output for the message checks.
	std::vector<uint8_t> Run(const std::string &command)
	{
		Net_ResetLocalStream();
		testing::internal::CaptureStdout();
		C_DoCommand(command.c_str());
		Output = testing::internal::GetCapturedStdout();
		const TArray<uint8_t> &stream = Net_LocalStream();
		// The stream is copied into a vector so gtest can compare it with Expected and print both
		// on failure.
		return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
	}

	// The bytes of a summon: code, name and, for the long codes, the rest.
	std::vector<uint8_t> Expected(int code, bool more = false, int angle = 0, int tid = 0, int special = 0,
	    std::vector<int32_t> args = {})
	{
		// The short form is one code byte, the name's bytes and a terminating zero. The long form
		// adds angle and tid as 16-bit words with the high byte first, special as one byte, then
		// five 32-bit args with the high byte first. For example, arg -3 becomes FF FF FF FD.
		std::vector<uint8_t> bytes = {uint8_t(code)};
		bytes.insert(bytes.end(), Name.begin(), Name.end());
		bytes.push_back(0);
		if (!more)
			return bytes;
		for (int word : {angle, tid})
		{
			// Only the low 16 bits survive. For example, 70000 (0x11170) is sent as 0x11, 0x70.
			bytes.push_back(uint8_t(word >> 8));
			bytes.push_back(uint8_t(word));
		}
		bytes.push_back(uint8_t(special));
		// Missing args are padded with zeros, and any beyond the fifth are dropped.
		args.resize(5);
		for (int32_t arg : args)
		{
			for (int shift = 24; shift >= 0; shift -= 8)
				bytes.push_back(uint8_t(uint32_t(arg) >> shift));
		}
		return bytes;
	}

	PClassActor *Summoned = nullptr;
	std::string Name;
	std::string Output;
};

TEST_F(SummonTest, CodesOfEachCommand)
{
	struct Case
	{
		const char *command;
		int shortcode, longcode;
	};
	// Each command has a short code for a bare name and a long code once any argument follows.
	// summonfriend and summonmbf share long code 53.
	const Case cases[] = {{"summon", 26, 52}, {"summonfriend", 37, 53}, {"summonfoe", 44, 54}, {"summonmbf", 58, 53}};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Run(std::string(c.command) + " " + Name), Expected(c.shortcode)) << c.command;
		// A single extra number is enough to switch to the long form: angle 5, everything else
		// zero.
		EXPECT_EQ(Run(std::string(c.command) + " " + Name + " 5"), Expected(c.longcode, true, 5)) << c.command;
	}
}

TEST_F(SummonTest, LongFormArguments)
{
	EXPECT_EQ(Run("summon " + Name + " 90"), Expected(52, true, 90));
	// 70000 & 0xFFFF is 4464 and 300 & 0xFF is 44. The sixth arg (6) is not sent.
	EXPECT_EQ(Run("summon " + Name + " 70000 12 300 1 2 3 4 5 6"), Expected(52, true, 70000 & 0xFFFF, 12, 300 & 0xFF, {1, 2, 3, 4, 5}));
	// Words that are not numbers are sent as zero: "x" for angle and "y" for special.
	EXPECT_EQ(Run("summon " + Name + " x 7 y -3"), Expected(52, true, 0, 7, 0, {-3}));
	// Numbers beyond 32 bits saturate before they are cut.
	EXPECT_EQ(Run("summon " + Name + " 0 0 0 99999999999 -99999999999"),
	    Expected(52, true, 0, 0, 0, {INT32_MAX, INT32_MIN}));
}

TEST_F(SummonTest, TheNameTablesSpellingIsSent)
{
	std::string typed = Name;
	for (char &ch : typed)
		ch = char(toupper(static_cast<unsigned char>(ch)));
	// This guards against a name that is already uppercase, which would make the check prove
	// nothing.
	ASSERT_NE(typed, Name);
	// The typed name matches regardless of case, but the bytes carry the registered spelling.
	EXPECT_EQ(Run("summon " + typed), Expected(26));
}

TEST_F(SummonTest, NothingIsSentForWhatCannotBeSummoned)
{
	struct Case
	{
		std::string command;
		std::string output;
	};
	// With no name, nothing is printed. An unmatched name, and "Object" for summonfoe, both print
	// the same unknown-actor message.
	const Case cases[] = {
		{"summon", ""},
		{"summon Nowhere 1", "Unknown actor 'Nowhere'\n"},
		{"summonfoe Object", "Unknown actor 'Object'\n"},
	};
	for (const Case &c : cases)
	{
		EXPECT_TRUE(Run(c.command).empty()) << c.command;
		EXPECT_EQ(Output, c.output) << c.command;
	}

	// In a net game the command is refused with the sv_cheats message and sends nothing.
	netgame = true;
	EXPECT_TRUE(Run("summon " + Name).empty());
	EXPECT_EQ(Output, "sv_cheats must be true to enable this command.\n");
}

} // namespace
