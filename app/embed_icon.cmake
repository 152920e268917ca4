# Writes the package's icon into a C++ source as the window's embedded icon. The build uses the
# file it wrote, app/window_icon_data.cpp, as it is shipped, so building needs no image tools;
# after a change of the icon, write it anew from the repository's root:
#   cmake -DCONVERT=/usr/bin/convert -DSOURCE=packaging/sluicemon-48.png \
#     -DOUTPUT=app/window_icon_data.cpp -DSIZES=16,32,48 -P app/embed_icon.cmake
# and the test window_icon_data_matches_png checks that the shipped file is what this writes.
# For each size ImageMagick's convert scales the icon and prints raw 8-bit RGBA, whose bytes
# become 0xAARRGGBB pixels.
string(REPLACE "," ";" sizes "${SIZES}")
get_filename_component(source_name "${SOURCE}" NAME)
set(arrays "")
set(table "")
foreach(size IN LISTS sizes)
  set(raw "${OUTPUT}.${size}.rgba")
  execute_process(
    COMMAND "${CONVERT}" "${SOURCE}" -resize "${size}x${size}!" -depth 8 "rgba:${raw}"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "convert could not scale ${SOURCE} to ${size} pixels: ${errors}")
  endif()
  file(READ "${raw}" hex HEX)
  file(REMOVE "${raw}")
  string(LENGTH "${hex}" digits)
  math(EXPR expected "${size} * ${size} * 8")
  if(NOT digits EQUAL expected)
    message(FATAL_ERROR "convert gave ${digits} hex digits for the ${size}-pixel icon, not ${expected}")
  endif()
  # R G B A -> 0xAARRGGBB, eight pixels a line.
  string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\1\\2\\3u, " pixels "${hex}")
  string(REPEAT "0x[0-9a-f]+u, " 8 eight)
  string(REGEX REPLACE "(${eight})" "\\1\n    " pixels "${pixels}")
  string(REPLACE ", \n" ",\n" pixels "${pixels}")
  string(APPEND arrays "constexpr uint32_t kIcon${size}[] = {\n    ${pixels}\n};\n")
  string(APPEND table "    {${size}, ${size}, kIcon${size}},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Written by app/embed_icon.cmake from packaging/${source_name}; not edited by hand.
// clang-format off
#include \"app/window_icon.h\"

namespace {

${arrays}
constexpr IconImage kIcons[] = {
${table}};

} // namespace

std::span<const IconImage> window_icons() {
    return kIcons;
}
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
