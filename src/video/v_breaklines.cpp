// The line breaker: splits text into rows no wider than a limit, carrying
// colour escapes across the breaks.

#include <cctype>
#include <cstdint>

#include "video/v_font.h"

namespace
{

bool IsWhite(uint8_t c)
{
	return isspace(c) != 0;
}

void AddLine(TArray<FBrokenLines> &lines, FFont *font, const FString &color, const uint8_t *start, const uint8_t *end)
{
	FBrokenLines line;
	if (color.IsNotEmpty())
		line.Text = FString(TEXTCOLOR_ESCAPE, color);
	line.Text.AppendCStrPart(reinterpret_cast<const char *>(start), end - start);
	line.Width = font->StringWidth(line.Text.GetChars());
	lines.Push(line);
}

} // namespace

FBrokenLines *V_BreakLines(FFont *font, int maxwidth, const uint8_t *string, bool preservecolor, unsigned int *count)
{
	TArray<FBrokenLines> lines;
	FString lastcolor, linecolor;
	const uint8_t *start = string;     // first byte of the current line
	const uint8_t *space = nullptr;    // start of its latest run of whitespace
	const uint8_t *p = string;
	// Wide, as in StringWidth: a font may give any advance.
	int64_t width = 0;

	for (;;)
	{
		uint8_t c = *p;
		if (c == 0)
			break;
		if (c == uint8_t(TEXTCOLOR_ESCAPE))
		{
			if (p[1] == 0)
			{
				p++;
				break;
			}
			const uint8_t *selector = p + 1;
			const uint8_t *end = selector + 1;
			if (*selector == '[')
			{
				while (*end != 0 && end[-1] != ']')
					end++;
			}
			lastcolor = FString(reinterpret_cast<const char *>(selector), end - selector);
			p = end;
			continue;
		}
		if (IsWhite(c) && !(p > string && IsWhite(p[-1])))
			space = p;

		const int64_t nw = font->GetCharWidth(c);
		if (c != '\n' && (width <= 0 || width + nw <= maxwidth))
		{
			width += nw + font->GetDefaultKerning();
			p++;
			continue;
		}

		const uint8_t *breakat = space != nullptr ? space : p;
		AddLine(lines, font, linecolor, start, breakat);
		if (c == '\n' && !preservecolor)
			lastcolor = "";
		linecolor = lastcolor;

		const uint8_t *next = breakat;
		while (*next != 0 && IsWhite(*next) && *next != '\n')
			next++;
		if (*next == 0)
		{
			// Nothing but whitespace is left.
			start = p = next;
			break;
		}
		start = *next == '\n' ? next + 1 : next;
		p = start;
		space = nullptr;
		width = 0;
	}

	for (const uint8_t *q = start; q < p; q++)
	{
		if (!IsWhite(*q))
		{
			AddLine(lines, font, linecolor, start, p);
			break;
		}
	}

	auto *result = new FBrokenLines[lines.Size() + 1];
	for (unsigned i = 0; i < lines.Size(); i++)
		result[i] = lines[i];
	result[lines.Size()].Width = -1;
	if (count != nullptr)
		*count = lines.Size();
	return result;
}

void V_FreeBrokenLines(FBrokenLines *lines)
{
	delete[] lines;
}
