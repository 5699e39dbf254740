/*
 * Reads crusher arguments that can defer to the game: set values decide, and any other value
 * follows whether the Orsek game is running.
 */
#include "mapspecials/p_specialargs.h"

#include "video/gi.h"

namespace
{

bool SpecialArgsOrsekGame()
{
	return (gameinfo.gametype & GAME_Orsek) != 0;
}

} // namespace

int SpecialCrushMode(int arg)
{
	// For example, an argument of 3 gives mode 2, while 0 or 4 falls through to the game's own
	// mode.
	if (arg >= 1 && arg <= 3)
		return arg - 1;
	return SpecialArgsOrsekGame() ? 1 : 0;
}

bool SpecialThreeWay(int arg)
{
	if (arg == 1)
		return false;
	if (arg == 2)
		return true;
	return SpecialArgsOrsekGame();
}
