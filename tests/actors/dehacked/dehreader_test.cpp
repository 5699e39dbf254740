// The patch reader: lines, headers, the section loop, includes and where
// patch texts come from.

#include "dehacked_testing.h"

#include "core/cmdlib.h"
#include "program/d_main.h"

namespace
{

// Exercises the DeHackEd patch reader through the shared DehackedTest fixture. ReadLines drives
// ReadPatchLine directly over a private copy of a text. Most tests load the small support lump
// with LoadSmall, run a whole patch with Apply, and then inspect the global deh block and the
// captured output. Later tests cover includes, loading by disk path or by lump name, DEHACKED
// lumps chosen by source, archive members chosen by the dehload setting, and DehStrtol's
// saturation.
class DehReaderTest : public DehackedTest
{
};

// Runs the line reader over one text.
std::vector<std::tuple<int, std::string, std::string>> ReadLines(const std::string &text)
{
	// The reader works only on the globals PatchText, PatchLength and PatchCursor, so they are set
	// here, with a NUL written one byte past the counted length.
	PatchLength = int(text.size());
	PatchText = new char[text.size() + 1];
	memcpy(PatchText, text.data(), text.size());
	PatchText[text.size()] = '\0';
	PatchCursor = PatchText;
	std::vector<std::tuple<int, std::string, std::string>> lines;
	int kind;
	// ReadPatchLine returns 0 when there is nothing more to read. Any other value is the line's
	// kind, and LineKey and LineValue then hold its parts.
	while ((kind = ReadPatchLine()) != 0)
		lines.emplace_back(kind, LineKey, LineValue);
	// The buffer is freed and both pointers are nulled so that no later reader starts from a
	// dangling cursor.
	delete[] PatchText;
	PatchText = PatchCursor = nullptr;
	return lines;
}

TEST_F(DehReaderTest, LineKinds)
{
	using Lines = std::vector<std::tuple<int, std::string, std::string>>;
	struct Case
	{
		std::string Text;
		Lines Expected;
	};
	// Kind 1 is a key = value line and kind 2 a header-like line whose first word becomes the key.
	// A # starts a comment only in the first column; indented, it becomes a kind 2 key. Blank
	// lines are skipped, and a final line without a newline is still read. Values lose leading
	// blanks but keep trailing blanks and a carriage return. A line with an empty value or an
	// empty key ends reading, so no later line is returned.
	const Case cases[] = {
		{"#x\n", {}},
		{"  #x\n", {{2, "#x", ""}}},
		{"Hit points = 5\n", {{1, "Hit points", "5"}}},
		{"Hit points =   5  \n", {{1, "Hit points", "5  "}}},
		{"Thing 3 (Imp)\n", {{2, "Thing", "3 (Imp)"}}},
		{"Key\x90\xA0 = v\n", {{1, "Key", "v"}}},
		{"\n   \n\t\nA = 1", {{1, "A", "1"}}},
		{"A = 1\nBits =\nB = 2\n", {{1, "A", "1"}}},
		{"= 3\nB = 2\n", {}},
		{"[STRINGS]\nX = y\r\n", {{2, "[STRINGS]", ""}, {1, "X", "y\r"}}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ReadLines(c.Text), c.Expected) << c.Text;
}

TEST_F(DehReaderTest, Headers)
{
	LoadSmall();
	struct Case
	{
		std::string Text;
		bool Applied;
		std::string Message;
		int Format;
		int Version;
	};
	// By these cases v2.2 is refused and v2.3 accepted. Version 16 maps to index 0, 20 to 1, 17 to
	// 2, 19 to 3 and 21 to 4, while 18 warns and falls back to 3. Exactly one word must come
	// before "version", in any case, and the key must be "version" itself. A header with no
	// section after it counts as not a patch.
	const Case cases[] = {
		{"Patch File for DeHackEd v2.2\nYelk version = 19\nPatch format = 6\n", false,
		    "\"test.deh\" is an old and unsupported DeHackEd patch\n", -1, -1},
		{"Patch File for DeHackEd v", false, "is an old and unsupported", -1, -1},
		{"Patch File for DeHackEd v2.3\nYelk version = 19\nPatch format = 6\nMisc 0\n", true, "Patch installed", 6, 3},
		{"Patch File for DeHackEd v3.0\nYelk version = 21\nPatch format = 5\nMisc 0\n", true, "Patch installed", 5, 4},
		{"Patch File for DeHackEd v3.0\nYelk version = 21\nPatch format = 5\n", false, "is not a DeHackEd patch file", -1, -1},
		{"Patch File for DeHackEd v3.0\nYelk version = 16\nPatch format = 6\nMisc 0\n", true, "", 6, 0},
		{"Patch File for DeHackEd v3.0\nYelk version = 17\nPatch format = 6\nMisc 0\n", true, "", 6, 2},
		{"Patch File for DeHackEd v3.0\nYelk version = 20\nPatch format = 6\nMisc 0\n", true, "", 6, 1},
		{"Patch File for DeHackEd v3.0\nYelk version = 18\nPatch format = 6\nMisc 0\n", true,
		    "Patch created with unknown YELK version.\nAssuming version 1.9.\n", 6, 3},
		{"Patch File for DeHackEd v3.0\nYelk version = 19\nPatch format = 4\nMisc 0\n", true,
		    "DeHackEd patch version is 4.\nUnexpected results may occur.\n", 4, 3},
		{"Patch File for DeHackEd v3.0\nYelk version = 19\n", false, "\"test.deh\" is not a DeHackEd patch file\n", -1, -1},
		// Patches name their own game in the version key.
		{"Patch File for DeHackEd v3.0\nQuorvan version = 19\nPatch format = 6\nMisc 0\n", true, "Patch installed", 6, 3},
		{"Patch File for DeHackEd v3.0\nquorvan  VERSION = 21\nPatch format = 6\nMisc 0\n", true, "Patch installed", 6, 4},
		{"Patch File for DeHackEd v3.0\nQuorvan version = 18\nPatch format = 6\nMisc 0\n", true,
		    "Patch created with unknown YELK version.\nAssuming version 1.9.\n", 6, 3},
		{"Patch File for DeHackEd v3.0\nPatch format = 6\nMisc 0\n", false, "\"test.deh\" is not a DeHackEd patch file\n", -1, -1},
		{"Patch File for DeHackEd v3.0\nversion = 19\nPatch format = 6\nMisc 0\n", false, "is not a DeHackEd patch file", -1, -1},
		{"Patch File for DeHackEd v3.0\nNew game version = 19\nPatch format = 6\nMisc 0\n", false, "is not a DeHackEd patch file", -1, -1},
		{"Patch File for DeHackEd v3.0\nQuorvan versions = 19\nPatch format = 6\nMisc 0\n", false, "is not a DeHackEd patch file", -1, -1},
		{"Patch File for DeHackEd v3.0\nMisc 0\n", false, "is not a DeHackEd patch file", -1, -1},
		{"Patch File for DeHackEd v3.0", false, "is not a DeHackEd patch file", -1, -1},
		{"patch file for dehacked v3.0\nMisc\n", true, "Patch installed", 6, 3},
	};
	for (const Case &c : cases)
	{
		// Starting from the opposite of the expected result proves that Apply actually writes the
		// flag.
		bool applied = !c.Applied;
		std::string out = Apply(c.Text, &applied);
		EXPECT_EQ(applied, c.Applied) << c.Text;
		EXPECT_TRUE(Has(out, c.Message)) << c.Text << "\n" << out;
		if (c.Applied)
		{
			EXPECT_EQ(PatchFormat, c.Format) << c.Text;
			EXPECT_EQ(GameVersionIndex, c.Version) << c.Text;
		}
		// Whether or not the patch applied, the reader must have released its text and its source
		// name.
		EXPECT_EQ(PatchText, nullptr);
		EXPECT_EQ(PatchSourceName, nullptr);
	}
}

TEST_F(DehReaderTest, NulBytesAreBlanksInDehackedButEndBex)
{
	LoadSmall();
	std::string body = "Misc 0\nInitial Health = 120\n";
	body += '\0';
	body += "\nMisc 0\nInitial Bullets = 70\n";
	// In a DeHackEd patch the NUL reads as a blank, so both Misc sections apply and set 120 and
	// 70.
	Apply(Deh(body));
	EXPECT_EQ(deh.StartHealth, 120);
	EXPECT_EQ(deh.StartBullets, 70);

	ResetDehackedState();
	// In a BEX text the NUL ends the patch, so StartBullets keeps its default of 50.
	Apply(Bex(body));
	EXPECT_EQ(deh.StartHealth, 120);
	EXPECT_EQ(deh.StartBullets, 50);
}

TEST_F(DehReaderTest, BexWithoutSignatureSkipsLeadingKeys)
{
	LoadSmall();
	// Developer level 2 lets the "Assuming .bex" notice print.
	DeveloperLevel level(2);
	std::string out = Apply("Initial Health = 120\nMisc 0\nInitial Bullets = 70\n");
	EXPECT_TRUE(Has(out, "Patch does not have DeHackEd signature. Assuming .bex\n")) << out;
	// The key that comes before any section is skipped, so health stays at 100 while the Misc
	// section after it sets bullets to 70.
	EXPECT_EQ(deh.StartHealth, 100);
	EXPECT_EQ(deh.StartBullets, 70);
}

TEST_F(DehReaderTest, SectionLoop)
{
	LoadSmall();
	// The indented "#Misc" is read as a header and starts an unknown chunk whose bullets key is
	// dropped. "miSC" still matches Misc. [pars] refuses Max Armor, which therefore keeps its
	// default of 200.
	std::string out = Apply(Bex("Misc 0\nInitial Health = 120\n  #Misc\nInitial Bullets = 1\n"
	                            "miSC 0\nMax Health = 150\nBogus 3\nA = 1\n[pars]\nMax Armor = 3\nMisc 0\n"
	                            "Initial Bullets = 71\n"));
	EXPECT_EQ(deh.StartHealth, 120);
	EXPECT_TRUE(Has(out, "Unknown chunk #Misc encountered. Skipping.\n")) << out;
	EXPECT_TRUE(Has(out, "Unknown chunk Bogus encountered. Skipping.\n")) << out;
	EXPECT_EQ(deh.MaxHealth, 150);
	EXPECT_TRUE(Has(out, "Unknown key in [PARS] section: Max Armor\n")) << out;
	EXPECT_EQ(deh.MaxArmor, 200);
	// The skipped chunk's key never applied; the last Misc did.
	EXPECT_EQ(deh.StartBullets, 71);
}

TEST_F(DehReaderTest, KeyOutOfContextEndsThePatch)
{
	LoadSmall();
	// The Cheat section owns its keys; [PARS] stops at a foreign section
	// line, and the include directive returns the line after it.
	std::string out = Apply(Bex("include\nInitial Health = 120\nMisc 0\nInitial Bullets = 70\n"));
	EXPECT_TRUE(Has(out, "Include directive is missing filename\n")) << out;
	EXPECT_TRUE(Has(out, "Key Initial Health encountered out of context\n")) << out;
	EXPECT_TRUE(Has(out, "Patch installed\n")) << out;
	// The out-of-context key ends the patch before its Misc section runs, so health and bullets
	// stay at 100 and 50, yet the patch is still reported as installed.
	EXPECT_EQ(deh.StartHealth, 100);
	EXPECT_EQ(deh.StartBullets, 50);
}

TEST_F(DehReaderTest, BatchRunPrintsNeitherStartNorEnd)
{
	LoadSmall();
	// batchrun is cleared before the checks so that later tests print as usual. The patch still
	// applies even though neither the start message nor the end message appears.
	batchrun = true;
	std::string out = Apply(Bex("Misc 0\nInitial Health = 120\n"));
	batchrun = false;
	EXPECT_FALSE(Has(out, "Adding dehacked patch")) << out;
	EXPECT_FALSE(Has(out, "Patch installed")) << out;
	EXPECT_EQ(deh.StartHealth, 120);
}

TEST_F(DehReaderTest, WithoutSupportDataNothingIsApplied)
{
	LoadFiles("");
	bool applied = true;
	std::string out = Apply(Bex("Misc 0\nInitial Health = 120\n"), &applied);
	// When the support data cannot be read, the patch is refused and health keeps its default of
	// 100.
	EXPECT_FALSE(applied);
	EXPECT_TRUE(Has(out, "Could not load DEH support data\n")) << out;
	EXPECT_EQ(deh.StartHealth, 100);
	// Even after a failed load, the support reference count must drop back to 0.
	EXPECT_EQ(DehSupportRefs, 0);
}

TEST_F(DehReaderTest, IncludesRelativeToTheIncluder)
{
	LoadSmall();
	// Level 4 makes the include notices visible.
	DeveloperLevel level(4);
	// Two files are named inner.bex. The one beside outer.bex sets bullets to 71 and the one at
	// the root would set 5, so the 71 checked below shows that includes resolve next to the
	// including file.
	Dir.Write("patches/inner.bex", "Misc 0\nInitial Bullets = 71\nText 4 3\nhelloyes\n");
	Dir.Write("inner.bex", "Misc 0\nInitial Bullets = 5\n");
	// The notext word makes the included patch skip its Text chunk. After the include returns, the
	// outer patch continues with its own last Misc section, which sets max health to 160.
	Dir.Write("patches/outer.bex", "Misc 0\nInitial Health = 121\ninclude notext \"inner.bex\" tail\n"
	                               "Misc 0\nMax Health = 160\n");
	testing::internal::CaptureStdout();
	int applied = D_LoadDehFile(Dir.File("patches/outer.bex").c_str());
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(applied, 1);
	EXPECT_EQ(deh.StartHealth, 121);
	EXPECT_EQ(deh.StartBullets, 71);
	EXPECT_EQ(deh.MaxHealth, 160);
	EXPECT_TRUE(Has(out, "Including inner.bex\n")) << out;
	EXPECT_TRUE(Has(out, "Skipping text chunk in included patch.\n")) << out;
	EXPECT_TRUE(Has(out, "Done with include\n")) << out;
	// Once the outer patch is done, both include flags are cleared and the support reference is
	// dropped.
	EXPECT_FALSE(IncludeActive);
	EXPECT_FALSE(IncludeNoText);
	EXPECT_EQ(DehSupportRefs, 0);
}

TEST_F(DehReaderTest, IncludesDoNotNest)
{
	LoadSmall();
	Dir.Write("second.bex", "Misc 0\nMax Armor = 7\n");
	// first.bex tries to include second.bex and is refused, so second's Max Armor never lands and
	// stays 200. The Misc sections of first and of the outer patch both still apply.
	Dir.Write("first.bex", "include " + Dir.File("second.bex") + "\nMisc 0\nInitial Bullets = 72\n");
	std::string out = Apply(Bex("include " + Dir.File("first.bex") + "\nMisc 0\nInitial Health = 122\n"));
	EXPECT_TRUE(Has(out, "Sorry, can't nest includes\n")) << out;
	EXPECT_EQ(deh.MaxArmor, 200);
	EXPECT_EQ(deh.StartBullets, 72);
	EXPECT_EQ(deh.StartHealth, 122);
}

TEST_F(DehReaderTest, FilesFolderAndLumpFallbacks)
{
	// The lump name MYPATCH matches the base name of a path that exists nowhere on disk.
	Bytes mod = WadBuilder().Lump("MYPATCH", TextBytes("Misc 0\nInitial Health = 130\n")).Build();
	LoadSmall({mod});
	Dir.Write("folder.deh/x", "");
	Dir.Write("disk.bex", "Misc 0\nInitial Bullets = 73\n");

	EXPECT_EQ(D_LoadDehFile(Dir.File("disk.bex").c_str()), 1);
	EXPECT_EQ(deh.StartBullets, 73);
	// PatchLength ends up at the file's byte count, with no extra terminator counted.
	EXPECT_EQ(PatchLength, int(strlen("Misc 0\nInitial Bullets = 73\n")));
	// The missing path falls back to the lump named by its base name without the extension, so
	// health becomes 130.
	EXPECT_EQ(D_LoadDehFile("some/where/mypatch.deh"), 1);
	EXPECT_EQ(deh.StartHealth, 130);

	testing::internal::CaptureStdout();
	// A folder named like a patch and a missing file with no matching lump both return 0 and print
	// the same open failure.
	EXPECT_EQ(D_LoadDehFile(Dir.File("folder.deh").c_str()), 0);
	EXPECT_EQ(D_LoadDehFile(Dir.File("missing.deh").c_str()), 0);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(Has(out, "Could not open DeHackEd patch \"" + Dir.File("folder.deh") + "\"\n")) << out;
	EXPECT_TRUE(Has(out, "Could not open DeHackEd patch \"" + Dir.File("missing.deh") + "\"\n")) << out;
}

TEST_F(DehReaderTest, DehackedLumpsBySource)
{
	auto patch = [](const char *key, int value) {
		return TextBytes("Misc 0\n" + std::string(key) + " = " + std::to_string(value) + "\n");
	};
	Bytes base = WadBuilder().Lump("DEHACKED", patch("Initial Health", 111)).Build();
	Bytes mod1 = WadBuilder().Lump("DEHACKED", patch("Initial Bullets", 61)).Build();
	Bytes mod2 = WadBuilder().Lump("DEHACKED", patch("Max Health", 161)).Build();
	LoadSmall({base, mod1, mod2});
	testing::internal::CaptureStdout();
	// FromIWAD reads only the base archive's lump, leaving bullets at 50. FromPWADs then reads the
	// two mod lumps and returns their count, 2.
	EXPECT_EQ(D_LoadDehLumps(FromIWAD), 1);
	EXPECT_EQ(deh.StartHealth, 111);
	EXPECT_EQ(deh.StartBullets, 50);
	EXPECT_EQ(D_LoadDehLumps(FromPWADs), 2);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(deh.StartBullets, 61);
	EXPECT_EQ(deh.MaxHealth, 161);
	EXPECT_TRUE(Has(out, "file1.wad:DEHACKED\n")) << out;
	// No "Adding" line may follow file2's lump, so it is the last patch read.
	EXPECT_FALSE(Has(out, "file2.wad:DEHACKED\nAdding")) << out;
}

// Loads a folder as the third archive so that its members can be picked by the dehload setting.
// Load runs the PWAD pass and discards what it printed. TearDown puts dehload back to 0 for the
// tests that follow.
class ArchiveMemberTest : public DehReaderTest
{
protected:
	// Three root-level members, one in a folder and one of another kind.
	void LoadMembers()
	{
		Dir.Write("mod/a.deh", "Misc 0\nInitial Health = 141\n");
		Dir.Write("mod/b.BEX", "Misc 0\nInitial Bullets = 81\n");
		Dir.Write("mod/sub/c.deh", "Misc 0\nMax Health = 171\n");
		Dir.Write("mod/d.bex", "Misc 0\nMax Armor = 181\n");
		Dir.Write("mod/e.txt", "Misc 0\nGod Mode Health = 191\n");
		// engine.wad supplies the DEHSUPP and LANGUAGE lumps, and base.wad holds only an empty
		// lump, so any patch must come from the mod folder.
		WadBuilder engine;
		engine.Lump("DEHSUPP", TextBytes(SmallDehSupport(C)));
		engine.Lump("LANGUAGE", TextBytes("[default] A = \"a\";"));
		TArray<FString> files;
		files.Push(FString(Write("engine.wad", engine.Build()).c_str()));
		files.Push(FString(Write("base.wad", WadBuilder().Lump("EMPTY", Bytes()).Build()).c_str()));
		files.Push(FString(Dir.File("mod").c_str()));
		Wads.InitMultipleFiles(files);
	}
	int Load()
	{
		testing::internal::CaptureStdout();
		int count = D_LoadDehLumps(FromPWADs);
		testing::internal::GetCapturedStdout();
		return count;
	}
	void TearDown() override
	{
		dehload = 0;
		DehReaderTest::TearDown();
	}
};

TEST_F(ArchiveMemberTest, NoneWithoutTheSetting)
{
	LoadMembers();
	// With dehload at 0, no member is read and health keeps 100.
	EXPECT_EQ(Load(), 0);
	EXPECT_EQ(deh.StartHealth, 100);
}

TEST_F(ArchiveMemberTest, EveryRootMember)
{
	LoadMembers();
	dehload = 1;
	// Setting 1 reads a.deh, b.BEX and d.bex whatever the case of the extension. sub/c.deh, which
	// sits in a subfolder, and e.txt are not read, so max health and god health stay at 100.
	EXPECT_EQ(Load(), 3);
	EXPECT_EQ(deh.StartHealth, 141);
	EXPECT_EQ(deh.StartBullets, 81);
	EXPECT_EQ(deh.MaxArmor, 181);
	EXPECT_EQ(deh.MaxHealth, 100);
	EXPECT_EQ(deh.GodHealth, 100);
}

TEST_F(ArchiveMemberTest, OnlyTheLatestAndOnlyWhenNothingWasRead)
{
	LoadMembers();
	dehload = 2;
	// Setting 2 reads only d.bex, so armor becomes 181 while health stays at 100.
	EXPECT_EQ(Load(), 1);
	EXPECT_EQ(deh.StartHealth, 100);
	EXPECT_EQ(deh.MaxArmor, 181);

	ResetDehackedState();
	// After another patch has already been applied, setting 2 reads no member at all, and armor
	// keeps 200.
	Apply(Bex("Misc 0\nInitial Bullets = 1\n"));
	EXPECT_EQ(Load(), 0);
	EXPECT_EQ(deh.MaxArmor, 200);
}

TEST_F(DehReaderTest, SaturatingNumbers)
{
	char *end;
	// Text that is out of range clamps to the int limits instead of wrapping, and end is left at
	// the first character that is not part of the number.
	EXPECT_EQ(DehStrtol("99999999999"), 2147483647);
	EXPECT_EQ(DehStrtol("-99999999999"), -2147483647 - 1);
	EXPECT_EQ(DehStrtol("12x", &end), 12);
	EXPECT_STREQ(end, "x");
}

} // namespace
