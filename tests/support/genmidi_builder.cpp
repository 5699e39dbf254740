#include "support/genmidi_builder.h"

#include <algorithm>
#include <cstring>

namespace GenMidi
{
namespace
{
void PutVoice(uint8_t *p, const OPL2instrument &v)
{
	const uint8_t fields[14] = {v.trem_vibr_1, v.att_dec_1, v.sust_rel_1, v.wave_1, v.scale_1, v.level_1, v.feedback,
		v.trem_vibr_2, v.att_dec_2, v.sust_rel_2, v.wave_2, v.scale_2, v.level_2, v.unused};
	memcpy(p, fields, 14);
	const uint16_t base = uint16_t(v.basenote);
	p[14] = uint8_t(base & 0xFF);
	p[15] = uint8_t(base >> 8);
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
	OPL2instrument v = SineVoice();
	v.trem_vibr_2 = 0x01; // not sustained
	v.att_dec_2 = 0xF8;
	v.sust_rel_2 = 0xF8;
	v.basenote = 0;
	return v;
}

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
	std::vector<uint8_t> out(8 + 175 * 36, 0);
	memcpy(out.data(), options.BadSignature ? "#OPL_IX#" : "#OPL_II#", 8);
	for (const FRecord &r : records)
	{
		uint8_t *p = out.data() + 8 + r.Index * 36;
		p[0] = uint8_t(r.Flags & 0xFF);
		p[1] = uint8_t(r.Flags >> 8);
		p[2] = r.FineTune;
		p[3] = r.Note;
		PutVoice(p + 4, r.Voice[0]);
		PutVoice(p + 20, r.Voice[1]);
	}
	if (options.WithNames)
		out.resize(out.size() + 175 * 32, 'n');
	if (options.CutTo < out.size())
		out.resize(options.CutTo);
	return out;
}
} // namespace GenMidi
