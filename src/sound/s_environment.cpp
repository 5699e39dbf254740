// Until the reverb definitions are read, only the environment without reverb
// exists.

#include "sound/s_environment.h"

#include <strings.h>

namespace
{

ReverbContainer Off = [] {
	ReverbContainer env;
	env.Name = "Off";
	env.ID = 0x0000;
	env.Builtin = true;
	return env;
}();

} // namespace

ReverbContainer *DefaultEnvironments[] = {&Off};
ReverbContainer *Environments = &Off;

ReverbContainer *S_FindEnvironment(int id)
{
	for (ReverbContainer *env = Environments; env != nullptr && env->ID <= id; env = env->Next)
	{
		if (env->ID == id)
			return env;
	}
	return nullptr;
}

ReverbContainer *S_FindEnvironment(const char *name)
{
	if (name == nullptr)
		return nullptr;
	for (ReverbContainer *env = Environments; env != nullptr; env = env->Next)
	{
		if (env->Name != nullptr && strcasecmp(env->Name, name) == 0)
			return env;
	}
	return nullptr;
}
