// The sound sequence interpreter: each node runs its words until one of
// them has to wait.

#include "console/c_console.h"
#include "core/calltrace.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "sound/s_channel.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"

static FRandom pr_sndseq("SndSeq");

void DSeqNode::Tick()
{
	if (level.time >= WakeTic)
		RunScript();
}

void DSeqNode::RunScript()
{
	// A loop that never waits would hold the update for ever: the second
	// jump back within one run ends the run, and the node goes on from there
	// at the next update.
	int branches = 0;
	int selects = 0;
	for (;;)
	{
		const uint32_t word = *ScriptPos;
		const int arg = GetSeqArgument(word);
		switch (GetSeqCommand(word))
		{
		case SeqNop:
			ScriptPos++;
			break;

		case SeqPlay:
			if (!IsPlaying())
			{
				CurrentSound = FSoundID(arg);
				MakeSound(0, CurrentSound);
			}
			ScriptPos++;
			break;

		case SeqWaitUntilDone:
			if (IsPlaying())
				return;
			ScriptPos++;
			CurrentSound = FSoundID();
			break;

		case SeqPlayRepeat:
			if (!IsPlaying())
			{
				CurrentSound = FSoundID(arg);
				MakeSound(SCF_LOOP, CurrentSound);
			}
			return;

		case SeqPlayLoop:
			CurrentSound = FSoundID(arg);
			MakeSound(0, CurrentSound);
			WakeTic = level.time + int(ScriptPos[1]);
			return;

		case SeqDelay:
			WakeTic = level.time + arg;
			ScriptPos++;
			CurrentSound = FSoundID();
			return;

		case SeqDelayRand:
		{
			const uint32_t range = ScriptPos[1];
			const int r = range == 0 ? 0 : int(pr_sndseq.GenRand32() % range);
			WakeTic = level.time + arg + r;
			ScriptPos += 2;
			CurrentSound = FSoundID();
			return;
		}

		case SeqVolume:
			Volume = float(arg) / 65536.f;
			ScriptPos++;
			break;

		case SeqVolumeRel:
			Volume += float(arg) / 65536.f;
			ScriptPos++;
			break;

		case SeqVolumeRand:
		{
			const uint32_t range = ScriptPos[1];
			const int r = range == 0 ? 0 : int(unsigned(pr_sndseq()) % range);
			ScriptPos += 2;
			Volume = float(r) / 255.f + float(arg) / 65536.f;
			break;
		}

		case SeqStopSound:
			return;

		case SeqAttenuation:
			Atten = float(arg) / 65536.f;
			ScriptPos++;
			break;

		case SeqRandomSequence:
			if (SequenceChoices.Size() == 0)
			{
				ScriptPos++;
				break;
			}
			if (ChildNode != nullptr && !(ChildNode->ObjFlags & ObjDestroyed))
				return;
			{
				const int choice = pr_sndseq() % int(SequenceChoices.Size());
				DSeqNode *child = SpawnChild(SequenceChoices[choice]);
				if (child == nullptr)
				{
					ScriptPos++;
					break;
				}
				child->Volume = Volume;
				child->Atten = Atten;
				child->ParentNode = this;
				GC::WriteBarrier(child, this);
				ChildNode = child;
				GC::WriteBarrier(this, child);
			}
			return;

		case SeqBranch:
			ScriptPos -= arg;
			if (++branches >= 2)
				return;
			break;

		case SeqLastTwoNop:
			ScriptPos[-1] = MakeSeqWord(SeqNop, 0);
			ScriptPos[0] = MakeSeqWord(SeqNop, 0);
			ScriptPos++;
			break;

		case SeqSelect:
		{
			const int pairs = arg;
			const uint32_t *pair = ScriptPos + 1;
			int picked = -1;
			for (int i = 0; i < pairs && picked < 0; i++, pair += 2)
			{
				if (int32_t(pair[0]) == ModeNum)
					picked = S_FindSequence(FName(int(pair[1])));
			}
			if (picked >= 0)
			{
				// A choice that leads back to itself would never wait.
				if (++selects > int(Sequences.Size()))
				{
					ScriptPos += 1 + 2 * pairs;
					break;
				}
				ActivateSequence(picked);
			}
			else
			{
				ScriptPos += 1 + 2 * pairs;
			}
			break;
		}

		case SeqEnd:
			Destroy();
			return;

		default:
			Printf("Corrupted sound sequence: %s\n", GetSequenceName().GetChars());
			Destroy();
			return;
		}
	}
}

void SN_UpdateActiveSequences()
{
#ifdef THYRREL_TEST_HOOKS
	// The sound update's order of work is read from the trace.
	CallTrace.Note("SN_UpdateActiveSequences");
#endif
	if (ActiveSequences == 0 || paused)
		return;
	for (DSeqNode *node = DSeqNode::SequenceListHead; node != nullptr;)
	{
		// A node that ends in its run leaves the list but keeps its own
		// links, so the one after it is still found.
		node->Tick();
		node = node->NextNode;
	}
}
