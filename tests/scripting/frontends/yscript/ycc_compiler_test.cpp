// The compiler's set-up: work records, duplicate names, messages, and the
// creation of class and struct types.

#include "ycc_compiler_testing.h"

#include "actors/info.h"
#include "scripting/compiler/scopebarrier.h"
#include "support/developer_level.h"
#include "support/name_spellings.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// Spellings the messages below print.
const FNameSpellings CompilerSpellings{"Nobody", "Some", "Thing"};

// Turns constant definitions into their name strings so that gmock matchers can compare them.
std::vector<std::string> NamesOf(const TArray<YCC_ConstantDef *> &defs)
{
	std::vector<std::string> out;
	for (YCC_ConstantDef *def : defs)
		out.push_back(def->Name.GetChars());
	return out;
}

TEST_F(YCCCompilerTest, ConstructorSortsFileLevelDeclarations)
{
	// The counters start nonzero, so the zero counts expected below must not include them.
	FScriptPosition::ErrorCounter = 5;
	FScriptPosition::WarnCounter = 5;
	// With YCCStep::None the checks see only how the compiler's constructor sorted the file into
	// work records.
	auto run = YCCCompile("enum E { Ape, Bee }\n"
	                      "const K = 3;\n"
	                      "struct S { int y; const Quux = 2; enum F { Gnu } const Roo = 1; void f(); }\n"
	                      "class C { int x; enum H { I } struct N { int z; } default {} states {} "
	                      "property P: x; void g(); }\n",
	    YCCStep::None);
	EXPECT_EQ(run->Errors, 0);
	EXPECT_EQ(run->Warnings, 0);
	YCCCompiler &c = *run->Compiler;

	// Enum members and plain constants share one list, in source order.
	EXPECT_THAT(NamesOf(c.TopConstants), ElementsAre("Ape", "Bee", "K"));
	ASSERT_EQ(c.TopConstants.Size(), 3u);
	ASSERT_NE(c.TopConstants[0]->Enum, nullptr);
	EXPECT_EQ(c.TopConstants[0]->Enum->Name, FName("E"));
	EXPECT_EQ(c.TopConstants[1]->Enum, c.TopConstants[0]->Enum);
	EXPECT_EQ(c.TopConstants[2]->Enum, nullptr); // after the enum's end
	// The enum type exists at once, in the file's namespace.
	auto *etype = dyn_cast<PSymbolType>(run->Find("E"));
	ASSERT_NE(etype, nullptr);
	EXPECT_TRUE(etype->NamedType->IsKindOf(RUNTIME_CLASS(PEnum)));

	// There are two struct works: S at file level first, then N nested in C.
	ASSERT_EQ(c.StructWorks.Size(), 2u);
	YCC_StructWork *s = c.StructWorks[0];
	EXPECT_EQ(s->NodeName(), FName("S"));
	EXPECT_EQ(s->OuterClassNode, nullptr);
	// Struct constants keep declaration order across plain constants and enum members. Only Gnu is
	// linked to an enum, the struct's first.
	EXPECT_THAT(NamesOf(s->ConstantList), ElementsAre("Quux", "Gnu", "Roo"));
	EXPECT_EQ(s->ConstantList[0]->Enum, nullptr);
	EXPECT_EQ(s->ConstantList[1]->Enum, s->EnumList[0]);
	EXPECT_EQ(s->ConstantList[2]->Enum, nullptr);
	EXPECT_EQ(s->FieldList.Size(), 1u);
	EXPECT_EQ(s->FunctionList.Size(), 1u);

	ASSERT_EQ(c.ClassWorks.Size(), 1u);
	YCC_ClassWork *cls = c.ClassWorks[0];
	EXPECT_EQ(cls->FieldList.Size(), 1u);
	EXPECT_EQ(cls->EnumList.Size(), 1u);
	EXPECT_EQ(cls->DefaultList.Size(), 1u);
	EXPECT_EQ(cls->StatesList.Size(), 1u);
	EXPECT_EQ(cls->PropertyList.Size(), 1u);
	EXPECT_EQ(cls->FunctionList.Size(), 1u);
	// The nested struct is a struct work of its own, enclosed by the class.
	EXPECT_EQ(c.StructWorks[1]->NodeName(), FName("N"));
	EXPECT_EQ(c.StructWorks[1]->OuterClassNode, cls->ClassNode);
	EXPECT_NE(cls->MemberSymbols.FindSymbol(FName("N"), false), nullptr);
	// Only declarations at file level are guarded in the file's table.
	EXPECT_NE(run->Symbols->FindSymbol(FName("C"), false), nullptr);
	EXPECT_EQ(run->Symbols->FindSymbol(FName("x"), false), nullptr);
}

TEST_F(YCCCompilerTest, DuplicateNamesAreTwoErrorsAndSkipped)
{
	auto run = YCCCompile("const Alpha = 1;\n"
	                      "class Alpha {}\n"
	                      "struct S { const Beta = 1; int x;\n"
	                      "const Beta = 2; }\n",
	    YCCStep::None);
	// Each duplicate gives two errors: the redefinition at the later line, then the original's
	// line. The later declaration is dropped, so class Alpha gets no work and S keeps one Beta.
	EXPECT_THAT(run->Messages, ElementsAre(Err(2, "Attempt to redefine 'Alpha'"), Err(1, " Original definition is here"),
	                               Err(4, "Attempt to redefine 'Beta'"), Err(3, " Original definition is here")));
	EXPECT_EQ(run->Errors, 4);
	EXPECT_EQ(run->Compiler->ClassWorks.Size(), 0u);
	EXPECT_EQ(run->Compiler->StructWorks[0]->ConstantList.Size(), 1u);
}

TEST_F(YCCCompilerTest, ExtensionsWorkOnlyAfterTheirClass)
{
	// The extension before the class is reported and dropped, so 'early' never appears. The later
	// extension appends b and f to the class's lists.
	auto run = YCCCompile("extend class Extended { int early; }\n"
	                      "class Extended { int a; }\n"
	                      "extend class Extended { int b; void f(); }\n",
	    YCCStep::None);
	EXPECT_THAT(run->Messages, ElementsAre(Err(1, "Class Extended cannot be found in the current translation unit.")));
	ASSERT_EQ(run->Compiler->ClassWorks.Size(), 1u);
	YCC_ClassWork *c = run->Compiler->ClassWorks[0];
	ASSERT_EQ(c->FieldList.Size(), 2u);
	EXPECT_EQ(c->FieldList[0]->Names->Name, FName("a"));
	EXPECT_EQ(c->FieldList[1]->Names->Name, FName("b"));
	EXPECT_EQ(c->FunctionList.Size(), 1u);
}

TEST_F(YCCCompilerTest, NativeStructInsideAClassBecomesAScriptStruct)
{
	// The grammar refuses the qualifier there; a tree may still carry it.
	auto run = YCCCompile("class C {\n struct N { int x; }\n struct M { int y; } }\n",
	    YCCStep::StructTypes, 1, "2.4", [](YCC_AST &ast) {
		    static_cast<YCC_Struct *>(static_cast<YCC_Class *>(ast.TopNode)->Members)->Flags |= YCC_Native;
	    });
	EXPECT_THAT(run->Messages, ElementsAre(Err(2, "Cannot define native structs inside classes")));
	ASSERT_EQ(run->Compiler->StructWorks.Size(), 2u);
	PStruct *n = run->Compiler->StructWorks[0]->Type();
	ASSERT_NE(n, nullptr);
	EXPECT_FALSE(n->IsKindOf(RUNTIME_CLASS(PNativeStruct)));
	// Despite the error, N becomes a plain script struct enclosed by C.
	EXPECT_EQ(run->Compiler->StructWorks[0]->OuterType, ClassOf(*run, "C"));
}

TEST_F(YCCCompilerTest, ReportsPrintTheirOwnFormat)
{
	auto run = YCCCompile("class C {}\n", YCCStep::None);
	YCC_TreeNode *node = run->Compiler->ClassWorks[0]->ClassNode;
	std::vector<std::string> lines;
	{
		YCCMessageSink sink;
		// Each report prints the file and line of the node and bumps its counter once.
		run->Compiler->Warn(node, "careful %d", 1);
		run->Compiler->Error(node, "wrong %s", "x");
		lines = sink.Lines();
	}
	// Lines of message level 2 take the console's default colour, B.
	EXPECT_THAT(lines, ElementsAre("\034B\034Iyscript/test.ys, line 1: careful 1",
	                       "\034B\034Gyscript/test.ys, line 1: wrong x"));
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
}

TEST_F(YCCCompilerTest, FlagsToStringNamesBitsUpTo20)
{
	auto run = YCCCompile("", YCCStep::None);
	// Only bits 0 to 20 have names, lowest first, joined by ", ". 0x201 is bits 0 and 9. 0x140000
	// is bit 18 ("play") and bit 20 ("virtualscope"). Bit 21 and above print nothing.
	const struct
	{
		uint32_t Flags;
		const char *Text;
	} cases[] = {
	    {0, ""},
	    {0x201, "native, readonly"},
	    {0x200000, ""},
	    {0xFFE00000, ""},
	    {0x100000 | 0x40000 | 0x200000, "play, virtualscope"},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(run->Compiler->FlagsToString(c.Flags).GetChars(), c.Text) << std::hex << c.Flags;
}

//===========================================================================
// Class types
//===========================================================================

struct ClassCase
{
	// Each case is compiled through YCCStep::ClassTypes in a freshly restarted type system.
	const char *Script;
	std::vector<std::string> Messages;
	std::vector<std::string> Order;    // ClassWorks afterwards
	std::vector<std::string> Declared; // the classes finished as declared ones
};

TEST_F(YCCCompilerTest, ClassTypeCreationTable)
{
	// A child before its parent still works, and the works are reordered parent first. A dotted
	// parent errors but the class is still declared. An unknown or circular base leaves only an
	// undeclared placeholder. Classes in a cycle go after the others.
	const ClassCase cases[] = {
	    {"class Beta : Alpha {}\nclass Alpha {}\n", {}, {"Alpha", "Beta"}, {"Alpha", "Beta"}},
	    // The root class stands in for a dotted parent.
	    {"class Alpha : Some.Thing {}\n",
	        {Err(1, "Qualified name 'Some.Thing' for base class not supported in 'Alpha'")}, {"Alpha"}, {"Alpha"}},
	    {"class Alpha : Nowhere {}\n", {Err(1, "Class Alpha has unknown base class Nowhere")}, {"Alpha"}, {}},
	    {"class Alpha : Beta {}\nclass Beta : Alpha {}\nclass Gamma {}\n",
	        {Err(1, "Class Alpha has circular inheritance"), Err(2, "Class Beta has circular inheritance")},
	        {"Gamma", "Alpha", "Beta"}, {"Gamma"}},
	    {"class Alpha : Alpha {}\n", {Err(1, "Class Alpha has circular inheritance")}, {"Alpha"}, {}},
	    {"class Alpha {}\nclass Alpha2 : Alpha {}\n", {}, {"Alpha", "Alpha2"}, {"Alpha", "Alpha2"}},
	};
	for (const ClassCase &c : cases)
	{
		// Every case defines Alpha again. Without the restart, the later cases would report that
		// the class name already exists.
		RestartYCCTypeSystem();
		auto run = YCCCompile(c.Script, YCCStep::ClassTypes);
		EXPECT_EQ(run->Messages, c.Messages) << c.Script;
		std::vector<std::string> order, declared;
		for (YCC_ClassWork *work : run->Compiler->ClassWorks)
		{
			// The order is read after the step, so it reflects the parent-first sorting.
			order.push_back(work->NodeName().GetChars());
			// Every class gets a type and a type symbol, even after an error.
			ASSERT_NE(work->ClassType(), nullptr) << c.Script;
			EXPECT_EQ(ClassOf(*run, work->NodeName().GetChars()), work->ClassType()) << c.Script;
			EXPECT_EQ(work->ClassNode->Symbol->NamedType, work->ClassType());
			if (work->ClassType()->DefinedInScript)
				declared.push_back(work->NodeName().GetChars());
		}
		EXPECT_EQ(order, c.Order) << c.Script;
		// Placeholders for bad bases are not declared classes.
		EXPECT_EQ(declared, c.Declared) << c.Script;
	}
}

TEST_F(YCCCompilerTest, ScriptClassesDeriveWithUnknownSize)
{
	// At developer level 4 the creation notices land in run->Printed.
	DeveloperLevel dev(4);
	auto run = YCCCompile("class Beta : Alpha {}\nclass Alpha {}\n", YCCStep::ClassTypes);
	PClass *a = ClassOf(*run, "Alpha");
	PClass *b = ClassOf(*run, "Beta");
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->Parent, a);
	EXPECT_EQ(a->Parent, RUNTIME_CLASS(DObject));
	// Script classes start at ~0u, as their size is not laid out yet.
	EXPECT_EQ(a->Size, ~0u);
	EXPECT_TRUE(a->IsScriptDerived);
	EXPECT_TRUE(a->DefinedInScript);
	EXPECT_NE(run->Printed.find("Created class Alpha with parent Object\n"), std::string::npos) << run->Printed;
	EXPECT_NE(run->Printed.find("Created class Beta with parent Alpha\n"), std::string::npos);
	// The member symbols of B chain to those of A.
	EXPECT_EQ(run->Compiler->ClassWorks[1]->MemberSymbols.ParentTable, &run->Compiler->ClassWorks[0]->MemberSymbols);
}

TEST_F(YCCCompilerTest, NativeClasses)
{
	DeveloperLevel dev(4);
	auto run = YCCCompile("class TestNode native {}\n"
	                      "class Unheard : TestNode native {}\n"
	                      "class Scripted {}\n",
	    YCCStep::ClassTypes);
	// Unheard has no engine class. It is reported but still created, under the native parent it
	// names.
	EXPECT_THAT(run->Messages, ElementsAre(Err(2, "Unknown native class Unheard")));
	EXPECT_EQ(ClassOf(*run, "TestNode"), RUNTIME_CLASS(DTestNode));
	EXPECT_TRUE(RUNTIME_CLASS(DTestNode)->DefinedInScript);
	EXPECT_NE(run->Printed.find("Registered TestNode as native with parent Object\n"), std::string::npos);
	PClass *unheard = ClassOf(*run, "Unheard");
	ASSERT_NE(unheard, nullptr);
	EXPECT_EQ(unheard->Parent, RUNTIME_CLASS(DTestNode));

	// A class that scripts made is no native class.
	auto again = YCCCompile("class Scripted native {}\n", YCCStep::ClassTypes, 2);
	EXPECT_THAT(again->Messages, ElementsAre(Err(1, "Scripted is not a native class")));

	// The parent a native class declares is not compared with the engine's,
	// and a native actor class records the lump that declares it.
	auto actor = YCCCompile("class Actor native {}\n", YCCStep::ClassTypes, 3);
	EXPECT_THAT(actor->Messages, IsEmpty());
	auto *actorClass = dyn_cast<PClassActor>(ClassOf(*actor, "Actor"));
	ASSERT_NE(actorClass, nullptr);
	EXPECT_NE(actorClass->Parent, RUNTIME_CLASS(DObject));
	EXPECT_TRUE(actorClass->DefinedInScript);
	EXPECT_STREQ(actorClass->SourcePath.GetChars(), "yscript/test.ys");
}

TEST_F(YCCCompilerTest, ClassNameTakenAndVersionChecks)
{
	// The first run leaves Alpha in the type system with version 3.0.
	auto first = YCCCompile("class Alpha version(\"3.0\") {}\n", YCCStep::Fields, 1, "3.0");
	EXPECT_EQ(ClassOf(*first, "Alpha")->TypeVersion.Major, 3);
	auto run = YCCCompile("class Alpha {}\nclass Beta : Alpha {}\n", YCCStep::ClassTypes, 2, "2.4");
	// The second run under 2.4 meets the existing Alpha. Beta's parent, Alpha, requires a version
	// above 2.4.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(1, "Class name Alpha already exists"),
	        Err(2, "Parent class Alpha of Beta not accessible to YScript version 2.4.0")));
	// The class stays usable: the tentative class of its name.
	EXPECT_EQ(run->Compiler->ClassWorks[0]->ClassType(), ClassOf(*first, "Alpha"));
	EXPECT_NE(ClassOf(*run, "Beta"), nullptr);
}

TEST_F(YCCCompilerTest, ARefusedCreationIsReportedWithItsOwnText)
{
	// A forward reference left a placeholder under another parent.
	PClass *placeholder = RUNTIME_CLASS(DTestNode)->FindClassTentative(FName("Odd"));
	auto run = YCCCompile("class Odd {}\n", YCCStep::ClassTypes);
	// Odd declares no parent, which conflicts with the placeholder's parent DTestNode.
	EXPECT_THAT(run->Messages, ElementsAre(Err(1, "Odd must inherit from TestNode but doesn't.")));
	EXPECT_EQ(run->Errors, 1);
	// After the refusal the name still resolves to the placeholder.
	EXPECT_EQ(ClassOf(*run, "Odd"), placeholder);
}

TEST_F(YCCCompilerTest, ClassQualifiersAndScope)
{
	// U is ui and P is play, while BothSides asks for both. UnderU tries to switch its ui parent
	// to play and keeps ui. Plain inherits ui from U.
	auto run = YCCCompile("class U ui abstract {}\n"
	                      "class P play {}\n"
	                      "class BothSides ui play {}\n"
	                      "class UnderU : U play {}\n"
	                      "class Plain : U {}\n",
	    YCCStep::ClassTypes);
	EXPECT_THAT(run->Messages, ElementsAre(Err(3, "Class BothSides has incompatible flags"),
	                               Err(4, "Can't change class scope in class UnderU")));
	auto side = [&](const char *name) { return FScopeBarrier::SideFromObjectFlags(ClassOf(*run, name)->ObjFlags); };
	EXPECT_EQ(side("U"), FScopeBarrier::Side_UI);
	EXPECT_TRUE(ClassOf(*run, "U")->ObjFlags & ObjAbstract);
	EXPECT_EQ(side("P"), FScopeBarrier::Side_Play);
	EXPECT_EQ(side("UnderU"), FScopeBarrier::Side_UI);
	EXPECT_EQ(side("Plain"), FScopeBarrier::Side_UI);

	// Below 2.4 every class plays, whatever it says.
	auto old = YCCCompile("class Old {}\n", YCCStep::ClassTypes, 2, "2.3");
	EXPECT_EQ(FScopeBarrier::SideFromObjectFlags(ClassOf(*old, "Old")->ObjFlags), FScopeBarrier::Side_Play);
}

TEST_F(YCCCompilerTest, ClassEnumsAndReplacements)
{
	// Monster replaces Servant, which is declared after it. Lost's missing target gives only a
	// warning. NotActor is not an actor. Dotted names its target with a qualified name.
	auto run = YCCCompile("class Monster : Actor replaces Servant { enum Mood { Calm } }\n"
	                      "class Servant : Actor {}\n"
	                      "class Lost : Actor replaces Nobody {}\n"
	                      "class NotActor replaces Servant {}\n"
	                      "class Dotted : Actor replaces Some.Thing {}\n",
	    YCCStep::ClassTypes);
	EXPECT_THAT(run->Messages,
	    ElementsAre(Warning(3, "Replaced type 'Nobody' not found for Lost"),
	        Err(4, "Only actor classes can replace another class: NotActor"),
	        Err(5, "Qualified name 'Some.Thing' for replaced class not supported in 'Dotted'")));
	auto *monster = dyn_cast<PClassActor>(ClassOf(*run, "Monster"));
	auto *servant = dyn_cast<PClassActor>(ClassOf(*run, "Servant"));
	ASSERT_NE(monster, nullptr);
	ASSERT_NE(servant, nullptr);
	// Replacement links go both ways: Servant points to Monster, and Monster back to Servant.
	EXPECT_EQ(servant->Replacement, monster);
	EXPECT_EQ(servant->Replacee, nullptr);
	EXPECT_EQ(monster->Replacee, servant);
	EXPECT_STREQ(monster->SourcePath.GetChars(), "yscript/test.ys");
	// An enum declared in a class is found in that class's own type symbols.
	auto *mood = dyn_cast<PSymbolType>(monster->TypeSymbols.FindSymbol(FName("Mood"), false));
	ASSERT_NE(mood, nullptr);
	EXPECT_TRUE(mood->NamedType->IsKindOf(RUNTIME_CLASS(PEnum)));
}

//===========================================================================
// Struct types
//===========================================================================

TEST_F(YCCCompilerTest, StructTypesAndTheirScope)
{
	// Clearscope outside a class only warns. ui together with play is an error. A native struct
	// becomes a PNativeStruct that holds its own enum. Structs nested in the ui class Screen
	// default to ui, unless play or clearscope overrides it.
	auto run = YCCCompile("struct Free clearscope {}\n"
	                      "struct Bad ui play {}\n"
	                      "struct Engine native { enum Kind { One } }\n"
	                      "class Screen ui {\n"
	                      " struct Inner {}\n"
	                      " struct Played play {}\n"
	                      " struct Cleared clearscope {}\n"
	                      "}\n",
	    YCCStep::StructTypes);
	EXPECT_THAT(run->Messages, ElementsAre(Warning(1, "Useless 'ClearScope' on struct Free not inside a class"),
	                               Err(2, "Struct Bad has incompatible flags")));
	EXPECT_EQ(run->Warnings, 1);
	PStruct *engine = StructOf(*run, "Engine");
	ASSERT_NE(engine, nullptr);
	EXPECT_TRUE(engine->IsKindOf(RUNTIME_CLASS(PNativeStruct)));
	EXPECT_NE(engine->TypeSymbols.FindSymbol(FName("Kind"), false), nullptr);

	PClass *screen = ClassOf(*run, "Screen");
	ASSERT_NE(screen, nullptr);
	// Nested structs live in the class's own table, not the namespace's.
	EXPECT_EQ(StructOf(*run, "Inner"), nullptr);
	auto sideOf = [&](const char *name) {
		auto *sym = dyn_cast<PSymbolType>(screen->TypeSymbols.FindSymbol(FName(name), false));
		EXPECT_NE(sym, nullptr) << name;
		// A missing symbol yields -1, so the comparison fails instead of dereferencing null.
		return sym == nullptr ? -1 : FScopeBarrier::SideFromObjectFlags(sym->NamedType->ObjFlags);
	};
	EXPECT_EQ(sideOf("Inner"), FScopeBarrier::Side_UI);
	EXPECT_EQ(sideOf("Played"), FScopeBarrier::Side_Play);
	EXPECT_EQ(sideOf("Cleared"), FScopeBarrier::Side_PlainData);

	// Under 2.3 a struct plays regardless of what it declares.
	auto old = YCCCompile("struct S {}\n", YCCStep::StructTypes, 2, "2.3");
	EXPECT_EQ(FScopeBarrier::SideFromObjectFlags(StructOf(*old, "S")->ObjFlags), FScopeBarrier::Side_Play);
}

} // namespace
