// The game's music: the title, the first two maps, the fight, the
// intermission and the closing page have tunes of their own, written here as
// standard MIDI files of one track (a melody over a bass line, some with
// drums), each note a row of a table. They play on the OPL device, whose
// instruments come from the game's own bank, so no sound font or patch set
// of the machine is needed to hear them.

#include <algorithm>
#include <string>
#include <vector>

#include "generator/testgame.h"
#include "writers/genmidi_writer.h"

namespace
{

// One note of a voice: its key (0 a rest) and its length in eighths.
struct Note
{
	uint8_t key;
	uint8_t eighths;
};

struct Voice
{
	uint8_t channel;
	uint8_t program; // the General MIDI instrument
	uint8_t velocity;
	std::vector<Note> notes;
};

struct Tune
{
	int beatsPerMinute;
	std::vector<Voice> voices;
};

constexpr int TicksPerQuarter = 96;
constexpr int TicksPerEighth = TicksPerQuarter / 2;

void AppendVariable(Bytes &out, uint32_t value)
{
	uint8_t groups[5];
	int count = 0;
	do
	{
		groups[count++] = uint8_t(value & 0x7F);
		value >>= 7;
	} while (value != 0);
	while (count-- > 0)
		out.push_back(uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
}

void AppendBig32(Bytes &out, uint32_t value)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		out.push_back(uint8_t(value >> shift));
}

struct TimedEvent
{
	uint32_t tick;
	int order; // note-offs before note-ons at the same tick
	Bytes bytes;
};

// Format 0: every voice's events merged into the one track by time.
Bytes MidiFile(const Tune &tune)
{
	std::vector<TimedEvent> events;
	for (const Voice &voice : tune.voices)
	{
		events.push_back({0, 0, {uint8_t(0xC0 | voice.channel), voice.program}});
		uint32_t tick = 0;
		for (const Note &note : voice.notes)
		{
			const uint32_t length = uint32_t(note.eighths) * TicksPerEighth;
			if (note.key != 0)
			{
				events.push_back({tick, 2, {uint8_t(0x90 | voice.channel), note.key, voice.velocity}});
				// Each note ends a little before the next starts, so
				// repeated keys are heard apart.
				events.push_back({tick + length - 4, 1, {uint8_t(0x80 | voice.channel), note.key, 0}});
			}
			tick += length;
		}
	}
	std::stable_sort(events.begin(), events.end(), [](const TimedEvent &a, const TimedEvent &b) {
		return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
	});

	Bytes track;
	const uint32_t microseconds = uint32_t(60000000 / tune.beatsPerMinute);
	track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8),
	                              uint8_t(microseconds)});
	uint32_t last = 0;
	for (const TimedEvent &event : events)
	{
		AppendVariable(track, event.tick - last);
		track.insert(track.end(), event.bytes.begin(), event.bytes.end());
		last = event.tick;
	}
	track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

	Bytes file = {'M', 'T', 'h', 'd'};
	AppendBig32(file, 6);
	file.insert(file.end(), {0, 0, 0, 1, 0, TicksPerQuarter});
	file.insert(file.end(), {'M', 'T', 'r', 'k'});
	AppendBig32(file, uint32_t(track.size()));
	file.insert(file.end(), track.begin(), track.end());
	return file;
}

// Keys by name, middle C being 60.
enum : uint8_t
{
	C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55, A3 = 57, B3 = 59,
	C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67, A4 = 69, B4 = 71,
	C5 = 72, D5 = 74, E5 = 76, G5 = 79, REST = 0,
};

// A slow, bright call over a walking bass.
Tune TitleTune()
{
	return {96, {
		{0, 73, 100, {{E4, 2}, {G4, 2}, {C5, 4}, {B4, 2}, {G4, 2}, {A4, 4}, {F4, 2}, {A4, 2}, {D5, 4},
		              {C5, 2}, {B4, 2}, {G4, 4}, {E4, 2}, {G4, 2}, {C5, 4}, {D5, 2}, {E5, 2}, {C5, 8}}},
		{1, 32, 90, {{C3, 4}, {G3, 4}, {F3, 4}, {C3, 4}, {D3, 4}, {A3, 4}, {G3, 4}, {B3, 4}, {C3, 4}, {G3, 4},
		             {F3, 4}, {G3, 4}, {C3, 8}}},
	}};
}

// The first room: an easy rising figure over a slow bass.
Tune RoomTune()
{
	std::vector<Note> lead, bass;
	for (const uint8_t root : {C4, A3, F3, G3})
	{
		for (uint8_t step : {uint8_t(0), uint8_t(4), uint8_t(7), uint8_t(12), uint8_t(7), uint8_t(4)})
			lead.push_back({uint8_t(root + step + (root == C4 ? 0 : 12)), 1});
		lead.push_back({REST, 2});
		bass.push_back({uint8_t(root - 12 - (root == C4 ? 12 : 0)), 8});
	}
	return {108, {{0, 4, 90, lead}, {1, 33, 90, bass}}};
}

// The world map: a high, bright line over a bass and the drums.
Tune WorldTune()
{
	std::vector<Note> lead, bass, drums;
	for (int bar = 0; bar < 4; bar++)
	{
		const uint8_t root = bar < 2 ? A4 : G4;
		lead.insert(lead.end(), {{uint8_t(root + 12), 2}, {uint8_t(root + 15), 1}, {uint8_t(root + 19), 1},
		                            {uint8_t(root + 17), 2}, {uint8_t(root + 12), 2}});
		bass.insert(bass.end(), {{uint8_t(root - 24), 2}, {uint8_t(root - 24), 2}, {uint8_t(root - 17), 2},
		                            {uint8_t(root - 24), 2}});
		for (int beat = 0; beat < 4; beat++)
		{
			drums.push_back({uint8_t(beat % 2 == 0 ? 36 : 38), 1});
			drums.push_back({42, 1});
		}
	}
	return {132, {{0, 80, 100, lead}, {1, 38, 100, bass}, {9, 0, 90, drums}}};
}

// A quick, low figure that keeps repeating.
Tune FightTune()
{
	std::vector<Note> lead, bass;
	for (int bar = 0; bar < 4; bar++)
	{
		const uint8_t root = bar % 2 == 0 ? E3 : D3;
		for (uint8_t step : {uint8_t(0), uint8_t(7), uint8_t(12), uint8_t(7)})
			bass.push_back({uint8_t(root + step), 1});
		bass.push_back({root, 2});
		bass.push_back({uint8_t(root + 3), 2});
		lead.insert(lead.end(), {{uint8_t(root + 24), 2}, {REST, 1}, {uint8_t(root + 27), 1}, {uint8_t(root + 31), 4}});
	}
	return {150, {{0, 30, 100, lead}, {1, 34, 110, bass}}};
}

// A calm line for the counts between the maps.
Tune IntermissionTune()
{
	return {80, {
		{0, 11, 90, {{C5, 2}, {G4, 2}, {E4, 2}, {G4, 2}, {A4, 2}, {F4, 2}, {D4, 2}, {F4, 2}, {G4, 8}}},
		{1, 48, 70, {{C3, 8}, {F3, 8}, {G3, 8}}},
	}};
}

// The closing tune: the title's call, slower and resolved.
Tune ClosingTune()
{
	return {72, {
		{0, 73, 100, {{C5, 2}, {G4, 2}, {E4, 4}, {F4, 2}, {A4, 2}, {G4, 4}, {E4, 2}, {D4, 2}, {C4, 8}}},
		{1, 48, 80, {{C3, 8}, {F3, 8}, {C3, 8}}},
	}};
}

// The instrument bank. Three kinds of melodic voice stand for the General
// MIDI families: a soft keyboard, a round bass and a bright lead; the
// percussion keys are a pitched thump, a noise burst and a short hiss.
GenMidiVoice KeysVoice()
{
	GenMidiVoice v;
	v.modCharacter = 0x21; // sustained, frequency multiple 1
	v.modAttackDecay = 0xF3;
	v.modSustainRelease = 0x45;
	v.modLevel = 0x18;
	v.feedback = 0x06; // frequency modulation with a little feedback
	v.carCharacter = 0x21;
	v.carAttackDecay = 0xF2;
	v.carSustainRelease = 0x35;
	v.carLevel = 0x00;
	v.baseNote = -12; // key 69 sounds at 440 Hz
	return v;
}

GenMidiVoice BassVoice()
{
	GenMidiVoice v = KeysVoice();
	v.modLevel = 0x12;
	v.feedback = 0x0A;
	v.carAttackDecay = 0xF4;
	v.carSustainRelease = 0x56;
	return v;
}

GenMidiVoice LeadVoice()
{
	GenMidiVoice v = KeysVoice();
	v.modCharacter = 0x22; // the modulator an octave up
	v.modLevel = 0x14;
	v.carAttackDecay = 0xE1;
	v.carSustainRelease = 0x24;
	return v;
}

// A fixed-pitch voice that fades fast; noisy ones take the modulator far up
// with full feedback.
GenMidiVoice DrumVoice(bool noisy, uint8_t decay)
{
	GenMidiVoice v;
	v.modCharacter = noisy ? 0x0F : 0x01;
	v.modAttackDecay = 0xF0 | decay;
	v.modSustainRelease = 0xF0 | decay;
	v.modLevel = noisy ? 0x00 : 0x1C;
	v.feedback = noisy ? 0x0E : 0x04;
	v.carCharacter = noisy ? 0x02 : 0x00;
	v.carAttackDecay = 0xF0 | decay;
	v.carSustainRelease = 0xF0 | decay;
	v.carLevel = 0x00;
	return v;
}

std::vector<GenMidiRecord> InstrumentRecords()
{
	std::vector<GenMidiRecord> records;
	for (int program = 0; program < 128; program++)
	{
		GenMidiRecord r;
		r.index = program;
		const bool bass = program >= 32 && program < 40;
		const bool lead = program >= 40 && program < 96;
		r.voices[0] = bass ? BassVoice() : lead ? LeadVoice() : KeysVoice();
		r.name = std::string(bass ? "bass " : lead ? "lead " : "keys ") + std::to_string(program);
		records.push_back(r);
	}
	for (int key = 35; key <= 81; key++)
	{
		GenMidiRecord r;
		r.index = 128 + key - 35;
		r.flags = 0x0001; // fixed pitch
		if (key == 35 || key == 36)
		{
			r.note = 36;
			r.voices[0] = DrumVoice(false, 0x6);
			r.name = "thump";
		}
		else if (key >= 37 && key <= 40)
		{
			r.note = 60;
			r.voices[0] = DrumVoice(true, 0x7);
			r.name = "burst";
		}
		else if (key == 41 || key == 43 || key == 45 || key == 47 || key == 48 || key == 50)
		{
			r.note = uint8_t(key + 2);
			r.voices[0] = DrumVoice(false, 0x5);
			r.name = "low thump";
		}
		else
		{
			r.note = 84;
			r.voices[0] = DrumVoice(true, 0x9);
			r.name = "hiss";
		}
		records.push_back(r);
	}
	return records;
}

// Every tune plays on the OPL device with the bank above.
const char *const MusicDevices = R"($mididevice TGMTITLE opl
$mididevice TGMROOM opl
$mididevice TGMWORLD opl
$mididevice TGMFIGHT opl
$mididevice TGMINTER opl
$mididevice TGMEND opl
)";

} // namespace

void AddMusicLumps(WadBuilder &wad)
{
	wad.Lump("GENMIDI", GenMidiBank(InstrumentRecords(), true));
	wad.Lump("SNDINFO", TextBytes(MusicDevices));
	wad.Lump("TGMTITLE", MidiFile(TitleTune()));
	wad.Lump("TGMROOM", MidiFile(RoomTune()));
	wad.Lump("TGMWORLD", MidiFile(WorldTune()));
	wad.Lump("TGMFIGHT", MidiFile(FightTune()));
	wad.Lump("TGMINTER", MidiFile(IntermissionTune()));
	wad.Lump("TGMEND", MidiFile(ClosingTune()));
}
