// The native properties that write script variables, the blood types, the
// decal and the distance check.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "console/c_cvars.h"
#include "core/i_error.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"
#include "support/property_dispatch.h"
#include "support/state_table_driver.h"

namespace
{

class ScriptPropertyTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		InitThingdef();
	}
	void TearDown() override
	{
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}

	// The script classes the properties write, with the variables their
	// script declarations give them; made once per program.
	static PClassActor *ScriptClass(const char *name, std::initializer_list<std::pair<const char *, PType *>> fields)
	{
		if (PClass *cls = PClass::FindClass(name))
			return static_cast<PClassActor *>(cls);
		PClass *parent = RUNTIME_CLASS(AInventory);
		PClass *cls = parent->CreateDerivedClass(name, parent->Size);
		for (const auto &field : fields)
			cls->AddField(field.first, field.second);
		cls->InitializeDefaults();
		return static_cast<PClassActor *>(cls);
	}
	static PClassActor *Powerup()
	{
		return ScriptClass("Powerup", {{"EffectTics", TypeSInt32}, {"Strength", TypeFloat64}, {"Mode", TypeName}});
	}
	static std::string ErrorOf(const std::function<void()> &call)
	{
		try
		{
			call();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}
};

TEST_F(ScriptPropertyTest, PowerupVariables)
{
	PClassActor *cls = Powerup();
	AActor *d = ClassDefaults(cls);
	struct Case
	{
		const char *name;
		FPropParam cell;
		std::function<bool()> check;
	};
	auto tics = [&] { return *static_cast<int *>(d->ScriptVar("EffectTics", TypeSInt32)); };
	const Case cases[] = {
		{"powerup.duration", PropInt(-10), [&] { return tics() == 350; }},
		{"powerup.duration", PropInt(70), [&] { return tics() == 70; }},
		{"powerup.duration", PropInt(INT_MIN), [&] { return tics() == int32_t(0x80000000u * 35u); }},
		{"powerup.strength", PropFloat(2.5),
		    [&] { return *static_cast<double *>(d->ScriptVar("Strength", TypeFloat64)) == 2.5; }},
		{"powerup.mode", PropString("Full"),
		    [&] { return *static_cast<FName *>(d->ScriptVar("Mode", TypeName)) == FName("Full"); }},
	};
	for (const Case &c : cases)
	{
		SetProperty(cls, c.name, {c.cell});
		EXPECT_TRUE(c.check()) << c.name;
	}
	// A class below Powerup inherits the right to them.
	PClassActor *sub = NewActorClass(cls, "Faster");
	SetProperty(sub, "powerup.duration", {PropInt(-1)});
	EXPECT_EQ(*static_cast<int *>(ClassDefaults(sub)->ScriptVar("EffectTics", TypeSInt32)), 35);
}

TEST_F(ScriptPropertyTest, PowerupPropertiesNeedAPowerup)
{
	PClassActor *cls = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "NotPower");
	struct Case
	{
		const char *name;
		FPropParam cell;
	};
	const Case cases[] = {
		{"powerup.duration", PropInt(1)},
		{"powerup.strength", PropFloat(1)},
		{"powerup.mode", PropString("x")},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(ErrorOf([&] { SetProperty(cls, c.name, {c.cell}); }),
		    std::string("\"") + c.name + "\" requires an actor of type \"Powerup\"\n");
	}
}

TEST_F(ScriptPropertyTest, MorphVariables)
{
	PClassActor *cls = ScriptClass("MorphProjectile", {{"Duration", TypeSInt32}, {"MorphStyle", TypeSInt32}});
	AActor *d = ClassDefaults(cls);
	SetProperty(cls, "MorphProjectile.duration", {PropInt(-3)});
	EXPECT_EQ(*static_cast<int *>(d->ScriptVar("Duration", TypeSInt32)), 105);
	SetProperty(cls, "MorphProjectile.morphstyle", {PropInt(0x2002)});
	EXPECT_EQ(*static_cast<int *>(d->ScriptVar("MorphStyle", TypeSInt32)), 0x2002);
	PClassActor *power = ScriptClass("PowerMorph", {{"MorphStyle", TypeSInt32}});
	SetProperty(power, "PowerMorph.morphstyle", {PropInt(4)});
	EXPECT_EQ(*static_cast<int *>(ClassDefaults(power)->ScriptVar("MorphStyle", TypeSInt32)), 4);
}

TEST_F(ScriptPropertyTest, BloodTypesRepeatTheOneBefore)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Bleeder");
	AActor *d = ClassDefaults(cls);
	struct Case
	{
		std::initializer_list<FPropParam> cells;
		const char *one, *two, *three;
	};
	const Case cases[] = {
		{{PropString("Red")}, "Red", "Red", "Red"},
		{{PropString("Red"), PropString("Green")}, "Red", "Green", "Green"},
		{{PropString("Red"), PropString("Green"), PropString("Blue")}, "Red", "Green", "Blue"},
	};
	for (const Case &c : cases)
	{
		SetProperty(cls, "bloodtype", c.cells);
		EXPECT_EQ(d->BloodType, FName(c.one));
		EXPECT_EQ(d->BloodType2, FName(c.two));
		EXPECT_EQ(d->BloodType3, FName(c.three));
	}
}

TEST_F(ScriptPropertyTest, DecalKeepsTheNameIndex)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Marker");
	SetProperty(cls, "decal", {PropString("Scorch")});
	EXPECT_EQ(reinterpret_cast<uintptr_t>(ClassDefaults(cls)->DecalGenerator), uintptr_t(FName("Scorch").GetIndex()));
}

TEST_F(ScriptPropertyTest, DistanceCheckNeedsAnIntegerVariable)
{
	FIntCVar range("test_distancecheck", 1000, 0);
	FFloatCVar floating("test_distancefloat", 1.f, 0);
	PClassActor *cls = NewActorClass(RootActorClass(), "Distant");
	SetProperty(cls, "distancecheck", {PropString("test_distancecheck")});
	EXPECT_EQ(cls->DistanceCheck, &range);
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "distancecheck", {PropString("test_distancefloat")}); }),
	    "CVar test_distancefloat must of type Int");
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "distancecheck", {PropString("test_nosuchcvar")}); }),
	    "CVar test_nosuchcvar not defined");
	cls->DistanceCheck = nullptr;
}

} // namespace
