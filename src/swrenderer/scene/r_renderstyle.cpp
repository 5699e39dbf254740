#include "swrenderer/scene/r_renderstyle.h"

const FRenderStyle LegacyRenderStyles[STYLE_Count] = {
	{{FRenderStyle::BLEND_None, FACTOR_Zero, FACTOR_Zero, 0}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_Alpha1}},
	{{FRenderStyle::BLEND_Fuzz, FACTOR_Src, FACTOR_InvSrc, 0}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_SoulTransAlpha}},
	{{FRenderStyle::BLEND_FuzzOrAdd, FACTOR_Src, FACTOR_InvSrc, 0}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_FixedColor | STYLEF_Alpha1}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, 0}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_One, 0}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_FixedColor | STYLEF_Shaded}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_InvSrc, STYLEF_FixedColor}},
	{{FRenderStyle::BLEND_Shadow, FACTOR_Zero, FACTOR_Zero, 0}},
	{{FRenderStyle::BLEND_RevSub, FACTOR_Src, FACTOR_One, 0}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_One, STYLEF_FixedColor}},
	{{FRenderStyle::BLEND_Add, FACTOR_Src, FACTOR_One, STYLEF_FixedColor | STYLEF_Shaded}},
};

// Only the additive operations can draw nothing at all: with a zero source
// factor, or with the alpha as source factor and no alpha. The others always
// change the screen.
bool FRenderStyle::IsVisible(double alpha) const
{
	if (BlendOp == BLEND_None)
		return false;
	if (BlendOp == BLEND_Add || BlendOp == BLEND_RevSub)
	{
		if (Flags & STYLEF_Alpha1)
			alpha = 1.;
		if (SrcAlpha == FACTOR_Zero)
			return false;
		if (SrcAlpha == FACTOR_Src && alpha <= 0)
			return false;
	}
	return true;
}
