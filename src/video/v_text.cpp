// Text on a canvas: one character or a string in a font, through the tag
// lists of texture drawing, switching colour tables at colour escapes.

#include "video/v_font.h"
#include "video/v_textcolors.h"
#include "video/v_video.h"

namespace
{

// The table of a colour range; ranges past the defined ones draw untranslated.
FRemapTable *RangeTable(FFont *font, int range)
{
	// A range at or past NumTextColors, for example 40 when 12 are defined, draws untranslated.
	if (range >= NumTextColors)
		range = CR_UNTRANSLATED;
	return font->GetColorTranslation(range);
}

template<class T>
void DrawCharWith(DCanvas *canvas, FFont *font, int normalcolor, double x, double y, int character, T &tags)
{
	if (font == nullptr)
		return;
	// No width is requested, because one character needs no advance.
	FTexture *pic = font->GetChar(character, nullptr);
	if (pic == nullptr)
		return;
	DrawParms parms;
	// Tags are parsed against the glyph, and a false result draws nothing.
	if (!canvas->ParseDrawTextureTags(pic, x, y, ListGetTag(tags), tags, &parms, false))
		return;
	// The remap is set after tag parsing, so the range's table is the one used.
	parms.Remap = RangeTable(font, normalcolor);
	canvas->DrawTextureParms(pic, parms);
}

template<class T>
void DrawTextWith(DCanvas *canvas, FFont *font, int normalcolor, double x, double y, const char *string, T &tags)
{
	if (font == nullptr || string == nullptr)
		return;
	DrawParms parms;
	// Tags are parsed without a texture and with the text flag set; each character is placed later
	// in DrawTextCommon.
	if (!canvas->ParseDrawTextureTags(nullptr, 0, 0, ListGetTag(tags), tags, &parms, true))
		return;
	canvas->DrawTextCommon(font, normalcolor, x, y, string, parms);
}

// The call's common fields; null (nothing recorded) passes through.
FDrawCall *RecordText(FDrawCall *call, FFont *font, int normalcolor, double x, double y)
{
	if (call == nullptr)
		return nullptr;
	call->Font = font;
	call->Color = normalcolor;
	call->X = x;
	call->Y = y;
	return call;
}

} // namespace

void DCanvas::DrawChar(FFont *font, int normalcolor, double x, double y, int character,
    std::initializer_list<FDrawTag> tags)
{
	// The call is recorded before drawing, even when the font or string is null.
	if (FDrawCall *call = RecordText(Record(DRAWCALL_Char, tags), font, normalcolor, x, y))
		call->Character = character;
	// The initializer list is copied into a tag list, so both overloads share one template.
	FDrawTagList list{tags.begin(), tags.end()};
	DrawCharWith(this, font, normalcolor, x, y, character, list);
}

void DCanvas::DrawChar(FFont *font, int normalcolor, double x, double y, int character, VMVa_List &tags)
{
	// Variable-argument tags are not recorded; an empty tag set is passed to Record.
	if (FDrawCall *call = RecordText(Record(DRAWCALL_Char, {}), font, normalcolor, x, y))
		call->Character = character;
	DrawCharWith(this, font, normalcolor, x, y, character, tags);
}

void DCanvas::DrawText(FFont *font, int normalcolor, double x, double y, const char *string,
    std::initializer_list<FDrawTag> tags)
{
	if (FDrawCall *call = RecordText(Record(DRAWCALL_Text, tags), font, normalcolor, x, y))
		call->Text = string;
	FDrawTagList list{tags.begin(), tags.end()};
	DrawTextWith(this, font, normalcolor, x, y, string, list);
}

void DCanvas::DrawText(FFont *font, int normalcolor, double x, double y, const char *string, VMVa_List &tags)
{
	if (FDrawCall *call = RecordText(Record(DRAWCALL_Text, {}), font, normalcolor, x, y))
		call->Text = string;
	DrawTextWith(this, font, normalcolor, x, y, string, tags);
}

void DCanvas::DrawTextCommon(FFont *font, int normalcolor, double x, double y, const char *string, DrawParms &parms)
{
	// The line height is CellY if set, otherwise the font height plus one, times CleanScaleY.
	// Height 7 at scale 2 gives 16. The result is written back into CellY.
	const int h = (parms.CellY != 0 ? parms.CellY : font->GetHeight() + 1) * parms.CleanScaleY;
	parms.CellY = h;

	int boldcolor;
	if (normalcolor >= NumTextColors)
	{
		normalcolor = CR_UNTRANSLATED;
		boldcolor = CR_BOLD;
	}
	else
		boldcolor = normalcolor != 0 ? normalcolor - 1 : NumTextColors - 1;
	FRemapTable *range = RangeTable(font, normalcolor);
	const int kerning = font->GetDefaultKerning();

	double cx = x, cy = y;
	const auto *ch = reinterpret_cast<const uint8_t *>(string);
	// Escape bytes count towards the limit like any other.
	const uint8_t *const start = ch;
	// MaxStrLen counts bytes read, including escapes.
	while (ch - start < parms.MaxStrLen)
	{
		const uint8_t c = *ch++;
		if (c == 0)
			break;
		if (c == uint8_t(TEXTCOLOR_ESCAPE))
		{
			// This call moves ch past the escape sequence.
			const int newcolor = V_ParseFontColor(ch, normalcolor, boldcolor);
			if (newcolor != CR_UNDEFINED)
				range = RangeTable(font, newcolor);
			continue;
		}
		if (c == '\n')
		{
			cy += h;
			cx = x;
			continue;
		}
		int w;
		FTexture *pic = font->GetChar(c, &w);
		if (pic != nullptr)
		{
			parms.Remap = range;
			SetTextureParms(&parms, pic, cx, cy);
			// A fixed cell width replaces the glyph's advance and stretches the glyph to the cell.
			if (parms.CellX != 0)
			{
				w = parms.CellX;
				parms.DestWidth = parms.CellX;
				parms.DestHeight = h;
			}
			DrawTextureParms(pic, parms);
		}
		// Kerning is added before scaling: width 8, kerning 1 and scale 2 advance by 18.
		cx += (w + kerning) * parms.CleanScaleX;
	}
}
