// The YSCRIPT driver over lump directories of built archives: version
// headers, includes, the stops after parsing and compiling, the syntax-tree
// dump and the namespaces of the engine's file and of mods.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/i_error.h"
#include "objects/dargs.h"
#include "objects/varflags.h"
#include "resourcefiles/w_wad.h"
#include "scripting/frontends/yscript/ycc_driver.h"
#include "scripting/frontends/yscript/ycc_includes.h"
#include "scripting/vm/thingdef.h"
#include "support/archive_builder.h"
#include "support/command_line.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "scripting/vm/thingdef_compile.h"
#include "support/zip_builder.h"
#include "ycc_compiler_testing.h"

namespace
{

// Fixture that replaces the command line for each test and loads built archives as the lump
// directory; tests drive ParseScripts through Run, which collects what was printed and the message
// of any recoverable error that stopped it.
class YScriptDriverTest : public YCCCompilerTest
{
protected:
	// The base set-up runs first, then the current Args are saved so TearDown can put them back;
	// tests that need "-dumpast" or "-noyscript" replace Args again after this, before calling
	// ParseScripts.
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		SavedArgs = Args;
		Args = NewArgs({"thyrrel"});
	}
	// Args is restored and the lump directory emptied, so the next test's Load starts from no
	// files.
	void TearDown() override
	{
		Args = SavedArgs;
		Wads.DeleteAll();
		YCCCompilerTest::TearDown();
	}

	// The archives become files 0, 1, ... of the lump directory.
	void Load(const std::vector<Bytes> &archives, const char *extension = "pk3")
	{
		// Emptying the directory first means a test that calls Load twice, as the prefix test
		// does, only sees the second set of archives.
		Wads.DeleteAll();
		TArray<FString> files;
		for (size_t i = 0; i < archives.size(); ++i)
		{
			// Files are named by position, e.g. "file1.pk3", and that name appears in each lump's
			// full path such as "file1.pk3:yscript.txt", which the messages and dump file names
			// checked below are built from.
			const std::string name = "file" + std::to_string(i) + "." + extension;
			Dir.Write(name, std::string(archives[i].begin(), archives[i].end()));
			files.Push(FString(Dir.File(name).c_str()));
		}
		// The paths go in vector order, so archive 0 is loaded first and is the one the tests
		// treat as the engine's own file.
		Wads.InitMultipleFiles(files);
	}

	// What the call printed, and the message of the error that stopped it.
	struct Outcome
	{
		std::string Printed;
		std::string Error;
	};
	// The sink is created before the call, so it holds everything the call printed; only
	// CRecoverableError is caught, so any other exception leaves the test. Each collected line
	// gets a trailing newline, which lets expectations match whole messages.
	template<class F>
	Outcome Run(F &&call)
	{
		Outcome out;
		YCCMessageSink sink;
		try
		{
			call();
		}
		catch (const CRecoverableError &err)
		{
			out.Error = err.GetMessage();
		}
		for (const std::string &line : sink.Lines())
			out.Printed += line + "\n";
		return out;
	}

	// Defaults to the root namespace, where the tests expect the first archive's declarations to
	// land.
	static bool Declared(const char *name, PNamespace *ns = Namespaces.RootNamespace)
	{
		return ns->NamespaceSymbols.FindSymbol(FName(name), false) != nullptr;
	}

	TempDir Dir;
	DArgs *SavedArgs = nullptr;
};

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t DriverCount(const std::string &text, const std::string &what)
{
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++n;
	return n;
}

TEST_F(YScriptDriverTest, TheActorLoaderReachesTheScriptsThroughItsHook)
{
	// Checks that the foundation's script-compile hook points at this very ParseScripts.
	EXPECT_EQ(FoundationImports.ScriptCompile.ParseScripts, &ParseScripts);
}

TEST_F(YScriptDriverTest, TheVersionHeaderSetsTheLanguageOrStopsTheStart)
{
	// The body compiles only at the version it was written for: "play" is a
	// scope word from 2.4.0 on and a plain name before.
	struct Case
	{
		const char *header;
		// Picks the body: with this set, "play" follows the class name as a scope; without it,
		// "play" is a field name, which only compiles when the header gives an older version or
		// none.
		bool scopes;       // the file is read at 2.4.0
		const char *error; // part of the stopping message, or null
	};
	const Case cases[] = {
	    {"version \"2.4\"\n", true, nullptr},
	    {"version \"2.4.0\"\n", true, nullptr},
	    {"version \"2.3\"\n", false, nullptr},
	    {"version \"1.0.9\"\n", false, nullptr},
	    {"", false, nullptr},
	    {"// no header\n", false, nullptr},
	    {"version \"2\"\n", false, "Bad version directive"},
	    {"version \"2.4.x\"\n", false, "Bad version directive"},
	    {"version \"2.\"\n", false, "Bad version directive"},
	    {"version \"-1.0\"\n", false, "Bad version directive"},
	    {"version \"2.-4\"\n", false, "Bad version directive"},
	    {"version \"2.65535\"\n", false, "Bad version directive"},
	    {"version \"2.4.4294967296\"\n", false, "Bad version directive"},
	    {"version \"1.2.3.4\"\n", false, "Bad version directive"},
	    {"version \"2.65534\"\n", false, "Version mismatch. 2.65534.0 expected but only 2.4.0 supported"},
	    {"version \"2.5\"\n", false, "Version mismatch. 2.5.0 expected but only 2.4.0 supported"},
	    {"version \"2.4.1\"\n", false, "Version mismatch. 2.4.1 expected but only 2.4.0 supported"},
	    {"version \"3.0\"\n", false, "Version mismatch. 3.0.0 expected but only 2.4.0 supported"},
	};
	int index = 0;
	for (const Case &c : cases)
	{
		// Every case declares a new class name, since the type system is not restarted between
		// cases and a name from an earlier case would pass the Declared check.
		const std::string name = "VersionProbe" + std::to_string(index++);
		const std::string body =
		    c.scopes ? "class " + name + " play {}\n" : "class " + name + " { int play; }\n";
		// Each case is a single wad holding one lump named YSCRIPT.
		Load({WadBuilder().Lump("YSCRIPT", TextBytes(c.header + body)).Build()}, "wad");
		const Outcome out = Run([] { ParseScripts(); });
		// When the header stops the start, the class must not be declared, showing the stop comes
		// before the body is compiled.
		if (c.error != nullptr)
		{
			EXPECT_NE(out.Error.find(c.error), std::string::npos) << c.header << out.Error;
			EXPECT_FALSE(Declared(name.c_str())) << c.header;
		}
		else
		{
			EXPECT_EQ(out.Error, "") << c.header << out.Printed;
			EXPECT_TRUE(Declared(name.c_str())) << c.header;
		}
	}
}

TEST_F(YScriptDriverTest, IncludesAreParsedOnceEachInTheOrderTheyWereMet)
{
	Load({ZipBuilder()
	          .Stored("yscript.txt", TextBytes("version \"2.4\"\n"
	                                            "#include \"yscript/a.txt\"\n"
	                                            "#include \"yscript/b.txt\"\n"
	                                            "#include \"yscript/a.txt\"\n"
	                                            "#include \"yscript/d.txt\"\n"
	                                            "#include \"yscript/D.txt\"\n"
	                                            "class OrderMain {}\n"))
	          .Stored("yscript/a.txt", TextBytes("#include \"yscript/c.txt\"\nclass OrderA {}\n"))
	          .Stored("yscript/b.txt", TextBytes("class OrderB {}\n"))
	          // Read at the including file's version: "play" is a scope.
	          .Stored("yscript/c.txt", TextBytes("class OrderC play {}\n"))
	          .Stored("yscript/d.txt", TextBytes("class OrderD {}\n"))
	          .Build()});
	// Set after Load and before the call, so ParseScripts sees "-dumpast" and writes its dump.
	Args = NewArgs({"thyrrel", "-dumpast"});
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
	// The dump goes to the current folder, so the test moves into its temporary folder and moves
	// back before checking.
	ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
	const Outcome out = Run([] { ParseScripts(); });
	ASSERT_EQ(chdir(saved), 0);

	// d.txt named in two spellings is read twice: its class is declared
	// twice, which the compile reports after the dump is written.
	EXPECT_NE(out.Error.find("errors, 0 warnings while compiling"), std::string::npos) << out.Error << out.Printed;
	// Keeps the last ".ast" entry; only one dump is expected, for the single root lump.
	std::string dumpName;
	for (const std::string &entry : FolderEntries(Dir.Path()))
	{
		if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".ast") == 0)
			dumpName = entry;
	}
	ASSERT_NE(dumpName, "");
	EXPECT_NE(dumpName.find("file0.pk3.yscript.txt.ast"), std::string::npos) << dumpName;
	// Characters that would form a path or be invalid in a file name are replaced, so the dump is
	// one flat file.
	EXPECT_EQ(dumpName.find_first_of(":/\\?|"), std::string::npos) << dumpName;
	const std::string dump = Dir.Read(dumpName);
	const size_t main = dump.find("OrderMain"), a = dump.find("OrderA"), b = dump.find("OrderB"),
	             c = dump.find("OrderC"), d = dump.find("OrderD");
	ASSERT_NE(c, std::string::npos) << dump;
	EXPECT_LT(main, a);
	EXPECT_LT(a, b);
	EXPECT_LT(b, d);
	// The root's includes are all parsed before any include's own includes: main, a, b, d, then c.
	EXPECT_LT(d, c); // a's own include comes after all those the main file listed
	EXPECT_EQ(DriverCount(dump, "OrderA"), 1u);
	EXPECT_EQ(DriverCount(dump, "OrderC"), 1u);
	// Two spellings of d.txt count as two includes, so OrderD appears twice; the repeated
	// "yscript/a.txt" is only parsed once.
	EXPECT_EQ(DriverCount(dump, "OrderD"), 2u);
	// c.txt has no header but was read at the including file's version, so "play" parsed as a
	// scope and the class was still declared.
	EXPECT_TRUE(Declared("OrderC"));
	// The next lump starts with no includes.
	EXPECT_TRUE(Includes.empty());
	EXPECT_TRUE(IncludeLocs.empty());
}

TEST_F(YScriptDriverTest, AMissingIncludeIsCountedAndTheOthersAreStillParsed)
{
	Load({ZipBuilder().Stored("yscript.txt", TextBytes("class CoreOnly {}\n")).Build(),
	    ZipBuilder()
	        .Stored("yscript.txt", TextBytes("\n#include \"yscript/nosuch.txt\"\n#include \"yscript/bad.txt\"\n"))
	        .Stored("yscript/bad.txt", TextBytes("class {\n"))
	        .Build()});
	const Outcome out = Run([] { ParseScripts(); });
	EXPECT_NE(out.Printed.find("\"file1.pk3:yscript.txt\" line 2:\n\034GInclude script lump yscript/nosuch.txt not found\n"),
	    std::string::npos)
	    << out.Printed;
	// The bad include was parsed after the missing one: two errors.
	EXPECT_EQ(out.Error.rfind("2 errors while parsing ", 0), 0u) << out.Error;
	EXPECT_NE(out.Error.find("file1.pk3:yscript.txt"), std::string::npos) << out.Error;
	// The core archive is compiled before the mod's errors stop the start, so its class is still
	// declared.
	EXPECT_TRUE(Declared("CoreOnly"));
}

TEST_F(YScriptDriverTest, AModsLumpOverridingACoreIncludeEndsTheProgram)
{
	Load({ZipBuilder()
	          .Stored("yscript.txt", TextBytes("#include \"yscript/core.txt\"\n"))
	          .Stored("yscript/core.txt", TextBytes("class CoreInc {}\n"))
	          .Build(),
	    ZipBuilder().Stored("yscript/core.txt", TextBytes("class ModInc {}\n")).Build()});
	// The second archive holds a lump with the same full name as the core's include; EXPECT_EXIT
	// runs ParseScripts in a child process and expects exit code 255 with this message on its
	// error output.
	EXPECT_EXIT(ParseScripts(), testing::ExitedWithCode(255), "File .*file1.pk3 is overriding core lump yscript/core.txt.");
}

TEST_F(YScriptDriverTest, AModCompilesIntoANamespaceOfItsOwnAfterTheCore)
{
	Load({ZipBuilder().Stored("yscript.txt", TextBytes("class CoreBase {}\n")).Build(),
	    ZipBuilder().Stored("yscript.txt", TextBytes("class ModDerived : CoreBase {}\n")).Build()});
	// Taken before the call, so exactly one new namespace, at index before, is expected for the
	// mod's lump.
	const unsigned before = Namespaces.NamespaceList.Size();
	const Outcome out = Run([] { ParseScripts(); });
	ASSERT_EQ(out.Error, "") << out.Printed;
	EXPECT_TRUE(Declared("CoreBase"));
	EXPECT_FALSE(Declared("ModDerived"));
	ASSERT_EQ(Namespaces.NamespaceList.Size(), before + 1);
	// The mod derives from CoreBase, so its namespace sees the core's root declarations while its
	// own class stays out of the root.
	EXPECT_TRUE(Declared("ModDerived", Namespaces.NamespaceList[before]));
}

// The engine's own file may give its properties another prefix, which the
// classes of mods then use; a mod's "prefix" is a property like any other.
TEST_F(YScriptDriverTest, OnlyTheEnginesFileChangesThePropertyPrefix)
{
	EnsureActorClasses();
	InitThingdef();
	Load({ZipBuilder()
	          .Stored("yscript.txt", TextBytes("class Actor native {}\n"
	                                            "class CoreMon : Actor {\n"
	                                            "int grit;\n"
	                                            "property prefix: Core;\n"
	                                            "property Grit: grit;\n"
	                                            "default { Core.Grit 4; }\n"
	                                            "}\n"))
	          .Build(),
	    ZipBuilder()
	        .Stored("yscript.txt", TextBytes("class ModMon : CoreMon {\n"
	                                          "int mettle;\n"
	                                          "property Mettle: mettle;\n"
	                                          "default { Core.Grit 6; ModMon.Mettle 2; }\n"
	                                          "}\n"))
	        .Build()});
	const Outcome out = Run([] { ParseScripts(); });
	ASSERT_EQ(out.Error, "") << out.Printed;

	// CoreMon is looked up as a type symbol in the root namespace, then cast to the class it
	// names.
	auto *core = dyn_cast<PClass>(dyn_cast<PSymbolType>(Namespaces.RootNamespace->NamespaceSymbols.FindSymbol(
	                                                       FName("CoreMon"), false))->NamedType);
	ASSERT_NE(core, nullptr);
	// Properties are stored in the class's symbols under "@property@<prefix>.<name>", so the
	// prefix in use shows in the key.
	auto property = [core](const char *name) {
		return dyn_cast<PProperty>(core->TypeSymbols.FindSymbol(FName(name), false));
	};
	ASSERT_NE(property("@property@Core.Grit"), nullptr);
	EXPECT_EQ(property("@property@CoreMon.Grit"), nullptr);
	// The change itself is a property without fields under the new prefix.
	ASSERT_NE(property("@property@Core.prefix"), nullptr);
	EXPECT_EQ(property("@property@Core.prefix")->PropertyFields.Size(), 0u);

	auto *mod = PClass::FindClass(FName("ModMon"));
	ASSERT_NE(mod, nullptr);
	// Reads an int default from the class's default instance at the field's offset; the true
	// argument lets ModMon find grit inherited from CoreMon.
	auto value = [](PClass *cls, const char *field) {
		auto *f = dyn_cast<PField>(cls->TypeSymbols.FindSymbol(FName(field), true));
		return *reinterpret_cast<int *>(cls->DefaultInstance + f->FieldOffset);
	};
	EXPECT_EQ(value(core, "grit"), 4);
	// ModMon's default block sets the inherited field to 6 in its own default instance, while
	// CoreMon keeps 4.
	EXPECT_EQ(value(mod, "grit"), 6);
	EXPECT_EQ(value(mod, "mettle"), 2);

	// In a mod the same declaration names a field, which ModMon lacks.
	RestartYCCTypeSystem();
	EnsureActorClasses();
	InitThingdef();
	Load({ZipBuilder().Stored("yscript.txt", TextBytes("class Actor native {}\n")).Build(),
	    ZipBuilder()
	        .Stored("yscript.txt", TextBytes("class ModMon : Actor {\nint grit;\nproperty prefix: Mod;\n}\n"))
	        .Build()});
	const Outcome modded = Run([] { ParseScripts(); });
	// In a mod, "property prefix: Mod;" is read as a property named prefix over a field Mod, which
	// ModMon does not have, so it is one compile error.
	EXPECT_NE(modded.Printed.find("Variable Mod not found in ModMon"), std::string::npos) << modded.Printed;
	EXPECT_EQ(modded.Error.rfind("1 errors, 0 warnings while compiling ", 0), 0u) << modded.Error;
}

// "vararg" is a keyword from version 1.0 on, so at every version a lump
// can declare: a native taking a list of any length binds and keeps it.
TEST_F(YScriptDriverTest, VarArgIsAKeywordAtEveryDeclaredVersion)
{
	for (const char *header : {"version \"2.4\"\n", "version \"2.3\"\n", "version \"1.0\"\n", ""})
	{
		// Each header starts from a fresh type system, so Actor can be declared natively again on
		// every pass.
		RestartYCCTypeSystem();
		EnsureActorClasses();
		InitThingdef();
		Load({ZipBuilder()
		          .Stored("yscript.txt", TextBytes(std::string(header) +
		                                     "class Actor native {\n"
		                                     "action native vararg State A_Jump(int chance, StateLabel label, ...);\n"
		                                     "}\n"))
		          .Build()});
		const Outcome out = Run([] { ParseScripts(); });
		ASSERT_EQ(out.Error, "") << header << out.Printed;
		PClass *actor = PClass::FindClass(FName("Actor"));
		auto *jump = dyn_cast<PFunction>(actor->TypeSymbols.FindSymbol(FName("A_Jump"), false));
		ASSERT_NE(jump, nullptr) << header;
		EXPECT_NE(jump->VariantList[0].VariantFlags & VFLAG_VarArg, 0u) << header;
		// A non-null implementation means the native was bound to its registered function.
		EXPECT_NE(jump->VariantList[0].Impl, nullptr) << header;
		// Clears the VM pointer of every registered native, so the next pass has to bind A_Jump
		// again rather than pass on a pointer left over from this one.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
	}
}

TEST_F(YScriptDriverTest, NoYScriptCompilesOnlyTheFirstLump)
{
	Load({ZipBuilder().Stored("yscript.txt", TextBytes("class FirstOnly {}\n")).Build(),
	    ZipBuilder().Stored("yscript.txt", TextBytes("class SecondNever {}\n")).Build(),
	    ZipBuilder().Stored("yscript.txt", TextBytes("class ThirdNever {}\n")).Build()});
	Args = NewArgs({"thyrrel", "-noyscript"});
	// With "-noyscript" no mod namespace should be created, so the count must stay the same.
	const unsigned before = Namespaces.NamespaceList.Size();
	const Outcome out = Run([] { ParseScripts(); });
	ASSERT_EQ(out.Error, "") << out.Printed;
	EXPECT_TRUE(Declared("FirstOnly"));
	EXPECT_EQ(Namespaces.NamespaceList.Size(), before);
	// The warning is printed once, though two lumps are skipped.
	EXPECT_EQ(DriverCount(out.Printed, "\034TWARNING! YScript disabled!\n"), 1u) << out.Printed;
}

TEST_F(YScriptDriverTest, ParseErrorsStopBeforeTheCompile)
{
	Load({WadBuilder().Lump("YSCRIPT", TextBytes("class ParsedNot {}\nclass {\nconst X = ;\n")).Build()}, "wad");
	const Outcome out = Run([] { ParseScripts(); });
	EXPECT_NE(out.Error.find("errors while parsing "), std::string::npos) << out.Error;
	EXPECT_EQ(out.Error.find("compiling"), std::string::npos) << out.Error;
	// ParsedNot itself parses, but a parse error anywhere in the lump stops before the compile,
	// which is where classes are declared.
	EXPECT_FALSE(Declared("ParsedNot"));
}

TEST_F(YScriptDriverTest, AnUnwritableDumpIsReportedAndTheCompileGoesOn)
{
	Load({ZipBuilder().Stored("yscript.txt", TextBytes("class DumpedNot {}\n")).Build()});
	Args = NewArgs({"thyrrel", "-dumpast"});
	// A folder in the dump's place: it cannot be opened for writing.
	const std::string dumpName = Wads.GetLumpFullPath(Wads.CheckNumForFullName("yscript.txt")).GetChars();
	// Builds the dump's file name the same way the driver does, e.g. "file0.pk3:yscript.txt"
	// becomes "file0.pk3.yscript.txt.ast".
	std::string fileName = dumpName;
	std::replace_if(fileName.begin(), fileName.end(), [](char ch) { return strchr(":\\/?|", ch) != nullptr; }, '.');
	fileName += ".ast";
	// Writing a file inside that name creates a folder there, so opening the dump for writing
	// fails with "Is a directory".
	Dir.Write(fileName + "/keep", "");
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
	ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
	const Outcome out = Run([] { ParseScripts(); });
	ASSERT_EQ(chdir(saved), 0);
	EXPECT_EQ(out.Error, "");
	EXPECT_NE(out.Printed.find("Could not open " + fileName + ": Is a directory\n"), std::string::npos)
	    << out.Printed;
	// The failed dump only prints a message; the compile still runs and declares the class.
	EXPECT_TRUE(Declared("DumpedNot"));
}

TEST_F(YScriptDriverTest, ErrorsOfEveryCompileStepAreReportedBeforeTheStop)
{
	Load({WadBuilder()
	          .Lump("YSCRIPT", TextBytes("const BadConst = NoSuchName;\nclass StepFields { NoSuchType f; }\n"))
	          .Build()},
	    "wad");
	const Outcome out = Run([] { ParseScripts(); });
	EXPECT_NE(out.Printed.find("line 1:"), std::string::npos) << out.Printed;
	EXPECT_NE(out.Printed.find("line 2:"), std::string::npos) << out.Printed;
	EXPECT_EQ(out.Error.rfind("2 errors, 0 warnings while compiling ", 0), 0u) << out.Error << out.Printed;
}

TEST_F(YScriptDriverTest, WarningsAloneAreSummedUpWithoutStopping)
{
	// "clearscope" on this struct gives a warning but no error at this version.
	Load({WadBuilder().Lump("YSCRIPT", TextBytes("version \"2.4\"\nstruct WarnedOnly clearscope {}\n")).Build()}, "wad");
	// Counts left over from before the scripts do not stop them.
	FScriptPosition::ErrorCounter = 3;
	FScriptPosition::WarnCounter = 4;
	const Outcome out = Run([] { ParseScripts(); });
	EXPECT_EQ(out.Error, "") << out.Printed;
	EXPECT_TRUE(Declared("WarnedOnly"));
	EXPECT_EQ(FScriptPosition::WarnCounter, 1);
	const std::string summary = "\034I1 warnings while compiling " +
	    std::string(Wads.GetLumpFullPath(Wads.CheckNumForName("YSCRIPT")).GetChars());
	const size_t at = out.Printed.find(summary);
	ASSERT_NE(at, std::string::npos) << out.Printed;
	// The summary is the last thing printed.
	EXPECT_EQ(out.Printed.substr(at + summary.size()), "\n") << out.Printed;
}

TEST_F(YCCCompilerTest, CompileRunsEveryStepAndReturnsTheErrorCount)
{
	// YCCStep::None leaves every step to the explicit Compile call below.
	auto run = YCCCompile("const BadConst = NoSuchName;\n"
	                      "struct StepStruct { int a; }\n"
	                      "class StepClass { StepStruct s; NoSuchType f; }\n",
	    YCCStep::None);
	int errors = 0;
	{
		// The sink lives only for the compile, so its messages are collected and then dropped
		// before the checks.
		YCCMessageSink sink;
		errors = run->Compiler->Compile();
	}
	// The failed constant and the unknown field type each count once, and the count returned
	// matches the global error counter.
	EXPECT_EQ(errors, 2);
	EXPECT_EQ(errors, FScriptPosition::ErrorCounter);
	PClass *cls = ClassOf(*run, "StepClass");
	ASSERT_NE(cls, nullptr);
	// Fields are laid out after the failed constant, with the struct type.
	ASSERT_EQ(run->Compiler->ClassWorks.Size(), 1u);
	EXPECT_NE(run->Compiler->ClassWorks[0]->Type()->TypeSymbols.FindSymbol(FName("s"), false), nullptr);
	EXPECT_NE(StructOf(*run, "StepStruct"), nullptr);
}

} // namespace
