// Key bindings: the tables, the key event handler, the DEFBINDS defaults and
// the bind commands.

#include "console/c_bind.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/configfile.h"
#include "console/ct_chat.h"
#include "core/sc_man.h"
#include "platform/d_event.h"
#include "platform/i_timer.h"
#include "resourcefiles/w_wad.h"

FKeyBindings Bindings;
FKeyBindings DoubleBindings;
FKeyBindings AutomapBindings;

namespace
{

// A second press within this many milliseconds is a double click.
constexpr uint32_t DOUBLE_CLICK_MS = 571;

// Per key: until when a press counts as the second of a double click, and
// whether the press that ran the double-click command still awaits its
// release. Shared by all tables.
uint32_t DClickTime[NUM_KEYS];
std::bitset<NUM_KEYS> DClicked;

// The one-character names cannot stand as keys of the configuration file or
// as words of a DEFBINDS lump, so they have a spelled-out form there.
struct FKeyAlias
{
	const char *Alias;
	const char *Name;
};
const FKeyAlias KeyAliases[] = {
	{ "LeftBracket", "[" },
	{ "RightBracket", "]" },
	{ "Equals", "=" },
	{ "KP-Equals", "kp=" },
};

// "#" and a decimal number names a key by its code.
bool IsCodeName(const char *name)
{
	return name[0] == '#' && name[1] != '\0';
}

// The number after "#", saturated to the int range as the 32-bit strtol the
// names were designed for saturates; the host's long is wider.
int CodeOfName(const char *name)
{
	long code = strtol(name + 1, nullptr, 10);
	return int(std::clamp<long>(code, INT_MIN, INT_MAX));
}

// The code of a name, 0 for no key.
int GetKeyFromName(const char *name)
{
	if (IsCodeName(name))
	{
		int code = CodeOfName(name);
		return code >= 1 && code < NUM_KEYS ? code : 0;
	}
	for (int i = 0; i < NUM_KEYS; i++)
	{
		if (KeyNames[i] != nullptr && strcasecmp(KeyNames[i], name) == 0)
			return i;
	}
	return 0;
}

// The lookup of the configuration file and the DEFBINDS lumps.
int GetConfigKeyFromName(const char *name)
{
	int code = GetKeyFromName(name);
	if (code != 0)
		return code;
	for (const FKeyAlias &alias : KeyAliases)
	{
		if (strcasecmp(alias.Alias, name) == 0)
			return GetKeyFromName(alias.Name);
	}
	return 0;
}

// Keys without a table name are saved as "Key_%d"; reading the file must
// find them again, or such a binding would be lost at the next start.
int GetSavedUnnamedKey(const char *name)
{
	if (strncasecmp(name, "Key_", 4) != 0 || name[4] == '\0')
		return 0;
	char *end;
	long code = strtol(name + 4, &end, 10);
	if (*end != '\0' || name[4] < '0' || name[4] > '9' || code < 1 || code >= NUM_KEYS)
		return 0;
	return KeyNames[code] == nullptr ? int(code) : 0;
}

// The name a key is saved under.
FString ConfigKeyName(int code)
{
	if (KeyNames[code] != nullptr)
	{
		for (const FKeyAlias &alias : KeyAliases)
		{
			if (strcmp(KeyNames[code], alias.Name) == 0)
				return alias.Alias;
		}
	}
	return KeyName(code);
}

} // namespace

FString KeyName(int code)
{
	if (code >= 0 && code < NUM_KEYS && KeyNames[code] != nullptr)
		return KeyNames[code];
	FString name;
	name.Format("Key_%d", code);
	return name;
}

//==========================================================================
//
// FKeyBindings
//
//==========================================================================

void FKeyBindings::SetBind(int key, const char *bind)
{
	if (key < 0 || key >= NUM_KEYS)
		return;
	Binds[key] = bind;
	// A key given a new command since a key section saved it belongs to
	// the general section again.
	ArchivedKeys.reset(size_t(key));
}

void FKeyBindings::DoBind(const char *key, const char *bind)
{
	int code = GetConfigKeyFromName(key);
	if (code == 0)
		code = GetSavedUnnamedKey(key);
	if (code != 0)
		SetBind(code, bind);
}

void FKeyBindings::UnbindAll()
{
	for (FString &bind : Binds)
		bind = "";
	ArchivedKeys.reset();
}

void FKeyBindings::UnbindKey(const char *key)
{
	int code = GetKeyFromName(key);
	if (code != 0)
		SetBind(code, "");
	else
		Printf("Unknown key \"%s\"\n", key);
}

void FKeyBindings::PerformBind(FCommandLine &argv, const char *msg)
{
	if (argv.argc() > 1)
	{
		int code = GetKeyFromName(argv[1]);
		if (code == 0)
		{
			Printf("Unknown key \"%s\"\n", argv[1]);
			return;
		}
		if (argv.argc() == 2)
			Printf("\"%s\" = \"%s\"\n", argv[1], Binds[code].GetChars());
		else
			SetBind(code, argv[2]);
		return;
	}

	Printf("%s:\n", msg);
	for (int i = 0; i < NUM_KEYS; i++)
	{
		if (Binds[i].IsNotEmpty())
			Printf("%s \"%s\"\n", KeyName(i).GetChars(), Binds[i].GetChars());
	}
}

// A key section's pass (with a filter) writes its keys into that section;
// the full pass that follows must then neither write them into the general
// section nor remove them from it. The keys stay bound all the while.
void FKeyBindings::ArchiveBindings(FConfigFile *f, const char *matchcmd)
{
	for (int i = 0; i < NUM_KEYS; i++)
	{
		if (ArchivedKeys[i])
			continue;
		if (Binds[i].IsEmpty())
		{
			if (matchcmd == nullptr)
				f->ClearKey(ConfigKeyName(i));
		}
		else if (matchcmd == nullptr || Binds[i].CompareNoCase(matchcmd) == 0)
		{
			f->SetValueForKey(ConfigKeyName(i), Binds[i]);
			if (matchcmd != nullptr)
				ArchivedKeys.set(size_t(i));
		}
	}
	if (matchcmd == nullptr)
		ArchivedKeys.reset();
}

int FKeyBindings::GetKeysForCommand(const char *cmd, int *first, int *second) const
{
	int found = 0;
	*first = *second = 0;
	if (cmd == nullptr || cmd[0] == '\0')
		return 0;
	for (int i = 0; i < NUM_KEYS && found < 2; i++)
	{
		if (Binds[i].CompareNoCase(cmd) == 0)
		{
			if (found++ == 0)
				*first = i;
			else
				*second = i;
		}
	}
	return found;
}

void FKeyBindings::UnbindACommand(const char *str)
{
	for (int i = 0; i < NUM_KEYS; i++)
	{
		if (Binds[i].CompareNoCase(str) == 0)
			SetBind(i, "");
	}
}

void FKeyBindings::DefaultBind(const char *keyname, const char *cmd)
{
	int code = GetKeyFromName(keyname);
	if (code == 0)
	{
		Printf("Unknown key \"%s\"\n", keyname);
		return;
	}
	if (Binds[code].IsNotEmpty())
		return;
	for (const FString &bind : Binds)
	{
		if (bind.IsNotEmpty() && bind.CompareNoCase(cmd) == 0)
			return;
	}
	SetBind(code, cmd);
}

//==========================================================================
//
// Key events
//
//==========================================================================

bool C_DoKey(event_t *ev, FKeyBindings *binds, FKeyBindings *doublebinds)
{
	if (ev->type != EV_KeyDown && ev->type != EV_KeyUp)
		return false;
	const int code = ev->data1;
	if (code < 0 || code >= NUM_KEYS)
		return false;

	const uint32_t now = I_MSTime();
	// A copy, not a reference: the command may rebind its own key.
	FString binding;
	bool dclick = false;

	if (doublebinds != nullptr && ev->type == EV_KeyDown && DClickTime[code] > now)
	{
		binding = doublebinds->GetBinding(code);
		DClicked.set(size_t(code));
		dclick = true;
	}
	else if (ev->type == EV_KeyDown)
	{
		binding = binds->GetBinding(code);
		DClickTime[code] = now + DOUBLE_CLICK_MS;
	}
	else if (doublebinds != nullptr && DClicked[code])
	{
		binding = doublebinds->GetBinding(code);
		DClicked.reset(size_t(code));
		DClickTime[code] = 0;
		dclick = true;
	}
	else
	{
		binding = binds->GetBinding(code);
	}

	if (binding.IsEmpty())
	{
		binding = binds->GetBinding(code);
		dclick = false;
	}
	if (binding.IsEmpty())
		return false;

	// While chatting, only the keyboard may run commands.
	if (chatmodeon != 0 && code >= 256)
		return false;

	const int keycode = dclick ? code | KEY_DBLCLICKED : code;
	if (ev->type == EV_KeyUp)
	{
		if (binding[0] != '+')
			return false;
		FString release = binding;
		release.LockBuffer()[0] = '-';
		release.UnlockBuffer();
		AddCommandString(release, keycode);
	}
	else
	{
		AddCommandString(binding, keycode);
	}
	return true;
}

//==========================================================================
//
// Defaults and all tables
//
//==========================================================================

void C_BindDefaults()
{
	int lump, lastlump = 0;
	while ((lump = Wads.FindLump("DEFBINDS", &lastlump)) != -1)
	{
		FScanner sc(lump);
		while (sc.GetString())
		{
			FKeyBindings *dest = &Bindings;
			if (sc.Compare("bind"))
			{
				sc.MustGetString();
			}
			else if (sc.Compare("doublebind"))
			{
				dest = &DoubleBindings;
				sc.MustGetString();
			}
			else if (sc.Compare("mapbind"))
			{
				dest = &AutomapBindings;
				sc.MustGetString();
			}
			// A code out of range leaves the statement without effect
			// (SetBind ignores it); an unknown name binds code 0, which no
			// event reaches.
			int key = IsCodeName(sc.TokenText) ? CodeOfName(sc.TokenText) : GetConfigKeyFromName(sc.TokenText);
			sc.MustGetString();
			dest->SetBind(key, sc.TokenText);
		}
	}
}

void C_UnbindAll()
{
	Bindings.UnbindAll();
	DoubleBindings.UnbindAll();
	AutomapBindings.UnbindAll();
}

void C_SetDefaultBindings()
{
	C_UnbindAll();
	C_BindDefaults();
}

void C_NameKeys(char *str, int first, int second)
{
	// Codes come from script code of mods too: anything out of the table
	// is no key.
	auto checked = [](int code) { return code >= 1 && code < NUM_KEYS ? code : 0; };
	first = checked(first);
	second = checked(second);
	if (second == first)
		second = 0;

	str[0] = '\0';
	if (first != 0)
	{
		strcpy(str, KeyName(first).GetChars());
		if (second != 0)
			strcat(str, " or ");
	}
	if (second != 0)
		strcat(str, KeyName(second).GetChars());
}

//==========================================================================
//
// Console commands
//
//==========================================================================

CCMD(bind)
{
	Bindings.PerformBind(argv, "Current key bindings");
}

CCMD(doublebind)
{
	DoubleBindings.PerformBind(argv, "Current key doublebindings");
}

CCMD(mapbind)
{
	AutomapBindings.PerformBind(argv, "Current automap key bindings");
}

CCMD(unbind)
{
	if (argv.argc() > 1)
		Bindings.UnbindKey(argv[1]);
}

CCMD(undoublebind)
{
	if (argv.argc() > 1)
		DoubleBindings.UnbindKey(argv[1]);
}

CCMD(unmapbind)
{
	if (argv.argc() > 1)
		AutomapBindings.UnbindKey(argv[1]);
}

UNSAFE_CCMD(unbindall)
{
	C_UnbindAll();
}

CCMD(defaultbind)
{
	if (argv.argc() < 3)
		Printf("Usage: defaultbind <key> <command>\n");
	else
		Bindings.DefaultBind(argv[1], argv[2]);
}

// Lets a key binding change its own key: the key code it ran with tells
// which key and which table.
CCMD(rebind)
{
	if (key == 0)
	{
		Printf("Rebind cannot be used from the console\n");
		return;
	}
	FKeyBindings *bindings = (key & KEY_DBLCLICKED) ? &DoubleBindings : &Bindings;
	if (argv.argc() > 1)
		bindings->SetBind(key & (KEY_DBLCLICKED - 1), argv[1]);
}

CCMD(binddefaults)
{
	C_BindDefaults();
}
