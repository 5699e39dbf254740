// Console commands of the video mode: the clean scale, mode requests and
// the adapter list.

#include <cstdlib>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "platform/display/i_video.h"
#include "video/v_scale.h"
#include "video/v_video.h"

CCMD(clean)
{
	Printf("CleanXfac: %d\nCleanYfac: %d\n", CleanXfac, CleanYfac);
}

CCMD(vid_setmode)
{
	if (argv.argc() < 2)
	{
		Printf("Usage: vid_setmode <width> <height> <mode>\n");
		return;
	}
	const int width = int(strtol(argv[1], nullptr, 10));
	int height = screen != nullptr ? screen->GetHeight() : 0;
	int bits = DisplayBits;
	if (argv.argc() > 2)
		height = int(strtol(argv[2], nullptr, 10));
	if (argv.argc() > 3)
		bits = int(strtol(argv[3], nullptr, 10));

	if (width > 0 && height > 0 && (!fullscreen || (Video != nullptr && I_CheckResolution(width, height, bits))))
	{
		// The start-up sequence sets the first mode itself.
		if (gamestate != Startup)
		{
			setmodeneeded = true;
			NewWidth = width;
			NewHeight = height;
			NewBits = bits;
		}
		return;
	}
	if (width == 0)
		Printf("Usage: vid_setmode <width> <height> <mode>\n");
	else
		Printf("Unknown resolution %d x %d x %d\n", width, height, bits);
}

CCMD(vid_listadapters)
{
	if (Video != nullptr)
		Video->DumpAdapters();
}
