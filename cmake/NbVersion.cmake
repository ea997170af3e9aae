# Version blocks: every deliverable carries its version strings and fixed file information in the
# ELF section ".nb_version", where CVersion reads them from the file without loading it.
# Product-wide values live here, once.
set(NB_COMPANY_NAME "Norvi Systemtechnik")
set(NB_PRODUCT_NAME "Norvi")
set(NB_PRODUCT_VERSION "3.2.0.0")
set(NB_LEGAL_COPYRIGHT "Copyright (C) 2026 Norvi Systemtechnik")
# Language 0x0407 (German), code page 1252, as the Windows resources declared.
set(NB_VERSION_TRANSLATION 0x040704E4)

function(_nb_le32 value out)
    math(EXPR v "${value}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" v "${v}")
    string(LENGTH "${v}" len)
    math(EXPR pad "8 - ${len}")
    if(pad GREATER 0)
        string(REPEAT "0" ${pad} zeros)
        set(v "${zeros}${v}")
    endif()
    string(SUBSTRING "${v}" 6 2 b0)
    string(SUBSTRING "${v}" 4 2 b1)
    string(SUBSTRING "${v}" 2 2 b2)
    string(SUBSTRING "${v}" 0 2 b3)
    set(${out} "0x${b0},0x${b1},0x${b2},0x${b3}," PARENT_SCOPE)
endfunction()

function(_nb_text_bytes text out)
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
    set(${out} "${bytes}0x00," PARENT_SCOPE)
endfunction()

# nb_version_info(<target> FILE_VERSION a.b.c.d [DESCRIPTION text] [COMMENTS text]
#                 [INTERNAL_NAME name] [TYPE APP|DLL] [PRODUCT_VERSION a.b.c.d]
#                 [TRANSLATION 0xLLLLCCCC] [ORIGINAL_FILENAME name] [KEYS key...])
# A deliverable with a version of its own (the language library) gives its product version and
# translation; KEYS limits the strings to those named.
function(nb_version_info target)
    cmake_parse_arguments(A "" "FILE_VERSION;DESCRIPTION;COMMENTS;INTERNAL_NAME;TYPE;PRODUCT_VERSION;TRANSLATION;ORIGINAL_FILENAME"
                          "KEYS" ${ARGN})
    if(NOT A_FILE_VERSION)
        set(A_FILE_VERSION "${NB_PRODUCT_VERSION}")
    endif()
    if(NOT A_PRODUCT_VERSION)
        set(A_PRODUCT_VERSION "${NB_PRODUCT_VERSION}")
    endif()
    if(NOT A_TRANSLATION)
        set(A_TRANSLATION "${NB_VERSION_TRANSLATION}")
    endif()
    if(NOT A_INTERNAL_NAME)
        set(A_INTERNAL_NAME "${target}")
    endif()
    if(NOT A_TYPE)
        get_target_property(kind ${target} TYPE)
        if(kind STREQUAL "EXECUTABLE")
            set(A_TYPE APP)
        else()
            set(A_TYPE DLL)
        endif()
    endif()
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
        set(original "${target}")
    else()
        set(original "lib${target}.so")
    endif()
    if(A_ORIGINAL_FILENAME)
        set(original "${A_ORIGINAL_FILENAME}")
    endif()

    string(REPLACE "." ";" fv "${A_FILE_VERSION}")
    string(REPLACE "." ";" pv "${A_PRODUCT_VERSION}")
    foreach(l fv pv)
        list(LENGTH ${l} n)
        while(n LESS 4)
            list(APPEND ${l} 0)
            math(EXPR n "${n} + 1")
        endwhile()
    endforeach()
    list(GET fv 0 fv0)
    list(GET fv 1 fv1)
    list(GET fv 2 fv2)
    list(GET fv 3 fv3)
    list(GET pv 0 pv0)
    list(GET pv 1 pv1)
    list(GET pv 2 pv2)
    list(GET pv 3 pv3)
    if(A_TYPE STREQUAL "APP")
        set(ftype 1)
    else()
        set(ftype 2)
    endif()

    set(bytes "")
    _nb_text_bytes("NBVERSION1" b)
    string(APPEND bytes "${b}0x00,") # magic padded to 12 bytes
    foreach(v 0xFEEF04BD 0x00010000 "(${fv0} << 16) | ${fv1}" "(${fv2} << 16) | ${fv3}"
              "(${pv0} << 16) | ${pv1}" "(${pv2} << 16) | ${pv3}" 0x3F 0 0x40004 ${ftype} 0 0 0
              ${A_TRANSLATION})
        _nb_le32("${v}" b)
        string(APPEND bytes "${b}")
    endforeach()
    set(pairs
        "CompanyName" "${NB_COMPANY_NAME}"
        "FileDescription" "${A_DESCRIPTION}"
        "FileVersion" "${A_FILE_VERSION}"
        "InternalName" "${A_INTERNAL_NAME}"
        "LegalCopyright" "${NB_LEGAL_COPYRIGHT}"
        "OriginalFilename" "${original}"
        "ProductName" "${NB_PRODUCT_NAME}"
        "ProductVersion" "${A_PRODUCT_VERSION}"
        "Comments" "${A_COMMENTS}")
    list(LENGTH pairs n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET pairs ${i} key)
        list(GET pairs ${j} value)
        if(A_KEYS AND NOT key IN_LIST A_KEYS)
            continue()
        endif()
        _nb_text_bytes("${key}" kb)
        _nb_text_bytes("${value}" vb)
        string(APPEND bytes "${kb}${vb}")
    endforeach()
    string(APPEND bytes "0x00")

    set(src "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.c")
    file(WRITE "${src}.in"
"/* generated */\n__attribute__((section(\".nb_version\"), used, aligned(4)))\nconst unsigned char nb_version_block_${target}[] = { ${bytes} };\n")
    configure_file("${src}.in" "${src}" COPYONLY)
    target_sources(${target} PRIVATE "${src}")
endfunction()
