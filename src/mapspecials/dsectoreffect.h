#pragma once
// Thinkers that own a plane or the light of a sector while they act on it.

#include "objects/dthinker.h"

class DSectorEffect : public DThinker
{
	DECLARE_CLASS(DSectorEffect, DThinker)
};
