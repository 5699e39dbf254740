#pragma once
// The native actor properties both script front ends read: the parse
// context of one class definition, the parameter cells a property's
// arguments are read into, and the record macros of the handlers.

#include "actors/info.h"
#include "actors/statedefinitions.h"
#include "core/sc_man.h"
#include "scripting/vm/vm.h"
#include "core/palentry.h"

class FxExpression;
class PNamespace;

// One argument of a property. Pointers fill all eight bytes; integers are
// 32-bit.
union FPropParam
{
	int i;
	double d;
	const char *s;
	FxExpression *exp;
};
static_assert(sizeof(FPropParam) == 8, "a parameter cell is 8 bytes");

// The parse context of one actor class definition.
struct Baggage
{
	PNamespace *Namespace = nullptr;
	PClassActor *DefinedClass = nullptr;
	bool DropListOpen = false; // this definition started its own drop list
	bool StatesDone = false;
	bool IsDecorate = false;
	int StateIndex = 0;
	int LumpIndex = 0;
	VersionInfo Version = {2, 0, 0};
	FStateDefinitions StateBuilder;
	FDropItem *DropList = nullptr;
	FScriptPosition ScriptPosition{FString(), 0};
};

// The class of that name deriving from ancestor, or a placeholder for it
// under ancestor; null for "none" and "". A class of that name that does not
// derive from ancestor is an error. With optional, an unknown name gives null
// and makes no placeholder.
PClassActor *FindClassTentative(const char *name, PClass *ancestor, bool optional = false);

// The colour of a "C" argument whose kind cell is argument no: three
// numbers packed as 0xRRGGBB, or a colour name or hex triplet. The fourth
// byte is 0.
PalEntry ColorParam(Baggage &bag, FPropParam *params, int no);
// The colour with the byte in its fourth, top byte.
uint32_t ColorWithTopByte(PalEntry color, int top);

// Cell 0 is the number of argument cells that follow.
#define PROP_PARM_COUNT (params[0].i)
#define PROP_STRING_PARM(var, no) const char *var = params[(no) + 1].s
#define PROP_EXP_PARM(var, no) FxExpression *var = params[(no) + 1].exp
#define PROP_INT_PARM(var, no) int var = params[(no) + 1].i
#define PROP_DOUBLE_PARM(var, no) double var = params[(no) + 1].d

#define DEFINE_PROPERTY_RECORD(handler, fullname, letters, cls, cat) \
	static void handler([[maybe_unused]] AActor *defaults, [[maybe_unused]] PClassActor *info, \
	    [[maybe_unused]] Baggage &bag, [[maybe_unused]] FPropParam *params); \
	static const FPropertyInfo handler##_Info = {fullname, letters, #cls, handler, cat}; \
	GREG_RECORD(handler##_Info); \
	static void handler([[maybe_unused]] AActor *defaults, [[maybe_unused]] PClassActor *info, \
	    [[maybe_unused]] Baggage &bag, [[maybe_unused]] FPropParam *params)

// "name", of Actor or a class below it.
#define DEFINE_PROPERTY(name, letters, cls) DEFINE_PROPERTY_RECORD(Prop_##cls##_##name, #name, letters, cls, 0)
// The three that only DECORATE accepts.
#define DEFINE_DECORATE_PROPERTY(name, letters, cls) DEFINE_PROPERTY_RECORD(Prop_##cls##_##name, #name, letters, cls, 1)
// "Class.name".
#define DEFINE_CLASS_PROPERTY(name, letters, cls) \
	DEFINE_PROPERTY_RECORD(Prop_##cls##_##name, #cls "." #name, letters, cls, 0)
// "prefix.name", of the class cls.
#define DEFINE_CLASS_PROPERTY_PREFIX(prefix, name, letters, cls) \
	DEFINE_PROPERTY_RECORD(Prop_##cls##_##prefix##_##name, #prefix "." #name, letters, cls, 0)
