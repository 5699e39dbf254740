// The OPL2 core's sample generation, the hot path of every OPL song: a
// 4,096-frame block at 49,716 Hz lasts 82 ms. BM_PlainVoiceLoop is the
// floor of any per-voice synthesis (one table read and one float add per
// voice and frame); read the core's figures as a ratio to it at the same
// voice count. Full panning should cost within a few per cent of mono.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/files.h"
#include "music/opl_core.h"
#include "oplsynth/opl.h"
#include "oplsynth/opl_musicblock.h"

namespace
{
constexpr int FRAMES = 4096;
constexpr int OFFSETS[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

void SetRates(benchmark::State &state, int voices)
{
	const double frames = double(state.iterations()) * FRAMES;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["frames/s/voice"] = benchmark::Counter(frames * voices, benchmark::Counter::kIsRate);
}

// The two operators at register offset o, held, with tremolo and vibrato
// bits lfo.
void WriteFMOperators(OPLChipEmulator &chip, int o, int lfo)
{
	chip.WriteReg(0x20 + o, 0x20 | lfo | 0x01);
	chip.WriteReg(0x23 + o, 0x20 | lfo | 0x01);
	chip.WriteReg(0x40 + o, 0x10);
	chip.WriteReg(0x43 + o, 0x00);
	chip.WriteReg(0x60 + o, 0xF2);
	chip.WriteReg(0x63 + o, 0xF2);
	chip.WriteReg(0x80 + o, 0x24);
	chip.WriteReg(0x83 + o, 0x24);
}

// Two operators in series with feedback; every other voice has tremolo and
// vibrato on both operators.
void KeyFMVoice(OPLChipEmulator &chip, int channel)
{
	const int o = OFFSETS[channel];
	const int lfo = (channel & 1) ? 0xC0 : 0x00;
	WriteFMOperators(chip, o, lfo);
	chip.WriteReg(0xC0 + channel, 0x0A);
	const int fnum = 400 + 40 * channel;
	chip.WriteReg(0xA0 + channel, fnum & 0xFF);
	chip.WriteReg(0xB0 + channel, 0x20 | (4 << 2) | (fnum >> 8));
}

void BM_PlainVoiceLoop(benchmark::State &state)
{
	const int voices = int(state.range(0));
	const bool stereo = state.range(1) != 0;
	std::vector<float> table(1024);
	for (size_t i = 0; i < table.size(); i++)
		table[i] = float(i) / 1024.0f - 0.5f;
	std::vector<float> buffer(FRAMES * (stereo ? 2 : 1), 0.0f);
	std::vector<uint32_t> phases(size_t(voices), 0);
	for (auto _ : state)
	{
		for (int v = 0; v < voices; v++)
		{
			uint32_t phase = phases[size_t(v)];
			const uint32_t step = 0x90000u + uint32_t(v) * 0x1000u;
			if (stereo)
				for (int i = 0; i < FRAMES; i++, phase += step)
					buffer[size_t(2 * i)] += table[(phase >> 16) & 1023];
			else
				for (int i = 0; i < FRAMES; i++, phase += step)
					buffer[size_t(i)] += table[(phase >> 16) & 1023];
			phases[size_t(v)] = phase;
		}
		benchmark::DoNotOptimize(buffer.data());
		benchmark::ClobberMemory();
	}
	SetRates(state, voices);
}
BENCHMARK(BM_PlainVoiceLoop)->ArgsProduct({{1, 5, 9, 18}, {0, 1}})->ArgNames({"voices", "stereo"});

void BM_OPL2_Update(benchmark::State &state)
{
	const int voices = int(state.range(0));
	const bool fullpan = state.range(1) != 0;
	std::unique_ptr<OPLChipEmulator> chip(YM3812Create(fullpan));
	chip->WriteReg(0x01, 0x20);
	chip->WriteReg(0xBD, 0xC0); // deep tremolo and vibrato
	for (int c = 0; c < voices; c++)
		KeyFMVoice(*chip, c);
	std::vector<float> buffer(FRAMES * (fullpan ? 2 : 1), 0.0f);
	for (auto _ : state)
	{
		chip->Update(buffer.data(), FRAMES);
		benchmark::DoNotOptimize(buffer.data());
		benchmark::ClobberMemory();
	}
	SetRates(state, voices);
}
BENCHMARK(BM_OPL2_Update)->ArgsProduct({{1, 5, 9}, {0, 1}})->ArgNames({"voices", "fullpan"});

void BM_OPL2_Rhythm(benchmark::State &state)
{
	std::unique_ptr<OPLChipEmulator> chip(YM3812Create(false));
	chip->WriteReg(0x01, 0x20);
	for (int c = 0; c < 6; c++)
		KeyFMVoice(*chip, c);
	for (int c = 6; c < 9; c++)
	{
		const int o = OFFSETS[c];
		for (int op : {o, o + 3})
		{
			chip->WriteReg(0x20 + op, 0x21);
			chip->WriteReg(0x40 + op, 0x00);
			chip->WriteReg(0x60 + op, 0xF0);
			chip->WriteReg(0x80 + op, 0x05);
		}
		chip->WriteReg(0xA0 + c, 0x80);
		chip->WriteReg(0xB0 + c, 0x0A);
	}
	chip->WriteReg(0xBD, 0x3F); // rhythm mode, all five drums
	std::vector<float> buffer(FRAMES, 0.0f);
	for (auto _ : state)
	{
		chip->Update(buffer.data(), FRAMES);
		benchmark::DoNotOptimize(buffer.data());
		benchmark::ClobberMemory();
	}
	// Six melodic voices and the five drums.
	SetRates(state, 11);
}
BENCHMARK(BM_OPL2_Rhythm);

// ---- OPL3 cores ----

using FCreate = OPLChipEmulator *(*)(bool);
constexpr FCreate OPL3_CORES[4] = {nullptr, DBOPLCreate, OPL3PortCreate, NukedOPL3Create};

// KeyFMVoice on either bank of an OPL3, routed to both sides.
void KeyOPL3Voice(OPLChipEmulator &chip, int channel)
{
	const int bank = channel >= 9 ? 0x100 : 0;
	const int c = channel % 9;
	const int o = bank + OFFSETS[c];
	const int lfo = (channel & 1) ? 0xC0 : 0x00;
	WriteFMOperators(chip, o, lfo);
	chip.WriteReg(bank + 0xC0 + c, 0x3A);
	const int fnum = 400 + 20 * channel;
	chip.WriteReg(bank + 0xA0 + c, fnum & 0xFF);
	chip.WriteReg(bank + 0xB0 + c, 0x20 | (4 << 2) | (fnum >> 8));
}

std::unique_ptr<OPLChipEmulator> OPL3Playing(int core, int voices, bool fullpan)
{
	std::unique_ptr<OPLChipEmulator> chip(OPL3_CORES[core](fullpan));
	chip->WriteReg(0x105, 1);
	chip->WriteReg(0xBD, 0xC0);
	for (int c = 0; c < voices; c++)
	{
		KeyOPL3Voice(*chip, c);
		chip->SetPanning(c, 0.3f + 0.03f * c, 0.9f - 0.03f * c);
	}
	return chip;
}

// Read against BM_PlainVoiceLoop at the same voice count (the floor) and
// BM_OPL2_Update (the default core).
void BM_OPL3_Update(benchmark::State &state)
{
	const int core = int(state.range(0));
	const int voices = int(state.range(1));
	auto chip = OPL3Playing(core, voices, state.range(2) != 0);
	std::vector<float> buffer(FRAMES * 2, 0.0f);
	for (auto _ : state)
	{
		chip->Update(buffer.data(), FRAMES);
		benchmark::DoNotOptimize(buffer.data());
		benchmark::ClobberMemory();
	}
	SetRates(state, voices);
}
BENCHMARK(BM_OPL3_Update)->ArgsProduct({{1, 2, 3}, {1, 9, 18}, {0, 1}})->ArgNames({"core", "voices", "fullpan"});

// The floating-point core renders in blocks of at most 512 frames: the cost
// per frame should be flat from 512 frames up.
void BM_OPL3_BlockLength(benchmark::State &state)
{
	const int frames = int(state.range(1));
	auto chip = OPL3Playing(int(state.range(0)), 9, false);
	std::vector<float> buffer(size_t(frames) * 2, 0.0f);
	for (auto _ : state)
	{
		chip->Update(buffer.data(), frames);
		benchmark::DoNotOptimize(buffer.data());
		benchmark::ClobberMemory();
	}
	state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OPL3_BlockLength)->ArgsProduct({{1}, {64, 256, 512, 1024, 4096}})->ArgNames({"core", "frames"});
} // namespace

// ---- The stream block ----
// BM_OPLStream_Service: the block's ServiceStream over two OPL2 chips with
// 9 or 18 notes sounding and a tick every 100 frames, each tick moving a
// volume controller (register writes for every voice of channel 0), in
// buffers of 1/14 second. Read against BM_OPL2_Update at the same voice
// count: the difference is the block's own cost (tick dispatch, register
// writes, the DC-offset pass). BM_OPLOffsetSamples: the DC-offset pass alone
// over 3,551 stereo frames with an offset to remove, refilled from a copy
// each time (one memcpy of 28 KB); read against BM_PlainVoiceLoop/1.

namespace
{
constexpr int STREAM_FRAMES = 3551;

std::vector<uint8_t> SineBank()
{
	std::vector<uint8_t> bank(8 + 175 * 36, 0);
	memcpy(bank.data(), "#OPL_II#", 8);
	const uint8_t voice[16] = {0x21, 0xF0, 0x0F, 0, 0, 0x3F, 0x01, 0x21, 0xF0, 0x05, 0, 0, 0, 0, 0xF4, 0xFF};
	memcpy(bank.data() + 8 + 4, voice, 16);
	return bank;
}

class FBenchBlock : public OPLmusicBlock
{
public:
	explicit FBenchBlock(int notes)
	{
		current_opl_core = 0;
		registerLayer->OPLinit(2, false, false);
		const std::vector<uint8_t> bank = SineBank();
		MemoryReader reader(reinterpret_cast<const char *>(bank.data()), long(bank.size()));
		OPLloadBank(reader);
		OPLstopMusic(); // frees every voice, as opening a device does
		OPLplayMusic(127);
		for (int n = 0; n < notes; n++)
			OPLplayNote(0, uint8_t(48 + n), 100);
		tickLength = 100;
	}
	int PlayTick() override
	{
		Volume = Volume == 127 ? 100 : 127;
		OPLchangeControl(0, 3, Volume);
		return 1;
	}
	int Volume = 127;
};
} // namespace

static void BM_OPLStream_Service(benchmark::State &state)
{
	const int voices = int(state.range(0));
	FBenchBlock block(voices);
	std::vector<float> buffer(STREAM_FRAMES);
	for (auto _ : state)
	{
		block.ServiceStream(buffer.data(), int(buffer.size() * sizeof(float)));
		benchmark::DoNotOptimize(buffer.data());
	}
	const double frames = double(state.iterations()) * STREAM_FRAMES;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["frames/s/voice"] = benchmark::Counter(frames * voices, benchmark::Counter::kIsRate);
	// Shows that the notes sound: silence would measure an idle chip.
	double sum = 0;
	for (float v : buffer)
		sum += v * v;
	state.counters["rms"] = std::sqrt(sum / double(buffer.size()));
}
BENCHMARK(BM_OPLStream_Service)->Arg(9)->Arg(18)->ArgName("voices");

static void BM_OPLOffsetSamples(benchmark::State &state)
{
	FBenchBlock block(0);
	std::vector<float> source(STREAM_FRAMES * 2);
	for (size_t i = 0; i < source.size(); i++)
		source[i] = 0.5f + float((i * 7919) % 1000) / 500.f - 1.f;
	std::vector<float> buffer(source.size());
	for (auto _ : state)
	{
		memcpy(buffer.data(), source.data(), source.size() * sizeof(float));
		block.OffsetSamples(buffer.data(), int(buffer.size()));
		benchmark::DoNotOptimize(buffer.data());
	}
	const double frames = double(state.iterations()) * STREAM_FRAMES;
	state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
	state.counters["frames/s/voice"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OPLOffsetSamples);
