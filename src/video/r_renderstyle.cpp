/*
 * Describes each legacy style number as a blend operation, two alpha factors and flags, and names
 * the styles up to STYLE_Add. It decides whether a style at an alpha changes the screen, resolves
 * the fuzz-or operations through the r_drawtrans and r_drawfuzz settings, and saves a style as
 * four bytes.
 */
#include "video/r_renderstyle.h"

#include <algorithm>

#include "console/c_cvars.h"
#include "objects/serializer.h"

CVAR(Bool, r_drawtrans, true, 0)
CVAR(Int, r_drawfuzz, 1, CVF_ARCHIVE)

const FRenderStyle LegacyRenderStyles[STYLE_Count] = {
	{FRenderStyle::BLEND_None, FACTOR_Zero, FACTOR_Zero, 0},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_Alpha1},
	{FRenderStyle::BLEND_Fuzz, FACTOR_Src, FACTOR_InvSrc, 0},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_SoulTransAlpha},
	{FRenderStyle::BLEND_FuzzOrAdd, FACTOR_Src, FACTOR_InvSrc, 0},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_FixedColor | STYLEF_Alpha1},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, 0},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_One, 0},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_FixedColor | STYLEF_Shaded},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_FixedColor},
	{FRenderStyle::BLEND_Shadow, FACTOR_Zero, FACTOR_Zero, 0},
	{FRenderStyle::BLEND_RevSub, FACTOR_Src, FACTOR_One, 0},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_One, STYLEF_FixedColor},
	{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_One, STYLEF_FixedColor | STYLEF_Shaded},
};

// GetLegacyRenderStyleName gives null for STYLE_Shaded and every later number.
const char *const LegacyRenderStyleNames[STYLE_Shaded + 1] = {
	"STYLE_None", "STYLE_Normal", "STYLE_Fuzzy", "STYLE_SoulTrans", "STYLE_OptFuzzy", "STYLE_Stencil",
	"STYLE_Translucent", "STYLE_Add", nullptr,
};

const char *GetLegacyRenderStyleName(int legacy)
{
	return legacy >= STYLE_None && legacy < STYLE_Shaded ? LegacyRenderStyleNames[legacy] : nullptr;
}

FRenderStyle::FRenderStyle(ERenderStyle legacy) : FRenderStyle(LegacyRenderStyles[legacy])
{
}

// The weight a factor gives at an alpha; Zero and any other unlisted factor give 0.
double GetAlpha(int type, double alpha)
{
	switch (type)
	{
	case FACTOR_One:
		return 1;
	case FACTOR_Src:
		return alpha;
	case FACTOR_InvSrc:
		return 1 - alpha;
	default:
		return 0;
	}
}

// Only the additive operations can leave the screen as it is: with no source
// contribution and the screen kept whole. Subtraction, fuzz and shadow always
// change it.
bool FRenderStyle::IsVisible(double alpha) const
{
	if (BlendOp == BLEND_None)
		return false;
	if (BlendOp != BLEND_Add && BlendOp != BLEND_RevSub)
		return true;
	// A NaN alpha counts as 0.
	const double a = (Flags & STYLEF_Alpha1) ? 1. : alpha > 0 ? std::min(alpha, 1.) : 0.;
	// Add with Src and InvSrc at alpha 0 gives weights 0 and 1, so it is invisible; at 0.5 it
	// gives 0.5 and 0.5, so it is visible.
	return GetAlpha(SrcAlpha, a) != 0 || GetAlpha(DestAlpha, a) != 1;
}

// Leaves every other operation unchanged. With translucency on and r_drawfuzz 0, an operation
// becomes the plain one at the same distance from BLEND_Add as it is from BLEND_FuzzOrAdd, so the
// two runs must keep the same order. Otherwise it becomes fuzz, or shadow when r_drawfuzz is 2.
void FRenderStyle::CheckFuzz()
{
	if (BlendOp < BLEND_FuzzOrAdd || BlendOp > BLEND_FuzzOrRevSub)
		return;
	if (r_drawtrans && r_drawfuzz == 0)
		BlendOp = uint8_t(BlendOp - BLEND_FuzzOrAdd + BLEND_Add);
	else
		BlendOp = r_drawfuzz == 2 ? BLEND_Shadow : BLEND_Fuzz;
}

// Saved as one array of four bytes, with all-zero defaults when def is null. On reading, the style
// is rebuilt from the four bytes.
FSerializer &Serialize(FSerializer &arc, const char *key, FRenderStyle &style, FRenderStyle *def)
{
	uint8_t values[4] = {style.BlendOp, style.SrcAlpha, style.DestAlpha, style.Flags};
	uint8_t defaults[4] = {};
	if (def != nullptr)
	{
		defaults[0] = def->BlendOp;
		defaults[1] = def->SrcAlpha;
		defaults[2] = def->DestAlpha;
		defaults[3] = def->Flags;
	}
	Serialize(arc, key, values, def != nullptr ? &defaults : nullptr);
	if (arc.isReading())
		style = FRenderStyle(values[0], values[1], values[2], values[3]);
	return arc;
}
