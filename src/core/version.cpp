/*
 * Returns the version and revision texts fixed at build time, from the gitinfo.h macros.
 */
#include "core/version.h"

#include "gitinfo.h"

const char *GetVersionString()
{
	return THYRREL_VERSION;
}

const char *GetGitDescription()
{
	return THYRREL_VERSION;
}

const char *GetGitHash()
{
	return THYRREL_GIT_HASH;
}

const char *GetGitTime()
{
	return THYRREL_GIT_TIME;
}
