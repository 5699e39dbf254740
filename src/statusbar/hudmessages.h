#pragma once
// HUD messages: blocks of text that the status bar holds in its layers,
// ticks and draws until they expire. Four classes differ only in timing.

#include <cstdint>

#include "objects/dobject.h"
#include "objects/dobjgc.h"
#include "video/r_renderstyle.h"
#include "video/v_font.h"

class DHUDMessage : public DObject
{
	DECLARE_CLASS(DHUDMessage, DObject)
	HAS_OBJECT_POINTERS
public:
	// Times in seconds, kept in tics (35 a second, truncated). Without a
	// HUD size (hudwidth or hudheight 0) x and y are fractions of the
	// screen; with one they are virtual pixels whose first decimal says the
	// alignment.
	DHUDMessage(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight, EColorRange color,
	    float holdTime);
	// For the type system: all zero, no text until a savegame fills it.
	DHUDMessage() = default;
	~DHUDMessage() override;

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;

	virtual void ResetText(const char *text);
	virtual void DrawSetup();
	virtual void DoDraw(int linenum, int x, int y, bool clean, int hudheight);
	// True when the message has expired.
	virtual bool Tick();
	virtual void ScreenSizeChanged();

	// bottom: the screen row where the usable area ends; visibility: the
	// display conditions of this frame (bits as VisibilityFlags).
	void Draw(int bottom, int visibility);
	void CalcClipCoords(int hudheight);

	FBrokenLines *Lines;
	int Width;
	int Height;
	int NumLines;
	float Left;
	float Top;
	bool CenterX;
	bool NoWrap;
	int HoldTics;
	int Tics;
	// 0 fading in, 1 holding, 2 fading out, 3 typing on.
	int State;
	// Hidden while: 1 the view is shown, 2 the full automap is, 4 the
	// automap is shown over the view.
	int VisibilityFlags;
	int HUDWidth, HUDHeight;
	int ClipX, ClipY, ClipWidth, ClipHeight;
	int WrapWidth;
	int ClipLeft, ClipTop, ClipRight, ClipBottom;
	bool HandleAspect;
	EColorRange TextColor;
	FFont *Font;
	FRenderStyle Style;
	double Alpha;
	TGCPtr<DHUDMessage> Next;
	uint32_t SBarID;
	// The constructor's text; owned (new[]).
	char *SourceText;

protected:
	// The text of line linenum, at most maxlen bytes of it, at the opacity.
	void DrawLineText(int linenum, int x, int y, bool clean, int hudheight, double alpha, int maxlen);
	void FreeTexts();
};

class DHUDMessageFadeOut : public DHUDMessage
{
	DECLARE_CLASS(DHUDMessageFadeOut, DHUDMessage)
public:
	DHUDMessageFadeOut(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight,
	    EColorRange color, float holdTime, float fadeOutTime);
	DHUDMessageFadeOut() = default;

	void Serialize(FSerializer &arc) override;
	void DoDraw(int linenum, int x, int y, bool clean, int hudheight) override;
	bool Tick() override;

	int FadeOutTics;
};

class DHUDMessageFadeInOut : public DHUDMessageFadeOut
{
	DECLARE_CLASS(DHUDMessageFadeInOut, DHUDMessageFadeOut)
public:
	DHUDMessageFadeInOut(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight,
	    EColorRange color, float holdTime, float fadeInTime, float fadeOutTime);
	DHUDMessageFadeInOut() = default;

	void Serialize(FSerializer &arc) override;
	void DoDraw(int linenum, int x, int y, bool clean, int hudheight) override;
	bool Tick() override;

	int FadeInTics;
};

class DHUDMessageTypeOnFadeOut : public DHUDMessageFadeOut
{
	DECLARE_CLASS(DHUDMessageTypeOnFadeOut, DHUDMessageFadeOut)
public:
	DHUDMessageTypeOnFadeOut(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight,
	    EColorRange color, float typeTime, float holdTime, float fadeOutTime);
	DHUDMessageTypeOnFadeOut() = default;

	void Serialize(FSerializer &arc) override;
	void DoDraw(int linenum, int x, int y, bool clean, int hudheight) override;
	bool Tick() override;
	void ScreenSizeChanged() override;

	// Tics per character.
	float TypeOnTime;
	int CurrLine;
	int LineVisible;
	int LineLen;
};
