#pragma once
// The commands of an SBARINFO block: the command base, the two-branch flow
// control that conditions build on, the block that holds a status bar's
// commands, "alpha", and the table from keywords to command classes.

#include "core/tarray.h"
#include "statusbar/sbarinfo_coordinate.h"

class DSBarInfo;
class FScanner;
class SBarInfo;
class SBarInfoMainBlock;

// How a command's parser reports a text. A warning names what is used
// instead, or is marked a message: it is printed with the script's line and
// parsing goes on. Every other text is an error that stops loading.
void SBarInfoParseWarning(FScanner &sc, const char *format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void SBarInfoParseError(FScanner &sc, const char *format, ...) __attribute__((format(printf, 2, 3)));

class SBarInfoCommand
{
public:
	explicit SBarInfoCommand(SBarInfo *script) : Script(script) {}
	virtual ~SBarInfoCommand() = default;
	SBarInfoCommand(const SBarInfoCommand &) = delete;
	SBarInfoCommand &operator=(const SBarInfoCommand &) = delete;

	virtual void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) = 0;
	virtual void Parse(FScanner &sc, bool fullScreenOffsets) = 0;
	virtual void Reset() {}
	// hudChanged: the block has just become visible or the branch has just
	// switched, so values jump instead of animating.
	virtual void Tick(const SBarInfoMainBlock * /*block*/, const DSBarInfo * /*statusBar*/, bool /*hudChanged*/) {}

	// "x, y": each an optional "-", an integer and an optional "+ center",
	// which counts from the screen's centre in full-screen blocks only.
	static void GetCoordinates(FScanner &sc, bool fullScreenOffsets, SBarInfoCoordinate &x, SBarInfoCoordinate &y);
	// A colour range name (or null); 11 for a name no range has.
	static int GetTranslation(FScanner &sc);

	SBarInfo *Script;
};

class SBarInfoCommandFlowControl : public SBarInfoCommand
{
public:
	explicit SBarInfoCommandFlowControl(SBarInfo *script) : SBarInfoCommand(script) {}
	~SBarInfoCommandFlowControl() override;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	// The body: one command or "{" commands "}", then optionally "else"
	// and another body.
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Reset() override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	// The command a keyword names, not yet parsed; null at "}".
	SBarInfoCommand *NextCommand(FScanner &sc);
	// The list the branch draws: list 1 while Truth holds, else list 0.
	TArray<SBarInfoCommand *> &GetCommands() { return Commands[Truth]; }

	// [1] the branch taken when the condition holds, [0] the "else" branch;
	// the commands are owned.
	TArray<SBarInfoCommand *> Commands[2];
	bool Truth = false;

protected:
	// Conditions end their tick with this: a switched branch is ticked
	// again at once with hudChanged set, when there is a block to tick in.
	void SetTruth(bool value, const SBarInfoMainBlock *block, const DSBarInfo *statusBar);

private:
	void ParseBranch(FScanner &sc, bool fullScreenOffsets, TArray<SBarInfoCommand *> &list);
};

class SBarInfoNegatableFlowControl : public SBarInfoCommandFlowControl
{
public:
	using SBarInfoCommandFlowControl::SBarInfoCommandFlowControl;

	// "not" before the arguments swaps the branches after the body.
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	// The command's own arguments, before the body.
	virtual void ParseNegatable(FScanner & /*sc*/, bool /*fullScreenOffsets*/) {}
};

class SBarInfoMainBlock : public SBarInfoCommandFlowControl
{
public:
	explicit SBarInfoMainBlock(SBarInfo *script) : SBarInfoCommandFlowControl(script) { Truth = true; }

	using SBarInfoCommandFlowControl::Draw;
	// Draws the commands at these offsets with alpha times the block's own.
	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, int xOffset, int yOffset, double alpha);
	// Draw for overlays and popups, scaling the bar around it when the block
	// is "forcescaled".
	void DrawAux(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, int xOffset, int yOffset, double alpha);
	// The header (flags after ",", or an alpha that ends it), then the body.
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
	void Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged) override;

	double Alpha = 1.0;
	double CurrentAlpha = 1.0;
	bool ForceScaled = false;
	bool FullScreenOffsets = false;
	int XOffset = 0;
	int YOffset = 0;
};

// "alpha" <float> <body>: its commands drawn at the enclosing alpha times
// its own, in the enclosing block's place.
class CommandAlpha : public SBarInfoMainBlock
{
public:
	using SBarInfoMainBlock::SBarInfoMainBlock;

	void Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar) override;
	void Parse(FScanner &sc, bool fullScreenOffsets) override;
};

#ifdef THYRREL_TEST_HOOKS
// One more keyword for the tests of the framework, looked up after the
// table; a null name adds none.
struct SBarInfoCommandRow
{
	const char *Keyword;
	SBarInfoCommand *(*Create)(SBarInfo *script);
};
extern SBarInfoCommandRow SBarInfoProbeCommand;
#endif
