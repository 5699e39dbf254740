/*
 * Shows text messages on screen. Each message keeps its source text and breaks it into lines when
 * made, loaded or resized. It places the block either in a virtual HUD of HUDWidth by HUDHeight or
 * at fractions of the screen. Draw works out the position and clip, then passes each line to the
 * virtual DoDraw; the fading and typing kinds override DoDraw to vary alpha or length through
 * DrawLineText. Tick advances Tics once a tic and returns true when the message has finished.
 * Subclasses move State through 0 (fade in), 3 (type on), 1 (hold) and 2 (fade out), restarting
 * Tics at each phase.
 */
#include "statusbar/hudmessages.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/numconv.h"
#include "objects/serializer.h"
#include "video/v_video.h"

// Next is declared to the object system as a pointer field; the messages form a chain through it.
IMPLEMENT_CLASS(DHUDMessage, false, true)
IMPLEMENT_POINTERS_START(DHUDMessage)
IMPLEMENT_POINTER(Next)
IMPLEMENT_POINTERS_END
IMPLEMENT_CLASS(DHUDMessageFadeOut, false, false)
IMPLEMENT_CLASS(DHUDMessageFadeInOut, false, false)
IMPLEMENT_CLASS(DHUDMessageTypeOnFadeOut, false, false)

namespace
{

// Seconds to tics, as every message time is kept.
int HUDMessageTics(float seconds)
{
	// 35 tics a second, truncated: 1.5 seconds gives 52.
	return TruncToInt32(double(seconds) * 35);
}

// The tenths digit of a HUD-size position: bit 2 centres the lines, the
// low two bits align the block.
int HUDMessageAlignDigit(double value)
{
	double whole;
	const double fraction = std::modf(value, &whole);
	// The +0.5 rounds float error away: 0.1 stored slightly low still gives 1. The sign is
	// dropped, so 100.6 and -100.6 both give 6.
	return TruncToInt32(std::fabs(fraction) * 10 + 0.5);
}

// The offset a HUD-size position moves a block of that size by: 0 centres
// it, 2 puts its far edge there, 1 and 3 its near edge.
int HUDMessageAlignOffset(float pos, int size)
{
	// A block 100 wide at 160.0 (digit 0) is moved to start at 110; at 160.2 it is moved to end at
	// 160.
	switch (HUDMessageAlignDigit(pos) & 3)
	{
	case 0:
		return -(size / 2);
	case 2:
		return -size;
	default:
		return 0;
	}
}

// The length of the text of one broken line, 0 past the last.
int HUDMessageLineLength(const FBrokenLines *lines, int numlines, int line)
{
	// Lines out of range, and missing lines, read as empty.
	if (lines == nullptr || line < 0 || line >= numlines)
		return 0;
	return int(lines[line].Text.Len());
}

} // namespace

//==========================================================================
// The plain message
//==========================================================================

DHUDMessage::DHUDMessage(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight,
    EColorRange color, float holdTime)
{
	// Screen-fraction mode. Beyond ±2 the block is centred. Between 1 and 2 in size, one is taken
	// off and CenterX is set, so 1.5 becomes 0.5 centred and -1.5 becomes -0.5 centred; exactly ±1
	// keeps its value, uncentred.
	if (hudwidth == 0 || hudheight == 0)
	{
		HUDWidth = HUDHeight = 0;
		if (std::fabs(x) > 2)
		{
			CenterX = true;
			Left = 0.5f;
		}
		else
		{
			Left = x < -1 ? x + 1 : x > 1 ? x - 1 : x;
			CenterX = std::fabs(x) > 1;
		}
	}
	else
	{
		// HUD mode: bit 4 of the tenths digit sets CenterX and is dropped, and the low bits stay
		// as tenths with x's sign. So 100.6 becomes 100.2 centred, and -50.5 becomes -50.1
		// centred.
		HUDWidth = hudwidth;
		HUDHeight = hudheight;
		double whole;
		std::modf(double(x), &whole);
		const int a = HUDMessageAlignDigit(x);
		CenterX = (a & 4) != 0;
		Left = float(x > 0 ? whole + (a & 3) / 10.0 : whole - (a & 3) / 10.0);
	}
	Top = y;
	NoWrap = false;
	ClipX = ClipY = ClipWidth = ClipHeight = 0;
	WrapWidth = 0;
	HandleAspect = true;
	// With HoldTics 0, the plain message's Tick never returns true.
	HoldTics = HUDMessageTics(holdTime);
	Tics = 0;
	State = 0;
	TextColor = color;
	Font = font;
	// The copy is owned here and freed by FreeTexts.
	SourceText = copystring(text);
	VisibilityFlags = 0;
	Style = LegacyRenderStyles[STYLE_Translucent];
	Alpha = 1.0;
	Next = nullptr;
	Lines = nullptr;
	DHUDMessage::ResetText(SourceText);
}

DHUDMessage::~DHUDMessage()
{
	FreeTexts();
}

// Both pointers are nulled, so the call from the destructor after OnDestroy does nothing.
void DHUDMessage::FreeTexts()
{
	if (Lines != nullptr)
	{
		V_FreeBrokenLines(Lines);
		Lines = nullptr;
		if (screen != nullptr)
			V_SetBorderNeedRefresh();
	}
	delete[] SourceText;
	SourceText = nullptr;
}

void DHUDMessage::OnDestroy()
{
	FreeTexts();
	Super::OnDestroy();
}

void DHUDMessage::ResetText(const char *text)
{
	int width;
	if (HUDWidth != 0)
	{
		// WrapWidth, when set, replaces the HUD width as the wrap width.
		width = WrapWidth != 0 ? WrapWidth : HUDWidth;
	}
	else if (screen == nullptr)
	{
		// Nowhere to measure against: only line feeds break.
		width = INT_MAX;
	}
	else
	{
		const int scale = active_con_scaletext();
		// A text scale of 2 on a 1280-wide screen wraps at 640; scale 0 divides by CleanXfac, at
		// least 1.
		width = scale != 0 ? screen->GetWidth() / scale : screen->GetWidth() / std::max(CleanXfac, 1);
	}
	if (NoWrap)
		width = INT_MAX;

	if (Lines != nullptr)
		V_FreeBrokenLines(Lines);
	Lines = nullptr;
	NumLines = 0;
	Width = 0;
	unsigned count = 0;
	if (Font != nullptr && text != nullptr)
		Lines = V_BreakLines(Font, width, reinterpret_cast<const uint8_t *>(text), false, &count);
	NumLines = int(count);
	for (int i = 0; i < NumLines; i++)
		Width = std::max(Width, Lines[i].Width);
	// A null font or null text leaves zero lines, zero width and zero height.
	Height = Font != nullptr ? NumLines * Font->GetHeight() : 0;
}

void DHUDMessage::DrawSetup()
{
}

void DHUDMessage::ScreenSizeChanged()
{
	// Only screen-fraction messages are sized from the screen.
	if (HUDWidth == 0)
		ResetText(SourceText);
}

bool DHUDMessage::Tick()
{
	Tics++;
	return HoldTics != 0 && Tics >= HoldTics;
}

void DHUDMessage::Draw(int bottom, int visibility)
{
	// Any visibility bit shared with VisibilityFlags hides the message.
	if ((visibility & VisibilityFlags) != 0 || screen == nullptr || Lines == nullptr || Font == nullptr)
		return;
	DrawSetup();

	int screenWidth = screen->GetWidth();
	const int screenHeight = screen->GetHeight();
	int area = bottom;
	int xscale = 1, yscale = 1;
	bool clean = false;
	if (HUDWidth == 0)
	{
		const int scale = active_con_scaletext();
		if (scale != 0)
		{
			screenWidth /= scale;
			area /= scale;
		}
		else
		{
			xscale = CleanXfac;
			yscale = CleanYfac;
			clean = true;
		}
	}

	int x, y;
	if (HUDWidth != 0)
	{
		x = TruncToInt32(Left) + HUDMessageAlignOffset(Left, Width);
		y = TruncToInt32(Top) + HUDMessageAlignOffset(Top, Height);
	}
	else
	{
		// A positive fraction places the block within the free space: a 640-wide screen, a
		// 200-wide block and Left 0.5 give 220. Zero or a negative fraction puts the left edge at
		// that share of the width.
		x = Left > 0 ? TruncToInt32((screenWidth - double(xscale) * Width) * Left)
		             : TruncToInt32(screenWidth * -double(Left));
		y = Top > 0 ? TruncToInt32((area - double(yscale) * Height) * Top) : TruncToInt32(area * -double(Top));
	}
	// Centring moves x to the block's middle (220 + 100 = 320). Each line then starts half its own
	// width left of it, so an 80-wide line starts at 280.
	if (CenterX)
		x += xscale * Width / 2;

	// hudheight 0 means no virtual HUD. A negative HUDHeight gives its magnitude directly. A
	// positive one is stretched by the screen's height over bottom: 200 on a 480-row screen with
	// bottom 400 gives 240.
	int hudheight = 0;
	if (HUDHeight < 0)
	{
		hudheight = int(0u - uint32_t(HUDHeight));
	}
	else if (HUDWidth != 0)
	{
		// A bar as tall as the screen leaves a bottom of 0: divide by at
		// least 1.
		hudheight = int(uint32_t(HUDHeight) * uint32_t(screenHeight)) / std::max(bottom, 1);
	}
	CalcClipCoords(hudheight);

	const int lineHeight = yscale * Font->GetHeight();
	for (int i = 0; i < NumLines; i++)
	{
		const int lineX = CenterX ? x - xscale * Lines[i].Width / 2 : x;
		DoDraw(i, lineX, y, clean, hudheight);
		y += lineHeight;
	}
}

void DHUDMessage::CalcClipCoords(int hudheight)
{
	// Any nonzero clip field turns the clip on; the rectangle, given in virtual coordinates, is
	// turned into screen pixels. Otherwise the clip is the whole screen.
	if ((ClipX | ClipY | ClipWidth | ClipHeight) != 0 && HUDWidth > 0 && hudheight > 0 && screen != nullptr)
	{
		int x = ClipX, y = ClipY, w = ClipWidth, h = ClipHeight;
		screen->VirtualToRealCoordsInt(x, y, w, h, HUDWidth, hudheight, false, HandleAspect);
		ClipLeft = x;
		ClipTop = y;
		ClipRight = x + w;
		ClipBottom = y + h;
	}
	else
	{
		ClipLeft = ClipTop = 0;
		ClipRight = screen != nullptr ? screen->GetWidth() : 0;
		ClipBottom = screen != nullptr ? screen->GetHeight() : 0;
	}
}

void DHUDMessage::DoDraw(int linenum, int x, int y, bool clean, int hudheight)
{
	DrawLineText(linenum, x, y, clean, hudheight, Alpha, INT_MAX);
}

// Draws in one of three ways: in the virtual HUD with the clip, at clean or unit scale, or in a
// virtual screen shrunk by the text scale. maxlen caps the characters drawn, for typing on.
void DHUDMessage::DrawLineText(int linenum, int x, int y, bool clean, int hudheight, double alpha, int maxlen)
{
	const char *text = Lines[linenum].Text.GetChars();
	const double a = double(float(alpha));
	const uint32_t style = Style.PackedValue;
	if (hudheight != 0)
	{
		screen->DrawText(Font, TextColor, x, y, text,
		    {{DTA_VirtualWidth, HUDWidth}, {DTA_VirtualHeight, hudheight}, {DTA_ClipLeft, ClipLeft},
		        {DTA_ClipRight, ClipRight}, {DTA_ClipTop, ClipTop}, {DTA_ClipBottom, ClipBottom},
		        {DTA_Alpha, a}, {DTA_RenderStyle, style}, {DTA_TextLen, maxlen}});
		return;
	}
	const int scale = active_con_scaletext();
	if (scale == 0 || scale == 1)
	{
		screen->DrawText(Font, TextColor, x, y, text,
		    {{DTA_CleanNoMove, clean}, {DTA_Alpha, a}, {DTA_RenderStyle, style}, {DTA_TextLen, maxlen}});
		return;
	}
	screen->DrawText(Font, TextColor, x, y, text,
	    {{DTA_VirtualWidth, screen->GetWidth() / scale}, {DTA_VirtualHeight, screen->GetHeight() / scale},
	        {DTA_KeepRatio, true}, {DTA_Alpha, a}, {DTA_RenderStyle, style}, {DTA_TextLen, maxlen}});
}

void DHUDMessage::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	// The colour enum goes through an int and is cast back on load.
	int textColor = TextColor;
	::Serialize(arc, "left", Left, static_cast<float *>(nullptr));
	::Serialize(arc, "top", Top, static_cast<float *>(nullptr));
	::Serialize(arc, "centerx", CenterX, static_cast<bool *>(nullptr));
	::Serialize(arc, "holdtics", HoldTics, static_cast<int *>(nullptr));
	::Serialize(arc, "tics", Tics, static_cast<int *>(nullptr));
	::Serialize(arc, "state", State, static_cast<int *>(nullptr));
	::Serialize(arc, "textcolor", textColor, static_cast<int *>(nullptr));
	::Serialize(arc, "sbarid", SBarID, static_cast<uint32_t *>(nullptr));
	// The text goes through a local pointer: on load, a new buffer replaces the old one and the
	// old one is freed.
	char *text = SourceText;
	::Serialize(arc, "sourcetext", text, static_cast<char **>(nullptr));
	::Serialize(arc, "font", Font, static_cast<FFont **>(nullptr));
	::Serialize(arc, "next", Next, static_cast<TGCPtr<DHUDMessage> *>(nullptr));
	::Serialize(arc, "hudwidth", HUDWidth, static_cast<int *>(nullptr));
	::Serialize(arc, "hudheight", HUDHeight, static_cast<int *>(nullptr));
	::Serialize(arc, "nowrap", NoWrap, static_cast<bool *>(nullptr));
	::Serialize(arc, "clipx", ClipX, static_cast<int *>(nullptr));
	::Serialize(arc, "clipy", ClipY, static_cast<int *>(nullptr));
	::Serialize(arc, "clipwidth", ClipWidth, static_cast<int *>(nullptr));
	::Serialize(arc, "clipheight", ClipHeight, static_cast<int *>(nullptr));
	::Serialize(arc, "wrapwidth", WrapWidth, static_cast<int *>(nullptr));
	::Serialize(arc, "handleaspect", HandleAspect, static_cast<bool *>(nullptr));
	::Serialize(arc, "visibilityflags", VisibilityFlags, static_cast<int *>(nullptr));
	::Serialize(arc, "style", Style, static_cast<FRenderStyle *>(nullptr));
	::Serialize(arc, "alpha", Alpha, static_cast<double *>(nullptr));
	if (arc.isReading())
	{
		TextColor = EColorRange(textColor);
		if (text != SourceText)
		{
			delete[] SourceText;
			SourceText = text;
		}
		// Broken lines are not saved; they are rebuilt from the loaded text.
		ResetText(SourceText);
	}
}

//==========================================================================
// Fading out after the hold time
//==========================================================================

DHUDMessageFadeOut::DHUDMessageFadeOut(FFont *font, const char *text, float x, float y, int hudwidth,
    int hudheight, EColorRange color, float holdTime, float fadeOutTime)
	: DHUDMessage(font, text, x, y, hudwidth, hudheight, color, holdTime)
{
	FadeOutTics = HUDMessageTics(fadeOutTime);
	// State 1 holds; 2 fades.
	State = 1;
}

void DHUDMessageFadeOut::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "fadeouttics", FadeOutTics, static_cast<int *>(nullptr));
}

bool DHUDMessageFadeOut::Tick()
{
	Tics++;
	// Tics carries over into the fade: with HoldTics 70, tic 70 starts fading at 0. HoldTics 0
	// starts fading on the first tic, at 1.
	if (State == 1 && Tics >= HoldTics)
	{
		State = 2;
		Tics -= HoldTics;
	}
	if (State == 2)
		return Tics >= FadeOutTics;
	return false;
}

// Alpha falls linearly: FadeOutTics 35 at Tics 7 draws at Alpha * 28 / 35, which is 0.8 for full
// alpha.
void DHUDMessageFadeOut::DoDraw(int linenum, int x, int y, bool clean, int hudheight)
{
	if (State != 2)
	{
		DHUDMessage::DoDraw(linenum, x, y, clean, hudheight);
		return;
	}
	// Tick ends the message before Tics reaches FadeOutTics; a savegame may
	// still bring a fading message without fade time, which has faded.
	const float alpha = FadeOutTics > 0 ? float(Alpha * (FadeOutTics - Tics) / FadeOutTics) : 0.f;
	DrawLineText(linenum, x, y, clean, hudheight, alpha, INT_MAX);
	V_SetBorderNeedRefresh();
}

//==========================================================================
// Fading in, holding, fading out
//==========================================================================

DHUDMessageFadeInOut::DHUDMessageFadeInOut(FFont *font, const char *text, float x, float y, int hudwidth,
    int hudheight, EColorRange color, float holdTime, float fadeInTime, float fadeOutTime)
	: DHUDMessageFadeOut(font, text, x, y, hudwidth, hudheight, color, holdTime, fadeOutTime)
{
	FadeInTics = HUDMessageTics(fadeInTime);
	// Without fade-in time, the message starts in the hold.
	State = FadeInTics == 0 ? 1 : 0;
}

void DHUDMessageFadeInOut::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "fadeintics", FadeInTics, static_cast<int *>(nullptr));
}

bool DHUDMessageFadeInOut::Tick()
{
	// The fade-in returns false even on its last tic; the leftover Tics carry into the hold.
	if (State == 0)
	{
		Tics++;
		if (Tics >= FadeInTics)
		{
			State = 1;
			Tics -= FadeInTics;
		}
		return false;
	}
	return DHUDMessageFadeOut::Tick();
}

void DHUDMessageFadeInOut::DoDraw(int linenum, int x, int y, bool clean, int hudheight)
{
	if (State != 0)
	{
		DHUDMessageFadeOut::DoDraw(linenum, x, y, clean, hudheight);
		return;
	}
	// Only a savegame brings a message fading in without fade-in time: it
	// is shown whole.
	const float alpha = FadeInTics > 0 ? float(Alpha * Tics / FadeInTics) : float(Alpha);
	DrawLineText(linenum, x, y, clean, hudheight, alpha, INT_MAX);
	V_SetBorderNeedRefresh();
}

//==========================================================================
// Typing on, holding, fading out
//==========================================================================

DHUDMessageTypeOnFadeOut::DHUDMessageTypeOnFadeOut(FFont *font, const char *text, float x, float y, int hudwidth,
    int hudheight, EColorRange color, float typeTime, float holdTime, float fadeOutTime)
	: DHUDMessageFadeOut(font, text, x, y, hudwidth, hudheight, color, holdTime, fadeOutTime)
{
	// Tics per character, as a float: 0.05 seconds gives 1.75. A type time of zero becomes 0.1,
	// ten characters a tic.
	TypeOnTime = typeTime * 35;
	if (TypeOnTime == 0)
		TypeOnTime = 0.1f;
	CurrLine = 0;
	LineVisible = 0;
	LineLen = HUDMessageLineLength(Lines, NumLines, 0);
	State = 3;
}

void DHUDMessageTypeOnFadeOut::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "typeontime", TypeOnTime, static_cast<float *>(nullptr));
	::Serialize(arc, "currline", CurrLine, static_cast<int *>(nullptr));
	::Serialize(arc, "linevisible", LineVisible, static_cast<int *>(nullptr));
	::Serialize(arc, "linelen", LineLen, static_cast<int *>(nullptr));
}

bool DHUDMessageTypeOnFadeOut::Tick()
{
	if (State != 3)
		return DHUDMessageFadeOut::Tick();

	Tics++;
	int steps = 0;
	// steps counts the multiples of TypeOnTime crossed this tic: at 1.75, tics 2 and 4 each reveal
	// one character and tic 3 none.
	if (Tics != 0)
		steps = TruncToInt32(Tics / TypeOnTime) - TruncToInt32((Tics - 1) / TypeOnTime);
	while (steps > 0 && State == 3)
	{
		// A line takes one step more than its length, a pause after its last character. After the
		// last line, the hold starts with Tics at 0.
		if (LineVisible > LineLen)
		{
			CurrLine++;
			if (CurrLine >= NumLines)
			{
				State = 1;
				Tics = 0;
				LineVisible = 0;
				break;
			}
			LineLen = HUDMessageLineLength(Lines, NumLines, CurrLine);
			LineVisible = 0;
		}
		steps--;
		// A colour escape is revealed with the character after it. The
		// skip stops at the end of the line's text: a line may end in an
		// escape that has no letter, or an unclosed "[".
		// The text is read no further than the line holds, whatever a
		// savegame made of the counters (or of the lines, broken again for
		// this screen).
		const char *text = CurrLine >= 0 && CurrLine < NumLines ? Lines[CurrLine].Text.GetChars() : "";
		const int end = std::min(LineLen, HUDMessageLineLength(Lines, NumLines, CurrLine));
		// An escape followed by [Red]Hi, with the escape at 0 and ']' at 5, jumps LineVisible to
		// 7, showing the escape together with the H. An escape with nothing after it ends the
		// line.
		if (LineVisible >= 0 && LineVisible < end && text[LineVisible] == TEXTCOLOR_ESCAPE)
		{
			int pos = LineVisible + 1;
			if (pos < end && text[pos] == '[')
			{
				while (pos < end && text[pos] != ']')
					pos++;
				if (pos < end)
					pos++;
			}
			else if (pos < end)
			{
				pos++;
			}
			LineVisible = pos < end ? pos + 1 : LineLen + 1;
		}
		else
		{
			LineVisible++;
		}
	}
	return false;
}

// Lines before CurrLine draw whole, the current one up to LineVisible characters, and later ones
// not at all.
void DHUDMessageTypeOnFadeOut::DoDraw(int linenum, int x, int y, bool clean, int hudheight)
{
	if (State != 3)
	{
		DHUDMessageFadeOut::DoDraw(linenum, x, y, clean, hudheight);
		return;
	}
	if (linenum < CurrLine)
		DHUDMessage::DoDraw(linenum, x, y, clean, hudheight);
	else if (linenum == CurrLine)
		DrawLineText(linenum, x, y, clean, hudheight, Alpha, std::max(LineVisible, 0));
}

void DHUDMessageTypeOnFadeOut::ScreenSizeChanged()
{
	// Counts the characters shown before the lines are broken anew.
	int shown = std::max(LineVisible, 0);
	for (int i = 0; i < CurrLine && i < NumLines; i++)
		shown += HUDMessageLineLength(Lines, NumLines, i);
	DHUDMessage::ScreenSizeChanged();
	if (State != 3)
		return;
	// The lines are broken anew; as many characters as before stay shown.
	// One tic's steps could reveal only one of them, so they are placed
	// directly, and the clock is set as if they had been typed.
	CurrLine = 0;
	LineLen = HUDMessageLineLength(Lines, NumLines, 0);
	LineVisible = 0;
	Tics = TruncToInt32(shown * double(TypeOnTime));
	while (shown > 0 && CurrLine < NumLines)
	{
		if (shown <= LineLen || CurrLine + 1 >= NumLines)
		{
			LineVisible = std::min(shown, LineLen);
			break;
		}
		shown -= LineLen;
		CurrLine++;
		LineLen = HUDMessageLineLength(Lines, NumLines, CurrLine);
	}
}
