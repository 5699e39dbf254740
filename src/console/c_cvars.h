#pragma once
// Console variables: the engine's named, typed settings. Almost all of them
// are global objects that register themselves by name before main runs; the
// owning code reads the typed value straight from the object, everyone else
// reaches them by name and exchanges values as text or as a tagged value.

#include <cstddef>
#include <cstdint>

#include "core/fstring.h"
#include "core/guid.h"
#include "core/tarray.h"

class FConfigFile;

// The type of a tagged value and the kind of a variable. Tagged values only
// carry Bool, Int, Float, String and GUID; 7 names nothing. Of fixed size,
// so that the foundation's imports can name it without this header.
enum ECVarType : int
{
	CVT_Bool = 0,
	CVT_Int = 1,
	CVT_Float = 2,
	CVT_String = 3,
	CVT_Color = 4,
	CVT_Flag = 5,
	CVT_Mask = 6,
	CVT_GUID = 8,
};

enum
{
	CVF_ARCHIVE = 0x1,
	CVF_USERINFO = 0x2,
	CVF_SERVERINFO = 0x4,
	CVF_NOSET = 0x8,
	CVF_LATCH = 0x10,
	CVF_UNSETTABLE = 0x20,
	CVF_INDEMO = 0x40,
	CVF_ATDEFAULT = 0x80,
	CVF_RUNTIME = 0x100,
	CVF_NOSTARTCALL = 0x200,
	CVF_GLOBAL = 0x400,
	CVF_UNSAVED = 0x1000,
	CVF_MODDEFINED = 0x2000,
	CVF_HIDDEN = 0x4000,
	CVF_CHEAT = 0x8000,
	CVF_UNSAFESET = 0x10000,
};

// The network gives a variable name six bits of length.
constexpr size_t MAX_SERVERINFO_NAME = 63;

// A value travels with its ECVarType tag. Text and GUID pointers are
// borrowed: the receiver copies what it keeps.
union UCVarValue
{
	bool AsBool;
	int32_t AsInt;
	float AsFloat;
	const char *AsText;
	const _GUID *AsGUID;
};

class FBaseCVar
{
public:
	// A null name makes an unnamed private copy that is not registered.
	FBaseCVar(const char *name, uint32_t flags, void (*callback)(FBaseCVar &));
	virtual ~FBaseCVar();

	FBaseCVar(const FBaseCVar &) = delete;
	FBaseCVar &operator=(const FBaseCVar &) = delete;

	const char *GetName() const { return VarName; }
	uint32_t GetFlags() const { return Flags; }
	FBaseCVar *GetNext() const { return NextVar; }
	bool IsAtDefault() const { return (Flags & CVF_ATDEFAULT) != 0; }

	virtual ECVarType GetRealType() const = 0;
	// The value as text; the float kind honours the precision.
	virtual const char *GetHumanString(int precision = -1) const;
	virtual UCVarValue GetGenericRep(ECVarType type) const = 0;
	virtual UCVarValue GetFavoriteRep(ECVarType *type) const = 0;
	virtual const char *GetHumanStringDefault(int precision = -1) const;
	virtual UCVarValue GetGenericRepDefault(ECVarType type) const = 0;
	virtual UCVarValue GetFavoriteRepDefault(ECVarType *type) const = 0;
	virtual void SetGenericRepDefault(UCVarValue value, ECVarType type) = 0;

	// The set rules: no-set protection, latching, server and user
	// information, the callback and the safe text.
	void SetGenericRep(UCVarValue value, ECVarType type);
	// Applies the value now, past no-set protection, latching and the
	// server-information path.
	void ForceSet(UCVarValue value, ECVarType type, bool nouserinfosend = false);
	// Sets the default through the set rules; the variable counts as at its
	// default afterwards whatever the rules did with the value.
	void ResetToDefault();
	// The console's set: the cheat check, unsafe marking, the set rules with
	// the text, and a report.
	void CmdSet(const char *newval);
	// Flags the change about to be made as unsafe when it is.
	void MarkUnsafe();
	// Marks the variable for saving in the configuration file.
	void SetArchiveBit() { Flags |= CVF_ARCHIVE; }

	// Runs the change callback, if the variable has one.
	virtual void Callback();

	static bool ToBool(UCVarValue value, ECVarType type);
	static int ToInt(UCVarValue value, ECVarType type);
	static float ToFloat(UCVarValue value, ECVarType type);
	static const char *ToString(UCVarValue value, ECVarType type);
	static const _GUID *ToGUID(UCVarValue value, ECVarType type);
	static UCVarValue FromBool(bool value, ECVarType type);
	static UCVarValue FromInt(int value, ECVarType type);
	static UCVarValue FromFloat(float value, ECVarType type);
	static UCVarValue FromString(const char *value, ECVarType type);
	static UCVarValue FromGUID(const _GUID &value, ECVarType type);

	static void DisableCallbacks();
	static void EnableCallbacks();
	static void EnableNoSet();
	static void ResetColors();
	// Prints every variable whose name matches the wildcard pattern (all of
	// them without one), newest first, and the count: with the flag letters,
	// or plain, name and value only and without the variables made by "set".
	static void ListVars(const char *filter, bool plain);

	static bool m_UseCallback;
	static bool m_DoNoSet;

protected:
	// Stores a value without any of the set rules.
	virtual void DoSet(UCVarValue value, ECVarType type) = 0;

	char *VarName;
	FString SafeText;
	uint32_t Flags;
	void (*OnChange)(FBaseCVar &);
	FBaseCVar *NextVar = nullptr;

	friend class FFlagCVar;
	friend class FMaskCVar;
	friend FBaseCVar *FindCVar(const char *name, FBaseCVar **prev);
	friend FBaseCVar *FindCVarSub(const char *name, int len);
	friend void DestroyCVarsFlagged(uint32_t flags);
	friend void UnlatchCVars();
	friend void C_ArchiveCVars(FConfigFile *f, uint32_t filter);
};

class FBoolCVar : public FBaseCVar
{
public:
	FBoolCVar(const char *name, bool def, uint32_t flags, void (*callback)(FBoolCVar &) = nullptr);

	ECVarType GetRealType() const override { return CVT_Bool; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetFavoriteRep(ECVarType *type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	UCVarValue GetFavoriteRepDefault(ECVarType *type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;
	void Callback() override;

	bool operator*() const { return CurValue; }
	// Sets through the set rules.
	FBoolCVar &operator=(bool value)
	{
		SetGenericRep(FromBool(value, CVT_Bool), CVT_Bool);
		return *this;
	}
	operator bool() const { return CurValue; }
	bool GetDefault() const { return DefValue; }
	// Where compiled script code reads the current value.
	const void *ValueAddress() const { return &CurValue; }

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	bool CurValue;
	bool DefValue;
};

class FIntCVar : public FBaseCVar
{
public:
	FIntCVar(const char *name, int def, uint32_t flags, void (*callback)(FIntCVar &) = nullptr);

	ECVarType GetRealType() const override { return CVT_Int; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetFavoriteRep(ECVarType *type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	UCVarValue GetFavoriteRepDefault(ECVarType *type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;
	void Callback() override;

	int operator*() const { return CurValue; }
	FIntCVar &operator=(int value)
	{
		SetGenericRep(FromInt(value, CVT_Int), CVT_Int);
		return *this;
	}
	operator int() const { return CurValue; }
	int GetDefault() const { return DefValue; }
	// Where compiled script code reads the current value.
	const void *ValueAddress() const { return &CurValue; }

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	int CurValue;
	int DefValue;
};

class FFloatCVar : public FBaseCVar
{
public:
	FFloatCVar(const char *name, float def, uint32_t flags, void (*callback)(FFloatCVar &) = nullptr);

	ECVarType GetRealType() const override { return CVT_Float; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetFavoriteRep(ECVarType *type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	UCVarValue GetFavoriteRepDefault(ECVarType *type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;
	const char *GetHumanString(int precision = -1) const override;
	const char *GetHumanStringDefault(int precision = -1) const override;
	void Callback() override;

	float operator*() const { return CurValue; }
	FFloatCVar &operator=(float value)
	{
		SetGenericRep(FromFloat(value, CVT_Float), CVT_Float);
		return *this;
	}
	operator float() const { return CurValue; }
	float GetDefault() const { return DefValue; }
	// Where compiled script code reads the current value.
	const void *ValueAddress() const { return &CurValue; }

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	float CurValue;
	float DefValue;
};

class FStringCVar : public FBaseCVar
{
public:
	FStringCVar(const char *name, const char *def, uint32_t flags, void (*callback)(FStringCVar &) = nullptr);
	~FStringCVar() override;

	ECVarType GetRealType() const override { return CVT_String; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetFavoriteRep(ECVarType *type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	UCVarValue GetFavoriteRepDefault(ECVarType *type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;
	void Callback() override;

	const char *operator*() const { return CurValue; }
	FStringCVar &operator=(const char *value)
	{
		SetGenericRep(FromString(value, CVT_String), CVT_String);
		return *this;
	}
	operator const char *() const { return CurValue; }
	const char *GetDefault() const { return DefValue; }
	// Where compiled script code reads the current value.
	const void *ValueAddress() const { return &CurValue; }

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	char *CurValue;
	char *DefValue;
};

// Holds 0xRRGGBB and the palette index nearest to it.
class FColorCVar : public FIntCVar
{
public:
	FColorCVar(const char *name, int def, uint32_t flags, void (*callback)(FColorCVar &) = nullptr);

	ECVarType GetRealType() const override { return CVT_Color; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;
	void Callback() override;

	uint32_t GetIndex() const { return PaletteIndex; }
	FColorCVar &operator=(int value)
	{
		SetGenericRep(FromInt(value, CVT_Int), CVT_Int);
		return *this;
	}

	static int ToInt2(UCVarValue value, ECVarType type);
	static UCVarValue FromInt2(int value, ECVarType type);

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	int PaletteIndex = 0;
};

class FGUIDCVar : public FBaseCVar
{
public:
	FGUIDCVar(const char *name, const _GUID *def, uint32_t flags, void (*callback)(FGUIDCVar &) = nullptr);

	ECVarType GetRealType() const override { return CVT_GUID; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetFavoriteRep(ECVarType *type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	UCVarValue GetFavoriteRepDefault(ECVarType *type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;
	void Callback() override;

	const _GUID &operator*() const { return CurValue; }
	operator const _GUID &() const { return CurValue; }

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	_GUID CurValue;
	_GUID DefValue;
};

// One bit of an integer variable, as a boolean. Owns no value, no flags and
// no callback: the integer variable carries what matters.
class FFlagCVar : public FBaseCVar
{
public:
	FFlagCVar(const char *name, FIntCVar &realvar, uint32_t bitval);

	ECVarType GetRealType() const override { return CVT_Flag; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetFavoriteRep(ECVarType *type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	UCVarValue GetFavoriteRepDefault(ECVarType *type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;

	bool operator*() const { return (uint32_t(int(HostVar)) & BitMask) != 0; }
	operator bool() const { return **this; }
	uint32_t GetBitMask() const { return BitMask; }
	int GetBitShift() const { return BitShift; }
	const FIntCVar &GetHostVar() const { return HostVar; }

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	FIntCVar &HostVar;
	uint32_t BitMask;
	int BitShift;
};

// A bit field of an integer variable, shifted down to start at bit 0.
class FMaskCVar : public FBaseCVar
{
public:
	FMaskCVar(const char *name, FIntCVar &realvar, uint32_t bitval);

	ECVarType GetRealType() const override { return CVT_Mask; }
	UCVarValue GetGenericRep(ECVarType type) const override;
	UCVarValue GetFavoriteRep(ECVarType *type) const override;
	UCVarValue GetGenericRepDefault(ECVarType type) const override;
	UCVarValue GetFavoriteRepDefault(ECVarType *type) const override;
	void SetGenericRepDefault(UCVarValue value, ECVarType type) override;

	int operator*() const { return int((uint32_t(int(HostVar)) & BitMask) >> BitShift); }
	operator int() const { return **this; }
	uint32_t GetBitMask() const { return BitMask; }
	int GetBitShift() const { return BitShift; }
	const FIntCVar &GetHostVar() const { return HostVar; }

protected:
	void DoSet(UCVarValue value, ECVarType type) override;

	FIntCVar &HostVar;
	uint32_t BitMask;
	int BitShift;
};

// Head of the registry: every named variable, most recently made first.
extern FBaseCVar *CVars;

// Case-insensitive, first match in list order; prev receives the variable
// before the match (null for the head).
FBaseCVar *FindCVar(const char *name, FBaseCVar **prev = nullptr);
// The variable whose whole name is the first len characters of name.
FBaseCVar *FindCVarSub(const char *name, int len);

// Makes a Bool, Int, Float, String or Color variable at run time, flagged
// CVF_RUNTIME; null for any other type. The caller makes sure the name is
// free. A server-information name that is too long is refused with a
// recoverable error.
FBaseCVar *C_CreateCVar(const char *var_name, ECVarType var_type, uint32_t flags);
// Deletes every variable that has any of the flags.
void DestroyCVarsFlagged(uint32_t flags);

// The latch queue: changes that wait for the next game.
void UnlatchCVars();
// Drops the queued changes of a variable that is going away, so that the
// queue never reaches a deleted variable.
void C_ForgetLatchedValues(FBaseCVar *var);

// True while commands run on behalf of content the user did not type (a
// mod's key-configuration alias, text deferred by "wait", a menu item marked
// unsafe): unsafe commands refuse to run, and variable changes are used but
// not saved.
extern bool UnsafeExecutionContext;

// Sets UnsafeExecutionContext for a scope and puts the old value back on
// every way out of it, exceptions included.
class FUnsafeScope
{
public:
	explicit FUnsafeScope(bool unsafe) : Saved(UnsafeExecutionContext) { UnsafeExecutionContext = unsafe; }
	~FUnsafeScope() { UnsafeExecutionContext = Saved; }
	FUnsafeScope(const FUnsafeScope &) = delete;
	FUnsafeScope &operator=(const FUnsafeScope &) = delete;

private:
	bool Saved;
};

// Set the named variable through the set rules, or past them; null when no
// variable has the name.
FBaseCVar *cvar_set(const char *var_name, const char *value);
FBaseCVar *cvar_forceset(const char *var_name, const char *value);
// Every archived variable that is not write protected gets its default.
void C_SetCVarsToDefaults();

// Writes the variables whose flags, masked with 0x3507, equal the filter
// into the current section: the last safely set value of each.
void C_ArchiveCVars(FConfigFile *f, uint32_t filter);

// Mass strings carry variables in demo headers, savegames and network
// arbitration. Plain: a backslash before every name and every value.
// Compact: two backslashes, the filter in hexadecimal and an x, then a
// backslash before each value of FilterCompactCVars' variables, taken from
// the last to the first; the names are left out.
FString C_GetMassCVarString(uint32_t filter, bool compact = false);
// Copies the mass string and its NUL to *demo_p, never past end, and
// advances *demo_p past the NUL. A string that does not fit is cut after the
// last whole variable that does, which is reported; returns whether every
// variable was written.
bool C_WriteCVars(uint8_t **demo_p, const uint8_t *end, uint32_t filter, bool compact = false);
// Applies a mass string at *demo_p; the text ends at a NUL or at end,
// whichever comes first, and *demo_p moves past it. A text that does not
// start with a backslash is left alone.
void C_ReadCVars(uint8_t **demo_p, const uint8_t *end);
// The variables of a compact mass string, sorted by name.
void FilterCompactCVars(TArray<FBaseCVar *> &cvars, uint32_t filter);

// The server variables saved before a demo plays and restored after it.
void C_BackupCVars();
void C_RestoreCVars();
void C_ForgetCVars();

// Declares and defines variables; the callback body follows CUSTOM_CVAR.
#define CVAR(type, name, def, flags) F##type##CVar name(#name, def, flags);

#define CUSTOM_CVAR(type, name, def, flags) \
	static void cvarfunc_##name([[maybe_unused]] F##type##CVar &self); \
	F##type##CVar name(#name, def, flags, cvarfunc_##name); \
	static void cvarfunc_##name([[maybe_unused]] F##type##CVar &self)

#define EXTERN_CVAR(type, name) extern F##type##CVar name;
