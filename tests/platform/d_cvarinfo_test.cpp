// CVARINFO: every declaration form, every error, declarations across lumps,
// and the mod sections of the configuration read after them.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/gameconfigfile.h"
#include "objects/dargs.h"
#include "platform/d_cvarinfo.h"
#include "platform/i_system.h"
#include "platform/m_config.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/program_runner.h"
#include "video/gi.h"

namespace
{

// Runs the action and returns the message of the CRecoverableError it throws, or "(no error)" if
// it returns normally; exceptions of other types are not caught here and reach the test framework.
std::string ErrorOf(auto &&action)
{
	try
	{
		action();
	}
	catch (CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "(no error)";
}

// Every test gets a command line whose "-config" names test.ini in its own temporary folder, and
// the config name "Yelk", so the saved-value tests read sections such as "[Yelk.Player.Mod]" from
// that file.
class CVarInfoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Args is global; it is saved here and put back in TearDown.
		SavedArgs = Args;
		std::string prog = "prog";
		std::string option = "-config";
		std::string value = Dir.File("test.ini");
		char *argv[] = {prog.data(), option.data(), value.data()};
		Args = new DArgs(3, argv);
		gameinfo.ConfigName = "Yelk";
	}
	void TearDown() override
	{
		delete GameConfig;
		GameConfig = nullptr;
		Args = SavedArgs;
		gameinfo.ConfigName = "";
		Wads.DeleteAll();
		// Removing the mod-defined and runtime variables lets the next test declare the same names
		// again without an "already exists" error.
		DestroyCVarsFlagged(CVF_MODDEFINED | CVF_RUNTIME);
	}

	// GameConfig reads the file that "-config" names, so the text is written first; the tests that
	// check saved values call this before Parse, so the configuration exists when the declarations
	// are read.
	void UseConfig(const std::string &text)
	{
		Dir.Write("test.ini", text);
		GameConfig = new FGameConfigFile;
	}

	// Each text becomes one CVARINFO lump of a WAD of its own.
	void Parse(const std::vector<std::string> &lumps)
	{
		TArray<FString> files;
		for (const std::string &text : lumps)
		{
			// files.Size() is taken before the Push, so the lumps go into "cvars0.wad",
			// "cvars1.wad" and so on; the later-lump test looks for "cvars1.wad" in its error.
			Bytes wad = WadBuilder().Lump("CVARINFO", TextBytes(text)).Build();
			files.Push(FString(WriteArchive(Dir, "cvars" + std::to_string(files.Size()) + ".wad", wad).c_str()));
		}
		// All WADs are loaded together and then parsed in one pass, so a name can clash with one
		// declared in an earlier lump.
		Wads.InitMultipleFiles(files);
		ParseCVarInfo();
	}

	std::string ParseError(const std::vector<std::string> &lumps)
	{
		return ErrorOf([&] { Parse(lumps); });
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
};

// Keywords match in any case ("Server", "USER"), two declarations may share a line, and a
// declaration without "=" takes its type's zero default, as "x" shows with "0".
TEST_F(CVarInfoTest, DeclarationsCreateVariablesWithTheirFlagsAndDefaults)
{
	Parse({"user noarchive int x;\n"
	       "server cheat bool y = true;\n"
	       "server latch float f = -2.5;\n"
	       "user string s = \"hello world\";\n"
	       "Server color c = \"ff 80 00\";\n"
	       "USER int n = -3; user bool off = false;\n"});

	struct Case
	{
		const char *name;
		ECVarType type;
		uint32_t flags;
		const char *value;
	};
	const Case cases[] = {
		{"x", CVT_Int, 0x2002 | 0x100, "0"},
		{"y", CVT_Bool, 0x2001 | 4 | 0x8000 | 0x100, "true"},
		{"f", CVT_Float, 0x2001 | 4 | 0x10 | 0x100, "-2.5"},
		{"s", CVT_String, 0x2001 | 2 | 0x100, "hello world"},
		{"c", CVT_Color, 0x2001 | 4 | 0x100, "ff 80 00"},
		{"n", CVT_Int, 0x2001 | 2 | 0x100, "-3"},
		{"off", CVT_Bool, 0x2001 | 2 | 0x100, "false"},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetRealType(), c.type) << c.name;
		// The at-default bit is masked off, so only the remaining flag bits are compared with the
		// table.
		EXPECT_EQ(var->GetFlags() & ~uint32_t(CVF_ATDEFAULT), c.flags) << c.name;
		EXPECT_STREQ(var->GetHumanStringDefault(), c.value) << c.name;
	}
	// Right after declaration the current value equals the default.
	EXPECT_STREQ(FindCVar("x")->GetHumanString(), "0");
	EXPECT_TRUE(FindCVar("y")->GetGenericRep(CVT_Bool).AsBool);
}

// Float defaults must come back exactly as the float the literal names, both as default and as
// current value; "0x10" reads as hex 16 and "MAXINT" as INT_MAX.
TEST_F(CVarInfoTest, NumericDefaultsKeepTheirOwnText)
{
	Parse({"user float tiny = 0.0000001;\n"
	       "user float precise = 0.1234567;\n"
	       "user float big = 1e30;\n"
	       "user int hex = 0x10;\n"
	       "user int most = MAXINT;\n"});
	struct Case
	{
		const char *name;
		float value;
	};
	for (const Case &c : {Case{"tiny", 0.0000001f}, Case{"precise", 0.1234567f}, Case{"big", 1e30f}})
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetGenericRepDefault(CVT_Float).AsFloat, c.value) << c.name;
		EXPECT_EQ(var->GetGenericRep(CVT_Float).AsFloat, c.value) << c.name;
	}
	EXPECT_EQ(FindCVar("hex")->GetGenericRepDefault(CVT_Int).AsInt, 16);
	EXPECT_EQ(FindCVar("most")->GetGenericRepDefault(CVT_Int).AsInt, INT_MAX);
}

TEST_F(CVarInfoTest, ErrorsNameTheLumpAndLine)
{
	struct Case
	{
		const char *text;
		int line;
		const char *message;
	};
	const Case cases[] = {
		{"user private int a;", 2, "Unknown cvar attribute 'private'"},
		{"int a;", 2, "One of 'server' or 'user' must be specified"},
		{"noarchive int a;", 2, "One of 'server' or 'user' must be specified"},
		{"server user int a;", 2, "One of 'server' or 'user' must be specified"},
		{"user double a;", 2, "Bad cvar type 'double'"},
		{"user 5 a;", 2, "Bad cvar type '5'"},
		{"user bool a = 1;", 2, "Expected true or false"},
		{"user int dmflags;", 2, "cvar 'dmflags' already exists"},
		// A missing ";" is found at the next declaration.
		{"user int a = 4\nuser int b;", 3, "Expected ';'"},
		{"user int;", 2, "Expected identifier"},
		{"user int a", 2, ""},
	};
	for (const Case &c : cases)
	{
		std::string error = ParseError({std::string("\n") + c.text});
		std::string where = "CVARINFO\" line " + std::to_string(c.line) + ":\n";
		EXPECT_EQ(error.rfind("Script error, \"", 0), 0u) << c.text << ": " << error;
		EXPECT_NE(error.find(where), std::string::npos) << c.text << ": " << error;
		EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
		// The case's WADs and mod variables are removed so the next case may declare "a" again.
		Wads.DeleteAll();
		DestroyCVarsFlagged(CVF_MODDEFINED);
	}
}

TEST_F(CVarInfoTest, EarlierDeclarationsStayAfterAnError)
{
	// Declarations before the failing one stay: the error does not undo what was already created.
	std::string error = ParseError({"user int first = 1;\nuser int first2;\nuser bogus int third;"});
	EXPECT_NE(error.find("Unknown cvar attribute 'bogus'"), std::string::npos) << error;
	EXPECT_NE(FindCVar("first"), nullptr);
	EXPECT_NE(FindCVar("first2"), nullptr);
	EXPECT_EQ(FindCVar("third"), nullptr);
}

TEST_F(CVarInfoTest, ANameDeclaredAgainInALaterLumpFails)
{
	// Names clash in any case: "Shared" in the second lump meets "shared" from the first, the
	// error names the second WAD, and "other", declared before the clash, remains.
	std::string error = ParseError({"server int shared = 1;", "user int other;\nuser int Shared;"});
	EXPECT_NE(error.find("cvar 'Shared' already exists"), std::string::npos) << error;
	EXPECT_NE(error.find("cvars1.wad"), std::string::npos) << error;
	EXPECT_NE(FindCVar("other"), nullptr);
}

TEST_F(CVarInfoTest, ATooLongServerNameIsARecoverableError)
{
	std::string name(64, 'v');
	// 64 characters is one more than the 63 allowed; the message has no "Script error" prefix and
	// no variable is made.
	std::string error = ParseError({"server int " + name + ";"});
	EXPECT_EQ(error, "Name of the server console variable \"" + name +
	                     "\" is too long.\nIts length should not exceed 63 characters.\n");
	EXPECT_EQ(FindCVar(name.c_str()), nullptr);

	// A user variable may have it.
	EXPECT_EQ(ParseError({"user int " + name + ";"}), "(no error)");
}

TEST_F(CVarInfoTest, SavedValuesAreReadOnlyWhenAVariableWasCreated)
{
	// Only "modcolor" and "modrule" are declared; here the Player section holds the user variable
	// and LocalServerInfo the server one, and the saved value replaces the current value while the
	// declared default stays.
	UseConfig("[Yelk.Player.Mod]\nmodcolor=7\nstray=1\n[Yelk.LocalServerInfo.Mod]\nmodrule=12\n");
	Parse({"user int modcolor;\nserver int modrule = 3;"});
	EXPECT_STREQ(FindCVar("modcolor")->GetHumanString(), "7");
	EXPECT_STREQ(FindCVar("modrule")->GetHumanString(), "12");
	EXPECT_STREQ(FindCVar("modrule")->GetHumanStringDefault(), "3");
	// Reading the section keeps what it does not know, as a text variable.
	ASSERT_NE(FindCVar("stray"), nullptr);
}

TEST_F(CVarInfoTest, NothingDeclaredReadsNoModSection)
{
	UseConfig("[Yelk.Player.Mod]\nstray=1\n");
	// One lump has only a comment and the other is empty, so nothing is declared in either.
	Parse({"// nothing here\n", ""});
	EXPECT_EQ(FindCVar("stray"), nullptr);
}

TEST(CVarInfoProgram, ATooLongServerNameEndsStartUpWithTheError)
{
	ProgramSandbox sandbox;
	TempDir files;
	std::string name(70, 'w');
	Bytes wad = WadBuilder().Lump("CVARINFO", TextBytes("user int fine;\nserver int " + name + ";")).Build();
	std::string path = WriteArchive(files, "long.wad", wad);
	// The hook variable is passed in the program's environment; the run must fail with exit code
	// 255, print the message on stderr and never print "CVARINFO read" on stdout.
	ProgramResult result = sandbox.Run({"-file", path}, {{"THYRREL_TEST_HOOK", "cvarinfo"}});
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_NE(result.err.find("Name of the server console variable \"" + name + "\" is too long."),
	    std::string::npos)
	    << result.err;
	EXPECT_EQ(result.out.find("CVARINFO read"), std::string::npos);
}

} // namespace
