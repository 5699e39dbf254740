// The sector natives over its special record, the reverb of its sound zone
// and the heights through its 3D floors, as a script compiled with the
// engine archive calls them on a loaded map; and the names the sector
// struct carries, against the list every script may rely on.

#include "../scripting/vm/script_run_testing.h"

#include <cmath>
#include <set>
#include <string>
#include <strings.h>

#include "maploader/p_setup.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "objects/types.h"
#include "sound/s_environment.h"
#include "playsim/actor.h"
#include "support/grid_level.h"
#include "support/native_lookup.h"
#include "support/texture_builder.h"

namespace
{

constexpr const char *SectorSpecialProbeScript = R"(version "2.4"
class SectorSpecialProbe
{
	// 0 special, 1 amount, 2 interval, 3 leak, 4 flags, 5 the type is 'Fire'.
	static int ReadSpecial(Sector s, int what)
	{
		SecSpecial spec;
		s.GetSpecial(spec);
		switch (what)
		{
		case 0: return spec.special;
		case 1: return spec.damageamount;
		case 2: return spec.damageinterval;
		case 3: return spec.leakydamage;
		case 4: return spec.Flags;
		}
		return spec.damagetype == 'Fire';
	}
	static void WriteSpecial(Sector s, int special, int amount, int interval, int leak, int flags)
	{
		SecSpecial spec;
		spec.special = special;
		spec.damageamount = amount;
		spec.damageinterval = interval;
		spec.leakydamage = leak;
		spec.Flags = flags;
		spec.damagetype = 'Fire';
		s.SetSpecial(spec);
	}
	static void CopySpecial(Sector from, Sector to)
	{
		SecSpecial spec;
		from.GetSpecial(spec);
		to.SetSpecial(spec);
	}

	static void EnvironmentID(Sector s, int id) { s.SetEnvironmentID(id); }
	static void EnvironmentName(Sector s, String name) { s.SetEnvironment(name); }

	static double FloorAt(Sector s, double x, double y, double z) { return s.NextLowestFloorAt(x, y, z); }
	static Sector FloorSectorAt(Sector s, double x, double y, double z)
	{
		double h;
		Sector r;
		[h, r] = s.NextLowestFloorAt(x, y, z);
		return r;
	}
	static F3DFloor FloorSlabAt(Sector s, double x, double y, double z, int flags, double steph)
	{
		double h;
		Sector r;
		F3DFloor f;
		[h, r, f] = s.NextLowestFloorAt(x, y, z, flags, steph);
		return f;
	}
	static double CeilingAt(Sector s, double x, double y, double bottom, double top)
	{
		return s.NextHighestCeilingAt(x, y, bottom, top);
	}
	static F3DFloor CeilingSlabAt(Sector s, double x, double y, double bottom, double top, int flags)
	{
		double h;
		Sector r;
		F3DFloor f;
		[h, r, f] = s.NextHighestCeilingAt(x, y, bottom, top, flags);
		return f;
	}
	static Sector CeilingSectorAt(Sector s, double x, double y, double bottom, double top)
	{
		double h;
		Sector r;
		[h, r] = s.NextHighestCeilingAt(x, y, bottom, top);
		return r;
	}
	static void SetTexture(Sector s, int pos, int tex, bool clip) { s.SetTexture(pos, tex, clip); }
	static void NullSelf() { Sector s = null; s.SetEnvironmentID(0); }
}
)";

using FSectorProbeCall = FScriptCall;

class SectorSpecialNativesTest : public ScriptRunTest
{
protected:
	void SetUp() override
	{
		ScriptRunTest::SetUp();
		ASSERT_TRUE(Load(SectorSpecialProbeScript)) << Error << CompileOutput;
	}
	void TearDown() override
	{
		Zones.Clear();
		ScriptRunTest::TearDown();
	}

	FSectorProbeCall Call(const char *name, std::initializer_list<VMValue> args, int regtype = REGT_NIL)
	{
		return CallWith("SectorSpecialProbe", name, args, regtype);
	}
	int CallInt(const char *name, std::initializer_list<VMValue> args) { return Call(name, args, REGT_INT).Int; }
	double CallFloat(const char *name, std::initializer_list<VMValue> args)
	{
		return Call(name, args, REGT_FLOAT).Float;
	}
	void *CallPointer(const char *name, std::initializer_list<VMValue> args)
	{
		return Call(name, args, REGT_POINTER).Pointer;
	}
};

VMValue ProbeSectorArg(const sector_t *s)
{
	return VMValue(const_cast<sector_t *>(s));
}

// The record goes out and back whole: the 16-bit fields wrap as they do in
// the engine, and only the damage bits of the flags travel.
TEST_F(SectorSpecialNativesTest, TheSpecialRecordGoesOutAndBack)
{
	GridLevel grid;
	sector_t *s = grid.Cell(0, 0);
	sector_t *copy = grid.Cell(1, 0);
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		s->Flags = 0x1;
		Call("WriteSpecial", {ProbeSectorArg(s), VMValue(70000), VMValue(25), VMValue(32), VMValue(-3), VMValue(-1)});
		EXPECT_EQ(s->special, 4464) << EngineName(engine);
		EXPECT_EQ(s->damageamount, 25);
		EXPECT_EQ(s->damageinterval, 32);
		EXPECT_EQ(s->leakydamage, -3);
		EXPECT_EQ(s->damagetype, FName("Fire"));
		EXPECT_EQ(s->Flags, 0x7B1) << "bits outside the damage special kept, the others taken";

		const int expected[] = {4464, 25, 32, -3, 0x7B0, 1};
		for (int what = 0; what < 6; what++)
			EXPECT_EQ(CallInt("ReadSpecial", {ProbeSectorArg(s), VMValue(what)}), expected[what]) << what;

		copy->Flags = 0x800;
		copy->special = 0;
		copy->damagetype = NAME_None;
		Call("CopySpecial", {ProbeSectorArg(s), ProbeSectorArg(copy)});
		EXPECT_EQ(copy->special, 4464);
		EXPECT_EQ(copy->damageamount, 25);
		EXPECT_EQ(copy->damagetype, FName("Fire"));
		EXPECT_EQ(copy->Flags, 0xFB0);

		// Clearing through the record.
		Call("WriteSpecial", {ProbeSectorArg(s), VMValue(0), VMValue(0), VMValue(0), VMValue(0), VMValue(0)});
		EXPECT_EQ(s->special, 0);
		EXPECT_EQ(s->Flags, 0x1);
	}

	// Without a record the call is the script's null error, both ways.
	for (const char *name : {"GetSpecial", "SetSpecial"})
	{
		const AFuncDesc *desc = FindNativeRecord("_Sector", name);
		ASSERT_NE(desc, nullptr) << name;
		TArray<VMValue> params, defaults;
		params.Push(ProbeSectorArg(s));
		params.Push(VMValue(static_cast<void *>(nullptr)));
		bool aborted = false;
		try
		{
			desc->Function(params.Data(), defaults, int(params.Size()), nullptr, 0);
		}
		catch (CVMAbortException &)
		{
			aborted = true;
		}
		EXPECT_TRUE(aborted) << name;
		EXPECT_EQ(s->special, 0) << name;
	}
}

// The environment belongs to the whole sound zone, and only to it; an
// unknown one leaves the zone without one.
TEST_F(SectorSpecialNativesTest, TheEnvironmentIsSetForTheSectorsZone)
{
	GridLevelDesc desc;
	desc.walledColumns = true;
	GridLevel grid(desc);
	for (sector_t &sec : level.sectors)
		sec.ZoneNumber = 0xFFFF;
	P_FloodZones();
	sector_t *s = grid.Cell(0, 1);
	sector_t *apart = grid.Cell(1, 0);
	ASSERT_EQ(s->ZoneNumber, grid.Cell(0, 0)->ZoneNumber);
	ASSERT_NE(s->ZoneNumber, apart->ZoneNumber);

	// A defined environment among the built-in ones, in the list's ID order.
	ReverbContainer *hall = new ReverbContainer;
	hall->Name = new char[11]{'P', 'r', 'o', 'b', 'e', ' ', 'H', 'a', 'l', 'l', 0};
	hall->ID = 0x0102;
	S_AddEnvironment(hall);
	ReverbContainer *const head = Environments;
	ASSERT_STREQ(head->Name, "Off");
	struct Unlink
	{
		~Unlink() { S_UnloadReverbDef(); }
	} unlink;

	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (zone_t &zone : Zones)
			zone.environment = head;
		Call("EnvironmentID", {ProbeSectorArg(s), VMValue(0x0102)});
		EXPECT_EQ(Zones[s->ZoneNumber].environment, hall) << EngineName(engine);
		EXPECT_EQ(Zones[apart->ZoneNumber].environment, head) << "another zone kept its own";

		Call("EnvironmentID", {ProbeSectorArg(s), VMValue(0x0103)});
		EXPECT_EQ(Zones[s->ZoneNumber].environment, nullptr);

		Call("EnvironmentName", {ProbeSectorArg(s), VMValue("probe HALL")});
		EXPECT_EQ(Zones[s->ZoneNumber].environment, hall);
		Call("EnvironmentName", {ProbeSectorArg(s), VMValue("Off")});
		EXPECT_EQ(Zones[s->ZoneNumber].environment, head);
		Call("EnvironmentName", {ProbeSectorArg(s), VMValue("")});
		EXPECT_EQ(Zones[s->ZoneNumber].environment, nullptr);
		EXPECT_EQ(Zones[apart->ZoneNumber].environment, head);
	}

	// A sector past the zone list is the script's error, not a write past it.
	Zones.Clear();
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		FSectorProbeCall call = Call("EnvironmentID", {ProbeSectorArg(s), VMValue(0x0102)});
		EXPECT_TRUE(call.Aborted) << EngineName(engine);
		EXPECT_NE(call.Console.find("out of bounds"), std::string::npos) << call.Console;
		EXPECT_TRUE(Call("NullSelf", {}).Aborted);
	}
}

// Feet sink in anew only where the floor really took another texture, and
// only when the script asks for it.
TEST_F(SectorSpecialNativesTest, OnlyANewFloorTextureReclipsFeet)
{
	GridLevel grid;
	sector_t *s = grid.Cell(0, 0);
	const TArray<FTerrainDef> savedTerrains = Terrains;
	const FTerrainTypeArray savedTypes = TerrainTypes;
	const FTextureID plain = s->GetTexture(sector_t::floor);
	const FTextureID mud = TexMan.AddTexture(new FTestTexture("MUDFLAT", TEXUSE_Flat, 8, 8));
	s->terrainnum[sector_t::floor] = -1;
	Terrains.Clear();
	Terrains.Resize(2);
	Terrains[1].FootClip = 10;
	TerrainTypes.Reset(mud.GetIndex() + 1);
	TerrainTypes.Set(mud.GetIndex(), 1);
	auto *walker = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	walker->radius = 20;
	walker->Height = 56;
	walker->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	walker->flags2 |= MF2_FLOORCLIP;
	walker->SetOrigin(grid.CenterX(0), grid.CenterY(0), 0, false);

	struct Case
	{
		const char *what;
		int pos;
		FTextureID before;
		bool clip;
		double expected;
	} cases[] = {
	    {"a new ceiling", sector_t::ceiling, plain, true, 3},
	    {"a new floor, not asked", sector_t::floor, plain, false, 3},
	    {"the same floor", sector_t::floor, mud, true, 3},
	    {"a new floor", sector_t::floor, plain, true, 10},
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		for (const Case &c : cases)
		{
			s->SetTexture(sector_t::floor, c.before);
			s->SetTexture(sector_t::ceiling, plain);
			walker->Floorclip = 3;
			Call("SetTexture", {ProbeSectorArg(s), VMValue(c.pos), VMValue(mud.GetIndex()), VMValue(int(c.clip))});
			EXPECT_EQ(s->GetTexture(c.pos), mud) << c.what;
			EXPECT_EQ(walker->Floorclip, c.expected) << c.what << " " << EngineName(engine);
		}
	}
	walker->Destroy();
	Terrains = savedTerrains;
	TerrainTypes = savedTypes;
}

// A solid slab made by hand in the left cell: the model is the middle
// cell, whose floor (32) and ceiling (64) are its surfaces.
class SectorSlabLevel
{
public:
	SectorSlabLevel() : grid(Desc())
	{
		target = grid.Cell(0, 0);
		slab.flags = F3D_EXISTS | F3D_SOLID;
		slab.model = grid.Cell(1, 0);
		slab.target = target;
		slab.bottom.plane = &slab.model->floorplane;
		slab.top.plane = &slab.model->ceilingplane;
		target->e->XFloor.ffloors.Push(&slab);
	}
	~SectorSlabLevel() { target->e->XFloor.ffloors.Clear(); }

	static GridLevelDesc Desc()
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {32, 64}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		return desc;
	}

	GridLevel grid;
	sector_t *target = nullptr;
	F3DFloor slab;
};

TEST_F(SectorSpecialNativesTest, HeightsAtAPointGiveTheSlabTheyStopAt)
{
	SectorSlabLevel level3d;
	sector_t *s = level3d.target;
	const double x = level3d.grid.CenterX(0), y = level3d.grid.CenterY(0);
	const VMValue self = ProbeSectorArg(s);
	// The height, and the slab it stopped at, at the cell's centre.
	auto floor = [&](double z) { return CallFloat("FloorAt", {self, VMValue(x), VMValue(y), VMValue(z)}); };
	auto floorSlab = [&](double z, int flags, double steph) {
		return CallPointer("FloorSlabAt", {self, VMValue(x), VMValue(y), VMValue(z), VMValue(flags), VMValue(steph)});
	};
	auto ceiling = [&](double bottom, double top) {
		return CallFloat("CeilingAt", {self, VMValue(x), VMValue(y), VMValue(bottom), VMValue(top)});
	};
	auto ceilingSlab = [&](double bottom, double top) {
		return CallPointer("CeilingSlabAt", {self, VMValue(x), VMValue(y), VMValue(bottom), VMValue(top), VMValue(0)});
	};
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		// Above the slab: its top; below it: the sector's own floor.
		EXPECT_EQ(floor(100), 64) << EngineName(engine);
		EXPECT_EQ(floorSlab(100, 0, 0), &level3d.slab);
		EXPECT_EQ(CallPointer("FloorSectorAt", {self, VMValue(x), VMValue(y), VMValue(100.)}), s);
		EXPECT_EQ(floor(10), 0);
		EXPECT_EQ(floorSlab(10, 0, 0), nullptr);
		// Inside the slab, a step height that reaches its top climbs it;
		// only floors at or below z count with the 3D limit flag.
		EXPECT_EQ(floorSlab(50, 0, 24), &level3d.slab);
		EXPECT_EQ(floorSlab(50, 0x8, 24), nullptr);

		// Under the slab its bottom is the ceiling; above it, the sector's.
		EXPECT_EQ(ceiling(0, 16), 32);
		EXPECT_EQ(ceilingSlab(0, 16), &level3d.slab);
		EXPECT_EQ(CallPointer("CeilingSectorAt", {self, VMValue(x), VMValue(y), VMValue(0.), VMValue(16.)}), s);
		EXPECT_EQ(ceiling(70, 100), 128);
		EXPECT_EQ(ceilingSlab(70, 100), nullptr);
	}
}

// Script names match without regard to case.
struct SectorNativeNameLess
{
	bool operator()(const std::string &a, const std::string &b) const
	{
		return strcasecmp(a.c_str(), b.c_str()) < 0;
	}
};

// What the sector struct carries by name: every function scripts may call
// on a sector, with the sound-sequence ones added by the sound code.
TEST_F(SectorSpecialNativesTest, TheSectorStructHasExactlyTheListedNatives)
{
	using NameSet = std::set<std::string, SectorNativeNameLess>;
	const NameSet listed = {"AddXOffset", "AddYOffset", "AdjustFloorClip", "CenterCeiling", "CenterFloor",
	    "ChangeFlags", "ChangeLightLevel", "CheckPortalPlane", "CheckSoundSequence", "ClearPortal",
	    "ClearSpecial", "FindHighestCeilingSurrounding", "FindHighestFloorPoint", "FindHighestFloorSurrounding",
	    "FindLowestCeilingPoint", "FindLowestCeilingSurrounding", "FindLowestFloorSurrounding",
	    "FindMinSurroundingLight", "FindModelCeilingSector", "FindModelFloorSector", "FindNextHighestCeiling",
	    "FindNextHighestFloor", "FindNextLowestCeiling", "FindNextLowestFloor", "FindShortestTextureAround",
	    "FindShortestUpperAround", "GetAlpha", "GetAngle", "GetCeilingLight", "GetFlags", "GetFloorLight",
	    "GetFriction", "GetHeightSec", "GetLightLevel", "GetOppositePortalGroup", "GetPlaneLight", "GetPlaneTexZ",
	    "GetPortalDisplacement", "GetPortalPlaneZ", "GetPortalType", "GetSpecial", "GetTerrain", "GetTexture",
	    "GetVisFlags", "GetXOffset", "GetXScale", "GetYOffset", "GetYScale", "HighestCeilingAt", "Index",
	    "isLinked", "IsMakingLoopingSound", "LowestFloorAt", "MoveCeiling", "MoveFloor", "NextHighestCeilingAt",
	    "NextLowestFloorAt", "NextSpecialSector", "PlaneMoving", "PointInSector", "PortalBlocksMovement",
	    "PortalBlocksSight", "PortalBlocksSound", "PortalBlocksView", "PortalIsLinked", "RemoveForceField",
	    "SetAlpha", "SetAngle", "SetBase", "SetColor", "SetEnvironment", "SetEnvironmentID", "SetFade",
	    "SetLightLevel", "SetPlaneLight", "SetPlaneTexZ", "SetSpecial", "SetTexture", "SetXOffset", "SetXScale",
	    "SetYOffset", "SetYScale", "StartSoundSequence", "StartSoundSequenceID", "StopSoundSequence",
	    "TransferSpecial", "TriggerSectorActions"};
	ASSERT_EQ(listed.size(), 87u);
	const NameSet bySound = {"CheckSoundSequence", "IsMakingLoopingSound", "StartSoundSequence",
	    "StartSoundSequenceID", "StopSoundSequence"};

	// The records: each name once, and each a listed one.
	std::multiset<std::string, SectorNativeNameLess> records;
	for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; ++reg)
		if (*reg != nullptr && strcmp((*reg)->ClassName, "_Sector") == 0)
			records.insert((*reg)->FuncName);
	for (const std::string &name : records)
	{
		EXPECT_EQ(records.count(name), 1u) << name;
		EXPECT_EQ(listed.count(name), 1u) << name << " is not a sector function";
	}
	// The functions of the sector struct the engine archive declares.
	NameSet declared;
	PStruct *sector = NewNativeStruct(FName("Sector"), nullptr);
	for (const auto &pair : sector->TypeSymbols.Entries)
		if (dyn_cast<PFunction>(pair.Value) != nullptr)
			declared.insert(pair.Key.GetChars());
	for (const std::string &name : declared)
		EXPECT_EQ(listed.count(name), 1u) << name << " is declared but is not a sector function";
	for (const std::string &name : listed)
	{
		if (bySound.count(name) != 0)
			continue;
		EXPECT_EQ(records.count(name), 1u) << name << " has no record";
		EXPECT_EQ(declared.count(name), 1u) << name << " is not declared";
	}
}

} // namespace
