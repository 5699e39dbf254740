// The choice among several base games: a KDE dialog when running in a KDE
// session, else the GTK dialog, else a prompt on the terminal.

#include "platform/i_pickiwad.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/version.h"
#include "resourcefiles/d_iwad.h"

const char *FileNameOnly(const FString &path)
{
	const char *slash = strrchr(path.GetChars(), '/');
	return slash != nullptr ? slash + 1 : path.GetChars();
}

namespace
{

const char *const PickerLabel =
    "Thyrrel found more than one IWAD\nSelect from the list below to determine which one to use:";

std::string Describe(const WadStuff &wad)
{
	return std::string(wad.WadTitle.GetChars()) + " (" + FileNameOnly(wad.WadPath) + ")";
}

// kdialog's answer, or -2 when the dialog could not be shown and the next
// way of asking must be tried. The program is started directly with an
// argument vector: the names of data files found on disk must never reach
// a shell.
int AskKDialog(WadStuff *wads, int numwads, int defaultiwad)
{
	std::vector<std::string> args = {"kdialog", "--title",
	    std::string("THYRREL ") + GetVersionString() + ": Select an IWAD to use", "--menu", PickerLabel};
	for (int i = 0; i < numwads; ++i)
	{
		args.push_back(std::to_string(i));
		args.push_back(Describe(wads[i]));
	}
	if (defaultiwad >= 0 && defaultiwad < numwads)
	{
		args.push_back("--default");
		args.push_back(Describe(wads[defaultiwad]));
	}
	std::vector<char *> argv;
	for (std::string &arg : args)
		argv.push_back(arg.data());
	argv.push_back(nullptr);

	int output[2];
	if (pipe(output) != 0)
		return -2;
	fflush(stdout);
	pid_t child = fork();
	if (child < 0)
	{
		close(output[0]);
		close(output[1]);
		return -2;
	}
	if (child == 0)
	{
		dup2(output[1], STDOUT_FILENO);
		close(output[0]);
		close(output[1]);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	close(output[1]);

	// The answer is a short number; at most 16 characters are looked at.
	char answer[17];
	size_t got = 0;
	ssize_t n;
	while (got < 16 && (n = read(output[0], answer + got, 16 - got)) != 0)
	{
		if (n > 0)
			got += size_t(n);
		else if (errno != EINTR)
			break;
	}
	answer[got] = '\0';
	// Drain the rest so that the dialog never blocks on a full pipe.
	char rest[256];
	while ((n = read(output[0], rest, sizeof(rest))) > 0 || (n < 0 && errno == EINTR))
	{
	}
	close(output[0]);

	int status;
	while (waitpid(child, &status, 0) < 0)
	{
		if (errno != EINTR)
			return -2;
	}
	if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1))
		return -2;

	char *end;
	long choice = strtol(answer, &end, 10);
	if (end == answer || choice < 0 || choice >= numwads)
		return -1;
	return int(choice);
}

int AskOnTerminal(WadStuff *wads, int numwads)
{
	printf("Please select a game wad (or 0 to exit):\n");
	for (int i = 0; i < numwads; ++i)
		printf("%d. %s (%s)\n", i + 1, wads[i].WadTitle.GetChars(), FileNameOnly(wads[i].WadPath));
	printf("Which one? ");
	fflush(stdout);
	int choice;
	if (scanf("%d", &choice) != 1 || choice > numwads)
		return -1;
	return choice - 1;
}

int Ask(WadStuff *wads, int numwads, int defaultiwad)
{
	const char *kde = getenv("KDE_FULL_SESSION");
	if (kde != nullptr && strcmp(kde, "true") == 0)
	{
		int choice = AskKDialog(wads, numwads, defaultiwad);
		if (choice != -2)
			return choice;
	}
	if (I_GtkAvailable())
		return I_PickIWad_Gtk(wads, numwads, true, defaultiwad);
	if (!isatty(STDIN_FILENO))
		return defaultiwad;
	int choice = AskOnTerminal(wads, numwads);
	// A negative number is no choice either.
	return choice < 0 ? -1 : choice;
}

} // namespace

int (*I_AskIWad)(WadStuff *wads, int numwads, int defaultiwad) = Ask;

int I_PickIWad(WadStuff *wads, int numwads, bool showwin, int defaultiwad)
{
	if (!showwin)
		return defaultiwad;
	return I_AskIWad(wads, numwads, defaultiwad);
}

void I_SetIWADInfo()
{
}
