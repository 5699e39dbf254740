// The hearing and attack-range natives reached from a class written in
// YScript on the engine archive: a noise and a quiet hit raised by the
// class's own functions, and the four range tests asked by them, on a grid
// level where the level answers sight.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/p_enemy.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

constexpr const char *SentryScript = "version \"2.4\"\n"
                                     "class Sentry : Actor\n"
                                     "{\n"
                                     "\tvoid Shout(Actor who) { SoundAlert(who); }\n"
                                     "\tvoid Splash(Actor who, double maxdist) { SoundAlert(who, true, maxdist); }\n"
                                     "\tvoid Stabbed(Actor by) { DaggerAlert(by); }\n"
                                     "\tint Ranges()\n"
                                     "\t{\n"
                                     "\t\tint r = 0;\n"
                                     "\t\tif (CheckMeleeRange()) r |= 1;\n"
                                     "\t\tif (CheckMeleeRange2()) r |= 2;\n"
                                     "\t\tif (CheckMissileRange()) r |= 4;\n"
                                     "\t\tif (HitFriend()) r |= 8;\n"
                                     "\t\treturn r;\n"
                                     "\t}\n"
                                     "}\n";

class AlertRangeScriptTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "sentries.wad", SentryScript, Error, Printed);
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		LoadLevel(desc);
		Grid->MarkTwoSided();
	}

	// A sentry of radius 16 with a melee reach of 44, ready to act.
	AActor *Sentry(double x, double y)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName("Sentry")));
		EXPECT_NE(cls, nullptr);
		AActor *actor = Spawn(cls, x, y);
		actor->radius = 16;
		actor->Height = 56;
		actor->meleerange = 44;
		actor->reactiontime = 0;
		actor->health = 100;
		actor->flags |= MF_SHOOTABLE;
		actor->flags3 |= MF3_ISMONSTER;
		actor->RenderStyle = FRenderStyle(STYLE_Normal);
		actor->Alpha = 1;
		return actor;
	}

	// Calls the script function of self; its int result, 0 for none.
	int CallSentry(AActor *self, const char *name, std::vector<VMValue> args = {})
	{
		PFunction *func = dyn_cast<PFunction>(self->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(func, nullptr) << name;
		if (func == nullptr)
			return -1;
		args.insert(args.begin(), VMValue(static_cast<DObject *>(self)));
		int result = 0;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(func->VariantList[0].Impl, args.data(), int(args.size()), &ret, 1);
		return result;
	}

	static VMValue Obj(AActor *actor) { return VMValue(static_cast<DObject *>(actor)); }

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(AlertRangeScriptTest, AScriptRaisesNoisesAndQuietHits)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *shouter = Sentry(Grid->CenterX(0), Grid->CenterY(0));
	AActor *prey = Sentry(Grid->CenterX(0) - 40, Grid->CenterY(0));
	AActor *far = Sentry(Grid->CenterX(2), Grid->CenterY(0));

	CallSentry(shouter, "Splash", {Obj(prey), VMValue(10.)});
	EXPECT_EQ(far->LastHeard.Get(), nullptr) << "beyond the distance";
	EXPECT_EQ(Grid->Cell(2, 0)->SoundTarget.Get(), prey);
	CallSentry(shouter, "Shout", {Obj(prey)});
	EXPECT_EQ(far->LastHeard.Get(), prey);
	// A noise of nobody is heard as nobody.
	CallSentry(shouter, "Shout", {Obj(nullptr)});
	EXPECT_EQ(far->LastHeard.Get(), nullptr);

	CallSentry(far, "Stabbed", {Obj(nullptr)});
	EXPECT_EQ(far->target.Get(), nullptr);
	EXPECT_FALSE(far->flags4 & MF4_INCOMBAT);
	CallSentry(far, "Stabbed", {Obj(prey)});
	EXPECT_EQ(far->target.Get(), prey);
	EXPECT_TRUE(far->flags4 & MF4_INCOMBAT);
}

TEST_F(AlertRangeScriptTest, AScriptAsksTheRangeTests)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *sentry = Sentry(Grid->CenterX(1) - 60, Grid->CenterY(0));
	AActor *prey = Sentry(sentry->pos.X + 50, sentry->pos.Y);
	sentry->target = prey;
	// Melee reach is 44 + 16; without a melee state any missile chance fires.
	EXPECT_EQ(CallSentry(sentry, "Ranges"), 1 | 4);
	prey->SetOrigin(sentry->pos.X + 100, sentry->pos.Y, 0, false);
	EXPECT_EQ(CallSentry(sentry, "Ranges"), 2 | 4);
	// A friend in the way holds a friendly shooter's missile.
	sentry->flags |= MF_FRIENDLY;
	Sentry(sentry->pos.X + 50, sentry->pos.Y)->flags |= MF_FRIENDLY;
	EXPECT_EQ(CallSentry(sentry, "Ranges"), 2 | 8);

	// A dead target is still a target for the geometry; no target, or the
	// sentry itself, is none.
	sentry->flags &= ~MF_FRIENDLY;
	prey->health = 0;
	EXPECT_EQ(CallSentry(sentry, "Ranges") & 2, 2);
	sentry->target = nullptr;
	EXPECT_EQ(CallSentry(sentry, "Ranges"), 0);
	sentry->target = sentry;
	EXPECT_EQ(CallSentry(sentry, "Ranges"), 0);
}

} // namespace
