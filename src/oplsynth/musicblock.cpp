// The voice allocator and the instrument bank it plays from.

#include "oplsynth/musicblock.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/files.h"
#include "oplsynth/opl_settings.h"

namespace
{
// A bank must start with these eight bytes; OPLloadBank compares them before reading records.
constexpr char BANK_SIGNATURE[8] = {'#', 'O', 'P', 'L', '_', 'I', 'I', '#'};
// The percussion records start at note 35.
constexpr int PERCUSSION_FIRST = 35;
// Percussion keys 35–81 take record key + 93, so key 35 reads record 128 and key 81 reads record
// 174.
constexpr int PERCUSSION_LAST = 81;
constexpr int PERCUSSION_RECORD_OFFSET = 93;
// A modulation value of 40 or more turns a voice's vibrato bit on.
constexpr int VIBRATO_THRESHOLD = 40;
// A sustain value of 64 or more holds released notes.
constexpr int PEDAL_DOWN = 64;

// Sixteen bytes per instrument; the last two are a little-endian signed base note.
void ParseInstrument(const uint8_t *p, OPL2instrument &in)
{
	in.trem_vibr_1 = p[0];
	in.att_dec_1 = p[1];
	in.sust_rel_1 = p[2];
	in.wave_1 = p[3];
	in.scale_1 = p[4];
	in.level_1 = p[5];
	in.feedback = p[6];
	in.trem_vibr_2 = p[7];
	in.att_dec_2 = p[8];
	in.sust_rel_2 = p[9];
	in.wave_2 = p[10];
	in.scale_2 = p[11];
	in.level_2 = p[12];
	in.unused = p[13];
	in.basenote = int16_t(uint16_t(p[14] | (p[15] << 8)));
}
} // namespace

// A record holds little-endian flags, then fine tune, then fixed note, then two 16-byte
// instruments at offsets 4 and 20.
void OPLparseBankRecord(const uint8_t *bytes, OP2instrEntry &entry)
{
	entry.flags = uint16_t(bytes[0] | (bytes[1] << 8));
	entry.finetune = bytes[2];
	entry.note = bytes[3];
	ParseInstrument(bytes + 4, entry.instr[0]);
	ParseInstrument(bytes + 20, entry.instr[1]);
}

musicBlock::musicBlock()
{
	memset(programs, 0, sizeof(programs));
	memset(volumes, 0, sizeof(volumes));
	memset(lastVelocity, 0, sizeof(lastVelocity));
	memset(pans, 0, sizeof(pans));
	memset(pitches, 0, sizeof(pitches));
	memset(sustains, 0, sizeof(sustains));
	memset(modulations, 0, sizeof(modulations));
	memset(bendRange, 0, sizeof(bendRange));
	memset(rpn, 0, sizeof(rpn));
	memset(expressions, 0, sizeof(expressions));
	memset(voices, 0, sizeof(voices));
}

musicBlock::~musicBlock()
{
	delete[] bank;
}

int musicBlock::OPLloadBank(FileReader &reader)
{
	char signature[8];
	// Returns -2 when the signature is short or wrong, -3 when there is no memory, and 0 when
	// loaded.
	if (reader.Read(signature, 8) != 8 || memcmp(signature, BANK_SIGNATURE, 8) != 0)
		return -2;

	// A short lump leaves the records it does not reach zero.
	uint8_t raw[GENMIDI_RECORDS * GENMIDI_RECORD_SIZE] = {};
	long got = 0;
	// Reads until the buffer is full or the reader gives nothing more, so a reader returning
	// partial chunks still fills it.
	while (got < long(sizeof(raw)))
	{
		const long n = reader.Read(raw + got, long(sizeof(raw)) - got);
		if (n <= 0)
			break;
		got += n;
	}

	auto *records = new (std::nothrow) OP2instrEntry[GENMIDI_RECORDS];
	if (records == nullptr)
		return -3;
	for (int k = 0; k < GENMIDI_RECORDS; k++)
		OPLparseBankRecord(raw + k * GENMIDI_RECORD_SIZE, records[k]);
	// The old bank is freed only once the new one is parsed, so a failed load keeps it.
	delete[] bank;
	bank = records;
	return 0;
}

uint32_t musicBlock::VoiceCount() const
{
	if (registerLayer == nullptr)
		return 0;
	// Capped at MAXVOICES so loops over voices stay inside the array; with no register layer there
	// are no voices.
	return std::min<uint32_t>(registerLayer->voiceCount, MAXVOICES);
}

int musicBlock::calcVolume(uint32_t channelVolume, uint32_t channelExpression, uint32_t noteVolume)
{
	// 16129 is 127 × 127. Full volume, expression and velocity give 127; volume 100, expression
	// 127 and velocity 64 give 50.
	const uint32_t v = channelVolume * channelExpression * noteVolume / 16129;
	return int(std::min<uint32_t>(v, 127));
}

const OP2instrEntry *musicBlock::getInstrument(uint32_t channel, uint8_t key)
{
	if (bank == nullptr)
		return nullptr;
	if (channel == PERCUSSION)
	{
		if (key < PERCUSSION_FIRST || key > PERCUSSION_LAST)
			return nullptr;
		return &bank[key + PERCUSSION_RECORD_OFFSET];
	}
	// Programs come from 7-bit data; a wider value set by a caller plays
	// nothing rather than a percussion record or memory past the bank.
	const int program = programs[channel];
	if (program < 0 || program > 127)
		return nullptr;
	return &bank[program];
}

void musicBlock::releaseChannel(uint32_t slot, uint32_t killed)
{
	OPLVoice &v = voices[slot];
	// Keys off with the played key and bend. The high bit on midiChannel stops any channel number
	// below 0x80 from matching this voice again, and the stamp dates its freeing for
	// findFreeChannel.
	registerLayer->OPLwriteFreq(slot, v.playedKey, v.bend, false);
	v.midiChannel |= 0x80;
	v.state = CH_FREE;
	v.stamp = tickClock;
	// A killed voice is cut at once so it can take a new note.
	if (killed)
	{
		registerLayer->OPLwriteChannel(0x80, slot, 0x0F, 0x0F); // fastest release
		registerLayer->OPLwriteChannel(0x40, slot, 0x3F, 0x3F); // no volume
	}
}

void musicBlock::releaseSustain(uint32_t channel)
{
	const uint32_t count = VoiceCount();
	for (uint32_t i = 0; i < count; i++)
	{
		// Only voices held by the pedal on this channel.
		if (voices[i].midiChannel == channel && (voices[i].state & CH_SUSTAIN))
			releaseChannel(i, 0);
	}
}

int musicBlock::findFreeChannel(uint32_t flag, uint32_t channel, uint8_t note)
{
	const uint32_t count = VoiceCount();
	uint32_t bestPriority = 0;
	int best = -1;
	for (uint32_t i = 0; i < count; i++)
	{
		const OPLVoice &v = voices[i];
		uint32_t priority = 0;
		// Priority: free 0x80000000, same channel and note 0x40000000, pedal-held 0x20000000, plus
		// the age in the 29 bits below, which cannot carry into the flags. A free voice therefore
		// always wins, and age decides only within equal flags; a free voice of age 10 scores
		// 0x8000000A and beats any busy voice.
		if (v.state & CH_FREE)
			priority = 0x80000000;
		if (v.midiChannel == channel && v.key == note)
			priority |= 0x40000000;
		if (v.state & CH_SUSTAIN)
			priority |= 0x20000000;
		priority += (tickClock - v.stamp) & 0x1FFFFFFF;
		// Strict comparison: on equal priority the lowest slot wins.
		if (best < 0 || priority > bestPriority)
		{
			best = int(i);
			bestPriority = priority;
		}
	}
	if (best < 0)
		return -1;
	// Bit 0 of flag accepts only a free voice; OPLplayNote sets it for the second voice of a
	// double instrument.
	if ((flag & 1) && !(bestPriority & 0x80000000))
		return -1;
	// The chosen voice is always released and cut, even when already free, so a stolen busy voice
	// is silenced before reuse.
	releaseChannel(uint32_t(best), 1);
	return best;
}

void musicBlock::writeModulation(uint32_t slot, const OPL2instrument *instr, bool vibrato)
{
	uint8_t modulator = instr->trem_vibr_1;
	uint8_t carrier = instr->trem_vibr_2;
	if (vibrato)
	{
		carrier |= 0x40;
		if (instr->feedback & 1) // additive: the modulator is heard too
			modulator |= 0x40;
	}
	registerLayer->OPLwriteChannel(0x20, slot, modulator, carrier);
}

void musicBlock::occupyChannel(uint32_t slot, uint32_t channel, int key, int volume, const OP2instrEntry *instrument,
	uint8_t secondary)
{
	OPLVoice &v = voices[slot];
	v.midiChannel = uint8_t(channel);
	v.key = uint8_t(key);
	v.state = secondary ? CH_SECONDARY : 0;
	// The vibrato bit follows the channel's current modulation.
	if (modulations[channel] >= VIBRATO_THRESHOLD)
		v.state |= CH_VIBRATO;
	v.stamp = tickClock;

	// -1 reuses the channel's last velocity; any other value becomes the new last one.
	if (volume == -1)
		volume = lastVelocity[channel];
	else
		lastVelocity[channel] = uint8_t(volume);
	v.velocity = volume;
	v.voiceLevel = calcVolume(volumes[channel], expressions[channel], uint32_t(volume));

	int note;
	// Fixed-pitch instruments play their own note, percussion otherwise plays note 60, and melodic
	// channels play the key.
	if (instrument->flags & FL_FIXED_PITCH)
		note = instrument->note;
	else if (channel == PERCUSSION)
		note = 60;
	else
		note = key;

	const OPL2instrument *instr;
	// Only the second voice of a double instrument is detuned, by half the fine tune's distance
	// from 128: 132 gives 2, and 120 gives -4.
	if (secondary && (instrument->flags & FL_DOUBLE_VOICE))
		v.detune = int8_t((int(instrument->finetune) - 128) >> 1);
	else
		v.detune = 0;
	instr = secondary ? &instrument->instr[1] : &instrument->instr[0];
	v.voiceDef = instr;
	v.bend = pitches[channel] + v.detune;

	// Melodic notes add the base note and fold back by octaves into 0–127: key 10 with base note
	// -24 gives -14, then -2, then 10.
	if (channel != PERCUSSION && !(instrument->flags & FL_FIXED_PITCH))
	{
		note += instr->basenote;
		while (note < 0)
			note += 12;
		while (note > 127)
			note -= 12;
	}
	v.playedKey = uint8_t(note);

	// Registers are written in this order: instrument, vibrato, pan, volume, then the frequency
	// write that keys the voice on last.
	registerLayer->OPLwriteInstrument(slot, instr);
	if (v.state & CH_VIBRATO)
		writeModulation(slot, instr, true);
	registerLayer->OPLwritePan(slot, instr, pans[channel]);
	registerLayer->OPLwriteVolume(slot, instr, uint32_t(v.voiceLevel));
	registerLayer->OPLwriteFreq(slot, note, v.bend, true);
}

void musicBlock::OPLplayNote(uint32_t channel, uint8_t key, int volume)
{
	// Velocity 0 is a note-off.
	if (volume == 0)
	{
		OPLreleaseNote(channel, key);
		return;
	}
	const OP2instrEntry *instrument = getInstrument(channel, key);
	if (instrument == nullptr)
		return;

	// No voice at all only happens with a register layer that made no chip.
	const int slot = findFreeChannel(0, channel, key);
	if (slot < 0)
		return;
	occupyChannel(uint32_t(slot), channel, key, volume, instrument, 0);
	// The second voice only takes a free slot, never steals one, and is skipped when
	// opl_singlevoice is set.
	if ((instrument->flags & FL_DOUBLE_VOICE) && !opl_singlevoice)
	{
		const int second = findFreeChannel(channel == PERCUSSION ? 3 : 1, channel, key);
		if (second >= 0)
			occupyChannel(uint32_t(second), channel, key, volume, instrument, 1);
	}
}

void musicBlock::OPLreleaseNote(uint32_t channel, uint8_t key)
{
	const uint32_t count = VoiceCount();
	// With the pedal down, a released note is only marked; it is released when the sustain value
	// drops below 64.
	const bool pedal = sustains[channel] >= PEDAL_DOWN;
	for (uint32_t i = 0; i < count; i++)
	{
		if (voices[i].midiChannel == channel && voices[i].key == key)
		{
			if (pedal)
				voices[i].state |= CH_SUSTAIN;
			else
				releaseChannel(i, 0);
		}
	}
}

void musicBlock::OPLpitchWheel(uint32_t channel, int pitch)
{
	// Bend in bendRange cents, mapped around 64: with the default range of 200, wheel 0 gives 0,
	// 8192 gives 64 and 16383 gives 127.
	pitches[channel] = bendRange[channel] * (pitch - 8192) / 25600 + 64;
	touchChannelVoices(channel, [&](uint32_t i, OPLVoice &v) {
		// Each voice keeps its own detune on top of the channel bend and is rewritten while
		// sounding.
		v.bend = v.detune + pitches[channel];
		registerLayer->OPLwriteFreq(i, v.playedKey, v.bend, true);
	});
}

void musicBlock::changeModulation(uint32_t channel, int value)
{
	modulations[channel] = uint8_t(value);
	touchChannelVoices(channel, [&](uint32_t i, OPLVoice &v) {
		// Only a crossing of the threshold rewrites the modulation registers; changes that stay on
		// one side write nothing.
		if (value < VIBRATO_THRESHOLD)
		{
			if (v.state & CH_VIBRATO)
			{
				v.state &= ~CH_VIBRATO;
				writeModulation(i, v.voiceDef, false);
			}
		}
		else if (!(v.state & CH_VIBRATO))
		{
			v.state |= CH_VIBRATO;
			writeModulation(i, v.voiceDef, true);
		}
	});
}

void musicBlock::changeVolume(uint32_t channel, int value, bool expression)
{
	if (expression)
		expressions[channel] = uint8_t(value);
	else
		volumes[channel] = uint8_t(value);
	touchChannelVoices(channel, [&](uint32_t i, OPLVoice &v) {
		// Uses each voice's stored velocity, so note levels follow the new channel volume or
		// expression.
		v.voiceLevel = calcVolume(volumes[channel], expressions[channel], uint32_t(v.velocity));
		registerLayer->OPLwriteVolume(i, v.voiceDef, uint32_t(v.voiceLevel));
	});
}

void musicBlock::changePanning(uint32_t channel, int value)
{
	// Stored centred: 0–127 becomes -64 to 63.
	pans[channel] = int8_t(value - 64);
	touchChannelVoices(channel, [&](uint32_t i, OPLVoice &v) { registerLayer->OPLwritePan(i, v.voiceDef, pans[channel]); });
}

void musicBlock::notesOff(uint32_t channel, int)
{
	const uint32_t count = VoiceCount();
	const bool pedal = sustains[channel] >= PEDAL_DOWN;
	for (uint32_t i = 0; i < count; i++)
	{
		// Covers every note on the channel, with the same pedal rule as OPLreleaseNote; the value
		// is ignored.
		if (voices[i].midiChannel != channel)
			continue;
		if (pedal)
			voices[i].state |= CH_SUSTAIN;
		else
			releaseChannel(i, 0);
	}
}

void musicBlock::changeExtended(uint32_t channel, uint8_t controller, int value)
{
	switch (controller)
	{
	case 10: // registered parameter, high part
		// The selected parameter is built from two 7-bit halves as high × 128 + low; 0 selects the
		// bend range, and 0x3FFF selects nothing.
		rpn[channel] = uint16_t(value * 128 + (rpn[channel] & 0x7F));
		break;
	case 11: // registered parameter, low part
		rpn[channel] = uint16_t((rpn[channel] & ~0x7F) + value);
		break;
	case 12:
	case 13: // a non-registered parameter deselects the registered one
		rpn[channel] = 0x3FFF;
		break;
	case 14: // data entry, whole semitones
		// bendRange is in cents, semitones × 100 plus the cents kept from before, so data 12 with
		// 50 cents stored gives 1250.
		if (rpn[channel] == 0)
			bendRange[channel] = uint16_t(value * 100 + bendRange[channel] % 100);
		break;
	case 15: // data entry, cents
		if (rpn[channel] == 0)
			bendRange[channel] = uint16_t(bendRange[channel] / 100 * 100 + value);
		break;
	}
}

void musicBlock::OPLchangeControl(uint32_t channel, uint8_t controller, int value)
{
	switch (controller)
	{
	case 0:
		programs[channel] = value;
		break;
	case 2:
		changeModulation(channel, value);
		break;
	case 3:
		changeVolume(channel, value, false);
		break;
	case 4:
		changePanning(channel, value);
		break;
	case 5:
		changeVolume(channel, value, true);
		break;
	case 8:
		sustains[channel] = uint8_t(value);
		if (value < PEDAL_DOWN)
			releaseSustain(channel);
		break;
	case 10:
	case 11:
	case 12:
	case 13:
	case 14:
	case 15:
		changeExtended(channel, controller, value);
		break;
	case 16:
	{
		// Releases every voice of the channel at once, ignoring the pedal; controller 17 below
		// honours it.
		const uint32_t count = VoiceCount();
		for (uint32_t i = 0; i < count; i++)
		{
			if (voices[i].midiChannel == channel)
				releaseChannel(i, 0);
		}
		break;
	}
	case 17:
		notesOff(channel, value);
		break;
	default: // bank select, reverb, chorus, soft pedal and the rest
		break;
	}
}

void musicBlock::OPLresetControllers(uint32_t channel, int vol)
{
	// Defaults: full expression, pedal up, last velocity 64, centred bend, no parameter selected
	// and a bend range of 200 cents.
	volumes[channel] = uint8_t(vol);
	expressions[channel] = 127;
	sustains[channel] = 0;
	lastVelocity[channel] = 64;
	pitches[channel] = 64;
	rpn[channel] = 0x3FFF;
	bendRange[channel] = 200;
}

void musicBlock::OPLprogramChange(uint32_t channel, int value)
{
	// Same as controller 0; the program applies from the next note, and sounding voices keep
	// theirs.
	programs[channel] = value;
}

void musicBlock::OPLplayMusic(int vol)
{
	// Pans and modulations are kept.
	for (uint32_t i = 0; i < CHANNELS; i++)
	{
		// The same defaults as OPLresetControllers on every channel; programs are kept too.
		volumes[i] = uint8_t(vol);
		expressions[i] = 127;
		sustains[i] = 0;
		lastVelocity[i] = 64;
		pitches[i] = 64;
		rpn[i] = 0x3FFF;
		bendRange[i] = 200;
	}
}

void musicBlock::OPLstopMusic()
{
	const uint32_t count = VoiceCount();
	for (uint32_t i = 0; i < count; i++)
	{
		// Every busy voice is released and cut.
		if (!(voices[i].state & CH_FREE))
			releaseChannel(i, 1);
	}
}
