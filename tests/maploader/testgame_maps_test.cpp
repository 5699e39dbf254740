// The maps of the project's test game, loaded whole from the file the build
// writes: MAP01 with its prebuilt leaf, MAP02 and MAP03 through the node
// builder, each with its player 1 start and its deathmatch starts, and with
// nothing for the loader to complain about. MAP03 is MAP02 written as text,
// so both load the same world.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "maploader/levelsetup_testing.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_tags.h"
#include "playsim/p_spawnmapthing.h"
#include "support/program_runner.h"

namespace
{

// Editor numbers the test game's maps use, besides player 1's start.
constexpr int PLAYER2_START = 2;
constexpr int SMT_PLAYER2_START = 2;
constexpr int DEATHMATCH_START = 11;
constexpr int TELEPORT_DESTINATION = 14;
constexpr int SMT_DEATHMATCH_START = 9;

// The file's bytes; none when it cannot be read.
Bytes ReadWhole(const std::string &path)
{
	Bytes bytes;
	FILE *file = fopen(path.c_str(), "rb");
	if (file == nullptr)
		return bytes;
	uint8_t buffer[65536];
	for (size_t got; (got = fread(buffer, 1, sizeof(buffer), file)) > 0;)
		bytes.insert(bytes.end(), buffer, buffer + got);
	fclose(file);
	return bytes;
}

class TestGameMapTest : public LevelSetupTest
{
protected:
	void SetUp() override
	{
		LevelSetupTest::SetUp();
		EdNum(PLAYER2_START, nullptr, SMT_PLAYER2_START);
		EdNum(DEATHMATCH_START, nullptr, SMT_DEATHMATCH_START);
		EdNum(TELEPORT_DESTINATION, Shown("Spot"));
		const Bytes game = ReadWhole(ProgramSandbox::TestGamePath());
		ASSERT_FALSE(game.empty()) << ProgramSandbox::TestGamePath();
		LoadFiles({game});
		// The textures the maps name come from the game's own lumps.
		TexMan.Init();
	}

	// Loads the map and gives what the load printed.
	static std::string Load(const char *name)
	{
		PrintCapture capture;
		P_SetupLevel(name, 0);
		return capture.Text();
	}
};

// What the two forms of one map must agree on.
struct World
{
	struct Sector
	{
		double floor, ceiling;
		std::string floorpic, ceilingpic;
		int light, tag;
	};
	struct Line
	{
		double x1, y1, x2, y2;
		int special, args[5];
		std::string front, back;
		uint32_t flags, activation;
	};
	std::vector<std::pair<double, double>> vertices;
	std::vector<Sector> sectors;
	std::vector<Line> lines;
	std::vector<std::string> sides; // sorted
};

std::string TextureName(FTextureID id)
{
	FTexture *texture = TexMan[id];
	return texture != nullptr ? texture->Name.GetChars() : "(none)";
}

// A side's sector and textures, top, middle and bottom.
std::string SideText(const side_t *side)
{
	if (side == nullptr)
		return "(none)";
	std::string text = std::to_string(side->sector->sectornum);
	for (int part : {side_t::top, side_t::mid, side_t::bottom})
		text += " " + TextureName(side->GetTexture(part));
	return text;
}

World CurrentWorld()
{
	World world;
	for (const vertex_t &v : level.vertexes)
		world.vertices.emplace_back(v.x, v.y);
	for (const sector_t &s : level.sectors)
	{
		world.sectors.push_back({s.floorplane.ZatPoint(0, 0), s.ceilingplane.ZatPoint(0, 0),
		    TextureName(s.GetTexture(sector_t::floor)), TextureName(s.GetTexture(sector_t::ceiling)), s.lightlevel,
		    tagManager.GetFirstSectorTag(&s)});
	}
	for (const line_t &l : level.lines)
	{
		// A line without a special is set off by nothing, whatever its
		// activation says.
		World::Line line{l.v1->x, l.v1->y, l.v2->x, l.v2->y, l.special, {}, SideText(l.sidedef[0]),
		    SideText(l.sidedef[1]), l.flags, l.special != 0 ? uint32_t(l.activation) : 0};
		for (int a = 0; a < 5; a++)
			line.args[a] = l.args[a];
		world.lines.push_back(line);
	}
	for (const side_t &s : level.sides)
		world.sides.push_back(SideText(&s));
	std::sort(world.sides.begin(), world.sides.end());
	return world;
}

} // namespace

TEST_F(TestGameMapTest, EveryMapLoadsCleanlyAndSpawnsPlayerOneAtItsStart)
{
	struct Case
	{
		const char *map;
		int maptype;
		unsigned sectors;
		bool prebuilt;
	};
	const Case cases[] = {
		{"MAP01", MAPTYPE_YELK, 1, true},
		{"MAP02", MAPTYPE_ORSEK, 12, false},
		{"MAP03", MAPTYPE_UYMF, 12, false},
	};
	for (const Case &c : cases)
	{
		const std::string printed = Load(c.map);
		EXPECT_EQ(printed, "") << c.map;
		EXPECT_EQ(level.maptype, c.maptype) << c.map;
		EXPECT_EQ(level.sectors.Size(), c.sectors) << c.map;
		// MAP01's one leaf is used as written; the others' nodes are built.
		if (c.prebuilt)
		{
			EXPECT_EQ(numsubsectors, 1) << c.map;
			EXPECT_EQ(numgamenodes, 0) << c.map;
		}
		else
		{
			EXPECT_GT(numgamenodes, 0) << c.map;
			EXPECT_GE(numsubsectors, int(c.sectors)) << c.map;
		}

		APlayerPawn *body = players[0].mo;
		ASSERT_NE(body, nullptr) << c.map;
		EXPECT_EQ(body->GetClass(), Pawn);
		EXPECT_EQ(body->pos.X, 128) << c.map;
		EXPECT_EQ(body->pos.Y, 128) << c.map;
		EXPECT_EQ(body->Sector, &level.sectors[0]) << c.map;
		EXPECT_EQ(deathmatchstarts.Size(), 4u) << c.map;
	}
	// MAP01 also holds player 2's start, which spawns nothing in a game of
	// one player.
	ASSERT_EQ(Load("MAP01"), "");
	EXPECT_EQ(playerstarts[1].type, PLAYER2_START);
	EXPECT_EQ(playerstarts[1].pos.X, 128);
	EXPECT_EQ(playerstarts[1].pos.Y, 64);
	EXPECT_EQ(players[1].mo, nullptr);
}

// The scripted doors: MAP07's line runs its compiled script, MAP08's line
// type goes through the map's own translator into the special that runs a
// text script; either once, when a player crosses the line.
TEST_F(TestGameMapTest, TheScriptedDoorLinesStartScriptOneWhenCrossed)
{
	const Bytes archive = ReadWhole(ProgramSandbox::EngineArchivePath());
	const Bytes game = ReadWhole(ProgramSandbox::TestGamePath());
	ASSERT_FALSE(archive.empty()) << ProgramSandbox::EngineArchivePath();
	LoadFiles({archive, game});
	TexMan.Init();
	struct Case
	{
		const char *map;
		int maptype;
		int special;
	};
	for (const Case &c : {Case{"MAP07", MAPTYPE_ORSEK, 80}, Case{"MAP08", MAPTYPE_YELK, 158}})
	{
		// MAP08's MAPINFO names its translator; the program's run of the map
		// tests that choice.
		gameinfo.translator = "TGSCRXLT";
		const std::string printed = Load(c.map);
		EXPECT_EQ(printed.find("not found"), std::string::npos) << c.map << printed;
		EXPECT_EQ(printed.find("syntax error"), std::string::npos) << c.map << printed;
		EXPECT_EQ(level.maptype, c.maptype) << c.map;
		std::vector<const line_t *> special;
		for (const line_t &l : level.lines)
			if (l.special != 0)
				special.push_back(&l);
		ASSERT_EQ(special.size(), 1u) << c.map;
		const line_t &line = *special[0];
		EXPECT_EQ(line.v1->x, 96) << c.map;
		EXPECT_EQ(line.v2->x, 96) << c.map;
		EXPECT_EQ(line.special, c.special) << c.map;
		EXPECT_EQ(line.args[0], 1) << c.map;
		EXPECT_EQ(uint32_t(line.activation), uint32_t(SPAC_Cross)) << c.map;
		EXPECT_EQ(line.flags & ML_REPEAT_SPECIAL, 0u) << c.map;
		// The door behind it is closed.
		int door = 0;
		for (const sector_t &s : level.sectors)
			if (tagManager.GetFirstSectorTag(&s) == 1)
			{
				door++;
				EXPECT_EQ(s.ceilingplane.ZatPoint(0, 0), s.floorplane.ZatPoint(0, 0)) << c.map;
			}
		EXPECT_EQ(door, 1) << c.map;
	}
}

TEST_F(TestGameMapTest, TheTextMapIsTheBinaryMapsWorld)
{
	ASSERT_EQ(Load("MAP02"), "");
	const World binary = CurrentWorld();
	ASSERT_EQ(Load("MAP03"), "");
	const World text = CurrentWorld();

	EXPECT_EQ(binary.vertices, text.vertices);
	ASSERT_EQ(binary.sectors.size(), text.sectors.size());
	for (size_t i = 0; i < binary.sectors.size(); i++)
	{
		const World::Sector &a = binary.sectors[i], &b = text.sectors[i];
		EXPECT_EQ(a.floor, b.floor) << i;
		EXPECT_EQ(a.ceiling, b.ceiling) << i;
		EXPECT_EQ(a.floorpic, b.floorpic) << i;
		EXPECT_EQ(a.ceilingpic, b.ceilingpic) << i;
		EXPECT_EQ(a.light, b.light) << i;
		EXPECT_EQ(a.tag, b.tag) << i;
	}
	ASSERT_EQ(binary.lines.size(), text.lines.size());
	for (size_t i = 0; i < binary.lines.size(); i++)
	{
		const World::Line &a = binary.lines[i], &b = text.lines[i];
		EXPECT_EQ(a.x1, b.x1) << i;
		EXPECT_EQ(a.y1, b.y1) << i;
		EXPECT_EQ(a.x2, b.x2) << i;
		EXPECT_EQ(a.y2, b.y2) << i;
		EXPECT_EQ(a.special, b.special) << i;
		for (int arg = 0; arg < 5; arg++)
			EXPECT_EQ(a.args[arg], b.args[arg]) << i;
		EXPECT_EQ(a.front, b.front) << i;
		EXPECT_EQ(a.back, b.back) << i;
		EXPECT_EQ(a.flags, b.flags) << i;
		EXPECT_EQ(a.activation, b.activation) << i;
	}
	EXPECT_EQ(binary.sides, text.sides);

	// The features are there: a door, a lift, a teleporter, an exit, a
	// scrolling wall and a sky.
	int specials[256] = {};
	for (const World::Line &line : binary.lines)
		specials[line.special & 255]++;
	EXPECT_EQ(specials[12], 2);
	EXPECT_EQ(specials[62], 1);
	EXPECT_EQ(specials[70], 4);
	EXPECT_EQ(specials[243], 1);
	EXPECT_EQ(specials[100], 1);
	// Walls of both texture definitions are found: the directory's and the
	// text definition's.
	auto named = [&](const std::string &texture) {
		return std::count_if(binary.sides.begin(), binary.sides.end(),
		    [&](const std::string &side) { return side.find(" " + texture) != std::string::npos; });
	};
	EXPECT_GT(named("TGWALL1"), 0);
	EXPECT_GT(named("TGDOOR"), 0);
	EXPECT_EQ(named("TGEXIT"), 1);
	int sky = 0;
	for (const World::Sector &sector : binary.sectors)
		sky += sector.ceilingpic == "TGSKYF";
	EXPECT_EQ(sky, 1);
}

// The fight map is in the binary Yelk layout, its line types the game's own:
// its translator lump, which takes the line flags from the engine archive's
// translator, turns them into the doors and the exit of the engine's
// specials, used from the front by a player.
TEST_F(TestGameMapTest, TheFightMapsLineTypesGoThroughTheGamesTranslator)
{
	const Bytes archive = ReadWhole(ProgramSandbox::EngineArchivePath());
	const Bytes game = ReadWhole(ProgramSandbox::TestGamePath());
	ASSERT_FALSE(archive.empty()) << ProgramSandbox::EngineArchivePath();
	ASSERT_FALSE(game.empty()) << ProgramSandbox::TestGamePath();
	LoadFiles({archive, game});
	TexMan.Init();
	// The game's MAPINFO names the lump for this map; the program's own
	// run of the map tests that choice.
	gameinfo.translator = "TGXLAT";
	const std::string printed = Load("MAP04");
	EXPECT_EQ(printed.find("not found"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("syntax error"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("undefined"), std::string::npos) << printed;
	EXPECT_EQ(level.maptype, MAPTYPE_YELK);

	struct Case
	{
		double x1, y1, x2, y2;
		int special, args[5];
		bool repeat;
	};
	const Case cases[] = {
		{128, 96, 128, 160, 12, {1, 64, 255, 0, 0}, true},  // Door_Raise
		{560, 0, 560, 256, 13, {2, 64, 255, 1, 0}, true},   // Door_LockedRaise, lock 1
		{704, 192, 704, 256, 243, {0, 0, 0, 0, 0}, false},  // Exit_Normal
	};
	for (const Case &c : cases)
	{
		const line_t *found = nullptr;
		for (const line_t &l : level.lines)
			if ((l.v1->x == c.x1 && l.v1->y == c.y1 && l.v2->x == c.x2 && l.v2->y == c.y2) ||
			    (l.v1->x == c.x2 && l.v1->y == c.y2 && l.v2->x == c.x1 && l.v2->y == c.y1))
				found = &l;
		ASSERT_NE(found, nullptr) << c.special;
		EXPECT_EQ(found->special, c.special);
		for (int a = 0; a < 5; a++)
			EXPECT_EQ(found->args[a], c.args[a]) << c.special << " argument " << a;
		EXPECT_EQ(uint32_t(found->activation), uint32_t(SPAC_Use)) << c.special;
		EXPECT_EQ((found->flags & ML_REPEAT_SPECIAL) != 0, c.repeat) << c.special;
		// The line's front faces the side the player comes from.
		EXPECT_LT(found->frontsector->sectornum, found->backsector != nullptr ? found->backsector->sectornum : 99);
	}
	int special = 0;
	for (const line_t &l : level.lines)
		special += l.special != 0;
	EXPECT_EQ(special, 3);
	APlayerPawn *body = players[0].mo;
	ASSERT_NE(body, nullptr);
	EXPECT_EQ(body->pos.X, 32);
	EXPECT_EQ(body->pos.Y, 128);
}
