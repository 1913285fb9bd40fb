# The artwork of the interface is drawn at build time from the Material Design icon font that
# Debian ships (fonts-material-design-icons-iconfont) after the rows of ui/style/artwork.table.
# TESSALY_PLACEHOLDER_ART draws coloured placeholders instead (no font needed), for looking at
# which picture goes where.
option(TESSALY_PLACEHOLDER_ART "Draw placeholder artwork instead of the icon font's glyphs" OFF)
set(TESSALY_ARTWORK_TABLE ${CMAKE_SOURCE_DIR}/ui/style/artwork.table)
# The writers draw on Qt's offscreen platform, whose screen object outlives the leak checker
# of a sanitized build at exit; the writers are build tools, not the program.
set(TESSALY_ART_ENV ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen)
set(TESSALY_ART_ARGS)
set(TESSALY_ART_DEPENDS)
if(NOT TESSALY_PLACEHOLDER_ART)
    find_file(TESSALY_ICON_FONT MaterialIcons-Regular.ttf
        PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
    find_file(TESSALY_ICON_CODEPOINTS _variables.scss
        PATHS /usr/share/fonts-material-design-icons-iconfont/scss NO_DEFAULT_PATH)
    if(NOT TESSALY_ICON_FONT OR NOT TESSALY_ICON_CODEPOINTS)
        message(FATAL_ERROR "The interface's icons are drawn from the Material Design icon font: "
            "install the Debian package fonts-material-design-icons-iconfont (scripts/deps.sh "
            "does), or configure with -DTESSALY_PLACEHOLDER_ART=ON for placeholder pictures.")
    endif()
    set(TESSALY_ART_ARGS --art ${TESSALY_ARTWORK_TABLE} ${TESSALY_ICON_CODEPOINTS}
        ${TESSALY_ICON_FONT})
    set(TESSALY_ART_DEPENDS ${TESSALY_ARTWORK_TABLE} ${TESSALY_ICON_CODEPOINTS}
        ${TESSALY_ICON_FONT})
endif()
