// Saving the script fields of an object: one JSON object per class of its
// ancestry that declares savable fields, named "class:" and the class name,
// root class first. Reading matches each section against the ancestry by
// name, so the order on disk does not matter and a section for a class the
// object no longer derives from is skipped rather than misread.

#include <cstring>

#include "console/c_console.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "objects/varflags.h"

namespace
{

bool HasSavableFields(const PClass *cls)
{
	for (const PField *field : cls->FieldList)
	{
		if ((field->FieldFlags & (VFLAG_Transient | VFLAG_Meta)) == 0)
			return true;
	}
	return false;
}

constexpr char SectionPrefix[] = "class:";
constexpr size_t SectionPrefixLength = sizeof(SectionPrefix) - 1;

} // namespace

void PClass::WriteAllFields(FSerializer &ar, const void *addr) const
{
	if (Parent != nullptr)
		Parent->WriteAllFields(ar, addr);
	if (!HasSavableFields(this))
		return;
	FString section;
	section.Format("class:%s", TypeIdent.GetChars());
	if (!ar.BeginObject(section.GetChars()))
		return;
	WriteFields(ar, addr, FieldList);
	ar.EndObject();
}

bool PClass::ReadAllFields(FSerializer &ar, void *addr) const
{
	const char *key = ar.GetKey();
	if (key == nullptr || strcmp(key, "classtype") != 0)
	{
		// An empty object has no first key to name.
		Printf("\034Gtrying to read user variables but got a non-object (first key is '%s')",
		    key != nullptr ? key : "(none)");
		ar.ErrorCount++;
		return false;
	}
	bool anysection = false;
	bool readsome = false;
	while ((key = ar.GetKey()) != nullptr && strncmp(key, SectionPrefix, SectionPrefixLength) == 0)
	{
		anysection = true;
		const char *classname = key + SectionPrefixLength;
		PClass *section = FindClass(classname);
		if (section == nullptr || !InheritsFrom(section))
		{
			DPrintf(1, "Unknown superclass %s of class %s\n",
			    section != nullptr ? section->TypeIdent.GetChars() : classname, TypeIdent.GetChars());
			continue;
		}
		if (ar.BeginObject(nullptr))
		{
			readsome |= section->ReadFields(ar, addr);
			ar.EndObject();
		}
	}
	return anysection ? readsome : true;
}

void PClass::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	if (!ar.BeginObject(key))
		return;
	WriteAllFields(ar, addr);
	ar.EndObject();
}

bool PClass::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	// An object saved without its section of script fields keeps them.
	if (!ar.BeginObject(key))
		return true;
	const bool result = ReadAllFields(ar, addr);
	ar.EndObject();
	return result;
}
