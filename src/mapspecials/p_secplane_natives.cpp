// The "_Secplane" natives: scripts read and move a plane equation.

#include "mapspecials/p_mapnatives.h"

namespace
{

// Every native here gets the plane from this helper and reads its own arguments from cell 1 on.
secplane_t *SecplaneSelf(VMValue *params, TArray<VMValue> &defaults, int numparams)
{
	return MapNativeSelf<secplane_t>(params, defaults, numparams);
}

// Returns whether the plane is sloped, as an int.
int Secplane_isSlope(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	return MapNativeReturnInt(rets, numrets, SecplaneSelf(params, defaults, numparams)->isSlope());
}

// A point within 1/65536 of the plane counts as on it.
int Secplane_PointOnSide(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const secplane_t *self = SecplaneSelf(params, defaults, numparams);
	const DVector3 pos(VMReadFloat(params, defaults, numparams, 1), VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3));
	// The sign of the distance picks the side. A distance of 0.00001, below 1/65536, gives 0;
	// 0.001 gives 1; and -0.5 gives -1.
	const double dist = self->PointToDist(pos);
	const double epsilon = 1. / 65536.;
	return MapNativeReturnInt(rets, numrets, dist < -epsilon ? -1 : dist > epsilon ? 1 : 0);
}

int Secplane_ZatPoint(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const secplane_t *self = SecplaneSelf(params, defaults, numparams);
	const double x = VMReadFloat(params, defaults, numparams, 1);
	const double y = VMReadFloat(params, defaults, numparams, 2);
	return MapNativeReturnFloat(rets, numrets, self->ZatPoint(x, y));
}

int Secplane_ZatPointDist(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const secplane_t *self = SecplaneSelf(params, defaults, numparams);
	const double x = VMReadFloat(params, defaults, numparams, 1);
	const double y = VMReadFloat(params, defaults, numparams, 2);
	const double dist = VMReadFloat(params, defaults, numparams, 3);
	// Solves the plane for z at (x, y) with dist standing in for the stored D: dist plus the
	// normal's x and y terms, times negiC. With normal.X and normal.Y of 0, the result is just
	// dist times negiC.
	return MapNativeReturnFloat(rets, numrets, (dist + self->normal.X * x + self->normal.Y * y) * self->negiC);
}

int Secplane_isEqual(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const secplane_t *self = SecplaneSelf(params, defaults, numparams);
	const auto *other = static_cast<const secplane_t *>(VMReadPointer(params, defaults, numparams, 1));
	// A null other is reported through NullParam before the two planes are compared with ==.
	if (other == nullptr)
		NullParam("other");
	return MapNativeReturnInt(rets, numrets, *self == *other);
}

// Moves the plane by the amount in cell 1 and gives back nothing.
int Secplane_ChangeHeight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	SecplaneSelf(params, defaults, numparams)->ChangeHeight(VMReadFloat(params, defaults, numparams, 1));
	return 0;
}

int Secplane_GetChangedHeight(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	// The plane is reached through a const pointer, so only the resulting value comes back and the
	// plane is left as it is.
	const secplane_t *self = SecplaneSelf(params, defaults, numparams);
	return MapNativeReturnFloat(rets, numrets, self->GetChangedHeight(VMReadFloat(params, defaults, numparams, 1)));
}

// Without a new D (the declaration's default 1e37) the plane's own D is the
// new one.
int Secplane_HeightDiff(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const secplane_t *self = SecplaneSelf(params, defaults, numparams);
	const double oldd = VMReadFloat(params, defaults, numparams, 1);
	const double given = VMReadFloat(params, defaults, numparams, 2);
	// The test is an exact compare with 1e37. Any other value, even a larger one, is used as
	// given.
	const double newd = given == 1e37 ? self->D : given;
	return MapNativeReturnFloat(rets, numrets, self->HeightDiff(oldd, newd));
}

// The same signed distance that PointOnSide measures against its 1/65536 band.
int Secplane_PointToDist(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const secplane_t *self = SecplaneSelf(params, defaults, numparams);
	const double x = VMReadFloat(params, defaults, numparams, 1);
	const double y = VMReadFloat(params, defaults, numparams, 2);
	const double z = VMReadFloat(params, defaults, numparams, 3);
	return MapNativeReturnFloat(rets, numrets, self->PointToDist(x, y, z));
}

// One pointer slot per native, each named in its descriptor below.
VMNativeFunction *Secplane_isSlope_VMPtr;
VMNativeFunction *Secplane_PointOnSide_VMPtr;
VMNativeFunction *Secplane_ZatPoint_VMPtr;
VMNativeFunction *Secplane_ZatPointDist_VMPtr;
VMNativeFunction *Secplane_isEqual_VMPtr;
VMNativeFunction *Secplane_ChangeHeight_VMPtr;
VMNativeFunction *Secplane_GetChangedHeight_VMPtr;
VMNativeFunction *Secplane_HeightDiff_VMPtr;
VMNativeFunction *Secplane_PointToDist_VMPtr;

// Each descriptor binds a method name of the script class "_Secplane" to its native.
const AFuncDesc Secplane_isSlope_Desc = {"_Secplane", "isSlope", Secplane_isSlope, &Secplane_isSlope_VMPtr};
const AFuncDesc Secplane_PointOnSide_Desc = {"_Secplane", "PointOnSide", Secplane_PointOnSide,
    &Secplane_PointOnSide_VMPtr};
const AFuncDesc Secplane_ZatPoint_Desc = {"_Secplane", "ZatPoint", Secplane_ZatPoint, &Secplane_ZatPoint_VMPtr};
const AFuncDesc Secplane_ZatPointDist_Desc = {"_Secplane", "ZatPointDist", Secplane_ZatPointDist,
    &Secplane_ZatPointDist_VMPtr};
const AFuncDesc Secplane_isEqual_Desc = {"_Secplane", "isEqual", Secplane_isEqual, &Secplane_isEqual_VMPtr};
const AFuncDesc Secplane_ChangeHeight_Desc = {"_Secplane", "ChangeHeight", Secplane_ChangeHeight,
    &Secplane_ChangeHeight_VMPtr};
const AFuncDesc Secplane_GetChangedHeight_Desc = {"_Secplane", "GetChangedHeight", Secplane_GetChangedHeight,
    &Secplane_GetChangedHeight_VMPtr};
const AFuncDesc Secplane_HeightDiff_Desc = {"_Secplane", "HeightDiff", Secplane_HeightDiff,
    &Secplane_HeightDiff_VMPtr};
const AFuncDesc Secplane_PointToDist_Desc = {"_Secplane", "PointToDist", Secplane_PointToDist,
    &Secplane_PointToDist_VMPtr};

} // namespace

// Each descriptor is passed to AREG_RECORD once. A new native needs its own pointer, descriptor
// and record here.
AREG_RECORD(Secplane_isSlope_Desc);
AREG_RECORD(Secplane_PointOnSide_Desc);
AREG_RECORD(Secplane_ZatPoint_Desc);
AREG_RECORD(Secplane_ZatPointDist_Desc);
AREG_RECORD(Secplane_isEqual_Desc);
AREG_RECORD(Secplane_ChangeHeight_Desc);
AREG_RECORD(Secplane_GetChangedHeight_Desc);
AREG_RECORD(Secplane_HeightDiff_Desc);
AREG_RECORD(Secplane_PointToDist_Desc);
