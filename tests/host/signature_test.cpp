// Signatures: parsing with each face's type names, and the host's checks of the
// arguments before a function runs (through tp.Echo, which copies its arguments).
#include "host_test_support.h"
#include "signature.h"

namespace hosttest {
namespace {

using namespace vs3;
using ehost::ApiVersion;

TEST(SignatureParse, AcceptsWellFormedSignatures) {
    struct Case {
        const char* text;
        ApiVersion api;
        size_t args;
    };
    // The third V3 list has its flags in the order empty, opt and no closing semicolon; both are
    // allowed. The last case uses the V4 names for clips and frames.
    for (Case c :
         {Case{"", ApiVersion::V3, 0}, Case{"clip:clip;", ApiVersion::V3, 1},
          Case{"clip:clip;threshold:float:opt;method:int:opt;nsteps:int:opt;percent:float:opt;planes:int[]:opt;",
               ApiVersion::V3, 6},
          Case{"a:data[]:empty:opt;b:frame;c:func", ApiVersion::V3, 3},
          Case{"clip:vnode;a:anode:opt;f:vframe[];g:aframe;fn:func;", ApiVersion::V4, 5}}) {
        std::string error;
        auto signature = ehost::parseSignature(c.text, c.api, &error);
        // This has to be an ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(signature) << c.text << ": " << error;
        EXPECT_EQ(signature->args.size(), c.args) << c.text;
    }
    std::string error;
    // Here the flags come in the other order, opt before empty, and all three marks must still be
    // recorded.
    auto planes = ehost::parseSignature("planes:int[]:opt:empty;", ApiVersion::V3, &error);
    ASSERT_TRUE(planes);
    EXPECT_TRUE(planes->args[0].array && planes->args[0].optional && planes->args[0].empty);
}

TEST(SignatureParse, RefusesMalformedSignatures) {
    struct Case {
        const char* text;
        ApiVersion api;
        const char* why;
    };
    // The type names depend on the API version: vnode is refused under V3 and clip under V4. An
    // empty argument between two others is an error, although a closing semicolon is not. In
    // int[][] one pair of brackets is taken off as the array mark, which leaves int[] as the
    // unknown type.
    for (Case c : {Case{"clip:clap;", ApiVersion::V3, "unknown type 'clap'"},
                   Case{"clip:vnode;", ApiVersion::V3, "unknown type 'vnode'"},
                   Case{"clip:clip;", ApiVersion::V4, "unknown type 'clip'"}, Case{"clip;", ApiVersion::V3, "no type"},
                   Case{"1clip:clip;", ApiVersion::V3, "'1clip' is not a valid argument name"},
                   Case{"a:int;a:float;", ApiVersion::V3, "argument 'a' appears twice"},
                   Case{"a:int:optional;", ApiVersion::V3, "unknown flag 'optional'"},
                   Case{"a:int:opt:opt;", ApiVersion::V3, "flag 'opt' given twice"},
                   Case{"a:int;;b:int;", ApiVersion::V3, "empty argument"},
                   Case{"a:int[][];", ApiVersion::V3, "unknown type 'int[]'"}}) {
        std::string error;
        EXPECT_FALSE(ehost::parseSignature(c.text, c.api, &error)) << c.text;
        // Only a fragment is compared, so the wording around it can change without breaking the
        // test.
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
    }
}

class ArgumentCheck : public HostTest {
protected:
    VSPlugin* tp = nullptr;
    void SetUp() override {
        HostTest::SetUp();
        tp = load(TP_PLUGIN, "tp");
    }
};

TEST_F(ArgumentCheck, RefusesArgumentsThatDoNotFit) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // API and the map as parameters.
        void (*fill)(const VSAPI*, VSMap*);
        const char* error;
    };
    const Case cases[] = {
        {"required key missing", [](const VSAPI*, VSMap*) {}, "tp.Echo: argument 'req' is required"},
        {"wrong type", [](const VSAPI* a, VSMap* m) { a->propSetFloat(m, "req", 1.5, paReplace); },
         "tp.Echo: argument 'req' must be int, not float"},
        {"unknown key",
         [](const VSAPI* a, VSMap* m) {
             // The required key is filled in here and in the cases below, so that the only thing
             // wrong is the one under test.
             a->propSetInt(m, "req", 1, paReplace);
             a->propSetInt(m, "bogus", 1, paReplace);
         },
         "tp.Echo: no argument named 'bogus'"},
        {"several values for a single one",
         [](const VSAPI* a, VSMap* m) {
             a->propSetInt(m, "req", 1, paReplace);
             // Appending to the existing key gives it two values, while req is declared as a
             // single int.
             a->propSetInt(m, "req", 2, paAppend);
         },
         "tp.Echo: argument 'req' takes one value, but 2 were given"},
        {"no values without :empty",
         [](const VSAPI* a, VSMap* m) {
             a->propSetInt(m, "req", 1, paReplace);
             // paTouch creates the key without storing the 0, so ints exists with no elements. Its
             // signature entry lacks the empty flag.
             a->propSetInt(m, "ints", 0, paTouch);
         },
         "tp.Echo: argument 'ints' has no values"},
        {"a clip that is not one",
         [](const VSAPI* a, VSMap* m) {
             a->propSetInt(m, "req", 1, paReplace);
             a->propSetInt(m, "c", 1, paReplace);
         },
         "tp.Echo: argument 'c' must be clip, not int"},
    };
    for (const Case& c : cases) {
        VSMap* args = api->createMap();
        c.fill(api, args);
        EXPECT_EQ(invokeError(tp, "Echo", args), c.error) << c.what;
    }
}

TEST_F(ArgumentCheck, PassesArgumentsThatFit) {
    VSMap* args = api->createMap();
    api->propSetInt(args, "req", 7, paReplace);  // optional ones absent
    const int64_t many[] = {1, 2, 3};
    api->propSetIntArray(args, "ints", many, 3);  // an array with several values
    // As with ints in the refused case the key has no values, but e is declared with the empty
    // flag and must pass.
    api->propSetInt(args, "e", 0, paTouch);       // :empty with none
    VSNodeRef* clip = source(format(cmGray, stInteger, 8), 8, 8, 1);
    const VSFrameRef* f = frame(clip, 0);
    api->propSetNode(args, "c", clip, paReplace);
    api->propSetFrame(args, "v", f, paReplace);
    // The map took its own references to the clip and the frame, so these can go before the call.
    api->freeNode(clip);
    api->freeFrame(f);
    VSMap* out = api->invoke(tp, "Echo", args);
    // The output map holds its own copies and references, so the checks below do not depend on
    // args.
    api->freeMap(args);
    ASSERT_EQ(api->getError(out), nullptr) << api->getError(out);
    int err;
    EXPECT_EQ(api->propGetInt(out, "req", 0, &err), 7);
    EXPECT_EQ(api->propNumElements(out, "ints"), 3);
    // A count of 0 means that the key is there but empty; a missing key would give -1.
    EXPECT_EQ(api->propNumElements(out, "e"), 0);
    // Echo appends by the type it finds, so the node and the frame must come back as such.
    EXPECT_EQ(api->propGetType(out, "c"), ptNode);
    EXPECT_EQ(api->propGetType(out, "v"), ptFrame);
    api->freeMap(out);
}

TEST_F(ArgumentCheck, UnknownFunctionIsAnError) {
    // The lookup by name fails first, so the empty map is never checked against a signature.
    EXPECT_EQ(invokeError(tp, "Nope", api->createMap()), "no function named 'Nope' in plugin 'tp'");
}

}  // namespace
}  // namespace hosttest
