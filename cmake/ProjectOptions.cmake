# Warnings, Qt string-safety defines and sanitizers, applied through the
# interface target vb_options that every project target links.
add_library(vb_options INTERFACE)
target_compile_options(vb_options INTERFACE -Wall -Wextra -Wpedantic)
if(VB_WERROR)
    target_compile_options(vb_options INTERFACE -Werror)
endif()
target_compile_definitions(vb_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
if(VB_SANITIZE)
    set(_vb_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(vb_options INTERFACE ${_vb_san})
    target_link_options(vb_options INTERFACE ${_vb_san})
endif()
if(VB_LIBFUZZER)
    # Coverage instrumentation in every library, so libFuzzer sees the paths
    # it reaches inside them; the fuzz programs add -fsanitize=fuzzer.
    target_compile_options(vb_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
