# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files, after CPack's own
# strip: also drops the compiler's .comment section, as Debian's dh_strip does.
file(GLOB_RECURSE executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/belmarro")
foreach(executable IN LISTS executables)
    execute_process(COMMAND "${CPACK_BELMARRO_OBJCOPY}" --remove-section=.comment "${executable}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objcopy could not remove .comment from ${executable}")
    endif()
endforeach()
if(NOT executables)
    message(FATAL_ERROR "no bin/belmarro under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
