#pragma once
// The only door to the module library: opening a module from memory for
// one family of formats, its counts, tags and position, and rendering
// stereo float frames.

#include <cstddef>
#include <cstdint>

#include "core/fstring.h"

struct openmpt_module_ext;
struct openmpt_module;

// The families of the module sniffing table, and the ProTracker fallback.
enum class EModuleFamily
{
	IT,
	XM,
	S3M,
	STM,
	Composer669,
	PTM,
	PSM,
	OldPSM,
	MTM,
	RIFF,
	Asylum,
	OKT,
	MOD,
};

class FTrackerModule
{
public:
	// Null unless the library reads the data as a format of the family.
	static FTrackerModule *Open(const uint8_t *data, size_t size, EModuleFamily family);
	~FTrackerModule();
	FTrackerModule(const FTrackerModule &) = delete;
	FTrackerModule &operator=(const FTrackerModule &) = delete;

	int NumOrders() const;
	int NumPatterns() const;
	int NumChannels() const;
	// The library's metadata ("type", "type_long", "tracker", ...); empty
	// when it has none.
	FString Tag(const char *key) const;

	// Moves to the first row of an order; false, with nothing changed, when
	// the module has no such order.
	bool StartAtOrder(int order);
	// A looping module follows its own loops for ever; another stops where
	// the song ends.
	void SetLooping(bool looping);
	// 0 or less none, 1 linear, 2 cubic, 3 or more the longest filter.
	void SetInterpolation(int quality);
	// 0 off; any other style the library's default ramping.
	void SetVolumeRamp(int style);

	// Renders up to frames stereo frames at full scale; fewer at the end of
	// the song, and none after it.
	long Render(int rate, long frames, float *interleaved);
	// The song set its speed or global volume to 0 during the last render.
	bool Halted() const { return HaltedFlag; }

	int CurrentOrder() const;
	int CurrentPattern() const;
	int CurrentRow() const;
	int PatternRows(int pattern) const;
	int PlayingChannels() const;
	int Speed() const;
	int Tempo() const;

	// The resampling filter length the quality maps to.
	static int InterpolationLength(int quality);

private:
	FTrackerModule(openmpt_module_ext *ext);

	openmpt_module_ext *Ext;
	openmpt_module *Module;
	double (*GetGlobalVolume)(openmpt_module_ext *) = nullptr;
	bool HaltedFlag = false;
};

// Registered as the exit function "dumb_exit"; the library keeps nothing
// to free.
void MOD_LayerExit();
