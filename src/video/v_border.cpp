// The requests to repaint the border around a reduced 3D view.

#include "video/v_video.h"

void V_SetBorderNeedRefresh()
{
	if (screen != nullptr)
		BorderNeedRefresh = screen->GetPageCount();
}

void V_MarkRect(int, int, int, int)
{
}
