// Playing MIDI through FluidSynth: the settings at creation, the SoundFonts,
// the events, the rendering and every setting applied live.

#include "music/fluidsynth_device.h"

#include <cstdio>
#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/cmdlib.h"
#include "core/tarray.h"
#include "music/musinfo.h"

namespace
{
// Where a system keeps the General MIDI SoundFonts.
constexpr char SystemPatchSets[] = "/usr/share/sounds/sf2/FluidR3_GS.sf2:/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Effect group -1 is every group, which is what the setters of whole reverb
// and chorus settings did before the library split them by group.
constexpr int AllGroups = -1;

// Without a current song the value only stays in the CVar, and a new device reads it at creation.
void SongSettingInt(const char *setting, int value)
{
	if (currSong != nullptr)
		currSong->FluidSettingInt(setting, value);
}
} // namespace

#ifdef THYRREL_TEST_HOOKS
// Tests never read the machine's own fonts: they name theirs.
FString FluidSynthFallbackPatchSets;
#endif

namespace
{
// The result is a colon-separated list, split by LoadPatchSets.
const char *FallbackPatchSets()
{
#ifdef THYRREL_TEST_HOOKS
	return FluidSynthFallbackPatchSets.GetChars();
#else
	return SystemPatchSets;
#endif
}
} // namespace

//===========================================================================
// Console variables
//===========================================================================

CVAR(String, fluid_lib, "", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, fluid_patchset, "", CVF_ARCHIVE | CVF_GLOBAL)

CUSTOM_CVAR(Float, fluid_gain, 0.5f, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Out-of-range values are clamped to 0 to 10. Only an in-range value is forwarded, through
	// FluidSettingNum.
	if (self < 0.f)
		self = 0.f;
	else if (self > 10.f)
		self = 10.f;
	else if (currSong != nullptr)
		currSong->FluidSettingNum("synth.gain", self);
}

CUSTOM_CVAR(Bool, fluid_reverb, false, CVF_ARCHIVE | CVF_GLOBAL)
{
	// The Bool reaches the device as 0 or 1, and FluidSettingInt also switches the synth's reverb
	// for every group.
	SongSettingInt("synth.reverb.active", self);
}

CUSTOM_CVAR(Bool, fluid_chorus, false, CVF_ARCHIVE | CVF_GLOBAL)
{
	SongSettingInt("synth.chorus.active", self);
}

CUSTOM_CVAR(Int, fluid_voices, 128, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Values are clamped to 16 to 4096, and only an in-range value reaches the running synth's
	// polyphony.
	if (self < 16)
		self = 16;
	else if (self > 4096)
		self = 4096;
	else
		SongSettingInt("synth.polyphony", self);
}

// The library knows the methods 0 (none), 1 (linear), 4 (fourth order) and
// 7 (seventh order); any other value becomes the nearest of them.
CUSTOM_CVAR(Int, fluid_interp, 1, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Only 0, 1, 4 or 7 is forwarded as is. For example, -3 becomes 0, 5 becomes 4 and 9 becomes
	// 7.
	if (self < 0)
		self = 0;
	else if (self == 2)
		self = 1;
	else if (self == 3 || self == 5)
		self = 4;
	else if (self == 6 || self > 7)
		self = 7;
	else
		SongSettingInt("synth.interpolation", self);
}

// fluid_samplerate is used only when it lies between 22050 and 96000. Otherwise the device's own
// rate is clamped into that range.
CVAR(Int, fluid_samplerate, 0, CVF_ARCHIVE | CVF_GLOBAL)

// Read when a synthesizer is made; a running one keeps its threads.
CUSTOM_CVAR(Int, fluid_threads, 1, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Values are clamped to 1 to 256, and nothing is forwarded.
	if (self <= 0)
		self = 1;
	else if (self > 256)
		self = 256;
}

// An out-of-range value is clamped. An in-range one sends a marker name with a dummy 0, and
// FluidSettingInt catches it and reapplies every value of that effect from the CVars.
#define FLUID_EFFECT_CVAR(type, name, def, low, high, changed) \
	CUSTOM_CVAR(type, name, def, CVF_ARCHIVE | CVF_GLOBAL) \
	{ \
		if (self < low) \
			self = low; \
		else if (self > high) \
			self = high; \
		else \
			SongSettingInt(changed, 0); \
	}

FLUID_EFFECT_CVAR(Float, fluid_reverb_roomsize, 0.61f, 0.f, 1.2f, "y.reverb-changed")
FLUID_EFFECT_CVAR(Float, fluid_reverb_damping, 0.23f, 0.f, 1.f, "y.reverb-changed")
FLUID_EFFECT_CVAR(Float, fluid_reverb_width, 0.76f, 0.f, 100.f, "y.reverb-changed")
FLUID_EFFECT_CVAR(Float, fluid_reverb_level, 0.57f, 0.f, 1.f, "y.reverb-changed")
FLUID_EFFECT_CVAR(Int, fluid_chorus_voices, 3, 0, 99, "y.chorus-changed")
FLUID_EFFECT_CVAR(Float, fluid_chorus_level, 1.2f, 0.f, 1.f, "y.chorus-changed")
FLUID_EFFECT_CVAR(Float, fluid_chorus_speed, 0.3f, 0.29f, 5.f, "y.chorus-changed")
FLUID_EFFECT_CVAR(Float, fluid_chorus_depth, 8.f, 0.f, 21.f, "y.chorus-changed")

#undef FLUID_EFFECT_CVAR

// 0 is a sine, 1 a triangle; the library knows no other type.
CUSTOM_CVAR(Int, fluid_chorus_type, 0, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self >= 2 || self < 0)
		self = 0;
	else
		SongSettingInt("y.chorus-changed", 0);
}

//===========================================================================
// The device
//===========================================================================

FluidSynthMIDIDevice::FluidSynthMIDIDevice(const char *args)
{
	Settings = new_fluid_settings();
	if (Settings == nullptr)
	{
		printf("Failed to create FluidSettings.\n");
		return;
	}

	// For example, a fluid_samplerate of 0 with a device rate of 11025 gives 22050, while 48000 is
	// kept.
	if (fluid_samplerate >= 22050 && fluid_samplerate <= 96000)
		SampleRate = fluid_samplerate;
	else
		SampleRate = SampleRate < 22050 ? 22050 : SampleRate > 96000 ? 96000 : SampleRate;

	// These are set before new_fluid_synth, which reads them when it creates the synth. The
	// polyphony and interpolation CVars are also applied live later.
	fluid_settings_setnum(Settings, "synth.sample-rate", SampleRate);
	fluid_settings_setnum(Settings, "synth.gain", fluid_gain);
	fluid_settings_setint(Settings, "synth.reverb.active", fluid_reverb);
	fluid_settings_setint(Settings, "synth.chorus.active", fluid_chorus);
	fluid_settings_setint(Settings, "synth.polyphony", fluid_voices);
	fluid_settings_setint(Settings, "synth.cpu-cores", fluid_threads);

	Synth = new_fluid_synth(Settings);
	if (Synth == nullptr)
	{
		Printf("Failed to create FluidSynth.\n");
		return;
	}

	// Channel -1 applies the interpolation method to every channel.
	fluid_synth_set_interp_method(Synth, -1, fluid_interp);
	ApplyReverb();
	ApplyChorus();

	// The first source that loads at least one font wins: the arguments, then fluid_patchset, then
	// the fallback list. If none loads, the synth is deleted, so Open returns 2 and GetStats
	// reports it as invalid.
	if (args != nullptr && *args != '\0' && LoadPatchSets(args) > 0)
		return;
	if (**fluid_patchset != '\0' && LoadPatchSets(fluid_patchset) > 0)
		return;
	if (LoadPatchSets(FallbackPatchSets()) > 0)
		return;

	Printf("Failed to load any MIDI patches.\n");
	delete_fluid_synth(Synth);
	Synth = nullptr;
}

FluidSynthMIDIDevice::~FluidSynthMIDIDevice()
{
	// The mixer thread renders through Synth until the stream is gone.
	Close();
	if (Synth != nullptr)
		delete_fluid_synth(Synth);
	if (Settings != nullptr)
		delete_fluid_settings(Settings);
}

// The list is split on ':' and empty parts are skipped, so "a.sf2::b.sf2" tries two fonts. The
// return value is how many fonts loaded, and 0 means none.
int FluidSynthMIDIDevice::LoadPatchSets(const char *patches)
{
	int count = 0;
	TArray<FString> parts;
	FString(patches).Split(parts, ":");
	for (const FString &part : parts)
	{
		if (part.IsEmpty())
			continue;
		const FString path = NicePath(part.GetChars());
		// Only the first font to load resets the presets; later ones add
		// theirs on top.
		if (fluid_synth_sfload(Synth, path.GetChars(), count == 0) != FLUID_FAILED)
		{
			DPrintf(3, "Loaded patch set %s.\n", path.GetChars());
			count++;
		}
		else
		{
			DPrintf(1, "Failed to load patch set %s.\n", path.GetChars());
		}
	}
	return count;
}

int FluidSynthMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	// Returns 2 without a synth. The synth is reset only once the stream opens.
	if (Synth == nullptr)
		return 2;
	const int result = OpenStream(4, 0, callback, userdata);
	if (result == 0)
		fluid_synth_system_reset(Synth);
	return result;
}

// Both apply functions read the CVars at the time of the call, which is how a marker change takes
// every current value.
void FluidSynthMIDIDevice::ApplyReverb()
{
	fluid_synth_set_reverb_group_roomsize(Synth, AllGroups, fluid_reverb_roomsize);
	fluid_synth_set_reverb_group_damp(Synth, AllGroups, fluid_reverb_damping);
	fluid_synth_set_reverb_group_width(Synth, AllGroups, fluid_reverb_width);
	fluid_synth_set_reverb_group_level(Synth, AllGroups, fluid_reverb_level);
}

void FluidSynthMIDIDevice::ApplyChorus()
{
	fluid_synth_set_chorus_group_nr(Synth, AllGroups, fluid_chorus_voices);
	fluid_synth_set_chorus_group_level(Synth, AllGroups, fluid_chorus_level);
	fluid_synth_set_chorus_group_speed(Synth, AllGroups, fluid_chorus_speed);
	fluid_synth_set_chorus_group_depth(Synth, AllGroups, fluid_chorus_depth);
	fluid_synth_set_chorus_group_type(Synth, AllGroups, fluid_chorus_type);
}

void FluidSynthMIDIDevice::HandleEvent(int status, int parm1, int parm2)
{
	// The channel is the low nibble of the status and the message type is the high one.
	const int channel = status & 15;
	switch (status & 0xF0)
	{
	case 0x80: fluid_synth_noteoff(Synth, channel, parm1); break;
	case 0x90: fluid_synth_noteon(Synth, channel, parm1, parm2); break;
	case 0xB0: fluid_synth_cc(Synth, channel, parm1, parm2); break;
	case 0xC0: fluid_synth_program_change(Synth, channel, parm1); break;
	case 0xD0: fluid_synth_channel_pressure(Synth, channel, parm1); break;
	// parm1 is the low 7 bits and parm2 the high 7. For example, parm1 0 with parm2 64 gives 8192,
	// the centre.
	case 0xE0: fluid_synth_pitch_bend(Synth, channel, parm2 * 128 + parm1); break;
	default: break; // polyphonic pressure and system messages
	}
}

void FluidSynthMIDIDevice::HandleLongEvent(const uint8_t *data, int len)
{
	// Only system exclusive messages starting with F0 or F7 and at least two bytes long are passed
	// on.
	if (len < 2 || (data[0] != 0xF0 && data[0] != 0xF7))
		return;
	// The library takes the message without its leading F0 and closing F7.
	int bytes = len - 1;
	// For example, a 6-byte F0 a b c d F7 passes the 4 bytes a b c d. A message with no closing F7
	// keeps its last byte.
	if (data[len - 1] == 0xF7)
		bytes--;
	fluid_synth_sysex(Synth, reinterpret_cast<const char *>(data + 1), bytes, nullptr, nullptr, nullptr, 0);
}

void FluidSynthMIDIDevice::ComputeOutput(float *buffer, int len)
{
	// len frames are written interleaved in one buffer, left at even indexes and right at odd
	// ones.
	fluid_synth_write_float(Synth, len, buffer, 0, 2, buffer, 1, 2);
}

// Interpolation and polyphony go straight to synth calls, and the two marker names reapply an
// effect. Every other name is first stored in Settings, so GetStats reads it back. Only after that
// is stored do the two active flags switch the synth's effects for every group.
void FluidSynthMIDIDevice::FluidSettingInt(const char *setting, int value)
{
	if (Settings == nullptr || Synth == nullptr)
		return;

	if (strcmp(setting, "synth.interpolation") == 0)
	{
		if (fluid_synth_set_interp_method(Synth, -1, value) != FLUID_OK)
			Printf("Setting interpolation method %d failed.\n", value);
	}
	else if (strcmp(setting, "synth.polyphony") == 0)
	{
		if (fluid_synth_set_polyphony(Synth, value) != FLUID_OK)
			Printf("Setting polyphony to %d failed.\n", value);
	}
	else if (strcmp(setting, "y.reverb-changed") == 0)
	{
		ApplyReverb();
	}
	else if (strcmp(setting, "y.chorus-changed") == 0)
	{
		ApplyChorus();
	}
	else if (fluid_settings_setint(Settings, setting, value) != FLUID_OK)
	{
		Printf("Failed to set %s to %d.\n", setting, value);
	}
	else if (strcmp(setting, "synth.reverb.active") == 0)
	{
		fluid_synth_reverb_on(Synth, AllGroups, value);
	}
	else if (strcmp(setting, "synth.chorus.active") == 0)
	{
		fluid_synth_chorus_on(Synth, AllGroups, value);
	}
}

void FluidSynthMIDIDevice::FluidSettingNum(const char *setting, double value)
{
	// FluidSettingNum and FluidSettingStr change only Settings and print when the library refuses.
	if (Settings != nullptr && fluid_settings_setnum(Settings, setting, value) != FLUID_OK)
		Printf("Failed to set %s to %g.\n", setting, value);
}

void FluidSynthMIDIDevice::FluidSettingStr(const char *setting, const char *value)
{
	if (Settings != nullptr && fluid_settings_setstr(Settings, setting, value) != FLUID_OK)
		Printf("Failed to set %s to %s.\n", setting, value);
}

FString FluidSynthMIDIDevice::GetStats()
{
	if (Synth == nullptr || Settings == nullptr)
		return "FluidSynth is invalid";

	// Everything is read under Lock as one snapshot, and the string is built after leaving it.
	Lock.Enter();
	const int voices = fluid_synth_get_active_voice_count(Synth);
	const int polyphony = fluid_synth_get_polyphony(Synth);
	const double load = fluid_synth_get_cpu_load(Synth);
	int reverb = 0, chorus = 0, maxpoly = 0;
	fluid_settings_getint(Settings, "synth.reverb.active", &reverb);
	fluid_settings_getint(Settings, "synth.chorus.active", &chorus);
	fluid_settings_getint(Settings, "synth.polyphony", &maxpoly);
	Lock.Leave();

	FString out;
	// Shows the active voices, the synth's polyphony, the polyphony stored in Settings, the CPU
	// load, and whether reverb and chorus are on.
	out.Format("Voices: \x1cK%3d\x1c-/\x1cI%3d\x1c-(\x1cG%3d\x1c-)\x1cK%6.2f\x1c-%% CPU   Reverb: \x1cK%3s\x1c- Chorus: \x1cK%3s",
		voices, polyphony, maxpoly, load, reverb ? "yes" : "no", chorus ? "yes" : "no");
	return out;
}
