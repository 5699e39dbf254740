#include "swrenderer/scene/r_things.h"

#include <algorithm>
#include <cmath>

#include "core/calltrace.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_particle.h"
#include "textures/textures.h"

using swrenderer::colfunc;
using swrenderer::hcolfunc_pre;
using swrenderer::ylookup;
using namespace swrenderer::drawerargs;

double sprtopscreen;
double spryscale;
bool sprflipvert;
const int16_t *mfloorclip;
const int16_t *mceilingclip;
CVAR(Bool, r_fullbrightignoresectorcolor, true, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// Positions far beyond any screen still convert without overflow.
constexpr double FarRow = 1e9;

int ClampRow(double row)
{
	return int(std::clamp(row, -FarRow, FarRow));
}

} // namespace

void R_DrawMaskedColumn(FTexture *tex, uint32_t col, bool useRt, bool unmasked)
{
	const FTexture::Span *spans;
	const uint8_t *pixels = tex->GetColumn(col >> 16, &spans);
	const FTexture::Span whole[2] = {{0, tex->Height}, {0, 0}};
	if (unmasked)
		spans = whole;
	if (pixels == nullptr || spans == nullptr || tex->Height == 0)
		return;

	const int top = mceilingclip[dc_x];
	const int bottom = mfloorclip[dc_x];
	for (; spans->Length != 0; spans++)
	{
		const double topscreen = sprtopscreen + spryscale * spans->Top;
		const double bottomscreen = topscreen + spryscale * spans->Length;
		dc_yl = std::max(ClampRow(std::ceil(topscreen)), top);
		dc_yh = std::min(ClampRow(std::ceil(bottomscreen)) - 1, bottom - 1);
		if (dc_yl > dc_yh)
			continue;
		dc_count = dc_yh - dc_yl + 1;
		// 16.16 arithmetic wraps like the fixed-point hardware it models.
		const uint32_t texturemid = uint32_t(int64_t(std::clamp(dc_texturemid * 65536, -0x1p62, 0x1p62)));
		dc_texturefrac = int(texturemid + uint32_t(int64_t(dc_yl + 1 - CenterY)) * uint32_t(dc_iscale));
		dc_source = pixels;
		dc_dest = ylookup[dc_yl] + dc_x + dc_destorg;
		if (useRt)
			hcolfunc_pre();
		else
			colfunc();
	}
}

// Until particles are projected there is no particle record to draw: the
// drawer only flushes the queue, as it must before touching pixels itself.
void R_DrawParticle_C(vissprite_t *)
{
	DrawerCommandQueue::WaitForWorkers();
}

// Until things are projected a pass collects none and the masked pass has
// nothing to draw; each step only notes its call.
void R_ClearSprites()
{
	CallTrace.Note("R_ClearSprites");
}

void R_DeinitSprites()
{
	CallTrace.Note("R_DeinitSprites");
}

void R_DrawMasked()
{
	CallTrace.Note("R_DrawMasked");
}

void R_DrawRemainingPlayerSprites()
{
	CallTrace.Note("R_DrawRemainingPlayerSprites");
}
