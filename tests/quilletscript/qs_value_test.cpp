// Script values and their conversions, variables, and the scope chains.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/standinlog.h"
#include "mapspecials/p_lnspec.h"
#include "objects/serializer_testing.h"
#include "player/a_pickups.h"
#include "playsim/mapthing_testing.h"
#include "quilletscript/qs_script.h"
#include "quilletscript/qs_thinker.h"
#include "quilletscript/qs_testing.h"

namespace
{

// Fixture for values, variables and scopes: each test gets a fresh FTestScopes whose Level script
// receives the variables, built on ObjectTest with the script classes registered.
class QsValueTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		// The base fixture is set up first and torn down last, so Scopes is made after it and
		// released before it.
		ObjectTest::SetUp();
		EnsureClassesRegistered();
		Scopes = std::make_unique<FTestScopes>();
	}
	void TearDown() override
	{
		Scopes.reset();
		ObjectTest::TearDown();
	}

	// Runs SetValue and turns a CQsError into its message, giving an empty string when the
	// assignment succeeds; any other exception passes through to the test.
	std::string SetError(DQsVariable *var, const svalue_t &v)
	{
		try
		{
			var->SetValue(v);
		}
		catch (const CQsError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	std::unique_ptr<FTestScopes> Scopes;
};

TEST_F(QsValueTest, AFreshValueIsIntegerZeroWithAnEmptyText)
{
	const svalue_t v;
	EXPECT_EQ(v.type, SV_INT);
	EXPECT_EQ(v.value, 0);
	EXPECT_STREQ(v.string.GetChars(), "");
	EXPECT_EQ(v.mobj, nullptr);
	// The kind numbers are saved with variables.
	const int kinds[] = {SV_STRING, SV_INT, SV_MOBJ, SV_FUNCTION, SV_LABEL, SV_CONST, SV_FIXED, SV_INTREF,
		SV_MOBJREF, SV_LINESPECIAL};
	// Each kind must equal its index in the list, from SV_STRING at 0 to SV_LINESPECIAL at 9.
	for (int i = 0; i < 10; i++)
		EXPECT_EQ(kinds[i], i);
}

TEST_F(QsValueTest, ConversionsBetweenKinds)
{
	// A label converts like an integer holding its position, here 5.
	svalue_t label;
	label.type = SV_LABEL;
	label.value = 5;
	struct Case
	{
		svalue_t value;
		int32_t intv;
		int32_t fixedv;
		double floatv;
		const char *text;
	};
	// Fixed values are 16.16: "1.5" gives 1.5 * 65536 = 98304, and "-2.75" gives -180224 while its
	// integer truncates toward zero to -2. "12abc" reads its leading 12 and "abc" reads 0.
	// IntValue(0x10000) has fixed 0 because 65536 * 65536 overflows 32 bits. FixedValue(130416) is
	// 1.98999... and prints as "1.98999".
	const Case cases[] = {
		{StringValue("12abc"), 12, 12 * 65536, 12.0, "12abc"},
		{StringValue("abc"), 0, 0, 0.0, "abc"},
		{StringValue("1.5"), 1, 98304, 1.5, "1.5"},
		{StringValue("-2.75"), -2, -180224, -2.75, "-2.75"},
		// A 32-bit long saturates; a fixed number out of range is x86's
		// indefinite integer.
		{StringValue("99999999999"), INT32_MAX, INT32_MIN, 99999999999.0, "99999999999"},
		{StringValue("-99999999999"), INT32_MIN, INT32_MIN, -99999999999.0, "-99999999999"},
		{FixedValue(-98304), -1, -98304, -1.5, "-1.5"},
		{FixedValue(130416), 1, 130416, 130416 / 65536.0, "1.98999"},
		{FixedValue(32768), 0, 32768, 0.5, "0.5"},
		{IntValue(7), 7, 7 * 65536, 7.0, "7"},
		{IntValue(-3), -3, -3 * 65536, -3.0, "-3"},
		{IntValue(0x10000), 0x10000, 0, 65536.0, "65536"},
		{label, 5, 5 * 65536, 5.0, "5"},
	};
	// Each value is checked through all four conversions; SCOPED_TRACE names the one that fails.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(Describe(c.value));
		EXPECT_EQ(intvalue(c.value), c.intv);
		EXPECT_EQ(fixedvalue(c.value), c.fixedv);
		EXPECT_DOUBLE_EQ(floatvalue(c.value), c.floatv);
		EXPECT_STREQ(stringvalue(c.value).GetChars(), c.text);
	}
	// A text that reads as NaN gives the same INT32_MIN as an out-of-range fixed.
	EXPECT_EQ(fixedvalue(StringValue("nan")), INT32_MIN);
}

TEST_F(QsValueTest, AssignmentsFollowTheVariablesKind)
{
	DQsScript *s = Scopes->Level;
	DQsVariable *i = s->NewVariable("i", SV_INT);
	// An int variable converts the text and truncates: "3.9" becomes 3, and the kind stays SV_INT.
	i->SetValue(StringValue("3.9"));
	EXPECT_EQ(i->type, SV_INT);
	EXPECT_EQ(i->value, 3);

	DQsVariable *f = s->NewVariable("f", SV_FIXED);
	// 3.9 * 65536 = 255590.4, kept as 255590.
	f->SetValue(StringValue("3.9"));
	EXPECT_EQ(f->value, 255590);

	DQsVariable *text = s->NewVariable("t", SV_STRING);
	// A string variable stores the text form of the fixed 32768, "0.5".
	text->SetValue(FixedValue(32768));
	EXPECT_STREQ(text->string.GetChars(), "0.5");

	// A constant takes the kind of its first value for good.
	DQsVariable *c = s->NewVariable("c", SV_CONST);
	c->SetValue(StringValue("hello"));
	EXPECT_EQ(c->type, SV_STRING);
	// The first value made this constant SV_STRING, so the integer 42 is stored as the text "42".
	c->SetValue(IntValue(42));
	EXPECT_EQ(c->type, SV_STRING);
	EXPECT_STREQ(c->string.GetChars(), "42");
	DQsVariable *c2 = s->NewVariable("c2", SV_CONST);
	c2->SetValue(FixedValue(65536));
	EXPECT_EQ(c2->type, SV_FIXED);
	EXPECT_EQ(c2->value, 65536);

	// GetValue reports each variable's stored kind together with its value.
	svalue_t read;
	text->GetValue(read);
	EXPECT_EQ(Describe(read), "string '0.5'");
	f->GetValue(read);
	EXPECT_EQ(Describe(read), "fixed 255590");
}

TEST_F(QsValueTest, EngineReferencesAreReadAndWrittenThrough)
{
	int32_t engine = 17;
	// An SV_INTREF reads and writes the int32_t it points at, so that int must stay alive while
	// the variable is used.
	DQsVariable *ref = global_script->NewVariable("engine", SV_INTREF);
	ref->intref = &engine;
	svalue_t read;
	ref->GetValue(read);
	EXPECT_EQ(Describe(read), "int 17");
	// The text "-8" is converted and written through to engine, while the variable's own value
	// field stays 0.
	ref->SetValue(StringValue("-8"));
	EXPECT_EQ(engine, -8);
	EXPECT_EQ(ref->value, 0);

	const FLineSpecial special = {"Test_Special", 80, 0, 5, 5};
	DQsVariable *line = global_script->NewVariable("Test_Special", SV_LINESPECIAL);
	// A line special reads as an integer, the number 80 from its FLineSpecial.
	line->special = &special;
	line->GetValue(read);
	EXPECT_EQ(Describe(read), "int 80");
}

TEST_F(QsValueTest, AssignmentsToFunctionsLabelsAndSpecialsFail)
{
	const FLineSpecial special = {"Test_Special", 80, 0, 5, 5};
	DQsVariable *line = global_script->NewVariable("Test_Special", SV_LINESPECIAL);
	line->special = &special;
	struct Case
	{
		DQsVariable *var;
		const char *error;
	};
	// "sum" is a built-in function of global_script; labels and line specials are refused with a
	// different message.
	const Case cases[] = {
		{global_script->VariableForName("sum"), "attempt to set function to a value\n"},
		{Scopes->Level->NewVariable("l", SV_LABEL), "invalid variable type\n"},
		{line, "invalid variable type\n"},
	};
	for (const Case &c : cases)
	{
		// Guards the built-in lookup, which could have returned null.
		ASSERT_NE(c.var, nullptr);
		EXPECT_EQ(SetError(c.var, IntValue(1)), c.error) << c.var->name.GetChars();
	}
}

TEST_F(QsValueTest, NamesHashIntoSixteenChainsByTheirFirstBytes)
{
	struct Case
	{
		const char *name;
		int chain;
	};
	// The chain is the sum of at most the first four bytes, taken as unsigned, modulo 16: "abcdzz"
	// lands with "abcd" at 394 % 16 = 10, "" gives 0, "\xE9" gives 233 % 16 = 9 and five 0xFF
	// bytes give 1020 % 16 = 12.
	const Case cases[] = {
		{"", 0},
		{"a", 97 % 16},
		{"ab", (97 + 98) % 16},
		{"abc", (97 + 98 + 99) % 16},
		{"abcd", (97 + 98 + 99 + 100) % 16},
		{"abcdzz", (97 + 98 + 99 + 100) % 16},
		// Bytes above 127 count as unsigned.
		{"\xE9", 0xE9 % 16},
		{"\xFF\xFF\xFF\xFF\xFF", (4 * 255) % 16},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(DQsScript::HashName(c.name), c.chain) << c.name;
		// NewVariable puts the new variable at the head of its chain, so it is both the chain's
		// first entry and what a lookup finds.
		DQsVariable *var = Scopes->Level->NewVariable(c.name);
		EXPECT_EQ(Scopes->Level->variables[c.chain], var) << c.name;
		EXPECT_EQ(Scopes->Level->VariableForName(c.name), var) << c.name;
	}
}

TEST_F(QsValueTest, LookupsSearchTheScriptThenItsParents)
{
	DQsScript *level = Scopes->Level;
	// A numbered child under the level; its parent link is what FindVariable walks to reach the
	// level.
	auto *numbered = new DQsScript;
	numbered->scriptnum = 3;
	numbered->parent = level;
	level->children[3] = numbered;

	DQsVariable *outer = level->NewVariable("x");
	DQsVariable *older = numbered->NewVariable("y");
	// Two variables of one name in one script: the later one is at the chain head and hides the
	// earlier.
	DQsVariable *newer = numbered->NewVariable("y");
	// A script variable hides a built-in of the same name.
	DQsVariable *hiding = level->NewVariable("sum");

	// FindVariable walks from the script up its parents, so x is found in the level, and sum is
	// found in the level before the global built-in.
	EXPECT_EQ(DQsScript::FindVariable(numbered, "x"), outer);
	EXPECT_EQ(DQsScript::FindVariable(numbered, "y"), newer);
	EXPECT_NE(older, newer);
	EXPECT_EQ(DQsScript::FindVariable(numbered, "sum"), hiding);
	EXPECT_EQ(DQsScript::FindVariable(global_script, "sum")->type, SV_FUNCTION);
	// VariableForName searches only its own script, without parents.
	EXPECT_EQ(numbered->VariableForName("x"), nullptr);
	EXPECT_EQ(DQsScript::FindVariable(numbered, "nothing"), nullptr);
	// A null start ends the walk at once with no result.
	EXPECT_EQ(DQsScript::FindVariable(nullptr, "x"), nullptr);
	// Names compare case-sensitively.
	EXPECT_EQ(DQsScript::FindVariable(numbered, "X"), nullptr);
}

TEST_F(QsValueTest, ALinkToADestroyedVariableEndsTheSearch)
{
	DQsScript *s = Scopes->Level;
	// "a" and "q" share chain 1.
	DQsVariable *q = s->NewVariable("q");
	DQsVariable *a = s->NewVariable("a");
	// 'q' is 113 and 'a' is 97, both 1 modulo 16; a is newer, so it heads the chain and links to
	// q.
	ASSERT_EQ(s->variables[1], a);
	ASSERT_EQ(a->next, q);
	// Destroying the head cuts the chain: lookups stop at the destroyed link, so q is not found,
	// and the head pointer itself reads as null.
	a->Destroy();
	EXPECT_EQ(s->VariableForName("q"), nullptr);
	EXPECT_EQ(s->variables[1].ForceGet(), nullptr);
}

TEST_F(QsValueTest, ClearingKeepsEachChainFromItsFirstLabel)
{
	DQsScript *s = Scopes->Level;
	// One chain (index 1) holding, from the head, two locals, a label and a
	// further variable; another holding only locals.
	DQsVariable *after = s->NewVariable("1");
	// The names "1", "Q", "q" and "a" are 49, 81, 113 and 97, all 1 modulo 16; each new one goes
	// to the head, so the chain runs a, q, Q, 1. "b" is 98, alone in chain 2.
	DQsVariable *label = s->NewVariable("Q", SV_LABEL);
	DQsVariable *local2 = s->NewVariable("q");
	DQsVariable *local1 = s->NewVariable("a");
	DQsVariable *other = s->NewVariable("b");

	// Clearing without labels destroys the entries before each chain's first label: a and q go, Q
	// and 1 stay, and chain 2, having no label, is emptied.
	s->ClearVariables(false);
	EXPECT_EQ(s->variables[1], label);
	EXPECT_EQ(label->next, after);
	EXPECT_EQ(s->VariableForName("1"), after);
	for (DQsVariable *gone : {local1, local2, other})
		EXPECT_TRUE(gone->ObjFlags & ObjDestroyed);
	EXPECT_EQ(s->VariableForName("b"), nullptr);

	// Clearing with labels destroys every entry and leaves every chain null.
	s->ClearVariables(true);
	EXPECT_TRUE(label->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(after->ObjFlags & ObjDestroyed);
	for (auto &chain : s->variables)
		EXPECT_EQ(chain, nullptr);
}

TEST_F(QsValueTest, ALabelValueIsAPositionInTheScriptsText)
{
	DQsScript *s = Scopes->Level;
	// "abcdef" is six bytes, so positions 0 to 6 are valid, 6 being the end of the text.
	s->SetText("abcdef");
	svalue_t label;
	label.type = SV_LABEL;
	label.value = 2;
	EXPECT_EQ(s->LabelValue(label), s->data + 2);
	label.value = 6;
	EXPECT_EQ(s->LabelValue(label), s->data + 6);
	// Beyond the end or negative, LabelValue returns null rather than a pointer outside data.
	for (int32_t outside : {7, -1, 1000000})
	{
		label.value = outside;
		EXPECT_EQ(s->LabelValue(label), nullptr) << outside;
	}
	// Only SV_LABEL values give a position; an integer 2 gives null.
	EXPECT_EQ(s->LabelValue(IntValue(2)), nullptr);
}

TEST_F(QsValueTest, ANewScriptIsEmptyAndDestroyingOneReleasesEverything)
{
	auto *s = new DQsScript;
	EXPECT_EQ(s->data, nullptr);
	EXPECT_EQ(s->scriptnum, -1);
	EXPECT_EQ(s->len, 0);
	EXPECT_FALSE(s->lastiftrue);
	EXPECT_EQ(s->parent, nullptr);
	for (auto &chain : s->sections)
		EXPECT_EQ(chain, nullptr);
	for (auto &chain : s->variables)
		EXPECT_EQ(chain, nullptr);
	for (auto &child : s->children)
		EXPECT_EQ(child, nullptr);

	s->SetText("{ x; } lbl: y;");
	s->scriptnum = 2;
	s->parent = Scopes->Level;
	// Preprocess records "lbl" as a label variable and the brace at offset 0 as a section.
	s->Preprocess();
	DQsVariable *label = s->VariableForName("lbl");
	ASSERT_NE(label, nullptr);
	DQsSection *section = s->FindSectionStart(0);
	ASSERT_NE(section, nullptr);
	auto *child = new DQsScript;
	s->children[5] = child;

	// Destroy takes the labels, sections and children with it, frees the text and drops the
	// parent.
	s->Destroy();
	EXPECT_TRUE(label->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(section->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(child->ObjFlags & ObjDestroyed);
	EXPECT_EQ(s->data, nullptr);
	EXPECT_EQ(s->parent.ForceGet(), nullptr);
}

//===========================================================================
// Saving
//===========================================================================

// The positions of the keys in the saved text, which must rise.
void ExpectKeysInOrder(const std::string &text, const std::vector<const char *> &keys)
{
	// Starting at 0, the first key must lie past offset 0, and each later key must come after the
	// one before.
	size_t last = 0;
	for (const char *key : keys)
	{
		const size_t at = text.find(std::string("\"") + key + "\":");
		ASSERT_NE(at, std::string::npos) << key << " in " << text;
		EXPECT_GT(at, last) << key << " in " << text;
		last = at;
	}
}

TEST_F(QsValueTest, VariablesSaveTheirKeysInOrder)
{
	// "q" and "a" share a chain, so "a" has a next.
	DQsVariable *older = Scopes->Level->NewVariable("q", SV_INT);
	DQsVariable *var = Scopes->Level->NewVariable("a", SV_FIXED);
	ASSERT_EQ(var->next, older);
	// 98304 is 1.5 in 16.16 fixed.
	var->value = 98304;
	var->string = "x";
	const std::string text = WriteDocument([&](FSerializer &arc) {
		Serialize(arc, "var", var, static_cast<DQsVariable **>(nullptr));
	});
	// A null actor writes no key.
	ExpectKeysInOrder(text, {"name", "type", "string", "value", "next"});
	EXPECT_NE(text.find("\"value\":98304"), std::string::npos) << text;

	FSerializer arc;
	OpenDocument(arc, text);
	DQsVariable *read = nullptr;
	// Reading builds a new variable and its next chain from the saved keys, so read differs from
	// var but carries the same name, kind and value, with q behind it.
	Serialize(arc, "var", read, static_cast<DQsVariable **>(nullptr));
	ASSERT_NE(read, nullptr);
	EXPECT_NE(read, var);
	EXPECT_STREQ(read->name.GetChars(), "a");
	ASSERT_NE(read->next, nullptr);
	EXPECT_STREQ(read->next->name.GetChars(), "q");
	EXPECT_EQ(read->type, SV_FIXED);
	EXPECT_EQ(read->value, 98304);
	arc.Close();
}

TEST_F(QsValueTest, SavedKindsThatReferToTheEngineLoadAsIntegers)
{
	DQsVariable *var = Scopes->Level->NewVariable("v", SV_INT);
	var->value = 1234;
	const std::string text = WriteDocument([&](FSerializer &arc) {
		Serialize(arc, "var", var, static_cast<DQsVariable **>(nullptr));
	});
	// "\"type\":1" is the eight characters replaced below; 1 is SV_INT.
	const size_t at = text.find("\"type\":1");
	ASSERT_NE(at, std::string::npos) << text;
	struct Case
	{
		const char *type;
		int expected;
	};
	// Saved kinds 3, 7, 8 and 9 (SV_FUNCTION, SV_INTREF, SV_MOBJREF, SV_LINESPECIAL), the
	// out-of-range 10 and -5 load as SV_INT with the saved value; 4, 6 and 0 stay SV_LABEL,
	// SV_FIXED and SV_STRING.
	const Case cases[] = {{"3", SV_INT}, {"7", SV_INT}, {"8", SV_INT}, {"9", SV_INT}, {"10", SV_INT},
		{"-5", SV_INT}, {"4", SV_LABEL}, {"6", SV_FIXED}, {"0", SV_STRING}};
	for (const Case &c : cases)
	{
		std::string damaged = text;
		damaged.replace(at, 8, std::string("\"type\":") + c.type);
		FSerializer arc;
		OpenDocument(arc, damaged);
		DQsVariable *read = nullptr;
		Serialize(arc, "var", read, static_cast<DQsVariable **>(nullptr));
		ASSERT_NE(read, nullptr) << c.type;
		EXPECT_EQ(read->type, c.expected) << c.type;
		EXPECT_EQ(read->value, 1234) << c.type;
		// Reading it follows no pointer.
		svalue_t v;
		read->GetValue(v);
		// A string kind reads its text instead, so value is checked for the other kinds only.
		if (c.expected != SV_STRING)
		{
			EXPECT_EQ(v.value, 1234) << c.type;
		}
		arc.Close();
	}
}

TEST_F(QsValueTest, ScriptsAndSectionsSaveTheirKeysAndTakeTheLengthFromTheText)
{
	DQsScript *s = Scopes->Level;
	s->scriptnum = 4;
	// The text is 19 bytes; its brace section starts at 9 and ends at 18, with the loop back to 0
	// where "while" starts.
	s->SetText("while(1) { x = 1; }");
	s->Preprocess();
	s->NewVariable("x")->value = 9;
	const std::string text = WriteDocument([&](FSerializer &arc) {
		Serialize(arc, "script", s, static_cast<DQsScript **>(nullptr));
	});
	for (const char *key :
	    {"data", "scriptnum", "len", "lastiftrue", "sections", "variables", "children"})
		EXPECT_NE(text.find(std::string("\"") + key + "\":"), std::string::npos) << key << " in " << text;
	// The global script as parent is never saved, and comes back.
	ASSERT_EQ(s->parent, global_script);
	// Because the parent is global_script, no "parent" key is written and loading sets it again.
	EXPECT_EQ(text.find("\"parent\":"), std::string::npos) << text;
	ExpectKeysInOrder(text, {"type", "start_index", "end_index", "loop_index"});

	// A damaged length and a section that ends far outside the text.
	std::string damaged = text;
	// "\"len\":19" is eight characters and "\"end_index\":18" fourteen, so each replace swaps
	// exactly that key and its number.
	const size_t len = damaged.find("\"len\":19");
	ASSERT_NE(len, std::string::npos) << text;
	damaged.replace(len, 8, "\"len\":900000");
	const size_t end = damaged.find("\"end_index\":18");
	ASSERT_NE(end, std::string::npos) << text;
	damaged.replace(end, 14, "\"end_index\":1000000");

	FSerializer arc;
	OpenDocument(arc, damaged);
	DQsScript *read = nullptr;
	Serialize(arc, "script", read, static_cast<DQsScript **>(nullptr));
	ASSERT_NE(read, nullptr);
	EXPECT_STREQ(read->data, "while(1) { x = 1; }");
	// The length comes from the loaded text, 19, not from the damaged 900000.
	EXPECT_EQ(read->len, 19);
	EXPECT_EQ(read->scriptnum, 4);
	EXPECT_EQ(read->parent, global_script);
	DQsSection *section = read->FindSectionStart(9);
	ASSERT_NE(section, nullptr);
	EXPECT_EQ(section->type, SEC_LOOP);
	EXPECT_EQ(section->loop_index, 0);
	// The damaged end is kept as read; the parser below must refuse it.
	EXPECT_EQ(section->end_index, 1000000);
	ASSERT_NE(read->VariableForName("x"), nullptr);
	EXPECT_EQ(read->VariableForName("x")->value, 9);
	// The cursor never moves to the damaged position.
	FParser parse(read);
	// SectionEnd reports "section not found!" for an end outside the text rather than moving
	// there, while start and loop still give data + 9 and data.
	EXPECT_EQ(ReportedError(parse, [&] { parse.SectionEnd(section); }), "Script 4, line 0: section not found!\n");
	EXPECT_EQ(parse.SectionStart(section), read->data + 9);
	EXPECT_EQ(parse.SectionLoop(section), read->data);
	arc.Close();
}

//===========================================================================
// Actors
//===========================================================================

class QsActorValueTest : public MapThingTest
{
protected:
	// Each test gets a ScriptThing class and a ScriptItem class derived from AInventory, spawned
	// by Thing and Item.
	void SetUp() override
	{
		MapThingTest::SetUp();
		Scopes = std::make_unique<FTestScopes>();
		ThingClass = Shown("ScriptThing");
		ItemClass = Shown("ScriptItem", static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)));
	}
	void TearDown() override
	{
		// A test that makes a thinker leaves it active, so it is destroyed before the scopes and
		// the map are torn down.
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Scopes.reset();
		MapThingTest::TearDown();
	}

	AActor *Thing() { return Spawn(ThingClass, DVector3(0, 0, 0)); }
	AInventory *Item() { return static_cast<AInventory *>(Spawn(ItemClass, DVector3(0, 0, 0))); }

	// Wraps an actor, or null, as an SV_MOBJ value.
	static svalue_t Mobj(AActor *actor)
	{
		svalue_t v;
		v.SetMobj(actor);
		return v;
	}

	std::unique_ptr<FTestScopes> Scopes;
	PClassActor *ThingClass = nullptr;
	PClassActor *ItemClass = nullptr;
};

TEST_F(QsActorValueTest, AnActorConvertsToMinusOneAndItsClassName)
{
	// An actor is -1 as an integer, -65536 as fixed, and its class's TypeIdent as text; a null
	// actor gives an empty text.
	AActor *actor = Thing();
	const svalue_t v = Mobj(actor);
	EXPECT_EQ(intvalue(v), -1);
	EXPECT_EQ(fixedvalue(v), -65536);
	EXPECT_DOUBLE_EQ(floatvalue(v), -1.0);
	EXPECT_STREQ(stringvalue(v).GetChars(), actor->GetClass()->TypeIdent.GetChars());
	EXPECT_NE(stringvalue(v).IndexOf("ScriptThing"), -1);
	EXPECT_STREQ(stringvalue(Mobj(nullptr)).GetChars(), "");
}

TEST_F(QsActorValueTest, AHeldItemCountsAsAbsent)
{
	AActor *actor = Thing();
	AInventory *loose = Item();
	AInventory *held = Item();
	AActor *owner = Thing();
	held->Owner = owner;

	// actorvalue gives null for an inventory item that has an Owner, and for a null actor.
	EXPECT_EQ(actorvalue(Mobj(actor)), actor);
	EXPECT_EQ(actorvalue(Mobj(loose)), loose);
	EXPECT_EQ(actorvalue(Mobj(held)), nullptr);
	EXPECT_EQ(actorvalue(Mobj(nullptr)), nullptr);
	// An owner being destroyed is cleared, and the item is there again.
	owner->Destroy();
	// Once the owner is destroyed, Owner reads as null, so the item counts as loose again.
	EXPECT_EQ(actorvalue(Mobj(held)), held);
	EXPECT_EQ(held->Owner.ForceGet(), nullptr);
}

TEST_F(QsActorValueTest, OtherKindsIndexTheThinkersSpawnedThings)
{
	AActor *first = Thing();
	AActor *destroyed = Thing();
	AInventory *held = Item();
	held->Owner = first;

	// Without a thinker, nothing is recorded and no index names an actor.
	T_AddSpawnedThing(first);
	// With no thinker the add is dropped, so index 0 names no actor.
	EXPECT_EQ(actorvalue(IntValue(0)), nullptr);

	auto *thinker = new DQuilletThinker;
	EXPECT_EQ(DQuilletThinker::ActiveThinker, thinker);
	// Entries are 0 first, 1 null, 2 soon destroyed, 3 an owned item.
	for (AActor *thing : {first, static_cast<AActor *>(nullptr), destroyed, static_cast<AActor *>(held)})
		T_AddSpawnedThing(thing);
	ASSERT_EQ(thinker->spawnedthings.Size(), 4u);
	destroyed->Destroy();

	struct Case
	{
		svalue_t index;
		AActor *expected;
	};
	// Any kind converts to an integer index first: "0" and the fixed 65535, just under 1.0, both
	// give 0. The null, destroyed and owned entries, index 4 past the end, -1 and a text
	// saturating to INT32_MAX all give null.
	const Case cases[] = {
		{IntValue(0), first},
		{StringValue("0"), first},
		{FixedValue(65535), first},
		{IntValue(1), nullptr},
		{IntValue(2), nullptr},
		{IntValue(3), nullptr},
		{IntValue(4), nullptr},
		{IntValue(-1), nullptr},
		{StringValue("99999999999"), nullptr},
	};
	for (const Case &c : cases)
		EXPECT_EQ(actorvalue(c.index), c.expected) << Describe(c.index);
	// The destroyed entry was cleared on reading.
	EXPECT_EQ(thinker->spawnedthings[2].ForceGet(), nullptr);

	// An actor variable assigned an index holds the entry.
	DQsVariable *var = Scopes->Level->NewVariable("m", SV_MOBJ);
	// Assigning an integer to an SV_MOBJ variable looks up the spawned-things entry, so index 0
	// stores first and the owned item at 3 stores null.
	var->SetValue(IntValue(0));
	EXPECT_EQ(var->actor, first);
	svalue_t read;
	var->GetValue(read);
	EXPECT_EQ(read.type, SV_MOBJ);
	EXPECT_EQ(read.mobj, first);
	var->SetValue(IntValue(3));
	EXPECT_EQ(var->actor, nullptr);
}

TEST_F(QsActorValueTest, ActorsCompareByIdentity)
{
	AActor *a = Thing();
	AActor *b = Thing();
	DQsScript *s = Scopes->Level;
	s->NewVariable("a", SV_MOBJ)->actor = a;
	s->NewVariable("b", SV_MOBJ)->actor = b;
	s->NewVariable("a2", SV_MOBJ)->actor = a;
	svalue_t result;
	// Actors compare by identity: a and a2 hold the same actor. "a == -1" is also 1, matching an
	// actor's integer value of -1.
	for (const auto &[text, expected] : std::vector<std::pair<const char *, int>>{
	         {"a == a2;", 1}, {"a == b;", 0}, {"a != b;", 1}, {"a == -1;", 1}})
	{
		ASSERT_EQ(EvaluateStatement(s, text, result), "") << text;
		EXPECT_EQ(Describe(result), "int " + std::to_string(expected)) << text;
	}
}

} // namespace
