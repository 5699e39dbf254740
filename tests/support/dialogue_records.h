#pragma once
// Binary dialogue lumps from plain records: the full layout of 1,516 bytes
// or the teaser layout of 1,488, five reply slots of 228 bytes each. Texts
// longer than their field are cut, so a text can fill its field without a
// terminating zero.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/archive_builder.h"

struct DialogueSlotDesc
{
	int32_t Give = 0;
	std::array<int32_t, 3> Costs = {};
	std::array<int32_t, 3> Amounts = {};
	std::string Reply;
	std::string Yes;
	int32_t Link = 0;
	uint32_t Log = 0;
	std::string No;
};

struct DialogueRecordDesc
{
	int32_t Speaker = 0;
	int32_t Drop = 0;
	// Full layout only.
	std::array<int32_t, 3> Items = {};
	int32_t Link = 0;
	std::string Voice;
	std::string Backdrop;
	// Teaser layout only.
	uint32_t VoiceNumber = 0;
	std::string Name;
	std::string Text;
	std::array<DialogueSlotDesc, 5> Slots = {};
};

constexpr size_t DialogueFullSize = 1516;
constexpr size_t DialogueTeaserSize = 1488;

Bytes DialogueLump(const std::vector<DialogueRecordDesc> &records, bool teaser = false);
