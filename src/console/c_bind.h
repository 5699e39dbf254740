#pragma once
// Key bindings: one console command per key code, in three tables (normal
// play, double clicks, the automap). A key event becomes its bound command;
// a command starting with "+" is answered on release by the same command
// with "-" in front.

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "core/fstring.h"

class FCommandLine;
class FConfigFile;
struct event_t;

// Every input button has a code below this; code 0 is no key.
constexpr int NUM_KEYS = 452;
// Carried by the key code that a command from the double-click table runs
// with, so that "rebind" knows which table to change.
constexpr int KEY_DBLCLICKED = 0x8000;

// Null where a code has no name; lower case.
extern const char *const KeyNames[NUM_KEYS];

// The table name of a code, or "Key_%d" for a code without one.
FString KeyName(int code);

class FKeyBindings
{
public:
	// Sets a key from the configuration file; a name that is no key is
	// ignored.
	void DoBind(const char *key, const char *bind);
	void UnbindAll();
	void UnbindKey(const char *key);
	// The bind commands: list, show one key, or bind one key.
	void PerformBind(FCommandLine &argv, const char *msg);
	// Writes the bound keys into the current section of the file. With a
	// filter only the keys bound to that command are written; those are then
	// left out of the next full pass over this table, which writes the
	// general section.
	void ArchiveBindings(FConfigFile *f, const char *matchcmd = nullptr);
	// The first two codes bound to the command, 0 where none; how many.
	int GetKeysForCommand(const char *cmd, int *first, int *second) const;
	void UnbindACommand(const char *str);
	// Binds only a free key, and only while no key has the command.
	void DefaultBind(const char *keyname, const char *cmd);

	// Codes outside 0 to 451 are ignored.
	void SetBind(int key, const char *bind);
	// The command of a code below NUM_KEYS; empty when unbound.
	const FString &GetBinding(int key) const { return Binds[key]; }

private:
	FString Binds[NUM_KEYS];
	// Written by a filtered ArchiveBindings since the last full pass.
	std::bitset<NUM_KEYS> ArchivedKeys;
};

extern FKeyBindings Bindings;
extern FKeyBindings DoubleBindings;
extern FKeyBindings AutomapBindings;

// Turns a key-down or key-up event into its command and queues it; true
// when a command was queued. doublebinds may be null.
bool C_DoKey(event_t *ev, FKeyBindings *binds, FKeyBindings *doublebinds);

// Applies every DEFBINDS lump on top of the current tables.
void C_BindDefaults();
// Empties the three tables, then applies the DEFBINDS lumps.
void C_SetDefaultBindings();
void C_UnbindAll();

// Room C_NameKeys needs: two of the longest names and " or ".
constexpr size_t NAMEKEYS_LENGTH = 32;
// Writes "", one key's name, or "a or b" into str. A code outside 1 to 451
// counts as no key, and a second code equal to the first as none.
void C_NameKeys(char *str, int first, int second);
