// The music selection does not keep songs yet: a change of the MIDI device
// has nothing to restart, and is noted.

#include "core/calltrace.h"
#include "sound/s_soundcore.h"

void S_MIDIDeviceChanged()
{
	CallTrace.Note("S_MIDIDeviceChanged");
}
