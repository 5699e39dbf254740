#pragma once
// Sector portals: the sky and stacked-sector views of a sector plane.

#include "core/tarray.h"
#include "objects/dobject.h"

class AActor;

struct FSectorPortal
{
	// The skybox viewpoint actor of the portal.
	TGCPtr<AActor> mSkybox;
};

template<> struct IsRelocatable<FSectorPortal> : std::true_type {};
