// Loading compiled script modules: formats, directory, chunks, strings,
// map variables and arrays, libraries and linking, and damaged modules.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "core/name.h"
#include "support/developer_level.h"
#include "support/print_capture.h"

namespace
{

using Bytes = AcsAssembler::Bytes;
using Header = AcsAssembler::Header;

// Adds nothing to ACSTest; it only gives these tests a fixture name of their own.
class ACSModuleTest : public ACSTest
{
};

//===========================================================================
// Header and format
//===========================================================================

TEST_F(ACSModuleTest, HeaderDecidesTheFormat)
{
	// Eight bytes of code put a basic header's directory at 24 when the
	// chunks hide behind it.
	auto withCode = [](Header header) {
		AcsAssembler a(header);
		a.Int(0).Int(0);
		return a.Build();
	};
	// A basic module cut to 31 bytes must be refused with the same message as a bad marker.
	Bytes shortModule = AcsAssembler(Header::Basic).Build();
	shortModule.resize(31);
	Bytes badMark = AcsAssembler(Header::Basic).Build();
	// Only the fourth byte changes, so the first three still match and the refusal comes from that
	// byte alone.
	badMark[3] = 'X';
	Bytes notAcs = AcsAssembler(Header::Basic).Build();
	notAcs[0] = 'B';
	// The marker at D - 4 with D = 23 is not looked at.
	Bytes basic23 = AcsAssembler(Header::Basic).Build();
	// The directory word at byte 4 becomes 23, the enhanced marker fills bytes 19 to 22, and the
	// zero words at 23 and 27 are an empty script count and an empty string count; the module must
	// still load as basic, format 0.
	basic23.resize(40);
	AcsAssembler::SetU32(basic23, 4, 23);
	memcpy(&basic23[19], "ACSe", 4);
	AcsAssembler::SetU32(basic23, 23, 0);
	AcsAssembler::SetU32(basic23, 27, 0);

	// format pairs with ModuleFormat as the cases use it: 0 for basic, 1 for the ACSE forms, 2 for
	// the ACSe forms.
	struct Case
	{
		const char *what;
		Bytes module;
		int format; // -1: invalid
	} cases[] = {
	    {"31 bytes", shortModule, -1},
	    {"fourth byte X", badMark, -1},
	    {"no ACS", notAcs, -1},
	    {"basic", withCode(Header::Basic), 0},
	    {"ACSE", withCode(Header::Enhanced), 1},
	    {"ACSe", withCode(Header::Compact), 2},
	    {"ACSE behind basic", withCode(Header::BasicEnhanced), 1},
	    {"ACSe behind basic, D = 24", withCode(Header::BasicCompact), 2},
	    {"marker below D = 24", basic23, 0},
	};
	for (const Case &c : cases)
	{
		// A fresh capture per case keeps one module's message from being counted against the next.
		FPrintCapture print;
		FBehavior *module = LoadBehavior(c.module);
		if (c.format < 0)
		{
			EXPECT_EQ(module, nullptr) << c.what;
			EXPECT_EQ(print.Text(), "\034GBEHAVIOR: invalid ACS module\n") << c.what;
			EXPECT_EQ(FBehavior::StaticModules.Size(), 0u) << c.what;
		}
		else
		{
			ASSERT_NE(module, nullptr) << c.what;
			EXPECT_EQ(module->ModuleFormat, c.format) << c.what;
			// A module loaded from a reader rather than a lump is named BEHAVIOR.
			EXPECT_STREQ(module->ModuleName, "BEHAVIOR") << c.what;
		}
		// Needed between cases: a later load from a reader would otherwise hand back the module
		// already loaded, as the sharing test shows.
		FBehavior::StaticUnloadModules();
	}
}

TEST_F(ACSModuleTest, HiddenEnhancedModuleUsesShortEntriesAndEndsItsDataAtTheTrailer)
{
	// The script entry goes into the compact form; type 1 and three arguments must come back
	// intact.
	AcsAssembler a(Header::BasicCompact);
	a.Label("s").Int(0).Int(0).Script(7, 1, 3, "s");
	const Bytes bytes = a.Build();
	FBehavior *module = LoadBehavior(bytes);
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(module->ModuleFormat, 2);
	// DataSize equals the word at byte 4 less eight, so the module's data stops where the trailing
	// basic directory begins.
	EXPECT_EQ(module->DataSize, int(GetLittle32(bytes, 4) - 8));
	ASSERT_EQ(module->ScriptCount, 1);
	EXPECT_EQ(module->ScriptDirectory[0].Number, 7);
	EXPECT_EQ(module->ScriptDirectory[0].Type, 1);
	EXPECT_EQ(module->ScriptDirectory[0].ArgCount, 3);
	// Code starts right after the eight-byte header, so label s sits at 8.
	EXPECT_EQ(module->ScriptDirectory[0].Address, 8u);
}

TEST_F(ACSModuleTest, FreshModuleIsUnusable)
{
	FBehavior module;
	// A default-built module carries format 3, the same mark the mismatched-import cases leave on
	// a module that IsGood rejects.
	EXPECT_EQ(module.ModuleFormat, 3);
	EXPECT_FALSE(module.IsGood());
}

TEST_F(ACSModuleTest, InvalidLibraryIsNamedByItsLump)
{
	Bytes bad = AcsAssembler(Header::Basic).Build();
	bad[3] = 'Q';
	// Loaded through StaticLoadModule with a lump number, the message names the lump instead of
	// BEHAVIOR.
	LoadArchive({{"BADLIB", bad}});
	FPrintCapture print;
	EXPECT_EQ(FBehavior::StaticLoadModule(Wads.CheckNumForName("BADLIB", NAMESPACE_ACS)), nullptr);
	EXPECT_EQ(print.Text(), "\034GBADLIB: invalid ACS module\n");
}

TEST_F(ACSModuleTest, LoadModuleWithoutReaderOrLumpGivesNullAndReaderModulesAreShared)
{
	// Lump -1 with no reader gives nothing to read, so no module is made.
	EXPECT_EQ(FBehavior::StaticLoadModule(-1, nullptr, 0), nullptr);
	FBehavior *first = LoadBehavior(AcsAssembler(Header::Enhanced).Script(1).Build());
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->SourceLump, -1);
	// Both modules come from a reader with SourceLump -1, so the second load returns the first
	// module and the count stays at one.
	EXPECT_EQ(LoadBehavior(AcsAssembler(Header::Enhanced).Script(2).Build()), first);
	EXPECT_EQ(FBehavior::StaticModules.Size(), 1u);
}

TEST_F(ACSModuleTest, LoadedMessageAtDeveloperLevelThree)
{
	DeveloperLevel developer(3);
	// Basic modules have no function table, so only the enhanced pass adds a function to the
	// count.
	for (Header header : {Header::Basic, Header::Enhanced})
	{
		AcsAssembler a(header);
		a.Label("c").Int(0).Script(1, 0, 0, "c").Script(2, 0, 0, "c");
		if (header == Header::Enhanced)
			a.Function({"f", 0, 0, false, 0, "c", {}});
		FPrintCapture print;
		ASSERT_NE(LoadBehavior(a.Build()), nullptr);
		EXPECT_EQ(print.Text(), header == Header::Basic ? "Loaded 2 scripts, 0 functions\n"
		                                                : "Loaded 2 scripts, 1 functions\n");
		FBehavior::StaticUnloadModules();
	}
}

//===========================================================================
// Basic directory and strings
//===========================================================================

TEST_F(ACSModuleTest, BasicDirectoryAndStringTable)
{
	AcsAssembler a(Header::Basic);
	// Script 5 is listed before script 1, yet entry 0 ends up as script 1: the directory is sorted
	// by number on load.
	a.Label("c").Int(0).Script(5, 2, 4, "c").Script(1, 0, 0, "c");
	a.String("plain").String("two\\nlines");
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	ASSERT_EQ(module->ScriptCount, 2);
	const ScriptPtr *five = module->FindScript(5);
	ASSERT_NE(five, nullptr);
	EXPECT_EQ(five->Type, 2);
	EXPECT_EQ(five->ArgCount, 4);
	// A basic script has no count of its own and gets 20 locals.
	EXPECT_EQ(five->VarCount, 20);
	EXPECT_EQ(five->Flags, 0);
	EXPECT_EQ(five->ProfileData.TotalInstr, 0u);
	// Min starts at the largest 32-bit value and Max at 0, so the first recorded run sets both.
	EXPECT_EQ(five->ProfileData.MinInstrPerRun, 0xFFFFFFFFu);
	EXPECT_EQ(five->ProfileData.MaxInstrPerRun, 0u);
	EXPECT_EQ(module->ScriptDirectory[0].Number, 1);
	// The table lies right behind the directory.
	EXPECT_EQ(module->StringTableOffset, 12 + 4 + 12 * 2);
	EXPECT_STREQ(module->LookupString(0), "plain");
	// The stored text holds a backslash followed by n; lookup returns it as a real newline, so
	// escapes are resolved at load.
	EXPECT_STREQ(module->LookupString(1), "two\nlines");
	// Index 2 is past the two strings and yields null, not text.
	EXPECT_EQ(module->LookupString(2), nullptr);
	EXPECT_EQ(module->FindScript(3), nullptr);
	// A basic module has no chunks: FirstChunk points at the end of the data and FindChunk finds
	// nothing.
	EXPECT_EQ(module->FirstChunk, module->Data.get() + module->DataSize);
	EXPECT_EQ(module->FindChunk(MAKE_ID('S', 'P', 'T', 'R')), nullptr);
}

TEST_F(ACSModuleTest, BasicDuplicatesAreReportedAndTheOpenOneComesFirst)
{
	AcsAssembler a(Header::Basic);
	a.Label("one").Int(1).Label("two").Int(2);
	// Both entries are number 5; FindScript must return the type 0 entry at label two, address 12,
	// although it is listed second, and a duplicate warning is printed.
	a.Script(5, 1, 0, "one").Script(5, 0, 0, "two");
	FPrintCapture print;
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(print.Text(), "\034Iscript 5 appears more than once.\n");
	const ScriptPtr *found = module->FindScript(5);
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->Type, 0);
	EXPECT_EQ(found->Address, 12u);
}

TEST_F(ACSModuleTest, FindScriptStepsBackOneEntryOnly)
{
	AcsAssembler a(Header::Enhanced);
	a.Label("c").Int(0);
	for (int i = 0; i < 4; i++)
		a.Script(5, 1, i, "c");
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	// The search meets entry 2 first and steps back to entry 1.
	EXPECT_EQ(module->FindScript(5), &module->ScriptDirectory[1]);
}

//===========================================================================
// Chunks
//===========================================================================

TEST_F(ACSModuleTest, ChunkWalkFindsFirstAndNext)
{
	AcsAssembler a(Header::Enhanced);
	// ZZZZ chunks sit between other ids, each with a distinct first payload byte, so the walk
	// order reads from chunk[8], past the four-byte id and four-byte length.
	a.Raw("ZZZZ", {1}).Raw("AAAA", {2, 3}).Raw("ZZZZ", {4}).Raw("BBBB", {}).Raw("ZZZZ", {5, 6, 7});
	const Bytes bytes = a.Build();
	FBehavior *module = LoadBehavior(bytes);
	ASSERT_NE(module, nullptr);
	const uint32_t id = MAKE_ID('Z', 'Z', 'Z', 'Z');
	std::vector<int> firstBytes;
	for (const uint8_t *chunk = module->FindChunk(id); chunk != nullptr; chunk = module->NextChunk(chunk))
		firstBytes.push_back(chunk[8]);
	EXPECT_EQ(firstBytes, (std::vector<int>{1, 4, 5}));
	EXPECT_EQ(module->FindChunk(MAKE_ID('A', 'A', 'A', 'A')), module->Data.get() + a.ChunkOffset("AAAA"));
	EXPECT_EQ(module->FindChunk(MAKE_ID('C', 'C', 'C', 'C')), nullptr);
	// BBBB has no later BBBB, so NextChunk gives null although a ZZZZ follows: it only looks for
	// the same id.
	EXPECT_EQ(module->NextChunk(module->FindChunk(MAKE_ID('B', 'B', 'B', 'B'))), nullptr);
}

TEST_F(ACSModuleTest, EnhancedScriptChunks)
{
	AcsAssembler a(Header::Enhanced);
	a.Label("a").Int(0).Label("b").Int(0);
	AcsAssembler::ScriptDef first;
	first.Number = 3;
	first.Type = 4;
	first.Args = 0x102; // the low byte counts
	first.Code = "b";
	first.Flags = 1;
	first.VarCount = 7;
	first.LocalArrays = {4, 6};
	a.Script(first);
	AcsAssembler::ScriptDef negative;
	negative.Number = -2; // sign-extended from 16 bits; no name for it
	negative.Code = "a";
	a.Script(negative);
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	ASSERT_EQ(module->ScriptCount, 2);
	// Script -2 sorts ahead of 3 and becomes entry 0.
	EXPECT_EQ(module->ScriptDirectory[0].Number, -2);
	const ScriptPtr *three = module->FindScript(3);
	ASSERT_NE(three, nullptr);
	EXPECT_EQ(three->Type, 4);
	EXPECT_EQ(three->ArgCount, 2);
	EXPECT_EQ(three->Address, 12u);
	EXPECT_EQ(three->Flags, 1);
	// The arrays follow the seven plain locals.
	ASSERT_EQ(three->LocalArrays.Count, 2u);
	EXPECT_EQ(three->LocalArrays.Info[0].Offset, 7u);
	EXPECT_EQ(three->LocalArrays.Info[0].Size, 4u);
	// The second array starts at 7 + 4 = 11, and the total becomes 7 + 4 + 6 = 17 locals.
	EXPECT_EQ(three->LocalArrays.Info[1].Offset, 11u);
	EXPECT_EQ(three->VarCount, 17);
	// The -2 script gets no count from any chunk and keeps the default of 20.
	EXPECT_EQ(module->ScriptDirectory[0].VarCount, 20);
}

TEST_F(ACSModuleTest, ShortScriptArrayChunksAreIgnoredAndCountsKeepSixteenBits)
{
	AcsAssembler a(Header::Enhanced);
	a.Script(1).Script(2);
	a.Raw("SARY", {1, 0, 9, 9}); // 5 bytes or fewer: ignored
	Bytes big = {2, 0};
	AcsAssembler::PutU32(big, 0xFFF0);
	AcsAssembler::PutU32(big, 0x20);
	// The second SARY chunk names script 2 in its first two bytes, with arrays of 0xFFF0 and 0x20
	// elements: 20 + 0xFFF0 + 0x20 = 0x10030, whose low 16 bits leave 0x30, or 48 locals.
	a.Raw("SARY", big);
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(module->FindScript(1)->LocalArrays.Count, 0u);
	EXPECT_EQ(module->FindScript(1)->VarCount, 20);
	// 20 + 0xFFF0 + 0x20 kept in 16 bits.
	EXPECT_EQ(module->FindScript(2)->VarCount, uint16_t(20 + 0xFFF0 + 0x20));
}

TEST_F(ACSModuleTest, FunctionsAndTheirLocalArrays)
{
	AcsAssembler a(Header::Enhanced);
	a.Label("f").Int(0);
	a.Function({"first", 2, 3, true, 0, "f", {5, 1}});
	a.Function({"second", 1, 0, false, 0, "f", {}});
	a.Raw("FARY", {9, 0, 1, 0, 0, 0}); // index past the functions
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	ASSERT_EQ(module->FunctionCount, 2);
	const ModuleFunction &f = module->Functions[0];
	EXPECT_EQ(f.ArgCount, 2);
	EXPECT_EQ(f.HasReturnValue, 1);
	EXPECT_EQ(f.ImportNum, 0);
	EXPECT_EQ(f.Address, 8u);
	ASSERT_EQ(f.LocalArrays.Count, 2u);
	EXPECT_EQ(f.LocalArrays.Info[0].Offset, 5u); // locals + arguments
	EXPECT_EQ(f.LocalArrays.Info[1].Offset, 10u);
	// Two arguments and three locals put the first array at 5 and the second at 5 + 5 = 10; the
	// end offset 11 counts the arguments, so LocalCount is 11 - 2 = 3 + 5 + 1 = 9.
	EXPECT_EQ(f.LocalCount, 11u - 2u);
	EXPECT_EQ(module->Functions[1].LocalCount, 0u);
	EXPECT_EQ(module->FunctionProfiles[1].MinInstrPerRun, 0xFFFFFFFFu);
	FBehavior *owner = nullptr;
	// owner reports the module holding the code; for a function of its own that is the module
	// itself.
	EXPECT_EQ(module->GetFunction(1, owner), &module->Functions[1]);
	EXPECT_EQ(owner, module);
	EXPECT_EQ(module->GetFunction(2, owner), nullptr);
	EXPECT_EQ(module->GetFunction(-1, owner), nullptr);
	// Name lookup ignores case, so SECOND finds function 1.
	EXPECT_EQ(module->FindFunctionName("SECOND"), 1);
	EXPECT_EQ(module->FindFunctionName("third"), -1);
	// A null chunk gives -1 without a search.
	EXPECT_EQ(module->FindStringInChunk(nullptr, "first"), -1);
}

TEST_F(ACSModuleTest, JumpTargets)
{
	AcsAssembler a(Header::Enhanced);
	a.Int(0).Label("x").Int(0).Label("y");
	// Labels x and y sit at 12 and 16 after ints at 8 and 12; JumpTargets keeps the listed order,
	// y then x.
	a.JumpTarget("y").JumpTarget("x");
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	ASSERT_EQ(module->JumpTargets.Size(), 2u);
	EXPECT_EQ(module->JumpTargets[0], 16u);
	EXPECT_EQ(module->JumpTargets[1], 12u);
}

TEST_F(ACSModuleTest, NamedScriptTakesTheNegatedIndexOfItsName)
{
	AcsAssembler a(Header::Enhanced);
	// Negative numbers pick the SNAM names in order; after loading each such script is numbered
	// minus the FName index of its name.
	a.Script(-1).Script(-2).Script(4);
	a.ScriptName("intro").ScriptName("es\\x41caped");
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	const int intro = -FName("intro").GetIndex();
	// The escape in the stored name is resolved on load, so the FName is made from the unescaped
	// text.
	const int escaped = -FName("esAcaped").GetIndex();
	EXPECT_NE(module->FindScript(intro), nullptr);
	EXPECT_NE(module->FindScript(escaped), nullptr);
	EXPECT_NE(module->FindScript(4), nullptr);
	EXPECT_STREQ(FName(-module->FindScript(intro)->Number).GetChars(), "intro");
	// The directory is sorted by the new numbers, whatever the order of the declarations.
	for (int i = 0; i + 1 < module->ScriptCount; i++)
		EXPECT_LT(module->ScriptDirectory[i].Number, module->ScriptDirectory[i + 1].Number);
}

//===========================================================================
// Scrambled strings
//===========================================================================

TEST_F(ACSModuleTest, ScrambledStringWithAHandWrittenKey)
{
	// One string at payload offset 8: 8 * 207 = 1656, low byte 0x78, and
	// from the third byte on j / 2 adds 1.
	Bytes payload;
	AcsAssembler::PutU32(payload, 0);
	AcsAssembler::PutU32(payload, 1);
	// The two words fill payload bytes 0 to 7, so these four bytes start at offset 8, where the
	// final word, 8, points the one string.
	payload.insert(payload.end(), {0x41 ^ 0x78, 0x42 ^ 0x78, 0x00 ^ 0x79, 0});
	AcsAssembler::PutU32(payload, 8);
	AcsAssembler a(Header::Enhanced);
	a.Raw("STRE", payload);
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	EXPECT_STREQ(module->LookupString(0), "AB");
	// Loading unscrambles the strings, and the chunk's id then reads STRL instead of STRE.
	EXPECT_EQ(module->FindChunk(MAKE_ID('S', 'T', 'R', 'E')), nullptr);
	EXPECT_NE(module->FindChunk(MAKE_ID('S', 'T', 'R', 'L')), nullptr);
}

TEST_F(ACSModuleTest, ScrambledStringsRoundTrip)
{
	const std::vector<std::string> texts = {"", "hello", "a somewhat longer text, with \\\"quotes\\\"", "z"};
	AcsAssembler a(Header::Enhanced);
	for (const std::string &text : texts)
		a.String(text);
	// Scrambled writes the table in its scrambled form, so each string, escapes included, must
	// survive scrambling and unscrambling.
	a.Scrambled();
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	EXPECT_STREQ(module->LookupString(0), "");
	EXPECT_STREQ(module->LookupString(1), "hello");
	EXPECT_STREQ(module->LookupString(2), "a somewhat longer text, with \"quotes\"");
	EXPECT_STREQ(module->LookupString(3), "z");
	EXPECT_EQ(module->LookupString(4), nullptr);
}

//===========================================================================
// Map variables and arrays
//===========================================================================

TEST_F(ACSModuleTest, MapVariablesAndArrays)
{
	AcsAssembler a(Header::Enhanced);
	a.MapVarInit(2, {10, 11}).MapVarInit(126, {7, 8, 9}); // 128 and on are dropped
	a.Array(5, 4).Array(6, 2);
	// Array 5 has four elements, so only 1 to 4 are kept and 5 and 6 are dropped.
	a.ArrayInit(5, {1, 2, 3, 4, 5, 6}); // more values than elements
	a.ArrayInit(6, {9});
	a.ImportArray(7, 3, "elsewhere");
	FBehavior *module = LoadBehavior(a.Build());
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(module->MapVarStorage[2], 10);
	EXPECT_EQ(module->MapVarStorage[3], 11);
	EXPECT_EQ(module->MapVarStorage[126], 7);
	EXPECT_EQ(module->MapVarStorage[127], 8);
	EXPECT_EQ(module->MapVarStorage[0], 0);
	for (int i = 0; i < NUM_MAPVARS; i++)
		EXPECT_EQ(module->MapVarSlots[i], &module->MapVarStorage[i]);
	// The map variable named by each array's number holds the array's index: 0 for the first own
	// array, 1 for the second.
	EXPECT_EQ(module->MapVarStorage[5], 0);
	EXPECT_EQ(module->MapVarStorage[6], 1);
	ASSERT_EQ(module->OwnArrayCount, 2);
	// Two own arrays plus the unresolved import of 7 make three table entries.
	EXPECT_EQ(module->ArrayTableCount, 3);
	EXPECT_EQ(module->OwnArrays[0].ArraySize, 4u);
	EXPECT_EQ(module->GetArrayVal(0, 3), 4);
	EXPECT_EQ(module->GetArrayVal(1, 0), 9);
	EXPECT_EQ(module->GetArrayVal(1, 1), 0);

	struct Access
	{
		int array, index;
		int read;
	} reads[] = {{0, -1, 0}, {0, 4, 0}, {2, 0, 0}, {3, 0, 0}, {-1, 0, 0}, {0, 0, 1}};
	// An index below zero or at the size, the unresolved import, an index past the table and -1
	// all read 0; only element 0 of array 0 holds data.
	for (const Access &r : reads)
		EXPECT_EQ(module->GetArrayVal(r.array, r.index), r.read) << r.array << "," << r.index;
	module->SetArrayVal(0, 4, 77);
	// Writes out of range or into the unresolved import are ignored; the loop afterwards proves no
	// 77 reached array 0.
	module->SetArrayVal(0, -1, 77);
	module->SetArrayVal(2, 0, 77); // unresolved import
	module->SetArrayVal(1, 1, 55);
	EXPECT_EQ(module->GetArrayVal(1, 1), 55);
	for (int i = 0; i < 4; i++)
		EXPECT_NE(module->GetArrayVal(0, i), 77);
}

TEST_F(ACSModuleTest, LocalArraysBoundTheirIndexes)
{
	ACSLocalArrays arrays;
	arrays.Count = 2;
	arrays.Info = std::make_unique<LocalArrayInfo[]>(2);
	// The first value is the element count and the second the start, as the reads show: array 0
	// has three elements from memory[1], so index 2 lands in memory[3].
	arrays.Info[0] = {3, 1};
	arrays.Info[1] = {4, 6}; // its end lies past the locals
	int32_t memory[8] = {};
	ACSLocalVariables locals{memory, 8};
	arrays.Set(locals, 0, 2, 42);
	EXPECT_EQ(memory[3], 42);
	EXPECT_EQ(arrays.Get(locals, 0, 2), 42);
	// Index 3 equals the size, -1 is below zero, and array 2 does not exist; each reads 0.
	EXPECT_EQ(arrays.Get(locals, 0, 3), 0);
	EXPECT_EQ(arrays.Get(locals, 0, -1), 0);
	EXPECT_EQ(arrays.Get(locals, 2, 0), 0);
	arrays.Set(locals, 0, 3, 1);
	arrays.Set(locals, 5, 0, 1);
	// The refused writes leave memory alone; memory[4] is where index 3 would have landed.
	EXPECT_EQ(memory[4], 0);
	// Array 1 starts at 6, so index 1 is memory[7], the last of the eight locals, and still reads.
	EXPECT_EQ(arrays.Get(locals, 1, 1), 0);
	try
	{
		// Index 2 is within array 1's four elements but is memory[8], past the locals, so the
		// locals check throws.
		arrays.Get(locals, 1, 2);
		FAIL() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Out of bounds access to local variables in ACS VM");
	}
	EXPECT_THROW(arrays.Set(locals, 1, 3, 5), CRecoverableError);
}

TEST_F(ACSModuleTest, LibraryStringsBecomePoolStringsButTheFirstModuleKeepsIndexes)
{
	// Both loads use the same bytes, so any difference comes from which module is loaded first.
	auto build = [] {
		AcsAssembler a(Header::Enhanced);
		a.String("zero").String("one").String("two");
		// Entries for 128 and 0xFFFFFFFF lie outside the map variables and must not stop the load.
		a.MapVarInit(0, {1, 2}).MapVarString(0).MapVarString(128).MapVarString(0xFFFFFFFF);
		a.ArrayString(0xFFFFFFFF).ArrayTags(128, {1}).ArrayTags(0xFFFFFFFF, {2});
		a.Array(10, 3).ArrayInit(10, {2, 0, 1}).ArrayString(10);
		a.Array(11, 3).ArrayInit(11, {1, 5, 2}).ArrayTags(11, {1, 2, 0});
		return a.Build();
	};
	FBehavior *first = LoadBehavior(build());
	ASSERT_NE(first, nullptr);
	LoadArchive({{"STRLIB", build()}});
	FBehavior *library = FBehavior::StaticLoadModule(Wads.CheckNumForName("STRLIB", NAMESPACE_ACS));
	ASSERT_NE(library, nullptr);
	// The first library gets base 1 << 20; the next one loaded gets 2 << 20, as the recursive test
	// shows.
	EXPECT_EQ(library->LibraryBase, 1 << 20);
	EXPECT_STREQ(library->ModuleName, "STRLIB");

	// The first module keeps raw indexes: variable 0 is still 1, not a pool string.
	EXPECT_EQ(first->MapVarStorage[0], 1);
	EXPECT_EQ(first->GetArrayVal(0, 0), 2);
	EXPECT_EQ(first->GetArrayVal(1, 1), 5);

	EXPECT_EQ(PoolText(library->MapVarStorage[0]), "one");
	// Variable 1 is not marked as a string, so its 2 stays a number.
	EXPECT_EQ(library->MapVarStorage[1], 2); // not listed
	EXPECT_EQ(PoolText(library->GetArrayVal(0, 0)), "two");
	EXPECT_EQ(PoolText(library->GetArrayVal(0, 1)), "zero");
	EXPECT_EQ(PoolText(library->GetArrayVal(1, 0)), "one");
	// Element 1 carries tag 2 and has the library base ORed in, 5 | (1 << 20); element 2, tag 0,
	// keeps its 2.
	EXPECT_EQ(library->GetArrayVal(1, 1), 5 | (1 << 20));
	EXPECT_EQ(library->GetArrayVal(1, 2), 2);
}

//===========================================================================
// Libraries and linking
//===========================================================================

// A library with two functions, an exported variable and an exported
// array.
Bytes MathLibrary(int addArgs = 2, uint32_t tableSize = 4)
{
	AcsAssembler a(Header::Enhanced);
	a.Int(0).Label("add").Int(0).Label("neg").Int(0);
	// Moving addArgs or tableSize away from 2 and 4 produces the mismatches tested below.
	a.Function({"Add", addArgs, 1, true, 0, "add", {}});
	a.Function({"Negate", 1, 5, false, 0, "neg", {}});
	a.Export("score").Export("table");
	// Exported score is map variable 0, starting at 33; table is array 1 holding 4, 3, 2, 1.
	a.MapVarInit(0, {33});
	a.Array(1, tableSize).ArrayInit(1, {4, 3, 2, 1});
	return a.Build();
}

AcsAssembler MathUser()
{
	// Functions with an empty code label are imports, resolved from MATHLIB by name.
	AcsAssembler a(Header::Enhanced);
	a.Label("own").Int(0);
	a.Function({"local", 0, 0, false, 0, "own", {}});
	a.Function({"negate", 1, 0, false, 0, "", {}});
	a.Function({"add", 2, 0, false, 0, "", {}});
	// SCORE still binds to the exported score, so import names match without regard to case.
	a.ImportVar(3, "SCORE");
	// The imported table is placed at map variable 9 and expected to have 4 elements.
	a.ImportArray(9, 4, "table");
	a.Library("MATHLIB");
	return a;
}

TEST_F(ACSModuleTest, LinkingFunctionsVariablesAndArrays)
{
	LoadArchive({{"MATHLIB", MathLibrary()}});
	FBehavior *user = LoadBehavior(MathUser().Build());
	ASSERT_NE(user, nullptr);
	ASSERT_EQ(FBehavior::StaticModules.Size(), 2u);
	FBehavior *library = FBehavior::StaticModules[1];
	ASSERT_EQ(user->Imports.Size(), 1u);
	EXPECT_EQ(user->Imports[0], library);

	const ModuleFunction &negate = user->Functions[1];
	// After linking, locals and the return flag come from the library: Negate's 5 locals, and a
	// return value for Add although the user declared none.
	EXPECT_EQ(negate.Address, 1u);
	EXPECT_EQ(negate.ImportNum, 1);
	EXPECT_EQ(negate.LocalCount, 5u);
	EXPECT_EQ(negate.HasReturnValue, 0);
	EXPECT_EQ(user->Functions[2].HasReturnValue, 1);
	FBehavior *owner = nullptr;
	// GetFunction follows the import and reports the library as owner.
	EXPECT_EQ(user->GetFunction(2, owner), &library->Functions[0]);
	EXPECT_EQ(owner, library);

	EXPECT_EQ(user->MapVarSlots[3], &library->MapVarStorage[0]);
	EXPECT_EQ(*user->MapVarSlots[3], 33);
	EXPECT_EQ(user->MapVarStorage[9], 0); // own count 0 + import 0
	// The user's array 0 is the library's table, so reads and writes reach the library's storage.
	EXPECT_EQ(user->GetArrayVal(0, 1), 3);
	user->SetArrayVal(0, 1, 30);
	EXPECT_EQ(library->GetArrayVal(0, 1), 30);
	EXPECT_EQ(library->FindMapArray("TABLE"), 0);
	EXPECT_EQ(library->FindMapArray("nothing"), -1);
	EXPECT_EQ(library->FindMapVarName("score"), 0);
	EXPECT_TRUE(FBehavior::StaticCheckAllGood());
}

TEST_F(ACSModuleTest, MismatchedImportsMakeTheModuleUnusable)
{
	struct Case
	{
		const char *what;
		Bytes library;
		std::string message;
	} cases[] = {
	    {"arguments", MathLibrary(3, 4), "\034IFunction add in MATHLIB has 3 arguments. BEHAVIOR expects it to have 2.\n"},
	    {"elements", MathLibrary(2, 6),
	        "\034IThe array table in MATHLIB has 6 elements, but BEHAVIOR expects it to only have 4.\n"},
	};
	for (const Case &c : cases)
	{
		// Each case replaces MATHLIB; the user's load still returns a module, but one marked
		// format 3 that IsGood and StaticCheckAllGood reject.
		LoadArchive({{"MATHLIB", c.library}});
		FPrintCapture print;
		FBehavior *user = LoadBehavior(MathUser().Build());
		ASSERT_NE(user, nullptr) << c.what;
		EXPECT_EQ(user->ModuleFormat, 3) << c.what;
		EXPECT_FALSE(user->IsGood()) << c.what;
		EXPECT_FALSE(FBehavior::StaticCheckAllGood()) << c.what;
		EXPECT_EQ(print.Text(), c.message) << c.what;
		FBehavior::StaticUnloadModules();
	}
}

TEST_F(ACSModuleTest, UnresolvedFunctionsAreNamedByIsGood)
{
	// Without a library the two imports stay unresolved; a module without
	// names calls them by number.
	AcsAssembler named = MathUser();
	AcsAssembler unnamed(Header::Enhanced);
	unnamed.Label("own").Int(0);
	// A function without a name can only be reported by position, as Function 1.
	unnamed.Function({"", 0, 0, false, 0, "own", {}});
	unnamed.Function({"", 1, 0, false, 0, "", {}});
	struct Case
	{
		Bytes module;
		std::string message;
	} cases[] = {
	    {named.Build(), "\034GCould not find ACS library MATHLIB.\n"
	                    "\034GCould not find ACS function negate for use in BEHAVIOR.\n"
	                    "\034GCould not find ACS function add for use in BEHAVIOR.\n"},
	    {unnamed.Build(), "\034GCould not find ACS function Function 1 for use in BEHAVIOR.\n"},
	};
	// An empty archive: no MATHLIB lump exists for the named module to find.
	LoadArchive({});
	for (const Case &c : cases)
	{
		FPrintCapture print;
		FBehavior *module = LoadBehavior(c.module);
		ASSERT_NE(module, nullptr);
		EXPECT_FALSE(FBehavior::StaticCheckAllGood());
		EXPECT_EQ(print.Text(), c.message);
		FBehavior::StaticUnloadModules();
	}
}

TEST_F(ACSModuleTest, LibrariesLoadRecursivelyAreReusedAndSkippedWhenBad)
{
	AcsAssembler inner(Header::Enhanced);
	inner.Label("f").Int(0).Function({"deep", 0, 0, false, 0, "f", {}});
	AcsAssembler outer(Header::Enhanced);
	// OUTER names INNER, an empty name and BROKEN; the empty name passes silently, while BROKEN
	// prints an invalid-module message and is left out.
	outer.Library("INNER").Library("").Library("BROKEN");
	Bytes broken = AcsAssembler(Header::Basic).Build();
	broken[3] = 7;
	LoadArchive({{"INNER", inner.Build()}, {"OUTER", outer.Build()}, {"BROKEN", broken}});

	AcsAssembler user(Header::Enhanced);
	user.Function({"deep", 0, 0, false, 0, "", {}});
	// INNER is already loaded through OUTER and is reused, so three modules exist in all.
	user.Library("OUTER").Library("INNER");
	FPrintCapture print;
	FBehavior *module = LoadBehavior(user.Build());
	ASSERT_NE(module, nullptr);
	EXPECT_EQ(print.Text(), "\034GBROKEN: invalid ACS module\n");
	ASSERT_EQ(FBehavior::StaticModules.Size(), 3u);
	EXPECT_STREQ(FBehavior::StaticModules[1]->ModuleName, "OUTER");
	EXPECT_STREQ(FBehavior::StaticModules[2]->ModuleName, "INNER");
	// Bases follow load order: OUTER, first, gets 1 << 20, INNER 2 << 20.
	EXPECT_EQ(FBehavior::StaticModules[2]->LibraryBase, 2 << 20);
	ASSERT_EQ(module->Imports.Size(), 2u);
	EXPECT_EQ(module->Imports[1], FBehavior::StaticModules[2]);
	// BROKEN and the empty name add no import, leaving OUTER one.
	ASSERT_EQ(FBehavior::StaticModules[1]->Imports.Size(), 1u);
	// Found in the second library, as the first has no such function.
	EXPECT_EQ(module->Functions[0].ImportNum, 2);
	EXPECT_TRUE(FBehavior::StaticCheckAllGood());
	FBehavior *owner = nullptr;
	EXPECT_NE(module->GetFunction(0, owner), nullptr);
	EXPECT_EQ(owner, FBehavior::StaticModules[2]);
}

TEST_F(ACSModuleTest, LaterLibraryRebindsAVariableAndAFunctionStaysWithTheFirst)
{
	AcsAssembler one(Header::Enhanced), two(Header::Enhanced);
	for (AcsAssembler *lib : {&one, &two})
	{
		lib->Int(0).Label("f").Int(0);
		// Both libraries define shared and export v.
		lib->Function({"shared", 0, 0, false, 0, "f", {}});
		lib->Export("v");
	}
	AcsAssembler user(Header::Enhanced);
	user.Function({"shared", 0, 0, false, 0, "", {}});
	user.ImportVar(0, "v");
	user.Library("ONE").Library("TWO");
	LoadArchive({{"ONE", one.Build()}, {"TWO", two.Build()}});
	FBehavior *module = LoadBehavior(user.Build());
	ASSERT_NE(module, nullptr);
	// ImportNum 1 is ONE: a function binds to the first library with that name.
	EXPECT_EQ(module->Functions[0].ImportNum, 1);
	// The variable binds to the last library listed, so slot 0 points into TWO.
	EXPECT_EQ(module->MapVarSlots[0], &FBehavior::StaticModules[2]->MapVarStorage[0]);
}

TEST_F(ACSModuleTest, ImportedVariableNumberAbove127IsAnError)
{
	AcsAssembler lib(Header::Enhanced);
	lib.Export("v");
	AcsAssembler user(Header::Enhanced);
	// 128 is one past the last map variable; the load throws instead of returning a module.
	user.ImportVar(128, "v").Library("VLIB");
	LoadArchive({{"VLIB", lib.Build()}});
	try
	{
		LoadBehavior(user.Build());
		FAIL() << "no error";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Out of bounds memory access in ACS VM");
	}
}

TEST_F(ACSModuleTest, DefaultModulesFromEveryLoadacsLump)
{
	AcsAssembler good(Header::Enhanced);
	good.Script(1);
	Bytes bad = AcsAssembler(Header::Basic).Build();
	bad[3] = 1;
	// Both LOADACS lumps are read; goodb matches in any case, a missing name and a bad module
	// print and are skipped, and GOODA named twice loads once.
	LoadArchive({{"GOODA", good.Build()}, {"GOODB", good.Build()}, {"BADLIB", bad}},
	    {{"LOADACS", "GOODA missing BADLIB\nGOODA"}, {"LOADACS", "goodb"}});
	FPrintCapture print;
	FBehavior::StaticLoadDefaultModules();
	EXPECT_EQ(print.Text(), "\034GCould not find autoloaded ACS library missing\n"
	                        "\034GBADLIB: invalid ACS module\n");
	ASSERT_EQ(FBehavior::StaticModules.Size(), 2u);
	EXPECT_STREQ(FBehavior::StaticModules[0]->ModuleName, "GOODA");
	EXPECT_STREQ(FBehavior::StaticModules[1]->ModuleName, "GOODB");
	// StaticGetModule indexes StaticModules and gives null past the end.
	EXPECT_EQ(FBehavior::StaticGetModule(1), FBehavior::StaticModules[1]);
	EXPECT_EQ(FBehavior::StaticGetModule(2), nullptr);
	FBehavior::StaticUnloadModules();
	EXPECT_EQ(FBehavior::StaticModules.Size(), 0u);
}

TEST_F(ACSModuleTest, StaticFindScriptTakesTheFirstModule)
{
	AcsAssembler lib(Header::Enhanced);
	// The library's script 8 is type 1; the user's script 8 is type 3.
	lib.Script(8, 1).Script(9, 2);
	LoadArchive({{"SLIB", lib.Build()}});
	AcsAssembler user(Header::Enhanced);
	user.Script(8, 3).Library("SLIB");
	FBehavior *module = LoadBehavior(user.Build());
	ASSERT_NE(module, nullptr);
	FBehavior *owner = nullptr;
	// The user, loaded first, wins for 8; 9 exists only in the library.
	const ScriptPtr *eight = FBehavior::StaticFindScript(8, owner);
	ASSERT_NE(eight, nullptr);
	EXPECT_EQ(owner, module);
	EXPECT_EQ(eight->Type, 3);
	const ScriptPtr *nine = FBehavior::StaticFindScript(9, owner);
	ASSERT_NE(nine, nullptr);
	EXPECT_EQ(owner, FBehavior::StaticModules[1]);
	EXPECT_EQ(FBehavior::StaticFindScript(10, owner), nullptr);
}

//===========================================================================
// Damaged modules
//===========================================================================

Bytes U32s(std::initializer_list<uint32_t> values)
{
	// Writes one four-byte word per value, in order.
	Bytes bytes;
	for (uint32_t value : values)
		AcsAssembler::PutU32(bytes, value);
	return bytes;
}

Bytes Concat(Bytes a, const Bytes &b)
{
	// a is taken by value, so the caller's bytes stay as they were.
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

TEST_F(ACSModuleTest, DamagedModulesAreReadInsideTheirData)
{
	Bytes dirPastEnd = AcsAssembler(Header::Basic).Script(1).Build();
	AcsAssembler::SetU32(dirPastEnd, 8, 0x10000000); // directory count
	Bytes dirOffsetPastEnd = AcsAssembler(Header::Basic).Build();
	// The directory offset 0xFFFFFFF0 lies far past the module's data.
	AcsAssembler::SetU32(dirOffsetPastEnd, 4, 0xFFFFFFF0);
	// With no code or scripts the directory starts at 8: byte 8 is the script count, 12 the string
	// count and 16 the first string's offset.
	Bytes stringsPastEnd = AcsAssembler(Header::Basic).String("x").Build();
	AcsAssembler::SetU32(stringsPastEnd, 12, 0x40000000); // string count
	Bytes stringOffsetPastEnd = AcsAssembler(Header::Basic).String("x").Build();
	AcsAssembler::SetU32(stringOffsetPastEnd, 16, 0x7FFFFFFF);
	// The last string loses its terminator.
	Bytes unterminated = AcsAssembler(Header::Basic).String("twenty characters..!").Build();
	unterminated.pop_back();

	struct Case
	{
		const char *what;
		Bytes module;
		bool loads;
		// check runs only on modules that loaded; cases expected to fail leave it null.
		std::function<void(FBehavior *)> check;
	} cases[] = {
	    {"directory count past the end", dirPastEnd, false, nullptr},
	    {"directory offset past the end", dirOffsetPastEnd, false, nullptr},
	    {"string count past the end", stringsPastEnd, false, nullptr},
	    {"string offset past the end", stringOffsetPastEnd, true,
	        [](FBehavior *m) { EXPECT_EQ(m->LookupString(0), nullptr); }},
	    {"string without terminator at the end", unterminated, true,
	        [](FBehavior *m) { EXPECT_STREQ(m->LookupString(0), "twenty characters..!"); }},
	    {"chunk length past the end", AcsAssembler(Header::Enhanced).Script(1).RawWithLength("STRL", 1000, {1}).Build(),
	        true, [](FBehavior *m) { EXPECT_EQ(m->FindChunk(MAKE_ID('S', 'T', 'R', 'L')), nullptr); }},
	    {"chunk length 0xFFFFFFF8", AcsAssembler(Header::Enhanced).Script(1).Patch(12, U32s({0xFFFFFFF8})).Build(), true,
	        [](FBehavior *m) { EXPECT_EQ(m->ScriptCount, 0); }},
	    {"first chunk past the end", AcsAssembler(Header::Enhanced).Patch(4, U32s({0xFFFFFFFF})).Build(), true,
	        [](FBehavior *m) { EXPECT_EQ(m->ScriptCount, 0); }},
	    {"enhanced string count and offset past the chunk",
	        AcsAssembler(Header::Enhanced).Raw("STRL", U32s({0, 0x10000000, 0, 0x7FFFFFF0})).Build(), true,
	        [](FBehavior *m) {
		        EXPECT_EQ(m->LookupString(0), nullptr);
		        EXPECT_EQ(m->LookupString(1), nullptr);
	        }},
	    {"scrambled string without a zero",
	        AcsAssembler(Header::Enhanced).Raw("STRE", Concat(U32s({0, 1, 0, 16}), Bytes{0x10, 0x20, 0x30})).Build(),
	        true, [](FBehavior *m) { EXPECT_NE(m->LookupString(0), nullptr); }},
	    {"name index past the names",
	        AcsAssembler(Header::Enhanced).Script(-5).ScriptName("only").Build(), true,
	        [](FBehavior *m) { EXPECT_NE(m->FindScript(-5), nullptr); }},
	    {"name count past the chunk",
	        AcsAssembler(Header::Enhanced).Script(-1).Raw("SNAM", U32s({0x20000000, 8, 0x41414141})).Build(), true,
	        [](FBehavior *m) {
		        // The one offset that fits names an unterminated "AAAA".
		        EXPECT_NE(m->FindScript(-FName("AAAA").GetIndex()), nullptr);
	        }},
	    {"function names past the chunk",
	        AcsAssembler(Header::Enhanced)
	            .Function({"", 0, 0, false, 0, "", {}})
	            .Raw("FNAM", U32s({0x7FFFFFFF, 0xFFFFFF00}))
	            .Build(),
	        true, [](FBehavior *m) { EXPECT_EQ(m->FindFunctionName("x"), -1); }},
	    {"export names past the chunk",
	        AcsAssembler(Header::Enhanced).Raw("MEXP", U32s({3, 4})).Build(), true,
	        [](FBehavior *m) { EXPECT_EQ(m->FindMapVarName(""), -1); }},
	    {"map variable numbers 128 and 0xFFFFFFFF",
	        AcsAssembler(Header::Enhanced)
	            .MapVarInit(128, {1})
	            .MapVarInit(0xFFFFFFFF, {1, 2})
	            .Array(128, 2)
	            .Array(0xFFFFFFFF, 2)
	            .ArrayInit(128, {5})
	            .Build(),
	        true,
	        [](FBehavior *m) {
		        // Entries numbered 128 and 0xFFFFFFFF are dropped and no slot is written, yet both
		        // arrays still count as own arrays.
		        EXPECT_EQ(m->OwnArrayCount, 2);
		        for (int i = 0; i < NUM_MAPVARS; i++)
			        EXPECT_EQ(m->MapVarStorage[i], 0);
	        }},
	    {"array counts of 0x40000000",
	        AcsAssembler(Header::Enhanced).Array(0, 0x40000000).Array(1, 0x40000000).Build(), false, nullptr},
	    {"arrays just inside the limit", AcsAssembler(Header::Enhanced).Array(0, 1 << 23).Array(1, 1 << 23).Build(),
	        true, [](FBehavior *m) { EXPECT_EQ(m->OwnArrays[1].ArraySize, 1u << 23); }},
	    {"import count past the chunk",
	        AcsAssembler(Header::Enhanced).Raw("AIMP", U32s({0xFFFFFFFF, 1, 2})).Build(), true,
	        [](FBehavior *m) { EXPECT_EQ(m->ArrayTableCount, 1); }},
	    {"function import 9 without libraries",
	        AcsAssembler(Header::Enhanced).Function({"f", 0, 0, false, 9, "", {}}).Build(), true,
	        [](FBehavior *m) {
		        FBehavior *owner = nullptr;
		        EXPECT_EQ(m->GetFunction(0, owner), nullptr);
	        }},
	    {"function importing itself", AcsAssembler(Header::Enhanced).Function({"f", 0, 0, false, 1, "", {}}).Build(),
	        true, [](FBehavior *m) {
		        // Pushing the module into its own Imports makes import 1 point back at it;
		        // GetFunction still returns null.
		        m->Imports.Push(m);
		        FBehavior *owner = nullptr;
		        EXPECT_EQ(m->GetFunction(0, owner), nullptr);
	        }},
	};
	for (const Case &c : cases)
	{
		FPrintCapture print;
		FBehavior *module = LoadBehavior(c.module);
		// Two arrays of 1 << 23 elements load, while two of 0x40000000 are refused outright.
		EXPECT_EQ(module != nullptr, c.loads) << c.what;
		if (module != nullptr && c.check)
			c.check(module);
		// Only refused modules have their message checked; loaded ones may print anything.
		if (!c.loads)
		{
			EXPECT_EQ(print.Text(), "\034GBEHAVIOR: invalid ACS module\n") << c.what;
		}
		FBehavior::StaticUnloadModules();
	}
}

TEST_F(ACSModuleTest, UnterminatedImportNamesEndAtTheirChunk)
{
	AcsAssembler lib(Header::Enhanced);
	lib.Export("ab");
	// Variable 4 is named ab with no terminator, so the name must end at the chunk's end, two
	// bytes later.
	Bytes mimp = U32s({4});
	mimp.insert(mimp.end(), {'a', 'b'});
	AcsAssembler user(Header::Enhanced);
	user.Raw("MIMP", mimp);
	// LOAD names NLIB with no terminator either.
	Bytes load = {'N', 'L', 'I', 'B'};
	user.Raw("LOAD", load);
	LoadArchive({{"NLIB", lib.Build()}});
	FBehavior *module = LoadBehavior(user.Build());
	ASSERT_NE(module, nullptr);
	ASSERT_EQ(module->Imports.Size(), 1u);
	// Variable 4 points at the library's variable 0, the exported ab.
	EXPECT_EQ(module->MapVarSlots[4], &module->Imports[0]->MapVarStorage[0]);
}

TEST_F(ACSModuleTest, LibraryNamingItselfIsNoEndlessLoad)
{
	AcsAssembler self(Header::Enhanced);
	// SELF declares a function with no code and names itself as its library.
	self.Function({"f", 0, 0, false, 0, "", {}}).Library("SELF");
	LoadArchive({{"SELF", self.Build()}});
	FPrintCapture print;
	FBehavior *module = FBehavior::StaticLoadModule(Wads.CheckNumForName("SELF", NAMESPACE_ACS));
	ASSERT_NE(module, nullptr);
	// The module is not loaded a second time; it becomes its own import.
	EXPECT_EQ(FBehavior::StaticModules.Size(), 1u);
	ASSERT_EQ(module->Imports.Size(), 1u);
	EXPECT_EQ(module->Imports[0], module);
	EXPECT_FALSE(module->IsGood());
	FBehavior *owner = nullptr;
	// With the module as its own import, GetFunction returns its own entry and reports it as
	// owner.
	EXPECT_EQ(module->GetFunction(0, owner), &module->Functions[0]);
}

} // namespace
