/*
 * Runs the YScript compiler over one text. The text is parsed, optionally edited, handed to a new
 * compiler, and the compile steps are then run in order up to a chosen one. While the constructor
 * or a batch of steps runs, a sink swaps in a private console buffer and captures standard output.
 * Record then copies the printed lines, picks out the compiler's reports and reads the global
 * error and warning counters into the run.
 */
#include "support/ycc_compile_harness.h"

#include <gtest/gtest.h>

#include "console/c_console.h"

#include "objects/namespaces.h"

namespace
{

// A line of message level 2 starts with the console's default colour; the
// compiler's reports then have the colour of warnings or errors.
bool IsReport(const std::string &line)
{
	// Needs the three bytes 0x1C, 'B', 0x1C followed by 'G' or 'I', the letters YCCReport writes
	// for an error and a warning.
	return line.size() >= 4 && line.compare(0, 3, "\034B\034") == 0 && (line[3] == 'G' || line[3] == 'I');
}

void Record(YCCCompileRun &run, const YCCMessageSink &sink)
{
	for (const std::string &line : sink.Lines())
	{
		run.Printed += line + "\n";
		if (IsReport(line))
			run.Messages.push_back(line.substr(2));
	}
	// The counters are copied as they stand and overwrite the earlier values, while Printed and
	// Messages grow with each call.
	run.Errors = FScriptPosition::ErrorCounter;
	run.Warnings = FScriptPosition::WarnCounter;
}

} // namespace

YCCMessageSink::YCCMessageSink() : Buffer(std::make_unique<FConsoleBuffer>()), Saved(conbuffer)
{
	conbuffer = Buffer.get();
	testing::internal::CaptureStdout();
}

YCCMessageSink::~YCCMessageSink()
{
	conbuffer = Saved;
	testing::internal::GetCapturedStdout();
}

std::vector<std::string> YCCMessageSink::Lines() const
{
	std::vector<std::string> out;
	for (unsigned i = 0; i < Buffer->GetTextLineCount(); ++i)
		out.push_back(Buffer->GetTextLine(i).GetChars());
	return out;
}

void YCCCompileRun::RunSteps(YCCStep from, YCCStep to)
{
	YCCMessageSink sink;
	// Starts after from: RunSteps(Fields, States) runs Properties, Defaults and States. When to is
	// not after from, nothing runs, but the sink's lines are still recorded.
	for (int step = int(from) + 1; step <= int(to); ++step)
	{
		switch (YCCStep(step))
		{
		case YCCStep::ClassTypes: Compiler->CreateClassTypes(); break;
		case YCCStep::StructTypes: Compiler->CreateStructTypes(); break;
		case YCCStep::Constants: Compiler->CompileAllConstants(); break;
		case YCCStep::Fields: Compiler->CompileAllFields(); break;
		case YCCStep::Properties: Compiler->CompileAllProperties(); break;
		case YCCStep::Defaults: Compiler->InitDefaults(); break;
		case YCCStep::States: Compiler->CompileStates(); break;
		case YCCStep::None: break;
		}
	}
	Record(*this, sink);
}

PSymbol *YCCCompileRun::Find(const char *name) const
{
	return Namespace->NamespaceSymbols.FindSymbol(FName(name), true);
}

std::unique_ptr<YCCCompileRun> YCCCompile(const std::string &text, YCCStep upto, int file, const char *version,
    const std::function<void(YCC_AST &)> &edit)
{
	auto run = std::make_unique<YCCCompileRun>();
	run->Parsed = YCCParseText(text, version);
	EXPECT_EQ(run->Parsed.Errors, 0) << run->Parsed.Messages;
	if (edit)
		edit(*run->Parsed.State);
	run->Symbols = std::make_unique<PSymbolTable>();
	run->Namespace = file == 0 ? Namespaces.RootNamespace : Namespaces.NewNamespace(file);
	VersionInfo ver;
	ver = version;

	{
		// This block ends the sink, restoring the console buffer and ending the capture, before
		// RunSteps opens its own.
		YCCMessageSink sink;
		run->Compiler =
		    std::make_unique<YCCCompiler>(*run->Parsed.State, nullptr, *run->Symbols, run->Namespace, 7, ver);
		Record(*run, sink);
	}
	run->RunSteps(YCCStep::None, upto);
	return run;
}

std::string YCCReport(bool error, int line, const std::string &text, const char *file)
{
	return std::string("\034") + (error ? "G" : "I") + file + ", line " + std::to_string(line) + ": " + text;
}
