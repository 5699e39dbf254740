// The saved form of a texture id: its texture's name and use type, so that
// a save reads back into another load order of the archives.

#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "textures/textures.h"

FSerializer &Serialize(FSerializer &arc, const char *key, FTextureID &value, FTextureID *defval)
{
	if (arc.isWriting())
	{
		if (!MustWrite(arc, value, defval))
			return arc;
		arc.WriteKey(key);
		FTexture *tex = value.isValid() ? TexMan[value] : nullptr;
		if (!value.Exists())
		{
			arc.WriteState->Null();
		}
		else if (tex == nullptr)
		{
			// The null texture, and an id the registry no longer has.
			arc.WriteState->Int(0);
		}
		else
		{
			arc.WriteState->Emit([](auto &w) { w.StartArray(); });
			arc.WriteState->String(tex->Name.GetChars());
			arc.WriteState->Int(tex->UseType);
			arc.WriteState->Emit([](auto &w) { w.EndArray(); });
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsArray() && val->Size() >= 2 && (*val)[0].IsString() && (*val)[1].IsInt())
		{
			FString name = UnicodeToString((*val)[0]);
			value = TexMan.GetTexture(name.GetChars(), (*val)[1].GetInt(), 0);
		}
		else if (val->IsNull())
		{
			value.SetInvalid();
		}
		else if (val->IsInt() && val->GetInt() == 0)
		{
			value.SetNull();
		}
		else
		{
			arc.ReportError("object does not represent a texture for '%s'\n", KeyText(key));
			value.SetNull();
		}
	}
	return arc;
}
