// The save-slot list as scripts see it: the struct "SavegameManager" with
// the list's entries as "SaveGameNode".

#include <cstddef>

#include "menu/savegamemanager.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"
#include "video/v_font.h"

// Each record names a field of the struct for scripts; the last number is 0 for all seven.
DEFINE_FIELD_RECORD(FSaveGameNode, FSaveGameNode, SaveTitle, SaveTitle, 0);
DEFINE_FIELD_RECORD(FSaveGameNode, FSaveGameNode, Filename, Filename, 0);
DEFINE_FIELD_RECORD(FSaveGameNode, FSaveGameNode, bOldVersion, bOldVersion, 0);
DEFINE_FIELD_RECORD(FSaveGameNode, FSaveGameNode, bMissingWads, bMissingWads, 0);
DEFINE_FIELD_RECORD(FSaveGameNode, FSaveGameNode, bNoDelete, bNoDelete, 0);
DEFINE_FIELD_RECORD(FSavegameManager, FSavegameManager, quickSaveSlot, quickSaveSlot, 0);
DEFINE_FIELD_RECORD(FSavegameManager, FSavegameManager, WindowSize, WindowSize, 0);

namespace
{

FSavegameManager *Self(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	// The manager is read as a plain pointer, so null is the only check made, reported through
	// NullParam.
	auto *self = static_cast<FSavegameManager *>(VMReadPointer(params, defaults, numparams, 0));
	if (self == nullptr)
		NullParam("self");
	return self;
}

// The index comes from script code: one outside the list would reach
// memory that is no entry.
int EntryIndex(FSavegameManager *self, VMValue *params, TArray<VMValue> &defaults, int numparams, int at)
{
	const int index = VMReadInt(params, defaults, numparams, at);
	// Example: with 3 entries, indices 0 to 2 pass, while 3 or -1 abort the script call with an
	// out-of-bounds error naming both numbers.
	if (index < 0 || unsigned(index) >= self->SavegameCount())
		ThrowAbortException(VMABORT_ARRAY_OUT_OF_BOUNDS, "Savegame index %d with %u entries", index,
		    self->SavegameCount());
	return index;
}

int SavegameManager_GetManager(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	// Always the global manager, whatever arguments are passed.
	rets[0].SetPointer(&savegameManager);
	return 1;
}

int SavegameManager_ReadSaveStrings(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Each wrapper resolves self first, so a null manager is reported before any other argument is
	// read.
	Self(params, defaults, numparams)->ReadSaveStrings();
	return 0;
}

int SavegameManager_SavegameCount(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	if (numrets < 1)
		return 0;
	rets[0].SetInt(int(self->SavegameCount()));
	return 1;
}

int SavegameManager_GetSavegame(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	// The index is checked before the return slot, so a bad index aborts even when no result is
	// wanted.
	const int index = EntryIndex(self, params, defaults, numparams, 1);
	if (numrets < 1)
		return 0;
	rets[0].SetPointer(self->GetSavegame(unsigned(index)));
	return 1;
}

int SavegameManager_InsertNewSaveNode(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	Self(params, defaults, numparams)->InsertNewSaveNode();
	return 0;
}

int SavegameManager_RemoveNewSaveNode(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const bool removed = Self(params, defaults, numparams)->RemoveNewSaveNode();
	if (numrets < 1)
		return 0;
	// The bool goes back as an int, 1 or 0.
	rets[0].SetInt(removed);
	return 1;
}

int SavegameManager_ExtractSaveData(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	// The index is passed unchecked, since ExtractSaveData accepts -1 for the default selection
	// and returns early for any index outside the list.
	const int index = self->ExtractSaveData(VMReadInt(params, defaults, numparams, 1));
	if (numrets < 1)
		return 0;
	rets[0].SetInt(index);
	return 1;
}

int SavegameManager_UnloadSaveData(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Only the picture and comment are dropped; the list stays.
	Self(params, defaults, numparams)->UnloadSaveData();
	return 0;
}

int SavegameManager_ClearSaveStuff(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	Self(params, defaults, numparams)->ClearSaveStuff();
	return 0;
}

int SavegameManager_DrawSavePic(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	// All four arguments are read before drawing; the result is 1 when the picture was drawn and 0
	// when there is none or no screen.
	const bool drawn = self->DrawSavePic(VMReadInt(params, defaults, numparams, 1),
	    VMReadInt(params, defaults, numparams, 2), VMReadInt(params, defaults, numparams, 3),
	    VMReadInt(params, defaults, numparams, 4));
	if (numrets < 1)
		return 0;
	rets[0].SetInt(drawn);
	return 1;
}

int SavegameManager_DrawSaveComment(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	// A null font is passed on, and DrawSaveComment then draws nothing.
	auto *font = static_cast<FFont *>(VMReadPointer(params, defaults, numparams, 1));
	self->DrawSaveComment(font, VMReadInt(params, defaults, numparams, 2), VMReadInt(params, defaults, numparams, 3),
	    VMReadInt(params, defaults, numparams, 4), VMReadInt(params, defaults, numparams, 5));
	return 0;
}

int SavegameManager_SetFileInfo(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	// Checked here because SetFileInfo reads the entry without a test.
	self->SetFileInfo(EntryIndex(self, params, defaults, numparams, 1));
	return 0;
}

int SavegameManager_LoadSavegame(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	self->LoadSavegame(EntryIndex(self, params, defaults, numparams, 1));
	return 0;
}

int SavegameManager_DoSave(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	// Index 0 is the new-save line, which makes a new file.
	const int index =
	    VMReadInt(params, defaults, numparams, 1) == 0 ? 0 : EntryIndex(self, params, defaults, numparams, 1);
	// The description is read after the index, so a bad index aborts before anything is saved.
	self->DoSave(index, VMReadString(params, defaults, numparams, 2).GetChars());
	return 0;
}

int SavegameManager_RemoveSaveSlot(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	FSavegameManager *self = Self(params, defaults, numparams);
	int index = VMReadInt(params, defaults, numparams, 1);
	// The new-save line is refused by the list itself.
	const bool newSaveLine = index == 0 && self->SavegameCount() > 0 && self->GetSavegame(0)->bNoDelete;
	// For the new-save line the index comes back unchanged and nothing is removed; any other index
	// is checked and handed to RemoveSaveSlot, whose return is the new selection.
	if (!newSaveLine)
		index = self->RemoveSaveSlot(EntryIndex(self, params, defaults, numparams, 1));
	if (numrets < 1)
		return 0;
	// The script receives the index to select after the call.
	rets[0].SetInt(index);
	return 1;
}

} // namespace

// Defines, for one native, the pointer slot, the descriptor binding the function to
// FSavegameManager under the given method name, and its registration record.
#define SAVEGAMEMANAGER_NATIVE(name) \
	VMNativeFunction *SavegameManager_##name##_VMPtr; \
	const AFuncDesc SavegameManager_##name##_Desc = {"FSavegameManager", #name, SavegameManager_##name, \
	    &SavegameManager_##name##_VMPtr}; \
	AREG_RECORD(SavegameManager_##name##_Desc)

// GetManager reads no arguments, and the pointer it returns is the self the other natives expect.
SAVEGAMEMANAGER_NATIVE(GetManager);
SAVEGAMEMANAGER_NATIVE(ReadSaveStrings);
SAVEGAMEMANAGER_NATIVE(SavegameCount);
SAVEGAMEMANAGER_NATIVE(GetSavegame);
SAVEGAMEMANAGER_NATIVE(InsertNewSaveNode);
SAVEGAMEMANAGER_NATIVE(RemoveNewSaveNode);
SAVEGAMEMANAGER_NATIVE(ExtractSaveData);
SAVEGAMEMANAGER_NATIVE(UnloadSaveData);
SAVEGAMEMANAGER_NATIVE(ClearSaveStuff);
SAVEGAMEMANAGER_NATIVE(DrawSavePic);
SAVEGAMEMANAGER_NATIVE(DrawSaveComment);
SAVEGAMEMANAGER_NATIVE(SetFileInfo);
SAVEGAMEMANAGER_NATIVE(LoadSavegame);
SAVEGAMEMANAGER_NATIVE(DoSave);
SAVEGAMEMANAGER_NATIVE(RemoveSaveSlot);
