// Reading SNDSEQ lumps into compiled sequences and number translations, and
// the questions asked of compiled sequences.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/i_error.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"
#include "support/archive_builder.h"
#include "support/program_runner.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

using Words = std::vector<uint32_t>;

class SndSeqParseTest : public testing::Test
{
protected:
	// Saves the game type before switching to GAME_Yelk so TearDown can restore it; under this
	// type a read adds no built-in translations, and the Orsek test relies on every entry staying
	// -1.
	void SetUp() override
	{
		Sound.Playable({"seq/a", "seq/b", "seq/stop"});
		A = S_FindSound("seq/a");
		B = S_FindSound("seq/b");
		Stop = S_FindSound("seq/stop");
		SavedGame = gameinfo.gametype;
		gameinfo.gametype = GAME_Yelk;
	}
	// Clears the sequences and closes every WAD, so the next test starts with no sequences, no
	// translations and no open files.
	void TearDown() override
	{
		gameinfo.gametype = SavedGame;
		S_ClearSndSeq();
		Wads.DeleteAll();
	}

	// Opens one WAD holding these lumps (name, text) and reads the
	// sequences, with the level lump of that name when one is given. Read
	// errors pass on.
	void Read(const std::vector<std::pair<std::string, std::string>> &lumps, const char *levellump = nullptr,
	    std::vector<std::string> archives = {})
	{
		// Builds the WAD in the temporary directory and opens it after any extra archives, so the
		// test lumps come last in the load order.
		WadBuilder wad;
		for (const auto &lump : lumps)
			wad.Lump(lump.first, TextBytes(lump.second));
		const Bytes bytes = wad.Build();
		Dir.Write("seq.wad", std::string(bytes.begin(), bytes.end()));
		TArray<FString> files;
		for (const std::string &archive : archives)
			files.Push(FString(archive.c_str()));
		files.Push(FString(Dir.File("seq.wad").c_str()));
		Wads.InitMultipleFiles(files);
		// -1 tells S_ParseSndSeq there is no level lump; with a name, CheckNumForName gives that
		// lump's number.
		S_ParseSndSeq(levellump != nullptr ? Wads.CheckNumForName(levellump) : -1);
	}
	void Read(const std::string &text)
	{
		Read({{"SNDSEQ", text}});
	}
	// The message of the read error, or "" when reading succeeded.
	std::string ReadError(const std::vector<std::pair<std::string, std::string>> &lumps)
	{
		// Only CRecoverableError is caught; any other exception still ends the test.
		try
		{
			Read(lumps);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	static const FSoundSequence *Seq(const char *name)
	{
		const int num = S_FindSequence(FName(name, true));
		// A negative number from S_FindSequence means no sequence has that name, and the result is
		// then null.
		return num < 0 ? nullptr : Sequences[num];
	}
	// The sequence's words up to and with its SeqEnd.
	static Words ScriptOf(const char *name)
	{
		Words words;
		const FSoundSequence *seq = Seq(name);
		if (seq == nullptr)
			return words;
		// The loop has no bound: it stops at the first SeqEnd word, which every compiled script
		// ends with. For example, "play seq/a" gives {W(SeqPlay, A), SeqEnd}.
		for (unsigned i = 0;; i++)
		{
			words.push_back(seq->Script[i]);
			if (seq->Script[i] == SeqEnd)
				return words;
		}
	}
	static int Translation(int type, int number)
	{
		// The table is flat, one row of SEQ_TRANSLATION_SIZE entries per type. An entry is -1 when
		// nothing set it, as the tests below check.
		return SequenceTranslation[type * SEQ_TRANSLATION_SIZE + number];
	}

	static uint32_t W(uint32_t command, int32_t argument = 0)
	{
		return MakeSeqWord(command, argument);
	}

	FSoundHarness Sound;
	TempDir Dir;
	int A = 0, B = 0, Stop = 0;
	int32_t SavedGame = 0;
};

TEST_F(SndSeqParseTest, EveryKeywordCompilesToItsWords)
{
	struct Case
	{
		const char *Line;
		Words Script; // without the final SeqEnd
		int StopSound;
	};
	const int a = S_FindSound("seq/a");
	// Worked values: volume 50 is 32768, half of 65536; attenuation 2.5 is 163840, which is 2.5 ×
	// 65536. delayrand 5 7 stores a range of 3 (7 − 5 + 1), while a top below the bottom still
	// stores 1. restart branches back 4 words over play, delay, playloop and its count. Unknown
	// sounds play sound 0. nostopcutoff gives the same word as stopsound but a StopSound of -1.
	// Translation lines add no words.
	const Case cases[] = {
	    {"play seq/a", {W(SeqPlay, a)}, 0},
	    {"PlayUntilDone seq/a", {W(SeqPlay, a), W(SeqWaitUntilDone)}, 0},
	    {"playtime seq/a 5", {W(SeqPlay, a), W(SeqDelay, 5)}, 0},
	    {"playrepeat seq/a", {W(SeqPlayRepeat, a)}, 0},
	    {"playloop seq/a 10", {W(SeqPlayLoop, a), 10}, 0},
	    {"delay 7", {W(SeqDelay, 7)}, 0},
	    {"delayonce 5", {W(SeqDelay, 5), W(SeqLastTwoNop)}, 0},
	    {"delayrand 5 7", {W(SeqDelayRand, 5), 3}, 0},
	    {"delayrand 5 3", {W(SeqDelayRand, 5), 1}, 0},
	    {"volume 50", {W(SeqVolume, 32768)}, 0},
	    {"volume 100", {W(SeqVolume, 65536)}, 0},
	    {"volumerel -25", {W(SeqVolumeRel, -16384)}, 0},
	    {"volumerand 50 100", {W(SeqVolumeRand, 32768), 128}, 0},
	    {"attenuation idle", {W(SeqAttenuation, 65601)}, 0},
	    {"attenuation 2.5", {W(SeqAttenuation, 163840)}, 0},
	    {"attenuation NONE", {W(SeqAttenuation, 0)}, 0},
	    {"attenuation static", {W(SeqAttenuation, 3 * 65536)}, 0},
	    {"attenuation surround", {W(SeqAttenuation, 0)}, 0},
	    {"stopsound seq/stop", {W(SeqStopSound)}, S_FindSound("seq/stop")},
	    {"nostopcutoff", {W(SeqStopSound)}, -1},
	    {"randomsequence", {W(SeqRandomSequence)}, 0},
	    {"play seq/a\ndelay 2\nplayloop seq/b 3\nrestart", {W(SeqPlay, a), W(SeqDelay, 2), W(SeqPlayLoop, B), 3,
	        W(SeqBranch, 4)}, 0},
	    {"play no/such/sound", {W(SeqPlay, 0)}, 0},
	    {"slot DoorSlot\nplay seq/a", {W(SeqPlay, a)}, 0},
	    {"door 3 4", {}, 0},
	};
	for (const Case &c : cases)
	{
		// Each Read replaces the earlier sequences, so "Tested" always names this case's sequence.
		Read(std::string(":Tested\n") + c.Line + "\nend\n");
		Words expected = c.Script;
		expected.push_back(SeqEnd);
		EXPECT_EQ(ScriptOf("Tested"), expected) << c.Line;
		ASSERT_NE(Seq("Tested"), nullptr) << c.Line;
		EXPECT_EQ(Seq("Tested")->StopSound, c.StopSound) << c.Line;
	}
	// The last case has no slot line, so its Slot stays NAME_None.
	EXPECT_EQ(Seq("Tested")->Slot, NAME_None);
	Read(":Slotted\nslot DoorSlot\nend\n");
	EXPECT_EQ(Seq("Slotted")->Slot, FName("DoorSlot"));
}

TEST_F(SndSeqParseTest, ArgumentsWrapToTwentyFourBitsAndReadBackSigned)
{
	// 8388608 is 2^23, which does not fit a signed 24-bit argument and reads back as -8388608. -1
	// reads back unchanged. The script is two delays plus SeqEnd.
	Read(":Wide\ndelay 8388608\ndelay -1\nend\n");
	const Words words = ScriptOf("Wide");
	ASSERT_EQ(words.size(), 3u);
	EXPECT_EQ(GetSeqCommand(words[0]), uint32_t(SeqDelay));
	EXPECT_EQ(GetSeqArgument(words[0]), -8388608);
	EXPECT_EQ(GetSeqArgument(words[1]), -1);
}

TEST_F(SndSeqParseTest, ReadingStartsFromNothing)
{
	// A second read drops the first lump's sequence and its door 2 translation; nothing carries
	// over between reads.
	Read(":One\nplay seq/a\ndoor 2\nend\n");
	ASSERT_EQ(Sequences.Size(), 1u);
	EXPECT_EQ(Translation(SEQ_DOOR, 2), 0);
	Read(":Two\nend\n");
	ASSERT_EQ(Sequences.Size(), 1u);
	EXPECT_EQ(Seq("One"), nullptr);
	EXPECT_EQ(Translation(SEQ_DOOR, 2), -1);
	EXPECT_EQ(ScriptOf("Two"), Words{SeqEnd});
}

TEST_F(SndSeqParseTest, WordsOutsideASequenceAreSkipped)
{
	// Text before the first ':' name and after end is skipped, not compiled.
	Read("stray words play 5\n:Inside\nplay seq/a\nend\nmore after end\n");
	ASSERT_EQ(Sequences.Size(), 1u);
	EXPECT_EQ(ScriptOf("Inside"), (Words{W(SeqPlay, A), SeqEnd}));
}

TEST_F(SndSeqParseTest, ARedefinitionReusesItsNumberAcrossLumps)
{
	// The second Door keeps number 1. It has no door line, so the first lump's door 1 translation
	// still points at it. Last then gets number 2.
	Read({{"SNDSEQ", ":First\nplay seq/a\nend\n:Door\nplay seq/a\ndoor 1\nend\n"},
	    {"SNDSEQ", ":Door\nplay seq/b\nend\n:Last\nend\n"}});
	ASSERT_EQ(Sequences.Size(), 3u);
	EXPECT_EQ(S_FindSequence(FName("Door")), 1);
	EXPECT_EQ(Translation(SEQ_DOOR, 1), 1);
	EXPECT_EQ(ScriptOf("Door"), (Words{W(SeqPlay, B), SeqEnd}));
	EXPECT_EQ(S_FindSequence(FName("Last")), 2);
}

TEST_F(SndSeqParseTest, TheLevelLumpIsReadLastAndRedefines)
{
	// LEVELSEQ is read after SNDSEQ, so its Door replaces the first one. The door 0 translation
	// from SNDSEQ survives because the new Door has no door line.
	Read({{"SNDSEQ", ":Door\nplay seq/a\ndoor 0\nend\n"}, {"LEVELSEQ", ":Door\nplay seq/b\nend\n:Extra\nend\n"}},
	    "LEVELSEQ");
	EXPECT_EQ(ScriptOf("Door"), (Words{W(SeqPlay, B), SeqEnd}));
	EXPECT_EQ(Translation(SEQ_DOOR, 0), 0);
	EXPECT_NE(Seq("Extra"), nullptr);
	// Without the level lump only the global lumps count.
	Read({{"SNDSEQ", ":Door\nplay seq/a\nend\n"}, {"LEVELSEQ", ":Extra\nend\n"}});
	EXPECT_EQ(Seq("Extra"), nullptr);
}

TEST_F(SndSeqParseTest, TranslationLinesTakeTheirNumbersOnly)
{
	// Worked count: platform takes 0, 7, 4101 (landing on 5) and the huge number (landing on
	// 4095), and skips -5 and abc. door 4100 lands on 4, and environment 12 is set. That makes the
	// six entries counted below.
	Read(":Plat\nplatform 0 -5 abc 7 4101 99999999999999999999999\nplay seq/a\nend\n"
	     ":Door\ndoor 4100 -1\nenvironment 12\nend\n");
	const int plat = S_FindSequence(FName("Plat"));
	const int door = S_FindSequence(FName("Door"));
	EXPECT_EQ(Translation(SEQ_PLATFORM, 0), plat);
	EXPECT_EQ(Translation(SEQ_PLATFORM, 7), plat);
	EXPECT_EQ(Translation(SEQ_PLATFORM, 5), plat); // 4101 wraps
	EXPECT_EQ(Translation(SEQ_PLATFORM, 4095), plat); // the huge number keeps its low bits
	EXPECT_EQ(Translation(SEQ_DOOR, 4), door);
	EXPECT_EQ(Translation(SEQ_ENVIRONMENT, 12), door);
	// The next line's first word is read as a command.
	EXPECT_EQ(ScriptOf("Plat"), (Words{W(SeqPlay, A), SeqEnd}));
	// Negative numbers write nowhere, neither before the block nor in it.
	int set = 0;
	// Counts every table entry that was set, across all types.
	for (int32_t entry : SequenceTranslation)
		set += entry != -1;
	EXPECT_EQ(set, 6);
}

TEST_F(SndSeqParseTest, AChoiceSequenceListsModesAndNames)
{
	// The choice compiles to SeqSelect with the pair count, then each mode number followed by its
	// name's index. The door line inside the choice block translates to the choice sequence.
	Read("[Choice\n0 DoorA\n1 DoorB\ndoor 7 8\n3 DoorA\n]\n:After\nplay seq/a\nend\n");
	const int choice = S_FindSequence(FName("Choice"));
	ASSERT_GE(choice, 0);
	EXPECT_EQ(ScriptOf("Choice"), (Words{W(SeqSelect, 3), 0, uint32_t(FName("DoorA").GetIndex()), 1,
	                                  uint32_t(FName("DoorB").GetIndex()), 3, uint32_t(FName("DoorA").GetIndex()),
	                                  SeqEnd}));
	EXPECT_EQ(Translation(SEQ_DOOR, 7), choice);
	EXPECT_EQ(Translation(SEQ_DOOR, 8), choice);
	// The scanner left C mode: the next sequence's name keeps its colon.
	EXPECT_EQ(ScriptOf("After"), (Words{W(SeqPlay, A), SeqEnd}));
	// An empty choice still compiles to SeqSelect 0.
	Read("[Empty ]\n");
	EXPECT_EQ(ScriptOf("Empty"), (Words{W(SeqSelect, 0), SeqEnd}));
}

TEST_F(SndSeqParseTest, OrsekAddsItsBuiltInTranslationsForDefinedNames)
{
	const std::string text = ":Platform\nend\n:DoorNormal\nend\n:Wind\nend\n:Silence\nend\n:Other\nend\n";
	// Under GAME_Yelk no names get built-in translations, even the names Orsek maps.
	Read(text);
	for (int32_t entry : SequenceTranslation)
		ASSERT_EQ(entry, -1);

	gameinfo.gametype = GAME_Orsek;
	// Under GAME_Orsek the built-in table points numbers at the sequences of those names. One name
	// may take several slots: Silence fills both platform 4 and door 4.
	Read(text);
	const int platform = S_FindSequence(FName("Platform"));
	const int silence = S_FindSequence(FName("Silence"));
	EXPECT_EQ(Translation(SEQ_PLATFORM, 0), platform);
	EXPECT_EQ(Translation(SEQ_PLATFORM, 1), platform);
	EXPECT_EQ(Translation(SEQ_PLATFORM, 3), platform);
	EXPECT_EQ(Translation(SEQ_PLATFORM, 4), silence);
	EXPECT_EQ(Translation(SEQ_DOOR, 4), silence);
	EXPECT_EQ(Translation(SEQ_DOOR, 0), S_FindSequence(FName("DoorNormal")));
	EXPECT_EQ(Translation(SEQ_ENVIRONMENT, 10), S_FindSequence(FName("Wind")));
	// Names that are not defined set nothing.
	EXPECT_EQ(Translation(SEQ_PLATFORM, 2), -1);
	EXPECT_EQ(Translation(SEQ_DOOR, 1), -1);
}

TEST_F(SndSeqParseTest, AnUnfinishedFirstSequenceCarriesIntoTheNextLump)
{
	// The first lump has no end, and its sequence takes the second lump's lines before end.
	Read({{"SNDSEQ", ":Spanning\nplay seq/a\n"}, {"SNDSEQ", "play seq/b\nend\n"}});
	EXPECT_EQ(ScriptOf("Spanning"), (Words{W(SeqPlay, A), W(SeqPlay, B), SeqEnd}));
}

TEST_F(SndSeqParseTest, HostileTextsStopWithTheScriptError)
{
	struct Case
	{
		const char *What;
		std::vector<std::pair<std::string, std::string>> Lumps;
		const char *Message;
	};
	const Case cases[] = {
	    {"nested start", {{"SNDSEQ", ":One\nplay seq/a\n:Two\nend\n"}}, "S_ParseSndSeq: Nested Script Error"},
	    {"nested choice", {{"SNDSEQ", ":One\n[Two\n"}}, "S_ParseSndSeq: Nested Script Error"},
	    {"redefinition while defining", {{"SNDSEQ", ":One\nend\n:One\n:One\n"}}, "S_ParseSndSeq: Nested Script Error"},
	    {"end of file in a later sequence", {{"SNDSEQ", ":One\nend\n:Two\nplay seq/a\n"}},
	        "End of file encountered before the final sequence ended."},
	    {"end of file on a translation line", {{"SNDSEQ", ":One\nend\n:Two\ndoor 1"}},
	        "End of file encountered before the final sequence ended."},
	    {"unknown keyword", {{"SNDSEQ", ":One\nwhistle seq/a\nend\n"}}, "Unknown keyword 'whistle'"},
	    {"unknown attenuation", {{"SNDSEQ", ":One\nattenuation loud\nend\n"}}, "Unknown keyword 'loud'"},
	    {"choice line of neither kind", {{"SNDSEQ", "[One\nsomething DoorA\n]\n"}}, "Unknown keyword 'something'"},
	    {"missing number", {{"SNDSEQ", ":One\ndelay\n"}}, "Script error"},
	    {"a word for a number", {{"SNDSEQ", ":One\nplaytime seq/a soon\nend\n"}}, "Script error"},
	    {"a choice's name missing", {{"SNDSEQ", "[One\n0"}}, "Script error"},
	};
	for (const Case &c : cases)
	{
		// Each message names the reason and the lump SNDSEQ; the match is on part of the message,
		// not the whole text.
		const std::string message = ReadError(c.Lumps);
		EXPECT_NE(message.find(c.Message), std::string::npos) << c.What << ": " << message;
		EXPECT_NE(message.find("SNDSEQ"), std::string::npos) << c.What << ": " << message;
	}
}

TEST_F(SndSeqParseTest, ASequenceThroughTheEngineArchive)
{
	// The engine archive is opened before the test WAD. The test's DoorOpen is still found,
	// compiled and translated at door 0.
	Read({{"SNDSEQ", ":DoorOpen\nplayuntildone seq/a\nstopsound seq/stop\ndoor 0\nend\n"}}, nullptr,
	    {ProgramSandbox::EngineArchivePath()});
	const int num = S_FindSequence(FName("DoorOpen"));
	ASSERT_GE(num, 0);
	EXPECT_EQ(Translation(SEQ_DOOR, 0), num);
	EXPECT_EQ(ScriptOf("DoorOpen"), (Words{W(SeqPlay, A), W(SeqWaitUntilDone), W(SeqStopSound), SeqEnd}));
	EXPECT_EQ(Seq("DoorOpen")->StopSound, Stop);
}

TEST_F(SndSeqParseTest, NumbersResolveThroughTheirKindsTable)
{
	Read(":Zero\nend\n:Door\nslot Doors\ndoor 3\nend\n:Plat\nplatform 4095\nend\n");
	const int door = S_FindSequence(FName("Door"));
	const int plat = S_FindSequence(FName("Plat"));
	struct Case
	{
		int Sequence, Type, Expected;
	};
	// At run time numbers are not wrapped: 4099 fails where parsing would have wrapped it. A type
	// of 3 or above takes the number as a sequence index, so 99, which names no sequence, and -5
	// both fail.
	const Case cases[] = {
	    {3, SEQ_DOOR, door},
	    {4095, SEQ_PLATFORM, plat},
	    {4099, SEQ_DOOR, -1}, // above 4095: no wrapping at run time
	    {-1, SEQ_DOOR, -1},
	    {3, SEQ_PLATFORM, -1}, // untranslated
	    {3, SEQ_ENVIRONMENT, -1},
	    {door, 3, door}, // a type past the kinds takes the number as it is
	    {99, 3, -1},
	    {-5, 7, -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(S_ResolveSequence(c.Sequence, c.Type), c.Expected) << c.Sequence << " " << c.Type;

	EXPECT_EQ(SN_GetSequenceSlot(3, SEQ_DOOR), FName("Doors"));
	EXPECT_EQ(SN_GetSequenceSlot(4095, SEQ_PLATFORM), NAME_None);
	EXPECT_EQ(SN_GetSequenceSlot(5, SEQ_DOOR), NAME_None);
	// The offset is how many words the pointer lies past the start of the sequence's script.
	EXPECT_EQ(SN_GetSequenceOffset(door, Sequences[door]->Script + 1), 1);
	EXPECT_EQ(SN_GetSequenceOffset(door, Sequences[door]->Script), 0);

	// A slot left null by a failed redefinition resolves to nothing.
	EXPECT_NE(ReadError({{"SNDSEQ", ":First\nend\n:Door\ndoor 3\nend\n:Door\nplay seq/a\n"}}), "");
	EXPECT_EQ(S_ResolveSequence(3, SEQ_DOOR), -1);
}

TEST_F(SndSeqParseTest, PrecachingMarksThePlayedSoundsAndTheStopSound)
{
	auto reset = [] {
		// Clears IsUsed on every sound, so only marks made by the next call show.
		for (sfxinfo_t &sfx : S_sfx)
			sfx.IsUsed = false;
	};
	Read(":Door\nplay seq/a\nplayrepeat seq/b\nstopsound seq/stop\ndoor 1\nend\n"
	     ":Loop\nplayloop seq/b 2\nplatform 2\nend\n"
	     ":Quiet\nnostopcutoff\ndelay 3\nenvironment 5\nend\n");
	reset();
	// Door 1 marks the played sound, the repeated sound and the stop sound.
	SN_MarkPrecacheSounds(1, SEQ_DOOR);
	EXPECT_TRUE(S_sfx[A].IsUsed);
	EXPECT_TRUE(S_sfx[B].IsUsed);
	EXPECT_TRUE(S_sfx[Stop].IsUsed);

	reset();
	// Platform 2 marks only the looped sound; that sequence has no stop sound.
	SN_MarkPrecacheSounds(2, SEQ_PLATFORM);
	EXPECT_FALSE(S_sfx[A].IsUsed);
	EXPECT_TRUE(S_sfx[B].IsUsed);
	EXPECT_FALSE(S_sfx[Stop].IsUsed);

	// No stop sound below 1 is marked, nor anything for numbers that name
	// no sequence.
	reset();
	// Quiet's stop sound is -1, so nothing is marked for it. 9 and 5000 name no door sequence.
	SN_MarkPrecacheSounds(5, SEQ_ENVIRONMENT);
	SN_MarkPrecacheSounds(9, SEQ_DOOR);
	SN_MarkPrecacheSounds(5000, SEQ_DOOR);
	// The check starts at sound 1, so sound 0 is not checked.
	for (unsigned i = 1; i < S_sfx.Size(); i++)
		EXPECT_FALSE(S_sfx[i].IsUsed) << i;
}

} // namespace
