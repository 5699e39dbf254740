/*
 * Lays each record out at r times the record size in a zero-filled buffer: little-endian header
 * fields, then the record's text, then five reply slots of 228 bytes each. The full layout starts
 * the slots at byte 376 and the teaser layout at 348, so 376 + 5 × 228 = 1516 and 348 + 5 × 228 =
 * 1488.
 */
#include "support/dialogue_records.h"

#include <algorithm>

namespace
{

void PutDialogueText(Bytes &bytes, size_t at, size_t width, const std::string &text)
{
	// Copies at most width bytes. The buffer starts zeroed, so a shorter text is followed by
	// zeros, while a text of width bytes or more has no terminating zero.
	std::copy_n(text.begin(), std::min(width, text.size()), bytes.begin() + long(at));
}

void PutDialogueSlot(Bytes &bytes, size_t at, const DialogueSlotDesc &slot)
{
	// Slot fields sit at these offsets: the give value at 0, costs at 4 to 15, amounts at 16 to
	// 27, then the texts. The last text ends at 148 + 80 = 228, the slot size.
	PutLittle32(bytes, at, uint32_t(slot.Give));
	for (size_t i = 0; i < 3; i++)
	{
		PutLittle32(bytes, at + 4 + 4 * i, uint32_t(slot.Costs[i]));
		PutLittle32(bytes, at + 16 + 4 * i, uint32_t(slot.Amounts[i]));
	}
	PutDialogueText(bytes, at + 28, 32, slot.Reply);
	PutDialogueText(bytes, at + 60, 80, slot.Yes);
	PutLittle32(bytes, at + 140, uint32_t(slot.Link));
	PutLittle32(bytes, at + 144, slot.Log);
	PutDialogueText(bytes, at + 148, 80, slot.No);
}

} // namespace

Bytes DialogueLump(const std::vector<DialogueRecordDesc> &records, bool teaser)
{
	const size_t size = teaser ? DialogueTeaserSize : DialogueFullSize;
	Bytes bytes(records.size() * size, 0);
	for (size_t r = 0; r < records.size(); r++)
	{
		const DialogueRecordDesc &rec = records[r];
		const size_t at = r * size;
		PutLittle32(bytes, at, uint32_t(rec.Speaker));
		PutLittle32(bytes, at + 4, uint32_t(rec.Drop));
		size_t slots;
		if (!teaser)
		{
			for (size_t i = 0; i < 3; i++)
				PutLittle32(bytes, at + 8 + 4 * i, uint32_t(rec.Items[i]));
			PutLittle32(bytes, at + 20, uint32_t(rec.Link));
			PutDialogueText(bytes, at + 24, 16, rec.Name);
			PutDialogueText(bytes, at + 40, 8, rec.Voice);
			PutDialogueText(bytes, at + 48, 8, rec.Backdrop);
			PutDialogueText(bytes, at + 56, 320, rec.Text);
			// The 320-byte text ends at 56 + 320 = 376, where the slots begin.
			slots = at + 376;
		}
		else
		{
			// The teaser keeps a voice number here, where the full layout has items, link, voice
			// and backdrop.
			PutLittle32(bytes, at + 8, rec.VoiceNumber);
			PutDialogueText(bytes, at + 12, 16, rec.Name);
			PutDialogueText(bytes, at + 28, 320, rec.Text);
			slots = at + 348;
		}
		for (size_t i = 0; i < 5; i++)
			PutDialogueSlot(bytes, slots + 228 * i, rec.Slots[i]);
	}
	return bytes;
}
