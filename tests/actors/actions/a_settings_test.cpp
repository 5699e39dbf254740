// Health, species, thresholds, fogs, level counting, flags by name and
// the actor's links.

#include <string>
#include <vector>

#include "actors/actorptrselect.h"
#include "gameflow/g_level.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmframe.h"
#include "support/attack_fixture.h"
#include "support/native_records.h"

namespace
{

class SettingsTest : public AttackTest
{
protected:
	// Runs the named AActor method on self, with ZeroCells(declared) for its declared parameters;
	// result keeps -1 unless the call writes an int, so actions with no answer return -1.
	int Call(const char *name, AActor *self, const std::vector<VMValue> &args, int declared)
	{
		int result = -1;
		Caller.CallMethod("AActor", name, self, args, ZeroCells(declared), &result);
		return result;
	}
	// GetPointer's answer for the selector.
	void *Pointer(int selector)
	{
		VMNativeFunction *func = Functions.Native("AActor", "GetPointer");
		EXPECT_NE(func, nullptr);
		if (func == nullptr)
			return nullptr;
		// The native is called straight on the VM stack, so its one implicit argument, self, and a
		// one-entry default list are set here before the two-value call.
		func->ImplicitArgs = 1;
		func->DefaultArgs.Resize(1);
		VMValue args[] = {VMValue(static_cast<DObject *>(Self)), VMValue(selector)};
		// found starts as its own address, not null, so the null checks below pass only if the
		// call really wrote null.
		void *found = &found;
		VMReturn ret;
		ret.PointerAt(&found);
		EXPECT_EQ(GlobalVMStack.Call(func, args, 2, &ret, 1), 1);
		return found;
	}

	FScopedFunctions Functions;
};

TEST_F(SettingsTest, SetHealthReachesPlayerActorAndPawn)
{
	MakeShooterPlayer();
	AActor *doll = MakeActor(Pawn, "doll");
	// The doll shares Player's player record, so its health is expected to reach that record and
	// the record's actor, Player.
	doll->player = Player->player;
	struct Case
	{
		int Value;
		int Stored;
	};
	// Health below 1 is stored as 1: 0 and -20 both end at 1, while 75 stays 75.
	for (const Case &c : {Case{0, 1}, Case{-20, 1}, Case{75, 75}})
	{
		Call("A_SetHealth", doll, {VMValue(c.Value)}, 2);
		EXPECT_EQ(doll->health, c.Stored);
		EXPECT_EQ(Player->health, c.Stored);
		EXPECT_EQ(Player->player->health, c.Stored);
	}
	// AAPTR_TARGET picks Self's target, Victim, to take the 33.
	Call("A_SetHealth", Self, {VMValue(33), VMValue(AAPTR_TARGET)}, 2);
	EXPECT_EQ(Victim->health, 33);
}

TEST_F(SettingsTest, ResetHealthRevivesNothing)
{
	reinterpret_cast<AActor *>(Thing->DefaultInstance)->health = 60;
	Victim->health = 5;
	Call("A_ResetHealth", Self, {VMValue(AAPTR_TARGET)}, 1);
	EXPECT_EQ(Victim->health, 60);
	// At health 0 the reset does nothing, while GetSpawnHealth still answers the class default of
	// 60.
	Victim->health = 0;
	Call("A_ResetHealth", Self, {VMValue(AAPTR_TARGET)}, 1);
	EXPECT_EQ(Victim->health, 0);
	EXPECT_EQ(Call("GetSpawnHealth", Victim, {}, 0), 60);

	MakeShooterPlayer();
	reinterpret_cast<AActor *>(Pawn->DefaultInstance)->health = 100;
	Player->health = 12;
	Call("A_ResetHealth", Player, {}, 1);
	EXPECT_EQ(Player->health, 100);
	EXPECT_EQ(Player->player->health, 100);
}

TEST_F(SettingsTest, ThresholdsSpeciesAndFogs)
{
	Call("A_SetChaseThreshold", Self, {VMValue(-4)}, 3);
	EXPECT_EQ(Self->threshold, 0);
	// With 1 as the second argument the value goes to DefThreshold, here the target's.
	Call("A_SetChaseThreshold", Self, {VMValue(9), VMValue(1), VMValue(AAPTR_TARGET)}, 3);
	EXPECT_EQ(Victim->DefThreshold, 9);

	Call("A_SetSpecies", Self, {NameCell(FName("Ghoul")), VMValue(AAPTR_TARGET)}, 2);
	EXPECT_EQ(Victim->Species, FName("Ghoul"));

	PClassActor *fogA = NamedClass("SetFogA");
	PClassActor *fogB = NamedClass("SetFogB");
	// Source fog A and destination fog B are set, then swapped.
	Call("A_SetTeleFog", Self, {ClassCell(fogA), ClassCell(fogB)}, 2);
	Call("A_SwapTeleFog", Self, {}, 0);
	EXPECT_EQ(Self->TeleFogSourceType, fogB);
	EXPECT_EQ(Self->TeleFogDestType, fogA);
}

TEST_F(SettingsTest, RearrangePointersReadsTheLinksBeforeAnyChange)
{
	AActor *master = MakeActor(Thing, "master");
	AActor *tracer = MakeActor(Thing, "tracer");
	struct Case
	{
		int Target, Master, Tracer;
		AActor *NewTarget, *NewMaster, *NewTracer;
	};
	// New links are chosen from the links as they stood before the call: in the first case master
	// gets the old target, Victim, though target has just become master; in the second tracer gets
	// the old master. A 0 selector keeps tracer, and AAPTR_NULL clears.
	const Case cases[] = {
	    {AAPTR_MASTER, AAPTR_TARGET, 0, master, Victim, tracer},
	    {AAPTR_TRACER, AAPTR_TRACER, AAPTR_MASTER, tracer, tracer, master},
	    {AAPTR_NULL, AAPTR_NULL, AAPTR_NULL, nullptr, nullptr, nullptr},
	    {AAPTR_TARGET, AAPTR_MASTER, AAPTR_TRACER, Victim, master, tracer},
	};
	for (const Case &c : cases)
	{
		Self->target = Victim;
		Self->master = master;
		Self->tracer = tracer;
		Call("A_RearrangePointers", Self, {VMValue(c.Target), VMValue(c.Master), VMValue(c.Tracer)}, 4);
		EXPECT_EQ(Self->target, c.NewTarget);
		EXPECT_EQ(Self->master, c.NewMaster);
		EXPECT_EQ(Self->tracer, c.NewTracer);
	}
}

TEST_F(SettingsTest, TransferPointerNeverLinksTheRecipientToItself)
{
	AActor *far = MakeActor(Thing, "far");
	Victim->tracer = far;
	// Self's tracer becomes its target's tracer.
	Call("A_TransferPointer", Self, {VMValue(AAPTR_TARGET), VMValue(AAPTR_DEFAULT), VMValue(AAPTR_TRACER)}, 5);
	EXPECT_EQ(Self->tracer, far);
	// The target's target would be the target itself: null is stored.
	Victim->target = far;
	// Victim's master is Victim, so copying it into Victim's target would link Victim to itself.
	Victim->master = Victim;
	Call("A_TransferPointer", Self,
	    {VMValue(AAPTR_TARGET), VMValue(AAPTR_TARGET), VMValue(AAPTR_MASTER), VMValue(AAPTR_TARGET)}, 5);
	EXPECT_EQ(Victim->target, nullptr);
}

TEST_F(SettingsTest, CountFlagsMoveTheLevelTotals)
{
	struct Case
	{
		bool Friendly;
		int Health;
		int Kill, Item, Secret;
		int Monsters, Items, Secrets;
	};
	// -1 leaves a flag as it is, 0 clears and 1 sets. A total moves only when a flag flips:
	// clearing the kill flag of a living, unfriendly actor takes 1 from the monsters, a friendly
	// or dead one changes nothing, and setting item and secret adds 1 to each.
	const Case cases[] = {
	    {false, 10, 0, -1, -1, -1, 0, 0},
	    {true, 10, 0, -1, -1, 0, 0, 0},
	    {false, 0, 0, -1, -1, 0, 0, 0},
	    {false, 10, -1, 1, 1, 0, 1, 1},
	    {false, 10, 1, 0, -1, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		// Totals restart at 0, so each expectation is the change made by that case alone.
		level.total_monsters = level.total_items = level.total_secrets = 0;
		AActor *mo = MakeActor(Thing, "counted");
		mo->flags |= MF_COUNTKILL;
		if (c.Friendly)
			mo->flags |= MF_FRIENDLY;
		mo->health = c.Health;
		Call("A_ChangeCountFlags", mo, {VMValue(c.Kill), VMValue(c.Item), VMValue(c.Secret)}, 3);
		EXPECT_EQ(level.total_monsters, c.Monsters) << c.Kill << c.Item << c.Secret;
		EXPECT_EQ(level.total_items, c.Items);
		EXPECT_EQ(level.total_secrets, c.Secrets);
		// Each actor starts with the kill flag, so it ends set unless Kill was 0.
		EXPECT_EQ((mo->flags & MF_COUNTKILL) != 0, c.Kill != 0);
	}
}

TEST_F(SettingsTest, FlagsByName)
{
	SetupFlagTables();
	SortFlagTables();
	Call("A_ChangeFlag", Self, {VMValue("SHOOTABLE"), VMValue(1)}, 2);
	EXPECT_TRUE(Self->flags & MF_SHOOTABLE);
	EXPECT_EQ(Call("CheckFlag", Self, {VMValue("SHOOTABLE")}, 2), 1);
	// Self has no tracer, so checking through AAPTR_TRACER answers 0.
	EXPECT_EQ(Call("CheckFlag", Self, {VMValue("SHOOTABLE"), VMValue(AAPTR_TRACER)}, 2), 0);

	testing::internal::CaptureStdout();
	EXPECT_EQ(Call("CheckFlag", Self, {VMValue("NOSUCHFLAG")}, 2), 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Unknown flag 'NOSUCHFLAG' in '") + Self->GetClass()->TypeIdent.GetChars() + "'\n");
}

TEST_F(SettingsTest, PointerAndMissileDamageOfTheSelectedActor)
{
	EXPECT_EQ(Pointer(AAPTR_TARGET), static_cast<DObject *>(Victim));
	EXPECT_EQ(Pointer(AAPTR_TRACER), nullptr);

	// Without a mask the damage is the addend times the actor's own damage.
	Victim->Damage = 3;
	Self->Damage = 5;
	// 8 times Victim's damage 3 gives 24; on Self, 8 times 5 gives 40.
	EXPECT_EQ(Call("GetMissileDamage", Self, {VMValue(0), VMValue(8), VMValue(AAPTR_TARGET)}, 3), 24);
	EXPECT_EQ(Call("GetMissileDamage", Self, {VMValue(0), VMValue(8)}, 3), 40);
	// No tracer means no actor, and the answer is 0 whatever the mask.
	EXPECT_EQ(Call("GetMissileDamage", Self, {VMValue(7), VMValue(1), VMValue(AAPTR_TRACER)}, 3), 0);
}

} // namespace
