// The SNDINFO reader: the text definitions of the logical sounds, the
// player sounds, the ambient sounds and the music settings, with the RFF
// sound descriptors and the voices that become sounds without any text.

#include "sound/s_sound.h"

#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "core/numconv.h"
#include "core/standinlog.h"
#include "core/sc_man.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_ambient.h"
#include "sound/s_musictables.h"
#include "sound/s_playersounds.h"
#include "sound/s_sndinfo.h"
#include "video/gi.h"
#include "video/mediaimports.h"

namespace
{

enum ESndInfoKeyword
{
	SI_Ambient,
	SI_Random,
	SI_PlayerSound,
	SI_PlayerSoundDup,
	SI_PlayerCompat,
	SI_PlayerAlias,
	SI_Alias,
	SI_Limit,
	SI_Singular,
	SI_PitchShift,
	SI_PitchShiftRange,
	SI_Map,
	SI_Registered,
	SI_ArchivePath,
	SI_MusicVolume,
	SI_MidiDevice,
	SI_IfYelk,
	SI_IfValtrin,
	SI_IfOrsek,
	SI_IfCalvur,
	SI_Rolloff,
	SI_Volume,
	SI_MusicAlias,
	SI_EdFOverride,
	SI_Attenuation,
};

const char *const SndInfoKeywords[] = {
	"$ambient",
	"$random",
	"$playersound",
	"$playersounddup",
	"$playercompat",
	"$playeralias",
	"$alias",
	"$limit",
	"$singular",
	"$pitchshift",
	"$pitchshiftrange",
	"$map",
	"$registered",
	"$archivepath",
	"$musicvolume",
	"$mididevice",
	"$ifyelk",
	"$ifvaltrin",
	"$iforsek",
	"$ifcalvur",
	"$rolloff",
	"$volume",
	"$musicalias",
	"$edfoverride",
	"$attenuation",
	nullptr,
};

// The MIDI device words with their device numbers.
struct FMidiDeviceWord
{
	const char *Word;
	int Device;
};
constexpr FMidiDeviceWord MidiDeviceWords[] = {
	{"timidity", 3},
	{"fmod", 2},
	{"sndsys", 2},
	{"standard", 0},
	{"opl", 1},
	{"default", -1},
	{"fluidsynth", 4},
	{"gus", 5},
	{"wildmidi", 6},
};

// The mask of a pitch-shift range: 2^n - 1 for n of 0 to 7.
int PitchMaskOf(int range)
{
	if (range <= 0)
		return 0;
	if (range >= 7)
		return 127;
	return (1 << range) - 1;
}

// The gender words of the player-sound commands, as user information reads
// them; any word that is not one of these is male.
int SndInfoGender(const char *word)
{
	if (strcasecmp(word, "female") == 0)
		return 1;
	if (strcasecmp(word, "other") == 0 || strcasecmp(word, "cyborg") == 0)
		return 2;
	return 0;
}

// Seconds to tics, in single precision as the definitions always have been.
int32_t SecondsToTics(double seconds)
{
	return TruncToInt32(float(seconds) * 35.f);
}

// A lump of the sounds namespace by full name, else by short name.
int FindSoundLump(const char *name)
{
	return Wads.CheckNumForFullName(name, true, NAMESPACE_SOUNDS);
}

void ReadAmbient(FScanner &sc)
{
	sc.MustGetNumber();
	FAmbientSound &ambient = Ambients[sc.IntValue];
	ambient = FAmbientSound();

	sc.MustGetString();
	ambient.Sound = FSoundID(S_FindSoundTentative(sc.TokenText));
	ambient.Attenuation = 0;

	sc.MustGetString();
	if (sc.Compare("point"))
	{
		ambient.Type = AMB_POSITIONAL;
		if (sc.CheckFloat())
		{
			const float attenuation = float(sc.FloatValue);
			ambient.Attenuation = attenuation > 0 ? attenuation : 1.f;
		}
		else
		{
			ambient.Attenuation = 1.f;
		}
		sc.MustGetString();
	}
	else if (sc.Compare("surround"))
	{
		ambient.Type = AMB_SURROUND;
		ambient.Attenuation = -1.f;
		sc.MustGetString();
	}
	else if (sc.Compare("world"))
	{
		sc.MustGetString();
	}

	if (sc.Compare("continuous"))
	{
		ambient.Type |= AMB_CONTINUOUS;
	}
	else if (sc.Compare("random"))
	{
		ambient.Type |= AMB_RANDOM;
		sc.MustGetFloat();
		ambient.PeriodMin = SecondsToTics(sc.FloatValue);
		sc.MustGetFloat();
		ambient.PeriodMax = SecondsToTics(sc.FloatValue);
	}
	else if (sc.Compare("periodic"))
	{
		ambient.Type |= AMB_PERIODIC;
		sc.MustGetFloat();
		ambient.PeriodMin = SecondsToTics(sc.FloatValue);
	}
	else
	{
		Printf("Unknown ambient type (%s)\n", sc.TokenText);
	}

	sc.MustGetFloat();
	const float volume = float(sc.FloatValue);
	ambient.Volume = volume < 0 ? 0.f : volume > 1 ? 1.f : volume;
}

void ReadRandom(FScanner &sc)
{
	sc.MustGetString();
	const FString name = sc.TokenText;
	const int owner = S_DefineSound(name.GetChars(), -1, &sc);
	sc.MustGetStringName("{");

	TArray<uint16_t> choices;
	while (sc.GetString() && !sc.Compare("}"))
	{
		const int id = S_FindSoundTentative(sc.TokenText);
		// A list holds 16-bit numbers: a greater one would play another sound.
		if (id > 0xFFFF)
		{
			Printf("Random sound '%s': '%s' cannot be a choice (sound number above 65535)\n", name.GetChars(),
				sc.TokenText);
			continue;
		}
		if (uint16_t(id) == uint16_t(owner))
		{
			Printf("Definition of random sound '%s' refers to itself recursively.\n", sc.TokenText);
			continue;
		}
		choices.Push(uint16_t(id));
	}

	sfxinfo_t &sfx = S_sfx[owner];
	if (choices.Size() == 1)
	{
		sfx.Link = choices[0];
		sfx.NearLimit = -1;
	}
	else if (choices.Size() > 1)
	{
		FRandomSoundList list;
		list.Owner = uint16_t(owner);
		list.NumChoices = uint16_t(choices.Size());
		list.Choices = new uint16_t[choices.Size()]; // owned by the list
		memcpy(list.Choices, &choices[0], choices.Size() * sizeof(uint16_t));
		sfx.Link = RandomSoundLists.Push(list);
		sfx.IsRandomList = true;
		sfx.NearLimit = -1;
	}
}

void ReadPlayerCommand(FScanner &sc, int keyword)
{
	sc.MustGetString();
	const FString pclass = sc.TokenText;
	sc.MustGetString();
	const int gender = SndInfoGender(sc.TokenText);
	sc.MustGetString();
	const int refid = S_ReservePlayerSound(sc.TokenText, sc);
	sc.MustGetString();
	const FString fourth = sc.TokenText;

	switch (keyword)
	{
	case SI_PlayerSound:
	{
		const int id = S_AddPlayerSound(pclass.GetChars(), gender, refid, fourth.GetChars());
		if (fourth.CompareNoCase("dsempty") == 0)
			S_sfx[id].IsPlayerSilent = true;
		break;
	}
	case SI_PlayerSoundDup:
	{
		const int existing = S_FindSoundNoHash(fourth.GetChars());
		if (existing == 0 || !S_sfx[existing].IsPlayerReserved)
			sc.ScriptError("%s is not a player sound", fourth.GetChars());
		const int sound = S_LookupPlayerSound(pclass.GetChars(), gender, existing);
		S_AddPlayerSoundExisting(pclass.GetChars(), gender, refid, sound);
		break;
	}
	case SI_PlayerCompat:
	{
		const int compat = S_DefineSound(fourth.GetChars(), -1, &sc);
		const int sound = S_LookupPlayerSound(pclass.GetChars(), gender, refid);
		S_sfx[compat].IsPlayerCompat = true;
		S_sfx[compat].Link = unsigned(sound);
		break;
	}
	default: // SI_PlayerAlias
	{
		const int sound = S_FindSoundTentative(fourth.GetChars());
		S_AddPlayerSoundExisting(pclass.GetChars(), gender, refid, sound);
		break;
	}
	}
}

void ReadAlias(FScanner &sc)
{
	sc.MustGetString();
	int id = S_DefineSound(sc.TokenText, -1, &sc);
	sc.MustGetString();
	if (S_sfx[id].IsPlayerCompat)
		id = int(S_sfx[id].Link);
	// Resolving may append to the table, so the record is found again after.
	const int target = S_FindSoundTentative(sc.TokenText);
	if (unsigned(id) < S_sfx.Size())
	{
		S_sfx[id].Link = unsigned(target);
		S_sfx[id].NearLimit = -1;
	}
}

void ReadRolloff(FScanner &sc)
{
	sc.MustGetString();
	int id = -1;
	if (!sc.Compare("*"))
		id = S_FindSoundTentative(sc.TokenText);
	FRolloffInfo &rolloff = id < 0 ? S_Rolloff : S_sfx[id].Rolloff;

	if (!sc.CheckFloat())
	{
		sc.MustGetString();
		if (sc.Compare("linear"))
			rolloff.CurveKind = 1;
		else if (sc.Compare("log"))
			rolloff.CurveKind = 2;
		else if (sc.Compare("custom"))
			rolloff.CurveKind = 3;
		else
			sc.ScriptError("Unknown rolloff type '%s'", sc.TokenText);
		sc.MustGetFloat();
	}
	rolloff.NearDist = float(sc.FloatValue);
	sc.MustGetFloat();
	rolloff.FarDist = float(sc.FloatValue);
}

void ReadMidiDevice(FScanner &sc)
{
	sc.MustGetString();
	const FName music(sc.TokenText);

	const FScanner::SavedPos pos = sc.SavePos();
	sc.SetCMode(true);
	sc.MustGetString();
	int device = -2;
	for (const FMidiDeviceWord &word : MidiDeviceWords)
	{
		if (sc.Compare(word.Word))
		{
			device = word.Device;
			break;
		}
	}
	if (device == -2)
	{
		sc.SetCMode(false);
		sc.ScriptError("Unknown MIDI device %s\n", sc.TokenText);
	}

	MidiDeviceSetting setting;
	setting.Device = device;
	if (sc.CheckString(","))
	{
		sc.SetCMode(false);
		sc.MustGetString();
		setting.Args = sc.TokenText;
	}
	else
	{
		// The device word may run into what follows it in C mode; read it
		// once more as one plain word.
		sc.SetCMode(false);
		sc.RestorePos(pos);
		sc.MustGetString();
	}
	MidiDevices[music] = setting;
}

void ReadMusicAlias(FScanner &sc, int lump)
{
	sc.MustGetString();
	const FString music = sc.TokenText;
	// Music shipped in a later file wins over an older alias of its name.
	const int musiclump = Wads.CheckNumForName(music.GetChars(), NAMESPACE_MUSIC);
	if (musiclump >= 0 && Wads.GetLumpFile(musiclump) > Wads.GetLumpFile(lump))
	{
		sc.MustGetString();
		return;
	}
	sc.MustGetString();
	const FName target(sc.TokenText);
	if (target != NAME_None && Wads.CheckNumForName(sc.TokenText, NAMESPACE_MUSIC) < 0)
		return;
	MusicAliases[FName(music.GetChars())] = target;
}

// Whether the game condition of "$if<game>" holds; the Quon game reads
// the Yelk game's blocks.
bool GameConditionHolds(const char *keyword)
{
	const int type = gameinfo.gametype == GAME_Quon ? int(GAME_Yelk) : gameinfo.gametype;
	const char *game = GameTypeName(type);
	return game != nullptr && strcasecmp(keyword + 3, game) == 0;
}

// The name of a setting command resolved as a reference, so the setting
// may come before the definition and survive it.
sfxinfo_t &ReadReference(FScanner &sc)
{
	sc.MustGetString();
	return S_sfx[S_FindSoundTentative(sc.TokenText)];
}

} // namespace

void S_ReadSndInfoLump(int lump)
{
	FScanner sc(lump);
	bool skipping = false;

	while (sc.GetString())
	{
		if (skipping)
		{
			if (sc.Compare("$endif"))
				skipping = false;
			continue;
		}
		if (sc.TokenText[0] != '$')
		{
			const FString name = sc.TokenText;
			sc.MustGetString();
			S_AddSound(name.GetChars(), sc.TokenText);
			continue;
		}

		const int keyword = sc.MatchString(SndInfoKeywords);
		switch (keyword)
		{
		case SI_Ambient:
			ReadAmbient(sc);
			break;
		case SI_Random:
			ReadRandom(sc);
			break;
		case SI_PlayerSound:
		case SI_PlayerSoundDup:
		case SI_PlayerCompat:
		case SI_PlayerAlias:
			ReadPlayerCommand(sc, keyword);
			break;
		case SI_Alias:
			ReadAlias(sc);
			break;
		case SI_Limit:
		{
			sfxinfo_t &sfx = ReadReference(sc);
			sc.MustGetNumber();
			sfx.NearLimit = int16_t(sc.IntValue < 0 ? 0 : sc.IntValue > 255 ? 255 : sc.IntValue);
			if (sc.CheckFloat())
				sfx.LimitRange = float(sc.FloatValue * sc.FloatValue);
			break;
		}
		case SI_Singular:
			ReadReference(sc).IsSingular = true;
			break;
		case SI_PitchShift:
		{
			sfxinfo_t &sfx = ReadReference(sc);
			sc.MustGetNumber();
			sfx.PitchMask = uint8_t(PitchMaskOf(sc.IntValue));
			break;
		}
		case SI_PitchShiftRange:
			sc.MustGetNumber();
			DefaultPitchMask = PitchMaskOf(sc.IntValue);
			break;
		case SI_Map:
		{
			sc.MustGetNumber();
			const int mapnum = sc.IntValue;
			sc.MustGetString();
			if (mapnum != 0 && MediaImports.OrsekMusic != nullptr)
				(*MediaImports.OrsekMusic)[mapnum] = sc.TokenText;
			break;
		}
		case SI_Registered:
		case SI_EdFOverride:
			break;
		case SI_ArchivePath:
			sc.MustGetString();
			break;
		case SI_MusicVolume:
		{
			sc.MustGetString();
			const FString music = sc.TokenText;
			sc.MustGetFloat();
			S_AddMusicVolume(music.GetChars(), float(sc.FloatValue));
			break;
		}
		case SI_MidiDevice:
			ReadMidiDevice(sc);
			break;
		case SI_IfYelk:
		case SI_IfValtrin:
		case SI_IfOrsek:
		case SI_IfCalvur:
			skipping = !GameConditionHolds(SndInfoKeywords[keyword]);
			break;
		case SI_Rolloff:
			ReadRolloff(sc);
			break;
		case SI_Volume:
		{
			sfxinfo_t &sfx = ReadReference(sc);
			sc.MustGetFloat();
			sfx.Volume = float(sc.FloatValue);
			break;
		}
		case SI_MusicAlias:
			ReadMusicAlias(sc, lump);
			break;
		case SI_Attenuation:
		{
			sfxinfo_t &sfx = ReadReference(sc);
			sc.MustGetFloat();
			sfx.Attenuation = float(sc.FloatValue);
			break;
		}
		default:
			// Unknown keywords, and "$endif" outside a skipped block, stand
			// alone: what follows is read as if they were not there.
			break;
		}
	}
}

namespace
{

// An RFF sound descriptor: the format at byte 12, the loop start at 16 and
// from 20 the name of the raw sample. A descriptor too short to hold a name
// is skipped like one whose sample is missing, and the name ends at the
// lump's end when it has no NUL.
void ReadRffDescriptor(int lump)
{
	const int length = Wads.LumpLength(lump);
	if (length < 21)
		return;
	FMemLump data = Wads.ReadLump(lump);
	const uint8_t *bytes = static_cast<const uint8_t *>(data.GetMem());
	const int format = int(ReadLittleLong(bytes + 12));
	const int loopstart = int(ReadLittleLong(bytes + 16));
	const char *namestart = reinterpret_cast<const char *>(bytes + 20);
	const FString rawname(namestart, strnlen(namestart, size_t(length - 20)));

	const int rawlump = Wads.CheckNumForName(rawname.GetChars(), NAMESPACE_RFF_RAW);
	if (rawlump < 0)
		return;

	const int id = S_DefineSound(Wads.GetLumpFullName(lump), rawlump, nullptr);
	sfxinfo_t &sfx = S_sfx[id];
	sfx.RawSampleRate = format >= 5 && format <= 8 ? 22050 : format >= 9 && format <= 12 ? 44100 : 11025;
	sfx.IsRawSample = true;
	sfx.LoopStartSample = loopstart;

	FAmbientSound &ambient = Ambients[Wads.GetLumpIndexNum(lump)];
	ambient.Type = AMB_CONTINUOUS;
	ambient.PeriodMin = 0;
	ambient.PeriodMax = 0;
	ambient.Volume = 1.f;
	ambient.Attenuation = 1.f;
	ambient.Sound = FSoundID(id);
}

// Steps 7 and 9 of a reading: the hash, the shrunk tables and sorted
// classes, and the check for cycles.
void S_FinishSndInfo()
{
	S_HashSounds();
	RandomSoundLists.ShrinkToFit();
	S_ShrinkPlayerSoundLists();
}

} // namespace

// Test builds note the readings among the level start's other steps,
// whose order is checked.
void S_ParseSndInfo(bool redefine)
{
	StandInRecord("S_ParseSndInfo", redefine);
	if (!redefine)
		SkinPlayerSounds.Clear();
	S_ClearSoundData();
	DefaultPitchMask = 0;
	S_DefineSound("{ no sound }", FindSoundLump("DSEMPTY"), nullptr);

	const int numlumps = Wads.GetNumLumps();
	for (int lump = 0; lump < numlumps; lump++)
	{
		switch (Wads.GetLumpNamespace(lump))
		{
		case NAMESPACE_RFF_SFX:
			ReadRffDescriptor(lump);
			break;
		case NAMESPACE_VOICES:
		{
			FString name;
			Wads.GetLumpName(name, lump);
			S_DefineSound(FStringf("svox/%s", name.GetChars()).GetChars(), lump, nullptr);
			break;
		}
		case NAMESPACE_GLOBAL:
		{
			char name[9] = {};
			Wads.GetLumpName(name, lump);
			if (strcmp(name, "SNDINFO") == 0)
				S_ReadSndInfoLump(lump);
			break;
		}
		default:
			break;
		}
	}

	S_RestoreSkinPlayerSounds();
	S_FinishSndInfo();
	sfx_empty = Wads.CheckNumForName("dsempty", NAMESPACE_SOUNDS);
	S_CheckIntegrity();
}

void S_AddLocalSndInfo(int lump)
{
	StandInRecord("S_AddLocalSndInfo", lump);
	S_ReadSndInfoLump(lump);
	S_FinishSndInfo();
	S_CheckIntegrity();
}
