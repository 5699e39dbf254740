// DECORATE definitions: the top level, constants, enums, damage types and
// actors with their flags, properties, user variables and state
// assignments.

#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <string>

#include "actors/damagetypes.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "support/archive_builder.h"
#include "support/command_line.h"
#include "support/temp_dir.h"
#include "scripting/frontends/decorate/decorate_testing.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/decorate/thingdef_decorate_internal.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmbuildlist.h"

namespace
{

// Runs DECORATE text through the whole definition reader and checks what it builds: constants and
// enums in a fresh namespace, and actor classes with their parents, replacements, editor numbers,
// flags, properties, user variables and state bindings. It also checks damage types and property
// argument cells. SetUp makes a test class, initialises the definitions and records the global
// error and warning counters, so NewErrors reports only what a test added. TearDown builds the
// queued functions, restores the counters and clears every VM function pointer before destroying
// the functions. PropertyArgumentTest calls the argument reader directly, and AllDecorateTest
// loads WAD files and reads every DECORATE lump.
class DecorateDefinitionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		NewDecorateTestClass("DecoDefs");
		InitThingdef();
		Ns = Namespaces.NewNamespace(0);
		Errors = FScriptPosition::ErrorCounter;
		Warnings = FScriptPosition::WarnCounter;
	}
	void TearDown() override
	{
		testing::internal::CaptureStdout();
		// Builds whatever functions reading queued before all VM functions are destroyed below;
		// the output of the build is thrown away.
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		FScriptPosition::ErrorCounter = Errors;
		FScriptPosition::WarnCounter = Warnings;
		// Every native function record points at a VM function, so those pointers are set to null
		// before DestroyAll frees what they point to.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
	}

	// Reads the text as one DECORATE lump; returns what it printed.
	std::string Read(const char *text, const char *scriptname = nullptr) { return ReadDecorate(text, Ns, scriptname); }

	// The counter is global and runs across tests, so only the difference from the value saved in
	// SetUp means anything.
	int NewErrors() const { return FScriptPosition::ErrorCounter - Errors; }

	static PClassActor *Class(const char *name) { return dyn_cast<PClassActor>(PClass::FindClass(name)); }
	// The class's default instance seen as an actor; flags and properties from the body land here.
	static AActor *Defaults(const char *name) { return reinterpret_cast<AActor *>(Class(name)->DefaultInstance); }

	PSymbolConstNumeric *Constant(const char *name, PSymbolTable *table = nullptr)
	{
		// By default the search uses the namespace's own symbols, where top-level constants and
		// enum values are put.
		PSymbolTable *symt = table != nullptr ? table : &Ns->NamespaceSymbols;
		// The false argument keeps the search to this one table; the lump test further down passes
		// true to reach a constant of an earlier lump.
		return dyn_cast<PSymbolConstNumeric>(symt->FindSymbol(FName(name), false));
	}

	PNamespace *Ns = nullptr;
	int Errors = 0;
	int Warnings = 0;
};

TEST_F(DecorateDefinitionTest, ConstantsTakeTheirDeclaredType)
{
	// 2.9 is truncated to 2 when it is made an int, and DecoC3 then uses that 2 to give 2 * 2 + 1
	// = 5. The float constant keeps 1.0 / 4 = 0.25.
	Read("const int DecoC1 = 2.9;\n"
	     "const float DecoC2 = 3;\n"
	     "const int DecoC3 = DecoC1 * 2 + 1;\n"
	     "const float DecoC4 = 1.0 / 4;\n");
	ASSERT_NE(Constant("DecoC1"), nullptr);
	EXPECT_EQ(Constant("DecoC1")->ConstType, TypeSInt32);
	EXPECT_EQ(Constant("DecoC1")->Value, 2);
	EXPECT_EQ(Constant("DecoC2")->ConstType, TypeFloat64);
	EXPECT_EQ(Constant("DecoC2")->Float, 3.0);
	EXPECT_EQ(Constant("DecoC3")->Value, 5);
	EXPECT_EQ(Constant("DecoC4")->Float, 0.25);
	EXPECT_EQ(NewErrors(), 0);
}

TEST_F(DecorateDefinitionTest, EnumsCountOnFromTheLastValue)
{
	// After DecoE1 = 5 the next name takes 6, and the trailing comma is accepted. DecoE4 counts on
	// from 2147483647.
	Read("enum { DecoE0, DecoE1 = 5, DecoE2, };\n"
	     "enum { DecoE3 = 2147483647, DecoE4 };\n");
	EXPECT_EQ(Constant("DecoE0")->Value, 0);
	EXPECT_EQ(Constant("DecoE1")->Value, 5);
	EXPECT_EQ(Constant("DecoE2")->Value, 6);
	// The counter wraps in 32 bits.
	EXPECT_EQ(Constant("DecoE4")->Value, int(0x80000000u));
	EXPECT_EQ(NewErrors(), 0);
}

TEST_F(DecorateDefinitionTest, ConstantAndEnumErrorsAreCountedAndReadingGoesOn)
{
	// In order the text holds a constant of a non-numeric type, the same name defined again as a
	// constant and as an enum value, and a division by zero. The actor after them must still be
	// read.
	const std::string printed = Read("const string\n"
	                                 "const int DecoDupC = 1;\n"
	                                 "const int DecoDupC = 2;\n"
	                                 "enum { DecoDupC };\n"
	                                 "const int DecoBad = 1 / 0;\n"
	                                 "actor DecoAfterConst {}\n");
	EXPECT_NE(printed.find("Numeric type required for constant"), std::string::npos) << printed;
	EXPECT_NE(printed.find("'DecoDupC' is already defined in 'Global'."), std::string::npos) << printed;
	EXPECT_NE(printed.find("Error while resolving constant definition"), std::string::npos) << printed;
	// The first definition stays in place; the duplicates do not overwrite it.
	EXPECT_EQ(Constant("DecoDupC")->Value, 1);
	EXPECT_NE(Class("DecoAfterConst"), nullptr);
	// Only a lower bound on the error count is checked here.
	EXPECT_GE(NewErrors(), 4);
}

TEST_F(DecorateDefinitionTest, ActorHeadersTakeTheColonAnywhere)
{
	// The colon may touch either name, both or neither, and the actor keyword matches in any case.
	// DecoHdr1 shows the full order: parent, replaces, editor number.
	Read("actor DecoHdrOld {}\n"
	     "actor DecoHdrBase {}\n"
	     "actor DecoHdr1 : DecoHdrBase replaces DecoHdrOld 1234 {}\n"
	     "actor DecoHdr2:DecoHdrBase 0 {}\n"
	     "actor DecoHdr3 :DecoHdrBase {}\n"
	     "ACTOR DecoHdr4: DecoHdrBase {}\n"
	     "Actor DecoHdr5 {}\n");
	PClassActor *base = Class("DecoHdrBase");
	ASSERT_NE(base, nullptr);
	for (const char *name : {"DecoHdr1", "DecoHdr2", "DecoHdr3", "DecoHdr4"})
	{
		ASSERT_NE(Class(name), nullptr) << name;
		EXPECT_EQ(Class(name)->Parent, base) << name;
	}
	// A class that names no parent derives from the root actor class.
	EXPECT_EQ(Class("DecoHdr5")->Parent, RootActorClass());
	EXPECT_EQ(Class("DecoHdr1")->YelkEdNum, 1234);
	// An editor number of 0 is stored as -1.
	EXPECT_EQ(Class("DecoHdr2")->YelkEdNum, -1);
	EXPECT_EQ(Class("DecoHdrOld")->Replacement, Class("DecoHdr1"));
	EXPECT_TRUE(Class("DecoHdr1")->DefinedByActorParser);
	EXPECT_TRUE(Class("DecoHdr1")->ObjFlags & ObjPlayScope);
	EXPECT_FALSE(Class("DecoHdr1")->ObjFlags & ObjUiScope);
	EXPECT_EQ(NewErrors(), 0);
}

TEST_F(DecorateDefinitionTest, HeaderErrorsAreCountedAndTheClassIsStillMade)
{
	// Each header error is counted, but reading goes on, so every one of these classes still
	// exists afterwards.
	const std::string printed = Read("actor DecoSelfRep replaces DecoSelfRep {}\n"
	                                 "actor DecoBigNum 40000 {}\n"
	                                 "actor DecoNative native {}\n"
	                                 "actor DecoOrphan : DecoNoSuchParent {}\n"
	                                 "actor DecoMissingRep replaces DecoNoSuchClass {}\n");
	EXPECT_NE(printed.find("Cannot replace class DecoSelfRep with itself"), std::string::npos) << printed;
	EXPECT_NE(printed.find("YelkEdNum must be in the range [-1,32767]"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Cannot define native classes in DECORATE"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Parent type 'DecoNoSuchParent' not found in DecoOrphan"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Replaced type 'DecoNoSuchClass' not found for DecoMissingRep"), std::string::npos)
	    << printed;
	EXPECT_EQ(NewErrors(), 4);
	EXPECT_NE(Class("DecoSelfRep"), nullptr);
	// An out-of-range editor number is left at -1, and an unknown parent falls back to the root
	// actor class.
	EXPECT_EQ(Class("DecoBigNum")->YelkEdNum, -1);
	EXPECT_EQ(Class("DecoOrphan")->Parent, RootActorClass());
}

TEST_F(DecorateDefinitionTest, AnEmptyClassNameIsACountedError)
{
	const std::string printed = Read("actor \"\" {}\nactor DecoAfterEmpty {}\nactor \"\" {}\n");
	EXPECT_NE(printed.find("line 1:\nActor class names may not be empty"), std::string::npos) << printed;
	EXPECT_NE(printed.find("line 3:\nActor class names may not be empty"), std::string::npos) << printed;
	EXPECT_EQ(NewErrors(), 2);
	EXPECT_NE(Class("DecoAfterEmpty"), nullptr);
}

TEST_F(DecorateDefinitionTest, ASecondClassOfANameIsRenamedAfterItsFile)
{
	// The scriptname is the file the class comes from. The second definition's new name is built
	// from it, with the colon in mods:second turned into @.
	Read("actor DecoTwice {}", "first");
	const std::string printed = Read("actor DecoTwice { Health 5 }", "mods:second");
	PClassActor *renamed = Class("DecoTwice@mods@second");
	ASSERT_NE(renamed, nullptr);
	// The renamed class keeps the second body's properties.
	EXPECT_EQ(reinterpret_cast<AActor *>(renamed->DefaultInstance)->health, 5);
	EXPECT_NE(printed.find("Tried to define class 'DecoTwice' more than once. Renaming class to "
	                       "'DecoTwice@mods@second'"),
	    std::string::npos)
	    << printed;
	// In the default mode the rename only prints a message and counts no error.
	EXPECT_EQ(NewErrors(), 0);

	auto saved = FScriptPosition::StrictDecorate;
	// StrictDecorate is a replaceable function. Forcing it to return true turns the same duplicate
	// into a counted error, and the saved function is put back right after the read.
	FScriptPosition::StrictDecorate = [] { return true; };
	const std::string strict = Read("actor DecoTwice {}", "third");
	FScriptPosition::StrictDecorate = saved;
	EXPECT_NE(strict.find("Tried to define class 'DecoTwice' more than once."), std::string::npos) << strict;
	EXPECT_EQ(NewErrors(), 1);

	// A third class of the name in one file has no name left.
	EXPECT_EXIT(Read("actor DecoThrice {}\nactor DecoThrice {}\nactor DecoThrice {}\n"),
	    [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
	    "Tried to define class 'DecoThrice' more than twice in the same file.");
}

TEST_F(DecorateDefinitionTest, FlagsSetAndClearAndUnknownOnesAreCounted)
{
	// A plus sign sets a flag and a minus sign clears it, with or without the Actor. prefix. The
	// later -Actor.SHOOTABLE undoes the earlier +SHOOTABLE, so flags are applied in order.
	const std::string printed = Read("actor DecoFlags {\n"
	                                 "  +SOLID\n"
	                                 "  +SHOOTABLE\n"
	                                 "  -Actor.SHOOTABLE\n"
	                                 "  +NOSUCHFLAG\n"
	                                 "  -Actor.NOSUCHFLAG\n"
	                                 "  +NOGRAVITY\n"
	                                 "}\n");
	const uint32_t flags = Defaults("DecoFlags")->flags;
	EXPECT_TRUE(flags & MF_SOLID);
	EXPECT_FALSE(flags & MF_SHOOTABLE);
	EXPECT_TRUE(flags & MF_NOGRAVITY);
	EXPECT_NE(printed.find("\"NOSUCHFLAG\" is an unknown flag\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("\"Actor.NOSUCHFLAG\" is an unknown flag\n"), std::string::npos) << printed;
	// Each of the two unknown flags counts as one error.
	EXPECT_EQ(NewErrors(), 2);
}

TEST_F(DecorateDefinitionTest, PropertiesGoToTheirHandlers)
{
	// Property names match in any case, as RADIUS shows.
	Read("actor DecoProps {\n"
	     "  Health 123\n"
	     "  RADIUS 20.5\n"
	     "}\n");
	EXPECT_EQ(Defaults("DecoProps")->health, 123);
	EXPECT_EQ(Defaults("DecoProps")->radius, 20.5);
	EXPECT_EQ(NewErrors(), 0);
	// A property of another class is counted and its arguments are not
	// read: they are the next items of the body.
	EXPECT_EQ(FatalErrorOf([&] { Read("actor DecoWrongProp {\n  Player.JumpZ 8\n}\n"); }),
	    ScriptErrorText(2, "Unexpected '8' in definition of 'DecoWrongProp'"));
	EXPECT_EQ(NewErrors(), 1);
}

TEST_F(DecorateDefinitionTest, UserVariablesAreFieldsOfTheClass)
{
	// A bad declaration still leaves a field behind: a name without the user_ prefix is kept, and
	// an array size of zero or one above the limit falls back to a single element.
	const std::string printed = Read("actor DecoVars {\n"
	                                 "  var int user_count;\n"
	                                 "  var float user_speed;\n"
	                                 "  var int user_list[3];\n"
	                                 "  var string user_text;\n"
	                                 "  var int user_;\n"
	                                 "  var int nouser;\n"
	                                 "  var int user_huge[0x40000000];\n"
	                                 "  var int user_none[0];\n"
	                                 "}\n");
	PClassActor *cls = Class("DecoVars");
	// Each field is looked up only in the class's own table.
	auto field = [&](const char *name) { return dyn_cast<PField>(cls->TypeSymbols.FindSymbol(FName(name), false)); };
	ASSERT_NE(field("user_count"), nullptr);
	EXPECT_EQ(field("user_count")->FieldType, TypeSInt32);
	EXPECT_EQ(field("user_speed")->FieldType, TypeFloat64);
	EXPECT_EQ(field("user_list")->FieldType, NewArray(TypeSInt32, 3));
	EXPECT_EQ(field("user_text")->FieldType, TypeFloat64);
	EXPECT_NE(field("nouser"), nullptr);
	EXPECT_EQ(field("user_huge")->FieldType, NewArray(TypeSInt32, 1));
	EXPECT_EQ(field("user_none")->FieldType, NewArray(TypeSInt32, 1));
	EXPECT_NE(printed.find("User variables must be of type 'int' or 'float'"), std::string::npos) << printed;
	EXPECT_NE(printed.find("User variable names must begin with \"user_\""), std::string::npos) << printed;
	EXPECT_NE(printed.find("Array size too large"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Array size must be positive"), std::string::npos) << printed;
	EXPECT_EQ(NewErrors(), 5);
	// A name taken ends the declaration; the rest is read as body items.
	EXPECT_EQ(FatalErrorOf([&] { Read("actor DecoVarsDup {\n var int user_a;\n var int user_a;\n}"); }),
	    ScriptErrorText(3, "Unexpected ';' in definition of 'DecoVarsDup'"));
	EXPECT_EQ(NewErrors(), 6);
}

TEST_F(DecorateDefinitionTest, StateAssignmentsBindParentStates)
{
	// DecoSaParent has four states: one Spawn frame, then the three Death frames B, C and D. Death
	// is at index 1, so Death + 2 is index 3.
	const std::string printed = Read("actor DecoSaParent {\n"
	                                 "  states {\n"
	                                 "  Spawn: TNT1 A 1\n"
	                                 "  Death: TNT1 BCD 2\n"
	                                 "    stop\n"
	                                 "  }\n"
	                                 "}\n"
	                                 "actor DecoSaChild : DecoSaParent {\n"
	                                 "  Death PARENT Death + 2\n"
	                                 "  Spawn 0\n"
	                                 "}\n"
	                                 "actor DecoSaPast : DecoSaParent {\n"
	                                 "  Death PARENT Death + 100\n"
	                                 "  See Spawn\n"
	                                 "}\n"
	                                 "actor DecoSaEnd : DecoSaParent {\n"
	                                 "  Death\n"
	                                 "  Spawn\n"
	                                 "}\n");
	PClassActor *parent = Class("DecoSaParent");
	ASSERT_EQ(parent->StateCount, 4);
	EXPECT_EQ(Class("DecoSaChild")->FindStateByString("Death"), parent->StateArray + 3);
	// Assigning 0 leaves the child with no Spawn state of its own.
	EXPECT_EQ(Class("DecoSaChild")->FindStateByString("Spawn", true), nullptr);
	// Past the parent's states is an error, not a pointer out of the array.
	EXPECT_EQ(Class("DecoSaPast")->FindStateByString("Death", true), nullptr);
	EXPECT_NE(printed.find("Attempt to get invalid state from actor DecoSaParent\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Invalid state assignment"), std::string::npos) << printed;
	// A name alone on its line swallows the next line's first word.
	EXPECT_EQ(Class("DecoSaEnd")->FindStateByString("Death", true), nullptr);
	EXPECT_EQ(Class("DecoSaEnd")->FindStateByString("Spawn"), parent->StateArray);
	EXPECT_EQ(NewErrors(), 2);
}

TEST_F(DecorateDefinitionTest, DamageTypesAreStoredByName)
{
	// Keywords match in any case. factor 0 sets ReplaceFactor even without the keyword, while the
	// 0.5 factor gets it only because REPLACEFACTOR is written.
	Read("damagetype DecoFire { factor 0 noarmor }\n"
	     "DAMAGETYPE DecoIce { REPLACEFACTOR FACTOR 0.5 }\n");
	DamageTypeDefinition *fire = DamageTypeDefinition::Get(FName("DecoFire"));
	ASSERT_NE(fire, nullptr);
	EXPECT_EQ(fire->Factor, 0.0);
	EXPECT_TRUE(fire->ReplaceFactor);
	EXPECT_TRUE(fire->NoArmor);
	DamageTypeDefinition *ice = DamageTypeDefinition::Get(FName("DecoIce"));
	ASSERT_NE(ice, nullptr);
	EXPECT_EQ(ice->Factor, 0.5);
	EXPECT_TRUE(ice->ReplaceFactor);
	EXPECT_FALSE(ice->NoArmor);
	// No obituary was given, so the obituary stays empty.
	EXPECT_TRUE(ice->Obituary.IsEmpty());
}

TEST_F(DecorateDefinitionTest, TopLevelAndBodyErrorsAreFatal)
{
	struct Case
	{
		const char *text;
		int line;
		const char *message;
	};
	const Case cases[] = {
		{"\n;", 2, "Unexpected ';'"},
		{"damagetype DecoBadDmg {\n bogus }", 2, "Unexpected data (bogus) in damagetype definition."},
		{"actor DecoBadBody {\n 5 }", 2, "Unexpected '5' in definition of 'DecoBadBody'"},
		{"actor DecoBadProp {\n nosuchproperty 1 }", 2, "'@property@nosuchproperty' is an unknown actor property\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FatalErrorOf([&] { Read(c.text); }), ScriptErrorText(c.line, c.message)) << c.text;
}

// The argument letters of the native properties, read into cells.
class PropertyArgumentTest : public DecorateDefinitionTest
{
protected:
	// Leaves a pattern of set bits in the stack where the reader's frames
	// are about to lie, as earlier parsing leaves its own bytes there: a
	// cell filled only in part would show them.
	[[gnu::noinline]] static void DirtyStack()
	{
		// volatile keeps the compiler from dropping writes that are never read.
		volatile uint8_t junk[16384];
		for (size_t i = 0; i < sizeof(junk); i++)
			junk[i] = 0xA5;
	}

	// The cells after the count, each as its letter reads it: i integer,
	// d double, s text, e expression.
	std::string Cells(const char *letters, const char *text, const char *kinds, int *count = nullptr)
	{
		// A property with the given argument letters for class Actor; its other members are left
		// null and zero.
		const FPropertyInfo prop = {"test", letters, "Actor", nullptr, 0};
		Baggage bag;
		// Uses DecoDefs_0 if that class can be found, and otherwise the root actor class.
		StartTestBaggage(bag, Class("DecoDefs_0") != nullptr ? Class("DecoDefs_0") : RootActorClass());
		FScanner sc;
		OpenTestScript(sc, text);
		sc.SetCMode(true);
		// Dirtied just before the read, so the reader's frames land on the pattern.
		DirtyStack();
		ParsePropertyArguments(sc, &prop, nullptr, bag);
		FPropParam *cells = PropertyCells();
		// Cell 0 holds the number of arguments read, and the values start at cell 1.
		if (count != nullptr)
			*count = cells[0].i;
		std::string out;
		for (size_t k = 0; kinds[k] != '\0'; k++)
		{
			const FPropParam &cell = cells[k + 1];
			if (k > 0)
				out += " ";
			// The kinds string decides how many cells are printed and how each is read, whatever
			// the count says.
			switch (kinds[k])
			{
			case 'i':
				out += std::to_string(cell.i);
				break;
			case 'd':
				out += std::to_string(cell.d);
				break;
			case 's':
				out += std::string("'") + cell.s + "'";
				break;
			default:
				out += DumpExpression(cell.exp);
				break;
			}
		}
		return out;
	}
};

TEST_F(PropertyArgumentTest, LettersReadTheirCells)
{
	struct Case
	{
		const char *letters;
		const char *text;
		const char *kinds;
		const char *cells;
		int count;
	};
	// Upper-case letters are required and lower-case ones optional: Iii gives a count of 1 to 3,
	// and F_f reads its second value with or without a comma. A cell past the count is printed
	// too, as in X's second cell, but it is not counted. For C and L, the first cell is 0 for
	// numbers and 1 for text.
	const Case cases[] = {
		{"FF", "1.5, 2", "dd", "1.500000 2.000000", 2},
		{"F_f", "1.5 2", "dd", "1.500000 2.000000", 2},
		{"F_f", "1.5, 2", "dd", "1.500000 2.000000", 2},
		{"F_f", "1.5", "d", "1.500000", 1},
		{"Iii", "7", "i", "7", 1},
		{"Iii", "7, 8", "ii", "7 8", 2},
		{"Iii", "7, 8, 9", "iii", "7 8 9", 3},
		{"M", "MRF_FULLHEALTH|MRF_UNDOBYDEATH", "i", "514", 1},
		{"M", "(mrf_fullhealth | MRF_UNDOBYDEATH)", "i", "514", 1},
		{"M", "514", "i", "514", 1},
		{"N", "THINGSPEC_Activate|THINGSPEC_Switch", "i", "1280", 1},
		{"ZF", "0.5", "id", "0 0.500000", 2},
		{"ZF", "Fire, 0.5", "sd", "'Fire' 0.500000", 2},
		{"X", "5", "ii", "5 0", 1},
		{"X", "(1 + 2)", "iee", "-1 (1 + 2) (1 + 2)", 1},
		{"C", "255 128 300", "ii", "0 16744703", 2},
		{"C", "10, 20, -5", "ii", "0 660480", 2},
		{"C", "\"light blue\"", "is", "1 'light blue'", 2},
		{"L", "3", "ii", "0 3", 2},
		{"L", "\"one\", \"two\"", "iss", "1 'one' 'two'", 3},
		{"T", "\"a\\tb\"", "s", "'a\tb'", 1},
		{"S", "plain", "s", "'plain'", 1},
		{"0", "", "", "", 0},
	};
	for (const Case &c : cases)
	{
		// The count starts at -1, so a reader that never writes cell 0 shows up as a mismatch.
		int count = -1;
		EXPECT_EQ(Cells(c.letters, c.text, c.kinds, &count), c.cells) << c.letters << " " << c.text;
		EXPECT_EQ(count, c.count) << c.letters << " " << c.text;
	}
}

TEST_F(PropertyArgumentTest, ATypeNameLeftOutIsANullTextInAWholeCell)
{
	// The handlers read the first cell as a text and take the plain-number
	// branch only on null.
	struct Case
	{
		const char *letters;
		const char *text;
		double value;
	};
	const Case cases[] = {
		{"ZI", "200", 200},
		{"ZF", "0.5", 0.5},
		{"ZF", "-1", -1},
	};
	for (const Case &c : cases)
	{
		// Four rounds, each made after DirtyStack, so a cell written only in part would show
		// leftover bytes in one of them.
		for (int round = 0; round < 4; round++)
		{
			Cells(c.letters, c.text, "");
			FPropParam *cells = PropertyCells();
			EXPECT_EQ(cells[0].i, 2) << c.letters << " " << c.text;
			EXPECT_EQ(cells[1].s, nullptr) << c.letters << " " << c.text;
			EXPECT_EQ(c.letters[1] == 'I' ? cells[2].i : cells[2].d, c.value) << c.letters << " " << c.text;
		}
	}
}

TEST_F(PropertyArgumentTest, AnUnknownFlagNameIsFatal)
{
	// An M argument naming a flag it does not know is fatal at that flag's line.
	EXPECT_EQ(FatalErrorOf([&] { Cells("M", "MRF_NOSUCHSTYLE", ""); }),
	    ScriptErrorText(1, "Unknown keyword 'MRF_NOSUCHSTYLE'"));
}

} // namespace

namespace
{

// Every DECORATE lump of a lump directory of two or more WAD files, the
// first standing for the engine's own data.
class AllDecorateTest : public DecorateDefinitionTest
{
protected:
	void SetUp() override
	{
		DecorateDefinitionTest::SetUp();
		// Args is global, so it is saved and replaced by a one-entry list; TearDown puts it back.
		SavedArgs = Args;
		Args = NewArgs({"thyrrel"});
	}
	void TearDown() override
	{
		Args = SavedArgs;
		// The lump directory is global too, so each test's files are dropped before the base
		// TearDown builds and clears functions.
		Wads.DeleteAll();
		DecorateDefinitionTest::TearDown();
	}

	// Writes each WAD into the temporary directory as file0.wad, file1.wad and so on, then loads
	// them in that order.
	void Load(std::initializer_list<Bytes> wads)
	{
		TArray<FString> files;
		int i = 0;
		for (const Bytes &wad : wads)
		{
			const std::string name = "file" + std::to_string(i++) + ".wad";
			Dir.Write(name, std::string(wad.begin(), wad.end()));
			files.Push(FString(Dir.File(name).c_str()));
		}
		Wads.InitMultipleFiles(files);
	}

	std::string ReadAll()
	{
		// The output is captured so it can be returned. If reading throws, the capture is ended
		// before the rethrow, so it is not left open.
		testing::internal::CaptureStdout();
		try
		{
			ParseAllDecorate();
		}
		catch (...)
		{
			testing::internal::GetCapturedStdout();
			throw;
		}
		return testing::internal::GetCapturedStdout();
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
};

TEST_F(AllDecorateTest, TheCompileDriverReadsDecorateThroughItsHook)
{
	EXPECT_EQ(FoundationImports.ScriptCompile.ParseAllDecorate, &ParseAllDecorate);
}

TEST_F(AllDecorateTest, EveryLumpIsReadInOrderWithANamespaceOfItsOwn)
{
	// Each lump gets one namespace, so two lumps add exactly two.
	const unsigned before = Namespaces.NamespaceList.Size();
	Load({WadBuilder().Lump("DECORATE", TextBytes("const int DecoLumpConst = 7;\nactor DecoLumpOne {}\n")).Build(),
	    WadBuilder()
	        .Lump("DECORATE", TextBytes("actor DecoLumpTwo : DecoLumpOne {}\n"
	                                    "const int DecoLumpLater = DecoLumpConst + 1;\n"
	                                    "actor DecoLumpOne {}\n"))
	        .Build()});
	const std::string printed = ReadAll();
	ASSERT_EQ(Namespaces.NamespaceList.Size(), before + 2);
	// before + 1 is the namespace of the second file's lump.
	PNamespace *second = Namespaces.NamespaceList[before + 1];
	// The later lump sees the earlier lump's global constants.
	auto *shared = dyn_cast<PSymbolConstNumeric>(second->NamespaceSymbols.FindSymbol(FName("DecoLumpConst"), true));
	ASSERT_NE(shared, nullptr);
	EXPECT_EQ(shared->Value, 7);
	auto *later = dyn_cast<PSymbolConstNumeric>(second->NamespaceSymbols.FindSymbol(FName("DecoLumpLater"), false));
	ASSERT_NE(later, nullptr) << printed;
	EXPECT_EQ(later->Value, 8);
	EXPECT_EQ(Class("DecoLumpTwo")->Parent, Class("DecoLumpOne"));
	// The same name again in the second file is renamed after the lump.
	PClassActor *again = nullptr;
	// The renamed class's full name is not known in advance, so it is found by its prefix; 12 is
	// the length of DecoLumpOne@.
	for (PClassActor *cls : PClassActor::AllActorClasses)
	{
		if (strncmp(cls->TypeIdent.GetChars(), "DecoLumpOne@", 12) == 0)
			again = cls;
	}
	ASSERT_NE(again, nullptr) << printed;
	EXPECT_NE(printed.find("Tried to define class 'DecoLumpOne' more than once. Renaming class to "),
	    std::string::npos)
	    << printed;
	const std::string name = again->TypeIdent.GetChars();
	// The rename carries the file and lump name, with no colon left in it.
	EXPECT_EQ(name.find(':'), std::string::npos) << name;
	EXPECT_NE(name.find("file1.wad@DECORATE"), std::string::npos) << name;
	EXPECT_NE(Class("DecoLumpOne")->SourcePath.IndexOf("file0.wad"), -1);
}

TEST_F(AllDecorateTest, IncludesReadOtherLumpsAndMayRepeatButNotRecurse)
{
	// The same lump included twice is read twice; only including a lump that is still being read
	// is refused.
	Load({WadBuilder()
	          .Lump("DECORATE", TextBytes("#include \"DECOINC\"\n#include \"DECOINC\"\n"))
	          .Lump("DECOINC", TextBytes("const int DecoIncCount = 1;\nactor DecoIncluded {}\n"))
	          .Build()});
	const std::string printed = ReadAll();
	EXPECT_NE(Class("DecoIncluded"), nullptr);
	// Read twice: the second definitions are the duplicates.
	EXPECT_NE(printed.find("'DecoIncCount' is already defined in 'Global'."), std::string::npos) << printed;
}

TEST_F(AllDecorateTest, ALumpThatIncludesItselfIsFatal)
{
	Load({WadBuilder()
	          .Lump("DECORATE", TextBytes("#include \"DECOA\"\n"))
	          .Lump("DECOA", TextBytes("#include \"DECOB\"\n"))
	          .Lump("DECOB", TextBytes("\n#include \"DECOA\"\n"))
	          .Build()});
	const std::string error = FatalErrorOf([&] { ReadAll(); });
	EXPECT_NE(error.find("line 2:\nRecursive #include of 'DECOA'\n"), std::string::npos) << error;

	Wads.DeleteAll();
	// A lump that includes itself is caught in the same way.
	Load({WadBuilder().Lump("DECORATE", TextBytes("#include \"DECORATE\"\n")).Build()});
	const std::string self = FatalErrorOf([&] { ReadAll(); });
	EXPECT_NE(self.find("Recursive #include of 'DECORATE'"), std::string::npos) << self;
}

TEST_F(AllDecorateTest, AnUnknownIncludeNamesTheLump)
{
	Load({WadBuilder().Lump("DECORATE", TextBytes("#include \"NOSUCH\"\n")).Build()});
	// A missing include is reported by name alone, with no line prefix.
	EXPECT_EQ(FatalErrorOf([&] { ReadAll(); }), "Could not find script lump 'NOSUCH'\n");
}

TEST_F(AllDecorateTest, AModMayReplaceACoreIncludeOnlyWhenAllowed)
{
	const Bytes core = WadBuilder()
	                       .Lump("DECORATE", TextBytes("#include \"DECOCORE\"\n"))
	                       .Lump("DECOCORE", TextBytes("actor DecoFromCore {}\n"))
	                       .Build();
	const Bytes mod = WadBuilder().Lump("DECOCORE", TextBytes("actor DecoFromMod {}\n")).Build();
	// A lump in the second file that has a core lump's name is fatal by default; EXPECT_EXIT runs
	// this in a child process.
	EXPECT_EXIT(
	    {
		    Load({core, mod});
		    ReadAll();
	    },
	    // The process ends; a leak check of the dying child may change the code.
	    [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
	    "File .*file1.wad is overriding core lump DECOCORE.");

	// With the option the mod's lump takes the place of the core one, so only DecoFromMod is
	// defined.
	Args = NewArgs({"thyrrel", "-allowdecoratecrossincludes"});
	Load({core, mod});
	ReadAll();
	EXPECT_NE(Class("DecoFromMod"), nullptr);
	EXPECT_EQ(Class("DecoFromCore"), nullptr);
}

} // namespace

namespace
{

TEST_F(DecorateDefinitionTest, ScriptPropertiesSetTheirFieldsInOrder)
{
	// A script property: a PProperty named with the @property@ prefix lists four fields, and the
	// property's arguments fill them in order.
	PClassActor *base = NewDecorateTestClass("DecoPropBase");
	TArray<PField *> fields;
	fields.Push(base->AddField(FName("DecoPropCount"), TypeSInt32));
	fields.Push(base->AddField(FName("DecoPropScale"), TypeFloat64));
	fields.Push(base->AddField(FName("DecoPropOn"), TypeBool));
	fields.Push(base->AddField(FName("DecoPropTag"), TypeName));
	base->TypeSymbols.AddSymbol(new PProperty(FName("@property@DecoProp"), fields));
	// The base class's generated name is read back rather than written out, and the property name
	// has a different case in each actor. An empty third argument sets the bool field true, while
	// 0 sets it false.
	const std::string text = std::string("actor DecoPropUser : ") + base->TypeIdent.GetChars() +
	                         " {\n  DECOPROP 5, 2.5, , Fast\n}\n"
	                         "actor DecoPropOff : DecoPropUser {\n  decoprop 6, 1, 0, Slow\n}\n";
	Read(text.c_str());
	auto field = [](const char *cls, const char *name) {
		auto *f = dyn_cast<PField>(Class(cls)->TypeSymbols.FindSymbol(FName(name), true));
		// Each field's address is the class's default instance plus the field's offset.
		return Class(cls)->DefaultInstance + f->FieldOffset;
	};
	EXPECT_EQ(*reinterpret_cast<int *>(field("DecoPropUser", "DecoPropCount")), 5);
	EXPECT_EQ(*reinterpret_cast<double *>(field("DecoPropUser", "DecoPropScale")), 2.5);
	EXPECT_TRUE(*reinterpret_cast<bool *>(field("DecoPropUser", "DecoPropOn")));
	// A name field stores the name's index.
	EXPECT_EQ(*reinterpret_cast<int *>(field("DecoPropUser", "DecoPropTag")), FName("Fast").GetIndex());
	// The child's own arguments override the values it inherits from DecoPropUser.
	EXPECT_FALSE(*reinterpret_cast<bool *>(field("DecoPropOff", "DecoPropOn")));
	EXPECT_EQ(*reinterpret_cast<int *>(field("DecoPropOff", "DecoPropTag")), FName("Slow").GetIndex());
	EXPECT_EQ(NewErrors(), 0);
}

} // namespace
