// Sliding doors: the jump open, the frames on both door lines, the lines
// blocking while frames play, closing when nothing is in the way, and the
// tagged and one-line forms.

#include <gtest/gtest.h>

#include "mapspecials/p_doors.h"
#include "mover_level_testing.h"
#include "saved_keys_testing.h"
#include "support/texture_builder.h"

namespace
{

class SlidingDoorTest : public MoverLevelTest
{
protected:
	// A closed door sector between two rooms; its two lines show the door
	// texture on their fronts, 72 tall.
	void SetUp() override
	{
		MoverLevelTest::SetUp();
		LoadRow({0, 128}, {0, 0}, {0, 128});
		Slide = TexMan.AddTexture(new FTestTexture("SLIDE", TEXUSE_Wall, 8, 72));
		for (int i = 0; i < 3; i++)
			Frames[i] = TexMan.AddTexture(new FTestTexture(FrameNames[i], TEXUSE_Wall, 8, 72));
		savedDoors = TexMan.AnimatedDoors.Size();
		Register(Slide, 3);
		for (int i = 0; i < mid->linecount; i++)
		{
			line_t *line = mid->Lines[i];
			if (line->backsector != nullptr)
			{
				DoorLines.push_back(line);
				line->sidedef[0]->SetTexture(side_t::top, Slide);
			}
		}
		ASSERT_EQ(DoorLines.size(), 2u);
		Line = LineInto(mid);
		ASSERT_NE(Line, nullptr);
	}
	void TearDown() override
	{
		for (unsigned i = TexMan.AnimatedDoors.Size(); i-- > savedDoors;)
			delete[] TexMan.AnimatedDoors[i].FrameTextures;
		TexMan.AnimatedDoors.Resize(savedDoors);
		MoverLevelTest::TearDown();
	}

	void Register(FTextureID pic, int frames)
	{
		FDoorAnimation anim;
		anim.DoorTexture = pic;
		anim.FrameTextures = new FTextureID[size_t(frames) + 1];
		for (int i = 0; i < frames; i++)
			anim.FrameTextures[i] = Frames[i];
		anim.FrameCount = frames;
		anim.OpenSound = FName("SlideOpen");
		anim.CloseSound = FName("SlideClose");
		TexMan.AnimatedDoors.Push(anim);
	}

	DAnimatedDoor *Door() const { return dyn_cast<DAnimatedDoor>(mid->ceilingdata.Get()); }
	static bool Gone(const DObject *object) { return (object->ObjFlags & ObjDestroyed) != 0; }
	// Ticks until the status changes or the door is gone; the tics.
	static int TickPast(DAnimatedDoor *door, int status, int limit = 100)
	{
		for (int i = 1; i <= limit; i++)
		{
			door->Tick();
			if (Gone(door) || door->status != status)
				return i;
		}
		return limit + 1;
	}
	bool Blocking(const line_t *line) const { return (line->flags & ML_BLOCKING) != 0; }
	FTextureID MidOf(const line_t *line, int side) const { return line->sidedef[side]->GetTexture(side_t::mid); }

	static constexpr const char *FrameNames[3] = {"SLIDEF1", "SLIDEF2", "SLIDEF3"};
	FTextureID Slide, Frames[3];
	std::vector<line_t *> DoorLines;
	line_t *Line = nullptr;
	unsigned savedDoors = 0;
};

TEST_F(SlidingDoorTest, OpensPlaysItsFramesWaitsAndCloses)
{
	AActor *user = Activator(0, &players[0]);
	ASSERT_TRUE(EV_SlidingDoor(Line, user, 0, 2, 10, DAnimatedDoor::adOpenClose));
	DAnimatedDoor *door = Door();
	ASSERT_NE(door, nullptr);
	line_t *other = DoorLines[0] == Line ? DoorLines[1] : DoorLines[0];
	EXPECT_EQ(door->line1, Line);
	EXPECT_EQ(door->line2, other);
	EXPECT_EQ(Ceiling(mid), 72) << "jumped open by the texture's height";
	EXPECT_EQ(door->interpolation.ForceGet(), nullptr);
	EXPECT_TRUE(Blocking(Line));
	EXPECT_TRUE(Blocking(other));
	EXPECT_EQ(MidOf(Line, 0), Slide) << "the middle takes the upper texture";
	EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 4, "SlideOpen", 1)}));

	// Frame 1 shows on the third tic: the timer ran out when it was 0.
	door->Tick();
	door->Tick();
	EXPECT_EQ(MidOf(Line, 0), Slide);
	door->Tick();
	EXPECT_EQ(door->frame, 1);
	for (const line_t *line : {Line, other})
	{
		EXPECT_EQ(MidOf(line, 0), Frames[1]);
		EXPECT_EQ(MidOf(line, 1), Frames[1]);
	}
	EXPECT_EQ(TickPast(door, 0), 6) << "frame 2, then the end of the frames";
	EXPECT_EQ(door->status, 1);
	EXPECT_FALSE(Blocking(Line));
	EXPECT_FALSE(Blocking(other));

	ResetWorldStandIns();
	EXPECT_EQ(TickPast(door, 1), 11) << "the delay ran out";
	EXPECT_EQ(door->status, 2);
	EXPECT_TRUE(Blocking(Line));
	EXPECT_EQ(Calls(), (std::vector<std::string>{Seq(mid->sectornum, 2, "SlideClose", 1)}));
	EXPECT_EQ(TickPast(door, 2), 12) << "frames 2, 1, 0 and below";
	EXPECT_TRUE(Gone(door));
	EXPECT_EQ(Ceiling(mid), 0);
	EXPECT_FALSE(Blocking(Line)) << "it did not block before";
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
}

TEST_F(SlidingDoorTest, ClosingWaitsForTheDoorwayAndAskedByAPlayer)
{
	ASSERT_TRUE(EV_SlidingDoor(Line, nullptr, 0, 0, 5, DAnimatedDoor::adOpenClose));
	DAnimatedDoor *door = Door();
	while (door->status == 0)
		door->Tick();

	// Somebody in the doorway: no closing, and the wait starts again.
	AActor *inside = Activator(1);
	EXPECT_FALSE(door->StartClosing());
	door->timer = 0;
	door->Tick();
	EXPECT_EQ(door->status, 1);
	EXPECT_EQ(door->timer, 5);
	inside->Destroy();

	// A monster cannot close it by its line; a player can.
	AActor *monster = Activator(0);
	EXPECT_FALSE(EV_SlidingDoor(Line, monster, 0, 0, 5, DAnimatedDoor::adOpenClose));
	EXPECT_EQ(door->status, 1);
	EXPECT_FALSE(EV_SlidingDoor(Line, nullptr, 0, 0, 5, DAnimatedDoor::adOpenClose));
	AActor *user = Activator(0, &players[0]);
	EXPECT_TRUE(EV_SlidingDoor(Line, user, 0, 0, 5, DAnimatedDoor::adOpenClose));
	EXPECT_EQ(door->status, 2);
	EXPECT_FALSE(EV_SlidingDoor(Line, user, 0, 0, 5, DAnimatedDoor::adOpenClose)) << "already closing";
}

TEST_F(SlidingDoorTest, DelayZeroStaysOpenAndNoFramesOpensAtOnce)
{
	ASSERT_TRUE(EV_SlidingDoor(Line, nullptr, 0, 0, 0, DAnimatedDoor::adOpenClose));
	DAnimatedDoor *door = Door();
	EXPECT_LT(TickPast(door, 0), 100);
	EXPECT_TRUE(Gone(door));
	EXPECT_EQ(Ceiling(mid), 72);
	EXPECT_FALSE(Blocking(Line));
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);

	// An animation without frames: open on the first run of the timer, and
	// closed on the first run when closing.
	TexMan.AnimatedDoors.Last().FrameCount = 0;
	mid->ceilingplane.set(0, 0, -1, 0);
	const FTextureID shown = MidOf(Line, 0);
	ASSERT_TRUE(EV_SlidingDoor(Line, nullptr, 0, 0, 3, DAnimatedDoor::adOpenClose));
	door = Door();
	EXPECT_EQ(TickPast(door, 0), 1);
	EXPECT_EQ(door->status, 1);
	EXPECT_EQ(MidOf(Line, 0), shown) << "no frame to show";
	while (door->status == 1)
		door->Tick();
	EXPECT_EQ(TickPast(door, 2), 1);
	EXPECT_TRUE(Gone(door));
	EXPECT_EQ(Ceiling(mid), 0);
}

TEST_F(SlidingDoorTest, TagsOneLineDoorsAndLinesWithoutABack)
{
	// The other line shows something else: the door line animates alone,
	// on both of its sides.
	line_t *other = DoorLines[0] == Line ? DoorLines[1] : DoorLines[0];
	other->sidedef[0]->SetTexture(side_t::top, FTextureID(0));
	tagManager.AddSectorTag(mid->sectornum, 6);
	tagManager.HashTags();
	EXPECT_FALSE(EV_SlidingDoor(nullptr, nullptr, 6, 0, 5, DAnimatedDoor::adClose)) << "close-only starts nothing";
	ASSERT_TRUE(EV_SlidingDoor(nullptr, nullptr, 6, 0, 5, DAnimatedDoor::adOpenClose));
	DAnimatedDoor *door = Door();
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(door->line1, door->line2);
	door->Tick();
	EXPECT_EQ(MidOf(door->line1, 0), Frames[1]);
	EXPECT_EQ(MidOf(door->line1, 1), Frames[1]);
	while (door->status == 0)
		door->Tick();
	EXPECT_FALSE(EV_SlidingDoor(nullptr, nullptr, 6, 0, 5, DAnimatedDoor::adOpenClose)) << "told to close";
	EXPECT_EQ(door->status, 2);

	// A line without a back has no door behind it.
	line_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr);
	wall->sidedef[0]->SetTexture(side_t::top, Slide);
	EXPECT_FALSE(EV_SlidingDoor(wall, nullptr, 0, 0, 5, DAnimatedDoor::adOpenClose));
	// A free door line asked only to close does nothing.
	door->Destroy();
	EXPECT_FALSE(EV_SlidingDoor(Line, nullptr, 0, 0, 5, DAnimatedDoor::adClose));
	EXPECT_EQ(mid->ceilingdata.Get(), nullptr);
}

TEST_F(SlidingDoorTest, SavegameKeys)
{
	ASSERT_TRUE(EV_SlidingDoor(Line, nullptr, 0, 2, 10, DAnimatedDoor::adOpenClose));
	// Without an interpolation the null pointer is left out.
	ExpectKeysInOrder(SavedText(Door()), {"sector", "line1", "line2", "frame", "timer", "botdist",
	                                         "status", "speed", "delay", "dooranim", "setblock1", "setblock2",
	                                         "type"});
	Door()->Destroy();
}

} // namespace
