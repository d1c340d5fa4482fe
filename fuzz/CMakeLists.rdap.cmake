# The RDAP fuzz targets: the answer-to-lines function and the bootstrap loader.
# Included from fuzz/CMakeLists.txt, which is read when fuzzing is on (clang, libFuzzer).
# A short ctest run feeds each target its seed corpus once, as a regression check.
foreach(target rdap_text_fuzz rdap_bootstrap_fuzz)
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp)
    target_link_libraries(${target} PRIVATE nameprobe_core)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    string(REPLACE "_fuzz" "" corpus ${target})
    add_test(NAME ${target}_seeds
             COMMAND ${target} -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/${corpus})
endforeach()
