#pragma once
// The sizes a video mode sets (V_UpdateModeSize: the clean scaling factors
// and sizes, the display size, the renderer's remembered blend), as one
// test found them and put back when it ends. A fixture holds one as a
// member, so that it is taken before SetUp and restored after TearDown.

#include "swrenderer/view/r_renderer.h"
#include "video/v_scale.h"
#include "video/v_video.h"

class FModeSizeScope
{
public:
	FModeSizeScope() = default;
	~FModeSizeScope()
	{
		CleanXfac = Saved.CleanXfac;
		CleanYfac = Saved.CleanYfac;
		CleanWidth = Saved.CleanWidth;
		CleanHeight = Saved.CleanHeight;
		CleanXfac_1 = Saved.CleanXfac_1;
		CleanYfac_1 = Saved.CleanYfac_1;
		CleanWidth_1 = Saved.CleanWidth_1;
		CleanHeight_1 = Saved.CleanHeight_1;
		DisplayWidth = Saved.DisplayWidth;
		DisplayHeight = Saved.DisplayHeight;
		R_OldBlend = Saved.R_OldBlend;
	}
	FModeSizeScope(const FModeSizeScope &) = delete;
	FModeSizeScope &operator=(const FModeSizeScope &) = delete;

private:
	struct
	{
		int CleanXfac = ::CleanXfac, CleanYfac = ::CleanYfac, CleanWidth = ::CleanWidth, CleanHeight = ::CleanHeight;
		int CleanXfac_1 = ::CleanXfac_1, CleanYfac_1 = ::CleanYfac_1, CleanWidth_1 = ::CleanWidth_1,
		    CleanHeight_1 = ::CleanHeight_1;
		int DisplayWidth = ::DisplayWidth, DisplayHeight = ::DisplayHeight;
		int R_OldBlend = ::R_OldBlend;
	} Saved;
};
