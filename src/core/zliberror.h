#pragma once
// The text of a zlib result code, for the messages of everything that reads
// or writes zlib streams.

class FString;

// "OK" for 0 and above, the name of zlib's codes -1 to -6, the number below.
FString M_ZLibError(int zerr);
