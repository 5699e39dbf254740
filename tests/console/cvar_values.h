#pragma once
// Console variable values in the union the variables are set through.

#include "console/c_cvars.h"

inline UCVarValue Text(const char *text)
{
	UCVarValue value;
	value.AsText = text;
	return value;
}

inline UCVarValue Float(float f)
{
	UCVarValue value;
	value.AsFloat = f;
	return value;
}

inline UCVarValue Int(int i)
{
	UCVarValue value;
	value.AsInt = i;
	return value;
}
