# Unity builds (CMAKE_UNITY_BUILD, as the sanitizer builds of scripts/test use them): a target's
# sources are compiled in batches, one translation unit each. The sources listed here keep a unit of
# their own: each defines a name of internal linkage (in an anonymous namespace, or static) that
# another source of its target defines too, which one unit cannot hold twice; uses a name that
# Qt's headers, included by an earlier source of the unit, define as a macro (slots); or includes
# the kernel's termios (for termios2), which cannot share a unit with the C library's.
include_guard(GLOBAL)

set(NB_UNITY_OWN_UNIT
    App/model/alarms/AlarmFiles.cpp
    App/model/datalog/DataLoggingFile.cpp
    App/model/eventstore/EventMemoryFile.cpp
    App/model/recording/LineAttributes.cpp
    App/model/values/BaseValueHex.cpp
    App/model/values/BaseValueLogicMgr.cpp
    App/model/values/BaseValueMultitext.cpp
    App/services/datalogging/DataLoggingDlg.cpp
    App/services/datalogging/DataLoggingScaleDlg.cpp
    App/services/datalogging/LinePropertiesDlg.cpp
    App/services/eventmemory/EventMemoryDialog.cpp
    App/services/settings/SettingsWidgets.cpp
    App/shell/app/NorviApp.cpp
    App/shell/doc/NorviDoc.cpp
    Drivers/can/ui/QuorbelBoardDlg.cpp
    Drivers/modem/ModemOptionsDlg.cpp
    Platform/base/MessageService.cpp
    Platform/base/UrlOpener.cpp
    Platform/can/Vci2.cpp
    Platform/can/Vci3.cpp
    Platform/registry/RegistryStore.cpp
    Platform/serial/SerialBaud.cpp
    Platform/serial/SerialReader.cpp
    Util/Date.cpp
    Util/NBException.cpp
    tests/App/model/com/LanguageTransferTest.cpp
    tests/App/model/com/RequestListTest.cpp
    tests/App/model/events/EvMemStreamTest.cpp
    tests/App/model/events/EvMemTemplatesTest.cpp
    tests/App/model/readers/DemoPlantTest.cpp
    tests/App/model/readers/PlantConfigReaderTest.cpp
    tests/App/model/recording/RingBufferTest.cpp
    tests/App/model/shortterm/StsRecorderTest.cpp
    tests/App/model/stdvalues/StandardValuesTest.cpp
    tests/App/model/values/ConcreteValueTest.cpp
    tests/App/model/values/ValueTest.cpp
    tests/App/services/datalogging/DataLoggingChartTest.cpp
    tests/App/services/remote/RemoteControlTest.cpp
    tests/App/services/shortterm/ShortTermStorageTest.cpp
    tests/App/services/stdvalues/StdValuesControllerTest.cpp
    tests/App/ui/GridDataExchangeTest.cpp
    tests/App/ui/MessageListDialogTest.cpp
    tests/Drivers/common/FrameProtocolTest.cpp
    tests/Drivers/modem/ModemSettingsTest.cpp
    tests/Drivers/serial/SerialPortTest.cpp
    tests/Util/ConfigTest.cpp
    tests/Util/RegistryKeyTest.cpp
    tests/Util/SmallUtilitiesTest.cpp
    tests/Util/TemplateTextTest.cpp
)

function(_nb_unity_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _nb_unity_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# nb_unity_exclusions(): marks the listed sources in every target of the tree; call it once every
# folder is added.
function(nb_unity_exclusions)
    if(NOT CMAKE_UNITY_BUILD)
        return()
    endif()
    _nb_unity_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
            if(relative IN_LIST NB_UNITY_OWN_UNIT)
                set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
endfunction()
