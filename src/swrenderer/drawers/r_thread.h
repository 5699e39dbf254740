#pragma once
// The drawer command queue: every drawing operation of the drawers is a
// command that runs at once, or, inside a threaded pass, waits in a pool
// until the drawing threads paint it. The screen is split into bands of
// whole rows, one per drawing thread; the thread that draws a band runs, in
// queue order, only the commands that reach it: a command's set-up is paid
// by the bands it reaches, not by all, and no two threads ever write or read
// the same row. A band goes to the first thread that asks for it, so a
// worker the system is slow to wake costs a run no more than the flushing
// thread's drawing that band itself.
//
// Once the renderer has told the queue the rows of its view and enough
// commands wait, the workers start on their bands while the renderer still
// queues: each band runs the commands in queue order as they come, so the
// scene's walk and the drawing overlap, and a flush only waits for the last
// of them. A shorter run waits for the flush as a whole, which splits the
// rows its commands reach.

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "swrenderer/scene/r_main.h"

EXTERN_CVAR(Bool, r_multithreaded)

// What a command is executed with: which rows are the thread's (its pass,
// the band of rows it owns in a run), and the thread's own scratch buffers.
// A record is never copied or moved once a thread uses it (commands keep
// pointers into it).
class DrawerThread
{
public:
	DrawerThread() = default;
	DrawerThread(const DrawerThread &) = delete;
	DrawerThread &operator=(const DrawerThread &) = delete;

	// Empty for the immediate-execution record and the flushing thread's.
	std::thread thread;

	// The band the thread draws (0 for the immediate-execution thread); a
	// worker starts with its own index, 1 .. n - 1.
	int core = 0;
	// Threads that can draw one run (workers + 1).
	int num_cores = 1;
	// The rows the thread paints in the current run; the end is exclusive.
	// Commands paint every row of theirs in this range, so a command split
	// over bands paints what it would paint whole.
	int pass_start_y = 0;
	int pass_end_y = MAXHEIGHT;

	// The four-column buffer; commands may point the current one elsewhere.
	uint8_t own_columns[4 * MAXHEIGHT];
	uint8_t *columns = own_columns;

	// One light table per pixel of a sloped span.
	const uint8_t *slope_lights[MAXWIDTH];

	// Whether row y is this thread's.
	bool OwnsRow(int y) const { return y >= pass_start_y && y < pass_end_y; }
};

// The base of every command. Commands own nothing and are destroyed in place.
class DrawerCommand
{
public:
	// Takes the screen row dc_dest points at.
	DrawerCommand();
	virtual ~DrawerCommand() {}
	// Paints the command's rows of the thread's pass.
	virtual void Execute(DrawerThread *thread) = 0;
	// Names the command in error messages.
	virtual FString DebugInfo() = 0;

	// The screen rows [first, end) the command paints or reads; a band
	// outside them skips the command without calling it. All rows unless the
	// command narrows them.
	int RowsFirst() const { return _rows_first; }
	int RowsEnd() const { return _rows_end; }

protected:
	// Count rows from first; a count of 0 or less reaches no band (every
	// band starts at row 0 or later, so none reaches rows that end at -1).
	void SetRows(int first, int count)
	{
		_rows_first = count > 0 ? first : -1;
		_rows_end = count > 0 ? first + std::min(count, 2 * MAXHEIGHT) : -1;
	}
	// For a command that sets up the thread rather than painting: it runs on
	// every band, and the rows of a run are counted without it.
	void SetEveryBand()
	{
		_rows_first = INT_MIN;
		_rows_end = INT_MAX;
	}

	// (dc_dest - dc_destorg) / dc_pitch: the first row of column and wall
	// commands.
	int _dest_y;

private:
	int _rows_first = 0;
	int _rows_end = MAXHEIGHT;
};

// Calls run(data) once. Nothing is caught, so error is never called; it is
// the path a caught failure would take.
void VectoredTryCatch(void *data, void (*run)(void *data), void (*error)(void *data, const char *reason, bool fatal));

class DrawerCommandQueue
{
public:
	// The pool in which queued commands are built.
	static constexpr unsigned int PoolSize = 16 * 1024 * 1024;
	// The fewest rows a band of a run gets. Tests lower it to split small
	// frames.
	static inline int MinBandRows = 120;
	// A run over fewer rows than this many bands take is drawn by the
	// flushing thread alone: waking the workers and waiting for the last of
	// them costs more than they save. A 640x400 frame (400 rows) drew
	// faster in one band than in three.
	static constexpr int SoleThreadBands = 4;
	// How far ahead of the next command the pool's memory is asked for.
	static constexpr unsigned int PrefetchAhead = 1024;
	// The most bands a run is split into.
	static constexpr int MaxBands = 64;
	// Every command takes more than 16 bytes of the pool, so no more than
	// this many wait at once.
	static constexpr unsigned int MaxQueued = PoolSize / 32;
	// The commands that wait before the workers start on a run while it is
	// still being queued: a run shorter than this is drawn at its flush.
	static constexpr unsigned int StreamAfter = 64;
	// The commands queued between two hand-overs to the drawing workers: a
	// hand-over costs the flushing thread a store the workers all watch.
	static constexpr unsigned int HandOverEvery = 128;
	// How long a thread that waits for work (a worker for commands or the
	// next run, the flushing thread for the last band) looks for it before
	// it sleeps: about a frame's drawing. A wake takes long to reach a
	// sleeping processor, and the frame waits for it.
	static constexpr int LookMicroseconds = 1000;
	// The first part of it, during which the thread keeps its processor.
	static constexpr int LookAloneMicroseconds = 20;

	// The rows of the view the renderer draws, set whenever its window
	// changes; 0 when no renderer has said, and runs are then split at
	// their flush only.
	static inline int ViewRows = 0;

	// The drawing threads (workers + 1) the next StartThreads uses; 0 takes
	// the platform's count. Tests and benchmarks set it with the workers
	// stopped.
	static inline int ThreadCount = 0;

	// The process-wide queue, made on first use and destroyed at exit.
	static DrawerCommandQueue *Instance();

	~DrawerCommandQueue();

	// A pointer into the pool of size rounded up to 16 bytes, or null when
	// the pool cannot hold it.
	void *AllocMemory(unsigned int size);

	// Submits one command of class T built from the arguments and the drawer
	// state.
	template<typename T, typename... Types> static void QueueCommand(Types &&...args);

	// Executes every queued command on all threads and waits for them.
	void Finish();
	// The same, for code about to touch screen pixels itself.
	static void WaitForWorkers() { Instance()->Finish(); }

	// Open and close a threaded pass; both flush first.
	static void Begin();
	static void End();

	void StartThreads();
	void StopThreads();

	void ReportDrawerError(DrawerCommand *command, bool worker_thread, const char *reason, bool fatal);

	// The drawing threads for a platform that reports that many.
	static int DrawingThreadCount(unsigned int reported) { return reported == 0 ? 4 : int(reported); }
	// The bands a run over that many rows is split into with that many
	// drawing threads.
	static int BandCount(int rows, int threads)
	{
		const int bandrows = std::max(MinBandRows, 1);
		if (rows < bandrows * SoleThreadBands)
			return 1;
		return std::clamp(rows / bandrows, 1, std::clamp(threads, 1, MaxBands));
	}

	// Calls band(data, i, n) once for each i in 0 .. n - 1, at the same time
	// on the drawing threads once they exist and r_multithreaded is on (else
	// n is 1 on the caller), and returns when all calls are done. What is
	// queued is drawn first.
	void RunBands(void (*band)(void *data, int index, int count), void *data);

	// State for tests and benchmarks.
	int NumWorkers() const { return num_threads; }
	unsigned int PoolUse() const { return memorypool_pos; }
	unsigned int NumQueued() const { return num_queued; }
	DrawerCommand *Queued(unsigned int index) const { return queued[index]; }
	unsigned int RunningCapacity() const { return queued != nullptr ? MaxQueued : 0; }
	// Whether the workers are drawing the current run while it is queued.
	bool Streaming() const { return streaming; }
	// The runs drawn while they were queued, since the program started.
	unsigned int StreamedRuns() const { return streamed_runs; }
	// The bands of streamed runs no worker had started by the flush, which
	// the flushing thread drew itself.
	unsigned int LateBands() const { return late_bands; }
	unsigned int RunNumber() const { return run_id; }
	// The bands the last run of commands was split into.
	int LastRunBands() const { return last_bands; }
	int PassDepth() const { return threaded_render; }
	const FString &WorkerError() const { return thread_error; }
	bool WorkerErrorFatal() const { return thread_error_fatal; }

private:
	DrawerCommandQueue() = default;
	DrawerCommandQueue(const DrawerCommandQueue &) = delete;
	DrawerCommandQueue &operator=(const DrawerCommandQueue &) = delete;

	// A worker (0 .. n - 2, its start signal) waits for the first run after
	// last_run and draws the bands of it that are left.
	static void WorkerLoop(DrawerCommandQueue *queue, DrawerThread *thread, int worker, unsigned int last_run);
	// Runs that band of the current run on the thread.
	void RunBand(DrawerThread *thread, int band);
	// Runs the commands of a streamed run that reach the thread's band as
	// they are handed over, until the run is closed and all are done.
	void RunStreamedBand(DrawerThread *thread);
	// Returns once a streamed run has more commands than done or is closed.
	void WaitForCommands(unsigned int done);
	// Called when num_queued reaches next_check: starts a streamed run, or
	// hands what is queued over to the one running.
	void CheckQueued();
	// Starts the workers on the run being queued, in bands of the view's
	// rows; false when the run is better drawn at its flush.
	bool StartStream();
	// Hands every queued command over to the streamed run's workers.
	void HandOver();
	// Sets up the workers' next run of that many bands (their rows from
	// starts, or the function each calls), drawn while it is queued or not,
	// wakes the workers for it and returns its number.
	unsigned int BeginRun(int bands, const int *starts, void (*function)(void *data, int index, int count),
	                      void *data, bool streamed);
	// Waits until that many bands of the current run are done.
	void WaitForBands(int count);
	// The drawing threads the next StartThreads makes.
	static int ConfiguredThreads();
	// The next band of that run of that many bands nobody has taken yet,
	// now taken, or -1 when none is left or the run is over.
	int ClaimBand(unsigned int run, int bands);
	// Draws bands of the run until none is left, counting each when done;
	// returns how many it drew.
	int RunClaimedBands(DrawerThread *thread, unsigned int run, int bands);
	// Sets up a run of that many bands (the rows of each from starts, or
	// the function each calls), wakes a worker for each band but band 0,
	// runs band 0 and the bands nobody has taken yet, and waits until every
	// band is done.
	void RunWithWorkers(int bands, const int *starts, void (*function)(void *data, int index, int count), void *data);

	// Builds the command on a stack frame of its own, so that submission's
	// frame stays small whatever the command's size.
	template<typename T, typename... Types> [[gnu::noinline]] void ExecuteAtOnce(Types &&...args);

	alignas(16) uint8_t memorypool[PoolSize];
	unsigned int memorypool_pos = 0;
	// The commands of the run in queue order, made at their greatest size on
	// first use: a streamed run's workers read it while it grows.
	std::unique_ptr<DrawerCommand *[]> queued;
	unsigned int num_queued = 0;
	// The count of queued commands at which CheckQueued runs next.
	unsigned int next_check = StreamAfter;
	// The rows the queued commands reach, for the choice of bands.
	int queued_first = MAXHEIGHT;
	int queued_end = 0;

	// Sized once in StartThreads: the records never move while a thread runs.
	std::unique_ptr<DrawerThread[]> threads;
	int num_threads = 0;

	std::mutex start_mutex;
	// One start signal per worker, so that a run of few bands wakes only
	// the workers that draw them.
	std::unique_ptr<std::condition_variable[]> start_conditions;
	std::atomic<bool> shutdown_flag{false};
	// Unsigned: a long session may wrap it, and only its change matters.
	unsigned int run_id = 0;
	// Counts the runs the workers take part in; a flush drawn by the
	// flushing thread alone leaves them asleep.
	alignas(64) std::atomic<unsigned int> worker_run{0};
	// The workers' current run, written under the start lock: its bands
	// (band i is rows band_start[i] to band_start[i + 1]) or, for RunBands,
	// the function the bands call. It stays as it is until every band is
	// done.
	int run_bands = 1;
	// The workers woken for the run, the first few.
	int run_wake = 0;
	int band_start[MaxBands + 1] = {};
	void (*run_function)(void *data, int index, int count) = nullptr;
	void *run_data = nullptr;
	// The bands the last run of commands was split into.
	int last_bands = 1;
	// Whether the current run's bands are drawn as it is queued (written
	// with the run under the start lock).
	bool run_streamed = false;
	// The flushing thread's view of the same: a streamed run is open.
	bool streaming = false;
	unsigned int streamed_runs = 0;
	unsigned int late_bands = 0;
	// A streamed run's commands handed over so far, and whether the run is
	// closed (no more will come); threads that found nothing to do sleep on
	// the condition, counted, so that a hand-over wakes them only then.
	// Each on a cache line of its own: the workers keep looking at the
	// first two while the flushing thread queues, and a store beside them
	// would take the line from all of them at every command.
	alignas(64) std::atomic<unsigned int> handed_over{0};
	std::atomic<bool> stream_closed{false};
	alignas(64) std::atomic<int> stream_sleepers{0};
	std::mutex stream_mutex;
	std::condition_variable stream_condition;
	// The run's number (the upper half) and the next band nobody has taken
	// (the lower half): a thread still asking for bands of a run that is
	// over finds another number and takes nothing.
	alignas(64) std::atomic<uint64_t> band_claim{0};

	std::mutex end_mutex;
	std::condition_variable end_condition;
	// The bands done in the current run by threads that count them (all
	// but band 0 of a run the flushing thread starts on), changed under
	// end_mutex.
	alignas(64) std::atomic<int> finished_bands{0};
	FString thread_error;
	bool thread_error_fatal = false;

	int threaded_render = 0;
	DrawerThread single_core_thread;
	// The flushing thread's own record, reset at each flush: no command reads
	// a buffer byte it did not write in the same run.
	DrawerThread flush_thread;
};

void R_BeginDrawerCommands();
void R_EndDrawerCommands();

template<typename T, typename... Types> void DrawerCommandQueue::ExecuteAtOnce(Types &&...args)
{
	T command(std::forward<Types>(args)...);
	VectoredTryCatch(
		&command, [](void *data) { static_cast<T *>(data)->Execute(&Instance()->single_core_thread); },
		[](void *data, const char *reason, bool fatal) {
			Instance()->ReportDrawerError(static_cast<T *>(data), false, reason, fatal);
		});
}

template<typename T, typename... Types> void DrawerCommandQueue::QueueCommand(Types &&...args)
{
	static_assert(alignof(T) <= 16, "the pool hands out 16-byte aligned memory");
	DrawerCommandQueue *queue = Instance();
	if (queue->threaded_render == 0 || !r_multithreaded)
	{
		// Commands still waiting would land on top of this one otherwise.
		if (queue->num_queued != 0)
			queue->Finish();
		queue->ExecuteAtOnce<T>(std::forward<Types>(args)...);
		return;
	}

	static_assert(sizeof(T) > 16, "every command takes more than 16 bytes of the pool");
	void *memory = queue->AllocMemory(sizeof(T));
	if (memory == nullptr)
	{
		queue->Finish();
		memory = queue->AllocMemory(sizeof(T));
		if (memory == nullptr)
			return;
	}
	if (queue->queued == nullptr)
		[[unlikely]] queue->queued = std::make_unique<DrawerCommand *[]>(MaxQueued);
	// Built without zeroing it first (the constructors set every member):
	// the pool's lines come from the workers' caches, and a command cleared
	// by a string store waited for them before its first field was read.
	T *command;
	if constexpr (sizeof...(Types) == 0)
		command = new (memory) T;
	else
		command = new (memory) T(std::forward<Types>(args)...);
	queue->queued[queue->num_queued++] = command;
	if (command->RowsFirst() < command->RowsEnd() && command->RowsFirst() != INT_MIN)
	{
		queue->queued_first = std::min(queue->queued_first, command->RowsFirst());
		queue->queued_end = std::max(queue->queued_end, command->RowsEnd());
	}
	if (queue->num_queued >= queue->next_check)
		queue->CheckQueued();
}
