#pragma once
// The program's command-line argument list as a collected object: DArgs is
// the list of core/args.h registered as a class of the object model, and
// Args, the one the entry point builds, is a root of the collector.

#include "core/args.h"
#include "objects/dobject.h"

class DArgs : public DObject, public FArgs
{
	DECLARE_CLASS(DArgs, DObject)
public:
	DArgs() = default;
	DArgs(const DArgs &args);
	DArgs(int argc, char **argv);
	// Appends the strings when there are any.
	DArgs(int argc, const FString *argv);

	DArgs &operator=(const DArgs &other);

	// A new list of the values of the parameter's first occurrence; the
	// caller owns it.
	DArgs *GatherFiles(const char *param) const;
};

extern DArgs *Args;
