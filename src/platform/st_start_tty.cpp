// The start-up screen of a terminal. Network progress goes to standard
// error; standard input is read key by key while the game synchronises.

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "core/fstring.h"
#include "platform/st_start.h"

FTTYStartupScreen::FTTYStartupScreen(int max_progress) : FStartupScreen(max_progress)
{
}

FTTYStartupScreen::~FTTYStartupScreen()
{
	NetDone();
}

void FTTYStartupScreen::Progress()
{
}

void FTTYStartupScreen::NetInit(const char *message, int numplayers)
{
	if (!TerminalChanged)
	{
		fprintf(stderr, "Press 'Q' to abort network game synchronization.");
		// Keys must arrive one at a time and unechoed. Standard input that is
		// no terminal has no attributes to save, and none are applied.
		TerminalSaved = tcgetattr(STDIN_FILENO, &SavedTerminal) == 0;
		if (TerminalSaved)
		{
			termios rawtermattr = SavedTerminal;
			rawtermattr.c_lflag &= ~(ICANON | ECHO);
			tcsetattr(STDIN_FILENO, TCSANOW, &rawtermattr);
		}
		TerminalChanged = true;
	}
	fprintf(stderr, numplayers == 1 ? "\n%s." : "\n%s: ", message);
	fflush(stderr);
	NetStatusText = message;
	NetTotal = numplayers;
	NetCount = 0;
	NetProgress(1);
}

void FTTYStartupScreen::NetProgress(int count)
{
	if (count == 0)
		NetCount++;
	else if (count > 0)
		NetCount = count;

	const char *text = NetStatusText != nullptr ? NetStatusText : "";
	if (NetTotal == 0)
	{
		static const char spinner[] = "|/-\\";
		fprintf(stderr, "\r%s: %c", text, spinner[unsigned(NetCount) % 4]);
	}
	else if (NetTotal <= 1)
	{
		return;
	}
	else
	{
		fprintf(stderr, "\r%s: ", text);
		for (int i = 0; i < NetCount; ++i)
			fputc('.', stderr);
		fprintf(stderr, "%*c[%2d/%2d]", NetTotal + 1 - NetCount, ' ', NetCount, NetTotal);
	}
	fflush(stderr);
}

void FTTYStartupScreen::NetMessage(const char *format, ...)
{
	va_list argptr;
	va_start(argptr, format);
	FString str;
	str.VFormat(format, argptr);
	va_end(argptr);
	fprintf(stderr, "\r%-40s\n", str.GetChars());
}

void FTTYStartupScreen::NetDone()
{
	if (TerminalChanged)
	{
		if (TerminalSaved)
			tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
		printf("\n");
		TerminalChanged = false;
	}
}

bool FTTYStartupScreen::NetLoop(bool (*timer_callback)(void *), void *userdata)
{
	// Standard input at its end (a null device, a closed pipe) would be
	// readable forever; it is then no longer watched, and the loop only
	// waits out the half seconds between the callbacks.
	bool watchInput = true;
	for (;;)
	{
		fd_set rfds;
		FD_ZERO(&rfds);
		if (watchInput)
			FD_SET(STDIN_FILENO, &rfds);
		timeval tv = {0, 500000};

		int retval = select(watchInput ? STDIN_FILENO + 1 : 0, &rfds, nullptr, nullptr, &tv);
		if (retval < 0)
		{
			if (errno != EINTR)
				watchInput = false;
			continue;
		}
		if (retval == 0)
		{
			if (timer_callback(userdata))
			{
				fputc('\n', stderr);
				return true;
			}
			continue;
		}

		char k;
		ssize_t got = read(STDIN_FILENO, &k, 1);
		if (got == 1)
		{
			if ((k & ~0x20) == 'Q')
				break;
		}
		else if (got == 0 || errno != EINTR)
		{
			watchInput = false;
		}
	}
	fprintf(stderr, "\nNetwork game synchronization aborted.");
	return false;
}
