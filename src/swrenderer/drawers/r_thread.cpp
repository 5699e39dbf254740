#include "swrenderer/drawers/r_thread.h"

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
	return data;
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
	for (DrawerCommand *command : active_commands)
		if (command->RowsFirst() < end && command->RowsEnd() > start)
			command->Execute(thread);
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

void DrawerCommandQueue::RunClaimedBands(DrawerThread *thread, unsigned int run, int bands)
{
	for (int band = ClaimBand(run, bands); band >= 0; band = ClaimBand(run, bands))
	{
		RunBand(thread, band);
		{
			std::lock_guard<std::mutex> lock(end_mutex);
			finished_bands++;
		}
		end_condition.notify_all();
	}
}

void DrawerCommandQueue::RunWithWorkers(int bands, const int *starts,
                                        void (*function)(void *data, int index, int count), void *data)
{
	unsigned int run;
	{
		std::lock_guard<std::mutex> lock(start_mutex);
		run_bands = bands;
		if (starts != nullptr)
			std::copy(starts, starts + bands + 1, band_start);
		run_function = function;
		run_data = data;
		run = ++worker_run;
		// Band 0 is the flushing thread's; the others go to whichever
		// thread asks first.
		band_claim.store(uint64_t(run) << 32 | 1u, std::memory_order_release);
	}
	for (int worker = 0; worker < bands - 1; worker++)
		start_conditions[worker].notify_one();

	flush_thread.num_cores = num_threads + 1;
	RunBand(&flush_thread, 0);
	// A worker that has not woken yet (the processors may all be busy)
	// leaves its band to the flushing thread rather than keep it waiting.
	RunClaimedBands(&flush_thread, run, bands);

	std::unique_lock<std::mutex> lock(end_mutex);
	end_condition.wait(lock, [this, bands] { return finished_bands == bands - 1; });
	finished_bands = 0;
}

void DrawerCommandQueue::Finish()
{
	if (commands.Size() == 0)
		return;

	{
		std::lock_guard<std::mutex> lock(start_mutex);
		std::swap(commands, active_commands);
		run_id++;
	}

	// Equal bands of the screen rows the commands reach; the first and the
	// last band run to the ends of the screen, so every row has an owner,
	// and no band reaches outside it.
	const int first = std::clamp(queued_first, 0, MAXHEIGHT);
	const int rows = std::clamp(queued_end, first, MAXHEIGHT) - first;
	const int wanted = BandCount(rows, ThreadCount != 0 ? ThreadCount
	                                                    : DrawingThreadCount(std::thread::hardware_concurrency()));
	if (wanted > 1 && num_threads == 0)
		StartThreads();
	const int bands = std::min(wanted, num_threads + 1);
	int starts[MaxBands + 1];
	starts[0] = 0;
	for (int band = 1; band < bands; band++)
		starts[band] = first + rows * band / bands;
	starts[bands] = MAXHEIGHT;
	queued_first = MAXHEIGHT;
	queued_end = 0;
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
		for (DrawerCommand *command : active_commands)
			command->Execute(&flush_thread);
	}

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

	for (DrawerCommand *command : active_commands)
		command->~DrawerCommand();
	active_commands.Clear();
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

	const int count = ThreadCount != 0 ? ThreadCount : DrawingThreadCount(std::thread::hardware_concurrency());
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
		thread->thread = std::thread(WorkerLoop, this, thread, i, worker_run);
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
		int bands;
		{
			std::unique_lock<std::mutex> lock(queue->start_mutex);
			queue->start_conditions[worker].wait(lock,
			                            [&] { return queue->worker_run != last_run || queue->shutdown_flag; });
			if (queue->shutdown_flag)
				return;
			last_run = queue->worker_run;
			bands = queue->run_bands;
		}
		// Takes bands until none is left, whoever was woken for them: a
		// worker that wakes late finds them all taken and sleeps again.
		queue->RunClaimedBands(thread, last_run, bands);
	}
}

void DrawerCommandQueue::StopThreads()
{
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
