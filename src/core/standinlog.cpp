#include "core/standinlog.h"

#ifdef THYRREL_TEST_HOOKS

FStandInLog StandInLog;

FString StandInText(std::nullptr_t)
{
	return "null";
}

FString StandInText(double value)
{
	FString text;
	text.Format("%.17g", value);
	return text;
}

FString StandInText(DAngle angle)
{
	return StandInText(angle.Degrees);
}

FString StandInText(const DVector3 &vec)
{
	// A vector of 1, 2.5 and 0 reads "(1 2.5 0)": the coordinates are separated by spaces, not
	// commas, so they stay apart from the commas between a call's arguments.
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

FString StandInText(const char *text)
{
	return text;
}

#endif
