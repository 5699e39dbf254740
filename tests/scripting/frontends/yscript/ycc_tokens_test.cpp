// Scanner tokens to grammar terminals: the values they carry, the keywords
// each language version knows, state mode and the tokens the language
// refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_tokens.h"

namespace
{

// One converted token, in the form the tests compare.
struct Converted
{
	int Terminal;
	uint64_t Bits; // the value cell as stored
	int Line;
	std::string Text; // a string value, read through its pointer
};

// Stopped marks a token that had no terminal. Output is what the reading printed.
struct TokenRun
{
	std::vector<Converted> Tokens;
	bool Stopped = false;
	std::string Output;
};

// This builds a VersionInfo from its text, such as "2.4.0".
VersionInfo Version(const char *text)
{
	VersionInfo version;
	version = text;
	return version;
}

// Reads the text the way the parse driver does: token by token until the
// scanner runs dry or a token has no terminal.
TokenRun Convert(const char *text, const char *version = "2.3.0", bool stateMode = false)
{
	// The terminal map is built once per program, and the first call of Convert builds it if no
	// other test has.
	if (TerminalMap.CountUsed() == 0)
		BuildTerminalMap();

	YCC_AST ast;
	FScanner sc;
	sc.OpenMem("yscript/test.ys", text, strlen(text));
	// The version is set before reading because it decides which words are keywords.
	sc.LanguageVersion = Version(version);
	if (stateMode)
		sc.SetStateMode(true);

	TokenRun run;
	// Output is captured so a case can check the message that a refused token prints.
	testing::internal::CaptureStdout();
	while (sc.GetToken())
	{
		int terminal = -1;
		YCCToken value;
		// A false return stops the reading without storing that token, as the parse driver stops.
		if (!YCC_ConvertToken(sc, ast, terminal, value))
		{
			run.Stopped = true;
			break;
		}
		Converted c{ terminal, value.Bits, value.SourceLoc, "" };
		// Only a string terminal carries a pointer in its value, and Text copies the string it
		// points to.
		if (terminal == YT_StringConst)
			c.Text.assign(value.String->GetChars(), value.String->Len());
		run.Tokens.push_back(c);
	}
	run.Output = testing::internal::GetCapturedStdout();
	return run;
}

uint64_t NameBits(const char *name)
{
	// The name index goes through uint32_t, so the expected cell has its upper half clear.
	return uint32_t(FName(name).GetIndex());
}

uint64_t IntBits(int32_t v)
{
	// The value goes through uint32_t, so -1 compares as 0xFFFFFFFF with the upper half clear
	// rather than as a 64-bit -1.
	return uint32_t(v);
}

uint64_t FloatBits(double d)
{
	uint64_t bits;
	// This gives the double's raw bit pattern, the same form the value cell uses for a float
	// constant.
	memcpy(&bits, &d, sizeof(bits));
	return bits;
}

struct Expected
{
	int Terminal;
	uint64_t Bits;
	int Line;
};

TEST(YScriptTokens, ValuesOfEachKind)
{
	struct Case
	{
		const char *Text;
		const char *Version;
		std::vector<Expected> Tokens;
	};
	const Case cases[] = {
		{ "Actor", "2.3.0", { { YT_Identifier, NameBits("Actor"), 1 } } },
		{ "brandnewwordxyz", "2.3.0", { { YT_Identifier, NameBits("brandnewwordxyz"), 1 } } },
		{ "none None NONE", "2.3.0",
		  { { YT_Identifier, 0, 1 }, { YT_Identifier, 0, 1 }, { YT_Identifier, 0, 1 } } },
		{ "'Spawn'", "2.3.0", { { YT_NameConst, NameBits("Spawn"), 1 } } },
		{ "''", "2.3.0", { { YT_NameConst, 0, 1 } } },
		{ "42", "2.3.0", { { YT_IntConst, IntBits(42), 1 } } },
		{ "0x1F 017", "2.3.0", { { YT_IntConst, IntBits(31), 1 }, { YT_IntConst, IntBits(15), 1 } } },
		{ "3l", "2.3.0", { { YT_IntConst, IntBits(3), 1 } } },
		{ "0xFFFFFFFF", "2.3.0", { { YT_IntConst, IntBits(-1), 1 } } },
		{ "3u 3lu 3ul", "2.3.0",
		  { { YT_UIntConst, 3, 1 }, { YT_UIntConst, 3, 1 }, { YT_UIntConst, 3, 1 } } },
		{ "0x1FFFFFFFFu", "2.3.0", { { YT_UIntConst, 0xFFFFFFFFu, 1 } } },
		{ "0x", "2.3.0", { { YT_IntConst, 0, 1 }, { YT_Identifier, NameBits("x"), 1 } } },
		{ "1.0.0", "2.3.0", { { YT_FloatConst, FloatBits(1.0), 1 }, { YT_FloatConst, FloatBits(0.0), 1 } } },
		{ "1.5e-3 .5", "2.3.0",
		  { { YT_FloatConst, FloatBits(1.5e-3), 1 }, { YT_FloatConst, FloatBits(0.5), 1 } } },
		{ "a\n\nb", "2.3.0", { { YT_Identifier, NameBits("a"), 1 }, { YT_Identifier, NameBits("b"), 3 } } },
		{ "int8 sbyte", "2.3.0",
		  { { YT_SInt8, uint32_t(NAME_int8), 1 }, { YT_SInt8, uint32_t(NAME_sByte), 1 } } },
		{ "void property let", "2.3.0",
		  { { YT_Void, 0, 1 }, { YT_Property, 0, 1 }, { YT_Let, uint32_t(NAME_let), 1 } } },
		{ "#include", "2.3.0", { { YT_Include, uint32_t(NAME_Include), 1 } } },
		{ "include", "2.3.0", { { YT_Identifier, NameBits("include"), 1 } } },
		{ "class { } >>>= ~==", "2.3.0",
		  { { YT_Class, 0, 1 }, { YT_LBrace, 0, 1 }, { YT_RBrace, 0, 1 }, { YT_URShiftEq, 0, 1 },
		    { YT_ApproxEq, 0, 1 } } },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Text);
		TokenRun run = Convert(c.Text, c.Version);
		EXPECT_FALSE(run.Stopped);
		ASSERT_EQ(run.Tokens.size(), c.Tokens.size());
		for (size_t i = 0; i < c.Tokens.size(); i++)
		{
			EXPECT_EQ(run.Tokens[i].Terminal, c.Tokens[i].Terminal) << i;
			EXPECT_EQ(run.Tokens[i].Bits, c.Tokens[i].Bits) << i;
			EXPECT_EQ(run.Tokens[i].Line, c.Tokens[i].Line) << i;
		}
	}
}

TEST(YScriptTokens, StringsAreInternedAfterEscapes)
{
	TokenRun run = Convert("\"a\\tb\" \"x\" \"x\"");
	ASSERT_EQ(run.Tokens.size(), 3u);
	EXPECT_EQ(run.Tokens[0].Terminal, YT_StringConst);
	EXPECT_EQ(run.Tokens[0].Text, "a\tb");
	// One text is stored once, so equal strings share their pointer.
	EXPECT_EQ(run.Tokens[1].Bits, run.Tokens[2].Bits);
	// Different texts get different pointers.
	EXPECT_NE(run.Tokens[0].Bits, run.Tokens[1].Bits);
}

TEST(YScriptTokens, KeywordsByVersion)
{
	struct Case
	{
		const char *Word;
		int At23;
		int At24;
	};
	// The first five words are keywords only from version 2.4. The other four are keywords in both
	// versions.
	const Case cases[] = {
		{ "ui", YT_Identifier, YT_UI },
		{ "play", YT_Identifier, YT_Play },
		{ "clearscope", YT_Identifier, YT_ClearScope },
		{ "virtualscope", YT_Identifier, YT_VirtualScope },
		{ "version", YT_Identifier, YT_Version },
		{ "action", YT_Action, YT_Action },
		{ "is", YT_Is, YT_Is },
		{ "let", YT_Let, YT_Let },
		{ "string", YT_String, YT_String },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Word);
		TokenRun old = Convert(c.Word, "2.3.0");
		TokenRun now = Convert(c.Word, "2.4.0");
		ASSERT_EQ(old.Tokens.size(), 1u);
		ASSERT_EQ(now.Tokens.size(), 1u);
		EXPECT_EQ(old.Tokens[0].Terminal, c.At23);
		EXPECT_EQ(now.Tokens[0].Terminal, c.At24);
	}
}

TEST(YScriptTokens, WordsThatStayIdentifiers)
{
	// Each of these words stays an identifier and keeps its own name. wait, fail, loop and bright
	// become keywords only in state mode.
	const char *words[] = { "float32", "instanceof", "exec", "defaultproperties", "ref", "event", "throws",
		                    "public", "ignores", "localized", "latent", "singular", "config", "coerce",
		                    "iterator", "global", "wait", "fail", "loop", "bright", "offset" };
	for (const char *word : words)
	{
		SCOPED_TRACE(word);
		TokenRun run = Convert(word, "2.4.0");
		ASSERT_EQ(run.Tokens.size(), 1u);
		EXPECT_EQ(run.Tokens[0].Terminal, YT_Identifier);
		EXPECT_EQ(run.Tokens[0].Bits, NameBits(word));
	}
}

TEST(YScriptTokens, RefusedTokensStopTheFileWithoutCountingAnError)
{
	struct Case
	{
		const char *Text;
		const char *Shown;
	};
	const Case cases[] = {
		{ "char", "'char'" },       { "long", "'long'" }, { "ulong", "'ulong'" },
		{ "foreach", "'foreach'" }, { "auto", "'auto'" }, { "var", "'var'" },
		{ "volatile", "'volatile'" }, { "->", "'->'" },   { "#", "'#'" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Text);
		// The refused token sits between a and b. a arrives, the reading stops at the token, and b
		// is never read.
		std::string text = std::string("a ") + c.Text + " b";
		int errors = FScriptPosition::ErrorCounter;
		TokenRun run = Convert(text.c_str(), "2.4.0");
		EXPECT_TRUE(run.Stopped);
		ASSERT_EQ(run.Tokens.size(), 1u);
		EXPECT_EQ(run.Output,
		          std::string("Script error, \"yscript/test.ys\" line 1:\nUnexpected token ") + c.Shown + ".\n\n");
		// The message is printed, but the error counter stays the same.
		EXPECT_EQ(FScriptPosition::ErrorCounter, errors);
	}
}

TEST(YScriptTokens, StreamStopsBetweenTwoClasses)
{
	const char *text = "class A { int x; }\nvar\nclass B { int y; }\n";
	int errors = FScriptPosition::ErrorCounter;
	TokenRun run = Convert(text, "2.4.0");
	EXPECT_TRUE(run.Stopped);
	// The whole first class arrives, nothing of the second.
	const std::vector<int> first = { YT_Class,      YT_Identifier, YT_LBrace, YT_Int,
		                             YT_Identifier, YT_Semicolon,  YT_RBrace };
	ASSERT_EQ(run.Tokens.size(), first.size());
	for (size_t i = 0; i < first.size(); i++)
		EXPECT_EQ(run.Tokens[i].Terminal, first[i]) << i;
	EXPECT_NE(run.Output.find("line 2:\nUnexpected token 'var'."), std::string::npos) << run.Output;
	EXPECT_EQ(FScriptPosition::ErrorCounter, errors);
}

TEST(YScriptTokens, StateMode)
{
	// In state mode, a label reads as a NonWhitespace token carrying the name, followed by the
	// colon.
	TokenRun label = Convert("Spawn:", "2.4.0", true);
	ASSERT_EQ(label.Tokens.size(), 2u);
	EXPECT_EQ(label.Tokens[0].Terminal, YT_NonWhitespace);
	EXPECT_EQ(label.Tokens[0].Bits, NameBits("Spawn"));
	EXPECT_EQ(label.Tokens[1].Terminal, YT_Colon);

	// The sprite and frame read as NonWhitespace names, the duration as an int and bright as its
	// keyword.
	TokenRun line = Convert("TNT1 A 1 bright;", "2.4.0", true);
	const std::vector<Expected> expected = {
		{ YT_NonWhitespace, NameBits("TNT1"), 1 }, { YT_NonWhitespace, NameBits("A"), 1 },
		{ YT_IntConst, 1, 1 }, { YT_Bright, 0, 1 }, { YT_Semicolon, 0, 1 } };
	ASSERT_EQ(line.Tokens.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
	{
		EXPECT_EQ(line.Tokens[i].Terminal, expected[i].Terminal) << i;
		EXPECT_EQ(line.Tokens[i].Bits, expected[i].Bits) << i;
	}

	// The words that close a state sequence are keywords there.
	for (auto [word, terminal] : { std::pair{ "wait", YT_Wait }, { "fail", YT_Fail }, { "loop", YT_Loop },
	                               { "stop", YT_Stop } })
	{
		TokenRun run = Convert(word, "2.4.0", true);
		ASSERT_EQ(run.Tokens.size(), 1u) << word;
		EXPECT_EQ(run.Tokens[0].Terminal, terminal) << word;
	}

	// goto and } leave state mode: what follows is read as normal tokens.
	TokenRun jump = Convert("goto Spawn", "2.4.0", true);
	ASSERT_EQ(jump.Tokens.size(), 2u);
	EXPECT_EQ(jump.Tokens[0].Terminal, YT_Goto);
	EXPECT_EQ(jump.Tokens[1].Terminal, YT_Identifier);
	TokenRun close = Convert("} Spawn", "2.4.0", true);
	ASSERT_EQ(close.Tokens.size(), 2u);
	EXPECT_EQ(close.Tokens[0].Terminal, YT_RBrace);
	EXPECT_EQ(close.Tokens[1].Terminal, YT_Identifier);
}

} // namespace
