#pragma once
// The metaclass of actor classes: what the play simulation needs of a class
// beyond the type system's own data: its states and labels, replacements,
// numbers, damage factors, pain chances and drop items.

#include <cstdint>

#include "actors/states.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "objects/dobjtype.h"

class AActor;
class FIntCVar;

// One entry of a drop-item list. Entries come from ClassDataAllocator and
// are never freed one by one.
struct FDropItem
{
	FDropItem *Next;
	FName Name;        // the item class
	int Probability;   // out of 256; 255 when none was given
	int Amount;        // -1 when none was given
};
static_assert(sizeof(FDropItem) == 24, "a drop item is 24 bytes");

// Damage factors of a class by damage type; the entry under None is the
// class's default factor.
struct DmgFactors : public TMap<FName, double>
{
	// The damage scaled by this table alone, truncated toward zero.
	int Apply(FName type, int damage);
};
template<> struct IsRelocatable<DmgFactors> : std::true_type {};

// Pain chances of a class by damage type, 0 to 256.
typedef TMap<FName, int> PainChanceList;

class PClassActor : public PClass
{
	DECLARE_CLASS(PClassActor, PClass)
public:
	PClassActor();
	~PClassActor();

	int PointerSubstitution(DObject *old, DObject *notOld) override;
	void DeriveData(PClass *newclass) override;
	bool GetActorColumns(FActorColumns &columns) const override;

	// The compilers set a definition's own list once, after its properties.
	void SetDropItems(FDropItem *drops) { DropItems = drops; }
	// Whether the class's own array holds the state.
	bool OwnsState(const FState *state) const;
	// The state a label path names in the class's label tree; without exact,
	// the deepest label matched.
	FState *FindState(int numnames, FName *names, bool exact = false) const;
	FState *FindStateByString(const char *name, bool exact = false);

	// This class replaces the named one; true for None, false when there
	// is no actor class of that name.
	bool SetReplacement(FName replaceName);
	// The class to spawn in place of this one, or the class this one stands
	// in for; the class itself when there is none. With lookskill, the
	// current skill's replacements come first.
	PClassActor *GetReplacement(bool lookskill = true);
	PClassActor *GetReplacee(bool lookskill = true);
	// Enters the class's conversation ID, spawn ID and editor number into
	// the number tables.
	void RegisterIDs();
	// RegisterIDs of every actor class; after the MAPINFO number tables.
	static void StaticSetActorNums();

	// The factor as given; None sets the default factor.
	void SetDamageFactor(FName type, double factor);
	// Capped at 256; a negative chance removes the type's entry.
	void SetPainChance(FName type, int chance);

	// Builds every actor class: seeds the sprite table and compiles the
	// game's scripts. On every start and restart.
	static void StaticInit();

	// Fields in this order; DefaultStateUsage and ConversationID are left to
	// the zero-filled storage the type system constructs descriptors in.
	FState *StateArray = nullptr;      // the class's own states; owned
	PClassActor *Replacement = nullptr;
	PClassActor *Replacee = nullptr;
	int StateCount = 0;
	uint8_t GameMask = 0;              // games the class belongs to; 0 every game
	uint8_t DefaultStateUsage;         // UseFlags of states whose block names none
	uint16_t SpawnID = 0;              // 0 none
	uint16_t ConversationID;           // 0 none
	int16_t YelkEdNum = -1;            // editor number; -1 none
	FStateLabels *LabelList = nullptr; // owned
	DmgFactors *DamageFactors = nullptr;
	PainChanceList *PainChances = nullptr;
	TArray<PClassActor *> VisibleToPlayerClass;
	FDropItem *DropItems = nullptr;    // arena memory, possibly the parent's list
	FString SourcePath;                // the lump that defined the class
	FIntCVar *DistanceCheck = nullptr;
	TArray<PClassActor *> RestrictedTo;
	TArray<PClassActor *> ForbiddenTo;
	FString DisplayName;

	// Every actor class, in the order of construction. The class system's
	// shutdown empties it; a descriptor's destructor never removes itself.
	static TArray<PClassActor *> AllActorClasses;
};

// The default actor of an actor class, which new actors of the class copy.
AActor *GetDefaultByType(const PClass *cls);

// Empties the list of actor classes at the class system's shutdown.
void ClearAllActorClasses();
// The pointer substitution in the default instances of the actor classes.
int SubstituteInDefaults(DObject *old, DObject *notOld, bool scandefaults);

// Seconds spent in action functions during the current tic.
extern double ActionCycles;
