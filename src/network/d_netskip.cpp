// The argument length of every net command code, for skipping commands that
// are not run and for checking commands from outside before they are.

#include <cstring>

#include "network/d_net.h"
#include "network/d_protocol.h"

namespace
{

// Walks a command's arguments without reading past end (null: the record is
// known to be whole). Once a step does not fit, every later step fails too.
class FArgWalker
{
public:
	FArgWalker(uint8_t *start, const uint8_t *end) : p(start), end(end) {}

	bool Ok() const { return ok; }
	uint8_t *Pos() const { return p; }

	void Skip(size_t n)
	{
		if (!ok)
			return;
		if (end != nullptr && size_t(end - p) < n)
		{
			ok = false;
			return;
		}
		p += n;
	}

	int Byte()
	{
		if (!ok)
			return 0;
		if (end != nullptr && p >= end)
		{
			ok = false;
			return 0;
		}
		return *p++;
	}

	void String()
	{
		if (!ok)
			return;
		if (end == nullptr)
		{
			p += strlen(reinterpret_cast<const char *>(p)) + 1;
			return;
		}
		const void *nul = memchr(p, 0, size_t(end - p));
		if (nul == nullptr)
		{
			ok = false;
			return;
		}
		p = static_cast<uint8_t *>(const_cast<void *>(nul)) + 1;
	}

	// A weapon index: one byte, or two when the first has bit 7 set.
	void Weapon()
	{
		if (Byte() & 0x80)
			Skip(1);
	}

private:
	uint8_t *p;
	const uint8_t *end;
	bool ok = true;
};

void SkipArguments(int type, FArgWalker &w)
{
	switch (type)
	{
	case DEM_MUSICCHANGE:
	case DEM_PRINT:
	case DEM_CENTERPRINT:
	case DEM_UINFCHANGED:
	case DEM_CHANGEMAP:
	case DEM_SUMMON:
	case DEM_SUMMONFRIEND:
	case DEM_SPRAY:
	case DEM_MORPHEX:
	case DEM_SUMMONFOE:
	case DEM_KILLCLASSCHEAT:
	case DEM_SUMMONMBF:
	case DEM_REMOVE:
	case DEM_MDK:
		w.String();
		break;

	case DEM_SINFCHANGED:
	{
		const int b = w.Byte();
		w.Skip(b & 63);
		if (b < 64)
			w.Skip(1);
		else if (b < 192)
			w.Skip(4);
		else
			w.String();
		break;
	}

	case DEM_SINFCHANGEDXOR:
		w.Skip(w.Byte() & 63);
		w.Skip(1);
		break;

	case DEM_GENERICCHEAT:
	case DEM_DROPPLAYER:
	case DEM_FOV:
	case DEM_MYFOV:
	case DEM_ADDCONTROLLER:
	case DEM_DELCONTROLLER:
		w.Skip(1);
		break;

	case DEM_GIVECHEAT:
	case DEM_TAKECHEAT:
		w.String();
		w.Skip(4);
		break;

	case DEM_SAY:
	case DEM_CHANGEMAP2:
		w.Skip(1);
		w.String();
		break;

	case DEM_ADDBOT:
		w.Skip(1);
		w.String();
		w.Skip(4);
		break;

	case DEM_INVUSE:
		w.Skip(4);
		break;

	case DEM_SAVEGAME:
		w.String();
		w.String();
		break;

	case DEM_RUNSCRIPT:
	case DEM_RUNSCRIPT2:
	case DEM_RUNSPECIAL:
		w.Skip(2);
		w.Skip(4 * size_t(w.Byte()));
		break;

	case DEM_INVDROP:
		w.Skip(8);
		break;

	case DEM_WARPCHEAT:
		w.Skip(6);
		break;

	case DEM_SUMMON2:
	case DEM_SUMMONFRIEND2:
	case DEM_SUMMONFOE2:
		w.String();
		w.Skip(25);
		break;

	case DEM_ADDSLOTDEFAULT:
	case DEM_ADDSLOT:
		w.Skip(1);
		w.Weapon();
		break;

	case DEM_SETSLOTPNUM:
		w.Skip(1);
		[[fallthrough]];
	case DEM_SETSLOT:
	{
		w.Skip(1);
		for (int count = w.Byte(); count > 0 && w.Ok(); count--)
			w.Weapon();
		break;
	}

	case DEM_CONVREPLY:
		w.Skip(3);
		break;

	case DEM_SETPITCHLIMIT:
		w.Skip(2);
		break;

	case DEM_RUNNAMEDSCRIPT:
		w.String();
		w.Skip(4 * size_t(w.Byte() & 127));
		break;

	case DEM_NETEVENT:
		w.String();
		w.Skip(14);
		break;

	default:
		break;
	}
}

} // namespace

void Net_SkipCommand(int type, uint8_t **stream)
{
	FArgWalker w(*stream, nullptr);
	SkipArguments(type, w);
	*stream = w.Pos();
}

bool Net_SkipCommand(int type, uint8_t **stream, const uint8_t *end)
{
	FArgWalker w(*stream, end);
	SkipArguments(type, w);
	if (!w.Ok())
		return false;
	*stream = w.Pos();
	return true;
}
