// Blood decals: how many, which, in what spread, from where and in which
// colour, through each of the five entries, in a small room around the
// bleeder whose walls every decal's ray meets.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/actions/a_attacks.h"
#include "combat/p_trace.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "playsim/p_hitscan.h"
#include "support/attack_fixture.h"
#include "support/decal_probe.h"
#include "support/native_lookup.h"
#include "support/sound_harness.h"

namespace
{

using PTracebleedLog = std::vector<std::string>;

class TraceBleedTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// A room 100 square and 128 high with the bleeder near its middle:
		// every wall lies within a decal's reach.
		GridLevelDesc room;
		room.columns = room.rows = 1;
		room.cellsize = 100;
		room.originx = -40;
		room.originy = -30;
		LoadLevel(room);
		Victim->Height = 40;
		Stand(Victim, 10., 20., 30.);
		// The blood decals the tests define, in the texture of the room's
		// walls.
		const FTextureID pic = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
		DefineNumberedDecal("BloodSplat", 1, pic);
		DefineNumberedDecal("BloodSmear", 2, pic);
	}
	void TearDown() override
	{
		cl_bloodsplats = true;
		DestroyTestDecals();
		DecalLibrary.Clear();
		AttackTest::TearDown();
	}

	static PTracebleedLog Calls(const char *service)
	{
		PTracebleedLog found;
		const std::string prefix = std::string(service) + "(";
		for (const std::string &call : StandInCalls())
		{
			if (call.compare(0, prefix.size(), prefix) == 0)
				found.push_back(call);
		}
		return found;
	}

	// A decal keeps its spot as a distance along its wall, so the spot read
	// back may differ from the ray's in the last bits: positions are
	// compared to a millionth.
	static std::string RoundedPosition(std::string decal)
	{
		const size_t open = decal.find('('), close = decal.find(')');
		const size_t from = decal.find('(', open + 1);
		double x = 0, y = 0, z = 0;
		if (from == std::string::npos || from > close || std::sscanf(decal.c_str() + from, "(%lf %lf %lf)", &x, &y, &z) != 3)
			return decal;
		char text[128];
		std::snprintf(text, sizeof text, "(%.6f %.6f %.6f)", x, y, z);
		const size_t end = decal.find(')', from);
		return decal.substr(0, from) + text + decal.substr(end + 1);
	}

	// The recorded calls, then the impact decals made.
	static PTracebleedLog Log()
	{
		PTracebleedLog log = StandInCalls();
		for (const std::string &decal : ImpactDecals())
			log.push_back(RoundedPosition(decal));
		return log;
	}
	static void ResetBleeds()
	{
		ResetWorldStandIns();
		DestroyTestDecals();
	}

	// How far the room's wall is from pos along the direction's horizontal
	// part, measured along the whole direction.
	static double WallDistance(const DVector3 &pos, const DVector3 &dir)
	{
		const double tx = dir.X > 0 ? (60 - pos.X) / dir.X : (-40 - pos.X) / dir.X;
		const double ty = dir.Y > 0 ? (70 - pos.Y) / dir.Y : (-30 - pos.Y) / dir.Y;
		return std::min(tx, ty);
	}

	// The trace and the decal of one blood decal from pos along angle and
	// pitch: on the room's wall where the ray meets it, on the side it
	// faces.
	PTracebleedLog ExpectDecal(const DVector3 &pos, DAngle angle, DAngle pitch, const char *name, int color = 0) const
	{
		const DVector3 dir(pitch.Cos() * angle.Cos(), pitch.Cos() * angle.Sin(), -pitch.Sin());
		// The level's own trace finds the spot; the room's geometry checks it.
		const TArray<FString> saved = HeardLog();
		FTraceResults hit;
		const bool met = Trace(pos, Victim->Sector, dir, 172., 0, ML_BLOCKEVERYTHING, Victim, hit, RAY_SKY_IS_MISS);
		HeardLog() = saved;
		EXPECT_TRUE(met);
		EXPECT_EQ(hit.HitType, TRACE_HitWall);
		EXPECT_NEAR(hit.Distance, WallDistance(pos, dir), 1e-9);
		if (hit.Line == nullptr)
			return {};
		EXPECT_EQ(hit.Line->backsector, nullptr);
		return {ExpectCall("Trace", pos, dir, 172., 0, 0x8000, Victim, 1),
		    RoundedPosition(::ExpectDecal(std::string(name) == "BloodSmear" ? 2 : 1, hit.HitPos,
		        hit.Line->sidedef[hit.Side]->Index, false, color))};
	}

	DVector3 Center() const { return Victim->pos + DVector3(0., 0., 20.); }
};

TEST_F(TraceBleedTest, DamageChoosesCountNameAndSpread)
{
	// High enough that the widest spread still meets a wall first.
	const DVector3 pos(1., 2., 60.);
	const DAngle angle(40.), pitch(-5.);
	struct Case
	{
		int Damage;
		uint32_t Seed;
	};
	// Each damage with seeds on both sides of its chance.
	const Case cases[] = {{8, 1}, {8, 2}, {8, 3}, {8, 4}, {10, 5}, {11, 1}, {14, 2}, {15, 3}, {24, 4}, {25, 1},
	    {30, 2}, {30, 3}, {30, 4}, {30, 5}, {30, 6}, {30, 7}, {30, 8}, {30, 9}, {30, 10}, {30, 11}, {30, 12}};
	bool sawNone = false, sawSmear = false;
	for (const Case &c : cases)
	{
		ResetBleeds();
		pr_tracebleed.Init(c.Seed);
		PTracebleedLog expected, decals;
		int count = 1;
		double spread = 0.0439453125;
		const char *name = "BloodSplat";
		if (c.Damage <= 10 && pr_tracebleed() < 160)
			count = 0;
		else if (c.Damage >= 15 && c.Damage <= 24)
			count = 2, spread = 0.087890625;
		else if (c.Damage > 24)
		{
			spread = 0.17578125;
			if (pr_tracebleed() < 24)
				name = "BloodSmear";
			else
				count = 3;
		}
		sawNone |= count == 0;
		sawSmear |= name[5] == 'S';
		for (int i = 0; i < count; i++)
		{
			const DAngle a = angle + DAngle((pr_tracebleed() - 128) * spread);
			const DAngle p = pitch + DAngle((pr_tracebleed() - 128) * spread);
			const PTracebleedLog decal = ExpectDecal(pos, a, p, name);
			expected.push_back(decal.at(0));
			decals.push_back(decal.at(1));
		}
		expected.insert(expected.end(), decals.begin(), decals.end());
		const int next = pr_tracebleed();
		pr_tracebleed.Init(c.Seed);
		P_TraceBleed(c.Damage, pos, Victim, angle, pitch);
		EXPECT_EQ(Log(), expected) << c.Damage << " seed " << c.Seed;
		// Exactly those draws were taken.
		EXPECT_EQ(pr_tracebleed(), next) << c.Damage << " seed " << c.Seed;
	}
	// The seeds reach both sides of the chances.
	EXPECT_TRUE(sawNone);
	EXPECT_TRUE(sawSmear);
}

TEST_F(TraceBleedTest, NoDecalsForBloodlessProtectedOrSwitchedOff)
{
	struct Case
	{
		const char *Name;
		uint32_t Flags, Flags2, Flags5;
		bool God;
		bool Off;
	} cases[] = {
	    {"noblood", MF_NOBLOOD, 0, 0, false, false},
	    {"nobblooddecals", 0, 0, MF5_NOBLOODDECALS, false, false},
	    {"invulnerable", 0, MF2_INVULNERABLE, 0, false, false},
	    {"dormant", 0, MF2_DORMANT, 0, false, false},
	    {"god mode", 0, 0, 0, true, false},
	    {"switched off", 0, 0, 0, false, true},
	};
	for (const Case &c : cases)
	{
		ResetBleeds();
		AActor *bleeder = Victim;
		if (c.God)
		{
			bleeder = MakePlayer(1, Pawn, "hero");
			players[1].cheats = CHEAT_GODMODE;
		}
		bleeder->flags = c.Flags;
		bleeder->flags2 = c.Flags2;
		bleeder->flags5 = c.Flags5;
		cl_bloodsplats = !c.Off;
		pr_tracebleed.Init(9);
		const int first = pr_tracebleed();
		pr_tracebleed.Init(9);
		P_TraceBleed(20, bleeder, DAngle(0.), DAngle(0.));
		EXPECT_EQ(Log(), PTracebleedLog{}) << c.Name;
		EXPECT_EQ(pr_tracebleed(), first) << c.Name;
		players[1].cheats = 0;
	}
}

TEST_F(TraceBleedTest, ColourIsTheBloodColourHalved)
{
	struct Case
	{
		PalEntry Blood;
		int Color;
	} cases[] = {{PalEntry{50, 100, 200, 0}, 0x643219}, {PalEntry{255, 255, 255, 255}, 0x7F7F7F},
	    {PalEntry{}, 0}};
	for (const Case &c : cases)
	{
		ResetBleeds();
		Victim->BloodColor = c.Blood;
		P_TraceBleed(12, Victim, DAngle(0.), DAngle(0.));
		const PTracebleedLog decals = ImpactDecals();
		ASSERT_EQ(decals.size(), 1u);
		EXPECT_EQ(decals[0].substr(decals[0].rfind(", ") + 2), std::to_string(c.Color) + ")");
	}
}

TEST_F(TraceBleedTest, NoDecalWithoutAWallInReach)
{
	struct Case
	{
		const char *Name;
		DAngle Pitch;
		int16_t Floor;
	} cases[] = {
	    {"the floor first", DAngle(60.), 0},
	    {"the floor too far down, nothing in reach", DAngle(89.), -400},
	};
	for (const Case &c : cases)
	{
		ResetBleeds();
		level.sectors[0].floorplane.set(0, 0, 1, -c.Floor);
		pr_tracebleed.Init(1);
		P_TraceBleed(12, Victim, DAngle(0.), c.Pitch);
		EXPECT_EQ(Calls("Trace").size(), 1u) << c.Name;
		EXPECT_TRUE(ImpactDecals().empty()) << c.Name;
	}
}

TEST_F(TraceBleedTest, FromTheActorsMiddle)
{
	pr_tracebleed.Init(3);
	const DAngle a = DAngle(70.) + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	const DAngle p = DAngle(4.) + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	pr_tracebleed.Init(3);
	P_TraceBleed(12, Victim, DAngle(70.), DAngle(4.));
	EXPECT_EQ(Log(), ExpectDecal(Center(), a, p, "BloodSplat"));
}

TEST_F(TraceBleedTest, AwayFromAMissile)
{
	AActor *missile = MakeActor(Thing, "missile");
	missile->pos = DVector3(10. - 30., 20. - 40., 0.);
	const DAngle away = DAngle::FromRadians(c_atan2(40., 30.));
	struct Case
	{
		double Vz;
		DAngle Pitch;
	} cases[] = {{0., DAngle(0.)}, {-5., -DAngle::FromRadians(c_atan(-5. / 50.))}, {8., -DAngle::FromRadians(c_atan(8. / 50.))}};
	for (const Case &c : cases)
	{
		ResetBleeds();
		missile->Vel = DVector3(1., 1., c.Vz);
		pr_tracebleed.Init(4);
		const DAngle a = away + DAngle((pr_tracebleed() - 128) * 0.0439453125);
		const DAngle p = c.Pitch + DAngle((pr_tracebleed() - 128) * 0.0439453125);
		pr_tracebleed.Init(4);
		P_TraceBleed(12, Victim, missile);
		EXPECT_EQ(Log(), ExpectDecal(Center(), a, p, "BloodSplat")) << c.Vz;
	}

	// Nothing for a bloodless impact or without a target.
	ResetBleeds();
	missile->flags3 = MF3_BLOODLESSIMPACT;
	P_TraceBleed(12, Victim, missile);
	missile->flags3 = 0;
	P_TraceBleed(12, static_cast<AActor *>(nullptr), missile);
	EXPECT_EQ(Log(), PTracebleedLog{});
}

TEST_F(TraceBleedTest, AlongAHitscansReport)
{
	FTranslatedLineTarget t;
	t.linetarget = Victim;
	t.sourceAngle = DAngle(123.);
	t.attackAngle = DAngle(5.);
	AActor *puff = MakeActor(Thing, "puff");
	pr_tracebleed.Init(6);
	const DAngle pitch((pr_tracebleed() - 128) * 0.0054931640625);
	const DAngle a = DAngle(123.) + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	const DAngle p = pitch + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	pr_tracebleed.Init(6);
	P_TraceBleed(12, &t, puff);
	EXPECT_EQ(Log(), ExpectDecal(Center(), a, p, "BloodSplat"));

	// Nothing without a target, or from a bloodless puff.
	ResetBleeds();
	puff->flags3 = MF3_BLOODLESSIMPACT;
	P_TraceBleed(12, &t, puff);
	FTranslatedLineTarget empty;
	P_TraceBleed(12, &empty, static_cast<AActor *>(nullptr));
	EXPECT_EQ(Log(), PTracebleedLog{});
}

TEST_F(TraceBleedTest, InARandomDirection)
{
	pr_tracebleed.Init(8);
	const DAngle angle(pr_tracebleed() * 1.40625);
	const DAngle pitch((pr_tracebleed() - 128) * 0.0054931640625);
	const DAngle a = angle + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	const DAngle p = pitch + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	pr_tracebleed.Init(8);
	P_TraceBleed(12, Victim);
	EXPECT_EQ(Log(), ExpectDecal(Center(), a, p, "BloodSplat"));

	ResetBleeds();
	P_TraceBleed(12, static_cast<AActor *>(nullptr));
	EXPECT_EQ(Log(), PTracebleedLog{});
}

TEST_F(TraceBleedTest, ScriptNatives)
{
	TArray<VMValue> defaults;
	// TraceBleed without a missile: the random direction.
	pr_tracebleed.Init(8);
	P_TraceBleed(12, Victim);
	const PTracebleedLog random = Log();
	ResetBleeds();
	pr_tracebleed.Init(8);
	VMValue bleed[] = {VMValue(static_cast<DObject *>(Victim)), VMValue(12), VMValue(static_cast<DObject *>(nullptr))};
	FindNativeRecord("AActor", "TraceBleed")->Function(bleed, defaults, 3, nullptr, 0);
	EXPECT_EQ(Log(), random);

	// TraceBleedAngle: from the middle along the angle and pitch.
	ResetBleeds();
	pr_tracebleed.Init(3);
	const DAngle a = DAngle(70.) + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	const DAngle p = DAngle(4.) + DAngle((pr_tracebleed() - 128) * 0.0439453125);
	pr_tracebleed.Init(3);
	VMValue angled[] = {VMValue(static_cast<DObject *>(Victim)), VMValue(12), VMValue(70.), VMValue(4.)};
	FindNativeRecord("AActor", "TraceBleedAngle")->Function(angled, defaults, 4, nullptr, 0);
	EXPECT_EQ(Log(), ExpectDecal(Center(), a, p, "BloodSplat"));

	// The report's form needs its missile.
	FTranslatedLineTarget t;
	t.linetarget = Victim;
	VMValue report[] = {VMValue(static_cast<void *>(&t)), VMValue(12), VMValue(static_cast<DObject *>(nullptr))};
	try
	{
		FindNativeRecord("_FTranslatedLineTarget", "TraceBleed")->Function(report, defaults, 3, nullptr, 0);
		ADD_FAILURE() << "a null missile was taken";
	}
	catch (const CVMAbortException &error)
	{
		EXPECT_NE(std::string(error.GetMessage()).find("\"missile\""), std::string::npos);
	}
}

} // namespace
