/*
 * Represents the chip as an OPL3 object that holds a 0x200-byte register file, owns every operator
 * and channel through unique_ptr members, and keeps plain pointer tables naming the channel
 * objects now in use. Channels keep their frequency, key, feedback and output fields, refresh
 * their operators through updateOperators, and each produces one sample through getChannelOutput,
 * which the 2-operator, 4-operator, rhythm and disabled kinds override. Channels hold raw pointers
 * to operators the chip owns, so they are only usable while that OPL3 lives.
 */
#pragma once
// The OPL3 port: the chip as a graph of objects. A register file, 36
// operators and channel objects of several kinds (2-operator, 4-operator,
// rhythm and a disabled one) that the registers switch in and out of the
// active channel table, all in double precision.

#include <cstdint>
#include <memory>

#include "oplsynth/opl.h"
#include "oplsynth/opl3port_operator.h"

namespace OPL3Port
{
class OPL3;

// Register-derived state common to every channel kind; how the operators combine into a sample is
// left to the subclasses.
class Channel
{
public:
	Channel(int baseAddress, double startGain) : channelBaseAddress(baseAddress), leftGain(startGain), rightGain(startGain) {}
	virtual ~Channel() = default;
	virtual double getChannelOutput(OPL3 &chip) = 0;
	virtual void keyOn() = 0;
	virtual void keyOff() = 0;
	// Receives the chip read-only, so refreshing operators cannot change chip state.
	virtual void updateOperators(const OPL3 &chip) = 0;

	// Register 0xB0, then 0xA0, then 0xC0, as if each had just been written.
	void updateChannel(OPL3 &chip);
	void updateFrequencyHigh(OPL3 &chip, int v);
	void updateFrequencyLow(OPL3 &chip, int v);
	void updateOutput(OPL3 &chip, int v);

	// -1 for the disabled channel and fixed at 6, 7 and 8 for the bass-drum, high-hat/snare and
	// tom-tom/cymbal channels.
	int channelBaseAddress;
	int fnuml = 0, fnumh = 0, kon = 0, block = 0;
	int cha = 0, chb = 0, fb = 0, cnt = 0;
	// The two most recent results stored by Remember; FeedbackInput averages them, so stored
	// outputs 0.2 and 0.4 feed back 0.3.
	double feedback[2] = {0, 0};
	double leftGain, rightGain;

protected:
	// Both feedback memories after a computed result.
	void Remember(double o1);
	double FeedbackInput() const { return (feedback[0] + feedback[1]) / 2; }
	void UpdateWith(const OPL3 &chip, Operator *const *ops, int count);
};

// Points at operators owned by OPL3; the channel never deletes them.
class Channel2op : public Channel
{
public:
	Channel2op(int baseAddress, double startGain, Operator *o1, Operator *o2) : Channel(baseAddress, startGain), op1(o1), op2(o2) {}
	double getChannelOutput(OPL3 &chip) override;
	void keyOn() override;
	void keyOff() override;
	void updateOperators(const OPL3 &chip) override;

	Operator *op1, *op2;
};

class Channel4op : public Channel
{
public:
	Channel4op(int baseAddress, double startGain, Operator *o1, Operator *o2, Operator *o3, Operator *o4)
	    : Channel(baseAddress, startGain), op1(o1), op2(o2), op3(o3), op4(o4)
	{
	}
	double getChannelOutput(OPL3 &chip) override;
	void keyOn() override;
	void keyOff() override;
	void updateOperators(const OPL3 &chip) override;

	Operator *op1, *op2, *op3, *op4;
};

// Key on and off do nothing here, so the channel's own key bit neither starts nor stops the
// bass-drum operators.
class BassDrumChannel : public Channel2op
{
public:
	BassDrumChannel(double startGain, Operator *o1, Operator *o2) : Channel2op(6, startGain, o1, o2) {}
	double getChannelOutput(OPL3 &chip) override;
	void keyOn() override {}
	void keyOff() override {}
};

class RhythmChannel : public Channel2op
{
public:
	using Channel2op::Channel2op;
	void keyOn() override {}
	void keyOff() override {}
};

class HighHatSnareDrumChannel : public RhythmChannel
{
public:
	// Each operator is stored twice, as op1/op2 through the base and as its own type.
	// Operator::getOperatorOutput is not virtual, so only a call through highHat or snareDrum
	// reaches the percussion output.
	HighHatSnareDrumChannel(double startGain, HighHatOperator *hh, SnareDrumOperator *sd)
	    : RhythmChannel(7, startGain, hh, sd), highHat(hh), snareDrum(sd)
	{
	}
	double getChannelOutput(OPL3 &chip) override;

	HighHatOperator *highHat;
	SnareDrumOperator *snareDrum;
};

class TomTomTopCymbalChannel : public RhythmChannel
{
public:
	TomTomTopCymbalChannel(double startGain, TomTomOperator *tt, TopCymbalOperator *tc)
	    : RhythmChannel(8, startGain, tt, tc), tomTom(tt), topCymbal(tc)
	{
	}
	double getChannelOutput(OPL3 &chip) override;

	TomTomOperator *tomTom;
	TopCymbalOperator *topCymbal;
};

// Fills a slot in the active channel table with a channel that ignores keys and register updates
// and always outputs 0.
class DisabledChannel : public Channel
{
public:
	DisabledChannel() : Channel(-1, 0) {}
	double getChannelOutput(OPL3 &) override { return 0; }
	void keyOn() override {}
	void keyOff() override {}
	void updateOperators(const OPL3 &) override {}
};

class OPL3 : public OPLChipEmulator
{
public:
	explicit OPL3(bool fullpan);
	~OPL3() override;
	OPL3(const OPL3 &) = delete;
	OPL3 &operator=(const OPL3 &) = delete;

	void Reset() override;
	void WriteReg(int reg, int v) override;
	void Update(float *buffer, int length) override;
	void SetPanning(int c, float left, float right) override;

	// How many chip objects share the tables now.
	static int InstanceCount();

	bool FullPan;
	uint8_t registers[0x200] = {};
	int nts = 0, dam = 0, dvb = 0, ryt = 0;
	int bd = 0, sd = 0, tom = 0, tc = 0, hh = 0;
	int _new = 0, connectionsel = 0;
	int vibratoIndex = 0, tremoloIndex = 0;

	// Indexed by array and operator offset; every entry starts null.
	Operator *operators[2][0x20] = {};
	Channel *channels[2][9] = {};
	Channel2op *channels2op[2][9] = {};
	Channel4op *channels4op[2][3] = {};

	// Every object the chip made, owned here so that destruction frees them
	// all, the rhythm section and the disabled channel included.
	std::unique_ptr<Operator> ownedOperators[2][18];
	std::unique_ptr<Channel2op> owned2op[2][9];
	std::unique_ptr<Channel4op> owned4op[2][3];
	std::unique_ptr<Operator> bassDrumOperator1, bassDrumOperator2;
	std::unique_ptr<HighHatOperator> highHatOperator;
	std::unique_ptr<SnareDrumOperator> snareDrumOperator;
	std::unique_ptr<TomTomOperator> tomTomOperator;
	std::unique_ptr<TopCymbalOperator> topCymbalOperator;
	std::unique_ptr<BassDrumChannel> bassDrumChannel;
	std::unique_ptr<HighHatSnareDrumChannel> highHatSnareDrumChannel;
	std::unique_ptr<TomTomTopCymbalChannel> tomTomTopCymbalChannel;
	std::unique_ptr<DisabledChannel> disabledChannel;
	Operator *highHatOperatorInNonRhythmMode = nullptr;
	Operator *snareDrumOperatorInNonRhythmMode = nullptr;
	Operator *tomTomOperatorInNonRhythmMode = nullptr;
	Operator *topCymbalOperatorInNonRhythmMode = nullptr;

private:
	void update_2_CONNECTIONSEL6();
	void update_7_NEW1();
	void update_DAM1_DVB1_RYT1_BD1_SD1_TOM1_TC1_HH1();
	void set4opConnections();
	void setRhythmMode();
	void GainsFromOutputBits(Channel &ch);
	friend class Channel;
};
} // namespace OPL3Port
