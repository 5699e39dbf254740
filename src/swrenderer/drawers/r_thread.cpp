#include "swrenderer/drawers/r_thread.h"

#include <chrono>

#include "console/c_console.h"
#include "swrenderer/drawers/r_draw.h"
#include "core/i_error.h"
#include "video/mediaimports.h"
#include "video/v_pfx.h"

CVAR(Bool, r_multithreaded, true, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// Whether a non-fatal error has been printed in this run of the program: one
// flag for those collected from the workers, one for those off a worker.
bool WorkerErrorPrinted;
bool DirectErrorPrinted;

} // namespace

DrawerCommand::DrawerCommand()
{
	using namespace swrenderer::drawerargs;
	// As addresses, not a pointer difference: before anything is drawn the
	// two pointers need not point into one buffer, and the pitch may be 0.
	const ptrdiff_t offset = ptrdiff_t(uintptr_t(dc_dest) - uintptr_t(dc_destorg));
	_dest_y = dc_pitch != 0 ? int(offset / dc_pitch) : 0;
}

void VectoredTryCatch(void *data, void (*run)(void *data), void (*)(void *data, const char *reason, bool fatal))
{
	run(data);
}

DrawerCommandQueue *DrawerCommandQueue::Instance()
{
	// Static storage: the 16 MiB pool is never on a stack.
	static DrawerCommandQueue queue;
	return &queue;
}

DrawerCommandQueue::~DrawerCommandQueue()
{
	StopThreads();
}

void *DrawerCommandQueue::AllocMemory(unsigned int size)
{
	// In 64 bits, so that no size near the top of the range wraps to a small one.
	const uint64_t rounded = (uint64_t(size) + 15) & ~uint64_t(15);
	if (memorypool_pos + rounded > PoolSize)
		return nullptr;
	void *data = memorypool + memorypool_pos;
	memorypool_pos += unsigned(rounded);
	// The workers read the last run's commands here, so the lines are in
	// their caches: asked for ahead, they are this thread's by the time a
	// command is built in them.
	if (memorypool_pos + PrefetchAhead < PoolSize)
		__builtin_prefetch(memorypool + memorypool_pos + PrefetchAhead, 1);
	return data;
}

namespace
{

// Tells the processor the thread is waiting, so that a looking thread
// leaves the core's resources to the one that works.
inline void RelaxWhileLooking()
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#else
	std::this_thread::yield();
#endif
}

// Looks for done() to turn true for up to the queue's look time; false when
// the caller should sleep. After a first short while the thread offers its
// processor to others between looks: on a machine with other work a looking
// thread would otherwise keep the processor a drawing thread needs.
template<typename Done> bool LookBeforeSleeping(Done done)
{
	const auto start = std::chrono::steady_clock::now();
	const auto offer = start + std::chrono::microseconds(DrawerCommandQueue::LookAloneMicroseconds);
	const auto until = start + std::chrono::microseconds(DrawerCommandQueue::LookMicroseconds);
	for (;;)
	{
		for (int i = 0; i < 64; i++)
		{
			if (done())
				return true;
			RelaxWhileLooking();
		}
		const auto now = std::chrono::steady_clock::now();
		if (now >= until)
			return done();
		if (now >= offer)
			std::this_thread::yield();
	}
}

} // namespace

int DrawerCommandQueue::ConfiguredThreads()
{
	// Asked once: the platform reads a file for it, which at every flush
	// cost a small frame a tenth of its time.
	static const int platform = DrawingThreadCount(std::thread::hardware_concurrency());
	return ThreadCount != 0 ? ThreadCount : platform;
}

void DrawerCommandQueue::RunBand(DrawerThread *thread, int band)
{
	thread->core = band;
	if (run_function != nullptr)
	{
		run_function(run_data, band, run_bands);
		return;
	}
	const int start = band_start[band], end = band_start[band + 1];
	thread->pass_start_y = start;
	thread->pass_end_y = end;
	thread->columns = thread->own_columns;
	if (run_streamed)
	{
		RunStreamedBand(thread);
		return;
	}
	for (unsigned int i = 0; i < num_queued; i++)
	{
		DrawerCommand *command = queued[i];
		if (command->RowsFirst() < end && command->RowsEnd() > start)
			command->Execute(thread);
	}
}

void DrawerCommandQueue::RunStreamedBand(DrawerThread *thread)
{
	const int start = thread->pass_start_y, end = thread->pass_end_y;
	// Read once: the list's length beside it changes at every command.
	DrawerCommand *const *const list = queued.get();
	unsigned int done = 0;
	for (;;)
	{
		const unsigned int ready = handed_over.load(std::memory_order_acquire);
		for (; done < ready; done++)
		{
			DrawerCommand *command = list[done];
			if (command->RowsFirst() < end && command->RowsEnd() > start)
				command->Execute(thread);
		}
		// The last hand-over comes before the close: once closed, one more
		// look finds every command.
		if (stream_closed.load(std::memory_order_acquire))
		{
			if (done == handed_over.load(std::memory_order_acquire))
				return;
			continue;
		}
		WaitForCommands(done);
	}
}

void DrawerCommandQueue::WaitForCommands(unsigned int done)
{
	auto more = [this, done] {
		return handed_over.load(std::memory_order_seq_cst) != done || stream_closed.load(std::memory_order_seq_cst);
	};
	if (LookBeforeSleeping(more))
		return;
	// Counted before the last look: a hand-over either is seen by it or sees
	// the sleeper and wakes it.
	std::unique_lock<std::mutex> lock(stream_mutex);
	stream_sleepers.fetch_add(1, std::memory_order_seq_cst);
	stream_condition.wait(lock, more);
	stream_sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

void DrawerCommandQueue::HandOver()
{
	handed_over.store(num_queued, std::memory_order_seq_cst);
	if (stream_sleepers.load(std::memory_order_seq_cst) > 0)
	{
		std::lock_guard<std::mutex> lock(stream_mutex);
		stream_condition.notify_all();
	}
}

void DrawerCommandQueue::CheckQueued()
{
	if (streaming)
	{
		HandOver();
		next_check = num_queued + HandOverEvery;
	}
	else if (StartStream())
	{
		next_check = num_queued + HandOverEvery;
	}
	else
	{
		// Drawn at its flush: nothing to check until then.
		next_check = UINT_MAX;
	}
}

bool DrawerCommandQueue::StartStream()
{
	const int rows = std::clamp(ViewRows, 0, MAXHEIGHT);
	const int wanted = BandCount(rows, ConfiguredThreads());
	if (rows == 0 || wanted < 2)
		return false;
	if (num_threads == 0)
		StartThreads();
	// The flushing thread walks the scene meanwhile: the workers share the
	// drawing, and it takes only bands no worker has started by the flush.
	const int bands = std::min(wanted, num_threads);
	if (bands < 1)
		return false;

	handed_over.store(num_queued, std::memory_order_seq_cst);
	stream_closed.store(false, std::memory_order_seq_cst);
	int starts[MaxBands + 1];
	starts[0] = 0;
	for (int band = 1; band < bands; band++)
		starts[band] = rows * band / bands;
	starts[bands] = MAXHEIGHT;
	BeginRun(bands, starts, nullptr, nullptr, true);
	streaming = true;
	streamed_runs++;
	last_bands = bands;
	return true;
}

unsigned int DrawerCommandQueue::BeginRun(int bands, const int *starts,
                                          void (*function)(void *data, int index, int count), void *data,
                                          bool streamed)
{
	// A streamed run's bands all go to whichever thread asks first; in any
	// other run band 0 is the flushing thread's.
	const int first = streamed ? 0 : 1;
	unsigned int run;
	{
		std::lock_guard<std::mutex> lock(start_mutex);
		run_bands = bands;
		if (starts != nullptr)
			std::copy(starts, starts + bands + 1, band_start);
		run_function = function;
		run_data = data;
		run_streamed = streamed;
		run_wake = bands - first;
		run = worker_run.load(std::memory_order_relaxed) + 1;
		worker_run.store(run, std::memory_order_release);
		band_claim.store(uint64_t(run) << 32 | unsigned(first), std::memory_order_release);
	}
	// The first worker wakes the rest: the flushing thread pays for one
	// wake, and the others are paid on that worker's time.
	if (bands > first)
		start_conditions[0].notify_one();
	return run;
}

int DrawerCommandQueue::ClaimBand(unsigned int run, int bands)
{
	uint64_t claim = band_claim.load(std::memory_order_acquire);
	for (;;)
	{
		const int next = int(claim & 0xFFFFFFFFu);
		if (unsigned(claim >> 32) != run || next >= bands)
			return -1;
		if (band_claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire))
			return next;
	}
}

int DrawerCommandQueue::RunClaimedBands(DrawerThread *thread, unsigned int run, int bands)
{
	int count = 0;
	for (int band = ClaimBand(run, bands); band >= 0; band = ClaimBand(run, bands), count++)
	{
		RunBand(thread, band);
		{
			std::lock_guard<std::mutex> lock(end_mutex);
			finished_bands.fetch_add(1, std::memory_order_release);
		}
		end_condition.notify_all();
	}
	return count;
}

void DrawerCommandQueue::WaitForBands(int count)
{
	auto done = [this, count] { return finished_bands.load(std::memory_order_acquire) == count; };
	if (!LookBeforeSleeping(done))
	{
		std::unique_lock<std::mutex> lock(end_mutex);
		end_condition.wait(lock, done);
	}
	std::lock_guard<std::mutex> lock(end_mutex);
	finished_bands.store(0, std::memory_order_relaxed);
}

void DrawerCommandQueue::RunWithWorkers(int bands, const int *starts,
                                        void (*function)(void *data, int index, int count), void *data)
{
	const unsigned int run = BeginRun(bands, starts, function, data, false);
	flush_thread.num_cores = num_threads + 1;
	RunBand(&flush_thread, 0);
	// A worker that has not woken yet (the processors may all be busy)
	// leaves its band to the flushing thread rather than keep it waiting.
	RunClaimedBands(&flush_thread, run, bands);
	WaitForBands(bands - 1);
}

void DrawerCommandQueue::Finish()
{
	if (num_queued == 0 && !streaming)
		return;

	run_id++;
	if (streaming)
	{
		// The close comes after the last hand-over, so a band that sees it
		// has every command.
		handed_over.store(num_queued, std::memory_order_seq_cst);
		stream_closed.store(true, std::memory_order_seq_cst);
		if (stream_sleepers.load(std::memory_order_seq_cst) > 0)
		{
			std::lock_guard<std::mutex> lock(stream_mutex);
			stream_condition.notify_all();
		}
		flush_thread.num_cores = num_threads + 1;
		late_bands += unsigned(RunClaimedBands(&flush_thread, worker_run.load(std::memory_order_relaxed), run_bands));
		WaitForBands(run_bands);
		streaming = false;
	}
	else
	{
		// Equal bands of the screen rows the commands reach; the first and
		// the last band run to the ends of the screen, so every row has an
		// owner, and no band reaches outside it.
		const int first = std::clamp(queued_first, 0, MAXHEIGHT);
		const int rows = std::clamp(queued_end, first, MAXHEIGHT) - first;
		const int wanted = BandCount(rows, ConfiguredThreads());
		if (wanted > 1 && num_threads == 0)
			StartThreads();
		const int bands = std::min(wanted, num_threads + 1);
		int starts[MaxBands + 1];
		starts[0] = 0;
		for (int band = 1; band < bands; band++)
			starts[band] = first + rows * band / bands;
		starts[bands] = MAXHEIGHT;
		last_bands = bands;

		if (bands > 1)
		{
			RunWithWorkers(bands, starts, nullptr, nullptr);
		}
		else
		{
			// The workers sleep on: the flushing thread draws every row.
			flush_thread.core = 0;
			flush_thread.num_cores = 1;
			flush_thread.pass_start_y = 0;
			flush_thread.pass_end_y = MAXHEIGHT;
			flush_thread.columns = flush_thread.own_columns;
			for (unsigned int i = 0; i < num_queued; i++)
				queued[i]->Execute(&flush_thread);
		}
	}
	queued_first = MAXHEIGHT;
	queued_end = 0;
	next_check = StreamAfter;

	std::unique_lock<std::mutex> lock(end_mutex);
	if (!thread_error.IsEmpty())
	{
		if (thread_error_fatal)
		{
			// Ending the program runs the queue's destructor, which stops the
			// workers; no lock may be held then.
			FString text = thread_error;
			lock.unlock();
			I_FatalError("%s", text.GetChars());
			lock.lock();
		}
		else if (!WorkerErrorPrinted)
		{
			Printf("%s\n", thread_error.GetChars());
			WorkerErrorPrinted = true;
		}
	}

	for (unsigned int i = 0; i < num_queued; i++)
		queued[i]->~DrawerCommand();
	num_queued = 0;
	memorypool_pos = 0;
}

void DrawerCommandQueue::RunBands(void (*band)(void *data, int index, int count), void *data)
{
	Finish();
	// With the setting off the caller does the work alone, as it draws.
	if (num_threads == 0 || !r_multithreaded)
	{
		band(data, 0, 1);
		return;
	}
	RunWithWorkers(std::min(num_threads + 1, MaxBands), nullptr, band, data);
}

void DrawerCommandQueue::Begin()
{
	DrawerCommandQueue *queue = Instance();
	queue->Finish();
	queue->threaded_render++;
}

void DrawerCommandQueue::End()
{
	DrawerCommandQueue *queue = Instance();
	queue->Finish();
	if (queue->threaded_render > 0)
		queue->threaded_render--;
}

void DrawerCommandQueue::StartThreads()
{
	if (num_threads != 0)
		return;

	const int count = ConfiguredThreads();
	if (count <= 1)
		return;

	threads = std::make_unique<DrawerThread[]>(size_t(count - 1));
	start_conditions = std::make_unique<std::condition_variable[]>(size_t(count - 1));
	num_threads = count - 1;
	for (int i = 0; i < num_threads; i++)
	{
		DrawerThread *thread = &threads[i];
		thread->core = i + 1;
		thread->num_cores = count;
		thread->thread = std::thread(WorkerLoop, this, thread, i, worker_run.load(std::memory_order_relaxed));
	}
	// The finished frame's conversion to the display's format shares the
	// threads.
	MediaImports.PfxRunBands = [](void (*band)(void *data, int index, int count), void *data) {
		Instance()->RunBands(band, data);
	};
}

void DrawerCommandQueue::WorkerLoop(DrawerCommandQueue *queue, DrawerThread *thread, int worker, unsigned int last_run)
{
	for (;;)
	{
		// Runs come in quick succession (the scene, the conversion, the next
		// frame): a worker looks for the next before it sleeps.
		LookBeforeSleeping([&] {
			return queue->worker_run.load(std::memory_order_acquire) != last_run ||
			       queue->shutdown_flag.load(std::memory_order_acquire);
		});
		int bands, wake;
		{
			std::unique_lock<std::mutex> lock(queue->start_mutex);
			queue->start_conditions[worker].wait(lock, [&] {
				return queue->worker_run.load(std::memory_order_relaxed) != last_run ||
				       queue->shutdown_flag.load(std::memory_order_relaxed);
			});
			if (queue->shutdown_flag)
				return;
			last_run = queue->worker_run.load(std::memory_order_relaxed);
			bands = queue->run_bands;
			wake = queue->run_wake;
		}
		// The first worker, awake already, wakes the others: a wake takes
		// long to reach a sleeping processor, and none waits for another.
		if (worker == 0)
			for (int next = 1; next < wake; next++)
				queue->start_conditions[next].notify_one();
		// Takes bands until none is left, whoever was woken for them: a
		// worker that wakes late finds them all taken and sleeps again.
		queue->RunClaimedBands(thread, last_run, bands);
	}
}

void DrawerCommandQueue::StopThreads()
{
	// The workers of a streamed run wait for its close: it is drawn first.
	if (streaming)
		Finish();
	MediaImports.PfxRunBands = nullptr;
	{
		std::lock_guard<std::mutex> lock(start_mutex);
		shutdown_flag = true;
	}
	for (int i = 0; i < num_threads; i++)
		start_conditions[i].notify_one();
	for (int i = 0; i < num_threads; i++)
		threads[i].thread.join();
	threads.reset();
	start_conditions.reset();
	num_threads = 0;
	std::lock_guard<std::mutex> lock(start_mutex);
	shutdown_flag = false;
}

void DrawerCommandQueue::ReportDrawerError(DrawerCommand *command, bool worker_thread, const char *reason, bool fatal)
{
	if (worker_thread)
	{
		std::lock_guard<std::mutex> lock(end_mutex);
		if (thread_error.IsEmpty() || (!thread_error_fatal && fatal))
		{
			thread_error = FString(reason) + ": " + command->DebugInfo();
			thread_error_fatal = fatal;
		}
		return;
	}

	if (fatal)
	{
		I_FatalError("%s: %s", reason, command->DebugInfo().GetChars());
	}
	else if (!DirectErrorPrinted)
	{
		Printf("%s: %s\n", reason, command->DebugInfo().GetChars());
		DirectErrorPrinted = true;
	}
}

void R_BeginDrawerCommands()
{
	DrawerCommandQueue::Begin();
}

void R_EndDrawerCommands()
{
	DrawerCommandQueue::End();
}
