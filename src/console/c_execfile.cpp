// Exec files, command-line commands and the "pullin" command.

#include "console/c_execfile.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_deferred.h"
#include "console/c_dispatch.h"
#include "core/cmdlib.h"
#include "objects/dargs.h"
#include "platform/d_datafiles.h"

namespace
{

// How many exec files are being read through "exec" lines right now.
int ExecNesting;

// The word (any case) followed by a white-space character.
bool StartsWithWord(const char *line, const char *word)
{
	size_t len = strlen(word);
	return strncasecmp(line, word, len) == 0 && isspace(static_cast<unsigned char>(line[len]));
}

// The position of a "//" outside double quotes, not looking at the last
// character; -1 when there is none.
long FindLineComment(const char *line, size_t len)
{
	bool inquote = false;
	for (size_t i = 0; i + 1 < len; i++)
	{
		if (line[i] == '"')
			inquote = !inquote;
		else if (!inquote && line[i] == '/' && line[i + 1] == '/')
			return long(i);
	}
	return -1;
}

void ExecNestedFiles(FExecList *exec, FCommandLine &args)
{
	for (int i = 1; i < args.argc(); ++i)
	{
		if (ExecNesting >= MAX_EXEC_NESTING)
		{
			Printf("\034GToo many nested exec files, \"%s\" skipped\n", args[i]);
			continue;
		}
		ExecNesting++;
		try
		{
			C_ParseExecFile(args[i], exec);
		}
		catch (...)
		{
			ExecNesting--;
			throw;
		}
		ExecNesting--;
	}
}

// One line of a file: nothing for a line of fewer than two characters or
// one that starts with a comment, else the line with its comment cut off.
bool PrepareExecLine(FString &line)
{
	if (line.Len() <= 1)
		return false;
	long comment = FindLineComment(line.GetChars(), line.Len());
	if (comment == 0)
		return false;
	if (comment > 0)
		line.Truncate(size_t(comment));
	return true;
}

struct FCloseFile
{
	void operator()(FILE *f) const { fclose(f); }
};

// The buffer getline grows as it needs.
struct FLineBuffer
{
	char *Text = nullptr;
	size_t Size = 0;
	~FLineBuffer() { free(Text); }
};

// Whether a command string ends inside double quotes, as the command-string
// splitter reads them.
bool EndsQuoted(const FString &text)
{
	bool quoted = false;
	const char *chars = text.GetChars();
	for (size_t i = 0; i < text.Len(); i++)
	{
		if (chars[i] == '"' && (!quoted || i == 0 || chars[i - 1] != '\\'))
			quoted = !quoted;
	}
	return quoted;
}

// The commands from first on as one command string. A command whose quote
// is left open is closed, so that it does not swallow the ones after it.
FString JoinCommands(const TArray<FString> &commands, unsigned first)
{
	FString joined;
	for (unsigned i = first; i < commands.Size(); i++)
	{
		if (i > first)
			joined += ';';
		const FString &command = commands[i];
		joined += command;
		// A backslash before the closing quote would escape it.
		if (EndsQuoted(command))
			joined += command[command.Len() - 1] == '\\' ? " \"" : "\"";
	}
	return joined;
}

} // namespace

void FExecList::AddCommand(const char *cmd, const char *file)
{
	if (file != nullptr && StartsWithWord(cmd, "pullin"))
	{
		FCommandLine args(cmd);
		C_SearchForPullins(this, file, args);
	}
	else if (StartsWithWord(cmd, "exec"))
	{
		FCommandLine args(cmd);
		ExecNestedFiles(this, args);
	}
	else
	{
		CommandTexts.Push(FString(cmd));
	}
}

// A "wait" that ends one command ("+wait 35 +quit" on the command line, a
// "wait" line of an exec file) waits for the commands after it as well:
// they are deferred together, as one command string, by its tics.
void FExecList::ExecCommands() const
{
	for (unsigned i = 0; i < CommandTexts.Size(); i++)
	{
		int tics = AddCommandString(CommandTexts[i].GetChars(), 0);
		if (tics > 0 && i + 1 < CommandTexts.Size())
		{
			C_DeferWaitingText(JoinCommands(CommandTexts, i + 1).GetChars(), tics + 1, UnsafeExecutionContext);
			return;
		}
	}
}

void FExecList::AddPullins(TArray<FString> &wads) const
{
	for (const FString &name : PullinNames)
		D_AddFile(wads, name.GetChars(), true, -1);
}

// Lines are read whole, whatever their length: a line cut into pieces would
// run its tail as a command of its own.
FExecList *C_ParseExecFile(const char *file, FExecList *exec)
{
	std::unique_ptr<FILE, FCloseFile> f(fopen(file, "r"));
	if (f == nullptr)
	{
		Printf("Could not open \"%s\"\n", file);
		return exec;
	}

	FLineBuffer raw;
	ssize_t len;
	while ((len = getline(&raw.Text, &raw.Size, f.get())) != -1)
	{
		FString line(raw.Text, size_t(len));
		if (len > 0 && raw.Text[len - 1] == '\n')
			line.Truncate(size_t(len - 1));
		if (!PrepareExecLine(line))
			continue;
		if (exec == nullptr)
			exec = new FExecList;
		exec->AddCommand(line.GetChars(), file);
	}
	if (!feof(f.get()))
		Printf("Error parsing \"%s\"\n", file);
	return exec;
}

// An exec that is not an exec line (after another command on its line, or
// in an alias) runs as a command while the file that holds it runs: a file
// that does that to itself would recurse until the stack ran out. Runs
// share the nesting count of the exec lines.
bool C_ExecFile(const char *file)
{
	if (ExecNesting >= MAX_EXEC_NESTING)
	{
		Printf("\034GToo many nested exec files, \"%s\" skipped\n", file);
		return false;
	}
	std::unique_ptr<FExecList> exec(C_ParseExecFile(file, nullptr));
	if (exec == nullptr)
		return false;
	ExecNesting++;
	try
	{
		exec->ExecCommands();
	}
	catch (...)
	{
		ExecNesting--;
		throw;
	}
	ExecNesting--;
	if (exec->PullinNames.Size() > 0)
		Printf("\034+Notice: Pullin files were ignored.\n");
	return true;
}

// A name is tried first beside the exec file that names it.
void C_SearchForPullins(FExecList *exec, const char *file, FCommandLine &argv)
{
	const char *lastSlash = strrchr(file, '/');
	for (int i = 1; i < argv.argc(); ++i)
	{
		if (lastSlash != nullptr)
		{
			FString path(file, size_t(lastSlash - file + 1));
			path += argv[i];
			if (FileExists(path.GetChars()))
			{
				exec->PullinNames.Push(path);
				continue;
			}
		}
		exec->PullinNames.Push(FString(argv[i]));
	}
}

FExecList *C_ParseCmdLineParams(FExecList *exec)
{
	int numargs = Args->NumArgs();
	for (int currArg = 1; currArg < numargs;)
	{
		if (*Args->GetArg(currArg++) != '+')
			continue;
		int argstart = currArg - 1;
		while (currArg < numargs && *Args->GetArg(currArg) != '-' && *Args->GetArg(currArg) != '+')
			currArg++;

		FString cmdString = BuildString(currArg - argstart, Args->GetArgList(argstart));
		if (cmdString.IsNotEmpty())
		{
			if (exec == nullptr)
				exec = new FExecList;
			exec->AddCommand(cmdString.GetChars() + 1);
		}
	}
	return exec;
}

FString BuildString(int argc, const FString *argv)
{
	if (argc == 1)
		return argv[0];

	FString buf;
	for (int arg = 0; arg < argc; arg++)
	{
		const FString &text = argv[arg];
		if (text.IsEmpty())
		{
			buf += "\"\" ";
		}
		else if (strchr(text.GetChars(), '"') != nullptr)
		{
			buf += '"';
			for (const char *p = text.GetChars(); *p != '\0'; p++)
			{
				if (*p == '"')
					buf += "\\\"";
				else
					buf += *p;
			}
			buf += "\" ";
		}
		else if (strchr(text.GetChars(), ' ') != nullptr)
		{
			buf += '"';
			buf += text;
			buf += "\" ";
		}
		else
		{
			buf += text;
			buf += ' ';
		}
	}
	return buf;
}

CCMD(pullin)
{
	Printf("\034+Pullin\034- is only valid from .cfg\nfiles and only when used at startup.\n");
}
