// Translucency, render styles, fades, sprite frames and visible angles.

#include <string>
#include <vector>

#include "actors/actorptrselect.h"
#include "scripting/vm/vmframe.h"
#include "combat/a_flashfader.h"
#include "gameflow/g_level.h"
#include "objects/dthinker.h"
#include "support/attack_fixture.h"
#include "support/native_records.h"

namespace
{

using AAppearanceLog = std::vector<std::string>;

// Adds two helpers for calling AActor natives by name: Call for int results and CallFloat for
// double results.
class AppearanceTest : public AttackTest
{
protected:
	// Passes the given arguments and `declared` zero cells as defaults. The result starts at -1
	// and is whatever the call leaves there.
	int Call(const char *name, AActor *self, const std::vector<VMValue> &args, int declared)
	{
		int result = -1;
		Caller.CallMethod("AActor", name, self, args, ZeroCells(declared), &result);
		return result;
	}
	// A method with a double result, all arguments given.
	double CallFloat(const char *name, AActor *self, std::vector<VMValue> args)
	{
		// Looks the native up directly rather than through Caller, and calls it through the VM
		// stack with one float return slot.
		VMNativeFunction *func = Functions.Native("AActor", name);
		EXPECT_NE(func, nullptr) << name;
		if (func == nullptr)
			return -1;
		// Self is counted as the one implicit argument, so it is inserted ahead of the given
		// arguments. The call must report exactly one return value.
		func->ImplicitArgs = 1;
		func->DefaultArgs.Resize(1);
		args.insert(args.begin(), VMValue(static_cast<DObject *>(self)));
		double value = -1;
		VMReturn ret;
		ret.FloatAt(&value);
		EXPECT_EQ(GlobalVMStack.Call(func, args.data(), int(args.size()), &ret, 1), 1);
		return value;
	}
	// Fade tests read this after the call to see whether the action removed the actor.
	static bool Gone(AActor *mo) { return (mo->ObjFlags & ObjDestroyed) != 0; }

	// Scoped native lookup that CallFloat resolves functions through.
	FScopedFunctions Functions;
};

TEST_F(AppearanceTest, ConversionsReturnTheirValue)
{
	// The int conversion passes -7 through, while the bool conversion maps any nonzero value, -7
	// included, to 1.
	EXPECT_EQ(Call("__decorate_internal_int__", Self, {VMValue(-7)}, 1), -7);
	EXPECT_EQ(Call("__decorate_internal_bool__", Self, {VMValue(-7)}, 1), 1);
	EXPECT_EQ(Call("__decorate_internal_bool__", Self, {VMValue(0)}, 1), 0);
	EXPECT_EQ(CallFloat("__decorate_internal_float__", Self, {VMValue(2.5)}), 2.5);
}

TEST_F(AppearanceTest, TranslucencyAndStylesClampAndMap)
{
	struct Case
	{
		const char *Name;
		double Alpha;
		int Mode;
		double StoredAlpha;
		int Style; // GetRenderStyle afterwards
	};
	// Each row gives the alpha and mode passed in, the alpha stored afterwards and the style read
	// back. Alpha is clamped to 0..1 (1.5 stores 1, -1 and 2 as 0 and 1), and A_SetTranslucent
	// maps mode -3 to STYLE_Add like mode 1.
	const Case cases[] = {
	    {"A_SetTranslucent", 1.5, 0, 1., STYLE_Translucent},
	    {"A_SetTranslucent", 0.25, 1, 0.25, STYLE_Add},
	    {"A_SetTranslucent", -1, 2, 0., STYLE_Fuzzy},
	    {"A_SetTranslucent", 0.5, -3, 0.5, STYLE_Add},
	    {"A_SetRenderStyle", 0.5, 13, 0.5, STYLE_AddShaded},
	    {"A_SetRenderStyle", 0.5, 20, 0.5, STYLE_None},
	    {"A_SetRenderStyle", 2, -1, 1., STYLE_None},
	    {"A_SetRenderStyle", 0.5, STYLE_Shaded, 0.5, STYLE_Shaded},
	};
	for (const Case &c : cases)
	{
		Call(c.Name, Self, {VMValue(c.Alpha), VMValue(c.Mode)}, 2);
		EXPECT_EQ(Self->Alpha, c.StoredAlpha) << c.Name << " " << c.Mode;
		EXPECT_EQ(Call("GetRenderStyle", Self, {}, 0), c.Style) << c.Name << " " << c.Mode;
	}
	// Toggling one flag bit leaves a style that GetRenderStyle reports as -1.
	Self->RenderStyle.Flags ^= 0x80;
	EXPECT_EQ(Call("GetRenderStyle", Self, {}, 0), -1);
}

TEST_F(AppearanceTest, FadesStepClampAndRemove)
{
	struct Case
	{
		const char *Name;
		double Start;
		std::vector<VMValue> Args;
		double End;
		bool Removed;
	};
	// With an amount of 0 the step is 0.1 (0.5 fades to 0.4). Flag 1 removes the actor at its
	// limit but keeps the overshoot (0.05 becomes -0.05), and flag 2 clamps to 0. A_FadeTo stops
	// at its target: 0.9 reaching 1 with flag 1 is removed.
	const Case cases[] = {
	    {"A_FadeOut", 0.5, {VMValue(0.), VMValue(0)}, 0.5 - 0.1, false},
	    {"A_FadeOut", 0.05, {VMValue(0.), VMValue(0)}, 0.05 - 0.1, false},
	    {"A_FadeOut", 0.05, {VMValue(0.1), VMValue(2)}, 0., false},
	    {"A_FadeOut", 0.05, {VMValue(0.1), VMValue(1)}, 0.05 - 0.1, true},
	    {"A_FadeIn", 0.95, {VMValue(0.), VMValue(0)}, 0.95 + 0.1, false},
	    {"A_FadeIn", 0.95, {VMValue(0.2), VMValue(3)}, 1., true},
	    {"A_FadeIn", 0.5, {VMValue(0.2), VMValue(3)}, 0.5 + 0.2, false},
	    {"A_FadeTo", 0.9, {VMValue(1.), VMValue(0.5), VMValue(1)}, 1., true},
	    {"A_FadeTo", 0.9, {VMValue(0.), VMValue(0.5), VMValue(1)}, 0.9 - 0.5, false},
	    {"A_FadeTo", 0.3, {VMValue(0.), VMValue(0.5), VMValue(1)}, 0., true},
	    {"A_FadeTo", 0.3, {VMValue(1.5), VMValue(2.), VMValue(2)}, 1., false},
	};
	for (const Case &c : cases)
	{
		// A fresh actor for each row, since some rows destroy theirs.
		AActor *mo = MakeActor(Thing, "fader");
		mo->Alpha = c.Start;
		mo->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		mo->RenderStyle.Flags |= STYLEF_Alpha1;
		Call(c.Name, mo, c.Args, 3);
		EXPECT_EQ(mo->Alpha, c.End) << c.Name << " " << c.Start;
		EXPECT_FALSE(mo->RenderStyle.Flags & STYLEF_Alpha1);
		EXPECT_EQ(Gone(mo), c.Removed) << c.Name << " " << c.Start;
	}
}

TEST_F(AppearanceTest, CopySpriteFrameNeedsTwoActorsAndSomethingToCopy)
{
	// The target's sprite and frame that the copy reads from.
	Victim->sprite = 4;
	Victim->frame = 2;
	struct Case
	{
		int From;
		int To;
		int Flags;
		bool Result;
		int Sprite;
		int Frame;
	};
	// Flag 1 skips the sprite and flag 2 the frame, so 3 copies nothing and fails. Copying an
	// actor onto itself fails, and AAPTR_TRACER selects nobody here.
	const Case cases[] = {
	    {AAPTR_TARGET, AAPTR_DEFAULT, 3, false, 0, 0},
	    {AAPTR_TARGET, AAPTR_TARGET, 0, false, 0, 0},
	    {AAPTR_TRACER, AAPTR_DEFAULT, 0, false, 0, 0},
	    {AAPTR_TARGET, AAPTR_DEFAULT, 1, true, 0, 2},
	    {AAPTR_TARGET, AAPTR_DEFAULT, 2, true, 4, 0},
	    {AAPTR_TARGET, AAPTR_DEFAULT, 0, true, 4, 2},
	};
	for (const Case &c : cases)
	{
		// Cleared before each row so only what was copied shows.
		Self->sprite = 0;
		Self->frame = 0;
		EXPECT_EQ(Call("A_CopySpriteFrame", Self, {VMValue(c.From), VMValue(c.To), VMValue(c.Flags)}, 3), c.Result);
		EXPECT_EQ(Self->sprite, c.Sprite);
		EXPECT_EQ(Self->frame, c.Frame);
	}
}

TEST_F(AppearanceTest, VisibleRotationSkipsFieldsByBit)
{
	const std::vector<VMValue> angles = {VMValue(10.), VMValue(20.), VMValue(30.), VMValue(40.)};
	// Each bit keeps one field at the -1 sentinel: 1 the start angle, 2 the end angle, 4 the start
	// pitch and 8 the end pitch. Flag 15 keeps all four.
	for (int flags : {0, 1, 2, 4, 8, 15})
	{
		Victim->VisibleStartAngle = Victim->VisibleEndAngle = DAngle(-1.);
		Victim->VisibleStartPitch = Victim->VisibleEndPitch = DAngle(-1.);
		std::vector<VMValue> args = angles;
		args.push_back(VMValue(flags));
		args.push_back(VMValue(AAPTR_TARGET));
		EXPECT_EQ(Call("A_SetVisibleRotation", Self, args, 6), 1);
		EXPECT_EQ(Victim->VisibleStartAngle.Degrees, (flags & 1) ? -1. : 10.) << flags;
		EXPECT_EQ(Victim->VisibleEndAngle.Degrees, (flags & 2) ? -1. : 20.) << flags;
		EXPECT_EQ(Victim->VisibleStartPitch.Degrees, (flags & 4) ? -1. : 30.) << flags;
		EXPECT_EQ(Victim->VisibleEndPitch.Degrees, (flags & 8) ? -1. : 40.) << flags;
	}
	std::vector<VMValue> args = angles;
	args.push_back(VMValue(0));
	args.push_back(VMValue(AAPTR_TRACER));
	// With no actor selected the action returns 0.
	EXPECT_EQ(Call("A_SetVisibleRotation", Self, args, 6), 0);
}

TEST_F(AppearanceTest, SpriteAnglesOfTheSelectedActor)
{
	Victim->SpriteAngle = DAngle(45.);
	Victim->SpriteRotation = DAngle(90.);
	EXPECT_EQ(CallFloat("GetSpriteAngle", Self, {VMValue(AAPTR_TARGET)}), 45.);
	EXPECT_EQ(CallFloat("GetSpriteRotation", Self, {VMValue(AAPTR_TARGET)}), 90.);
	// With no actor selected the angle reads 0.
	EXPECT_EQ(CallFloat("GetSpriteAngle", Self, {VMValue(AAPTR_TRACER)}), 0.);
}

TEST_F(AppearanceTest, BlendFadesOverTicsInSeconds)
{
	struct Case
	{
		int Color, Tics, Color2;
		float R1, G1, B1, R2, G2, B2;
		float Seconds;
	};
	// Rows give the colour, tics and second colour, the expected start and end RGB, and the
	// seconds from which TotalTics is expected as int(Seconds * 35).
	const Case cases[] = {
	    // 10 tics are 10/35 of a second, not 0.
	    {0xFF8000, 10, 0, 1.f, 128 / 255.f, 0.f, 1.f, 128 / 255.f, 0.f, float(10 / 35.0)},
	    // A second colour with a top byte is the end colour.
	    {0xFF8000, 70, int(0xFF0000FFu), 1.f, 128 / 255.f, 0.f, 0.f, 0.f, 1.f, 2.f},
	    // Without a top byte it is ignored.
	    {0xFF8000, 70, 0x0000FF, 1.f, 128 / 255.f, 0.f, 1.f, 128 / 255.f, 0.f, 2.f},
	    // -1 is black.
	    {-1, 35, int(0xFF0000FFu), 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f},
	};
	for (const Case &c : cases)
	{
		Call("A_SetBlend", Self, {VMValue(c.Color), VMValue(0.5), VMValue(c.Tics), VMValue(c.Color2)}, 4);
		FThinkerIterator it(RUNTIME_CLASS(DFlashFader));
		auto *fader = static_cast<DFlashFader *>(it.Next());
		ASSERT_NE(fader, nullptr) << c.Color << " " << c.Tics;
		EXPECT_EQ(it.Next(), nullptr);
		// The first blend carries the alpha 0.5 that was passed; the end blend has alpha 0.
		const float expected[2][4] = {{c.R1, c.G1, c.B1, 0.5f}, {c.R2, c.G2, c.B2, 0.f}};
		// i / 4 picks the start or end blend, and i % 4 picks the channel.
		for (int i = 0; i < 8; i++)
			EXPECT_EQ(fader->Blends[i / 4][i % 4], expected[i / 4][i % 4]) << c.Color << " " << i;
		EXPECT_EQ(fader->TotalTics, int(c.Seconds * 35)) << c.Color << " " << c.Tics;
		EXPECT_EQ(fader->StartTic, level.maptime);
		EXPECT_EQ(fader->WhoFor(), Self);
		fader->Destroy();
	}
}

TEST_F(AppearanceTest, SetTranslationByName)
{
	// A marker value that shows an unknown name leaves the translation alone.
	Self->Translation = 5;
	Call("A_SetTranslation", Self, {NameCell(FName("NoSuchTranslation"))}, 1);
	EXPECT_EQ(Self->Translation, 5u); // unknown: unchanged
	// NAME_None restores the translation of the class's default instance.
	Call("A_SetTranslation", Self, {NameCell(NAME_None)}, 1);
	EXPECT_EQ(Self->Translation, reinterpret_cast<AActor *>(Thing->DefaultInstance)->Translation);
}

} // namespace
