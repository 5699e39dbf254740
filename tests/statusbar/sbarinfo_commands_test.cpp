// The command framework of SBARINFO blocks, watched through a probe
// keyword that records every call: bodies and branches, "else" and "not",
// the re-tick of a switched branch, resets, block drawing and "alpha".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/i_error.h"
#include "core/sc_man.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_commands.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "video/gi.h"

using testing::HasSubstr;

namespace
{

struct ProbeCall
{
	std::string What; // "parse", "tick", "draw", "reset"
	std::string Label;
	const SBarInfoMainBlock *Block = nullptr;
	bool Flag = false;  // hudChanged of a tick, fullScreenOffsets of a parse
	double Alpha = 0;   // the block's CurrentAlpha at a draw
};
std::vector<ProbeCall> ProbeCalls;
// What each probe condition answers, by label; missing ones are false.
std::map<std::string, bool> ProbeTruths;

// "probe leaf <label>;" records its calls; "probe [not] <label> <body>
// [else <body>]" is a condition whose truth the test sets.
class ProbeCommand : public SBarInfoNegatableFlowControl
{
public:
	using SBarInfoNegatableFlowControl::SBarInfoNegatableFlowControl;

	void Parse(FScanner &sc, bool fullScreenOffsets) override
	{
		if (sc.CheckToken(TK_Identifier))
		{
			if (sc.Compare("leaf"))
			{
				Leaf = true;
				sc.MustGetToken(TK_Identifier);
				Label = sc.TokenText;
				sc.MustGetToken(';');
				ProbeCalls.push_back({"parse", Label, nullptr, fullScreenOffsets, 0});
				return;
			}
			sc.UnGet();
		}
		SBarInfoNegatableFlowControl::Parse(sc, fullScreenOffsets);
		ProbeCalls.push_back({"parse", Label, nullptr, fullScreenOffsets, 0});
	}
	void ParseNegatable(FScanner &sc, bool) override
	{
		sc.MustGetToken(TK_Identifier);
		Label = sc.TokenText;
	}
	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override
	{
		ProbeCalls.push_back({"draw", Label, block, false, block->CurrentAlpha});
		if (!Leaf)
			SBarInfoCommandFlowControl::Draw(block, statusBar);
	}
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override
	{
		ProbeCalls.push_back({"tick", Label, block, hudChanged, 0});
		if (Leaf)
			return;
		SBarInfoCommandFlowControl::Tick(block, statusBar, hudChanged);
		SetTruth(ProbeTruths[Label], block, statusBar);
	}
	void Reset() override
	{
		ProbeCalls.push_back({"reset", Label, nullptr, false, 0});
		SBarInfoCommandFlowControl::Reset();
	}

	bool Leaf = false;
	std::string Label;
};

SBarInfoCommand *MakeProbeCommand(SBarInfo *script)
{
	return new ProbeCommand(script);
}

class SBarInfoCommandsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SBarInfoProbeCommand = {"probe", MakeProbeCommand};
		ProbeCalls.clear();
		ProbeTruths.clear();
	}
	void TearDown() override
	{
		SBarInfoProbeCommand = {nullptr, nullptr};
		ProbeCalls.clear();
	}

	// The script of one "statusbar normal" block, the probe's parse calls
	// forgotten.
	std::unique_ptr<SBarInfo> Parse(const std::string &text)
	{
		SBarInfoParseResult result = ParseSBarInfoText(text);
		EXPECT_EQ(result.Error, "") << text;
		ProbeCalls.clear();
		return std::move(result.Script);
	}
	static SBarInfoMainBlock *Normal(SBarInfo &script) { return script.StatusBlocks[SBarInfo::STBAR_NORMAL]; }

	// The labels of the calls of one kind, in order.
	static std::vector<std::string> Calls(const std::string &what)
	{
		std::vector<std::string> labels;
		for (const ProbeCall &call : ProbeCalls)
		{
			if (call.What == what)
				labels.push_back(call.Label);
		}
		return labels;
	}
	static std::vector<std::string> Drawn(SBarInfo &script)
	{
		ProbeCalls.clear();
		Normal(script)->Draw(nullptr, nullptr, 0, 0, 1.0);
		return Calls("draw");
	}
};

using Labels = std::vector<std::string>;

TEST_F(SBarInfoCommandsTest, BodiesFillTheBranches)
{
	struct Case
	{
		const char *text;
		Labels whenTrue, whenFalse; // what the block draws
	};
	const Case cases[] = {
	    {"statusbar normal { probe leaf A; PROBE leaf B; }", {"A", "B"}, {"A", "B"}},
	    {"statusbar normal probe leaf A;", {"A"}, {"A"}},
	    {"statusbar normal { }", {}, {}},
	    // A condition takes one command without braces, and "else" may
	    // follow it.
	    {"statusbar normal { probe c probe leaf A; probe leaf B; }", {"c", "A", "B"}, {"c", "B"}},
	    {"statusbar normal { probe c probe leaf A; else probe leaf B; }", {"c", "A"}, {"c", "B"}},
	    {"statusbar normal { probe c { probe leaf A; probe leaf A2; } else { probe leaf B; } }",
	     {"c", "A", "A2"}, {"c", "B"}},
	    // "not" swaps the branches after the body.
	    {"statusbar normal { probe not c probe leaf A; else probe leaf B; }", {"c", "B"}, {"c", "A"}},
	    {"statusbar normal { probe NOT c { probe leaf A; } }", {"c"}, {"c", "A"}},
	    // An else binds to the innermost condition.
	    {"statusbar normal { probe c probe c probe leaf A; else probe leaf B; }", {"c", "c", "A"}, {"c"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::unique_ptr<SBarInfo> script = Parse(c.text);
		ASSERT_NE(script, nullptr);
		for (bool truth : {true, false})
		{
			ProbeTruths["c"] = truth;
			Normal(*script)->Tick(nullptr, nullptr, false);
			EXPECT_EQ(Drawn(*script), truth ? c.whenTrue : c.whenFalse) << "truth " << truth;
		}
	}
}

TEST_F(SBarInfoCommandsTest, BadBodiesStopWithTheirMessages)
{
	SBarInfoProbeCommand = {"probe", MakeProbeCommand};
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
	    {"statusbar normal { probe c } }", "line 1:\nMissing command for flow control statement."},
	    {"statusbar normal { probe c probe leaf A; else }", "Missing command for flow control statement."},
	    {"statusbar normal {\n probes leaf A; }", "line 2:\nUnknown command 'probes'.\n"},
	    {"statusbar normal { probe leaf A; ; }", "Expected '}' but got ';'"},
	    {"statusbar normal { probe leaf A;", "Missing token (unexpected end of file)."},
	    {"statusbar normal { alpha 1 { } }", "Expected float constant but got integer constant '1'"},
	    // "alpha" is not negatable: "not" is read as its argument.
	    {"statusbar normal { alpha not 0.5 { } }", "Expected float constant but got identifier 'not'"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		SBarInfoParseResult result = ParseSBarInfoText(c.text);
		EXPECT_EQ(result.Script, nullptr);
		EXPECT_THAT(result.Error, HasSubstr(c.message));
	}
}

TEST_F(SBarInfoCommandsTest, ASwitchedBranchIsTickedAgainAtOnceWithHudChanged)
{
	std::unique_ptr<SBarInfo> script = Parse("statusbar normal { probe c probe leaf A; else probe leaf B; }");
	ASSERT_NE(script, nullptr);
	SBarInfoMainBlock *block = Normal(*script);

	struct Step
	{
		bool truth;
		std::vector<std::pair<std::string, bool>> ticks; // label, hudChanged
	};
	const Step steps[] = {
	    // A condition starts false: the else branch runs first.
	    {false, {{"c", false}, {"B", false}}},
	    {true, {{"c", false}, {"B", false}, {"c", true}, {"A", true}}},
	    {true, {{"c", false}, {"A", false}}},
	    {false, {{"c", false}, {"A", false}, {"c", true}, {"B", true}}},
	};
	for (const Step &step : steps)
	{
		ProbeCalls.clear();
		ProbeTruths["c"] = step.truth;
		block->Tick(nullptr, nullptr, false);
		std::vector<std::pair<std::string, bool>> ticks;
		for (const ProbeCall &call : ProbeCalls)
		{
			ASSERT_EQ(call.What, "tick");
			EXPECT_EQ(call.Block, block);
			ticks.emplace_back(call.Label, call.Flag);
		}
		EXPECT_EQ(ticks, step.ticks) << "truth " << step.truth;
	}
}

TEST_F(SBarInfoCommandsTest, ResetReachesBothBranchesAndKeepsTheTruth)
{
	std::unique_ptr<SBarInfo> script =
	    Parse("statusbar normal { probe c { probe leaf A; } else { probe leaf B; } }\n"
	          "statusbar fullscreen { probe leaf F; }");
	ASSERT_NE(script, nullptr);
	ProbeTruths["c"] = true;
	Normal(*script)->Tick(nullptr, nullptr, false);
	ProbeCalls.clear();
	script->ResetHuds();
	EXPECT_EQ(Calls("reset"), (Labels{"F", "c", "B", "A"}));
	auto *condition = static_cast<ProbeCommand *>(Normal(*script)->Commands[1][0]);
	EXPECT_TRUE(condition->Truth);
}

TEST_F(SBarInfoCommandsTest, ABlockDrawsAtItsOffsetsAndAlpha)
{
	std::unique_ptr<SBarInfo> script = Parse("statusbar normal, 0.5 { probe leaf A; }");
	ASSERT_NE(script, nullptr);
	SBarInfoMainBlock *block = Normal(*script);
	block->Draw(nullptr, nullptr, 12, -7, 0.5);
	EXPECT_EQ(block->XOffset, 12);
	EXPECT_EQ(block->YOffset, -7);
	EXPECT_DOUBLE_EQ(block->CurrentAlpha, 0.25);
	ASSERT_EQ(ProbeCalls.size(), 1u);
	EXPECT_EQ(ProbeCalls[0].Block, block);
	EXPECT_DOUBLE_EQ(ProbeCalls[0].Alpha, 0.25);
}

TEST_F(SBarInfoCommandsTest, AlphaMultipliesAndStandsInForItsBlock)
{
	SBarInfoParseResult result = ParseSBarInfoText(
	    "statusbar fullscreen, fullscreenoffsets | forcescaled, 0.5 { alpha 0.5 { probe leaf A; } probe leaf B; }\n"
	    "statusbar normal { Alpha 1.0 probe leaf C; }");
	ASSERT_EQ(result.Error, "");
	// The commands inside "alpha" are parsed with the block's flag.
	ASSERT_EQ(ProbeCalls.size(), 3u);
	EXPECT_TRUE(ProbeCalls[0].Flag);
	EXPECT_TRUE(ProbeCalls[1].Flag);
	EXPECT_FALSE(ProbeCalls[2].Flag);

	SBarInfoMainBlock *block = result.Script->StatusBlocks[SBarInfo::STBAR_FULLSCREEN];
	auto *alpha = static_cast<CommandAlpha *>(block->Commands[1][0]);
	ProbeCalls.clear();
	block->Draw(nullptr, nullptr, 4, 9, 1.0);
	ASSERT_EQ(ProbeCalls.size(), 2u);
	EXPECT_EQ(ProbeCalls[0].Label, "A");
	EXPECT_EQ(ProbeCalls[0].Block, alpha);
	EXPECT_DOUBLE_EQ(ProbeCalls[0].Alpha, 0.25);
	EXPECT_EQ(ProbeCalls[1].Block, block);
	EXPECT_DOUBLE_EQ(ProbeCalls[1].Alpha, 0.5);
	EXPECT_TRUE(alpha->ForceScaled);
	EXPECT_TRUE(alpha->FullScreenOffsets);
	EXPECT_EQ(alpha->XOffset, 4);
	EXPECT_EQ(alpha->YOffset, 9);

	// It ticks like a block: its commands see it as theirs.
	ProbeCalls.clear();
	block->Tick(nullptr, nullptr, true);
	ASSERT_EQ(ProbeCalls.size(), 2u);
	EXPECT_EQ(ProbeCalls[0].Block, alpha);
	EXPECT_TRUE(ProbeCalls[0].Flag);
	EXPECT_EQ(ProbeCalls[1].Block, block);
}

TEST_F(SBarInfoCommandsTest, AWarningGoesOnAndAnErrorStops)
{
	FScanner sc;
	sc.OpenString("BARTEXT", "first\nsecond third");
	sc.SetCMode(true);
	sc.MustGetToken(TK_Identifier);
	sc.MustGetToken(TK_Identifier);
	FPrintCapture printed;
	SBarInfoParseWarning(sc, "Unknown style '%s' (class \"%s\" used)", sc.TokenText, "Ammo");
	// A message after which parsing goes on reads as a warning.
	EXPECT_EQ(printed.Text(),
	    "\034IScript warning, \"BARTEXT\" line 2:\n\034IUnknown style 'second' (class \"Ammo\" used)\n");
	// Parsing goes on where it was.
	sc.MustGetToken(TK_Identifier);
	EXPECT_STREQ(sc.TokenText, "third");

	std::string error;
	try
	{
		SBarInfoParseError(sc, "Unknown font '%s'.", sc.TokenText);
	}
	catch (const CRecoverableError &err)
	{
		error = err.GetMessage();
	}
	EXPECT_EQ(error, "Script error, \"BARTEXT\" line 2:\nUnknown font 'third'.\n");
}

} // namespace
