#pragma once
// How a weapon sprite is drawn: what the items of its owner may change
// before the sprite is drawn.

#include "video/r_renderstyle.h"

struct visstyle_t
{
	bool invert = false;      // set by an item's weapon-sprite hook
	float alpha = 1.f;        // opacity
	int styleNumber = 14;     // a legacy render-style number; 14 keeps renderStyle
	FRenderStyle renderStyle = {};
};
