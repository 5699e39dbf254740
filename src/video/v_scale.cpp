// Aspect ratios, clean scale factors and virtual-to-real coordinates.

#include "video/v_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "video/mediaimports.h"
#include "video/v_palette.h"
#include "video/v_video.h"

const float AspectRatios[7] = {4.f / 3.f, 16.f / 9.f, 1.6f, 1.7f, 1.25f, 1.7f, 7.f / 3.f};

// The screen size in units of CleanXfac, set by V_UpdateModeSize.
int CleanWidth, CleanHeight;
// A second factor chosen by V_UpdateModeSize, at most as large as the first in most modes, with
// the size it gives.
int CleanXfac_1, CleanYfac_1, CleanWidth_1, CleanHeight_1;

namespace
{

// Flags that the view size must be set again and tells the rest of the program that the screen
// size changed.
void AspectChanged()
{
	*MediaImports.setsizeneeded = true;
	MediaImports.ScreenSizeChanged();
}

// The nearest integer, halves away from zero, in single precision.
int rnd(float value)
{
	return int(roundf(value));
}

} // namespace

CUSTOM_CVAR(Int, vid_aspect, 0, CVF_ARCHIVE | CVF_GLOBAL)
{
	AspectChanged();
}

CUSTOM_CVAR(Bool, vid_nowidescreen, false, CVF_ARCHIVE | CVF_GLOBAL)
{
	AspectChanged();
}

// Read by the console and the status bar; only the status bar lays itself
// out anew.
CUSTOM_CVAR(Int, uiscale, 2, CVF_ARCHIVE | CVF_NOSTARTCALL)
{
	MediaImports.ScreenSizeChanged();
}

int ActiveFakeRatio(int width, int height)
{
	// Maps vid_aspect to a kind: 1 to 16:9, 2 to 16:10, 3 to 4:3, 4 to 5:4, 5 to kind 3 (17:10), 6
	// to 21:9.
	static const int forced[7] = {-1, 1, 2, 0, 4, 3, 6};
	int kind = vid_aspect >= 1 && vid_aspect <= 6 ? forced[*vid_aspect] : -1;
	// Overrides vid_aspect: 4:3, or 5:4 when vid_tft is set and the width is exactly 5/4 of the
	// height in integer arithmetic, as with 1280 x 1024.
	if (vid_nowidescreen)
		kind = *MediaImports.vid_tft && width == height * 5 / 4 ? 4 : 0;
	return kind;
}

float ActiveRatio(int width, int height, float *trueratio)
{
	const int kind = ActiveFakeRatio(width, height);
	const float ratio = float(width) / float(height);
	if (trueratio != nullptr)
		*trueratio = ratio;
	return kind < 0 ? ratio : AspectRatios[kind];
}

int CheckRatio(int width, int height, int *trueratio)
{
	const float ratio = float(width) / float(height);
	int automatic = 6;
	// Starts from 21:9 and then tries 16:9, 17:10, 16:10, 4:3 and 5:4. The strict comparison keeps
	// the earlier kind on a tie, and kind 5 is never chosen automatically; 1920 x 1080 gives kind
	// 1.
	float distance = fabsf(ratio - AspectRatios[6]);
	for (int kind : {1, 3, 2, 0, 4})
	{
		const float d = fabsf(ratio - AspectRatios[kind]);
		if (d < distance)
		{
			automatic = kind;
			distance = d;
		}
	}
	if (trueratio != nullptr)
		*trueratio = automatic;
	const int forced = ActiveFakeRatio(width, height);
	return forced < 0 ? automatic : forced;
}

int AspectBaseWidth(float aspect)
{
	// 4:3 gives 960 and 16:9 gives 1280.
	return rnd(aspect * 240.f * 3.f);
}

int AspectBaseHeight(float aspect)
{
	if (!AspectTallerThanWide(aspect))
		return rnd(320.f / (float(rnd(aspect * 720.f)) / 3.f) * 200.f * 3.f);
	return rnd(266.6667f / aspect * 3.f);
}

int AspectMultiplier(float aspect)
{
	if (!AspectTallerThanWide(aspect))
		return rnd(320.f / (float(rnd(aspect * 720.f)) / 3.f) * 48.f);
	return rnd(200.f / (float(rnd(266.6667f / aspect * 3.f)) / 3.f) * 48.f);
}

double AspectPspriteOffset(float aspect)
{
	// 5:4 gives (1.0667 - 1) * 97.5, about 6.5.
	return AspectTallerThanWide(aspect) ? (1.3333333333333333 / aspect - 1) * 97.5 : 0.0;
}

bool AspectTallerThanWide(float aspect)
{
	// 4/3 as a float is 1.3333334, which is not below the limit, so 4:3 counts as wide.
	return aspect < 1.333f;
}

void V_CalcCleanFacs(int designwidth, int designheight, int realwidth, int realheight, int *cleanx, int *cleany,
    int *_cx1, int *_cx2)
{
	// Wide high-resolution screens narrower than 16:9 are scaled as if
	// they were 16:9.
	if (realwidth > 1280 && double(realwidth) / realheight < 1.7777777777777777)
		realheight = realwidth * 9 >> 4;
	const float aspect = ActiveRatio(realwidth, realheight);
	int cwidth, cheight;
	if (!AspectTallerThanWide(aspect))
	{
		// Wide screens measure only the 4:3 part of the width: 1920 wide at 16:9 gives 1920 * 36 /
		// 48 = 1440.
		cwidth = realwidth * AspectMultiplier(aspect) / 48;
		cheight = realheight;
	}
	else
	{
		cwidth = realwidth;
		cheight = realheight * AspectMultiplier(aspect) / 48;
	}
	const int cx1 = std::max(cwidth / designwidth, 1), cy1 = std::max(cheight / designheight, 1);
	const int cx2 = std::max(realwidth / designwidth, 1), cy2 = std::max(realheight / designheight, 1);
	// The full-screen factors win only when they are closer to equal than the aspect-corrected
	// ones and both width factors are below 4. For 1920 x 1200, whose height becomes 1080, cx1 4
	// and cy1 5 tie with cx2 6 and cy2 5, so the factor is min(4, 5) = 4.
	if (abs(cx2 - cy2) < abs(cx1 - cy1) && std::max(cx2, cx1) < 4)
		*cleanx = *cleany = std::min(cx2, cy2);
	else
		*cleanx = *cleany = std::min(cx1, cy1);
	if (_cx1 != nullptr)
		*_cx1 = cx1;
	if (_cx2 != nullptr)
		*_cx2 = cx2;
}

void V_UpdateModeSize(int width, int height)
{
	int cx1, cx2;
	V_CalcCleanFacs(320, 200, width, height, &CleanXfac, &CleanYfac, &cx1, &cx2);
	const int f = CleanXfac;
	CleanWidth = width / f;
	CleanHeight = height / f;

	int g;
	// Widths from 800 to 959 keep the main factor.
	if (width >= 800 && width <= 959)
	{
		g = f;
	}
	else if (cx2 <= cx1)
	{
		const int screenwidth = screen != nullptr ? screen->GetWidth() : width;
		// Steps down from one below the main factor while it is above 2 and 320 * g exceeds three
		// quarters of the width. For 1280 x 1024 the main factor is 4 and cx1 equals cx2, so g
		// starts at 3; 960 is not above 960, so it stays 3.
		g = std::max(f - 1, 1);
		while (g > 2 && g * 320 > screenwidth * 3 / 4)
			g--;
	}
	else
	{
		// Example: at 1920 x 1080, cx1 is 4 and cx2 is 6, so the second factor is 4.
		g = cx1;
	}
	CleanXfac_1 = CleanYfac_1 = g;
	CleanWidth_1 = width / g;
	CleanHeight_1 = height / g;

	*MediaImports.R_OldBlend = -1;
	DisplayWidth = width;
	DisplayHeight = height;
	MediaImports.OnModeSet();
}

void DCanvas::VirtualToRealCoords(double &x, double &y, double &w, double &h, double vwidth, double vheight,
    bool vbottom, bool handleaspect) const
{
	// Without handleaspect, the coordinates scale straight to the canvas.
	float ratio = 4.f / 3.f;
	bool centred = false;
	if (handleaspect)
	{
		ratio = ActiveRatio(Width, Height);
		if (ratio > 1.7f)
		{
			ratio = 16.f / 9.f;
			centred = true;
		}
		else if (ratio > 1.334f)
		{
			centred = true;
		}
	}
	double right;
	if (!centred)
	{
		right = (x + w) * Width / vwidth;
		x = x * Width / vwidth;
	}
	else
	{
		const double base = AspectBaseWidth(ratio);
		// Maps the virtual width onto 960 / base of the screen, centred. At 16:9 the base is 1280,
		// so 320 virtual units cover three quarters of the width: on 1920 they run from 240 to
		// 1680.
		right = Width * ((x + w) - vwidth / 2) * 960 / (vwidth * base) + Width / 2.0;
		x = Width * (x - vwidth / 2) * 960 / (vwidth * base) + Width / 2.0;
	}
	w = right - x;

	double bottom;
	// Only tall aspects use base height 600 against AspectBaseHeight; 5:4 with 640 fits the
	// virtual height into 0.9375 of the screen.
	if (!AspectTallerThanWide(ratio))
	{
		bottom = (y + h) * Height / vheight;
		y = y * Height / vheight;
	}
	else
	{
		const double base = AspectBaseHeight(ratio);
		bottom = Height * ((y + h) - vheight / 2) * 600 / (vheight * base) + Height / 2.0;
		y = Height * (y - vheight / 2) * 600 / (vheight * base) + Height / 2.0;
	}
	h = bottom - y;
	// On tall screens this moves the area down by half the letterbox: 1024 high at 5:4 keeps 960
	// rows, so it moves down 32.
	if (vbottom && AspectTallerThanWide(ratio))
		y += (Height - Height * AspectMultiplier(ratio) / 48.0) / 2;
}

void DCanvas::VirtualToRealCoordsInt(int &x, int &y, int &w, int &h, int vwidth, int vheight, bool vbottom,
    bool handleaspect) const
{
	double dx = x, dy = y, dw = w, dh = h;
	VirtualToRealCoords(dx, dy, dw, dh, vwidth, vheight, vbottom, handleaspect);
	// Rounds the edges rather than the size, so rectangles that touch in virtual space also touch
	// on screen.
	x = int(dx + 0.5);
	y = int(dy + 0.5);
	w = int(dx + dw + 0.5) - x;
	h = int(dy + dh + 0.5) - y;
}

void DCanvas::VirtualToRealCoordsFixed(int32_t &x, int32_t &y, int32_t &w, int32_t &h, int32_t vwidth,
    int32_t vheight, bool vbottom, bool handleaspect) const
{
	const auto toDouble = [](int32_t v) { return v / 65536.0; };
	const auto toFixed = [](double v) { return int32_t(lround(v * 65536.0)); };
	double dx = toDouble(x), dy = toDouble(y), dw = toDouble(w), dh = toDouble(h);
	VirtualToRealCoords(dx, dy, dw, dh, toDouble(vwidth), toDouble(vheight), vbottom, handleaspect);
	x = toFixed(dx);
	y = toFixed(dy);
	w = toFixed(dw);
	h = toFixed(dh);
}

void DCanvas::FillBorder(FTexture *img)
{
	float ratio = ActiveRatio(Width, Height);
	// Aspects from 1.3 to 1.4 fill the screen and get no border.
	if (ratio > 1.7f)
		ratio = 16.f / 9.f;
	else if (ratio >= 1.3f && ratio <= 1.4f)
		return;

	int top = 0, bottom = 0, left = 0, right = 0;
	if (AspectTallerThanWide(ratio))
	{
		// Any odd pixel goes to the bottom bar, or on wide screens to the right bar: 1920 wide at
		// 16:9 keeps 1440, leaving 240 on each side.
		const int bars = Height - Height * AspectMultiplier(ratio) / 48;
		top = bars / 2;
		bottom = bars - top;
	}
	else
	{
		const int bars = Width - Width * AspectMultiplier(ratio) / 48;
		left = bars / 2;
		right = bars - left;
	}
	// Top and bottom span the full width and the sides fill the space between them; a bar of 0
	// gives an empty rectangle.
	const int rects[4][4] = {
		{0, 0, Width, top},
		{0, top, left, Height - bottom},
		{Width - right, top, Width, Height - bottom},
		{0, Height - bottom, Width, Height},
	};
	for (const auto &r : rects)
	{
		if (img != nullptr)
			FlatFill(r[0], r[1], r[2], r[3], img, false);
		else
			Clear(r[0], r[1], r[2], r[3], GPalette.NearestBlack, 0);
	}
}
