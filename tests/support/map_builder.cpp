#include "support/map_builder.h"

#include "support/zip_builder.h"

Bytes MapZip(const MapDesc &map, const std::string &name)
{
	return ZipBuilder().Stored("maps/" + name + ".wad", map.Wad(name)).Build();
}
