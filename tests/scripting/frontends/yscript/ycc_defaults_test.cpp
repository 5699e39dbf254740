// Property declarations and default blocks: native properties through their
// handlers, script properties into their fields, and flags.

#include "ycc_compiler_testing.h"

#include <stdexcept>

#include "actors/info.h"
#include "core/i_error.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "scripting/frontends/actorflags.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmfunction.h"
#include "support/name_spellings.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace
{

// Spellings the messages below print.
const FNameSpellings DefaultsSpellings{"ytest", "inv", "nosuchprop", "here", "game"};

// How the recording handler reads the cells after the count: i integer,
// d double, s text, x expression.
std::string CellKinds;
// One line per handler call: the cell count, then each cell as read through CellKinds. Restart
// clears it.
std::vector<std::string> Calls;

// params[0].i is the number of cells that follow. Cells are read in the order CellKinds gives, so
// a wrong kind letter misreads a cell rather than skipping it.
void RecordCells(AActor *, PClassActor *, Baggage &, FPropParam *params)
{
	std::string out = std::to_string(params[0].i);
	for (size_t n = 0; n < CellKinds.size(); ++n)
	{
		const FPropParam &p = params[n + 1];
		switch (CellKinds[n])
		{
		case 'i': out += " i" + std::to_string(p.i); break;
		case 'd': out += std::string(" d") + FStringf("%g", p.d).GetChars(); break;
		// A null string cell stands for an optional argument that was left out, as in the
		// ytest.opt 1.5 case.
		case 's': out += p.s == nullptr ? std::string(" null") : std::string(" s") + p.s; break;
		// Only whether an expression is present is recorded. The ytest.expr case shows that a
		// constant comes as an integer cell with no expression.
		case 'x': out += p.exp == nullptr ? " x0" : " x1"; break;
		}
	}
	Calls.push_back(out);
}

void Refuse(AActor *, PClassActor *, Baggage &, FPropParam *)
{
	// The failure is expected to come out as one reported error on the statement's script line,
	// not to stop the run.
	I_Error("handler refused");
}

// Each info gives a property name, its parameter letters, the class it requires, a handler and a
// trailing 0. The table in NativePropertyCellsByLetter shows the cells each set of letters
// produces.
const FPropertyInfo TestInts = {"ytest.ints", "IMN", "Actor", RecordCells, 0};
const FPropertyInfo TestFloat = {"ytest.flt", "F", "Actor", RecordCells, 0};
const FPropertyInfo TestText = {"ytest.text", "ST", "Actor", RecordCells, 0};
const FPropertyInfo TestColor = {"ytest.color", "C", "Actor", RecordCells, 0};
const FPropertyInfo TestList = {"ytest.list", "L", "Actor", RecordCells, 0};
const FPropertyInfo TestExpr = {"ytest.expr", "X", "Actor", RecordCells, 0};
const FPropertyInfo TestOpt = {"ytest.opt", "ZF", "Actor", RecordCells, 0};
const FPropertyInfo TestUnder = {"ytest.under", "S_i_i", "Actor", RecordCells, 0};
const FPropertyInfo TestZero = {"ytest.zero", "0", "Actor", RecordCells, 0};
const FPropertyInfo TestFail = {"ytest.fail", "I", "Actor", Refuse, 0};
// Requires Inventory, so using it in Mon, which derives only from Actor, must be refused.
const FPropertyInfo TestInv = {"ytest.inv", "I", "Inventory", RecordCells, 0};

} // namespace

// These records are what make the ytest names known as properties in the cases below. Without them
// the names would take the unknown-property path, as nosuchprop.here does.
GREG_RECORD(TestInts);
GREG_RECORD(TestFloat);
GREG_RECORD(TestText);
GREG_RECORD(TestColor);
GREG_RECORD(TestList);
GREG_RECORD(TestExpr);
GREG_RECORD(TestOpt);
GREG_RECORD(TestUnder);
GREG_RECORD(TestZero);
GREG_RECORD(TestFail);
GREG_RECORD(TestInv);

namespace
{

const char *const Natives = "class Actor native {}\nclass Inventory : Actor native {}\n";

class YCCDefaultsTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		// Every test starts from a new type system and property setup.
		Restart();
	}
	void TearDown() override
	{
		// Destroys the VM functions the tests created, such as the one a DamageFunction builds.
		VMFunction::DestroyAll();
		YCCCompilerTest::TearDown();
	}
	// Also called between the cases of a looped test, so that Calls and the error and warning
	// counters only hold what the current case produced.
	static void Restart()
	{
		RestartYCCTypeSystem();
		InitThingdef();
		Calls.clear();
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
	}

	// A class Mon with one default block, from line 3 on.
	static std::unique_ptr<YCCCompileRun> Defaults(const std::string &members, const std::string &block)
	{
		return YCCCompile(std::string(Natives) + "class Mon : Actor {\n" + members + "\ndefault {\n" + block + "\n}\n}\n",
		    YCCStep::Defaults);
	}

	template<class T>
	static T &At(PClass *cls, const char *field)
	{
		// The search includes parents, so a field declared in a base class is found as well.
		auto *f = dyn_cast<PField>(cls->TypeSymbols.FindSymbol(FName(field), true));
		EXPECT_NE(f, nullptr) << field;
		// A meta field lives in the class's meta block, any other field in its default instance. T
		// must match the field's stored type, because the bytes are reinterpreted in place.
		uint8_t *base = (f->FieldFlags & VFLAG_Meta) ? cls->MetaBlock : cls->DefaultInstance;
		return *reinterpret_cast<T *>(base + f->FieldOffset);
	}
};

TEST_F(YCCDefaultsTest, NativePropertyCellsByLetter)
{
	struct Case
	{
		const char *Statement;
		const char *Kinds;
		// Message is only used when Cells is null.
		const char *Cells; // null: no call
		const char *Message;
	};
	const Case cases[] = {
	    {"ytest.ints 1, 2.9, -3;", "iii", "3 i1 i2 i-3", nullptr},
	    {"ytest.flt 2;", "d", "1 d2", nullptr},
	    {"ytest.text \"abc\", 'nm';", "ss", "2 sabc snm", nullptr},
	    {"ytest.color \"red\";", "is", "2 i1 sred", nullptr},
	    {"ytest.list \"a\", \"b\", \"c\";", "isss", "4 i1 sa sb sc", nullptr},
	    {"ytest.list 7;", "ii", "2 i0 i7", nullptr},
	    {"ytest.expr 5;", "ix", "1 i5 x0", nullptr},
	    {"ytest.opt 1.5;", "sd", "2 null d1.5", nullptr},
	    {"ytest.opt \"fire\", 2;", "sd", "2 sfire d2", nullptr},
	    {"ytest.under \"x\", 1, 2;", "sii", "3 sx i1 i2", nullptr},
	    {"ytest.under \"x\";", "s", "1 sx", nullptr},
	    {"ytest.zero 1, 2;", "", "0", nullptr},
	    {"ytest.ints 1, 2;", "", nullptr, "Insufficient parameters for ytest.ints"},
	    {"ytest.flt 1, 2;", "", nullptr, "Too many values for 'ytest.flt'"},
	    {"ytest.flt;", "", nullptr, "ytest.flt: arguments missing"},
	    {"ytest.flt random(1, 2);", "", nullptr, "ytest.flt: non-constant parameter"},
	    {"ytest.fail 1;", "", nullptr, "handler refused"},
	    {"ytest.inv 1;", "", nullptr, "'ytest.inv' requires an actor of type 'Inventory'"},
	    {"nosuchprop.here 1;", "", nullptr, "'@property@nosuchprop.here' is an unknown actor property"},
	    {"game \"x\";", "", nullptr, "'@property@game' is an unknown actor property"},
	    {"a.b.c 1;", "", nullptr, "Property name may at most contain two parts"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Statement);
		Restart();
		// Set before compiling, because the handler reads it during the Defaults step.
		CellKinds = c.Kinds;
		auto run = Defaults("", c.Statement);
		if (c.Cells != nullptr)
		{
			EXPECT_THAT(run->Messages, IsEmpty());
			EXPECT_THAT(Calls, ElementsAre(c.Cells));
		}
		else
		{
			EXPECT_THAT(Calls, IsEmpty());
			EXPECT_EQ(run->Errors, 1);
			EXPECT_THAT(run->Printed, HasSubstr(YCCReport(true, 6, c.Message)));
		}
	}
}

TEST_F(YCCDefaultsTest, ActorDefaultsAndClassChecks)
{
	auto run = YCCCompile(std::string(Natives) +
	                          "class Mon : Actor { default { +SOLID; -SHOOTABLE; } }\n"
	                          "class Plain { default { } }\n"
	                          "class Bad : Actor { default { +QUIET; +A.B.C; } }\n"
	                          "class Item : Inventory { default { +Inventory.QUIET; } }\n",
	    YCCStep::Defaults);
	// Plain is refused because it does not derive from Actor, even though its block is empty.
	// Bad's two flags are reported separately, and Item's qualified flag is accepted.
	EXPECT_THAT(run->Messages, ElementsAre(Err(4, "Plain: Non-actor classes may not have defaults"),
	                               Err(5, "Unknown flag 'QUIET'"), Err(5, "Flag name may at most contain two parts")));
	PClass *mon = ClassOf(*run, "Mon");
	ASSERT_NE(mon->DefaultInstance, nullptr);
	auto *defaults = reinterpret_cast<AActor *>(mon->DefaultInstance);
	EXPECT_EQ(defaults->ConversationRoot, 1); // inherited from the base actor's defaults
	EXPECT_TRUE(CheckActorFlag(defaults, "SOLID", false));
	EXPECT_FALSE(CheckActorFlag(defaults, "SHOOTABLE", false));
	auto *item = reinterpret_cast<AActor *>(ClassOf(*run, "Item")->DefaultInstance);
	// The Inventory-qualified flag applies to a class derived from Inventory, while the bare QUIET
	// is unknown on Mon's level.
	EXPECT_TRUE(CheckActorFlag(item, "Inventory.QUIET", false));
}

TEST_F(YCCDefaultsTest, DeprecatedFlagsWarnAndStillApply)
{
	auto run = Defaults("", "+DONTHURTSPECIES;\n+FASTER;");
	EXPECT_THAT(run->Messages, ElementsAre(Warning(6, "Deprecated flag 'DONTHURTSPECIES' used"),
	                               Warning(7, "Deprecated flag 'FASTER' used")));
	EXPECT_EQ(run->Errors, 0);
	auto *defaults = reinterpret_cast<AActor *>(ClassOf(*run, "Mon")->DefaultInstance);
	// The deprecated flag is set all the same.
	EXPECT_TRUE(CheckActorFlag(defaults, "DONTHURTSPECIES", false));
}

TEST_F(YCCDefaultsTest, DefaultsAreMadeOnceAndParentsFirst)
{
	auto run = YCCCompile(std::string(Natives) + "class Mon : Actor {}\n", YCCStep::Properties);
	// Parents come first in the work list; a child handled before its
	// parent finds no defaults to start from.
	std::swap(run->Compiler->ClassWorks[0], run->Compiler->ClassWorks[2]);
	run->RunSteps(YCCStep::Properties, YCCStep::Defaults);
	EXPECT_THAT(run->Messages, ElementsAre(Err(3, "Parent class Actor of Mon is not initialized"),
	                               Err(2, "Parent class Actor of Inventory is not initialized")));
	EXPECT_EQ(ClassOf(*run, "Mon")->DefaultInstance, nullptr);

	// A second pass reaches Actor again, and Actor now has defaults.
	run->RunSteps(YCCStep::Properties, YCCStep::Defaults);
	EXPECT_THAT(run->Messages, testing::Contains(Err(1, "Actor already has defaults")));
}

TEST_F(YCCDefaultsTest, ScriptPropertiesStoreByFieldType)
{
	// Script lines: the natives 1 and 2, Other 3, Mon's header 4, fields 5 and 6, property
	// declarations 7 to 9, default { on 10, and the assignments on 11 to 13.
	auto run = YCCCompile(std::string(Natives) +
	                          "class Other {}\n"
	                          "class Mon : Actor {\n"
	                          "int hp; bool flying; double spd; name tag; string title; class<Actor> kin;\n"
	                          "meta int level; color tint; Actor buddy;\n"
	                          "property HP: hp; property Fly: flying; property Pair: hp, spd; property Tag: tag;\n"
	                          "property Title: title; property Kin: kin; property Level: level;\n"
	                          "property Tint: tint; property Buddy: buddy;\n"
	                          "default {\n"
	                          "Mon.HP 3.7; Mon.Fly; Mon.Pair 5, 2.5;\n"
	                          "Mon.Tag \"Guard\"; Mon.Title 'Sir'; Mon.Kin \"Other\"; Mon.Level 4;\n"
	                          "Mon.Tint \"ff 00 80\"; Mon.Pair; Mon.Pair 1; Mon.Buddy \"x\";\n"
	                          "}\n}\n",
	    YCCStep::Defaults);
	PClass *mon = ClassOf(*run, "Mon");
	ASSERT_NE(mon, nullptr);
	// HP 3.7 truncates to 3 first; Pair 5, 2.5 then overwrites it with 5. Pair with no values and
	// Pair with one value are refused and write nothing.
	EXPECT_EQ(At<int>(mon, "hp"), 5); // the pair came later
	EXPECT_EQ(At<bool>(mon, "flying"), true);
	EXPECT_EQ(At<double>(mon, "spd"), 2.5);
	// A name field holds the name's index, which is turned back into text here.
	EXPECT_STREQ(FName(ENamedName(At<int>(mon, "tag"))).GetChars(), "Guard");
	EXPECT_STREQ(At<FString>(mon, "title").GetChars(), "Sir");
	EXPECT_EQ(At<int>(mon, "level"), 4);
	// The colour text "ff 00 80" ends up in the low 24 bits as 0xff0080.
	EXPECT_EQ(uint32_t(At<int>(mon, "tint")) & 0xffffff, 0xff0080u);
	EXPECT_EQ(At<PClass *>(mon, "kin"), ClassOf(*run, "Other")); // stored anyway
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(12, "class Other is not compatible with property type Actor"),
	        Err(13, "Argument count mismatch: Got 0, expected 2"), Err(13, "Argument count mismatch: Got 1, expected 2"),
	        testing::StartsWith(YCCReport(true, 13, "unhandled property type "))));
}

TEST_F(YCCDefaultsTest, PlaceholderClassUnderTheRestriction)
{
	// NotYet is not declared anywhere in the source, yet no message is given.
	auto run = Defaults("class<Actor> kin; property Kin: kin;", "Mon.Kin \"NotYet\";");
	EXPECT_THAT(run->Messages, IsEmpty());
	PClass *kin = At<PClass *>(ClassOf(*run, "Mon"), "kin");
	ASSERT_NE(kin, nullptr);
	// In its place comes a placeholder under the given name, placed under the field's restriction
	// class Actor.
	EXPECT_STREQ(kin->TypeIdent.GetChars(), "NotYet");
	EXPECT_TRUE(kin->InheritsFrom(RUNTIME_CLASS(AActor)));
}

TEST_F(YCCDefaultsTest, PropertyDeclarationErrors)
{
	auto run = YCCCompile(std::string(Natives) +
	                          "class Plain { int a; property A: a; property B: a; }\n"
	                          "class Mon : Actor { int hits; property Vigor: hits; property Vigor: hits; property prefix: Zed; }\n",
	    YCCStep::Properties);
	// Plain gets a single error even though it declares two properties. Mon's second Vigor cannot
	// be added, and prefix names a field that does not exist.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(3, "Properties can only be defined for actors"), Err(4, "Unable to add property Vigor to class Mon"),
	        Err(4, "Variable Zed not found in Mon")));
	PClass *mon = ClassOf(*run, "Mon");
	auto *a = dyn_cast<PProperty>(mon->TypeSymbols.FindSymbol(FName("@property@Mon.Vigor"), false));
	ASSERT_NE(a, nullptr);
	// The first Vigor is kept with the one int field it named.
	ASSERT_EQ(a->PropertyFields.Size(), 1u);
	EXPECT_EQ(a->PropertyFields[0]->FieldType, TypeSInt32);
	// Outside the engine's own archive the prefix stays the class's name.
	EXPECT_NE(mon->TypeSymbols.FindSymbol(FName("@property@Mon.prefix"), false), nullptr);
	// Neither of Plain's properties is added.
	EXPECT_EQ(ClassOf(*run, "Plain")->TypeSymbols.FindSymbol(FName("@property@Plain.A"), false), nullptr);
}

// A property naming a missing field is reported once; using it stores the
// values of the fields that exist and skips the missing one's.
TEST_F(YCCDefaultsTest, PropertyWithAMissingFieldInADefaultBlock)
{
	// Three lists a, gone and b, and takes 4, 5 and 6.5. Traced: 4 goes to a, 5 is dropped along
	// with gone, and 6.5 goes to b.
	auto run = Defaults("int a; double b; property Three: a, gone, b;", "Mon.Three 4, 5, 6.5;");
	// Only the declaration reports the missing field; using the property adds nothing.
	EXPECT_THAT(run->Messages, ElementsAre(Err(4, "Variable gone not found in Mon")));
	PClass *mon = ClassOf(*run, "Mon");
	EXPECT_EQ(At<int>(mon, "a"), 4);
	EXPECT_EQ(At<double>(mon, "b"), 6.5);
}

// "+POWERSPEED.NOTRAIL" writes the byte of the field that the compiled
// "NoTrail" property of a PowerSpeed class names; a property whose field
// the compiler could not find, or whose field is a meta field, writes
// nothing.
TEST_F(YCCDefaultsTest, NoTrailWritesOnlyAnActorField)
{
	struct Case
	{
		const char *name;
		const char *field;
		size_t messages;
		bool written;
	} cases[] = {
	    {"field", "trail", 0, true},
	    {"meta field", "metatrail", 0, false},
	    {"field not found", "gone", 1, false},
	};
	// Each case compiles afresh after Restart, with NoTrail naming a different field.
	for (const Case &c : cases)
	{
		Restart();
		auto run = YCCCompile(std::string(Natives) + "class PowerSpeed : Actor {\n"
		                          "bool trail; meta bool metatrail; int after;\n"
		                          "property NoTrail: " + c.field + ";\n}\n"
		                          "class Boots : PowerSpeed { default { +POWERSPEED.NOTRAIL; } }\n",
		    YCCStep::Defaults);
		// Only the case with the missing field reports, at the property's declaration.
		EXPECT_EQ(run->Messages.size(), c.messages) << c.name;
		PClass *boots = ClassOf(*run, "Boots");
		ASSERT_NE(boots, nullptr) << c.name;
		EXPECT_EQ(At<bool>(boots, "trail"), c.written) << c.name;
		EXPECT_FALSE(At<bool>(boots, "metatrail")) << c.name;
		// The int field after the flags stays 0, so nothing beyond the flag's byte is written.
		EXPECT_EQ(At<int>(boots, "after"), 0) << c.name;
		// The flag is written into Boots's defaults only; PowerSpeed's defaults are untouched.
		EXPECT_FALSE(At<bool>(ClassOf(*run, "PowerSpeed"), "trail")) << c.name;
	}
}

TEST_F(YCCDefaultsTest, DamageFunctionAndDamageConstant)
{
	// Cleared so that RecordCells reads no cells left over from an earlier test.
	CellKinds = "";
	auto run = Defaults("", "DamageFunction 3 * 4;");
	EXPECT_THAT(run->Messages, IsEmpty());
	auto *defaults = reinterpret_cast<AActor *>(ClassOf(*run, "Mon")->DefaultInstance);
	// An expression turns into a damage function, and the plain Damage is set to -1.
	EXPECT_EQ(defaults->Damage, -1);
	EXPECT_NE(defaults->DamageFunction, nullptr);
	// Building the pending functions compiles the damage function, and this must not raise an
	// error.
	FunctionBuildList.Build();
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);

	Restart();
	auto plain = Defaults("", "damage 7;");
	EXPECT_THAT(plain->Messages, IsEmpty());
	auto *plaindefaults = reinterpret_cast<AActor *>(ClassOf(*plain, "Mon")->DefaultInstance);
	// A plain number is stored as Damage and no function is made.
	EXPECT_EQ(plaindefaults->Damage, 7);
	EXPECT_EQ(plaindefaults->DamageFunction, nullptr);
}

// A drop-item property opens the class's own drop list, installed once the
// block is done; a class without one keeps its parent's.
TEST_F(YCCDefaultsTest, DropItemsAreInstalledAfterTheDefaultBlocks)
{
	// Mon adds Clip then Shell, Heir declares nothing, and Own adds Cell.
	auto run = YCCCompile(std::string(Natives) +
	                          "class Mon : Actor { default { DropItem \"Clip\", 128, 5; DropItem \"Shell\"; } }\n"
	                          "class Heir : Mon {}\n"
	                          "class Own : Mon { default { DropItem \"Cell\", 7; } }\n",
	    YCCStep::Defaults);
	EXPECT_THAT(run->Messages, IsEmpty());
	auto drops = [&](const char *cls) {
		std::string out;
		for (FDropItem *d = static_cast<PClassActor *>(ClassOf(*run, cls))->DropItems; d != nullptr; d = d->Next)
			out += std::string(d->Name.GetChars()) + " " + std::to_string(d->Probability) + " " +
			    std::to_string(d->Amount) + ";";
		return out;
	};
	// The last declared comes first.
	EXPECT_EQ(drops("Mon"), "Shell 255 -1;Clip 128 5;");
	// Heir has no DropItem of its own, so it shares Mon's list.
	EXPECT_EQ(drops("Heir"), drops("Mon"));
	// Own's single DropItem replaces the list it would inherit, instead of adding to it.
	EXPECT_EQ(drops("Own"), "Cell 7 -1;");
	// Actor's natives declare no drops, so its list stays null.
	EXPECT_EQ(static_cast<PClassActor *>(ClassOf(*run, "Actor"))->DropItems, nullptr);
}

} // namespace
