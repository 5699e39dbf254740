// Decal translations: colour ramps from a start to an end colour, as
// palette remaps of 256 bytes each.

#include <cstdint>

#include "combat/decallib.h"
#include "console/c_console.h"
#include "core/colormatcher.h"

TArray<uint8_t> DecalTranslationTable;

namespace
{

// 256 translations fill the table; their indices are 16-bit.
constexpr unsigned kMaxDecalTranslationBytes = 256 * 256;

// One channel's ramp in fixed point, the channel value in the top 8 bits.
// A rising ramp keeps the unsigned 32-bit steps that the table was always
// built with; a falling one steps down, where the unsigned difference would
// wrap and climb instead.
struct DecalRampChannel
{
	DecalRampChannel(unsigned start, unsigned end)
	{
		if (end >= start)
		{
			Rising = true;
			Value = start << 24;
			Step = ((end - start) << 24) / 255;
		}
		else
		{
			FallValue = int64_t(start) << 24;
			FallStep = ((int64_t(end) - int64_t(start)) * (int64_t(1) << 24)) / 255;
		}
	}

	int Current() const { return Rising ? int(Value >> 24) : int((FallValue >> 24) & 255); }

	void Advance()
	{
		if (Rising)
			Value += Step;
		else
			FallValue += FallStep;
	}

	bool Rising = false;
	uint32_t Value = 0, Step = 0;
	int64_t FallValue = 0, FallStep = 0;
};

} // namespace

FDecalLib::FTranslation::FTranslation(uint32_t start, uint32_t end) : StartColor(start), EndColor(end)
{
	if (DecalTranslationTable.Size() >= kMaxDecalTranslationBytes)
	{
		Printf("Too many decal translations defined\n");
		Index = 0;
		return;
	}
	const unsigned at = DecalTranslationTable.Size();
	Index = uint16_t(at / 256);
	DecalTranslationTable.Resize(at + 256);
	uint8_t *table = &DecalTranslationTable[at];

	DecalRampChannel red((start >> 16) & 255, (end >> 16) & 255);
	DecalRampChannel green((start >> 8) & 255, (end >> 8) & 255);
	DecalRampChannel blue(start & 255, end & 255);
	for (int i = 1; i < 256; i++)
	{
		table[i] = uint8_t(ColorMatcher.Pick(red.Current(), green.Current(), blue.Current()));
		red.Advance();
		green.Advance();
		blue.Advance();
	}
	table[0] = table[1];
}

FDecalLib::FTranslation *FDecalLib::FTranslation::LocateTranslation(uint32_t start, uint32_t end)
{
	for (FTranslation *node = this; node != nullptr; node = node->Next)
	{
		if (node->StartColor == start && node->EndColor == end)
			return node;
	}
	return nullptr;
}

uint32_t FDecalLib::GenerateTranslation(uint32_t start, uint32_t end)
{
	FTranslation *found = Translations != nullptr ? Translations->LocateTranslation(start, end) : nullptr;
	if (found == nullptr)
	{
		found = new FTranslation(start, end); // the library's list owns it
		found->Next = Translations;
		Translations = found;
	}
	return found->Index;
}
