// Where the native class records are: the linker gathers them into the
// section "creg" of each module, between the bounds it defines for that
// module alone.

#include "objects/dobject.h"

// Hidden, so that they always name this module's own section.
extern ClassReg *const CRegSectionStart[] __asm__("__start_creg") __attribute__((visibility("hidden")));
extern ClassReg *const CRegSectionStop[] __asm__("__stop_creg") __attribute__((visibility("hidden")));

namespace
{
// Never destroyed: the class registry's shutdown runs among the exit
// functions, after the static objects made during start-up are gone.
std::vector<ClassReg::Section> &AllSections()
{
	static auto *sections = new std::vector<ClassReg::Section>{{CRegSectionStart, CRegSectionStop}};
	return *sections;
}
} // namespace

ClassReg *const *const CRegHead = CRegSectionStart;
ClassReg *const *const CRegTail = CRegSectionStop;

void ClassReg::AddSection(ClassReg *const *head, ClassReg *const *tail)
{
	std::vector<Section> &sections = AllSections();
	for (const Section &section : sections)
	{
		if (section.Head == head)
			return;
	}
	sections.push_back({head, tail});
}

const std::vector<ClassReg::Section> &ClassReg::Sections()
{
	return AllSections();
}
