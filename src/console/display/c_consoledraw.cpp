// Drawing the console: the backdrop, the version line, the scrollback rows
// and the input line, and the immediate redraw while the engine is busy.

#include <algorithm>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "console/c_input.h"
#include "console/c_notifybuffer.h"
#include "console/g_state.h"
#include "core/version.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "platform/i_timer.h"
#include "playsim/actor.h"
#include "statusbar/sbar.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_video.h"

bool DrawingConsoleText;

EXTERN_CVAR(Float, con_alpha)

namespace
{

constexpr int LEFTMARGIN = 8;

// The backdrop, its shade (ARGB, alpha in the top byte) and whether a line
// separates it from the game below.
FTextureID ConBack;
uint32_t ConShade;
bool ConLine;

// ConBottom at the previous frame: a console moving up uncovers border.
int OldBottom;

// The tic of the last immediate redraw.
bool Redrawn;
int LastRedrawTic;

// Console text is drawn in screen pixels at scale 1, else in a virtual
// screen that much smaller, keeping the aspect ratio.
void DrawConText(int color, double x, double y, const char *text, int scale)
{
	if (scale == 1)
		screen->DrawText(ConFont, color, x, y, text);
	else
		screen->DrawText(ConFont, color, x, y, text,
		    {{DTA_VirtualWidth, screen->GetWidth() / scale}, {DTA_VirtualHeight, screen->GetHeight() / scale},
		        {DTA_KeepRatio, 1}});
}

void DrawConChar(int color, double x, double y, int character, int scale)
{
	if (scale == 1)
		screen->DrawChar(ConFont, color, x, y, character);
	else
		screen->DrawChar(ConFont, color, x, y, character,
		    {{DTA_VirtualWidth, screen->GetWidth() / scale}, {DTA_VirtualHeight, screen->GetHeight() / scale},
		        {DTA_KeepRatio, 1}});
}

uint8_t BlendComponent(float value)
{
	return uint8_t(std::clamp(value, 0.f, 1.f) * 255);
}

// The screen below the console shows the player's blend as the game view
// would, unless the frame buffer blends in hardware.
void DimBelowConsole()
{
	player_t *player = StatusBar->ShownPlayer;
	if (player == nullptr)
		return;
	// A camera controlled by another player shows that player's blend. The
	// read drops a camera that is being destroyed.
	AActor *camera = player->camera;
	if (camera != nullptr && camera->player != nullptr)
		player = camera->player;
	if (player->BlendA == 0 || (gamestate != InLevel && gamestate != TitleLevel))
		return;
	PalEntry color = {BlendComponent(player->BlendB), BlendComponent(player->BlendG), BlendComponent(player->BlendR), 0};
	screen->Dim(color, player->BlendA, 0, ConBottom, screen->GetWidth(), screen->GetHeight() - ConBottom);
	ST_SetNeedRefresh();
	V_SetBorderNeedRefresh();
}

// Every frame covers the console's area anew: the view is not drawn above
// the console's lower edge, so whatever the backdrop leaves uncovered would
// show the last frame's pixels, text included, under this frame's text.
void DrawBackdrop(bool hw2d)
{
	FTexture *backdrop = TexMan[ConBack];
	if (backdrop == nullptr || backdrop->UseType == TEXUSE_Null)
	{
		// No picture for the game: a plain dark panel.
		screen->Clear(0, 0, screen->GetWidth(), ConBottom, -1, 0xFF000000);
	}
	else
	{
		double alpha = hw2d && gamestate != FullConsole ? double(float(con_alpha)) : 1.;
		screen->DrawTexture(backdrop, 0, ConBottom - screen->GetHeight(),
		    {{DTA_DestWidth, screen->GetWidth()}, {DTA_DestHeight, screen->GetHeight()}, {DTA_ColorOverlay, ConShade},
		        {DTA_Alpha, alpha}, {DTA_Masked, false}});
	}
	if (ConLine && ConBottom < screen->GetHeight())
		screen->Clear(0, ConBottom, screen->GetWidth(), ConBottom + 1, 0, 0);
}

} // namespace

void FCommandBuffer::Draw(int x, int y, int scale, bool cursor)
{
	int promptwidth = ConFont->GetCharWidth(28);
	unsigned start = std::min(StartPos, TextLength());
	DrawConChar(8, x, y, 28, scale);
	// Drawing text lets the network loop read input events, and a key typed
	// then grows this very line: the drawer reads a copy, not the buffer a
	// keystroke may move.
	const FString shown(Text.GetChars() + start);
	DrawConText(8, x + promptwidth, y, shown.GetChars(), scale);
	if (cursor)
	{
		int cursorx = x + promptwidth + (int(CursorPos) - int(StartPos)) * ConFont->GetCharWidth(11);
		DrawConChar(10, cursorx, y, 11, scale);
	}
}

void C_InitConback()
{
	ConBack = TexMan.CheckForTexture("CONBACK", TEXUSE_MiscPatch, 1);
	if (ConBack.isValid())
	{
		ConShade = 0;
		ConLine = false;
	}
	else
	{
		ConBack = TexMan.GetTexture(gameinfo.titlePage.GetChars(), TEXUSE_MiscPatch);
		ConShade = uint32_t(175) << 24;
		ConLine = true;
	}
}

void C_DrawConsole(bool hw2d)
{
	if (screen == nullptr)
		return;

	int textScale = active_con_scale();
	int h = ConFont != nullptr ? ConFont->GetHeight() : 8;
	int bottom = ConBottom / textScale;
	int lines = h > 0 ? (bottom - h * 2) / h : 0;
	int offset = -h;
	if (lines * h - h > bottom - h * 7 / 2)
	{
		offset = -h / 2;
		lines--;
	}

	if (ConBottom < OldBottom && (gamestate == InLevel || gamestate == TitleLevel) &&
	    (viewwindowx != 0 || viewwindowy != 0) && viewactive)
	{
		V_SetBorderNeedRefresh();
	}
	OldBottom = ConBottom;

	if (ConsoleState == CON_RAISED)
	{
		NotifyStrings.Draw();
		return;
	}

	if (ConBottom != 0)
	{
		DrawBackdrop(hw2d);
		if (ConBottom > 11 && ConFont != nullptr)
		{
			const char *version = GetVersionString();
			int x = screen->GetWidth() / textScale - LEFTMARGIN - ConFont->StringWidth(version);
			DrawConText(8, x, ConBottom / textScale - h - 4, version, textScale);
		}
		if (StatusBar != nullptr && !hw2d)
			DimBelowConsole();
	}

	if (menuactive || lines < 1 || ConFont == nullptr || conbuffer == nullptr)
		return;

	conbuffer->FormatText(ConFont, ConWidth / textScale);
	int rowcount = conbuffer->GetFormattedLineCount();
	FBrokenLines *const *rows = conbuffer->GetLines();
	// Only rows that exist: the view is never scrolled below the newest row,
	// and scrolled past the oldest it shows none.
	int row = std::min(rowcount - 1 - RowAdjust, rowcount - 1);
	DrawingConsoleText = true;
	for (int n = lines; row >= 0 && n > 0; row--, n--)
		DrawConText(1, LEFTMARGIN, offset + h * n, rows[row]->Text.GetChars(), textScale);
	DrawingConsoleText = false;
	// Notify text that arrived meanwhile waited for the rows to be drawn.
	DequeueConsoleText();

	if (ConBottom < 20)
		return;
	int bottomline = ConBottom / textScale - h * 2 - 4;
	if (gamestate != Startup)
		CmdLine.Draw(LEFTMARGIN, bottomline, textScale, cursoron);
	// Scrolled up: 10 marks it, 12 when no older row is left.
	if (RowAdjust != 0 && ConBottom >= h * 7 / 2)
		DrawConChar(3, 0, bottomline, RowAdjust == rowcount ? 12 : 10, textScale);
}

void C_RedrawIfDue()
{
	if (DrawingConsoleText || screen == nullptr || screen->IsLocked() || screen->Hardware2D || ConFont == nullptr ||
	    !vidactive)
	{
		return;
	}
	if (gamestate != Startup && !(ConsoleState == CON_LOWERED && gameaction != EGameAction::Nothing))
		return;

	// At most every other tic, so that heavy printing is not spent on
	// presenting frames.
	int now = I_GetTime(false);
	if (Redrawn && now - LastRedrawTic < 2)
		return;
	screen->Lock();
	C_DrawConsole(false);
	screen->Update();
	Redrawn = true;
	LastRedrawTic = now;
}
