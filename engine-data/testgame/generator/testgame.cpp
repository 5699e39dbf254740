/*
 * Assembles the test game as an IWAD: the marker lump, then each lump group's builder in this
 * fixed order, returned as bytes.
 */
#include "generator/testgame.h"

Bytes BuildTestGame()
{
	WadBuilder wad;
	wad.Iwad();
	wad.Lump(TESTGAME_MARKER, TextBytes("thyrrel test game\n"));
	AddPaletteLumps(wad);
	AddDefinitionLumps(wad);
	AddGraphicsLumps(wad);
	AddFightTextures(wad);
	AddFightLumps(wad);
	AddMapLumps(wad);
	AddMachineryLumps(wad);
	AddScriptLumps(wad);
	AddSoundLumps(wad);
	AddMusicLumps(wad);
	AddPageLumps(wad);
	AddFlowLumps(wad);
	return wad.Build();
}
