/*
 * Builds byte images of GENMIDI instrument banks for tests. Each FRecord is converted field by
 * field into the writer's record type, and the whole list goes to GenMidiBank. The finished image
 * can then be damaged or extended as FOptions asks. SineVoice, FMVoice and ClickVoice fill
 * OPL2instrument records, and StandardRecords combines them into the usual test set.
 */
#include "support/genmidi_builder.h"

namespace GenMidi
{
namespace
{
// Fields ending in _1 go to the modulator and fields ending in _2 go to the carrier; feedback,
// unused and basenote copy straight across.
GenMidiVoice WriterVoice(const OPL2instrument &v)
{
	GenMidiVoice out;
	out.modCharacter = v.trem_vibr_1;
	out.modAttackDecay = v.att_dec_1;
	out.modSustainRelease = v.sust_rel_1;
	out.modWave = v.wave_1;
	out.modScale = v.scale_1;
	out.modLevel = v.level_1;
	out.feedback = v.feedback;
	out.carCharacter = v.trem_vibr_2;
	out.carAttackDecay = v.att_dec_2;
	out.carSustainRelease = v.sust_rel_2;
	out.carWave = v.wave_2;
	out.carScale = v.scale_2;
	out.carLevel = v.level_2;
	out.unused = v.unused;
	out.baseNote = v.basenote;
	return out;
}
} // namespace

OPL2instrument SineVoice()
{
	OPL2instrument v = {};
	v.trem_vibr_1 = 0x21;
	v.att_dec_1 = 0xF0;
	v.sust_rel_1 = 0x0F;
	v.level_1 = 0x3F; // silent modulator
	v.feedback = 0x01; // additive: the carrier sounds alone
	v.trem_vibr_2 = 0x21; // sustained, multiple 1
	v.att_dec_2 = 0xF0;
	v.sust_rel_2 = 0x05;
	v.level_2 = 0;
	v.basenote = -12;
	return v;
}

OPL2instrument FMVoice()
{
	OPL2instrument v = {};
	v.trem_vibr_1 = 0x21;
	v.att_dec_1 = 0xF2;
	v.sust_rel_1 = 0x44;
	v.level_1 = 0x10;
	v.feedback = 0x0A;
	v.trem_vibr_2 = 0x21;
	v.att_dec_2 = 0xF2;
	v.sust_rel_2 = 0x44;
	v.level_2 = 0;
	v.basenote = 0;
	return v;
}

OPL2instrument ClickVoice()
{
	// Starting from SineVoice keeps the silent modulator and the additive connection, so only the
	// carrier's envelope changes.
	OPL2instrument v = SineVoice();
	v.trem_vibr_2 = 0x01; // not sustained
	v.att_dec_2 = 0xF8;
	v.sust_rel_2 = 0xF8;
	v.basenote = 0;
	return v;
}

// Only these four records get voices; any record number not listed here is left zero in the bank.
std::vector<FRecord> StandardRecords()
{
	std::vector<FRecord> out;
	FRecord sine;
	sine.Index = 0;
	sine.Voice[0] = SineVoice();
	out.push_back(sine);

	FRecord fm;
	fm.Index = 1;
	fm.Voice[0] = FMVoice();
	out.push_back(fm);

	// Record 2 is the only one whose second voice is filled.
	FRecord dbl;
	dbl.Index = 2;
	dbl.Flags = 0x0004;
	dbl.FineTune = 160;
	dbl.Voice[0] = SineVoice();
	dbl.Voice[1] = SineVoice();
	out.push_back(dbl);

	FRecord click;
	click.Index = 128;
	click.Flags = 0x0001;
	click.Note = 60;
	click.Voice[0] = ClickVoice();
	out.push_back(click);
	return out;
}

std::vector<uint8_t> Build(const std::vector<FRecord> &records, const FOptions &options)
{
	std::vector<GenMidiRecord> written;
	// Each FRecord's Voice array is copied into the writer's voices with both entries written, so
	// an unset second voice goes out as the zero record.
	for (const FRecord &r : records)
	{
		GenMidiRecord w;
		w.index = r.Index;
		w.flags = r.Flags;
		w.fineTune = r.FineTune;
		w.note = r.Note;
		w.voices[0] = WriterVoice(r.Voice[0]);
		w.voices[1] = WriterVoice(r.Voice[1]);
		written.push_back(w);
	}
	std::vector<uint8_t> out = GenMidiBank(written, false);
	// The options are applied in order: signature, then names, then cut.
	if (options.BadSignature)
		out[6] = 'X';
	// Names are appended before the cut, so a CutTo larger than the bare records can end the file
	// partway through the names.
	if (options.WithNames)
		out.resize(out.size() + size_t(GENMIDI_RECORD_COUNT) * GENMIDI_NAME_BYTES, 'n');
	// With the SIZE_MAX default this test never holds, so the image stays whole.
	if (options.CutTo < out.size())
		out.resize(options.CutTo);
	return out;
}
} // namespace GenMidi
