// Reading playlists and stepping through them.

#include "sound/s_playlist.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "sound/s_sound.h"

FPlayList *ActivePlayList; // owned here: set by the playlist commands

namespace
{

// The lines are read through a buffer of this size; a longer line arrives in
// pieces, each of which is taken as a song of its own.
constexpr int LINE_BUFFER_SIZE = 512;

// pls files name songs "File", optional digits, "=", then the path.
const char *PlsEntryPath(const char *line)
{
	if (strncmp(line, "File", 4) != 0)
		return nullptr;
	const char *p = line + 4;
	while (*p >= '0' && *p <= '9')
		p++;
	return *p == '=' ? p + 1 : nullptr;
}

// Songs named relative to the list are found beside it. A path stays as it
// is when it starts with "/" or when its first "/" is the one right after
// a "://" (a location such as a stream's).
bool IsRelativePath(const FString &path)
{
	const long slash = path.IndexOf('/');
	if (slash == 0)
		return false;
	const long scheme = path.IndexOf("://");
	return !(slash >= 0 && scheme >= 0 && slash == scheme + 1);
}

bool IsHeaderLine(const char *line)
{
	size_t len = strlen(line);
	while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n'))
		len--;
	return len == 10 && strncmp(line, "[playlist]", 10) == 0;
}

} // namespace

FPlayList::FPlayList(const char *path)
{
	ChangeList(path);
}

bool FPlayList::ChangeList(const char *path)
{
	Songs.Clear();
	Position = 0;
	FILE *file = fopen(path, "rb");
	if (file == nullptr)
	{
		// The path is shown in bold.
		Printf("Could not open \034+%s\034-: %s\n", path, strerror(errno));
		return false;
	}
	ReadLines(file, path);
	fclose(file);
	return Songs.Size() != 0;
}

void FPlayList::ReadLines(FILE *file, const char *path)
{
	const FString folder = ExtractFilePath(path);
	char line[LINE_BUFFER_SIZE];
	bool first = true, pls = false;
	while (fgets(line, sizeof line, file) != nullptr)
	{
		if (first)
		{
			first = false;
			if (IsHeaderLine(line))
			{
				pls = true;
				continue;
			}
		}
		// Blanks, control bytes and every byte from 128 up count as lead-in
		// (the byte is taken as signed).
		const char *text = line;
		while (*text != '\0' && static_cast<signed char>(*text) <= 32)
			text++;
		if (*text == '\0' || *text == '#')
			continue;
		if (pls && (text = PlsEntryPath(text)) == nullptr)
			continue;
		FString song = text;
		size_t len = song.Len();
		while (len > 0 && (song[len - 1] == '\r' || song[len - 1] == '\n'))
			len--;
		song.Truncate(len);
		song.ReplaceChars('\\', '/');
		// An empty entry ("File1=") names no song, not the list's folder.
		if (song.IsEmpty())
			continue;
		if (IsRelativePath(song))
			song = folder + song;
		Songs.Push(song);
	}
}

void FPlayList::Shuffle()
{
	const unsigned count = Songs.Size();
	for (unsigned i = 0; i < count; i++)
	{
		const unsigned other = i + unsigned(rand()) % (count - i);
		std::swap(Songs[i], Songs[other]);
	}
	Position = 0;
}

int FPlayList::GetNumSongs() const
{
	return int(Songs.Size());
}

int FPlayList::SetPosition(int position)
{
	Position = unsigned(position) < Songs.Size() ? position : 0;
	DPrintf(3, "Playlist position set to %d\n", Position);
	return Position;
}

int FPlayList::GetPosition() const
{
	return Position;
}

int FPlayList::Advance()
{
	if (unsigned(++Position) >= Songs.Size())
		Position = 0;
	DPrintf(3, "Playlist advanced to song %d\n", Position);
	return Position;
}

int FPlayList::Backup()
{
	if (--Position < 0)
		Position = int(Songs.Size()) - 1;
	DPrintf(3, "Playlist backed up to song %d\n", Position);
	return Position;
}

const char *FPlayList::GetSong(int position) const
{
	return unsigned(position) < Songs.Size() ? Songs[unsigned(position)].GetChars() : nullptr;
}

void S_DeletePlayList()
{
	delete ActivePlayList;
	ActivePlayList = nullptr;
}

void S_PlayFromPlayList(bool backwards)
{
	if (ActivePlayList == nullptr)
		return;
	const int start = ActivePlayList->GetPosition();
	S_StopMusic(true);
	// A song that cannot play moves the list on; once every song failed the
	// search is back where it began.
	while (!S_ChangeMusic(ActivePlayList->GetSong(ActivePlayList->GetPosition()), 0, false, true))
	{
		const int next = backwards ? ActivePlayList->Backup() : ActivePlayList->Advance();
		if (next == start)
		{
			S_DeletePlayList();
			Printf("Cannot play anything in the playlist.\n");
			return;
		}
	}
}
