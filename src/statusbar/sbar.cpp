#include "statusbar/sbar.h"

#include "core/calltrace.h"
#include "gameflow/g_players.h"
#include "swrenderer/scene/r_renderer.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_scale.h"
#include "video/v_video.h"

CVAR(Int, paletteflash, 0, CVF_ARCHIVE)
CVAR(Bool, hud_althud, false, CVF_ARCHIVE)

IMPLEMENT_CLASS(DBaseStatusBar, false, false)

DBaseStatusBar *StatusBar;
int gST_Y;
int ST_Y;
int gST_X;
int ST_X;
bool SB_ForceActive;

CUSTOM_CVAR(Bool, st_scale, true, CVF_ARCHIVE)
{
	if (StatusBar != nullptr)
	{
		StatusBar->SetScaled(self);
		setsizeneeded = true;
	}
}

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

void DBaseStatusBar::SetScaled(bool scale, bool force)
{
	if (screen == nullptr)
		return;
	const int width = screen->GetWidth(), height = screen->GetHeight();
	IsScaled = (RelTop != 0 || force) && !(width == 320 && HorizontalResolution == 320) && scale;
	if (!IsScaled)
	{
		ST_X = (width - HorizontalResolution) / 2;
		ST_Y = height - RelTop;
		gST_Y = ST_Y;
		TopDisplacement = RelTop > 0
		    ? double(ST_Y * VerticalResolution / height + RelTop - VerticalResolution) / RelTop
		    : 0.;
	}
	else
	{
		ST_X = 0;
		ST_Y = VerticalResolution - RelTop;
		TopDisplacement = 0;
		const float ratio = ActiveRatio(width, height);
		if (!AspectTallerThanWide(ratio))
		{
			gST_Y = int(int64_t(ST_Y) * height / VerticalResolution);
		}
		else
		{
			const int64_t base = int64_t(VerticalResolution) * AspectBaseHeight(ratio) / 200;
			gST_Y = int((int64_t(ST_Y) - VerticalResolution / 2) * 3 * height / base + height / 2 +
			            (height - int64_t(height) * AspectMultiplier(ratio) / 48) / 2);
		}
	}
	gST_X = ST_X;
	ST_SetNeedRefresh();
}

void DBaseStatusBar::ScreenSizeChanged()
{
	st_scale.Callback();
	ST_SetNeedRefresh();
}

// Nothing is drawn, ticked or tinted yet: no bar of the game data exists.
void DBaseStatusBar::Tick() {}
void DBaseStatusBar::FlashItem(const PClass *) {}
void DBaseStatusBar::FlashCrosshair() {}
void DBaseStatusBar::NewGame() {}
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
