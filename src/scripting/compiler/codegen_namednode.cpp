/*
 * Rejects a named argument met outside a call, deleting the node.
 */
#include "scripting/compiler/codegen_namednode.h"

FxExpression *FxNamedNode::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "Named arguments not supported here");
	delete this;
	return nullptr;
}
