#pragma once
// Render styles: how a picture is combined with the screen.

#include <cstdint>

enum ERenderFactor : uint8_t
{
	FACTOR_Zero = 0,
	FACTOR_One = 1,
	FACTOR_Src = 2,
	FACTOR_InvSrc = 3,
};

enum ERenderFlags : uint8_t
{
	STYLEF_SoulTransAlpha = 0x01,
	STYLEF_Alpha1 = 0x02,
	STYLEF_Shaded = 0x04,
	STYLEF_FixedColor = 0x08,
	STYLEF_InvertFill = 0x10,
};

enum ERenderStyle
{
	STYLE_None,
	STYLE_Normal,
	STYLE_Fuzzy,
	STYLE_SoulTrans,
	STYLE_OptFuzzy,
	STYLE_Stencil,
	STYLE_Translucent,
	STYLE_Add,
	STYLE_Shaded,
	STYLE_TranslucentStencil,
	STYLE_Shadow,
	STYLE_Subtract,
	STYLE_AddStencil,
	STYLE_AddShaded,
	STYLE_Count
};

// Four bytes, also compared as one 32-bit value with BlendOp in the lowest
// byte.
union FRenderStyle
{
	// Inside the style: the texture library's blend operations share the
	// prefix.
	enum ERenderBlendOp : uint8_t
	{
		BLEND_None = 0,
		BLEND_Add = 1,
		BLEND_Sub = 2,
		BLEND_RevSub = 3,
		BLEND_Fuzz = 4,
		BLEND_FuzzOrAdd = 5,
		BLEND_FuzzOrSub = 6,
		BLEND_FuzzOrRevSub = 7,
		BLEND_Shadow = 8,
	};

	struct
	{
		uint8_t BlendOp;
		uint8_t SrcAlpha;
		uint8_t DestAlpha;
		uint8_t Flags;
	};
	uint32_t AsDWORD;

	bool operator==(const FRenderStyle &other) const { return AsDWORD == other.AsDWORD; }
	bool operator!=(const FRenderStyle &other) const { return AsDWORD != other.AsDWORD; }

	// Whether anything shows of a picture drawn in this style at the alpha.
	bool IsVisible(double alpha) const;
};

extern const FRenderStyle LegacyRenderStyles[STYLE_Count];
