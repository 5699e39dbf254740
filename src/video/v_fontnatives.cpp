// Script natives of fonts and text: the "FFont" struct, the "_Screen" text
// drawers and the "DBrokenLines" rows.

#include "core/stringtable.h"
#include "scripting/vm/vm.h"
#include "video/v_brokenlines.h"
#include "video/v_font.h"
#include "video/v_video.h"

IMPLEMENT_CLASS(DBrokenLines, false, false)

void DBrokenLines::OnDestroy()
{
	// With Lines null and Count 0, StringWidth and StringAt return their out-of-range results
	// after destruction.
	V_FreeBrokenLines(Lines);
	Lines = nullptr;
	Count = 0;
	Super::OnDestroy();
}

int DBrokenLines::StringWidth(int index) const
{
	// The unsigned cast is unneeded after the index >= 0 test but matches Count's type; any index
	// outside 0..Count-1 gives -1.
	return index >= 0 && unsigned(index) < Count ? Lines[index].Width : -1;
}

FString DBrokenLines::StringAt(int index) const
{
	return index >= 0 && unsigned(index) < Count ? Lines[index].Text : FString("\xff");
}

namespace
{

// A font is a plain pointer to scripts, so a missing one ("FindFont" of a
// name nobody defined) reaches here as null: the script aborts instead.
FFont *FontParam(VMValue *params, TArray<VMValue> &defaults, int numparams, int index, const char *name)
{
	auto *font = static_cast<FFont *>(VMReadPointer(params, defaults, numparams, index));
	if (font == nullptr)
		NullParam(name);
	return font;
}

FFont *Self(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	// A method's self is always argument 0.
	return FontParam(params, defaults, numparams, 0, "self");
}

int FFont_GetHeight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Like the other getters here, it returns before reading any argument when the caller takes no
	// result, so a null self is not reported then.
	if (numrets < 1)
		return 0;
	rets[0].SetInt(Self(params, defaults, numparams)->GetHeight());
	return 1;
}

int FFont_GetCursor(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	// The cursor byte becomes a one-character string, e.g. '_' gives "_".
	rets[0].SetString(FString(char(Self(params, defaults, numparams)->GetCursor())));
	return 1;
}

int FFont_GetCharWidth(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(Self(params, defaults, numparams)->GetCharWidth(VMReadInt(params, defaults, numparams, 1)));
	return 1;
}

int FFont_StringWidth(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	const FString &text = VMReadString(params, defaults, numparams, 1);
	rets[0].SetInt(Self(params, defaults, numparams)->StringWidth(text.GetChars()));
	return 1;
}

int FFont_FindFont(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	// The argument is a name's number; the result is null when no font has that name, and nothing
	// is made.
	rets[0].SetPointer(FFont::FindFont(FName(ENamedName(VMReadInt(params, defaults, numparams, 0)))));
	return 1;
}

int FFont_GetFont(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	const FName name(ENamedName(VMReadInt(params, defaults, numparams, 0)));
	// Unlike FindFont, this goes through V_GetFont, which may make a new font from a lump or
	// texture.
	rets[0].SetPointer(V_GetFont(name.GetChars()));
	return 1;
}

int FFont_BreakLines(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Arguments are self, the text and the maximum width; the lines array passes to the
	// DBrokenLines, whose OnDestroy frees it.
	const FString &text = VMReadString(params, defaults, numparams, 1);
	const int maxwidth = VMReadInt(params, defaults, numparams, 2);
	unsigned count = 0;
	FBrokenLines *lines =
	    V_BreakLines(Self(params, defaults, numparams), maxwidth, reinterpret_cast<const uint8_t *>(text.GetChars()),
	        true, &count);
	auto *broken = new DBrokenLines(lines, count);
	if (numrets < 1)
		return 0;
	rets[0].SetObject(broken);
	return 1;
}

DBrokenLines *Lines(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	// A null self ends the script call instead of returning.
	return VMReadObjectNotNull<DBrokenLines>(params, defaults, numparams, 0, "self");
}

int BrokenLines_Count(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(int(Lines(params, defaults, numparams)->GetCount()));
	return 1;
}

int BrokenLines_StringWidth(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(Lines(params, defaults, numparams)->StringWidth(VMReadInt(params, defaults, numparams, 1)));
	return 1;
}

int BrokenLines_StringAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	if (numrets < 1)
		return 0;
	rets[0].SetString(Lines(params, defaults, numparams)->StringAt(VMReadInt(params, defaults, numparams, 1)));
	return 1;
}

// The tags follow the fixed arguments.
VMVa_List TagsFrom(VMValue *params, int numparams, int first)
{
	// Tag values start right after the fixed arguments: 9 parameters with first 5 give 4 tags from
	// params + 5, and fewer parameters than first give an empty list.
	return VMVa_List{params + first, 0, numparams > first ? numparams - first : 0};
}

int Screen_DrawChar(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FFont *font = FontParam(params, defaults, numparams, 0, "font");
	VMVa_List tags = TagsFrom(params, numparams, 5);
	// Arguments 1 to 4 go to DrawChar in order; tags start at argument 5.
	screen->DrawChar(font, VMReadInt(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3), VMReadInt(params, defaults, numparams, 4), tags);
	return 0;
}

int Screen_DrawText(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FFont *font = FontParam(params, defaults, numparams, 0, "font");
	const FString &text = VMReadString(params, defaults, numparams, 4);
	// "$id" names a text of the string table.
	const char *shown = text[0] == '$' ? GStrings(text.GetChars() + 1) : text.GetChars();
	VMVa_List tags = TagsFrom(params, numparams, 5);
	screen->DrawText(font, VMReadInt(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3), shown, tags);
	return 0;
}

// Defines a descriptor pointer and descriptor; e.g. TEXT_NATIVE("FFont", FFont, GetHeight) binds
// the script name "GetHeight" of class "FFont" to FFont_GetHeight, so the script name is the last
// argument and BrokenLines_Count registers as "Count".
#define TEXT_NATIVE(cls, prefix, name) \
	VMNativeFunction *prefix##_##name##_VMPtr; \
	const AFuncDesc prefix##_##name##_Desc = {cls, #name, prefix##_##name, &prefix##_##name##_VMPtr};

TEXT_NATIVE("FFont", FFont, GetHeight)
TEXT_NATIVE("FFont", FFont, GetCursor)
TEXT_NATIVE("FFont", FFont, GetCharWidth)
TEXT_NATIVE("FFont", FFont, StringWidth)
TEXT_NATIVE("FFont", FFont, FindFont)
TEXT_NATIVE("FFont", FFont, GetFont)
TEXT_NATIVE("FFont", FFont, BreakLines)
TEXT_NATIVE("DBrokenLines", BrokenLines, Count)
TEXT_NATIVE("DBrokenLines", BrokenLines, StringWidth)
TEXT_NATIVE("DBrokenLines", BrokenLines, StringAt)
TEXT_NATIVE("_Screen", Screen, DrawChar)
TEXT_NATIVE("_Screen", Screen, DrawText)

} // namespace

// One record for each of the twelve descriptors defined above.
AREG_RECORD(FFont_GetHeight_Desc);
AREG_RECORD(FFont_GetCursor_Desc);
AREG_RECORD(FFont_GetCharWidth_Desc);
AREG_RECORD(FFont_StringWidth_Desc);
AREG_RECORD(FFont_FindFont_Desc);
AREG_RECORD(FFont_GetFont_Desc);
AREG_RECORD(FFont_BreakLines_Desc);
AREG_RECORD(BrokenLines_Count_Desc);
AREG_RECORD(BrokenLines_StringWidth_Desc);
AREG_RECORD(BrokenLines_StringAt_Desc);
AREG_RECORD(Screen_DrawChar_Desc);
AREG_RECORD(Screen_DrawText_Desc);
