#pragma once
// PNG files. For now only the zlib error text that the zlib reader reports.

class FString;

// "OK" for 0 and above, the name of zlib's codes -1 to -6, the number below.
FString M_ZLibError(int zerr);
