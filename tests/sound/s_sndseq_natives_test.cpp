// Sound sequences as a mod's script reaches them: the SeqNode, Sector and
// Actor functions declared in the engine archive, compiled with it and run
// in both interpreters.

#include "scripting/vm/script_run_testing.h"

#include <string>

#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "support/grid_level.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"
#include "support/sequence_defs.h"
#include "support/sound_harness.h"

namespace
{

constexpr const char *SeqProbeScript = R"(version "2.4"
class SeqProbe
{
	static int Slot(int seq, int type) { return SeqNode.GetSequenceSlot(seq, type) == 'ProbeSlot'; }
	static void Precache(int seq) { SeqNode.MarkPrecacheSounds(seq, 3); }
	static SeqNode StartNamed(Sector s, int chan) { return s.StartSoundSequence(chan, 'ProbeChoice', 2); }
	static SeqNode StartNumbered(Sector s, int chan, int seq) { return s.StartSoundSequenceID(chan, seq, 1, 0); }
	static SeqNode Check(Sector s, int chan) { return s.CheckSoundSequence(chan); }
	static int Looping(Sector s) { return s.IsMakingLoopingSound() ? 1 : 0; }
	static void Halt(Sector s, int chan) { s.StopSoundSequence(chan); }
	static int Same(SeqNode n, int mode) { return n.AreModesSame('ProbeChoice', mode) ? 1 : 0; }
	static int SameID(SeqNode n, int seq, int mode) { return n.AreModesSameID(seq, 3, mode) ? 1 : 0; }
	static int Named(SeqNode n) { return n.GetSequenceName() == 'ProbeChoice'; }
	static void Add(SeqNode n, int seq) { n.AddChoice(seq, 3); }
	static SeqNode ActorStart(Actor a) { return a.StartSoundSequence('ProbeChoice', 1); }
	static SeqNode ActorStartNumbered(Actor a, int seq) { return a.StartSoundSequenceID(seq, 3, 0); }
	static void ActorStop(Actor a) { a.StopSoundSequence(); }
	static int ActorStartAsks(Actor a)
	{
		SeqNode n = a.StartSoundSequence('ProbeChoice', 3);
		return n != null && n.GetSequenceName() == 'ProbeChoice' && n.AreModesSame('ProbeChoice', 2) ? 1 : 0;
	}
}
class SeqProbeThing : Actor
{
}
)";

class SeqNativeTest : public ScriptRunTest
{
protected:
	void SetUp() override
	{
		ScriptRunTest::SetUp();
		Open = Seqs.Add("ProbeOpen", {MakeSeqWord(SeqPlayRepeat, 0)}, -1, FName("ProbeSlot"));
		Shut = Seqs.Add("ProbeShut", {MakeSeqWord(SeqStopSound, 0)});
		Choice = Seqs.AddChoice("ProbeChoice", {{1, FName("ProbeOpen")}, {2, FName("ProbeShut")}, {3, FName("ProbeShut")}});
		FTestSequences::Translate(SEQ_DOOR, 6, Open);
	}
	FSoundHarness Sound;
	FTestSequences Seqs;
	int Open = 0, Shut = 0, Choice = 0;
};

TEST_F(SeqNativeTest, ScriptsStartAskAndStopSequences)
{
	ASSERT_TRUE(Load(SeqProbeScript)) << Error << CompileOutput;
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		const std::string on = EngineName(engine);
		sector_t sec{};
		EXPECT_EQ(CallWith("SeqProbe", "Slot", {6, 1}, REGT_INT).Int, 1) << on;
		EXPECT_EQ(CallWith("SeqProbe", "Slot", {7, 1}, REGT_INT).Int, 0) << on;

		const FScriptCall named = CallWith("SeqProbe", "StartNamed", {VMValue(&sec), 2}, REGT_POINTER);
		ASSERT_FALSE(named.Aborted) << on << named.Console;
		auto *node = static_cast<DSeqNode *>(named.Pointer);
		ASSERT_NE(node, nullptr) << on;
		EXPECT_EQ(node->ModeNum, 2) << on;
		EXPECT_EQ(SN_CheckSequence(&sec, 2), node) << on;
		EXPECT_EQ(CallWith("SeqProbe", "Check", {VMValue(&sec), 2}, REGT_POINTER).Pointer, node) << on;
		EXPECT_EQ(CallWith("SeqProbe", "Named", {VMValue(node)}, REGT_INT).Int, 1) << on;
		// Modes 2 and 3 both continue with ProbeShut; 1 with ProbeOpen.
		EXPECT_EQ(CallWith("SeqProbe", "Same", {VMValue(node), 3}, REGT_INT).Int, 1) << on;
		EXPECT_EQ(CallWith("SeqProbe", "Same", {VMValue(node), 1}, REGT_INT).Int, 0) << on;
		EXPECT_EQ(CallWith("SeqProbe", "SameID", {VMValue(node), Choice, 1}, REGT_INT).Int, 0) << on;
		EXPECT_EQ(CallWith("SeqProbe", "SameID", {VMValue(node), Choice, 3}, REGT_INT).Int, 1) << on;
		CallWith("SeqProbe", "Add", {VMValue(node), Open});
		CallWith("SeqProbe", "Add", {VMValue(node), 999});
		ASSERT_EQ(node->SequenceChoices.Size(), 1u) << on;
		EXPECT_EQ(node->SequenceChoices[0], Open) << on;

		// By number through the door table, on the other channel.
		const FScriptCall numbered = CallWith("SeqProbe", "StartNumbered", {VMValue(&sec), 1, 6}, REGT_POINTER);
		ASSERT_NE(numbered.Pointer, nullptr) << on;
		EXPECT_EQ(CallWith("SeqProbe", "Looping", {VMValue(&sec)}, REGT_INT).Int, 0) << on;
		EXPECT_EQ(ActiveSequences, 2) << on;
		CallWith("SeqProbe", "Halt", {VMValue(&sec), 2});
		EXPECT_EQ(SN_CheckSequence(&sec, 2), nullptr) << on;
		EXPECT_EQ(ActiveSequences, 1) << on;
		SN_StopAllSequences();

		// Actor functions need an actor.
		const FScriptCall none = CallWith("SeqProbe", "ActorStart", {VMValue(static_cast<DObject *>(nullptr))});
		EXPECT_TRUE(none.Aborted) << on;
		EXPECT_EQ(ActiveSequences, 0) << on;
	}
}

// The three Actor functions on a level's actor: by name and by number (with
// and without stopping first), asked about through the node they give, and
// stopped; a null actor aborts, a destroyed one gets a node without a
// source that runs and stops like any other.
TEST_F(SeqNativeTest, ScriptsStartAskAndStopAnActorsSequences)
{
	ASSERT_TRUE(Load(SeqProbeScript)) << Error << CompileOutput;
	GridLevel grid;
	PClassActor *cls = PClass::FindActor("SeqProbeThing");
	ASSERT_NE(cls, nullptr);
	for (EVMEngine engine : BothEngines)
	{
		VMSelectEngine(engine);
		const std::string on = EngineName(engine);
		AActor *actor = AActor::StaticSpawn(cls, DVector3(grid.CenterX(0), grid.CenterY(0), 0), NO_REPLACE, true);
		ASSERT_NE(actor, nullptr) << on;
		const VMValue self(static_cast<DObject *>(actor));

		const FScriptCall named = CallWith("SeqProbe", "ActorStart", {self}, REGT_POINTER);
		ASSERT_FALSE(named.Aborted) << on << named.Console;
		auto *node = static_cast<DSeqNode *>(named.Pointer);
		ASSERT_NE(node, nullptr) << on;
		EXPECT_EQ(node->Source(), actor) << on;
		EXPECT_EQ(node->ModeNum, 1) << on;
		EXPECT_EQ(ActiveSequences, 1) << on;
		// A second start by name stops the first; the script asks the new
		// node for its name and its modes.
		EXPECT_EQ(CallWith("SeqProbe", "ActorStartAsks", {self}, REGT_INT).Int, 1) << on;
		EXPECT_EQ(ActiveSequences, 1) << on;
		EXPECT_EQ(DSeqNode::SequenceListHead->ModeNum, 3) << on;

		// By number, with the type of the sequence numbers themselves (3);
		// the default stops the actor's other nodes first.
		const FScriptCall kept = CallWith("SeqProbe", "ActorStartNumbered", {self, Open}, REGT_POINTER);
		ASSERT_NE(kept.Pointer, nullptr) << on;
		EXPECT_EQ(static_cast<DSeqNode *>(kept.Pointer)->SequenceNum, Open) << on;
		EXPECT_EQ(ActiveSequences, 1) << on << " the default stops the actor's others";
		EXPECT_EQ(CallWith("SeqProbe", "ActorStartNumbered", {self, 4095}, REGT_POINTER).Pointer, nullptr) << on;
		EXPECT_EQ(ActiveSequences, 0) << on << " stopping comes before the number resolves";

		CallWith("SeqProbe", "ActorStart", {self}, REGT_POINTER);
		ASSERT_EQ(ActiveSequences, 1) << on;
		const FScriptCall stop = CallWith("SeqProbe", "ActorStop", {self});
		EXPECT_FALSE(stop.Aborted) << on << stop.Console;
		EXPECT_EQ(ActiveSequences, 0) << on;

		// Without an actor every function aborts and starts nothing.
		const VMValue none(static_cast<DObject *>(nullptr));
		for (const char *name : {"ActorStart", "ActorStop"})
			EXPECT_TRUE(CallWith("SeqProbe", name, {none}).Aborted) << on << name;
		EXPECT_TRUE(CallWith("SeqProbe", "ActorStartNumbered", {none, Open}).Aborted) << on;
		EXPECT_EQ(ActiveSequences, 0) << on;

		// A destroyed actor: the node holds no source.
		actor->Destroy();
		const FScriptCall gone = CallWith("SeqProbe", "ActorStart", {self}, REGT_POINTER);
		ASSERT_FALSE(gone.Aborted) << on << gone.Console;
		ASSERT_NE(gone.Pointer, nullptr) << on;
		EXPECT_EQ(static_cast<DSeqNode *>(gone.Pointer)->Source(), nullptr) << on;
		SN_UpdateActiveSequences();
		EXPECT_EQ(ActiveSequences, 1) << on;
		EXPECT_FALSE(CallWith("SeqProbe", "ActorStop", {self}).Aborted) << on;
		SN_StopAllSequences();
		EXPECT_EQ(ActiveSequences, 0) << on;
	}
}

} // namespace
