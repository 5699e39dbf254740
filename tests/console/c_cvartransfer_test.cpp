#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/configfile.h"
#include "console/g_state.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/console_state.h"
#include "support/net_command_runner.h"

namespace
{

// Runs each test with a registry of its own variables only, so that mass
// strings can be compared whole.
class TransferTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		SavedCVars = CVars;
		CVars = nullptr;
		gamestate = Startup;
	}
	void TearDown() override
	{
		Vars.clear();
		C_ForgetCVars();
		UnlatchCVars();
		CVars = SavedCVars;
		gamestate = Startup;
	}

	template<class T, class... Args>
	T &Make(Args... args)
	{
		Vars.push_back(std::make_unique<T>(args...));
		return static_cast<T &>(*Vars.back());
	}

	static std::string Text(FBaseCVar &var) { return var.GetGenericRep(CVT_String).AsText; }

	FBaseCVar *SavedCVars;
	std::vector<std::unique_ptr<FBaseCVar>> Vars;
};

TEST_F(TransferTest, PlainMassString)
{
	Make<FIntCVar>("deathmatch", 0, CVF_SERVERINFO);
	Make<FBoolCVar>("teamplay", false, CVF_SERVERINFO);
	Make<FIntCVar>("test_local", 5, CVF_ARCHIVE);
	Make<FIntCVar>("test_hidden", 6, CVF_SERVERINFO | CVF_HIDDEN);
	Make<FIntCVar>("test_unsaved", 7, CVF_SERVERINFO | CVF_UNSAVED);
	// In list order, newest first.
	EXPECT_STREQ(C_GetMassCVarString(CVF_SERVERINFO), "\\teamplay\\false\\deathmatch\\0");
	EXPECT_STREQ(C_GetMassCVarString(CVF_SERVERINFO | CVF_ARCHIVE), "\\test_local\\5\\teamplay\\false\\deathmatch\\0");
	EXPECT_STREQ(C_GetMassCVarString(CVF_USERINFO), "");
}

TEST_F(TransferTest, CompactMassString)
{
	Make<FIntCVar>("deathmatch", 0, CVF_SERVERINFO);
	Make<FStringCVar>("Zed", "z", CVF_SERVERINFO);
	Make<FBoolCVar>("teamplay", true, CVF_SERVERINFO);
	Make<FIntCVar>("test_hidden", 6, CVF_SERVERINFO | CVF_HIDDEN);
	Make<FIntCVar>("test_unsaved", 7, CVF_SERVERINFO | CVF_UNSAVED);
	Make<FIntCVar>("test_other", 8, CVF_INDEMO);

	TArray<FBaseCVar *> order;
	FilterCompactCVars(order, CVF_SERVERINFO);
	ASSERT_EQ(order.Size(), 4u);
	// Byte order: upper case before lower case.
	EXPECT_STREQ(order[0]->GetName(), "Zed");
	EXPECT_STREQ(order[1]->GetName(), "deathmatch");
	EXPECT_STREQ(order[2]->GetName(), "teamplay");
	EXPECT_STREQ(order[3]->GetName(), "test_unsaved");

	// Values from the last to the first; the filter in hexadecimal.
	EXPECT_STREQ(C_GetMassCVarString(CVF_SERVERINFO, true), "\\\\4x\\7\\true\\0\\z");
	EXPECT_STREQ(C_GetMassCVarString(CVF_SERVERINFO | CVF_INDEMO, true), "\\\\44x\\7\\8\\true\\0\\z");
	EXPECT_STREQ(C_GetMassCVarString(CVF_USERINFO, true), "\\\\2x");
}

TEST_F(TransferTest, WriteAndReadBack)
{
	auto &dm = Make<FIntCVar>("deathmatch", 0, CVF_SERVERINFO);
	auto &name = Make<FStringCVar>("test_text", "two words", CVF_SERVERINFO);
	auto &tp = Make<FBoolCVar>("teamplay", true, CVF_SERVERINFO);
	dm = 2;

	for (bool compact : { false, true })
	{
		std::vector<uint8_t> buffer(256, 0xAA);
		uint8_t *p = buffer.data();
		EXPECT_TRUE(C_WriteCVars(&p, buffer.data() + buffer.size(), CVF_SERVERINFO, compact));
		size_t len = strlen(reinterpret_cast<char *>(buffer.data()));
		EXPECT_EQ(p, buffer.data() + len + 1);

		dm = 0;
		name = "changed";
		tp = false;
		uint8_t *q = buffer.data();
		C_ReadCVars(&q, buffer.data() + buffer.size());
		EXPECT_EQ(q, p) << compact;
		EXPECT_EQ(*dm, 2) << compact;
		EXPECT_STREQ(*name, "two words") << compact;
		EXPECT_TRUE(*tp) << compact;
	}
}

// A writer short of room cuts the text after the last whole variable that
// fits with the NUL, says so, and never writes past the end; the variables
// left out keep their values when the text is read back.
TEST_F(TransferTest, WriteIsBoundedByTheBufferEnd)
{
	auto &a = Make<FIntCVar>("a_var", 1, CVF_SERVERINFO);
	auto &b = Make<FIntCVar>("b_var", 22, CVF_SERVERINFO);
	auto &c = Make<FIntCVar>("c_var", 333, CVF_SERVERINFO);

	struct Case
	{
		bool compact;
		size_t room;
		const char *written;  // null: nothing at all
		bool whole;
	};
	const Case cases[] = {
		{false, 28, "\\c_var\\333\\b_var\\22\\a_var\\1", true},
		{false, 27, "\\c_var\\333\\b_var\\22", false},
		{false, 20, "\\c_var\\333\\b_var\\22", false},
		{false, 19, "\\c_var\\333", false},
		{false, 10, "", false},
		{false, 1, "", false},
		{true, 14, "\\\\4x\\333\\22\\1", true},
		{true, 13, "\\\\4x\\333\\22", false},
		{true, 5, "\\\\4x", false},
		{true, 4, "", false},
		{false, 0, nullptr, false},
	};
	for (const Case &t : cases)
	{
		// Exactly the room, so that one byte more trips the sanitizer.
		std::unique_ptr<uint8_t[]> buffer(new uint8_t[t.room + 1]);
		uint8_t *start = buffer.get() + 1;
		uint8_t *p = start;
		PrintCapture capture;
		EXPECT_EQ(C_WriteCVars(&p, start + t.room, CVF_SERVERINFO, t.compact), t.whole) << t.room;
		if (t.written == nullptr)
		{
			EXPECT_EQ(p, start);
			EXPECT_EQ(capture.Text(), "No room for the console variables: none were written\n");
			continue;
		}
		EXPECT_STREQ(reinterpret_cast<char *>(start), t.written) << t.room;
		EXPECT_EQ(p, start + strlen(t.written) + 1) << t.room;
		EXPECT_EQ(capture.Text().find("No room for all console variables:") != std::string::npos, !t.whole) << t.room;
	}

	// What a cut compact text carries still lands on the right variables.
	uint8_t buffer[13];
	uint8_t *p = buffer;
	C_WriteCVars(&p, buffer + sizeof(buffer), CVF_SERVERINFO, true);
	a = 0;
	b = 0;
	c = 0;
	uint8_t *q = buffer;
	C_ReadCVars(&q, buffer + sizeof(buffer));
	EXPECT_EQ(q, p);
	EXPECT_EQ(*c, 333);
	EXPECT_EQ(*b, 22);
	EXPECT_EQ(*a, 0);
}

// One value holding a backslash must not shift the values after it.
TEST_F(TransferTest, BackslashInAValueTravelsAsASlash)
{
	auto &a = Make<FStringCVar>("a_path", "C:\\games\\x", CVF_SERVERINFO);
	auto &b = Make<FIntCVar>("b_count", 4, CVF_SERVERINFO);
	auto &c = Make<FIntCVar>("c_count", 5, CVF_SERVERINFO);

	EXPECT_STREQ(C_GetMassCVarString(CVF_SERVERINFO, true), "\\\\4x\\5\\4\\C:/games/x");
	EXPECT_STREQ(C_GetMassCVarString(CVF_SERVERINFO), "\\c_count\\5\\b_count\\4\\a_path\\C:/games/x");

	for (bool compact : { false, true })
	{
		FString dump = C_GetMassCVarString(CVF_SERVERINFO, compact);
		b = 0;
		c = 0;
		uint8_t *p = reinterpret_cast<uint8_t *>(dump.LockBuffer());
		C_ReadCVars(&p, p + dump.Len() + 1);
		dump.UnlockBuffer();
		EXPECT_EQ(*b, 4) << compact;
		EXPECT_EQ(*c, 5) << compact;
		EXPECT_STREQ(*a, "C:/games/x") << compact;
	}
}

TEST_F(TransferTest, ReadLeavesOtherTextAlone)
{
	auto &dm = Make<FIntCVar>("deathmatch", 1, CVF_SERVERINFO);
	uint8_t text[] = "deathmatch\\5";
	uint8_t *p = text;
	C_ReadCVars(&p, text + sizeof(text));
	EXPECT_EQ(p, text);
	EXPECT_EQ(*dm, 1);

	// Nothing at all to read.
	C_ReadCVars(&p, text);
	EXPECT_EQ(p, text);
}

// A text cut off by the end of its buffer (no NUL) is read up to the end,
// and the stream stops there.
TEST_F(TransferTest, ReadIsBoundedByTheBufferEnd)
{
	auto &dm = Make<FIntCVar>("deathmatch", 0, CVF_SERVERINFO);
	auto &tp = Make<FIntCVar>("teamplay", 0, CVF_SERVERINFO);
	const std::string text = "\\\\4x\\7\\3";
	// Exactly the text's bytes, so that reading one more trips the sanitizer.
	std::unique_ptr<uint8_t[]> buffer(new uint8_t[text.size()]);
	memcpy(buffer.get(), text.data(), text.size());
	uint8_t *p = buffer.get();
	C_ReadCVars(&p, buffer.get() + text.size());
	EXPECT_EQ(p, buffer.get() + text.size());
	EXPECT_EQ(*tp, 7);
	EXPECT_EQ(*dm, 3);
	// The stream's bytes stay as they were.
	EXPECT_EQ(memcmp(buffer.get(), text.data(), text.size()), 0);

	// The end can fall inside a value.
	dm = 0;
	tp = 0;
	p = buffer.get();
	C_ReadCVars(&p, buffer.get() + 6);
	EXPECT_EQ(p, buffer.get() + 6);
	EXPECT_EQ(*tp, 7);
	EXPECT_EQ(*dm, 0);
}

TEST_F(TransferTest, CompactReadWithTooFewOrTooManyValues)
{
	auto &a = Make<FIntCVar>("a_var", 1, CVF_SERVERINFO);
	auto &b = Make<FIntCVar>("b_var", 2, CVF_SERVERINFO);
	auto &c = Make<FIntCVar>("c_var", 3, CVF_SERVERINFO);

	uint8_t few[] = "\\\\4x\\30";
	uint8_t *p = few;
	C_ReadCVars(&p, few + sizeof(few));
	EXPECT_EQ(p, few + sizeof(few));
	EXPECT_EQ(*c, 30);
	EXPECT_EQ(*b, 2);
	EXPECT_EQ(*a, 1);

	uint8_t many[] = "\\\\4x\\31\\21\\11\\99\\98";
	p = many;
	C_ReadCVars(&p, many + sizeof(many));
	EXPECT_EQ(p, many + sizeof(many));
	EXPECT_EQ(*c, 31);
	EXPECT_EQ(*b, 21);
	EXPECT_EQ(*a, 11);
}

TEST_F(TransferTest, PlainReadSkipsUnknownNamesAndFollowsTheRules)
{
	auto &dm = Make<FIntCVar>("deathmatch", 0, CVF_SERVERINFO);
	auto &latched = Make<FIntCVar>("test_latch", 0, CVF_LATCH);
	auto &protectedvar = Make<FIntCVar>("test_noset", 0, CVF_NOSET);
	FBaseCVar::EnableNoSet();
	gamestate = InLevel;

	uint8_t text[] = "\\test_nothing\\1\\DEATHMATCH\\3\\test_latch\\4\\test_noset\\5\\x";
	uint8_t *p = text;
	Net_ResetLocalStream();
	C_ReadCVars(&p, text + sizeof(text));
	FBaseCVar::m_DoNoSet = false;
	EXPECT_EQ(p, text + sizeof(text));
	// In a level the server variable's change travels as a net command.
	EXPECT_EQ(*dm, 0);
	EXPECT_EQ(RunLocalNetCommands(), 1);
	EXPECT_EQ(*dm, 3);
	EXPECT_EQ(*latched, 0);
	EXPECT_EQ(*protectedvar, 0);
	UnlatchCVars();
	EXPECT_EQ(*latched, 4);
}

// The compact reader applies values past the rules, as the demo or the
// arbitrator had them.
TEST_F(TransferTest, CompactReadForcesValues)
{
	auto &protectedvar = Make<FIntCVar>("test_noset", 0, CVF_SERVERINFO | CVF_NOSET | CVF_LATCH);
	FBaseCVar::EnableNoSet();
	gamestate = InLevel;
	uint8_t text[] = "\\\\4x\\9";
	uint8_t *p = text;
	C_ReadCVars(&p, text + sizeof(text));
	FBaseCVar::m_DoNoSet = false;
	EXPECT_EQ(*protectedvar, 9);
}

TEST_F(TransferTest, ArchiveFilterMatchesExactly)
{
	struct Case
	{
		const char *name;
		uint32_t flags;
		uint32_t filter;   // the one section it is written to
	};
	const Case cases[] = {
		{ "test_game", CVF_ARCHIVE, 0x1 },
		{ "test_gamelatch", CVF_ARCHIVE | CVF_LATCH | CVF_NOSET | CVF_CHEAT, 0x1 },
		{ "test_global", CVF_ARCHIVE | CVF_GLOBAL, 0x401 },
		{ "test_runtime", CVF_ARCHIVE | CVF_RUNTIME, 0x101 },
		{ "test_user", CVF_ARCHIVE | CVF_USERINFO, 0x3 },
		{ "test_server", CVF_ARCHIVE | CVF_SERVERINFO, 0x5 },
		{ "test_mod", CVF_ARCHIVE | CVF_MODDEFINED, 0x2001 },
		{ "test_unsaved", CVF_ARCHIVE | CVF_UNSAVED, 0x1001 },
		{ "test_notarchived", 0, 0 },
	};
	for (const Case &c : cases)
		Make<FIntCVar>(c.name, 1, c.flags);

	for (uint32_t filter : { 0x1u, 0x401u, 0x101u, 0x3u, 0x5u, 0x2001u })
	{
		FConfigFile file;
		file.SetSection("test", true);
		C_ArchiveCVars(&file, filter);
		for (const Case &c : cases)
		{
			bool written = file.GetValueForKey(c.name) != nullptr;
			EXPECT_EQ(written, c.filter == filter) << c.name << " under filter " << filter;
		}
	}
}

TEST_F(TransferTest, DemoBackup)
{
	auto &server = Make<FIntCVar>("test_server", 1, CVF_SERVERINFO);
	auto &indemo = Make<FStringCVar>("test_indemo", "a", CVF_INDEMO);
	auto &latched = Make<FIntCVar>("test_latched", 1, CVF_SERVERINFO | CVF_LATCH);
	auto &plain = Make<FIntCVar>("test_plain", 1, 0);

	C_BackupCVars();
	server = 2;
	indemo = "b";
	latched = 2;
	plain = 2;
	C_RestoreCVars();
	EXPECT_EQ(*server, 1);
	EXPECT_STREQ(*indemo, "a");
	EXPECT_EQ(*latched, 2);
	EXPECT_EQ(*plain, 2);

	// The list is emptied by a restore.
	server = 3;
	C_RestoreCVars();
	EXPECT_EQ(*server, 3);

	// A forgotten backup restores nothing.
	C_BackupCVars();
	server = 4;
	C_ForgetCVars();
	C_RestoreCVars();
	EXPECT_EQ(*server, 4);

	// A variable gone since the backup is passed over.
	C_BackupCVars();
	Vars.erase(Vars.begin());
	indemo = "c";
	C_RestoreCVars();
	EXPECT_STREQ(*indemo, "a");
}

} // namespace
