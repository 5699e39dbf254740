// The game's sounds: its SNDINFO, two sound lumps, the ambient-sound class
// its maps place and MAP06, a quiet room where a hum plays.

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

const char *const SoundDefinitions = R"(// The game's sounds, heard in full up to 200 units and fading out by 1200.
$rolloff * 200 1200
world/hum   TGHUM
world/drip  TGDRIP
$limit world/drip 4
$ambient 1 world/hum point continuous 1.0
$ambient 2 world/drip point periodic 2 0.5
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
	wad.Lump("YSCRIPT", TextBytes(HumClass));
	wad.Lump("MAPINFO", TextBytes(SoundMapInfo));
	AmbienceMap().AddTo(wad, "MAP06");
}
