// The saved forms of fonts, by their names, and of colour maps, by their
// light and fade colours and desaturation.

#include "console/c_console.h"
#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "video/v_colormaps.h"
#include "video/v_font.h"

// Fonts are saved by name alone. Writing stores NAME_None for a null font, and reading turns
// NAME_None back into a null pointer, so a missing font round-trips as null.
FSerializer &Serialize(FSerializer &arc, const char *key, FFont *&value, FFont ** /*defval*/)
{
	if (arc.isWriting())
	{
		FName name = value != nullptr ? value->GetName() : FName(NAME_None);
		Serialize(arc, key, name, nullptr);
	}
	else if (arc.isReading())
	{
		// A missing key leaves value untouched, so the caller's current font stays.
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		FName name = NAME_None;
		if (val->IsString())
			name = FName(UnicodeToString(*val));
		else
			arc.ReportError("String expected for '%s'\n", KeyText(key));
		// After a non-string entry the error is reported and name stays NAME_None, so value
		// becomes null; any other name is resolved through V_GetFont.
		value = name != NAME_None ? V_GetFont(name.GetChars()) : nullptr;
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FDynamicColormap *&value, FDynamicColormap **defval)
{
	if (arc.isWriting())
	{
		// The key is skipped only when both maps exist and their light colour, fade colour and
		// desaturation all match; a null on either side is always written.
		if (defval != nullptr && arc.canSkip() && value != nullptr && *defval != nullptr &&
		    PalEntryValue(value->LightColor) == PalEntryValue((*defval)->LightColor) &&
		    PalEntryValue(value->FadeColor) == PalEntryValue((*defval)->FadeColor) && value->Desaturation == (*defval)->Desaturation)
			return arc;
		arc.WriteKey(key);
		if (value == nullptr)
		{
			arc.WriteState->Null();
			return arc;
		}
		// The map is written as the array [light, fade, desaturation], the layout the reading
		// branch checks for.
		arc.WriteState->Emit([](auto &w) { w.StartArray(); });
		arc.WriteState->Uint(PalEntryValue(value->LightColor));
		arc.WriteState->Uint(PalEntryValue(value->FadeColor));
		arc.WriteState->Uint(unsigned(value->Desaturation));
		arc.WriteState->Emit([](auto &w) { w.EndArray(); });
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		// Elements past the third are ignored; anything that is not three leading unsigned numbers
		// falls back to NormalLight.
		if (val->IsArray() && val->Size() >= 3 && (*val)[0].IsUint() && (*val)[1].IsUint() && (*val)[2].IsUint())
		{
			value = GetSpecialLights(MakePalEntry((*val)[0].GetUint()), MakePalEntry((*val)[1].GetUint()),
			    int((*val)[2].GetUint()));
		}
		else
		{
			// The normal light is a safe stand-in; not counted.
			Printf("\034Gobject does not represent a colormap for '%s'\n", KeyText(key));
			value = &NormalLight;
		}
	}
	return arc;
}
