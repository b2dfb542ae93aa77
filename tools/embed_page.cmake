# Turns one file of ui/ (an assembled page or a script) into a C++ string
# constant, byte for byte.
# Called with -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<name in namespace ui>
# -DSOURCE=<where it comes from, for the comment>.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
"// Generated from ${SOURCE}; edit that, not this file.
#include <string_view>
namespace ui {
static const char kBytes[] = {${bytes} 0};
extern const std::string_view ${SYMBOL}(kBytes, ${size});
}  // namespace ui
")
