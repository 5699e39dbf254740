// Damage types: class factors and pain chances, the global definitions and
// the MAPINFO blocks that make them.

#include <gtest/gtest.h>

#include <string>

#include "actors/damagetypes.h"
#include "core/i_error.h"
#include "gameflow/g_mapinfo.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "support/native_records.h"
#include "support/state_table_driver.h"

namespace
{

// The global damage definitions are cleared before and after each test, so a definition made by
// one test is not seen by the next.
class DamageTypesTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		EnsureActorClasses();
		GlobalDamageDefinitions.Clear();
	}
	void TearDown() override { GlobalDamageDefinitions.Clear(); }

	// Registers a definition through Apply. With replace set, the cases show the global factor
	// replacing the class's None default instead of multiplying it.
	static void Define(FName type, double factor, bool replace = false)
	{
		DamageTypeDefinition definition;
		definition.Factor = factor;
		definition.ReplaceFactor = replace;
		definition.Apply(type);
	}

	// Reads MAPINFO text as the MAPINFO reader hands a "damagetype" block
	// over: just after the keyword, which has set the new syntax.
	static std::string Parse(const char *text)
	{
		FMapInfoParser parser;
		parser.format = FormatNew;
		parser.sc.OpenString("MAPINFO", text);
		parser.sc.SetCMode(true);
		try
		{
			// Consumes the damagetype keyword, so ParseDamageDefinition starts at the type name,
			// as it would when the MAPINFO reader calls it.
			parser.sc.MustGetString();
			parser.ParseDamageDefinition();
		}
		catch (const CRecoverableError &err)
		{
			// Parse failures arrive as CRecoverableError. Returning the message lets tests compare
			// the exact text, and "" means the block was accepted.
			return err.GetMessage();
		}
		return "";
	}
};

TEST_F(DamageTypesTest, ClassAndGlobalFactorsCombine)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Damaged");
	cls->SetDamageFactor(NAME_Fire, 0.5);
	cls->SetDamageFactor(NAME_None, 2);
	PClassActor *plain = NewActorClass(RootActorClass(), "Undamaged");
	PClassActor *nodefault = NewActorClass(RootActorClass(), "NoDefault");
	nodefault->SetDamageFactor(NAME_Fire, 3);
	const FName disintegrate = NAME_Disintegrate, extreme = NAME_Extreme;

	struct Case
	{
		const char *name;
		FName type;
		int damage;
		PClassActor *cls;
		double global; // 0 for no global definition
		bool replace;
		int expected;
	};
	// Worked: Fire on cls has its own 0.5, so 10 gives 5 and the global 4 is not used. Ice has no
	// entry, so the None default of 2 is multiplied by the global 3 to give 60, or replaced by it
	// to give 30. On plain, 7 × 1.5 = 10.5 truncates to 10, and -7 × 1.5 gives -10.
	const Case cases[] = {
		{"the class's own entry", NAME_Fire, 10, cls, 4, false, 5},
		{"default times global", NAME_Ice, 10, cls, 3, false, 60},
		{"global replaces the default", NAME_Ice, 10, cls, 3, true, 30},
		{"default alone", NAME_Ice, 10, cls, 0, false, 20},
		{"global alone, truncated", NAME_Fire, 7, plain, 1.5, false, 10},
		{"no table, no definition", NAME_Fire, 7, plain, 0, false, 7},
		{"None is never scaled globally", NAME_None, 10, plain, 0, false, 10},
		{"None with a table takes its entry", NAME_None, 10, cls, 0, false, 20},
		{"None without an entry", NAME_None, 10, nodefault, 0, false, 10},
		{"global without a class default", extreme, 10, nodefault, 0.25, false, 2},
		{"negative damage truncates toward zero", disintegrate, -7, plain, 1.5, false, -10},
	};
	for (const Case &c : cases)
	{
		// Cleared for each case, so a row never sees the previous row's definition.
		GlobalDamageDefinitions.Clear();
		if (c.global != 0)
			Define(c.type, c.global, c.replace);
		EXPECT_EQ(DamageTypeDefinition::ApplyMobjDamageFactor(c.damage, c.type, c.cls->DamageFactors), c.expected)
		    << c.name;
	}

	// The class table alone.
	EXPECT_EQ(cls->DamageFactors->Apply(NAME_Fire, 10), 5);
	// Through the table alone, Ice falls back to the None entry (10 × 2 = 20). A class with no
	// None entry leaves 10 unchanged, and its None factor reads as 1.0.
	EXPECT_EQ(cls->DamageFactors->Apply(NAME_Ice, 10), 20);
	EXPECT_EQ(cls->DamageFactors->Apply(NAME_None, 10), 20);
	EXPECT_EQ(nodefault->DamageFactors->Apply(NAME_Ice, 10), 10);
	EXPECT_EQ(DamageTypeDefinition::GetMobjDamageFactor(NAME_None, nodefault->DamageFactors), 1.0);
}

TEST_F(DamageTypesTest, AZeroBlockFactorZeroesTheTypeForClassesWithoutAnEntry)
{
	ASSERT_EQ(Parse("damagetype Acid { factor = 0 }"), "");
	PClassActor *cls = NewActorClass(RootActorClass(), "Soaked");
	cls->SetDamageFactor(NAME_None, 4);
	// The block's factor of 0 applies to Acid here instead of the class's None entry of 4, giving
	// 0 rather than 40. Once the class has its own Acid entry of 0.5, that entry wins and 10 gives
	// 5.
	EXPECT_EQ(DamageTypeDefinition::ApplyMobjDamageFactor(10, FName("Acid"), cls->DamageFactors), 0);
	cls->SetDamageFactor(FName("Acid"), 0.5);
	EXPECT_EQ(DamageTypeDefinition::ApplyMobjDamageFactor(10, FName("Acid"), cls->DamageFactors), 5);
}

TEST_F(DamageTypesTest, LookupsWithoutADefinition)
{
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Fire), nullptr);
	EXPECT_FALSE(DamageTypeDefinition::IgnoreArmor(NAME_Fire));
	EXPECT_STREQ(DamageTypeDefinition::GetObituary(NAME_Fire).GetChars(), "");
}

TEST_F(DamageTypesTest, PainChancesAndFactorsOfAClass)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Pained");
	// A negative chance while there is no table creates nothing. 300 is stored as 256, and a later
	// negative chance removes the entry.
	cls->SetPainChance(NAME_Fire, -1);
	EXPECT_EQ(cls->PainChances, nullptr);
	cls->SetPainChance(NAME_Fire, 300);
	cls->SetPainChance(NAME_Ice, 12);
	ASSERT_NE(cls->PainChances, nullptr);
	EXPECT_EQ(*cls->PainChances->CheckKey(NAME_Fire), 256);
	EXPECT_EQ(*cls->PainChances->CheckKey(NAME_Ice), 12);
	cls->SetPainChance(NAME_Fire, -5);
	EXPECT_EQ(cls->PainChances->CheckKey(NAME_Fire), nullptr);

	cls->SetDamageFactor(NAME_None, 7.5);
	EXPECT_EQ(*cls->DamageFactors->CheckKey(NAME_None), 7.5);
}

TEST_F(DamageTypesTest, MapinfoBlocks)
{
	ASSERT_EQ(Parse("damagetype Fire { Obituary = \"%o was toasted.\" }"), "");
	ASSERT_NE(DamageTypeDefinition::Get(NAME_Fire), nullptr);
	EXPECT_STREQ(DamageTypeDefinition::GetObituary(NAME_Fire).GetChars(), "%o was toasted.");

	// A later block replaces the whole definition.
	ASSERT_EQ(Parse("damagetype \"fire\" { NOARMOR }"), "");
	EXPECT_STREQ(DamageTypeDefinition::GetObituary(NAME_Fire).GetChars(), "");
	EXPECT_TRUE(DamageTypeDefinition::IgnoreArmor(NAME_Fire));

	// factor and replacefactor set their own fields; NoArmor stays false because the block does
	// not name it.
	ASSERT_EQ(Parse("damagetype Ice { factor = 1.5 replacefactor }"), "");
	DamageTypeDefinition *ice = DamageTypeDefinition::Get(NAME_Ice);
	ASSERT_NE(ice, nullptr);
	EXPECT_EQ(ice->Factor, 1.5);
	EXPECT_TRUE(ice->ReplaceFactor);
	EXPECT_FALSE(ice->NoArmor);

	// An unknown key is reported with its line, which is 2 here because the key follows a newline.
	EXPECT_EQ(Parse("damagetype Ice {\n  Colour = 3\n}"),
	    "Script error, \"MAPINFO\" line 2:\nUnexpected data (Colour) in damagetype definition.\n");
	// A missing "=" or a missing opening brace also fails, and the next check shows that Ice keeps
	// its earlier 1.5.
	EXPECT_NE(Parse("damagetype Ice { factor 2 }"), "");
	EXPECT_NE(Parse("damagetype Ice factor = 2 }"), "");
	// A failed block changes nothing.
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Ice)->Factor, 1.5);

	// The definitions outlive a restart of the actor classes.
	testing::internal::CaptureStdout();
	// Start-up output is captured and discarded. The checks after it show that the parsed
	// definitions survive the restart.
	RunActorStartUp();
	testing::internal::GetCapturedStdout();
	EXPECT_TRUE(DamageTypeDefinition::IgnoreArmor(NAME_Fire));
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Ice)->Factor, 1.5);
}

TEST_F(DamageTypesTest, IgnoreArmorNative)
{
	Parse("damagetype Fire { noarmor }");
	FScopedFunctions functions;
	VMNativeFunction *native = functions.Native("_DamageTypeDefinition", "IgnoreArmor");
	ASSERT_NE(native, nullptr);
	for (auto [type, expected] : {std::pair{NAME_Fire, 1}, std::pair{NAME_Ice, 0}})
	{
		// The type name is passed as an int. The native returns one result, writing 1 for Fire,
		// which was declared noarmor, and 0 for Ice. The preset 12345 shows that the value was
		// actually written.
		VMValue params[] = {VMValue(int(type))};
		int result = 12345;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(GlobalVMStack.Call(native, params, 1, &ret, 1), 1);
		EXPECT_EQ(result, expected);
	}
}

} // namespace
