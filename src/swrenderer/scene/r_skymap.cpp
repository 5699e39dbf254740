#include "swrenderer/scene/r_skymap.h"

#include <algorithm>
#include <cmath>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_font.h"

double skytexturemid;
double skyscale;
float skyiscale;
bool skystretch;
int sky1cyl;
int sky2cyl;
double sky1pos;
double sky2pos;

CUSTOM_CVAR(Int, r_skymode, 2, CVF_ARCHIVE)
{
	R_InitSkyMap();
}

CUSTOM_CVAR(Int, testskyoffset, 0, 0)
{
	R_InitSkyMap();
}

namespace
{

// The sky stretched for free look is drawn as if it were this many world
// units high.
constexpr double SkyStretchHeight = 228;

FTextureID SkyOrPlaceholder(FTextureID id)
{
	return id.isNull() ? TexMan.CheckForTexture("-noflat-", TEXUSE_Any, TEXLOOKUP_TryAny) : id;
}

FTexture *SkyTexture(FTextureID id)
{
	return TexMan[TexMan.PalCheck(id)];
}

} // namespace

void R_InitSkyMap()
{
	sky1texture = SkyOrPlaceholder(sky1texture);
	sky2texture = SkyOrPlaceholder(sky2texture);

	FTexture *skytex1 = SkyTexture(sky1texture);
	FTexture *skytex2 = SkyTexture(sky2texture);
	if (skytex1 == nullptr)
		return;
	// A second sky that names no texture (a failed lookup or a stale id
	// from a savegame) is drawn with the first one instead of being read.
	if (skytex2 == nullptr)
	{
		sky2texture = sky1texture;
		skytex2 = skytex1;
	}

	if ((level.flags & LEVEL_DOUBLESKY) && skytex1->Height != skytex2->Height)
	{
		Printf("%c+Both sky textures must be the same height.%c-\n", TEXTCOLOR_ESCAPE, TEXTCOLOR_ESCAPE);
		sky2texture = sky1texture;
	}

	const int t = int(2 * skytex1->Height / skytex1->ScaleY);
	const int skyheight = (t >> 1) + (t & 1);
	skystretch = false;
	skytexturemid = 0;
	if (skyheight >= 128 && skyheight < 200)
	{
		skytexturemid = -28;
		if (r_skymode == 1 && level.IsFreelookAllowed())
			skystretch = !(level.flags & LEVEL_FORCENOSKYSTRETCH);
	}
	else if (skyheight > 200)
	{
		skytexturemid = skytex1->ScaleY * (200 - skyheight);
		if (r_skymode == 2 && !(level.flags & LEVEL_FORCENOSKYSTRETCH))
			skytexturemid += skytex1->SkyOffset + testskyoffset;
	}

	if (viewwidth != 0 && viewheight != 0)
	{
		skyiscale = float((200. / freelookviewheight) * (FieldOfView.Degrees / 90.));
		skyscale = freelookviewheight * 0.005 * (90. / FieldOfView.Degrees);
	}
	if (skystretch)
	{
		skyscale = skyscale * SkyStretchHeight / skyheight;
		skyiscale = float(skyheight * skyiscale * float(1 / SkyStretchHeight));
		skytexturemid = skyheight * skytexturemid / SkyStretchHeight;
	}

	// The second layer's turn follows its vertical scale, as it always has.
	sky1cyl = std::max(int(skytex1->ScaleX * 1024), int(skytex1->Width));
	sky2cyl = std::max(int(skytex2->ScaleY * 1024), int(skytex2->Width));
}

void R_UpdateSky(uint32_t mstime)
{
	// Extended precision keeps the product exact for the whole range of the
	// millisecond clock before it is stored.
	const long double ms = mstime;
	sky1pos = double(ms * 65536.0L * (long double)level.Sky1Speed);
	sky2pos = double(ms * 65536.0L * (long double)level.Sky2Speed);
}
