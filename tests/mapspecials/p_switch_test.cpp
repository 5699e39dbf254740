// Switch textures of used lines and the buttons that animate and flip them
// back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/m_alloc.h"
#include "core/m_random.h"
#include "mapspecials/p_switch.h"
#include "objects/serializer.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "sound/s_sound.h"
#include "support/compressed_text.h"
#include "support/sound_harness.h"
#include "support/texture_builder.h"

namespace
{

struct SwitchTestFrame
{
	uint16_t mintics, randomtics;
	FTextureID texture;
};

class SwitchButtonTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		HeardLog().Clear();
		Load();
		// The global sound table is swapped for a small one and put back in TearDown. Index 0
		// stays empty, so the four names land at 1 to 4: normbutn 1, exitbutn 2, test/on 3,
		// test/off 4. A definition's Sound of 3 or 4 therefore means test/on or test/off.
		SavedSounds = S_sfx;
		S_sfx.Clear();
		S_sfx.Push({});
		for (const char *name : {"switches/normbutn", "switches/exitbutn", "test/on", "test/off"})
			S_sfx[S_sfx.Reserve(1)].Name = name;
		// Rehashing after the names are filled in lets lookups by name find the new entries.
		S_HashSounds();
		HeardSounds.AllPlayable();
		Plain = AddTexture("PLAIN");
		// Tex indices: SWOFF 0, SWON 1, SWMID 2, SWEND 3, SWQ 4, SWQON 5, SWX 6, SWXON 7. The
		// tests pick textures by these numbers.
		for (const char *name : {"SWOFF", "SWON", "SWMID", "SWEND", "SWQ", "SWQON", "SWX", "SWXON"})
			Tex.push_back(AddTexture(name));
		// Every test uses the front side of the line between cells (0,0) and (1,0). All three
		// parts start plain, so no part matches a switch until a test sets a key texture.
		line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		side = line->sidedef[0];
		for (int part = 0; part < 3; part++)
			side->SetTexture(part, Plain);
	}

	void TearDown() override
	{
		// Any buttons still running are destroyed before the level is torn down, and only then is
		// the saved sound table restored.
		DestroyButtons();
		S_sfx = SavedSounds;
		S_HashSounds();
		HeardLog().Clear();
		GridLevelTest::TearDown();
	}

	static FTextureID AddTexture(const char *name)
	{
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Wall, 8, 8));
	}

	// A definition keyed on key, as the registry keeps them.
	static FSwitchDef *Def(FTextureID key, std::vector<SwitchTestFrame> frames, int sound = 0, bool quest = false)
	{
		// The frames follow the header in the same block, so the size is the header plus one frame
		// slot per entry. Placement new then builds the header in place.
		void *block = M_Malloc(sizeof(FSwitchDef) + frames.size() * sizeof(FSwitchDef::frame));
		auto *def = new (block) FSwitchDef;
		def->KeyTexture = key;
		def->Partner = nullptr;
		def->FrameCount = uint16_t(frames.size());
		def->IsQuestPanel = quest;
		def->Sound = sound;
		for (size_t i = 0; i < frames.size(); i++)
			def->Frames[i] = {frames[i].mintics, frames[i].randomtics, frames[i].texture};
		return def;
	}

	// Registers the pair and sorts the table as the registry's build does.
	static void Pair(FSwitchDef *on, FSwitchDef *off)
	{
		// AddSwitchPair comes before InitSwitchList, so the sorted table that lookups use includes
		// the new pair.
		TexMan.AddSwitchPair(on, off);
		TexMan.InitSwitchList();
	}

	// SWOFF <-> SWON, one frame each, without sounds of their own.
	void OneFrameSwitch(int sound = 0, int returnsound = 0)
	{
		// Using Tex[0] turns the side to Tex[1], and using Tex[1] turns it back to Tex[0]. sound
		// and returnsound are sound-table indices, with 0 for none.
		Pair(Def(Tex[0], {{0, 0, Tex[1]}}, sound), Def(Tex[1], {{0, 0, Tex[0]}}, returnsound));
	}

	static std::vector<DActiveButton *> Buttons()
	{
		// Collects every live DActiveButton by walking the thinkers of that class.
		std::vector<DActiveButton *> found;
		FThinkerIterator it(RUNTIME_CLASS(DActiveButton));
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<DActiveButton *>(thinker));
		return found;
	}

	static void DestroyButtons()
	{
		for (DActiveButton *button : Buttons())
			button->Destroy();
	}

	// A button that ends itself shows up here as destroyed, so tests can check it after its last
	// tick.
	static bool Gone(const DObject *object) { return (object->ObjFlags & ObjDestroyed) != 0; }

	FString SwitchSound(const char *name) const
	{
		// The expected entry is for a sound at the line's midpoint with z 0, so it matches only a
		// sound played from this line.
		const DVector3 middle(line->v1->x + line->dx / 2, line->v1->y + line->dy / 2, 0);
		return StandInCall("S_Sound", middle, 10, FSoundID(name), 1., 3.);
	}

	TArray<sfxinfo_t> SavedSounds;
	FTextureID Plain;
	std::vector<FTextureID> Tex;
	line_t *line = nullptr;
	side_t *side = nullptr;
};

} // namespace

TEST_F(SwitchButtonTest, ASideWithoutASwitchReportsNoQuestPanel)
{
	// All parts are plain, so nothing matches. The call returns false and clears the quest flag it
	// was given as true.
	OneFrameSwitch();
	bool quest = true;
	EXPECT_FALSE(P_ChangeSwitchTexture(side, 1, 0, &quest));
	EXPECT_FALSE(quest);
	EXPECT_EQ(HeardLog().Size(), 0u);
	EXPECT_TRUE(Buttons().empty());
}

TEST_F(SwitchButtonTest, TheUpperPartWinsOverTheMiddleAndTheMiddleOverTheLower)
{
	OneFrameSwitch();
	Pair(Def(Tex[4], {{0, 0, Tex[5]}}, 0, true), Def(Tex[5], {{0, 0, Tex[4]}}));
	struct Case
	{
		int top, mid, bottom; // indices into Tex, -1 for the plain texture
		int changed;          // the part that shows the switched frame
		bool quest;
	};
	// Where several parts hold a key, only the first of top, middle and bottom changes. Row 1: top
	// SWOFF becomes SWON while the quest panels below stay. Row 2: middle SWQ becomes SWQON and
	// reports a quest panel.
	const Case cases[] = {
	    {0, 4, 4, side_t::top, false},
	    {-1, 4, 0, side_t::mid, true},
	    {-1, -1, 4, side_t::bottom, true},
	};
	for (const Case &c : cases)
	{
		const int parts[3] = {c.top, c.mid, c.bottom};
		for (int part = 0; part < 3; part++)
			side->SetTexture(part, parts[part] < 0 ? Plain : Tex[parts[part]]);
		// Starting the flag at the opposite of the expected value proves the call writes it.
		bool quest = !c.quest;
		EXPECT_TRUE(P_ChangeSwitchTexture(side, 0, 0, &quest));
		EXPECT_EQ(quest, c.quest) << c.changed;
		for (int part = 0; part < 3; part++)
		{
			// Only the changed part moves to the next Tex, which is the on frame of both pairs
			// (SWOFF to SWON, SWQ to SWQON).
			const FTextureID expected = part == c.changed ? Tex[parts[part] + 1] : (parts[part] < 0 ? Plain : Tex[parts[part]]);
			EXPECT_EQ(side->GetTexture(part).GetIndex(), expected.GetIndex()) << c.changed << " part " << part;
		}
	}
}

TEST_F(SwitchButtonTest, TheSoundIsTheSwitchsOwnElseTheExitOrNormalButton)
{
	struct Case
	{
		int ownsound;
		uint8_t special;
		const char *heard;
	};
	// A switch with its own sound plays it whatever the special. Without one, specials 243, 244,
	// 74 and 75 play the exit button, and the others, 0 included, play the normal one.
	const Case cases[] = {
	    {3, 243, "test/on"},
	    {0, 243, "switches/exitbutn"},
	    {0, 244, "switches/exitbutn"},
	    {0, 74, "switches/exitbutn"},
	    {0, 75, "switches/exitbutn"},
	    {0, 80, "switches/normbutn"},
	    {0, 0, "switches/normbutn"},
	};
	for (const Case &c : cases)
	{
		// The same pair again replaces the earlier definitions.
		OneFrameSwitch(c.ownsound);
		side->SetTexture(side_t::mid, Tex[0]);
		HeardLog().Clear();
		EXPECT_TRUE(P_ChangeSwitchTexture(side, 0, c.special));
		ASSERT_EQ(HeardLog().Size(), 1u) << int(c.special);
		EXPECT_EQ(HeardLog()[0], SwitchSound(c.heard)) << int(c.special);
	}
}

TEST_F(SwitchButtonTest, AOneShotOneFrameSwitchMakesNoButton)
{
	OneFrameSwitch();
	side->SetTexture(side_t::mid, Tex[0]);
	// Special 80 with use-again 0 leaves the side on SWON for good, and a one-frame switch gets no
	// button.
	EXPECT_TRUE(P_ChangeSwitchTexture(side, 0, 80));
	EXPECT_EQ(side->GetTexture(side_t::mid), Tex[1]);
	EXPECT_TRUE(Buttons().empty());
}

TEST_F(SwitchButtonTest, ARepeatableOneFrameSwitchReturnsAfterASecondWithThePairsSound)
{
	OneFrameSwitch(0, 4);
	side->SetTexture(side_t::bottom, Tex[0]);
	// Use-again 1 makes a flippable button on the bottom part with a 35-tic timer. The partner's
	// returnsound 4 is test/off.
	ASSERT_TRUE(P_ChangeSwitchTexture(side, 1, 80));
	const std::vector<DActiveButton *> buttons = Buttons();
	ASSERT_EQ(buttons.size(), 1u);
	DActiveButton *button = buttons[0];
	EXPECT_EQ(button->m_Timer, 35u);
	EXPECT_EQ(button->m_Part, side_t::bottom);
	EXPECT_TRUE(button->bFlippable);
	HeardLog().Clear();
	// Ticks 1 to 34 take the timer down to 1 and leave the on frame silent. The 35th tick restores
	// SWOFF, plays the return sound and ends the button.
	for (int tic = 1; tic < 35; tic++)
		button->Tick();
	EXPECT_EQ(side->GetTexture(side_t::bottom), Tex[1]);
	EXPECT_EQ(HeardLog().Size(), 0u);
	button->Tick();
	EXPECT_EQ(side->GetTexture(side_t::bottom), Tex[0]);
	ASSERT_EQ(HeardLog().Size(), 1u);
	EXPECT_EQ(HeardLog()[0], SwitchSound("test/off"));
	EXPECT_TRUE(Gone(button));
}

TEST_F(SwitchButtonTest, ThePairWithoutASoundReturnsWithTheNormalButton)
{
	// Own sound 3 on the way in and 0 on the partner, so the return falls back to the normal
	// button sound.
	OneFrameSwitch(3, 0);
	side->SetTexture(side_t::top, Tex[0]);
	ASSERT_TRUE(P_ChangeSwitchTexture(side, 1, 243));
	DActiveButton *button = Buttons().at(0);
	HeardLog().Clear();
	for (int tic = 0; tic < 35; tic++)
		button->Tick();
	ASSERT_EQ(HeardLog().Size(), 1u);
	EXPECT_EQ(HeardLog()[0], SwitchSound("switches/normbutn"));
}

TEST_F(SwitchButtonTest, ASecondUseHurriesTheRunningButtonSilently)
{
	OneFrameSwitch();
	side->SetTexture(side_t::mid, Tex[0]);
	ASSERT_TRUE(P_ChangeSwitchTexture(side, 1, 80));
	DActiveButton *button = Buttons().at(0);
	// After one tick the timer is 34. The second use finds SWON, whose partner is SWOFF. Instead
	// of making a second button, it cuts the running one's timer to 1 with no sound, so the next
	// tick flips back.
	button->Tick();
	HeardLog().Clear();
	// The side shows the on frame now: the second use finds the pair.
	bool quest = true;
	EXPECT_TRUE(P_ChangeSwitchTexture(side, 1, 80, &quest));
	EXPECT_FALSE(quest);
	EXPECT_EQ(Buttons().size(), 1u);
	EXPECT_EQ(button->m_Timer, 1u);
	EXPECT_EQ(HeardLog().Size(), 0u);
	button->Tick();
	EXPECT_TRUE(Gone(button));
	EXPECT_EQ(side->GetTexture(side_t::mid), Tex[0]);
}

TEST_F(SwitchButtonTest, AnAnimatedSwitchPlaysItsFramesAndAOneShotStopsAtTheLast)
{
	// Seeding the stream keeps the run repeatable, although no frame here has random time.
	FRandom::StaticFindRNG("AnimSwitch")->Init(77);
	// Frames of 4, 3 and 0 tics. SWON shows for three ticks, and the fourth moves to SWMID, whose
	// 3 tics cover ticks 4 to 6. Tick 7 reaches SWEND, and since the button is not flippable it
	// ends there.
	Pair(Def(Tex[0], {{4, 0, Tex[1]}, {3, 0, Tex[2]}, {0, 0, Tex[3]}}), Def(Tex[3], {{0, 0, Tex[0]}}));
	side->SetTexture(side_t::mid, Tex[0]);
	ASSERT_TRUE(P_ChangeSwitchTexture(side, 0, 80));
	DActiveButton *button = Buttons().at(0);
	EXPECT_FALSE(button->bFlippable);
	EXPECT_EQ(button->m_Timer, 4u);
	std::vector<int> shown;
	for (int tic = 0; tic < 20 && !Gone(button); tic++)
	{
		button->Tick();
		shown.push_back(side->GetTexture(side_t::mid).GetIndex());
	}
	const std::vector<int> expected = {Tex[1].GetIndex(), Tex[1].GetIndex(), Tex[1].GetIndex(), Tex[2].GetIndex(),
	    Tex[2].GetIndex(), Tex[2].GetIndex(), Tex[3].GetIndex()};
	EXPECT_EQ(shown, expected);
	EXPECT_TRUE(Gone(button));
}

TEST_F(SwitchButtonTest, AFramesRandomTimeComesFromTheSwitchStream)
{
	Pair(Def(Tex[0], {{4, 10, Tex[1]}, {0, 0, Tex[2]}}), Def(Tex[2], {{0, 0, Tex[0]}}));
	side->SetTexture(side_t::mid, Tex[0]);
	FRandom *rng = FRandom::StaticFindRNG("AnimSwitch");
	rng->Init(5);
	// Reseeding to 5 twice makes the call draw the same first number as this line. The timer is
	// then mintics 4 plus that number modulo randomtics 10.
	const uint32_t expected = 4 + rng->GenRand32() % 10;
	rng->Init(5);
	ASSERT_TRUE(P_ChangeSwitchTexture(side, 0, 80));
	EXPECT_EQ(Buttons().at(0)->m_Timer, expected);
}

TEST_F(SwitchButtonTest, AButtonWithoutADefinitionEndsItself)
{
	// With no definition, the button ends on its first tick whatever its timer.
	auto *button = new DActiveButton(side, side_t::mid, nullptr, DVector2(1, 2), true);
	button->m_Timer = 5;
	button->Tick();
	EXPECT_TRUE(Gone(button));
}

TEST_F(SwitchButtonTest, AButtonSavesItsKeysAndReadsAOneNumberPosition)
{
	OneFrameSwitch();
	side->SetTexture(side_t::mid, Tex[0]);
	ASSERT_TRUE(P_ChangeSwitchTexture(side, 1, 80));
	DActiveButton *button = Buttons().at(0);
	// Known values are set so the written text can be checked.
	button->m_Frame = 0;
	button->m_Timer = 17;
	button->m_Pos = DVector2(12.5, -3);

	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	button->Serialize(writer);
	FCompressedBuffer buffer = writer.GetCompressedOutput();
	std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	// The keys must appear in this order, since each search starts where the previous key was
	// found.
	const char *keys[] = {"\"side\"", "\"part\"", "\"switchdef\"", "\"frame\"", "\"timer\"", "\"fippable\"", "\"pos\"",
	    "\"returning\""};
	size_t at = 0;
	for (const char *key : keys)
	{
		const size_t found = text.find(key, at);
		ASSERT_NE(found, std::string::npos) << key << " in " << text;
		at = found;
	}
	// The position is written as a two-number array.
	EXPECT_NE(text.find("[12.5,-3"), std::string::npos) << text;

	// An older save: the position as a single number.
	const size_t pos = text.find("\"pos\"");
	const size_t end = text.find(']', pos);
	// Replaces the whole position array with a single number.
	text.replace(pos, end + 1 - pos, "\"pos\":[40.0]");
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size())) << text;
	auto *restored = new DActiveButton();
	// Y is preset to 99 to show that a one-number position sets X only and leaves Y as it was.
	restored->m_Pos = DVector2(0, 99);
	restored->Serialize(reader);
	reader.Close();
	EXPECT_EQ(restored->m_Side, side);
	EXPECT_EQ(restored->m_Part, side_t::mid);
	EXPECT_EQ(restored->m_SwitchDef, TexMan.FindSwitch(Tex[0]));
	EXPECT_EQ(restored->m_Timer, 17u);
	EXPECT_TRUE(restored->bFlippable);
	EXPECT_FALSE(restored->bReturning);
	EXPECT_EQ(restored->m_Pos.X, 40);
	EXPECT_EQ(restored->m_Pos.Y, 99);
}
