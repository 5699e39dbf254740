// Key sections, the KEYCONF lumps that declare them, and the saving of
// their bindings.

#include "console/c_keysections.h"

#include <cstring>

#include "console/c_bind.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/configfile.h"
#include "console/gameconfigfile.h"
#include "core/foundationimports.h"
#include "core/stringformat.h"
#include "platform/m_config.h"
#include "resourcefiles/w_wad.h"

TArray<FKeySection> KeySections;
int CurrentKeySection = -1;
TArray<FString> KeyConfWeapons;

namespace
{

// The configuration name of a key section is at most this long.
constexpr size_t KEYSECTION_NAME_LENGTH = 32;

// The position of a "//" outside double quotes, not looking at the last
// character; -1 when there is none.
long FindLineComment(const FString &line)
{
	bool inquote = false;
	for (size_t i = 0; i + 1 < line.Len(); i++)
	{
		if (line[i] == '"')
			inquote = !inquote;
		else if (!inquote && line[i] == '/' && line[i + 1] == '/')
			return long(i);
	}
	return -1;
}

// Lines run whole whatever their length, so that no tail of a long line
// ever runs as a command of its own.
void RunKeyConfLine(FString line)
{
	if (line.Len() > 0 && line[line.Len() - 1] == '\r')
		line.Truncate(line.Len() - 1);
	if (line.Len() <= 1)
		return;
	long comment = FindLineComment(line);
	if (comment == 0)
		return;
	if (comment > 0)
		line.Truncate(size_t(comment));
	AddCommandString(line.GetChars(), 0);
}

void RunKeyConfLump(int lump)
{
	FString text = Wads.ReadLump(lump).GetString();
	// The lump's bytes, without the NUL the reader adds.
	const char *data = text.GetChars();
	size_t size = text.Len() > 0 ? text.Len() - 1 : 0;

	size_t start = 0;
	while (start < size)
	{
		const char *eol = static_cast<const char *>(memchr(data + start, '\n', size - start));
		size_t end = eol != nullptr ? size_t(eol - data) : size;
		RunKeyConfLine(FString(data + start, end - start));
		start = end + 1;
	}
}

struct FKeyConfScope
{
	FKeyConfScope() { ParsingKeyConf = true; }
	~FKeyConfScope() { ParsingKeyConf = false; }
};

// The saved keys of a new key section go on top of what is bound already.
void LoadKeySectionBindings(const char *name)
{
	if (GameConfig == nullptr)
		return;
	char sectionname[64];
	const char *key;
	const char *value;

	mysnprintf(sectionname, sizeof(sectionname), "%s.%s%sBindings", FoundationImports.GameInfo.ConfigName->GetChars(), name, ".");
	if (GameConfig->SetSection(sectionname))
	{
		while (GameConfig->NextInSection(key, value))
			Bindings.DoBind(key, value);
	}
	mysnprintf(sectionname, sizeof(sectionname), "%s.%s%sBindings", FoundationImports.GameInfo.ConfigName->GetChars(), name, ".Double");
	if (GameConfig->SetSection(sectionname))
	{
		while (GameConfig->NextInSection(key, value))
			DoubleBindings.DoBind(key, value);
	}
}

void SaveSectionBindings(FConfigFile *config, const char *section, FKeyBindings &bindings, const FKeySection &keysect)
{
	config->SetSection(section, true);
	config->ClearCurrentSection();
	for (const FKeyAction &action : keysect.mActions)
		bindings.ArchiveBindings(config, action.mAction.GetChars());
}

} // namespace

void D_LoadWadSettings()
{
	FKeyConfScope keyconf;

	KeySections.Clear();
	KeyConfWeapons.Clear();

	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("KEYCONF", &lastlump)) != -1)
		RunKeyConfLump(lump);
}

void M_SaveCustomKeys(FConfigFile *config, char *section, char *subsection, size_t sublen)
{
	for (const FKeySection &keysect : KeySections)
	{
		mysnprintf(subsection, long(sublen), "%s.Bindings", keysect.mSection.GetChars());
		SaveSectionBindings(config, section, Bindings, keysect);
		mysnprintf(subsection, long(sublen), "%s.DoubleBindings", keysect.mSection.GetChars());
		SaveSectionBindings(config, section, DoubleBindings, keysect);
	}
}

CCMD(addkeysection)
{
	if (!ParsingKeyConf)
		return;
	if (argv.argc() != 3)
	{
		Printf("Usage: addkeysection <menu section name> <ini name>\n");
		return;
	}

	FString name(argv[2]);
	if (name.Len() > KEYSECTION_NAME_LENGTH)
		name.Truncate(KEYSECTION_NAME_LENGTH);

	for (unsigned i = 0; i < KeySections.Size(); i++)
	{
		if (KeySections[i].mSection.CompareNoCase(name) == 0)
		{
			CurrentKeySection = int(i);
			return;
		}
	}

	FKeySection keysect;
	keysect.mTitle = argv[1];
	keysect.mSection = name;
	CurrentKeySection = int(KeySections.Push(keysect));
	LoadKeySectionBindings(name.GetChars());
}

CCMD(addmenukey)
{
	if (!ParsingKeyConf)
		return;
	if (argv.argc() != 3)
	{
		Printf("Usage: addmenukey <description> <command>\n");
		return;
	}
	if (CurrentKeySection < 0 || unsigned(CurrentKeySection) >= KeySections.Size())
	{
		Printf("You must use addkeysection first.\n");
		return;
	}
	KeySections[CurrentKeySection].mActions.Push({FString(argv[1]), FString(argv[2])});
}
