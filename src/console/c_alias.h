#pragma once
// Aliases: user-defined commands whose body is a command string, with
// numbered parameters substituted from their own arguments. They live in the
// command table beside the built-in commands. The user's definitions (slot 0)
// are saved in the configuration file; those that key-configuration lumps
// make (slot 1) are kept apart, never saved, and take precedence.

#include "console/c_dispatch.h"
#include "core/fstring.h"

class FConfigFile;

class FConsoleAlias : public FConsoleCommand
{
public:
	FConsoleAlias(const char *name, const char *command, bool noSave);
	~FConsoleAlias() override;

	bool IsAlias() override;
	void Run(FCommandLine &args, APlayerPawn *instigator, int key) override;
	void PrintAlias();
	void Archive(FConfigFile *f);
	void Realias(const char *command, bool noSave);
	// Deletes the alias now, or when its run ends.
	void SafeDelete();
	// While the alias runs: makes the text its only definition, used from its
	// next run on, and reports true. Otherwise does nothing and reports false.
	bool Replace(const char *command);

protected:
	// What a slot holds for listing and saving: while a run has taken the
	// slot's text, the copy being run.
	const FString &VisibleText(int slot) const;

	FString AliasText[2];
	bool SubstituteParams;
	bool IsRunning;
	bool DeleteAfterRun;
	// The text taken out of its slot for the running run, and which slot.
	FString RunningText;
	int RunningSlot = 0;
	// Replace was called during the running run.
	bool Replaced = false;
};

// An alias made while key-configuration lumps run: it runs as content the
// user did not type.
class FUnsafeConsoleAlias : public FConsoleAlias
{
public:
	FUnsafeConsoleAlias(const char *name, const char *command) : FConsoleAlias(name, command, true) {}
	void Run(FCommandLine &args, APlayerPawn *instigator, int key) override;
};

// The text with %n, %{n} and %% forms replaced from the invoking command
// line (argument 0 is the alias's name); see the quoting rules in the source.
FString SubstituteAliasParams(const FString &command, FCommandLine &args);

// Saves every alias's slot 0 into the current section, in table order.
void C_ArchiveAliases(FConfigFile *f);
// Defines an alias from the configuration file: an alias of that name is
// replaced, a built-in command of that name is left alone.
void C_SetAlias(const char *name, const char *cmd);
void C_ClearAliases();
