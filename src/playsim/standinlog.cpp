/*
 * Turns values of several types into FString text, and exists only when THYRREL_TEST_HOOKS is
 * defined. Each StandInText overload is chosen by the argument's type; the angle and vector forms
 * reuse the double form. Null actor or class pointers, and nullptr itself, become "null".
 */
#include "playsim/standinlog.h"

#ifdef THYRREL_TEST_HOOKS

#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"

FStandInLog StandInLog;

FString StandInText(const AActor *actor)
{
	return actor != nullptr ? FString(actor->GetTag()) : FString("null");
}

FString StandInText(const PClass *cls)
{
	return cls != nullptr ? FString(cls->TypeIdent.GetChars()) : FString("null");
}

FString StandInText(std::nullptr_t)
{
	return "null";
}

FString StandInText(double value)
{
	FString text;
	// %.17g keeps enough digits that different doubles give different text, so 0.1 prints as
	// 0.10000000000000001.
	text.Format("%.17g", value);
	return text;
}

FString StandInText(DAngle angle)
{
	return StandInText(angle.Degrees);
}

FString StandInText(const DVector3 &vec)
{
	return "(" + StandInText(vec.X) + " " + StandInText(vec.Y) + " " + StandInText(vec.Z) + ")";
}

FString StandInText(int value)
{
	FString text;
	text.Format("%d", value);
	return text;
}

FString StandInText(bool value)
{
	return value ? "true" : "false";
}

FString StandInText(FName name)
{
	return name.GetChars();
}

FString StandInText(FSoundID sound)
{
	FString text;
	text.Format("sound %d", sound.GetIndex());
	return text;
}

FString StandInText(const char *text)
{
	return text;
}

#endif
