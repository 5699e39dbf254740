// JPEG textures: the probe follows the markers to the frame size; libjpeg
// decodes the lump through a source manager of the engine's own, and its
// errors end the decode by a jump back into the texture, which prints them.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "console/c_console.h"
#include "core/files.h"
#include "resourcefiles/w_wad.h"
#include "textures/bitmap.h"
#include "textures/imagetexture.h"
#include "video/v_video.h"

namespace
{

// The image left where decoding fails.
constexpr uint8_t FAILED_INDEX = 0xBA;

// Every 8 x 8 block of the densest component costs at least one bit of
// Huffman-coded data: no complete image gives more pixels per lump byte.
constexpr uint64_t JPEG_MAX_PIXELS_PER_BYTE = 512;

// What libjpeg may hold for one decode (a progressive true-colour image
// keeps about six bytes of coefficients per pixel): a 4,096 x 4,096 picture
// fits with room; more ends the decode with the library's own error.
constexpr long MAX_DECODER_MEMORY = 256L << 20;

// libjpeg reads the lump through this; when the lump runs out it is given
// end-of-image markers, so that it finishes or reports instead of waiting.
struct FLumpSourceMgr : jpeg_source_mgr
{
	FileReader *Source;
	JOCTET InputBuffer[4096];

	FLumpSourceMgr(FileReader *file, j_decompress_ptr cinfo);

	static void InitSource(j_decompress_ptr) {}
	static boolean FillInputBuffer(j_decompress_ptr cinfo);
	static void SkipInputData(j_decompress_ptr cinfo, long num_bytes);
	static void TermSource(j_decompress_ptr) {}
};

FLumpSourceMgr::FLumpSourceMgr(FileReader *file, j_decompress_ptr cinfo) : jpeg_source_mgr(), Source(file)
{
	cinfo->src = this;
	init_source = InitSource;
	fill_input_buffer = FillInputBuffer;
	skip_input_data = SkipInputData;
	resync_to_restart = jpeg_resync_to_restart;
	term_source = TermSource;
	next_input_byte = nullptr;
	bytes_in_buffer = 0;
}

boolean FLumpSourceMgr::FillInputBuffer(j_decompress_ptr cinfo)
{
	auto *me = static_cast<FLumpSourceMgr *>(cinfo->src);
	long nbytes = me->Source->Read(me->InputBuffer, sizeof(me->InputBuffer));
	if (nbytes <= 0)
	{
		me->InputBuffer[0] = 0xFF;
		me->InputBuffer[1] = JPEG_EOI;
		nbytes = 2;
	}
	me->next_input_byte = me->InputBuffer;
	me->bytes_in_buffer = size_t(nbytes);
	return TRUE;
}

void FLumpSourceMgr::SkipInputData(j_decompress_ptr cinfo, long num_bytes)
{
	auto *me = static_cast<FLumpSourceMgr *>(cinfo->src);
	if (num_bytes <= 0)
		return;
	if (size_t(num_bytes) <= me->bytes_in_buffer)
	{
		me->next_input_byte += num_bytes;
		me->bytes_in_buffer -= size_t(num_bytes);
		return;
	}
	me->Source->Seek(num_bytes - long(me->bytes_in_buffer), SEEK_CUR);
	FillInputBuffer(cinfo);
}

// The library's C frames cannot be unwound by an exception: a fatal error
// jumps back to the decoding function instead.
struct FJPEGErrorMgr
{
	jpeg_error_mgr Manager;
	std::jmp_buf Escape;
};

void JPEG_OutputMessage(j_common_ptr cinfo)
{
	char buffer[JMSG_LENGTH_MAX];
	cinfo->err->format_message(cinfo, buffer);
	Printf("\034IJPEG failure: %s\n", buffer);
}

[[noreturn]] void JPEG_ErrorExit(j_common_ptr cinfo)
{
	cinfo->err->output_message(cinfo);
	std::longjmp(reinterpret_cast<FJPEGErrorMgr *>(cinfo->err)->Escape, 1);
}

// What one decode needs to survive a jump out of the library: everything
// lives in this object, never in registers of the decoding function.
struct FJPEGDecode
{
	jpeg_decompress_struct cinfo;
	FJPEGErrorMgr err;
	FWadLump lump;
	std::unique_ptr<FLumpSourceMgr> source;
	std::vector<uint8_t> buffer;

	explicit FJPEGDecode(int lumpnum) : cinfo(), err(), lump(Wads.OpenLumpNum(lumpnum))
	{
		cinfo.err = jpeg_std_error(&err.Manager);
		err.Manager.error_exit = JPEG_ErrorExit;
		err.Manager.output_message = JPEG_OutputMessage;
		jpeg_create_decompress(&cinfo);
		cinfo.mem->max_memory_to_use = MAX_DECODER_MEMORY;
		source = std::make_unique<FLumpSourceMgr>(&lump, &cinfo);
	}

	~FJPEGDecode() { jpeg_destroy_decompress(&cinfo); }

	// The output colour spaces with their component counts the texture knows.
	bool Accepted() const
	{
		return (cinfo.out_color_space == JCS_RGB && cinfo.num_components == 3) ||
			(cinfo.out_color_space == JCS_CMYK && cinfo.num_components == 4) ||
			(cinfo.out_color_space == JCS_GRAYSCALE && cinfo.num_components == 1);
	}

	// Reads the header and starts; false (after the message) for a colour
	// space the texture does not know. Library errors jump to err.Escape.
	bool Start()
	{
		jpeg_read_header(&cinfo, TRUE);
		if (!Accepted())
		{
			Printf("\034IUnsupported color format\n");
			return false;
		}
		jpeg_start_decompress(&cinfo);
		return true;
	}
};

uint8_t CMYKChannel(int c, int k)
{
	return uint8_t(k - (((256 - c) * k) >> 8));
}

class FJPEGTexture : public FImageTexture
{
public:
	FJPEGTexture(int lumpnum, int width, int height) : FImageTexture(nullptr, lumpnum)
	{
		UseType = TEXUSE_MiscPatch;
		Masked = false;
		Width = uint16_t(width);
		Height = uint16_t(height);
		CalcBitSize();
	}

	FTextureFormat GetFormat() override { return TEXFMT_RGB; }
	bool UseBasePalette() override { return false; }
	int CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf) override;

protected:
	void MakeTexture() override;

private:
	void DecodeInto(FJPEGDecode &d);
};

void FJPEGTexture::DecodeInto(FJPEGDecode &d)
{
	if (!d.Start())
	{
		std::longjmp(d.err.Escape, 1);
	}
	const int components = d.cinfo.output_components;
	d.buffer.resize(size_t(d.cinfo.output_width) * components);
	// Only what lies inside both the probe's size and the decoded one.
	const int width = std::min<int>(Width, int(d.cinfo.output_width));
	while (d.cinfo.output_scanline < d.cinfo.output_height)
	{
		const int y = int(d.cinfo.output_scanline);
		JSAMPROW row = d.buffer.data();
		jpeg_read_scanlines(&d.cinfo, &row, 1);
		if (y >= Height)
			continue;
		for (int x = 0; x < width; x++)
		{
			const uint8_t *in = d.buffer.data() + size_t(x) * components;
			uint8_t index;
			switch (d.cinfo.out_color_space)
			{
			case JCS_RGB:
				index = RGB256k.RGB[in[0] >> 2][in[1] >> 2][in[2] >> 2];
				break;
			case JCS_CMYK:
				index = RGB256k.RGB[CMYKChannel(in[0], in[3]) >> 2][CMYKChannel(in[1], in[3]) >> 2]
					[CMYKChannel(in[2], in[3]) >> 2];
				break;
			default:
				index = FTexture::GrayMap[in[0]];
				break;
			}
			Pixels[y + size_t(x) * Height] = index;
		}
	}
	jpeg_finish_decompress(&d.cinfo);
}

void FJPEGTexture::MakeTexture()
{
	const size_t area = size_t(Width) * Height;
	Pixels = std::make_unique<uint8_t[]>(area);
	memset(Pixels.get(), FAILED_INDEX, area);

	auto decode = std::make_unique<FJPEGDecode>(SourceLump);
	if (setjmp(decode->err.Escape) == 0)
		DecodeInto(*decode);
	else
		Printf("\034I   in texture %s\n", Name.GetChars());
}

int FJPEGTexture::CopyTrueColorPixels(FBitmap *bmp, int x, int y, int rotate, FCopyInfo *inf)
{
	auto decode = std::make_unique<FJPEGDecode>(SourceLump);
	FJPEGDecode &d = *decode;
	if (setjmp(d.err.Escape) != 0)
	{
		Printf("\034I   in JPEG texture %s\n", Name.GetChars());
		return 0;
	}
	if (!d.Start())
		std::longjmp(d.err.Escape, 1);

	const int width = int(d.cinfo.output_width), height = int(d.cinfo.output_height);
	const int components = d.cinfo.output_components;
	const int pitch = width * components;
	d.buffer.resize(size_t(pitch) * height);
	while (d.cinfo.output_scanline < d.cinfo.output_height)
	{
		JSAMPROW row = d.buffer.data() + size_t(d.cinfo.output_scanline) * pitch;
		jpeg_read_scanlines(&d.cinfo, &row, 1);
	}
	switch (d.cinfo.out_color_space)
	{
	case JCS_RGB:
		bmp->CopyPixelDataRGB(x, y, d.buffer.data(), width, height, 3, pitch, rotate, CF_RGB, inf);
		break;
	case JCS_CMYK:
		bmp->CopyPixelDataRGB(x, y, d.buffer.data(), width, height, 4, pitch, rotate, CF_CMYK, inf);
		break;
	default:
	{
		PalEntry palette[256];
		for (int i = 0; i < 256; i++)
			palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
		bmp->CopyPixelData(x, y, d.buffer.data(), width, height, 1, width, rotate, palette, inf);
		break;
	}
	}
	jpeg_finish_decompress(&d.cinfo);
	return 0;
}

bool IsStartOfFrame(int marker)
{
	return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

} // namespace

FTexture *JPEGTexture_TryCreate(FileReader &file, int lumpnum)
{
	const uint64_t lumpsize = uint64_t(file.GetWindowLength());
	uint8_t first[4];
	file.Seek(0, SEEK_SET);
	if (file.Read(first, 4) != 4 || first[0] != 0xFF || first[1] != 0xD8 || first[2] != 0xFF)
		return nullptr;
	int marker = first[3];
	while (!IsStartOfFrame(marker))
	{
		uint8_t length[2], next[2];
		if (file.Read(length, 2) != 2)
			return nullptr;
		file.Seek((length[0] << 8 | length[1]) - 2, SEEK_CUR);
		if (file.Read(next, 2) != 2 || next[0] != 0xFF)
			return nullptr;
		marker = next[1];
	}
	uint8_t frame[3], size[4];
	if (file.Read(frame, 3) != 3 || (frame[0] << 8 | frame[1]) <= 4 || file.Read(size, 4) != 4)
		return nullptr;
	const int height = size[0] << 8 | size[1];
	const int width = size[2] << 8 | size[3];
	// A size the frame header cannot describe, or more pixels than the lump
	// can code.
	if (width < 1 || height < 1 || uint64_t(width) * height > JPEG_MAX_PIXELS_PER_BYTE * lumpsize)
		return nullptr;
	return new FJPEGTexture(lumpnum, width, height);
}
