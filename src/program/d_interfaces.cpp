// Every boundary interface of the engine, filled in one place: the lower
// layer declares what it needs from above, and the program, which stands
// above all of them, says who provides each entry.

#include "program/d_interfaces.h"

#include "program/d_foundationimports.h"
#include "program/d_mediaimports.h"
#include "program/d_scriptnatives.h"
#include "program/d_viewimports.h"
#include "program/d_worldimports.h"
#include "swrenderer/scene/r_utility.h"

void D_FillInterfaces()
{
	D_FillFoundationImports();
	D_FillMediaImports();
	D_FillWorldImports();
	D_FillViewImports();
	D_FillScriptNatives();
}

void D_CheckInterfaces()
{
	D_CheckFoundationImports();
	D_CheckMediaImports();
	D_CheckWorldImports();
	D_CheckViewImports();
	D_CheckScriptNatives();
	R_CheckHooks();
}
