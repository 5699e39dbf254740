#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_deferred.h"
#include "console/c_dispatch.h"
#include "console/c_tabcomplete.h"
#include "console/g_state.h"
#include "core/superfasthash.h"
#include "gameflow/g_players.h"
#include "objects/deferredcommands.h"
#include "platform/i_system.h"
#include "support/console_state.h"
#include "support/temp_dir.h"

namespace
{

struct FCall
{
	std::vector<std::string> args;
	APlayerPawn *who;
	int key;
	bool unsafe;
};
std::vector<FCall> Calls;

std::vector<std::string> ArgsOf(FCommandLine &argv)
{
	std::vector<std::string> args;
	for (int i = 0; i < argv.argc(); i++)
		args.push_back(argv[i]);
	return args;
}

CCMD(test_record)
{
	Calls.push_back({ ArgsOf(argv), who, key, UnsafeExecutionContext });
}

UNSAFE_CCMD(test_unsafe)
{
	Calls.push_back({ ArgsOf(argv), who, key, UnsafeExecutionContext });
}

CCMD(test_error)
{
	I_Error("test_error raised");
}

// The arguments of each recorded call, words joined by spaces.
std::vector<std::string> Recorded()
{
	std::vector<std::string> out;
	for (const FCall &call : Calls)
	{
		std::string line;
		for (size_t i = 1; i < call.args.size(); i++)
			line += (i > 1 ? " " : "") + call.args[i];
		out.push_back(line);
	}
	return out;
}

using CDispatchLines = std::vector<std::string>;

class DispatchTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		gamestate = FullConsole;
		Calls.clear();
	}
	void TearDown() override
	{
		DThinker::DestroyThinkersInList(STAT_DEFAULT);
		C_ClearStartupWaits();
		gamestate = Startup;
		ParsingKeyConf = false;
		UnsafeExecutionContext = false;
		StoredWarp = "";
		players[consoleplayer].mo = nullptr;
		for (const FActionMap &map : ActionMaps)
			map.Button->Reset();
	}

	// What a command string printed.
	static std::string Add(const char *text, int key = 0)
	{
		testing::internal::CaptureStdout();
		AddCommandString(text, key);
		return testing::internal::GetCapturedStdout();
	}
	static std::string Do(const char *text, int key = 0)
	{
		testing::internal::CaptureStdout();
		C_DoCommand(text, key);
		return testing::internal::GetCapturedStdout();
	}
	// One game tic: the deferred commands are thinkers.
	static std::string Tick()
	{
		testing::internal::CaptureStdout();
		DThinker::RunThinkers();
		return testing::internal::GetCapturedStdout();
	}

	// The deferred commands: the thinkers of status list 100.
	static std::vector<DThinker *> Deferred()
	{
		std::vector<DThinker *> out;
		for (const FThinkerList *list : { &DThinker::Thinkers[STAT_DEFAULT], &DThinker::FreshThinkers[STAT_DEFAULT] })
		{
			for (DThinker *t = list->GetHead(); t != nullptr && !(t->ObjFlags & ObjSentinel); t = t->NextInList)
				out.push_back(t);
		}
		return out;
	}

	const DWaitingCommand *OnlyWaitingCommand()
	{
		std::vector<DThinker *> list = Deferred();
		if (list.size() != 1)
			return nullptr;
		return dynamic_cast<const DWaitingCommand *>(list[0]);
	}
};

TEST_F(DispatchTest, SemicolonsSplitOutsideQuotes)
{
	struct Case
	{
		const char *text;
		CDispatchLines calls;
	};
	const Case cases[] = {
		{ "test_record a;test_record b", { "a", "b" } },
		{ "test_record \"a;b\"", { "a;b" } },
		// An escaped quote does not close the quote.
		{ "test_record \"x\\\";y\";test_record z", { "x\";y", "z" } },
		{ "test_record \"open;test_record no", { "open;test_record no" } },
		{ " ; ;test_record c;;  ", { "c" } },
		{ "", {} },
	};
	for (const Case &c : cases)
	{
		Calls.clear();
		EXPECT_EQ(Add(c.text), "") << c.text;
		EXPECT_EQ(Recorded(), c.calls) << c.text;
	}
}

TEST_F(DispatchTest, ConsolePrintCommands)
{
	EXPECT_EQ(Add("echo a;echo b"), "a\nb\n");
	EXPECT_EQ(Add("echo \"x;y\" z"), "x;y z\n");
	EXPECT_NE(FConsoleCommand::FindByName("clear"), nullptr);
	UnsafeExecutionContext = true;
	EXPECT_EQ(Do("logfile"), "Cannot execute unsafe command logfile\n");
}

TEST_F(DispatchTest, IssuerAndKeyReachTheCommand)
{
	// Any live object will do for the pawn: the record's read rule looks
	// at its object flags, and the command only passes the address on.
	auto *pawn = new DObject;
	players[consoleplayer].mo = reinterpret_cast<APlayerPawn *>(pawn);
	AddCommandString("test_record x", 42);
	C_DoCommand("TEST_RECORD y");
	ASSERT_EQ(Calls.size(), 2u);
	EXPECT_EQ(Calls[0].who, reinterpret_cast<APlayerPawn *>(pawn));
	EXPECT_EQ(Calls[0].key, 42);
	EXPECT_EQ(Calls[1].key, 0);
	EXPECT_EQ(Calls[1].args, (std::vector<std::string>{ "TEST_RECORD", "y" }));
	players[consoleplayer].mo = nullptr;
	pawn->Destroy();
}

TEST_F(DispatchTest, QuotedCommandWord)
{
	C_DoCommand("\"test_record\" a");
	ASSERT_EQ(Calls.size(), 1u);
	// The command line begins after the opening quote, so the closing one
	// opens a quoted argument.
	EXPECT_EQ(Calls[0].args, (std::vector<std::string>{ "test_record", " a" }));
}

TEST_F(DispatchTest, EmptyCommandDoesNothing)
{
	EXPECT_EQ(Do(""), "");
	EXPECT_EQ(Do("   \t"), "");
	EXPECT_EQ(Do("\x80\xff"), "");
	EXPECT_TRUE(Calls.empty());
}

TEST_F(DispatchTest, UnknownCommand)
{
	EXPECT_EQ(Do("test_nothing_named_so arg"), "Unknown command \"test_nothing_named_so\"\n");
	// A sign before a name that is no button: the whole word is looked up
	// as a command and as a variable.
	EXPECT_EQ(Do("+test_nothing"), "Unknown command \"+test_nothing\"\n");
	EXPECT_EQ(Do("-"), "Unknown command \"-\"\n");
}

TEST_F(DispatchTest, VariableReadAndSet)
{
	FIntCVar var("test_dispvar", 3, 0);
	var = 5;
	EXPECT_EQ(Do("test_dispvar"), "\"test_dispvar\" is \"5\" (default: \"3\")\n");
	EXPECT_EQ(Do("TEST_DISPVAR 7 extra"), "");
	EXPECT_EQ(*var, 7);

	FFloatCVar fvar("test_dispfloat", 0.5f, 0);
	EXPECT_EQ(Do("test_dispfloat"), "\"test_dispfloat\" is \"0.5\" (default: \"0.5\")\n");
}

TEST_F(DispatchTest, ButtonActions)
{
	EXPECT_EQ(Do("+attack", 30), "");
	EXPECT_TRUE(Button_Attack.IsDown);
	EXPECT_EQ(Button_Attack.HeldKeys[0], 30);
	EXPECT_EQ(Do("-ATTACK", 30), "");
	EXPECT_FALSE(Button_Attack.IsDown);
	EXPECT_TRUE(Button_Attack.WentUp);
}

TEST_F(DispatchTest, WaitDefersTheRest)
{
	AddCommandString("wait 3;test_record x");
	const DWaitingCommand *waiting = OnlyWaitingCommand();
	ASSERT_NE(waiting, nullptr);
	EXPECT_EQ(waiting->WaitTics, 4);
	EXPECT_STREQ(waiting->WaitText, ";test_record x");
	EXPECT_FALSE(waiting->WaitUnsafe);

	for (int tic = 1; tic <= 3; tic++)
	{
		DThinker::RunThinkers();
		EXPECT_TRUE(Calls.empty()) << "tic " << tic;
	}
	DThinker::RunThinkers();
	EXPECT_EQ(Recorded(), CDispatchLines{ "x" });
	// The deferred text runs as content the user did not type.
	EXPECT_TRUE(Calls[0].unsafe);
	EXPECT_FALSE(UnsafeExecutionContext);
	EXPECT_TRUE(Deferred().empty());
}

TEST_F(DispatchTest, WaitForms)
{
	struct Case
	{
		const char *text;
		CDispatchLines now;        // what runs at once
		int tics;         // WaitTics of the waiting command, 0 for none
		const char *out;
	};
	const Case cases[] = {
		{ "wait;test_record x", {}, 2, "" },
		{ "  wait 1;test_record x", {}, 2, "" },
		{ "wait 0x10;test_record x", {}, 17, "" },
		{ "wait 0;test_record x", { "x" }, 0, "" },
		{ "wait -4;test_record x", { "x" }, 0, "" },
		{ "wait abc;test_record x", { "x" }, 0, "" },
		{ "wait 5", {}, 0, "" },
		{ "wait 5;", {}, 0, "" },
		{ "test_record a;wait 2;test_record b", { "a" }, 3, "" },
		// A count beyond int is clamped so that one tic more still fits.
		{ "wait 99999999999;test_record x", {}, INT_MAX, "" },
		// Only the lower-case word followed by a space is "wait".
		{ "Wait 3;test_record x", { "x" }, 0, "Unknown command \"Wait\"\n" },
		{ "waiter;test_record x", { "x" }, 0, "Unknown command \"waiter\"\n" },
	};
	for (const Case &c : cases)
	{
		Calls.clear();
		EXPECT_EQ(Add(c.text), c.out) << c.text;
		EXPECT_EQ(Recorded(), c.now) << c.text;
		const DWaitingCommand *waiting = OnlyWaitingCommand();
		if (c.tics == 0)
			EXPECT_TRUE(Deferred().empty()) << c.text;
		else if (waiting == nullptr)
			ADD_FAILURE() << "nothing deferred by " << c.text;
		else
			EXPECT_EQ(waiting->WaitTics, c.tics) << c.text;
		DThinker::DestroyThinkersInList(STAT_DEFAULT);
	}
}

TEST_F(DispatchTest, DeferredTextThatWaitsAgain)
{
	AddCommandString("wait;test_record a;wait;test_record b");
	DThinker::RunThinkers();
	EXPECT_TRUE(Calls.empty());
	DThinker::RunThinkers();
	EXPECT_EQ(Recorded(), CDispatchLines{ "a" });
	// The second wait is a thinker made during the tic, so it ticks in that
	// tic too: one tic of waiting is already behind it.
	DThinker::RunThinkers();
	EXPECT_EQ(Recorded(), (CDispatchLines{ "a", "b" }));
	EXPECT_TRUE(Deferred().empty());
}

TEST_F(DispatchTest, UnsafeCommands)
{
	C_DoCommand("test_unsafe now");
	EXPECT_EQ(Recorded(), CDispatchLines{ "now" });

	UnsafeExecutionContext = true;
	EXPECT_EQ(Do("test_unsafe refused"), "Cannot execute unsafe command test_unsafe\n");
	EXPECT_EQ(Recorded(), CDispatchLines{ "now" });
	UnsafeExecutionContext = false;

	// Whatever the context when it was deferred, the text runs unsafe.
	AddCommandString("wait 1;test_unsafe later");
	EXPECT_EQ(Tick(), "");
	EXPECT_EQ(Tick(), "Cannot execute unsafe command test_unsafe\n");
	EXPECT_EQ(Recorded(), CDispatchLines{ "now" });
	EXPECT_FALSE(UnsafeExecutionContext);
}

TEST_F(DispatchTest, WaitRecordsTheUnsafeContext)
{
	UnsafeExecutionContext = true;
	AddCommandString("wait 2;test_record x");
	UnsafeExecutionContext = false;
	const DWaitingCommand *waiting = OnlyWaitingCommand();
	ASSERT_NE(waiting, nullptr);
	EXPECT_TRUE(waiting->WaitUnsafe);
}

TEST_F(DispatchTest, CallersTextIsNeverWritten)
{
	// Literals are read-only memory.
	AddCommandString("test_record lit;test_record \"quoted;text\"");
	EXPECT_EQ(Recorded(), (CDispatchLines{ "lit", "quoted;text" }));

	Calls.clear();
	char text[] = "test_record a;test_error;test_record b";
	const std::string before = text;
	EXPECT_THROW(AddCommandString(text), CRecoverableError);
	EXPECT_EQ(std::string(text, sizeof(text) - 1), before);
	EXPECT_EQ(Recorded(), CDispatchLines{ "a" });
}

TEST_F(DispatchTest, FailingDeferredCommandEndsAndRestoresTheContext)
{
	AddCommandString("wait;test_error");
	DThinker::RunThinkers();
	EXPECT_THROW(DThinker::RunThinkers(), CRecoverableError);
	EXPECT_FALSE(UnsafeExecutionContext);
	DThinker::RunThinkers();
	EXPECT_TRUE(Deferred().empty());
}

TEST_F(DispatchTest, KeyConfAllowsOnlyItsCommands)
{
	ParsingKeyConf = true;
	EXPECT_EQ(Add("bind x +attack;test_record a;wait 1;test_record b"),
	    "Invalid command for KEYCONF: bind x +attack\n"
	    "Invalid command for KEYCONF: test_record a\n"
	    "Invalid command for KEYCONF: wait 1\n"
	    "Invalid command for KEYCONF: test_record b\n");
	EXPECT_TRUE(Calls.empty());
	EXPECT_TRUE(Deferred().empty());
	EXPECT_EQ(Do("+attack"), "Invalid command for KEYCONF: +attack\n");
	EXPECT_FALSE(Button_Attack.IsDown);

	// The allowed words pass the gate, whatever their case.
	for (const char *text : { "ADDKEYSECTION x y", "alias", "defaultbind" })
		EXPECT_EQ(Do(text).find("Invalid command"), std::string::npos) << text;
}

TEST_F(DispatchTest, StartUpStoresCommandsForTheFirstTic)
{
	std::unique_ptr<FConsoleCommand> warp;
	if (FConsoleCommand::FindByName("warp") == nullptr)
		warp = std::make_unique<FConsoleCommand>("warp", nullptr);
	TempDir dir;
	std::string log = dir.File("start.log");

	gamestate = Startup;
	std::string out = Add(("test_record map01;warp 1 2;logfile " + log).c_str());
	EXPECT_NE(out.find("Log started"), std::string::npos) << out;

	// The log file opens at once; the rest waits.
	EXPECT_TRUE(Logfile != nullptr);
	EXPECT_TRUE(Calls.empty());
	EXPECT_STREQ(StoredWarp, "warp 1 2");
	ASSERT_EQ(Deferred().size(), 1u);
	auto *stored = dynamic_cast<DStoredCommand *>(Deferred()[0]);
	ASSERT_NE(stored, nullptr);
	EXPECT_EQ(stored->StoredCmd, FConsoleCommand::FindByName("test_record"));
	EXPECT_STREQ(stored->StoredText, "test_record map01");

	DThinker::RunThinkers();
	EXPECT_EQ(Recorded(), CDispatchLines{ "map01" });
	EXPECT_EQ(Calls[0].key, 0);
	EXPECT_TRUE(Deferred().empty());

	Do("logfile");
	EXPECT_TRUE(Logfile == nullptr);
	EXPECT_NE(dir.Read("start.log").find("Log started"), std::string::npos);
}

// The first level start destroys every thinker there is: a wait that the
// command line or a start-up file gives waits for that level instead of
// being lost with it.
TEST_F(DispatchTest, StartUpWaitOutlivesTheFirstLevelStart)
{
	gamestate = Startup;
	Add("wait 2;test_record x;wait 1;test_record y");
	EXPECT_TRUE(Deferred().empty());

	// The level start: its thinkers go, then it hands the waits on.
	DThinker::DestroyThinkersInList(STAT_DEFAULT);
	gamestate = InLevel;
	C_ReleaseStartupWaits();
	const DWaitingCommand *waiting = OnlyWaitingCommand();
	ASSERT_NE(waiting, nullptr);
	EXPECT_EQ(waiting->WaitTics, 3);
	EXPECT_STREQ(waiting->WaitText, ";test_record x;wait 1;test_record y");
	EXPECT_FALSE(waiting->WaitUnsafe);

	Tick();
	Tick();
	EXPECT_TRUE(Calls.empty());
	Tick();
	EXPECT_EQ(Recorded(), CDispatchLines{ "x" });
	Tick();
	Tick();
	EXPECT_EQ(Recorded(), (CDispatchLines{ "x", "y" }));
	EXPECT_TRUE(Deferred().empty());

	// Handed on once only.
	C_ReleaseStartupWaits();
	EXPECT_TRUE(Deferred().empty());
}

TEST_F(DispatchTest, DuplicateNameKeepsTheFirstCommand)
{
	FConsoleCommand *first = FConsoleCommand::FindByName("test_record");
	ASSERT_NE(first, nullptr);
	{
		testing::internal::CaptureStdout();
		FConsoleCommand second("TEST_Record", nullptr);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "FConsoleCommand c'tor: TEST_Record exists\n");
		EXPECT_EQ(FConsoleCommand::FindByName("test_record"), first);
	}
	EXPECT_EQ(FConsoleCommand::FindByName("test_record"), first);
	C_DoCommand("test_record still");
	EXPECT_EQ(Recorded(), CDispatchLines{ "still" });
}

// Many commands share chains: every one is found until it goes, and its
// going unlinks it without breaking the others' chains.
TEST_F(DispatchTest, HashChainsSurviveInsertionAndRemoval)
{
	std::vector<std::unique_ptr<FConsoleCommand>> commands;
	testing::internal::CaptureStdout();
	for (int i = 0; i < 600; i++)
		commands.push_back(std::make_unique<FConsoleCommand>(("test_chain" + std::to_string(i)).c_str(), nullptr));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	for (int i = 0; i < 600; i++)
		ASSERT_EQ(FConsoleCommand::FindByName(("TEST_CHAIN" + std::to_string(i)).c_str()), commands[i].get());

	for (int i = 0; i < 600; i += 3)
		commands[i].reset();
	for (int i = 599; i >= 0; i -= 3)
		commands[i].reset();
	for (int i = 0; i < 600; i++)
		EXPECT_EQ(FConsoleCommand::FindByName(("test_chain" + std::to_string(i)).c_str()), commands[i].get()) << i;

	// Every chain stays in name order.
	for (FConsoleCommand *chain : Commands)
	{
		for (FConsoleCommand *com = chain; com != nullptr && com->GetNext() != nullptr; com = com->GetNext())
			EXPECT_LT(strcasecmp(com->GetName(), com->GetNext()->GetName()), 0);
	}
}

TEST_F(DispatchTest, ButtonNamesAreOfferedToCompletion)
{
	const TArray<TabData> &names = C_TabCommands();
	auto offered = [&](const char *name) {
		for (unsigned i = 0; i < names.Size(); i++)
		{
			if (strcmp(names[i].TabName.GetChars(), name) == 0)
				return true;
		}
		return false;
	};
	EXPECT_TRUE(offered("+attack"));
	EXPECT_TRUE(offered("-am_panright"));
	EXPECT_TRUE(offered("test_record"));
	EXPECT_TRUE(offered("md5sum"));
}

// The sign and the longest name the action table can hold fit whole; so does
// every name the table has.
TEST(ButtonCommandName, HoldsTheLongestName)
{
	FActionMap longest = {};
	memset(longest.Name, 'n', sizeof(longest.Name) - 1);
	const std::string name(sizeof(longest.Name) - 1, 'n');
	EXPECT_EQ(std::string(ButtonCommandName('+', longest).Text), "+" + name);
	EXPECT_EQ(std::string(ButtonCommandName('-', longest).Text), "-" + name);

	for (const FActionMap &map : ActionMaps)
		EXPECT_EQ(std::string(ButtonCommandName('-', map).Text), std::string("-") + map.Name);
}

TEST_F(DispatchTest, CmdList)
{
	std::string out = Do("cmdlist");
	std::vector<std::string> lines;
	for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
		lines.push_back(out.substr(at, nl - at));
	ASSERT_GT(lines.size(), 64u);
	EXPECT_EQ(lines[0], "+am_panleft");
	EXPECT_EQ(lines[1], "-am_panleft");
	EXPECT_EQ(lines[63], "-moveup");
	int commands = 0;
	for (FConsoleCommand *chain : Commands)
		for (FConsoleCommand *com = chain; com != nullptr; com = com->GetNext())
			commands += !com->IsAlias();
	EXPECT_EQ(int(lines.size()) - 65, commands);
	EXPECT_EQ(lines.back(), std::to_string(64 + commands) + " commands");

	struct Case
	{
		const char *command;
		const char *out;
	};
	const Case cases[] = {
		{ "cmdlist +att*", "+attack\n1 commands\n" },
		{ "cmdlist ?user1", "+user1\n-user1\n2 commands\n" },
		{ "cmdlist test_rec*", "test_record\n1 commands\n" },
		{ "cmdlist test_no_such_*", "0 commands\n" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Do(c.command), c.out) << c.command;
}

TEST_F(DispatchTest, KeyPrintsHashes)
{
	EXPECT_EQ(Do("key attack FORWARD"), " 0x5622bf42\n 0x59f3e907\n");
	EXPECT_EQ(Do("key"), "");
}

// The command lives in a source file that nothing refers to.
TEST_F(DispatchTest, CommandsOfUnreferencedFilesAreRegistered)
{
	ASSERT_NE(FConsoleCommand::FindByName("test_linkedwhole"), nullptr);
	EXPECT_EQ(Do("test_linkedwhole"), "linked whole\n");
}

} // namespace
