// Drawing the statistics pages and the "stat" command.

#include "console/c_dispatch.h"
#include "core/stats.h"
#include "video/mediaimports.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

// Range 3 is the colour of the statistics pages.
constexpr int STAT_COLOR = 3;

} // namespace

void FStat::PrintStat()
{
	if (screen == nullptr || ConFont == nullptr)
		return;
	const int fontheight = ConFont->GetHeight() + 1;
	int y = screen->GetHeight();
	bool drawn = false;
	for (FStat *stat = FirstStat; stat != nullptr; stat = stat->Next)
	{
		if (!stat->Active)
			continue;
		FString text = stat->GetStats();
		if (text.IsEmpty())
			continue;
		y -= fontheight;
		// A line feed ending the text opens no further line.
		const char *chars = text.GetChars();
		for (size_t i = 0; i + 1 < text.Len(); i++)
		{
			if (chars[i] == '\n')
				y -= fontheight;
		}
		screen->DrawText(ConFont, STAT_COLOR, 5, y, chars);
		drawn = true;
	}
	if (drawn)
		MediaImports.ST_SetNeedRefresh();
}

CCMD(stat)
{
	if (argv.argc() != 2)
	{
		CorePrintf("Usage: stat <statistics>\n");
		FStat::DumpRegisteredStats();
	}
	// The pages overdraw the status bar, which must then be redrawn.
	else if (FStat::ToggleStat(argv[1]))
		MediaImports.ST_SetNeedRefresh();
}
