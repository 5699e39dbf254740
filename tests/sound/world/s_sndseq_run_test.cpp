// Running sound sequences tic by tic on a grid level: what each command
// makes heard, when nodes wait and wake, how they end, and the questions
// movers ask about them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapspecials/po_man.h"
#include "sound/world/sndseq_testing.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "support/print_capture.h"

namespace
{

// A sector sequence makes no sound at its start. WakeTic 0 is already past at level time 100, so
// the first Tic plays A on the ceiling channel, expected as 2 with the area flag. The node then
// stays on the wait word while A plays. Stopping the sequence cuts A off, starts the stop sound
// given to Seqs.Add and unlinks the node.
TEST_F(SndSeqRunTest, ADoorPlaysOnceWaitsOnItsStopAndEndsWithTheStopSound)
{
	Seqs.Add("Door", {W(SeqPlay, A.GetIndex()), W(SeqWaitUntilDone), W(SeqStopSound)}, Stop.GetIndex());
	DSeqNode *node = SN_StartSequence(Sec, CHAN_CEILING, "Door", 0);
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(ActiveSequences, 1);
	EXPECT_EQ(node->Volume, 1.f);
	EXPECT_EQ(node->Atten, StartAtten);
	EXPECT_EQ(node->WakeTic, 0);
	EXPECT_TRUE(Heard().empty()) << "nothing sounds before the update";

	Tic();
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(2), A, 1, StartAtten)}));
	// Offset counts words from the start of the script, so 1 is the SeqWaitUntilDone word.
	EXPECT_EQ(Offset(node), 1) << "waits on playuntildone while the sound plays";
	Tic();
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(Offset(node), 1);

	SN_StopSequence(Sec, CHAN_CEILING);
	EXPECT_EQ(Harness->Renderer.Stops.size(), 1u) << "the door's sound is cut off";
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(2), Stop, 1, StartAtten)}));
	EXPECT_EQ(ActiveSequences, 0);
	// With its only node gone, the list head is null and the sector's ceiling channel reports no
	// sequence.
	EXPECT_EQ(DSeqNode::SequenceListHead, nullptr);
	EXPECT_EQ(SN_CheckSequence(Sec, CHAN_CEILING), nullptr);
}

// Stopping the sound from outside lets the next update pass the wait. The node moves to
// SeqStopSound at offset 2, and its current sound is cleared to the empty id.
TEST_F(SndSeqRunTest, AFinishedSoundLetsTheDoorGoOnToItsStopCommand)
{
	Seqs.Add("Door", {W(SeqPlay, A.GetIndex()), W(SeqWaitUntilDone), W(SeqStopSound)}, Stop.GetIndex());
	DSeqNode *node = SN_StartSequence(Sec, CHAN_CEILING, "Door", 0);
	Tic();
	S_StopSound(Sec, CHAN_CEILING);
	Tic();
	EXPECT_EQ(Offset(node), 2);
	EXPECT_EQ(node->CurrentSound, FSoundID());
}

// A stop sound of -1 means none. Stopping the sequence then neither cuts the running sound off nor
// starts another, so the one sound stays in the harness's playing list.
TEST_F(SndSeqRunTest, NoStopCutoffLetsTheSoundFinishAndPlaysNothing)
{
	Seqs.Add("Quiet", {W(SeqPlay, A.GetIndex()), W(SeqStopSound)}, -1);
	SN_StartSequence(Sec, CHAN_FLOOR, "Quiet", 0);
	Tic();
	ASSERT_EQ(Heard().size(), 1u);
	SN_StopSequence(Sec, CHAN_FLOOR);
	EXPECT_TRUE(Harness->Renderer.Stops.empty());
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(FSoundHarness::Playing().size(), 1u);
}

// SeqPlayRepeat plays with the loop flag and keeps the node on the same word. An update restarts
// the sound only when nothing plays on the channel, and the explicit S_StopSound sets that up.
TEST_F(SndSeqRunTest, PlayRepeatRestartsItsLoopWhenItIsNotPlaying)
{
	Seqs.Add("Hum", {W(SeqPlayRepeat, A.GetIndex())});
	DSeqNode *node = SN_StartSequence(Sec, CHAN_FLOOR, "Hum", 0);
	// Before the first update nothing has started, so there is no looping sound yet.
	EXPECT_FALSE(SN_IsMakingLoopingSound(Sec));
	Tic();
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(1, SCF_LOOP), A, 1, StartAtten)}));
	EXPECT_TRUE(SN_IsMakingLoopingSound(Sec));
	Tic();
	EXPECT_TRUE(Heard().empty()) << "still playing";
	S_StopSound(Sec, CHAN_FLOOR);
	Tic();
	EXPECT_EQ(Heard().size(), 1u);
	EXPECT_EQ(Offset(node), 0) << "the node stays on the word";
}

// The word after SeqPlayLoop holds the delay. The update at time 101 plays A and sets WakeTic to
// 111. Tics 102 to 110 are quiet, and the update at 111 plays A again.
TEST_F(SndSeqRunTest, PlayLoopWakesAfterItsDelay)
{
	Seqs.Add("Tick", {W(SeqPlayLoop, A.GetIndex()), 10});
	DSeqNode *node = SN_StartSequence(Sec, CHAN_FLOOR, "Tick", 0);
	Tic();
	EXPECT_EQ(Heard().size(), 1u);
	EXPECT_EQ(node->WakeTic, level.time + 10);
	for (int i = 0; i < 9; i++)
		Tic();
	EXPECT_TRUE(Heard().empty());
	Tic();
	EXPECT_EQ(Heard().size(), 1u) << "10 tics later";
}

TEST_F(SndSeqRunTest, DelaysAndVolumesDrawFromTheSequenceGenerator)
{
	// The test draws the same two numbers the sequence will draw, then rewinds the generator so
	// the run sees them again. The delay is 5 plus a draw modulo the range word 3. The volume is
	// 16384/65536 = 0.25 plus a byte modulo 50, over 255; a value of 20, for example, gives 0.25 +
	// 20/255.
	FRandom *rng = FRandom::StaticFindRNG("SndSeq");
	const int r32 = int(rng->GenRand32() % 3u);
	const int r8 = (rng->GenRand32() & 255) % 50;
	FRandom::StaticClearRandom();

	Seqs.Add("Rand", {W(SeqDelayRand, 5), 3, W(SeqVolumeRand, 16384), 50, W(SeqPlay, A.GetIndex()), W(SeqStopSound)});
	DSeqNode *node = SN_StartSequence(Sec, CHAN_FLOOR, "Rand", 0);
	Tic();
	EXPECT_EQ(node->WakeTic, level.time + 5 + r32);
	// Offset 2 is the SeqVolumeRand word: the random delay and its range word were taken, and the
	// node sleeps before the rest.
	EXPECT_EQ(Offset(node), 2);
	// Each pass checks for silence and then steps. The last Tic lands on WakeTic, and that update
	// applies the random volume and plays A.
	while (level.time < node->WakeTic)
	{
		EXPECT_TRUE(Heard().empty());
		Tic();
	}
	const float volume = float(r8) / 255.f + 0.25f;
	EXPECT_FLOAT_EQ(node->Volume, volume);
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(1), A, volume, StartAtten)}));
}

// The commands that set volume and attenuation, each as the node's values
// after the run and the sound they give.
TEST_F(SndSeqRunTest, VolumeAndAttenuationCommands)
{
	// Each case gives the command words put before play and stopsound, the volume and attenuation
	// the node must hold, and the volume the sound is heard at. Arguments are 16.16 fixed point:
	// 32768 is 0.5, 98304 is 1.5 and 163840 is 2.5. The node keeps a volume outside 0 to 1, while
	// the started sound is clamped into that range.
	struct Case
	{
		const char *what;
		std::vector<uint32_t> words;
		float volume, atten, heardVolume;
	};
	const Case cases[] = {
	    {"volume 50", {W(SeqVolume, 32768)}, 0.5f, StartAtten, 0.5f},
	    {"relative down", {W(SeqVolume, 32768), W(SeqVolumeRel, -16384)}, 0.25f, StartAtten, 0.25f},
	    {"above 1 is clamped", {W(SeqVolume, 98304)}, 1.5f, StartAtten, 1.f},
	    {"below 0 is clamped", {W(SeqVolumeRel, -98304)}, -0.5f, StartAtten, 0.f},
	    {"attenuation 2.5", {W(SeqAttenuation, 163840)}, 1.f, 2.5f, 1.f},
	    {"volumerand over no range", {W(SeqVolumeRand, 6553), 0}, 6553 / 65536.f, StartAtten, 6553 / 65536.f},
	};
	for (const Case &c : cases)
	{
		std::vector<uint32_t> words = c.words;
		words.push_back(W(SeqPlay, A.GetIndex()));
		words.push_back(W(SeqStopSound));
		// Each case gets its own sequence, named by its description.
		const FName name(c.what);
		Seqs.Add(name, words);
		DSeqNode *node = SN_StartSequence(Sec, CHAN_FLOOR, name, 0);
		Tic();
		EXPECT_FLOAT_EQ(node->Volume, c.volume) << c.what;
		EXPECT_FLOAT_EQ(node->Atten, c.atten) << c.what;
		// A silent start is not made at all.
		const std::vector<FSoundStart> heard = c.heardVolume > 0 ?
		    std::vector<FSoundStart>{ExpectSound(Sec, SecChan(1), A, c.heardVolume, c.atten)} :
		    std::vector<FSoundStart>{};
		EXPECT_EQ(Heard(), heard) << c.what;
		// The stopsound word keeps the node alive, so the node is stopped and the sound is stopped
		// as well. The next case then starts alone on a quiet floor channel.
		SN_StopSequence(Sec, CHAN_FLOOR);
		S_StopSound(Sec, CHAN_FLOOR);
	}
}

// SeqDelay followed by SeqLastTwoNop waits only once. The update at 101 sets WakeTic to 106 and
// plays nothing, and the update at 106 plays. Both words in the shared script are then rewritten
// to SeqNop, so a later start, even on another sector, finds no delay.
TEST_F(SndSeqRunTest, DelayOnceDelaysOnlyTheFirstDoor)
{
	// delayonce 5 then play: the shared words lose the delay after one run.
	Seqs.Add("Once", {W(SeqDelay, 5), W(SeqLastTwoNop), W(SeqPlay, A.GetIndex()), W(SeqStopSound)});
	sector_t *other = &level.sectors[1];
	DSeqNode *first = SN_StartSequence(Sec, CHAN_CEILING, "Once", 0);
	Tic();
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(first->WakeTic, level.time + 5);
	for (int i = 0; i < 5; i++)
		Tic();
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(2), A, 1, StartAtten)}));
	EXPECT_EQ(GetSeqCommand(Sequences[first->SequenceNum]->Script[0]), SeqNop);
	EXPECT_EQ(GetSeqCommand(Sequences[first->SequenceNum]->Script[1]), SeqNop);

	SN_StartSequence(other, CHAN_CEILING, "Once", 0);
	Tic();
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(other, SecChan(2), A, 1, StartAtten)}))
	    << "the second door plays at once";
}

// A choice sequence holds pairs of a mode and a name, and the node goes on with the sequence named
// by the first usable pair for its mode. Names resolve to their latest definition, so mode 0 plays
// B from the second Open. Mode 1 passes over the pair that names an undefined sequence and uses
// Close.
TEST_F(SndSeqRunTest, AChoiceContinuesWithTheLastDefinitionOfTheModesName)
{
	Seqs.Add("Open", {W(SeqPlay, A.GetIndex()), W(SeqStopSound)});
	Seqs.Add("Close", {W(SeqPlay, Stop.GetIndex()), W(SeqStopSound)});
	const int later = Seqs.Add("Open", {W(SeqPlay, B.GetIndex()), W(SeqStopSound)});
	Seqs.AddChoice("Choose", {{0, FName("Open")}, {1, FName("Missing")}, {1, FName("Close")}});
	struct Case
	{
		int mode;
		FSoundID heard;
	};
	for (const Case &c : {Case{0, B}, Case{1, Stop}})
	{
		DSeqNode *node = SN_StartSequence(Sec, CHAN_FLOOR, "Choose", c.mode);
		Tic();
		EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(1), c.heard, 1, StartAtten)}))
		    << "mode " << c.mode;
		if (c.mode == 0)
		{
			// SequenceNum becomes the chosen sequence's index, here the later Open.
			EXPECT_EQ(node->SequenceNum, later);
		}
		EXPECT_EQ(ActiveSequences, 1);
		// Each mode's node is stopped so that the next start runs alone.
		SN_StopSequence(Sec, CHAN_FLOOR);
	}
	// No pair for mode 7: the node lands on the SeqEnd after the pairs.
	SN_StartSequence(Sec, CHAN_FLOOR, "Choose", 7);
	Tic();
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(ActiveSequences, 0);
}

// SeqRandomSequence starts a child node from the parent's choices and waits on it. The first
// update sets the parent's volume to 0.5 and makes the child, which inherits that volume. The
// child plays at 102, sleeps until 105 on its delay of 3, and then runs off its end.
TEST_F(SndSeqRunTest, ARandomSequenceWaitsForItsChild)
{
	const int child = Seqs.Add("Child", {W(SeqPlay, A.GetIndex()), W(SeqDelay, 3)});
	Seqs.Add("Parent", {W(SeqVolume, 32768), W(SeqRandomSequence), W(SeqPlay, B.GetIndex()), W(SeqStopSound)});
	DSeqNode *parent = SN_StartSequence(Sec, CHAN_FLOOR, "Parent", 0);
	// Choices are added after the start but before the first update, which is when the command
	// reads them.
	parent->AddChoice(child, SEQ_NOTRANS);
	parent->AddChoice(999, SEQ_NOTRANS); // no such sequence: not added
	ASSERT_EQ(parent->SequenceChoices.Size(), 1u);

	Tic();
	ASSERT_NE(parent->ChildNode, nullptr);
	DSeqNode *kid = parent->ChildNode;
	EXPECT_EQ(kid->ParentNode, parent);
	EXPECT_EQ(kid->Volume, 0.5f);
	EXPECT_EQ(ActiveSequences, 2);
	EXPECT_EQ(Offset(parent), 1);
	// The child is at the head, made during this update: it runs next tic.
	Tic();
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(1), A, 0.5f, StartAtten)}));
	Tic();
	Tic();
	EXPECT_EQ(ActiveSequences, 2);
	EXPECT_EQ(Offset(parent), 1);
	// The child ends first in the update (it is newer); its end moves the
	// parent past the command, and the parent runs on in the same update.
	Tic();
	EXPECT_EQ(ActiveSequences, 1);
	EXPECT_EQ(parent->ChildNode, nullptr);
	// Offset 3 is SeqStopSound, which holds the parent after B plays.
	EXPECT_EQ(Offset(parent), 3);
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(1), B, 0.5f, StartAtten)}));

	// Without choices the command is passed over.
	Seqs.Add("Alone", {W(SeqRandomSequence), W(SeqPlay, A.GetIndex()), W(SeqStopSound)});
	SN_StartSequence(Sec, CHAN_CEILING, "Alone", 0);
	S_StopSound(Sec, CHAN_FLOOR);
	Tic();
	// Channel 2 is the ceiling: the new node passed over its command and reached its play word in
	// this same update.
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(2), A, 1, StartAtten)}));
}

// Command number 3 has no handler. The update prints the corruption message with the sequence's
// name and ends the node. The capture starts before the Tic so that it catches the message.
TEST_F(SndSeqRunTest, AnUnknownCommandEndsTheNodeWithAMessage)
{
	Seqs.Add("Broken", {W(3, 0)});
	SN_StartSequence(Sec, CHAN_FLOOR, "Broken", 0);
	FPrintCapture printed;
	Tic();
	EXPECT_NE(printed.Text().find("Corrupted sound sequence: Broken\n"), std::string::npos) << printed.Text();
	EXPECT_EQ(ActiveSequences, 0);
}

// SeqBranch 1 jumps one word back, to the volume step. An update stops at its second jump, so each
// tic adds two steps of 1/65536: 1 + 2/65536 after the first tic and 1 + 4/65536 after the second.
// The node is left on word 0.
TEST_F(SndSeqRunTest, ALoopThatNeverWaitsEndsItsRunAtTheSecondJump)
{
	// play (not while playing), restart: nothing in the loop waits.
	Seqs.Add("Spin", {W(SeqVolumeRel, 1), W(SeqBranch, 1)});
	DSeqNode *node = SN_StartSequence(Sec, CHAN_FLOOR, "Spin", 0);
	Tic();
	EXPECT_FLOAT_EQ(node->Volume, 1.f + 2.f / 65536.f);
	Tic();
	EXPECT_FLOAT_EQ(node->Volume, 1.f + 4.f / 65536.f);
	EXPECT_EQ(Offset(node), 0);
}

// Pausing skips the whole update, so neither node moves. Runs start at the list head, so the
// ceiling node, started last, plays first. Each sequence ends after its one play.
TEST_F(SndSeqRunTest, TheUpdateRunsNodesNewestFirstAndSkipsWhilePaused)
{
	Seqs.Add("PlayA", {W(SeqPlay, A.GetIndex())});
	Seqs.Add("PlayB", {W(SeqPlay, B.GetIndex())});
	SN_StartSequence(Sec, CHAN_FLOOR, "PlayA", 0);
	SN_StartSequence(Sec, CHAN_CEILING, "PlayB", 0);
	paused = 1;
	Tic();
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(ActiveSequences, 2);
	paused = 0;
	// Both end in the same update: the second is found after the first
	// was destroyed.
	Tic();
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(2), B, 1, StartAtten),
	                       ExpectSound(Sec, SecChan(1), A, 1, StartAtten)}));
	EXPECT_EQ(ActiveSequences, 0);
	EXPECT_EQ(DSeqNode::SequenceListHead, nullptr);
}

// Each channel number keeps its own node. A start on a channel that already has one destroys the
// old node first, so the count stays at 2.
TEST_F(SndSeqRunTest, SectorChannelsKeepTheirOwnNodes)
{
	Seqs.Add("One", {W(SeqStopSound)});
	Seqs.Add("Two", {W(SeqStopSound)});
	DSeqNode *floor = SN_StartSequence(Sec, 1, "One", 0);
	DSeqNode *ceiling = SN_StartSequence(Sec, 2, "Two", 0);
	EXPECT_EQ(ActiveSequences, 2);
	EXPECT_EQ(SN_CheckSequence(Sec, 1), floor);
	EXPECT_EQ(SN_CheckSequence(Sec, 2), ceiling);
	DSeqNode *third = SN_StartSequence(Sec, 1, "Two", 0);
	EXPECT_EQ(ActiveSequences, 2);
	EXPECT_TRUE(floor->ObjFlags & ObjDestroyed);
	EXPECT_EQ(SN_CheckSequence(Sec, 1), third);
	EXPECT_EQ(SN_CheckSequence(Sec, 2), ceiling);
	EXPECT_EQ(third->GetSequenceName(), FName("Two"));

	// An unknown name starts nothing and stops nothing.
	EXPECT_EQ(SN_StartSequence(Sec, 1, "NoSuchSequence", 0), nullptr);
	EXPECT_EQ(SN_CheckSequence(Sec, 1), third);
	// An unknown number still stops first.
	EXPECT_EQ(SN_StartSequence(Sec, 1, 77, SEQ_DOOR, 0), nullptr);
	EXPECT_EQ(SN_CheckSequence(Sec, 1), nullptr);
	EXPECT_EQ(ActiveSequences, 1);
}

// Translate maps door number 4 to the test sequence. With a type, the number is looked up in that
// type's table: 4 has no platform entry, and 4100 and -1 find nothing. SEQ_NOTRANS takes the
// number as a sequence index, so only seq itself starts.
TEST_F(SndSeqRunTest, NumbersResolveThroughTheirTypesTable)
{
	const int seq = Seqs.Add("Numbered", {W(SeqStopSound)});
	FTestSequences::Translate(SEQ_DOOR, 4, seq);
	struct Case
	{
		int number;
		seqtype_t type;
		bool starts;
	};
	const Case cases[] = {
	    {4, SEQ_DOOR, true}, {4, SEQ_PLATFORM, false}, {4100, SEQ_DOOR, false}, {-1, SEQ_DOOR, false},
	    {seq, SEQ_NOTRANS, true}, {seq + 1, SEQ_NOTRANS, false}, {-1, SEQ_NOTRANS, false},
	};
	for (const Case &c : cases)
	{
		DSeqNode *node = SN_StartSequence(Sec, 1, c.number, c.type, 0);
		EXPECT_EQ(node != nullptr, c.starts) << c.number << " type " << int(c.type);
	}
}

// Actor and polyobject nodes sound on channel 4, with the loop flag for SeqPlayRepeat. The
// polyobject, started later, is heard first. The mode given with the actor's start is kept on its
// node.
TEST_F(SndSeqRunTest, ActorsAndPolyobjectsSoundOnChannelFour)
{
	Seqs.Add("Hum", {W(SeqPlayRepeat, A.GetIndex())}, Stop.GetIndex());
	AActor *actor = Spawn(Class("SeqSpeaker"), Grid->CenterX(0), Grid->CenterY(0));
	FPolyObj poly;
	// Heard from the nearest point of its one side.
	poly.wallSides.Push(level.lines[0].sidedef[0]);
	DSeqNode *an = SN_StartSequence(actor, "Hum", 3);
	DSeqNode *pn = SN_StartSequence(&poly, "Hum", 0);
	ASSERT_NE(an, nullptr);
	ASSERT_NE(pn, nullptr);
	EXPECT_EQ(an->ModeNum, 3);
	Tic();
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(&poly, 4 | SCF_LOOP, A, 1, StartAtten),
	                       ExpectSound(actor, 4 | SCF_LOOP, A, 1, StartAtten)}));
	Tic();
	EXPECT_TRUE(Heard().empty()) << "both still playing";

	// A second start on the actor replaces its node; no-stop keeps both.
	SN_StartSequence(actor, "Hum", 0);
	EXPECT_EQ(ActiveSequences, 2);
	// The trailing true starts a node without stopping the actor's current one, so the count rises
	// to 3. Stopping the actor then ends both of its nodes.
	SN_StartSequence(actor, S_FindSequence("Hum"), SEQ_NOTRANS, 0, true);
	EXPECT_EQ(ActiveSequences, 3);
	// The starts so far are dropped, so the list read after the stops holds only what the stops
	// start.
	Heard();
	SN_StopSequence(actor);
	EXPECT_EQ(ActiveSequences, 1);
	SN_StopSequence(&poly);
	EXPECT_EQ(ActiveSequences, 0);
	const std::vector<FSoundStart> stops = Heard();
	ASSERT_FALSE(stops.empty());
	// The polyobject's stop sound comes last, on channel 4 without the loop flag.
	EXPECT_EQ(stops.back(), ExpectSound(&poly, 4, Stop, 1, StartAtten));
}

TEST_F(SndSeqRunTest, ANodeWhoseActorIsGoneRunsSilently)
{
	// Play, wait 2, then branch back 2 to the play word: a loop that keeps beeping. Destroying the
	// actor clears the node's actor pointer. The node keeps running for six tics with nothing
	// heard, and it does not end.
	Seqs.Add("Beeps", {W(SeqPlay, A.GetIndex()), W(SeqDelay, 2), W(SeqBranch, 2)});
	AActor *actor = Spawn(Class("SeqGone"), Grid->CenterX(0), Grid->CenterY(0));
	DSeqActorNode *node = static_cast<DSeqActorNode *>(SN_StartSequence(actor, "Beeps", 0));
	Tic();
	EXPECT_EQ(Heard().size(), 1u);
	actor->Destroy();
	EXPECT_EQ(node->Actor.Get(), nullptr);
	for (int i = 0; i < 6; i++)
		Tic();
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(ActiveSequences, 1);
}

// Stopping all sequences cuts off both playing sounds but starts neither node's stop sound.
TEST_F(SndSeqRunTest, StoppingAllPlaysNoStopSound)
{
	Seqs.Add("Door", {W(SeqPlay, A.GetIndex()), W(SeqStopSound)}, Stop.GetIndex());
	SN_StartSequence(Sec, 1, "Door", 0);
	SN_StartSequence(Sec, 2, "Door", 0);
	Tic();
	Heard();
	SN_StopAllSequences();
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(Harness->Renderer.Stops.size(), 2u) << "their sounds are cut off";
	EXPECT_EQ(ActiveSequences, 0);
}

// Whether two modes end in the same sequence, as a table.
TEST_F(SndSeqRunTest, ModesAreTheSameWhenTheyEndInOneSequence)
{
	const int plain = Seqs.Add("Plain", {W(SeqStopSound)});
	Seqs.Add("Open", {W(SeqStopSound)});
	Seqs.Add("Shut", {W(SeqStopSound)});
	Seqs.AddChoice("Inner", {{1, FName("Open")}, {2, FName("Shut")}});
	const int outer = Seqs.AddChoice("Outer", {{0, FName("Open")}, {1, FName("Open")}, {2, FName("Inner")},
	                                               {3, FName("Inner")}, {4, FName("Gone")}, {5, FName("Outer")}});
	FTestSequences::Translate(SEQ_DOOR, 1, outer);
	FTestSequences::Translate(SEQ_DOOR, 2, plain);
	struct Case
	{
		int number;
		int m1, m2;
		bool same;
	};
	const Case cases[] = {
	    {1, 0, 1, true},   // two pairs, one follow-up
	    {1, 0, 2, false},  // mode 2 goes through Inner, which has no pair for 2 -> Shut
	    {1, 2, 3, false},  // Inner's pair for 2 (Shut) and none for 3 (Inner itself)
	    {1, 4, 7, false},  // a missing name gives -1; no pair gives Outer
	    {1, 5, 7, true},   // a pair back to itself ends where it stands
	    {2, 0, 1, true},   // not a choice sequence
	    {4100, 0, 1, true}, {9, 0, 1, true}, {1, 6, 6, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(SN_AreModesSame(c.number, SEQ_DOOR, c.m1, c.m2), c.same)
		    << c.number << ": " << c.m1 << " " << c.m2;
	EXPECT_TRUE(SN_AreModesSame(FName("Outer"), 0, 1));
	EXPECT_FALSE(SN_AreModesSame(FName("Outer"), 0, 2));
	EXPECT_TRUE(SN_AreModesSame(FName("NoSuchSequence"), 0, 2));
	EXPECT_TRUE(SN_AreModesSame(0, SEQ_NOTRANS, 0, 2)) << "sequence 0 counts as failing";
}

TEST_F(SndSeqRunTest, ChangingNodeDataKeepsThePositionInsideTheSequence)
{
	Seqs.Add("Long", {W(SeqNop), W(SeqNop), W(SeqStopSound)});
	DSeqNode *node = SN_StartSequence(Sec, 1, "Long", 0);
	// Index 0 is the first node in the list. The call moves it to word 2, sets WakeTic to now plus
	// 7, and sets the volume and the current sound.
	SN_ChangeNodeData(0, 2, 7, 0.5f, A);
	EXPECT_EQ(Offset(node), 2);
	EXPECT_EQ(node->WakeTic, level.time + 7);
	EXPECT_EQ(node->Volume, 0.5f);
	EXPECT_EQ(node->CurrentSound, A);
	SN_ChangeNodeData(1, 1, 0, 1.f, B); // no second node
	EXPECT_EQ(node->CurrentSound, A);
	// An offset past the words lands on the SeqEnd after them, word 3, and a negative offset
	// leaves the node there too. The next update then ends the node at that SeqEnd.
	node->ChangeData(50, 0, 1.f, B);
	EXPECT_EQ(Offset(node), 3) << "beyond the words: on the final SeqEnd";
	node->ChangeData(-50, 0, 1.f, B);
	EXPECT_EQ(Offset(node), 3);
	Tic();
	EXPECT_EQ(ActiveSequences, 0);
}

} // namespace

namespace
{

// The console command starts a sequence on the console player's body, with the optional mode or 0
// when it is left out. No argument, or more than two, prints the usage. An unknown name prints no
// usage and starts nothing.
TEST_F(SndSeqRunTest, PlaySequenceStartsOnTheConsolePlayersBody)
{
	Seqs.Add("Door", {W(SeqStopSound)});
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0), consoleplayer);
	// Commands typed before the game runs wait for it.
	const int savedState = gamestate;
	gamestate = InLevel;
	struct Case
	{
		const char *command;
		bool usage;
		int started; // the node's mode, or -1 for none
	};
	const Case cases[] = {
	    {"playsequence", true, -1},
	    {"playsequence Door 1 2", true, -1},
	    {"playsequence NoSuchSequence", false, -1},
	    {"playsequence Door", false, 0},
	    {"playsequence Door 3", false, 3},
	};
	for (const Case &c : cases)
	{
		// The list is emptied before each command, so the head is the node that this command made,
		// if any.
		SN_StopAllSequences();
		FPrintCapture printed;
		C_DoCommand(c.command);
		const std::string text = printed.Text();
		EXPECT_EQ(text.find("Usage: playsequence <sound sequence name> [choice number]\n") != std::string::npos,
		    c.usage)
		    << c.command << ": " << text;
		if (c.started < 0)
		{
			EXPECT_EQ(DSeqNode::SequenceListHead, nullptr) << c.command;
			continue;
		}
		auto *node = dyn_cast<DSeqActorNode>(DSeqNode::SequenceListHead);
		ASSERT_NE(node, nullptr) << c.command;
		EXPECT_EQ(node->Actor.Get(), body) << c.command;
		EXPECT_EQ(node->ModeNum, c.started) << c.command;
		EXPECT_EQ(ActiveSequences, 1) << c.command;
	}
	// The body came from PlayerBody, so the player's mo is cleared and the game state is restored
	// for later tests.
	players[consoleplayer].mo = nullptr;
	gamestate = savedState;
}

} // namespace
