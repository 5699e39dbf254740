// The YScript parser: texts parsed to trees and compared as dumps, the
// parser's messages and recovery, and the nesting bound.
//
// Names keep the spelling they are first made with in the process, so every
// name here is always spelled the same way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "scripting/frontends/yscript/ycc_includes.h"
#include "scripting/frontends/yscript/ycc_parser.h"
#include "support/developer_level.h"
#include "support/ycc_parse_driver.h"
#include "support/name_spellings.h"

namespace
{

// Spellings the dumps below print.
const FNameSpellings ParserSpellings{"A_Chase", "A_Look", "Actor", "Array", "Bar", "Baz", "Call", "Color", "Default",
    "Eleven", "F", "FLAG", "Fire", "Foo", "Item", "Map", "Name", "Next", "Num", "Obituary", "One", "Pain", "Point",
    "Prop", "Qual", "Qux", "See", "Spawn", "State", "String", "Super", "Ten", "X", "Y", "Z", "a", "b", "c", "d", "e",
    "float", "g", "i", "include", "int", "int16", "int8", "let", "n", "o", "p", "q", "r", "s", "sByte", "t", "u",
    "uint", "uint16", "uint8", "v", "var", "w"};

// One parse case: a YScript text and the exact dump expected for it. The dump is compared as one
// string, so its spaces, quotes and line breaks must match the dumper's output character for
// character.
struct DumpCase
{
	// Fed to YCCParseText as the whole of one file; the driver names that file "yscript/test.ys".
	const char *Text;
	// The expected parsed.Dump. Lower-case names in the texts print capitalized here ('x' as 'X')
	// because ParserSpellings made those names first with that spelling.
	const char *Dump;
};

// Fixture for the parser tests. Each test parses through YCCParseText, which hands back the dump,
// the printed messages, the error count and the parse state. The node-level tests walk that
// state's TopNode and the Next chains hanging from it.
class YScriptParser : public testing::Test
{
protected:
	// Runs once before the suite's first test. The parser builds typed nodes whose ValueType is
	// compared with the global type pointers, so the class registry and the built-in types must
	// exist first.
	static void SetUpTestSuite()
	{
		// A null DObject class means no earlier suite in this process has built the class
		// registry; a second StaticInit is avoided by this check.
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		// A null TypeSInt32 likewise means the built-in types are not made yet. This check runs
		// after the class check, so the registry is in place when types are built.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	// Parses each case on its own and checks two things: the dump matches, and the parse counted
	// no error. Every failure prints the case's text, and an error count failure also prints the
	// parser's messages, so a bad case names itself among many.
	static void ExpectDumps(const DumpCase *cases, size_t count)
	{
		// Cases do not share state: each YCCParseText call gets its own parse state, so an error
		// in one case cannot change the dump of the next.
		for (size_t i = 0; i < count; i++)
		{
			YCCParsedText parsed = YCCParseText(cases[i].Text);
			EXPECT_EQ(parsed.Dump, cases[i].Dump) << cases[i].Text;
			EXPECT_EQ(parsed.Errors, 0) << cases[i].Text << "\n" << parsed.Messages;
		}
	}

	// The array form deduces N from the array's type, so a test passes its case table and the
	// count cannot drift from the number of entries.
	template<size_t N>
	static void ExpectDumps(const DumpCase (&cases)[N])
	{
		ExpectDumps(cases, N);
	}

	// The first member of the first class of a text.
	template<class T>
	static T *FirstMember(const YCCParsedText &parsed)
	{
		// The text must begin with a class. The cast is unchecked, so FirstMember is only used on
		// texts whose first top-level node is a class.
		auto *cls = static_cast<YCC_Class *>(parsed.State->TopNode);
		// Members heads the class's member chain; later members are reached through each node's
		// Next, as the tests below do.
		return static_cast<T *>(cls->Members);
	}
};

// "Parse complete" and "Input accepted" at developer level 4 only.
TEST_F(YScriptParser, ReportsCompletionAtDeveloperLevelFour)
{
	{
		// The level object lasts until the block's closing brace, so the second block runs under
		// its own level.
		DeveloperLevel level(4);
		YCCParsedText parsed = YCCParseText("const x = 1;");
		// Both reports end with a newline, so finding the text with "\n" shows each is a whole
		// line of the messages.
		EXPECT_NE(parsed.Messages.find("Parse complete\n"), std::string::npos) << parsed.Messages;
		EXPECT_NE(parsed.Messages.find("Input accepted\n"), std::string::npos) << parsed.Messages;
		// The completion report comes before the acceptance report.
		EXPECT_LT(parsed.Messages.find("Parse complete"), parsed.Messages.find("Input accepted"));
	}
	{
		// One level lower, the same text prints nothing.
		DeveloperLevel level(3);
		YCCParsedText parsed = YCCParseText("const x = 1;");
		EXPECT_EQ(parsed.Messages, "");
		// The tree is built the same whatever the level; only the reports depend on it.
		EXPECT_EQ(parsed.Dump, "((constant-def 'X' (expr-const 1)))");
	}
}


// Covers each top-level declaration form and how its head and members print in the dump.
TEST_F(YScriptParser, Declarations)
{
	// What the cases show: a chain of replaces keeps only the last class (Qux); "extend" and each
	// class qualifier end up as bits of the flags word; enumerators without a value count up from
	// the previous one (Ten = 10 gives Eleven = 11); after a value that is not a constant, the
	// next enumerator becomes a binary node on the previous name and the constant 1; an enum with
	// no values still ends in its enum-term node.
	const DumpCase cases[] = {
		// The last replaced class wins.
		{ "class Foo : Bar replaces Baz replaces Qux {}",
		  "((class 'Foo' ((identifier 'Bar')) ((identifier 'Qux')) 00000000 nil))" },
		{ "extend class Foo { int x; }",
		  "((class 'Foo' nil nil 00001000\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'X')))))" },
		{ "class Foo : Bar abstract native ui play version(\"2.4\") {}",
		  "((class 'Foo' ((identifier 'Bar')) nil 00260801 nil))" },
		{ "struct Point ui play clearscope native version(\"2.4\") { int x; };",
		  "((struct 'Point'\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'X')))))" },
		{ "struct Point {}",
		  "((struct 'Point' nil))" },
		{ "enum Num { One, Ten = 10, Eleven, Call = F(), Next }",
		  "((enum 'Num' intauto ...)\n"
		  " (constant-def 'One' (expr-const 0))\n"
		  " (constant-def 'Ten' (expr-const 10))\n"
		  " (constant-def 'Eleven' (expr-const 11))\n"
		  " (constant-def 'Call' (expr-func-call ((expr-id 'F')) nil))\n"
		  " (constant-def 'Next' (expr 21 ((expr-id 'Call')) ((expr-const 1)))) (enum-term))" },
		{ "enum Num : byte { One, }",
		  "((enum 'Num' uint8 ...)\n"
		  " (constant-def 'One' (expr-const 0)) (enum-term))" },
		{ "enum Num {}",
		  "((enum 'Num' intauto nil) (enum-term))" },
		{ "class Foo { property Prop: a, b; }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (property 'Prop'\n"
		  "   (identifier 'a')\n"
		  "   (identifier 'b'))))" },
		{ "const x = 5;",
		  "((constant-def 'X' (expr-const 5)))" },
		{ "class Foo { native static private protected final meta transient readonly virtual override vararg "
		  "ui play clearscope virtualscope void F(); }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 001fe26f nil nil 'F' nil nil)))" },
		{ "class Foo { action(Actor, Item) void F(); }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000080 ((identifier 'Actor') (identifier 'Item')) nil 'F' nil nil)))" },
		{ "class Foo { deprecated(\"2.4\") version(\"3.0\") void F(); }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00200100 nil nil 'F' nil nil)))" },
		{ "class Foo { int a, b; int, float F(); }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'a') (var-name nil 'b')))\n"
		  "  (func-declarator 00000000 nil ((basic-type nil sint32) (basic-type nil float32)) 'F' nil nil)))" },
		{ "class Foo { void F(in int a, out int b = 1, ...) const; void G(void) {} }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000400 nil nil 'F' \n"
		  "   ((func-param-decl ((basic-type nil sint32)) 'a' 00000001 nil)\n"
		  "    (func-param-decl ((basic-type nil sint32)) 'b' 00000002 ((expr-const 1)))\n"
		  "    (func-param-decl nil '' 00000000 nil)) nil)\n"
		  "  (func-declarator 00000000 nil nil 'g' nil\n"
		  "   (compound-stmt nil))))" },
		{ "class Foo { let x; Bar y; readonly<Bar> a; .Bar.Baz b; map<int, string> c; array<int> d; class e; "
		  "class<Actor> i; int s[]; int[3] t; int u[2][]; }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (var-declarator 00000000 ((basic-type nil auto)) ((var-name nil 'X')))\n"
		  "  (var-declarator 00000000 ((basic-type nil usertype (identifier 'Bar'))) ((var-name nil 'Y')))\n"
		  "  (var-declarator 00000000 ((basic-type nil usertype (identifier 'Bar'))) ((var-name nil 'a')))\n"
		  "  (var-declarator 00000000 ((basic-type nil usertype (identifier 'Bar') (identifier 'Baz'))) ((var-name nil 'b')))\n"
		  "  (var-declarator 00000000 ((map-type nil ((basic-type nil sint32)) ((basic-type nil usertype (identifier 'String'))))) ((var-name nil 'c')))\n"
		  "  (var-declarator 00000000 ((dyn-array-type nil ((basic-type nil sint32)))) ((var-name nil 'd')))\n"
		  "  (var-declarator 00000000 ((class-type nil nil)) ((var-name nil 'e')))\n"
		  "  (var-declarator 00000000 ((class-type nil ((identifier 'Actor')))) ((var-name nil 'i')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name ((expr 0)) 's')))\n"
		  "  (var-declarator 00000000 ((basic-type ((expr-const 3)) sint32)) ((var-name nil 't')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name ((expr-const 2) (expr 0)) 'u')))))" },
		{ "class Foo { sbyte a; byte b; short c; ushort d; int8 e; uint8 i; int16 s; uint16 t; uint u; bool v; "
		  "float w; double x; vector2 y; vector3 z; name n; sound o; state p; color q; string r; }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (var-declarator 00000000 ((basic-type nil sint8)) ((var-name nil 'a')))\n"
		  "  (var-declarator 00000000 ((basic-type nil uint8)) ((var-name nil 'b')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint16)) ((var-name nil 'c')))\n"
		  "  (var-declarator 00000000 ((basic-type nil uint16)) ((var-name nil 'd')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint8)) ((var-name nil 'e')))\n"
		  "  (var-declarator 00000000 ((basic-type nil uint8)) ((var-name nil 'i')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint16)) ((var-name nil 's')))\n"
		  "  (var-declarator 00000000 ((basic-type nil uint16)) ((var-name nil 't')))\n"
		  "  (var-declarator 00000000 ((basic-type nil uint32)) ((var-name nil 'u')))\n"
		  "  (var-declarator 00000000 ((basic-type nil bool)) ((var-name nil 'v')))\n"
		  "  (var-declarator 00000000 ((basic-type nil float32)) ((var-name nil 'w')))\n"
		  "  (var-declarator 00000000 ((basic-type nil float64)) ((var-name nil 'X')))\n"
		  "  (var-declarator 00000000 ((basic-type nil vector2)) ((var-name nil 'Y')))\n"
		  "  (var-declarator 00000000 ((basic-type nil vector3)) ((var-name nil 'Z')))\n"
		  "  (var-declarator 00000000 ((basic-type nil name)) ((var-name nil 'n')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sound)) ((var-name nil 'o')))\n"
		  "  (var-declarator 00000000 ((basic-type nil state)) ((var-name nil 'p')))\n"
		  "  (var-declarator 00000000 ((basic-type nil color)) ((var-name nil 'q')))\n"
		  "  (var-declarator 00000000 ((basic-type nil usertype (identifier 'String'))) ((var-name nil 'r')))))" },
	};
	// Beyond the dumps, every declaration here must parse with zero errors.
	ExpectDumps(cases);
}

// Words that are keywords elsewhere (default, color, map, state, name, int8, sbyte, string, array)
// are accepted where a name is expected, and print with the spellings that ParserSpellings made
// first, such as 'sByte'.
TEST_F(YScriptParser, KeywordsFallBackToIdentifiers)
{
	// In the second case "void void" leaves no node at all, and "int property" yields a declarator
	// whose name is empty. Neither counts an error, since ExpectDumps requires zero.
	const DumpCase cases[] = {
		{ "class Foo { int default; color color; int map, state, name; void F(int int8, int sbyte); }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'Default')))\n"
		  "  (var-declarator 00000000 ((basic-type nil color)) ((var-name nil 'Color')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'Map') (var-name nil 'State') (var-name nil 'Name')))\n"
		  "  (func-declarator 00000000 nil nil 'F' \n"
		  "   ((func-param-decl ((basic-type nil sint32)) 'int8' 00000000 nil)\n"
		  "    (func-param-decl ((basic-type nil sint32)) 'sByte' 00000000 nil)) nil)))" },
		{ "class Foo { int string; array<int> array; void void; int property; }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'String')))\n"
		  "  (var-declarator 00000000 ((dyn-array-type nil ((basic-type nil sint32)))) ((var-name nil 'Array')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil '')))))" },
		{ "const x = name(a) + color(a) + default.b + a.default + string;",
		  "((constant-def 'X' (expr 21 ((expr 21 ((expr 21 ((expr 21 ((expr-func-call ((expr-id 'Name'))\n"
		  "           (func-parm '' (expr-id 'a')))) ((expr-func-call ((expr-id 'Color'))\n"
		  "           (func-parm '' (expr-id 'a')))))) ((expr-member-access ((expr-id 'Default')) 'b')))) ((expr-member-access ((expr-id 'a')) 'Default')))) ((expr-id 'String')))))" },
	};
	// In the third case name(...) and color(...) parse as calls, and default works on both sides
	// of a member access.
	ExpectDumps(cases);
}

// The dump prints a state line's options in a fixed order, whatever order the source uses (nodelay
// before fast before slow before canraise). Of two offset(...) options only the last, (3, 4), is
// kept. Frames print in lower case when there is one frame and as written when there are several.
// Lights do not appear in the dump; the lights test checks them instead.
TEST_F(YScriptParser, StatesBlocks)
{
	// A label such as Pain.Fire stays one dotted name, while a goto target is split into its
	// identifiers. A goto with a qualifier (super:: or Bar::) keeps the qualifier separately, and
	// "+2" becomes its offset expression.
	const DumpCase cases[] = {
		{ "class Foo { states(Actor, Item) { Spawn: TNT1 A 1 bright; TNT1 AB 2 fast slow nodelay canraise "
		  "offset(1, 2) offset(3, 4) light(\"l1\", \"l2\") light(\"l3\") A_Look; Pain.Fire: TNT1 A -1 { x = 1; } "
		  "stop; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (states\n"
		  "   (identifier 'Actor')\n"
		  "   (identifier 'Item')\n"
		  "   (state-label 'Spawn')\n"
		  "   (state-line TNT1 ((expr-const 1)) bright a nil nil)\n"
		  "   (state-line TNT1 ((expr-const 2)) nodelay fast slow canraise AB ((expr-const 3) (expr-const 4)) (expr-func-call ((expr-id 'A_Look')) nil))\n"
		  "   (state-label 'Pain.Fire')\n"
		  "   (state-line TNT1 ((expr-const -1)) a nil\n"
		  "    (compound-stmt\n"
		  "     (expression-stmt (expr 47 ((expr-id 'X')) ((expr-const 1))))))\n"
		  "   (state-stop))))" },
		{ "class Foo { states { Spawn: TNT1 A 1 { } wait; TNT1 A 1 A_Chase(1, \"x\"); loop; See: "
		  "goto super::See+2; goto Bar::Baz.Qux; goto Pain.Fire; fail; TNT1 A 1; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (states nil\n"
		  "   (state-label 'Spawn')\n"
		  "   (state-line TNT1 ((expr-const 1)) a nil nil)\n"
		  "   (state-wait)\n"
		  "   (state-line TNT1 ((expr-const 1)) a nil (expr-func-call ((expr-id 'A_Chase'))\n"
		  "     (func-parm '' (expr-const 1))\n"
		  "     (func-parm '' (expr-const \"x\"))))\n"
		  "   (state-loop)\n"
		  "   (state-label 'See')\n"
		  "   (state-goto ((identifier 'Super')) ((identifier 'See')) ((expr-const 2)))\n"
		  "   (state-goto ((identifier 'Bar')) ((identifier 'Baz') (identifier 'Qux')) nil)\n"
		  "   (state-goto nil ((identifier 'Pain') (identifier 'Fire')) nil)\n"
		  "   (state-fail)\n"
		  "   (state-line TNT1 ((expr-const 1)) a nil nil))))" },
		// State mode starts again right after the '{' and after a flow
		// line's ';'.
		{ "class Foo { states { TNT1 A 1; stop; TNT1 B 2; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (states nil\n"
		  "   (state-line TNT1 ((expr-const 1)) a nil nil)\n"
		  "   (state-stop)\n"
		  "   (state-line TNT1 ((expr-const 2)) b nil nil))))" },
	};
	// A text block after a frame, such as "{ x = 1; }", becomes the line's action as a compound
	// statement, in the same slot a plain call such as A_Look takes.
	ExpectDumps(cases);
}

// '+' prints a flag statement with 1 and '-' one with 0; a qualified flag keeps its qualifier as a
// separate identifier. A property with no value prints nil, an empty ';' makes no node, and
// adjacent strings join ("a" "b" gives "ab"). An empty default block prints as (default nil).
TEST_F(YScriptParser, DefaultBlocks)
{
	const DumpCase cases[] = {
		{ "class Foo { default { +FLAG -Qual.FLAG Prop 1, 2; Prop; ; Obituary \"a\" \"b\"; } default { } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (default\n"
		  "   (flag-stmt (identifier 'FLAG') 1)\n"
		  "   (flag-stmt (identifier 'Qual') (identifier 'FLAG') 0)\n"
		  "   (property-stmt (identifier 'Prop') (expr-const 1) (expr-const 2))\n"
		  "   (property-stmt (identifier 'Prop') nil)\n"
		  "   (property-stmt (identifier 'Obituary') (expr-const \"ab\")))\n"
		  "  (default nil)))" },
	};
	ExpectDumps(cases);
}

// Each case shows grouping by the tree's nesting: a - b - c groups as (a - b) - c, and ** groups
// from the left too. The conditional groups from the right. a & b == c groups as (a & b) == c. a |
// b ^ c & d groups as a | (b ^ (c & d)). A prefix minus binds tighter than * and **. Assignments
// and compound assignments group from the right.
TEST_F(YScriptParser, PrecedenceAndAssociativity)
{
	// a + b = c parses as an assignment to (a + b) without an error; whether that target can be
	// assigned is not the parser's concern. The is operator takes an operand of the form Bar .. b
	// whole. cross, dot and % share one level and group left to right.
	const DumpCase cases[] = {
		{ "const x = a - b - c;",
		  "((constant-def 'X' (expr 22 ((expr 22 ((expr-id 'a')) ((expr-id 'b')))) ((expr-id 'c')))))" },
		{ "const x = a ** b ** c;",
		  "((constant-def 'X' (expr 26 ((expr 26 ((expr-id 'a')) ((expr-id 'b')))) ((expr-id 'c')))))" },
		{ "const x = a ? b : c ? d : e;",
		  "((constant-def 'X' (expr 60 ((expr-id 'a')) ((expr-id 'b')) ((expr 60 ((expr-id 'c')) ((expr-id 'd')) ((expr-id 'e')))))))" },
		{ "const x = a & b == c;",
		  "((constant-def 'X' (expr 39 ((expr 42 ((expr-id 'a')) ((expr-id 'b')))) ((expr-id 'c')))))" },
		{ "const x = a .. b < c;",
		  "((constant-def 'X' (expr 33 ((expr 32 ((expr-id 'a')) ((expr-id 'b')))) ((expr-id 'c')))))" },
		{ "const x = a | b ^ c & d;",
		  "((constant-def 'X' (expr 43 ((expr-id 'a')) ((expr 44 ((expr-id 'b')) ((expr 42 ((expr-id 'c')) ((expr-id 'd')))))))))" },
		{ "const x = a << b + c;",
		  "((constant-def 'X' (expr 29 ((expr-id 'a')) ((expr 21 ((expr-id 'b')) ((expr-id 'c')))))))" },
		{ "const x = a::b.c + d;",
		  "((constant-def 'X' (expr 21 ((expr 59 ((expr-id 'a')) ((expr-member-access ((expr-id 'b')) 'c')))) ((expr-id 'd')))))" },
		{ "const x = -a * b;",
		  "((constant-def 'X' (expr 23 ((expr 15 (expr-id 'a'))) ((expr-id 'b')))))" },
		{ "const x = -a ** b;",
		  "((constant-def 'X' (expr 26 ((expr 15 (expr-id 'a'))) ((expr-id 'b')))))" },
		{ "const x = (a = b = c);",
		  "((constant-def 'X' (expr 47 ((expr-id 'a')) ((expr 47 ((expr-id 'b')) ((expr-id 'c')))))))" },
		{ "const x = (a + b = c);",
		  "((constant-def 'X' (expr 47 ((expr 21 ((expr-id 'a')) ((expr-id 'b')))) ((expr-id 'c')))))" },
		{ "const x = a == b is Bar;",
		  "((constant-def 'X' (expr 39 ((expr-id 'a')) ((expr 38 ((expr-id 'b')) ((expr-id 'Bar')))))))" },
		{ "const x = a is Bar .. b;",
		  "((constant-def 'X' (expr 38 ((expr-id 'a')) ((expr 32 ((expr-id 'Bar')) ((expr-id 'b')))))))" },
		{ "const x = a || b && c;",
		  "((constant-def 'X' (expr 46 ((expr-id 'a')) ((expr 45 ((expr-id 'b')) ((expr-id 'c')))))))" },
		{ "const x = a >>>= b += c;",
		  "((constant-def 'X' (expr 55 ((expr-id 'a')) ((expr 48 ((expr-id 'b')) ((expr-id 'c')))))))" },
		{ "const x = a cross b dot c % d;",
		  "((constant-def 'X' (expr 25 ((expr 28 ((expr 27 ((expr-id 'a')) ((expr-id 'b')))) ((expr-id 'c')))) ((expr-id 'd')))))" },
	};
	// The operator numbers printed after "expr" are compared only as the dumper prints them; the
	// grouping is what these cases check.
	ExpectDumps(cases);
}

// A prefix minus or plus on a number literal folds into the constant, and on a name keeps a unary
// node. "--1" is one decrement token, not two minus signs, so it never folds. -true keeps its node
// because the bool constant prints as 1u. -2147483648 folds to the int minimum without a message.
TEST_F(YScriptParser, FoldingAndLiterals)
{
	// Other literal forms: 5u keeps its u suffix, a single-quoted literal is a name constant,
	// false prints as 0u, and null prints with no value. Adjacent strings join into one constant.
	// A parenthesized list of two or three parts prints as a vector node whose third slot is nil
	// for two parts. A class cast keeps its class name and the casted operand.
	const DumpCase cases[] = {
		{ "const x = -5;",
		  "((constant-def 'X' (expr-const -5)))" },
		{ "const x = -1.5;",
		  "((constant-def 'X' (expr-const -1.5000)))" },
		{ "const x = -y;",
		  "((constant-def 'X' (expr 15 (expr-id 'Y'))))" },
		{ "const x = +2;",
		  "((constant-def 'X' (expr-const 2)))" },
		{ "const x = +y;",
		  "((constant-def 'X' (expr 16 (expr-id 'Y'))))" },
		{ "const x = --1;",
		  "((constant-def 'X' (expr 14 (expr-const 1))))" },
		{ "const x = -true;",
		  "((constant-def 'X' (expr 15 (expr-const 1u))))" },
		{ "const x = -2147483648;",
		  "((constant-def 'X' (expr-const -2147483648)))" },
		{ "const x = 5u;",
		  "((constant-def 'X' (expr-const 5u)))" },
		{ "const x = 'Bar';",
		  "((constant-def 'X' (expr-const 'Bar')))" },
		{ "const x = false;",
		  "((constant-def 'X' (expr-const 0u)))" },
		{ "const x = null;",
		  "((constant-def 'X' (expr-const)))" },
		{ "const x = \"a\" \"b\";",
		  "((constant-def 'X' (expr-const \"ab\")))" },
		{ "const x = (a, b);",
		  "((constant-def 'X' (expr 10 ((expr-id 'a')) ((expr-id 'b')) nil)))" },
		{ "const x = (a, b, c);",
		  "((constant-def 'X' (expr 10 ((expr-id 'a')) ((expr-id 'b')) ((expr-id 'c')))))" },
		{ "const x = (class<Bar>)(y);",
		  "((constant-def 'X' (expr-class-cast 'Bar'\n"
		  "   (func-parm '' (expr-id 'Y')))))" },
	};
	// The types and lines of these literals are checked in LiteralTypesAndLines below.
	ExpectDumps(cases);
}

// An empty argument slot between commas, or after a trailing comma, becomes a parameter node with
// nil for its value. "F(,)" therefore has two empty slots, and "F(a,)" has a and one empty slot.
TEST_F(YScriptParser, Calls)
{
	// A named argument keeps its name in the parameter node, and an unnamed one has ''. Indexing
	// is a binary node on the array and the index. super prints as a bare expr node with no
	// operand, and the member access hangs from it. The prefix and postfix operators in the last
	// case chain through + from the left, innermost first.
	const DumpCase cases[] = {
		{ "const x = F();",
		  "((constant-def 'X' (expr-func-call ((expr-id 'F')) nil)))" },
		{ "const x = F(a, , b);",
		  "((constant-def 'X' (expr-func-call ((expr-id 'F'))\n"
		  "   (func-parm '' (expr-id 'a'))\n"
		  "   (func-parm '' nil)\n"
		  "   (func-parm '' (expr-id 'b')))))" },
		{ "const x = F(,);",
		  "((constant-def 'X' (expr-func-call ((expr-id 'F'))\n"
		  "   (func-parm '' nil)\n"
		  "   (func-parm '' nil))))" },
		{ "const x = F(a,);",
		  "((constant-def 'X' (expr-func-call ((expr-id 'F'))\n"
		  "   (func-parm '' (expr-id 'a'))\n"
		  "   (func-parm '' nil))))" },
		{ "const x = F(y: 1);",
		  "((constant-def 'X' (expr-func-call ((expr-id 'F'))\n"
		  "   (func-parm 'Y' (expr-const 1)))))" },
		{ "const x = a[i];",
		  "((constant-def 'X' (expr 6 ((expr-id 'a')) ((expr-id 'i')))))" },
		{ "const x = a.b;",
		  "((constant-def 'X' (expr-member-access ((expr-id 'a')) 'b')))" },
		{ "const x = super.F();",
		  "((constant-def 'X' (expr-func-call ((expr-member-access ((expr 2)) 'F')) nil)))" },
		{ "const x = sizeof a + alignof a + ~a + !a + ++a + a++ + a--;",
		  "((constant-def 'X' (expr 21 ((expr 21 ((expr 21 ((expr 21 ((expr 21 ((expr 21 ((expr 19 (expr-id 'a'))) ((expr 20 (expr-id 'a'))))) ((expr 17 (expr-id 'a'))))) ((expr 18 (expr-id 'a'))))) ((expr 13\n"
		  "         (expr-id 'a'))))) ((expr 11 (expr-id 'a'))))) ((expr 12 (expr-id 'a'))))))" },
	};
	// Each dump here also proves the parse counted no error.
	ExpectDumps(cases);
}

// The loops show how each statement form lowers. do/while tests its condition at the end, while
// while and until test at the start. until wraps its condition in the same unary node that '!'
// makes in the Calls cases.
TEST_F(YScriptParser, Statements)
{
	// A for loop is wrapped in its own compound statement that holds its initializer, so the loop
	// variable belongs to that block. Empty parts of for(;;) print nil, and an empty body ';' is
	// nil too. A dangling else belongs to the inner if.
	const DumpCase cases[] = {
		{ "class Foo { void F() { do { } while (x); } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (iteration-stmt end\n"
		  "     ((expr-id 'X'))\n"
		  "     nil\n"
		  "     ((compound-stmt nil)))))))" },
		{ "class Foo { void F() { until (x) y; while (y) x; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (iteration-stmt start\n"
		  "     ((expr 18 (expr-id 'X')))\n"
		  "     nil\n"
		  "     ((expression-stmt (expr-id 'Y'))))\n"
		  "    (iteration-stmt start\n"
		  "     ((expr-id 'Y'))\n"
		  "     nil\n"
		  "     ((expression-stmt (expr-id 'X'))))))))" },
		{ "class Foo { void F() { for (int i = 0; i < 10; i++) s; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (compound-stmt\n"
		  "     (local-var-stmt ((basic-type nil sint32)) ((var-init nil ((expr-const 0)) 'i')))\n"
		  "     (iteration-stmt start\n"
		  "      ((expr 33 ((expr-id 'i')) ((expr-const 10))))\n"
		  "      ((expression-stmt (expr 11 (expr-id 'i'))))\n"
		  "      ((expression-stmt (expr-id 's')))))))))" },
		{ "class Foo { void F() { for (;;) s; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (compound-stmt\n"
		  "     (iteration-stmt start\n"
		  "      nil\n"
		  "      nil\n"
		  "      ((expression-stmt (expr-id 's')))))))))" },
		{ "class Foo { void F() { for (i = 0; ; i++) ; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (compound-stmt\n"
		  "     (expression-stmt (expr 47 ((expr-id 'i')) ((expr-const 0))))\n"
		  "     (iteration-stmt start\n"
		  "      nil\n"
		  "      ((expression-stmt (expr 11 (expr-id 'i'))))\n"
		  "      nil))))))" },
		{ "class Foo { void F() { if (a) if (b) c; else d; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (if-stmt ((expr-id 'a'))\n"
		  "     ((if-stmt ((expr-id 'b'))\n"
		  "       ((expression-stmt (expr-id 'c')))\n"
		  "       ((expression-stmt (expr-id 'd')))))\n"
		  "     nil)))))" },
		{ "class Foo { void F() { switch (x) { case 1: break; default: continue; } } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (switch-stmt ((expr-id 'X'))\n"
		  "     (compound-stmt\n"
		  "      (case-stmt (expr-const 1))\n"
		  "      (break-stmt)\n"
		  "      (case-stmt nil)\n"
		  "      (continue-stmt)))))))" },
		{ "class Foo { void F() { return; return a, b; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (return-stmt nil)\n"
		  "    (return-stmt (expr-id 'a') (expr-id 'b'))))))" },
		{ "class Foo { void F() { [a, b] = F(); } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (assign-stmt ((expr-id 'a') (expr-id 'b')) ((expr-func-call ((expr-id 'F')) nil)))))))" },
		{ "class Foo { void F() { int x[2] = {1, 2}, y = 3, z; let s = {1}; Bar t; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (local-var-stmt ((basic-type nil sint32)) ((var-init ((expr-const 2)) ((expr-const 1) (expr-const 2)) array 'X') (var-init nil ((expr-const 3)) 'Y') (var-init nil nil 'Z')))\n"
		  "    (local-var-stmt ((basic-type nil auto)) ((var-init nil ((expr-const 1)) array 's')))\n"
		  "    (local-var-stmt ((basic-type nil usertype (identifier 'Bar'))) ((var-init nil nil 't')))))))" },
		{ "class Foo { void F() { static const int a[] = {1, 2}; static const int[] b = {3}; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (static-array 'a'\n"
		  "     (expr-const 1)\n"
		  "     (expr-const 2))\n"
		  "    (static-array 'b'\n"
		  "     (expr-const 3))))))" },
	};
	// In the switch case, default becomes a case node with nil as its value. A return with several
	// values keeps them all, and [a, b] = F() is its own assignment form. An array initializer
	// marks its var-init with "array", and the static const arrays keep only their name and
	// values.
	ExpectDumps(cases);
}

// What the dump leaves out: versions, struct flags, constness, lights and
// the lines the nodes take.
TEST_F(YScriptParser, ClassAndStructHeads)
{
	// An extended class with no parent, replaces or version.
	YCCParsedText extended = YCCParseText("extend class Foo {}");
	auto *cls = static_cast<YCC_Class *>(extended.State->TopNode);
	// The flags word printed 00001000 for "extend class" in the Declarations dump; here it is read
	// from the node itself.
	EXPECT_EQ(cls->Flags, 0x1000u);
	EXPECT_EQ(cls->Parent, nullptr);
	EXPECT_EQ(cls->Replaced, nullptr);
	// With no version(...) the node keeps a default-built VersionInfo.
	EXPECT_EQ(cls->Version, VersionInfo{});

	YCCParsedText versioned = YCCParseText("\nclass Foo version(\"2.4\") {}");
	cls = static_cast<YCC_Class *>(versioned.State->TopNode);
	// A version qualifier alone gives 0x200000; the 00260801 of the Declarations dump includes
	// this same bit.
	EXPECT_EQ(cls->Flags, 0x200000u);
	EXPECT_EQ(cls->Version, (VersionInfo{ 2, 4, 0 }));
	EXPECT_EQ(cls->Line, 2);
	// Every YCCParseText text carries the same source file name, the one the error messages print.
	EXPECT_STREQ(cls->SourceFile->GetChars(), "yscript/test.ys");

	// Struct qualifiers and version never show in the struct's dump, so they are checked on the
	// node.
	YCCParsedText structs = YCCParseText("struct Point clearscope version(\"2.1\") {}");
	auto *st = static_cast<YCC_Struct *>(structs.State->TopNode);
	// clearscope and the version bit together give 0x280000.
	EXPECT_EQ(st->Flags, 0x280000u);
	EXPECT_EQ(st->Version, (VersionInfo{ 2, 1, 0 }));
}

TEST_F(YScriptParser, MemberQualifiersKeepTheLastVersion)
{
	// The member starts with deprecated("2.4") and then version("3.0"); both qualifiers end up in
	// Flags, but Version holds only 3.0.
	YCCParsedText parsed = YCCParseText("class Foo {\n int a;\n deprecated(\"2.4\")\n version(\"3.0\") void F(); }");
	// The int field comes first in the member chain, and the function is its Next.
	auto *field = FirstMember<YCC_VarDeclarator>(parsed);
	EXPECT_EQ(field->Line, 2); // the type's line, without qualifiers
	auto *func = static_cast<YCC_FuncDeclarator *>(field->Next);
	// The same flag word as the dump's 00200100 for this qualifier pair.
	EXPECT_EQ(func->Flags, 0x200100u);
	EXPECT_EQ(func->Version, (VersionInfo{ 3, 0, 0 }));
	EXPECT_EQ(func->Line, 3); // the first qualifier's line
}

// readonly<Bar> prints exactly like Bar in the dump, so only the node's IsConst flag tells them
// apart.
TEST_F(YScriptParser, ReadOnlyTypesAreConst)
{
	// Both members are plain declarators of user types, so each DeclType is a basic-type node.
	YCCParsedText parsed = YCCParseText("class Foo { readonly<Bar> a; Bar b; }");
	auto *first = FirstMember<YCC_VarDeclarator>(parsed);
	auto *second = static_cast<YCC_VarDeclarator *>(first->Next);
	EXPECT_TRUE(static_cast<YCC_BasicType *>(first->DeclType)->IsConst);
	EXPECT_FALSE(static_cast<YCC_BasicType *>(second->DeclType)->IsConst);
}

TEST_F(YScriptParser, ParameterLines)
{
	YCCParsedText parsed = YCCParseText("class Foo { void F(\nint a,\nout\nin int b,\n...\n); }");
	auto *func = FirstMember<YCC_FuncDeclarator>(parsed);
	YCC_FuncParamDecl *a = func->Params;
	auto *b = static_cast<YCC_FuncParamDecl *>(a->Next);
	auto *rest = static_cast<YCC_FuncParamDecl *>(b->Next);
	EXPECT_EQ(a->Line, 2);
	// b takes the line of its first qualifier, not the line of its type.
	EXPECT_EQ(b->Line, 3);
	// in prints as 00000001 and out as 00000002 in the Declarations dump, so having both gives 1 |
	// 2 = 3.
	EXPECT_EQ(b->Flags, 3u);
	// The scanner's line when the list closes: the ')' was read.
	EXPECT_EQ(rest->Line, 6);
	// The "..." parameter has no type; it is the empty param node the Declarations dump prints as
	// (func-param-decl nil '' ...).
	EXPECT_EQ(rest->ParamType, nullptr);
}

TEST_F(YScriptParser, EnumNumberingLines)
{
	YCCParsedText parsed = YCCParseText("enum Num\n{\nOne,\nTen = 10,\nEleven,\nCall = F(),\nNext\n}");
	auto *node = static_cast<YCC_Enum *>(parsed.State->TopNode);
	EXPECT_EQ(node->Line, 1);
	YCC_ConstantDef *one = node->Values;
	auto *eleven = static_cast<YCC_ConstantDef *>(one->Next->Next);
	auto *next = static_cast<YCC_ConstantDef *>(eleven->Next->Next);
	EXPECT_EQ(one->Value->Line, 3);
	EXPECT_EQ(one->Value->ValueType, TypeSInt32);
	EXPECT_EQ(eleven->Value->Line, 5);
	EXPECT_EQ(eleven->Value->ValueType, TypeSInt32);

	// Next follows Call = F(), which is not a constant, so its value is a binary node and not a
	// folded number.
	auto *sum = static_cast<YCC_ExprBinary *>(next->Value);
	EXPECT_EQ(sum->Line, 7);
	EXPECT_EQ(sum->Left->Line, 7);
	EXPECT_EQ(sum->Right->Line, 1);
	// The enum-term node follows the last value and takes the closing brace's line.
	EXPECT_EQ(next->Next->Kind, AST_EnumTerm);
	EXPECT_EQ(next->Next->Line, 8);
	// The term's Next points back to the enum node, so the top-level chain closes into a ring.
	EXPECT_EQ(next->Next->Next, node);
}

TEST_F(YScriptParser, EnumNumberingWrapsAndKeepsTheType)
{
	// One sits at the int maximum; Three = 5u switches the counting to unsigned.
	YCCParsedText parsed = YCCParseText("enum Num { One = 2147483647, Two, Three = 5u, Four }");
	auto *node = static_cast<YCC_Enum *>(parsed.State->TopNode);
	auto *two = static_cast<YCC_ConstantDef *>(node->Values->Next);
	auto *four = static_cast<YCC_ConstantDef *>(two->Next->Next);
	// Two is 2147483647 + 1, which wraps to INT32_MIN with no error counted.
	EXPECT_EQ(static_cast<YCC_ExprConstant *>(two->Value)->Value.Int, INT32_MIN);
	// Four follows Three = 5u, so it stays unsigned and is 5 + 1 = 6u.
	EXPECT_EQ(four->Value->ValueType, TypeUInt32);
	EXPECT_EQ(static_cast<YCC_ExprConstant *>(four->Value)->Value.UInt, 6u);
}

TEST_F(YScriptParser, StateLineOptionsAndLights)
{
	// The second line has two light(...) options and fast after them.
	YCCParsedText parsed = YCCParseText(
		"class Foo { states {\nTNT1 A 1 bright;\nTNT1 A 1 light(\"l1\") light(\"l2\", \"l3\") fast; } }");
	auto *states = FirstMember<YCC_States>(parsed);
	auto *first = static_cast<YCC_StateLine *>(states->Parts);
	auto *second = static_cast<YCC_StateLine *>(first->Next);
	EXPECT_EQ(first->Line, 2);
	// bright alone gives Options 1, and the line has no lights.
	EXPECT_EQ(first->Options, 1);
	EXPECT_EQ(first->Lights, nullptr);
	// fast alone gives Options 2; the light options do not change Options.
	EXPECT_EQ(second->Options, 2);
	ASSERT_NE(second->Lights, nullptr);
	// Only the last light(...) is kept, so "l1" is gone and the list starts with "l2".
	EXPECT_STREQ(second->Lights->Value.String->GetChars(), "l2");
	EXPECT_STREQ(static_cast<YCC_ExprConstant *>(second->Lights->Next)->Value.String->GetChars(), "l3");
	// The two light constants form a ring: after "l3", Next comes back to "l2".
	EXPECT_EQ(second->Lights->Next->Next, second->Lights);
}

TEST_F(YScriptParser, GotoQualifierLines)
{
	YCCParsedText parsed = YCCParseText("class Foo { states {\nSee: goto\nsuper\n::See + 2; } }");
	auto *states = FirstMember<YCC_States>(parsed);
	// The label See is the first of the block's Parts, and the goto is its Next.
	auto *jump = static_cast<YCC_StateGoto *>(states->Parts->Next);
	EXPECT_EQ(jump->Line, 2);
	// super typed in lower case still resolves to NAME_Super.
	EXPECT_EQ(jump->Qualifier->Name, NAME_Super);
	// The goto keeps its own line, and the qualifier keeps the line it was written on.
	EXPECT_EQ(jump->Qualifier->Line, 3);
}

TEST_F(YScriptParser, LiteralTypesAndLines)
{
	struct Case
	{
		const char *Text;
		// Address of the global type pointer. Reading it through *Type when comparing gives the
		// value the globals have after SetUpTestSuite.
		PType **Type;
		int Line;
	};
	const Case cases[] = {
		{ "const x =\n5u;", reinterpret_cast<PType **>(&TypeUInt32), 2 },
		{ "const x =\n'Bar';", reinterpret_cast<PType **>(&TypeName), 2 },
		{ "const x =\ntrue;", reinterpret_cast<PType **>(&TypeBool), 2 },
		{ "const x =\nnull;", reinterpret_cast<PType **>(&TypeNullPtr), 2 },
		{ "const x =\n1.5;", reinterpret_cast<PType **>(&TypeFloat64), 2 },
		{ "const x =\n\"a\"\n\"b\";", reinterpret_cast<PType **>(&TypeString), 2 },
		{ "const x =\n(a,\nb);", reinterpret_cast<PType **>(&TypeVector2), 2 },
		{ "const x =\n(a, b,\nc);", reinterpret_cast<PType **>(&TypeVector3), 2 },
	};
	for (const Case &c : cases)
	{
		// Every text is one constant definition, so TopNode is the definition itself.
		YCCParsedText parsed = YCCParseText(c.Text);
		auto *def = static_cast<YCC_ConstantDef *>(parsed.State->TopNode);
		EXPECT_EQ(def->Value->ValueType, *c.Type) << c.Text;
		EXPECT_EQ(def->Value->Line, c.Line) << c.Text;
	}

	YCCParsedText cast = YCCParseText("const x = (class<\nBar>)(y);");
	EXPECT_EQ(static_cast<YCC_ConstantDef *>(cast.State->TopNode)->Value->Line, 2);

	// The joined text is the string arena's own.
	YCCParsedText joined = YCCParseText("const x = \"a\" \"b\";");
	auto *value = static_cast<YCC_ExprConstant *>(static_cast<YCC_ConstantDef *>(joined.State->TopNode)->Value);
	// Comparing pointers works because asking the arena for "ab" again returns the pointer the
	// parser stored for the joined text.
	EXPECT_EQ(value->Value.String, joined.State->Strings.Alloc("ab"));
}

TEST_F(YScriptParser, CallAndAccessLines)
{
	// Two '+' group from the left, so the outer sum's Left is F(...) + c[d] and its Right is e.i.
	YCCParsedText parsed = YCCParseText("const x = F(a\n,,\nb) + c[\nd] + e.\ni;");
	auto *def = static_cast<YCC_ConstantDef *>(parsed.State->TopNode);
	auto *outer = static_cast<YCC_ExprBinary *>(def->Value);
	auto *inner = static_cast<YCC_ExprBinary *>(outer->Left);
	auto *call = static_cast<YCC_ExprFuncCall *>(inner->Left);
	// The first argument is a; its Next is the empty slot between the two commas.
	EXPECT_EQ(call->Arguments->Next->Line, 2); // the empty slot: the line of the comma before it
	EXPECT_EQ(inner->Right->Line, 4); // indexing: the index's line
	EXPECT_EQ(outer->Right->Line, 5); // member access: the member's line
}

TEST_F(YScriptParser, AnIncludeLineRecordsItsFile)
{
	// Includes and IncludeLocs are shared lists that persist across parses, so the test clears
	// them before and after, keeping other tests from seeing its entries.
	Includes.clear();
	IncludeLocs.clear();
	// The first include joins two strings into "yscript/more.ys"; the third line names the same
	// file again. Include lines add no node to the tree.
	YCCParsedText parsed = YCCParseText("#include \"yscript/\" \"more.ys\"\nconst x = 1;\n#include \"yscript/more.ys\"");
	EXPECT_EQ(parsed.Errors, 0);
	EXPECT_EQ(parsed.Dump, "((constant-def 'X' (expr-const 1)))");
	ASSERT_EQ(Includes.size(), 1u);
	EXPECT_STREQ(Includes[0].GetChars(), "yscript/more.ys");
	EXPECT_EQ(IncludeLocs[0].Line, 1);
	Includes.clear();
	IncludeLocs.clear();
}

// A class without braces takes the members up to the end of its own file;
// the next file of the unit is top level again.
TEST_F(YScriptParser, ABracelessClassEndsWithItsFile)
{
	// Builds the parse by hand so that two files feed one parser. The state must exist before the
	// first feed, since each feed adds into it.
	YCCParsedText result;
	result.State = std::make_unique<YCCParseState>();
	// The parser's memory comes from malloc; the same parser handle is used for both files and for
	// the finish.
	void *parser = YCCParseAlloc(malloc);
	FScanner first;
	FScanner second;
	// The first file opens a class with ';' instead of braces. Each file gets its own scanner and
	// is read under version "2.4".
	YCCFeedText(parser, *result.State, first, "class Foo; int a; void F();", "2.4");
	YCCFeedText(parser, *result.State, second, "const x = 1;", "2.4");
	// Finishing writes the dump and the counts into result, as YCCParseText does for one file.
	YCCFinishParse(parser, result);
	// The class holds a and F only; the constant from the second file is a top-level node again.
	EXPECT_EQ(result.Dump, "((class 'Foo' nil nil 00000000\n"
	                       "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'a')))\n"
	                       "  (func-declarator 00000000 nil nil 'F' nil nil))\n"
	                       " (constant-def 'X' (expr-const 1)))");
}

TEST_F(YScriptParser, SyntaxErrorMessages)
{
	// Each expected message block has a header with file and line, the unexpected token, an
	// Expecting line where there is one, and a blank line.
	struct Case
	{
		const char *Text;
		const char *Messages;
	};
	const Case cases[] = {
		{ "class Foo { int }",
		  "Script error, \"yscript/test.ys\" line 1:\nUnexpected '}'\nExpecting identifier\n\n" },
		{ "class Foo { void F() {\nx = 1 } }",
		  "Script error, \"yscript/test.ys\" line 2:\nUnexpected '}'\nExpecting ';'\n\n" },
		// Shared terminals are named by their second spelling, in ascending
		// terminal order.
		{ "enum Num : float {}",
		  "Script error, \"yscript/test.ys\" line 1:\nUnexpected 'float'\n"
		  "Expecting 'uint8' or 'int8' or 'int16' or 'uint16' or 'int' or 'uint'\n\n" },
		{ "class Foo :",
		  "Script error, \"yscript/test.ys\" line 1:\nUnexpected end of file\nExpecting identifier\n\n" },
		// let and include are never taken as identifiers.
		{ "class Foo { int let; }",
		  "Script error, \"yscript/test.ys\" line 1:\nUnexpected 'let'\nExpecting identifier\n\n" },
		{ "class Foo { int #include; }",
		  "Script error, \"yscript/test.ys\" line 1:\nUnexpected 'include'\nExpecting identifier\n\n" },
		// The token stream stops at a token YScript does not know; the end
		// of the file then leaves the class open.
		{ "class Foo : Bar var",
		  "Script error, \"yscript/test.ys\" line 1:\nUnexpected token 'var'.\n\n"
		  "Script error, \"yscript/test.ys\" line 1:\nUnexpected end of file\nExpecting ';' or '{'\n\n" },
	};
	for (const Case &c : cases)
	{
		YCCParsedText parsed = YCCParseText(c.Text);
		EXPECT_EQ(parsed.Messages, c.Messages) << c.Text;
		// Each text counts exactly one error. In the last case that holds even though two blocks
		// are printed.
		EXPECT_EQ(parsed.Errors, 1) << c.Text;
	}
}

// After a report the parser stays silent until four tokens have been
// shifted: the ')' tokens are errors, the ';' empty statements.
TEST_F(YScriptParser, ReportsAgainOnlyAfterFourShiftedTokens)
{
	// After the first ')' only three ';' are shifted before the second ')', so the second goes
	// unreported: one error.
	YCCParsedText threeApart = YCCParseText("class Foo { void F() { ) ; ; ; ) ; } }");
	EXPECT_EQ(threeApart.Errors, 1) << threeApart.Messages;
	// With four ';' between them, the second ')' is reported too: two errors.
	YCCParsedText fourApart = YCCParseText("class Foo { void F() { ) ; ; ; ; ) ; } }");
	EXPECT_EQ(fourApart.Errors, 2) << fourApart.Messages;
}

// Each case has one syntax error. The dump shows what the parser kept after it: declarations,
// statements, state lines and top-level nodes that follow the bad part are still built.
TEST_F(YScriptParser, RecoveryKeepsWhatFollows)
{
	// A broken declarator ("int 5") is dropped whole. A broken right side ("(b + )") leaves its
	// assignment with nil as the value. A broken initializer ("{ 1 + }") leaves the local variable
	// with no declarators. Broken blocks still close, so the block prints as empty (nil).
	const DumpCase cases[] = {
		{ "class Foo { int a; int 5; int b; }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'a')))\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'b')))))" },
		{ "class Foo { default { + } int a; }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (default nil)\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'a')))))" },
		{ "class Foo { default { +FLAG Prop 1 +; -FLAG } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (default\n"
		  "   (flag-stmt (identifier 'FLAG') 1)\n"
		  "   (flag-stmt (identifier 'FLAG') 0))))" },
		{ "class Foo { void F() { + } void G(); }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt nil))\n"
		  "  (func-declarator 00000000 nil nil 'g' nil nil)))" },
		{ "class Foo { void G() { a = (b + ); c = 1; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'g' nil\n"
		  "   (compound-stmt\n"
		  "    (expression-stmt (expr 47 ((expr-id 'a')) nil))\n"
		  "    (expression-stmt (expr 47 ((expr-id 'c')) ((expr-const 1))))))))" },
		{ "class Foo { void F() { int x = { 1 + }; a = 1; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (func-declarator 00000000 nil nil 'F' nil\n"
		  "   (compound-stmt\n"
		  "    (local-var-stmt ((basic-type nil sint32)) nil)\n"
		  "    (expression-stmt (expr 47 ((expr-id 'a')) ((expr-const 1))))))))" },
		{ "class Foo { states { TNT1 A 1 { + } TNT1 B 2; } }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (states nil\n"
		  "   (state-line TNT1 ((expr-const 1)) a nil nil)\n"
		  "   (state-line TNT1 ((expr-const 2)) b nil nil))))" },
		{ "class Foo { states { + } int a; }",
		  "((class 'Foo' nil nil 00000000\n"
		  "  (states nil nil)\n"
		  "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'a')))))" },
		{ "struct Point { + } const x = 1;",
		  "((struct 'Point' nil)\n"
		  " (constant-def 'X' (expr-const 1)))" },
		{ "enum Num { + }",
		  "((enum 'Num' intauto nil) (enum-term))" },
	};
	for (const DumpCase &c : cases)
	{
		YCCParsedText parsed = YCCParseText(c.Text);
		EXPECT_EQ(parsed.Dump, c.Dump) << c.Text;
		// The message text is printed on failure so the one reported error can be seen.
		EXPECT_EQ(parsed.Errors, 1) << c.Text << "\n" << parsed.Messages;
	}
}

// A variable with no type or several types is left out with a message that
// counts no error.
TEST_F(YScriptParser, RejectedVariablesAreOnlyMentioned)
{
	struct Case
	{
		const char *Text;
		const char *Message;
	};
	// int, float gives a declarator with two types, and void x gives one of type void; each drops
	// only its own declarator.
	const Case cases[] = {
		{ "class Foo { int, float x; int a; }", "Variables may be of only one type.\n" },
		{ "class Foo { void x; int a; }", "Variables may not be of type void.\n" },
	};
	for (const Case &c : cases)
	{
		YCCParsedText parsed = YCCParseText(c.Text);
		// The message uses the script error header, yet the error count stays at 0.
		EXPECT_EQ(parsed.Errors, 0) << c.Text;
		EXPECT_EQ(parsed.Messages, std::string("Script error, \"yscript/test.ys\" line 1:\n") + c.Message + "\n");
		// Only the later field a reaches the tree.
		EXPECT_EQ(parsed.Dump, "((class 'Foo' nil nil 00000000\n"
		                       "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'a')))))");
	}
}

// A part lost to a syntax error cannot lend its line to the node built on
// it; the parse ends there, after the error was counted.
TEST_F(YScriptParser, ANodeWithoutItsFirstPartIsFatal)
{
	// The error counter is global and keeps counting across the whole process, so only the
	// difference made by this parse is checked.
	const int errorsBefore = FScriptPosition::ErrorCounter;
	try
	{
		// The missing operand after '+' leaves the '*' node with no first part to take its line
		// from.
		YCCParseText("const x = (a + ) * 2;");
		ADD_FAILURE() << "the parse went on";
	}
	catch (const CRecoverableError &error)
	{
		// The parse ends by throwing this exception rather than returning a result.
		EXPECT_STREQ(error.GetMessage(), "Fatal parse error");
	}
	// The syntax error was counted once before the throw.
	EXPECT_EQ(FScriptPosition::ErrorCounter - errorsBefore, 1);
}

TEST_F(YScriptParser, AnEnumListWithoutItsFirstElementEndsTheProgram)
{
	// Death test: the parse runs in a child process, and the child must exit with status 255 and
	// print the abort message on its error output.
	EXPECT_EXIT(YCCParseText("enum Num { One Two, Three }"), testing::ExitedWithCode(255),
	            "Internal script compiler error. Execution aborted.");
}

// Nesting as deep as real scripts go parses; past the stack's bound the
// parser reports once and starts over at the top level.
TEST_F(YScriptParser, NestingBound)
{
	// One if and 19 else-ifs, each nested in the previous else: depth that real scripts reach.
	std::string chain = "class Foo { void F() { if (a) b = 0;";
	for (int i = 1; i < 20; i++)
		chain += " else if (a == " + std::to_string(i) + ") b = " + std::to_string(i) + ";";
	chain += " } }";
	YCCParsedText parsed = YCCParseText(chain);
	EXPECT_EQ(parsed.Errors, 0) << parsed.Messages;
	auto *func = FirstMember<YCC_FuncDeclarator>(parsed);
	int branches = 0;
	// Follows the else chain from the body's first statement; each else branch is the next if, and
	// the last else is null.
	for (auto *stmt = static_cast<YCC_CompoundStmt *>(func->Body)->Content; stmt != nullptr;
	     stmt = static_cast<YCC_IfStmt *>(stmt)->ElseBranch)
	{
		ASSERT_EQ(stmt->Kind, AST_IfStmt);
		branches++;
	}
	// 1 if + 19 else-ifs = 20 branches, so the whole chain parsed.
	EXPECT_EQ(branches, 20);

	std::string deep = "const x = 1;\nconst y = " + std::string(12000, '(') + "1" + std::string(12000, ')') + ";";
	YCCParsedText overflowed = YCCParseText(deep);
	// One report and one error for the whole overflow, not one per parenthesis.
	EXPECT_EQ(overflowed.Errors, 1);
	EXPECT_EQ(overflowed.Messages, "Script error, \"yscript/test.ys\" line 2:\nScript nesting too deep\n\n");
}

} // namespace
