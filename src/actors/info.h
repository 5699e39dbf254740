#pragma once
// The metaclass of actor classes: what the play simulation needs of a class
// beyond the type system's own data.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"
#include "objects/dobjtype.h"

struct FState;

class PClassActor : public PClass
{
	DECLARE_CLASS(PClassActor, PClass)
public:
	PClassActor();

	void DeriveData(PClass *newclass) override;
	bool GetActorColumns(FActorColumns &columns) const override;

	FState *StateArray = nullptr;      // the class's own states
	PClassActor *Replacement = nullptr;
	PClassActor *Replacee = nullptr;
	int StateCount = 0;
	uint8_t GameMask = 0;              // games the class belongs to; 0 every game
	uint16_t SpawnID = 0;
	int16_t YelkEdNum = -1;            // editor number; -1 none
	FString SourcePath;                // the lump that defined the class

	// Every actor class, in the order of construction.
	static TArray<PClassActor *> AllActorClasses;

	// Builds every actor class, compiling the scripts of the game data.
	static void StaticInit();
	// Registers each class's editor and spawn numbers.
	static void StaticSetActorNums();
};

// Seconds spent in action functions during the current tic.
extern double ActionCycles;
