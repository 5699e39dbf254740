// Decoding event buffer words.

#include "support/midi_event_list.h"

std::vector<FMidiEvent> DecodeEvents(const uint32_t *begin, const uint32_t *end)
{
	std::vector<FMidiEvent> events;
	for (const uint32_t *p = begin; p < end;)
	{
		FMidiEvent event{p[0], p[2], {}};
		uint32_t words = 3;
		if (MEVT_EVENTTYPE(p[2]) & 0x80)
		{
			const uint32_t length = MEVT_EVENTPARM(p[2]);
			const uint8_t *bytes = reinterpret_cast<const uint8_t *>(p + 3);
			event.Long.assign(bytes, bytes + length);
			words += (length + 3) / 4;
		}
		events.push_back(event);
		p += words;
	}
	return events;
}

std::vector<FMidiEvent> ShortMessages(const std::vector<FMidiEvent> &events)
{
	std::vector<FMidiEvent> shorts;
	uint32_t time = 0;
	for (const FMidiEvent &event : events)
	{
		time += event.Delta;
		if (MEVT_EVENTTYPE(event.Word) == MEV_SHORTMSG)
		{
			shorts.push_back({time, event.Word, {}});
			time = 0;
		}
	}
	return shorts;
}
