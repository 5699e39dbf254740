// A named argument outside a direct call is an error.

#include "scripting/compiler/codegen_namednode.h"
#include "codegen_testing.h"

namespace
{

class NamedNodeTest : public CodegenTest
{
};

TEST_F(NamedNodeTest, AloneItIsAnError)
{
	auto *leaf = new FxRegisterLeaf(TypeSInt32, 0);
	// Counts leaf destructions beforehand; a failed Resolve must delete the node together with its
	// value, raising the count by exactly one.
	const int destroyed = FxRegisterLeaf::Destroyed;
	auto *node = new FxNamedNode(FName("count"), leaf, Here);
	EXPECT_EQ(node->Kind, 74);
	EXPECT_EQ(node->name, FName("count"));
	EXPECT_EQ(node->value, leaf);
	// A context with no function around it, so the named node stands alone rather than inside a
	// call.
	FCompileContext ctx(nullptr, RUNTIME_CLASS(DTestNode), false);
	FxExpression *out = nullptr;
	const std::string printed = Printed([&] { out = node->Resolve(ctx); });
	EXPECT_EQ(out, nullptr);
	EXPECT_NE(printed.find("Named arguments not supported here"), std::string::npos) << printed;
	// The lone named argument counts as exactly one error.
	EXPECT_EQ(FScriptPosition::ErrorCounter, 1);
	EXPECT_EQ(FxRegisterLeaf::Destroyed, destroyed + 1); // the value went with it
}

} // namespace
