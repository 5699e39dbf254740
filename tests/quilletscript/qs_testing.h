#pragma once
// The legacy script interpreter in tests: a global scope of a few test
// built-ins, a level script below it, and one statement read and evaluated
// the way the statement loop does, faults reported as the loop reports
// them.

#include <gtest/gtest.h>

#include <string>

#include "objects/objects_testing.h"
#include "core/palentry.h"
#include "quilletscript/qs_parser.h"

// Built-ins of the tests. They add nothing to the parser, so their
// operations run on any parser.
class FTestBuiltins : public FParser
{
public:
	// The integer sum of the arguments.
	void Sum()
	{
		int32_t sum = 0;
		for (int i = 0; i < ArgCount; i++)
			sum += intvalue(ArgValues[i]);
		ReturnValue.SetInt(sum);
	}
	void Count() { ReturnValue.SetInt(ArgCount); }
	void Fail() { script_error("test built-in failed\n"); }
	// The arguments' texts joined by "|", after the called name and ":".
	void Join()
	{
		FString text = CalledName + ":";
		for (int i = 0; i < ArgCount; i++)
		{
			if (i > 0)
				text += "|";
			text += stringvalue(ArgValues[i]);
		}
		ReturnValue.SetString(text);
	}
};

// The global scope and a level script under it, around one test.
class FTestScopes
{
public:
	FTestScopes()
	{
		global_script = new DQsScript;
		global_script->NewFunction("sum", static_cast<QsHandler>(&FTestBuiltins::Sum));
		global_script->NewFunction("count", static_cast<QsHandler>(&FTestBuiltins::Count));
		global_script->NewFunction("fail", static_cast<QsHandler>(&FTestBuiltins::Fail));
		global_script->NewFunction("join", static_cast<QsHandler>(&FTestBuiltins::Join));
		global_script->NewVariable("notfunc", SV_INT)->value = 4;
		Level = new DQsScript;
		Level->parent = global_script;
	}
	~FTestScopes()
	{
		Level->Destroy();
		global_script->Destroy();
		global_script = nullptr;
	}
	FTestScopes(const FTestScopes &) = delete;
	FTestScopes &operator=(const FTestScopes &) = delete;

	DQsScript *Level;
};

// The reported text of a fault raised by body, or "" when none was.
template<class Body>
std::string ReportedError(FParser &parse, Body body)
{
	try
	{
		try
		{
			body();
		}
		catch (const CQsError &error)
		{
			parse.ErrorMessage(error.GetMessage());
		}
	}
	catch (const CQuilletScriptError &error)
	{
		return error.GetMessage();
	}
	return "";
}

// Gives script the text, preprocessed; reads its first statement and
// evaluates it whole into result. The reported fault, or "".
inline std::string EvaluateStatement(DQsScript *script, const char *text, svalue_t &result)
{
	script->SetText(text);
	std::string error;
	try
	{
		script->Preprocess();
	}
	catch (const CQuilletScriptError &e)
	{
		return e.GetMessage();
	}
	FParser parse(script);
	return ReportedError(parse, [&] {
		parse.GetTokens(script->data);
		parse.EvaluateExpression(result, 0, parse.TokenCount - 1);
	});
}

// A value's kind and contents as text: "int 3", "fixed 98304", "string
// 'a'", "mobj" with the actor's class or null.
inline std::string Describe(const svalue_t &v)
{
	switch (v.type)
	{
	case SV_INT:
		return "int " + std::to_string(v.value);
	case SV_FIXED:
		return "fixed " + std::to_string(v.value);
	case SV_STRING:
		return std::string("string '") + v.string.GetChars() + "'";
	case SV_MOBJ:
		return "mobj";
	default:
		return "kind " + std::to_string(v.type) + " " + std::to_string(v.value);
	}
}

inline svalue_t IntValue(int32_t v)
{
	svalue_t value;
	value.SetInt(v);
	return value;
}

inline svalue_t FixedValue(int32_t v)
{
	svalue_t value;
	value.SetFixed(v);
	return value;
}

inline svalue_t StringValue(const char *text)
{
	svalue_t value;
	value.SetString(text);
	return value;
}

// A colour as one 0xAARRGGBB number.
inline uint32_t ArgbOf(PalEntry c)
{
	return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}
