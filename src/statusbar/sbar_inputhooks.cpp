// The status bar's part in the game's input: the fading name tags of a new
// inventory or weapon selection, and the bar following the watched player.

#include "gameflow/g_input.h"
#include "gameflow/g_inputhooks.h"
#include "statusbar/sbar.h"
#include "video/v_font.h"

namespace
{

const bool SBarInputHooks = [] {
	InputHooks.ShowNameTag = [](const char *tag, float y, uint32_t id) {
		if (StatusBar == nullptr || SmallFont == nullptr)
			return;
		StatusBar->AttachMessage(
		    new DHUDMessageFadeOut(SmallFont, tag, 1.5f, y, 0, 0, EColorRange(*nametagcolor), 2.f, 0.35f), id);
	};
	InputHooks.AttachStatusBar = [](player_t *player) {
		if (StatusBar != nullptr)
			StatusBar->AttachToPlayer(player);
	};
	InputHooks.ShowPlayerName = [] {
		if (StatusBar != nullptr)
			StatusBar->ShowPlayerName();
	};
	return true;
}();

} // namespace
