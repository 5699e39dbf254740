// A savegame edited by hand in the real program: saved at the console on
// the test game's second map, its level changed as a player with a text editor could
// change it (references saved as none, a key removed, an index far outside
// its range, an object added that names no sector), and then resumed with
// "-loadgame". Each broken part is removed or mended with a message, and
// the game runs on and quits cleanly.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/machinery_save.h"
#include "support/playable_window.h"
#include "support/program_runner.h"
#include "support/savegame_entries.h"
#include "support/temp_dir.h"

namespace
{

const std::map<std::string, std::string> &HeadlessEnvironment()
{
	static const std::map<std::string, std::string> env = {
	    {"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_VIDEODRIVER", "dummy"}};
	return env;
}

void ExpectCleanEnd(const ProgramResult &result)
{
	const std::string said = result.out + result.err;
	EXPECT_EQ(result.termsignal, 0) << said;
	EXPECT_EQ(result.exitcode, 0) << said;
	EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
	EXPECT_EQ(said.find("AddressSanitizer"), std::string::npos) << said;
}

rapidjson::Value IntValue(int value)
{
	rapidjson::Value v;
	v.SetInt(value);
	return v;
}

// Adds a door thinker whose sector is saved as none, and makes the door
// sector's record name it as the owner of its ceiling.
void AddDoorWithoutSector(rapidjson::Document &doc)
{
	auto &alloc = doc.GetAllocator();
	rapidjson::Value &objects = doc["objects"];
	rapidjson::Value door(rapidjson::kObjectType);
	door.AddMember("classtype", "Door", alloc);
	door.AddMember("sector", -1, alloc);
	door.AddMember("type", 2, alloc);
	door.AddMember("speed", 2.0, alloc);
	door.AddMember("direction", 1, alloc);
	door.AddMember("topwait", 150, alloc);
	const int index = int(objects.Size());
	objects.PushBack(door, alloc);
	// Sector effects are thinkers of status 101.
	doc["thinkers"][101].PushBack(IntValue(index), alloc);
	rapidjson::Value &sector = doc["sectors"][7];
	sector.RemoveMember("ceilingdata");
	sector.AddMember("ceilingdata", index, alloc);
}

// A wall part far past the side's three, as in a save that was edited or
// damaged.
bool BreakWallScrollPart(rapidjson::Document &doc)
{
	rapidjson::Value *interp = SavedObjectOfClass(doc, "WallScrollInterpolation");
	if (interp == nullptr)
		return false;
	interp->RemoveMember("part");
	interp->AddMember("part", 100000000, doc.GetAllocator());
	return true;
}

// The player's actor without its floor sector and with its sector saved
// as none.
bool BreakPlayerSectors(rapidjson::Document &doc)
{
	for (rapidjson::Value &obj : doc["objects"].GetArray())
	{
		if (!obj.IsObject() || !obj.HasMember("player"))
			continue;
		obj.RemoveMember("floorsector");
		obj.RemoveMember("sector");
		obj.AddMember("sector", -1, doc.GetAllocator());
		return true;
	}
	return false;
}

// The first sector carries a middle-texture attachment and a linked plane
// saved as none.
void AddUnresolvedAttachments(rapidjson::Document &doc)
{
	auto &alloc = doc.GetAllocator();
	rapidjson::Value &sector = doc["sectors"][rapidjson::SizeType(0)];
	rapidjson::Value lines(rapidjson::kArrayType);
	lines.PushBack(-1, alloc);
	sector.AddMember("midtexf_lines", lines, alloc);
	rapidjson::Value link(rapidjson::kObjectType);
	link.AddMember("sector", -1, alloc);
	link.AddMember("type", 1, alloc);
	rapidjson::Value links(rapidjson::kArrayType);
	links.PushBack(link, alloc);
	sector.AddMember("linked_floor", links, alloc);
}

} // namespace

TEST(SaveGameReferencesProgram, AnEditedSaveLoadsWithoutItsBrokenPartsAndRunsOn)
{
	TempDir saves;
	const std::string file = saves.Path() + "/edited.qvs";
	{
		// "save" is typed at the console, as a player saves.
		FPlayableWindow window({"-warp", "2"}, PlayableArtefactFolder("savegame_references"));
		ASSERT_EQ(window.StartError(), "");
		std::string error;
		ASSERT_TRUE(window.ConsoleCommand("save " + file, error)) << error;
		ASSERT_TRUE(window.WaitForCount("(" + file + ")", 1, 20)) << window.Output();
		ASSERT_TRUE(window.ConsoleCommand("quit", error)) << error;
		ProgramResult result;
		EXPECT_TRUE(window.WaitForEnd(20, result)) << "the program did not end:\n" << result.out;
		ExpectCleanEnd(result);
	}

	std::vector<std::pair<std::string, std::string>> entries = ReadSaveEntries(file);
	std::string *level = SaveEntry(entries, "map02.map.json");
	ASSERT_NE(level, nullptr) << "no level in the save";
	rapidjson::Document doc;
	ASSERT_TRUE(ParseSaveJson(*level, doc));
	ASSERT_TRUE(doc.HasMember("objects") && doc.HasMember("thinkers") && doc.HasMember("sectors"));
	AddDoorWithoutSector(doc);
	ASSERT_TRUE(BreakWallScrollPart(doc)) << "the scrolling wall has no interpolation in the save";
	ASSERT_TRUE(BreakPlayerSectors(doc));
	AddUnresolvedAttachments(doc);
	*level = SaveJsonText(doc);
	ASSERT_TRUE(WriteSaveEntries(file, entries));

	// Two seconds of play after the load: the door and the scrolling wall
	// would each be dereferenced on the first tic, the player's floor on
	// every one.
	ProgramSandbox sandbox;
	const ProgramResult loading = sandbox.Run(
	    {"-iwad", ProgramSandbox::TestGamePath(), "-loadgame", file, "+wait 70;quit"}, HeadlessEnvironment());
	ExpectCleanEnd(loading);
	const std::string said = loading.out + loading.err;
	for (const char *message : {"Removed a Door with an invalid 'sector' from the savegame",
	         "Removed a WallScrollInterpolation with an invalid 'part' from the savegame",
	         "Dropped 1 invalid entries of 'midtexf_lines' from the savegame",
	         "Dropped 1 invalid entries of 'linked_floor' from the savegame"})
		EXPECT_NE(said.find(message), std::string::npos) << message << "\n" << said;
	EXPECT_EQ(said.find("Failed to load savegame"), std::string::npos) << said;
}

namespace
{

// Sets the value at the path of member names and array positions ("#0").
bool SetMachineryValue(rapidjson::Document &doc, const std::vector<std::string> &path, int value)
{
	rapidjson::Value *node = &doc;
	for (const std::string &step : path)
	{
		if (step[0] == '#')
		{
			const rapidjson::SizeType index = rapidjson::SizeType(std::stoul(step.substr(1)));
			if (!node->IsArray() || index >= node->Size())
				return false;
			node = &(*node)[index];
		}
		else
		{
			if (!node->IsObject() || !node->HasMember(step.c_str()))
				return false;
			node = &(*node)[step.c_str()];
		}
	}
	node->SetInt(value);
	return true;
}

// The first sector record holding the key, as a path.
std::vector<std::string> FirstSectorWith(rapidjson::Document &doc, const char *key)
{
	rapidjson::Value &sectors = doc["sectors"];
	for (rapidjson::SizeType i = 0; i < sectors.Size(); i++)
	{
		if (sectors[i].IsObject() && sectors[i].HasMember(key) && sectors[i][key].IsArray() &&
		    !sectors[i][key].Empty())
			return {"sectors", "#" + std::to_string(i), key, "#0"};
	}
	return {};
}

} // namespace

// The most dangerous edits of the machinery map's save, each loaded by a
// new run of the program: the polyobject's action without its polyobject,
// a riding middle texture and a linked sector saved as none. Each part is
// left out with a message; the rest runs on for a second.
TEST(SaveGameReferencesProgram, TheMachineryMapsSaveLoadsWithoutItsBrokenMachines)
{
	TempDir saves;
	const std::string file = saves.Path() + "/machinery.qvs";
	ASSERT_EQ(WriteMachinerySave(file), "");
	const std::vector<std::pair<std::string, std::string>> written = ReadSaveEntries(file);

	struct Case
	{
		const char *name;
		std::function<bool(rapidjson::Document &)> edit;
		const char *message;
	};
	const Case cases[] = {
	    {"polyobject action without its polyobject",
	        [](rapidjson::Document &doc) {
		        int index = -1;
		        return SavedObjectOfClass(doc, "RotatePoly", &index) != nullptr &&
		               SetMachineryValue(doc, {"objects", "#" + std::to_string(index), "polyobj"}, -1);
	        },
	        "Removed a RotatePoly with an invalid 'polyobj' from the savegame"},
	    {"riding middle texture as none",
	        [](rapidjson::Document &doc) {
		        const std::vector<std::string> path = FirstSectorWith(doc, "midtexf_lines");
		        return !path.empty() && SetMachineryValue(doc, path, -1);
	        },
	        "Dropped 1 invalid entries of 'midtexf_lines' from the savegame"},
	    {"linked sector as none",
	        [](rapidjson::Document &doc) {
		        std::vector<std::string> path = FirstSectorWith(doc, "linked_floor");
		        path.push_back("sector");
		        return path.size() > 1 && SetMachineryValue(doc, path, -1);
	        },
	        "Dropped 1 invalid entries of 'linked_floor' from the savegame"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<std::pair<std::string, std::string>> entries = written;
		std::string *level = SaveEntry(entries, MachinerySaveLevelEntry);
		ASSERT_NE(level, nullptr) << "no level in the save";
		rapidjson::Document doc;
		ASSERT_TRUE(ParseSaveJson(*level, doc));
		ASSERT_TRUE(c.edit(doc)) << "the save holds nothing to edit";
		*level = SaveJsonText(doc);
		const std::string edited = saves.Path() + "/edited.qvs";
		ASSERT_TRUE(WriteSaveEntries(edited, entries));

		ProgramSandbox sandbox;
		const ProgramResult loading = sandbox.Run(
		    {"-iwad", ProgramSandbox::TestGamePath(), "-loadgame", edited, "+wait 35;quit"}, HeadlessEnvironment());
		ExpectCleanEnd(loading);
		const std::string said = loading.out + loading.err;
		EXPECT_NE(said.find(c.message), std::string::npos) << said;
		EXPECT_EQ(said.find("Failed to load savegame"), std::string::npos) << said;
	}
}
