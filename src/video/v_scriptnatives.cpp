// The "_Screen" natives: scripts draw on the screen through them.

#include "scripting/vm/vm.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

// A texture id from a script: ids beyond the registry, negative ones
// included, give none.
FTexture *ScriptTexture(int id, bool animate)
{
	// Negative ids become large unsigned values, so this one comparison rejects them too.
	if (unsigned(id) >= unsigned(TexMan.NumTextures()))
		return nullptr;
	const FTextureID texid(id);
	return animate ? TexMan(texid) : TexMan[texid];
}

int Screen_GetWidth(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// Each native returns how many values it wrote; a caller that takes none gets 0.
	if (numrets < 1)
		return 0;
	rets[0].SetInt(screen->GetWidth());
	return 1;
}

int Screen_GetHeight(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(screen->GetHeight());
	return 1;
}

int Screen_PaletteColor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const int index = VMReadInt(params, defaults, numparams, 0);
	if (numrets < 1)
		return 0;
	// An index outside 0 to 255 gives MakePalEntry(0); the result is packed as alpha << 24 | red
	// << 16 | green << 8 | blue.
	const PalEntry color = index >= 0 && index <= 255 ? GPalette.Colors[index] : MakePalEntry(0);
	rets[0].SetInt(int(uint32_t(color.a) << 24 | color.r << 16 | color.g << 8 | color.b));
	return 1;
}

int Screen_Clear(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Script arguments 0 to 3 are the rectangle; argument 5 goes to Clear's fifth parameter and
	// argument 4, as uint32_t, to its sixth.
	screen->Clear(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1),
	    VMReadInt(params, defaults, numparams, 2), VMReadInt(params, defaults, numparams, 3),
	    VMReadInt(params, defaults, numparams, 5), uint32_t(VMReadInt(params, defaults, numparams, 4)));
	return 0;
}

int Screen_Dim(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Argument 0 is the colour and argument 1 the amount; arguments 2 to 5 are the rectangle.
	screen->Dim(MakePalEntry(uint32_t(VMReadInt(params, defaults, numparams, 0))),
	    float(VMReadFloat(params, defaults, numparams, 1)), VMReadInt(params, defaults, numparams, 2),
	    VMReadInt(params, defaults, numparams, 3), VMReadInt(params, defaults, numparams, 4),
	    VMReadInt(params, defaults, numparams, 5));
	return 0;
}

int Screen_DrawTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FTexture *tex = ScriptTexture(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1));
	const double x = VMReadFloat(params, defaults, numparams, 2);
	const double y = VMReadFloat(params, defaults, numparams, 3);
	// Every argument after the fourth is passed on as a draw tag; with fewer than four arguments
	// the count is clamped to 0.
	VMVa_List tags{params + 4, 0, numparams - 4};
	if (tags.numargs < 0)
		tags.numargs = 0;
	// The texture is null when the id is out of range, and it is passed on as it is.
	screen->DrawTexture(tex, x, y, tags);
	return 0;
}

int Screen_DrawHUDTexture(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// Always takes the animated texture and draws with DTA_HUDRules 0.
	FTexture *tex = ScriptTexture(VMReadInt(params, defaults, numparams, 0), true);
	screen->DrawTexture(tex, VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    {{DTA_HUDRules, 0}});
	return 0;
}

// Defines, for each name, the VM function pointer and a descriptor tying the class "_Screen", the
// name and Screen_name together.
#define SCREEN_NATIVE(name) \
	VMNativeFunction *Screen_##name##_VMPtr; \
	const AFuncDesc Screen_##name##_Desc = {"_Screen", #name, Screen_##name, &Screen_##name##_VMPtr};

SCREEN_NATIVE(GetWidth)
SCREEN_NATIVE(GetHeight)
SCREEN_NATIVE(PaletteColor)
SCREEN_NATIVE(Clear)
SCREEN_NATIVE(Dim)
SCREEN_NATIVE(DrawTexture)
SCREEN_NATIVE(DrawHUDTexture)

} // namespace

// Registers the descriptors, one for each native defined above.
AREG_RECORD(Screen_GetWidth_Desc);
AREG_RECORD(Screen_GetHeight_Desc);
AREG_RECORD(Screen_PaletteColor_Desc);
AREG_RECORD(Screen_Clear_Desc);
AREG_RECORD(Screen_Dim_Desc);
AREG_RECORD(Screen_DrawTexture_Desc);
AREG_RECORD(Screen_DrawHUDTexture_Desc);
