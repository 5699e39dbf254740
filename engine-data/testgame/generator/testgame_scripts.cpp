// MAP07 and MAP08, the scripted doors: the same two rooms in each, a start
// room split in two by a line across it and a far room behind a closed
// door. Crossing the line starts script 1 of the map, which opens the door
// and puts a message on the screen. MAP07 is in the Orsek layout and its
// script is a compiled module, the map's BEHAVIOR, assembled here; MAP08 is
// in the Yelk layout and its script is text in the map's header, started
// through a line type of the game's own that a translator of its own turns
// into the text script special.

#include <string>
#include <vector>

#include "generator/testgame_cells.h"
#include "writers/acs_assembler.h"

using namespace testgame;

namespace
{

// The line special that starts a compiled script: script, map (0 for this
// one), three arguments for the script.
constexpr int16_t SPECIAL_SCRIPT_EXECUTE = 80;
// The special that opens a door for good: tag, speed, light tag.
constexpr int SPECIAL_DOOR_OPEN = 11;
// The translator and the line type of MAP08's script line.
constexpr const char *SCRIPT_TRANSLATOR = "TGSCRXLT";
constexpr int16_t TG_LINE_RUN_SCRIPT = 910;

// The door's tag and the script the line starts.
constexpr uint8_t DOOR_TAG = 1;
constexpr uint8_t DOOR_SCRIPT = 1;
// Four units a tic, in the door special's eighths of a unit; the text
// script's door built-in takes half of this and doubles it.
constexpr int DOOR_SPEED = 32;
// How long the message stays, in seconds: long enough for a player to read
// it after walking back from the line.
constexpr int MESSAGE_SECONDS = 12;

// The opcodes of the compiled script.
enum ScriptOp
{
	OP_TERMINATE = 1,
	OP_PUSH_NUMBER = 3,
	OP_SPECIAL3_DIRECT = 11,
	OP_BEGIN_PRINT = 85,
	OP_PRINT_STRING = 87,
	OP_MORE_HUD_MESSAGE = 159,
	OP_END_HUD_MESSAGE = 161,
	OP_TAG_STRING = 225,
};
// A plain HUD message that is also written to the console's log.
constexpr int32_t HUD_PLAIN_LOGGED = int32_t(0x80000000u);
constexpr int32_t HUD_MESSAGE_ID = 1;
constexpr int32_t HUD_COLOUR_GOLD = 5;
constexpr int32_t FIXED_UNIT = 1 << 16;

enum
{
	START, CROSSING, DOOR, FAR_ROOM, SECTOR_COUNT
};

// The start room is the west part of a hall 192 units long, split at
// x = 96 by the script line; the door is at its east end, 64 units wide;
// the far room beyond is wider and brighter, its walls of the other wall
// texture, so that an open door shows it at once.
MapDesc ScriptDoorMap(bool orsek)
{
	MapDesc map;
	map.orsek = orsek;
	map.sectors.resize(SECTOR_COUNT);
	map.sectors[START] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 192);
	map.sectors[CROSSING] = Sector(0, 128, "TGFLOOR1", "TGCEIL1", 192);
	map.sectors[DOOR] = Sector(0, 0, "TGFLOOR1", "TGCEIL1", 160, DOOR_TAG);
	map.sectors[FAR_ROOM] = Sector(0, 128, "TGFLOOR2", "TGCEIL1", 224);

	std::vector<MapSidedef> style(SECTOR_COUNT, Style("TGWALL1"));
	style[DOOR] = Style("TGWALL1", "TGDOOR", "TGSTEP");
	style[FAR_ROOM] = Style("TGWALL2");

	CellMap cells(map);
	cells.Add(0, 0, 96, 128, START);
	cells.Add(96, 0, 192, 128, CROSSING);
	cells.Add(192, 32, 208, 96, DOOR);
	cells.Add(208, -32, 400, 160, FAR_ROOM);
	cells.Build(style);

	// The door's faces: the west one's front looks at the start room, the
	// east one's back at the far room.
	MapLinedef &west = LineAt(map, {192, 32}, {192, 96});
	map.sidedefs[west.front].top = "TGDOOR";
	MapLinedef &east = LineAt(map, {208, 32}, {208, 96});
	map.sidedefs[east.back].top = "TGDOOR";

	const int16_t flags = orsek ? ORSEK_EVERY_MODE : 0x0007;
	map.things.push_back(Thing(32, 64, 0, PLAYER1_START, flags));
	return map;
}

MapLinedef &ScriptLine(MapDesc &map)
{
	return LineAt(map, {96, 0}, {96, 128});
}

// Script 1, a closed script: opens the door, then shows the message
// centred in the upper half of the screen and writes it to the log.
Bytes CompiledScriptModule()
{
	AcsAssembler module(AcsAssembler::Header::Enhanced);
	module.String("Compiled script 1 opened door 1");
	module.Label("door")
	    .Op(OP_SPECIAL3_DIRECT).Index(SPECIAL_DOOR_OPEN).Int(DOOR_TAG).Int(DOOR_SPEED).Int(0)
	    .Op(OP_BEGIN_PRINT)
	    .Op(OP_PUSH_NUMBER).Int(0).Op(OP_TAG_STRING).Op(OP_PRINT_STRING)
	    .Op(OP_MORE_HUD_MESSAGE)
	    .Op(OP_PUSH_NUMBER).Int(HUD_PLAIN_LOGGED)
	    .Op(OP_PUSH_NUMBER).Int(HUD_MESSAGE_ID)
	    .Op(OP_PUSH_NUMBER).Int(HUD_COLOUR_GOLD)
	    .Op(OP_PUSH_NUMBER).Int(FIXED_UNIT * 3 / 2)  // centred across
	    .Op(OP_PUSH_NUMBER).Int(FIXED_UNIT * 3 / 8)  // three eighths down
	    .Op(OP_PUSH_NUMBER).Int(FIXED_UNIT * MESSAGE_SECONDS)
	    .Op(OP_END_HUD_MESSAGE)
	    .Op(OP_TERMINATE);
	module.Script(DOOR_SCRIPT, 0, 0, "door");
	return module.Build();
}

MapDesc CompiledScriptMap()
{
	MapDesc map = ScriptDoorMap(true);
	// Crossed once, from either side, by a player.
	MapLinedef &line = ScriptLine(map);
	line.special = SPECIAL_SCRIPT_EXECUTE;
	line.args[0] = DOOR_SCRIPT;
	line.flags |= ACTIVATE_CROSS;
	map.raw["BEHAVIOR"] = CompiledScriptModule();
	return map;
}

// The same script as text: the door opens as fast, the message stays as
// long (a timed tip, in hundredths of a second).
std::string TextScriptHeader()
{
	return "[scripts]\n"
	       "script " +
	       std::to_string(DOOR_SCRIPT) +
	       "\n"
	       "{\n"
	       "\topendoor(" +
	       std::to_string(DOOR_TAG) + ", 0, " + std::to_string(DOOR_SPEED / 16) +
	       ");\n"
	       "\ttimedtip(" +
	       std::to_string(MESSAGE_SECONDS * 100) +
	       ", \"Text script 1 opened door 1\");\n"
	       "}\n";
}

MapDesc TextScriptMap()
{
	MapDesc map = ScriptDoorMap(false);
	ScriptLine(map).special = TG_LINE_RUN_SCRIPT;
	map.header = TextBytes(TextScriptHeader());
	return map;
}

// Crossed once, by a player: starts the text script of the line type's
// first argument.
std::string ScriptTranslator()
{
	return "include \"xlat/yelk_base.txt\"\n"
	       "\n"
	       "define WALK (0)\n"
	       "\n" +
	       std::to_string(TG_LINE_RUN_SCRIPT) + " = WALK, QS_Execute(" + std::to_string(DOOR_SCRIPT) + ")\n";
}

std::string ScriptMapInfo()
{
	return "map MAP07 \"Compiled Script Door\"\n"
	       "{\n"
	       "}\n"
	       "\n"
	       "map MAP08 \"Text Script Door\"\n"
	       "{\n"
	       "\ttranslator = \"" +
	       std::string(SCRIPT_TRANSLATOR) +
	       "\"\n"
	       "}\n";
}

} // namespace

MapDesc TestGameCompiledScriptMap()
{
	return CompiledScriptMap();
}

MapDesc TestGameTextScriptMap()
{
	return TextScriptMap();
}

void AddScriptLumps(WadBuilder &wad)
{
	wad.Lump(SCRIPT_TRANSLATOR, TextBytes(ScriptTranslator()));
	wad.Lump("MAPINFO", TextBytes(ScriptMapInfo()));
	CompiledScriptMap().AddTo(wad, "MAP07");
	TextScriptMap().AddTo(wad, "MAP08");
}
