// The status bar a new game starts with.

#include "gameflow/g_players.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "video/gi.h"

namespace
{

// The bar for a game, by the game type and the custom script; null when
// neither decides.
DBaseStatusBar *SBarNewGameForGame()
{
	DBaseStatusBar *bar = nullptr;
	PClass *yelkbar = PClass::FindClass("YelkStatusBar");
	if (yelkbar != nullptr && gameinfo.gametype == GAME_Yelk && yelkbar->InheritsFrom(RUNTIME_CLASS(DBaseStatusBar)))
		return static_cast<DBaseStatusBar *>(yelkbar->CreateNew());
	SBarInfo *custom = SBarInfoScript[0];
	if (custom != nullptr)
	{
		if (custom->GameType == GAME_Calvur)
			bar = CreateCalvurStatusBar();
		else if (custom->GameType != 0)
			bar = CreateCustomStatusBar(1);
		else
			bar = CreateCustomStatusBar(0);
	}
	if (bar == nullptr)
	{
		if (gameinfo.gametype & (GAME_Yelk | GAME_Valtrin | GAME_Orsek | GAME_Quon))
			bar = CreateCustomStatusBar(1);
		else if (gameinfo.gametype == GAME_Calvur)
			bar = CreateCalvurStatusBar();
		else
			bar = new DBaseStatusBar(0, 320, 200);
	}
	return bar;
}

} // namespace

void ST_CreateStatusBar(bool bTitleLevel)
{
	ST_Clear();
	DBaseStatusBar *bar = bTitleLevel ? new DBaseStatusBar(0, 320, 200) : SBarNewGameForGame();
	GC::WriteBarrier(bar);
	StatusBar = bar;
	StatusBar->AttachToPlayer(&players[consoleplayer]);
	StatusBar->NewGame();
}
