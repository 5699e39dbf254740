// Texture drawing of the canvas: the columns of a placed and clipped texture
// go through the software renderer's column drawers and their patch styles,
// as sprites do, so the 2D drawing stands with the drawers it runs on.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/i_error.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_things.h"
#include "textures/textures.h"
#include "video/mediaimports.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

using swrenderer::identitymap;
using swrenderer::R_FinishSetPatchStyle;
using swrenderer::R_SetPatchStyle;
using swrenderer::rt_draw4cols;
using swrenderer::rt_initcols;
using swrenderer::drawerargs::dc_colormap;
using swrenderer::drawerargs::dc_destorg;
using swrenderer::drawerargs::dc_iscale;
using swrenderer::drawerargs::dc_pitch;
using swrenderer::drawerargs::dc_texturemid;
using swrenderer::drawerargs::dc_x;

namespace
{

// Placements of any size convert to ints without overflow: far positions
// only ever reach the clipping.
int ClampToInt(double value)
{
	if (!(value > INT_MIN))
		return INT_MIN;
	if (value >= double(INT_MAX))
		return INT_MAX;
	return int(value);
}

// A 16.16 value that wraps in 32 bits, as fixed-point steps do.
uint32_t ToFixedWrapped(double value)
{
	const double scaled = std::clamp(value * 65536, -0x1p62, 0x1p62);
	return uint32_t(int64_t(scaled));
}

uint32_t ToFixedRounded(double value)
{
	return ToFixedWrapped(value + (value < 0 ? -0.5 : 0.5) / 65536);
}

// The column clip arrays of texture drawing. A fill is keyed on the value
// and the screen width, so a wider screen never meets stale entries.
struct FClipArray
{
	int16_t Rows[MAXWIDTH];
	int Value = -1;
	int Width = 0;

	int16_t *Fill(int value, int width)
	{
		width = std::clamp(width, 0, MAXWIDTH);
		if (value != Value || width != Width)
		{
			std::fill_n(Rows, width, int16_t(value));
			Value = value;
			Width = width;
		}
		return Rows;
	}
};

FClipArray BottomClip;
FClipArray TopClip;

} // namespace

void DCanvas::DrawTextureParms(FTexture *img, DrawParms &parms)
{
	// Without a display there are no pixels to draw on yet.
	if (screen == nullptr)
		return;

	uint8_t *colormap = parms.Remap != nullptr ? parms.Remap->Remap : identitymap;
	if (MakePalEntry(parms.ColorOverlay).a != 0)
	{
		const uint8_t inverted = parms.Style.Flags & 0x30;
		if (inverted == 0x10 || inverted == 0x20)
			parms.ColorOverlay = (parms.ColorOverlay & 0xFF000000) | (~parms.ColorOverlay & 0x00FFFFFF);
		FDynamicColormap *lights = GetSpecialLights(MakePalEntry(0xFFFFFFFF), MakePalEntry(parms.ColorOverlay), 0);
		// An opaque overlay would ask for row 32 of the 32 rows.
		const int row = std::min(int(MakePalEntry(parms.ColorOverlay).a) * 32 / 255, 31);
		colormap = lights != nullptr && lights->LightMaps != nullptr ? lights->LightMaps + 256 * row : identitymap;
	}
	dc_colormap = colormap;
	fixedcolormap = colormap;

	const int mode = R_SetPatchStyle(parms.Style, parms.Alpha, 0, uint32_t(parms.FillColor));

	uint8_t *destorgsave = dc_destorg;
	dc_destorg = screen->GetBuffer();
	if (dc_destorg == nullptr)
	{
		I_FatalError("Attempt to write to buffer of hardware canvas");
		return;
	}
	dc_pitch = screen->GetPitch();
	swrenderer::R_SetupRowLookup(dc_pitch);

	if (mode != 0)
	{
		double x0 = parms.PosX - parms.OffsetLeft * parms.DestWidth / parms.TexWidth;
		const double centeryback = CenterY;
		CenterY = 0;
		sprtopscreen = std::trunc(
		    std::clamp(parms.PosY - parms.OffsetTop * parms.DestHeight / parms.TexHeight, -0x1p40, 0x1p40));
		sprflipvert = false;
		spryscale = parms.DestHeight / img->Height;
		dc_iscale = int32_t(ToFixedRounded(std::min(1 / spryscale, double(INT16_MAX))));
		// The 16.16 position wraps as fixed point does; kept exact in texture
		// rows.
		dc_texturemid = int32_t(uint32_t(int64_t(-1 - sprtopscreen)) * uint32_t(dc_iscale)) / 65536.;

		double x2 = x0 + parms.DestWidth;
		double xiscale = img->Width / parms.DestWidth;

		mfloorclip = BottomClip.Fill(parms.ClipBottom, screen->GetWidth());
		mceilingclip = parms.ClipTop == 0 ? zeroarray : TopClip.Fill(parms.ClipTop, screen->GetWidth());

		uint32_t frac = 0;
		if (parms.FlipX)
		{
			xiscale = -xiscale;
			frac = uint32_t(img->Width) * 65536 - 1;
		}
		if (parms.WindowLeft > 0 || parms.WindowRight < parms.TexWidth)
		{
			const double right = std::min(parms.WindowRight, parms.TexWidth);
			x0 += parms.WindowLeft * parms.DestWidth / parms.TexWidth;
			frac += ToFixedRounded(parms.WindowLeft);
			x2 -= (parms.TexWidth - right) * parms.DestWidth / parms.TexWidth;
		}
		if (x0 < parms.ClipLeft)
		{
			frac += ToFixedWrapped((parms.ClipLeft - x0) * xiscale);
			x0 = parms.ClipLeft;
		}
		x2 = std::min(x2, double(parms.ClipRight));

		dc_x = ClampToInt(x0);
		const int x2_i = ClampToInt(x2);
		const uint32_t step = ToFixedWrapped(xiscale);
		const bool unmasked = parms.Masked == 0;

		auto single = [&] {
			R_DrawMaskedColumn(img, int(frac), false, unmasked);
			dc_x++;
			frac += step;
		};
		if (parms.DestHeight < 32 || parms.ClipBottom - parms.ClipTop < 32 || mode == 1)
		{
			while (dc_x < x2_i)
				single();
		}
		else
		{
			while ((dc_x & 3) != 0 && dc_x < x2_i)
				single();
			const int x2_4 = x2_i & ~3;
			while (dc_x < x2_4)
			{
				rt_initcols(nullptr);
				for (int i = 0; i < 4; i++)
				{
					R_DrawMaskedColumn(img, int(frac), true, unmasked);
					dc_x++;
					frac += step;
				}
				rt_draw4cols(dc_x - 4);
			}
			while (dc_x < x2_i)
				single();
		}
		CenterY = centeryback;
	}
	R_FinishSetPatchStyle();
	dc_destorg = destorgsave;

	// Long 2D drawing must not stall a network game.
	MediaImports.NetUpdate();
}
