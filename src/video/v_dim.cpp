// The full-screen dim behind menus and the console.

#include <algorithm>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "video/gi.h"
#include "video/v_colormaps.h"
#include "video/v_screenblend.h"
#include "video/v_video.h"

EXTERN_CVAR(Float, dimamount)
EXTERN_CVAR(Color, dimcolor)

void DCanvas::Dim(PalEntry color)
{
	PalEntry dimmer;
	float amount;
	if (dimamount >= 0)
	{
		dimmer = MakePalEntry(uint32_t(*dimcolor));
		amount = dimamount;
	}
	else
	{
		dimmer = gameinfo.dimcolor;
		amount = gameinfo.dimamount;
	}
	// The title pages of this game are too bright for the plain amount.
	if (gameinfo.gametype == GAME_Orsek && gamestate == DemoScreen)
		amount = std::min(amount * 2, 1.f);

	if (color.a != 0)
	{
		float dim[4] = {color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f};
		V_AddBlend(dimmer.r / 255.f, dimmer.g / 255.f, dimmer.b / 255.f, amount, dim);
		dimmer = PalEntry{uint8_t(dim[2] * 255), uint8_t(dim[1] * 255), uint8_t(dim[0] * 255), 0};
		amount = dim[3];
	}
	Dim(dimmer, amount, 0, 0, Width, Height);
}
