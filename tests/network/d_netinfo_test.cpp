#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "platform/i_system.h"

namespace
{

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
	std::vector<uint8_t> out;
	for (int v : values)
		out.push_back(uint8_t(v));
	return out;
}

std::vector<uint8_t> Stream()
{
	const TArray<uint8_t> &stream = Net_LocalStream();
	return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

class NetInfoTest : public ::testing::Test
{
protected:
	void SetUp() override { Net_ResetLocalStream(); }
	void TearDown() override
	{
		Net_ResetLocalStream();
		gamestate = Startup;
	}
};

TEST_F(NetInfoTest, WritesAreBigEndian)
{
	Net_WriteByte(0xAB);
	Net_WriteWord(short(0x1234));
	Net_WriteLong(int(0x89ABCDEF));
	Net_WriteFloat(1.0f);
	Net_WriteString("hi");
	Net_WriteString("");
	EXPECT_EQ(Stream(), Bytes({ 0xAB, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x3F, 0x80, 0x00, 0x00, 'h', 'i', 0, 0 }));
}

TEST_F(NetInfoTest, ServerChangeDuringAGameGoesOutAsCommandNine)
{
	FBoolCVar b("sv_b", false, CVF_SERVERINFO);
	FIntCVar i("sv_i", 0, CVF_SERVERINFO);
	FFloatCVar f("sv_f", 0.f, CVF_SERVERINFO);
	FStringCVar s("sv_s", "", CVF_SERVERINFO);
	gamestate = InLevel;

	struct Case
	{
		FBaseCVar *var;
		const char *text;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{ &b, "true", Bytes({ 9, 4, 's', 'v', '_', 'b', 1 }) },
		{ &i, "258", Bytes({ 9, 4 | 0x40, 's', 'v', '_', 'i', 0, 0, 1, 2 }) },
		{ &f, "-2", Bytes({ 9, 4 | 0x80, 's', 'v', '_', 'f', 0xC0, 0, 0, 0 }) },
		{ &s, "ab", Bytes({ 9, 4 | 0xC0, 's', 'v', '_', 's', 'a', 'b', 0 }) },
	};
	// Each variable is set as its own type, as typed assignments do.
	b = true;
	i = 258;
	f = -2.f;
	s = "ab";
	std::vector<uint8_t> expected;
	for (const Case &c : cases)
	{
		expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
		EXPECT_STREQ(c.var->GetGenericRep(CVT_String).AsText, c.text) << c.var->GetName();
	}
	EXPECT_EQ(Stream(), expected);

	// At start-up the change is made locally.
	Net_ResetLocalStream();
	gamestate = Startup;
	i = 5;
	EXPECT_EQ(*i, 5);
	EXPECT_TRUE(Stream().empty());
}

TEST_F(NetInfoTest, ServerFlagChangeIsCommandThirtyThree)
{
	FIntCVar flags("sv_flags", 0x1, CVF_SERVERINFO);
	D_SendServerFlagChange(&flags, 3, true);
	D_SendServerFlagChange(&flags, 0, false);
	EXPECT_EQ(*flags, 0x8);
	EXPECT_EQ(Stream(), Bytes({ 33, 8, 's', 'v', '_', 'f', 'l', 'a', 'g', 's', 3 + 32,
	                            33, 8, 's', 'v', '_', 'f', 'l', 'a', 'g', 's', 0 }));
}

TEST_F(NetInfoTest, UserInfoChangeEscapesItsValue)
{
	FStringCVar name("test_uname", "", CVF_USERINFO);
	name = "a\\b%c";
	std::string text = "\\test_uname\\a%/b%%c";
	std::vector<uint8_t> expected = Bytes({ 8 });
	expected.insert(expected.end(), text.begin(), text.end());
	expected.push_back(0);
	EXPECT_EQ(Stream(), expected);

	// Hidden variables and private copies announce nothing.
	Net_ResetLocalStream();
	FStringCVar hidden("test_uhidden", "", CVF_USERINFO | CVF_HIDDEN);
	FStringCVar copy(nullptr, "", CVF_USERINFO);
	hidden = "x";
	copy = "y";
	EXPECT_TRUE(Stream().empty());
}

TEST_F(NetInfoTest, UserInfoDescriptorMustFit)
{
	FStringCVar name("test_ulong", "", CVF_USERINFO);
	// "\test_ulong\" is 12 characters; 243 more fill 255.
	name.ForceSet(FBaseCVar::FromString(std::string(243, 'x').c_str(), CVT_String), CVT_String);
	EXPECT_EQ(Stream().size(), 1u + 255u + 1u);
	EXPECT_THROW(name.ForceSet(FBaseCVar::FromString(std::string(244, 'x').c_str(), CVT_String), CVT_String),
	    CRecoverableError);
}

} // namespace
