#pragma once
// Compiles one YScript text the way the per-file driver does, stopping after
// a chosen step, and records what the compiler printed and counted.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/c_consolebuffer.h"
#include "objects/symbols.h"
#include "scripting/frontends/yscript/ycc_compiler.h"
#include "support/ycc_parse_driver.h"

// Records what is printed at the console's message level 2 while it lives,
// colour escapes kept, one entry per line without its newline; standard
// output is captured meanwhile.
class YCCMessageSink
{
public:
	YCCMessageSink();
	~YCCMessageSink();
	YCCMessageSink(const YCCMessageSink &) = delete;
	YCCMessageSink &operator=(const YCCMessageSink &) = delete;

	// Every line; one of message level 2 starts with the console's default
	// colour, 0x1C and "B".
	std::vector<std::string> Lines() const;

private:
	std::unique_ptr<FConsoleBuffer> Buffer;
	FConsoleBuffer *Saved;
};

// The compile steps in the order the driver runs them.
enum class YCCStep
{
	None,        // the constructor only
	ClassTypes,
	StructTypes,
	Constants,
	Fields,
	Properties,
	Defaults,
	States,
};

struct YCCCompileRun
{
	YCCParsedText Parsed;                 // owns the tree
	std::unique_ptr<PSymbolTable> Symbols; // the file's tree-node symbols
	std::unique_ptr<YCCCompiler> Compiler;
	PNamespace *Namespace = nullptr;
	std::string Printed;               // every line printed, escapes kept
	// The compiler's reports at message level 2, as it formats them, without
	// the console's colour and the newline.
	std::vector<std::string> Messages;
	int Errors = 0;
	int Warnings = 0;

	// Runs further steps after `from`, up to `to`, recording as above.
	void RunSteps(YCCStep from, YCCStep to);
	// The symbol the file's namespace (or its parents) has under that name.
	PSymbol *Find(const char *name) const;
};

// File 0 compiles into the root namespace, any other file into a new
// namespace of its own. A syntax error in the text fails the test.
// An edit, when given, changes the tree before the compiler sees it.
std::unique_ptr<YCCCompileRun> YCCCompile(const std::string &text, YCCStep upto, int file = 1,
    const char *version = "2.4", const std::function<void(YCC_AST &)> &edit = nullptr);

// The compiler's report as printed: prefix, file, line and text.
std::string YCCReport(bool error, int line, const std::string &text, const char *file = "yscript/test.ys");
