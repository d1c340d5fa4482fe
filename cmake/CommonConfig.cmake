# Settings every target of ours shares.
add_library(nameprobe_common INTERFACE)
target_compile_features(nameprobe_common INTERFACE cxx_std_20)
target_compile_definitions(nameprobe_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    PCRE2_CODE_UNIT_WIDTH=8)
target_compile_options(nameprobe_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
target_include_directories(nameprobe_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
