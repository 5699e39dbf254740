// Running sound sequences in savegames: the keys, a round trip of nodes
// with their positions, wake times and links, and saves whose references
// and positions were damaged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/i_error.h"
#include "objects/serializer.h"
#include "sound/world/sndseq_testing.h"
#include "support/compressed_text.h"
#include "support/print_capture.h"

namespace
{

class SndSeqSaveTest : public SndSeqRunTest
{
protected:
	static std::string Save()
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		DSeqNode::SerializeSequences(arc);
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	}
	// Reads the list back in place of the running one; the count of
	// reading errors.
	static int Load(const std::string &text)
	{
		SN_StopAllSequences();
		FSerializer in;
		EXPECT_TRUE(in.OpenReader(text.data(), text.size())) << text;
		in.ReadObjects(false);
		DSeqNode::SerializeSequences(in);
		const int errors = in.ErrorCount;
		try
		{
			in.Close();
		}
		catch (const CRecoverableError &)
		{
			// The load is abandoned; what was read must still be safe.
		}
		return errors;
	}
	static std::vector<DSeqNode *> List()
	{
		std::vector<DSeqNode *> list;
		for (DSeqNode *node = DSeqNode::SequenceListHead; node != nullptr; node = node->NextNode)
		{
			list.push_back(node);
			if (list.size() > 100)
				break;
		}
		return list;
	}
	static std::string Replace(std::string text, const std::string &from, const std::string &to)
	{
		const size_t at = text.find(from);
		EXPECT_NE(at, std::string::npos) << from << " in " << text;
		if (at != std::string::npos)
			text.replace(at, from.size(), to);
		return text;
	}
};

TEST_F(SndSeqSaveTest, TheKeysComeInTheirOrder)
{
	const int child = Seqs.Add("SeqKeyChild", {W(SeqStopSound)});
	Seqs.Add("Door", {W(SeqPlay, A.GetIndex()), W(SeqStopSound)});
	Seqs.Add("SeqKeyParent", {W(SeqRandomSequence), W(SeqStopSound)});
	DSeqNode *parent = SN_StartSequence(Sec, CHAN_CEILING, "SeqKeyParent", 5);
	parent->AddChoice(child, SEQ_NOTRANS);
	Tic();
	ASSERT_NE(parent->ChildNode, nullptr);
	const std::string text = Save();
	// The child first (the list's head), then the parent; keys left out
	// where their value is none.
	const std::vector<std::vector<const char *>> objects = {
	    {"\"classtype\":\"SeqSectorNode\"", "\"seqoffset\":0", "\"delaytics\"", "\"volume\"", "\"atten\"",
	        "\"modelnum\":5", "\"next\":1", "\"parentseqnode\":1", "\"id\"", "\"seqname\":\"SeqKeyChild\"",
	        "\"numchoices\":0", "\"sector\":0", "\"channel\":2"},
	    {"\"classtype\":\"SeqSectorNode\"", "\"seqoffset\":0", "\"modelnum\":5", "\"prev\":0",
	        "\"childseqnode\":0", "\"id\"", "\"seqname\":\"SeqKeyParent\"", "\"numchoices\":1",
	        "\"choices\":[\"SeqKeyChild\"]", "\"sector\":0", "\"channel\":2"},
	};
	EXPECT_EQ(text.find("\"sndseqlisthead\":0"), 1u) << text;
	size_t last = 0;
	for (const auto &keys : objects)
	{
		for (const char *key : keys)
		{
			const size_t at = text.find(key, last);
			ASSERT_NE(at, std::string::npos) << key << " after " << last << " in " << text;
			last = at;
		}
	}
}

TEST_F(SndSeqSaveTest, RunningNodesComeBackWithPositionsWakeTimesAndLinks)
{
	const int child = Seqs.Add("SeqKeyChild", {W(SeqDelay, 50)});
	Seqs.Add("Door", {W(SeqPlay, A.GetIndex()), W(SeqDelay, 20), W(SeqStopSound)}, Stop.GetIndex());
	Seqs.Add("Parent", {W(SeqRandomSequence), W(SeqStopSound)});
	sector_t *other = &level.sectors[1];
	SN_StartSequence(Sec, CHAN_FLOOR, "Door", 1);
	SN_StartSequence(Sec, CHAN_CEILING, "Door", 2);
	DSeqNode *parent = SN_StartSequence(other, CHAN_INTERIOR, "Parent", 3);
	parent->AddChoice(child, SEQ_NOTRANS);
	Tic();
	Tic();
	ASSERT_EQ(ActiveSequences, 4);
	const int wake = level.time - 1 + 20;
	const std::string text = Save();

	EXPECT_EQ(Load(text), 0) << text;
	EXPECT_EQ(ActiveSequences, 4);
	const std::vector<DSeqNode *> list = List();
	ASSERT_EQ(list.size(), 4u);
	// Newest first: the child, the parent, then the two doors.
	auto *kid = dyn_cast<DSeqSectorNode>(list[0]);
	auto *par = dyn_cast<DSeqSectorNode>(list[1]);
	auto *ceiling = dyn_cast<DSeqSectorNode>(list[2]);
	auto *floor = dyn_cast<DSeqSectorNode>(list[3]);
	ASSERT_TRUE(kid && par && ceiling && floor);
	EXPECT_EQ(kid->GetSequenceName(), FName("SeqKeyChild"));
	EXPECT_EQ(kid->ParentNode, par);
	EXPECT_EQ(par->ChildNode, kid);
	EXPECT_EQ(par->ModeNum, 3);
	ASSERT_EQ(par->SequenceChoices.Size(), 1u);
	EXPECT_EQ(par->SequenceChoices[0], child);
	EXPECT_EQ(kid->Sector, other);
	EXPECT_EQ(kid->GetChannel(), CHAN_INTERIOR);
	for (DSeqSectorNode *door : {ceiling, floor})
	{
		EXPECT_EQ(door->GetSequenceName(), FName("Door"));
		EXPECT_EQ(Offset(door), 2);
		EXPECT_EQ(door->WakeTic, wake);
		EXPECT_EQ(door->Sector, Sec);
		EXPECT_EQ(door->StopSound, Stop.GetIndex());
	}
	EXPECT_EQ(ceiling->GetChannel(), CHAN_CEILING);
	EXPECT_EQ(floor->GetChannel(), CHAN_FLOOR);
	EXPECT_EQ(floor->ModeNum, 1);
	EXPECT_EQ(list[3]->PrevNode, list[2]);
	EXPECT_EQ(SN_CheckSequence(Sec, CHAN_CEILING), ceiling);

	// They run on from where they were: the doors wake at their time.
	Heard();
	while (level.time < wake - 1)
		Tic();
	EXPECT_EQ(Offset(floor), 2);
	SN_StopSequence(Sec, CHAN_FLOOR);
	EXPECT_EQ(Heard(), (std::vector<FSoundStart>{ExpectSound(Sec, SecChan(1), Stop, 1, StartAtten)}));
}

TEST_F(SndSeqSaveTest, ASequenceNoLongerDefinedFailsTheLoad)
{
	Seqs.Add("Door", {W(SeqStopSound)});
	SN_StartSequence(Sec, CHAN_FLOOR, "Door", 0);
	const std::string text = Replace(Save(), "\"seqname\":\"Door\"", "\"seqname\":\"Vanished\"");
	FPrintCapture printed;
	EXPECT_GT(Load(text), 0);
	EXPECT_NE(printed.Text().find("Unknown sound sequence 'Vanished'"), std::string::npos) << printed.Text();
	EXPECT_EQ(DSeqNode::SequenceListHead, nullptr);
	EXPECT_EQ(ActiveSequences, 0);
	Tic();
}

// Damaged saves: each case edits one value of a saved pair of nodes, and
// the load must leave a list that runs without reading outside a sequence
// or going round for ever.
TEST_F(SndSeqSaveTest, DamagedSavesLeaveASafeList)
{
	Seqs.Add("Door", {W(SeqPlay, A.GetIndex()), W(SeqDelay, 1), W(SeqStopSound)});
	struct Case
	{
		const char *what;
		const char *from, *to;
		bool errors;
		size_t listed;
	};
	const Case cases[] = {
	    {"offset far beyond", "\"seqoffset\":2", "\"seqoffset\":100000", false, 2},
	    {"offset below 0", "\"seqoffset\":2", "\"seqoffset\":-3", false, 2},
	    {"next saved as -1", "\"next\":1", "\"next\":-1", true, 1},
	    {"next out of range", "\"next\":1", "\"next\":77", true, 1},
	    {"next back to the head", "\"next\":1", "\"next\":0", false, 1},
	    {"child and parent are itself", "\"next\":1", "\"next\":1,\"childseqnode\":0,\"parentseqnode\":0", false, 2},
	    {"a text as child", "\"next\":1", "\"next\":1,\"childseqnode\":\"x\"", false, 2},
	    {"sector out of range", "\"sector\":0", "\"sector\":99999", true, 2},
	    {"sector saved as -1", "\"sector\":0", "\"sector\":-1", false, 2},
	};
	for (const Case &c : cases)
	{
		SN_StartSequence(Sec, CHAN_FLOOR, "Door", 0);
		SN_StartSequence(Sec, CHAN_CEILING, "Door", 0);
		Tic();
		const std::string saved = Save();
		const std::string text = Replace(saved, c.from, c.to);
		const int errors = Load(text);
		EXPECT_EQ(errors > 0, c.errors) << c.what << ": " << text;
		const std::vector<DSeqNode *> list = List();
		EXPECT_EQ(list.size(), c.listed) << c.what;
		EXPECT_EQ(ActiveSequences, int(list.size())) << c.what;
		for (DSeqNode *node : list)
		{
			const ptrdiff_t at = Offset(node);
			EXPECT_GE(at, 0) << c.what;
			EXPECT_LT(at, ptrdiff_t(Sequences[node->SequenceNum]->NumWords)) << c.what;
			EXPECT_NE(node->ChildNode, node) << c.what;
		}
		for (int i = 0; i < 4; i++)
			Tic();
		SN_StopAllSequences();
		EXPECT_EQ(ActiveSequences, 0) << c.what;
		Harness->ForgetSounds();
	}
}

// A sequence read again shorter than the saved position: the node stands
// on its final word and ends at its next run.
TEST_F(SndSeqSaveTest, ASequenceDefinedShorterEndsTheRestoredNode)
{
	Seqs.Add("Door", {W(SeqNop), W(SeqNop), W(SeqNop), W(SeqStopSound)});
	SN_StartSequence(Sec, CHAN_FLOOR, "Door", 0);
	Tic();
	const std::string text = Save();
	ASSERT_NE(text.find("\"seqoffset\":3"), std::string::npos) << text;
	Seqs.Add("Door", {W(SeqStopSound)});
	EXPECT_EQ(Load(text), 0);
	ASSERT_EQ(List().size(), 1u);
	EXPECT_EQ(Offset(List()[0]), 1) << "the final SeqEnd";
	Tic();
	EXPECT_EQ(ActiveSequences, 0);
}

// A wrong class behind a node reference reads as none.
TEST_F(SndSeqSaveTest, AReferenceToAnotherClassReadsAsNone)
{
	Seqs.Add("Door", {W(SeqStopSound)});
	AActor *actor = Spawn(Class("SeqSaved"), Grid->CenterX(0), Grid->CenterY(0));
	DSeqNode *node = SN_StartSequence(actor, "Door", 0);
	ASSERT_NE(node, nullptr);
	SN_StartSequence(Sec, CHAN_FLOOR, "Door", 0);
	std::string text = Save();
	// The sector node (object 0) names the actor (saved after the actor
	// node) as its next node.
	text = Replace(text, "\"next\":1", "\"next\":2");
	EXPECT_GT(Load(text), 0);
	EXPECT_EQ(List().size(), 1u);
	Tic();
	actor->Destroy();
}

} // namespace
