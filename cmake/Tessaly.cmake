# Shared build settings and the helpers every folder uses:
#   tessaly_library(<name> [LIBS ...])   one static library from the folder's *.cpp
#   tessaly_program(<name> SOURCES ...)  an executable of a layer folder
#   tessaly_test(<name> SOURCES ... [LIBS ...])   one QtTest executable, registered with CTest
#   tessaly_tests_from_folder([LIBS ...])  one test executable per tst_*.cpp of the folder

find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Xml Test)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

# ccache, when present. CCACHE_BASEDIR makes paths relative to the checkout so that
# a clone in another folder hits the same cache entries.
find_program(TESSALY_CCACHE ccache)
if(TESSALY_CCACHE AND NOT TESSALY_NO_CCACHE)
    set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_NOHASHDIR=1 ${TESSALY_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
add_link_options(-Wl,--as-needed)

# About two hundred test programs link the static layer libraries; LLVM's linker does that
# several times faster than the default one (a sanitizer test program: 8 s against 2 s).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TESSALY_HAS_LLD)
if(TESSALY_HAS_LLD)
    add_link_options(-fuse-ld=lld)
endif()
add_compile_definitions(QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER
    QT_DEPRECATED_WARNINGS_SINCE=0x050F00)

if(TESSALY_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # Some five hundred test programs each carry their own copy of the static libraries, and
    # the build once ran a disk full: compressed line tables take a tenth off each program,
    # and the sanitizers' symbolizer and gdb read them as they are. (Fixed-address programs
    # would take a fifth more, but under load the leak checker then now and then reported
    # the data of a thread that had just ended.)
    if(TESSALY_HAS_LLD)
        add_link_options(-Wl,--compress-debug-sections=zlib)
    endif()
endif()

if(TESSALY_TSAN)
    if(TESSALY_SANITIZE OR TESSALY_TESTS)
        message(FATAL_ERROR "TESSALY_TSAN builds the program alone: TESSALY_SANITIZE=OFF and "
            "TESSALY_TESTS=OFF")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Fuzz targets (libFuzzer) need clang; with clang and the sanitizers they are part of this
# build: the libraries they exercise are compiled once with libFuzzer's coverage hooks
# (-fsanitize=fuzzer-no-link, see tessaly_fuzz_coverage), and each target links them with
# libFuzzer's driver. Other builds leave them out; the seeded loops of the tests stand in.
if(TESSALY_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(TESSALY_FUZZ ON)
    add_custom_target(tessaly_fuzzers)
else()
    set(TESSALY_FUZZ OFF)
endif()

# One precompiled header of Qt headers for every target. It saves the most when nothing
# is cached, but a precompiled header records the folder it was built in, so every unit
# that uses it misses a compiler cache filled from another checkout: where ccache is in
# use, the default is none; scripts/test turns it on where the cache is still empty.
if(TESSALY_CCACHE AND NOT TESSALY_NO_CCACHE)
    set(_pch_default OFF)
else()
    set(_pch_default ON)
endif()
option(TESSALY_PCH "Share one precompiled header of Qt headers" ${_pch_default})
if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    set(TESSALY_PCH OFF)
endif()

# Libraries compiled as unity units (CMake's UNITY_BUILD: a few .cpp files of a folder in one
# unit), where nothing is cached: most of a library unit's time goes to its headers and to the
# inline code they bring, which a unity unit parses and compiles once for several files. A
# unity unit is written in the build folder and names the sources by their absolute path, so it
# would miss a compiler cache shared by several checkouts: where ccache is in use, the default
# is off, as for the precompiled header. File-local names (anonymous namespaces, statics) must
# differ within a library folder for this build (check with -DTESSALY_UNITY=ON); a file that
# cannot share a unit (system headers full of macros, per-file instruction sets) is marked
# SKIP_UNITY_BUILD_INCLUSION by its folder. Generated sources always compile on their own.
option(TESSALY_UNITY "Compile the libraries as unity units" ${_pch_default})
# Libraries whose files still repeat file-local names; they join once those are distinct.
set(TESSALY_UNITY_NOT_YET session history chat main boxes webhelper)

# Every target of ours sees the same Qt modules, so that all of them can share one
# precompiled header (its validity depends on identical definitions).
add_library(tessaly_qt INTERFACE)
target_link_libraries(tessaly_qt INTERFACE
    Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Xml Qt5::Test Threads::Threads)

set(TESSALY_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList>
    <QtCore/QVector> <QtCore/QMap> <QtCore/QHash> <QtCore/QVariant>
    <QtCore/QStringList> <QtCore/QSharedData> <QtCore/QSharedPointer>
    <QtCore/QDateTime> <QtCore/QFile> <QtCore/QDir> <QtCore/QMutex>
    <QtCore/QTimer> <QtCore/QDebug> <QtXml/QDomDocument>
    <QtCore/QXmlStreamWriter> <QtCore/QXmlStreamReader> <QtTest/QtTest>)
if(TESSALY_PCH)
    add_library(tessaly_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
    target_link_libraries(tessaly_pch PUBLIC tessaly_qt)
    target_precompile_headers(tessaly_pch PRIVATE ${TESSALY_PCH_HEADERS})
    # Test code may be compiled with other optimisation (tessaly_test_code), which a
    # precompiled header must match.
    add_library(tessaly_test_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_anchor.cpp)
    target_link_libraries(tessaly_test_pch PUBLIC tessaly_qt)
    target_precompile_headers(tessaly_test_pch PRIVATE ${TESSALY_PCH_HEADERS})
    if(TESSALY_SANITIZE)
        target_compile_options(tessaly_test_pch PRIVATE -O0)
    endif()
endif()

# tessaly_use_pch(<target>): the shared precompiled header, where there is one.
function(tessaly_use_pch target)
    if(TESSALY_PCH)
        target_precompile_headers(${target} REUSE_FROM tessaly_pch)
    endif()
endfunction()

function(_tessaly_common target)
    target_link_libraries(${target} PUBLIC tessaly_qt)
    tessaly_use_pch(${target})
endfunction()

# tessaly_fuzz_coverage(<library>): libFuzzer's coverage hooks in a library that fuzz
# targets exercise. Without libFuzzer's driver the hooks are the sanitizer runtime's
# empty ones, so the tests that link the library run it as before.
function(tessaly_fuzz_coverage target)
    if(TESSALY_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
        # A precompiled header must be built with the same sanitizers as its users.
        set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# tessaly_fuzzer(<name> SOURCES <files>... LIBS <libs>... RUNS <count> [SEEDS <dirs>...]
#                [OPTIONS <libFuzzer flags>...])
# A libFuzzer target, run as the test <name> (label "fuzz") for a fixed number of inputs
# with a fixed seed, growing a fresh working corpus from the seed folders; a crashing
# input is kept under <build>/fuzz-artifacts/. Nothing without TESSALY_FUZZ.
function(tessaly_fuzzer name)
    if(NOT TESSALY_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "RUNS" "SOURCES;LIBS;SEEDS;OPTIONS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _tessaly_common(${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
    add_dependencies(tessaly_fuzzers ${name})
    set(_work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DWORK=${_work}
        -DRUNS=${ARG_RUNS} "-DSEEDS=${ARG_SEEDS}" "-DOPTIONS=${ARG_OPTIONS}"
        -DARTIFACTS=${CMAKE_BINARY_DIR}/fuzz-artifacts/
        -P ${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tessaly_generated_files(<name> <files>...): files written by the build's own commands, made
# by the target tessaly_generated too, which scripts/test builds with the Makefile generator
# (which, unlike Ninja, makes no output folder by itself) so that every command keeps making
# its own folders.
if(NOT TARGET tessaly_generated)
    add_custom_target(tessaly_generated)
endif()
function(tessaly_generated_files name)
    add_custom_target(${name}_generated DEPENDS ${ARGN})
    add_dependencies(tessaly_generated ${name}_generated)
endfunction()

# tessaly_generated_resources(<out var> <qrc>): the compiled resources of a list that a command
# of the build writes, in <out var>. Qt's own qt5_add_resources reads the list at configure time
# for the files it names: in a fresh build folder there is no list yet, so the next configure
# found it, made its files and a copy of it new inputs, and the resources, their library and
# every program linking it were built once more with nothing changed. The list alone is the
# input here: its generator writes it anew whenever a file it names changes (the sprite list
# carries a digest of its sheets, the artwork list is written with every picture).
function(tessaly_generated_resources out_var qrc)
    get_filename_component(_name ${qrc} NAME_WE)
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/qrc_${_name}.cpp)
    add_custom_command(OUTPUT ${_out}
        COMMAND ${Qt5Core_RCC_EXECUTABLE} --name ${_name} --output ${_out} ${qrc}
        DEPENDS ${qrc}
        COMMENT "Compiling the resources of ${_name}.qrc"
        VERBATIM)
    set_source_files_properties(${_out} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
    set(${out_var} ${_out} PARENT_SCOPE)
endfunction()

# Layer walls. TESSALY_LAYERS (top-level CMakeLists.txt) lists the library folders bottom
# first. Each library sees, as include root, a folder of the build tree that links only
# its own layer and the layers below it, so "#include "<upper layer>/..."" does not compile.
# tests/house checks every include of the tree against the same list.
function(_tessaly_layer_view out_var layer)
    list(FIND TESSALY_LAYERS ${layer} _index)
    if(_index LESS 0)
        message(FATAL_ERROR "${layer} is not in TESSALY_LAYERS")
    endif()
    string(REPLACE "/" "_" _tag ${layer})
    # Keyed by the list itself: a changed list gets fresh views, never stale links.
    string(MD5 _key "${TESSALY_LAYERS}")
    string(SUBSTRING ${_key} 0 8 _key)
    set(_view ${CMAKE_BINARY_DIR}/layers/${_key}/${_tag})
    if(NOT EXISTS ${_view})
        foreach(_i RANGE ${_index})
            list(GET TESSALY_LAYERS ${_i} _below)
            get_filename_component(_parent ${_view}/${_below} DIRECTORY)
            file(MAKE_DIRECTORY ${_parent})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${_below} ${_view}/${_below} SYMBOLIC)
        endforeach()
    endif()
    set(${out_var} ${_view} PARENT_SCOPE)
endfunction()

# tessaly_library(<name> [LIBS <libs>...] [SOURCES <extra>...] [SUBFOLDERS <folders>...]
#                 [EXCLUDE <file names>...])
# Collects the folder's *.cpp and *.h, and those of the given subfolders (new files join
# without editing a list), less the excluded names. The folder must be one of TESSALY_LAYERS.
function(tessaly_library name)
    cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;SUBFOLDERS;EXCLUDE" ${ARGN})
    set(_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(_sub IN LISTS ARG_SUBFOLDERS)
        list(APPEND _globs ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.h)
    endforeach()
    file(GLOB _src CONFIGURE_DEPENDS ${_globs})
    foreach(_ex IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${_ex})
    endforeach()
    add_library(${name} STATIC ${_src} ${ARG_SOURCES})
    if(TESSALY_UNITY AND NOT name IN_LIST TESSALY_UNITY_NOT_YET)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
        if(ARG_SOURCES)
            set_source_files_properties(${ARG_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endif()
    file(RELATIVE_PATH _layer ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    _tessaly_layer_view(_view ${_layer})
    target_include_directories(${name} PUBLIC ${_view} ${CMAKE_CURRENT_SOURCE_DIR})
    _tessaly_common(${name})
    if(ARG_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY TESSALY_HEADER_CHECKED ${name})
endfunction()

# Every header of the libraries compiled on its own, in a unit that includes only it, without
# the shared precompiled header and outside any unity unit (targets <library>_headers, part
# of the test build). A fresh machine compiles the libraries with both, which supply what a
# header forgot to include; the build of scripts/run has neither and fails on it. Each unit
# is one line and its object is cached by the compiler cache like any other; it is compiled
# without optimisation, as it holds next to no code. Libraries join with
# set_property(GLOBAL APPEND PROPERTY TESSALY_HEADER_CHECKED <target>) (tessaly_library does);
# a header that is only ever part of another file is marked with the source property
# TESSALY_HEADER_FRAGMENT by its folder.
function(tessaly_header_checks)
    get_property(_targets GLOBAL PROPERTY TESSALY_HEADER_CHECKED)
    foreach(_target IN LISTS _targets)
        get_target_property(_sources ${_target} SOURCES)
        get_target_property(_dir ${_target} SOURCE_DIR)
        set(_units)
        foreach(_src IN LISTS _sources)
            if(NOT _src MATCHES "\\.h$")
                continue()
            endif()
            if(NOT IS_ABSOLUTE ${_src})
                set(_src ${_dir}/${_src})
            endif()
            cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${_src} NORMALIZE _generated)
            get_source_file_property(_fragment ${_src} DIRECTORY ${_dir} TESSALY_HEADER_FRAGMENT)
            if(_generated OR _fragment)
                continue() # made by the build whole, or a part of a file
            endif()
            file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_src})
            set(_unit ${CMAKE_BINARY_DIR}/header-check/${_rel}.cpp)
            file(CONFIGURE OUTPUT ${_unit} CONTENT "#include \"${_rel}\"\n" @ONLY)
            list(APPEND _units ${_unit})
        endforeach()
        if(NOT _units)
            continue()
        endif()
        add_library(${_target}_headers OBJECT ${_units})
        target_link_libraries(${_target}_headers PRIVATE ${_target})
        target_compile_options(${_target}_headers PRIVATE -O0)
        set_target_properties(${_target}_headers PROPERTIES AUTOMOC OFF UNITY_BUILD OFF
            DISABLE_PRECOMPILE_HEADERS ON)
    endforeach()
endfunction()

# tessaly_link_by_rename(<target>...): the program's link writes a new file and renames it
# over the old one (cmake/link-by-rename), so that a build never writes into the file of a
# program a window still runs.
function(tessaly_link_by_rename)
    foreach(_target IN LISTS ARGN)
        set_property(TARGET ${_target} PROPERTY RULE_LAUNCH_LINK
            ${CMAKE_SOURCE_DIR}/cmake/link-by-rename)
    endforeach()
endfunction()

# tessaly_program(<name> SOURCES <files>... [LIBS <libs>...])
# An executable of a layer folder, with the same include walls as the folder's library.
function(tessaly_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    tessaly_link_by_rename(${name})
    file(RELATIVE_PATH _layer ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    _tessaly_layer_view(_view ${_layer})
    target_include_directories(${name} PRIVATE ${_view} ${CMAKE_CURRENT_SOURCE_DIR})
    _tessaly_common(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# A test file declares its classes itself and includes "<stem>.moc". Running moc on just
# those files is far cheaper than automoc, which scans the target and compiles one more
# unit per test executable (about a quarter of a full build went there). Automoc stays
# on for a test whose Q_OBJECT classes are not covered that way.
function(_tessaly_test_moc name)
    set(_mocs)
    foreach(_src IN LISTS ARGN)
        get_filename_component(_abs ${_src} ABSOLUTE)
        get_filename_component(_stem ${_src} NAME_WE)
        file(READ ${_abs} _text)
        string(FIND "${_text}" "Q_OBJECT" _has_object)
        if(_has_object LESS 0)
            continue()
        endif()
        string(FIND "${_text}" "#include \"${_stem}.moc\"" _has_include)
        if(_has_include LESS 0)
            return()
        endif()
        # A plug-in's metadata names macros and files that moc must find on the include path.
        string(FIND "${_text}" "Q_PLUGIN_METADATA" _plugin)
        list(APPEND _mocs ${_abs} ${_stem} ${_plugin})
    endforeach()
    set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_moc)
    # moc reads only the test file itself: the classes are declared there, and following the
    # includes of the target took moc thirty times as long for the same output.
    while(_mocs)
        list(POP_FRONT _mocs _abs _stem _plugin)
        if(_plugin LESS 0)
            add_custom_command(OUTPUT ${_dir}/${_stem}.moc
                COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
                COMMAND Qt5::moc ${_abs} -o ${_dir}/${_stem}.moc
                DEPENDS ${_abs} Qt5::moc VERBATIM)
        else()
            qt5_generate_moc(${_abs} ${_dir}/${_stem}.moc TARGET ${name})
        endif()
        set_source_files_properties(${_dir}/${_stem}.moc PROPERTIES HEADER_FILE_ONLY ON)
        target_sources(${name} PRIVATE ${_dir}/${_stem}.moc)
    endwhile()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_include_directories(${name} PRIVATE ${_dir})
endfunction()

# tessaly_test_code(<target>): a target of test code (a test program, the test support and
# stand-in server libraries). Under the sanitizers it is compiled without optimisation:
# test code is large tables and straight-line checks, where the optimiser spent half the
# compile time and the run gains nothing; the libraries under test keep their optimisation.
function(tessaly_test_code target)
    if(TESSALY_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
        if(TESSALY_PCH)
            set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM tessaly_test_pch)
        endif()
    endif()
endfunction()


# tessaly_test(<name> SOURCES <files>... [LIBS <libs>...] [ENV <VAR=value>...])
function(tessaly_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    _tessaly_common(${name})
    _tessaly_test_moc(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tessaly_test_support ${ARG_LIBS})
    tessaly_test_code(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TESSALY_SOURCE_DIR=${CMAKE_SOURCE_DIR};TESSALY_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
endfunction()

# One test executable per tst_<area>.cpp of the calling folder, named <prefix>_<area>.
function(tessaly_tests_from_folder prefix)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(_t IN LISTS _tests)
        get_filename_component(_stem ${_t} NAME_WE)
        string(REGEX REPLACE "^tst_" "" _area ${_stem})
        tessaly_test(${prefix}_${_area} SOURCES ${_t} LIBS ${ARG_LIBS})
    endforeach()
endfunction()
