/*
 * Builds a GENMIDI instrument bank. The buffer is zero-filled and sized for the signature, every
 * record and, when asked, the name table. Each in-range record is then written into the slot for
 * its index. PutVoice lays out one voice as its fourteen register bytes followed by its base note.
 */
#include "writers/genmidi_writer.h"

#include <algorithm>

namespace
{

void PutVoice(Bytes &out, size_t at, const GenMidiVoice &v)
{
	const uint8_t fields[14] = {v.modCharacter, v.modAttackDecay, v.modSustainRelease, v.modWave, v.modScale,
		v.modLevel, v.feedback, v.carCharacter, v.carAttackDecay, v.carSustainRelease, v.carWave, v.carScale,
		v.carLevel, v.unused};
	std::copy(fields, fields + 14, out.begin() + long(at));
	PutLittle16(out, at + 14, uint16_t(v.baseNote));
}

} // namespace

Bytes GenMidiBank(const std::vector<GenMidiRecord> &records, bool withNames)
{
	// The name table follows the records, starting at 8 + 175 * 36 = 6308.
	const size_t names = 8 + size_t(GENMIDI_RECORD_COUNT) * GENMIDI_RECORD_BYTES;
	Bytes out(names + (withNames ? size_t(GENMIDI_RECORD_COUNT) * GENMIDI_NAME_BYTES : 0), 0);
	const char signature[] = "#OPL_II#";
	std::copy(signature, signature + 8, out.begin());
	// Records are written in list order, so a later record with a duplicate index overwrites the
	// earlier one.
	for (const GenMidiRecord &r : records)
	{
		if (r.index < 0 || r.index >= GENMIDI_RECORD_COUNT)
			continue;
		// Record r starts at 8 + 36 * r, with flags, fine tune and note in bytes 0 to 3, then 16
		// bytes per voice.
		const size_t at = 8 + size_t(r.index) * GENMIDI_RECORD_BYTES;
		PutLittle16(out, at, r.flags);
		out[at + 2] = r.fineTune;
		out[at + 3] = r.note;
		PutVoice(out, at + 4, r.voices[0]);
		PutVoice(out, at + 20, r.voices[1]);
		if (withNames)
		{
			// At most 31 bytes are copied, so every name keeps a zero byte from the zero-filled
			// buffer.
			const size_t length = std::min(r.name.size(), size_t(GENMIDI_NAME_BYTES - 1));
			std::copy(r.name.begin(), r.name.begin() + long(length),
			    out.begin() + long(names + size_t(r.index) * GENMIDI_NAME_BYTES));
		}
	}
	return out;
}
