#pragma once
// FModule: one shared library loaded at run time, with the symbols its user
// needs. Symbol records are globals that link themselves into their module
// when constructed; Load resolves them all.

#include <initializer_list>

class FModule
{
public:
	// One symbol to resolve; Address is null until a Load finds it.
	struct StaticProc
	{
		void *Address = nullptr;
		const char *SymbolName;
		StaticProc *NextSymbol = nullptr;
		bool Optional;
	};

	explicit FModule(const char *name) : ModuleName(name) {}
	// Closes the library; the symbol records may already be gone.
	~FModule();
	FModule(const FModule &) = delete;
	FModule &operator=(const FModule &) = delete;

	// Tries the library files in order and keeps the first that loads and
	// has every required symbol.
	bool Load(std::initializer_list<const char *> libnames);
	// Loads one library file; false for an empty name or a failed load.
	bool Open(const char *lib);
	void Unload();
	bool IsLoaded() const { return Handle != nullptr; }

	// A symbol of the loaded library, or null.
	void *GetSym(const char *name);
	const char *GetName() const { return ModuleName; }

	void RegisterStatic(StaticProc &proc)
	{
		proc.NextSymbol = Symbols;
		Symbols = &proc;
	}

private:
	void ClearAddresses();

	void *Handle = nullptr;
	const char *ModuleName;
	StaticProc *Symbols = nullptr;
};

// A symbol the module cannot do without: Load gives up on a library that
// lacks it.
template<FModule &Module, typename Proto>
class TReqProc
{
public:
	explicit TReqProc(const char *name)
	{
		Proc.SymbolName = name;
		Proc.Optional = false;
		Module.RegisterStatic(Proc);
	}
	operator Proto() const { return reinterpret_cast<Proto>(Proc.Address); }

private:
	FModule::StaticProc Proc;
};

// A symbol the module may lack; null then.
template<FModule &Module, typename Proto>
class TOptProc
{
public:
	explicit TOptProc(const char *name)
	{
		Proc.SymbolName = name;
		Proc.Optional = true;
		Module.RegisterStatic(Proc);
	}
	operator Proto() const { return reinterpret_cast<Proto>(Proc.Address); }
	explicit operator bool() const { return Proc.Address != nullptr; }

private:
	FModule::StaticProc Proc;
};
