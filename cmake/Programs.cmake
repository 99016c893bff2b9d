# moxbrel_program(NAME <name> LIB <logic library> PATHS <paths.cpp> MAIN <main.cpp>)
#
# Every fixed absolute path of a program is defined in its paths.cpp from the
# MOXBREL_PREFIX macro. This builds that file twice:
#   <name>                   bin/<name>, prefix empty: the real program;
#   <name>_sandboxed         sandbox-bin/<name>, prefix ${MOXBREL_SANDBOX_ROOT};
# and leaves <name>_paths_sandbox for unit tests to link beside the logic.
function(moxbrel_program)
    cmake_parse_arguments(P "" "NAME;LIB;PATHS;MAIN" "" ${ARGN})

    add_library(${P_NAME}_paths_real OBJECT ${P_PATHS})
    target_compile_definitions(${P_NAME}_paths_real PRIVATE MOXBREL_PREFIX="")
    target_include_directories(${P_NAME}_paths_real PRIVATE ${PROJECT_SOURCE_DIR})

    add_executable(${P_NAME} ${P_MAIN} $<TARGET_OBJECTS:${P_NAME}_paths_real>)
    target_link_libraries(${P_NAME} PRIVATE ${P_LIB})
    install(TARGETS ${P_NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    if(MOXBREL_SANDBOX)
        add_library(${P_NAME}_paths_sandbox OBJECT ${P_PATHS})
        target_compile_definitions(${P_NAME}_paths_sandbox
            PRIVATE MOXBREL_PREFIX="${MOXBREL_SANDBOX_ROOT}")
        target_include_directories(${P_NAME}_paths_sandbox PRIVATE ${PROJECT_SOURCE_DIR})

        add_executable(${P_NAME}_sandboxed ${P_MAIN} $<TARGET_OBJECTS:${P_NAME}_paths_sandbox>)
        target_link_libraries(${P_NAME}_sandboxed PRIVATE ${P_LIB})
        set_target_properties(${P_NAME}_sandboxed PROPERTIES
            OUTPUT_NAME ${P_NAME}
            RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/sandbox-bin")
    endif()
endfunction()
