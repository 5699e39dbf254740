/*
 * Plays a fixed list of scripted events through MIDIStreamer's reader hooks. MakeEvents turns
 * events from Position onward into the streamer's three-word records (more for long messages)
 * until the buffer, the list or the time limit runs out, and DoRestart rewinds. Loop events jump
 * back to LoopTo, with a pass count kept per event in LoopsLeft. The dump constructor copies the
 * events and subsong state but starts at the first event with fresh loop counts.
 */
#include "support/script_midi_song.h"

#include <algorithm>
#include <cstring>

// LoopsLeft is sized from Events, which is declared before it and so already holds the moved list;
// -1 marks every loop as not yet reached.
ScriptMIDISong::ScriptMIDISong(std::vector<FScriptMIDIEvent> events, int division, int startTempo, EMidiDevice type)
	: MIDIStreamer(type, ""), Events(std::move(events)), LoopsLeft(Events.size(), -1)
{
	Division = division;
	StartTempo = startTempo;
	Tempo = startTempo;
}

ScriptMIDISong::ScriptMIDISong(const ScriptMIDISong *original, const char *filename, EMidiDevice type)
	: MIDIStreamer(filename, type), Events(original->Events), LoopsLeft(Events.size(), -1)
{
	Division = original->Division;
	StartTempo = original->StartTempo;
	Tempo = original->StartTempo;
	Subsongs = original->Subsongs;
	CurrentSubsong = original->CurrentSubsong;
}

MusInfo *ScriptMIDISong::GetOPLDumper(const char *filename)
{
	return new ScriptMIDISong(this, filename, MIDIDEV_OPL);
}

MusInfo *ScriptMIDISong::GetWaveDumper(const char *filename, int)
{
	return new ScriptMIDISong(this, filename, MIDIDEV_GUS);
}

// Every channel's level and setup velocity start at 100, which SetupVelocityNote events then
// carry; InitialSetups counts the calls.
void ScriptMIDISong::DoInitialSetup()
{
	InitialSetups++;
	for (int c = 0; c < 16; c++)
	{
		ChannelLevels[c] = 100;
		SetupVelocity[c] = 100;
	}
}

void ScriptMIDISong::DoRestart()
{
	Position = 0;
	PendingDelay = 0;
	// Loops are reset so that each one counts its passes anew after a restart.
	std::fill(LoopsLeft.begin(), LoopsLeft.end(), -1);
}

bool ScriptMIDISong::CheckDone()
{
	return Position >= Events.size();
}

bool ScriptMIDISong::SetMIDISubsong(int subsong)
{
	// Subsong 0 is always accepted; a refused subsong leaves CurrentSubsong unchanged.
	if (subsong != 0 && std::find(Subsongs.begin(), Subsongs.end(), subsong) == Subsongs.end())
		return false;
	CurrentSubsong = subsong;
	return true;
}

uint32_t *ScriptMIDISong::MakeEvents(uint32_t *events, uint32_t *max_event_p, uint32_t max_time)
{
	// The time limit in ticks, worked out wide.
	const int64_t maxTicks = Tempo > 0 ? int64_t(max_time) * Division / Tempo : INT64_MAX;
	int64_t ticks = 0;

	// The limit is checked before each event, so the event that carries ticks past it is still
	// written: with a limit of 192 and deltas of 100, two events are written.
	while (events < max_event_p && Position < Events.size() && ticks <= maxTicks)
	{
		const FScriptMIDIEvent &event = Events[Position];
		if (event.Kind == FScriptMIDIEvent::Loop)
		{
			// Loop events write nothing and add no ticks. A clamped count of 0 jumps back forever;
			// with a clamped count of 3, the first two arrivals jump back (3 to 2, 2 to 1) and the
			// third goes on, resetting the count to -1 for the next time the loop is reached.
			int &left = LoopsLeft[Position];
			if (left < 0)
				left = ClampLoopCount(event.LoopCount);
			if (left == 0)
			{
				Position = event.LoopTo;
				continue;
			}
			if (--left > 0)
			{
				Position = event.LoopTo;
				continue;
			}
			left = -1;
			Position++;
			continue;
		}

		uint32_t word = 0;
		// Every record starts with the delta, a zero stream id and the event word; a long message
		// adds its bytes rounded up to whole words, so 5 bytes make 5 words in all.
		uint32_t words = 3;
		switch (event.Kind)
		{
		case FScriptMIDIEvent::Short:
			word = uint32_t(MEV_SHORTMSG) << 24 | event.Data;
			break;
		case FScriptMIDIEvent::Tempo:
			word = uint32_t(MEV_TEMPO) << 24 | event.Data;
			break;
		case FScriptMIDIEvent::Nop:
			word = uint32_t(MEV_NOP) << 24;
			break;
		case FScriptMIDIEvent::Long:
			word = uint32_t(MEV_LONGMSG) << 24 | uint32_t(event.Bytes.size());
			words += uint32_t(event.Bytes.size() + 3) / 4;
			break;
		case FScriptMIDIEvent::SetupVelocityNote:
			// The channel's setup velocity goes into bits 16 to 23, and the channel is taken from
			// the status's low nibble.
			word = uint32_t(MEV_SHORTMSG) << 24 | event.Data | uint32_t(SetupVelocity[event.Data & 15]) << 16;
			break;
		case FScriptMIDIEvent::Volume:
		{
			const int channel = event.Data & 15;
			const int value = VolumeControllerChange(channel, (event.Data >> 8) & 127);
			// A controller 7 (volume) change on the channel, with status 0xB0 plus the channel.
			word = uint32_t(MEV_SHORTMSG) << 24 | uint32_t(value) << 16 | 7 << 8 | (0xB0 + channel);
			break;
		}
		case FScriptMIDIEvent::Loop:
			break;
		}
		// A long message that does not fit before the limit waits for the
		// next buffer.
		if (event.Kind == FScriptMIDIEvent::Long && events + words > max_event_p)
			break;

		events[0] = event.Delta + PendingDelay;
		events[1] = 0;
		events[2] = word;
		if (event.Kind == FScriptMIDIEvent::Long)
		{
			// The last word's padding is zeroed before the bytes are copied over it.
			memset(&events[3], 0, (words - 3) * 4);
			memcpy(&events[3], event.Bytes.data(), event.Bytes.size());
		}
		else if (event.Kind == FScriptMIDIEvent::Tempo)
		{
			// The new tempo takes effect on the limit only from the next call, since maxTicks was
			// worked out on entry.
			Tempo = int(event.Data);
		}
		PendingDelay = 0;
		ticks += event.Delta;
		events += words;
		Position++;
	}
	// One past the last word written; the same pointer that was passed in when nothing was
	// written.
	return events;
}
