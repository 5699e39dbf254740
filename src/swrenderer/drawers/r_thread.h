#pragma once
// The drawer command queue: every drawing operation of the drawers is a
// command that runs at once, or, inside a threaded pass, waits in a pool
// until a flush has the renderer's thread and the workers paint it, each
// thread the screen rows it owns (row y belongs to core y mod core count).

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

// What a command is executed with: which rows are the thread's, and the
// thread's own scratch buffers. A record is never copied or moved once a
// thread uses it (commands keep pointers into it).
class DrawerThread
{
public:
	DrawerThread() = default;
	DrawerThread(const DrawerThread &) = delete;
	DrawerThread &operator=(const DrawerThread &) = delete;

	// Empty for the immediate-execution record and the flushing thread's.
	std::thread thread;

	// 0 for the flushing and the immediate-execution thread, 1 .. n - 1 for
	// the workers.
	int core = 0;
	// Threads drawing one run (workers + 1).
	int num_cores = 1;
	// The rows of the current pass; the end is exclusive.
	int pass_start_y = 0;
	int pass_end_y = MAXHEIGHT;

	// The four-column buffer; commands may point the current one elsewhere.
	uint8_t own_columns[4 * MAXHEIGHT];
	uint8_t *columns = own_columns;

	// One light table per pixel of a sloped span.
	const uint8_t *slope_lights[MAXWIDTH];

	// Whether row y is this thread's.
	bool OwnsRow(int y) const { return y % num_cores == core; }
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

protected:
	// (dc_dest - dc_destorg) / dc_pitch: the first row of column and wall
	// commands.
	int _dest_y;
};

// Calls run(data) once. Nothing is caught, so error is never called; it is
// the path a caught failure would take.
void VectoredTryCatch(void *data, void (*run)(void *data), void (*error)(void *data, const char *reason, bool fatal));

class DrawerCommandQueue
{
public:
	// The pool in which queued commands are built.
	static constexpr unsigned int PoolSize = 16 * 1024 * 1024;
	// Passes per run and rows per pass.
	static constexpr int NumPasses = 1;
	static constexpr int RowsPerPass = MAXHEIGHT;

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

	// State for tests and benchmarks.
	int NumWorkers() const { return num_threads; }
	unsigned int PoolUse() const { return memorypool_pos; }
	unsigned int NumQueued() const { return commands.Size(); }
	DrawerCommand *Queued(unsigned int index) const { return commands[index]; }
	unsigned int RunningCapacity() const { return active_commands.Max(); }
	unsigned int RunNumber() const { return run_id; }
	int PassDepth() const { return threaded_render; }
	const FString &WorkerError() const { return thread_error; }
	bool WorkerErrorFatal() const { return thread_error_fatal; }

private:
	DrawerCommandQueue() = default;
	DrawerCommandQueue(const DrawerCommandQueue &) = delete;
	DrawerCommandQueue &operator=(const DrawerCommandQueue &) = delete;

	// A worker started between runs waits for the next one; one started by
	// a flush joins the run in progress.
	static void WorkerLoop(DrawerCommandQueue *queue, DrawerThread *thread, unsigned int last_run);
	void RunPasses(DrawerThread *thread);

	// Builds the command on a stack frame of its own, so that submission's
	// frame stays small whatever the command's size.
	template<typename T, typename... Types> [[gnu::noinline]] void ExecuteAtOnce(Types &&...args);

	alignas(16) uint8_t memorypool[PoolSize];
	unsigned int memorypool_pos = 0;
	TArray<DrawerCommand *> commands;

	// Sized once in StartThreads: the records never move while a thread runs.
	std::unique_ptr<DrawerThread[]> threads;
	int num_threads = 0;

	std::mutex start_mutex;
	std::condition_variable start_condition;
	TArray<DrawerCommand *> active_commands;
	bool shutdown_flag = false;
	// Unsigned: a long session may wrap it, and only its change matters.
	unsigned int run_id = 0;
	// The run whose clean-up finished last (renderer's thread only).
	unsigned int finished_run = 0;

	std::mutex end_mutex;
	std::condition_variable end_condition;
	size_t finished_threads = 0;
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
		if (queue->commands.Size() != 0)
			queue->Finish();
		queue->ExecuteAtOnce<T>(std::forward<Types>(args)...);
		return;
	}

	void *memory = queue->AllocMemory(sizeof(T));
	if (memory == nullptr)
	{
		queue->Finish();
		memory = queue->AllocMemory(sizeof(T));
		if (memory == nullptr)
			return;
	}
	queue->commands.Push(new (memory) T(std::forward<Types>(args)...));
}
