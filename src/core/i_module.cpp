/*
 * Loads a shared library with dlopen and resolves the module's linked list of symbol records
 * against it. Load tries each name in order; a library lacking a required symbol is unloaded,
 * clearing every address, before the next name is tried.
 */
#include "core/i_module.h"

#include <dlfcn.h>

FModule::~FModule()
{
	if (Handle != nullptr)
		dlclose(Handle);
}

bool FModule::Load(std::initializer_list<const char *> libnames)
{
	for (const char *lib : libnames)
	{
		if (lib == nullptr || lib[0] == '\0' || !Open(lib))
			continue;
		bool complete = true;
		for (StaticProc *proc = Symbols; proc != nullptr; proc = proc->NextSymbol)
		{
			proc->Address = GetSym(proc->SymbolName);
			// An optional symbol may stay null; the first missing required one abandons this
			// library.
			if (proc->Address == nullptr && !proc->Optional)
			{
				complete = false;
				break;
			}
		}
		if (complete)
			return true;
		Unload();
	}
	// Every library tried here has been unloaded again, so no record keeps an address.
	return false;
}

bool FModule::Open(const char *lib)
{
	if (lib == nullptr || lib[0] == '\0')
		return false;
	// A library opened before would otherwise stay loaded for good.
	Unload();
	Handle = dlopen(lib, RTLD_LAZY);
	return Handle != nullptr;
}

// Addresses of a library that is gone must not look resolved.
void FModule::Unload()
{
	if (Handle != nullptr)
	{
		dlclose(Handle);
		Handle = nullptr;
	}
	ClearAddresses();
}

void FModule::ClearAddresses()
{
	for (StaticProc *proc = Symbols; proc != nullptr; proc = proc->NextSymbol)
		proc->Address = nullptr;
}

void *FModule::GetSym(const char *name)
{
	if (Handle == nullptr)
		return nullptr;
	return dlsym(Handle, name);
}
