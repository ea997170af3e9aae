# nb_add_gtest(<name> SOURCES ... LIBS ... [LOCALE_DE] [GUI] [THREADS] [SHARDS n] [ENV k=v ...])
# GUI: a QApplication instead of a QCoreApplication (widget tests, offscreen).
# One test executable per library; LOCALE_DE runs it a second time under de_DE.UTF-8.
# THREADS: the executable tests code that runs on several threads. A ThreadSanitizer build
# (NB_TSAN) registers only these, and builds them with the target nb_thread_tests.
# SHARDS: a long executable runs as n entries (<name>.<i>of<n>), each a share of its tests
# (GoogleTest's sharding), so that CTest runs the shares side by side.
if(NOT TARGET nb_thread_tests)
    add_custom_target(nb_thread_tests)
endif()
# The de_DE runs need the German locale; without it they are left out (scripts/deps adds it).
execute_process(COMMAND locale -a OUTPUT_VARIABLE _nb_locales ERROR_QUIET)
string(TOLOWER "${_nb_locales}" _nb_locales)
if(_nb_locales MATCHES "de_de\\.utf-?8")
    set(NB_HAVE_LOCALE_DE ON)
else()
    set(NB_HAVE_LOCALE_DE OFF)
    message(WARNING "The locale de_DE.UTF-8 is missing: the *.de_DE test runs are left out.")
endif()
function(nb_add_gtest name)
    cmake_parse_arguments(A "LOCALE_DE;NO_MAIN;GUI;THREADS" "SHARDS" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    if(A_THREADS)
        add_dependencies(nb_thread_tests ${name})
    endif()
    if(A_NO_MAIN)
        target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
    elseif(A_GUI)
        target_link_libraries(${name} PRIVATE ${A_LIBS} nb_testmain_gui GTest::gtest GTest::gmock)
    else()
        target_link_libraries(${name} PRIVATE ${A_LIBS} nb_testmain GTest::gtest GTest::gmock)
    endif()
    # In a unity batch a test file is included, so GCC warns for every test whose fixture lives in
    # the file's anonymous namespace; that is where a fixture belongs. Compiled on its own, the
    # warning stays: there it means a header's class holds a member of a file-local type.
    target_compile_options(${name} PRIVATE
        $<$<AND:$<CXX_COMPILER_ID:GNU>,$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>>:-Wno-subobject-linkage>)
    target_compile_definitions(${name} PRIVATE NB_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                               NB_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set(env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ${A_ENV})
    if(NB_TSAN AND NOT A_THREADS)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    set(env_de QT_QPA_PLATFORM=offscreen LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 ${A_ENV})
    if(NOT A_SHARDS)
        set(A_SHARDS 1)
    endif()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(shard RANGE ${last})
        set(entry ${name})
        set(shard_env "")
        if(A_SHARDS GREATER 1)
            math(EXPR number "${shard} + 1")
            set(entry ${name}.${number}of${A_SHARDS})
            set(shard_env GTEST_TOTAL_SHARDS=${A_SHARDS} GTEST_SHARD_INDEX=${shard})
        endif()
        set(entry_env ${env} ${shard_env})
        set(entry_env_de ${env_de} ${shard_env})
        add_test(NAME ${entry} COMMAND ${name})
        set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${entry_env}" TIMEOUT 600)
        if(A_LOCALE_DE AND NB_HAVE_LOCALE_DE AND NOT NB_TSAN)
            add_test(NAME ${entry}.de_DE COMMAND ${name})
            set_tests_properties(${entry}.de_DE PROPERTIES ENVIRONMENT "${entry_env_de}" TIMEOUT 600)
        endif()
    endforeach()
endfunction()

# nb_static_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(nb_static_library name)
    cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# nb_shared_library(<name> OUTPUT_NAME <file name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A library of process-wide state (the held plant folder, the gate's and writer's rules, the INI
# caches, the installed services): one copy in the process, which the program, the driver and
# language modules, the tools and the tests all link. It is lib<file name>.so.1 beside the
# program, found through the run path. It exports what its headers declare (NB_PLATFORM_API,
# PlatformApi.h) and nothing else; its calls to its own functions are bound inside it (no
# interposition: nobody replaces a function of it).
function(nb_shared_library name)
    cmake_parse_arguments(A "" "OUTPUT_NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} SHARED ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME} VERSION 1.0 SOVERSION 1
                                             CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic-functions
                        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/NbSharedLibrary.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/NbSharedLibrary.map)
endfunction()

# nb_module(<name> SOURCES ... LIBS ...)
# A shared module loaded with dlopen: internal references bind inside the module and the static
# libraries' symbols never become visible to the program or to another module.
function(nb_module name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${A_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "lib" SUFFIX ".so")
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
