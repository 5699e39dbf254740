#pragma once
// Savegame files: a zip archive with a preview picture, "info.json",
// "globals.json" and the snapshots of the hub's visited maps.

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "resourcefiles/resourcefile.h"

class FSerializer;

// The slot of the next autosave; -1 until the first autosave of the process.
extern int NextAutosaveSlot;

EXTERN_CVAR(Bool, save_formatted)
EXTERN_CVAR(Bool, storesavepic)
EXTERN_CVAR(String, save_dir)
EXTERN_CVAR(Bool, cl_waitforsave)
EXTERN_CVAR(Int, autosavenum)
EXTERN_CVAR(Bool, saveloadconfirmation)

// Whether the data files an open "info.json" names are loaded; with
// printmessages the missing ones are listed.
bool G_CheckSaveGameWads(FSerializer &arc, bool printmessages);

// The archive entries of the stored map snapshots, each copied as it is.
void G_WriteSnapshots(TArray<FString> &filenames, TArray<FCompressedBuffer> &buffers);
// Puts the snapshots of an open savegame back into the map definitions.
void G_ReadSnapshots(FResourceFile *resf);
// The visited maps and the player classes ("visited", "randomclasses",
// "playerclasses").
void G_WriteVisited(FSerializer &arc);
void G_ReadVisited(FSerializer &arc);
// Whether every class "playerclasses" names is a player pawn class; the
// first that is not is named in a message. Checked before a load changes
// anything, so a refused file leaves the running game as it was.
bool G_CheckSavedPlayerClasses(FSerializer &arc);
// The script starts waiting for their maps ("deferred").
void P_WriteACSDefereds(FSerializer &arc);
void P_ReadACSDefereds(FSerializer &arc);

// The texts of "info.json" and the picture that name the program.
FString G_SaveSoftwareText();
