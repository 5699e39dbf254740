#pragma once
// The save-slot list of the load and save menus: the savegames of the save
// folder, the picture and comment of the selected one, and the quick-save
// slot. Scripts reach it as the struct "SavegameManager".

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"

class FFont;
class FTexture;
class MemoryReader;
struct FBrokenLines;
struct PNGHandle;

// One entry of the list. Scripts read the fields in this order.
struct FSaveGameNode
{
	FString SaveTitle;
	FString Filename;  // the full path
	bool bOldVersion = false;
	bool bMissingWads = false;
	bool bNoDelete = false;  // not owned by the list: the new-save line
};

class FSavegameManager
{
public:
	FSavegameManager();
	~FSavegameManager();
	FSavegameManager(const FSavegameManager &) = delete;
	FSavegameManager &operator=(const FSavegameManager &) = delete;

	// The value of quickSaveSlot while the next load or save chosen in the
	// menus is to become the quick-save slot. Compared, never dereferenced.
	static FSaveGameNode *QuickSaveMarker() { return reinterpret_cast<FSaveGameNode *>(uintptr_t{1}); }

	// Reads the save folder when the list is empty.
	void ReadSaveStrings();
	// Sorted by title, old saves last; returns the entry's index.
	unsigned InsertSaveNode(FSaveGameNode *node);
	void InsertNewSaveNode();
	bool RemoveNewSaveNode();
	// -1 picks the default selection; returns the index used.
	int ExtractSaveData(int index);
	void UnloadSaveData();
	void ClearSaveStuff();
	bool DrawSavePic(int x, int y, int w, int h);
	void DrawSaveComment(FFont *font, int cr, int x, int y, int scalefactor);
	void SetFileInfo(int index);
	void LoadSavegame(int index);
	void DoSave(int index, const char *description);
	int RemoveSaveSlot(int index);

	// Adds or updates the entry of a savegame just written; autosaves pass
	// false and never become the quick-save slot.
	void NotifyNewSave(const FString &file, const FString &title, bool okForQuicksave);
	// Empties the list; the next ReadSaveStrings reads the folder again.
	void ClearSaveGames();

	unsigned SavegameCount() const { return saveList.Size(); }
	FSaveGameNode *GetSavegame(unsigned index) const { return saveList[index]; }
	FBrokenLines *CommentLines() const { return SaveComment; }
	FTexture *SavePicture() const { return SavePic; }

	// Script-visible.
	FSaveGameNode *quickSaveSlot = nullptr;
	int WindowSize = 0;

	// The entry last saved into and the entry last loaded or saved.
	int lastSavedIndex = -1;
	int lastAccessedIndex = -1;

private:
	void RemoveSaveSlotEntry(unsigned pos);
	bool ReadSaveArchive(const FString &filepath);
	bool ReadOldSave(const FString &filepath, const char *filename);
	void BreakComment(const FString &text);

	// Owned, except the new-save line.
	TArray<FSaveGameNode *> saveList;
	FSaveGameNode NewSaveNode;

	// The selected entry's picture: its PNG bytes, the reader over them and
	// the handle the texture reads through, all alive while SavePic is.
	TArray<char> SavePicData;
	MemoryReader *currentSavePic = nullptr;
	PNGHandle *SavePicPNG = nullptr;
	FTexture *SavePic = nullptr;
	FBrokenLines *SaveComment = nullptr;
};

extern FSavegameManager savegameManager;
