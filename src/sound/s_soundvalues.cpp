// The saved and script forms of sound ids: a sound is saved, and folded
// into script code, as the id of its logical name.

#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "objects/types.h"
#include "scripting/compiler/codegen_constant.h"
#include "sound/s_sound.h"

FSerializer &Serialize(FSerializer &arc, const char *key, FSoundID &value, FSoundID *defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			const char *name = value.GetChars();
			if (name != nullptr && *name != 0)
				arc.WriteState->String(name);
			else
				arc.WriteState->Null();
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsString())
		{
			value = FSoundID(S_FindSound(UnicodeToString(*val)));
		}
		else if (val->IsNull())
		{
			value = FSoundID(S_FindSound(nullptr));
		}
		else
		{
			arc.ReportError("string type expected for '%s'\n", KeyText(key));
			value = FSoundID(0);
		}
	}
	return arc;
}

namespace
{

// The text under the key, or null when there is none.
const char *ReadSoundText(FSerializer &ar, const char *key)
{
	const char *text = nullptr;
	ar.StringPtr(key, text);
	return text;
}

} // namespace

void PSound::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	// Sound 0 (and an id outside the table) is written as a null text.
	const char *text = FSoundID(*static_cast<const int *>(addr)).GetChars();
	ar.StringPtr(key, text);
}

bool PSound::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	const char *text = ReadSoundText(ar, key);
	if (text == nullptr)
		return false;
	*static_cast<int *>(addr) = S_FindSound(text);
	return true;
}

FxConstant::FxConstant(FSoundID val, const FScriptPosition &pos) : FxConstant(TypeSound, pos)
{
	value.Int = val.GetIndex();
}
