// Until pages, demos and title maps can be shown, every step of the sequence
// is the title page's: the demo screen for its time, then again.

#include "platform/d_title.h"

#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"

bool advancedemo;
FTexture *Page;
FTexture *Advisory;
int PageTics;

namespace
{

int TitleStep;

// Seconds a title page shows when the game data does not say.
constexpr int DefaultTitleSeconds = 8;

} // namespace

void D_StartTitle()
{
	gameaction = EGameAction::Nothing;
	TitleStep = -1;
	advancedemo = true;
}

void D_AdvanceDemo()
{
	advancedemo = true;
}

void D_PageTicker()
{
	if (--PageTics < 0)
		D_AdvanceDemo();
}

void D_DoAdvanceDemo()
{
	advancedemo = false;
	if (gameaction != EGameAction::Nothing)
		return;
	usergame = false;
	paused = 0;
	players[consoleplayer].playerstate = 0;
	gamestate = DemoScreen;
	PageTics = DefaultTitleSeconds * 35;
	TitleStep = 3;
}
