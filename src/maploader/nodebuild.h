#pragma once
// The engine's own BSP builder. It serves maps shipped without usable nodes
// (text maps above all) and the small per-subsector trees that keep moving
// polyobjects sorted for the renderer.
//
// All geometry is 16.16 fixed point while building; vertices from the level
// are rounded to nearest on the way in and divided back on the way out.
// Working records refer to each other by 32-bit index, -1 meaning none, so
// the arrays may grow while they are walked.

#include <cstdint>
#include <memory>

#include "core/tarray.h"
#include "maploader/r_defs.h"

struct FPolySeg;

// A subsector's polyobject tree, owned by that subsector and rebuilt in
// place when a polyobject in it moves. Children of the nodes and the segs of
// the subsectors point into these arrays.
struct FMiniBSP
{
	bool bDirty = false;
	TArray<node_t> Nodes;
	TArray<seg_t> Segs;
	TArray<subsector_t> Subsectors;
	TArray<vertex_t> Verts;
};

class FNodeBuilder
{
public:
	// The level as the builder sees it. The caller points the arrays at the
	// level's and runs FindMapBounds before a whole-level build.
	struct FLevel
	{
		vertex_t *Vertices = nullptr;
		int NumVertices = 0;
		side_t *Sides = nullptr;
		int NumSides = 0;
		line_t *Lines = nullptr;
		int NumLines = 0;

		int32_t minx = 0, miny = 0, maxx = 0, maxy = 0; // 16.16

		// Bounds of every line vertex. The vertex grid is addressed without
		// range checks, and 16.16 holds only -32768 <= v < 32768: a vertex
		// beyond it would wrap and the tree would be of another map, so it is
		// refused with a recoverable error.
		void FindMapBounds();
	};

	// A polyobject's start spot or anchor.
	struct FPolyStart
	{
		int polynum;
		int32_t x, y; // 16.16
	};

	// The whole level, built in the constructor.
	FNodeBuilder(FLevel &level, TArray<FPolyStart> &polyspots, TArray<FPolyStart> &anchors, bool makeGLNodes);
	// An empty builder for mini-BSPs; Clear gives it its vertex map.
	explicit FNodeBuilder(FLevel &level);
	~FNodeBuilder();

	FNodeBuilder(const FNodeBuilder &) = delete;
	FNodeBuilder &operator=(const FNodeBuilder &) = delete;

	// Writes the tree into the level: the four arrays are replaced (array
	// new, the caller owns them) and the lines point into the new vertices.
	void Extract(node_t *&nodes, int &nodeCount, seg_t *&segs, int &segCount, subsector_t *&ssecs, int &subCount,
		TArray<vertex_t> &vertexes);
	// The old-to-new vertex numbers (-1 for a vertex no line uses); the
	// caller delete[]s it, and the builder holds none afterwards.
	int *GetOldVertexTable();

	// Mini-BSPs: one builder is reused for every polyobject subsector.
	void Clear();
	void AddSegs(seg_t *segs, int count);
	void AddPolySegs(FPolySeg *segs, int count);
	void BuildMini(bool makeGLNodes);
	void ExtractMini(FMiniBSP *bsp);

	// A full turn is 2^32; the lowest bit is always clear.
	// Deltas between 16.16 points take 33 bits: a line longer than 32767
	// units would wrap in 32.
	static uint32_t PointToAngle(int64_t dx, int64_t dy);
	static int64_t Delta(int32_t a, int32_t b) { return int64_t(a) - b; }

	// The working records, public for the tests that check the builder's
	// state between its steps.
	struct FPrivVert
	{
		int32_t x = 0, y = 0;
		int segsfrom = -1; // first seg starting here, continued through nextatv1
		int segsto = -1;   // first seg ending here, continued through nextatv2

		bool operator==(const FPrivVert &other) const { return x == other.x && y == other.y; }
	};

	struct FPrivSeg
	{
		int v1 = -1, v2 = -1;
		int sidedef = -1, linedef = -1; // -1 on minisegs
		sector_t *frontsector = nullptr;
		sector_t *backsector = nullptr;
		int next = -1;
		int nextatv1 = -1, nextatv2 = -1;
		int loopnum = 0; // polyobject container loop, 0 for none
		int partner = -1;
		int outindex = -1;
		int planenum = -1;
		bool planefront = false;
		int hashnext = -1;
	};

	// A partition line, and the node being built with its children: a node
	// index, or a subsector number with bit 31 set. Boxes stay 16.16 until
	// extraction turns them into the output's floats.
	struct FPrivNode
	{
		int32_t x = 0, y = 0;
		int64_t dx = 0, dy = 0; // narrowed to node_t's 32 bits on extraction
		int32_t bbox[2][4] = {};
		uint32_t intchildren[2] = {};
	};

	struct FSimpleLine
	{
		int32_t x, y;
		int64_t dx, dy;
	};

	// A recorded subsector: a range of the sorted seg list.
	struct FPrivSubsector
	{
		uint32_t first = 0;
		uint32_t numsegs = 0;
	};

	struct FEvent
	{
		FEvent *parent = nullptr, *left = nullptr, *right = nullptr;
		double distance = 0;
		int vertex = -1;
	};

	// The vertices on the current splitter, by distance along it. The tree
	// is unbalanced; emptying it only moves its nodes to the spare list, so a
	// build allocates each node once.
	class FEventTree
	{
	public:
		FEvent Nil;
		FEvent *Root;

		FEventTree();
		~FEventTree();
		FEventTree(const FEventTree &) = delete;
		FEventTree &operator=(const FEventTree &) = delete;

		void DeleteAll();
		FEvent *GetNewNode();
		void Insert(FEvent *event);
		FEvent *Successor(FEvent *event) const;
		FEvent *Predecessor(FEvent *event) const;
		FEvent *FindEvent(double distance) const;
		FEvent *GetMinimum();
		// Nodes allocated over the tree's life, for the tests of recycling.
		unsigned Allocated() const { return NumAllocated; }

	private:
		FEvent *Spare = nullptr;
		unsigned NumAllocated = 0;
	};

	struct FSplitSharer
	{
		double Distance; // of the seg's start vertex
		int Seg;
		bool Forward;    // the end vertex lies further along the splitter
	};

	// Vertex lookups: exact, or within 5 fixed units on each axis; both insert
	// the vertex when nothing matches.
	class IVertexMap
	{
	public:
		virtual ~IVertexMap() = default;
		virtual int SelectVertexExact(FPrivVert &vert) = 0;
		virtual int SelectVertexClose(FPrivVert &vert) = 0;
	};

	// Whole levels: a grid of 256-unit blocks so that lookups stay local.
	class FVertexMap : public IVertexMap
	{
	public:
		static constexpr int BLOCK_SHIFT = 24;
		static constexpr int64_t BLOCK_SIZE = int64_t(1) << BLOCK_SHIFT;

		FVertexMap(FNodeBuilder &builder, int32_t minx, int32_t miny, int32_t maxx, int32_t maxy);
		int SelectVertexExact(FPrivVert &vert) override;
		int SelectVertexClose(FPrivVert &vert) override;
		int InsertVertex(FPrivVert &vert);

		unsigned BlocksAcross() const { return BlocksWide; }
		unsigned BlocksDown() const { return BlocksTall; }
		// The vertex indices kept in the block holding the point.
		const TArray<int> &BlockAt(int32_t x, int32_t y) const { return VertexGrid[GetBlock(x, y)]; }

	private:
		FNodeBuilder &MyBuilder;
		std::unique_ptr<TArray<int>[]> VertexGrid;
		int32_t MinX, MinY;
		int64_t MaxX, MaxY; // min + blocks * 2^24 - 1: may pass the 32-bit range
		unsigned BlocksWide, BlocksTall;

		unsigned GetBlock(int32_t x, int32_t y) const;
	};

	// Mini-BSPs: a handful of vertices, scanned in full.
	class FVertexMapSimple : public IVertexMap
	{
	public:
		explicit FVertexMapSimple(FNodeBuilder &builder) : MyBuilder(builder) {}
		int SelectVertexExact(FPrivVert &vert) override;
		int SelectVertexClose(FPrivVert &vert) override;
		int InsertVertex(FPrivVert &vert);

	private:
		FNodeBuilder &MyBuilder;
	};

	// Read access for the tests.
	const TArray<FPrivVert> &GetVertices() const { return Vertices; }
	const TArray<FPrivSeg> &GetSegs() const { return Segs; }
	const TArray<FSimpleLine> &GetPlanes() const { return Planes; }
	const TArray<FPrivNode> &GetNodes() const { return Nodes; }
	const TArray<FPrivSubsector> &GetSubsectors() const { return Subsectors; }
	const TArray<int> &GetSegList() const { return SegList; }
	const TArray<uint8_t> &GetPlaneChecked() const { return PlaneChecked; }
	IVertexMap *GetVertexMap() const { return VertexMap.get(); }
	const FEventTree &GetEvents() const { return Events; }

	// The partitioning steps, public so that their rules can be checked on
	// hand-made seg sets.
	int CreateNode(int set, unsigned count, int32_t bbox[4]);
	int SelectSplitter(int set, FPrivNode &node, int &splitseg, int step, bool nosplit);
	int Heuristic(FPrivNode &node, int set, bool honorNoSplit);
	int ClassifyLine(const FPrivNode &node, const FPrivVert *v1, const FPrivVert *v2, int sidev[2]) const;
	void SplitSegs(int set, FPrivNode &node, int splitseg, int &outset0, int &outset1, unsigned &count0,
		unsigned &count1);
	int SplitSeg(int segnum, int splitvert, int v1InFront);
	bool CheckSubsector(int set, FPrivNode &node, int &splitseg);
	bool CheckSubsectorOverlappingSegs(int set, FPrivNode &node, int &splitseg);
	bool ShoveSegBehind(int set, FPrivNode &node, int seg, int mate);
	void SetNodeFromSeg(FPrivNode &node, const FPrivSeg *pseg) const;
	double InterceptVector(const FPrivNode &splitter, const FPrivSeg &seg) const;
	int CreateSubsector(int set, int32_t bbox[4]);
	void CreateSubsectorsForReal();
	void GroupSegPlanes();
	void GroupSegPlanesSimple();
	int MarkLoop(int firstseg, int loopnum);
	bool GetPolyExtents(int polynum, int32_t bbox[4]);
	void FindPolyContainers(TArray<FPolyStart> &spots, TArray<FPolyStart> &anchors);
	int CheckLoopStart(int64_t dx, int64_t dy, int vertex1, int vertex2);
	int CheckLoopEnd(int64_t dx, int64_t dy, int vertex);
	double AddIntersection(const FPrivNode &node, int vertex);
	int AddMiniseg(int v1, int v2, int partner, int seg1, int splitseg);
	void AddMinisegs(const FPrivNode &node, int splitseg, int &fset, int &bset);
	void FixSplitSharers(const FPrivNode &node);

	int HackSeg = -1; // the seg ShoveSegBehind forces behind the next split
	int HackMate = -1;

	// The vertex on the line through the point with that direction: below
	// 6.5536 fixed units away, with a far point decided by size alone.
	static bool PointOnLine(double d, double dx, double dy);

	// A seg_t under construction, and the builder seg of its partner.
	struct glseg_t : seg_t
	{
		int Partner = -1;
	};

private:
	// Lets the tests set up seg sets, partners and subsectors by hand.
	friend struct FNodeBuilderTestAccess;

	TArray<FPrivNode> Nodes;
	TArray<FPrivSubsector> Subsectors;
	TArray<int> SubsectorSets;
	TArray<int> SegList;
	TArray<FPrivSeg> Segs;
	TArray<FPrivVert> Vertices;
	TArray<FSimpleLine> Planes;
	TArray<uint8_t> PlaneChecked;
	TArray<int> Touched;
	TArray<int> Colinear;
	TArray<FSplitSharer> SplitSharers;
	FEventTree Events;
	std::unique_ptr<IVertexMap> VertexMap;
	std::unique_ptr<int[]> OldVertexTable;
	bool GLNodes = false;
	FLevel &Level;

	void FindUsedVertices(vertex_t *vertices, int max);
	void MakeSegsFromSides();
	int PushSeg(const FPrivSeg &seg);
	void AddSegToBBox(int32_t bbox[4], const FPrivSeg *seg) const;
	void SortSegs(int *first, unsigned count);
	void BuildTree();
	FPrivVert FixedVertex(double x, double y) const;

	int CloseSubsector(TArray<glseg_t> &segs, int subsector, vertex_t *outVerts);
	int OutputDegenerateSubsector(TArray<glseg_t> &segs, int subsector, bool bForward, double lastdot,
		FPrivSeg *&prev, vertex_t *outVerts);
	int PushGLSeg(TArray<glseg_t> &segs, const FPrivSeg *seg, vertex_t *outVerts);
	void PushConnectingGLSeg(TArray<glseg_t> &segs, vertex_t *v1, vertex_t *v2);
	void ConvertNode(node_t &out, const FPrivNode &in, node_t *nodeBase, subsector_t *subBase) const;

	// Line vertex pointers hold builder vertex numbers between
	// FindUsedVertices and Extract; they are never dereferenced then.
	static vertex_t *IndexAsVertex(int index) { return reinterpret_cast<vertex_t *>(intptr_t(index)); }
	static int VertexAsIndex(const vertex_t *vertex) { return int(reinterpret_cast<intptr_t>(vertex)); }
};

template<> struct IsRelocatable<FNodeBuilder::glseg_t> : std::true_type {};
