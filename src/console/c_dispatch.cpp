// The command hash, the dispatcher and the command-string runner.

#include "console/c_dispatch.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_deferred.h"
#include "console/c_tabcomplete.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/superfasthash.h"

EXTERN_CVAR(Bool, lookspring)

// Constant-initialised: commands of other files link themselves in before
// this file's dynamic initialisation runs.
FConsoleCommand *Commands[FConsoleCommand::HASH_SIZE];

bool ParsingKeyConf;
FString StoredWarp;

namespace
{

// True until the first command is constructed, which offers the button
// action names to completion on behalf of all.
bool ButtonNamesOffered = true;

inline bool IsBlank(char c)
{
	return static_cast<signed char>(c) <= 32;
}

bool IsWord(const char *word, const char *text, size_t len)
{
	return strncasecmp(word, text, len) == 0 && word[len] == '\0';
}

bool IsOneOf(const char *const *words, size_t count, const char *text, size_t len)
{
	for (size_t i = 0; i < count; i++)
	{
		if (IsWord(words[i], text, len))
			return true;
	}
	return false;
}

// What key-configuration lumps may run.
const char *const KeyConfCommands[] = {
	"clearplayerclasses", "addplayerclass", "setslot", "weaponsection",
	"addslotdefault", "addmenukey", "addkeysection", "defaultbind", "alias",
};

// What runs at once during start-up; everything else waits for the first tic.
const char *const StartupCommands[] = {
	"set", "bind", "exec", "pullin", "logfile", "unbindall", "doublebind",
};

void OfferButtonNames()
{
	for (const FActionMap &map : ActionMaps)
	{
		C_AddTabCommand(ButtonCommandName('+', map).Text);
		C_AddTabCommand(ButtonCommandName('-', map).Text);
	}
}

// Stops at the first entry that sorts after the name: chains are ordered.
FConsoleCommand *ScanChainForName(FConsoleCommand *start, const char *name, size_t namelen, FConsoleCommand **prev)
{
	*prev = nullptr;
	for (; start != nullptr; start = start->GetNext())
	{
		int comp = strncasecmp(start->GetName(), name, namelen);
		if (comp > 0)
			return nullptr;
		if (comp == 0 && start->GetName()[namelen] == '\0')
			return start;
		*prev = start;
	}
	return nullptr;
}

// Returns true when the word was a button action.
bool DoButtonCommand(const char *word, size_t len, int key)
{
	uint32_t hash = len > 1 ? MakeKey(word + 1, len - 1) : 0;
	FButtonStatus *button = FindButton(hash);
	if (button == nullptr)
		return false;

	if (*word == '+')
	{
		button->PressKey(key);
	}
	else
	{
		button->ReleaseKey(key);
		if (button == &Button_Mlook && lookspring)
			FoundationImports.ConsolePlayer.CenterView();
	}
	return true;
}

void DoVariableCommand(const char *word, size_t len)
{
	FBaseCVar *var = FindCVarSub(word, int(len));
	if (var == nullptr)
	{
		Printf("Unknown command \"%.*s\"\n", int(len), word);
		return;
	}

	FCommandLine args(word);
	if (args.argc() >= 2)
	{
		var->CmdSet(args[1]);
	}
	else
	{
		// Two prints: the texts may share one conversion buffer.
		Printf("\"%s\" is \"%s\" ", var->GetName(), var->GetHumanString(-1));
		Printf("(default: \"%s\")\n", var->GetHumanStringDefault(-1));
	}
}

// The tic count of a piece that starts with "wait": 0 when it defers nothing.
int WaitTics(const char *piece)
{
	if (piece[4] == '\0')
		return 1;
	long long tics = strtoll(piece + 5, nullptr, 0);
	if (tics <= 0)
		return 0;
	// The waiting command counts one tic more, in an int.
	return tics >= INT_MAX ? INT_MAX - 1 : int(tics);
}

} // namespace

//==========================================================================
// Commands and the command hash
//==========================================================================

FConsoleCommand::FConsoleCommand(const char *name, CCmdFuncPtr RunFunc)
    : Handler(RunFunc)
{
	if (ButtonNamesOffered)
	{
		ButtonNamesOffered = false;
		OfferButtonNames();
	}

	size_t len = strlen(name);
	CmdName = new char[len + 1];
	memcpy(CmdName, name, len + 1);

	if (AddToHash(Commands))
		C_AddTabCommand(name);
	else
		Printf("FConsoleCommand c'tor: %s exists\n", name);
}

FConsoleCommand::~FConsoleCommand()
{
	// A command refused for its name was never linked or offered.
	if (PrevLink != nullptr)
	{
		*PrevLink = NextCmd;
		if (NextCmd != nullptr)
			NextCmd->PrevLink = PrevLink;
		C_RemoveTabCommand(CmdName);
	}
	delete[] CmdName;
}

bool FConsoleCommand::AddToHash(FConsoleCommand **table)
{
	size_t len = strlen(CmdName);
	FConsoleCommand **bucket = &table[MakeKey(CmdName, len) % HASH_SIZE];
	FConsoleCommand *prev;
	if (ScanChainForName(*bucket, CmdName, len, &prev) != nullptr)
		return false;

	FConsoleCommand **link = prev != nullptr ? &prev->NextCmd : bucket;
	NextCmd = *link;
	PrevLink = link;
	if (NextCmd != nullptr)
		NextCmd->PrevLink = &NextCmd;
	*link = this;
	return true;
}

bool FConsoleCommand::IsAlias()
{
	return false;
}

void FConsoleCommand::Run(FCommandLine &args, APlayerPawn *instigator, int key)
{
	if (Handler != nullptr)
		Handler(args, instigator, key);
}

void FUnsafeConsoleCommand::Run(FCommandLine &args, APlayerPawn *instigator, int key)
{
	if (UnsafeExecutionContext)
	{
		Printf("\034GCannot execute unsafe command \034F%s\n", GetName());
		return;
	}
	FConsoleCommand::Run(args, instigator, key);
}

FButtonCommandName ButtonCommandName(char sign, const FActionMap &action)
{
	FButtonCommandName name;
	size_t length = strnlen(action.Name, sizeof(action.Name) - 1);
	name.Text[0] = sign;
	memcpy(name.Text + 1, action.Name, length);
	name.Text[1 + length] = '\0';
	return name;
}

FConsoleCommand *FindNameInHashTable(FConsoleCommand **table, const char *name, size_t namelen)
{
	FConsoleCommand *prev;
	return ScanChainForName(table[MakeKey(name, namelen) % FConsoleCommand::HASH_SIZE], name, namelen, &prev);
}

FConsoleCommand *FConsoleCommand::FindByName(const char *name)
{
	if (name == nullptr)
		return nullptr;
	return FindNameInHashTable(Commands, name, strlen(name));
}

//==========================================================================
// Dispatch
//==========================================================================

void C_DoCommand(const char *cmd, int key)
{
	while (*cmd != '\0' && IsBlank(*cmd))
		cmd++;
	// Nothing to run; there is no command word to take.
	if (*cmd == '\0')
		return;

	const char *beg;
	const char *end;
	if (*cmd == '"')
	{
		beg = cmd + 1;
		end = strchr(beg, '"');
		if (end == nullptr)
			end = beg + strlen(beg);
	}
	else
	{
		beg = cmd;
		end = cmd + 1;
		while (*end != '\0' && !IsBlank(*end))
			end++;
	}
	size_t len = size_t(end - beg);

	if (ParsingKeyConf && !IsOneOf(KeyConfCommands, std::size(KeyConfCommands), beg, len))
	{
		Printf("Invalid command for KEYCONF: %s\n", beg);
		return;
	}

	if ((*beg == '+' || *beg == '-') && DoButtonCommand(beg, len, key))
		return;

	FConsoleCommand *com = FindNameInHashTable(Commands, beg, len);
	if (com == nullptr)
	{
		DoVariableCommand(beg, len);
		return;
	}

	if (gamestate == Startup && !ParsingKeyConf && !IsOneOf(StartupCommands, std::size(StartupCommands), beg, len))
	{
		// The game is not running yet: these run when it does.
		if (IsWord("warp", beg, len))
			StoredWarp = beg;
		else if (FoundationImports.DeferredCommand.Store != nullptr)
			FoundationImports.DeferredCommand.Store(com, beg);
		return;
	}

	FCommandLine args(beg);
	com->Run(args, FoundationImports.ConsolePlayer.ConsolePawn(), key);
}

// Splits a private copy, so that neither a command that raises an error nor
// a caller that passes a literal can be left with a cut-up text.
int AddCommandString(const char *text, int key)
{
	FString copy(text);
	char *cmd = copy.LockBuffer();

	while (*cmd != '\0')
	{
		char *brkpt = cmd;
		bool quoted = false;
		for (; *brkpt != '\0'; brkpt++)
		{
			if (*brkpt == ';' && !quoted)
				break;
			if (*brkpt == '"')
			{
				if (!quoted)
					quoted = true;
				else if (brkpt[-1] != '\\')
					quoted = false;
			}
		}
		char more = *brkpt;
		*brkpt = '\0';

		while (*cmd != '\0' && IsBlank(*cmd))
			cmd++;
		if (*cmd != '\0')
		{
			if (!ParsingKeyConf && strncmp(cmd, "wait", 4) == 0 && (cmd[4] == ' ' || cmd[4] == '\0'))
			{
				int tics = WaitTics(cmd);
				if (tics > 0)
				{
					*brkpt = more;
					if (more != '\0' && brkpt[1] != '\0')
					{
						C_DeferWaitingText(brkpt, tics + 1, UnsafeExecutionContext);
						return 0;
					}
					return tics;
				}
			}
			else
			{
				C_DoCommand(cmd, key);
			}
		}

		*brkpt = more;
		cmd = more != '\0' ? brkpt + 1 : brkpt;
	}
	return 0;
}

//==========================================================================
// Built-in commands
//==========================================================================

// Button actions first, in table order, then the commands proper (aliases
// are listed by their own command).
CCMD(cmdlist)
{
	const char *pattern = argv.argc() > 1 ? argv[1] : nullptr;
	int count = 0;

	for (const FActionMap &map : ActionMaps)
	{
		for (char sign : { '+', '-' })
		{
			FButtonCommandName name = ButtonCommandName(sign, map);
			if (pattern == nullptr || CheckWildcards(pattern, name.Text))
			{
				Printf("%s\n", name.Text);
				count++;
			}
		}
	}

	for (FConsoleCommand *chain : Commands)
	{
		for (FConsoleCommand *com = chain; com != nullptr; com = com->GetNext())
		{
			if (com->IsAlias())
				continue;
			if (pattern == nullptr || CheckWildcards(pattern, com->GetName()))
			{
				Printf("%s\n", com->GetName());
				count++;
			}
		}
	}
	Printf("%d commands\n", count);
}

CCMD(key)
{
	for (int i = 1; i < argv.argc(); ++i)
		Printf(" 0x%08x\n", MakeKey(argv[i]));
}
