#pragma once
// Broken text as a script object: the rows of V_BreakLines, freed when the
// object is destroyed.

#include "objects/dobject.h"
#include "video/v_font.h"

class DBrokenLines : public DObject
{
	DECLARE_CLASS(DBrokenLines, DObject)
public:
	DBrokenLines() = default;
	// Takes the rows, which end with the row of width -1.
	DBrokenLines(FBrokenLines *broken, unsigned count) : Lines(broken), Count(count) {}
	void OnDestroy() override;

	unsigned GetCount() const { return Count; }
	// -1 outside the rows.
	int StringWidth(int index) const;
	// The one byte 0xFF outside the rows.
	FString StringAt(int index) const;

private:
	FBrokenLines *Lines = nullptr;
	unsigned Count = 0;
};
