# Writes OUT, a C++ source that defines builtinExtract() over the bytes of IN.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
if(n EQUAL 0)
  message(FATAL_ERROR "exedata: ${IN} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; do not edit.
#include \"exedata/extract.h\"

namespace starmantle::exedata {

ByteSpan builtinExtract() {
  static const std::uint8_t kExtract[] = {
${bytes}
  };
  return ByteSpan(kExtract, sizeof kExtract);
}

}  // namespace starmantle::exedata
")
file(RENAME "${OUT}.tmp" "${OUT}")
