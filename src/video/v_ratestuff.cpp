// What the frame buffer draws over each finished frame: the frame-rate
// counter, the tic dots and the palette test picture.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "console/c_console.h"
#include "platform/i_timer.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_palettetester.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, vid_fps)
EXTERN_CVAR(Bool, ticker)
EXTERN_CVAR(Int, vid_showpalette)

namespace
{

// The console's white text range.
constexpr int FpsTextColor = 9;
// Tic dots: every second column of the bottom row, one per tic.
constexpr int TicDots = 20;

// Made at first use, kept until exit.
std::unique_ptr<FPaletteTester> PalTester;

} // namespace

void DFrameBuffer::DrawRateStuff()
{
	if (vid_fps)
	{
		const uint32_t ms = I_FPSTime();
		const int32_t howlong = int32_t(ms - uint32_t(FpsLastMs));
		if (howlong >= 0)
		{
			if (ConFont != nullptr)
			{
				const int k = active_con_scale();
				char fpsbuff[40];
				snprintf(fpsbuff, sizeof(fpsbuff), "%2u ms (%3u fps)", unsigned(howlong), unsigned(FpsLastCount));
				const int cx = Width / k - ConFont->StringWidth(fpsbuff);
				Clear(cx * k, 0, Width, k * ConFont->GetHeight(), GPalette.NearestBlack, 0);
				if (k == 1)
					DrawText(ConFont, FpsTextColor, cx, 0, fpsbuff);
				else
					DrawText(ConFont, FpsTextColor, cx, 0, fpsbuff,
					    {{DTA_VirtualWidth, screen->GetWidth() / k}, {DTA_VirtualHeight, screen->GetHeight() / k},
					        {DTA_KeepRatio, true}});
			}
			const int thisSec = int(ms / 1000);
			if (FpsLastSecond < thisSec)
			{
				FpsLastCount = FpsFrameCount / (thisSec - FpsLastSecond);
				FpsLastSecond = thisSec;
				FpsFrameCount = 1;
			}
			else
			{
				FpsFrameCount++;
			}
		}
		FpsLastMs = int(ms);
	}

	if (ticker && I_GetTime != nullptr && Height > 0)
	{
		const int now = I_GetTime(false);
		const int tics = std::min(now - TicBarLastTic, TicDots);
		TicBarLastTic = now;
		for (int i = 0; i < TicDots; i++)
		{
			const int x = i * 2;
			if (x >= Width)
				break;
			const uint8_t index = i < tics ? 255 : 0;
			if (IsLocked())
				Buffer[ptrdiff_t(Height - 1) * Pitch + x] = index;
			else
				Clear(x, Height - 1, x + 1, Height, index, 0);
		}
	}

	if (vid_showpalette)
	{
		if (PalTester == nullptr)
			PalTester = std::make_unique<FPaletteTester>();
		PalTester->SetTranslation(vid_showpalette);
		const int size = screen->GetHeight() < 800 ? 16 * 7 : 16 * 7 * 2;
		DrawTexture(PalTester.get(), 0, 0, {{DTA_DestWidth, size}, {DTA_DestHeight, size}, {DTA_Masked, false}});
	}
}
