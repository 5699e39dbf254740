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
