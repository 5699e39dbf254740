// A test hook that reads the CVARINFO lumps of the "-file" arguments at the
// point of start-up where the program does so, so that an error there takes
// the program's own way out. Found only because it registers itself.

#ifdef THYRREL_TEST_HOOKS

#include "core/tarray.h"
#include "console/c_console.h"
#include "objects/dargs.h"
#include "platform/d_cvarinfo.h"
#include "platform/i_testhooks.h"
#include "resourcefiles/w_wad.h"

namespace
{

void LoadAndParseCVarInfo()
{
	TArray<FString> files;
	FString *values;
	int count = Args->CheckParmList("-file", &values);
	for (int i = 0; i < count; i++)
		files.Push(values[i]);
	Wads.InitMultipleFiles(files);
	ParseCVarInfo();
	Printf("CVARINFO read\n");
}

FTestHook Hook("cvarinfo", LoadAndParseCVarInfo);

} // namespace

#endif
