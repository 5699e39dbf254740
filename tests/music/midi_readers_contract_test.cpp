// What the streamer relies on of every reader's MakeEvents, checked on each
// reader alike: whole events, none starting at or past the limit, batches
// that stop once they span the time asked for, deltas that add up to the
// song's own times whatever the batch sizes, and long messages that do not
// fit held for the next batch.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/files.h"
#include "music/hmi_song.h"
#include "music/midi_song.h"
#include "music/mus_song.h"
#include "music/xmi_song.h"
#include "support/midi_builder.h"
#include "support/midi_event_list.h"

// The unity build compiles this folder's test files together: their
// helpers stay apart in a namespace of their own.
namespace midi_readers_contract_tests
{

namespace
{

// The reader operations the streamer calls, made reachable.
class FReader
{
public:
	virtual ~FReader() = default;
	virtual void Rewind() = 0;
	virtual bool Done() = 0;
	virtual uint32_t *Make(uint32_t *events, uint32_t *limit, uint32_t maxTime) = 0;
	// Microseconds per tick.
	double TickTime = 0;
};

// The bytes a song is read from; a base, so that it is built before the
// song that reads it.
struct FSongBytes
{
	explicit FSongBytes(const FBytes &bytes)
		: Bytes(bytes), Reader(reinterpret_cast<const char *>(Bytes.data()), long(Bytes.size()))
	{
	}
	FBytes Bytes;
	MemoryReader Reader;
};

template<class Song>
class TReader : private FSongBytes, public FReader, public Song
{
public:
	explicit TReader(const FBytes &bytes) : FSongBytes(bytes), Song(Reader, MIDIDEV_DEFAULT, "")
	{
		Song::CheckCaps(TECH_SWSYNTH);
		TickTime = double(Song::StartTempo) / Song::Division;
	}
	void Rewind() override
	{
		Song::DoInitialSetup();
		Song::DoRestart();
	}
	bool Done() override { return Song::CheckDone(); }
	uint32_t *Make(uint32_t *events, uint32_t *limit, uint32_t maxTime) override
	{
		return Song::MakeEvents(events, limit, maxTime);
	}
};

constexpr int NoteCount = 40;
constexpr uint32_t Spacing = 10;
constexpr size_t SysExLength = 30;

// Note k at tick k x Spacing; a system-exclusive message at the tick of
// every fifth note, for the formats that have them.
FBytes SmfSong(bool hmp)
{
	FBytes events;
	for (int k = 0; k < NoteCount; k++)
	{
		auto delay = [&](uint32_t ticks) { hmp ? PutVarLenHMP(events, ticks) : PutVarLen(events, ticks); };
		if (k % 5 == 0)
		{
			delay(k == 0 ? 0 : Spacing);
			events.push_back(0xF0);
			delay(SysExLength);
			events.insert(events.end(), SysExLength - 1, uint8_t(k));
			events.push_back(0xF7);
			delay(0);
		}
		else
			delay(Spacing);
		PutBytes(events, {0x90, uint8_t(k), 100});
	}
	if (hmp)
		PutBytes(events, {0x80, 0xFF, 0x2F, 0x80});
	else
		PutBytes(events, {0x00, 0xFF, 0x2F, 0x00});
	return events;
}

std::unique_ptr<FReader> MakeMus()
{
	FMusFile file;
	for (int k = 0; k < NoteCount; k++)
		PutBytes(file.Score, {0x90, uint8_t(k), uint8_t(Spacing)});
	file.Score.push_back(0x60);
	return std::make_unique<TReader<MUSSong2>>(file.Build());
}

std::unique_ptr<FReader> MakeSmf()
{
	FSmfFile file;
	file.Tracks.push_back(SmfSong(false));
	return std::make_unique<TReader<MIDISong2>>(file.Build());
}

std::unique_ptr<FReader> MakeHmp()
{
	FHmpFile file;
	file.Tracks.push_back(SmfSong(true));
	return std::make_unique<TReader<HMISong>>(file.Build());
}

std::unique_ptr<FReader> MakeHmi()
{
	// Each note lasting 1 tick: the note-offs come from the queue.
	FBytes events;
	for (int k = 0; k < NoteCount; k++)
	{
		if (k % 5 == 0)
		{
			PutVarLen(events, k == 0 ? 0 : Spacing);
			events.push_back(0xF0);
			PutVarLen(events, SysExLength);
			events.insert(events.end(), SysExLength - 1, uint8_t(k));
			events.push_back(0xF7);
			PutVarLen(events, 0);
		}
		else
			PutVarLen(events, Spacing);
		PutBytes(events, {0x90, uint8_t(k), 100, 1});
	}
	PutBytes(events, {0x00, 0xFF, 0x2F, 0x00});
	FHmiFile file;
	file.Tracks.push_back({events, {0xA000}});
	return std::make_unique<TReader<HMISong>>(file.Build());
}

std::unique_ptr<FReader> MakeXmi()
{
	FBytes events;
	for (int k = 0; k < NoteCount; k++)
	{
		if (k > 0)
			events.push_back(uint8_t(Spacing));
		if (k % 5 == 0)
		{
			events.push_back(0xF0);
			PutVarLen(events, SysExLength);
			events.insert(events.end(), SysExLength - 1, uint8_t(k));
			events.push_back(0xF7);
		}
		PutBytes(events, {0x90, uint8_t(k), 100, 1});
	}
	PutBytes(events, {0xFF, 0x2F, 0x00});
	return std::make_unique<TReader<XMISong>>(XmiSong(events));
}

struct FReaderKind
{
	const char *Name;
	std::function<std::unique_ptr<FReader>()> Make;
	bool HasSysEx;
};

const FReaderKind Kinds[] = {
	{"MUS", MakeMus, false},
	{"SMF", MakeSmf, true},
	{"HMI", MakeHmi, true},
	{"HMP", MakeHmp, true},
	{"XMI", MakeXmi, true},
};

struct FBatchSize
{
	int Events;
	uint32_t Time;
};

const FBatchSize Sizes[] = {{128, 100000}, {128, 1}, {16, 100000}, {6, 1000000}, {13, 50000000}};

class ReaderContract : public testing::TestWithParam<FReaderKind>
{
};

// The readers of formats with system-exclusive messages (not MUS).
class SysExReaderContract : public testing::TestWithParam<FReaderKind>
{
};

} // namespace

TEST_P(ReaderContract, BatchesKeepTheContract)
{
	for (const FBatchSize &size : Sizes)
	{
		SCOPED_TRACE(std::string(GetParam().Name) + " " + std::to_string(size.Events) + " events " +
			std::to_string(size.Time) + " us");
		auto reader = GetParam().Make();
		reader->Rewind();

		// Slack past the limit for a long message begun before it, and a
		// guard pattern after that.
		std::vector<uint32_t> buffer(size_t(size.Events) * 3 + 64, 0xA5A5A5A5);
		uint32_t *const limit = buffer.data() + size.Events * 3 - 3;
		uint64_t now = 0;
		std::vector<uint64_t> noteTimes;
		std::vector<FBytes> longs;
		int batches = 0;
		while (!reader->Done() && batches++ < 10000)
		{
			uint32_t *end = reader->Make(buffer.data(), limit, size.Time);
			ASSERT_LE(end, buffer.data() + buffer.size() - 64);
			const auto events = DecodeEvents(buffer.data(), end);
			// Whole events: decoding ends exactly at the end returned.
			size_t words = 0;
			uint64_t batchTime = 0;
			int latePoints = 0;
			uint64_t lastLate = ~0ull;
			for (const auto &event : events)
			{
				ASSERT_LT(buffer.data() + words, limit) << "an event starts at or past the limit";
				words += 3 + event.Long.size() / 4 + (event.Long.size() % 4 != 0);
				now += event.Delta;
				batchTime += event.Delta;
				// Only the events of one tick may lie past the time asked for.
				if (double(batchTime) * reader->TickTime > size.Time && batchTime != lastLate)
				{
					latePoints++;
					lastLate = batchTime;
				}
				if (MEVT_EVENTTYPE(event.Word) == MEV_SHORTMSG && (event.Word & 0xF0) == 0x90 &&
					(event.Word >> 16 & 0x7F) != 0)
					noteTimes.push_back(now);
				if (MEVT_EVENTTYPE(event.Word) == MEV_LONGMSG)
					longs.push_back(event.Long);
			}
			EXPECT_EQ(buffer.data() + words, end);
			EXPECT_LE(latePoints, 1);
			EXPECT_EQ(buffer[buffer.size() - 1], 0xA5A5A5A5u);
		}
		ASSERT_TRUE(reader->Done());

		// Whatever the batches, every note comes at its own time.
		std::vector<uint64_t> expected;
		for (int k = 0; k < NoteCount; k++)
			expected.push_back(uint64_t(k) * Spacing);
		EXPECT_EQ(noteTimes, expected);

		// Every long message arrives whole, held back when it did not fit.
		if (GetParam().HasSysEx)
		{
			ASSERT_EQ(longs.size(), size_t(NoteCount / 5));
			for (size_t i = 0; i < longs.size(); i++)
			{
				ASSERT_EQ(longs[i].size(), SysExLength + 1);
				EXPECT_EQ(longs[i][0], 0xF0);
				EXPECT_EQ(longs[i][1], uint8_t(i * 5));
				EXPECT_EQ(longs[i].back(), 0xF7);
			}
		}
	}
}

TEST_P(SysExReaderContract, AMessageThatNeverFitsIsSkippedRatherThanStallingTheSong)
{
	ASSERT_TRUE(GetParam().HasSysEx);
	auto reader = GetParam().Make();
	reader->Rewind();
	// Room for four events: the 31-byte message never fits.
	std::vector<uint32_t> buffer(64, 0);
	int batches = 0;
	size_t notes = 0;
	while (!reader->Done() && batches++ < 1000)
	{
		uint32_t *end = reader->Make(buffer.data(), buffer.data() + 9, 100000000);
		for (const auto &event : DecodeEvents(buffer.data(), end))
		{
			EXPECT_NE(MEVT_EVENTTYPE(event.Word), uint32_t(MEV_LONGMSG));
			if (MEVT_EVENTTYPE(event.Word) == MEV_SHORTMSG && (event.Word >> 16 & 0x7F) != 0)
				notes++;
		}
	}
	EXPECT_TRUE(reader->Done());
	EXPECT_EQ(notes, size_t(NoteCount));
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ReaderContract, testing::ValuesIn(Kinds),
	[](const testing::TestParamInfo<FReaderKind> &info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(EveryReader, SysExReaderContract, testing::ValuesIn(Kinds + 1, std::end(Kinds)),
	[](const testing::TestParamInfo<FReaderKind> &info) { return std::string(info.param.Name); });

} // namespace midi_readers_contract_tests
