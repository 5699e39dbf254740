// The script natives of moving: TryMove, TeleportMove, TestMobjLocation,
// TestMobjZ and GetFriction, each answering as its engine function does.

#include <gtest/gtest.h>

#include "playsim/move_testing.h"
#include "support/native_lookup.h"

namespace
{

class MoveNativesTest : public MoveTest
{
protected:
	// Looks the native up by name among AActor's records, failing the test and returning -1 when
	// it is absent; otherwise it returns the count of values the native reports, which each test
	// compares with the number of return slots it passed.
	static int Call(const char *name, std::vector<VMValue> params, VMReturn *rets, int numret)
	{
		const AFuncDesc *desc = FindNativeRecord("AActor", name);
		EXPECT_NE(desc, nullptr) << name;
		if (desc == nullptr)
			return -1;
		// The parameter list is passed both as the arguments and as the defaults array, so no
		// parameter falls back to a default.
		TArray<VMValue> defaults;
		defaults.Resize(unsigned(params.size()));
		for (unsigned i = 0; i < params.size(); i++)
			defaults[i] = params[i];
		return desc->Function(params.data(), defaults, int(params.size()), rets, numret);
	}
	// The natives take their self as a DObject pointer, so the actor is cast up before it is
	// wrapped.
	static VMValue Self(AActor *actor) { return VMValue(static_cast<DObject *>(actor)); }
};

TEST_F(MoveNativesTest, TryMoveMovesWithTheGivenRecordOrAFreshOne)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {0, 100}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	Load(desc);
	AActor *mover = Walker(Grid->CenterX(0), Grid->CenterY(0));
	FCheckPosition tm;
	int result = -1;
	VMReturn ret;
	ret.IntAt(&result);
	// A move from cell 0 to cell 1, whose ceiling is 100, with a record to fill: the native
	// answers 1, and the record comes back holding cell 1's ceiling height.
	EXPECT_EQ(Call("TryMove",
	              {Self(mover), VMValue(Grid->CenterX(1)), VMValue(Grid->CenterY(0)), VMValue(0), VMValue(0),
	                  VMValue(static_cast<void *>(&tm))},
	              &ret, 1),
	    1);
	EXPECT_EQ(result, 1);
	EXPECT_EQ(tm.ceilingz, 100);
	EXPECT_EQ(mover->pos.X, Grid->CenterX(1));
	result = -1;
	// With a null record the native still answers one value; this move is refused (0), and the
	// mover stays at cell 1's centre.
	EXPECT_EQ(Call("TryMove",
	              {Self(mover), VMValue(Left(0) + 5), VMValue(Grid->CenterY(0)), VMValue(0), VMValue(0),
	                  VMValue(static_cast<void *>(nullptr))},
	              &ret, 1),
	    1);
	EXPECT_EQ(result, 0);
	EXPECT_EQ(mover->pos.X, Grid->CenterX(1));
}

TEST_F(MoveNativesTest, TeleportMoveAndTheLocationTests)
{
	Load();
	AActor *mover = Walker(Grid->CenterX(0), Grid->CenterY(0));
	mover->floorz = 0;
	mover->ceilingz = 128;
	int result = -1;
	VMReturn ret;
	ret.IntAt(&result);
	// With floorz and ceilingz set to cell 0's planes, the spot tests free.
	EXPECT_EQ(Call("TestMobjLocation", {Self(mover)}, &ret, 1), 1);
	EXPECT_EQ(result, 1);

	EXPECT_EQ(Call("TeleportMove",
	              {Self(mover), VMValue(Grid->CenterX(2)), VMValue(Grid->CenterY(1)), VMValue(8.), VMValue(0), VMValue(1)},
	              &ret, 1),
	    1);
	EXPECT_EQ(result, 1);
	EXPECT_EQ(mover->pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 8.));

	// A second walker 10 units east overlaps the mover, so TestMobjZ answers 0 and hands back that
	// walker as its second value.
	AActor *other = Walker(Grid->CenterX(2) + 10, Grid->CenterY(1));
	int free = -1;
	void *found = nullptr;
	VMReturn rets[2];
	rets[0].IntAt(&free);
	rets[1].PointerAt(&found);
	EXPECT_EQ(Call("TestMobjZ", {Self(mover), VMValue(0)}, rets, 2), 2);
	EXPECT_EQ(free, 0);
	EXPECT_EQ(found, other);
}

TEST_F(MoveNativesTest, GetFrictionGivesTheFrictionAndTheScaledMoveFactor)
{
	Load();
	sector_t *sludge = Grid->Cell(0, 0);
	sludge->Flags |= 0x10;
	sludge->friction = 0.9;
	sludge->movefactor = FrictionToMoveFactor(0.9);
	AActor *actor = Walker(Grid->CenterX(0), Grid->CenterY(0));
	actor->Vel = DVector3(1, 0, 0);
	double friction = 0, movefactor = 0;
	VMReturn rets[2];
	rets[0].FloatAt(&friction);
	rets[1].FloatAt(&movefactor);
	EXPECT_EQ(Call("GetFriction", {Self(actor)}, rets, 2), 2);
	EXPECT_EQ(friction, 0.9);
	// The friction comes back as the sector's own, while the move factor is the sector's
	// multiplied by 8.
	EXPECT_EQ(movefactor, FrictionToMoveFactor(0.9) * 8);
}

} // namespace
