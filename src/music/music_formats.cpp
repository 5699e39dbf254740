// Format detection. It never prints: every failure is a null song, and the
// reader is consumed whatever happens.

#include "music/music_formats.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/files.h"
#include "music/cd_song.h"
#include "music/gme_song.h"
#include "music/hmi_song.h"
#include "music/midi_song.h"
#include "music/module_song.h"
#include "music/mus_song.h"
#include "music/music_gzip.h"
#include "music/opl_song.h"
#include "music/stream_song.h"
#include "music/xmi_song.h"
#include "sound/s_musictables.h"

EXTERN_CVAR(Int, snd_mididevice)

namespace
{
enum class EMidiKind
{
	None,
	MUS,
	MIDI,
	HMI,
	XMI,
};

// Files this short that match nothing are refused rather than handed to
// the back end.
constexpr long StreamMinLength = 1024;

bool Is(const uint8_t *at, const char *text)
{
	return memcmp(at, text, strlen(text)) == 0;
}

long LengthFrom(FileReader &reader, long start)
{
	return reader.GetWindowLength() - start;
}

EMidiKind DetectMidiKind(const uint8_t *id)
{
	if (MUSHeaderSearch(id, 32) >= 0)
		return EMidiKind::MUS;
	if (Is(id, "HMI-") && Is(id + 4, "MIDI") && Is(id + 8, "SONG"))
		return EMidiKind::HMI;
	if (Is(id, "HMIM") && Is(id + 4, "IDIP"))
		return EMidiKind::HMI;
	if (Is(id, "FORM") && (Is(id + 8, "XDIR") || Is(id + 8, "XMID")))
		return EMidiKind::XMI;
	if (Is(id, "CAT ") && Is(id + 8, "XMID"))
		return EMidiKind::XMI;
	if (Is(id, "MThd"))
		return EMidiKind::MIDI;
	return EMidiKind::None;
}

bool IsRawOPL(const uint8_t *id)
{
	return (Is(id, "RAWA") && Is(id + 4, "DATA")) || (Is(id, "DBRA") && Is(id + 4, "WOPL")) || (Is(id, "ADLI") && id[4] == 'B');
}

MusInfo *MakeMidiSong(EMidiKind kind, FileReader &reader, EMidiDevice device, const char *args)
{
	switch (kind)
	{
	case EMidiKind::MUS:
		return new MUSSong2(reader, device, args);
	case EMidiKind::MIDI:
		return new MIDISong2(reader, device, args);
	case EMidiKind::HMI:
		return new HMISong(reader, device, args);
	case EMidiKind::XMI:
		return new XMISong(reader, device, args);
	case EMidiKind::None:
		break;
	}
	return nullptr;
}

// A song its device cannot play is tried once more on the sound system's.
MusInfo *OpenMidiSong(EMidiKind kind, FileReader &reader, long start, MidiDeviceSetting *setting)
{
	EMidiDevice device = MIDIDEV_DEFAULT;
	const char *args = "";
	if (setting != nullptr)
	{
		device = setting->Device == MIDIDEV_STANDARD ? MIDIDEV_SNDSYS : EMidiDevice(setting->Device);
		args = setting->Args.GetChars();
	}
	MusInfo *song = MakeMidiSong(kind, reader, device, args);
	if (song->IsValid())
		return song;
	delete song;
	if (device == MIDIDEV_SNDSYS || snd_mididevice >= 0)
		return nullptr;
	if (reader.Seek(start, SEEK_SET) != 0)
		return nullptr;
	song = MakeMidiSong(kind, reader, MIDIDEV_SNDSYS, args);
	if (song->IsValid())
		return song;
	delete song;
	return nullptr;
}

// Reads the first 32 bytes and stands at the start again.
bool ReadId(FileReader &reader, uint8_t *id)
{
	if (reader.Read(id, 32) != 32)
		return false;
	return reader.Seek(-32, SEEK_CUR) == 0;
}

// The packed file is read whole and the unpacked data takes its reader's
// place; null when anything about it is wrong.
FileReader *Unpack(FileReader &reader)
{
	const long length = LengthFrom(reader, reader.Tell());
	if (length <= 0)
		return nullptr;
	std::vector<uint8_t> packed(static_cast<size_t>(length));
	if (reader.Read(packed.data(), length) != length)
		return nullptr;
	return UnpackGzipMusic(packed.data(), length);
}
} // namespace

MusInfo *I_RegisterSong(FileReader *given, MidiDeviceSetting *setting)
{
	std::unique_ptr<FileReader> reader(given);
	if (nomusic || reader == nullptr)
		return nullptr;

	uint8_t id[32];
	if (!ReadId(*reader, id))
		return nullptr;

	if (id[0] == 0x1F && id[1] == 0x8B && id[2] == 0x08)
	{
		reader.reset(Unpack(*reader));
		if (reader == nullptr || !ReadId(*reader, id))
			return nullptr;
	}

	const long start = reader->Tell();
	MusInfo *song = nullptr;
	const EMidiKind kind = DetectMidiKind(id);
	if (kind != EMidiKind::None)
	{
		song = OpenMidiSong(kind, *reader, start, setting);
	}
	else if (IsRawOPL(id))
	{
		song = new OPLMUSSong(*reader, setting != nullptr ? setting->Args.GetChars() : "");
	}
	else
	{
		const uint32_t header = uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24;
		const char *fmt = GME_CheckFormat(header);
		if (fmt != nullptr && *fmt != 0)
			song = GME_OpenSong(*reader, fmt);
		else
			song = MOD_OpenSong(*reader);
	}

	if (song == nullptr)
	{
		if (reader->Seek(start, SEEK_SET) != 0)
			return nullptr;
		bool shortcut = false;
		if (Is(id, "RIFF"))
		{
			uint8_t type[4];
			if (reader->Seek(8, SEEK_CUR) != 0 || reader->Read(type, 4) != 4)
				return nullptr;
			if (reader->Seek(-12, SEEK_CUR) != 0)
				return nullptr;
			shortcut = Is(type, "CDDA");
		}
		// Any other file in a RIFF container (wave music) is the back
		// end's to decode, like every other long file.
		if (shortcut)
			song = new CDDAFile(*reader);
		else if (LengthFrom(*reader, start) >= StreamMinLength || Is(id, "MThd"))
			song = new StreamSong(reader.release());
	}

	if (song != nullptr && !song->IsValid())
	{
		delete song;
		song = nullptr;
	}
	return song;
}

MusInfo *I_RegisterCDSong(int track, int id)
{
	auto *song = new CDSong(track, id);
	if (!song->IsValid())
	{
		delete song;
		return nullptr;
	}
	return song;
}

MusInfo *I_RegisterURLSong(const char *url)
{
	auto *song = new StreamSong(url);
	if (!song->IsValid())
	{
		delete song;
		return nullptr;
	}
	return song;
}
