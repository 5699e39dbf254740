// The drawer command queue: the immediate path, the pool, the flush, the
// worker threads and their bands of rows, and the error paths.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "swrenderer/drawers/r_thread.h"
#include "video/mediaimports.h"
#include "video/v_pfx.h"

namespace
{

// A small 8-bit picture the test commands paint into.
struct QueuePicture
{
	static constexpr int Width = 16;
	static constexpr int Height = 64;
	std::vector<uint8_t> Pixels = std::vector<uint8_t>(Width * Height, 0);

	uint8_t At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
};

// Writes its id into the rows of one column that the executing thread owns,
// within the pass.
class QueueIdCommand : public DrawerCommand
{
public:
	QueueIdCommand(QueuePicture *picture, int column, uint8_t id, int first = 0, int last = QueuePicture::Height - 1)
	    : Picture(picture), Column(column), Id(id), First(first), Last(last)
	{
		SetRows(first, last - first + 1);
	}

	void Execute(DrawerThread *thread) override
	{
		const int start = std::max(First, thread->pass_start_y);
		const int end = std::min(Last + 1, thread->pass_end_y);
		for (int y = start; y < end; y++)
			if (thread->OwnsRow(y))
				Picture->Pixels[size_t(y) * QueuePicture::Width + Column] = Id;
	}
	FString DebugInfo() override { return "QueueIdCommand"; }

private:
	QueuePicture *Picture;
	int Column;
	uint8_t Id;
	int First, Last;
};

// What one thread was executed with.
struct QueueThreadSlot
{
	int Calls = 0;
	int Core = -1;
	int Cores = -1;
	int PassStart = -1;
	int PassEnd = -1;
	int Order = -1;
};

// Records the thread it ran on into that thread's own slot; each thread
// writes only its own slot, so no lock is needed.
class QueueRecordCommand : public DrawerCommand
{
public:
	QueueRecordCommand(std::array<QueueThreadSlot, 8> *slots, int order, int first = 0, int count = 3600)
	    : Slots(slots), Order(order)
	{
		SetRows(first, count);
	}

	void Execute(DrawerThread *thread) override
	{
		QueueThreadSlot &slot = (*Slots)[thread->core];
		slot.Calls++;
		slot.Core = thread->core;
		slot.Cores = thread->num_cores;
		slot.PassStart = thread->pass_start_y;
		slot.PassEnd = thread->pass_end_y;
		// Commands of a run come in list order: each sees the one before.
		EXPECT_EQ(slot.Order, Order - 1) << "core " << thread->core;
		slot.Order = Order;
	}
	FString DebugInfo() override { return "QueueRecordCommand"; }

private:
	std::array<QueueThreadSlot, 8> *Slots;
	int Order;
};

// Reports a failure from the worker of the given core.
class QueueErrorCommand : public DrawerCommand
{
public:
	QueueErrorCommand(int core, const char *reason, bool fatal) : Core(core), Reason(reason), Fatal(fatal) {}

	void Execute(DrawerThread *thread) override
	{
		if (thread->core == Core)
			DrawerCommandQueue::Instance()->ReportDrawerError(this, thread->core != 0, Reason, Fatal);
	}
	FString DebugInfo() override { return "QueueErrorCommand"; }

private:
	int Core;
	const char *Reason;
	bool Fatal;
};

// Captures a megabyte, as a command far above any real one would, and draws
// bytes of it into its column.
class QueueBigCommand : public DrawerCommand
{
public:
	QueueBigCommand(QueuePicture *picture, int column, uint8_t seed) : Picture(picture), Column(column)
	{
		for (size_t i = 0; i < sizeof(Data); i++)
			Data[i] = uint8_t(seed + i * 7);
	}

	void Execute(DrawerThread *thread) override
	{
		for (int y = thread->pass_start_y; y < std::min(thread->pass_end_y, QueuePicture::Height); y++)
			if (thread->OwnsRow(y))
			{
				uint8_t &pixel = Picture->Pixels[size_t(y) * QueuePicture::Width + Column];
				pixel = uint8_t(pixel * 3 + Data[size_t(y) * 4099]);
			}
	}
	FString DebugInfo() override { return "QueueBigCommand"; }

private:
	QueuePicture *Picture;
	int Column;
	uint8_t Data[1 << 20];
};

// Each case chooses its thread count and leaves no worker running, no pass
// open and the setting as it found it.
class QueueFixture : public testing::Test
{
protected:
	void UseThreads(int count)
	{
		Queue->StopThreads();
		DrawerCommandQueue::ThreadCount = count;
	}

	// Bands of one row at least, so that the small test pictures are split
	// among the threads too.
	void SetUp() override
	{
		SavedSetting = *r_multithreaded;
		r_multithreaded = true;
		UseThreads(4);
		SavedBandRows = DrawerCommandQueue::MinBandRows;
		DrawerCommandQueue::MinBandRows = 1;
	}

	void TearDown() override
	{
		while (Queue->PassDepth() > 0)
			DrawerCommandQueue::End();
		Queue->Finish();
		Queue->StopThreads();
		DrawerCommandQueue::ThreadCount = 0;
		DrawerCommandQueue::ViewRows = 0;
		DrawerCommandQueue::MinBandRows = SavedBandRows;
		r_multithreaded = SavedSetting;
	}

	DrawerCommandQueue *Queue = DrawerCommandQueue::Instance();
	bool SavedSetting = true;
	int SavedBandRows = 0;
};

TEST_F(QueueFixture, OutsideAPassACommandDrawsAtOnceOnTheCallingThreadWithAllRows)
{
	QueuePicture picture;
	std::array<QueueThreadSlot, 8> slots;
	const unsigned run = Queue->RunNumber();

	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 3, 9);
	DrawerCommandQueue::QueueCommand<QueueRecordCommand>(&slots, 0);

	for (int y = 0; y < QueuePicture::Height; y++)
		EXPECT_EQ(picture.At(3, y), 9) << y;
	EXPECT_EQ(slots[0].Calls, 1);
	EXPECT_EQ(slots[0].Cores, 1);
	EXPECT_EQ(slots[0].PassStart, 0);
	EXPECT_EQ(slots[0].PassEnd, 3600);
	EXPECT_EQ(Queue->NumQueued(), 0u);
	EXPECT_EQ(Queue->PoolUse(), 0u);
	EXPECT_EQ(Queue->RunNumber(), run);
	EXPECT_EQ(Queue->NumWorkers(), 0);
}

TEST_F(QueueFixture, WithTheSettingOffAPassDrawsAtOnce)
{
	QueuePicture picture;
	r_multithreaded = false;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 5);
	EXPECT_EQ(picture.At(0, 10), 5);
	EXPECT_EQ(Queue->NumQueued(), 0u);
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->NumWorkers(), 0);
}

TEST_F(QueueFixture, InAPassNothingIsDrawnUntilAFlush)
{
	struct Case
	{
		const char *Name;
		void (*Flush)();
	};
	const Case cases[] = {
		{"WaitForWorkers", [] { DrawerCommandQueue::WaitForWorkers(); }},
		{"Begin", [] { R_BeginDrawerCommands(); }},
		{"End", [] { R_EndDrawerCommands(); }},
	};
	for (const Case &c : cases)
	{
		QueuePicture picture;
		R_BeginDrawerCommands();
		DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 1, 7);
		DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 2, 8);
		EXPECT_EQ(picture.At(1, 0), 0) << c.Name;
		EXPECT_EQ(Queue->NumQueued(), 2u) << c.Name;
		const unsigned run = Queue->RunNumber();

		c.Flush();

		for (int y = 0; y < QueuePicture::Height; y++)
		{
			ASSERT_EQ(picture.At(1, y), 7) << c.Name << " row " << y;
			ASSERT_EQ(picture.At(2, y), 8) << c.Name << " row " << y;
		}
		EXPECT_EQ(Queue->RunNumber(), run + 1) << c.Name;
		EXPECT_EQ(Queue->PoolUse(), 0u) << c.Name;
		EXPECT_EQ(Queue->NumQueued(), 0u) << c.Name;
		EXPECT_GE(Queue->RunningCapacity(), 2u) << c.Name;
		while (Queue->PassDepth() > 0)
			R_EndDrawerCommands();
	}
}

TEST_F(QueueFixture, AllocationRoundsUpTo16AndRefusesWhatPassesThePool)
{
	struct Case
	{
		unsigned int Size;
		unsigned int Use;
	};
	const Case cases[] = {{16, 16}, {17, 32}, {1, 16}, {0, 0}, {31, 32}};
	for (const Case &c : cases)
	{
		// A queued command makes the flush at the end put the pool back.
		R_BeginDrawerCommands();
		DrawerCommandQueue::QueueCommand<QueueIdCommand>(nullptr, 0, 0, 1, 0);
		const unsigned int before = Queue->PoolUse();
		EXPECT_EQ(before % 16, 0u);
		void *memory = Queue->AllocMemory(c.Size);
		ASSERT_NE(memory, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u);
		EXPECT_EQ(Queue->PoolUse(), before + c.Use) << c.Size;
		R_EndDrawerCommands();
		EXPECT_EQ(Queue->PoolUse(), 0u);
	}

	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(nullptr, 0, 0, 1, 0);
	ASSERT_NE(Queue->AllocMemory(DrawerCommandQueue::PoolSize - Queue->PoolUse() - 32), nullptr);
	const unsigned int use = Queue->PoolUse();
	EXPECT_EQ(Queue->AllocMemory(33), nullptr);
	EXPECT_EQ(Queue->AllocMemory(0xFFFFFFFFu), nullptr);
	EXPECT_EQ(Queue->AllocMemory(0xFFFFFFF1u), nullptr);
	EXPECT_EQ(Queue->PoolUse(), use);
	EXPECT_NE(Queue->AllocMemory(32), nullptr);
	EXPECT_EQ(Queue->PoolUse(), DrawerCommandQueue::PoolSize);
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->PoolUse(), 0u);
}

TEST_F(QueueFixture, FinishWithNothingQueuedStartsNoThread)
{
	const unsigned run = Queue->RunNumber();
	Queue->Finish();
	R_BeginDrawerCommands();
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->NumWorkers(), 0);
	EXPECT_EQ(Queue->RunNumber(), run);
}

TEST_F(QueueFixture, ThreadCountsGiveWorkersWithTheirCoreIndices)
{
	EXPECT_EQ(DrawerCommandQueue::DrawingThreadCount(0), 4);
	EXPECT_EQ(DrawerCommandQueue::DrawingThreadCount(1), 1);
	EXPECT_EQ(DrawerCommandQueue::DrawingThreadCount(6), 6);

	for (int count : {1, 2, 4})
	{
		UseThreads(count);
		std::array<QueueThreadSlot, 8> slots;
		R_BeginDrawerCommands();
		for (int i = 0; i < 5; i++)
			DrawerCommandQueue::QueueCommand<QueueRecordCommand>(&slots, i);
		EXPECT_EQ(Queue->NumWorkers(), 0) << count;
		R_EndDrawerCommands();

		EXPECT_EQ(Queue->NumWorkers(), count - 1);
		for (int core = 0; core < 8; core++)
		{
			const QueueThreadSlot &slot = slots[core];
			if (core >= count)
			{
				EXPECT_EQ(slot.Calls, 0) << count << " core " << core;
				continue;
			}
			// Commands of all rows: each thread runs them over its band, an
			// equal share of the screen's rows.
			EXPECT_EQ(slot.Calls, 5) << count << " core " << core;
			EXPECT_EQ(slot.Core, core);
			EXPECT_EQ(slot.Cores, count);
			EXPECT_EQ(slot.PassStart, 3600 * core / count) << count << " core " << core;
			EXPECT_EQ(slot.PassEnd, 3600 * (core + 1) / count) << count << " core " << core;
		}
	}
}

TEST_F(QueueFixture, EachThreadPaintsItsOwnRowsAndTogetherAllRows)
{
	for (int count : {1, 3, 4})
	{
		UseThreads(count);
		QueuePicture picture;
		R_BeginDrawerCommands();
		for (int x = 0; x < QueuePicture::Width; x++)
			DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, x, uint8_t(x + 1));
		R_EndDrawerCommands();
		for (int y = 0; y < QueuePicture::Height; y++)
			for (int x = 0; x < QueuePicture::Width; x++)
				ASSERT_EQ(picture.At(x, y), x + 1) << count << " threads, " << x << "," << y;
	}
}

// Counts the calls of its Execute and records the band of the last one.
class QueueRowsCommand : public DrawerCommand
{
public:
	QueueRowsCommand(int first, int count, std::atomic<int> *calls) : Calls(calls) { SetRows(first, count); }

	void Execute(DrawerThread *) override { (*Calls)++; }
	FString DebugInfo() override { return "QueueRowsCommand"; }

private:
	std::atomic<int> *Calls;
};

// A command is set up and run only by the threads whose band of rows it
// reaches: once when it lies in one band, never when it has no rows.
TEST_F(QueueFixture, ACommandRunsOnlyOnTheBandsOfItsRows)
{
	struct Case
	{
		int First, Count;
		int Calls;
	};
	// Four threads, and a command over all 3,600 rows: bands of 900 rows.
	const Case cases[] = {
		{0, 3600, 4}, {10, 10, 1}, {890, 20, 2}, {899, 1, 1}, {900, 1, 1}, {3590, 10, 1}, {100, 2000, 3},
		{500, 0, 0},  {500, -5, 0},
	};
	std::vector<std::atomic<int>> calls(std::size(cases));
	R_BeginDrawerCommands();
	for (size_t i = 0; i < std::size(cases); i++)
		DrawerCommandQueue::QueueCommand<QueueRowsCommand>(cases[i].First, cases[i].Count, &calls[i]);
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->LastRunBands(), 4);
	for (size_t i = 0; i < std::size(cases); i++)
		EXPECT_EQ(calls[i], cases[i].Calls) << "rows " << cases[i].First << " count " << cases[i].Count;
}

// Rows a command claims above or below the screen: the bands still split
// the screen's rows among the threads, from row 0 to the last, and none
// reaches outside them.
TEST_F(QueueFixture, BandsStayOnTheScreenWhateverRowsACommandClaims)
{
	struct Case
	{
		int First, Count;
	};
	const Case cases[] = {{-3000, 3200}, {-50, 60}, {3500, 5000}, {-3000, 7000}};
	for (const Case &c : cases)
	{
		std::array<QueueThreadSlot, 8> slots;
		R_BeginDrawerCommands();
		DrawerCommandQueue::QueueCommand<QueueRecordCommand>(&slots, 0, c.First, c.Count);
		R_EndDrawerCommands();
		ASSERT_EQ(Queue->LastRunBands(), 4) << c.First;
		EXPECT_EQ(slots[0].PassStart, 0) << c.First;
		EXPECT_EQ(slots[3].PassEnd, 3600) << c.First;
		for (int core = 0; core < 4; core++)
		{
			EXPECT_EQ(slots[size_t(core)].Core, core) << c.First;
			EXPECT_LT(slots[size_t(core)].PassStart, slots[size_t(core)].PassEnd) << c.First << " core " << core;
			if (core > 0)
			{
				EXPECT_EQ(slots[size_t(core)].PassStart, slots[size_t(core) - 1].PassEnd) << c.First;
			}
		}
	}
}

// A run over fewer rows than the sole-thread bands take is drawn by the
// flushing thread alone, with every row: no worker is started or woken.
TEST_F(QueueFixture, AShortRunIsDrawnByTheFlushingThreadAlone)
{
	QueuePicture picture;
	std::atomic<int> calls{0};
	DrawerCommandQueue::MinBandRows = 40;
	const int rows = DrawerCommandQueue::SoleThreadBands * DrawerCommandQueue::MinBandRows - 1;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 2, 6, 0, QueuePicture::Height - 1);
	DrawerCommandQueue::QueueCommand<QueueRowsCommand>(0, rows, &calls);
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 3, 5, 10, 20);
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->LastRunBands(), 1);
	EXPECT_EQ(Queue->NumWorkers(), 0);
	EXPECT_EQ(calls, 1);
	for (int y = 0; y < QueuePicture::Height; y++)
	{
		ASSERT_EQ(picture.At(2, y), 6) << y;
		ASSERT_EQ(picture.At(3, y), y >= 10 && y <= 20 ? 5 : 0) << y;
	}

	// One row more is split, into as many bands as there are drawing
	// threads (four here).
	calls = 0;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueRowsCommand>(0, rows + 1, &calls);
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->LastRunBands(), 4);
	EXPECT_EQ(Queue->NumWorkers(), 3);
	EXPECT_EQ(calls, 4);
}

// Commands over overlapping rows, drawn on any number of threads and bands
// as small as one row: every row shows the last command that covers it, as
// when each is drawn at once.
TEST_F(QueueFixture, OverlappingCommandsKeepTheirOrderOnEveryBandSplit)
{
	auto draw = [](QueuePicture &picture) {
		uint32_t seed = 12345;
		auto next = [&seed](int limit) {
			seed = seed * 1103515245 + 12345;
			return int((seed >> 16) % uint32_t(limit));
		};
		for (int i = 0; i < 300; i++)
		{
			const int first = next(QueuePicture::Height), last = first + next(QueuePicture::Height - first);
			DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, next(QueuePicture::Width), uint8_t(1 + i % 250),
			                                                 first, last);
		}
	};
	QueuePicture atOnce;
	draw(atOnce);

	const int savedRows = DrawerCommandQueue::MinBandRows;
	for (int count : {1, 2, 3, 5, 8})
	{
		for (int bandRows : {1, 7})
		{
			UseThreads(count);
			DrawerCommandQueue::MinBandRows = bandRows;
			QueuePicture queued;
			R_BeginDrawerCommands();
			draw(queued);
			R_EndDrawerCommands();
			DrawerCommandQueue::MinBandRows = savedRows;
			EXPECT_EQ(Queue->LastRunBands(), count) << count << " threads, bands of " << bandRows;
			EXPECT_EQ(queued.Pixels, atOnce.Pixels) << count << " threads, bands of " << bandRows;
		}
	}
}

// RunBands: after what is queued, every band once, at the same time on all
// drawing threads; on the calling thread alone before the threads exist.
TEST_F(QueueFixture, RunBandsCallsEveryBandOnceAfterWhatIsQueued)
{
	struct Record
	{
		QueuePicture *Picture;
		std::array<std::atomic<int>, 8> Calls{};
		std::atomic<int> Counts{0};
		std::atomic<int> SawPicture{0};
	};
	auto band = [](void *data, int index, int count) {
		auto *record = static_cast<Record *>(data);
		record->Calls[size_t(index)]++;
		record->Counts += count;
		if (record->Picture->At(0, 63) == 9)
			record->SawPicture++;
	};

	QueuePicture picture;
	Record alone;
	alone.Picture = &picture;
	Queue->RunBands(band, &alone);
	EXPECT_EQ(alone.Calls[0], 1);
	EXPECT_EQ(alone.Counts, 1);

	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 9);
	R_EndDrawerCommands();
	ASSERT_EQ(Queue->NumWorkers(), 3);

	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 9);
	Record shared;
	shared.Picture = &picture;
	Queue->RunBands(band, &shared);
	EXPECT_EQ(Queue->NumQueued(), 0u);
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(shared.Calls[size_t(i)], i < 4 ? 1 : 0) << i;
	EXPECT_EQ(shared.Counts, 16);
	EXPECT_EQ(shared.SawPicture, 4);
	R_EndDrawerCommands();

	// The setting off: the caller alone, as for drawing.
	r_multithreaded = false;
	Record off;
	off.Picture = &picture;
	Queue->RunBands(band, &off);
	EXPECT_EQ(off.Calls[0], 1);
	EXPECT_EQ(off.Calls[1], 0);
	EXPECT_EQ(off.Counts, 1);
}

// Whichever thread takes a band (a worker, or the flushing thread when the
// worker meant for it has not woken yet), every band of every run is drawn
// exactly once, band 0 always by the flushing thread, and a run ends only
// when all its bands are done.
TEST_F(QueueFixture, EveryBandOfEveryRunIsDrawnOnceWhoeverTakesIt)
{
	constexpr int Threads = 8, Runs = 300;
	struct Record
	{
		std::thread::id Caller;
		std::array<std::atomic<int>, Threads> Calls{};
		std::atomic<int> Band0Elsewhere{0};
		std::atomic<int> Counts{0};
	};
	auto band = [](void *data, int index, int count) {
		auto *record = static_cast<Record *>(data);
		record->Calls[size_t(index)]++;
		record->Counts += count;
		if (index == 0 && std::this_thread::get_id() != record->Caller)
			record->Band0Elsewhere++;
	};

	UseThreads(Threads);
	QueuePicture picture;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 1);
	R_EndDrawerCommands();
	ASSERT_EQ(Queue->NumWorkers(), Threads - 1);

	for (int run = 0; run < Runs; run++)
	{
		Record record;
		record.Caller = std::this_thread::get_id();
		Queue->RunBands(band, &record);
		for (int i = 0; i < Threads; i++)
			ASSERT_EQ(record.Calls[size_t(i)], 1) << "run " << run << " band " << i;
		ASSERT_EQ(record.Counts, Threads * Threads) << "run " << run;
		ASSERT_EQ(record.Band0Elsewhere, 0) << "run " << run;
	}

	// Runs of commands in quick succession, each a picture of its own: every
	// row shows its own run's commands and no other's.
	for (int run = 0; run < Runs; run++)
	{
		QueuePicture queued;
		R_BeginDrawerCommands();
		for (int x = 0; x < QueuePicture::Width; x++)
			DrawerCommandQueue::QueueCommand<QueueIdCommand>(&queued, x, uint8_t(run + x));
		R_EndDrawerCommands();
		ASSERT_EQ(Queue->LastRunBands(), Threads) << "run " << run;
		for (int y = 0; y < QueuePicture::Height; y++)
			for (int x = 0; x < QueuePicture::Width; x++)
				ASSERT_EQ(queued.At(x, y), uint8_t(run + x)) << "run " << run << " at " << x << "," << y;
	}
}

// The finished frame's conversion to the display's format runs in bands on
// the drawing threads once they exist, with the bytes of one conversion.
TEST_F(QueueFixture, TheFrameConversionSharesTheDrawingThreads)
{
	GPfx.SetFormat(32, 0xFF0000, 0xFF00, 0xFF);
	PalEntry palette[256];
	for (int i = 0; i < 256; i++)
		palette[i] = PalEntry{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 255};
	GPfx.SetPalette(palette);
	const int width = 800, height = 400;
	std::vector<uint8_t> src(size_t(width) * height);
	for (size_t i = 0; i < src.size(); i++)
		src[i] = uint8_t(i * 7 + i / 800);
	std::vector<uint32_t> whole(src.size()), banded(src.size());
	GPfx.Convert(src.data(), width, whole.data(), width * 4, width, height, 65536, 65536, 0, 0);

	EXPECT_EQ(MediaImports.PfxRunBands, nullptr);
	QueuePicture picture;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 1);
	R_EndDrawerCommands();
	ASSERT_NE(MediaImports.PfxRunBands, nullptr);
	PfxConvertFrame(src.data(), width, banded.data(), width * 4, width, height);
	EXPECT_EQ(banded, whole);
	Queue->StopThreads();
	EXPECT_EQ(MediaImports.PfxRunBands, nullptr);
}

TEST_F(QueueFixture, WorkersStayBetweenRuns)
{
	QueuePicture picture;
	for (int run = 0; run < 3; run++)
	{
		R_BeginDrawerCommands();
		DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, run, uint8_t(10 + run));
		R_EndDrawerCommands();
		EXPECT_EQ(Queue->NumWorkers(), 3);
	}
	for (int run = 0; run < 3; run++)
		EXPECT_EQ(picture.At(run, 63), 10 + run);
}

TEST_F(QueueFixture, NestedPassesCountDownToZeroAndNoFurther)
{
	R_BeginDrawerCommands();
	R_BeginDrawerCommands();
	EXPECT_EQ(Queue->PassDepth(), 2);
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->PassDepth(), 1);
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->PassDepth(), 0);

	QueuePicture picture;
	R_EndDrawerCommands();
	EXPECT_EQ(Queue->PassDepth(), 0);
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 4);
	EXPECT_EQ(picture.At(0, 0), 4);
}

TEST_F(QueueFixture, ANestedPassDrawsWhatTheOuterOneQueuedFirst)
{
	QueuePicture picture;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 1);
	R_BeginDrawerCommands();
	EXPECT_EQ(picture.At(0, 5), 1);
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 0, 2);
	EXPECT_EQ(picture.At(0, 5), 1);
	R_EndDrawerCommands();
	EXPECT_EQ(picture.At(0, 5), 2);
	R_EndDrawerCommands();
}

// The setting switched off inside a pass: what was queued is drawn before the
// command that is drawn at once, so the later command is on top.
TEST_F(QueueFixture, SwitchingTheSettingOffMidPassKeepsTheOrder)
{
	QueuePicture picture;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 5, 1);
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 5, 2, 10, 40);
	r_multithreaded = false;
	DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, 5, 3, 20, 30);
	EXPECT_EQ(Queue->NumQueued(), 0u);
	R_EndDrawerCommands();

	for (int y = 0; y < QueuePicture::Height; y++)
	{
		const int expected = y >= 20 && y <= 30 ? 3 : y >= 10 && y <= 40 ? 2 : 1;
		EXPECT_EQ(picture.At(5, y), expected) << y;
	}
}

TEST_F(QueueFixture, AFullPoolFlushesAndThePictureIsThatOfImmediateDrawing)
{
	auto draw = [](QueuePicture &picture) {
		for (int i = 0; i < 40; i++)
			DrawerCommandQueue::QueueCommand<QueueBigCommand>(&picture, i % QueuePicture::Width, uint8_t(i));
	};

	QueuePicture atOnce;
	draw(atOnce);

	QueuePicture queued;
	const unsigned run = Queue->RunNumber();
	R_BeginDrawerCommands();
	draw(queued);
	// 15 megabyte commands fit, so two flushes have happened on the way.
	EXPECT_EQ(Queue->RunNumber(), run + 2);
	EXPECT_EQ(Queue->NumQueued(), 10u);
	R_EndDrawerCommands();

	EXPECT_EQ(queued.Pixels, atOnce.Pixels);
}

// Once the renderer has given the view's rows and enough commands wait, the
// workers draw while the pass is still queued; the picture is that of
// immediate drawing on every thread count and band size, flushes in the
// middle of the run (a nested pass, a full pool, the scene's waiting for
// the workers) included.
TEST_F(QueueFixture, AStreamedRunDrawsThePictureOfImmediateDrawing)
{
	const unsigned int count = 6 * DrawerCommandQueue::StreamAfter;
	auto command = [](QueuePicture &picture, unsigned int i) {
		const int first = int(i * 7 % QueuePicture::Height);
		const int last = first + int(i * 13 % unsigned(QueuePicture::Height - first));
		DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, int(i % QueuePicture::Width), uint8_t(1 + i % 250),
		                                                 first, last);
	};
	QueuePicture atOnce;
	for (unsigned int i = 0; i < count; i++)
		command(atOnce, i);

	enum class Middle
	{
		None,
		NestedPass,
		WaitForWorkers,
		FullPool,
	};
	struct Case
	{
		int Threads, BandRows, Bands;
		Middle Flush;
	};
	// 64 rows, bands of at least BandRows, at most one per worker.
	const Case cases[] = {
	    {2, 1, 1, Middle::None},        {3, 1, 2, Middle::None},          {5, 1, 4, Middle::None},
	    {8, 1, 7, Middle::None},        {8, 10, 6, Middle::None},         {4, 1, 3, Middle::NestedPass},
	    {4, 1, 3, Middle::WaitForWorkers}, {4, 1, 3, Middle::FullPool},
	};
	for (const Case &c : cases)
	{
		UseThreads(c.Threads);
		DrawerCommandQueue::MinBandRows = c.BandRows;
		DrawerCommandQueue::ViewRows = QueuePicture::Height;
		const unsigned int streamed = Queue->StreamedRuns();
		QueuePicture queued;
		R_BeginDrawerCommands();
		for (unsigned int i = 0; i < count; i++)
		{
			command(queued, i);
			if (i == DrawerCommandQueue::StreamAfter)
			{
				EXPECT_TRUE(Queue->Streaming()) << c.Threads;
				EXPECT_EQ(Queue->LastRunBands(), c.Bands) << c.Threads << " threads, bands of " << c.BandRows;
			}
			if (i != count / 2)
				continue;
			switch (c.Flush)
			{
			case Middle::None:
				break;
			case Middle::NestedPass:
				R_BeginDrawerCommands();
				EXPECT_FALSE(Queue->Streaming());
				R_EndDrawerCommands();
				break;
			case Middle::WaitForWorkers:
				DrawerCommandQueue::WaitForWorkers();
				EXPECT_FALSE(Queue->Streaming());
				break;
			case Middle::FullPool:
				// Fills the pool's rest, so the next command flushes first.
				ASSERT_NE(Queue->AllocMemory(DrawerCommandQueue::PoolSize - Queue->PoolUse()), nullptr);
				break;
			}
		}
		R_EndDrawerCommands();
		EXPECT_FALSE(Queue->Streaming());
		EXPECT_EQ(Queue->NumQueued(), 0u);
		EXPECT_EQ(Queue->StreamedRuns(), streamed + (c.Flush == Middle::None ? 1u : 2u)) << c.Threads;
		EXPECT_EQ(queued.Pixels, atOnce.Pixels) << c.Threads << " threads, bands of " << c.BandRows;
	}

	// A run shorter than the streaming threshold waits for its flush; so
	// does any run while the renderer has not given its rows.
	for (int rows : {QueuePicture::Height, 0})
	{
		UseThreads(4);
		DrawerCommandQueue::MinBandRows = 1;
		DrawerCommandQueue::ViewRows = rows;
		const unsigned int streamed = Queue->StreamedRuns();
		const unsigned int queuedCount = rows != 0 ? DrawerCommandQueue::StreamAfter - 1 : count;
		QueuePicture queued, expected;
		for (unsigned int i = 0; i < queuedCount; i++)
			command(expected, i);
		R_BeginDrawerCommands();
		for (unsigned int i = 0; i < queuedCount; i++)
			command(queued, i);
		EXPECT_FALSE(Queue->Streaming()) << rows;
		R_EndDrawerCommands();
		EXPECT_EQ(Queue->StreamedRuns(), streamed) << rows;
		EXPECT_EQ(Queue->LastRunBands(), 4) << rows;
		EXPECT_EQ(queued.Pixels, expected.Pixels) << rows;
	}
}

// Records on which thread and while which pass it ran.
class QueueWhenCommand : public DrawerCommand
{
public:
	QueueWhenCommand(std::atomic<int> *drawnInPass, const std::atomic<bool> *passOpen)
	    : DrawnInPass(drawnInPass), PassOpen(passOpen)
	{
	}
	void Execute(DrawerThread *) override
	{
		if (PassOpen->load())
			(*DrawnInPass)++;
	}
	FString DebugInfo() override { return "QueueWhenCommand"; }

private:
	std::atomic<int> *DrawnInPass;
	const std::atomic<bool> *PassOpen;
};

// The drawing overlaps the queuing: commands handed over are drawn before
// the pass ends, however long the renderer's thread takes to queue more.
TEST_F(QueueFixture, AStreamedRunIsDrawnWhileThePassIsStillOpen)
{
	UseThreads(4);
	DrawerCommandQueue::ViewRows = QueuePicture::Height;
	std::atomic<int> drawnInPass{0};
	std::atomic<bool> passOpen{true};
	// The run starts with the commands queued until then, and one
	// hand-over follows.
	const int handedOver = int(DrawerCommandQueue::StreamAfter + DrawerCommandQueue::HandOverEvery);
	R_BeginDrawerCommands();
	for (int i = 0; i < handedOver; i++)
		DrawerCommandQueue::QueueCommand<QueueWhenCommand>(&drawnInPass, &passOpen);
	ASSERT_TRUE(Queue->Streaming());
	// Every band runs every command (they claim all rows): three workers.
	for (int wait = 0; wait < 20000 && drawnInPass.load() < 3 * handedOver; wait++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_EQ(drawnInPass.load(), 3 * handedOver);
	passOpen = false;
	R_EndDrawerCommands();
	EXPECT_EQ(drawnInPass.load(), 3 * handedOver);
}

// Stopping the threads in the middle of a streamed run draws it first; the
// workers are not left waiting for its end.
TEST_F(QueueFixture, StoppingTheThreadsDuringAStreamedRunDrawsItAndReturns)
{
	UseThreads(4);
	DrawerCommandQueue::ViewRows = QueuePicture::Height;
	QueuePicture picture;
	R_BeginDrawerCommands();
	for (unsigned int i = 0; i <= DrawerCommandQueue::StreamAfter; i++)
		DrawerCommandQueue::QueueCommand<QueueIdCommand>(&picture, int(i % QueuePicture::Width), uint8_t(i + 1));
	ASSERT_TRUE(Queue->Streaming());
	Queue->StopThreads();
	EXPECT_FALSE(Queue->Streaming());
	EXPECT_EQ(Queue->NumWorkers(), 0);
	// Column 0's last command is the last one queued, its id one above
	// its index.
	static_assert(DrawerCommandQueue::StreamAfter % QueuePicture::Width == 0);
	EXPECT_EQ(picture.At(0, 10), uint8_t(DrawerCommandQueue::StreamAfter + 1));
	R_EndDrawerCommands();
}

// Far above the pool: the command is dropped, nothing else happens.
class QueueHugeCommand : public DrawerCommand
{
public:
	void Execute(DrawerThread *) override { Ran = true; }
	FString DebugInfo() override { return "QueueHugeCommand"; }
	static inline bool Ran = false;
	uint8_t Data[DrawerCommandQueue::PoolSize + 16];
};

TEST_F(QueueFixture, ACommandLargerThanThePoolIsDropped)
{
	QueueHugeCommand::Ran = false;
	R_BeginDrawerCommands();
	DrawerCommandQueue::QueueCommand<QueueHugeCommand>();
	EXPECT_EQ(Queue->NumQueued(), 0u);
	EXPECT_EQ(Queue->PoolUse(), 0u);
	R_EndDrawerCommands();
	EXPECT_FALSE(QueueHugeCommand::Ran);
}

// The error cases end or mark the process, so each runs in a child of its own.
struct QueueErrorReport
{
	int Core;
	const char *Reason;
	bool Fatal;
};

void QueueRunErrors(std::initializer_list<QueueErrorReport> reports)
{
	DrawerCommandQueue *queue = DrawerCommandQueue::Instance();
	queue->StopThreads();
	DrawerCommandQueue::ThreadCount = 4;
	r_multithreaded = true;
	R_BeginDrawerCommands();
	for (const QueueErrorReport &report : reports)
		DrawerCommandQueue::QueueCommand<QueueErrorCommand>(report.Core, report.Reason, report.Fatal);
	R_EndDrawerCommands();
}

TEST_F(QueueFixture, AFatalWorkerErrorWinsOverNonFatalOnesInAnyOrder)
{
	Queue->StopThreads();
	const std::vector<std::pair<int, bool>> orders[] = {
		{{1, false}, {2, false}, {3, true}},
		{{3, true}, {1, false}, {2, false}},
		{{1, false}, {3, true}, {2, false}},
	};
	for (const auto &order : orders)
	{
		EXPECT_EXIT(
			{
				DrawerCommandQueue *queue = DrawerCommandQueue::Instance();
				queue->StopThreads();
				DrawerCommandQueue::ThreadCount = 4;
				r_multithreaded = true;
				R_BeginDrawerCommands();
				for (auto [core, fatal] : order)
					DrawerCommandQueue::QueueCommand<QueueErrorCommand>(core, fatal ? "fatal failure" : "minor failure",
					                                                     fatal);
				R_EndDrawerCommands();
			},
			testing::ExitedWithCode(255), "^fatal failure: QueueErrorCommand\n");
	}
}

TEST_F(QueueFixture, ANonFatalWorkerErrorIsPrintedOnceAndKept)
{
	Queue->StopThreads();
	EXPECT_EXIT(
		{
			testing::internal::CaptureStdout();
			QueueRunErrors({{2, "first failure", false}});
			QueueRunErrors({{1, "second failure", false}});
			const std::string printed = testing::internal::GetCapturedStdout();
			fprintf(stderr, "[%s|%s]", printed.c_str(), DrawerCommandQueue::Instance()->WorkerError().GetChars());
			DrawerCommandQueue::Instance()->StopThreads();
			fflush(stderr);
			_exit(0);
		},
		testing::ExitedWithCode(0), "^\\[first failure: QueueErrorCommand\n\\|first failure: QueueErrorCommand\\]$");
}

TEST_F(QueueFixture, ErrorsOffAWorkerEndTheProgramOrPrintOnce)
{
	Queue->StopThreads();
	EXPECT_EXIT(DrawerCommandQueue::QueueCommand<QueueErrorCommand>(0, "broken", true), testing::ExitedWithCode(255),
	            "^broken: QueueErrorCommand\n");
	EXPECT_EXIT(
		{
			testing::internal::CaptureStdout();
			DrawerCommandQueue::QueueCommand<QueueErrorCommand>(0, "odd", false);
			DrawerCommandQueue::QueueCommand<QueueErrorCommand>(0, "odder", false);
			// The workers' flag is a different one: theirs still prints.
			QueueRunErrors({{1, "minor failure", false}});
			const std::string printed = testing::internal::GetCapturedStdout();
			fprintf(stderr, "[%s]", printed.c_str());
			DrawerCommandQueue::Instance()->StopThreads();
			fflush(stderr);
			_exit(0);
		},
		testing::ExitedWithCode(0), "^\\[odd: QueueErrorCommand\nminor failure: QueueErrorCommand\n\\]$");
}

} // namespace

namespace
{

TEST(QueueGuardedCall, RunsOnceAndNeverReportsAnError)
{
	static int runs, errors;
	runs = errors = 0;
	int data = 5;
	VectoredTryCatch(
		&data, [](void *p) { runs += *static_cast<int *>(p); }, [](void *, const char *, bool) { errors++; });
	EXPECT_EQ(runs, 5);
	EXPECT_EQ(errors, 0);
}

TEST(QueueSetting, IsAnArchivedGlobalBoolOnByDefault)
{
	FBaseCVar *setting = FindCVar("r_multithreaded", nullptr);
	ASSERT_NE(setting, nullptr);
	EXPECT_EQ(setting->GetRealType(), CVT_Bool);
	EXPECT_EQ(setting->GetFlags() & ~uint32_t(CVF_ATDEFAULT), 0x401u);
	EXPECT_TRUE(setting->GetGenericRepDefault(CVT_Bool).AsBool);
}

} // namespace
