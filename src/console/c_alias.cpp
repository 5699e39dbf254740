// Aliases, parameter substitution and the commands "alias" and
// "clearaliases".

#include "console/c_alias.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/configfile.h"

namespace
{

bool HasPercent(const char *text)
{
	return strchr(text, '%') != nullptr;
}

// A 32-bit strtol saturates; so does this, whatever the width of long.
int ReadParamNumber(const char *start, const char **end)
{
	char *stop;
	long value = strtol(start, &stop, 10);
	*end = stop;
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return int(value);
}

template<class Func>
void ForEachAlias(Func func)
{
	for (FConsoleCommand *chain : Commands)
	{
		for (FConsoleCommand *com = chain, *next; com != nullptr; com = next)
		{
			// The function may delete the alias.
			next = com->GetNext();
			if (com->IsAlias())
				func(static_cast<FConsoleAlias *>(com));
		}
	}
}

} // namespace

FConsoleAlias::FConsoleAlias(const char *name, const char *command, bool noSave)
    : FConsoleCommand(name, nullptr), SubstituteParams(HasPercent(command)), IsRunning(false), DeleteAfterRun(false)
{
	AliasText[noSave ? 1 : 0] = command;
}

FConsoleAlias::~FConsoleAlias()
{
	AliasText[0] = "";
	AliasText[1] = "";
}

bool FConsoleAlias::IsAlias()
{
	return true;
}

const FString &FConsoleAlias::VisibleText(int slot) const
{
	if (IsRunning && !Replaced && RunningSlot == slot && AliasText[slot].IsEmpty())
		return RunningText;
	return AliasText[slot];
}

void FConsoleAlias::PrintAlias()
{
	const FString &saved = VisibleText(0);
	const FString &keyconf = VisibleText(1);
	if (saved.IsNotEmpty())
		Printf("\034K%s : %s\n", CmdName, saved.GetChars());
	if (keyconf.IsNotEmpty())
		Printf("\034I%s : %s\n", CmdName, keyconf.GetChars());
}

// A save made while the alias runs ("writeini" or "quit" inside it) still
// writes the user's text; one that is about to delete itself is not saved.
void FConsoleAlias::Archive(FConfigFile *f)
{
	const FString &saved = VisibleText(0);
	if (f != nullptr && saved.IsNotEmpty() && !DeleteAfterRun)
	{
		f->SetValueForKey("Name", CmdName, true);
		f->SetValueForKey("Command", saved.GetChars(), true);
	}
}

void FConsoleAlias::Realias(const char *command, bool noSave)
{
	if (AliasText[1].IsNotEmpty())
		noSave = true;
	AliasText[noSave ? 1 : 0] = command;
	DeleteAfterRun = false;
	SubstituteParams = HasPercent(command);
}

bool FConsoleAlias::Replace(const char *command)
{
	if (!IsRunning)
		return false;
	AliasText[0] = command;
	AliasText[1] = "";
	SubstituteParams = HasPercent(command);
	DeleteAfterRun = false;
	// The run must not put its copy back into the slot it took it from.
	Replaced = true;
	return true;
}

void FConsoleAlias::SafeDelete()
{
	if (!IsRunning)
		delete this;
	else
		DeleteAfterRun = true;
}

// The slot is emptied for the run, so that a redefinition made by the run
// itself can be told apart and kept.
void FConsoleAlias::Run(FCommandLine &args, [[maybe_unused]] APlayerPawn *instigator, int key)
{
	if (IsRunning)
	{
		Printf("Alias %s tried to recurse.\n", CmdName);
		return;
	}

	int index = AliasText[1].IsNotEmpty() ? 1 : 0;
	RunningText = AliasText[index];
	RunningSlot = index;
	AliasText[index] = "";

	FString mycommand = SubstituteParams ? SubstituteAliasParams(RunningText, args) : RunningText;

	// Ends the run whether the commands finish or raise an error, so that
	// an error inside an alias never leaves it emptied or marked running.
	auto finish = [this, index]() -> bool {
		IsRunning = false;
		if (AliasText[index].IsEmpty() && !Replaced)
			AliasText[index] = RunningText;
		Replaced = false;
		RunningText = "";
		if (DeleteAfterRun)
		{
			delete this;
			return true;
		}
		return false;
	};

	IsRunning = true;
	try
	{
		AddCommandString(mycommand.GetChars(), key);
	}
	catch (...)
	{
		finish();
		throw;
	}
	finish();
}

void FUnsafeConsoleAlias::Run(FCommandLine &args, APlayerPawn *instigator, int key)
{
	FUnsafeScope unsafe(true);
	FConsoleAlias::Run(args, instigator, key);
}

// Parameters are %n and %{n} (n in decimal; argument 0 is the alias's name),
// "%%" is a percent sign. Text in plain double quotes is copied as it is.
// A percent sign before a double quote opens a quote whose contents are
// substituted (the percent sign is dropped); inside it, a plain double quote
// or a percent-quote closes it. A backslash-quote is copied and opens
// nothing.
FString SubstituteAliasParams(const FString &command, FCommandLine &args)
{
	FString buf;
	bool substquotes = false;
	const char *p = command.GetChars();

	while (*p != '\0')
	{
		if (p[0] == '%' && ((p[1] >= '0' && p[1] <= '9') || p[1] == '{'))
		{
			bool braced = p[1] == '{';
			const char *end;
			int argnum = ReadParamNumber(p + (braced ? 2 : 1), &end);
			if (!braced || *end == '}')
			{
				if (argnum >= 0 && argnum < args.argc())
					buf += args[argnum];
				p = braced ? end + 1 : end;
			}
			else
			{
				// An unclosed brace: the form up to the digits' end goes.
				p = end;
			}
		}
		else if (p[0] == '%' && p[1] == '%')
		{
			buf += '%';
			p += 2;
		}
		else if (p[0] == '%' && p[1] == '"')
		{
			if (!substquotes)
				buf += '"';
			else
				buf += "%\"";
			substquotes = !substquotes;
			p += 2;
		}
		else if (p[0] == '\\' && p[1] == '"')
		{
			buf += "\\\"";
			p += 2;
		}
		else if (p[0] == '"')
		{
			if (substquotes)
			{
				buf += '"';
				substquotes = false;
				p++;
			}
			else
			{
				const char *start = p++;
				while (*p != '\0' && (*p != '"' || p[-1] == '\\'))
					p++;
				if (*p != '\0')
					p++;
				buf.AppendCStrPart(start, size_t(p - start));
			}
		}
		else
		{
			buf += *p++;
		}
	}
	return buf;
}

void C_ArchiveAliases(FConfigFile *f)
{
	ForEachAlias([f](FConsoleAlias *alias) { alias->Archive(f); });
}

void C_SetAlias(const char *name, const char *cmd)
{
	FConsoleCommand *prev = FindNameInHashTable(Commands, name, strlen(name));
	if (prev != nullptr)
	{
		if (!prev->IsAlias())
			return;
		auto *alias = static_cast<FConsoleAlias *>(prev);
		// A running alias cannot make way for a new one: its name would stay
		// taken until the run ends and the new alias be refused. It takes
		// the new text itself, for its next run.
		if (alias->Replace(cmd))
			return;
		alias->SafeDelete();
	}
	new FConsoleAlias(name, cmd, false);
}

void C_ClearAliases()
{
	ForEachAlias([](FConsoleAlias *alias) { alias->SafeDelete(); });
}

CCMD(alias)
{
	if (argv.argc() == 1)
	{
		Printf("Current alias commands:\n");
		ForEachAlias([](FConsoleAlias *alias) { alias->PrintAlias(); });
		return;
	}

	const char *name = argv[1];
	FConsoleCommand *prev = FindNameInHashTable(Commands, name, strlen(name));
	if (prev != nullptr && !prev->IsAlias())
	{
		Printf("%s is a normal command\n", prev->GetName());
		return;
	}
	auto *alias = static_cast<FConsoleAlias *>(prev);

	if (argv.argc() == 2)
	{
		if (alias != nullptr)
			alias->SafeDelete();
	}
	else if (alias != nullptr)
	{
		alias->Realias(argv[2], ParsingKeyConf);
	}
	else if (ParsingKeyConf)
	{
		new FUnsafeConsoleAlias(name, argv[2]);
	}
	else
	{
		new FConsoleAlias(name, argv[2], false);
	}
}

CCMD(clearaliases)
{
	C_ClearAliases();
}
