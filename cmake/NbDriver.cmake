# Driver libraries: shared modules built from the driver shell (Drivers/common) and the driver's
# own code. Include this file where a driver module is defined.
include_guard(GLOBAL)

# nb_driver(<Name> [SOURCES ...] LIBS ... [EXPORTS name ...] [NO_ERROR_EXPORTS])
#   lib<Name>.so with the shell's exported functions (GetDriverObject, DllRegisterServer,
#   DllUnregisterServer), the error-report functions of the utility library unless
#   NO_ERROR_EXPORTS, and the further C names given under EXPORTS. The driver's code defines
#   nb::ThisDriver(). A version script makes every other symbol local, the static libraries'
#   included, so the main program's copy of the utility code never stands in for the driver's.
function(nb_driver name)
    cmake_parse_arguments(A "NO_ERROR_EXPORTS" "" "SOURCES;LIBS;EXPORTS" ${ARGN})
    set(exports_source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../Drivers/common/module/DriverExports.cpp)
    nb_module(${name} SOURCES ${A_SOURCES} ${exports_source} LIBS drivercommon ${A_LIBS})

    set(global "GetDriverObject;\n    DllRegisterServer;\n    DllUnregisterServer;\n")
    foreach(e IN LISTS A_EXPORTS)
        string(APPEND global "    ${e};\n")
    endforeach()
    if(NOT A_NO_ERROR_EXPORTS)
        string(APPEND global "    extern \"C++\" {\n")
        foreach(f NBSetErrorFileName _NBExSetFileLine NBSetErrorMode NBGetErrorMode NBGetLastErrorMessage
                  NBReportError)
            string(APPEND global "        nb::${f}*;\n")
        endforeach()
        string(APPEND global "    };\n")
    else()
        target_compile_definitions(${name} PRIVATE NB_DRIVER_NO_ERROR_EXPORTS)
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_exports.map)
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${global}  local:\n    *;\n};\n")

    # The version script decides what leaves the module; the archive-wide hiding would also
    # hide the error-report functions the interface exports.
    get_target_property(options ${name} LINK_OPTIONS)
    list(REMOVE_ITEM options -Wl,--exclude-libs,ALL)
    set_property(TARGET ${name} PROPERTY LINK_OPTIONS ${options})
    target_link_options(${name} PRIVATE -Wl,--version-script=${script})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# nb_test_uses_installed_drivers(<target>)
#   The test gets the six driver libraries an installation lays out, built before it, and their
#   files as NB_PESCARY, NB_VOSTREL, NB_LINTRAVE, NB_SAPHET, NB_TOLVANE and NB_QUORBEL.
function(nb_test_uses_installed_drivers target)
    foreach(driver Pescary Vostrel Lintrave Saphet Tolvane Quorbel)
        string(TOUPPER ${driver} upper)
        add_dependencies(${target} ${driver})
        get_target_property(defs ${target} COMPILE_DEFINITIONS)
        if(NOT defs MATCHES "NB_${upper}=")
            target_compile_definitions(${target} PRIVATE NB_${upper}="$<TARGET_FILE:${driver}>")
        endif()
    endforeach()
    target_compile_definitions(${target} PRIVATE NB_INSTALLED_DRIVERS)
endfunction()
