// The platform, staircase, elevator, waggle and pillar movers through a
// savegame: each written as an object, read back through its argument-less
// constructor, and its fields written again as the original's.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "mapspecials/p_elevator.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_pillar.h"
#include "mapspecials/p_plats.h"
#include "mapspecials/p_stairs.h"
#include "mapspecials/p_waggle.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"

namespace
{

class MoverSavegameTest : public MoverLevelTest
{
protected:
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		// The middle sector gets floor 64 and ceiling 128, between neighbours at 0 to 128 and 96
		// to 160. The reset at the end of each case puts these planes back: floor distance -64,
		// ceiling distance 128.
		LoadRow({0, 128}, {64, 128}, {96, 160});
		// Every EV_ call below selects its sector by tag 1, so only the middle sector is tagged.
		// The movers are then read back from its floordata or ceilingdata.
		tagManager.AddSectorTag(mid->sectornum, 1);
		tagManager.HashTags();
	}

	// Writes the one object under the key "mover" and returns the unpacked text. The compressed
	// payload belongs to the caller, which is why it is freed with delete[] once it has been
	// unpacked.
	static std::string WriteMover(DObject *mover)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		::Serialize(arc, "mover", mover, static_cast<DObject **>(nullptr));
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	}

	// Removes each integer-valued "interpolation", "interp_floor" and "interp_ceiling" key, and
	// the "objects" array that closes the text. For example, ,"interp_floor":3 disappears and
	// ,"objects":[...]} becomes }. Two texts then differ only in the mover's own fields.
	static std::string WithoutInterpolations(std::string text)
	{
		text = std::regex_replace(text, std::regex(",\"interp(olation|_floor|_ceiling)\":[0-9]+"), "");
		return std::regex_replace(text, std::regex(",\"objects\":\\[.*\\]\\}$"), "}");
	}

	// The object list is read before the "mover" key, so the pointer read under that key can refer
	// into the objects already built. It returns null if nothing was read.
	static DObject *ReadMover(const std::string &text)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		arc.ReadObjects(false);
		DObject *mover = nullptr;
		::Serialize(arc, "mover", mover, static_cast<DObject **>(nullptr));
		arc.Close();
		return mover;
	}
};

TEST_F(MoverSavegameTest, EveryMoverComesBackAsItWent)
{
	// Each case carries a label for failure messages, a lambda that starts one mover on the middle
	// sector and returns the thinker left on its plane, and the class the read-back copy must
	// have.
	struct Case
	{
		const char *what;
		std::function<DObject *()> start;
		const PClass *cls;
	};
	const Case cases[] = {
	    {"platform",
	        [&] {
		        EV_DoPlat(1, nullptr, DPlat::platPerpetualRaise, 0, 2, 35, 8, 0);
		        return mid->floordata.Get();
	        },
	        RUNTIME_CLASS(DPlat)},
	    {"stair step",
	        [&] {
		        EV_BuildStairs(1, buildUp, nullptr, 8, 2, 3, 70, 0, stairSync);
		        return mid->floordata.Get();
	        },
	        RUNTIME_CLASS(DFloor)},
	    {"elevator",
	        [&] {
		        EV_DoElevator(nullptr, DElevator::elevateUp, 2, 0, 1);
		        return mid->floordata.Get();
	        },
	        RUNTIME_CLASS(DElevator)},
	    {"floor waggle",
	        [&] {
		        EV_StartWaggle(1, nullptr, 64, 64, 3, 2, false);
		        return mid->floordata.Get();
	        },
	        RUNTIME_CLASS(DFloorWaggle)},
	    {"ceiling waggle",
	        [&] {
		        EV_StartWaggle(1, nullptr, 64, 64, 3, 2, true);
		        // The ceiling waggle, started with its last argument true, is the only case found
		        // on ceilingdata.
		        return mid->ceilingdata.Get();
	        },
	        RUNTIME_CLASS(DCeilingWaggle)},
	    {"pillar",
	        [&] {
		        EV_DoPillar(DPillar::pillarBuild, nullptr, 1, 2, 0, 0, 5, true);
		        return mid->floordata.Get();
	        },
	        RUNTIME_CLASS(DPillar)},
	};
	for (const Case &c : cases)
	{
		DObject *mover = c.start();
		ASSERT_NE(mover, nullptr) << c.what;
		// Three ticks move the mover off its starting state, so the written fields are ones a
		// running mover changes, not only what creation sets.
		for (int i = 0; i < 3; i++)
			static_cast<DThinker *>(mover)->Tick();
		const std::string text = WriteMover(mover);
		DObject *copy = ReadMover(text);
		ASSERT_NE(copy, nullptr) << c.what << " from " << text;
		EXPECT_EQ(copy->GetClass(), c.cls) << c.what;
		// The sector is written as a reference, so it must resolve to the same loaded sector
		// rather than to a copy.
		EXPECT_EQ(static_cast<DSectorEffect *>(copy)->sector, mid) << c.what;
		// Its fields as the original's. The render interpolations are not
		// the mover's own state: a restored level makes them anew.
		EXPECT_EQ(WithoutInterpolations(SavedText(copy)), WithoutInterpolations(SavedText(mover))) << c.what;
		// Both objects are destroyed, and the plane pointers and heights are reset. Without this
		// the next case would find a plane busy or moved by the ticks.
		copy->Destroy();
		mover->Destroy();
		mid->floordata = nullptr;
		mid->ceilingdata = nullptr;
		mid->floorplane.set(0, 0, 1, -64);
		mid->ceilingplane.set(0, 0, -1, 128);
	}
}

} // namespace
