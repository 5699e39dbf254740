#pragma once
// Console commands and the command dispatcher. Everything the user, a key
// binding, an exec file, a menu or a script asks the console to do arrives as
// text: AddCommandString splits it at semicolons and handles "wait",
// C_DoCommand runs one command as a button action, a named command or alias,
// or a console variable read or set.

#include <cstddef>
#include <cstdint>

#include "console/c_buttons.h"
#include "core/fstring.h"

class APlayerPawn;

// One tokenised command. Arguments are split lazily, on first use, into one
// allocation that holds the pointers and the characters.
class FCommandLine
{
public:
	// The text is borrowed and must outlive the object.
	FCommandLine(const char *commandline, bool no_escapes = false);
	~FCommandLine();

	FCommandLine(const FCommandLine &) = delete;
	FCommandLine &operator=(const FCommandLine &) = delete;

	int argc();
	// Argument 0 is the command word; index must be below argc().
	char *operator[](int i);
	// The command text as it was handed in.
	const char *args() const { return SourceText; }
	// Moves every argument one place down, dropping argument 0. argc() keeps
	// the old count, so the last argument then appears twice.
	void Shift();

private:
	void Parse();

	const char *SourceText;
	int ArgCount = -1;
	char **ArgVector = nullptr;
	int CharCount = 0;
	bool NoEscapes;
};

typedef void (*CCmdFuncPtr)(FCommandLine &argv, APlayerPawn *instigator, int key);

// A named command. Commands are global objects that link themselves into the
// command hash before main runs.
class FConsoleCommand
{
public:
	FConsoleCommand(const char *name, CCmdFuncPtr RunFunc);
	virtual ~FConsoleCommand();

	FConsoleCommand(const FConsoleCommand &) = delete;
	FConsoleCommand &operator=(const FConsoleCommand &) = delete;

	virtual bool IsAlias();
	virtual void Run(FCommandLine &args, APlayerPawn *instigator, int key);

	// The command or alias of that name (any case), or null.
	static FConsoleCommand *FindByName(const char *name);

	const char *GetName() const { return CmdName; }
	// The next command of the same hash chain.
	FConsoleCommand *GetNext() const { return NextCmd; }

	static constexpr int HASH_SIZE = 251;

protected:
	// Inserts in the ordered chain of the name's bucket; false for a name
	// that is taken (letter case ignored).
	bool AddToHash(FConsoleCommand **table);

	FConsoleCommand *NextCmd = nullptr;
	// The pointer that points at this command; null while not in the table.
	FConsoleCommand **PrevLink = nullptr;
	char *CmdName;
	CCmdFuncPtr Handler;
};

// Refuses to run on behalf of content the user did not type.
class FUnsafeConsoleCommand : public FConsoleCommand
{
public:
	using FConsoleCommand::FConsoleCommand;
	void Run(FCommandLine &args, APlayerPawn *instigator, int key) override;
};

// The command hash: 251 chains (a prime), each ordered by name.
extern FConsoleCommand *Commands[FConsoleCommand::HASH_SIZE];

// The command of exactly namelen characters of name, or null.
FConsoleCommand *FindNameInHashTable(FConsoleCommand **table, const char *name, size_t namelen);

#define CCMD(n) \
	static void Cmd_##n(FCommandLine &, APlayerPawn *, int key); \
	static FConsoleCommand Cmd_##n##_Ref(#n, Cmd_##n); \
	static void Cmd_##n([[maybe_unused]] FCommandLine &argv, [[maybe_unused]] APlayerPawn *who, [[maybe_unused]] int key)

#define UNSAFE_CCMD(n) \
	static void Cmd_##n(FCommandLine &, APlayerPawn *, int key); \
	static FUnsafeConsoleCommand Cmd_##n##_Ref(#n, Cmd_##n); \
	static void Cmd_##n([[maybe_unused]] FCommandLine &argv, [[maybe_unused]] APlayerPawn *who, [[maybe_unused]] int key)

// The command that presses ('+') or releases ('-') a button action: the
// sign, then the action's name. Sized by the table's name field, so that the
// longest name the table can hold always fits with its NUL.
struct FButtonCommandName
{
	char Text[1 + sizeof(FActionMap::Name)];
};
FButtonCommandName ButtonCommandName(char sign, const FActionMap &action);

// True while the key-configuration lumps run: only their own commands pass.
extern bool ParsingKeyConf;
// A "warp" met during start-up; the start-up code runs it once the first
// game has begun.
extern FString StoredWarp;

// Runs one command; no semicolon splitting. key is the key code of a binding
// (0 from the console). The text is never written.
void C_DoCommand(const char *cmd, int key = 0);
// Runs a command string: pieces separated by unquoted semicolons, and "wait".
// The caller's text is never written, whatever the commands do. Returns the
// tic count of a "wait" that ended the string with nothing left to defer
// (0 otherwise), so that a list of commands can defer its own rest by it.
int AddCommandString(const char *text, int key = 0);
