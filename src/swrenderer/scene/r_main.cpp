#include "swrenderer/scene/r_main.h"

int CenterY;
uint8_t *fixedcolormap;
uint8_t identitymap[256];
int16_t zeroarray[MAXWIDTH];

int dc_x;
uint8_t *dc_colormap;
int32_t dc_iscale;
int32_t dc_texturemid;
uint8_t *dc_destorg;

namespace
{

// The renderer's start-up builds it in the full engine; 2D drawing needs it
// before any renderer exists.
struct IdentityInit
{
	IdentityInit()
	{
		for (int i = 0; i < 256; i++)
			identitymap[i] = uint8_t(i);
	}
} InitIdentity;

} // namespace
