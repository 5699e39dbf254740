// Modules through libopenmpt. The library picks the format itself; a family
// only accepts the formats its row of the sniffing table names, so no
// format outside the table plays as a module.

#include "music/module_layer.h"

#include <cstring>
#include <initializer_list>

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

namespace
{
bool TypeIn(const char *type, std::initializer_list<const char *> names)
{
	for (const char *name : names)
		if (strcmp(type, name) == 0)
			return true;
	return false;
}

bool BelongsTo(const char *type, EModuleFamily family)
{
	switch (family)
	{
	case EModuleFamily::IT:
		return TypeIn(type, {"it"});
	case EModuleFamily::XM:
		return TypeIn(type, {"xm"});
	case EModuleFamily::S3M:
		return TypeIn(type, {"s3m"});
	case EModuleFamily::STM:
		return TypeIn(type, {"stm", "stx"});
	case EModuleFamily::Composer669:
		return TypeIn(type, {"669"});
	case EModuleFamily::PTM:
		return TypeIn(type, {"ptm"});
	case EModuleFamily::PSM:
	case EModuleFamily::OldPSM:
		return TypeIn(type, {"psm"});
	case EModuleFamily::MTM:
		return TypeIn(type, {"mtm"});
	case EModuleFamily::RIFF:
		return TypeIn(type, {"dsm", "amf", "am", "j2b"});
	case EModuleFamily::Asylum:
		return TypeIn(type, {"amf"});
	case EModuleFamily::OKT:
		return TypeIn(type, {"okt"});
	case EModuleFamily::MOD:
		return TypeIn(type, {"mod"});
	}
	return false;
}
} // namespace

FTrackerModule *FTrackerModule::Open(const uint8_t *data, size_t size, EModuleFamily family)
{
	int error = 0;
	openmpt_module_ext *ext = openmpt_module_ext_create_from_memory(
		data, size, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
	if (ext == nullptr)
		return nullptr;
	const char *type = openmpt_module_get_metadata(openmpt_module_ext_get_module(ext), "type");
	const bool accepted = type != nullptr && BelongsTo(type, family);
	// The metadata string is freed as soon as it has been compared. A null type counts as a
	// rejection.
	openmpt_free_string(type);
	if (!accepted)
	{
		openmpt_module_ext_destroy(ext);
		return nullptr;
	}
	return new FTrackerModule(ext);
}

// Module is borrowed from ext and never freed on its own; the destructor destroys only ext.
FTrackerModule::FTrackerModule(openmpt_module_ext *ext) : Ext(ext), Module(openmpt_module_ext_get_module(ext))
{
	openmpt_module_ext_interface_interactive interactive = {};
	// The interactive interface is optional. Without it GetGlobalVolume stays null, and only a
	// speed of 0 halts rendering.
	if (openmpt_module_ext_get_interface(Ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive, sizeof(interactive)))
		GetGlobalVolume = interactive.get_global_volume;
	// 0 millibel is unity gain, so the output level is left to the caller.
	openmpt_module_set_render_param(Module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, 0);
	// A song that does not loop ends on its last tick, with no fade of the
	// library's own after it.
	openmpt_module_ctl_set_text(Module, "play.at_end", "stop");
}

FTrackerModule::~FTrackerModule()
{
	openmpt_module_ext_destroy(Ext);
}

int FTrackerModule::NumOrders() const
{
	return openmpt_module_get_num_orders(Module);
}

int FTrackerModule::NumPatterns() const
{
	return openmpt_module_get_num_patterns(Module);
}

int FTrackerModule::NumChannels() const
{
	return openmpt_module_get_num_channels(Module);
}

FString FTrackerModule::Tag(const char *key) const
{
	const char *text = openmpt_module_get_metadata(Module, key);
	FString out = text != nullptr ? text : "";
	openmpt_free_string(text);
	return out;
}

bool FTrackerModule::StartAtOrder(int order)
{
	if (order < 0 || order >= NumOrders())
		return false;
	openmpt_module_set_position_order_row(Module, order, 0);
	// A new start clears any halt, so Render produces frames again.
	HaltedFlag = false;
	return true;
}

void FTrackerModule::SetLooping(bool looping)
{
	// A repeat count of -1 repeats without end, and 0 plays the song once.
	openmpt_module_set_repeat_count(Module, looping ? -1 : 0);
}

int FTrackerModule::InterpolationLength(int quality)
{
	// Quality 2, the default of mod_interp, maps to a 4-tap filter.
	if (quality <= 0)
		return 1;
	if (quality == 1)
		return 2;
	if (quality == 2)
		return 4;
	return 8;
}

void FTrackerModule::SetInterpolation(int quality)
{
	openmpt_module_set_render_param(Module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, InterpolationLength(quality));
}

void FTrackerModule::SetVolumeRamp(int style)
{
	openmpt_module_set_render_param(Module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, style == 0 ? 0 : -1);
}

long FTrackerModule::Render(int rate, long frames, float *interleaved)
{
	// Once halted, the module stays silent until StartAtOrder.
	if (HaltedFlag)
		return 0;
	// Each frame is two floats, left then right. The halt test runs after the read, so the frames
	// of that read are still returned.
	const long got = long(openmpt_module_read_interleaved_float_stereo(Module, rate, size_t(frames), interleaved));
	// The song asked for silence for ever.
	if (Speed() == 0 || (GetGlobalVolume != nullptr && GetGlobalVolume(Ext) <= 0))
		HaltedFlag = true;
	return got;
}

int FTrackerModule::CurrentOrder() const
{
	return openmpt_module_get_current_order(Module);
}

int FTrackerModule::CurrentPattern() const
{
	return openmpt_module_get_current_pattern(Module);
}

int FTrackerModule::CurrentRow() const
{
	return openmpt_module_get_current_row(Module);
}

int FTrackerModule::PatternRows(int pattern) const
{
	return openmpt_module_get_pattern_num_rows(Module, pattern);
}

int FTrackerModule::PlayingChannels() const
{
	return openmpt_module_get_current_playing_channels(Module);
}

int FTrackerModule::Speed() const
{
	return openmpt_module_get_current_speed(Module);
}

int FTrackerModule::Tempo() const
{
	return openmpt_module_get_current_tempo(Module);
}

void MOD_LayerExit()
{
}
