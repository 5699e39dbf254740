#include "statusbar/sbar.h"

#include "core/calltrace.h"
#include "gameflow/g_players.h"
#include "swrenderer/scene/r_utility.h"

CVAR(Int, paletteflash, 0, CVF_ARCHIVE)
CVAR(Bool, hud_althud, false, CVF_ARCHIVE)

IMPLEMENT_CLASS(DBaseStatusBar, false, false)

DBaseStatusBar *StatusBar;
int gST_Y;
int ST_Y;
bool SB_ForceActive;

namespace
{

void MarkStatusBar()
{
	GC::Mark(StatusBar);
}

GC::FGCRootHook StatusBarRoot(GC::ROOT_StatusBar, MarkStatusBar);

// The view window ends where the bar begins.
const bool SBarViewTopHook = (ViewStatusBarTop = &gST_Y, true);

} // namespace

DHUDMessage::DHUDMessage(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight,
    EColorRange textColor, float holdTime)
	: Font(font), Text(text), Left(x), Top(y), HUDWidth(hudwidth), HUDHeight(hudheight), TextColor(textColor),
	  HoldTime(holdTime)
{
}

void DHUDMessage::Destroy()
{
	delete this;
}

DBaseStatusBar::~DBaseStatusBar()
{
	for (Attached &attached : Messages)
		attached.Message->Destroy();
}

void DBaseStatusBar::AttachMessage(DHUDMessage *msg, unsigned int id, int layer)
{
	if (DHUDMessage *old = DetachMessage(id))
		old->Destroy();
	Messages.Push(Attached{id, layer, msg});
}

DHUDMessage *DBaseStatusBar::DetachMessage(unsigned int id)
{
	for (unsigned i = 0; i < Messages.Size(); i++)
	{
		if (Messages[i].Id == id)
		{
			DHUDMessage *msg = Messages[i].Message;
			Messages.Delete(i);
			return msg;
		}
	}
	return nullptr;
}

void DBaseStatusBar::AttachToPlayer(player_t *player)
{
	CPlayer = player;
}

// Nothing is drawn, ticked or tinted yet: no bar of the game data exists.
void DBaseStatusBar::SetScaled(bool, bool) {}
void DBaseStatusBar::Tick() {}
void DBaseStatusBar::FlashItem(const PClass *) {}
void DBaseStatusBar::FlashCrosshair() {}
void DBaseStatusBar::NewGame() {}
void DBaseStatusBar::ScreenSizeChanged() {}
void DBaseStatusBar::MultiplayerChanged() {}
void DBaseStatusBar::SetInteger(int, int) {}
void DBaseStatusBar::ShowPop(int) {}
void DBaseStatusBar::ReceivedWeapon(AWeapon *) {}
void DBaseStatusBar::SetMugShotState(const char *, bool, bool) {}

bool DBaseStatusBar::MustDrawLog(EHudState)
{
	return true;
}

void DBaseStatusBar::Draw(EHudState state)
{
	CallTrace.Note("Draw %d", int(state));
}

void DBaseStatusBar::BlendView(float blend[4])
{
	CallTrace.Note("BlendView %g %g %g %g", blend[0], blend[1], blend[2], blend[3]);
}

void DBaseStatusBar::DrawBottomStuff(EHudState state)
{
	CallTrace.Note("DrawBottomStuff %d", int(state));
}

void DBaseStatusBar::DrawTopStuff(EHudState state)
{
	CallTrace.Note("DrawTopStuff %d", int(state));
}

void DBaseStatusBar::DrawCrosshair()
{
	CallTrace.Note("DrawCrosshair");
}

// Centred low on the screen for one and a half seconds; fading comes with
// the HUD messages.
void DBaseStatusBar::ShowPlayerName()
{
	if (CPlayer == nullptr)
		return;
	AttachMessage(new DHUDMessage(SmallFont, CPlayer->userinfo.GetName(), 1.5f, 0.92f, 0, 0, CR_UNTRANSLATED, 1.5f),
	    PlayerNameMessageId);
}

int ST_NeedRefreshCount;

// The bar is not drawn yet; the request is only counted.
void ST_SetNeedRefresh()
{
	ST_NeedRefreshCount++;
}

void ST_Clear()
{
	if (StatusBar != nullptr)
	{
		StatusBar->Destroy();
		StatusBar = nullptr;
	}
}

// Neither the alternative HUD nor SBARINFO is read yet.
void HUD_InitHud()
{
}

void DrawHUD()
{
	CallTrace.Note("DrawHUD");
}

// There is no crosshair picture to load until the bars exist.
void ST_LoadCrosshair(bool force)
{
	CallTrace.Note("ST_LoadCrosshair %d", int(force));
}

void SBarInfo::Load()
{
}
