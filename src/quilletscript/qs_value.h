#pragma once
// The legacy script's tagged value, its conversions, and the named variable
// object of the scope chains.

#include <cstdint>

#include "core/fstring.h"
#include "objects/dobject.h"

class AActor;
class FParser;
struct FLineSpecial;

// Value kinds. The numbers are saved with variables, so they are fixed.
enum
{
	SV_STRING = 0,
	SV_INT = 1,
	SV_MOBJ = 2,
	SV_FUNCTION = 3,
	SV_LABEL = 4,
	SV_CONST = 5,
	SV_FIXED = 6,
	SV_INTREF = 7,
	SV_MOBJREF = 8,
	SV_LINESPECIAL = 9,
};

// One value, copied by value. value holds the 32-bit integer, 16.16 fixed
// number or label offset; an actor lives in a pointer-sized member of its
// own.
struct svalue_t
{
	int32_t type = SV_INT;
	FString string;
	int32_t value = 0;
	AActor *mobj = nullptr;

	void SetInt(int32_t v)
	{
		type = SV_INT;
		value = v;
	}
	void SetFixed(int32_t v)
	{
		type = SV_FIXED;
		value = v;
	}
	void SetMobj(AActor *actor)
	{
		type = SV_MOBJ;
		mobj = actor;
	}
	void SetString(const FString &text)
	{
		type = SV_STRING;
		string = text;
	}
};

// Decimal text as a 32-bit integer, saturating; 0 without digits.
int32_t QS_TextToInt(const char *text);

// The conversions every operator and built-in uses; none fails.
int32_t intvalue(const svalue_t &v);
int32_t fixedvalue(const svalue_t &v);
double floatvalue(const svalue_t &v);
FString stringvalue(const svalue_t &v);
// The actor a value stands for, or null (see the variable rules).
AActor *actorvalue(const svalue_t &v);

// A built-in function: a parser operation that reads the parser's arguments
// and writes its ReturnValue.
using QsHandler = void (FParser::*)();

class DQsVariable : public DObject
{
	DECLARE_CLASS(DQsVariable, DObject)
	HAS_OBJECT_POINTERS
public:
	DQsVariable();
	DQsVariable(const char *name, int type);

	void Serialize(FSerializer &arc) override;

	void GetValue(svalue_t &result);
	void SetValue(const svalue_t &v);

	FString name;
	TGCPtr<DQsVariable> next;
	int32_t type;
	FString string;
	TGCPtr<AActor> actor;
	// The saved word: integer, fixed number or label offset.
	int32_t value;
	// What the global script's engine variables and functions refer to;
	// never saved, rebuilt at every start.
	int32_t *intref;
	TGCPtr<AActor> *mobjref;
	const FLineSpecial *special;
	QsHandler handler;
};
