#pragma once
// Render styles: how a picture is combined with the screen.

#include <cstdint>

class FSerializer;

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
	// The source colours are inverted (a fill colour's components become
	// 255 - c; pictures blend through the inverted-colour table).
	STYLEF_InvertFill = 0x10,
	// An overlay colour is inverted before it is applied; no legacy style
	// sets it and the column drawer selection ignores it.
	STYLEF_InvertOverlay = 0x20,
	// The sprite fades to black with distance; no style of this engine sets
	// it, a free bit of the flag byte.
	STYLEF_FadeToBlack = 0x40,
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
	uint32_t PackedValue;

	FRenderStyle() = default;
	constexpr FRenderStyle(uint8_t blendOp, uint8_t srcAlpha, uint8_t destAlpha, uint8_t flags)
	    : BlendOp(blendOp), SrcAlpha(srcAlpha), DestAlpha(destAlpha), Flags(flags)
	{
	}
	// The entry of LegacyRenderStyles for a legacy style number.
	FRenderStyle(ERenderStyle legacy);

	bool operator==(const FRenderStyle &other) const { return PackedValue == other.PackedValue; }
	bool operator!=(const FRenderStyle &other) const { return PackedValue != other.PackedValue; }

	// Whether drawing in this style at the alpha can change the screen.
	bool IsVisible(double alpha) const;
	// Turns the fuzz-or operations into fuzz, shadow or a blend by the
	// settings r_drawtrans and r_drawfuzz.
	void CheckFuzz();
};

static_assert(sizeof(FRenderStyle) == 4);

// The weight of a factor at an alpha: 1, alpha, 1 - alpha, or 0.
double GetAlpha(int type, double alpha);

// Saved as an array of the four bytes in field order; left out when equal to
// the default.
FSerializer &Serialize(FSerializer &arc, const char *key, FRenderStyle &style, FRenderStyle *def);

extern const FRenderStyle LegacyRenderStyles[STYLE_Count];

// The text forms the program prints for legacy numbers 0 (STYLE_None) to 7
// (STYLE_Add), then a null entry that ends the list for name matching.
extern const char *const LegacyRenderStyleNames[STYLE_Shaded + 1];
// The text form of a legacy number, or null for one without (8 and above,
// negative numbers).
const char *GetLegacyRenderStyleName(int legacy);
