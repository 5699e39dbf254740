// The second built-in synthesizer as a library: initialisation, handles,
// options, shutdown and the renderer a MIDI device drives.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "softsynths/wildmidi_fixtures.h"
#include "support/print_capture.h"

using namespace WildMidiFixtures;

namespace
{
// Fixture that writes two patch files and a config before each test, so every test can call
// WildMidi_Init on `config` and then inspect the global patch table directly.
class WildMidiLibrary : public WildMidiTest
{
protected:
	std::string config;

	void SetUp() override
	{
		// Program 0 maps to "sine" and program 5 to "other" in the config below; "other" is also
		// drum key 36 of drumset 0, so one patch file backs both a melodic and a drum record.
		WritePatch("sine.pat", PatchFile{{SineSample()}});
		PatchSample other = SineSample(50);
		WritePatch("other.pat", PatchFile{{other}});
		config = WriteConfig("0 sine\n5 other\ndrumset 0\n36 other\n");
	}

	// Walks every bucket of the global _WM_patch hash table; any non-null bucket means some patch
	// record is still allocated, so this is true only when the library holds no patches at all.
	bool AllPatchesFree()
	{
		for (_patch *bucket : _WM_patch)
			if (bucket != nullptr)
				return false;
		return true;
	}
};

// Before WildMidi_Init, the five calls above are each expected to refuse and print the same "not
// initialized" error once; the loop counts occurrences so that a missing or doubled message both
// fail.
TEST_F(WildMidiLibrary, EntryPointsNeedTheLibrary)
{
	FPrintCapture capture;
	EXPECT_EQ(WildMidi_MasterVolume(100), -1);
	EXPECT_EQ(WildMidi_NewMidi(), nullptr);
	EXPECT_EQ(WildMidi_Close(nullptr), -1);
	EXPECT_EQ(WildMidi_SetOption(nullptr, 1, 1), -1);
	EXPECT_EQ(WildMidi_GetInfo(nullptr), nullptr);
	const std::string text = capture.Text();
	size_t count = 0;
	// Each find starts one past the previous hit, so overlapping or repeated messages are all
	// counted; five expected calls give count 5.
	for (size_t at = text.find("ERROR Library not Initialized\n"); at != std::string::npos;
		 at = text.find("ERROR Library not Initialized\n", at + 1))
		count++;
	EXPECT_EQ(count, 5u) << text;
	// These four answer without it.
	EXPECT_EQ(WildMidi_GetSampleRate(), 0);
	EXPECT_STREQ(WildMidi_GetString(1), "WildMidi Processing Library");
	EXPECT_EQ(WildMidi_GetString(0), nullptr);
	EXPECT_EQ(WildMidi_GetString(2), nullptr);
	// Shutdown without a prior Init still returns 0 rather than an error.
	EXPECT_EQ(WildMidi_Shutdown(), 0);
}

// Each row gives the config to load, the rate and option bits passed to Init, the expected return
// and a substring of the printed error (null means nothing may be printed).
TEST_F(WildMidiLibrary, InitialisationChecks)
{
	const struct
	{
		const char *config;
		unsigned short rate, options;
		int result;
		const char *message;
	} cases[] = {
		{"good", 11024, 0, -1, "ERROR Invalid argument (rate out of bounds, range is 11025 - 65535)"},
		{"good", 11025, 0, 0, nullptr},
		{"good", 65535, 0, 0, nullptr},
		{"good", 44100, 0x0008, -1, "ERROR Invalid argument (invalid option)"},
		{"good", 44100, 0x4000, -1, "ERROR Invalid argument (invalid option)"},
		{"good", 44100, 0x0007, 0, nullptr},
		{"good", 44100, 0xA000, 0, nullptr},
		{nullptr, 44100, 0, -1, "ERROR Invalid argument (NULL config file pointer)"},
		{"missing", 44100, 0, -1, "ERROR Unable to load"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.rate << " " << c.options);
		// "good" uses the fixture config, "missing" points at x.cfg in the test directory, which
		// no test writes, and a null config passes a null pointer straight through.
		const std::string name = c.config == nullptr ? "" : std::string(c.config) == "good" ? config : dir.File("x.cfg");
		FPrintCapture capture;
		EXPECT_EQ(WildMidi_Init(c.config == nullptr ? nullptr : name.c_str(), c.rate, c.options), c.result);
		const std::string text = capture.Text();
		if (c.message != nullptr)
		{
			EXPECT_NE(text.find(c.message), std::string::npos) << text;
		}
		else
		{
			EXPECT_EQ(text, "");
		}
		// The sample rate is reported only after a successful Init; a refused Init leaves it at 0.
		// For example, 11024 is refused and reads back 0, while 11025 reads back 11025.
		EXPECT_EQ(WildMidi_GetSampleRate(), c.result == 0 ? c.rate : 0);
		// A refusal leaves no patch behind.
		EXPECT_EQ(AllPatchesFree(), c.result != 0);
		// Shutdown runs after every row, including refused ones, so the next row starts
		// uninitialised and the patch table must be empty again.
		WildMidi_Shutdown();
		EXPECT_TRUE(AllPatchesFree());
	}
}

// A second Init while initialised fails and keeps the first rate (22050), not the new one.
TEST_F(WildMidiLibrary, ASecondInitialisationIsRefused)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 22050, 0), 0);
	FPrintCapture capture;
	EXPECT_EQ(WildMidi_Init(config.c_str(), 44100, 0), -1);
	EXPECT_NE(capture.Text().find("ERROR Library Already Initialized"), std::string::npos);
	EXPECT_EQ(WildMidi_GetSampleRate(), 22050);
	// After shutdown it starts again with the new rate.
	EXPECT_EQ(WildMidi_Shutdown(), 0);
	EXPECT_EQ(WildMidi_GetSampleRate(), 0);
	EXPECT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	EXPECT_EQ(WildMidi_GetSampleRate(), 44100);
}

// Init is expected to set WM_MasterVolume to 948, and Shutdown to put it back to that value.
TEST_F(WildMidiLibrary, MasterVolume)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	EXPECT_EQ(WM_MasterVolume, 948);
	EXPECT_EQ(WildMidi_MasterVolume(127), 0);
	EXPECT_EQ(WM_MasterVolume, 1024);
	// The 0-127 argument is scaled linearly to 0-1024: 127 gives 1024 and 64 gives 64 * 1024 /
	// 127, which is 516 in integer arithmetic.
	EXPECT_EQ(WildMidi_MasterVolume(64), 0);
	EXPECT_EQ(WM_MasterVolume, 64 * 1024 / 127);
	FPrintCapture capture;
	// An out-of-range volume returns -1 and leaves the previous value (516) in place.
	EXPECT_EQ(WildMidi_MasterVolume(128), -1);
	EXPECT_NE(capture.Text().find("ERROR Invalid argument (master volume out of range, range is 0-127)"),
		std::string::npos);
	EXPECT_EQ(WM_MasterVolume, 64 * 1024 / 127);
	WildMidi_Shutdown();
	EXPECT_EQ(WM_MasterVolume, 948);
}

TEST_F(WildMidiLibrary, ANewHandleStartsReset)
{
	// The option bits given to Init (5 here) are copied into each new handle's options.
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 5), 0);
	_mdi *mdi = WildMidi_NewMidi();
	ASSERT_NE(mdi, nullptr);
	EXPECT_EQ(mdi->options, 5);
	ASSERT_NE(mdi->lock, nullptr);
	ASSERT_NE(mdi->reverb, nullptr);
	// Creating a handle loads patch 0 and counts one use of it; it is the only patch in the
	// handle's list, and every channel except drum channel 9 starts on it.
	_patch *zero = get_patch(0);
	EXPECT_TRUE(zero->loaded);
	EXPECT_EQ(zero->inuse_count, 1u);
	EXPECT_EQ(mdi->patches, std::vector<_patch *>{zero});
	for (int i = 0; i < 16; i++)
	{
		SCOPED_TRACE(i);
		const _channel &c = mdi->channel[i];
		EXPECT_EQ(c.isdrum, i == 9);
		EXPECT_EQ(c.patch, i == 9 ? nullptr : zero);
		EXPECT_EQ(c.volume, 100);
		EXPECT_EQ(c.expression, 127);
		EXPECT_EQ(c.pressure, 127);
		EXPECT_EQ(c.pan, 64);
		EXPECT_EQ(c.balance, 64);
		EXPECT_EQ(c.pitch_range, 200);
		EXPECT_EQ(c.reg_data, 0xFFFF);
	}
	// Patch 5 is not loaded until a song asks for it.
	EXPECT_FALSE(get_patch(5)->loaded);
	EXPECT_EQ(WildMidi_Close(mdi), 0);
}

// Closing checks both a null handle and a handle that was never opened; the second fails with "no
// midi's open" because no handle exists yet.
TEST_F(WildMidiLibrary, ClosingChecksItsHandle)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	FPrintCapture capture;
	EXPECT_EQ(WildMidi_Close(nullptr), -1);
	_mdi fake;
	EXPECT_EQ(WildMidi_Close(&fake), -1);
	const std::string text = capture.Text();
	EXPECT_NE(text.find("ERROR Invalid argument (NULL handle)"), std::string::npos);
	EXPECT_NE(text.find("ERROR Invalid argument (no midi's open)"), std::string::npos);
}

// inuse_count counts songs, not load calls; when it drops to zero the patch's samples are freed
// and it is marked unloaded, and a later load reads them back in.
TEST_F(WildMidiLibrary, TheLastSongUsingAPatchFreesItsSamples)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	_patch *five = get_patch(5);
	{
		WildMidi_Renderer first, second;
		first.LoadInstrument(0, 0, 5);
		first.LoadInstrument(0, 0, 5); // counted once per song
		second.LoadInstrument(3, 0, 5); // bank 3 falls back to the same record
		// Two songs hold patch 5, so the count is 2 even though `first` asked for it twice.
		EXPECT_EQ(five->inuse_count, 2u);
		ASSERT_NE(five->first_sample, nullptr);
		first.ShortEvent(0xC0, 5, 0);
		first.ShortEvent(0x90, 60, 100);
		EXPECT_EQ(first.GetVoiceCount(), 1);
		// Patch 0 counts 2 because each renderer loads it when its handle is created.
		EXPECT_EQ(get_patch(0)->inuse_count, 2u);
	}
	EXPECT_EQ(five->inuse_count, 0u);
	EXPECT_FALSE(five->loaded);
	EXPECT_EQ(five->first_sample, nullptr);
	// Leaving the scope destroys both renderers, which closes their handles and releases patch 0
	// as well as patch 5.
	EXPECT_FALSE(get_patch(0)->loaded);

	WildMidi_Renderer again;
	again.LoadInstrument(0, 0, 5);
	EXPECT_TRUE(five->loaded);
	EXPECT_NE(five->first_sample, nullptr);
	EXPECT_EQ(five->inuse_count, 1u);
	// Ids that have no record load nothing.
	again.LoadInstrument(0, 0, 77);
	again.LoadInstrument(0, 1, 37);
	EXPECT_EQ(again.Handle()->patches.size(), 2u);
	again.LoadInstrument(0, 1, 36);
	EXPECT_EQ(again.Handle()->patches.size(), 3u);
}

// Note-on on channel 9 (status 0x99) selects drum record 0x80 | 36; destroying the loader must not
// free those samples while this song still has a voice on them.
TEST_F(WildMidiLibrary, ADrumNoteHoldsItsPatchAgainstOtherSongsClosing)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	auto loader = std::make_unique<WildMidi_Renderer>();
	loader->LoadInstrument(0, 1, 36);
	WildMidi_Renderer player;
	// The drum patch is loaded by the other song only; striking it makes
	// this song hold it too.
	player.ShortEvent(0x99, 36, 100);
	EXPECT_EQ(player.GetVoiceCount(), 1);
	loader.reset();
	EXPECT_NE(get_patch(0x80 | 36)->first_sample, nullptr);
	std::vector<float> out(2 * 256);
	// Rendering after the loader is gone reads the drum samples, so freeing them too early would
	// show up here.
	player.ComputeOutput(out.data(), 256);
}

// Each row sets option bits `option` to the matching bits of `setting`, then checks the handle's
// whole option word. The setting is masked by the option: {1, 7} only sets bit 1, turning options
// 2 into 3, while {6, 2} clears bit 4 and keeps bit 2.
TEST_F(WildMidiLibrary, Options)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	_mdi *mdi = WildMidi_NewMidi();
	const struct
	{
		// Options outside the low three bits (0, 8, 0x14) and settings above 7 (8, 0x104) are
		// refused with -1 and leave the options unchanged.
		unsigned short option, setting;
		int result;
		uint16_t options;
		const char *message;
	} cases[] = {
		{4, 4, 0, 4, nullptr},
		{2, 2, 0, 6, nullptr},
		{6, 2, 0, 2, nullptr},
		{1, 7, 0, 3, nullptr},
		{7, 0, 0, 0, nullptr},
		{0, 0, -1, 0, "(invalid option)"},
		{8, 8, -1, 0, "(invalid option)"},
		{0x14, 4, -1, 0, "(invalid option)"},
		{4, 8, -1, 0, "(invalid setting)"},
		{4, 0x104, -1, 0, "(invalid setting)"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.option << " " << c.setting);
		FPrintCapture capture;
		EXPECT_EQ(WildMidi_SetOption(mdi, c.option, c.setting), c.result);
		EXPECT_EQ(mdi->options, c.options);
		if (c.message != nullptr)
		{
			EXPECT_NE(capture.Text().find(std::string("ERROR Invalid argument ") + c.message), std::string::npos);
		}
	}
	FPrintCapture capture;
	// A null handle is refused before any option check.
	EXPECT_EQ(WildMidi_SetOption(nullptr, 4, 4), -1);
	EXPECT_NE(capture.Text().find("(NULL handle)"), std::string::npos);
	WildMidi_Close(mdi);
}

// Option 1 changes how note volumes are computed: toggling it recomputes the live note's
// left_mix_volume, and toggling it back restores the exact linear value.
TEST_F(WildMidiLibrary, LogVolumeRecomputesNotesAndReverbChangesClearTheTail)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	WildMidi_Renderer renderer;
	_mdi *mdi = renderer.Handle();
	renderer.ShortEvent(0x90, 60, 64);
	const int32_t linear = mdi->note_table[0][0][60].left_mix_volume;
	renderer.SetOption(1, 1);
	EXPECT_NE(mdi->note_table[0][0][60].left_mix_volume, linear);
	renderer.SetOption(1, 0);
	EXPECT_EQ(mdi->note_table[0][0][60].left_mix_volume, linear);

	renderer.SetOption(4, 4);
	Render(renderer, 4000);
	// Controller 120 on channel 0 ends the sound; clearing SAMPLE_LOOP on the note lets its sample
	// run out, so after 200 frames no voice remains and only the reverb tail can make sound.
	renderer.ShortEvent(0xB0, 120, 0);
	mdi->note_table[0][0][60].modes &= uint8_t(~SAMPLE_LOOP);
	Render(renderer, 200);
	ASSERT_EQ(renderer.GetVoiceCount(), 0);
	// The tail goes on after the notes...
	const std::vector<float> tail = Render(renderer, 64);
	bool any = false;
	for (float v : tail)
		any |= v != 0.0f;
	EXPECT_TRUE(any);
	// ...until the option changes.
	renderer.SetOption(4, 0);
	renderer.SetOption(4, 4);
	for (float v : Render(renderer, 64))
		EXPECT_EQ(v, 0.0f);
}

// The info block is not allocated until WildMidi_GetInfo is first called; later calls return the
// same block with current_sample updated to the frames rendered so far (1000, then 1000 + 24 =
// 1024).
TEST_F(WildMidiLibrary, InformationOnDemand)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 3), 0);
	WildMidi_Renderer renderer;
	EXPECT_EQ(renderer.Handle()->info, nullptr);
	Render(renderer, 1000);
	_WM_Info *info = WildMidi_GetInfo(renderer.Handle());
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->copyright, nullptr);
	EXPECT_EQ(info->current_sample, 1000u);
	EXPECT_EQ(info->mixer_options, 3);
	Render(renderer, 24);
	EXPECT_EQ(WildMidi_GetInfo(renderer.Handle()), info);
	EXPECT_EQ(info->current_sample, 1024u);
}

TEST_F(WildMidiLibrary, ShutdownClosesEverythingAndRestoresDefaults)
{
	// The config changes three global settings; Shutdown is expected to undo them along with the
	// master volume set below.
	WriteConfig("0 sine\nreverb_room_width 30\nauto_amp_with_amp\n"
				"guspat_editor_author_cant_read_so_fix_release_time_for_me\n",
		"settings.cfg");
	ASSERT_EQ(WildMidi_Init(dir.File("settings.cfg").c_str(), 44100, 4), 0);
	WildMidi_MasterVolume(10);
	_mdi *a = WildMidi_NewMidi();
	_mdi *b = WildMidi_NewMidi();
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	// Handles are kept in a doubly linked list in creation order, which Shutdown walks to close
	// every open handle.
	EXPECT_EQ(a->next, b);
	EXPECT_EQ(b->prev, a);
	EXPECT_EQ(WildMidi_Shutdown(), 0);
	EXPECT_TRUE(AllPatchesFree());
	EXPECT_EQ(WM_MasterVolume, 948);
	EXPECT_FLOAT_EQ(_WM_reverb_room_width, 16.875f);
	EXPECT_EQ(_WM_auto_amp, 0);
	EXPECT_EQ(_WM_fix_release, 0);
	EXPECT_EQ(WildMidi_GetSampleRate(), 0);
	// The capture only keeps the expected "not initialized" message out of the test output.
	FPrintCapture capture;
	EXPECT_EQ(WildMidi_NewMidi(), nullptr);
	// A new start takes options 0 as given.
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	_mdi *c = WildMidi_NewMidi();
	EXPECT_EQ(c->options, 0);
}

TEST_F(WildMidiLibrary, ComputeOutputIsTheMixOverFullScale)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	WildMidi_Renderer renderer, twin;
	// Both renderers get identical events, so their mixes can be compared sample for sample.
	for (WildMidi_Renderer *r : {&renderer, &twin})
	{
		r->ShortEvent(0x90, 60, 127);
		r->ShortEvent(0x91, 67, 90);
		r->ShortEvent(0xB1, 10, 20);
	}
	// Pre-filling with 123 makes sure every one of the 2 * 1000 interleaved floats is written.
	std::vector<float> out(2 * 1000, 123.0f);
	renderer.ComputeOutput(out.data(), 1000);
	std::vector<int32_t> mix(2 * 1000);
	WM_Mix(twin.Handle(), mix.data(), 1000);
	for (size_t i = 0; i < out.size(); i++)
		ASSERT_EQ(out[i], float(mix[i]) * (1.0f / 32768.0f)) << i;
	// The reverb changes it.
	renderer.SetOption(4, 4);
	twin.ShortEvent(0x90, 0, 0);
	out = Render(renderer, 1000);
	WM_Mix(twin.Handle(), mix.data(), 1000);
	bool differs = false;
	for (size_t i = 0; i < out.size(); i++)
		differs |= out[i] != float(mix[i]) * (1.0f / 32768.0f);
	EXPECT_TRUE(differs);
}

// Builds an 11-byte GS data-set message to address 0x40 a b with data c. The checksum makes the
// low seven bits of 0x40 + a + b + c + checksum zero; for a = 0x11, b = 0x15, c = 1 the sum is
// 103, so the checksum is 25. checksumError is added to corrupt it.
std::vector<uint8_t> GS(uint8_t a, uint8_t b, uint8_t c, int checksumError = 0)
{
	std::vector<uint8_t> m = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, a, b, c};
	const unsigned sum = 0x40u + a + b + c;
	m.push_back(uint8_t(((128 - (sum & 0x7F)) & 0x7F) + checksumError));
	m.push_back(0xF7);
	return m;
}

// Address 0x40 0x1N 0x15 sets the drum flag of part N. Part 0 maps to channel 9, parts 1 to 9 to
// channels 0 to 8, and parts 10 to 15 to the same channel number. A zero data byte means melodic
// and a nonzero one means drums.
TEST_F(WildMidiLibrary, SystemExclusiveMessages)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	const struct
	{
		const char *name;
		std::vector<uint8_t> message;
		int channel;
		bool drum;
	} cases[] = {
		{"part 0 melodic", GS(0x10, 0x15, 0), 9, false},
		{"part 1 drums", GS(0x11, 0x15, 1), 0, true},
		{"part 9 drums", GS(0x19, 0x15, 2), 8, true},
		{"part 10 drums", GS(0x1A, 0x15, 1), 10, true},
		{"part 15 drums", GS(0x1F, 0x15, 1), 15, true},
		// 0x40 + 0x11 + 0x15 + 0x1A is 128: the checksum is 0.
		{"checksum 0", GS(0x11, 0x15, 0x1A), 0, true},
		{"wrong checksum", GS(0x11, 0x15, 1, 1), 0, false},
		{"other address", GS(0x11, 0x16, 1), 0, false},
		{"too short", std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x01, 0xF7}, 0, false},
		{"no end", [] { auto m = GS(0x11, 0x15, 1); m.back() = 0; return m; }(), 0, false},
		{"other maker", [] { auto m = GS(0x11, 0x15, 1); m[1] = 0x43; return m; }(), 0, false},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		WildMidi_Renderer renderer;
		_mdi *mdi = renderer.Handle();
		renderer.LongEvent(c.message.data(), int(c.message.size()));
		for (int ch = 0; ch < 16; ch++)
		{
			const bool drum = ch == c.channel ? c.drum : ch == 9;
			EXPECT_EQ(mdi->channel[ch].isdrum, drum) << ch;
		}
		// Turning channel 9 melodic also gives it patch 0, since drum channels start without one.
		if (c.channel == 9 && !c.drum)
		{
			EXPECT_EQ(mdi->channel[9].patch, get_patch(0));
		}
	}

	// Three different reset messages each must return channel 2 to its defaults, clearing both the
	// drum flag and the volume of 10 set below.
	const std::vector<uint8_t> resets[] = {GS(0x00, 0x7F, 0x00), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
		{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}};
	for (const auto &reset : resets)
	{
		WildMidi_Renderer renderer;
		_mdi *mdi = renderer.Handle();
		renderer.ShortEvent(0xB2, 7, 10);
		renderer.LongEvent(GS(0x13, 0x15, 1).data(), 11);
		ASSERT_TRUE(mdi->channel[2].isdrum);
		renderer.LongEvent(reset.data(), int(reset.size()));
		EXPECT_FALSE(mdi->channel[2].isdrum);
		EXPECT_EQ(mdi->channel[2].volume, 100);
		// Cut one byte short, nothing happens.
		renderer.ShortEvent(0xB2, 7, 10);
		// A reset cut one byte short is ignored, so the volume of 10 survives.
		renderer.LongEvent(reset.data(), int(reset.size()) - 1);
		EXPECT_EQ(mdi->channel[2].volume, 10);
	}
}

// Another thread keeps playing, changing programs and rendering while the main thread repeatedly
// opens and closes songs that share patch 5; at the end only `playing` may still hold it.
TEST_F(WildMidiLibrary, HandlesOpenAndCloseWhileAnotherSongPlays)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	WildMidi_Renderer playing;
	playing.LoadInstrument(0, 0, 5);
	std::atomic<bool> done{false};
	std::thread player([&] {
		std::vector<float> out(2 * 128);
		int key = 40;
		while (!done)
		{
			playing.ShortEvent(0x90, key, 100);
			playing.ShortEvent(0xC1, 5, 0);
			playing.ShortEvent(0x91, key + 1, 100);
			playing.ComputeOutput(out.data(), 128);
			playing.ShortEvent(0x80, key, 0);
			key = key == 80 ? 40 : key + 1;
		}
	});
	for (int i = 0; i < 100; i++)
	{
		WildMidi_Renderer song;
		song.LoadInstrument(0, 0, 5);
		song.ShortEvent(0x90, 60, 100);
		Render(song, 64);
	}
	done = true;
	player.join();
	EXPECT_EQ(get_patch(5)->inuse_count, 1u);
	EXPECT_NE(get_patch(5)->first_sample, nullptr);
}
} // namespace

namespace
{
using WildMidiLibraryDeathTest = WildMidiLibrary;

// If the handle's lock cannot be created, WildMidi_NewMidi ends the process with exit code 255 and
// prints this message, rather than returning a handle without a lock.
TEST_F(WildMidiLibraryDeathTest, AHandleWithoutItsLockEndsTheProgram)
{
	ASSERT_EQ(WildMidi_Init(config.c_str(), 44100, 0), 0);
	EXPECT_EXIT(
		{
			FCriticalSection::FailCreation = true;
			WildMidi_NewMidi();
		},
		testing::ExitedWithCode(255), "Failed to create a critical section mutex.");
}
} // namespace
