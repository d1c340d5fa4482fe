# Data files the program ships are placed in the program's folder only when absent,
# so a user's edited copy survives a rebuild.
function(nameprobe_install_data_file target source)
    get_filename_component(name ${source} NAME)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DSRC=${source} -DDST=${NAMEPROBE_BIN_DIR}/${name}
                -P ${PROJECT_SOURCE_DIR}/cmake/CopyIfAbsent.cmake
        VERBATIM)
endfunction()
