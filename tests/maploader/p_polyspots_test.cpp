// The polyobject spots among the converted map things.

#include "maploader/levelsetup_testing.h"
#include "maploader/mapthing.h"
#include "maploader/p_polyspots.h"

namespace
{

class PolySpotsTest : public LevelSetupTest
{
protected:
	// Clears the converted things after each test, because P_GetPolySpots reads that shared array.
	void TearDown() override
	{
		MapThingsConverted.Clear();
		LevelSetupTest::TearDown();
	}

	// The angle carries the polyobject number, as the results show, and edentry is the entry
	// looked up by editor number.
	static FMapThing Spot(int ednum, int16_t angle, double x, double y)
	{
		FMapThing mt = Thing(int16_t(ednum), x, y);
		mt.angle = angle;
		mt.edentry = YelkEdMap.CheckKey(ednum);
		return mt;
	}
};

TEST_F(PolySpotsTest, AnchorsAndStartSpotsAreSortedByKind)
{
	for (int kind = 10; kind <= 15; kind++)
		EdNum(9000 + kind, nullptr, kind);
	EdNum(9100, Pawn, 12); // a class: an actor, not a spot
	MapThingsConverted.Clear();
	MapThingsConverted.Push(Spot(9011, 5, 64.5, -32));
	MapThingsConverted.Push(Spot(9012, 1, 10, 20));
	MapThingsConverted.Push(Spot(9013, 2, -10, 0.25));
	MapThingsConverted.Push(Spot(9014, 3, 0, 0));
	MapThingsConverted.Push(Spot(9010, 4, 0, 0));
	MapThingsConverted.Push(Spot(9015, 4, 0, 0));
	MapThingsConverted.Push(Spot(9100, 6, 0, 0));
	MapThingsConverted.Push(Spot(9999, 7, 0, 0)); // no entry
	// Half a unit in 16.16 ties to even.
	MapThingsConverted.Push(Spot(9011, 8, 1.5 / 65536, -2.5 / 65536));

	TArray<FNodeBuilder::FPolyStart> spots, anchors;
	anchors.Push({99, 0, 0}); // appended to, not replaced
	P_GetPolySpots(nullptr, spots, anchors);

	ASSERT_EQ(anchors.Size(), 3u);
	EXPECT_EQ(anchors[1].polynum, 5);
	// 64.5 and -32 in 16.16 fixed point: 64.5 × 65536 = 4227072 and -32 × 65536 = -2097152.
	EXPECT_EQ(anchors[1].x, 4227072);
	EXPECT_EQ(anchors[1].y, -2097152);
	// 1.5 rounds to 2 and -2.5 rounds to -2.
	EXPECT_EQ(anchors[2].x, 2);
	EXPECT_EQ(anchors[2].y, -2);
	ASSERT_EQ(spots.Size(), 3u);
	const int expected[][3] = {{1, 10 << 16, 20 << 16}, {2, -(10 << 16), 1 << 14}, {3, 0, 0}};
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(spots[i].polynum, expected[i][0]) << i;
		EXPECT_EQ(spots[i].x, expected[i][1]) << i;
		EXPECT_EQ(spots[i].y, expected[i][2]) << i;
	}
}

} // namespace
