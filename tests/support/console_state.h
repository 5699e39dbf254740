#pragma once
// The console's global state as one test found it, put back when the test
// ends: every console variable's value and default, whether their change
// callbacks run, the print colour table the colour variables' callbacks
// fill, the completion list that shutting the console down empties, and
// the key sections KEYCONF commands declare.
// A fixture holds one as a member, so that it is taken before SetUp and
// restored after TearDown.

#include <cstdint>
#include <string>
#include <vector>

#include "console/c_keysections.h"
#include "core/name.h"

class FBaseCVar;

class FConsoleStateScope
{
public:
	FConsoleStateScope();
	~FConsoleStateScope();
	FConsoleStateScope(const FConsoleStateScope &) = delete;
	FConsoleStateScope &operator=(const FConsoleStateScope &) = delete;

private:
	struct FSavedCVar
	{
		FBaseCVar *Var;
		std::string Name;
		std::string Value;
		std::string Default;
		bool AtDefault;
	};
	struct FSavedTabName
	{
		FName Name;
		int UseCount;
	};

	void RestoreCVars() const;
	void RestoreTabCommands() const;

	std::vector<FSavedCVar> CVars;
	std::vector<FSavedTabName> TabNames;
	TArray<FKeySection> KeySections;
	int CurrentKeySection;
	int PrintColors[7] = {};
	bool UseCallback;
	bool DoNoSet;
};
