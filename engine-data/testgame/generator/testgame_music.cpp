// The music MAP01 names. The program's tests warp to MAP01 all the time and
// some listen to it for silence, so its music is data no music reader takes:
// choosing it is seen (the name is the current music), and nothing sounds.

#include <string>

#include "generator/testgame.h"

void AddMusicLumps(WadBuilder &wad)
{
	std::string text = "The test game's first room is quiet.\n";
	text.resize(100, '.');
	wad.Lump("TGTUNE", TextBytes(text));
}
