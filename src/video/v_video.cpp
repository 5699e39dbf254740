#include "video/v_video.h"

DFrameBuffer *screen;

int DisplayWidth;
int DisplayHeight;
int CleanXfac = 1;
int CleanYfac = 1;
int BorderTopRefresh;
int BorderNeedRefresh;

namespace
{

void MarkScreen()
{
	GC::Mark(screen);
}

GC::FGCRootHook ScreenRoot(GC::ROOT_Screen, MarkScreen);

} // namespace

bool FDrawCall::HasTag(EDrawTag tag) const
{
	for (const FDrawTag &entry : Tags)
	{
		if (entry.Tag == tag)
			return true;
	}
	return false;
}

double FDrawCall::TagValue(EDrawTag tag, double def) const
{
	for (const FDrawTag &entry : Tags)
	{
		if (entry.Tag == tag)
			return entry.Value;
	}
	return def;
}

FDrawCall &DCanvas::Record(EDrawCallKind kind, std::initializer_list<FDrawTag> tags)
{
	FDrawCall &call = DrawCalls[DrawCalls.Push(FDrawCall())];
	call.Kind = kind;
	for (const FDrawTag &tag : tags)
		call.Tags.Push(tag);
	return call;
}

void DCanvas::Clear(int left, int top, int right, int bottom, int palcolor, uint32_t color)
{
	FDrawCall &call = Record(DRAWCALL_Clear, {});
	call.Rect[0] = left;
	call.Rect[1] = top;
	call.Rect[2] = right;
	call.Rect[3] = bottom;
	call.Color = palcolor;
	call.RGB = color;
}

void DCanvas::Dim(PalEntry color, float amount, int x0, int y0, int w, int h)
{
	FDrawCall &call = Record(DRAWCALL_Dim, {});
	call.DimColor = color;
	call.DimAmount = amount;
	call.Rect[0] = x0;
	call.Rect[1] = y0;
	call.Rect[2] = w;
	call.Rect[3] = h;
}

void DCanvas::DrawText(FFont *font, int normalcolor, double x, double y, const char *string,
    std::initializer_list<FDrawTag> tags)
{
	FDrawCall &call = Record(DRAWCALL_Text, tags);
	call.Font = font;
	call.Color = normalcolor;
	call.X = x;
	call.Y = y;
	call.Text = string;
}

void DCanvas::DrawChar(FFont *font, int normalcolor, double x, double y, int character,
    std::initializer_list<FDrawTag> tags)
{
	FDrawCall &call = Record(DRAWCALL_Char, tags);
	call.Font = font;
	call.Color = normalcolor;
	call.X = x;
	call.Y = y;
	call.Character = character;
}

void DCanvas::DrawTexture(FTexture *img, double x, double y, std::initializer_list<FDrawTag> tags)
{
	FDrawCall &call = Record(DRAWCALL_Texture, tags);
	call.Texture = img;
	call.X = x;
	call.Y = y;
}

void V_SetBorderNeedRefresh()
{
	BorderNeedRefresh++;
}

void DCanvas::FlatFill(int left, int top, int right, int bottom, FTexture *src, bool local_origin)
{
	FDrawCall &call = Record(DRAWCALL_FlatFill, {});
	call.Rect[0] = left;
	call.Rect[1] = top;
	call.Rect[2] = right;
	call.Rect[3] = bottom;
	call.Texture = src;
	call.Character = local_origin;
}
