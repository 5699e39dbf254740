// The text page: a story typed out over its background, one character
// every few tics.

#include <algorithm>
#include <cstring>

#include "core/stringtable.h"
#include "platform/d_event.h"
#include "resourcefiles/gamenames.h"
#include "screens/intermission.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_video.h"

IMPLEMENT_CLASS(DIntermissionScreenText, false, false)

void DIntermissionScreenText::Init(FIntermissionAction *desc, bool first)
{
	Super::Init(desc, first);
	// The description is taken as the text-screen kind without a check; a text that starts with
	// '$' names a string-table entry, looked up without the '$'.
	auto *action = static_cast<FIntermissionActionTextscreen *>(desc);
	if (action->mText[0] == '$')
		mTextStorage = GStrings(action->mText.GetChars() + 1);
	else
		mTextStorage = action->mText;
	// mText points into mTextStorage, so it must be set only after the storage holds its final
	// string.
	mText = mTextStorage.GetChars();
	mTicsPerChar = action->mTicsPerChar;
	mTextX = action->mTextX < 0 ? gameinfo.textscreenx : action->mTextX;
	mTextY = action->mTextY < 0 ? gameinfo.textscreeny : action->mTextY;
	mTextLength = int(strlen(mText));
	mTextColor = action->mTextColor;
	mTextDelayTics = action->mTextDelayTics;
	// A positive duration is counted from the moment the text is fully typed: a delay of 10, 50
	// characters at 3 tics each and a duration of 70 give 10 + 150 + 70 = 230, clamped to
	// INT32_MAX.
	if (mDurationTics > 0)
		mDurationTics = int(std::min<int64_t>(TextEndTic() + mDurationTics, INT32_MAX));
}

int64_t DIntermissionScreenText::TextEndTic() const
{
	// A speed of 0 (or less) shows the whole text once the delay is over.
	const int64_t perChar = std::max(mTicsPerChar, 0);
	return int64_t(mTextDelayTics) + int64_t(mTextLength) * perChar;
}

int DIntermissionScreenText::Responder(event_t *ev)
{
	if (ev->type != EV_KeyDown)
		return 0;
	const int64_t end = TextEndTic();
	// A key press while the text is still typing jumps to the end and answers 1; once all of it is
	// shown a key press answers -1; any other event gives 0.
	if (mTicsElapsed < end)
	{
		mTicsElapsed = int(std::min<int64_t>(end, INT32_MAX));
		return 1;
	}
	return -1;
}

void DIntermissionScreenText::Drawer()
{
	Super::Drawer();
	if (mTicsElapsed < mTextDelayTics || SmallFont == nullptr)
		return;

	FFont *font = SmallFont;
	const int width = screen->GetWidth();
	const int height = screen->GetHeight();
	int lines = 1;
	for (const char *c = mText; *c != 0; c++)
		lines += *c == '\n';
	const int fontheight = font->GetHeight() * CleanYfac;
	const bool roomy = (gameinfo.gametype & (GAME_Yelk | GAME_Calvur | GAME_Quon)) != 0;
	int rowpadding = (roomy ? 3 : -1) * CleanYfac;
	// Positions are 320x200 units around the screen's centre: mTextX 10 at CleanXfac 2 on a
	// 640-wide screen gives (10 - 160) * 2 + 320 = 20.
	const int x0 = (mTextX - 160) * CleanXfac + width / 2;
	int y0 = (mTextY - 100) * CleanYfac + height / 2;
	auto blockHeight = [&](int padding) { return int64_t(lines) * (fontheight + padding) - padding; };

	// A block running off the bottom first loses row padding down to 1, then is centred
	// vertically, never above the top.
	if (y0 + blockHeight(rowpadding) > height)
	{
		if (rowpadding > 0)
		{
			while (rowpadding > 1 && y0 + blockHeight(rowpadding) > height)
				rowpadding--;
		}
		if (y0 + blockHeight(rowpadding) > height)
			y0 = int(std::max<int64_t>((height - blockHeight(rowpadding)) / 2, 0));
	}

	int64_t count = mTextLength;
	if (mTicsPerChar > 0)
		count = std::min<int64_t>((int64_t(mTicsElapsed) - mTextDelayTics) / mTicsPerChar, mTextLength);
	int cx = x0, cy = y0;
	const int kerning = font->GetDefaultKerning();
	for (int64_t i = 0; i < count; i++)
	{
		const int c = uint8_t(mText[i]);
		if (c == '\n')
		{
			cx = x0;
			cy += fontheight + rowpadding;
			continue;
		}
		const int w = (font->GetCharWidth(c) + kerning) * CleanXfac;
		// A character that would pass the right edge is skipped, as are the rest of its row, until
		// a line break resets the column.
		if (cx + w > width)
			continue;
		screen->DrawChar(font, mTextColor, cx, cy, c, {{DTA_CleanNoMove, true}});
		cx += w;
	}
}
