#pragma once
// The legacy map script interpreter, as the rest of the engine sees it.

#include "quilletscript/qs_error.h"

class AActor;

// Makes the interpreter's global scope with its built-ins, once until
// QS_Close.
void T_Init();
// Destroys the interpreter's global scope and drops its soft root.
void QS_Close();

struct MapData;
// Reads the map's script text and creates the script thinker when it has
// one.
void T_LoadScripts(MapData *map);
// Preprocesses the level's script and runs its top-level statements.
void T_PreprocessScripts();

// Starts the level script of number snum (0 to 256) with trigger as its
// trigger actor; false when the level has no script thinker or no script of
// that number. The script runs at the thinker's next tick.
bool T_RunScript(int snum, AActor *trigger);

// Appends a spawned map thing, null for one that spawned nothing, to the
// script thinker's list of the map's things, in map order; nothing without a
// script thinker.
void T_AddSpawnedThing(AActor *actor);
