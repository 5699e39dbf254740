#pragma once
// The program's command-line argument list. Index 0 is the program name; an
// argument that begins with '-' is an option, one that begins with '+' is a
// console command with its arguments, and anything else is a value of the
// option before it or a loose file name. Parameter names compare without
// regard to letter case.
//
// The program's list, DArgs with the global Args, is a collected object and
// is declared with the object model (objects/dargs.h); this is the list
// itself.

#include "core/fstring.h"
#include "core/tarray.h"

class FArgs
{
public:
	FArgs() = default;
	FArgs(const FArgs &args) = default;
	FArgs(int argc, char **argv);
	// Appends the strings when there are any.
	FArgs(int argc, const FString *argv);

	FArgs &operator=(const FArgs &other);

	void AppendArg(FString arg);
	void AppendArgs(int argc, const FString *argv);
	void RemoveArg(int argindex);
	// Takes out the first occurrence of the parameter and its values.
	void RemoveArgs(const char *check);
	void SetArgs(int argc, char **argv);
	// Gathers the loose arguments before the first option that end with the
	// extension (all of them without one) and the values of every occurrence
	// of the parameter, and appends them to the end behind the parameter.
	void CollectFiles(const char *param, const char *extension);
	void FlushArgs();

	// The index of the first argument at or after start equal to check, or
	// 0 when there is none: 0 always means absent.
	int CheckParm(const char *check, int start = 1) const;
	// The number of values that follow the first occurrence of check at or
	// after start; *strings receives the first of them (null when absent).
	int CheckParmList(const char *check, FString **strings, int start = 1) const;
	// The value after check, or null when there is no value.
	const char *CheckValue(const char *check) const;
	// The value after check, which is removed together with its value; ""
	// when absent or without a value.
	FString TakeValue(const char *check);

	// Null beyond the end.
	const char *GetArg(int arg) const;
	FString *GetArgList(int arg) const;
	int NumArgs() const { return int(Argv.Size()); }

private:
	// Whether the argument is not an option or a command.
	static bool IsValue(const FString &arg);

	// mutable: GetArgList hands out pointers into a list that may be const.
	mutable TArray<FString> Argv;
};
