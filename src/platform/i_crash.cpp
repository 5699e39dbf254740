/*
 * Installs a handler for SIGILL, SIGBUS, SIGFPE and SIGSEGV that runs on its own stack. It fills a
 * fixed record with the signal, its siginfo and the callback's text, then forks a copy of the
 * executable, started with --cc-handle-crash, which reads the record from a pipe on standard
 * input. That copy prints the report and writes the log when a name was given. It then runs gdb
 * against the crashed process, kills it and shows the log in a dialog. The crashed process waits
 * for the copy and then re-raises the signal, which by then has its default action.
 */
#include "platform/i_crash.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Sent through the pipe as raw memory, so that the child reads exactly what
// the handler wrote: 4,236 bytes.
struct CrashRecord
{
	int signum;
	int pid;
	// Nonzero when the kernel passed siginfo; only then does the child use its code and address.
	int has_siginfo;
	unsigned char siginfo[128];
	// Text from the callback; the child forces its last byte to NUL before printing it.
	char text[4096];
};
// 4 + 4 + 4 + 128 + 4096 bytes with no padding, so both ends of the pipe agree on the layout.
static_assert(sizeof(CrashRecord) == 4236);
// The raw copy in the handler fills siginfo exactly, and the child reads it back whole through the
// real type.
static_assert(sizeof(siginfo_t) == 128);

// Everything the handler touches is static: nothing may be allocated there.
CrashRecord Record;
CrashCallback Callback;
const char *LogName;
char ProgramPath[4096];
// x86_64's signal frame carries the whole extended CPU state, and the
// callback formats text on this stack too.
alignas(16) char AltStack[65536];

// Repeats until every byte is written, retrying after EINTR and giving up silently on any other
// error.
void WriteAll(int fd, const void *data, size_t size)
{
	const char *p = static_cast<const char *>(data);
	while (size > 0)
	{
		ssize_t n = write(fd, p, size);
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			return;
		}
		p += n;
		size -= size_t(n);
	}
}

void WriteText(const char *text)
{
	WriteAll(STDERR_FILENO, text, strlen(text));
}

void CrashSignalHandler(int signum, siginfo_t *info, void *)
{
	// When the real and effective user differ, the signal is re-raised at once and no child,
	// debugger or shell is started.
	if (getuid() != geteuid())
	{
		// SA_RESETHAND has already restored the default action and SA_NODEFER leaves the signal
		// unblocked, so this raise ends the process.
		raise(signum);
		return;
	}
	WriteText("\n\n*** Fatal Error ***\n");

	int fds[2];
	if (pipe(fds) != 0)
	{
		WriteText("!!! Failed to create pipe\n");
		raise(signum);
		return;
	}

	Record.signum = signum;
	Record.pid = getpid();
	Record.has_siginfo = info != nullptr;
	if (info != nullptr)
		memcpy(Record.siginfo, info, sizeof(Record.siginfo));
	Record.text[0] = '\0';
	if (Callback != nullptr)
		Callback(Record.text, Record.text + sizeof(Record.text));

	pid_t child = fork();
	if (child < 0)
	{
		WriteText("!!! Failed to fork debug process\n");
		raise(signum);
		return;
	}
	if (child == 0)
	{
		// The child's standard input becomes the pipe's read end, where ReportCrash expects the
		// record.
		dup2(fds[0], STDIN_FILENO);
		close(fds[0]);
		close(fds[1]);
		// Replaces the child with a fresh copy of the program, whose single argument sends it into
		// ReportCrash; the next lines run only if exec fails.
		execl(ProgramPath, ProgramPath, "--cc-handle-crash", static_cast<char *>(nullptr));
		WriteText("!!! Failed to exec debug process\n");
		_exit(1);
	}

	// Kernels that restrict tracing let only a named process attach.
	prctl(PR_SET_PTRACER, child, 0, 0, 0);
	// Written after PR_SET_PTRACER: the child attaches only after reading the whole record, so the
	// permission is already in place by then.
	WriteAll(fds[1], &Record, sizeof(Record));
	close(fds[0]);
	close(fds[1]);
	int status;
	// Waits until the child has exited or been killed, retrying on interruption; ECHILD ends the
	// wait because no child is left to wait for.
	while (waitpid(child, &status, 0) < 0 || !(WIFEXITED(status) || WIFSIGNALED(status)))
	{
		if (errno == ECHILD)
			break;
	}
	raise(signum);
}

struct CodeText
{
	int signum;
	const char *general;
	const char *bycode[8];
};

const CodeText SignalTexts[] = {
	{SIGSEGV, "Segmentation fault", {"Address not mapped to object", "Invalid permissions for mapped object"}},
	{SIGILL, "Illegal instruction",
	    {"Illegal opcode", "Illegal operand", "Illegal addressing mode", "Illegal trap", "Privileged opcode",
	        "Privileged register", "Coprocessor error", "Internal stack error"}},
	{SIGFPE, "FPU exception",
	    {"Integer divide by zero", "Integer overflow", "Floating point divide by zero", "Floating point overflow",
	        "Floating point underflow", "Floating point inexact result", "Floating point invalid operation",
	        "Subscript out of range"}},
	{SIGBUS, "System BUS error",
	    {"Invalid address alignment", "Non-existent physical address", "Object specific hardware error"}},
};

const char *DescribeSignal(int signum, bool has_code, int code)
{
	for (const CodeText &entry : SignalTexts)
	{
		if (entry.signum != signum)
			continue;
		// Codes 1 to 8 pick the entry at code - 1, and a missing entry falls back to the general
		// text: SIGSEGV with code 2 gives the permissions text, and with code 3 plain Segmentation
		// fault; a signal not in the table gives an empty string.
		if (has_code && code >= 1 && code <= 8 && entry.bycode[code - 1] != nullptr)
			return entry.bycode[code - 1];
		return entry.general;
	}
	return "";
}

// Each command has one %s, filled with the log name by ReportCrash: kdialog in a full KDE session,
// gxmessage when a GNOME session id is set and not empty, and xmessage otherwise.
const char *DialogCommand()
{
	const char *kde = getenv("KDE_FULL_SESSION");
	if (kde != nullptr && strcmp(kde, "true") == 0)
		return "kdialog --title \"Very Fatal Error\" --textbox \"%s\" 800 600";
	const char *gnome = getenv("GNOME_DESKTOP_SESSION_ID");
	if (gnome != nullptr && *gnome != '\0')
		return "gxmessage -buttons \"Okay:0\" -geometry 800x600 -title \"Very Fatal Error\" -center -file \"%s\"";
	return "xmessage -buttons \"Okay:0\" -center -file \"%s\"";
}

void RunDebugger(int pid)
{
	// mkstemp replaces the X's and creates the file in the current directory; the file is removed
	// once gdb has run.
	char respfile[] = "gdb-respfile-XXXXXX";
	int fd = mkstemp(respfile);
	if (fd < 0)
	{
		printf("!!! Could not create gdb command file\n");
		return;
	}
	FILE *script = fdopen(fd, "w");
	// The script attaches to the crashed process and prints libraries, threads, FPU state,
	// registers and a full backtrace of every thread under echoed headings, then detaches.
	fprintf(script,
	    "attach %d\nshell echo \"\"\nshell echo \"* Loaded Libraries\"\ninfo sharedlibrary\nshell echo \"\"\n"
	    "shell echo \"* Threads\"\ninfo threads\nshell echo \"\"\nshell echo \"* FPU Status\"\ninfo float\n"
	    "shell echo \"\"\nshell echo \"* Registers\"\ninfo registers\nshell echo \"\"\nshell echo \"* Backtrace\"\n"
	    "thread apply all backtrace full\ndetach\nquit\n",
	    pid);
	fclose(script);

	char command[256];
	snprintf(command, sizeof(command), "gdb --quiet --batch --command=%s", respfile);
	printf("Executing: %s\n", command);
	fflush(stdout);
	if (system(command) == -1)
		printf("!!! Could not run the debugger: %s\n", strerror(errno));
	fflush(stdout);
	unlink(respfile);
}

// Runs in the crash child. It reads the record and prints its head to standard error; with a log
// name it also writes the whole report to the log. Then it runs the debugger and the dialog, and
// it never returns.
[[noreturn]] void ReportCrash()
{
	CrashRecord record;
	size_t got = 0;
	while (got < sizeof(record))
	{
		// Reads until the whole record has arrived; an end of input or an error before that exits
		// with 1.
		ssize_t n = read(STDIN_FILENO, reinterpret_cast<char *>(&record) + got, sizeof(record) - got);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
		{
			fprintf(stderr, "!!! Failed to retrieve info from crashed process\n");
			exit(1);
		}
		got += size_t(n);
	}
	record.text[sizeof(record.text) - 1] = '\0';

	// The kernel's record is read through its own type: on x86_64 the
	// address is 64 bits wide and lies at offset 16.
	siginfo_t info;
	memcpy(&info, record.siginfo, sizeof(info));
	// The code counts only when siginfo came with the record.
	const char *what = DescribeSignal(record.signum, record.has_siginfo != 0, info.si_code);

	fprintf(stderr, "%s (signal %i)\n", what, record.signum);
	if (record.has_siginfo)
		fprintf(stderr, "Address: %p\n", info.si_addr);
	fprintf(stderr, "\n");

	if (LogName != nullptr)
	{
		// From here on, standard output is the log file, so the later printf calls, the shell's
		// uname line and gdb's output all go into it.
		if (freopen(LogName, "w", stdout) == nullptr)
		{
			fprintf(stderr, "!!! Could not create %s following signal\n", LogName);
			exit(1);
		}
		fprintf(stderr, "Generating %s and killing process %d, please wait... ", LogName, record.pid);
		printf("*** Fatal Error ***\n%s (signal %i)\n", what, record.signum);
		if (record.has_siginfo)
			printf("Address: %p\n", info.si_addr);
		printf("\n");
	}
	fflush(stdout);
	if (system("echo \"System: `uname -a`\"") == -1)
		printf("!!! Could not run the shell: %s\n", strerror(errno));
	printf("\n%s", record.text);
	fflush(stdout);
	// Without a log and without a valid process id there is nothing more to do.
	if (LogName == nullptr && record.pid < 1)
		exit(0);

	if (record.pid >= 1)
	{
		RunDebugger(record.pid);
		// The crashed process, still waiting in its handler, is ended here.
		kill(record.pid, SIGKILL);
	}
	if (LogName == nullptr)
		exit(0);

	// Room for the longest dialog command plus a log name of up to 4096 bytes; snprintf cuts
	// anything longer.
	char command[4096 + 256];
	snprintf(command, sizeof(command), DialogCommand(), LogName);
	fflush(stderr);
	if (system(command) == -1)
		fprintf(stderr, "!!! Could not show the crash log: %s\n", strerror(errno));
	exit(0);
}

// The running executable itself: a program started through the search path
// has a bare name in argv[0], which names no file in the current folder.
void FindProgramPath(const char *argv0)
{
	// readlink adds no NUL, hence one byte is kept free and written below.
	ssize_t n = readlink("/proc/self/exe", ProgramPath, sizeof(ProgramPath) - 1);
	if (n > 0)
	{
		ProgramPath[n] = '\0';
		return;
	}
	if (argv0[0] == '/')
	{
		snprintf(ProgramPath, sizeof(ProgramPath), "%s", argv0);
		return;
	}
	char cwd[2048];
	if (getcwd(cwd, sizeof(cwd)) == nullptr)
		cwd[0] = '\0';
	// A relative name is joined to the working directory; if that cannot be read, the result is
	// /name.
	snprintf(ProgramPath, sizeof(ProgramPath), "%s/%s", cwd, argv0);
}

} // namespace

int cc_install_handlers(int argc, char **argv, int num_signals, int *signals, const char *filename, CrashCallback callback)
{
	// Set before the crash check, because ReportCrash reads it in the child.
	LogName = filename;
	if (argc == 2 && strcmp(argv[1], "--cc-handle-crash") == 0)
		ReportCrash();

	Callback = callback;
	FindProgramPath(argc > 0 ? argv[0] : "");

	stack_t stack = {};
	stack.ss_sp = AltStack;
	stack.ss_size = sizeof(AltStack);
	// Warns when the processor's minimum signal stack takes more than half of the 65,536 bytes,
	// since the callback needs the rest.
	if (sysconf(_SC_MINSIGSTKSZ) > long(sizeof(AltStack)) / 2)
		fprintf(stderr, "The crash handler's stack is small for this processor\n");
	sigaltstack(&stack, nullptr);

	int result = 0;
	for (int i = 0; i < num_signals; i++)
	{
		int signum = signals[i];
		// Only these four are taken; any other entry, or one that sigaction refuses, is zeroed and
		// makes the result -1, while the loop still goes through all entries.
		bool accepted = signum == SIGILL || signum == SIGBUS || signum == SIGFPE || signum == SIGSEGV;
		struct sigaction action = {};
		action.sa_sigaction = CrashSignalHandler;
		// SA_ONSTACK puts the handler on AltStack, so a stack overflow can still be reported;
		// SA_RESETHAND makes the handler's raise reach the default action.
		action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
		sigemptyset(&action.sa_mask);
		if (!accepted || sigaction(signum, &action, nullptr) != 0)
		{
			signals[i] = 0;
			result = -1;
		}
	}
	return result;
}

#ifdef THYRREL_TEST_HOOKS
#include <sys/mman.h>

#include <cstdint>

#include "console/c_dispatch.h"
#include "platform/i_testhooks.h"

namespace
{
// A fault that reaches the processor itself: the division is inline
// assembly, so no compiler check turns it into something else.
__attribute__((noinline)) void DivideByZero()
{
	int quotient = 1, divisor = 0;
	// cltd sign-extends eax into edx, then idivl divides edx:eax by the zero register, which
	// raises SIGFPE.
	__asm__ volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(divisor) : "edx");
	printf("%d\n", quotient);
}

__attribute__((noinline)) void WriteUnmapped()
{
	*reinterpret_cast<volatile int *>(uintptr_t(16)) = 1;
}

__attribute__((noinline)) void IllegalInstruction()
{
	// ud2 always raises an invalid-opcode exception, delivered as SIGILL.
	__asm__ volatile("ud2");
}

// A mapping that reaches past the end of its file faults on the page
// beyond the file's last byte.
__attribute__((noinline)) void TouchPastTheFile()
{
	char name[] = "bus-error-XXXXXX";
	int fd = mkstemp(name);
	long page = sysconf(_SC_PAGESIZE);
	if (fd < 0 || ftruncate(fd, page) != 0)
		return;
	unlink(name);
	auto *data = static_cast<volatile char *>(mmap(nullptr, size_t(page) * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
	if (data == MAP_FAILED)
		return;
	// The mapping covers two pages of a one-page file, so this byte has no file behind it and
	// raises SIGBUS; if the file or mapping cannot be made, the hook returns without a fault.
	data[page] = 1;
}

FTestHook CrashHooks[] = {
	{"divide-by-zero", DivideByZero},
	{"write-unmapped", WriteUnmapped},
	{"illegal-instruction", IllegalInstruction},
	{"bus-error", TouchPastTheFile},
};
}

// The same fault once the game's files are loaded: given on the command
// line, the command waits for the end of start-up.
CCMD(test_dividebyzero)
{
	DivideByZero();
}
#endif
