// The save-slot list: reading the save folder, the selected entry's picture
// and comment, saving, loading, deleting and the quick-save slot.

#include "menu/savegamemanager.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/files.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_savegame.h"
#include "menu/menu.h"
#include "objects/serializer.h"
#include "platform/i_findfile.h"
#include "platform/m_png.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "textures/textures.h"
#include "video/v_font.h"
#include "video/v_video.h"

// The one manager the script natives hand out; its destructor drops the loaded picture data and
// every owned entry.
FSavegameManager savegameManager;

namespace
{

// Titles of the old formats sit in fixed fields of this many bytes.
constexpr size_t OldTitleSize = 24;
// The old formats' mark, at the start of a 16-byte field.
constexpr char OldSaveSig[] = "QUORVANESAVE";
constexpr size_t OldSigField = 16;

// A summary or picture bigger than this is no savegame this engine wrote;
// it is left alone rather than read into memory.
constexpr int MaxSummarySize = 4 << 20;
constexpr int MaxPictureSize = 16 << 20;

// A title from a fixed field: all of it when no zero byte ends it early.
FString FixedTitle(const char *field)
{
	// strnlen caps the scan at the field size, so a field with no zero byte yields all 24 bytes
	// instead of reading past it.
	return FString(field, strnlen(field, OldTitleSize));
}

// The reader of one JSON entry; false when it is missing, too big or no
// JSON object.
bool OpenSummary(FSerializer &arc, FResourceFile *resf)
{
	FResourceLump *info = resf->FindLump("info.json");
	// Size is checked before GetRawData, so an empty or oversized entry is never copied into
	// memory.
	if (info == nullptr || info->Size <= 0 || info->Size > MaxSummarySize)
		return false;
	FCompressedBuffer raw = info->GetRawData();
	const bool ok = arc.OpenReader(&raw);
	// The payload is freed whether or not the reader opened.
	delete[] raw.Payload;
	return ok;
}

} // namespace

FSavegameManager::FSavegameManager()
{
	// The new-save line is a member, never allocated, so it is marked so the list does not delete
	// it.
	NewSaveNode.bNoDelete = true;
}

FSavegameManager::~FSavegameManager()
{
	UnloadSaveData();
	ClearSaveGames();
}

unsigned FSavegameManager::InsertSaveNode(FSaveGameNode *node)
{
	// Old saves, and any entry going into an empty list, are appended unsorted in the order they
	// arrive.
	if (saveList.Size() == 0 || node->bOldVersion)
		return saveList.Push(node);
	unsigned i = 0;
	for (; i < saveList.Size(); i++)
	{
		// The scan stops at the first old entry or the first title not before the new one,
		// ignoring case: inserting Beta into Alpha, Gamma, old gives index 1.
		if (saveList[i]->bOldVersion || node->SaveTitle.CompareNoCase(saveList[i]->SaveTitle) <= 0)
			break;
	}
	saveList.Insert(i, node);
	return i;
}

bool FSavegameManager::ReadSaveArchive(const FString &filepath)
{
	// False is returned only when the file will not open as an archive; ReadSaveStrings then tries
	// the old formats.
	std::unique_ptr<FResourceFile> resf(FResourceFile::OpenResourceFile(filepath.GetChars(), nullptr, true, true));
	if (resf == nullptr)
		return false;

	FSaveGameNode *node = nullptr;
	{
		FSerializer arc;
		if (!OpenSummary(arc, resf.get()))
			return true;  // an archive, but no savegame: skipped
		int version = 0;
		FString engine, iwad, title;
		Serialize(arc, "Save Version", version, nullptr);
		Serialize(arc, "Engine", engine, nullptr);
		Serialize(arc, "Game WAD", iwad, nullptr);
		Serialize(arc, "Title", title, nullptr);
		// A summary naming another engine or a newer save version is skipped by returning true, so
		// the old-format readers are not tried on it.
		if (engine.Compare("THYRREL") != 0 || version > SAVEVER)
			return true;

		bool oldVersion = true, missingWads = false;
		// Only current-version saves are checked: a Game WAD not matching, ignoring case, the name
		// of Wads file 1 skips the save, while a failed wad check only marks the entry.
		if (version == SAVEVER)
		{
			const char *basewad = Wads.GetWadName(1);
			if (basewad == nullptr || iwad.CompareNoCase(basewad) != 0)
				return true;
			missingWads = !G_CheckSaveGameWads(arc, false);
			oldVersion = false;
		}
		node = new FSaveGameNode;
		node->SaveTitle = title;
		node->bOldVersion = oldVersion;
		node->bMissingWads = missingWads;
	}
	node->Filename = filepath;
	InsertSaveNode(node);
	return true;
}

bool FSavegameManager::ReadOldSave(const FString &filepath, const char *filename)
{
	FILE *file = fopen(filepath.GetChars(), "rb");
	if (file == nullptr)
		return false;

	FString title;
	bool found = false;
	// A PNG-format save is listed only when it carries the version text; its title is the stored
	// Title text or else the file name, each capped at 24 bytes.
	if (PNGHandle *png = M_VerifyPNG(file))
	{
		char version[16];
		if (M_GetPNGText(png, "Quorvane Save Version", version, sizeof(version)))
		{
			char text[OldTitleSize + 1];
			if (M_GetPNGText(png, "Title", text, sizeof(text)))
				title = FixedTitle(text);
			else
				title = FixedTitle(filename);
			found = true;
		}
		M_FreePNG(png);
	}
	else
	{
		char head[OldSigField + OldTitleSize];
		// The file is rewound because the PNG check may already have read from it.
		fseek(file, 0, SEEK_SET);
		if (fread(head, 1, sizeof(head), file) == sizeof(head))
		{
			const size_t siglen = strlen(OldSaveSig);
			// Two layouts are recognised: the signature at the start with the title in the field
			// after its 16 bytes, or the title first with the signature right after its 24 bytes;
			// only the signature's characters are compared.
			if (memcmp(head, OldSaveSig, siglen) == 0)
			{
				title = FixedTitle(head + OldSigField);
				found = true;
			}
			else if (memcmp(head + OldTitleSize, OldSaveSig, siglen) == 0)
			{
				title = FixedTitle(head);
				found = true;
			}
		}
	}
	fclose(file);
	if (!found)
		return false;

	FSaveGameNode *node = new FSaveGameNode;
	node->SaveTitle = title;
	node->Filename = filepath;
	node->bOldVersion = true;
	InsertSaveNode(node);
	return true;
}

void FSavegameManager::ReadSaveStrings()
{
	if (saveList.Size() > 0)
		return;
	// The indices are reset because they referred to positions in the list that was emptied
	// before.
	lastSavedIndex = lastAccessedIndex = -1;
	quickSaveSlot = nullptr;

	const FString filter = G_BuildSaveName("*.qvs", -1);
	findstate_t c_file;
	void *filefirst = I_FindFirst(filter.GetChars(), &c_file);
	if (filefirst == I_FIND_NONE)
		return;
	do
	{
		if (I_FindAttr(&c_file) & FA_DIREC)
			continue;
		const char *name = I_FindName(&c_file);
		const FString filepath = G_BuildSaveName(name, -1);
		// Each file is tried as an archive first and in the old formats only if it will not open
		// as one.
		if (!ReadSaveArchive(filepath))
			ReadOldSave(filepath, name);
	} while (I_FindNext(filefirst, &c_file) == 0);
	I_FindClose(filefirst);
}

void FSavegameManager::InsertNewSaveNode()
{
	NewSaveNode.SaveTitle = GStrings("NEWSAVE");
	NewSaveNode.bNoDelete = true;
	saveList.Insert(0, &NewSaveNode);
}

bool FSavegameManager::RemoveNewSaveNode()
{
	if (saveList.Size() > 0 && saveList[0] == &NewSaveNode)
	{
		saveList.Delete(0);
		return true;
	}
	return false;
}

void FSavegameManager::BreakComment(const FString &text)
{
	if (SmallFont != nullptr)
		SaveComment = V_BreakLines(SmallFont, WindowSize, reinterpret_cast<const uint8_t *>(text.GetChars()));
}

int FSavegameManager::ExtractSaveData(int index)
{
	if (index == -1)
	{
		// With the new-save line on top, the default is the row after the last save:
		// lastSavedIndex 2 selects row 3, and -1 selects the new-save line at 0.
		if (saveList.Size() > 0 && saveList[0] == &NewSaveNode)
			index = lastSavedIndex + 1;
		else
			index = lastAccessedIndex < 0 ? 0 : lastAccessedIndex;
	}
	// Whatever was shown is dropped first, so an index outside the list or an entry without a
	// readable summary leaves no picture and no comment.
	UnloadSaveData();
	if (index < 0 || unsigned(index) >= saveList.Size())
		return index;
	FSaveGameNode *node = saveList[index];
	// The new-save line has no file name and old saves have no summary, so both show nothing.
	if (node->Filename.IsEmpty() || node->bOldVersion)
		return index;

	std::unique_ptr<FResourceFile> resf(
	    FResourceFile::OpenResourceFile(node->Filename.GetChars(), nullptr, true, true));
	if (resf == nullptr)
		return index;
	{
		FSerializer arc;
		if (!OpenSummary(arc, resf.get()))
			return index;
		FString time, comment;
		Serialize(arc, "Creation Time", time, nullptr);
		Serialize(arc, "Comment", comment, nullptr);
		FString text = time;
		// The blank line goes between time and comment only when there is a time.
		if (time.IsNotEmpty())
			text += "\n\n";
		text += comment;
		BreakComment(text);
	}

	FResourceLump *pic = resf->FindLump("savepic.png");
	if (pic == nullptr || pic->Size <= 0 || pic->Size > MaxPictureSize)
		return index;
	const char *bytes = pic->CacheLump();
	if (bytes == nullptr)
		return index;
	// The bytes are copied out of the lump cache so the cache can be released while the texture
	// keeps reading them.
	SavePicData.Resize(unsigned(pic->Size));
	memcpy(SavePicData.Data(), bytes, size_t(pic->Size));
	pic->ReleaseCache();

	currentSavePic = new MemoryReader(SavePicData.Data(), long(SavePicData.Size()));
	SavePicPNG = M_VerifyPNG(currentSavePic);
	if (SavePicPNG != nullptr)
		SavePic = PNGTexture_CreateFromFile(SavePicPNG, node->Filename);
	// A 1x1 picture stands for none.
	if (SavePic == nullptr || (SavePic->Width == 1 && SavePic->Height == 1))
	{
		delete SavePic;
		SavePic = nullptr;
		M_FreePNG(SavePicPNG);
		SavePicPNG = nullptr;
		delete currentSavePic;
		currentSavePic = nullptr;
		SavePicData.Clear();
	}
	return index;
}

void FSavegameManager::UnloadSaveData()
{
	delete SavePic;
	SavePic = nullptr;
	if (SaveComment != nullptr)
		V_FreeBrokenLines(SaveComment);
	SaveComment = nullptr;
	M_FreePNG(SavePicPNG);
	SavePicPNG = nullptr;
	delete currentSavePic;
	currentSavePic = nullptr;
	SavePicData.Clear();
}

void FSavegameManager::ClearSaveStuff()
{
	UnloadSaveData();
	if (quickSaveSlot == QuickSaveMarker())
		quickSaveSlot = nullptr;
}

bool FSavegameManager::DrawSavePic(int x, int y, int w, int h)
{
	if (SavePic == nullptr || screen == nullptr)
		return false;
	screen->DrawTexture(SavePic, x, y, {{DTA_DestWidth, w}, {DTA_DestHeight, h}, {DTA_Masked, false}});
	return true;
}

void FSavegameManager::DrawSaveComment(FFont *font, int cr, int x, int y, int scalefactor)
{
	if (SaveComment == nullptr || font == nullptr || screen == nullptr)
		return;
	const int savedx = CleanXfac, savedy = CleanYfac;
	CleanXfac = CleanYfac = scalefactor;
	// At most six lines are drawn; a line of negative width ends the list early.
	for (int i = 0; i < 6 && SaveComment[i].Width >= 0; i++)
	{
		screen->DrawText(font, cr, x, y + font->GetHeight() * i * scalefactor, SaveComment[i].Text.GetChars(),
		    {{DTA_CleanNoMove, true}});
	}
	CleanXfac = savedx;
	CleanYfac = savedy;
}

void FSavegameManager::SetFileInfo(int index)
{
	FSaveGameNode *node = saveList[index];
	if (node->Filename.IsEmpty())
		return;
	char text[512];
	snprintf(text, sizeof(text), "File on disk:\n%s", node->Filename.GetChars());
	if (SaveComment != nullptr)
		V_FreeBrokenLines(SaveComment);
	SaveComment = nullptr;
	BreakComment(text);
}

void FSavegameManager::LoadSavegame(int index)
{
	FSaveGameNode *node = saveList[index];
	G_LoadGame(node->Filename.GetChars(), true);
	// When the menus armed the quick-save marker, the loaded entry becomes the quick-save slot.
	if (quickSaveSlot == QuickSaveMarker())
		quickSaveSlot = node;
	M_ClearMenus();
	V_SetBorderNeedRefresh();
	lastAccessedIndex = index;
}

void FSavegameManager::DoSave(int index, const char *description)
{
	// Any index but 0 overwrites that entry's file; index 0 is the new-save line and writes a new
	// file.
	if (index != 0)
	{
		G_SaveGame(saveList[index]->Filename.GetChars(), description);
	}
	else
	{
		// The first free number, by whether a file of that name can be read.
		FString filename;
		for (int i = 0;; i++)
		{
			filename = G_BuildSaveName("save", i);
			FILE *test = fopen(filename.GetChars(), "rb");
			if (test == nullptr)
				break;
			fclose(test);
		}
		G_SaveGame(filename.GetChars(), description);
	}
	M_ClearMenus();
	V_SetBorderNeedRefresh();
}

int FSavegameManager::RemoveSaveSlot(int index)
{
	// With the new-save line on top the index is shifted down by one for the comparisons below,
	// and index 0, the new-save line, is returned unchanged.
	const int listindex = saveList.Size() > 0 && saveList[0] == &NewSaveNode ? index - 1 : index;
	if (listindex < 0)
		return index;

	FSaveGameNode *node = saveList[index];
	remove(node->Filename.GetChars());
	UnloadSaveData();
	if (node == quickSaveSlot)
		quickSaveSlot = nullptr;
	if (!node->bNoDelete)
		delete node;

	// An index at the removed entry is cleared and one past it moves down: with listindex 2, a
	// saved index 4 becomes 3.
	for (int *slot : {&lastSavedIndex, &lastAccessedIndex})
	{
		if (*slot == listindex)
			*slot = -1;
		else if (*slot > listindex)
			(*slot)--;
	}
	saveList.Delete(unsigned(index));
	// Removing the last row moves the selection up one, and the new selection's picture and
	// comment are loaded.
	if (unsigned(index) >= saveList.Size())
		index--;
	ExtractSaveData(index);
	return index;
}

void FSavegameManager::NotifyNewSave(const FString &file, const FString &title, bool okForQuicksave)
{
	if (file.IsEmpty())
		return;
	// The folder is read first if the list is empty, so the new file may already be listed and is
	// then only updated.
	ReadSaveStrings();

	for (unsigned i = 0; i < saveList.Size(); i++)
	{
		FSaveGameNode *node = saveList[i];
		if (node->Filename.Compare(file) == 0)
		{
			node->SaveTitle = title;
			node->bOldVersion = false;
			node->bMissingWads = false;
			if (okForQuicksave)
			{
				if (quickSaveSlot == nullptr || quickSaveSlot == QuickSaveMarker())
					quickSaveSlot = node;
				lastAccessedIndex = lastSavedIndex = int(i);
			}
			return;
		}
	}

	FSaveGameNode *node = new FSaveGameNode;
	node->SaveTitle = title;
	node->Filename = file;
	const int index = int(InsertSaveNode(node));
	if (okForQuicksave)
	{
		if (quickSaveSlot == nullptr || quickSaveSlot == QuickSaveMarker())
			quickSaveSlot = node;
		lastAccessedIndex = lastSavedIndex = index;
	}
	else
	{
		// A save not fit for quick-save still moves both indices on by one rather than pointing
		// them at the new entry.
		lastAccessedIndex = lastSavedIndex = lastSavedIndex + 1;
	}
}

void FSavegameManager::ClearSaveGames()
{
	for (FSaveGameNode *node : saveList)
	{
		// The quick-save commands would read the entry after it is gone.
		if (node == quickSaveSlot)
			quickSaveSlot = nullptr;
		if (!node->bNoDelete)
			delete node;
	}
	saveList.Clear();
}
