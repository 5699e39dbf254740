// The argument list's registration as a class and the global Args, which the
// collector marks as a root.

#include "objects/dargs.h"

IMPLEMENT_CLASS(DArgs, false, false)

DArgs *Args;

DArgs::DArgs(const DArgs &other) : DObject(), FArgs(other)
{
}

DArgs::DArgs(int argc, char **argv) : FArgs(argc, argv)
{
}

DArgs::DArgs(int argc, const FString *argv) : FArgs(argc, argv)
{
}

DArgs &DArgs::operator=(const DArgs &other)
{
	FArgs::operator=(other);
	return *this;
}

DArgs *DArgs::GatherFiles(const char *param) const
{
	FString *files;
	int filecount = CheckParmList(param, &files);
	return new DArgs(filecount, files);
}
