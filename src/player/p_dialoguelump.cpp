// Dialogue lumps: which lumps a map's dialogues come from, and the binary
// form of fixed-size page records. Text lumps go to the UCDF reader.

#include <cstdio>
#include <cstring>
#include <memory>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/files.h"
#include "maploader/mapdata.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"

namespace
{

// Record layouts of the binary format: 32-bit little-endian integers and
// zero-padded byte strings at fixed offsets. The teaser edition's records
// lack the item checks and the backdrop and name the voice by number.
constexpr int DialogueFullRecordSize = 1516;
constexpr int DialogueTeaserRecordSize = 1488;
constexpr int DialogueSlotSize = 228;
constexpr int DialogueSlotCount = 5;
constexpr int DialogueFullSlotsAt = 376;
constexpr int DialogueTeaserSlotsAt = 348;

int32_t DialogueLong(const uint8_t *at)
{
	return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

// A text field ends at its first zero byte or at the field's end.
FString DialogueText(const uint8_t *at, size_t width)
{
	const char *text = reinterpret_cast<const char *>(at);
	return FString(text, strnlen(text, width));
}

PClassActor *DialogueInventoryType(int convid)
{
	PClassActor *cls = GetCalvurType(convid);
	return cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(AInventory)) ? cls : nullptr;
}

void DialogueReadSlot(FCalvurDialogueNode *node, const uint8_t *slot)
{
	FString text = DialogueText(slot + 28, 32);
	const int link = DialogueLong(slot + 140);
	if (text.IsEmpty() && link == 0)
		return;

	auto *reply = new FCalvurDialogueReply;
	node->AppendReply(reply);
	reply->GiveType = GetCalvurType(DialogueLong(slot));
	for (int i = 0; i < 3; i++)
		reply->CostItems.Push({DialogueInventoryType(DialogueLong(slot + 4 + 4 * i)), DialogueLong(slot + 16 + 4 * i)});
	reply->PrintAmount = reply->CostItems[0].Amount;
	reply->NeedsGold = reply->PrintAmount > 0;
	reply->Reply = text;
	reply->QuickYes = DialogueText(slot + 60, 80);
	if (reply->QuickYes.Compare("_") == 0)
		reply->QuickYes = "";
	if (reply->CostItems[0].Item != nullptr)
		reply->QuickNo = DialogueText(slot + 148, 80);
	reply->NextNode = link;
	reply->LogNumber = int(uint32_t(DialogueLong(slot + 144)));
}

// Appends the page of one record. The first page of each run of records
// with one speaker becomes that speaker's first page.
void DialogueReadRecord(const uint8_t *record, bool teaser, int &prevspeaker)
{
	auto *node = new FCalvurDialogueNode;
	node->ThisNodeNum = int(CalvurDialogues.Push(node));

	const int speaker = DialogueLong(record);
	node->SpeakerType = GetCalvurType(speaker);
	if (speaker >= 0 && speaker != prevspeaker)
	{
		if (node->SpeakerType != nullptr)
			DialogueClassRoots.Insert(node->SpeakerType->TypeIdent, node->ThisNodeNum);
		DialogueIdRoots.Insert(speaker, node->ThisNodeNum);
		prevspeaker = speaker;
	}
	node->DropType = GetCalvurType(DialogueLong(record + 4));

	// Room for "svox/voc" and any 32-bit number.
	char soundname[24];
	const uint8_t *slots;
	if (!teaser)
	{
		node->SpeakerName = DialogueText(record + 24, 16);
		snprintf(soundname, sizeof(soundname), "svox/%s", DialogueText(record + 40, 8).GetChars());
		node->SpeakerVoice = S_FindSound(soundname);
		node->Backdrop = DialogueText(record + 48, 8);
		node->Dialogue = DialogueText(record + 56, 320);
		for (int i = 0; i < 3; i++)
			node->PageItemChecks.Push({DialogueInventoryType(DialogueLong(record + 8 + 4 * i)), -1});
		node->ItemCheckNode = DialogueLong(record + 20);
		slots = record + DialogueFullSlotsAt;
	}
	else
	{
		node->SpeakerName = DialogueText(record + 12, 16);
		const auto voice = uint32_t(DialogueLong(record + 8));
		if (voice != 0)
		{
			snprintf(soundname, sizeof(soundname), "svox/voc%u", voice);
			node->SpeakerVoice = S_FindSound(soundname);
		}
		node->Dialogue = DialogueText(record + 28, 320);
		for (int i = 0; i < 3; i++)
			node->PageItemChecks.Push({nullptr, -1});
		slots = record + DialogueTeaserSlotsAt;
	}
	for (int i = 0; i < DialogueSlotCount; i++)
		DialogueReadSlot(node, slots + i * DialogueSlotSize);
}

bool DialogueFormatError(int lumpnum)
{
	DPrintf(1, "Incorrect data format for conversation script in %s.\n", DialogueLumpName(lumpnum));
	return false;
}

// The lump of that name, by full name first, or -1.
int DialogueLumpNum(const char *name)
{
	return Wads.CheckNumForFullName(name, true);
}

} // namespace

const char *DialogueLumpName(int lumpnum)
{
	const char *name = Wads.GetLumpFullName(lumpnum);
	return name != nullptr ? name : "DIALOGUE";
}

bool LoadScriptFile(int lumpnum, FileReader *lump, int size, bool include, int format)
{
	// Bytes a short lump lacks count as zero: it is binary and fails the
	// size test below.
	uint8_t id[4] = {};
	const long start = lump->Tell();
	lump->Read(id, sizeof(id));
	lump->Seek(start, SEEK_SET);

	if (id[0] != 0 && id[1] != 0 && id[2] != 0 && id[3] != 0)
	{
		if (format == DIALOGUE_Binary)
			return DialogueFormatError(lumpnum);
		// The text reader reports its own problems; the lump counts as read.
		P_ParseUCDF(lumpnum, lump, size);
		return true;
	}

	if (format == DIALOGUE_Text)
		return DialogueFormatError(lumpnum);
	// The shared dialogues always come before a map's own.
	if (!include)
		LoadScriptFile("SCRIPT00", true, DIALOGUE_Binary);

	const bool teaser = (gameinfo.flags & GI_TEASER) != 0;
	const int recordsize = teaser ? DialogueTeaserRecordSize : DialogueFullRecordSize;
	if (size < 0 || size % recordsize != 0)
		return DialogueFormatError(lumpnum);

	uint8_t record[DialogueFullRecordSize];
	int prevspeaker = 0;
	for (int i = size / recordsize; i > 0; i--)
	{
		if (lump->Read(record, recordsize) != recordsize)
			return DialogueFormatError(lumpnum);
		DialogueReadRecord(record, teaser, prevspeaker);
	}
	return true;
}

bool LoadScriptFile(const char *name, bool include, int format)
{
	const int lumpnum = DialogueLumpNum(name);
	if (lumpnum < 0)
		return false;
	std::unique_ptr<FileReader> lump(Wads.ReopenLumpNum(lumpnum));
	return LoadScriptFile(lumpnum, lump.get(), Wads.LumpLength(lumpnum), include, format);
}

void P_LoadCalvurConversations(MapData *map, const char *mapname)
{
	P_FreeCalvurConversations();

	if (map != nullptr && map->Size(ML_DIALOGUE) > 0)
	{
		map->Seek(ML_DIALOGUE);
		LoadScriptFile(map->lumps[ML_DIALOGUE].LumpNum, map->Reader(ML_DIALOGUE), int(map->Size(ML_DIALOGUE)), false,
		    DIALOGUE_AnyFormat);
		return;
	}
	if (mapname == nullptr || strncasecmp(mapname, "MAP", 3) != 0)
		return;

	// The two characters after "MAP", as the lump names have room for.
	char lumpname[9];
	snprintf(lumpname, sizeof(lumpname), "DIALOG%.2s", mapname + 3);
	if (LoadScriptFile(lumpname, false, DIALOGUE_Text))
		return;
	snprintf(lumpname, sizeof(lumpname), "SCRIPT%.2s", mapname + 3);
	if (LoadScriptFile(lumpname, false, DIALOGUE_Binary))
		return;
	if (gameinfo.dialogue.IsNotEmpty() && LoadScriptFile(gameinfo.dialogue.GetChars(), false, DIALOGUE_AnyFormat))
		return;
	LoadScriptFile("SCRIPT00", false, DIALOGUE_Binary);
}
