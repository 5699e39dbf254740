#include "screens/am_shapes.h"

#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"

TArray<mline_t> MapArrow;
TArray<mline_t> CheatMapArrow;
TArray<mline_t> EasyKey;
TArray<mline_t> CheatKey;

namespace
{

// Shape lumps are written in grid steps; a step is 18 map units, so a shape
// two steps long is about as long as a player is wide.
constexpr double ShapeScale = 18;

mpoint_t ReadPoint(FScanner &sc)
{
	sc.MustGetToken('(');
	sc.MustGetFloat();
	const double x = sc.FloatValue * ShapeScale;
	sc.MustGetToken(',');
	sc.MustGetFloat();
	const double y = sc.FloatValue * ShapeScale;
	sc.MustGetToken(')');
	return {x, y};
}

} // namespace

void AM_ParseArrow(TArray<mline_t> &arrow, const char *name)
{
	const int lump = Wads.CheckNumForFullName(name, true);
	if (lump < 0)
		return;
	FScanner sc(lump);
	sc.SetCMode(true);
	while (sc.GetToken())
	{
		sc.UnGet();
		mline_t line;
		line.a = ReadPoint(sc);
		sc.MustGetToken(',');
		line.b = ReadPoint(sc);
		arrow.Push(line);
	}
}

void AM_LoadShapes()
{
	MapArrow.Clear();
	CheatMapArrow.Clear();
	EasyKey.Clear();
	CheatKey.Clear();
	if (gameinfo.maparrow.IsNotEmpty())
		AM_ParseArrow(MapArrow, gameinfo.maparrow.GetChars());
	if (gameinfo.cheatmaparrow.IsNotEmpty())
		AM_ParseArrow(CheatMapArrow, gameinfo.cheatmaparrow.GetChars());
	AM_ParseArrow(CheatKey, gameinfo.cheatKey.GetChars());
	AM_ParseArrow(EasyKey, gameinfo.easyKey.GetChars());
}
