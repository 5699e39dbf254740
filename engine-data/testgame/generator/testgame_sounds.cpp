// The game's sounds: its SNDINFO, its sound lumps, synthesised here, the
// sound sequences of its doors and lifts, the ambient-sound class its maps
// place and MAP06, a quiet room where a hum plays.

#include <algorithm>
#include <cmath>
#include <string>

#include "generator/testgame.h"
#include "generator/testgame_cells.h"

using namespace testgame;

namespace
{

// The editor number of the game's hum; its first argument is ambient
// definition 1.
constexpr int16_t HUM_THING = 14001;

// The game's sounds, heard in full up to 200 units and fading out by 1200:
// the hum and drip of MAP06, then what the player, the weapon, the monsters,
// the doors, lifts and switches, the pickups and the menus make. None of
// them sounds at a map's start: MAP01 and MAP02 stay quiet until something
// happens there.
const char *const SoundDefinitions = R"($rolloff * 200 1200
world/hum   TGHUM
world/drip  TGDRIP
$limit world/drip 4
$ambient 1 world/hum point continuous 1.0
$ambient 2 world/drip point periodic 2 0.5

$playersound player male *pain100 TGPPAIN
$playersounddup player male *pain75 *pain100
$playersounddup player male *pain50 *pain100
$playersounddup player male *pain25 *pain100
$playersound player male *death TGPDEATH
$playersound player male *grunt TGPGRUNT
$playersound player male *usefail TGPGRUNT
$playersound player male *jump TGPJUMP

weapons/tapper  TGWTAP

lunger/sight    TGLUNSEE
lunger/pain     TGLUNPN
lunger/death    TGLUNDIE
lobber/sight    TGLOBSEE
lobber/pain     TGLOBPN
lobber/death    TGLOBDIE
lobber/bolt     TGBOLT
lobber/boltdie  TGBOLTX

doors/open      TGSDOOR
doors/close     TGSDOORX
plats/move      TGSLIFT
plats/stop      TGSLIFTX
switches/normbutn TGSWITCH
switches/exitbutn TGSWITCH

misc/i_pkup     TGPKITEM
misc/w_pkup     TGPKWEAP
misc/k_pkup     TGPKKEY
misc/secret     TGSECRET
misc/keytry     TGPGRUNT

menu/activate   TGMNOPEN
menu/backup     TGMNBACK
menu/prompt     TGMNOPEN
menu/cursor     TGMNMOVE
menu/change     TGMNMOVE
menu/choose     TGMNPICK
menu/clear      TGMNBACK
menu/dismiss    TGMNBACK
menu/invalid    TGMNBACK
)";

// The doors and lifts of every map sound while they move and stop with a
// knock.
const char *const SoundSequences = R"(:DoorNormal
	door 0
	playuntildone doors/open
	stopsound doors/close
end

:Platform
	platform 0
	playrepeat plats/move
	stopsound plats/stop
end

:Floor
	platform 1
	playrepeat plats/move
	stopsound plats/stop
end
)";

const char *const HumClass = R"(version "2.4"
// The hum of MAP06: a small marker where the sound comes from.
class TestGameHum : AmbientSound
{
	states
	{
	Spawn:
		WAYF A -1;
		stop;
	}
}
)";

const char *const SoundMapInfo = R"(yelkednums
{
	14001 = "TestGameHum", 1
}

map MAP06 "Ambience"
{
}
)";

// A sound lump of the classic format: 3, the rate, the sample count, then
// unsigned 8-bit samples.
Bytes ClassicSound(int rate, int count, int period)
{
	Bytes bytes = {3, 0, uint8_t(rate & 0xFF), uint8_t(rate >> 8)};
	AppendLittle32(bytes, uint32_t(count));
	for (int i = 0; i < count; i++)
		bytes.push_back((i / (period / 2)) % 2 == 0 ? 0x30 : 0xD0); // a square wave
	return bytes;
}

// What a synthesised sound is made of: a tone gliding from one pitch to
// another, mixed with noise, under an envelope that rises in attack
// samples and falls to nothing at the end.
struct SoundShape
{
	const char *lump;
	int milliseconds;
	double startHz, endHz;
	double noise; // 0 a pure tone, 1 noise alone
	double attack; // share of the length
	bool square;
};

const SoundShape SoundShapes[] = {
	{"TGPPAIN", 300, 420, 180, 0.2, 0.05, true},
	{"TGPDEATH", 700, 360, 60, 0.3, 0.05, true},
	{"TGPGRUNT", 150, 140, 110, 0.3, 0.1, true},
	{"TGPJUMP", 160, 220, 520, 0.0, 0.1, false},
	{"TGWTAP", 180, 900, 120, 0.8, 0.01, false},
	{"TGLUNSEE", 400, 160, 320, 0.2, 0.2, true},
	{"TGLUNPN", 250, 300, 150, 0.3, 0.05, true},
	{"TGLUNDIE", 600, 240, 50, 0.5, 0.05, true},
	{"TGLOBSEE", 450, 500, 700, 0.1, 0.2, false},
	{"TGLOBPN", 250, 600, 300, 0.2, 0.05, false},
	{"TGLOBDIE", 700, 500, 80, 0.4, 0.05, false},
	{"TGBOLT", 300, 1200, 800, 0.4, 0.02, false},
	{"TGBOLTX", 350, 300, 40, 0.9, 0.01, false},
	{"TGSDOOR", 900, 70, 90, 0.6, 0.1, true},
	{"TGSDOORX", 200, 90, 50, 0.7, 0.01, true},
	{"TGSLIFT", 500, 55, 55, 0.5, 0.05, true},
	{"TGSLIFTX", 200, 80, 40, 0.7, 0.01, true},
	{"TGSWITCH", 120, 1500, 1500, 0.3, 0.01, true},
	{"TGPKITEM", 150, 800, 1200, 0.0, 0.02, false},
	{"TGPKWEAP", 350, 400, 800, 0.0, 0.02, true},
	{"TGPKKEY", 300, 1000, 1600, 0.0, 0.02, false},
	{"TGSECRET", 800, 500, 1000, 0.0, 0.1, false},
	{"TGMNOPEN", 120, 600, 900, 0.0, 0.02, false},
	{"TGMNBACK", 120, 900, 600, 0.0, 0.02, false},
	{"TGMNMOVE", 50, 1000, 1000, 0.0, 0.02, true},
	{"TGMNPICK", 200, 700, 1400, 0.0, 0.02, false},
};

// A classic sound lump of the shape: 8-bit unsigned samples at 11025 Hz.
// The noise is a fixed sequence, so every run writes the same bytes.
Bytes SynthesisedSound(const SoundShape &shape)
{
	const int rate = 11025;
	const int count = rate * shape.milliseconds / 1000;
	Bytes bytes = {3, 0, uint8_t(rate & 0xFF), uint8_t(rate >> 8)};
	AppendLittle32(bytes, uint32_t(count));
	uint32_t seed = 0x1234567u;
	double phase = 0;
	const int attack = std::max(1, int(count * shape.attack));
	for (int i = 0; i < count; i++)
	{
		const double t = double(i) / count;
		phase += (shape.startHz + (shape.endHz - shape.startHz) * t) / rate;
		phase -= std::floor(phase);
		const double tone = shape.square ? (phase < 0.5 ? 1.0 : -1.0) : std::sin(phase * 6.283185307179586);
		seed = seed * 1664525u + 1013904223u;
		const double noise = double(seed >> 8) / double(1u << 24) * 2 - 1;
		const double envelope = i < attack ? double(i) / attack : 1.0 - double(i - attack) / (count - attack);
		const double value = (tone * (1 - shape.noise) + noise * shape.noise) * envelope * 0.8;
		bytes.push_back(uint8_t(std::lround(128 + value * 127)));
	}
	return bytes;
}

// MAP01's room with the hum beside the start.
MapDesc AmbienceMap()
{
	MapDesc map = TestGameRoomMap();
	map.things.push_back(Thing(160, 128, 0, HUM_THING, 7));
	return map;
}

} // namespace

void AddSoundLumps(WadBuilder &wad)
{
	wad.Lump("SNDINFO", TextBytes(SoundDefinitions));
	wad.Lump("TGHUM", ClassicSound(11025, 11025, 50));
	wad.Lump("TGDRIP", ClassicSound(11025, 2205, 20));
	for (const SoundShape &shape : SoundShapes)
		wad.Lump(shape.lump, SynthesisedSound(shape));
	wad.Lump("SNDSEQ", TextBytes(SoundSequences));
	wad.Lump("YSCRIPT", TextBytes(HumClass));
	wad.Lump("MAPINFO", TextBytes(SoundMapInfo));
	AmbienceMap().AddTo(wad, "MAP06");
}
