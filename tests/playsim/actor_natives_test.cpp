// The actor's script natives: one record per script name, the declared
// defaults for omitted arguments, null objects aborting, and the rows whose
// arithmetic is easy to get wrong.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "playsim/playsim_testing.h"
#include "support/fixed_class.h"
#include "support/native_lookup.h"
#include "support/net_command_runner.h"
#include "support/state_table_driver.h"

namespace
{

// Fixture with two actors in a grid level: self at the centre of cell 0, other 6 east and 8 north
// of it. That puts them 10 apart horizontally, and 26 apart once other is raised by 24.
class ActorNativesTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		// The base set-up runs first. Then the class defaults are set, the level is loaded and the
		// actors are placed in it.
		GridLevelTest::SetUp();
		// The class defaults that RestoreDamage and the class queries read.
		EnsureActorClasses();
		GiveNativeActorClassesDefaults();
		Load();
		self = Place(Grid->CenterX(0), Grid->CenterY(0));
		other = Place(Grid->CenterX(0) + 6, Grid->CenterY(0) + 8);
	}

	// Calls the native with the given leading parameters; the declaration's
	// defaults stand for the rest.
	static int Call(const char *name, std::vector<VMValue> params, std::vector<VMValue> declared, VMReturn *rets,
	    int numrets)
	{
		// A missing record is reported and gives -1. Float and Int expect 1, so their checks fail
		// as well.
		const AFuncDesc *desc = FindNativeRecord("AActor", name);
		EXPECT_NE(desc, nullptr) << name;
		if (desc == nullptr)
			return -1;
		// The defaults are indexed by parameter position, with index 0 standing for self. In
		// AddZ's {nullptr, 0., 1}, the 1 at index 2 is the default of the third parameter.
		TArray<VMValue> defaults;
		for (const VMValue &v : declared)
			defaults.Push(v);
		// The native returns how many results it wrote. Passing params.size() tells it how many
		// leading values were given.
		return desc->Function(params.data(), defaults, int(params.size()), rets, numrets);
	}
	static double Float(const char *name, std::vector<VMValue> params, std::vector<VMValue> declared = {})
	{
		// The sentinel stays in place if the native returns without writing, and no case expects
		// it.
		double result = -12345;
		VMReturn ret;
		ret.FloatAt(&result);
		EXPECT_EQ(Call(name, std::move(params), std::move(declared), &ret, 1), 1) << name;
		return result;
	}
	static int Int(const char *name, std::vector<VMValue> params, std::vector<VMValue> declared = {})
	{
		// The same sentinel as in Float, for natives that answer an integer.
		int result = -12345;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(Call(name, std::move(params), std::move(declared), &ret, 1), 1) << name;
		return result;
	}
	// Both helpers convert to DObject* so that VMValue builds an object value, including a typed
	// null.
	static VMValue Obj(AActor *actor) { return VMValue(static_cast<DObject *>(actor)); }
	static VMValue Nil() { return VMValue(static_cast<DObject *>(nullptr)); }

	AActor *self = nullptr;
	AActor *other = nullptr;
};

TEST_F(ActorNativesTest, NoScriptNameIsRegisteredTwice)
{
	std::set<std::pair<std::string, std::string>> seen;
	// Walks the registration array from ARegHead to ARegTail and skips empty slots. set::insert
	// returns false in .second for a (class, function) pair already seen.
	for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; ++reg)
	{
		if (*reg == nullptr)
			continue;
		EXPECT_TRUE(seen.insert({(*reg)->ClassName, (*reg)->FuncName}).second)
		    << (*reg)->ClassName << "." << (*reg)->FuncName;
	}
}

TEST_F(ActorNativesTest, EveryRowOfTheActorTableHasItsRecord)
{
	static const char *const names[] = {"Tick", "BeginPlay", "MarkPrecacheSounds", "UpdateWaterLevel", "Activate",
	    "Deactivate", "Touch", "Slam", "DoSpecialDamage", "TakeSpecialDamage", "AddInventory", "RemoveInventory",
	    "UseInventory", "TakeInventory", "FindInventory", "GiveInventory", "GiveInventoryType", "GiveAmmo",
	    "DropInventory", "ClearInventory", "ObtainInventory", "SetState", "SetIdle", "InStateSequence",
	    "CheckNoDelay", "HandleSpawnFlags", "RemoveFromHash", "ChangeTid", "FindUniqueTid", "GetSpecies",
	    "isTeammate", "isFriend", "isHostile", "CopyFriendliness", "CheckLocalView", "CanSeek", "SetFriendPlayer",
	    "PlayerNumber", "SpawnHealth", "GiveBody", "ClearCounters", "ApplyDamageFactor", "ApplyDamageFactors",
	    "GetModifiedDamage", "SetDamage", "RestoreDamage", "IsZeroDamage", "Howl", "PlayActiveSound", "SetShade",
	    "SetTag", "GetTag", "GetCameraHeight", "GetDropItems", "GetGravity", "GetFloorTerrain", "AdjustFloorClip",
	    "GetBobOffset", "A_RestoreSpecialPosition", "ClearBounce", "AccuracyFactor", "CountsAsKill", "SetXYZ",
	    "SetZ", "AddZ", "ClearInterpolation", "PosRelative", "Vec2Offset", "Vec2OffsetZ", "Vec3Offset",
	    "Vec2Angle", "Vec3Angle", "Vec2To", "Vec3To", "AngleTo", "Distance2D", "Distance3D", "DistanceBySpeed",
	    "Thrust", "VelFromAngle", "Vel3DFromAngle", "AngleToVector", "RotateVector", "Normalize180", "deltaangle",
	    "absangle", "GetDefaultByType", "GetDefaultSpeed"};
	// Every name must resolve under the AActor class.
	for (const char *name : names)
		EXPECT_NE(FindNativeRecord("AActor", name), nullptr) << name;
}

TEST_F(ActorNativesTest, AccuracyFactorHalvesPerTwentyPoints)
{
	struct Case
	{
		int accuracy;
		double factor;
	};
	// Integer division truncates toward zero; the shift wraps at 32.
	const Case cases[] = {{0, 1}, {19, 1}, {20, 0.5}, {40, 0.25}, {-19, 1}, {-20, 1. / (1u << 31)}, {640, 1}};
	// The cases trace as follows. 19/20 is 0, giving 1. 40/20 is 2, giving 1/4. -20/20 is -1, a
	// shift that wraps to 31, giving 1/2^31. 640/20 is 32, a shift that wraps to 0, giving 1.
	for (const Case &c : cases)
	{
		self->accuracy = c.accuracy;
		EXPECT_EQ(Float("AccuracyFactor", {Obj(self)}), c.factor) << c.accuracy;
	}
}

TEST_F(ActorNativesTest, DistancesAndAngles)
{
	EXPECT_DOUBLE_EQ(Float("Distance2D", {Obj(self), Obj(other)}), 10);
	other->pos.Z = 24;
	EXPECT_DOUBLE_EQ(Float("Distance3D", {Obj(self), Obj(other)}), 26);
	// Never less than one tic.
	EXPECT_EQ(Float("DistanceBySpeed", {Obj(self), Obj(other), VMValue(20.)}), 1);
	// The expected values show the distance here is the horizontal 10, not 26. 10/2 gives 5, and
	// 10/20 gives 0.5, which the floor raises to 1.
	EXPECT_DOUBLE_EQ(Float("DistanceBySpeed", {Obj(self), Obj(other), VMValue(2.)}), 5);

	struct Case
	{
		const char *name;
		double a1, a2;
		double result;
	};
	// Normalize180 maps into [-180, 180), so 180 becomes -180. deltaangle(10, 350) is 350 - 10 =
	// 340, which normalizes to -20. absangle is its magnitude.
	const Case cases[] = {
	    {"Normalize180", 180, 0, -180},
	    {"Normalize180", 190, 0, -170},
	    {"Normalize180", -180, 0, -180},
	    {"deltaangle", 10, 350, -20},
	    {"deltaangle", 350, 10, 20},
	    {"absangle", 10, 350, 20},
	    {"absangle", 0, 180, 180},
	};
	for (const Case &c : cases)
		EXPECT_NEAR(Float(c.name, {VMValue(c.a1), VMValue(c.a2)}), c.result, 1e-6) << c.name << " " << c.a1;
}

TEST_F(ActorNativesTest, AddZKeepsTheInterpolationOnlyWhenMoving)
{
	// Prev starts equal to pos, so any later difference comes from AddZ alone.
	self->Prev = self->pos;
	const double z = self->pos.Z;
	EXPECT_EQ(Call("AddZ", {Obj(self), VMValue(8.), VMValue(0)}, {}, nullptr, 0), 0);
	EXPECT_EQ(self->pos.Z, z + 8);
	EXPECT_EQ(self->Prev.Z, z + 8) << "a jump is not drawn as motion";
	// moving defaults to true in the declaration.
	Call("AddZ", {Obj(self), VMValue(8.)}, {Obj(nullptr), VMValue(0.), VMValue(1)}, nullptr, 0);
	EXPECT_EQ(self->pos.Z, z + 16);
	EXPECT_EQ(self->Prev.Z, z + 8);
}

TEST_F(ActorNativesTest, ThrustAndVelocityTakeTheActorsOwnForOmittedArguments)
{
	self->Speed = 10;
	self->angle = DAngle(90.);
	// 1e37 is the declared default of both trailing parameters. Leaving them out makes Thrust take
	// the actor's Speed 10 and angle 90, giving velocity (0, 10).
	const std::vector<VMValue> unset = {Obj(nullptr), VMValue(1e37), VMValue(1e37)};
	Call("Thrust", {Obj(self)}, unset, nullptr, 0);
	EXPECT_NEAR(self->Vel.X, 0, 1e-9);
	EXPECT_NEAR(self->Vel.Y, 10, 1e-9);
	// Thrust adds to the velocity: 4 along angle 0 moves X from 0 to 4.
	Call("Thrust", {Obj(self), VMValue(4.), VMValue(0.)}, unset, nullptr, 0);
	EXPECT_NEAR(self->Vel.X, 4, 1e-9);
	// VelFromAngle replaces the velocity rather than adding, so (4, 10) becomes (0, 2).
	Call("VelFromAngle", {Obj(self), VMValue(2.)}, unset, nullptr, 0);
	EXPECT_NEAR(self->Vel.X, 0, 1e-9);
	EXPECT_NEAR(self->Vel.Y, 2, 1e-9);
	// With pitch 90 the whole speed of 10 goes into Z.
	Call("Vel3DFromAngle", {Obj(self), VMValue(10.), VMValue(0.), VMValue(90.)}, {}, nullptr, 0);
	EXPECT_NEAR(self->Vel.X, 0, 1e-9);
	EXPECT_NEAR(self->Vel.Z, -10, 1e-9) << "a positive pitch looks down";

	double vec[2] = {};
	VMReturn ret;
	// Vector results are written as consecutive doubles starting at Target.
	ret.Target = vec;
	Call("RotateVector", {VMValue(1.), VMValue(0.), VMValue(90.)}, {}, &ret, 1);
	EXPECT_NEAR(vec[0], 0, 1e-9);
	EXPECT_NEAR(vec[1], 1, 1e-9);
	// The length comes from the declared default 3 at index 1. Angle 180 gives 3·(cos 180, sin
	// 180) = (-3, 0).
	Call("AngleToVector", {VMValue(180.)}, {VMValue(0.), VMValue(3.)}, &ret, 1);
	EXPECT_NEAR(vec[0], -3, 1e-9);
	EXPECT_NEAR(vec[1], 0, 1e-9);
}

TEST_F(ActorNativesTest, OffsetsAddToThePosition)
{
	double vec[3] = {};
	VMReturn ret;
	ret.Target = vec;
	self->pos.Z = 5;
	// Here self stands at z 5, so the expected result is (x + 1, y + 2, 8).
	Call("Vec3Offset", {Obj(self), VMValue(1.), VMValue(2.), VMValue(3.), VMValue(0)}, {}, &ret, 1);
	EXPECT_EQ(DVector3(vec[0], vec[1], vec[2]), self->pos + DVector3(1, 2, 3));
	// Vec2OffsetZ puts the given 7 in place of z instead of adding it.
	Call("Vec2OffsetZ", {Obj(self), VMValue(1.), VMValue(2.), VMValue(7.), VMValue(1)}, {}, &ret, 1);
	EXPECT_EQ(DVector3(vec[0], vec[1], vec[2]), DVector3(self->pos.X + 1, self->pos.Y + 2, 7));
	Call("Vec3To", {Obj(self), Obj(other)}, {}, &ret, 1);
	EXPECT_EQ(DVector3(vec[0], vec[1], vec[2]), other->pos - self->pos);
}

TEST_F(ActorNativesTest, SettingThePositionDoesNotRelinkAndClearingTheInterpolationCatchesUp)
{
	sector_t *const sector = self->Sector;
	// A point in another cell of the grid, with a z of its own.
	const DVector3 elsewhere(Grid->CenterX(2), Grid->CenterY(1), 12);
	Call("SetXYZ", {Obj(self), VMValue(elsewhere.X), VMValue(elsewhere.Y), VMValue(elsewhere.Z)}, {}, nullptr, 0);
	EXPECT_EQ(self->pos, elsewhere);
	EXPECT_EQ(self->Sector, sector) << "the caller relinks when it wants to";
	Call("SetZ", {Obj(self), VMValue(30.)}, {}, nullptr, 0);
	EXPECT_EQ(self->pos, DVector3(elsewhere.X, elsewhere.Y, 30));

	// Prev is zeroed and the angles are set first, so the checks below show only what
	// ClearInterpolation copied.
	self->Prev = DVector3(0, 0, 0);
	self->angle = DAngle(45.);
	self->pitch = DAngle(10.);
	Call("ClearInterpolation", {Obj(self)}, {}, nullptr, 0);
	EXPECT_EQ(self->Prev, self->pos);
	EXPECT_EQ(self->PrevAngles.Yaw, DAngle(45.));
	EXPECT_EQ(self->PrevAngles.Pitch, DAngle(10.));
}

TEST_F(ActorNativesTest, AngleOffsetsGoAlongTheAngle)
{
	self->pos.Z = 5;
	double vec[3] = {};
	VMReturn ret;
	ret.Target = vec;
	// Distance 10 along angle 90 moves only Y.
	Call("Vec2Angle", {Obj(self), VMValue(10.), VMValue(90.), VMValue(0)}, {}, &ret, 1);
	EXPECT_NEAR(vec[0], self->pos.X, 1e-9);
	EXPECT_NEAR(vec[1], self->pos.Y + 10, 1e-9);
	// Distance 4 along angle 180 moves X by -4. The height 3 is added to the actor's z of 5.
	Call("Vec3Angle", {Obj(self), VMValue(4.), VMValue(180.), VMValue(3.), VMValue(1)}, {}, &ret, 1);
	EXPECT_NEAR(vec[0], self->pos.X - 4, 1e-9);
	EXPECT_NEAR(vec[1], self->pos.Y, 1e-9);
	EXPECT_EQ(vec[2], 8) << "z is the actor's plus the given height";
}

TEST_F(ActorNativesTest, GravityComesFromSectorLevelAndActor)
{
	self->Sector->gravity = 1;
	level.gravity = 800;
	self->Gravity = 0.5;
	// The product is level gravity × sector gravity × actor gravity × 0.00125: 800 · 1 · 0.5 ·
	// 0.00125 = 0.5.
	EXPECT_DOUBLE_EQ(Float("GetGravity", {Obj(self)}), 800 * 0.5 * 0.00125);
	self->flags |= MF_NOGRAVITY;
	EXPECT_EQ(Float("GetGravity", {Obj(self)}), 0);
}

TEST_F(ActorNativesTest, DamageFieldsAndKillCounting)
{
	// With both the damage value and the damage function cleared, IsZeroDamage answers 1.
	self->Damage = 0;
	self->DamageFunction = nullptr;
	EXPECT_EQ(Int("IsZeroDamage", {Obj(self)}), 1);
	Call("SetDamage", {Obj(self), VMValue(7)}, {}, nullptr, 0);
	EXPECT_EQ(self->Damage, 7);
	EXPECT_EQ(Int("IsZeroDamage", {Obj(self)}), 0);
	// RestoreDamage copies the class default Damage, which is 0 here.
	Call("RestoreDamage", {Obj(self)}, {}, nullptr, 0);
	EXPECT_EQ(self->Damage, 0);

	// Assigning rather than or-ing leaves MF_COUNTKILL as the only flag, so nothing else affects
	// CountsAsKill.
	self->flags = MF_COUNTKILL;
	EXPECT_EQ(Int("CountsAsKill", {Obj(self)}), 1);
	self->flags |= MF_FRIENDLY;
	EXPECT_EQ(Int("CountsAsKill", {Obj(self)}), 0);

	self->bounceflags = 0x1234;
	Call("ClearBounce", {Obj(self)}, {}, nullptr, 0);
	EXPECT_EQ(self->bounceflags, 0);
}

TEST_F(ActorNativesTest, DefaultsOfAClass)
{
	// A null class answers 0.
	EXPECT_EQ(Float("GetDefaultSpeed", {VMValue(static_cast<void *>(nullptr))}), 0);
	const double speed = GetDefaultByType(static_cast<PClassActor *>(RUNTIME_CLASS(AActor)))->Speed;
	EXPECT_EQ(Float("GetDefaultSpeed", {VMValue(static_cast<void *>(RUNTIME_CLASS(AActor)))}), speed);
	// A class without a fast speed keeps its speed on fast skills.
	const int saved = dmflags;
	// AActor has no FastSpeed field, so fast monsters leave the speed unchanged. dmflags is saved
	// and restored so later tests see its old value.
	SetServerVar(dmflags, DF_FAST_MONSTERS);
	EXPECT_EQ(Float("GetDefaultSpeed", {VMValue(static_cast<void *>(RUNTIME_CLASS(AActor)))}), speed);
	SetServerVar(dmflags, saved);

	// Without a damage-factor table the default damage is the answer.
	EXPECT_EQ(Int("ApplyDamageFactors",
	              {VMValue(static_cast<void *>(RUNTIME_CLASS(AActor))), VMValue(int(NAME_None)), VMValue(10), VMValue(3)}),
	    3);
}

TEST_F(ActorNativesTest, GetDefaultSpeedTakesAFastSpeedOfZeroOrMoreOnFastSkills)
{
	// Builds a class derived from AActor that has a FastSpeed float field.
	PClassActor *cls = FixedClass("NativesFastWalker", RUNTIME_CLASS(AActor), {{"FastSpeed", TypeFloat64}});
	// The symbol gives the field's offset in the default instance, which is where each case writes
	// its value.
	auto *field = dyn_cast<PField>(cls->TypeSymbols.FindSymbol(NAME_FastSpeed, false));
	ASSERT_NE(field, nullptr);
	auto *defaults = reinterpret_cast<AActor *>(cls->DefaultInstance);
	defaults->Speed = 10;
	struct Case
	{
		double fastspeed;
		bool fast;
		double speed;
	};
	// A FastSpeed of 0 is used as it is. A negative one falls back to Speed 10, as does any value
	// when fast monsters are off.
	const Case cases[] = {{25, true, 25}, {25, false, 10}, {0, true, 0}, {-1, true, 10}};
	const int saved = dmflags;
	for (const Case &c : cases)
	{
		*reinterpret_cast<double *>(cls->DefaultInstance + field->FieldOffset) = c.fastspeed;
		SetServerVar(dmflags, c.fast ? DF_FAST_MONSTERS : 0);
		// dmflags is switched per case and restored after the loop.
		EXPECT_EQ(Float("GetDefaultSpeed", {VMValue(static_cast<void *>(cls))}), c.speed)
		    << c.fastspeed << " " << c.fast;
	}
	SetServerVar(dmflags, saved);
}

TEST_F(ActorNativesTest, GetDefaultByTypeAnswersTheClassDefaultsAsAnObject)
{
	struct
	{
		void *object;
		uint8_t tag;
	} out = {self, 0};
	VMReturn ret;
	ret.PointerAt(&out.object);
	// TagOffset is measured from the struct's start, where object sits, so the native writes its
	// tag into tag.
	ret.TagOffset = int16_t(offsetof(decltype(out), tag));
	auto *cls = static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
	EXPECT_EQ(Call("GetDefaultByType", {VMValue(static_cast<void *>(cls))}, {}, &ret, 1), 1);
	EXPECT_EQ(static_cast<DObject *>(out.object), static_cast<DObject *>(GetDefaultByType(cls)));
	EXPECT_EQ(out.tag, ATAG_OBJECT);
	// Presetting self makes a null answer show as a change.
	out.object = self;
	Call("GetDefaultByType", {VMValue(static_cast<void *>(nullptr))}, {}, &ret, 1);
	EXPECT_EQ(out.object, nullptr) << "null for no class";
}

TEST_F(ActorNativesTest, GetTagUsesTheDefaultOnlyWhenItIsNotEmpty)
{
	FString text;
	VMReturn ret;
	ret.Target = &text;
	// REGT_STRING makes the return write an FString at Target.
	ret.RegType = REGT_STRING;
	Call("GetTag", {Obj(self), VMValue(FString(""))}, {}, &ret, 1);
	// With no tag and an empty default, the answer is the class name.
	EXPECT_STREQ(text.GetChars(), "Actor");
	Call("GetTag", {Obj(self), VMValue(FString("Thing"))}, {}, &ret, 1);
	EXPECT_STREQ(text.GetChars(), "Thing");
	Call("SetTag", {Obj(self), VMValue(FString("Named"))}, {}, nullptr, 0);
	// A set tag takes precedence over the given default.
	Call("GetTag", {Obj(self), VMValue(FString("Thing"))}, {}, &ret, 1);
	EXPECT_STREQ(text.GetChars(), "Named");
	Call("SetTag", {Obj(self), VMValue(FString(""))}, {}, nullptr, 0);
	Call("GetTag", {Obj(self), VMValue(FString(""))}, {}, &ret, 1);
	EXPECT_STREQ(text.GetChars(), "Actor") << "an empty text clears the tag";
}

TEST_F(ActorNativesTest, ANullRequiredObjectAbortsNamingIt)
{
	struct Case
	{
		const char *name;
		const char *param;
	};
	const Case cases[] = {
	    {"Distance2D", "\"other\""}, {"Distance3D", "\"other\""}, {"isFriend", "\"other\""},
	    {"isHostile", "\"other\""}, {"isTeammate", "\"other\""}, {"CopyFriendliness", "\"other\""},
	    {"CanSeek", "\"target\""}, {"Vec2To", "\"t\""}, {"Vec3To", "\"t\""}, {"AngleTo", "\"targ\""},
	    {"DistanceBySpeed", "\"targ\""}, {"AddInventory", "\"item\""}, {"RemoveInventory", "\"item\""},
	    {"UseInventory", "\"item\""}, {"DropInventory", "\"item\""}, {"TakeInventory", "\"item\""},
	    {"Touch", "\"toucher\""}, {"DoSpecialDamage", "\"target\""},
	};
	for (const Case &c : cases)
	{
		// The return points at three doubles, so the listed natives that answer a vector have room
		// to write.
		double scratch[3] = {};
		VMReturn ret;
		ret.Target = scratch;
		try
		{
			// Each native gets self, a null second object and three zeros as padding. It must
			// throw before returning.
			Call(c.name, {Obj(self), Nil(), VMValue(0), VMValue(0), VMValue(0)}, {}, &ret, 0);
			ADD_FAILURE() << c.name << " did not abort";
		}
		catch (const CVMAbortException &err)
		{
			// The abort message must name the parameter, in quotes, after "In function parameter
			// ".
			EXPECT_NE(strstr(err.GetMessage(), (std::string("In function parameter ") + c.param).c_str()), nullptr)
			    << c.name << ": " << err.GetMessage();
		}
	}
}

} // namespace
