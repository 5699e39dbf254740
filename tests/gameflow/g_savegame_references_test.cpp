// Savegames are outside data: a save of the test game with one of each kind
// of saved object, edited as a player or a damaged disk could edit it, and
// loaded back in-process. Each broken reference either loads as a part of
// the level left out with a message, or refuses the load with one; the
// game then runs on. Two saves are edited: one the real program writes of
// the test game's machinery map, with its machines running, and one made
// here of a generated level put in place of the first map as a mod would,
// whose objects are placed by hand, so that the cases that name a sector
// know which.
//
// The edits of the fuzz case come from walking the saved level: every value
// that the loader reads as an object reference or a level element index is
// found by watching a load of the save, so keys added later are covered
// without a list here. Loads run in-process rather than by starting the
// program per case, as several hundred program starts would take far longer
// than the suite may; the program test of the same file format starts the
// real program on an edited save.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "combat/a_decalanim.h"
#include "combat/a_decals.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/testgame_session_testing.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_lights.h"
#include "mapspecials/p_linkedsectors.h"
#include "mapspecials/p_plats.h"
#include "mapspecials/p_scroll.h"
#include "mapspecials/po_actions.h"
#include "mapspecials/po_man.h"
#include "network/d_net.h"
#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "program/g_ticker.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"
#include "support/archive_builder.h"
#include "support/machinery_save.h"
#include "support/map_generator.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/savegame_entries.h"
#include "support/temp_dir.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

// The sectors of the generated 2 x 2 map the objects are put on.
constexpr int DoorSector = 1;
constexpr int LiftSector = 2;
constexpr int LitSector = 3;
constexpr const char *LevelEntry = "map01.map.json";

using SaveEntries = std::vector<std::pair<std::string, std::string>>;

class SaveReferencesTest : public TestGameSessionTest
{
public:
	std::vector<std::string> ExtraFiles() override
	{
		MapGeneratorOptions options;
		options.roomsAcross = options.roomsDown = 2;
		WadBuilder mod;
		mod.Lump("MAPINFO", TextBytes("yelkednums\n{\n\t9300 = \"$PolyAnchor\"\n\t9301 = \"$PolySpawn\"\n}\n"));
		GenerateMap(options).AddTo(mod, "MAP01");
		return {WriteArchive(Dir, "references.wad", mod.Build())};
	}

	// The level with a door, a lift, a flickering light, a scrolling wall, a
	// moving polyobject, middle-texture attachments and linked planes on
	// the movers' sectors, a decal with a fader, and the interpolations the
	// movers started.
	void StartWithEveryKind()
	{
		C_DoCommand("map MAP01");
		G_Ticker();
		G_Ticker();
		ASSERT_EQ(gamestate, InLevel);
		ASSERT_EQ(po_NumPolyobjs, 1);
		ASSERT_GT(level.sectors.Size(), unsigned(LitSector));
		sector_t &door = level.sectors[DoorSector];
		sector_t &lift = level.sectors[LiftSector];
		sector_t &lit = level.sectors[LitSector];

		new DDoor(&door, DDoor::doorRaise, 1., 150, 0, 0);
		auto *plat = new DPlat(&lift);
		plat->type = DPlat::platPerpetualRaise;
		plat->speed = 1;
		plat->low = lift.floorplane.D + 32;
		plat->high = lift.floorplane.D;
		plat->wait = 35;
		plat->status = DPlat::down;
		new DFlicker(&lit, 200, 100);
		ASSERT_NE(door.ceilingdata.Get(), nullptr);
		ASSERT_NE(lift.floordata.Get(), nullptr);

		side_t *wall = level.lines[0].sidedef[0];
		ASSERT_NE(wall, nullptr);
		new DScroller(sc_side, 1., 0., -1, int(wall - level.sides.Data()), 0);
		ASSERT_TRUE(EV_MovePoly(nullptr, 1, 1., DAngle(0.), 64., false));

		// Attachments are lines with two sides.
		std::vector<line_t *> twoSided;
		for (line_t &line : level.lines)
		{
			if (line.sidedef[0] != nullptr && line.sidedef[1] != nullptr)
				twoSided.push_back(&line);
		}
		ASSERT_GE(twoSided.size(), 2u);
		lift.e->Midtex.Floor.AttachedLines.Push(twoSided[0]);
		lift.e->Midtex.Floor.AttachedSectors.Push(&level.sectors[0]);
		door.e->Midtex.Ceiling.AttachedLines.Push(twoSided[1]);
		door.e->Midtex.Ceiling.AttachedSectors.Push(&level.sectors[0]);
		lift.e->Linked.Floor.Sectors.Push(FLinkedSector{&lit, LINK_FLOOR});
		door.e->Linked.Ceiling.Sectors.Push(FLinkedSector{&lit, LINK_CEILING});

		auto *decal = new DBaseDecal(STAT_DECAL, 32.);
		decal->StickToWall(wall, wall->linedef->v1->x, wall->linedef->v1->y, nullptr);
		ASSERT_EQ(decal->Side, wall);
		auto *fader = new DDecalFader(decal);
		fader->StartTime = level.maptime + 100;
		fader->EndTime = level.maptime + 200;
		G_Ticker();
	}

	// "save" at the console, then the tic command that carries it and the
	// ticker that writes it; the saved entries.
	SaveEntries SaveEveryKind()
	{
		const std::string file = Dir.File("every.qvs");
		Net_ResetLocalStream();
		C_DoCommand(FStringf("save \"%s\" \"every kind\"", file.c_str()).GetChars());
		ticcmd_t cmd;
		G_BuildTiccmd(&cmd);
		RunLocalNetCommands();
		EXPECT_EQ(gameaction, EGameAction::SaveGame);
		G_Ticker();
		return ReadSaveEntries(file);
	}

	struct LoadOutcome
	{
		bool Loaded = false;
		std::string Refusal;
		std::string Printed;
	};

	// Loads the entries with the level's text replaced, then plays a
	// second of tics, each followed by the interpolation of a drawn frame.
	LoadOutcome LoadEdited(SaveEntries entries, const std::string &levelText)
	{
		*SaveEntry(entries, LevelEntryName) = levelText;
		const std::string file = Dir.File("edited.qvs");
		EXPECT_TRUE(WriteSaveEntries(file, entries));
		LoadOutcome outcome;
		FPrintCapture capture;
		try
		{
			C_DoCommand(FStringf("load \"%s\"", file.c_str()).GetChars());
			G_Ticker();
			outcome.Loaded = gamestate == InLevel && level.MapName.CompareNoCase(MapName) == 0;
			for (int tic = 0; outcome.Loaded && tic < 35; tic++)
			{
				G_Ticker();
				interpolator.DoInterpolations(0.5);
				interpolator.RestoreInterpolations();
			}
		}
		catch (const CRecoverableError &err)
		{
			outcome.Loaded = false;
			outcome.Refusal = err.GetMessage();
			gameaction = EGameAction::Nothing;
		}
		outcome.Printed = capture.Text();
		return outcome;
	}

	TempDir Dir;
	// The level's entry in the save, and its map.
	const char *LevelEntryName = LevelEntry;
	const char *MapName = "MAP01";
};

using Edit = std::function<bool(rapidjson::Document &)>;

// Sets the key of the first saved object of the class.
Edit SetObjectKey(const char *classtype, const char *key, int value)
{
	return [=](rapidjson::Document &doc) {
		rapidjson::Value *obj = SavedObjectOfClass(doc, classtype);
		if (obj == nullptr)
			return false;
		obj->RemoveMember(key);
		rapidjson::Value name(key, doc.GetAllocator());
		rapidjson::Value number(value);
		obj->AddMember(name, number, doc.GetAllocator());
		return true;
	};
}

Edit RemoveObjectKey(const char *classtype, const char *key)
{
	return [=](rapidjson::Document &doc) {
		rapidjson::Value *obj = SavedObjectOfClass(doc, classtype);
		return obj != nullptr && obj->RemoveMember(key);
	};
}

// Sets the first entry of a sector's reference list, or the sector of its
// first link.
Edit SetSectorListEntry(int sector, const char *key, int value)
{
	return [=](rapidjson::Document &doc) {
		rapidjson::Value &record = doc["sectors"][sector];
		if (!record.HasMember(key) || !record[key].IsArray() || record[key].Empty())
			return false;
		rapidjson::Value &entry = record[key][rapidjson::SizeType(0)];
		if (entry.IsObject())
			entry["sector"].SetInt(value);
		else
			entry.SetInt(value);
		return true;
	};
}

DThinker *FirstThinkerOf(const PClass *type)
{
	for (int stat = 0; stat <= MAX_STATNUM; stat++)
	{
		for (DThinker *thinker = DThinker::FirstThinker(stat); thinker != nullptr; thinker = thinker->NextInList)
		{
			if (thinker->ObjFlags & ObjSentinel)
				break;
			if (thinker->IsKindOf(type))
				return thinker;
		}
	}
	return nullptr;
}

bool HasInterpolationOf(const PClass *type)
{
	for (DInterpolation *interp = interpolator.Head; interp != nullptr; interp = interp->Next)
	{
		if (interp->IsKindOf(type))
			return true;
	}
	return false;
}

struct EditCase
{
	const char *name;
	Edit edit;
	const char *message; // null: the load says nothing of the edit
	std::function<void()> check;
};

TEST_F(SaveReferencesTest, BrokenReferencesAreLeftOutWithAMessageAndTheGameRunsOn)
{
	ASSERT_EQ(Error, "") << Printed;
	ASSERT_NO_FATAL_FAILURE(StartWithEveryKind());
	SaveEntries entries = SaveEveryKind();
	ASSERT_NE(SaveEntry(entries, LevelEntry), nullptr);
	const std::string original = *SaveEntry(entries, LevelEntry);

	auto effectGone = [](const PClass *type, int sector, TGCPtr<DSectorEffect> sector_t::*part) {
		return [=] {
			EXPECT_EQ(FirstThinkerOf(type), nullptr);
			EXPECT_EQ((level.sectors[sector].*part).ForceGet(), nullptr);
		};
	};
	const std::vector<EditCase> cases = {
	    {"door without its sector", SetObjectKey("Door", "sector", -1),
	        "Removed a Door with an invalid 'sector' from the savegame",
	        [&] {
		        effectGone(RUNTIME_CLASS(DDoor), DoorSector, &sector_t::ceilingdata)();
		        // The rest of the level is there.
		        EXPECT_NE(level.sectors[LiftSector].floordata.Get(), nullptr);
		        EXPECT_NE(FirstThinkerOf(RUNTIME_CLASS(DFlicker)), nullptr);
	        }},
	    {"lift saved without its sector key", RemoveObjectKey("Plat", "sector"),
	        "Removed a Plat with an invalid 'sector' from the savegame",
	        effectGone(RUNTIME_CLASS(DPlat), LiftSector, &sector_t::floordata)},
	    {"light without its sector", SetObjectKey("Flicker", "sector", -1),
	        "Removed a Flicker with an invalid 'sector' from the savegame",
	        [] { EXPECT_EQ(FirstThinkerOf(RUNTIME_CLASS(DFlicker)), nullptr); }},
	    {"floor attachment line as none", SetSectorListEntry(LiftSector, "midtexf_lines", -1),
	        "Dropped 1 invalid entries of 'midtexf_lines' from the savegame",
	        [] {
		        EXPECT_EQ(level.sectors[LiftSector].e->Midtex.Floor.AttachedLines.Size(), 0u);
		        EXPECT_EQ(level.sectors[LiftSector].e->Midtex.Floor.AttachedSectors.Size(), 1u);
	        }},
	    {"floor attachment on a line with one side",
	        [](rapidjson::Document &doc) {
		        for (unsigned i = 0; i < level.lines.Size(); i++)
		        {
			        if (level.lines[i].sidedef[1] == nullptr)
				        return SetSectorListEntry(LiftSector, "midtexf_lines", int(i))(doc);
		        }
		        return false;
	        },
	        "Dropped 1 invalid entries of 'midtexf_lines' from the savegame",
	        [] { EXPECT_EQ(level.sectors[LiftSector].e->Midtex.Floor.AttachedLines.Size(), 0u); }},
	    {"ceiling attachment sector as none", SetSectorListEntry(DoorSector, "midtexc_sectors", -1),
	        "Dropped 1 invalid entries of 'midtexc_sectors' from the savegame",
	        [] { EXPECT_EQ(level.sectors[DoorSector].e->Midtex.Ceiling.AttachedSectors.Size(), 0u); }},
	    {"linked floor as none", SetSectorListEntry(LiftSector, "linked_floor", -1),
	        "Dropped 1 invalid entries of 'linked_floor' from the savegame",
	        [] { EXPECT_EQ(level.sectors[LiftSector].e->Linked.Floor.Sectors.Size(), 0u); }},
	    {"linked ceiling as none", SetSectorListEntry(DoorSector, "linked_ceiling", -1),
	        "Dropped 1 invalid entries of 'linked_ceiling' from the savegame",
	        [] { EXPECT_EQ(level.sectors[DoorSector].e->Linked.Ceiling.Sectors.Size(), 0u); }},
	    {"fake floor user as none",
	        [](rapidjson::Document &doc) {
		        rapidjson::Value users(rapidjson::kArrayType);
		        users.PushBack(-1, doc.GetAllocator());
		        doc["sectors"][rapidjson::SizeType(0)].RemoveMember("fakefloor_sectors");
		        doc["sectors"][rapidjson::SizeType(0)].AddMember("fakefloor_sectors", users, doc.GetAllocator());
		        return true;
	        },
	        "Dropped 1 invalid entries of 'fakefloor_sectors' from the savegame",
	        [] { EXPECT_EQ(level.sectors[0].e->FakeFloor.Sectors.Size(), 0u); }},
	    {"wall part far outside the side", SetObjectKey("WallScrollInterpolation", "part", 100000000),
	        "Removed a WallScrollInterpolation with an invalid 'part' from the savegame", nullptr},
	    {"wall part just past the side", SetObjectKey("WallScrollInterpolation", "part", 3),
	        "Removed a WallScrollInterpolation with an invalid 'part' from the savegame", nullptr},
	    {"wall part before the side", SetObjectKey("WallScrollInterpolation", "part", -1),
	        "Removed a WallScrollInterpolation with an invalid 'part' from the savegame", nullptr},
	    {"wall interpolation without its side", SetObjectKey("WallScrollInterpolation", "side", -1),
	        "Removed a WallScrollInterpolation with an invalid 'side' from the savegame", nullptr},
	    {"plane interpolation without its sector", SetObjectKey("SectorPlaneInterpolation", "sector", -1),
	        "Removed a SectorPlaneInterpolation with an invalid 'sector' from the savegame", nullptr},
	    {"polyobject interpolation without its polyobject", SetObjectKey("PolyobjInterpolation", "poly", -1),
	        "Removed a PolyobjInterpolation with an invalid 'poly' from the savegame",
	        [] { EXPECT_FALSE(HasInterpolationOf(RUNTIME_CLASS(DPolyobjInterpolation))); }},
	    {"polyobject action without its polyobject", SetObjectKey("MovePoly", "polyobj", -1),
	        "Removed a MovePoly with an invalid 'polyobj' from the savegame",
	        [] {
		        EXPECT_EQ(FirstThinkerOf(RUNTIME_CLASS(DMovePoly)), nullptr);
		        // The polyobject is free for its next action.
		        FPolyObj *poly = PO_GetPolyobj(1);
		        ASSERT_NE(poly, nullptr);
		        EXPECT_EQ(poly->specialdata.Get(), nullptr);
		        EXPECT_TRUE(EV_MovePoly(nullptr, 1, 1., DAngle(0.), 8., false));
	        }},
	    {"polyobject action naming no polyobject of the map", SetObjectKey("MovePoly", "polyobj", 100000000),
	        "Removed a MovePoly with an invalid 'polyobj' from the savegame",
	        [] { EXPECT_EQ(FirstThinkerOf(RUNTIME_CLASS(DMovePoly)), nullptr); }},
	    {"decal on no side", SetObjectKey("BaseDecal", "side", -1),
	        "Removed a BaseDecal with an invalid 'side' from the savegame",
	        [] { EXPECT_EQ(FirstThinkerOf(RUNTIME_CLASS(DBaseDecal)), nullptr); }},
	    {"player without its sectors",
	        [](rapidjson::Document &doc) {
		        for (rapidjson::Value &obj : doc["objects"].GetArray())
		        {
			        if (!obj.IsObject() || !obj.HasMember("player"))
				        continue;
			        obj.RemoveMember("floorsector");
			        obj.RemoveMember("ceilingsector");
			        obj.RemoveMember("sector");
			        obj.AddMember("sector", -1, doc.GetAllocator());
			        return true;
		        }
		        return false;
	        },
	        nullptr,
	        [] {
		        AActor *mo = players[0].mo;
		        ASSERT_NE(mo, nullptr);
		        EXPECT_NE(mo->Sector, nullptr);
		        EXPECT_EQ(mo->floorsector, mo->Sector);
		        EXPECT_EQ(mo->ceilingsector, mo->Sector);
	        }},
	};
	for (const EditCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		rapidjson::Document doc;
		ASSERT_TRUE(ParseSaveJson(original, doc));
		ASSERT_TRUE(c.edit(doc)) << "the save holds nothing to edit";
		const LoadOutcome outcome = LoadEdited(entries, SaveJsonText(doc));
		ASSERT_TRUE(outcome.Loaded) << outcome.Refusal << "\n" << outcome.Printed;
		if (c.message != nullptr)
		{
			EXPECT_NE(outcome.Printed.find(c.message), std::string::npos) << outcome.Printed;
		}
		if (c.check)
			c.check();
	}
}

//==========================================================================
// The fuzz case
//==========================================================================

// A value of the saved level, by the member names and array positions from
// the top.
using JsonPath = std::vector<std::string>;

bool FindJsonPath(const rapidjson::Value &node, const void *target, JsonPath &path)
{
	if (&node == target)
		return true;
	if (node.IsObject())
	{
		for (auto &member : node.GetObject())
		{
			path.push_back(member.name.GetString());
			if (FindJsonPath(member.value, target, path))
				return true;
			path.pop_back();
		}
	}
	else if (node.IsArray())
	{
		for (rapidjson::SizeType i = 0; i < node.Size(); i++)
		{
			path.push_back("#" + std::to_string(i));
			if (FindJsonPath(node[i], target, path))
				return true;
			path.pop_back();
		}
	}
	return false;
}

std::vector<JsonPath> ObservedReferences;

void ObserveLevelReference(FSerializer &arc, const void *jsonValue)
{
	const rapidjson::Value &root = arc.ReadState->mDoc;
	// Only the level's own document: it alone has the sectors.
	if (!root.IsObject() || !root.HasMember("sectors"))
		return;
	JsonPath path;
	if (FindJsonPath(root, jsonValue, path))
		ObservedReferences.push_back(path);
}

// The parent of the path's value and the value, or nulls.
std::pair<rapidjson::Value *, rapidjson::Value *> ResolvePath(rapidjson::Document &doc, const JsonPath &path)
{
	rapidjson::Value *parent = nullptr;
	rapidjson::Value *node = &doc;
	for (const std::string &step : path)
	{
		parent = node;
		if (step[0] == '#')
		{
			const unsigned index = unsigned(std::stoul(step.substr(1)));
			if (!node->IsArray() || index >= node->Size())
				return {nullptr, nullptr};
			node = &(*node)[index];
		}
		else
		{
			if (!node->IsObject() || !node->HasMember(step.c_str()))
				return {nullptr, nullptr};
			node = &(*node)[step.c_str()];
		}
	}
	return {parent, node};
}

// The kind of a reference: the saved class of the object that holds it (or
// the top-level key), and the path inside with positions left out. One case
// of each kind is enough; new keys make new kinds.
std::string ReferenceKind(rapidjson::Document &doc, const JsonPath &path)
{
	std::string kind;
	size_t from = 0;
	if (path.size() >= 2 && path[0] == "objects")
	{
		JsonPath owner(path.begin(), path.begin() + 2);
		rapidjson::Value *obj = ResolvePath(doc, owner).second;
		kind = obj != nullptr && obj->IsObject() && obj->HasMember("classtype") ? obj->operator[]("classtype").GetString()
		                                                                         : "?";
		from = 2;
	}
	for (size_t i = from; i < path.size(); i++)
		kind += (kind.empty() && i == 0 ? "" : "/") + (path[i][0] == '#' ? std::string("*") : path[i]);
	return kind;
}

// The first object of the table whose class differs from that of the
// object at the index.
int OtherClassIndex(rapidjson::Document &doc, int index)
{
	const rapidjson::Value &objects = doc["objects"];
	const char *current = nullptr;
	if (index >= 0 && unsigned(index) < objects.Size() && objects[index].IsObject() &&
	    objects[index].HasMember("classtype"))
		current = objects[index]["classtype"].GetString();
	for (rapidjson::SizeType i = 0; i < objects.Size(); i++)
	{
		if (objects[i].IsObject() && objects[i].HasMember("classtype") &&
		    (current == nullptr || strcmp(objects[i]["classtype"].GetString(), current) != 0))
			return int(i);
	}
	return 0;
}

enum class Mutation
{
	None,
	OutOfRange,
	WrongClass,
	Deleted,
};

const char *MutationName(Mutation m)
{
	switch (m)
	{
	case Mutation::None: return "-1";
	case Mutation::OutOfRange: return "out of range";
	case Mutation::WrongClass: return "another class";
	case Mutation::Deleted: return "deleted";
	}
	return "?";
}

bool Mutate(rapidjson::Document &doc, const JsonPath &path, Mutation mutation)
{
	auto [parent, value] = ResolvePath(doc, path);
	if (value == nullptr)
		return false;
	switch (mutation)
	{
	case Mutation::None:
		value->SetInt(-1);
		return true;
	case Mutation::OutOfRange:
		value->SetInt(100000000);
		return true;
	case Mutation::WrongClass:
		value->SetInt(OtherClassIndex(doc, value->IsInt() ? value->GetInt() : -1));
		return true;
	case Mutation::Deleted:
		if (parent->IsObject())
			return parent->RemoveMember(path.back().c_str());
		parent->Erase(value);
		return true;
	}
	return false;
}

// What a fuzz run tried.
struct FuzzTally
{
	int Cases = 0, Loaded = 0, Refused = 0;
	std::set<std::string> Classes;
	std::map<std::string, JsonPath> Kinds;
};

// Watches an unchanged load of the level for every reference and index the
// loader takes from it, then breaks one kind of them at a time in each way
// and loads the result: it must load and run, or be refused with a message.
void FuzzEveryReference(SaveReferencesTest &test, const SaveEntries &entries, FuzzTally &tally)
{
	const std::string original = *SaveEntry(const_cast<SaveEntries &>(entries), test.LevelEntryName);
	ObservedReferences.clear();
	SerializerTestHooks.ReferenceObserver = ObserveLevelReference;
	const SaveReferencesTest::LoadOutcome plain = test.LoadEdited(entries, original);
	SerializerTestHooks.ReferenceObserver = nullptr;
	ASSERT_TRUE(plain.Loaded) << plain.Refusal << "\n" << plain.Printed;

	rapidjson::Document doc;
	ASSERT_TRUE(ParseSaveJson(original, doc));
	for (const JsonPath &path : ObservedReferences)
		tally.Kinds.emplace(ReferenceKind(doc, path), path);
	for (auto &[kind, path] : tally.Kinds)
		tally.Classes.insert(kind.substr(0, kind.find('/')));

	for (auto &[kind, path] : tally.Kinds)
	{
		for (Mutation mutation : {Mutation::None, Mutation::OutOfRange, Mutation::WrongClass, Mutation::Deleted})
		{
			SCOPED_TRACE(kind + " " + MutationName(mutation));
			rapidjson::Document edited;
			ASSERT_TRUE(ParseSaveJson(original, edited));
			if (!Mutate(edited, path, mutation))
				continue;
			tally.Cases++;
			const SaveReferencesTest::LoadOutcome outcome = test.LoadEdited(entries, SaveJsonText(edited));
			if (outcome.Loaded)
			{
				tally.Loaded++;
				continue;
			}
			tally.Refused++;
			EXPECT_NE(outcome.Refusal, "") << outcome.Printed;
		}
	}
}

TEST_F(SaveReferencesTest, EveryReferenceOfTheSaveBrokenInTurnLoadsOrIsRefused)
{
	ASSERT_EQ(Error, "") << Printed;
	ASSERT_NO_FATAL_FAILURE(StartWithEveryKind());
	SaveEntries entries = SaveEveryKind();
	ASSERT_NE(SaveEntry(entries, LevelEntry), nullptr);

	FuzzTally tally;
	ASSERT_NO_FATAL_FAILURE(FuzzEveryReference(*this, entries, tally));
	// The save holds each kind of object the loader must check.
	for (const char *needed : {"Door", "Plat", "Flicker", "Scroller", "MovePoly", "BaseDecal", "DecalFader",
	         "SectorPlaneInterpolation", "WallScrollInterpolation", "PolyobjInterpolation"})
		EXPECT_EQ(tally.Classes.count(needed), 1u) << needed;
	for (const char *needed :
	    {"sectors/*/midtexf_lines/*", "sectors/*/midtexc_lines/*", "sectors/*/linked_floor/*/sector",
	        "sectors/*/linked_ceiling/*/sector", "sectors/*/floordata", "thinkers/*/*"})
		EXPECT_EQ(tally.Kinds.count(needed), 1u) << needed;
	EXPECT_GT(tally.Loaded, 0);
	EXPECT_GT(tally.Refused, 0);
}

//==========================================================================
// The fuzz case on a save the program wrote
//==========================================================================

// The test game alone, as the program that wrote the save had it.
class ProgramSaveReferencesTest : public SaveReferencesTest
{
protected:
	std::vector<std::string> ExtraFiles() override { return {}; }

	void SetUp() override
	{
		SaveReferencesTest::SetUp();
		LevelEntryName = MachinerySaveLevelEntry;
		MapName = "MAP05";
		// The program reads the game's sound sequences at start-up, and its
		// save names those its movers play.
		S_ParseSndSeq(-1);
	}

	void TearDown() override
	{
		SaveReferencesTest::TearDown();
		S_ClearSndSeq();
	}

	// The program's save, written once for the cases of this file.
	static const SaveEntries &ProgramSave(std::string &error)
	{
		static TempDir dir;
		static std::string failure;
		static SaveEntries entries;
		static bool written = false;
		if (!written)
		{
			written = true;
			const std::string file = dir.File("machinery.qvs");
			failure = WriteMachinerySave(file);
			if (failure.empty())
				entries = ReadSaveEntries(file);
		}
		error = failure;
		return entries;
	}
};

TEST_F(ProgramSaveReferencesTest, EveryReferenceOfTheProgramsSaveBrokenInTurnLoadsOrIsRefused)
{
	ASSERT_EQ(Error, "") << Printed;
	std::string error;
	const SaveEntries &entries = ProgramSave(error);
	ASSERT_EQ(error, "");
	ASSERT_NE(SaveEntry(const_cast<SaveEntries &>(entries), MachinerySaveLevelEntry), nullptr);

	FuzzTally tally;
	ASSERT_NO_FATAL_FAILURE(FuzzEveryReference(*this, entries, tally));
	std::string seen;
	for (const std::string &cls : tally.Classes)
		seen += cls + " ";
	// One of each kind of saved object the machinery map sets going.
	for (const char *needed : {"Door", "Plat", "Flicker", "Scroller", "RotatePoly", "BaseDecal", "DecalFader",
	         "SectorPlaneInterpolation", "WallScrollInterpolation", "PolyobjInterpolation"})
		EXPECT_EQ(tally.Classes.count(needed), 1u) << needed << " among " << seen;
	std::string kinds;
	for (auto &[kind, path] : tally.Kinds)
		kinds += kind + "\n";
	for (const char *needed : {"sectors/*/midtexf_lines/*", "sectors/*/linked_floor/*/sector", "sectors/*/floordata",
	         "sectors/*/ceilingdata", "thinkers/*/*", "hudmessages/*"})
		EXPECT_EQ(tally.Kinds.count(needed), 1u) << needed << " among\n" << kinds;
	EXPECT_GT(tally.Loaded, 0);
	EXPECT_GT(tally.Refused, 0);
	std::cout << "[ fuzzed   ] " << tally.Cases << " edited saves, " << tally.Kinds.size() << " kinds of reference, "
	          << tally.Loaded << " loaded, " << tally.Refused << " refused:\n"
	          << kinds;
}

// Values the loader reads as indices or names rather than references: an
// actor's dialogue page and its first page, and a HUD message's font. The
// player's actor is given the dialogue keys a talking actor would have;
// the secret's message is the HUD message. Each edit loads and runs, or is
// refused with the loader's message.
TEST_F(ProgramSaveReferencesTest, EditedDialogueAndHudMessageValuesLoadOrAreRefused)
{
	ASSERT_EQ(Error, "") << Printed;
	std::string error;
	const SaveEntries &entries = ProgramSave(error);
	ASSERT_EQ(error, "");
	const std::string *level = SaveEntry(const_cast<SaveEntries &>(entries), MachinerySaveLevelEntry);
	ASSERT_NE(level, nullptr);

	auto playerActor = [](rapidjson::Document &doc) -> rapidjson::Value * {
		for (rapidjson::Value &obj : doc["objects"].GetArray())
		{
			if (obj.IsObject() && obj.HasMember("player"))
				return &obj;
		}
		return nullptr;
	};
	// Gives the object's key the value, in place of any it had.
	auto setKey = [](rapidjson::Document &doc, rapidjson::Value *obj, const char *key, rapidjson::Value value) {
		if (obj == nullptr)
			return false;
		obj->RemoveMember(key);
		obj->AddMember(rapidjson::Value(key, doc.GetAllocator()), value, doc.GetAllocator());
		return true;
	};
	struct Case
	{
		const char *name;
		std::function<bool(rapidjson::Document &)> edit;
		// The refusal and the reason printed before it; null when the
		// edited save loads and runs.
		const char *refusal;
		const char *reason;
	};
	auto onPlayer = [&](const char *key, rapidjson::Value value) {
		auto shared = std::make_shared<rapidjson::Document>();
		shared->CopyFrom(value, shared->GetAllocator());
		return [=](rapidjson::Document &doc) {
			rapidjson::Value copy(*shared, doc.GetAllocator());
			return setKey(doc, playerActor(doc), key, std::move(copy));
		};
	};
	auto onMessage = [&](const char *key, rapidjson::Value value) {
		auto shared = std::make_shared<rapidjson::Document>();
		shared->CopyFrom(value, shared->GetAllocator());
		return [=](rapidjson::Document &doc) {
			rapidjson::Value copy(*shared, doc.GetAllocator());
			return setKey(doc, SavedObjectOfClass(doc, "HUDMessage"), key, std::move(copy));
		};
	};
	// The player's record; its talk partners are saved only while a talk
	// goes on.
	auto onPlayerRecord = [&](const char *key, std::function<int(rapidjson::Document &)> value) {
		return [=](rapidjson::Document &doc) {
			rapidjson::Value &records = doc["players"];
			if (!records.IsArray() || records.Empty() || !records[0].IsObject())
				return false;
			return setKey(doc, &records[0], key, rapidjson::Value(value(doc)));
		};
	};
	auto doorIndex = [](rapidjson::Document &doc) {
		int index = -1;
		SavedObjectOfClass(doc, "Door", &index);
		return index;
	};
	// The message's link to the next message of its layer.
	auto messageNext = [&](std::function<int(rapidjson::Document &, int)> value) {
		return [=](rapidjson::Document &doc) {
			int index = -1;
			rapidjson::Value *msg = SavedObjectOfClass(doc, "HUDMessage", &index);
			return setKey(doc, msg, "next", rapidjson::Value(value(doc, index)));
		};
	};
	auto none = [](rapidjson::Document &) { return -1; };
	auto far = [](rapidjson::Document &) { return 100000000; };
	const char *const failed = "Failed to load savegame";
	const char *const objectFailed = "1 errors parsing JSON";
	const Case cases[] = {
	    {"talking actor as none", onPlayerRecord("conversionnpc", none), objectFailed,
	        "Invalid object reference for 'conversionnpc'"},
	    {"talking actor far outside the objects", onPlayerRecord("conversionnpc", far), objectFailed,
	        "Invalid object reference for 'conversionnpc'"},
	    {"talking actor a door", onPlayerRecord("conversionnpc", doorIndex), objectFailed,
	        "Invalid object reference for 'conversionnpc'"},
	    {"talking player as none", onPlayerRecord("conversionpc", none), objectFailed,
	        "Invalid object reference for 'conversionpc'"},
	    {"talking player far outside the objects", onPlayerRecord("conversionpc", far), objectFailed,
	        "Invalid object reference for 'conversionpc'"},
	    {"talking player a door", onPlayerRecord("conversionpc", doorIndex), objectFailed,
	        "Invalid object reference for 'conversionpc'"},
	    {"dialogue page before the first", onPlayer("conversation", rapidjson::Value(-1)), failed,
	        "integer expected for 'conversation'"},
	    {"dialogue page past the last", onPlayer("conversation", rapidjson::Value(100000000)), nullptr, nullptr},
	    {"dialogue page as text", onPlayer("conversation", rapidjson::Value("page")), failed,
	        "integer expected for 'conversation'"},
	    {"first dialogue page before the first", onPlayer("conversationroot", rapidjson::Value(-100000000)), nullptr,
	        nullptr},
	    {"first dialogue page past the last", onPlayer("conversationroot", rapidjson::Value(100000000)), nullptr,
	        nullptr},
	    {"message font as null", onMessage("font", rapidjson::Value()), failed, "String expected for 'font'"},
	    {"message font as none", onMessage("font", rapidjson::Value("None")), nullptr, nullptr},
	    {"message font of no such name", onMessage("font", rapidjson::Value("NOSUCHFONT")), nullptr, nullptr},
	    {"message font as a number", onMessage("font", rapidjson::Value(3)), failed, "String expected for 'font'"},
	    {"message text as a number", onMessage("sourcetext", rapidjson::Value(3)), failed, "'sourcetext'"},
	    {"message followed by itself", messageNext([](rapidjson::Document &, int self) { return self; }), nullptr,
	        nullptr},
	    {"message followed by a door",
	        messageNext([&](rapidjson::Document &doc, int) { return doorIndex(doc); }), failed,
	        "Invalid object reference for 'next'"},
	    {"message followed by none", messageNext([](rapidjson::Document &, int) { return -1; }), failed,
	        "Invalid object reference for 'next'"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		rapidjson::Document doc;
		ASSERT_TRUE(ParseSaveJson(*level, doc));
		ASSERT_TRUE(c.edit(doc)) << "the save holds nothing to edit";
		const LoadOutcome outcome = LoadEdited(entries, SaveJsonText(doc));
		if (c.refusal == nullptr)
		{
			EXPECT_TRUE(outcome.Loaded) << outcome.Refusal << "\n" << outcome.Printed;
			continue;
		}
		EXPECT_FALSE(outcome.Loaded);
		EXPECT_EQ(outcome.Refusal, c.refusal) << outcome.Printed;
		EXPECT_NE(outcome.Printed.find(c.reason), std::string::npos) << outcome.Printed;
	}
}

} // namespace
