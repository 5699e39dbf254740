// The opcodes that act on the map and speak to the player, run by the
// interpreter on a small grid level: line specials with the run's context
// and argument mask, a script started at once from a special inside a run,
// lines, sectors and actors' specials, translations, gravity and air
// control, building and printing text, and the music.

#include "acs/acs_ops_fixture.h"
#include "support/music_requests.h"

namespace
{

//===========================================================================
// Line specials
//===========================================================================

struct SpecialCase
{
	const char *Name;
	// Emits the operands and the opcode under test; the caller supplies the sentinel before it and
	// the store after it.
	OpsEmit Code;
	// The special number the recorded call must carry.
	int Special;
	// The arguments the call must receive; any past the end of this list must arrive as 0.
	std::vector<int> Args;
	// Whether the opcode pushes the special's result, which then replaces the sentinel in world
	// variable 0.
	bool Pushes;
};

std::vector<SpecialCase> SpecialCases(OpsHeader form)
{
	auto pushAll = [](AcsAssembler &acs, std::vector<int32_t> values) {
		for (int32_t v : values)
			OpsPush(acs, v);
	};
	// The stack forms take the special from an index after the opcode and the arguments from the
	// stack, while the code forms read both from the stream. 168 and 172 read single bytes, so 200
	// and 255 must arrive unsigned. 381 and 382 take the special as a full int.
	std::vector<SpecialCase> cases = {
	    {"4, one stack argument", [=](AcsAssembler &acs) { pushAll(acs, {-7}); acs.Op(4).Index(20); }, 20, {-7}, false},
	    {"8, five stack arguments", [=](AcsAssembler &acs) { pushAll(acs, {1, 2, 3, 4, 5}); acs.Op(8).Index(21); },
	        21, {1, 2, 3, 4, 5}, false},
	    {"9, one code int", [](AcsAssembler &acs) { acs.Op(9).Index(22).Int(-3); }, 22, {-3}, false},
	    {"13, five code ints", [](AcsAssembler &acs) { acs.Op(13).Index(23).Int(1).Int(2).Int(3).Int(4).Int(300); },
	        23, {1, 2, 3, 4, 300}, false},
	    {"168, one byte", [](AcsAssembler &acs) { acs.Op(168).Byte(24).Byte(200); }, 24, {200}, false},
	    {"172, five bytes",
	        [](AcsAssembler &acs) { acs.Op(172).Byte(25).Byte(1).Byte(2).Byte(3).Byte(4).Byte(255); }, 25,
	        {1, 2, 3, 4, 255}, false},
	    {"263 pushes the result", [=](AcsAssembler &acs) { pushAll(acs, {6, 7, 8, 9, 10}); acs.Op(263).Index(26); },
	        26, {6, 7, 8, 9, 10}, true},
	    {"381 with a code int special", [=](AcsAssembler &acs) { pushAll(acs, {6, 7, 8, 9, 10}); acs.Op(381).Int(27); },
	        27, {6, 7, 8, 9, 10}, false},
	    {"382 pushes the result", [=](AcsAssembler &acs) { pushAll(acs, {1, 0, 0, 0, 2}); acs.Op(382).Int(28); }, 28,
	        {1, 0, 0, 0, 2}, true},
	};
	(void)form;
	return cases;
}

TEST_F(ACSOpsTest, LineSpecialsRunWithTheScriptsActivatorLineAndSide)
{
	FSpecialRecorder recorder;
	// Every recorded special answers 33, so a case that pushes its result leaves 33 where the
	// sentinel would otherwise be.
	SpecialResult = 33;
	AActor *who = At(Thing, 1, 1);
	// Both header forms must produce the same calls from the same cases.
	for (OpsHeader form : {OpsHeader::Enhanced, OpsHeader::Compact})
	{
		for (const SpecialCase &c : SpecialCases(form))
		{
			SpecialCalls.clear();
			// A sentinel under the arguments: the stored value is the
			// result when one is pushed, else the sentinel.
			Run(form, [&](AcsAssembler &acs) {
				OpsPush(acs, 1234);
				c.Code(acs);
				OpsStore(acs);
			}, who, Shared, ACS_BACKSIDE);
			const std::string where = std::string(c.Name) + (form == OpsHeader::Compact ? " (compact)" : "");
			ASSERT_EQ(SpecialCalls.size(), 1u) << where;
			const FSpecialCall &call = SpecialCalls[0];
			EXPECT_EQ(call.Special, c.Special) << where;
			for (int i = 0; i < 5; i++)
				EXPECT_EQ(call.Args[i], i < int(c.Args.size()) ? c.Args[size_t(i)] : 0) << where << " argument " << i;
			// The run was given the activator, the shared line and ACS_BACKSIDE, and every call
			// must carry all three.
			EXPECT_EQ(call.Line, Shared) << where;
			EXPECT_EQ(call.Activator, who) << where;
			EXPECT_TRUE(call.BackSide) << where;
			EXPECT_EQ(ACS_WorldVars[0], c.Pushes ? 33 : 1234) << where;
		}
	}
	// Without a line, an activator or the back side.
	SpecialCalls.clear();
	// Run with none of them, the call must get a null line, a null activator and the front side.
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) { acs.Op(9).Index(20).Int(1).Op(1); });
	ASSERT_EQ(SpecialCalls.size(), 1u);
	EXPECT_EQ(SpecialCalls[0].Line, nullptr);
	EXPECT_EQ(SpecialCalls[0].Activator, nullptr);
	EXPECT_FALSE(SpecialCalls[0].BackSide);
}

TEST_F(ACSOpsTest, OldModulesOnAStartOrderLevelMaskTheirArgumentsToBytes)
{
	FSpecialRecorder recorder;
	struct Case
	{
		OpsHeader Form;
		bool StartOrder;
		int Expected;
	};
	// Only the basic header on a level flagged LEVEL2_OLDMAPDEFINITION masks the arguments: 300 &
	// 255 gives 44, and -1 gives 255. Without the flag, or with the enhanced header, 300 and -1
	// pass unchanged.
	for (const Case &c : {Case{OpsHeader::Basic, true, 44}, Case{OpsHeader::Basic, false, 300},
	         Case{OpsHeader::Enhanced, true, 300}})
	{
		// The flag is set or cleared per case, so no case inherits the previous case's level.
		level.flags2 = c.StartOrder ? uint32_t(LEVEL2_OLDMAPDEFINITION) : 0u;
		SpecialCalls.clear();
		Run(c.Form, [](AcsAssembler &acs) {
			// Opcode 5 takes two stack arguments (300, 2), 10 takes two code ints (300, -1) and
			// 169 takes two bytes (200, 255), which gives three calls to compare.
			OpsPush(acs, 300);
			OpsPush(acs, 2);
			acs.Op(5).Index(20);
			acs.Op(10).Index(21).Int(300).Int(-1);
			acs.Op(169).Byte(22).Byte(200).Byte(255);
			acs.Op(1);
		});
		const std::string where = std::string(c.Form == OpsHeader::Basic ? "basic" : "enhanced") +
		                          (c.StartOrder ? ", start order" : "");
		ASSERT_EQ(SpecialCalls.size(), 3u) << where;
		EXPECT_EQ(SpecialCalls[0].Args[0], c.Expected) << where;
		EXPECT_EQ(SpecialCalls[0].Args[1], 2) << where;
		EXPECT_EQ(SpecialCalls[1].Args[0], c.Expected) << where;
		EXPECT_EQ(SpecialCalls[1].Args[1], c.Expected == 44 ? 255 : -1) << where;
		EXPECT_EQ(SpecialCalls[2].Args[0], 200) << where << ": bytes are never masked";
		EXPECT_EQ(SpecialCalls[2].Args[1], 255) << where;
	}
}

TEST_F(ACSOpsTest, AScriptStartedAtOnceBySpecialRunsInsideTheRun)
{
	// Script 1 builds "a", runs script 2 at once through the special that
	// answers the script's result, appends the result and prints; script 2
	// builds and prints a text of its own and answers 9.
	const ACSRunOutcome outcome = Run(
	    OpsHeader::Enhanced,
	    [](AcsAssembler &acs) {
		    // 85 opens the outer text and 89 appends 'a' to it before the inner script opens and
		    // prints a text of its own.
		    acs.Op(85);
		    OpsPush(acs, 'a');
		    acs.Op(89);
		    for (int32_t v : {2, 0, 0, 0, 0})
			    OpsPush(acs, v);
		    // Special 84 starts script 2 with no arguments; 263 pushes the special's result, 9,
		    // which 88 then appends to the outer text as a decimal.
		    acs.Op(263).Index(84);
		    acs.Op(88).Op(270);
		    // A value stored after the special shows that control came back to the outer run.
		    OpsPush(acs, 1);
		    OpsStore(acs);
	    },
	    nullptr, nullptr, 0,
	    [](AcsAssembler &acs) {
		    acs.Label("two").Op(85);
		    OpsPush(acs, 5);
		    acs.Op(88).Op(270);
		    OpsPush(acs, 9);
		    acs.Op(257).Op(1);
		    acs.Script(2, 0, 0, "two");
	    });
	// The inner print comes out first and the outer text keeps "a" across it, so the two builders
	// stay apart.
	EXPECT_EQ(outcome.Printed, "5\na9\n");
	EXPECT_EQ(ACS_WorldVars[0], 1) << "the outer run went on after the special";
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u);
	EXPECT_EQ(DACSThinker::Active()->RunningScripts.CheckKey(2), nullptr) << "the inner script is gone";
}

//===========================================================================
// Lines, sectors and actors
//===========================================================================

TEST_F(ACSOpsTest, NamedScriptSpecialsBecomeNumberedOnLinesAndActors)
{
	const int open1 = Handle("open1");
	// A named script special keeps the name in argument 0 as the negative of its FName index.
	const int nameIndex = FName("open1").GetIndex();
	// At developer level 4 the opcode prints each line it changes, which the loop below looks for.
	DeveloperLevel developer(4);
	const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		// Pushed as line ID 7, special -39, the script name, then arguments 1 to 4. Both lines
		// with ID 7 get special 80.
		for (int32_t v : {7, -39, open1, 1, 2, 3, 4})
			OpsPush(acs, v);
		acs.Op(99).Op(1);
	});
	for (int line : {LineIndex(Shared), LineIndex(Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0)))})
	{
		EXPECT_EQ(level.lines[unsigned(line)].special, 80);
		EXPECT_EQ(level.lines[unsigned(line)].args[0], -nameIndex);
		EXPECT_EQ(level.lines[unsigned(line)].args[4], 4);
		EXPECT_NE(outcome.Printed.find("Set special on line " + std::to_string(line) + " (id 7) to 80(" +
		                               std::to_string(-nameIndex) + ",1,2,3,4)\n"),
		    std::string::npos)
		    << outcome.Printed;
	}

	struct Named
	{
		int From, To;
	};
	AActor *first = At(Thing, 0, 1, 3);
	AActor *second = At(Thing, 1, 1, 3);
	// The named forms -39 to -45 become 80, 81, 82, 83, 85, 84 and 226 in exactly this pairing,
	// and only they turn the name handle into the negative name index. Special 12 keeps the handle
	// in argument 0 as it is.
	for (const Named &n : {Named{-39, 80}, Named{-40, 81}, Named{-41, 82}, Named{-42, 83}, Named{-43, 85},
	         Named{-44, 84}, Named{-45, 226}, Named{12, 12}})
	{
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			for (int32_t v : {3, n.From, open1, 5, 0, 0, 9})
				OpsPush(acs, v);
			acs.Op(180).Op(1);
		});
		for (AActor *actor : {first, second})
		{
			EXPECT_EQ(actor->special, n.To) << n.From;
			EXPECT_EQ(actor->args[0], n.From < 0 ? -nameIndex : open1) << n.From;
			EXPECT_EQ(actor->args[4], 9);
		}
	}
	// Thing ID 0 is the activator, and nothing without one.
	AActor *who = At(Thing, 2, 1);
	// ID 0 applies to the activator alone. Run without one it changes nothing, so "first" keeps
	// the 12 from the last loop case.
	const OpsEmit giveTo0 = [](AcsAssembler &acs) {
		for (int32_t v : {0, 70, 1, 2, 3, 4, 5})
			OpsPush(acs, v);
		acs.Op(180).Op(1);
	};
	Run(OpsHeader::Enhanced, giveTo0);
	EXPECT_EQ(who->special, 0);
	EXPECT_EQ(first->special, 12);
	Run(OpsHeader::Enhanced, giveTo0, who);
	EXPECT_EQ(who->special, 70);
	EXPECT_EQ(who->args[2], 3);
}

TEST_F(ACSOpsTest, BlockingModesOfLines)
{
	struct Case
	{
		int Mode;
		uint32_t Before, After;
	};
	const uint32_t all = 0x1 | 0x4000 | 0x8000 | 0x20000;
	// Each case sets the line's flags, runs the mode on line ID 7 and compares. The expected
	// values show the 0x2 and 0x40 bits surviving every mode, and modes 9 and -1 ending like mode
	// 1.
	for (const Case &c : {Case{0, all | 0x2, 0x2}, Case{1, 0x4000, 0x1}, Case{2, all, 0x1 | 0x8000},
	         Case{3, all, 0x1 | 0x20000}, Case{4, all, 0x4000}, Case{9, 0x8000 | 0x40, 0x1 | 0x40},
	         Case{-1, all, 0x1}})
	{
		Shared->flags = c.Before;
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 7);
			OpsPush(acs, c.Mode);
			acs.Op(98).Op(1);
		});
		EXPECT_EQ(Shared->flags, c.After) << "mode " << c.Mode;
	}
	// Monster blocking on and off.
	Shared->flags = 0;
	// 104 on line ID 7 sets the 0x2 bit for a nonzero value and clears it for 0.
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		OpsPush(acs, 7);
		OpsPush(acs, 5);
		acs.Op(104).Op(1);
	});
	EXPECT_EQ(Shared->flags, 0x2u);
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		OpsPush(acs, 7);
		OpsPush(acs, 0);
		acs.Op(104).Op(1);
	});
	EXPECT_EQ(Shared->flags, 0u);
}

TEST_F(ACSOpsTest, TheActivationLineItsSideAndItsSpecial)
{
	DeveloperLevel developer(4);
	// The special 55 and the offset -7.75 give the opcodes something to clear and to read.
	Shared->special = 55;
	Shared->sidedef[0]->textures[side_t::mid].yOffset = -7.75;
	ACSRunOutcome outcome = Run(
	    OpsHeader::Enhanced,
	    [](AcsAssembler &acs) {
		    // 80 pushes the activation side, 1 for the back side. 258 pushes the y offset set on
		    // the first sidedef's middle texture, -7.75 read as -7, and 14 adds the two. 83 then
		    // clears the line's special.
		    acs.Op(80).Op(258).Op(14);
		    acs.Op(83);
		    OpsStore(acs);
	    },
	    nullptr, Shared, ACS_BACKSIDE);
	EXPECT_EQ(ACS_WorldVars[0], 1 - 7) << "the back side, and the offset truncated toward zero";
	EXPECT_EQ(Shared->special, 0);
	EXPECT_NE(outcome.Printed.find("Cleared line special on line " + std::to_string(LineIndex(Shared)) + "\n"),
	    std::string::npos)
	    << outcome.Printed;

	// Without a line: the front, offset 0, nothing cleared or printed.
	outcome = Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		// Without a line both opcodes push 0, and 83 has nothing to clear.
		acs.Op(80).Op(258).Op(14);
		acs.Op(83);
		OpsStore(acs);
	});
	EXPECT_EQ(ACS_WorldVars[0], 0);
	EXPECT_EQ(outcome.Printed.find("Cleared"), std::string::npos);
}

TEST_F(ACSOpsTest, SectorHeightsAndLight)
{
	// A sloped floor: z = x / 8 - 24.5.
	Grid->Cell(1, 0)->floorplane.set(-0.125, 0, 1, 24.5);
	Grid->Cell(1, 0)->lightlevel = -3;
	Grid->Cell(0, 0)->lightlevel = -3;
	struct Case
	{
		const char *Name;
		int Op;
		std::vector<int32_t> Operands;
		int32_t Result;
	};
	// The point is the centre of cell (1,0), the sloped sector; tag 0 with a point picks the
	// sector holding that point.
	const int cx = int(Grid->CenterX(1)), cy = int(Grid->CenterY(0));
	for (const Case &c : {
	         // Tag 5's ceiling sits at 128, returned in fixed point. A tag no sector has gives a
	         // height of 0 but a light of -1, and the light level -3 comes back with its sign.
	         Case{"floor of the sector holding the point", 261, {0, cx, cy}, FloatToFixed(cx / 8.0 - 24.5)},
	         Case{"the slope at another point", 261, {0, cx + 3, cy}, FloatToFixed((cx + 3) / 8.0 - 24.5)},
	         Case{"ceiling of the first tagged sector", 262, {5, 0, 0}, 128 * 65536},
	         Case{"floor of a tag no sector has", 261, {99, cx, cy}, 0},
	         Case{"light of the first tagged sector, signed", 281, {5}, -3},
	         Case{"light of a tag no sector has", 281, {99}, -1},
	     })
	{
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 4321); // below the operands: untouched
			for (int32_t v : c.Operands)
				OpsPush(acs, v);
			acs.Op(c.Op);
			acs.Op(28).Index(1).Op(14); // + world variable 1 (0)
			// The sum goes to world variable 0 and the value beneath it to variable 1, so variable
			// 1 holds 4321 only if the opcode replaced its operands with exactly one value.
			acs.Op(27).Index(0);
			acs.Op(27).Index(1).Op(1);
		});
		EXPECT_EQ(ACS_WorldVars[0], c.Result) << c.Name;
		EXPECT_EQ(ACS_WorldVars[1], 4321) << c.Name;
		// Variable 1 is reset so the next case's addition starts again from 0.
		ACS_WorldVars[1] = 0;
	}
}

//===========================================================================
// Translations and the level
//===========================================================================

TEST_F(ACSOpsTest, TranslationsAreBuiltInTheLevelList)
{
	// The level-scripted list is emptied so the translation numbers below land in known slots.
	TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
	for (FRemapTable *table : list)
		delete table;
	list.Clear();
	// Palette indexes map to themselves when drawn.
	uint8_t savedRemap[256];
	memcpy(savedRemap, GPalette.DrawRemap, sizeof(savedRemap));
	for (int i = 0; i < 256; i++)
		GPalette.DrawRemap[i] = uint8_t(i);
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		// 199 starts translation 3, and 200 maps indexes 10 to 12 onto 40 to 42.
		OpsPush(acs, 3);
		acs.Op(199);
		for (int32_t v : {10, 12, 40, 42})
			OpsPush(acs, v);
		acs.Op(200);
		// Numbers outside 1 to 65,535 keep the table being built.
		for (int32_t v : {0, 65536})
		{
			OpsPush(acs, v);
			acs.Op(199);
		}
		// Translation 3 is still being built because 0 and 65536 were refused; 202 then finishes
		// it.
		for (int32_t v : {20, 20, 90, 90})
			OpsPush(acs, v);
		acs.Op(200).Op(202);
		// Nothing is built any more: the operands are only dropped.
		OpsPush(acs, 77);
		for (int32_t v : {30, 30, 91, 91})
			OpsPush(acs, v);
		acs.Op(200);
		OpsStore(acs);
	});
	EXPECT_EQ(ACS_WorldVars[0], 77);
	// Translation 3 is stored at index 2: the list grows to three entries and the first two slots
	// stay null. Indexes outside every range keep their identity value.
	ASSERT_EQ(list.Size(), 3u);
	EXPECT_EQ(list[0], nullptr);
	EXPECT_EQ(list[1], nullptr);
	ASSERT_NE(list[2], nullptr);
	EXPECT_EQ(list[2]->Remap[9], 9);
	EXPECT_EQ(list[2]->Remap[10], 40);
	EXPECT_EQ(list[2]->Remap[12], 42);
	EXPECT_EQ(list[2]->Remap[20], 90);
	EXPECT_EQ(list[2]->Remap[30], 30);

	// Selecting it again starts from the identity.
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		OpsPush(acs, 3);
		acs.Op(199).Op(202).Op(1);
	});
	EXPECT_EQ(list[2]->Remap[10], 10);
	for (FRemapTable *table : list)
		delete table;
	list.Clear();
	memcpy(GPalette.DrawRemap, savedRemap, sizeof(savedRemap));
}

TEST_F(ACSOpsTest, GravityAndAirControlAreFixedPoint)
{
	Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		// 800*65536+32768 is 800.5 in fixed point, and 65536/4 is 0.25.
		OpsPush(acs, 800 * 65536 + 32768);
		acs.Op(138);
		OpsPush(acs, 65536 / 4);
		acs.Op(140).Op(1);
	});
	EXPECT_EQ(level.gravity, 800.5);
	EXPECT_EQ(level.aircontrol, 0.25);
	const double friction = level.airfriction;
	// The compact forms 139 and 141 read their values from the code stream: -65536 gives -1.0 and
	// 32768 gives 0.5.
	Run(OpsHeader::Compact, [](AcsAssembler &acs) { acs.Op(139).Int(-65536).Op(141).Int(65536 / 2).Op(1); });
	EXPECT_EQ(level.gravity, -1.0);
	EXPECT_EQ(level.aircontrol, 0.5);
	EXPECT_NE(level.airfriction, friction) << "the air friction follows the air control";
}

//===========================================================================
// Building and printing text
//===========================================================================

TEST_F(ACSOpsTest, NestedTextsPrintInnerFirst)
{
	// Each 85 opens a builder over the one before, and each 270 prints and closes the innermost,
	// so "2" comes out before "1".
	const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		acs.Op(85);
		OpsPush(acs, 1);
		acs.Op(88).Op(85);
		OpsPush(acs, 2);
		acs.Op(88).Op(270).Op(270).Op(1);
	});
	EXPECT_EQ(outcome.Printed, "2\n1\n");
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u);
}

TEST_F(ACSOpsTest, AppendingNumbersCharactersAndTexts)
{
	const int text = Handle("ab");
	struct Case
	{
		const char *Name;
		OpsEmit Code;
		const char *Printed;
	};
	// Each case pushes one value and runs one append opcode between '<' and '>', so an empty
	// append or one that adds only a space still shows.
	auto append = [](int32_t value, int op) {
		return [=](AcsAssembler &acs) {
			OpsPush(acs, value);
			acs.Op(op);
		};
	};
	for (const Case &c : {
	         // 0x141 keeps only its low byte 0x41, giving "A", and 0x18000 is 1.5 in fixed point.
	         // -2 prints as its 32-bit two's complement. For 131, values below -5, and 0 with no
	         // activator, each give one space, while absent player 3 prints as "Player 3".
	         Case{"decimal", append(-42, 88), "-42"},
	         Case{"the low byte as a character", append(0x141, 89), "A"},
	         Case{"fixed point", append(0x18000, 157), "1.5"},
	         Case{"fixed point, negative", append(-65536 / 4, 157), "-0.25"},
	         Case{"binary", append(5, 349), "101"},
	         Case{"hexadecimal, upper case", append(-2, 350), "FFFFFFFE"},
	         Case{"a text", append(text, 87), "ab"},
	         Case{"a handle without text", append(0x7FFFF00, 87), ""},
	         Case{"below -5, one space", append(-6, 131), " "},
	         Case{"an absent player", append(3, 131), "Player 3"},
	         Case{"no activator", append(0, 131), " "},
	     })
	{
		const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			acs.Op(85);
			OpsPush(acs, '<');
			acs.Op(89);
			c.Code(acs);
			OpsPush(acs, '>');
			acs.Op(89).Op(270).Op(1);
		});
		EXPECT_EQ(outcome.Printed, std::string("<") + c.Printed + ">\n") << c.Name;
	}
}

TEST_F(ACSOpsTest, PoolStringsLengthsAndTheVirtualHUDSize)
{
	const int text = Handle("four");
	DLevelScript *script = Start(
	    OpsHeader::Enhanced,
	    [&](AcsAssembler &acs) {
		    acs.Op(85);
		    OpsPush(acs, 12);
		    // 352 turns the built text into a pool string, and its handle is stored in world
		    // variable 0.
		    acs.Op(88).Op(352);
		    acs.Op(27).Index(0);
		    OpsPush(acs, text);
		    // 253 gives the length of a handle's text: 4 for "four" and 0 for a handle without
		    // text.
		    acs.Op(253).Op(27).Index(1);
		    OpsPush(acs, 0x7FFFF00);
		    acs.Op(253).Op(27).Index(2);
		    OpsPush(acs, 0);
		    // 225 turns module string 0 into a pool string, and its handle is stored in variable
		    // 3.
		    acs.Op(225).Op(27).Index(3);
		    // 254 takes a width, a height and a flag. The expected size makes the width positive
		    // but keeps the height's sign.
		    for (int32_t v : {-640, -480, 1})
			    OpsPush(acs, v);
		    acs.Op(254).Op(1);
	    },
	    nullptr, nullptr, 0, [](AcsAssembler &acs) { acs.String("module text"); });
	ASSERT_NE(script, nullptr);
	RunOnce(script);
	EXPECT_EQ(PoolText(ACS_WorldVars[0]), "12");
	EXPECT_EQ(ACS_WorldVars[1], 4);
	EXPECT_EQ(ACS_WorldVars[2], 0);
	EXPECT_EQ(PoolText(ACS_WorldVars[3]), "module text");
	EXPECT_EQ(script->hudwidth, 640);
	EXPECT_EQ(script->hudheight, -480);
}

TEST_F(ACSOpsTest, ConsoleCommandsAreRefused)
{
	const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		// 133 reads three ints from the code stream and 134 pops three stack values; each prints
		// the refusal and runs nothing.
		acs.Op(133).Int(1).Int(2).Int(3);
		for (int32_t v : {8, 1, 2, 3})
			OpsPush(acs, v);
		acs.Op(134);
		OpsStore(acs);
	});
	const std::string refusal = "\034GQuorvane doesn't support execution of console commands from scripts\n";
	EXPECT_EQ(outcome.Printed, refusal + refusal);
	EXPECT_EQ(ACS_WorldVars[0], 8) << "the three values are dropped";
}

TEST_F(ACSOpsTest, AppendingCharArrays)
{
	// World array 3 holds "abc" from element 5 on, and element 8 is never written and so reads 0.
	// Global array 2 holds 'h' and 0x169.
	ACS_WorldArrays[3][5] = 'a';
	ACS_WorldArrays[3][6] = 'b';
	ACS_WorldArrays[3][7] = 'c';
	ACS_GlobalArrays[2][0] = 'h';
	ACS_GlobalArrays[2][1] = 0x169; // the low byte: 'i'
	struct Case
	{
		const char *Name;
		int Op;
		std::vector<int32_t> Operands;
		const char *Printed;
	};
	for (const Case &c : {
	         // The operands are an offset and an array, then, for 354 and 355, a start and a count
	         // counted from the offset. Start 1 with count 1 from offset 5 reads element 6, "b". A
	         // count of 50 stops at the 0 in element 8, and a start below 0 appends nothing.
	         Case{"a world array from an offset", 274, {5, 3}, "abc"},
	         Case{"a global array, low bytes", 275, {0, 2}, "hi"},
	         Case{"a range of a world array", 354, {5, 3, 1, 1}, "b"},
	         Case{"a range past the text stops at 0", 354, {5, 3, 1, 50}, "bc"},
	         Case{"a range of count 0", 354, {5, 3, 0, 0}, ""},
	         Case{"a range from below 0", 355, {0, 2, -1, 5}, ""},
	     })
	{
		const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 4321);
			acs.Op(85);
			for (int32_t v : c.Operands)
				OpsPush(acs, v);
			acs.Op(c.Op).Op(270);
			OpsStore(acs);
		});
		EXPECT_EQ(outcome.Printed, std::string(c.Printed) + "\n") << c.Name;
		EXPECT_EQ(ACS_WorldVars[0], 4321) << c.Name << ": every operand dropped";
	}
	// A world array never written: nothing, and element 0 now exists.
	ASSERT_EQ(ACS_WorldArrays[9].CheckKey(0), nullptr);
	const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [](AcsAssembler &acs) {
		acs.Op(85);
		OpsPush(acs, 0);
		OpsPush(acs, 9);
		acs.Op(274).Op(270).Op(1);
	});
	EXPECT_EQ(outcome.Printed, "\n");
	// Reading element 0 of world array 9 is expected to add it with the value 0, even though
	// nothing is appended.
	ASSERT_NE(ACS_WorldArrays[9].CheckKey(0), nullptr);
	EXPECT_EQ(*ACS_WorldArrays[9].CheckKey(0), 0);
}

TEST_F(ACSOpsTest, KeysBoundToACommand)
{
	// Keys 30 and 48 carry the first command, 31 the second.
	for (int key : {30, 31, 48})
		Bindings.SetBind(key, key == 31 ? "+zoom" : "+dash");
	const int dash = Handle("+dash"), zoom = Handle("+zoom"), unbound = Handle("+unbound");
	struct Case
	{
		int Handle;
		std::string Printed;
	};
	for (const Case &c : {Case{dash, std::string(KeyNames[30]) + " or " + KeyNames[48]}, Case{zoom, KeyNames[31]},
	         Case{unbound, "??? (+unbound)"}, Case{0x7FFFF00, ""}})
	{
		const ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			acs.Op(85);
			OpsPush(acs, c.Handle);
			acs.Op(333).Op(270).Op(1);
		});
		EXPECT_EQ(outcome.Printed, c.Printed + "\n");
	}
	// The three bindings are cleared so later tests start without them.
	for (int key : {30, 31, 48})
		Bindings.SetBind(key, "");
}

//===========================================================================
// Music
//===========================================================================

TEST_F(ACSOpsTest, MusicChangesForEveryoneOrTheConsolePlayerOnly)
{
	FMusicRequests requests({"SONGA", "SONGB", "SONGC"});
	const int song = Handle("SONGA");
	// 132 pops a song name handle and an order, and the change it requests must loop.
	const auto changeToSong = [&] {
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, song);
			OpsPush(acs, 3);
			acs.Op(132).Op(1);
		});
	};
	changeToSong();
	EXPECT_TRUE(requests.TakeChange());
	EXPECT_EQ(requests.Name(), "SONGA");
	EXPECT_EQ(requests.Order(), 3);
	EXPECT_TRUE(requests.Looping());
	// Not forced: a playlist keeps its music.
	requests.BlockUnforced(true);
	changeToSong();
	EXPECT_FALSE(requests.TakeChange());
	requests.BlockUnforced(false);

	// A handle without text keeps the music.
	for (int op : {132, 153})
	{
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, 0x7FFFF00);
			OpsPush(acs, 1);
			// 153 pops a third operand, so one more value is pushed for it.
			if (op == 153)
				OpsPush(acs, 0);
			acs.Op(op).Op(1);
		});
	}
	EXPECT_FALSE(requests.TakeChange());
	EXPECT_EQ(requests.Name(), "SONGA");

	// The direct form takes a module string.
	DLevelScript *script = Start(
	    OpsHeader::Enhanced, [](AcsAssembler &acs) { acs.Op(154).Int(1).Int(2).Int(77).Op(1); }, nullptr, nullptr,
	    0, [](AcsAssembler &acs) { acs.String("zero").String("SONGB"); });
	ASSERT_NE(script, nullptr);
	RunOnce(script);
	// 154 reads module string index 1, "SONGB", and order 2 from the code stream, with 77 as its
	// third int.
	EXPECT_EQ(requests.Name(), "SONGB");
	EXPECT_EQ(requests.Order(), 2);

	// Only for the console player's actor.
	AActor *other = At(Thing, 0, 1);
	auto *own = static_cast<APlayerPawn *>(At(Pawn, 1, 1));
	APlayerPawn *savedMo = players[consoleplayer].mo;
	// Own is now the console player's actor, so 155 changes the music only when own runs it; the
	// other actor leaves SONGB.
	players[consoleplayer].mo = own;
	const int song3 = Handle("SONGC");
	for (AActor *who : {other, static_cast<AActor *>(own)})
	{
		Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			OpsPush(acs, song3);
			OpsPush(acs, 5);
			OpsPush(acs, 0);
			acs.Op(155).Op(1);
		}, who);
		EXPECT_EQ(requests.Name(), who == own ? "SONGC" : "SONGB");
	}
	players[consoleplayer].mo = savedMo;
}

//===========================================================================
// HUD messages
//===========================================================================

TEST_F(ACSHUDTest, ALoggedFadeOutMessage)
{
	// Type 0x80000001 adds the top bit to type 1, and the expected output ties that bit to a log
	// copy. The expected ID is 7 with 0xFF000000 added.
	const ACSRunOutcome outcome = Message(161, int32_t(0x80000001u), 7, 5, {}, false);
	EXPECT_EQ(ACS_WorldVars[0], 4321) << "the operands are dropped";
	DHUDMessage *message = Bar->MessageLayers[0];
	ASSERT_NE(message, nullptr);
	EXPECT_EQ(message->GetClass(), RUNTIME_CLASS(DHUDMessageFadeOut));
	EXPECT_EQ(message->SBarID, 7u | 0xFF000000u);
	EXPECT_STREQ(message->SourceText, "hi");
	EXPECT_EQ(message->TextColor, EColorRange(5));
	EXPECT_EQ(message->HoldTics, 70);
	EXPECT_EQ(static_cast<DHUDMessageFadeOut *>(message)->FadeOutTics, 17) << "the default fade of 0.5 s";
	EXPECT_EQ(message->Font, &Hud->Font);
	// The log copy is expected between two separator bars, with the message text after the first
	// bar.
	const std::string bar = "\035" + std::string(31, '\036') + "\037";
	const size_t first = outcome.Printed.find(bar);
	ASSERT_NE(first, std::string::npos) << outcome.Printed;
	const size_t text = outcome.Printed.find("\034Fhi", first);
	EXPECT_NE(text, std::string::npos) << outcome.Printed;
	EXPECT_NE(outcome.Printed.find(bar, text), std::string::npos) << outcome.Printed;
}

TEST_F(ACSHUDTest, KindsTakeTheirOptionalValuesOrDefaults)
{
	// Type-on with one value: the type-on time, then the defaults.
	Message(161, 2, 1, 0, {65536 / 4}, true);
	// Type 2 with one value takes that value as the type-on time; the fade-out gets its default of
	// 17 tics and the alpha stays 1.0.
	auto *typeOn = static_cast<DHUDMessageTypeOnFadeOut *>(Bar->MessageLayers[0].Get());
	ASSERT_NE(typeOn, nullptr);
	EXPECT_EQ(typeOn->GetClass(), RUNTIME_CLASS(DHUDMessageTypeOnFadeOut));
	EXPECT_EQ(typeOn->FadeOutTics, 17);
	EXPECT_EQ(typeOn->Alpha, 1.0);
	EXPECT_EQ(ACS_WorldVars[0], 4321);

	// Fade in and out with both times; the alpha flag with a third value.
	Message(161, 3 | 0x10000000, 2, 0, {65536, 2 * 65536, 65536 / 2}, true);
	auto *fadeInOut = static_cast<DHUDMessageFadeInOut *>(Bar->MessageLayers[0].Get());
	ASSERT_EQ(fadeInOut->GetClass(), RUNTIME_CLASS(DHUDMessageFadeInOut));
	// The values 1 s and 2 s in fixed point give 35 and 70 tics, and the 0x10000000 bit makes the
	// third value, 0.5, the alpha.
	EXPECT_EQ(fadeInOut->FadeInTics, 35);
	EXPECT_EQ(fadeInOut->FadeOutTics, 70);
	EXPECT_EQ(fadeInOut->Alpha, 0.5);
	EXPECT_EQ(ACS_WorldVars[0], 4321);

	// A plain message on layer 2, hidden in the automap, additive, not
	// wrapped; id 0 stays 0.
	Message(161, 0x2000 | 0x20000 | 0x08000000 | 0x20000000, 0, 0, {}, false);
	DHUDMessage *plain = Bar->MessageLayers[2];
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->GetClass(), RUNTIME_CLASS(DHUDMessage));
	EXPECT_EQ(plain->SBarID, 0u);
	EXPECT_EQ(plain->VisibilityFlags, 2);
	EXPECT_TRUE(plain->NoWrap);
	EXPECT_EQ(plain->Alpha, 1.0) << "no alpha flag";
	EXPECT_TRUE(plain->Style == LegacyRenderStyles[STYLE_Add]);
}

TEST_F(ACSHUDTest, ColoursOutOfRangeBecomeTheDefault)
{
	// Colours 26 and -1 lie outside the range and become 11; 25 is kept.
	for (int32_t colour : {26, -1, 25})
	{
		Message(161, 0, 9, colour, {}, false);
		DHUDMessage *message = Bar->MessageLayers[0];
		ASSERT_NE(message, nullptr);
		EXPECT_EQ(message->TextColor, EColorRange(colour == 25 ? 25 : 11)) << colour;
	}
}

TEST_F(ACSHUDTest, AMonstersMessageShowsOnlyWhenBold)
{
	AActor *monster = At(Thing, 0, 1);
	// 161 run from a monster shows nothing, while 162 run from the same monster shows the message.
	Message(161, 0, 3, 0, {}, false, monster);
	EXPECT_EQ(Bar->MessageLayers[0], nullptr);
	EXPECT_EQ(ACS_WorldVars[0], 4321);
	Message(162, 0, 3, 0, {}, false, monster);
	EXPECT_NE(Bar->MessageLayers[0], nullptr);
}

TEST_F(ACSHUDTest, WithoutAStatusBarOnlyTheLogCopyIsMade)
{
	// The status bar is taken away for this one run and put back at once, so the fixture's bar is
	// still in place for the checks.
	StatusBar = nullptr;
	const ACSRunOutcome outcome = Message(161, int32_t(0x80000000u), 3, 2, {}, false);
	StatusBar = Bar;
	EXPECT_EQ(Bar->MessageLayers[0], nullptr);
	EXPECT_NE(outcome.Printed.find("\034Chi"), std::string::npos) << outcome.Printed;
	EXPECT_EQ(ACS_WorldVars[0], 4321);
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u);
}

TEST_F(ACSHUDTest, CentredAndBoldPrints)
{
	const uint32_t centre = MakeMessageId('C', 'N', 'T', 'R');
	// Starts a fresh script that builds "x". The HUD font is set and earlier messages detached
	// before the run, so only this run's message and printed text are seen.
	auto print = [&](int op, AActor *who) {
		DLevelScript *script = Start(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
			acs.Op(85);
			OpsPush(acs, 'x');
			acs.Op(89).Op(op).Op(1);
		}, who);
		EXPECT_NE(script, nullptr);
		if (script == nullptr)
			return std::string();
		script->activefont = &Hud->Font;
		Bar->DetachAllMessages();
		FPrintCapture capture;
		script->RunScript();
		return capture.Text();
	};
	// Finds the message on layer 0 that carries the centred print's ID, or returns empty when
	// there is none.
	auto shown = [&] {
		for (DHUDMessage *m = Bar->MessageLayers[0]; m != nullptr; m = m->Next)
		{
			if (m->SBarID == centre)
				return std::string(m->SourceText);
		}
		return std::string();
	};
	// Without an activator everyone sees it; a monster's screen is not
	// this machine's view.
	print(86, nullptr);
	EXPECT_EQ(shown(), "x");
	print(86, At(Thing, 0, 1));
	EXPECT_EQ(shown(), "");
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u);

	// Bold for everyone: the bold form only where the game or the level
	// asks for it.
	const bool savedBold = gameinfo.correctprintbold;
	gameinfo.correctprintbold = false;
	std::string printed = print(101, At(Thing, 1, 1));
	EXPECT_EQ(shown(), "x");
	EXPECT_EQ(printed.find("\034D"), std::string::npos) << printed;
	level.flags2 = LEVEL2_OLDMAPDEFINITION;
	printed = print(101, nullptr);
	EXPECT_NE(printed.find("\034D"), std::string::npos) << printed;
	level.flags2 = 0;
	gameinfo.correctprintbold = true;
	printed = print(101, nullptr);
	EXPECT_NE(printed.find("\034D"), std::string::npos) << printed;
	gameinfo.correctprintbold = savedBold;
}

//===========================================================================
// Sounds and sequences
//===========================================================================

TEST_F(ACSOpsTest, SoundsAtTheLineTheActorsTheActivatorOrEverywhere)
{
	FSoundHarness sound;
	sound.Playable({"script/bell"});
	const FSoundID bell("script/bell");
	const int name = Handle("script/bell");
	const int none = 0x7FFFF00;
	AActor *who = At(Thing, 0, 1);
	AActor *tagged = At(Thing, 1, 1, 6);
	At(Thing, 2, 1, 0);
	// Volumes 127 and 64 are divided by 127, giving 1.0 and about 0.504.
	const double full = 127 / 127.0, half = 64 / 127.0;
	auto play = [](int op, std::vector<int32_t> operands) {
		return [=](AcsAssembler &acs) {
			for (int32_t v : operands)
				OpsPush(acs, v);
			acs.Op(op).Op(1);
		};
	};
	struct Case
	{
		const char *Name;
		OpsEmit Code;
		AActor *Who;
		line_t *Line;
		std::vector<FSoundStart> Heard;
	};
	// 95 plays with no source even when a line and an activator are given. 100 with ID 0 plays
	// nothing rather than using the activator. 103 plays only when the activator is the local
	// view, which the run after the loop sets up.
	const std::vector<Case> cases = {
	    {"94 at the line's front sector", play(94, {name, 127}), nullptr, Shared,
	        {ExpectSound(Shared->frontsector, 0, bell, full, 1.0)}},
	    {"94 without a line", play(94, {name, 64}), nullptr, nullptr, {ExpectSound(0, bell, half, 1.0)}},
	    {"95 everywhere", play(95, {name, 127}), who, Shared, {ExpectSound(0, bell, full, 0.0)}},
	    {"100 at the actors of the ID", play(100, {6, name, 64}), nullptr, nullptr,
	        {ExpectSound(tagged, 0, bell, half, 1.0)}},
	    {"100 with ID 0 plays nothing", play(100, {0, name, 64}), who, nullptr, {}},
	    {"102 from the activator", play(102, {name, 127}), who, nullptr, {ExpectSound(who, 0, bell, full, 1.0)}},
	    {"102 without an activator", play(102, {name, 127}), nullptr, nullptr, {ExpectSound(0, bell, full, 0.0)}},
	    {"103 outside the local view", play(103, {name, 127}), who, nullptr, {}},
	    {"a handle without text", play(94, {none, 127}), nullptr, Shared, {}},
	};
	for (const Case &c : cases)
	{
		sound.ForgetSounds();
		Run(OpsHeader::Enhanced, c.Code, c.Who, c.Line);
		EXPECT_EQ(sound.Sounds(), c.Heard) << c.Name;
	}

	// In the local view: the console player's camera.
	AActor *savedCamera = players[consoleplayer].camera;
	// Who becomes the console player's camera, so 103 run from who is heard; the old camera is
	// restored straight after.
	players[consoleplayer].camera = who;
	sound.ForgetSounds();
	Run(OpsHeader::Enhanced, play(103, {name, 127}), who);
	players[consoleplayer].camera = savedCamera;
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(0, bell, full, 0.0)});
}

TEST_F(ACSOpsTest, SequencesStartAtTheLinesFrontSector)
{
	const int door = Handle("DoorSeq");
	auto sequences = [] {
		std::vector<std::string> calls;
		for (const FString &call : StandInLog.Calls)
		{
			if (std::string(call.GetChars()).rfind("SN_StartSequence(", 0) == 0)
				calls.push_back(call.GetChars());
		}
		return calls;
	};
	StandInLog.Calls.Clear();
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		OpsPush(acs, door);
		acs.Op(96).Op(1);
	});
	EXPECT_EQ(sequences().size(), 0u) << "no line, no sequence";
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		OpsPush(acs, door);
		acs.Op(96).Op(1);
	}, nullptr, Shared);
	const std::vector<std::string> calls = sequences();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_NE(calls[0].find(", 3, DoorSeq, 0)"), std::string::npos) << calls[0];
}

//===========================================================================
// Skies, camera textures, damage and texture replacement
//===========================================================================

TEST_F(ACSOpsTest, AnEmptyFirstSkyNameChangesOnlyTheSecondSky)
{
	D_FillWorldImports();
	const FTextureID wall = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
	ASSERT_TRUE(wall.isValid());
	const FTextureID saved1 = sky1texture, saved2 = sky2texture;
	const FTextureID savedLevel1 = level.Sky1Texture, savedLevel2 = level.Sky2Texture;
	// All four sky fields are emptied, so any valid sky afterwards was set by 266.
	sky1texture = sky2texture = level.Sky1Texture = level.Sky2Texture = FTextureID();
	const int empty = Handle(""), name = Handle("WALL");
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		OpsPush(acs, empty);
		OpsPush(acs, name);
		acs.Op(266).Op(1);
	});
	EXPECT_FALSE(sky1texture.isValid());
	EXPECT_FALSE(level.Sky1Texture.isValid());
	EXPECT_EQ(sky2texture, wall);
	EXPECT_EQ(level.Sky2Texture, wall);
	// A handle without text leaves that sky too.
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		// WALL comes first and the handle without text second, so sky 1 changes while sky 2 keeps
		// WALL from the first run.
		OpsPush(acs, name);
		OpsPush(acs, 0x7FFFF00);
		acs.Op(266).Op(1);
	});
	EXPECT_EQ(sky1texture, wall);
	EXPECT_EQ(level.Sky1Texture, wall);
	EXPECT_EQ(sky2texture, wall);
	sky1texture = saved1;
	sky2texture = saved2;
	level.Sky1Texture = savedLevel1;
	level.Sky2Texture = savedLevel2;
}

TEST_F(ACSOpsTest, ACameraTextureThatIsNoTextureIsReported)
{
	AActor *camera = At(Thing, 0, 1, 12);
	(void)camera;
	const int missing = Handle("NOSUCHTX");
	// The texture lookup fails and is reported with its name; a handle without text is reported
	// with an empty name.
	ACSRunOutcome outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		for (int32_t v : {12, missing, 90})
			OpsPush(acs, v);
		acs.Op(269).Op(1);
	});
	EXPECT_EQ(outcome.Printed, "SetCameraToTexture: NOSUCHTX is not a texture\n");
	outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		for (int32_t v : {12, 0x7FFFF00, 90})
			OpsPush(acs, v);
		acs.Op(269).Op(1);
	});
	EXPECT_EQ(outcome.Printed, "SetCameraToTexture:  is not a texture\n");
	// Without a camera nothing is looked up.
	outcome = Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		// ID 0 without an activator finds no camera, so nothing is printed.
		for (int32_t v : {0, missing, 90})
			OpsPush(acs, v);
		acs.Op(269).Op(1);
	});
	EXPECT_EQ(outcome.Printed, "");
}

TEST_F(ACSOpsTest, SectorDamageFindsItsProtectionWithoutMakingNames)
{
	const int type = Handle("Scalding");
	const int protection = Handle("UnheardOfProtection");
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		for (int32_t v : {5, 10, type, protection, 0})
			OpsPush(acs, v);
		acs.Op(328);
		OpsPush(acs, 6);
		OpsStore(acs);
	});
	EXPECT_EQ(ACS_WorldVars[0], 6) << "five operands dropped";
	// The lookup that makes no new names finds no "UnheardOfProtection", so the opcode looked the
	// protection up without adding it.
	EXPECT_EQ(FName("UnheardOfProtection", true), NAME_None);
	EXPECT_NE(FName("Scalding", true), NAME_None) << "the damage type's name is made";
}

TEST_F(ACSOpsTest, ReplacingTexturesOfTheLevel)
{
	const FTextureID floorflat = TexMan.CheckForTexture("FLOOR", TEXUSE_Flat);
	const FTextureID ceilflat = TexMan.CheckForTexture("CEILING", TEXUSE_Flat);
	ASSERT_TRUE(floorflat.isValid());
	ASSERT_TRUE(ceilflat.isValid());
	const int from = Handle("FLOOR"), to = Handle("CEILING");
	// Walls only: the floors stay.
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		// 8 | 16 replaces walls only, while 1 | 2 | 4 includes the floors.
		for (int32_t v : {from, to, 8 | 16})
			OpsPush(acs, v);
		acs.Op(329).Op(1);
	});
	EXPECT_EQ(Grid->Cell(0, 0)->GetTexture(sector_t::floor), floorflat);
	// A handle without text replaces nothing.
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		for (int32_t v : {0x7FFFF00, to, 0})
			OpsPush(acs, v);
		acs.Op(329).Op(1);
	});
	EXPECT_EQ(Grid->Cell(0, 0)->GetTexture(sector_t::floor), floorflat);
	Run(OpsHeader::Enhanced, [&](AcsAssembler &acs) {
		for (int32_t v : {from, to, 1 | 2 | 4})
			OpsPush(acs, v);
		acs.Op(329).Op(1);
	});
	// Both cell (0,0) and cell (2,1) change, so the replacement covers the whole level rather than
	// one tag.
	EXPECT_EQ(Grid->Cell(0, 0)->GetTexture(sector_t::floor), ceilflat);
	EXPECT_EQ(Grid->Cell(2, 1)->GetTexture(sector_t::floor), ceilflat);
}

} // namespace
