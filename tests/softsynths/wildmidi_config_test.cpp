// The second built-in synthesizer's configuration: buffering, the grammar,
// keywords, patch lines and the patch table.

#include <cmath>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/pathexpander.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "softsynths/wildmidi_fixtures.h"
#include "support/print_capture.h"
#include "support/zip_builder.h"

using namespace WildMidiFixtures;

namespace
{
// Fixture for reading configurations straight into the patch table; TearDown empties the table and
// shuts the library down, so each case starts with no patch records.
class WildMidiConfig : public WildMidiTest
{
protected:
	void TearDown() override
	{
		// Configurations read through Load never pass through WildMidi_Init, so their patch
		// records are freed here explicitly, before the shutdown.
		free_patches();
		WildMidi_Shutdown();
	}

	// Reads a configuration without the library's rate checks.
	int Load(const std::string &text)
	{
		// Returns WM_LoadConfig's result: 0 when the text is accepted, -1 when a fatal line fails
		// the whole configuration.
		return WM_LoadConfig(WriteConfig(text).c_str());
	}

	// Finds the record whose patchid matches exactly, with no fallback to bank 0 as get_patch has;
	// nullptr when no record matches.
	_patch *Patch(uint16_t id)
	{
		// Records are bucketed by the low seven bits of the id, so id 0x205 (bank 2, program 5) is
		// searched for in bucket 5.
		for (_patch *p = _WM_patch[id & 0x7F]; p != nullptr; p = p->next)
			if (p->patchid == id)
				return p;
		return nullptr;
	}
};

// The size reported leaves out the zero byte that follows the data.
TEST_F(WildMidiConfig, TheBufferHoldsTheFileAndOneZeroByte)
{
	// The embedded zero byte shows that the read does not stop at a zero in the data.
	dir.Write("data.bin", std::string("abc\0def", 7));
	unsigned long size = 0;
	uint8_t *data = _WM_BufferFile(dir.File("data.bin").c_str(), &size, 1);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(size, 7u);
	// Eight bytes are compared: the seven of the file and the appended zero that the size does not
	// count.
	EXPECT_EQ(memcmp(data, "abc\0def\0", 8), 0);
	free(data);

	FPrintCapture capture;
	// A missing file with the flag 0 yields nullptr and prints nothing on the captured print
	// channel.
	EXPECT_EQ(_WM_BufferFile(dir.File("missing.cfg").c_str(), &size, 0), nullptr);
	EXPECT_EQ(capture.Text(), "");
}

// The sparse file is exactly 536870912 bytes (2^29), and it is refused, so the largest size
// accepted is below that.
TEST_F(WildMidiConfig, AFileOfMoreThanHalfAGigabyteIsRefused)
{
	// A sparse file: it claims the size without taking the disk.
	const std::string path = dir.File("huge.pat");
	const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(ftruncate(fd, 536870912), 0);
	close(fd);
	FPrintCapture capture;
	unsigned long size = 0;
	EXPECT_EQ(_WM_BufferFile(path.c_str(), &size, 0), nullptr);
	// The refusal names the path of the file it refused.
	EXPECT_NE(capture.Text().find("ERROR Refusing to load unusually long file " + path), std::string::npos);
}

TEST_F(WildMidiConfig, SearchesTheUsualFoldersForTheMainFileOnly)
{
	// A main file not found as a lump leaves the disk-only mode with the
	// usual folders; a relative main name is looked for in them.
	const std::string cfg = WriteConfig("bank 0\n");
	unsigned long size = 0;
	// The flag 1 marks the main configuration file.
	uint8_t *data = _WM_BufferFile(cfg.c_str(), &size, 1);
	ASSERT_NE(data, nullptr);
	free(data);
	// A relative name found neither as a file nor in the usual folders gives nullptr.
	EXPECT_EQ(_WM_BufferFile("no-such-config-anywhere.cfg", &size, 1), nullptr);
}

TEST_F(WildMidiConfig, TheMainFileSetsTheSearchModeForTheRest)
{
	const std::string cfg = WriteConfig("bank 0\n");
	unsigned long size = 0;
	uint8_t *data = _WM_BufferFile(cfg.c_str(), &size, 1);
	ASSERT_NE(data, nullptr);
	free(data);
	// The search list is library-wide state left behind by the last main-file read; this test
	// checks it after the calls.
	const PathExpander &search = _WM_search_list();
	EXPECT_EQ(search.OpenMode, PathExpander::OM_FILE);
	ASSERT_EQ(search.Paths.Size(), 3u);
	EXPECT_STREQ(search.Paths[0].GetChars(), "/usr/local/lib/timidity");
	EXPECT_STREQ(search.Paths[1].GetChars(), "/etc/timidity");
	EXPECT_STREQ(search.Paths[2].GetChars(), "/etc");
	// Included files keep the mode.
	data = _WM_BufferFile(cfg.c_str(), &size, 0);
	free(data);
	// Reading an included file with the flag 0 leaves both the mode and the three folders as the
	// main file set them.
	EXPECT_EQ(search.OpenMode, PathExpander::OM_FILE);
	EXPECT_EQ(search.Paths.Size(), 3u);
}

TEST_F(WildMidiConfig, AConfigurationInAnArchivePlaysItsPatchesFromThere)
{
	// The configuration is the archive's second lump: found as a lump, it
	// makes the library read lumps only, so its patch comes from there too.
	const std::string patch = BuildPatch(PatchFile{{SineSample()}});
	// Every entry is stored uncompressed; the leading text entry keeps the configuration from
	// being the first lump.
	Bytes zip = ZipBuilder()
					.Stored("wm/a-first.txt", TextBytes("first lump"))
					.Stored("wm/lumps.cfg", TextBytes("0 piano\n"))
					.Stored("wm/piano.pat", Bytes(patch.begin(), patch.end()))
					.Build();
	TArray<FString> files;
	files.Push(FString(WriteArchive(dir, "patches.zip", zip).c_str()));
	// Loads the archive into the lump directory that the library searches before it tries the
	// disk.
	Wads.InitMultipleFiles(files);
	ASSERT_GT(Wads.CheckNumForFullName("wm/lumps.cfg"), 0);

	// The name is found as a lump, so the search switches to lumps only and no folder is kept.
	EXPECT_EQ(WildMidi_Init("wm/lumps.cfg", 44100, 0), 0);
	EXPECT_EQ(_WM_search_list().OpenMode, PathExpander::OM_LUMPONLY);
	EXPECT_EQ(_WM_search_list().Paths.Size(), 0u);
	{
		// The renderer is scoped so it is destroyed before the shutdown that follows.
		WildMidi_Renderer renderer;
		// A note-on on channel 0, key 60, velocity 100, is mapped to program 0, the piano from the
		// archive.
		renderer.ShortEvent(0x90, 60, 100);
		EXPECT_EQ(renderer.GetVoiceCount(), 1);
		// The first 1000 frames are discarded; the peak is measured over the next 1000.
		Render(renderer, 1000);
		std::vector<float> out = Render(renderer, 1000);
		float peak = 0;
		for (float v : out)
			peak = std::max(peak, std::fabs(v));
		// A peak above 0.01 shows that the sine patch was read from the archive and sounds.
		EXPECT_GT(peak, 0.01f);
	}
	WildMidi_Shutdown();
	// The archive is removed from the lump directory so that later cases search the disk again.
	Wads.DeleteAll();
}

TEST_F(WildMidiConfig, WordsQuotesCommentsAndLineEnds)
{
	WritePatch("my piano.pat", PatchFile{{PatchSample{}}});
	// CR alone ends a line, "#" ends it, quotes keep the space (and the
	// closing quote stays in the word: the name is read as written).
	ASSERT_EQ(Load("dir " + dir.Path() + "\r0 \"my piano.pat\" # 1 other\r\n\t2\tpiano2  amp=50\n"), 0);
	_patch *first = Patch(0);
	ASSERT_NE(first, nullptr);
	// The word ends in a quote and not in ".pat", so ".pat" is appended: base + "/my piano.pat\""
	// + ".pat".
	EXPECT_STREQ(first->filename, (dir.Path() + "/my piano.pat\".pat").c_str());
	// The "1 other" entry was behind the "#", so program 1 has no record.
	EXPECT_EQ(Patch(1), nullptr);
	ASSERT_NE(Patch(2), nullptr);
	// Amplification is kept in units of 1/1024: amp=50 gives 1024 × 50 / 100 = 512.
	EXPECT_EQ(Patch(2)->amp, 512);
}

TEST_F(WildMidiConfig, PatchNamesTakeTheBaseFolderAndTheExtension)
{
	// No dir line is given, so relative names take the configuration's own folder as their base.
	ASSERT_EQ(Load("0 piano\n1 PIANO.PAT\n2 /abs/organ\n3 \\back\\slash.Pat\n4 sub/strings.pat.bak\n"), 0);
	const std::string base = dir.Path() + "/";
	// The extension test ignores case: "PIANO.PAT" and "slash.Pat" get nothing appended.
	EXPECT_STREQ(Patch(0)->filename, (base + "piano.pat").c_str());
	EXPECT_STREQ(Patch(1)->filename, (base + "PIANO.PAT").c_str());
	// A name starting with "/" or "\\" is taken as absolute and gets no base folder; "organ" still
	// gains ".pat".
	EXPECT_STREQ(Patch(2)->filename, "/abs/organ.pat");
	EXPECT_STREQ(Patch(3)->filename, "\\back\\slash.Pat");
	// ".pat.bak" does not end in ".pat", so a further ".pat" is appended.
	EXPECT_STREQ(Patch(4)->filename, (base + "sub/strings.pat.bak.pat").c_str());
}

TEST_F(WildMidiConfig, KeywordsSetBanksFoldersAndFlags)
{
	// Keywords match in any case, and an unknown line is skipped without failing the load.
	ASSERT_EQ(Load("DIR /patches\nBank 3\n5 a\ndrumset 2\n36 kick\n0 b\n"
				   "guspat_editor_author_cant_read_so_fix_release_time_for_me\nAUTO_AMP\nunknown word here\n"),
		0);
	// A melodic id is bank << 8 | program: bank 3, program 5 gives 0x305.
	ASSERT_NE(Patch(3 << 8 | 5), nullptr);
	EXPECT_STREQ(Patch(3 << 8 | 5)->filename, "/patches/a.pat");
	// A drum id also sets bit 0x80: drumset 2, key 36 gives 0x2A4; the later "0 b" lands in the
	// same drum bank.
	ASSERT_NE(Patch(2 << 8 | 0x80 | 36), nullptr);
	EXPECT_NE(Patch(2 << 8 | 0x80 | 0), nullptr);
	EXPECT_EQ(_WM_fix_release, 1);
	EXPECT_EQ(_WM_auto_amp, 1);
	EXPECT_EQ(_WM_auto_amp_with_amp, 0);
	// The flags persist from one load to the next; this load adds the third flag and leaves the
	// other two set.
	ASSERT_EQ(Load("auto_amp_with_amp\n"), 0);
	EXPECT_EQ(_WM_auto_amp_with_amp, 1);
	// The initialised library restores them at shutdown.
	Start("bank 0\n");
	// The flags were set by earlier loads, but shutting down the initialised library sets all
	// three back to 0.
	WildMidi_Shutdown();
	EXPECT_EQ(_WM_fix_release, 0);
	EXPECT_EQ(_WM_auto_amp, 0);
	EXPECT_EQ(_WM_auto_amp_with_amp, 0);
}

TEST_F(WildMidiConfig, FatalLinesFailTheWholeConfiguration)
{
	const struct
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"0 piano\ndir\n", "(missing name in dir line)"},
		{"0 piano\nsource\n", "(missing name in source line)"},
		{"0 piano\nbank x\n", "(syntax error in bank line)"},
		{"0 piano\nbank\n", "(syntax error in bank line)"},
		{"0 piano\ndrumset -1\n", "(syntax error in drumset line)"},
		{"0 piano\nreverb_room_width wide\n", "(syntax error in reverb_room_width line)"},
		{"0 piano\nreverb_room_length\n", "(syntax error in reverb_room_length line)"},
		{"0 piano\nreverb_listener_posx here\n", "(syntax error in reverb_listen_posx line)"},
		{"0 piano\nreverb_listener_posy there\n", "(syntax error in reverb_listen_posy line)"},
		{"0 piano\n7\n", "(missing name in patch line)"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		// Each case is written to its own file so that the "Unable to load" line can be matched
		// against its path.
		const std::string path = WriteConfig(c.text, "bad.cfg");
		FPrintCapture capture;
		EXPECT_EQ(WM_LoadConfig(path.c_str()), -1);
		const std::string text = capture.Text();
		// Every error line carries this prefix, followed by the source place of the report.
		EXPECT_NE(text.find(std::string("\034GlibWildMidi(")), std::string::npos);
		// The listener lines report "reverb_listen_posx" and "reverb_listen_posy" as their names.
		EXPECT_NE(text.find(std::string("ERROR File corrupt ") + c.message + "\n"), std::string::npos) << text;
		// After the reason, a second line names the configuration that failed.
		EXPECT_NE(text.find("ERROR Unable to load " + path + "\n"), std::string::npos) << text;
		// Every patch read before the fatal line is gone again.
		EXPECT_EQ(Patch(0), nullptr);
	}
}

TEST_F(WildMidiConfig, SourceReadsRelativeToTheBaseFolderAndFailsWithIt)
{
	dir.Write("sub/more.cfg", "bank 1\n4 horn\n");
	dir.Write("sub/broken.cfg", "bank z\n");
	// The sourced name is taken relative to the base folder, and the bank it sets stays in force
	// for "9 after".
	ASSERT_EQ(Load("source sub/more.cfg\n9 after\n"), 0);
	ASSERT_NE(Patch(1 << 8 | 4), nullptr);
	// The bank set in the sourced file goes on after it.
	EXPECT_NE(Patch(1 << 8 | 9), nullptr);
	// Inside the sourced file the base folder becomes that file's own folder, so "horn" resolves
	// under "sub".
	EXPECT_STREQ(Patch(1 << 8 | 4)->filename, (dir.Path() + "/sub/horn.pat").c_str());

	// A fatal line in a sourced file fails the outer load as well and discards the patch read
	// before it.
	EXPECT_EQ(Load("0 a\nsource sub/broken.cfg\n"), -1);
	EXPECT_EQ(Patch(0), nullptr);
	// A sourced file that cannot be found also fails the whole load.
	EXPECT_EQ(Load("source sub/missing.cfg\n"), -1);
}

TEST_F(WildMidiConfig, AFileThatSourcesItselfFailsInsteadOfRecursingForever)
{
	// The file sources itself by its relative name, which resolves against its own folder.
	const std::string path = WriteConfig("0 piano\nsource loop.cfg\n", "loop.cfg");
	FPrintCapture capture;
	EXPECT_EQ(WM_LoadConfig(path.c_str()), -1);
	const std::string text = capture.Text();
	// The nesting is cut off by a depth limit, reported as a corrupt file.
	EXPECT_NE(text.find("ERROR File corrupt (too many nested source lines)"), std::string::npos);
	EXPECT_NE(text.find("ERROR Unable to load " + path), std::string::npos);
	EXPECT_EQ(Patch(0), nullptr);
	// The library goes on: a good configuration loads afterwards.
	EXPECT_EQ(Load("0 piano\n"), 0);
}

TEST_F(WildMidiConfig, ReverbRoomSettingsAreLimited)
{
	// The defaults are 16.875 by 22.5 metres, with the listener at half the width (8.4375) and
	// three quarters of the length (16.875).
	const struct
	{
		const char *text;
		float width, length, x, y;
		const char *warning;
	} cases[] = {
		{"", 16.875f, 22.5f, 8.4375f, 16.875f, nullptr},
		{"reverb_room_width 0.5\n", 1.0f, 22.5f, 8.4375f, 16.875f,
			"(reverb_room_width < 1 meter, setting to minimum of 1 meter)"},
		{"reverb_room_width 250\n", 100.0f, 22.5f, 8.4375f, 16.875f,
			"(reverb_room_width > 100 meters, setting to maximum of 100 meters)"},
		{"reverb_room_length 0\n", 16.875f, 1.0f, 8.4375f, 16.875f,
			"(reverb_room_length < 1 meter, setting to minimum of 1 meter)"},
		{"reverb_room_length 101\n", 16.875f, 100.0f, 8.4375f, 16.875f,
			"(reverb_room_length > 100 meters, setting to maximum of 100 meters)"},
		{"reverb_room_width 10\nreverb_listener_posx 12\n", 10.0f, 22.5f, 5.0f, 16.875f,
			"(reverb_listen_posx set outside of room)"},
		{"reverb_room_length 20\nreverb_listener_posy -1\n", 16.875f, 20.0f, 8.4375f, 15.0f,
			"(reverb_listen_posy set outside of room)"},
		{"reverb_listener_posy 20\n", 16.875f, 22.5f, 8.4375f, 20.0f, nullptr},
		{"reverb_listener_posx 3.25\n", 16.875f, 22.5f, 3.25f, 16.875f, nullptr},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.text);
		// The first start is not checked. Values and warnings are taken from a second start after
		// a shutdown, so settings left over from an earlier initialisation would show here.
		Start(c.text);
		WildMidi_Shutdown();
		// Range warnings go to stderr, each led by "\r" and ended by a newline.
		testing::internal::CaptureStderr();
		Start(c.text);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_FLOAT_EQ(_WM_reverb_room_width, c.width);
		EXPECT_FLOAT_EQ(_WM_reverb_room_length, c.length);
		EXPECT_FLOAT_EQ(_WM_reverb_listen_posx, c.x);
		EXPECT_FLOAT_EQ(_WM_reverb_listen_posy, c.y);
		if (c.warning != nullptr)
			EXPECT_EQ(err, std::string("\r") + c.warning + "\n");
		else
			EXPECT_EQ(err, "");
		// Shutting down restores the room defaults.
		WildMidi_Shutdown();
		EXPECT_FLOAT_EQ(_WM_reverb_room_width, 16.875f);
		EXPECT_FLOAT_EQ(_WM_reverb_listen_posy, 16.875f);
	}
}

TEST_F(WildMidiConfig, PatchOptions)
{
	const struct
	{
		const char *options;
		int32_t amp;
		uint8_t note, keep, remove;
		uint8_t timeSet3, levelSet3;
		const char *warning;
	} cases[] = {
		{"", 1024, 0, 0, 0, 0, 0, nullptr},
		{"amp=150", 1536, 0, 0, 0, 0, 0, nullptr},
		{"AMP=x", 1024, 0, 0, 0, 0, 0, "(syntax error in patch line)"},
		{"note=60", 1024, 60, 0, 0, 0, 0, nullptr},
		{"note=", 1024, 0, 0, 0, 0, 0, "(syntax error in patch line)"},
		{"env_time3=100", 1024, 0, 0, 0, 1, 0, nullptr},
		{"env_time3=1.47", 1024, 0, 0, 0, 1, 0, nullptr},
		{"env_time3=1.4", 1024, 0, 0, 0, 0, 0, "(range error in patch line)"},
		{"env_time3=45001", 1024, 0, 0, 0, 0, 0, "(range error in patch line)"},
		{"env_time6=100", 1024, 0, 0, 0, 0, 0, "(syntax error in patch line)"},
		{"env_time3:100", 1024, 0, 0, 0, 0, 0, "(syntax error in patch line)"},
		{"env_level3=0.5", 1024, 0, 0, 0, 0, 2, nullptr},
		{"env_level3=1.5", 1024, 0, 0, 0, 0, 0, "(range error in patch line)"},
		{"keep=loop keep=env", 1024, 0, 0x44, 0, 0, 0, nullptr},
		{"remove=sustain remove=clamped", 1024, 0, 0, 0xA0, 0, 0, nullptr},
		{"pan=left", 1024, 0, 0, 0, 0, 0, nullptr},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.options);
		testing::internal::CaptureStderr();
		ASSERT_EQ(Load(std::string("10 piano ") + c.options + "\n"), 0);
		const std::string err = testing::internal::GetCapturedStderr();
		_patch *p = Patch(10);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(p->amp, c.amp);
		EXPECT_EQ(p->note, c.note);
		EXPECT_EQ(p->keep, c.keep);
		EXPECT_EQ(p->remove, c.remove);
		// Bit 1 of a stage's set marks a time override and bit 2 a level override.
		EXPECT_EQ(p->env[3].set & 1, c.timeSet3);
		EXPECT_EQ(p->env[3].set & 2, c.levelSet3);
		if (c.warning != nullptr)
			EXPECT_EQ(err, std::string("\r") + c.warning + "\n");
		else
			EXPECT_EQ(err, "");
		// Each case builds a fresh record for program 10.
		free_patches();
	}
}

TEST_F(WildMidiConfig, ARepeatedPatchLineReusesItsRecord)
{
	// The second line for program 0 rewrites the same record: a new file name, and every option
	// reset to its default.
	ASSERT_EQ(Load("0 piano amp=200 note=40 keep=loop env_time1=10\n0 organ\n"), 0);
	_patch *p = Patch(0);
	ASSERT_NE(p, nullptr);
	// Reusing the record adds no second entry to the bucket's chain.
	EXPECT_EQ(p->next, nullptr);
	EXPECT_STREQ(p->filename, (dir.Path() + "/organ.pat").c_str());
	EXPECT_EQ(p->amp, 1024);
	EXPECT_EQ(p->note, 0);
	EXPECT_EQ(p->keep, 0);
	EXPECT_EQ(p->env[1].set, 0);
}

TEST_F(WildMidiConfig, BucketsKeepConfigurationOrderAndLookupFallsBackToBankZero)
{
	ASSERT_EQ(Load("bank 2\n5 b2\nbank 0\n5 b0\n133 wraps\ndrumset 0\n5 d0\n"), 0);
	// Program 133 is 5 (its low seven bits): it takes over the record of
	// program 5. The three sit in bucket 5, in the order read.
	std::vector<uint16_t> ids;
	for (_patch *p = _WM_patch[5]; p != nullptr; p = p->next)
		ids.push_back(p->patchid);
	// Records join the end of the chain in the order read; 0x085 is drumset 0, key 5.
	EXPECT_EQ(ids, (std::vector<uint16_t>{0x205, 0x005, 0x085}));
	EXPECT_STREQ(get_patch(0x005)->filename, (dir.Path() + "/wraps.pat").c_str());
	EXPECT_EQ(get_patch(0x205)->patchid, 0x205);
	// get_patch falls back to bank 0 with the same program and drum bit: 0x305 finds 0x005 and
	// 0x385 finds 0x085.
	EXPECT_EQ(get_patch(0x305)->patchid, 0x005);
	EXPECT_EQ(get_patch(0x385)->patchid, 0x085);
	// Neither bank 3 nor bank 0 has program 6, so the lookup yields nullptr.
	EXPECT_EQ(get_patch(0x306), nullptr);
	EXPECT_EQ(get_patch(0x086), nullptr);
	free_patches();
	// free_patches leaves every bucket empty.
	for (_patch *bucket : _WM_patch)
		EXPECT_EQ(bucket, nullptr);
}

TEST_F(WildMidiConfig, ErrorTexts)
{
	const struct
	{
		int code;
		const char *extra;
		int error;
		const char *text;
	} cases[] = {
		{WM_ERR_MEM, " to get ram", 0, "ERROR Unable to obtain memory  to get ram\n"},
		{WM_ERR_LOAD, nullptr, 0, "ERROR Unable to load\n"},
		{WM_ERR_OPEN, "x.pat", ENOENT, "ERROR Unable to open x.pat (No such file or directory)\n"},
		{WM_ERR_READ, nullptr, ENOENT, "ERROR Unable to read (No such file or directory)\n"},
		{WM_ERR_INVALID, nullptr, 0, "ERROR Invalid or Unsuported file format\n"},
		{WM_ERR_NOT_INIT, nullptr, 0, "ERROR Library not Initialized\n"},
		{WM_ERR_ALR_INIT, nullptr, 0, "ERROR Library Already Initialized\n"},
		{WM_ERR_NOT_MIDI, nullptr, 0, "ERROR Not a midi file\n"},
		{WM_ERR_LONGFIL, nullptr, 0, "ERROR Refusing to load unusually long file\n"},
		{WM_ERR_NONE, nullptr, 0, "ERROR No error\n"},
		{13, nullptr, 0, "ERROR Invalid error code\n"},
		{-1, nullptr, 0, "ERROR Invalid error code\n"},
	};
	for (const auto &c : cases)
	{
		FPrintCapture capture;
		// The text is assembled as the prefix, "(place:line): ", the code's text, the extra text
		// after a space, and strerror in brackets when the error number is not 0.
		_WM_ERROR("place", 7, c.code, c.extra, c.error);
		// The extra text " to get ram" brings its own leading space, giving two spaces in the
		// output.
		EXPECT_EQ(capture.Text(), std::string("\034GlibWildMidi(place:7): ") + c.text);
	}
	testing::internal::CaptureStderr();
	// _WM_ERROR_NEW formats its arguments like printf and writes to stderr, led by "\r".
	_WM_ERROR_NEW("%s %d", "free", 3);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "\rfree 3\n");
}
} // namespace
