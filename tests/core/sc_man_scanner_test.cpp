// The token rules of the script scanner: string mode (plain and C-like),
// token mode and state-definition mode, byte by byte.

#include "core/sc_man.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/i_system.h"

namespace
{

// One scanned token: its kind code and its text. Member-wise equality lets whole token vectors be
// compared in a single expectation.
struct Tok
{
	int Kind;
	std::string Text;
	bool operator==(const Tok &) const = default;
};

// Lets gtest print a Tok as {kind, "text"} in failure messages.
[[maybe_unused]] void PrintTo(const Tok &t, std::ostream *os)
{
	*os << "{" << t.Kind << ", \"" << t.Text << "\"}";
}

// Exposes the buffers, so that the short/long storage rule can be checked.
struct TestScanner : FScanner
{
	using FScanner::Cursor;
	using FScanner::Limit;
	using FScanner::LongBuffer;
	using FScanner::ShortBuffer;
	using FScanner::StateKeywords;
	using FScanner::StateMode;

	// The text is opened under the name "test", which is the name every scanner error message
	// quotes.
	explicit TestScanner(const std::string &text) { OpenMem("test", text.data(), text.size()); }
};

constexpr size_t MaxTokens = 1000; // a scanner that stops advancing fails instead of hanging

// Reads tokens until GetToken returns false or the cap is reached. The text is taken with
// TokenLength rather than up to a NUL, so empty tokens and tokens holding a NUL survive intact.
std::vector<Tok> Tokens(FScanner &sc)
{
	std::vector<Tok> out;
	while (out.size() < MaxTokens && sc.GetToken())
		out.push_back({sc.TokenKind, std::string(sc.TokenText, size_t(sc.TokenLength))});
	return out;
}

std::vector<Tok> Tokens(const std::string &text)
{
	TestScanner sc(text);
	return Tokens(sc);
}

// Starts the scanner in state-definition mode. Later tokens leave that mode according to the
// scanner's own rules.
std::vector<Tok> StateTokens(const std::string &text)
{
	TestScanner sc(text);
	sc.SetStateMode(true);
	return Tokens(sc);
}

// The string-mode counterpart of Tokens, reading words through GetString with the same cap.
std::vector<std::string> Strings(FScanner &sc)
{
	std::vector<std::string> out;
	while (out.size() < MaxTokens && sc.GetString())
		out.emplace_back(sc.TokenText, size_t(sc.TokenLength));
	return out;
}

// cmode selects the C-like string rules; false gives the plain ones.
std::vector<std::string> Strings(const std::string &text, bool cmode)
{
	TestScanner sc(text);
	sc.SetCMode(cmode);
	return Strings(sc);
}

// The message of the recoverable error raised by f, or "" when none.
template <class F> std::string ErrorOf(F f)
{
	// Only CRecoverableError is caught. Any other exception escapes and fails the test.
	try
	{
		f();
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "";
}

// Builds the full text of a scanner error raised on the given line of the script "test" opened by
// TestScanner, ending in a line feed.
std::string ScriptErrorText(int line, const std::string &message)
{
	return "Script error, \"test\" line " + std::to_string(line) + ":\n" + message + "\n";
}

using Strs = std::vector<std::string>;
using Toks = std::vector<Tok>;

// --- Token mode --------------------------------------------------------------

TEST(ScannerTokenMode, OperatorsTakeTheLongestMatch)
{
	// Each multi-character operator scanned alone must come back as one token with its table code.
	// Each single punctuation byte must come back as a token whose kind is the byte itself.
	const struct
	{
		const char *text;
		int code;
	} operators[] = {
		{"::", 264}, {"..", 265}, {"...", 266}, {">>=", 267}, {">>>=", 268}, {"<<=", 269}, {"+=", 270},
		{"-=", 271}, {"*=", 272}, {"/=", 273}, {"%=", 274}, {"&=", 275}, {"^=", 276}, {"|=", 277},
		{">>", 278}, {">>>", 279}, {"<<", 280}, {"++", 281}, {"--", 282}, {"&&", 283}, {"||", 284},
		{"<=", 285}, {">=", 286}, {"==", 287}, {"!=", 288}, {"~==", 289}, {"<>=", 290}, {"**", 291},
		{"->", 292},
	};
	for (auto &op : operators)
		EXPECT_EQ(Tokens(op.text), (Toks{{op.code, op.text}})) << op.text;

	for (char c : std::string("!#%&()*+,-./:;<=>?@[]^{|}~"))
		EXPECT_EQ(Tokens(std::string(1, c)), (Toks{{c, std::string(1, c)}})) << c;
}

// Pairs that are not in the operator table split at the longest prefix that is. "!==" gives "!="
// then "=". "~=" gives two single bytes, because only "~==" is in the table. "...." gives "..."
// then ".".
TEST(ScannerTokenMode, CombinationsOutsideTheTableSplit)
{
	const struct
	{
		const char *text;
		Toks expected;
	} cases[] = {
		{"a += b", {{257, "a"}, {270, "+="}, {257, "b"}}},
		{"a ~== b", {{257, "a"}, {289, "~=="}, {257, "b"}}},
		{"a <> b", {{257, "a"}, {'<', "<"}, {'>', ">"}, {257, "b"}}},
		{"=>", {{'=', "="}, {'>', ">"}}},
		{"!==", {{288, "!="}, {'=', "="}}},
		{"~=", {{'~', "~"}, {'=', "="}}},
		{">>>==", {{268, ">>>="}, {'=', "="}}},
		{"....", {{266, "..."}, {'.', "."}}},
	};
	for (auto &c : cases)
		EXPECT_EQ(Tokens(c.text), c.expected) << c.text;
}

// A number ends where the longest valid constant ends, and the rest is scanned anew. "1f" has
// neither a point nor an exponent, so the f becomes an identifier, while "1.5e-3f" keeps its
// suffix. "1e" without digits drops back to "1". "1ull" keeps only "ul".
TEST(ScannerTokenMode, NumbersTakeTheLongestMatch)
{
	const struct
	{
		const char *text;
		Toks expected;
	} cases[] = {
		{"0777", {{260, "0777"}}},
		{"1.", {{262, "1."}}},
		{".5", {{262, ".5"}}},
		{"1f", {{260, "1"}, {257, "f"}}},
		{"1e", {{260, "1"}, {257, "e"}}},
		{"1e5", {{262, "1e5"}}},
		{"1E+5f", {{262, "1E+5f"}}},
		{"1.5e-3f", {{262, "1.5e-3f"}}},
		{"1.5x", {{262, "1.5"}, {257, "x"}}},
		{"1.2.3", {{262, "1.2"}, {262, ".3"}}},
		{"0x1.5", {{260, "0x1"}, {262, ".5"}}},
		{"0b101", {{260, "0"}, {257, "b101"}}},
		{"0x", {{260, "0"}, {257, "x"}}},
		{"0XfFu", {{261, "0XfFu"}}},
		{"1uu", {{261, "1uu"}}},
		{"1lu", {{261, "1lu"}}},
		{"1LL", {{260, "1LL"}}},
		{"1ull", {{261, "1ul"}, {257, "l"}}},
		{"12ab", {{260, "12"}, {257, "ab"}}},
	};
	for (auto &c : cases)
		EXPECT_EQ(Tokens(c.text), c.expected) << c.text;
}

// A leading 0 means octal, so "0777" is 511, while "08" scans as one integer token with value 0.
// "4294967295" without a suffix wraps to -1 in both values. With the u suffix, FloatValue reads
// the bits as unsigned and gives 4294967295.0.
TEST(ScannerTokenMode, IntegerClassification)
{
	const struct
	{
		const char *text;
		int kind;
		int value;
		double floatValue;
	} cases[] = {
		{"0777", 260, 511, 511.0},  {"08", 260, 0, 0.0},      {"0x1F", 260, 31, 31.0},
		{"10u", 261, 10, 10.0},     {"1lu", 261, 1, 1.0},     {"1ul", 261, 1, 1.0},
		{"1l", 260, 1, 1.0},        {"7", 260, 7, 7.0},       {"4294967295", 260, -1, -1.0},
		{"0xFFFFFFFFu", 261, -1, 4294967295.0},
	};
	for (auto &c : cases)
	{
		TestScanner sc(c.text);
		ASSERT_TRUE(sc.GetToken()) << c.text;
		EXPECT_EQ(sc.TokenKind, c.kind) << c.text;
		EXPECT_EQ(sc.IntValue, c.value) << c.text;
		EXPECT_EQ(sc.FloatValue, c.floatValue) << c.text;
	}
}

// A float token sets FloatValue but leaves IntValue as the previous integer token set it, 5 here.
TEST(ScannerTokenMode, FloatClassificationLeavesTheIntegerAlone)
{
	TestScanner sc("5 2.5f 1e3");
	ASSERT_TRUE(sc.GetToken());
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_FloatConst);
	EXPECT_EQ(sc.FloatValue, 2.5);
	EXPECT_EQ(sc.IntValue, 5);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.FloatValue, 1000.0);
}

// The keywords in code order from 293, as the language defines them.
const char *const KeywordTexts =
	"action break case const continue default do else for if return switch until while bool float float32 "
	"double char byte sbyte short ushort int8 uint8 int16 uint16 int uint long ulong void struct property "
	"class enum name string sound state color goto abstract foreach true false none instanceof auto exec "
	"defaultproperties native var out ref event static transient volatile final throws extend public "
	"protected private dot cross ignores localized latent singular config coerce iterator virtual vararg "
	"ui play clearscope virtualscope override super null global stop include is replaces vector2 vector3 "
	"map array in sizeof alignof states loop fail wait meta deprecated version readonly canraise fast light "
	"nodelay offset slow bright let";

// Splits the text into words at whitespace. KeywordsByGate numbers the resulting list from 293 in
// this order.
std::vector<std::string> ScManScannerWords(const char *text)
{
	std::istringstream in(text);
	std::vector<std::string> words;
	for (std::string w; in >> w;)
		words.push_back(w);
	return words;
}

// Each keyword is scanned alone under four gate levels: none, language version 1.0, version 2.4,
// and version 2.4 with state options. The expected kind is 293 plus the word's list position when
// its gate is open, and 257 otherwise.
TEST(ScannerTokenMode, KeywordsByGate)
{
	const std::string neverProduced =
		" float32 instanceof exec defaultproperties ref event throws public ignores localized latent "
		"singular config coerce iterator global include loop fail wait ";
	const std::string version1 = " action out transient final extend protected private virtual vararg "
	                             "override super is replaces meta deprecated readonly let ";
	const std::string version24 = " ui play clearscope virtualscope version ";
	const std::string stateOptions = " canraise fast light nodelay offset slow bright ";

	auto words = ScManScannerWords(KeywordTexts);
	// The 111 words take codes 293 to 403, so inserting a word shifts the code of every word after
	// it.
	ASSERT_EQ(words.size(), 111u);
	for (size_t i = 0; i < words.size(); i++)
	{
		const std::string &w = words[i];
		const std::string spaced = " " + w + " ";
		const int code = int(293 + i);
		for (int gates = 0; gates < 4; gates++)
		{
			// The gates nest: each level turns on all earlier ones, so gates acts as a count.
			bool v1 = gates >= 1, v24 = gates >= 2, options = gates >= 3;
			TestScanner sc(w);
			if (v24)
				sc.LanguageVersion = "2.4";
			else if (v1)
				sc.LanguageVersion = "1.0";
			if (options)
				sc.SetStateMode(true), sc.StateMode = 0; // options on, token mode
			// The gate lists are checked in order, and a word's own gate list overrides the
			// default. Words on none of the lists are keywords unless they appear in
			// neverProduced.
			bool keyword = neverProduced.find(spaced) == std::string::npos;
			if (version1.find(spaced) != std::string::npos)
				keyword = v1;
			if (version24.find(spaced) != std::string::npos)
				keyword = v24;
			if (stateOptions.find(spaced) != std::string::npos)
				keyword = options;
			EXPECT_EQ(Tokens(sc), (Toks{{keyword ? code : 257, w}})) << w << " gates " << gates;
		}
	}
}

// Keyword lookup ignores case, but the token text keeps the input spelling. A keyword followed by
// more letters, or preceded by an underscore, stays an identifier.
TEST(ScannerTokenMode, KeywordsIgnoreCaseAndKeepTheirSpelling)
{
	EXPECT_EQ(Tokens("CLASS Class classx _class"),
	          (Toks{{327, "CLASS"}, {327, "Class"}, {257, "classx"}, {257, "_class"}}));
	EXPECT_EQ(Tokens("Goto STOP"), (Toks{{334, "Goto"}, {377, "STOP"}}));
	EXPECT_EQ(Tokens("defaultpropertiesx"), (Toks{{257, "defaultpropertiesx"}}));
}

// A change to LanguageVersion between tokens applies from the next token on. "action" needs
// version 1.0, and "version" needs 2.4.
TEST(ScannerTokenMode, VersionGates)
{
	TestScanner sc("action version action version action version");
	EXPECT_TRUE(sc.GetToken() && sc.TokenKind == TK_Identifier);
	EXPECT_TRUE(sc.GetToken() && sc.TokenKind == TK_Identifier);
	sc.LanguageVersion = "1.0.0";
	EXPECT_TRUE(sc.GetToken() && sc.TokenKind == TK_Action);
	EXPECT_TRUE(sc.GetToken() && sc.TokenKind == TK_Identifier);
	sc.LanguageVersion = "2.4.0";
	EXPECT_TRUE(sc.GetToken() && sc.TokenKind == TK_Action);
	EXPECT_TRUE(sc.GetToken() && sc.TokenKind == TK_Version);
}

// "#include" matches in any case and needs no word boundary after it, so "#includex" splits. A
// space after the # or a shorter prefix gives '#' and then an identifier.
TEST(ScannerTokenMode, Include)
{
	EXPECT_EQ(Tokens("#include \"a\""), (Toks{{378, "#include"}, {258, "a"}}));
	EXPECT_EQ(Tokens("#INCLUDE"), (Toks{{378, "#INCLUDE"}}));
	EXPECT_EQ(Tokens("#includex"), (Toks{{378, "#include"}, {257, "x"}}));
	EXPECT_EQ(Tokens("# include"), (Toks{{'#', "#"}, {257, "include"}}));
	EXPECT_EQ(Tokens("#inc"), (Toks{{'#', "#"}, {257, "inc"}}));
}

// Both comment forms and whole #region and #endregion lines are skipped like blanks.
TEST(ScannerTokenMode, CommentsAndRegions)
{
	EXPECT_EQ(Tokens("a // b\nc /* d\ne */ f"), (Toks{{257, "a"}, {257, "c"}, {257, "f"}}));
	EXPECT_EQ(Tokens("#region x y\na\n#endregion\nb"), (Toks{{257, "a"}, {257, "b"}}));
	// Only the lower-case markers hide a line.
	EXPECT_EQ(Tokens("#REGION x"), (Toks{{'#', "#"}, {257, "REGION"}, {257, "x"}}));
	// No ; comment in token mode.
	EXPECT_EQ(Tokens("a ; b"), (Toks{{257, "a"}, {';', ";"}, {257, "b"}}));
	EXPECT_EQ(Tokens("a\v\f\r\tb"), (Toks{{257, "a"}, {257, "b"}}));
}

TEST(ScannerTokenMode, StringConstants)
{
	// Escapes are decoded in double-quoted strings, so TokenLength counts decoded bytes: 3 for
	// a\nb. Single quotes give a name constant whose NameValue equals FName("NA ME") even though
	// the text is lower case.
	TestScanner sc("\"a\\nb\" \"q\\\"x\" \"e\\\\\"c\" \"\" 'na me' ''");
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_StringConst);
	EXPECT_EQ(std::string(sc.TokenText, size_t(sc.TokenLength)), "a\nb");
	EXPECT_EQ(sc.TokenLength, 3);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "q\"x");
	// A backslash before a double quote always escapes it, even after
	// another backslash: the string runs on to the next quote.
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "e\\\"c");
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_StringConst);
	EXPECT_EQ(sc.TokenLength, 0);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_NameConst);
	EXPECT_STREQ(sc.TokenText, "na me");
	EXPECT_EQ(sc.NameValue, FName("NA ME"));
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_NameConst);
	EXPECT_EQ(sc.TokenLength, 0);
	// After the empty name constant the text is exhausted.
	EXPECT_FALSE(sc.GetToken());
}

// A line feed inside a string constant in token mode leaves Line at 1, unlike string mode.
TEST(ScannerTokenMode, StringConstantOverLinesDoesNotCountThem)
{
	TestScanner sc("\"a\nb\" x");
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "a\nb");
	ASSERT_TRUE(sc.GetToken());
	EXPECT_STREQ(sc.TokenText, "x");
	EXPECT_EQ(sc.Line, 1);
}

// Each byte that starts no token raises a script error naming the byte and its code. A
// single-quoted name that runs into a line feed or the end of the text is reported at the opening
// quote.
TEST(ScannerTokenMode, UnexpectedCharacters)
{
	const struct
	{
		std::string text;
		std::string message;
	} cases[] = {
		{"$", "Unexpected character: $ (ASCII 36)\n"},
		{"a \\", "Unexpected character: \\ (ASCII 92)\n"},
		{"`", "Unexpected character: ` (ASCII 96)\n"},
		{"'abc\n'", "Unexpected character: ' (ASCII 39)\n"},
		{"'abc", "Unexpected character: ' (ASCII 39)\n"},
		{"\x7f", "Unexpected character: \x7f (ASCII 127)\n"},
		{"\xe9", "Unexpected character: \xe9 (ASCII 233)\n"},
		{"\x01", "Unexpected character: \x01 (ASCII 1)\n"},
	};
	for (auto &c : cases)
		EXPECT_EQ(ErrorOf([&] { Tokens(c.text); }), ScriptErrorText(1, c.message)) << c.text;

	// A NUL inside the text is no blank in token mode either (the message
	// text ends at the NUL it names).
	EXPECT_EQ(ErrorOf([] { Tokens(std::string("a\0b", 3)); }), "Script error, \"test\" line 1:\nUnexpected character: \n");
}

// Frame options stay keywords only up to the end of the frame's options or
// the start of its anonymous function.
TEST(ScannerTokenMode, SemicolonAndBraceEndStateOptions)
{
	// Inside the braces, "light" is an identifier because the brace ended the options, while
	// "bright" before the ; is a keyword. In the last line the options stay keywords until the ;,
	// and "fast" after it is an identifier.
	EXPECT_EQ(StateTokens("TNT1 A 1 { int light; }"),
	          (Toks{{263, "TNT1"}, {263, "A"}, {260, "1"}, {'{', "{"}, {320, "int"}, {257, "light"}, {';', ";"},
	                {'}', "}"}}));
	EXPECT_EQ(StateTokens("TNT1 A 1 bright;"),
	          (Toks{{263, "TNT1"}, {263, "A"}, {260, "1"}, {402, "bright"}, {';', ";"}}));
	EXPECT_EQ(StateTokens("TNT1 A 1 bright light(\"x\") offset(1, 2); fast"),
	          (Toks{{263, "TNT1"}, {263, "A"}, {260, "1"}, {402, "bright"}, {398, "light"}, {'(', "("},
	                {258, "x"}, {')', ")"}, {400, "offset"}, {'(', "("}, {260, "1"}, {',', ","}, {260, "2"},
	                {')', ")"}, {';', ";"}, {257, "fast"}}));
}

// --- State-definition mode -----------------------------------------------------

TEST(ScannerStateMode, StateLine)
{
	// Sprite and frames are read as runs of kind 263 and the duration as a number. The action call
	// after them is read as ordinary tokens.
	EXPECT_EQ(StateTokens("TNT1 A 0 A_Jump(256, \"x\")"),
	          (Toks{{263, "TNT1"}, {263, "A"}, {260, "0"}, {257, "A_Jump"}, {'(', "("}, {260, "256"}, {',', ","},
	                {258, "x"}, {')', ")"}}));
}

TEST(ScannerStateMode, LabelsAndSemicolonsRearmStateMode)
{
	// A label leaves StateMode at 1. The colon sets it to 2, so the next two words, the sprite and
	// the frames, are read as runs.
	TestScanner sc("Spawn: POSS AB 10 A_Look; See");
	sc.SetStateMode(true);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(Tok({sc.TokenKind, sc.TokenText}), (Tok{263, "Spawn"}));
	EXPECT_EQ(sc.StateMode, 1);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, ':');
	EXPECT_EQ(sc.StateMode, 2);
	// Back in token mode after sprite and frames; a ; read there changes
	// nothing, the parser re-arms state mode itself.
	EXPECT_EQ(Tokens(sc), (Toks{{263, "POSS"}, {263, "AB"}, {260, "10"}, {257, "A_Look"}, {';', ";"}, {257, "See"}}));

	// A leading ; does not use up state mode. A word followed by a colon is still read as a run,
	// and the colon re-arms the mode for the sprite and frames.
	EXPECT_EQ(StateTokens("; TNT1 A 1"), (Toks{{';', ";"}, {263, "TNT1"}, {263, "A"}, {260, "1"}}));
	EXPECT_EQ(StateTokens("x: TNT1 A 1"), (Toks{{263, "x"}, {':', ":"}, {263, "TNT1"}, {263, "A"}, {260, "1"}}));
}

// Flow words are keywords in state mode in any case, but only as whole words. Goto also clears
// StateMode and StateKeywords, so the label after it is scanned as tokens.
TEST(ScannerStateMode, FlowKeywords)
{
	EXPECT_EQ(StateTokens("Stop"), (Toks{{377, "Stop"}}));
	EXPECT_EQ(StateTokens("WAIT fail loop"), (Toks{{391, "WAIT"}, {390, "fail"}, {389, "loop"}}));
	EXPECT_EQ(StateTokens("Stopx"), (Toks{{263, "Stopx"}}));
	EXPECT_EQ(StateTokens("loop}"), (Toks{{389, "loop"}, {'}', "}"}}));
	// goto leaves state mode: the label is read as tokens.
	EXPECT_EQ(StateTokens("Goto See+2"), (Toks{{334, "Goto"}, {257, "See"}, {'+', "+"}, {260, "2"}}));
	EXPECT_EQ(StateTokens("goto Super::Spawn"), (Toks{{334, "goto"}, {257, "Super"}, {264, "::"}, {257, "Spawn"}}));

	TestScanner sc("goto x");
	sc.SetStateMode(true);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.StateMode, 0);
	EXPECT_FALSE(sc.StateKeywords);
}

// A closing brace clears StateMode and StateKeywords too, so the next word is an identifier.
TEST(ScannerStateMode, ClosingBraceEndsStateMode)
{
	TestScanner sc("} TNT1");
	sc.SetStateMode(true);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, '}');
	EXPECT_EQ(sc.StateMode, 0);
	EXPECT_FALSE(sc.StateKeywords);
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenKind, TK_Identifier);
}

// In the comment cases, the comment splits the run and is skipped. The third word in each case is
// back in token mode, because the two runs before it used up state mode.
TEST(ScannerStateMode, NonWhitespaceRuns)
{
	const struct
	{
		const char *text;
		Toks expected;
	} cases[] = {
		// Bytes above 32 other than " : ; } belong to the run, braces and
		// brackets included.
		{"[{]# 1", {{263, "[{]#"}, {263, "1"}}},
		{"a/b c", {{263, "a/b"}, {263, "c"}}},
		{"a\xe9 b", {{263, "a\xe9"}, {263, "b"}}},
		{"a//c\n b c", {{263, "a"}, {263, "b"}, {257, "c"}}},
		{"a/*c*/b c", {{263, "a"}, {263, "b"}, {257, "c"}}},
		// A quoted frame name keeps its quotes' contents raw.
		{"\"a\\nb\" c", {{263, "a\\nb"}, {263, "c"}}},
		{"#region x\na b", {{263, "a"}, {263, "b"}}},
	};
	for (auto &c : cases)
		EXPECT_EQ(StateTokens(c.text), c.expected) << c.text;
}

// A slash before a separator at the start of a state-mode token gives an
// empty token without moving on. This is no endless loop: each such token
// counts state mode down, and token mode then reads the slash.
TEST(ScannerStateMode, LoneSlashGivesTwoEmptyTokensThenTheSlash)
{
	// In "a/ x", the word a uses one count and the slash yields one empty run, which uses up state
	// mode. The slash and x are then read as tokens.
	EXPECT_EQ(StateTokens("/ x"), (Toks{{263, ""}, {263, ""}, {'/', "/"}, {257, "x"}}));
	EXPECT_EQ(StateTokens("a/ x"), (Toks{{263, "a"}, {263, ""}, {'/', "/"}, {257, "x"}}));
}

// --- String mode, plain ----------------------------------------------------------

TEST(ScannerPlainStrings, ScManScannerWords)
{
	const struct
	{
		std::string text;
		Strs expected;
	} cases[] = {
		{"a;b\nc", {"a", "c"}},
		{"a/b", {"a/b"}},
		{"a/ b", {"a", "/", "b"}},
		{"/x y", {"/x", "y"}},
		{"a/", {"a", "/"}},
		{"a//b\nc", {"a", "c"}},
		{"a/*b*/c", {"a", "c"}},
		{"a/=b", {"a", "/", "=", "b"}},
		{"a{b}c|d=e", {"a", "{", "b", "}", "c", "|", "d", "=", "e"}},
		{"x\"y z\"w", {"x", "y z", "w"}},
		{"$a,b(c)#d 'e'", {"$a,b(c)#d", "'e'"}},
		{"#region x\ny", {"y"}},
		{"#REGION x", {"#REGION", "x"}},
		{"a#region b", {"a#region", "b"}},
		{std::string("a\0b\x01\x7f\xff", 6), {"a", "b", "\x7f\xff"}},
	};
	for (auto &c : cases)
		EXPECT_EQ(Strings(c.text, false), c.expected) << c.text;
}

TEST(ScannerPlainStrings, QuotedStrings)
{
	// An escaped quote becomes a plain quote, and any other backslash stays as written. With
	// SetEscape(false) the backslash is an ordinary byte, so the quote after it closes the string.
	TestScanner sc("\"a\\\"b\" \"c\\d\" \"x\ny\" z");
	EXPECT_EQ(Strings(sc), (Strs{"a\"b", "c\\d", "x\ny", "z"}));
	// Line feeds inside a quoted string are counted in string mode.
	EXPECT_EQ(sc.Line, 2);

	TestScanner raw("\"a\\\" b");
	raw.SetEscape(false);
	EXPECT_EQ(Strings(raw), (Strs{"a\\", "b"}));
}

// Old-format definition lumps are read in plain mode: a lump whose last
// quote is missing still loads, the string taking the rest of the text.
TEST(ScannerPlainStrings, UnterminatedQuoteTakesTheRestOfTheText)
{
	// The unfinished string is returned with a line feed appended, and the scanner reports AtEnd
	// afterwards. An escaped quote at the end is decoded and does not close the string.
	TestScanner sc("a \"bc");
	EXPECT_EQ(Strings(sc), (Strs{"a", "bc\n"}));
	EXPECT_TRUE(sc.AtEnd);

	TestScanner esc("\"bc\\\"");
	EXPECT_EQ(Strings(esc), (Strs{"bc\"\n"}));
}

// --- String mode, C-like -----------------------------------------------------------

TEST(ScannerCStrings, Splitting)
{
	// C mode gives each punctuation byte its own word and reads numbers with an optional leading
	// minus. Letters, digits, apostrophes and bytes from 128 up stay together, so "12ab" stays
	// whole while "5-3" yields "5" and "-3".
	const struct
	{
		const char *text;
		Strs expected;
	} cases[] = {
		{"a;b", {"a", ";", "b"}},
		{"x-1", {"x", "-1"}},
		{"+5", {"+", "5"}},
		{"1.5.3", {"1.5", ".3"}},
		{"-1.5e-3f .5 1e+5", {"-1.5e-3f", ".5", "1e+5"}},
		{"1.5x", {"1.5", "x"}},
		{"x1.5", {"x1", ".5"}},
		{"12ab", {"12ab"}},
		{"5-3", {"5", "-3"}},
		{"- x -", {"-", "x", "-"}},
		{"-x", {"-", "x"}},
		{"-.5 -.", {"-.5", "-."}},
		{". .e5", {".", ".", "e5"}},
		{"1e 1ef", {"1e", "1ef"}},
		{"it's \xe9t\xe9", {"it's", "\xe9t\xe9"}},
		{"a//b\nc/*d*/e/f", {"a", "c", "e", "/", "f"}},
		{"!#$%&()*+,./:;<=>?@[\\]^`{|}~-",
		 {"!", "#", "$", "%", "&", "(", ")", "*", "+", ",", ".", "/", ":", ";", "<", "=", ">", "?", "@", "[", "\\",
		  "]", "^", "`", "{", "|", "}", "~", "-"}},
		{"#region a\nb", {"b"}},
		{"\"a b\"c", {"a b", "c"}},
	};
	for (auto &c : cases)
		EXPECT_EQ(Strings(c.text, true), c.expected) << c.text;
}

TEST(ScannerCStrings, UnterminatedStrings)
{
	EXPECT_EQ(ErrorOf([] { Strings("a \"bc", true); }), ScriptErrorText(1, "Unterminated string constant"));
	EXPECT_EQ(ErrorOf([] { Strings("x\n\"b\nc\"", true); }), ScriptErrorText(2, "Unterminated string constant"));
}

// --- Limits of the text ----------------------------------------------------------

// Nothing may read past the end of the text, whatever is left open there.
TEST(ScannerLimits, UnterminatedConstructs)
{
	// In token mode a backslash before the final quote escapes it, so these strings never close
	// and fail like the plainly open one. State mode fails the same way on an open quoted run.
	const char *unterminated = "Unterminated string constant";
	EXPECT_EQ(ErrorOf([] { Tokens("a \"bc"); }), ScriptErrorText(1, unterminated));
	EXPECT_EQ(ErrorOf([] { Tokens("\"bc\\\""); }), ScriptErrorText(1, unterminated));
	EXPECT_EQ(ErrorOf([] { Tokens("\"bc\\"); }), ScriptErrorText(1, unterminated));
	EXPECT_EQ(ErrorOf([] { StateTokens("\"bc"); }), ScriptErrorText(1, unterminated));

	// A block comment left open ends the text in every mode.
	for (int mode = 0; mode < 4; mode++)
	{
		// Modes 0 to 3 are plain strings, C strings, tokens and state mode. In every mode the
		// first read after the open comment returns false without setting AtEnd, and only the next
		// read sets it.
		TestScanner sc("a /* b\nc\n");
		sc.SetCMode(mode == 1);
		sc.SetStateMode(mode == 3);
		bool tokens = mode >= 2;
		EXPECT_TRUE(tokens ? sc.GetToken() : sc.GetString());
		EXPECT_STREQ(sc.TokenText, "a");
		EXPECT_FALSE(tokens ? sc.GetToken() : sc.GetString());
		EXPECT_FALSE(sc.AtEnd);
		EXPECT_FALSE(tokens ? sc.GetToken() : sc.GetString());
		EXPECT_TRUE(sc.AtEnd);
	}
}

TEST(ScannerLimits, TextWithoutFinalLineFeedEndsEveryRule)
{
	// Each text ends right inside a rule that reads ahead. The scan must
	// either reach the end or stop with a script error.
	const char *texts[] = {"a", "a/", "//", "#region", "#endregion", "0x", "1e", "1e+", "1.", ">>>", "<>", "~=",
	                       "-", "-.", ".", "::", "#inc", "'", "/*", "/**", "'a", "\"", "\"\\", "/"};
	for (const char *text : texts)
	{
		for (int mode = 0; mode < 4; mode++)
		{
			TestScanner sc(text);
			sc.SetCMode(mode == 1);
			sc.SetStateMode(mode == 3);
			size_t count = 0;
			std::string error = ErrorOf([&] {
				// The count catches scans that stop advancing. Otherwise AtEnd or a thrown script
				// error ends the loop.
				for (; count < MaxTokens && !sc.AtEnd; count++)
				{
					if (mode >= 2)
						sc.GetToken();
					else
						sc.GetString();
					// A Cursor past Limit would mean a read beyond the text. A failing assertion
					// leaves only the lambda.
					ASSERT_LE(sc.Cursor, sc.Limit);
				}
			});
			EXPECT_LT(count, MaxTokens) << text << " mode " << mode;
			EXPECT_TRUE(!error.empty() || sc.AtEnd) << text << " mode " << mode;
		}
	}
}

// --- Token storage ----------------------------------------------------------------

TEST(ScannerBuffers, ShortAndLongTokens)
{
	// Tokens up to 127 bytes long are stored in ShortBuffer; 128 bytes is the first length stored
	// elsewhere.
	const std::string w127(127, 'a'), w128(128, 'b'), w300(300, 'c');
	TestScanner sc(w127 + " " + w128 + " " + w300 + " x " + w128 + " \"" + std::string(129, 'd') + "\\n\"");
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenText, sc.ShortBuffer);
	EXPECT_EQ(sc.TokenText, w127);
	EXPECT_EQ(sc.TokenLength, 127);

	ASSERT_TRUE(sc.GetToken());
	EXPECT_NE(sc.TokenText, sc.ShortBuffer);
	EXPECT_EQ(sc.TokenText, w128);
	EXPECT_EQ(sc.TokenLength, 128);

	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenText, w300);
	// The address is kept to show that a later long token reuses the grown storage.
	const char *longStore = sc.TokenText;

	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenText, sc.ShortBuffer);
	EXPECT_STREQ(sc.TokenText, "x");

	// The long store is reused once it has grown.
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenText, longStore);
	EXPECT_EQ(sc.TokenText, w128);

	// 132 bytes between the quotes decode to 130.
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenLength, 130);
	EXPECT_EQ(sc.TokenText, std::string(129, 'd') + "\n");
}

TEST(ScannerBuffers, EscapesThatShrinkALongStringMoveItToTheShortBuffer)
{
	// Forty \x41 escapes are 160 bytes of source but decode to 40 bytes. The decoded token fits,
	// and ends up, in ShortBuffer.
	std::string escaped;
	for (int i = 0; i < 40; i++)
		escaped += "\\x41";
	TestScanner sc("\"" + escaped + "\"");
	ASSERT_TRUE(sc.GetToken());
	EXPECT_EQ(sc.TokenText, sc.ShortBuffer);
	EXPECT_EQ(sc.TokenText, std::string(40, 'A'));
}

// --- Snippets of the definition formats --------------------------------------------

TEST(ScannerSnippets, LanguageLumpInCMode)
{
	// Brackets and = split off in C mode, the escaped quotes decode, and the // comment is
	// dropped.
	EXPECT_EQ(Strings("[enu default]\nGOTITEM = \"Picked up a \\\"%s\\\".\"; // note\n", true),
	          (Strs{"[", "enu", "default", "]", "GOTITEM", "=", "Picked up a \"%s\".", ";"}));
}

TEST(ScannerSnippets, SoundDefinitionsInPlainMode)
{
	// In plain mode a ; at the start of a line and a // comment both run to the end of the line.
	// Slashes inside names such as weapons/pistol stay in the word.
	EXPECT_EQ(Strings("weapons/pistol dspistol\n$random misc/gibbed { misc/gib1 misc/gib2 }\n; comment\n"
	                  "$limit misc/gibbed 2 // two at once\n",
	                  false),
	          (Strs{"weapons/pistol", "dspistol", "$random", "misc/gibbed", "{", "misc/gib1", "misc/gib2", "}",
	                "$limit", "misc/gibbed", "2"}));
}

TEST(ScannerSnippets, OldMapInfoInPlainMode)
{
	TestScanner sc("map MAP01 \"Front Hall\"\n{\n\tnext = \"MAP02\"\n\tsky1 = \"SKY1\", 0.1\n}\n");
	EXPECT_EQ(Strings(sc), (Strs{"map", "MAP01", "Front Hall", "{", "next", "=", "MAP02", "sky1", "=", "SKY1", ",",
	                             "0.1", "}"}));
	EXPECT_EQ(sc.Line, 5);
}

TEST(ScannerSnippets, ActorWithStates)
{
	// The header and the property block are scanned in token mode under version 1.0. So "replaces"
	// is a keyword, "actor" and "Health" are identifiers, and "FLOAT" matches the float keyword
	// despite its case.
	TestScanner sc("actor Imp : PlainImp replaces PlainImp 3001\n{\n\tHealth 60\n\t+FLOAT\n\tStates\n\t{\n"
	               "\tSpawn:\n\t\tTROO AB 10 A_Look\n\t\tLoop\n\t}\n}\n");
	sc.LanguageVersion = "1.0";
	Toks head;
	while (sc.GetToken() && sc.TokenKind != '{')
		head.push_back({sc.TokenKind, sc.TokenText});
	EXPECT_EQ(head, (Toks{{257, "actor"}, {257, "Imp"}, {':', ":"}, {257, "PlainImp"}, {380, "replaces"},
	                      {257, "PlainImp"}, {260, "3001"}}));
	Toks body;
	while (sc.GetToken() && sc.TokenKind != '{')
		body.push_back({sc.TokenKind, sc.TokenText});
	EXPECT_EQ(body, (Toks{{257, "Health"}, {260, "60"}, {'+', "+"}, {308, "FLOAT"}, {388, "States"}}));

	// State mode is switched on after the opening brace, as a parser would do. Six tokens cover
	// the label line and the first state line.
	sc.SetStateMode(true);
	Toks states;
	for (int i = 0; i < 6 && sc.GetToken(); i++)
		states.push_back({sc.TokenKind, sc.TokenText});
	EXPECT_EQ(states, (Toks{{263, "Spawn"}, {':', ":"}, {263, "TROO"}, {263, "AB"}, {260, "10"}, {257, "A_Look"}}));
	// The state parser re-arms state mode at the start of each state line.
	sc.SetStateMode(true);
	// Loop is a keyword only because state mode was re-armed. Both closing braces follow, and Line
	// has reached 11.
	EXPECT_EQ(Tokens(sc), (Toks{{389, "Loop"}, {'}', "}"}, {'}', "}"}}));
	EXPECT_EQ(sc.Line, 11);
}

TEST(ScannerSnippets, ScriptClass)
{
	// Under version 4.0 every version-gated keyword is open, but the state options are not. "**"
	// scans as one operator, and "2u" as an unsigned constant.
	TestScanner sc("version \"4.0\"\nclass Foo : Actor\n{\n\toverride void Tick() { Super.Tick(); }\n"
	               "\tui int x[2] = {1, 2u};\n\tvector3 v; double d = 1.5e2 ** 2;\n}\n");
	sc.LanguageVersion = "4.0";
	EXPECT_EQ(Tokens(sc),
	          (Toks{{394, "version"}, {258, "4.0"}, {327, "class"}, {257, "Foo"}, {':', ":"}, {257, "Actor"},
	                {'{', "{"}, {373, "override"}, {324, "void"}, {257, "Tick"}, {'(', "("}, {')', ")"}, {'{', "{"},
	                {374, "Super"}, {'.', "."}, {257, "Tick"}, {'(', "("}, {')', ")"}, {';', ";"}, {'}', "}"},
	                {369, "ui"}, {320, "int"}, {257, "x"}, {'[', "["}, {260, "2"}, {']', "]"}, {'=', "="},
	                {'{', "{"}, {260, "1"}, {',', ","}, {261, "2u"}, {'}', "}"}, {';', ";"}, {382, "vector3"},
	                {257, "v"}, {';', ";"}, {310, "double"}, {257, "d"}, {'=', "="}, {262, "1.5e2"},
	                {291, "**"}, {260, "2"}, {';', ";"}, {'}', "}"}}));
}

} // namespace
