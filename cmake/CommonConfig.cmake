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

if(NAMEPROBE_SANITIZE)
    # Every finding is fatal, so that a test that trips one fails. Line tables are all
    # a report's stack needs, and build much faster than full debug information.
    target_compile_options(nameprobe_common INTERFACE
        -fsanitize=${NAMEPROBE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -gline-tables-only)
    target_link_options(nameprobe_common INTERFACE -fsanitize=${NAMEPROBE_SANITIZE})
endif()
