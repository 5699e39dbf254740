// The sample synthesizer's configuration: its console variables, the
// configuration file's keywords and errors, the DMXGUS lump, the opening
// modes and the freeing of everything read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "resourcefiles/w_wad.h"
#include "softsynths/timidity_sf2.h"
#include "support/archive_builder.h"
#include "support/env_scope.h"
#include "support/gus_patch_builder.h"
#include "support/print_capture.h"
#include "support/sf2_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

// These declare the console variables defined with the synthesizer, so the tests set the same
// values the loader reads.
EXTERN_CVAR(String, midi_config)
EXTERN_CVAR(Int, midi_voices)
EXTERN_CVAR(String, gus_patchdir)
EXTERN_CVAR(Bool, midi_dmxgus)
EXTERN_CVAR(Int, gus_memsize)

namespace
{
using namespace Timidity;

// Builds a GUS patch with a single ramp sample, used wherever a patch must actually load.
std::string ConfigPatchBytes()
{
	FGusPatchDesc desc;
	desc.Samples.emplace_back();
	desc.Samples[0].Data = RampData(50, -2500, 100);
	return BuildGusPatch(desc);
}

class TimidityConfigTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The banks, fonts and default name are globals, so clearing them first keeps one test
		// from seeing another's state.
		FreeAll();
		def_instr_name = "";
	}
	void TearDown() override
	{
		FreeAll();
		def_instr_name = "";
		pathExpander.clearPathlist();
		// Loading a configuration changes the open mode, the path list, the loaded files and these
		// variables, so each is put back after every test.
		pathExpander.OpenMode = PathExpander::OM_LUMP;
		Wads.DeleteAll();
		for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{&midi_config, &gus_patchdir, &midi_dmxgus, &gus_memsize})
			var->ResetToDefault();
	}
	// Reads the text as the main file; the result, and what it printed.
	int Read(const std::string &text, std::string *printed = nullptr)
	{
		// The capture collects only what LoadConfig prints while it is in scope.
		Dir.Write("main.cfg", text);
		FPrintCapture capture;
		const int result = LoadConfig(Dir.File("main.cfg").c_str());
		if (printed != nullptr)
			*printed = capture.Text();
		return result;
	}
	void LoadWad(const WadBuilder &wad)
	{
		// The built file becomes the only loaded game data.
		const Bytes bytes = wad.Build();
		Dir.Write("game.wad", std::string(bytes.begin(), bytes.end()));
		TArray<FString> files;
		files.Push(FString(Dir.File("game.wad").c_str()));
		Wads.InitMultipleFiles(files);
	}
	static std::vector<std::string> PathList()
	{
		std::vector<std::string> out;
		for (unsigned i = 0; i < pathExpander.Paths.Size(); i++)
			out.push_back(pathExpander.Paths[i].GetChars());
		return out;
	}
	TempDir Dir;
	// A renderer at 44100 Hz is used to mark instruments and load them from the configuration just
	// read.
	Renderer Song{44100, ""};
};

TEST(TimidityCvarsTest, DefaultsAndFlags)
{
	EXPECT_STREQ(midi_config.GetGenericRepDefault(CVT_String).AsText, "timidity.cfg");
	EXPECT_EQ(midi_voices.GetDefault(), 32);
	EXPECT_STREQ(gus_patchdir.GetGenericRepDefault(CVT_String).AsText, "");
	EXPECT_TRUE(midi_dmxgus.GetGenericRepDefault(CVT_Bool).AsBool);
	EXPECT_EQ(gus_memsize.GetDefault(), 0);
	// Each of the five variables must carry both bits of 0x401 in its flags.
	for (FBaseCVar *var : std::initializer_list<FBaseCVar *>{&midi_config, &midi_voices, &gus_patchdir, &midi_dmxgus, &gus_memsize})
		EXPECT_EQ(var->GetFlags() & 0x401u, 0x401u) << var->GetName();
}

TEST_F(TimidityConfigTest, TheMainFileSetsTheDefaultListAndBankZero)
{
	// Reading a main file replaces the whole list, so "/stale" must be gone: the three default
	// folders come first, then the dir entries in order.
	pathExpander.addToPathlist("/stale");
	EXPECT_EQ(Read("dir /patches/a /patches/b\n"), 0);
	EXPECT_EQ(PathList(), (std::vector<std::string>{"/usr/local/lib/timidity", "/etc/timidity", "/etc", "/patches/a", "/patches/b"}));
	EXPECT_EQ(pathExpander.OpenMode, PathExpander::OM_FILE);
	// Bank 0 and drum set 0 exist after any successful read even if the file never names them;
	// bank 1 does not.
	ASSERT_NE(tonebank[0], nullptr);
	ASSERT_NE(drumset[0], nullptr);
	EXPECT_EQ(tonebank[1], nullptr);

	FPrintCapture capture;
	// A missing file gives -1 from both entry points and prints nothing.
	EXPECT_EQ(ParseConfigFile(Dir.File("missing.cfg").c_str(), false), -1);
	EXPECT_EQ(LoadConfig(Dir.File("missing.cfg").c_str()), -1);
	EXPECT_EQ(capture.Text(), "");
}

TEST_F(TimidityConfigTest, LinesAndTheirErrors)
{
	struct Case
	{
		const char *name;
		const char *text;
		int result;
		const char *message; // after "<file>: line N: "
		int line;
	};
	const Case cases[] = {
		{"ignored keywords", "comm x\nHTTPproxy a\nFTPproxy a\nmailaddr a\nopt x\ntimeout 5\ncopydrumset 1\ncopybank 2\n"
							 "undef 3\naltassign 4\nprogbase 1\nmap a b\n",
			0, nullptr, 0},
		{"comments", "# comment\n\n   \nbank 0 # trailing words\n#extension opt x\n", 0, nullptr, 0},
		{"keywords match with case", "Bank 0\n", -2, "syntax error\n", 1},
		{"unknown keyword", "bank 0\nfrobnicate\n", -2, "syntax error\n", 2},
		{"number alone", "bank 0\n12\n", -2, "syntax error\n", 2},
		{"no soundfont", "soundfont\n", -2, "No soundfont given\n", 1},
		{"bad soundfont option", "soundfont a.sf2 order=1 loud\n", -2, "bad soundfont option loud\n", 1},
		{"font too short", "font exclude\n", -2, "syntax error\n", 1},
		{"font subcommand", "font include 0\n", -2, "font subcommand must be 'order' or 'exclude'\n", 1},
		{"no directory", "dir\n", -2, "No directory given\n", 1},
		{"no source", "source\n", -2, "No file name given\n", 1},
		{"two defaults", "default a b\n", -2, "Must specify exactly one patch name\n", 1},
		{"no drum set", "drumset\n", -2, "No drum set number given\n", 1},
		{"drum set 128", "drumset 128\n", -2, "Drum set must be between 0 and 127\n", 1},
		{"no bank", "bank\n", -2, "No bank number given\n", 1},
		{"bank -1", "bank -1\n", -2, "Tone bank must be between 0 and 127\n", 1},
		{"program 128", "bank 0\n128 piano\n", -2, "Program must be between 0 and 127\n", 2},
		{"no bank before assignment", "5 piano\n", -2, "Must specify tone bank or drum set before assignment\n", 1},
		{"short %font", "bank 0\n5 %font a.sf2 0\n", -2, "syntax error\n", 2},
		{"option without =", "bank 0\n5 piano loud\n", -2, "bad patch option loud\n", 2},
		{"unknown option", "bank 0\n5 piano volume=3\n", -2, "bad patch option volume\n", 2},
		{"note of letters", "bank 0\n5 piano note=x1\n", -2, "note must be between 0 and 127\n", 2},
		{"note 128", "bank 0\n5 piano note=128\n", -2, "note must be between 0 and 127\n", 2},
		{"pan of letters", "bank 0\n5 piano pan=middle\n", -2,
			"panning must be left, right, center, or between -100 and 100\n", 2},
		{"pan 101", "bank 0\n5 piano pan=101\n", -2, "panning must be left, right, center, or between -100 and 100\n", 2},
		{"keep what", "bank 0\n5 piano keep=tail\n", -2, "keep must be env or loop\n", 2},
		{"strip what", "bank 0\n5 piano strip=all\n", -2, "strip must be env, loop, or tail\n", 2},
	};
	for (const Case &c : cases)
	{
		// Freeing between cases lets every case start from empty banks.
		FreeAll();
		std::string printed;
		EXPECT_EQ(Read(c.text, &printed), c.result) << c.name;
		const std::string expected =
			c.message == nullptr ? "" : Dir.File("main.cfg") + ": line " + std::to_string(c.line) + ": " + c.message;
		EXPECT_EQ(printed, expected) << c.name;
	}
}

TEST_F(TimidityConfigTest, AnErrorKeepsTheLinesBeforeIt)
{
	std::string printed;
	// Reading stops at the out-of-range "bank 200", but the assignment made before it stays and
	// the line after it is never read.
	EXPECT_EQ(Read("bank 0\n1 first\nbank 200\n2 second\n", &printed), -2);
	EXPECT_STREQ(tonebank[0]->tone[1].name, "first");
	EXPECT_TRUE(tonebank[0]->tone[2].name.IsEmpty());
}

TEST_F(TimidityConfigTest, AssignmentsAndTheirOptions)
{
	// Pan words map to 64 for center, 0 for left and 127 for right; numbers map -100..100 onto
	// 0..127, with 0 giving 63. Keep sets a strip field to 0, strip sets it to 1, and unset fields
	// stay -1. A line after "#extension" is read as an ordinary assignment.
	ASSERT_EQ(Read("default grand\n"
				   "bank 3\n"
				   "0 piano\n"
				   "1 piano note=127 pan=center keep=env keep=loop strip=tail amp=120\n"
				   "2 piano pan=left strip=env strip=loop\n"
				   "3 piano pan=right\n"
				   "4 piano pan=-100\n"
				   "5 piano pan=0\n"
				   "6 piano pan=100\n"
				   "#extension 7 piano pan=center\n"
				   "drumset 2\n"
				   "35 kick\n"),
		0);
	EXPECT_STREQ(def_instr_name, "grand");
	ASSERT_NE(tonebank[3], nullptr);
	ASSERT_NE(drumset[2], nullptr);
	const ToneBankElement *t = tonebank[3]->tone;
	struct Expect
	{
		int note, pan, stripLoop, stripEnv, stripTail;
	};
	const Expect expected[] = {{-1, -1, -1, -1, -1}, {127, 64, 0, 0, 1}, {-1, 0, 1, 1, -1}, {-1, 127, -1, -1, -1},
		{-1, 0, -1, -1, -1}, {-1, 63, -1, -1, -1}, {-1, 127, -1, -1, -1}, {-1, 64, -1, -1, -1}};
	for (int i = 0; i < 8; i++)
	{
		EXPECT_STREQ(t[i].name, "piano") << i;
		EXPECT_EQ(t[i].note, expected[i].note) << i;
		EXPECT_EQ(t[i].pan, expected[i].pan) << i;
		EXPECT_EQ(t[i].strip_loop, expected[i].stripLoop) << i;
		EXPECT_EQ(t[i].strip_envelope, expected[i].stripEnv) << i;
		EXPECT_EQ(t[i].strip_tail, expected[i].stripTail) << i;
		// A fontbank below zero marks an assignment that loads a patch file, not a font preset.
		EXPECT_LT(t[i].fontbank, 0) << i;
	}
	EXPECT_STREQ(drumset[2]->tone[35].name, "kick");
	EXPECT_TRUE(tonebank[3]->tone[8].name.IsEmpty());
}

TEST_F(TimidityConfigTest, FontLinesAndFontAssignments)
{
	Dir.Write("a.sf2", BuildSoundFont2());
	Dir.Write("b.sf2", BuildSoundFont2());
	// The dir line lets the bare font names resolve inside the temporary folder.
	const std::string dir = "dir " + Dir.Path() + "\n";
	ASSERT_EQ(Read(dir + "soundfont a.sf2 order=1 reverb=0\n"
						 "bank 0\n"
						 "0 %font b.sf2 0 0\n"
						 "1 %font b.sf2 0 0 12 note=40\n"
						 "2 %font b.sf2 128 0 35\n"
						 "3 %font b.sf2 0 0 pan=left\n"),
		0);
	SFFile *a = static_cast<SFFile *>(font_find("a.sf2"));
	SFFile *b = static_cast<SFFile *>(font_find("b.sf2"));
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(Fonts, b);
	// Font a, named on a soundfont line with order=1, has its preset at order 0, while b, used
	// only by %font assignments, sits at 126.
	EXPECT_EQ(a->Presets[0].LoadOrder, 0);
	EXPECT_EQ(b->Presets[0].LoadOrder, 126) << "fonts of assignments are excluded from the passes";
	const ToneBankElement *t = tonebank[0]->tone;
	// A %font entry keeps the font file as its name with bank and preset. The optional number
	// after them is the note, so fontnote stays -1 without it, and for drum bank 128 the 35 is the
	// note.
	EXPECT_STREQ(t[0].name, "b.sf2");
	EXPECT_EQ(t[0].fontbank, 0);
	EXPECT_EQ(t[0].fontpreset, 0);
	EXPECT_EQ(t[0].fontnote, -1);
	EXPECT_EQ(t[1].fontnote, 12);
	EXPECT_EQ(t[1].note, 40);
	EXPECT_EQ(t[2].fontbank, 128);
	EXPECT_EQ(t[2].fontnote, 35);
	EXPECT_EQ(t[3].fontnote, -1);
	EXPECT_EQ(t[3].pan, 0);

	// The entry loads from its font whatever the passes' orders say.
	Song.MarkInstrument(0, 0, 0);
	EXPECT_EQ(Song.load_missing_instruments(), 0);
	EXPECT_NE(tonebank[0]->instrument[0], nullptr);

	std::string printed;
	// This second read runs without freeing, so its font lines change fonts already open: a is
	// removed to order 127, and only key 60 of b's drums gets order 5 while key 59 keeps 254.
	EXPECT_EQ(Read("font exclude 0 0\nfont order 5 128 0 60\nfont order 9\nsoundfont a.sf2 remove\n", &printed), 0);
	EXPECT_EQ(printed, "");
	EXPECT_EQ(b->Presets[0].LoadOrder, 126);
	EXPECT_EQ(a->Presets[0].LoadOrder, 127) << "removed";
	EXPECT_EQ(b->Percussion[60].LoadOrder, 5);
	EXPECT_EQ(b->Percussion[59].LoadOrder, 254);
}

TEST_F(TimidityConfigTest, SourcesNestAndLoopsStop)
{
	// The nested files cover three outcomes: one that reads cleanly, one that fails on its second
	// line and one that names itself.
	Dir.Write("inner.cfg", "bank 4\n9 inner\n");
	Dir.Write("broken.cfg", "bank 0\nnonsense\n");
	Dir.Write("self.cfg", "source " + Dir.File("self.cfg") + "\n");
	std::string printed;
	// A source line may list several files. The missing one is skipped silently, the broken one
	// prints its error without failing the outer read, and the self reference stops with a loop
	// message.
	EXPECT_EQ(Read("source " + Dir.File("inner.cfg") + " " + Dir.File("broken.cfg") + " " + Dir.File("missing.cfg") +
					   "\nsource " + Dir.File("self.cfg") + "\nbank 5\n1 after\n",
				  &printed),
		0);
	EXPECT_STREQ(tonebank[4]->tone[9].name, "inner");
	EXPECT_STREQ(tonebank[5]->tone[1].name, "after") << "the outer levels go on";
	EXPECT_EQ(printed, Dir.File("broken.cfg") + ": line 2: syntax error\n" +
						   "Timidity: Probable source loop in configuration files\n");
}

TEST_F(TimidityConfigTest, LoadConfigReadsTheConfiguredFile)
{
	Dir.Write("named.cfg", "bank 0\n3 named\n");
	// With DMX GUS turned off, LoadConfig without an argument reads the file named by midi_config.
	midi_dmxgus = false;
	midi_config = Dir.File("named.cfg").c_str();
	EXPECT_EQ(LoadConfig(), 0);
	EXPECT_STREQ(tonebank[0]->tone[3].name, "named");

	// Freed, and read again from nothing.
	FreeAll();
	// FreeAll nulls every bank and drum set up to MAXBANK and empties the font list.
	for (int i = 0; i < MAXBANK; i++)
	{
		EXPECT_EQ(tonebank[i], nullptr);
		EXPECT_EQ(drumset[i], nullptr);
	}
	EXPECT_EQ(Fonts, nullptr);
	Dir.Write("named.cfg", "bank 0\n4 again\n");
	EXPECT_EQ(LoadConfig(), 0);
	// Program 3 from the first read is gone, so the second read started from nothing.
	EXPECT_TRUE(tonebank[0]->tone[3].name.IsEmpty());
	EXPECT_STREQ(tonebank[0]->tone[4].name, "again");
}

//===========================================================================
// The game data
//===========================================================================

TEST_F(TimidityConfigTest, AMainFileInTheGameDataReadsOnlyLumps)
{
	// Lumps are found by their full names, so the set comes in an archive
	// with folders; the configuration is not its first lump.
	const std::string patch = ConfigPatchBytes();
	ZipBuilder zip;
	zip.Stored("a/first.txt", TextBytes("first"));
	zip.Stored("music/gus.cfg", TextBytes("dir /nowhere music/patches\nbank 0\n0 piano\n1 missing\n"));
	zip.Stored("music/patches/piano.pat", Bytes(patch.begin(), patch.end()));
	const Bytes bytes = zip.Build();
	Dir.Write("game.pk3", std::string(bytes.begin(), bytes.end()));
	// On the disk, so never read.
	Dir.Write("missing.pat", patch);
	// Copies on the disk, at both the bare and the folder path, must not satisfy the lump-only
	// lookup.
	Dir.Write("music/patches/missing.pat", patch);
	TArray<FString> files;
	files.Push(FString(Dir.File("game.pk3").c_str()));
	Wads.InitMultipleFiles(files);

	// The configuration is a lump that is not the first one, so opening switches to lump-only mode
	// and the list holds just its dir entries, without the default folders.
	ASSERT_EQ(LoadConfig("music/gus.cfg"), 0);
	EXPECT_EQ(pathExpander.OpenMode, PathExpander::OM_LUMPONLY);
	EXPECT_EQ(PathList(), (std::vector<std::string>{"/nowhere", "music/patches"}));
	Song.MarkInstrument(0, 0, 0);
	Song.MarkInstrument(0, 0, 1);
	// Program 1's patch exists only on the disk, so exactly one instrument stays missing.
	EXPECT_EQ(Song.load_missing_instruments(), 1);
	EXPECT_NE(tonebank[0]->instrument[0], nullptr);
	EXPECT_EQ(tonebank[0]->instrument[1], nullptr);
}

TEST_F(TimidityConfigTest, AMainFileThatIsTheFirstLumpLeavesTheDiskOpen)
{
	ZipBuilder zip;
	zip.Stored("gus.cfg", TextBytes("bank 0\n0 piano\n"));
	const Bytes bytes = zip.Build();
	Dir.Write("game.pk3", std::string(bytes.begin(), bytes.end()));
	TArray<FString> files;
	files.Push(FString(Dir.File("game.pk3").c_str()));
	Wads.InitMultipleFiles(files);
	// Here the configuration is lump 0, which leaves files on the disk open and keeps the three
	// default folders.
	ASSERT_EQ(Wads.CheckNumForFullName("gus.cfg"), 0);
	ASSERT_EQ(LoadConfig("gus.cfg"), 0);
	EXPECT_EQ(pathExpander.OpenMode, PathExpander::OM_FILE);
	EXPECT_EQ(PathList().size(), 3u) << "the default list stays";
	EXPECT_STREQ(tonebank[0]->tone[0].name, "piano");
}

TEST_F(TimidityConfigTest, TheDMXGUSLumpAssignsBankZero)
{
	// The scope restores ULTRADIR afterwards; unsetting it leaves gus_patchdir as the only folder
	// added.
	FEnvScope env({"ULTRADIR"});
	unsetenv("ULTRADIR");
	Dir.Write("acpiano.pat", ConfigPatchBytes());
	Dir.Write("kick.pat", ConfigPatchBytes());
	gus_patchdir = Dir.Path().c_str();
	// Each line has the program first and the name last. 163 lands in drum set 0 at key 35 (163 -
	// 128), 300 is out of range and ignored, the line without commas is skipped, and names keep 8
	// characters.
	const char *lump = "# a comment line\n"
					   "0, 0, 1, 1, 1, acpiano\n"
					   "1, 0, 1, 1, 1, brpiano # after a hash\n"
					   " 2 , 2 , 1 , 1 , 1 ,  longername12\n"
					   "163, 2, 1, 1, 1, kick\n"
					   "300, 0, 0, 0, 0, toohigh\n"
					   "bad line\n";
	WadBuilder wad;
	wad.Lump("DMXGUSC", TextBytes(lump));
	LoadWad(wad);
	pathExpander.clearPathlist();
	pathExpander.addToPathlist("/kept");
	ASSERT_EQ(LoadConfig(), 0);
	// The patch folder is appended after the entry already in the list rather than replacing it.
	EXPECT_EQ(PathList(), (std::vector<std::string>{"/kept", Dir.Path()}));
	ToneBankElement *t = tonebank[0]->tone;
	EXPECT_STREQ(t[0].name, "acpiano");
	EXPECT_STREQ(t[1].name, "brpiano");
	EXPECT_STREQ(t[2].name, "longerna") << "names keep 8 characters";
	EXPECT_EQ(t[0].note, -1);
	EXPECT_EQ(t[0].fontbank, -1);
	EXPECT_STREQ(drumset[0]->tone[35].name, "kick");
	EXPECT_TRUE(t[3].name.IsEmpty());

	// Patches load as name + ".pat" through the list.
	Song.MarkInstrument(0, 0, 0);
	Song.MarkInstrument(0, 1, 35);
	Song.MarkInstrument(0, 0, 1);
	// No brpiano.pat exists in the folder, so exactly one instrument stays missing.
	EXPECT_EQ(Song.load_missing_instruments(), 1);
	EXPECT_NE(tonebank[0]->instrument[0], nullptr);
	EXPECT_NE(drumset[0]->instrument[35], nullptr);
	EXPECT_EQ(tonebank[0]->instrument[1], nullptr);

	// The 512 KB column: every program takes the name of the line its
	// column names.
	FreeAll();
	// Setting gus_memsize picks another column. The lines give it the value 1, which names program
	// 1's line, so programs 0, 1, 2 and drum 35 all become brpiano.
	gus_memsize = 2;
	ASSERT_EQ(LoadDMXGUS(), 0);
	t = tonebank[0]->tone;
	EXPECT_STREQ(t[0].name, "brpiano");
	EXPECT_STREQ(t[1].name, "brpiano");
	EXPECT_STREQ(t[2].name, "brpiano");
	EXPECT_STREQ(drumset[0]->tone[35].name, "brpiano");
	EXPECT_TRUE(t[3].name.IsEmpty()) << "no line: the empty name 255";
}

TEST_F(TimidityConfigTest, UltradirComesBeforeThePatchFolder)
{
	FEnvScope env({"ULTRADIR"});
	setenv("ULTRADIR", "/gus", 1);
	WadBuilder wad;
	wad.Lump("DMXGUS", TextBytes("0, 0, 0, 0, 0, piano\n"));
	wad.Lump("DMXGUSC", TextBytes("0, 0, 0, 0, 0, other\n"));
	LoadWad(wad);
	pathExpander.clearPathlist();
	ASSERT_EQ(LoadDMXGUS(), 0);
	// ULTRADIR adds its midi subfolder ahead of gus_patchdir, whose default is the empty string.
	EXPECT_EQ(PathList(), (std::vector<std::string>{"/gus/midi", ""}));
	EXPECT_STREQ(tonebank[0]->tone[0].name, "piano") << "DMXGUS before DMXGUSC";
}

TEST_F(TimidityConfigTest, WithoutALumpTheConfigurationFileIsRead)
{
	Dir.Write("fallback.cfg", "bank 0\n7 fallback\n");
	midi_config = Dir.File("fallback.cfg").c_str();
	// Both a wad with no DMXGUS lump and one where DMXGUS is an empty marker must fall back to
	// midi_config and print nothing.
	for (bool emptyLump : {false, true})
	{
		FreeAll();
		Wads.DeleteAll();
		WadBuilder wad;
		if (emptyLump)
			wad.Marker("DMXGUS");
		else
			wad.Marker("OTHER");
		LoadWad(wad);
		FPrintCapture capture;
		EXPECT_EQ(LoadConfig(), 0) << emptyLump;
		EXPECT_EQ(capture.Text(), "");
		ASSERT_NE(tonebank[0], nullptr);
		EXPECT_STREQ(tonebank[0]->tone[7].name, "fallback") << emptyLump;
	}
}
} // namespace
