/*
 * Sets up SBARINFO tests. Each list of lumps becomes an archive file in a temporary directory, all
 * of them are loaded into Wads in order, and the text is parsed or loaded with recoverable errors
 * turned into messages. It also makes test pictures in TexMan, reusing one per name while the
 * manager still holds it, and installs a bar built from a parsed script as the global StatusBar.
 */
#include "support/sbarinfo_harness.h"

#include <cstdio>
#include <map>

#include "core/i_error.h"
#include "objects/dobjgc.h"
#include "resourcefiles/w_wad.h"
#include "statusbar/sbarinfo_bar.h"
#include "support/texture_builder.h"
#include "support/archive_builder.h"
#include "support/zip_builder.h"

namespace
{

Bytes BuildSBarInfoArchive(const SBarInfoLumps &lumps, bool &zip)
{
	zip = false;
	// Any name containing a slash makes the whole archive a zip of stored entries; otherwise it is
	// a WAD.
	for (const auto &lump : lumps)
		zip = zip || lump.first.find('/') != std::string::npos;
	if (zip)
	{
		ZipBuilder builder;
		for (const auto &lump : lumps)
			builder.Stored(lump.first, TextBytes(lump.second));
		return builder.Build();
	}
	WadBuilder builder;
	for (const auto &lump : lumps)
		builder.Lump(lump.first, TextBytes(lump.second));
	return builder.Build();
}

} // namespace

void OpenSBarInfoArchives(const TempDir &dir, const std::vector<SBarInfoLumps> &archives)
{
	TArray<FString> names;
	for (size_t i = 0; i < archives.size(); i++)
	{
		bool zip;
		const Bytes bytes = BuildSBarInfoArchive(archives[i], zip);
		// Files are named by position (file0, file1, ...), with the extension matching the archive
		// kind.
		const std::string name = "file" + std::to_string(i) + (zip ? ".pk3" : ".wad");
		dir.Write(name, std::string(bytes.begin(), bytes.end()));
		names.Push(FString(dir.File(name).c_str()));
	}
	Wads.InitMultipleFiles(names);
}

SBarInfoParseResult ParseSBarInfoText(const std::string &text, const SBarInfoLumps &others)
{
	TempDir dir;
	std::vector<SBarInfoLumps> archives;
	if (!others.empty())
		archives.push_back(others);
	// The text under test goes in the last archive, after the extra lumps.
	archives.push_back({{"SBARINFO", text}});
	OpenSBarInfoArchives(dir, archives);

	SBarInfoParseResult result;
	result.Script = std::make_unique<SBarInfo>();
	try
	{
		result.Script->ParseSBarInfo(Wads.CheckNumForName("SBARINFO"));
	}
	catch (const CRecoverableError &err)
	{
		result.Error = err.GetMessage();
		// On a parse error the result carries the message and no script.
		result.Script.reset();
	}
	return result;
}

std::string LoadSBarInfo()
{
	try
	{
		SBarInfo::Load();
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	// An empty string means loading succeeded.
	return "";
}

FTexture *SBarInfoTestImage(const std::string &name, int width, int height, int usetype, uint8_t fill)
{
	// A test that restarts the texture manager frees every picture in it, so
	// a picture made earlier is only reused while the manager still holds it.
	static std::map<std::string, FTexture *> made;
	if (TexMan.NumTextures() == 0)
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null)); // texture 0 means none
	auto it = made.find(name);
	if (it != made.end())
	{
		// The cached pointer is reused only if some slot still holds it under the same name.
		for (int i = 0; i < TexMan.NumTextures(); i++)
			if (TexMan[FTextureID(i)] == it->second && it->second->Name.Compare(name.c_str()) == 0)
				return it->second;
		made.erase(it);
	}
	auto *tex = new FTestTexture(name.c_str(), usetype, width, height,
	    std::vector<uint8_t>(size_t(width) * size_t(height), fill));
	TexMan.AddTexture(tex);
	return made[name] = tex;
}

DSBarInfoWrapper *MakeSBarInfoBar(SBarInfo *script, player_t *player)
{
	// The previous bar is destroyed before the new one replaces it.
	if (StatusBar != nullptr)
		StatusBar->Destroy();
	auto *bar = new DSBarInfoWrapper(script);
	// As the game's own status bar: a collection already marking must not
	// sweep the new bar from under the global.
	GC::WriteBarrier(bar);
	StatusBar = bar;
	if (player != nullptr)
		bar->AttachToPlayer(player);
	return bar;
}
