// How an actor looks: translucency, render style, fades, sprite frame and
// visible angles; and the conversions the DECORATE compiler calls by name.

#include <algorithm>

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "combat/a_flashfader.h"
#include "mapspecials/p_things.h"
#include "playsim/actor.h"

namespace
{

// Flags of the fades.
enum
{
	FTF_REMOVE = 0x1,
	FTF_CLAMP = 0x2,
};

// A fade uses the alpha, whatever the style said before.
void BeginFade(AActor *self)
{
	self->RenderStyle.Flags &= ~STYLEF_Alpha1;
}

double FadeStep(double step)
{
	return step == 0 ? 0.1 : step;
}

// Flags of A_CopySpriteFrame and A_SetVisibleRotation: which fields stay.
enum
{
	CPSF_NOSPRITE = 0x1,
	CPSF_NOFRAME = 0x2,
	VRF_NOANGLESTART = 0x1,
	VRF_NOANGLEEND = 0x2,
	VRF_NOPITCHSTART = 0x4,
	VRF_NOPITCHEND = 0x8,
};

} // namespace

#define LOOKS_NATIVE(name) \
	int AActor_##name(VMValue *params, [[maybe_unused]] TArray<VMValue> &defaults, [[maybe_unused]] int numparams, \
	    [[maybe_unused]] VMReturn *rets, [[maybe_unused]] int numrets)

// __decorate_internal_int__(int) → int, _bool__(int) → bool, _float__(double) → double
LOOKS_NATIVE(__decorate_internal_int__)
{
	return ActionReturnInt(rets, numrets, METHOD_ARGS.Int(0));
}
LOOKS_NATIVE(__decorate_internal_bool__)
{
	return ActionReturnBool(rets, numrets, METHOD_ARGS.Int(0) != 0);
}
LOOKS_NATIVE(__decorate_internal_float__)
{
	return ActionReturnFloat(rets, numrets, METHOD_ARGS.Float(0));
}

// A_SetTranslucent(double alpha, int mode)
LOOKS_NATIVE(A_SetTranslucent)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int mode = args.Int(1);
	self->Alpha = std::clamp(args.Float(0), 0., 1.);
	const ERenderStyle style = mode == 0 ? STYLE_Translucent : mode == 2 ? STYLE_Fuzzy : STYLE_Add;
	self->RenderStyle = LegacyRenderStyles[style];
	return 0;
}

// A_SetRenderStyle(double alpha, int style)
LOOKS_NATIVE(A_SetRenderStyle)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const unsigned style = unsigned(args.Int(1));
	self->Alpha = std::clamp(args.Float(0), 0., 1.);
	self->RenderStyle = LegacyRenderStyles[style < STYLE_Count ? style : unsigned(STYLE_None)];
	return 0;
}

// GetRenderStyle() → int
LOOKS_NATIVE(GetRenderStyle)
{
	const AActor *self = ActionSelf(params);
	const FRenderStyle *end = LegacyRenderStyles + STYLE_Count;
	const FRenderStyle *found = std::find(LegacyRenderStyles, end, self->RenderStyle);
	return ActionReturnInt(rets, numrets, found == end ? -1 : int(found - LegacyRenderStyles));
}

// A_FadeIn(double reduce, int flags)
LOOKS_NATIVE(A_FadeIn)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(1);
	BeginFade(self);
	self->Alpha += FadeStep(args.Float(0));
	if (self->Alpha >= 1)
	{
		if (flags & FTF_CLAMP)
			self->Alpha = 1;
		if (flags & FTF_REMOVE)
			P_RemoveThing(self);
	}
	return 0;
}

// A_FadeOut(double reduce, int flags)
LOOKS_NATIVE(A_FadeOut)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(1);
	BeginFade(self);
	self->Alpha -= FadeStep(args.Float(0));
	if (self->Alpha <= 0)
	{
		if (flags & FTF_CLAMP)
			self->Alpha = 0;
		if (flags & FTF_REMOVE)
			P_RemoveThing(self);
	}
	return 0;
}

// A_FadeTo(double target, double amount, int flags)
LOOKS_NATIVE(A_FadeTo)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const double target = args.Float(0);
	const double step = FadeStep(args.Float(1));
	const int flags = args.Int(2);
	BeginFade(self);
	if (self->Alpha > target)
		self->Alpha = std::max(target, self->Alpha - step);
	else
		self->Alpha = std::min(target, self->Alpha + step);
	if (flags & FTF_CLAMP)
		self->Alpha = std::clamp(self->Alpha, 0., 1.);
	if ((flags & FTF_REMOVE) && self->Alpha == target)
		P_RemoveThing(self);
	return 0;
}

// A_CopySpriteFrame(int from, int to, int flags) → bool
LOOKS_NATIVE(A_CopySpriteFrame)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	AActor *from = COPY_AAPTR(self, args.Int(0));
	AActor *to = COPY_AAPTR(self, args.Int(1));
	const int flags = args.Int(2);
	if (from == nullptr || to == nullptr || from == to || (flags & 3) == 3)
		return ActionReturnBool(rets, numrets, false);
	if (!(flags & CPSF_NOSPRITE))
		to->sprite = from->sprite;
	if (!(flags & CPSF_NOFRAME))
		to->frame = from->frame;
	return ActionReturnBool(rets, numrets, true);
}

// A_SetVisibleRotation(double anglestart, double angleend, double pitchstart, double pitchend,
// int flags, int ptr) → bool
LOOKS_NATIVE(A_SetVisibleRotation)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mo = COPY_AAPTR(ActionSelf(params), args.Int(5));
	if (mo == nullptr)
		return ActionReturnBool(rets, numrets, false);
	const int flags = args.Int(4);
	if (!(flags & VRF_NOANGLESTART))
		mo->VisibleStartAngle = DAngle(args.Float(0));
	if (!(flags & VRF_NOANGLEEND))
		mo->VisibleEndAngle = DAngle(args.Float(1));
	if (!(flags & VRF_NOPITCHSTART))
		mo->VisibleStartPitch = DAngle(args.Float(2));
	if (!(flags & VRF_NOPITCHEND))
		mo->VisibleEndPitch = DAngle(args.Float(3));
	return ActionReturnBool(rets, numrets, true);
}

// GetSpriteAngle(int ptr), GetSpriteRotation(int ptr) → double
LOOKS_NATIVE(GetSpriteAngle)
{
	AActor *mo = COPY_AAPTR(ActionSelf(params), METHOD_ARGS.Int(0));
	return ActionReturnFloat(rets, numrets, mo != nullptr ? mo->SpriteAngle.Degrees : 0.);
}
LOOKS_NATIVE(GetSpriteRotation)
{
	AActor *mo = COPY_AAPTR(ActionSelf(params), METHOD_ARGS.Int(0));
	return ActionReturnFloat(rets, numrets, mo != nullptr ? mo->SpriteRotation.Degrees : 0.);
}

namespace
{

// A colour of -1 (what an omitted colour reads as) is black.
uint32_t BlendColor(int color)
{
	return color == -1 ? 0 : uint32_t(color);
}

float Component(uint32_t color, int shift)
{
	return float((color >> shift) & 0xFF) / 255.f;
}

} // namespace

// A_SetBlend(color color1, double alpha, int tics, color color2): a screen
// blend for the actor's player that fades from color1 at alpha to color2
// (or color1 again) at nothing.
int AActor_A_SetBlend(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const uint32_t color1 = BlendColor(args.Int(0));
	const uint32_t color2 = BlendColor(args.Int(3));
	const uint32_t endcolor = (color2 & 0xFF000000u) != 0 ? color2 : color1;
	// Seconds in floating point: a fade shorter than 35 tics must not end
	// at once.
	const float seconds = float(args.Int(2) / 35.0);
	new DFlashFader(Component(color1, 16), Component(color1, 8), Component(color1, 0), float(args.Float(1)),
	    Component(endcolor, 16), Component(endcolor, 8), Component(endcolor, 0), 0.f, seconds, self);
	return 0;
}

// A_SetTranslation(name transname)
int AActor_A_SetTranslation(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	ActionSelf(params)->SetTranslation(args.Name(0));
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_SetBlend);
REGISTER_ACTION_NATIVE(AActor, A_SetTranslation);
REGISTER_ACTION_NATIVE(AActor, __decorate_internal_int__);
REGISTER_ACTION_NATIVE(AActor, __decorate_internal_bool__);
REGISTER_ACTION_NATIVE(AActor, __decorate_internal_float__);
REGISTER_ACTION_NATIVE(AActor, A_SetTranslucent);
REGISTER_ACTION_NATIVE(AActor, A_SetRenderStyle);
REGISTER_ACTION_NATIVE(AActor, GetRenderStyle);
REGISTER_ACTION_NATIVE(AActor, A_FadeIn);
REGISTER_ACTION_NATIVE(AActor, A_FadeOut);
REGISTER_ACTION_NATIVE(AActor, A_FadeTo);
REGISTER_ACTION_NATIVE(AActor, A_CopySpriteFrame);
REGISTER_ACTION_NATIVE(AActor, A_SetVisibleRotation);
REGISTER_ACTION_NATIVE(AActor, GetSpriteAngle);
REGISTER_ACTION_NATIVE(AActor, GetSpriteRotation);
