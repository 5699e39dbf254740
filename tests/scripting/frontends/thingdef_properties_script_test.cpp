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
#include "player/d_player.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"
#include "support/property_dispatch.h"
#include "support/state_table_driver.h"
#include "video/v_colormaps.h"

namespace
{

class ScriptPropertyTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// Actor classes and the property tables must exist before any SetProperty call, so both
		// are set up after the base object state.
		EnsureActorClasses();
		InitThingdef();
	}
	void TearDown() override
	{
		// Each function record's VM pointer is cleared before DestroyAll frees the functions, so
		// no record still points at a freed function when the next test runs InitThingdef again.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}

	// The script classes the properties write, with the variables their
	// script declarations give them; made once per program.
	static PClassActor *ScriptClass(const char *name, std::initializer_list<std::pair<const char *, PType *>> fields)
	{
		// Classes outlive a single test, so an existing class is returned as it stands: the fields
		// of the first call stay, and the list passed by any later call is ignored.
		if (PClass *cls = PClass::FindClass(name))
			return static_cast<PClassActor *>(cls);
		PClass *parent = RUNTIME_CLASS(AInventory);
		// The new class starts at its parent's size, and each AddField below grows it to hold one
		// script variable.
		PClass *cls = parent->CreateDerivedClass(name, parent->Size);
		for (const auto &field : fields)
			cls->AddField(field.first, field.second);
		// Defaults are built only after every field is added, so the default instance has room for
		// all the variables that ScriptVar later reads.
		cls->InitializeDefaults();
		return static_cast<PClassActor *>(cls);
	}
	static PClassActor *Powerup()
	{
		return ScriptClass("Powerup", {{"EffectTics", TypeSInt32}, {"Strength", TypeFloat64}, {"Mode", TypeName},
		                                  {"BlendColor", TypeColor}});
	}
	static PClassActor *PowerupGiver()
	{
		// As the engine's archive declares it: Powerup is the game's class.
		return ScriptClass("PowerupGiver",
		    {{"PowerupType", NewClassPointer(RUNTIME_CLASS(AInventory))}, {"BlendColor", TypeColor}});
	}
	static PClassActor *MorphProjectile()
	{
		return ScriptClass("MorphProjectile",
		    {{"Duration", TypeSInt32}, {"MorphStyle", TypeSInt32},
		        {"PlayerClass", NewClassPointer(RUNTIME_CLASS(APlayerPawn))},
		        {"MonsterClass", NewClassPointer(RUNTIME_CLASS(AActor))},
		        {"MorphFlash", NewClassPointer(RUNTIME_CLASS(AActor))},
		        {"UnMorphFlash", NewClassPointer(RUNTIME_CLASS(AActor))}});
	}
	static PClassActor *PowerMorph()
	{
		return ScriptClass("PowerMorph",
		    {{"MorphStyle", TypeSInt32}, {"PlayerClass", NewClassPointer(RUNTIME_CLASS(APlayerPawn))},
		        {"MorphFlash", NewClassPointer(RUNTIME_CLASS(AActor))},
		        {"UnMorphFlash", NewClassPointer(RUNTIME_CLASS(AActor))}});
	}
	static PClass *ClassVar(PClassActor *cls, const char *name)
	{
		// Reads a class-pointer variable from the class defaults; unlike BlendColor, it passes no
		// type to ScriptVar.
		return *static_cast<PClass **>(ClassDefaults(cls)->ScriptVar(name, nullptr));
	}
	static uint32_t BlendColor(PClassActor *cls)
	{
		// The colour is read as a raw 32-bit value, so tests compare packed colours and colormap
		// codes directly.
		return *static_cast<uint32_t *>(ClassDefaults(cls)->ScriptVar("BlendColor", TypeColor));
	}
	static std::string ErrorOf(const std::function<void()> &call)
	{
		// Returns the message of a CRecoverableError thrown by the call, or an empty string when
		// the call returns normally; any other exception reaches the test.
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
	// A negative duration counts seconds at 35 tics each, so -10 gives 350; a positive value such
	// as 70 is stored as tics unchanged.
	auto tics = [&] { return *static_cast<int *>(d->ScriptVar("EffectTics", TypeSInt32)); };
	// For INT_MIN, the negated value times 35 wraps modulo 2^32: 0x80000000 × 35 leaves
	// 0x80000000, so EffectTics ends as INT_MIN again. Mode is stored as the FName of the string.
	const Case cases[] = {
		{"powerup.duration", PropInt(-10), [&] { return tics() == 350; }},
		{"powerup.duration", PropInt(70), [&] { return tics() == 70; }},
		{"powerup.duration", PropInt(INT_MIN), [&] { return tics() == int32_t(0x80000000u * 35u); }},
		{"powerup.strength", PropFloat(2.5),
		    [&] { return *static_cast<double *>(d->ScriptVar("Strength", TypeFloat64)) == 2.5; }},
		{"powerup.mode", PropString("Full"),
		    [&] { return *static_cast<FName *>(d->ScriptVar("Mode", TypeName)) == FName("Full"); }},
	};
	// All cases write the same defaults in order, and each check reads only the variable its own
	// property wrote.
	for (const Case &c : cases)
	{
		SetProperty(cls, c.name, {c.cell});
		EXPECT_TRUE(c.check()) << c.name;
	}
	// A class below Powerup inherits the right to them.
	PClassActor *sub = NewActorClass(cls, "Faster");
	// The seconds rule holds in the subclass too: -1 becomes 35 tics in its own defaults.
	SetProperty(sub, "powerup.duration", {PropInt(-1)});
	EXPECT_EQ(*static_cast<int *>(ClassDefaults(sub)->ScriptVar("EffectTics", TypeSInt32)), 35);
}

TEST_F(ScriptPropertyTest, PowerupPropertiesNeedAPowerup)
{
	// This class derives straight from AInventory with no Powerup in its ancestry, so each powerup
	// property throws a message that names the property and ends in a newline.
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
	PClassActor *cls = MorphProjectile();
	AActor *d = ClassDefaults(cls);
	// As for powerups, a negative duration counts seconds: -3 becomes 105 tics.
	SetProperty(cls, "MorphProjectile.duration", {PropInt(-3)});
	EXPECT_EQ(*static_cast<int *>(d->ScriptVar("Duration", TypeSInt32)), 105);
	// MorphStyle is stored as the raw bit value, unchanged.
	SetProperty(cls, "MorphProjectile.morphstyle", {PropInt(0x2002)});
	EXPECT_EQ(*static_cast<int *>(d->ScriptVar("MorphStyle", TypeSInt32)), 0x2002);
	PClassActor *power = PowerMorph();
	// PowerMorph has its own MorphStyle variable, written under its own property name.
	SetProperty(power, "PowerMorph.morphstyle", {PropInt(4)});
	EXPECT_EQ(*static_cast<int *>(ClassDefaults(power)->ScriptVar("MorphStyle", TypeSInt32)), 4);
}

TEST_F(ScriptPropertyTest, MorphClassesDeriveFromTheirBase)
{
	PClassActor *projectile = MorphProjectile();
	PClassActor *power = PowerMorph();
	// The pawn derives from PlayerPawn and the flash from the root actor, so each is a valid
	// target for the variables that take it.
	PClassActor *pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "MorphedPawn");
	PClassActor *flash = NewActorClass(RootActorClass(), "MorphedFlash");
	struct Case
	{
		PClassActor *Class;
		const char *Property;
		const char *Var;
		const char *Name;
		PClass *Expected;
	} cases[] = {
		{projectile, "MorphProjectile.playerclass", "PlayerClass", pawn->TypeIdent.GetChars(), pawn},
		{projectile, "MorphProjectile.monsterclass", "MonsterClass", flash->TypeIdent.GetChars(), flash},
		{projectile, "MorphProjectile.morphflash", "MorphFlash", flash->TypeIdent.GetChars(), flash},
		{projectile, "MorphProjectile.unmorphflash", "UnMorphFlash", "none", nullptr},
		{power, "PowerMorph.playerclass", "PlayerClass", pawn->TypeIdent.GetChars(), pawn},
		{power, "PowerMorph.morphflash", "MorphFlash", "", nullptr},
		{power, "PowerMorph.unmorphflash", "UnMorphFlash", flash->TypeIdent.GetChars(), flash},
	};
	// Each variable is first set to the root actor class, so a nullptr result proves the property
	// wrote it: "none" and the empty string both clear the variable, while a class name stores
	// that class.
	for (const Case &c : cases)
	{
		*static_cast<PClass **>(ClassDefaults(c.Class)->ScriptVar(c.Var, nullptr)) = RootActorClass();
		SetProperty(c.Class, c.Property, {PropString(c.Name)});
		EXPECT_EQ(ClassVar(c.Class, c.Var), c.Expected) << c.Property;
	}
	// PlayerClass only takes classes derived from PlayerPawn; a root-actor class is refused with a
	// message that names it.
	EXPECT_EQ(ErrorOf([&] { SetProperty(power, "PowerMorph.playerclass", {PropString(flash->TypeIdent.GetChars())}); }),
	    std::string(flash->TypeIdent.GetChars()) + " does not inherit from PlayerPawn\n");
}

TEST_F(ScriptPropertyTest, MorphPlaceholdersOfDecorateAreTransient)
{
	PClassActor *projectile = MorphProjectile();
	// The baggage names the class being defined, and IsDecorate selects the front end the handler
	// behaves for.
	Baggage bag;
	bag.DefinedClass = projectile;
	for (const bool decorate : {false, true})
	{
		const char *name = decorate ? "MorphLaterDecorate" : "MorphLaterScript";
		bag.IsDecorate = decorate;
		// Neither name exists yet, so the handler makes a placeholder class deriving from Actor;
		// only under DECORATE is that placeholder flagged ObjTransient.
		SetProperty(projectile, "MorphProjectile.monsterclass", {PropString(name)}, &bag);
		PClass *made = ClassVar(projectile, "MonsterClass");
		ASSERT_NE(made, nullptr);
		EXPECT_STREQ(made->TypeIdent.GetChars(), name);
		EXPECT_TRUE(made->InheritsFrom(RUNTIME_CLASS(AActor)));
		EXPECT_EQ((made->ObjFlags & ObjTransient) != 0, decorate) << name;
	}
	// A class that exists already is not marked.
	PClassActor *known = NewActorClass(RootActorClass(), "MorphKnown");
	bag.IsDecorate = true;
	// Even with IsDecorate set, a name already registered resolves to its own class and leaves
	// that class's flags untouched.
	SetProperty(projectile, "MorphProjectile.morphflash", {PropString(known->TypeIdent.GetChars())}, &bag);
	EXPECT_EQ(known->ObjFlags & ObjTransient, 0u);
}

TEST_F(ScriptPropertyTest, PowerupType)
{
	PClassActor *powerup = Powerup();
	PClassActor *giver = PowerupGiver();
	// Quickness derives from Powerup, so it is a valid target for the giver.
	PClassActor *speed = NewActorClass(powerup, "Quickness");
	Baggage bag;
	bag.DefinedClass = giver;

	// In script mode the exact class name is looked up and stored in PowerupType.
	SetProperty(giver, "powerup.type", {PropString(speed->TypeIdent.GetChars())}, &bag);
	EXPECT_EQ(ClassVar(giver, "PowerupType"), speed);
	// In script mode an unknown name is an error, and this message has no trailing newline, unlike
	// the class-check errors.
	EXPECT_EQ(ErrorOf([&] { SetProperty(giver, "powerup.type", {PropString("Nowhere")}, &bag); }),
	    "Unknown powerup type Nowhere");

	// DECORATE names the powerup without its prefix, in any case.
	bag.IsDecorate = true;
	const struct
	{
		const char *Given;
		const char *Made;
	} cases[] = {{"Glide", "PowerGlide"}, {"powerHover", "powerHover"}, {"POWERDrift", "POWERDrift"}};
	for (const auto &c : cases)
	{
		// Under DECORATE, a name without a case-insensitive "power" prefix gets "Power" put in
		// front (Glide becomes PowerGlide), while prefixed names keep their spelling; none of them
		// exists beforehand, so a placeholder deriving from Powerup is made.
		SetProperty(giver, "powerup.type", {PropString(c.Given)}, &bag);
		PClass *made = ClassVar(giver, "PowerupType");
		ASSERT_NE(made, nullptr) << c.Given;
		EXPECT_STREQ(made->TypeIdent.GetChars(), c.Made);
		EXPECT_TRUE(made->InheritsFrom(powerup)) << c.Given;
	}
}

TEST_F(ScriptPropertyTest, PowerupColor)
{
	PClassActor *powerup = Powerup();
	PClassActor *giver = PowerupGiver();
	struct Case
	{
		PClassActor *Class;
		std::initializer_list<FPropParam> Cells;
		uint32_t Expected;
	} cases[] = {
		{powerup, {PropInt(1), PropString("InverseMap")}, 0xB60000},
		{powerup, {PropInt(1), PropString("BLUEMAP")}, 0xB60004},
		{giver, {PropInt(1), PropString("none")}, 0xB6FFFF},
		{powerup, {PropInt(0), PropInt(0xFF8000)}, 0x55FF8000},
		{powerup, {PropInt(0), PropInt(0x102030), PropFloat(0.5)}, 0x7F102030},
		{powerup, {PropInt(0), PropInt(0x102030), PropFloat(0)}, 0},
		{powerup, {PropInt(0), PropInt(0x102030), PropFloat(-1)}, 0},
		{powerup, {PropInt(0), PropInt(0x102030), PropFloat(3)}, 0xFF102030},
		{powerup, {PropInt(1), PropString("#00ff00")}, 0x5500FF00},
	};
	// The first cell selects the form: 1 takes a colormap name or a "#rrggbb" string, and 0 takes
	// a packed integer with an optional alpha. Named colormaps store 0xB60000 plus an index
	// (InverseMap 0, BLUEMAP 4, in any case), and "none" stores 0xB6FFFF. Without an alpha the top
	// byte is 0x55, so 0xFF8000 becomes 0x55FF8000. An alpha of 0.5 gives 0x7F (127.5 truncated)
	// and 3 clamps to 0xFF, while zero or a negative alpha stores 0 outright.
	for (const Case &c : cases)
	{
		// The giver accepts the same property and writes its own BlendColor.
		SetProperty(c.Class, "powerup.color", c.Cells);
		EXPECT_EQ(BlendColor(c.Class), c.Expected) << std::hex << c.Expected;
	}
}

TEST_F(ScriptPropertyTest, PowerupColormapTakesThreeOrSixValues)
{
	PClassActor *powerup = Powerup();
	SetProperty(powerup, "powerup.colormap", {PropFloat(1), PropFloat(0.5), PropFloat(0)});
	// The stored value is 0xB60000 plus the index of a SpecialColormaps entry. With three values,
	// the second lands in the end colour's green and the start's red is 0.
	uint32_t index = BlendColor(powerup) - 0xB60000;
	ASSERT_LT(index, SpecialColormaps.Size());
	EXPECT_EQ(SpecialColormaps[index].ColorizeStart[0], 0.f);
	EXPECT_EQ(SpecialColormaps[index].ColorizeEnd[1], 0.5f);

	// With six values the first three give the start colour and the last three the end colour, so
	// 0.25 and 0.75 land in Start[0] and End[2].
	SetProperty(powerup, "powerup.colormap",
	    {PropFloat(0.25), PropFloat(0), PropFloat(0), PropFloat(0), PropFloat(0), PropFloat(0.75)});
	index = BlendColor(powerup) - 0xB60000;
	ASSERT_LT(index, SpecialColormaps.Size());
	EXPECT_EQ(SpecialColormaps[index].ColorizeStart[0], 0.25f);
	EXPECT_EQ(SpecialColormaps[index].ColorizeEnd[2], 0.75f);

	// Any count other than three or six throws, and the message text is matched exactly as the
	// handler words it.
	EXPECT_EQ(ErrorOf([&] {
		SetProperty(powerup, "powerup.colormap", {PropFloat(1), PropFloat(1), PropFloat(1), PropFloat(1)});
	}),
	    "\"power.colormap\" must have either 3 or 6 parameters\n");
	const std::string wrongclass = "\"powerup.color\" requires an actor of type \"Powerup\"\n";
	PClassActor *plain = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "NotColored");
	// powerup.color checks ancestry as well: a plain inventory class gets the wrong-class error
	// even with a valid colormap name.
	EXPECT_EQ(ErrorOf([&] { SetProperty(plain, "powerup.color", {PropInt(1), PropString("GOLDMAP")}); }), wrongclass);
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
	// One name fills all three blood types, and with two names the third repeats the second; only
	// three names set each one separately.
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
	// The decal name is not resolved here: DecalGenerator holds that name's FName index cast into
	// the pointer field.
	EXPECT_EQ(reinterpret_cast<uintptr_t>(ClassDefaults(cls)->DecalGenerator), uintptr_t(FName("Scorch").GetIndex()));
}

TEST_F(ScriptPropertyTest, DistanceCheckNeedsAnIntegerVariable)
{
	// Both cvars are locals registered under test names, with the integer one defaulting to 1000.
	FIntCVar range("test_distancecheck", 1000, 0);
	FFloatCVar floating("test_distancefloat", 1.f, 0);
	PClassActor *cls = NewActorClass(RootActorClass(), "Distant");
	// The class keeps a pointer to the named integer cvar object itself.
	SetProperty(cls, "distancecheck", {PropString("test_distancecheck")});
	EXPECT_EQ(cls->DistanceCheck, &range);
	// A cvar of another type throws, as does a name with no cvar, each with the exact message
	// below.
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "distancecheck", {PropString("test_distancefloat")}); }),
	    "CVar test_distancefloat must of type Int");
	EXPECT_EQ(ErrorOf([&] { SetProperty(cls, "distancecheck", {PropString("test_nosuchcvar")}); }),
	    "CVar test_nosuchcvar not defined");
	// range is destroyed when the test returns, so the class's pointer to it is cleared first.
	cls->DistanceCheck = nullptr;
}

} // namespace
