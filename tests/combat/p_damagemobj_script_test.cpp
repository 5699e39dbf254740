// The damage pipeline with classes written in YScript on the engine
// archive: a class that overrides DamageMobj and Die and reaches the native
// behaviour through Super, and the items the pipeline looks for by class
// (reflection, drain, health pickups).

#include <gtest/gtest.h>

#include <string>

#include "combat/p_interaction.h"
#include "combat/p_obituary.h"
#include "core/i_error.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "gameflow/g_skill.h"
#include "player/a_pickups.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

// Compiled in SetUp before each test. The last three classes carry only the fields the tests set,
// Strength on PowerDrain and autousemode on HealthPickup, for the pipeline to find by class name.
constexpr const char *Script = "version \"2.4\"\n"
                               // Takes every hit twice over and counts its deaths.
                               "class Brute : Actor\n"
                               "{\n"
                               "\tint deaths;\n"
                               "\tint lastflags;\n"
                               "\tdouble lastangle;\n"
                               "\toverride int DamageMobj(Actor inflictor, Actor source, int damage, Name damagetype, int flags, double angle)\n"
                               "\t{\n"
                               "\t\tlastflags = flags;\n"
                               "\t\tlastangle = angle;\n"
                               "\t\treturn Super.DamageMobj(inflictor, source, damage * 2, damagetype, flags, angle);\n"
                               "\t}\n"
                               "\toverride String GetObituary(Actor victim, Actor inflictor, Name damagetype, bool playerattack)\n"
                               "\t{\n"
                               "\t\treturn playerattack ? \"%o was marked by a brute\" : \"%o was mauled by a brute\";\n"
                               "\t}\n"
                               "\toverride void Die(Actor source, Actor inflictor, int dmgflags)\n"
                               "\t{\n"
                               "\t\tdeaths++;\n"
                               "\t\tSuper.Die(source, inflictor, dmgflags);\n"
                               "\t}\n"
                               "\tdefault\n"
                               "\t{\n"
                               "\t\t+ISMONSTER\n"
                               "\t}\n"
                               "\tstates\n"
                               "\t{\n"
                               "\tSpawn:\n"
                               "\t\tBRUT A -1;\n"
                               "\tDeath:\n"
                               "\t\tBRUT B 5;\n"
                               "\t\tStop;\n"
                               "\t}\n"
                               "}\n"
                               // Lies low when dead.
                               "class Lanky : Actor\n"
                               "{\n"
                               "\toverride double GetDeathHeight() { return 7; }\n"
                               "\tstates\n"
                               "\t{\n"
                               "\tSpawn:\n"
                               "\t\tLANK A -1;\n"
                               "\tDeath:\n"
                               "\t\tLANK B 5;\n"
                               "\t\tStop;\n"
                               "\t}\n"
                               "}\n"
                               // Counts its owners' deaths.
                               "class Charm : Inventory\n"
                               "{\n"
                               "\tint told;\n"
                               "\toverride void OwnerDied() { told++; }\n"
                               "}\n"
                               // Hurts another actor from a script.
                               "class Stinger : Actor\n"
                               "{\n"
                               "\tint Sting(Actor victim, int amount)\n"
                               "\t{\n"
                               "\t\treturn victim.DamageMobj(self, self, amount, 'Sting', 0, 0);\n"
                               "\t}\n"
                               // The same, leaving the defaulted arguments out.
                               "\tint StingBriefly(Actor victim, int amount)\n"
                               "\t{\n"
                               "\t\treturn victim.DamageMobj(self, self, amount, 'Sting');\n"
                               "\t}\n"
                               "\tint StingAtAngle(Actor victim, int amount)\n"
                               "\t{\n"
                               "\t\treturn victim.DamageMobj(self, self, amount, 'Sting', angle: 90);\n"
                               "\t}\n"
                               "\tbool PoisonPlayerOf(Actor victim, Actor dart)\n"
                               "\t{\n"
                               "\t\tbool taken = victim.player.PoisonPlayer(dart, self, 20);\n"
                               "\t\tvictim.player.PoisonDamage(self, 5, false);\n"
                               "\t\treturn taken;\n"
                               "\t}\n"
                               "\tvoid Slay(Actor victim)\n"
                               "\t{\n"
                               "\t\tvictim.Die(self, self);\n"
                               "\t}\n"
                               "\tvoid Envenom(Actor victim, Actor dart)\n"
                               "\t{\n"
                               "\t\tvictim.PoisonMobj(dart, self, 3, 20, 4, 'Venom');\n"
                               "\t}\n"
                               "}\n"
                               // Counts the actors that touch it.
                               "class Relic : Actor\n"
                               "{\n"
                               "\tint touched;\n"
                               "\toverride void Touch(Actor toucher) { touched++; }\n"
                               "}\n"
                               "class PowerReflection : Inventory\n"
                               "{\n"
                               "}\n"
                               "class PowerDrain : Inventory\n"
                               "{\n"
                               "\tdouble Strength;\n"
                               "}\n"
                               "class HealthPickup : Inventory\n"
                               "{\n"
                               "\tint autousemode;\n"
                               "}\n";

// Compiles the script into a temporary archive and loads a level before each test. Helpers spawn
// script classes by name, link inventory by hand and read script fields by offset.
class DamageScriptTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// ATestSlammer's defaults are built only if no earlier test built them.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		// Compiler errors land in Error and its output in Printed. Every test first asserts Error
		// is empty, showing Printed otherwise.
		ScriptedClasses.Compile(Dir, "brutes.wad", Script, Error, Printed);
		LoadLevel();
		// One default skill, selected by gameskill 0.
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		UseLevelDamage();
	}
	// Give links items onto Inv by hand, so each surviving actor's chain is cut before the base
	// teardown.
	void TearDown() override
	{
		for (AActor *actor : Made)
			if (!Gone(actor))
				actor->Inv = nullptr;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			// Health and frags return to zero for every slot so no case inherits them.
			players[i].health = 0;
			// A death leaves its player dead, and that player takes no
			// health in the next case.
			players[i].playerstate = EPlayerState::Live;
			players[i].fragcount = 0;
		}
		TickTest::TearDown();
	}

	// Finds a script-declared field by name in the object's class symbols and reads it in place at
	// its byte offset. T must match the script type: int for deaths, double for lastangle or
	// Strength. The reference also writes, as tests do to preset sentinels.
	template<class T> static T &Field(DObject *obj, const char *name)
	{
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	// Spawns a class found by name at (x, 0), shootable, with 100 health unless told otherwise.
	AActor *Make(const char *classname, double x = 0, int health = 100)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName(classname)));
		EXPECT_NE(cls, nullptr) << classname;
		AActor *actor = Spawn(cls, x, 0);
		actor->flags |= MF_SHOOTABLE;
		actor->health = health;
		return actor;
	}

	// Creates the item and pushes it onto the front of the owner's chain, so the last item given
	// is first in Inv. Listing it in Made lets teardown cut the chain.
	AInventory *Give(AActor *owner, const char *classname)
	{
		auto *item = static_cast<AInventory *>(PClass::FindClass(FName(classname))->CreateNew());
		Made.push_back(item);
		item->Owner = owner;
		item->Inv = owner->Inv;
		owner->Inv = item;
		return item;
	}

	// Player 0's pawn at (x, 0). The pawn and the player record both get 50 health, cheats are
	// cleared and the slot is marked in game.
	AActor *Player(double x)
	{
		AActor *pawn = PlayerBody(x, 0, 0);
		pawn->flags |= MF_SHOOTABLE;
		pawn->health = players[0].health = 50;
		players[0].cheats = 0;
		playeringame[0] = true;
		return pawn;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	// The directory the compiled script archive is written to.
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(DamageScriptTest, AnOverrideReachesTheNativeBodyThroughSuper)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *brute = Make("Brute");
	// Brute's override doubles the 10 to 20 before Super, so the native takes 20 from 100 and
	// returns 20. The flags passed reach the script unchanged.
	EXPECT_EQ(P_DamageMobj(brute, nullptr, nullptr, 10, NAME_None, HURT_NO_KNOCKBACK), 20);
	EXPECT_EQ(brute->health, 80);
	EXPECT_EQ(Field<int>(brute, "lastflags"), HURT_NO_KNOCKBACK);
	// A killing hit runs the script's Die once, and through it the native
	// death.
	EXPECT_EQ(P_DamageMobj(brute, nullptr, nullptr, 50, NAME_None), 100);
	// The 50 doubles to 100 against 80 health, which kills; deaths counts one call of the script's
	// Die.
	EXPECT_EQ(Field<int>(brute, "deaths"), 1);
	// ISMONSTER in the brute's defaults makes it a corpse, unlike the lanky below.
	EXPECT_NE(brute->flags & MF_CORPSE, 0u);
	// A dead brute is hurt no more, and dies no more.
	EXPECT_EQ(P_DamageMobj(brute, nullptr, nullptr, 50, NAME_None), 0);
	EXPECT_EQ(Field<int>(brute, "deaths"), 1);
}

// The death asks the class for its dead height and tells each item, and a
// script reaches the native death of an actor without an override.
TEST_F(DamageScriptTest, TheDeathRunsTheScriptVirtualsAndTheNative)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *lanky = Make("Lanky");
	// Height 56 before death, so the 7 after it can only come from GetDeathHeight.
	lanky->Height = 56;
	// Both charms sit in the chain, and each must hear OwnerDied once.
	AInventory *first = Give(lanky, "Charm");
	AInventory *second = Give(lanky, "Charm");
	// Lanky has no DamageMobj override, so the 500 is taken and returned as is.
	EXPECT_EQ(P_DamageMobj(lanky, nullptr, nullptr, 500, NAME_None), 500);
	EXPECT_EQ(lanky->Height, 7);
	EXPECT_EQ(Field<int>(first, "told"), 1);
	EXPECT_EQ(Field<int>(second, "told"), 1);
	EXPECT_NE(lanky->flags6 & MF6_KILLED, 0u);
	// Neither a monster nor raisable: no corpse flag, but its death state.
	EXPECT_EQ(lanky->flags & MF_CORPSE, 0u);
	EXPECT_EQ(lanky->curstate, lanky->FindState(NAME_Death));

	AActor *stinger = Make("Stinger", 64);
	AActor *brute = Make("Brute");
	// Calls the script's Slay on the VM, with the stinger as self and the brute as argument.
	PFunction *slay = dyn_cast<PFunction>(stinger->GetClass()->TypeSymbols.FindSymbol(FName("Slay"), true));
	ASSERT_NE(slay, nullptr);
	VMValue params[] = {VMValue(static_cast<DObject *>(stinger)), VMValue(static_cast<DObject *>(brute))};
	// Die from a script still runs the brute's override once, then the native death. The killer
	// becomes its target, and it turns corpse and enters Death.
	GlobalVMStack.Call(slay->VariantList[0].Impl, params, 2, nullptr, 0);
	EXPECT_EQ(Field<int>(brute, "deaths"), 1);
	EXPECT_EQ(brute->target, stinger);
	EXPECT_NE(brute->flags & MF_CORPSE, 0u);
	EXPECT_EQ(brute->curstate, brute->FindState(NAME_Death));
}

TEST_F(DamageScriptTest, AScriptHurtsThroughTheNative)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *stinger = Make("Stinger", 64);
	AActor *brute = Make("Brute");
	PFunction *sting = dyn_cast<PFunction>(stinger->GetClass()->TypeSymbols.FindSymbol(FName("Sting"), true));
	ASSERT_NE(sting, nullptr);
	// The stinger asks for 7 on a full-health brute.
	VMValue params[] = {VMValue(static_cast<DObject *>(stinger)), VMValue(static_cast<DObject *>(brute)), VMValue(7)};
	int result = 0;
	VMReturn ret;
	ret.IntAt(&result);
	try
	{
		GlobalVMStack.Call(sting->VariantList[0].Impl, params, 3, &ret, 1);
	}
	catch (const CRecoverableError &err)
	{
		ADD_FAILURE() << err.GetMessage();
	}
	// The call on the brute goes through its override.
	EXPECT_EQ(result, 14);
	// 100 less the doubled 14.
	EXPECT_EQ(brute->health, 86);
	// The damage type named in the script reaches the native.
	EXPECT_EQ(brute->DamageTypeReceived, FName("Sting"));
	// The source of the damage becomes the brute's target.
	EXPECT_EQ(brute->target, stinger);
}

// The override declares no defaults: those of the declaration the script
// called reach it.
TEST_F(DamageScriptTest, AnOverrideCalledWithDefaultsLeftOutReceivesThem)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *function;
		double angle;
	} cases[] = {
		{"StingBriefly", 0},
		{"StingAtAngle", 90},
	};
	for (const Case &c : cases)
	{
		AActor *stinger = Make("Stinger", 64);
		AActor *brute = Make("Brute");
		// Sentinels of -1 tell a received 0 from a field never written.
		Field<int>(brute, "lastflags") = -1;
		Field<double>(brute, "lastangle") = -1;
		PFunction *sting = dyn_cast<PFunction>(stinger->GetClass()->TypeSymbols.FindSymbol(FName(c.function), true));
		ASSERT_NE(sting, nullptr) << c.function;
		VMValue params[] = {VMValue(static_cast<DObject *>(stinger)), VMValue(static_cast<DObject *>(brute)), VMValue(7)};
		int result = 0;
		VMReturn ret;
		ret.IntAt(&result);
		try
		{
			GlobalVMStack.Call(sting->VariantList[0].Impl, params, 3, &ret, 1);
		}
		catch (const CVMAbortException &err)
		{
			ADD_FAILURE() << c.function << ": " << err.GetMessage() << CVMAbortException::stacktrace.GetChars();
		}
		EXPECT_EQ(result, 14) << c.function;
		EXPECT_EQ(brute->health, 86) << c.function;
		// flags default to 0 in both calls; the angle is 0 when left out and 90 when named.
		EXPECT_EQ(Field<int>(brute, "lastflags"), 0) << c.function;
		EXPECT_EQ(Field<double>(brute, "lastangle"), c.angle) << c.function;
	}
}

TEST_F(DamageScriptTest, AScriptPoisonsThroughTheNative)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *stinger = Make("Stinger", 64);
	AActor *victim = Make("Brute");
	AActor *dart = Make("Stinger", 128);
	PFunction *envenom = dyn_cast<PFunction>(stinger->GetClass()->TypeSymbols.FindSymbol(FName("Envenom"), true));
	ASSERT_NE(envenom, nullptr);
	VMValue params[] = {VMValue(static_cast<DObject *>(stinger)), VMValue(static_cast<DObject *>(victim)),
	    VMValue(static_cast<DObject *>(dart))};
	GlobalVMStack.Call(envenom->VariantList[0].Impl, params, 3, nullptr, 0);
	// The native records each argument of PoisonMobj: damage 3, duration 20, period 4 and type
	// Venom, with the script's self as poisoner.
	EXPECT_EQ(victim->PoisonDamageReceived, 3);
	EXPECT_EQ(victim->PoisonDurationReceived, 20);
	EXPECT_EQ(victim->PoisonPeriodReceived, 4);
	EXPECT_EQ(victim->PoisonDamageTypeReceived, FName("Venom"));
	EXPECT_EQ(victim->Poisoner, stinger);
	// Without an inflictor the script call is aborted.
	params[2] = VMValue(static_cast<DObject *>(nullptr));
	// The abort is reported on the console as it passes the script's frame.
	FPrintCapture capture;
	try
	{
		GlobalVMStack.Call(envenom->VariantList[0].Impl, params, 3, nullptr, 0);
		// Reached only if the call returns instead of aborting.
		ADD_FAILURE() << "a null inflictor must abort";
	}
	catch (const CVMAbortException &)
	{
	}
	const std::string printed = capture.Text();
	// The console text names the null parameter.
	EXPECT_NE(printed.find("In function parameter \"inflictor\""), std::string::npos) << printed;
}

// A native's null argument ends the script: the text printed on the
// console is the message of the abort the engine catches, for it to show
// or log, and the console shows it once.
TEST_F(DamageScriptTest, ANullArgumentAbortCarriesItsMessage)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *what;
		bool novictim;
		bool nodart;
		const char *message;
	} cases[] = {
		{"null self", true, false, "VM execution aborted: tried to read from address zero. In function parameter self"},
		{"null inflictor", false, true,
		    "VM execution aborted: tried to read from address zero. In function parameter \"inflictor\""},
	};
	AActor *stinger = Make("Stinger", 64);
	PFunction *envenom = dyn_cast<PFunction>(stinger->GetClass()->TypeSymbols.FindSymbol(FName("Envenom"), true));
	ASSERT_NE(envenom, nullptr);
	for (const Case &c : cases)
	{
		// A null victim leaves self null in the call made on it.
		AActor *victim = c.novictim ? nullptr : Make("Brute");
		AActor *dart = c.nodart ? nullptr : Make("Stinger", 128);
		VMValue params[] = {VMValue(static_cast<DObject *>(stinger)), VMValue(static_cast<DObject *>(victim)),
		    VMValue(static_cast<DObject *>(dart))};
		// Stays as this text if nothing is thrown, which fails the comparison.
		std::string message = "(no abort)";
		FPrintCapture capture;
		try
		{
			GlobalVMStack.Call(envenom->VariantList[0].Impl, params, 3, nullptr, 0);
		}
		catch (CVMAbortException &err)
		{
			// The main loop prints what no script frame printed yet.
			err.MaybePrintMessage();
			message = err.GetMessage();
		}
		EXPECT_EQ(message, c.message) << c.what;
		const std::string printed = capture.Text();
		// The message must appear once and only once in what the console printed.
		const size_t first = printed.find(c.message);
		EXPECT_NE(first, std::string::npos) << c.what << printed;
		EXPECT_EQ(printed.find(c.message, first + 1), std::string::npos) << c.what << printed;
	}
}

// The reach of a pickup: an item 16 high is reached down to 32 below the
// feet and up to the toucher's height.
TEST_F(DamageScriptTest, ATouchReachesTheItemsTouchWithinReach)
{
	ASSERT_EQ(Error, "") << Printed;
	// The level's touch handling is used here, and the recorded one is restored at the end.
	UseLevelTouch();
	AActor *pawn = Player(0);
	pawn->Height = 56;
	// z places the relic's base relative to the pawn's feet. -30 and -32 are reached and -40 is
	// not, 56 reaches the pawn's top and 57 does not, and a pawn with health 0 touches nothing.
	struct Case
	{
		double z;
		int health;
		bool touched;
	} cases[] = {{-40, 50, false}, {-30, 50, true}, {-32, 50, true}, {56, 50, true}, {57, 50, false}, {0, 0, false}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.z << " " << c.health);
		AActor *relic = Make("Relic", 0);
		relic->Height = 16;
		relic->pos.Z = c.z;
		pawn->health = c.health;
		P_TouchSpecialThing(relic, pawn);
		EXPECT_EQ(Field<int>(relic, "touched"), c.touched ? 1 : 0);
	}
	// A tall item reaches further down.
	AActor *tall = Make("Relic", 0);
	tall->Height = 100;
	tall->pos.Z = -90;
	pawn->health = 50;
	P_TouchSpecialThing(tall, pawn);
	EXPECT_EQ(Field<int>(tall, "touched"), 1);

	// A bot that was heading for the item looks for another.
	auto *bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	players[0].Bot = bot;
	AActor *goal = Make("Relic", 0);
	bot->dest = goal;
	P_TouchSpecialThing(goal, pawn);
	// The touch clears the bot's destination, keeps the item as its previous one, and still runs
	// the item's Touch.
	EXPECT_EQ(bot->dest, nullptr);
	EXPECT_EQ(bot->prev, goal);
	EXPECT_EQ(Field<int>(goal, "touched"), 1);
	// Unhooked and destroyed so no later test meets the bot.
	players[0].Bot = nullptr;
	bot->Destroy();
	UseRecordedTouch();
}

TEST_F(DamageScriptTest, AScriptPoisonsAPlayerThroughTheRecordsNatives)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *pawn = Player(0);
	AActor *stinger = Make("Stinger", 64);
	AActor *dart = Make("Stinger", 128);
	// The dart's damage type becomes the player's poison type.
	dart->DamageType = FName("Venom");
	players[0].poisoncount = 0;
	PFunction *poison = dyn_cast<PFunction>(stinger->GetClass()->TypeSymbols.FindSymbol(FName("PoisonPlayerOf"), true));
	ASSERT_NE(poison, nullptr);
	VMValue params[] = {VMValue(static_cast<DObject *>(stinger)), VMValue(static_cast<DObject *>(pawn)),
	    VMValue(static_cast<DObject *>(dart))};
	int taken = 0;
	VMReturn ret;
	ret.IntAt(&taken);
	// PoisonPlayer with 20 is taken and sets poisoncount 20; PoisonDamage 5 then takes 50 to 45 on
	// both pawn and player.
	GlobalVMStack.Call(poison->VariantList[0].Impl, params, 3, &ret, 1);
	EXPECT_EQ(taken, 1);
	EXPECT_EQ(players[0].poisoncount, 20);
	EXPECT_EQ(players[0].poisoner, stinger);
	EXPECT_EQ(players[0].poisontype, FName("Venom"));
	EXPECT_EQ(pawn->health, 45);
	EXPECT_EQ(players[0].health, 45);
	// Poison fields are global player state, reset for later tests.
	players[0].poisoncount = 0;
	players[0].poisoner = nullptr;
	players[0].poisontype = players[0].poisonpaintype = NAME_None;
}

TEST_F(DamageScriptTest, AReflectingPlayerHurtsItsSourceBack)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *pawn = Player(0);
	AInventory *mirror = Give(pawn, "PowerReflection");
	// The reflection's factor halves what goes back: 10 fire damage costs the source 5, taking it
	// from 100 to 95.
	mirror->DamageFactor = 0.5;
	AActor *source = Make("Stinger", 64);
	// The pawn still takes the full 10, going from 50 to 40.
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, source, 10, NAME_Fire), 10);
	EXPECT_EQ(pawn->health, 40);
	EXPECT_EQ(source->health, 95);
	EXPECT_EQ(source->DamageTypeReceived, NAME_Reflection);
	// The reflected hit does not overwrite the means of death of the original fire hit.
	EXPECT_EQ(MeansOfDeath, NAME_Fire);
}

TEST_F(DamageScriptTest, ADrainingPlayerDrinksFromItsVictim)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *pawn = Player(0);
	// MaxHealth 100 leaves room above the 50 the drain adds to.
	static_cast<APlayerPawn *>(pawn)->MaxHealth = 100;
	AInventory *drain = Give(pawn, "PowerDrain");
	// Strength 0.5 returns half the damage dealt.
	Field<double>(drain, "Strength") = 0.5;
	AActor *victim = Make("Stinger", 64);
	EXPECT_EQ(P_DamageMobj(victim, nullptr, pawn, 25, NAME_None), 25);
	EXPECT_EQ(pawn->health, 62); // 50 + trunc(12.5)
	EXPECT_EQ(players[0].health, 62);
	// A victim that cannot be drained gives nothing.
	victim->flags5 |= MF5_DONTDRAIN;
	P_DamageMobj(victim, nullptr, pawn, 25, NAME_None);
	EXPECT_EQ(pawn->health, 62);
}

TEST_F(DamageScriptTest, HealthPickupsSpendTheLargestFirst)
{
	ASSERT_EQ(Error, "") << Printed;
	// Auto-use of health is switched on in the skill.
	AllSkills[0].AutoUseHealth = true;
	AActor *pawn = Player(0);
	pawn->health = players[0].health = 30;
	AInventory *small = Give(pawn, "HealthPickup");
	small->health = 10;
	small->Amount = 5;
	Field<int>(small, "autousemode") = 1;
	AInventory *big = Give(pawn, "HealthPickup");
	big->health = 25;
	big->Amount = 3;
	Field<int>(big, "autousemode") = 1;
	AInventory *other = Give(pawn, "HealthPickup");
	other->health = 100;
	other->Amount = 1;
	Field<int>(other, "autousemode") = 4; // never used by itself
	// Saving 31 takes two of the largest normal items.
	EXPECT_EQ(P_DamageMobj(pawn, nullptr, nullptr, 60, NAME_None), 60);
	// 30 less 60 would be -30. Two big items at 25 each bring it to 20, so their Amount drops from
	// 3 to 1, while the smaller and mode-4 items are untouched.
	EXPECT_EQ(players[0].health, 20);
	EXPECT_EQ(pawn->health, 20);
	EXPECT_EQ(big->Amount, 1);
	EXPECT_EQ(small->Amount, 5);
	EXPECT_EQ(other->Amount, 1);
}

TEST_F(DamageScriptTest, TheKillersScriptWritesTheObituary)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *pawn = Player(0);
	// The pawn's player gets a name for %o to expand to.
	FStringCVar name(nullptr, "Ann", 0);
	players[0].userinfo.Insert(FName("Name"), &name);
	AActor *brute = Make("Brute", 64);
	AActor *stinger = Make("Stinger", 128);
	// The default text, used when the killer's class writes none.
	GStrings.SetString("OB_DEFAULT", "%o just died");
	// No damage type: the means of death a test before left does not count.
	MeansOfDeath = NAME_None;
	std::string text;
	{
		FPrintCapture capture;
		ClientObituary(pawn, brute, brute, 0);
		// HURT_OBITUARY_MARK reaches the script as playerattack, choosing the marked text.
		ClientObituary(pawn, brute, brute, HURT_OBITUARY_MARK);
		// A class without its own text leaves the default.
		ClientObituary(pawn, stinger, stinger, 0);
		text = capture.Text();
	}
	// The name cvar is a local, so it leaves the userinfo before it goes out of scope.
	players[0].userinfo.Remove(FName("Name"));
	EXPECT_EQ(text, "\034FAnn was mauled by a brute\n\034FAnn was marked by a brute\n\034FAnn just died\n");
}

} // namespace
