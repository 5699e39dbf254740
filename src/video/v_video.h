#pragma once
// The canvas and the frame buffer. Until the video system is up, `screen` is
// null and everything that needs a display (colour names, palette indices,
// notify lines, centre messages) waits for it.
//
// While RecordDrawCalls is set (tests set it to read back what was drawn),
// a canvas also records every drawing call with its tags in DrawCalls, in
// order. The frame display empties the record of `screen` at the start of
// every frame. The program leaves it clear: it only draws.

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"
#include "platform/m_png.h"
#include "core/palentry.h"
#include "video/r_renderstyle.h"

class FFont;
struct FDynamicColormap;
class FNativePalette;
struct FRemapTable;
class FTexture;
struct VMValue;

// Tags of the drawing calls: DTA_Base + n, the list ended by TAG_DONE.
constexpr uint32_t TAG_DONE = 0;
enum EDrawTag : uint32_t
{
	DTA_Base = (1u << 30) + 5000,
	DTA_DestWidth,          // int; refused for text
	DTA_DestHeight,         // int; refused for text
	DTA_Alpha,              // double, at most 1
	DTA_FillColor,          // int RGB: draws the shape in this colour
	DTA_Translation,        // int: a translation number
	DTA_AlphaChannel,       // int: with a fill colour, the texture is an alpha mask
	DTA_Clean,              // bool: a 320x200 screen centred at the clean scale
	DTA_320x200,            // bool: a 320x200 virtual screen
	DTA_320x200Bottom,      // bool: the same, at the bottom of tall screens
	DTA_CleanNoMove,        // bool: clean scale, position unscaled
	DTA_CleanNoMove_1,      // bool: the same with the other clean scale
	DTA_FlipX,              // int: mirrored
	DTA_InertA,             // int: stored only
	DTA_InertB,             // takes no argument
	DTA_ClearInertA,        // bool
	DTA_VirtualWidth,       // int
	DTA_VirtualHeight,      // int
	DTA_OffsetTop,          // int; refused for text
	DTA_OffsetLeft,         // int; refused for text
	DTA_CenterOffset,       // bool; refused for text
	DTA_CenterBottomOffset, // bool; refused for text
	DTA_WindowLeft,         // int; refused for text
	DTA_WindowRight,        // int; refused for text
	DTA_ClipTop,            // int
	DTA_ClipBottom,         // int
	DTA_ClipLeft,           // int
	DTA_ClipRight,          // int
	DTA_Masked,             // int: only the opaque runs; default 1
	DTA_HUDRules,           // int: 1 centres horizontally
	DTA_HUDRulesCentered,   // a placement only; as a tag, unknown
	DTA_KeepRatio,          // int: the virtual screen ignores the aspect
	DTA_RenderStyle,        // int: the four bytes of an FRenderStyle
	DTA_ColorOverlay,       // int ARGB: laid over by its alpha byte
	DTA_InertC,             // int: stored only
	DTA_InertD,             // int: stored only; refused in script lists
	DTA_InertE,             // int: stored only; refused in script lists
	DTA_Fullscreen,         // bool: the texture is the virtual screen
	DTA_DestWidthF,         // double forms of the tags above
	DTA_DestHeightF,
	DTA_OffsetTopF,
	DTA_OffsetLeftF,
	DTA_VirtualWidthF,
	DTA_VirtualHeightF,
	DTA_WindowLeftF,
	DTA_WindowRightF,
	DTA_TextLen,            // int: most characters drawn
	DTA_CellX,              // int: fixed character cell
	DTA_CellY,
};

// The options of one draw, filled from a tag list.
struct DrawParms
{
	double PosX = 0, PosY = 0;
	double TexWidth = 0, TexHeight = 0;
	double DestWidth = INT_MAX, DestHeight = INT_MAX;
	double VirtWidth = 0, VirtHeight = 0;
	double WindowLeft = 0, WindowRight = INT_MAX;
	uint32_t CleanMode = DTA_Base;
	int ClipBottom = 0, ClipTop = 0, ClipLeft = 0, ClipRight = 0;
	double OffsetTop = INT_MAX, OffsetLeft = INT_MAX;
	float Alpha = 1.f;
	int32_t FillColor = -1;
	FRemapTable *Remap = nullptr;
	uint32_t ColorOverlay = 0;
	int AlphaChannel = 0;
	int FlipX = 0;
	int InertA = 0;
	int KeepRatio = 0;
	int Masked = 1;
	int InertC = 0;
	FRenderStyle Style = {0xFF, 0, 0, 0};
	int InertD = 0, InertE = 0;
	int CleanScaleX = 1, CleanScaleY = 1;
	int CellX = 0, CellY = 0;
	int MaxStrLen = INT_MAX;
	bool ForText = false;
	bool VirtBottom = false;
};

// A script's tag list: the cells of the call's variable arguments.
struct VMVa_List
{
	VMValue *args;
	int curindex;
	int numargs;
};

// The next cell, which must be an int; 0 when the list has ended.
int ListGetInt(VMVa_List &tags);
// The next tag of a script list, read as ListGetInt reads.
uint32_t ListGetTag(VMVa_List &tags);

// One tag and its value. Every value a tag takes (ints, 32-bit colours,
// bools, opacities) is exact in a double.
struct FDrawTag
{
	FDrawTag(EDrawTag tag, int value) : Tag(tag), Value(value) {}
	FDrawTag(EDrawTag tag, uint32_t value) : Tag(tag), Value(value) {}
	FDrawTag(EDrawTag tag, bool value) : Tag(tag), Value(value ? 1 : 0) {}
	FDrawTag(EDrawTag tag, double value) : Tag(tag), Value(value) {}

	EDrawTag Tag;
	double Value;
};

// A C++ tag list being read: each FDrawTag is a tag and its argument, except
// that DTA_InertB takes none and its pair's value is never read.
struct FDrawTagList
{
	const FDrawTag *Cur;
	const FDrawTag *End;
	bool Pending = false; // the current pair's tag was read, its argument not
};

// The next tag; TAG_DONE at the end.
uint32_t ListGetTag(FDrawTagList &tags);

enum EDrawCallKind
{
	DRAWCALL_Text,
	DRAWCALL_Char,
	DRAWCALL_Texture,
	DRAWCALL_Clear,
	DRAWCALL_Dim,
	DRAWCALL_FlatFill,
};

// A recorded drawing call; the fields its kind does not use stay zero.
struct FDrawCall
{
	EDrawCallKind Kind = DRAWCALL_Text;
	FFont *Font = nullptr;
	FTexture *Texture = nullptr;
	int Color = 0;          // colour range of text; palette index of Clear
	double X = 0, Y = 0;
	FString Text;
	int Character = 0;
	// Clear and FlatFill: left, top, right, bottom. Dim: x, y, width,
	// height.
	int Rect[4] = {0, 0, 0, 0};
	uint32_t RGB = 0;       // Clear: the true colour
	PalEntry DimColor = {0, 0, 0, 0};
	float DimAmount = 0;
	TArray<FDrawTag> Tags;

	bool HasTag(EDrawTag tag) const;
	// The value of the tag, or def when the call does not carry it.
	double TagValue(EDrawTag tag, double def = 0) const;
};

template<> struct IsRelocatable<FDrawCall> : std::true_type {};

// An 8-bit paletted surface. Its pixels are reachable only between Lock and
// Unlock, which count nesting and are no thread locks. Every canvas is in
// the list that starts at CanvasChain while it exists.
class DCanvas : public DObject
{
	DECLARE_CLASS(DCanvas, DObject)
public:
	DCanvas(int width = 0, int height = 0);
	~DCanvas() override;

	virtual bool IsValid();
	// Returns whether the surface moved; Buffer is set while locked.
	virtual bool Lock(bool buffered = true) = 0;
	virtual void Unlock() = 0;
	virtual bool IsLocked() { return Buffer != nullptr; }
	virtual void GetScreenshotBuffer(const uint8_t *&buffer, int &pitch, ESSType &color_type);
	virtual void ReleaseScreenshotBuffer();

	uint8_t *GetBuffer() const { return Buffer; }
	int GetWidth() const { return Width; }
	int GetHeight() const { return Height; }
	int GetPitch() const { return Pitch; }

	// A rectangle of a vwidth x vheight screen in this canvas's pixels;
	// with handleaspect a wide canvas shows the virtual screen in its
	// middle, and vbottom keeps it at the bottom of a tall one.
	void VirtualToRealCoords(double &x, double &y, double &w, double &h, double vwidth, double vheight,
	    bool vbottom = false, bool handleaspect = true) const;
	void VirtualToRealCoordsInt(int &x, int &y, int &w, int &h, int vwidth, int vheight, bool vbottom = false,
	    bool handleaspect = true) const;
	// The same on 16.16 fixed-point values, rounded to nearest.
	void VirtualToRealCoordsFixed(int32_t &x, int32_t &y, int32_t &w, int32_t &h, int32_t vwidth, int32_t vheight,
	    bool vbottom = false, bool handleaspect = true) const;

	// The gamma table: entry i is 255 * (i / 255) ^ (1 / gamma).
	static void CalcGamma(float gamma, uint8_t gammalookup[256]);

	// Fills a rectangle with a palette index, or with the colour matched
	// when palcolor is negative (dimmed when the colour is translucent).
	virtual void Clear(int left, int top, int right, int bottom, int palcolor, uint32_t color);
	// Tiles a rectangle with a flat, aligned to the screen or, with
	// local_origin, to the rectangle.
	virtual void FlatFill(int left, int top, int right, int bottom, FTexture *src, bool local_origin = false);
	// Fills the bars outside the 4:3 area with the texture, or black.
	void FillBorder(FTexture *img);
	// Blends a rectangle towards a colour by amount (0 to 1).
	virtual void Dim(PalEntry color, float amount, int x0, int y0, int w, int h);
	// The whole canvas, as menus and the console dim it: "dimcolor" and
	// "dimamount" or the game's own, mixed with color by its alpha.
	virtual void Dim(PalEntry color);
	// Fills a polygon of screen-pixel points with a texture as a flat
	// pattern, lit by a colormap row; rows from bottomclip down stay
	// untouched (below 1: the canvas height). flatcolor has no effect on an
	// 8-bit canvas.
	virtual void FillSimplePoly(FTexture *tex, TVector2<float> *points, int npoints, double originx, double originy,
	    double scalex, double scaley, DAngle rotation, FDynamicColormap *colormap, PalEntry flatcolor, int lightlevel,
	    int bottomclip);
	// An anti-aliased line and a single pixel; the caller keeps them inside.
	virtual void DrawLine(int x0, int y0, int x1, int y1, int palcolor, uint32_t realcolor);
	virtual void DrawPixel(int x, int y, int palcolor, uint32_t realcolor);
	// Copies a block of w x h bytes (pitch w) in, clipped, and out, which
	// must lie inside the canvas.
	virtual void DrawBlock(int x, int y, int w, int h, const uint8_t *src) const;
	virtual void GetBlock(int x, int y, int w, int h, uint8_t *dest) const;
	// Clips a block to the canvas in place; true when nothing is left.
	bool ClipBox(int &x, int &y, int &w, int &h, const uint8_t *&src, int srcpitch) const;
	// Text in a colour range, honouring colour escapes; nothing for a null
	// font or string, or a tag list that text refuses.
	void DrawText(FFont *font, int normalcolor, double x, double y, const char *string,
	    std::initializer_list<FDrawTag> tags = {});
	void DrawText(FFont *font, int normalcolor, double x, double y, const char *string, VMVa_List &tags);
	// One glyph, drawn in the range's table whatever translation the tags ask.
	void DrawChar(FFont *font, int normalcolor, double x, double y, int character,
	    std::initializer_list<FDrawTag> tags = {});
	void DrawChar(FFont *font, int normalcolor, double x, double y, int character, VMVa_List &tags);
	// The loop of DrawText over parsed tags.
	void DrawTextCommon(FFont *font, int normalcolor, double x, double y, const char *string, DrawParms &parms);
	void DrawTexture(FTexture *img, double x, double y, std::initializer_list<FDrawTag> tags = {});
	void DrawTexture(FTexture *img, double x, double y, VMVa_List &tags);
	// Fills parms from the tag list that starts with tag; false when
	// nothing is to be drawn. For both list forms.
	template<class T>
	bool ParseDrawTextureTags(FTexture *img, double x, double y, uint32_t tag, T &tags, DrawParms *parms,
	    bool fortext) const;
	// The position and size of one texture in this canvas's pixels.
	void SetTextureParms(DrawParms *parms, FTexture *img, double x, double y) const;
	virtual void DrawTextureParms(FTexture *img, DrawParms &parms);

	// Every call since the last ClearDrawCalls, oldest first, while
	// RecordDrawCalls is set.
	TArray<FDrawCall> DrawCalls;
	static bool RecordDrawCalls;
	void ClearDrawCalls() { DrawCalls.Clear(); }

	static DCanvas *CanvasChain;
	DCanvas *GetNext() const { return Next; }

protected:
	uint8_t *Buffer = nullptr;
	int Width = 0;
	int Height = 0;
	int Pitch = 0;
	int LockCount = 0;

private:
	// The new record to fill in, or null when calls are not recorded.
	FDrawCall *Record(EDrawCallKind kind, std::initializer_list<FDrawTag> tags);
	// The pictures a primitive is made of are not recorded as calls.
	void DrawTextureUnrecorded(FTexture *img, double x, double y, std::initializer_list<FDrawTag> tags);
	DCanvas *Next = nullptr;
};

// A canvas that owns its zero-filled pixel memory.
class DSimpleCanvas : public DCanvas
{
	DECLARE_CLASS(DSimpleCanvas, DCanvas)
public:
	DSimpleCanvas(int width = 0, int height = 0);
	~DSimpleCanvas() override;

	bool IsValid() override;
	// Never moves: false.
	bool Lock(bool buffered = true) override;
	void Unlock() override;
	// Frees the memory and sizes the canvas anew.
	void Resize(int width, int height);

protected:
	uint8_t *MemBuffer = nullptr;

private:
	void MakeBuffer(int width, int height);
};

class FNativeTexture;
class FTexture;

// The display: a canvas that a platform layer presents. A collected object
// and a root of the collector while it is `screen`.
class DFrameBuffer : public DSimpleCanvas
{
	DECLARE_CLASS(DFrameBuffer, DSimpleCanvas)
public:
	DFrameBuffer(int width = 0, int height = 0);

	// Every display locks its own way.
	bool Lock(bool buffered = true) override = 0;
	// Presents the canvas.
	virtual void Update() = 0;
	// The 256 colours to fill before UpdatePalette.
	virtual PalEntry *GetPalette() = 0;
	virtual void GetFlashedPalette(PalEntry palette[256]) = 0;
	virtual void UpdatePalette() = 0;
	virtual bool SetGamma(float gamma) = 0;
	// The screen flash: a colour and its strength 0 to 256.
	virtual bool SetFlash(PalEntry rgb, int amount) = 0;
	virtual void GetFlash(PalEntry &rgb, int &amount) = 0;
	// Pages of the swap chain: every page needs a border repainted once.
	virtual int GetPageCount() = 0;
	virtual bool IsFullscreen() = 0;
	virtual void SetVSync(bool vsync);
	virtual void NewRefreshRate();
	virtual void SetBlendingRect(int x1, int y1, int x2, int y2);
	// Starts the frame's 2D drawing; true only when the display draws 2D
	// itself.
	virtual bool Begin2D(bool copy3d);
	virtual void DrawBlendingRect();
	virtual FNativeTexture *CreateTexture(FTexture *gametex, bool wrapping);
	// The display's own copy of a translation; none here.
	virtual FNativePalette *CreatePalette(FRemapTable *remap);
	virtual void GameRestart();
	virtual bool WipeStartScreen(int type);
	virtual void WipeEndScreen();
	virtual bool WipeDo(int ticks);
	virtual void WipeCleanup();
	virtual void ScaleCoordsFromWindow(int16_t &x, int16_t &y);

	// The frame-rate display, tic dots and palette test.
	void DrawRateStuff();
	// Copies rows from src into dest, stepping this canvas's pitch.
	void CopyFromBuff(const uint8_t *src, int srcPitch, int width, int height, uint8_t *dest);

	// Always false: 2D goes through the canvas.
	bool Hardware2D = false;
	// The mode size the video-mode menus show and store.
	int ModeWidth = 0;
	int ModeHeight = 0;

protected:
	int FpsLastMs = 0;
	int FpsLastSecond = 0;
	int FpsFrameCount = 0;
	int FpsLastCount = 0;
	int TicBarLastTic = 0;
};

// The screen of start-up: the requested size but no pixels, so nothing can
// draw on it. It keeps the gamma for the real display.
class DDummyFrameBuffer : public DFrameBuffer
{
	DECLARE_CLASS(DDummyFrameBuffer, DFrameBuffer)
public:
	DDummyFrameBuffer(int width = 0, int height = 0);

	bool Lock(bool buffered = true) override;
	void Update() override;
	PalEntry *GetPalette() override;
	void GetFlashedPalette(PalEntry palette[256]) override;
	void UpdatePalette() override;
	bool SetGamma(float gamma) override;
	bool SetFlash(PalEntry rgb, int amount) override;
	void GetFlash(PalEntry &rgb, int &amount) override;
	int GetPageCount() override;
	bool IsFullscreen() override;

	float StoredGamma = 1.f;
};

// The provider of display modes and frame buffers.
class IVideo
{
public:
	virtual ~IVideo() = default;
	virtual int GetDisplayType() = 0;
	virtual void SetWindowedScale(float scale) = 0;
	virtual DFrameBuffer *CreateFrameBuffer(int width, int height, bool fullscreen, DFrameBuffer *old) = 0;
	virtual void StartModeIterator(int bits, bool fullscreen) = 0;
	virtual bool NextMode(int *width, int *height, bool *letterbox) = 0;
	// Falls back to the current mode when the requested one is unusable.
	virtual bool SetResolution(int width, int height, int bits);
	virtual void DumpAdapters();
};

extern IVideo *Video;

extern DFrameBuffer *screen;

// The size and depth of the display.
extern int DisplayWidth;
extern int DisplayHeight;
extern int DisplayBits;
// A mode change the frame display applies before its next frame.
extern bool setmodeneeded;
extern int NewWidth, NewHeight, NewBits;

// The blending tables, built from the game palette by V_Init. The nearest
// palette index of every 15-bit colour, read as [r][g][b] or as one table
// indexed r << 10 | g << 5 | b.
union ColorTable32k
{
	uint8_t RGB[32][32][32];
	uint8_t All[32768];
};
extern ColorTable32k RGB32k;
// The same for 18-bit colours: r << 12 | g << 6 | b.
union ColorTable256k
{
	uint8_t RGB[64][64][64];
	uint8_t All[262144];
};
extern ColorTable256k RGB256k;
// For level a (0 to 64) and palette index c: the colour times a / 16 in
// three 10-bit fields, red << 20 | blue << 10 | green. Two entries add
// without carries; OR 0x01F07C1F, fold with v & (v >> 15) and look up in
// RGB32k.All.
extern uint32_t Col2RGB8[65][256];
extern uint32_t Col2RGB8_Inverse[65][256];
extern uint32_t *Col2RGB8_LessPrecision[65];

// Loads the palette and builds the tables; on the first start also makes
// the start-up screen.
void V_Init(bool restart);
// The blending tables of V_Init, from the colours ColorMatcher matches to.
void V_BuildTransTables(const PalEntry *palette);
// Makes the real display.
void V_Init2();
// Destroys and frees a frame buffer at once; `screen` is cleared when it
// was that one.
void V_DeleteFrameBuffer(DFrameBuffer *buffer);
void V_Shutdown();
bool V_DoModeSetup(int width, int height, int bits);
void V_OutputResized(int width, int height);
// The factors of the clean scaling: the largest whole multiples of 320x200
// that fit the display, at least 1.
extern int CleanXfac;
extern int CleanYfac;

// Pages whose top border must still be repainted (under the notify lines
// and the chat line).
extern int BorderTopRefresh;
// Requests a repaint of the border around a reduced 3D view on every page
// of the display.
void V_SetBorderNeedRefresh();
// The frames on which the whole border is still to be repainted.
extern int BorderNeedRefresh;
// Nothing: the whole screen is presented every frame.
void V_MarkRect(int x, int y, int width, int height);

// Scale of the interface: 0 for the clean scaling, else the factor.
// Defined with the screen scaling.
EXTERN_CVAR(Int, uiscale)
