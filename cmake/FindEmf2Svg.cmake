# libemf2svg ships no pkg-config or CMake file: find the header and library
# directly and wrap them in an imported target.
find_path(EMF2SVG_INCLUDE_DIR emf2svg.h REQUIRED)
find_library(EMF2SVG_LIBRARY emf2svg REQUIRED)
add_library(Emf2Svg::Emf2Svg UNKNOWN IMPORTED)
set_target_properties(Emf2Svg::Emf2Svg PROPERTIES
    IMPORTED_LOCATION "${EMF2SVG_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${EMF2SVG_INCLUDE_DIR}")
