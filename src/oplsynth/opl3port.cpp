/*
 * Models the OPL3 in floating point: WriteReg stores every byte in registers and dispatches to
 * channel and operator objects, and Update asks each active channel for a sample and adds it,
 * weighted by the channel's left and right gains, into an interleaved stereo buffer. The chip owns
 * all operators and channels; channels and operators hold plain pointers that 4-op pairing
 * (0x104), OPL3 mode (0x105) and rhythm mode (0xBD) swap between 2-op, 4-op, rhythm and disabled
 * objects. Channels put in place by pairing or rhythm changes re-read their registers. Shared
 * tables are created by the first chip and deleted with the last.
 */
#include "oplsynth/opl3port.h"

#include <cmath>

namespace OPL3Port
{
namespace
{
// The tables live while any chip does.
int instances = 0;

// Indexed by the channel's fb field, 0 to 7; fb 0 gives no feedback.
constexpr double FEEDBACK_FACTOR[8] = {0, 0.03125, 0.0625, 0.125, 0.25, 0.5, 1, 2};
// The port's own channel gain: exactly this, not one third.
constexpr double ROUTED_GAIN = 0.3333;
// Both gains of every channel on a full-panning chip start here until SetPanning sets others.
constexpr double FULLPAN_START = 0.70710678118;

bool Off(const Operator *op)
{
	return op->envelopeGenerator.stage == EnvelopeGenerator::OFF;
}

// Off operators are not stepped and give 0.
double Out(const OPL3 &chip, Operator *op, double modulator)
{
	return Off(op) ? 0 : op->getOperatorOutput(chip, modulator);
}
} // namespace

// ---- Channels ----

void Channel::UpdateWith(const OPL3 &chip, Operator *const *ops, int count)
{
	// Block 3 with fnumh 2 gives 6 (fnumh bit 0), or 7 with nts set (bit 1).
	const int keyScaleNumber = block * 2 + ((fnumh >> chip.nts) & 1);
	const int f_number = (fnumh << 8) | fnuml;
	for (int i = 0; i < count; i++)
		ops[i]->updateOperator(chip, keyScaleNumber, f_number, block);
}

void Channel::Remember(double o1)
{
	// Keeps a two-sample history of the weighted first-operator output as its distance from the
	// nearest integer: o1 0.8 with fb 6 stores 0.8 - 1 = -0.2.
	const double v = o1 * FEEDBACK_FACTOR[fb];
	feedback[0] = feedback[1];
	feedback[1] = v - std::nearbyint(v);
}

void Channel::updateFrequencyHigh(OPL3 &chip, int v)
{
	block = (v >> 2) & 7;
	fnumh = v & 3;
	updateOperators(chip);
	const int key = (v >> 5) & 1;
	// Keys only when the bit differs from kon, so rewriting B0 with the same bit neither restarts
	// nor stops the note.
	if (key != kon)
	{
		if (key)
			keyOn();
		else
			keyOff();
		kon = key;
	}
}

void Channel::updateFrequencyLow(OPL3 &chip, int v)
{
	fnuml = v;
	updateOperators(chip);
}

void Channel::updateOutput(OPL3 &chip, int v)
{
	chb = (v >> 5) & 1;
	cha = (v >> 4) & 1;
	fb = (v >> 1) & 7;
	cnt = v & 1;
	// With full panning the gains from SetPanning stay.
	if (!chip.FullPan)
		chip.GainsFromOutputBits(*this);
	updateOperators(chip);
}

void Channel::updateChannel(OPL3 &chip)
{
	// Re-reads the three stored register bytes, so an object put into a slot takes up the
	// programmed sound; the operators are updated after each of them.
	updateFrequencyHigh(chip, chip.registers[channelBaseAddress + 0xB0]);
	updateFrequencyLow(chip, chip.registers[channelBaseAddress + 0xA0]);
	updateOutput(chip, chip.registers[channelBaseAddress + 0xC0]);
}

double Channel2op::getChannelOutput(OPL3 &chip)
{
	double o1, result;
	// Connection 0: op1 modulates op2 with its output × 4 and only op2 is heard, so the channel is
	// silent once op2 is off. Connection 1: both are heard, averaged.
	if (cnt == 0)
	{
		if (Off(op2))
			return 0;
		o1 = Out(chip, op1, FeedbackInput());
		result = Out(chip, op2, o1 * 4);
	}
	else
	{
		if (Off(op1) && Off(op2))
			return 0;
		o1 = Out(chip, op1, FeedbackInput());
		result = (o1 + Out(chip, op2, Operator::noModulator)) / 2;
	}
	// The early returns skip this, so the feedback history stands still while the channel is
	// silent.
	Remember(o1);
	return result;
}

void Channel2op::keyOn()
{
	op1->keyOn();
	op2->keyOn();
	// A fresh note starts with no feedback history.
	feedback[0] = feedback[1] = 0;
}

void Channel2op::keyOff()
{
	op1->keyOff();
	op2->keyOff();
}

void Channel2op::updateOperators(const OPL3 &chip)
{
	Operator *ops[2] = {op1, op2};
	UpdateWith(chip, ops, 2);
}

double Channel4op::getChannelOutput(OPL3 &chip)
{
	// The second channel's connection bit comes from its raw C0 byte three channels above, since
	// that channel's object is disabled while paired.
	const int secondCnt = chip.registers[channelBaseAddress + 3 + 0xC0] & 1;
	double o1, o2, o3, result;
	// Each case returns 0 early only when every operator heard at the output is off. First con 1,
	// second con 0 is case 2: op1 alone, averaged with op2 into op3 into op4.
	switch (cnt * 2 + secondCnt)
	{
	case 0:
		if (Off(op4))
			return 0;
		o1 = Out(chip, op1, FeedbackInput());
		o2 = Out(chip, op2, o1 * 4);
		o3 = Out(chip, op3, o2 * 4);
		result = Out(chip, op4, o3 * 4);
		break;
	case 1:
		if (Off(op2) && Off(op4))
			return 0;
		o1 = Out(chip, op1, FeedbackInput());
		o2 = Out(chip, op2, o1 * 4);
		o3 = Out(chip, op3, Operator::noModulator);
		result = (o2 + Out(chip, op4, o3 * 4)) / 2;
		break;
	case 2:
		if (Off(op1) && Off(op4))
			return 0;
		o1 = Out(chip, op1, FeedbackInput());
		o2 = Out(chip, op2, Operator::noModulator);
		o3 = Out(chip, op3, o2 * 4);
		result = (o1 + Out(chip, op4, o3 * 4)) / 2;
		break;
	default:
		if (Off(op1) && Off(op3) && Off(op4))
			return 0;
		o1 = Out(chip, op1, FeedbackInput());
		o2 = Out(chip, op2, Operator::noModulator);
		o3 = Out(chip, op3, o2 * 4);
		result = (o1 + o3 + Out(chip, op4, Operator::noModulator)) * 0.3333333333333333;
		break;
	}
	Remember(o1);
	return result;
}

void Channel4op::keyOn()
{
	op1->keyOn();
	op2->keyOn();
	op3->keyOn();
	op4->keyOn();
	feedback[0] = feedback[1] = 0;
}

void Channel4op::keyOff()
{
	op1->keyOff();
	op2->keyOff();
	op3->keyOff();
	op4->keyOff();
}

void Channel4op::updateOperators(const OPL3 &chip)
{
	Operator *ops[4] = {op1, op2, op3, op4};
	UpdateWith(chip, ops, 4);
}

double BassDrumChannel::getChannelOutput(OPL3 &chip)
{
	// With connection 1 the first operator's next key-on switches it off.
	if (cnt == 1)
		op1->ar = 0;
	return Channel2op::getChannelOutput(chip);
}

double HighHatSnareDrumChannel::getChannelOutput(OPL3 &chip)
{
	// Each rhythm operator is asked for output only while its envelope runs.
	const double hhOut = Off(highHat) ? 0 : highHat->getOperatorOutput(chip, Operator::noModulator);
	const double sdOut = Off(snareDrum) ? 0 : snareDrum->getOperatorOutput(chip, Operator::noModulator);
	return (hhOut + sdOut) / 2;
}

double TomTomTopCymbalChannel::getChannelOutput(OPL3 &chip)
{
	const double ttOut = Out(chip, tomTom, Operator::noModulator);
	const double tcOut = Off(topCymbal) ? 0 : topCymbal->getOperatorOutput(chip, Operator::noModulator);
	return (ttOut + tcOut) / 2;
}

// ---- Chip ----

OPL3::OPL3(bool fullpan) : FullPan(fullpan)
{
	const double gain = fullpan ? FULLPAN_START : 1.0;
	// The last chip's destructor deletes the tables.
	if (instances++ == 0)
		Tables = new FTables;
	for (int bank = 0; bank < 2; bank++)
	{
		int n = 0;
		// Skipping 6 and 7 of each group of eight and stopping at 22 leaves 18 operators per bank;
		// operators is indexed by register offset and its gaps stay null.
		for (int offset = 0; offset < 0x20; offset++)
		{
			if (offset >= 22 || (offset & 7) >= 6)
				continue;
			ownedOperators[bank][n] = std::make_unique<Operator>((bank << 8) | offset);
			operators[bank][offset] = ownedOperators[bank][n++].get();
		}
		for (int j = 0; j < 3; j++)
		{
			const int base = (bank << 8) | j;
			for (int group = 0; group < 3; group++)
			{
				// Channel j + 3 × group uses the operators at offset and offset + 3: channel 4
				// uses offsets 9 and 12.
				const int offset = j + 8 * group;
				owned2op[bank][j + 3 * group] = std::make_unique<Channel2op>(
				    base + 3 * group, gain, operators[bank][offset], operators[bank][offset + 3]);
			}
			// The 4-op channel j shares the operators of 2-op channels j and j + 3.
			owned4op[bank][j] = std::make_unique<Channel4op>(base, gain, operators[bank][j], operators[bank][j + 3],
			    operators[bank][j + 8], operators[bank][j + 11]);
			channels4op[bank][j] = owned4op[bank][j].get();
		}
		for (int i = 0; i < 9; i++)
		{
			channels2op[bank][i] = owned2op[bank][i].get();
			channels[bank][i] = channels2op[bank][i];
		}
	}
	// Rhythm operators are objects of their own; the usual ones at 0x11, 0x12, 0x14 and 0x15 are
	// kept below so setRhythmMode can put them back.
	bassDrumOperator1 = std::make_unique<Operator>(0x10);
	bassDrumOperator2 = std::make_unique<Operator>(0x13);
	highHatOperator = std::make_unique<HighHatOperator>();
	snareDrumOperator = std::make_unique<SnareDrumOperator>();
	tomTomOperator = std::make_unique<TomTomOperator>();
	topCymbalOperator = std::make_unique<TopCymbalOperator>();
	bassDrumChannel = std::make_unique<BassDrumChannel>(gain, bassDrumOperator1.get(), bassDrumOperator2.get());
	highHatSnareDrumChannel =
	    std::make_unique<HighHatSnareDrumChannel>(gain, highHatOperator.get(), snareDrumOperator.get());
	tomTomTopCymbalChannel =
	    std::make_unique<TomTomTopCymbalChannel>(gain, tomTomOperator.get(), topCymbalOperator.get());
	disabledChannel = std::make_unique<DisabledChannel>();
	highHatOperatorInNonRhythmMode = operators[0][0x11];
	snareDrumOperatorInNonRhythmMode = operators[0][0x14];
	tomTomOperatorInNonRhythmMode = operators[0][0x12];
	topCymbalOperatorInNonRhythmMode = operators[0][0x15];
}

OPL3::~OPL3()
{
	// Rhythm mode off: the operator slots point at the chip's own operators
	// again. Every object is owned by a member and goes with the chip.
	ryt = 0;
	setRhythmMode();
	if (--instances == 0)
	{
		delete Tables;
		Tables = nullptr;
	}
}

int OPL3::InstanceCount()
{
	return instances;
}

void OPL3::Reset()
{
}

void OPL3::GainsFromOutputBits(Channel &ch)
{
	// In OPL3 mode each side sounds only with its bit: cha 1, chb 0 gives left 0.3333, right 0. In
	// OPL2 mode both sides sound.
	if (_new)
	{
		ch.leftGain = ch.cha * ROUTED_GAIN;
		ch.rightGain = ch.chb * ROUTED_GAIN;
	}
	else
		ch.leftGain = ch.rightGain = ROUTED_GAIN;
}

void OPL3::WriteReg(int reg, int v)
{
	if (reg < 0 || reg > 0x1FF)
		return;
	v &= 0xFF;
	// Stored before dispatch, so the update functions read the new value from registers.
	registers[reg] = uint8_t(v);
	const int bank = reg >> 8;
	const int r = reg & 0xFF;
	if (r == 0xBD)
	{
		// Bank 1's copy is stored without effect.
		if (bank == 0)
			update_DAM1_DVB1_RYT1_BD1_SD1_TOM1_TC1_HH1();
		return;
	}
	if ((r & 0xF0) == 0xB0 && (r & 15) < 9)
	{
		channels[bank][r & 15]->updateFrequencyHigh(*this, v);
		return;
	}
	if ((r & 0xF0) == 0xA0 && (r & 15) < 9)
	{
		channels[bank][r & 15]->updateFrequencyLow(*this, v);
		return;
	}
	if ((r & 0xF0) == 0xC0 && (r & 15) < 9)
	{
		channels[bank][r & 15]->updateOutput(*this, v);
		return;
	}
	const int group = r & 0xE0;
	if ((group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0) && (r & 0x1F) < 0x16)
	{
		Operator *op = operators[bank][r & 0x1F];
		// Null for offsets with no operator, such as 0x06.
		if (op == nullptr)
			return;
		switch (group)
		{
		case 0x20:
			op->update_AM1_VIB1_EGT1_KSR1_MULT4(*this);
			break;
		case 0x40:
			op->update_KSL2_TL6(*this);
			break;
		case 0x60:
			op->update_AR4_DR4(*this);
			break;
		case 0x80:
			op->update_SL4_RR4(*this);
			break;
		default:
			op->update_5_WS3(*this);
			break;
		}
		return;
	}
	if (reg == 0x08)
		nts = (v >> 6) & 1;
	else if (reg == 0x104)
		update_2_CONNECTIONSEL6();
	else if (reg == 0x105)
		update_7_NEW1();
}

void OPL3::update_2_CONNECTIONSEL6()
{
	connectionsel = registers[0x104] & 0x3F;
	set4opConnections();
}

void OPL3::set4opConnections()
{
	for (int bank = 0; bank < 2; bank++)
		for (int j = 0; j < 3; j++)
		{
			// Pairing needs OPL3 mode and the channel's bit; the second slot gets the disabled
			// channel, which Update skips.
			if (_new && (connectionsel & (1 << (bank * 3 + j))))
			{
				channels[bank][j] = channels4op[bank][j];
				channels[bank][j + 3] = disabledChannel.get();
				channels[bank][j]->updateChannel(*this);
			}
			else
			{
				channels[bank][j] = channels2op[bank][j];
				channels[bank][j + 3] = channels2op[bank][j + 3];
				channels[bank][j]->updateChannel(*this);
				channels[bank][j + 3]->updateChannel(*this);
			}
		}
}

void OPL3::update_7_NEW1()
{
	_new = registers[0x105] & 1;
	// Sets the top four bits of each C0 byte so every channel plays on both sides; with reread the
	// byte goes through updateOutput, otherwise only the gains are recomputed, and not under full
	// panning.
	auto forceOutputs = [this](bool reread) {
		for (int bank = 0; bank < 2; bank++)
			for (Channel *ch : channels[bank])
			{
				if (ch == disabledChannel.get())
					continue;
				uint8_t &c0 = registers[ch->channelBaseAddress + 0xC0];
				c0 |= 0xF0;
				if (reread)
					ch->updateOutput(*this, c0);
				else if (!FullPan)
					GainsFromOutputBits(*ch);
			}
	};
	// The second pass covers the channels set4opConnections has just put in place; in OPL2 mode
	// only it runs.
	if (_new)
		forceOutputs(true);
	set4opConnections();
	forceOutputs(false);
}

void OPL3::setRhythmMode()
{
	// With rhythm on, writes to 0x11, 0x12, 0x14 and 0x15 reach the rhythm operators.
	if (ryt)
	{
		channels[0][6] = bassDrumChannel.get();
		channels[0][7] = highHatSnareDrumChannel.get();
		channels[0][8] = tomTomTopCymbalChannel.get();
		operators[0][0x11] = highHatOperator.get();
		operators[0][0x14] = snareDrumOperator.get();
		operators[0][0x12] = tomTomOperator.get();
		operators[0][0x15] = topCymbalOperator.get();
	}
	else
	{
		for (int i = 6; i <= 8; i++)
			channels[0][i] = channels2op[0][i];
		operators[0][0x11] = highHatOperatorInNonRhythmMode;
		operators[0][0x14] = snareDrumOperatorInNonRhythmMode;
		operators[0][0x12] = tomTomOperatorInNonRhythmMode;
		operators[0][0x15] = topCymbalOperatorInNonRhythmMode;
	}
}

void OPL3::update_DAM1_DVB1_RYT1_BD1_SD1_TOM1_TC1_HH1()
{
	const int v = registers[0xBD];
	dam = (v >> 7) & 1;
	dvb = (v >> 6) & 1;
	const int rhythm = (v >> 5) & 1;
	// Only a change of the rhythm bit swaps objects.
	if (rhythm != ryt)
	{
		ryt = rhythm;
		setRhythmMode();
		for (int i = 6; i <= 8; i++)
			channels[0][i]->updateChannel(*this);
	}
	struct FKey
	{
		int *last;
		int bit;
		Operator *ops[2];
	};
	const FKey keys[5] = {
		{&bd, 4, {bassDrumOperator1.get(), bassDrumOperator2.get()}},
		{&sd, 3, {snareDrumOperator.get(), nullptr}},
		{&tom, 2, {tomTomOperator.get(), nullptr}},
		{&tc, 1, {topCymbalOperator.get(), nullptr}},
		{&hh, 0, {highHatOperator.get(), nullptr}},
	};
	for (const FKey &k : keys)
	{
		// Keys fire on a rising bit only, compared with the instrument's last bit.
		const int bit = (v >> k.bit) & 1;
		if (bit == *k.last)
			continue;
		*k.last = bit;
		// A bit going to 0 keys nothing off: the instruments fade through
		// their own envelopes.
		if (bit)
			for (Operator *op : k.ops)
				if (op)
					op->keyOn();
	}
}

void OPL3::Update(float *buffer, int length)
{
	for (int f = 0; f < length; f++)
	{
		// Bank 1 is heard only in OPL3 mode, where _new is 1.
		for (int bank = 0; bank <= _new; bank++)
			for (Channel *ch : channels[bank])
			{
				if (ch == disabledChannel.get())
					continue;
				const double x = ch->getChannelOutput(*this);
				buffer[2 * f] += float(x * ch->leftGain);
				buffer[2 * f + 1] += float(x * ch->rightGain);
			}
		// The mask wraps only for a power-of-two table size.
		vibratoIndex = (vibratoIndex + 1) & (VIBRATO_TABLE_SIZE - 1);
		if (++tremoloIndex >= TREMOLO_TABLE_SIZE)
			tremoloIndex = 0;
	}
}

void OPL3::SetPanning(int c, float left, float right)
{
	if (!FullPan || c < 0 || c > 17)
		return;
	// Sets the gains of whatever object holds the slot now; a later swap by pairing or rhythm mode
	// puts another object, with its own gains, there.
	Channel *ch = channels[c / 9][c % 9];
	ch->leftGain = left;
	ch->rightGain = right;
}
} // namespace OPL3Port

OPLChipEmulator *OPL3PortCreate(bool fullpan)
{
	return new OPL3Port::OPL3(fullpan);
}
