// Items that monsters drop, with item classes written in YScript on the
// engine archive: the chance and the toss drawn from "DropItem", the
// spawn height by drop style, the amount a dropped item holds by skill and
// kind, an item's own drop action, and a monster that drops its item when
// the damage pipeline kills it.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "combat/p_dropitem.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_skill.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "spawned_actors.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"
#include "video/gi.h"

// Declares the drop style console variable so the tests can set it.
EXTERN_CVAR(Int, sv_dropstyle)

namespace
{

// Compiled at each SetUp; the classes cover ammo, a weapon, a weapon giver, a patched pickup,
// plain items, items with their own drop action, a non-item and a monster that drops a clip in its
// death state.
constexpr const char *DropScript = "version \"2.4\"\n"
                                   "class DropClip : Ammo\n"
                                   "{\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   "class DropShells : Ammo\n"
                                   "{\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   "class DropGun : Weapon\n"
                                   "{\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   // Gives a weapon with its ammunition scaled.
                                   "class WeaponGiver : Weapon\n"
                                   "{\n"
                                   "\tdouble AmmoFactor;\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   "class DropPatched : DehackedPickup\n"
                                   "{\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   "class DropCharm : Inventory\n"
                                   "{\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   // Takes its own action instead of lying there.
                                   "class DropVanisher : Inventory\n"
                                   "{\n"
                                   "\toverride bool SpecialDropAction(Actor dropper) { return true; }\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   // Stays, and remembers who dropped it.
                                   "class DropWitness : Inventory\n"
                                   "{\n"
                                   "\tActor seen;\n"
                                   "\toverride bool SpecialDropAction(Actor dropper) { seen = dropper; return false; }\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   // Not an item at all.
                                   "class DropDecoration : Actor\n"
                                   "{\n"
                                   "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                   "}\n"
                                   // Drops a clip as it dies, and an item by a script call.
                                   "class DropBrute : Actor\n"
                                   "{\n"
                                   "\tdefault\n"
                                   "\t{\n"
                                   "\t\t+ISMONSTER\n"
                                   "\t}\n"
                                   "\tvoid Scale(Inventory item, int amount) { item.ModifyDropAmount(amount); }\n"
                                   "\tstates\n"
                                   "\t{\n"
                                   "\tSpawn:\n"
                                   "\t\tBRUT A -1;\n"
                                   "\tDeath:\n"
                                   "\t\tBRUT B 5 A_DropItem(\"DropClip\");\n"
                                   "\t\tBRUT C -1;\n"
                                   "\t\tStop;\n"
                                   "\t}\n"
                                   "}\n";

class DropItemTest : public TickTest
{
protected:
	// Compiles the script into drops.wad in the temporary directory, putting any error in Error
	// and the output in Printed; each test asserts Error is empty before using a class.
	void SetUp() override
	{
		TickTest::SetUp();
		// The defaults of ATestSlammer are made only when they do not exist yet.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "drops.wad", DropScript, Error, Printed);
		LoadLevel();
		SetSkill(-1);
		// Drop style 0 on both the variable and the game, and no compatibility flags, so each test
		// starts from the game's default plain toss.
		SetServerVar(sv_dropstyle, 0);
		gameinfo.defaultdropstyle = 0;
		ib_compatflags = 0;
		i_compatflags = 0;
	}
	// The drop variables are globals, so they are reset, and every actor spawned in the case is
	// destroyed.
	void TearDown() override
	{
		SetServerVar(sv_dropstyle, 0);
		i_compatflags = 0;
		gameinfo.defaultdropstyle = 0;
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	// One skill, with that drop factor (-1: none of its own).
	static void SetSkill(double dropfactor)
	{
		// Replaces all skills with one so gameskill 0 always refers to this skill's
		// DropAmmoFactor.
		AllSkills.Clear();
		FSkillInfo skill;
		skill.DropAmmoFactor = dropfactor;
		AllSkills.Push(skill);
		SetServerVar(gameskill, 0);
	}

	static PClassActor *ClassNamed(const char *name)
	{
		// A failed lookup is reported but still returned as null, so the caller's next assertion
		// fails with the class name shown.
		auto *cls = PClass::FindActor(name);
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}

	template<class T> static T &Field(DObject *obj, const char *name)
	{
		// Finds a script field by name, searching parent classes too, and reads it at its offset;
		// T must match the field's declared type.
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	AActor *Source()
	{
		// The source stands in the centre of grid cell (1, 0) with a height of 40, giving the
		// drops a fixed place to start from.
		AActor *source = Spawn(Class("DropSource"), Grid->CenterX(1), Grid->CenterY(0));
		source->Height = 40;
		return source;
	}

	// The actors of the class in the level.
	static std::vector<AActor *> Present(PClassActor *cls)
	{
		std::vector<AActor *> found;
		// Walks every thinker of the class, so items destroyed by their drop action are not found.
		FThinkerIterator it(cls);
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<AActor *>(thinker));
		return found;
	}

	static FRandom &DropRandom() { return *FRandom::StaticFindRNG("DropItem"); }
	// The next count bytes "DropItem" will give, leaving it where the
	// first of them comes next.
	static std::vector<int> NextDraws(int count)
	{
		FRandom &rng = DropRandom();
		// If fewer than count values remain before the index reaches the buffer size, the rest of
		// the buffer is drawn and one more draw made, so the peeked values are not split across a
		// refill.
		if (rng.GetIndex() > FRandom::GetMinArraySize32() - count)
		{
			while (rng.GetIndex() < FRandom::GetMinArraySize32())
				rng();
			rng();
		}
		std::vector<int> draws;
		for (int i = 0; i < count; i++)
			draws.push_back(int(rng.GetStateWord(rng.GetIndex() + i) & 255));
		return draws;
	}
	static int DrawsSince(int before)
	{
		const int size = FRandom::GetMinArraySize32();
		// The same wrap-safe count as in the death tests, for the "DropItem" generator.
		return ((DropRandom().GetIndex() - before) % size + size) % size;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(DropItemTest, TheChanceIsOneDrawAgainstTheChanceAndOnlyForAClass)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *source = Source();
	PClassActor *charm = ClassNamed("DropCharm");

	// Nothing is drawn for no class.
	const int before = DropRandom().GetIndex();
	// With no class the call returns null before drawing anything.
	EXPECT_EQ(P_DropItem(source, nullptr, 0, 256), nullptr);
	EXPECT_EQ(DrawsSince(before), 0);

	// A draw at most the chance drops: 255 and above always, a negative
	// chance never, and 0 only on a draw of 0. Each case reads the draw it
	// will meet; a refusal draws once, a drop tosses with five more.
	struct Case
	{
		const char *what;
		int chance;     // used as is unless relative
		bool relative;  // chance is added to the next draw
	} const cases[] = {
	    {"just below the draw", -1, true}, {"the draw", 0, true}, {"zero", 0, false}, {"255", 255, false},
	    {"256", 256, false}, {"far above 255", 1000, false}, {"negative", -1, false}, {"lowest int", INT_MIN, false},
	};
	for (int round = 0; round < 3; round++)
	{
		for (const Case &c : cases)
		{
			// The chance of a relative row is set from the draw it will meet: -1 gives draw - 1, a
			// refusal; 0 gives the draw itself, a drop.
			const int draw = NextDraws(1)[0];
			const int chance = c.relative ? draw + c.chance : c.chance;
			const int start = DropRandom().GetIndex();
			AInventory *item = P_DropItem(source, charm, 0, chance);
			EXPECT_EQ(item != nullptr, draw <= chance) << c.what << ": draw " << draw;
			// A refused drop draws only the chance; a drop draws the chance and five more for its
			// toss, six in all.
			EXPECT_EQ(DrawsSince(start), item != nullptr ? 6 : 1) << c.what;
			// Dropped items are destroyed so later cases and the Present counts are not disturbed
			// by them.
			if (item != nullptr)
				item->Destroy();
		}
	}
}

TEST_F(DropItemTest, TheTossAndHeightFollowTheDropStyle)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *source = Source();
	// The source is raised to z 16, so the expected heights are 16 plus the offset for the style.
	source->SetOrigin(source->pos.X, source->pos.Y, 16, false);
	PClassActor *charm = ClassNamed("DropCharm");
	struct Case
	{
		const char *what;
		int cvar;      // sv_dropstyle
		int game;      // the game's default style
		bool notoss;   // compat_notossdrops
		double height; // above the source
		// The variable wins over the game's default unless it is 0; any number other than 2 gives
		// the plain toss, and compat_notossdrops turns the toss off.
		int style;     // the toss: 0 none, 1 plain, 2 low
	} const cases[] = {
	    {"the game's plain style", 0, 0, false, 20, 1},
	    {"the game's low style", 0, 2, false, 24, 2},
	    {"plain over the game's low", 1, 2, false, 20, 1},
	    {"low over the game's plain", 2, 0, false, 24, 2},
	    {"another number is plain", 7, 2, false, 20, 1},
	    {"no toss", 2, 0, true, 0, 0},
	};
	for (const Case &c : cases)
	{
		SetServerVar(sv_dropstyle, c.cvar);
		gameinfo.defaultdropstyle = c.game;
		i_compatflags = c.notoss ? int(COMPATF_NOTOSSDROPS) : 0;
		// Peeks the six values the drop will use: r[0] for the chance, r[1] to r[5] for the toss.
		const std::vector<int> r = NextDraws(6);
		const int start = DropRandom().GetIndex();
		AInventory *item = P_DropItem(source, charm, 0, 256);
		ASSERT_NE(item, nullptr) << c.what;
		// No toss draws only the chance; the low toss draws four more, the plain toss five.
		EXPECT_EQ(DrawsSince(start), c.style == 0 ? 1 : c.style == 2 ? 5 : 6) << c.what;
		EXPECT_DOUBLE_EQ(item->pos.Z, 16 + c.height) << c.what;
		EXPECT_EQ(item->pos.X, source->pos.X) << c.what;
		EXPECT_TRUE(item->flags & MF_DROPPED) << c.what;
		EXPECT_FALSE(item->flags & MF_NOGRAVITY) << c.what;
		// IF_TOSSED is expected even with the toss turned off.
		EXPECT_TRUE(item->ItemFlags & IF_TOSSED) << c.what;
		DVector3 vel(0, 0, 0);
		if (c.style == 2)
			vel = DVector3((r[1] & 7) - (r[2] & 7), (r[3] & 7) - (r[4] & 7), 0);
		else if (c.style == 1)
			vel = DVector3((r[1] - r[2]) / 256., (r[3] - r[4]) / 256., 5 + r[5] / 64.);
		EXPECT_DOUBLE_EQ(item->Vel.X, vel.X) << c.what;
		EXPECT_DOUBLE_EQ(item->Vel.Y, vel.Y) << c.what;
		EXPECT_DOUBLE_EQ(item->Vel.Z, vel.Z) << c.what;
		item->Destroy();
	}
}

TEST_F(DropItemTest, AnItemsOwnDropActionCanTakeItAway)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *source = Source();
	// DropVanisher's drop action returns true, so no item is returned and none is left in the
	// level.
	EXPECT_EQ(P_DropItem(source, ClassNamed("DropVanisher"), 0, 256), nullptr);
	EXPECT_TRUE(Present(ClassNamed("DropVanisher")).empty());

	AInventory *witness = P_DropItem(source, ClassNamed("DropWitness"), 0, 256);
	ASSERT_NE(witness, nullptr);
	// DropWitness's action returns false, so the item stays and has recorded the source as its
	// dropper.
	EXPECT_EQ(Field<AActor *>(witness, "seen"), source);

	// Something that is no item is left in the world, and no item comes back.
	EXPECT_EQ(P_DropItem(source, ClassNamed("DropDecoration"), 0, 256), nullptr);
	const std::vector<AActor *> decorations = Present(ClassNamed("DropDecoration"));
	ASSERT_EQ(decorations.size(), 1u);
	EXPECT_TRUE(decorations[0]->flags & MF_DROPPED);
}

TEST_F(DropItemTest, TheDroppedAmountDependsOnTheKindAndTheSkillsFactor)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *source = Source();
	struct Case
	{
		const char *what;
		const char *cls;
		// Without a factor a clip holds half its Amount, at least one; with a factor the amount is
		// scaled and IF_IGNORESKILL set so the skill is not applied again on pickup.
		double factor;   // the skill's drop factor; -1 none
		int amount;      // the item's own Amount
		int dropamount;  // asked for
		int dropfield;   // the ammunition's DropAmount
		int expected;    // Amount after the drop
		bool ignoreskill;
	} const cases[] = {
	    {"a clip on a skill without a factor holds half", "DropClip", -1, 10, 0, 0, 5, false},
	    {"never less than one", "DropClip", -1, 1, 0, 0, 1, false},
	    {"a negative amount is the default", "DropClip", -1, 10, -5, 0, 5, false},
	    {"the lowest int is the default", "DropClip", -1, 10, INT_MIN, 0, 5, false},
	    {"the skill's factor, and the skill is not applied again", "DropClip", 2, 10, 0, 0, 20, true},
	    {"a factor of 0 still leaves one", "DropClip", 0, 10, 0, 0, 1, true},
	    {"the ammunition's own drop amount", "DropShells", -1, 10, 0, 3, 3, false},
	    {"a drop amount below 1 counts as unset", "DropShells", -1, 10, 0, -4, 5, false},
	    {"an amount asked without a factor", "DropClip", -1, 10, 7, 0, 7, false},
	    {"an amount asked with a factor is scaled", "DropClip", 2, 10, 7, 0, 14, true},
	    {"a huge amount scaled past the int range", "DropClip", 2, 10, INT_MAX, 0, INT_MIN, true},
	    {"an amount asked of another item is kept", "DropCharm", 2, 10, 7, 0, 7, false},
	    {"another item keeps its amount", "DropCharm", 2, 10, 0, 0, 10, false},
	};
	for (const Case &c : cases)
	{
		SetSkill(c.factor);
		PClassActor *cls = ClassNamed(c.cls);
		// The defaults are changed so the spawned item starts with the row's Amount.
		auto *defaults = reinterpret_cast<AInventory *>(cls->DefaultInstance);
		defaults->Amount = c.amount;
		// Only ammunition classes have a DropAmount field; looking it up on other items would
		// fail.
		if (cls->FindParentClass(FName("Ammo")) != nullptr)
			Field<int>(defaults, "DropAmount") = c.dropfield;
		AInventory *item = P_DropItem(source, cls, c.dropamount, 256);
		ASSERT_NE(item, nullptr) << c.what;
		EXPECT_EQ(item->Amount, c.expected) << c.what;
		EXPECT_EQ((item->ItemFlags & IF_IGNORESKILL) != 0, c.ignoreskill) << c.what;
		item->Destroy();
	}
}

TEST_F(DropItemTest, WeaponsGiversAndPatchedPickupsAreScaledTheirOwnWay)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *source = Source();
	for (double factor : {-1., 3.})
	{
		SetSkill(factor);
		// A skill without a factor uses 0.5: AmmoGive1 9 becomes int(4.5) = 4 and -3 becomes
		// int(-1.5) = -1; with 3 they become 27 and -9.
		const double f = factor == -1 ? 0.5 : factor;
		const bool ignoreskill = factor != -1;

		auto *gundefaults = reinterpret_cast<AWeapon *>(ClassNamed("DropGun")->DefaultInstance);
		gundefaults->AmmoGive1 = 9;
		gundefaults->AmmoGive2 = -3;
		auto *gun = static_cast<AWeapon *>(P_DropItem(source, ClassNamed("DropGun"), 0, 256));
		ASSERT_NE(gun, nullptr);
		EXPECT_EQ(gun->AmmoGive1, int(9 * f)) << factor;
		EXPECT_EQ(gun->AmmoGive2, int(-3 * f)) << factor;
		EXPECT_EQ((gun->ItemFlags & IF_IGNORESKILL) != 0, ignoreskill) << factor;

		// A weapon giver takes the factor instead of scaling its own ammunition.
		auto *giverdefaults = reinterpret_cast<AWeapon *>(ClassNamed("WeaponGiver")->DefaultInstance);
		giverdefaults->AmmoGive1 = 9;
		auto *giver = static_cast<AWeapon *>(P_DropItem(source, ClassNamed("WeaponGiver"), 0, 256));
		ASSERT_NE(giver, nullptr);
		// The giver keeps AmmoGive1 at 9 and stores the factor in AmmoFactor instead.
		EXPECT_EQ(Field<double>(giver, "AmmoFactor"), f) << factor;
		EXPECT_EQ(giver->AmmoGive1, 9) << factor;
		EXPECT_EQ((giver->ItemFlags & IF_IGNORESKILL) != 0, ignoreskill) << factor;

		AInventory *patched = P_DropItem(source, ClassNamed("DropPatched"), 0, 256);
		ASSERT_NE(patched, nullptr);
		// A patched pickup is marked as dropped by a monster instead of being scaled, and never
		// gets IF_IGNORESKILL.
		EXPECT_TRUE(Field<bool>(patched, "droppedbymonster")) << factor;
		EXPECT_FALSE(patched->ItemFlags & IF_IGNORESKILL) << factor;
	}
}

TEST_F(DropItemTest, AMonsterKilledByDamageDropsItsItemAndScriptsScaleAmounts)
{
	ASSERT_EQ(Error, "") << Printed;
	// Damage goes through the level's damage pipeline, so death states run as in play.
	UseLevelDamage();
	auto *clipdefaults = reinterpret_cast<AInventory *>(ClassNamed("DropClip")->DefaultInstance);
	clipdefaults->Amount = 10;
	AActor *brute = Spawn(ClassNamed("DropBrute"), Grid->CenterX(1), Grid->CenterY(0));
	brute->flags |= MF_SHOOTABLE;
	// 50 damage on 30 health kills the brute; its Death state calls A_DropItem for a clip.
	brute->health = 30;
	EXPECT_TRUE(Present(ClassNamed("DropClip")).empty());
	P_DamageMobj(brute, nullptr, nullptr, 50, NAME_None);
	EXPECT_LE(brute->health, 0);
	const std::vector<AActor *> clips = Present(ClassNamed("DropClip"));
	ASSERT_EQ(clips.size(), 1u);
	auto *clip = static_cast<AInventory *>(clips[0]);
	// The clip's default Amount is 10 and the skill has no factor, so the dropped clip holds half:
	// 5.
	EXPECT_EQ(clip->Amount, 5);
	EXPECT_TRUE(clip->flags & MF_DROPPED);
	EXPECT_TRUE(clip->ItemFlags & IF_TOSSED);

	// The native of the item class, called from a script.
	SetSkill(2);
	PFunction *scale = dyn_cast<PFunction>(brute->GetClass()->TypeSymbols.FindSymbol(FName("Scale"), true));
	ASSERT_NE(scale, nullptr);
	// The script method takes the brute as self, then the clip and the amount 4.
	VMValue params[] = {VMValue(static_cast<DObject *>(brute)), VMValue(static_cast<DObject *>(clip)), VMValue(4)};
	GlobalVMStack.Call(scale->VariantList[0].Impl, params, 3, nullptr, 0);
	EXPECT_EQ(clip->Amount, 8);
	EXPECT_TRUE(clip->ItemFlags & IF_IGNORESKILL);
}

} // namespace
