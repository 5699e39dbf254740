// The translator lexer: token streams of small texts, name resolution, the
// error prefix, and the reading of lumps with their includes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "maploader/parsecontext.h"
#include "xlat_testing.h"

namespace
{

// Codes 1 to 27 for the lexer's token kinds, 100 for the one keyword.
const int KindCodes[PT_NUMKINDS] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
	22, 23, 24, 25, 26, 27};
// Lies outside 1 to 27, so Describe checks for it before indexing its name table.
constexpr int KeywordCode = 100;

// A lexer whose parser records every token it is given, with the source and
// line it came from.
class RecordingContext : public FParseContext
{
public:
	// nullptr goes in as the parser state; Record ignores it and reaches this object through its
	// context argument instead.
	RecordingContext() : FParseContext(nullptr, Record, KindCodes) {}

	bool FindToken(const char *tok, int *type) override
	{
		// Only "keyword", in any case, is a keyword; every other name falls through to symbols and
		// specials.
		if (strcasecmp(tok, "keyword") != 0)
			return false;
		*type = KeywordCode;
		return true;
	}

	// The tokens of a text, as Describe gives them.
	std::vector<std::string> Lex(const char *text)
	{
		std::vector<std::string> tokens;
		FParseToken value;
		// GetToken returns 0 at the end of the text, and every kind's code starts from 1, so the
		// loop stops only there.
		while (int code = GetToken(text, &value))
			tokens.push_back(Describe(code, value));
		return tokens;
	}

	static std::string Describe(int code, const FParseToken &value)
	{
		static const char *const names[PT_NUMKINDS] = {"|", "^", "&", "-", "+", "*", "/", "%", "num", "float",
			"(", ")", "sym", "}", "{", ",", "=", "[", "]", "|=", ":", ";", "<<=", ">>=", "str", "include",
			"define"};
		if (code == KeywordCode)
			return "keyword";
		// Names are indexed by code - 1 in kind order. std::to_string writes floats with six
		// decimals, so 1.5 reads as "float:1.500000".
		std::string name = names[code - 1];
		if (code - 1 == PT_NUM)
			return name + ":" + std::to_string(value.val);
		if (code - 1 == PT_FLOATVAL)
			return name + ":" + std::to_string(value.fval);
		if (code - 1 == PT_SYM || code - 1 == PT_STRING)
			return name + ":" + value.sym;
		return name;
	}

	std::vector<std::string> Received;

private:
	static void Record(void *, int code, FParseToken value, FParseContext *context)
	{
		auto *self = static_cast<RecordingContext *>(context);
		// Each entry is source@line followed by the token, the form the lump tests compare.
		self->Received.push_back(self->SourceFile.GetChars() + std::string("@") + std::to_string(self->SourceLine) +
		    " " + Describe(code, value));
	}
};

using Tokens = std::vector<std::string>;

TEST(ParseContextLexer, TextsGiveTheseTokens)
{
	// 017 reads as 17, not octal, and 4294967297 (2^32 + 1) wraps to 1. Names and strings longer
	// than 79 characters are cut to 79. An unclosed comment ends the text, and an unclosed string
	// still yields what was read.
	const std::string longName(100, 'n');
	const struct Case
	{
		std::string text;
		Tokens tokens;
	} cases[] = {
		{"0x1F 0X10 017 42", {"num:31", "num:16", "num:17", "num:42"}},
		{"1.5 2", {"float:1.500000", "num:2"}},
		// Values are 32-bit and wrap.
		{"4294967297 0x100000001", {"num:1", "num:1"}},
		{"1 /* two\nlines */ 2 // to the end\n3", {"num:1", "num:2", "num:3"}},
		{"1 /* never closed 2", {"num:1"}},
		{"1 // last line", {"num:1"}},
		{"| |= ^ & - + * / % ( ) { } [ ] , = : ; <<= >>=",
		    {"|", "|=", "^", "&", "-", "+", "*", "/", "%", "(", ")", "{", "}", "[", "]", ",", "=", ":", ";",
		        "<<=", ">>="}},
		{"a_1 B2", {"sym:a_1", "sym:B2"}},
		{longName + " 7", {"sym:" + std::string(79, 'n'), "num:7"}},
		{"\"a name\" 3", {"str:a name", "num:3"}},
		{"\"" + longName + "\" 3", {"str:" + std::string(79, 'n'), "num:3"}},
		{"\"never closed", {"str:never closed"}},
		{"#include #INCLUDE #Define", {"include", "include", "define"}},
		{"KeyWord keyword", {"keyword", "keyword"}},
		// Characters without a token end the text silently.
		{"1 # 2", {"num:1"}},
		{"1 #if 2", {"num:1"}},
		{"1 < 2", {"num:1"}},
		{"1 > 2", {"num:1"}},
		{"1 <= 2", {"num:1"}},
		{"1 _a 2", {"num:1"}},
		{"1 \xC3\xA9 2", {"num:1"}},
	};
	for (const Case &c : cases)
	{
		RecordingContext context;
		EXPECT_EQ(context.Lex(c.text.c_str()), c.tokens) << c.text;
	}
}

TEST(ParseContextLexer, NamesResolveToKeywordsThenSymbolsThenSpecials)
{
	// Symbols match with case, and the first AddSym of a name wins, so Value stays 7. Specials
	// match without case, so Door_Raise and DOOR_RAISE both give 12. FindToken runs before
	// symbols, so "keyword" stays a keyword despite its symbol.
	RecordingContext context;
	context.AddSym("Value", 7);
	context.AddSym("Value", 8);
	context.AddSym("keyword", 5);
	EXPECT_EQ(context.Lex("Value value keyword Door_Raise DOOR_RAISE Nothing"),
	    (Tokens{"num:7", "sym:value", "keyword", "num:12", "num:12", "sym:Nothing"}));

	// A defined name hides the special of the same name.
	context.AddSym("Door_Raise", 99);
	EXPECT_EQ(context.Lex("Door_Raise door_raise"), (Tokens{"num:99", "num:12"}));
}

TEST(ParseContextLexer, LinesCountFromZeroAndIncludeCommentLines)
{
	RecordingContext context;
	const char *text = "a\n/* one\ntwo */ b // c\n\nd";
	std::vector<int> lines;
	FParseToken value;
	while (context.GetToken(text, &value))
		lines.push_back(context.SourceLine);
	EXPECT_EQ(lines, (std::vector<int>{0, 2, 4}));
}

class ParseContextLumps : public XlatTestBase
{
protected:
	// The tokens that reached the parser, and what was printed.
	std::string Parse(const char *lumpname)
	{
		// Returns what was printed; the tokens themselves collect in Context.Received.
		return OutputOf([&] { Context.ParseLump(lumpname); });
	}

	RecordingContext Context;
};

TEST_F(ParseContextLumps, PrintErrorNamesTheSourceAndLine)
{
	// With an empty SourceFile the message is printed alone; once a source is set, it is prefixed
	// with the file and line.
	EXPECT_EQ(OutputOf([&] { Context.PrintError("no source"); }), "no source\n");
	Context.SourceFile = "LUMP";
	Context.SourceLine = 4;
	EXPECT_EQ(OutputOf([&] { Context.PrintError("message"); }), "LUMP, line 4: message\n");
}

TEST_F(ParseContextLumps, IncludesContinueTheStreamAndReturnToTheIncluder)
{
	LoadLumps({
	    {"FIRST", "1\n#include \"SECOND\" 2"},
	    {"SECOND", "3\n#include \"THIRD\"\n4"},
	    {"THIRD", "\n\n5 name"},
	});
	EXPECT_EQ(Parse("FIRST"), "");
	// Tokens after an include carry the includer's name and line again (FIRST@1 num:2). After the
	// whole parse, the source is empty and the line is 0.
	EXPECT_EQ(Context.Received, (Tokens{"FIRST@0 num:1", "SECOND@0 num:3", "THIRD@2 num:5", "THIRD@2 sym:name",
	                                "SECOND@2 num:4", "FIRST@1 num:2"}));
	EXPECT_TRUE(Context.SourceFile.IsEmpty());
	EXPECT_EQ(Context.SourceLine, 0);
}

TEST_F(ParseContextLumps, AMissingIncludeIsReportedAndReadingGoesOn)
{
	LoadLumps({{"FIRST", "1\n#include \"ABSENT\"\n2"}});
	// The error names the includer and the line of the include, and the rest of FIRST is still
	// read.
	EXPECT_EQ(Parse("FIRST"), "FIRST, line 1: Lump 'ABSENT' not found\n");
	EXPECT_EQ(Context.Received, (Tokens{"FIRST@0 num:1", "FIRST@2 num:2"}));
}

TEST_F(ParseContextLumps, AMissingTopLevelLumpHasNoSourcePrefix)
{
	LoadLumps({{"FIRST", "1"}});
	EXPECT_EQ(Parse("ABSENT"), "Lump 'ABSENT' not found\n");
	EXPECT_TRUE(Context.Received.empty());
}

TEST_F(ParseContextLumps, AnIncludeWithoutAStringSkipsTheRestOfItsLump)
{
	LoadLumps({
	    {"FIRST", "1 #include \"SECOND\" 2"},
	    {"SECOND", "3\n#include 4 5"},
	});
	// The error stops SECOND, so 4 and 5 never reach the parser; FIRST then continues with 2.
	EXPECT_EQ(Parse("FIRST"), "SECOND, line 1: Include: String parameter expected\n");
	EXPECT_EQ(Context.Received, (Tokens{"FIRST@0 num:1", "SECOND@0 num:3", "FIRST@0 num:2"}));
}

TEST_F(ParseContextLumps, AnIncludeCycleStopsAtAFixedDepth)
{
	LoadLumps({
	    {"FIRST", "1 #include \"SECOND\""},
	    {"SECOND", "2 #include \"FIRST\""},
	});
	// Each lump yields one token before including the other, so the count of 65 is tied to the
	// depth limit. The source is reset even after the error.
	EXPECT_EQ(Parse("FIRST"), "FIRST, line 0: Includes nested too deeply\n");
	EXPECT_EQ(Context.Received.size(), 65u);
	EXPECT_TRUE(Context.SourceFile.IsEmpty());
}

TEST_F(ParseContextLumps, ALongIncludeNameIsCutAndNotFound)
{
	const std::string name(200, 'L');
	LoadLumps({{"FIRST", "#include \"" + name + "\" 1"}});
	// The 200-character name is cut to 79 before the lookup, which fails; the 1 after it is still
	// read.
	EXPECT_EQ(Parse("FIRST"), "FIRST, line 0: Lump '" + std::string(79, 'L') + "' not found\n");
	EXPECT_EQ(Context.Received, (Tokens{"FIRST@0 num:1"}));
}

TEST_F(ParseContextLumps, LumpsAreFoundByFullNameThenShortName)
{
	LoadLumps({
	    {"xlat/full.txt", "1 #include \"short\""},
	    {"short.txt", "2"},
	});
	EXPECT_EQ(Parse("xlat/full.txt"), "");
	// "short" resolves to short.txt, but the recorded source keeps the name as written.
	EXPECT_EQ(Context.Received, (Tokens{"xlat/full.txt@0 num:1", "short@0 num:2"}));
}

} // namespace
