// The list of instrument fonts of the sample synthesizer, newest first, with
// the load orders that decide which font answers a request.

#include <memory>

#include "core/files.h"
#include "softsynths/timidity_sf2.h"

namespace Timidity
{
// Keeps every font in one singly linked list headed by Fonts: each constructor pushes its object
// at the head, so the newest font is searched first, and each destructor unlinks it. font_add
// reuses a font already listed under the same name, compared without case, and otherwise reads the
// file as SF2, then as DLS. font_remove and font_order change only load orders. Order lookups take
// the first font that yields an instrument.
FontFile *Fonts;

FontFile::FontFile(const char *filename) : Filename(filename), Next(Fonts)
{
	Fonts = this;
}

FontFile::~FontFile()
{
	// Walking by the address of each link makes unlinking the head and an inner node the same
	// assignment.
	for (FontFile **probe = &Fonts; *probe != nullptr; probe = &(*probe)->Next)
	{
		if (*probe == this)
		{
			*probe = Next;
			break;
		}
	}
}

SFFile::SFFile(const char *filename) : FontFile(filename)
{
}

SFFile::~SFFile()
{
	for (SFSample &sample : Samples)
		delete[] sample.InMemoryData;
}

FontFile *ReadDLS(const char *, FileReader *)
{
	return nullptr;
}

FontFile *font_find(const char *filename)
{
	for (FontFile *font = Fonts; font != nullptr; font = font->Next)
	{
		if (font->Filename.CompareNoCase(filename) == 0)
			return font;
	}
	return nullptr;
}

void font_add(const char *filename, int load_order)
{
	if (FontFile *font = font_find(filename))
	{
		font->SetAllOrders(load_order);
		return;
	}
	std::unique_ptr<FileReader> fp(pathExpander.openFileReader(filename, nullptr));
	if (fp == nullptr)
		return;
	FontFile *font = ReadSF2(filename, fp.get());
	if (font == nullptr)
	{
		// Rewinds so the DLS reader starts from the first byte, whatever ReadSF2 consumed.
		fp->Seek(0, SEEK_SET);
		font = ReadDLS(filename, fp.get());
	}
	if (font != nullptr)
		font->SetAllOrders(load_order);
}

void font_remove(const char *filename)
{
	// Order 255 matches no request of either pass.
	if (FontFile *font = font_find(filename))
		font->SetAllOrders(255);
}

void font_order(int order, int drum, int bank, int program)
{
	for (FontFile *font = Fonts; font != nullptr; font = font->Next)
		font->SetOrder(order, drum, bank, program);
}

void font_freeall()
{
	// Each delete unlinks the head through the destructor, so Fonts advances until the list is
	// empty.
	while (Fonts != nullptr)
		delete Fonts;
}

Instrument *load_instrument_font(Renderer *song, const char *font, int drum, int bank, int program)
{
	FontFile *fontfile = font_find(font);
	return fontfile != nullptr ? fontfile->LoadInstrument(song, drum, bank, program) : nullptr;
}

Instrument *load_instrument_font_order(Renderer *song, int order, int drum, int bank, int program)
{
	for (FontFile *font = Fonts; font != nullptr; font = font->Next)
	{
		if (Instrument *ip = font->LoadInstrumentOrder(song, order, drum, bank, program))
			return ip;
	}
	return nullptr;
}
} // namespace Timidity
