#pragma once
// What the parts of the DECORATE reader share among themselves.

#include "core/sc_man.h"

class PClassActor;
class PNamespace;
class PSymbolTable;
struct Baggage;
struct ExpVal;
struct FPropertyInfo;
class AActor;

// An integer as it is, a float truncated toward zero (0x80000000 when out of
// range), any other type 0.
int ConstantIntValue(const ExpVal &val);
// After "const" and "enum", into the table (the namespace's, or the class's
// with cls).
void ParseConstantDefinition(FScanner &sc, PSymbolTable *symt, PClassActor *cls, PNamespace *ns);
void ParseEnumDefinition(FScanner &sc, PSymbolTable *symt, PClassActor *cls, PNamespace *ns);
// After "ACTOR": the header and the body.
void ParseActor(FScanner &sc, PNamespace *ns);
// The arguments of a native property by its letters, into the cells the
// handler reads; false when nothing is to be called.
bool ParsePropertyArguments(FScanner &sc, const FPropertyInfo *prop, AActor *defaults, Baggage &bag);
// The cells of the latest ParsePropertyArguments, count first.
union FPropParam;
FPropParam *PropertyCells();
